// A fresh empty folder for one test, named after the test and removed with it;
// in the system's temporary folder unless another parent is given.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class TTempDir {
 public:
  explicit TTempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  // The names of what the folder holds, sorted.
  std::vector<std::string> Listing() const;

 private:
  std::filesystem::path path_;
};
