// The credential that keeps the server to its user: one line "user:password" in a
// file only the user can read. Browsers give it through Basic authentication; a
// program on the link sends it as its first line, read from the same file in the
// data folder, so only the user's own programs (who can read the file) get in.
#pragma once

#include <filesystem>
#include <string>

namespace kxweb {

struct TSecretFile {
  std::string Line;   // "user:password"; empty when Error says why not
  std::string Error;
};

// The file's first line when the file is a regular file of the user's own that no
// one else may read or write; followLinks false refuses a link in its place.
TSecretFile ReadSecretFile(const std::filesystem::path& file, bool followLinks);
// The data folder's file: read when it is there, made (mode 0600, the user's login
// name and a new random password) when nothing is in its place.
TSecretFile OwnSecretFile(const std::filesystem::path& file);
// Equal, every byte compared whatever differs, so the time taken tells nothing.
bool SameSecret(const std::string& given, const std::string& expected);

}  // namespace kxweb
