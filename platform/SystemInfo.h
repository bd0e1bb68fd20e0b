// What the system tells about itself: the system items a circuit can put on a
// text output (computer, user, locale, screen, memory, lock keys) and the
// processor times behind the load items. The program reads the system's own
// sources; a test installs a fake or points the Linux sources at a fixture folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sysinfo {

// Items 0 .. kSystemItems - 1 of the information list are the system's:
// 0 BuildNumber, 1 CapsLock, 2 ColorDepth, 3 ComputerName, 4 CurrentUser,
// 5 DefaultLanguage, 6 FontSmoothing, 7 KeyboardDelay, 8 KeyboardSpeed, 9-36 the
// locale items, 37-44 the memory items, 45 NumLockState, 46 Platform,
// 47 PlusAvailable, 48 ProcessorNumber, 49 ProcessorType, 50 RegisteredCompany,
// 51 RegisteredOwner, 52 ScreenHeight, 53 ScreenPPI, 54 ScreenSaveActive,
// 55 ScreenSaverDelay, 56 ScreenWidth, 57 ScrollLockState, 58 SnapToDefaultButton,
// 59 TempPath, 60 TimeZone, 61 TimeZoneDiff, 62 VersionWIN, 63 WarningBeep,
// 64 WindowAnimation, 65 WinPath, 66 WinSysPath.
constexpr int kSystemItems = 67;

// The items whose value can change while the program runs (memory, lock keys,
// processors online, the time zone offset); the others are fixed for a run.
bool ItemMayChange(int item);

// One processor's times since boot, in the system's units.
struct TProcessorTimes {
  std::uint64_t Idle = 0;   // idle and waiting for I/O
  std::uint64_t Total = 0;  // every state
  friend bool operator==(const TProcessorTimes&, const TProcessorTimes&) = default;
};

class ISystemInfo {
 public:
  virtual ~ISystemInfo() = default;
  // The text of a system item: integers in decimal, Booleans "True" or "False",
  // empty outside 0 .. kSystemItems - 1.
  virtual std::string ItemText(int item) = 0;
  // One entry per processor online, in processor order (cleared first).
  virtual void ProcessorTimes(std::vector<TProcessorTimes>& out) = 0;
};

// The sources the program reads: the system's own unless a test installed others.
ISystemInfo& SystemInfo();
// Installs `info` (nullptr: the system's own) and returns the one it replaces.
ISystemInfo* SetSystemInfo(ISystemInfo* info);

// Linux: "/proc", "/sys" and "/etc/os-release" below `root` ("/" on the machine
// itself), the kernel and user database, the C locale data of the user's locale
// and Qt's screen, locale, time zone and temporary folder.
std::unique_ptr<ISystemInfo> MakeLinuxSystemInfo(const std::filesystem::path& root = "/");

// Parts of the Linux sources that tests check on their own.
// "3;0" for groups of three: each size, ";", and ";0" when the last size repeats; "0" for none.
std::string WindowsGrouping(const std::string& grouping);
// The first character of a strftime format that is neither a letter nor part of a
// "%x" directive ("." for "%d.%m.%Y"); empty when there is none.
std::string FormatSeparator(const std::string& format);
// The third number of a kernel release ("6.1.0-18-amd64" gives 0), 0 when there is none.
int KernelBuildNumber(const std::string& release);

}  // namespace sysinfo
