// Shared main of every test executable: offscreen Qt, dialogs that answer at
// once, and a program folder of its own for each process, because CTest runs
// tests in parallel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/TestDialogs.h"
#include "TestApplication.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  const auto app = MakeTestApplication(argc, argv);

  std::string tmpl = (std::filesystem::temp_directory_path() / "korvix-test-XXXXXX").string();
  const char* dir = mkdtemp(tmpl.data());
  if (dir) files::SetProgramDirOverride(dir);

  // A test that forgot to install its own handlers still never waits for a user
  // nor opens anything on the desktop.
  TRecordingDialogs dialogs;
  TRecordingShell shell;

  int rc = RUN_ALL_TESTS();

  if (dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  return rc;
}
