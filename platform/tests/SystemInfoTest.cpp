// The parts of the Linux system items that are pure text work, and the sources
// below a fixture folder (the component's tests use them whole).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/SystemInfo.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestSystemInfo.h"

namespace {

TEST(SystemInfo, GroupingInTheWindowsForm) {
  // In the C library's form the last group size repeats unless CHAR_MAX or a negative value ends
  // the grouping; in the Windows form a closing ";0" says that it repeats. So "\x03" becomes
  // "3;0", while "\x03\x7F" becomes plain "3".
  const std::pair<std::string, const char*> rows[] = {
      {"", "0"},
      {std::string(1, '\0'), "0"},
      {"\x03", "3;0"},
      {"\x03\x03", "3;0"},
      {"\x03\x02", "3;2;0"},
      {"\x03\x03\x02", "3;3;2;0"},
      {"\x03\x7F", "3"},
      {"\x7F", "0"},
      {"\x03\xFF", "3"},
  };
  for (const auto& [grouping, windows] : rows) EXPECT_EQ(sysinfo::WindowsGrouping(grouping), windows) << windows;
}

TEST(SystemInfo, SeparatorOfADateOrTimeFormat) {
  EXPECT_EQ(sysinfo::FormatSeparator("%d.%m.%Y"), ".");
  EXPECT_EQ(sysinfo::FormatSeparator("%m/%d/%y"), "/");
  EXPECT_EQ(sysinfo::FormatSeparator("%H:%M:%S"), ":");
  // The "-" flag belongs to the conversion; the separator is what follows the conversion's letter.
  EXPECT_EQ(sysinfo::FormatSeparator("%-d-%-m"), "-");
  EXPECT_EQ(sysinfo::FormatSeparator("%Ey年"), "\xE5") << "the first byte of what follows";
  EXPECT_EQ(sysinfo::FormatSeparator("%T"), "");
}

TEST(SystemInfo, BuildNumberIsTheThirdNumberOfTheRelease) {
  EXPECT_EQ(sysinfo::KernelBuildNumber("6.1.0-18-amd64"), 0);
  // The numbers are 5, 15 and 90; the fourth is not looked at.
  EXPECT_EQ(sysinfo::KernelBuildNumber("5.15.90.1-microsoft-standard"), 90);
  EXPECT_EQ(sysinfo::KernelBuildNumber("6.8"), 0);
  EXPECT_EQ(sysinfo::KernelBuildNumber(""), 0);
}

TEST(SystemInfo, ProcessorTimesOfTheOnlineProcessors) {
  const TTempDir dir;
  const std::filesystem::path root = dir.Path();
  std::filesystem::create_directories(root / "proc");
  // For cpu0 the idle time is 40 + 5 = 45 and the total 1 + 2 + 3 + 40 + 5 + 6 + 7 + 8 = 72. The
  // sum line "cpu", the malformed "cpuX" and other lines are no processors, and the gap at cpu1
  // leaves no entry.
  std::ofstream(root / "proc/stat") << "cpu  9 9 9 9 9\ncpu0 1 2 3 40 5 6 7 8 0 0\ncpu2 1 1 1 1\ncpuX 1\nctxt 7\n";
  // Filled beforehand to show that the call replaces old contents instead of adding to them.
  std::vector<sysinfo::TProcessorTimes> times{{1, 1}};
  sysinfo::MakeLinuxSystemInfo(root)->ProcessorTimes(times);
  EXPECT_EQ(times, (std::vector<sysinfo::TProcessorTimes>{{45, 72}, {1, 4}}));
  std::filesystem::remove_all(root);
  sysinfo::MakeLinuxSystemInfo(root)->ProcessorTimes(times);
  EXPECT_TRUE(times.empty()) << "no file: no processors";
  EXPECT_EQ(sysinfo::MakeLinuxSystemInfo(root)->ItemText(37), "0");
  EXPECT_EQ(sysinfo::MakeLinuxSystemInfo(root)->ItemText(67), "") << "not a system item";
}

TEST(SystemInfo, AFakeIsInstalledForItsLifetime) {
  // Compared by address at the end: the very same object must be back once the fake is gone.
  sysinfo::ISystemInfo* const own = &sysinfo::SystemInfo();
  {
    TFakeSystemInfo fake;
    fake.Items[3] = "fixture-host";
    EXPECT_EQ(sysinfo::SystemInfo().ItemText(3), "fixture-host");
    EXPECT_EQ(fake.ItemReads[3], 1);
  }
  EXPECT_EQ(&sysinfo::SystemInfo(), own);
}

}  // namespace
