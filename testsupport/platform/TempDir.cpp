/*
 * Makes a folder with a unique name through mkdtemp, lists it on request and deletes it with all
 * it holds.
 */
#include "testsupport/platform/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <stdlib.h>

TTempDir::TTempDir(const std::filesystem::path& parent) {
  std::string name = "korvix";
  if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
    name += std::string("-") + test->test_suite_name() + "." + test->name();
  // Parameterized tests have '/' in their names, as in Suite/Case.Name/0, which would otherwise
  // name folders that don't exist.
  std::replace(name.begin(), name.end(), '/', '_');
  std::string pattern = (parent / (name + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so pattern then holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder like " + pattern);
  path_ = pattern;
}

TTempDir::~TTempDir() {
  // With an error code, a failed removal is ignored instead of thrown from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TTempDir::Listing() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
