// The system items on Linux. Files are read below a root folder so that a test
// can point them at a fixture; the kernel, the user database, the C locale data
// of the user's locale and Qt answer the rest. Windows-only settings get the
// fixed values a default Windows desktop would show.
#include <langinfo.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTimeZone>

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/Numeric.h"
#include "platform/SystemInfo.h"

namespace sysinfo {
namespace {

const char* Bool(bool value) { return value ? "True" : "False"; }

// A file that cannot be opened reads as empty text, which the callers treat like a missing value.
// The stream is read to its end because files in /proc report no useful size beforehand.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The result points into the caller's characters, so the string behind `s` must outlive it.
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The value after "key" and the separator on the first line that starts with it.
std::optional<std::string> LineValue(const std::string& text, std::string_view key, char separator) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::string_view l = line;
    if (l.substr(0, key.size()) != key) continue;
    std::string_view rest = TrimView(l.substr(key.size()));
    // Only blanks may stand between key and separator, so a key that is merely the start of a
    // longer one does not match: "cpu" skips "cpu MHz : 800" because "M" follows.
    if (rest.empty() || rest.front() != separator) continue;
    return std::string(TrimView(rest.substr(1)));
  }
  return std::nullopt;
}

// "MemTotal:  8000000 kB" in bytes.
std::optional<std::uint64_t> KilobyteValue(const std::string& text, std::string_view key) {
  const std::optional<std::string> v = LineValue(text, key, ':');
  if (!v) return std::nullopt;
  try {
    // stoull stops at the blank before "kB": "8000000 kB" gives 8000000 * 1024 = 8192000000. Text
    // without a leading number, or a number too large, throws and becomes nullopt.
    return std::stoull(*v) * 1024;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string Unquoted(std::string v) {
  // Only a matching pair is removed; the size test keeps a lone quote from counting as both ends.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

utsname Uname() {
  utsname u{};
  // On failure all fields are empty strings, so the release text is empty and the build number
  // becomes 0.
  if (::uname(&u) != 0) return {};
  return u;
}

std::string LangInfo(nl_item item) { return userlocale::LocaleData(item); }

// A one-byte numeric field of the locale (CHAR_MAX when the locale leaves it open);
// a field of 0 reads as an empty text.
int LangInfoNumber(nl_item item) {
  const std::string v = userlocale::LocaleData(item);
  // The cast gives the same number whether plain char is signed or not: byte 127 stays 127 and
  // byte 255 becomes -1. Item 11 treats both as left open.
  return v.empty() ? 0 : static_cast<signed char>(v[0]);
}

QScreen* PrimaryScreen() {
  // The cast yields null when no application object exists or it is not a GUI one; ScreenValue
  // then answers 0 instead of asking Qt for a screen.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
}

int ScreenValue(int item) {
  const QScreen* screen = PrimaryScreen();
  if (!screen) return 0;
  switch (item) {
    case 2: return screen->depth();
    case 52: return screen->geometry().height();
    case 53: return static_cast<int>(DelphiRound(screen->logicalDotsPerInch()));
    // Item 56, the one remaining item that ItemText sends here.
    default: return screen->geometry().width();
  }
}

void ReadProcessorTimes(const std::string& stat, std::vector<TProcessorTimes>& out) {
  out.clear();
  std::istringstream in(stat);
  for (std::string line; std::getline(in, line);) {
    // "cpuN user nice system idle iowait irq softirq steal guest guest_nice"; "cpu " is the sum.
    if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || !std::isdigit(static_cast<unsigned char>(line[3]))) continue;
    // Skips the "cpuN" label so that field 0 is the first number. A line without a blank leaves no
    // fields and gives an entry of zeros, which still counts as a processor.
    std::istringstream fields(line.substr(line.find(' ') == std::string::npos ? line.size() : line.find(' ')));
    TProcessorTimes t;
    std::uint64_t v = 0;
    for (int field = 0; fields >> v; ++field) {
      t.Total += v;
      // Fields 3 and 4 are idle and iowait: "cpu0 100 0 50 800 50" gives Total 1000 and Idle 850.
      if (field == 3 || field == 4) t.Idle += v;
    }
    out.push_back(t);
  }
}

// Keeps nothing but the root folder between calls. Files are read again for each request, so
// changing items such as memory and lock keys are current.
class TLinuxSystemInfo final : public ISystemInfo {
 public:
  explicit TLinuxSystemInfo(std::filesystem::path root) : root_(std::move(root)) {}

  std::string ItemText(int item) override;
  void ProcessorTimes(std::vector<TProcessorTimes>& out) override;

 private:
  // `relative` must not begin with "/": appending an absolute path would replace root_ and read
  // outside the chosen folder.
  std::string File(const char* relative) const { return ReadText(root_ / relative); }
  bool LockLed(std::string_view suffix) const;
  std::string MemoryItem(int item) const;
  std::string ProcessorType() const;
  std::string PlatformName() const;
  int ProcessorCount() const;

  std::filesystem::path root_;
};

// LED entries carry a device prefix, as in "input3::capslock", so only the end of the name is
// compared. With several keyboards one lit LED is enough.
bool TLinuxSystemInfo::LockLed(std::string_view suffix) const {
  std::error_code ec;
  // With `ec` given, a missing folder yields an empty loop rather than an exception, and the key
  // reads as off.
  for (const auto& entry : std::filesystem::directory_iterator(root_ / "sys/class/leds", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    const std::string text = ReadText(entry.path() / "brightness");
    // The file ends with a line break, so without trimming "0\n" would differ from "0" and count
    // as lit.
    const std::string_view brightness = TrimView(text);
    if (!brightness.empty() && brightness != "0") return true;
  }
  return false;
}

std::string TLinuxSystemInfo::MemoryItem(int item) const {
  // The user address space of x86-64.
  constexpr std::uint64_t kVirtualSpace = std::uint64_t{1} << 47;
  if (item == 42) return "0";
  if (item == 43 || item == 44) {
    const std::uint64_t used = KilobyteValue(File("proc/self/status"), "VmSize").value_or(0);
    // Item 44 is the whole space, 140737488355328 bytes; item 43 subtracts what the process has
    // mapped. The min keeps the unsigned difference from wrapping.
    return std::to_string(item == 44 ? kVirtualSpace : kVirtualSpace - std::min(used, kVirtualSpace));
  }
  const std::string meminfo = File("proc/meminfo");
  const std::uint64_t total = KilobyteValue(meminfo, "MemTotal").value_or(0);
  const std::uint64_t available = KilobyteValue(meminfo, "MemAvailable").value_or(0);
  switch (item) {
    case 37:
      // Covers an unreadable meminfo as well, where the division below would have a zero divisor.
      if (total == 0) return "0";
      // Percentage in use: a total of 8000000 kB with 6000000 kB available gives 100 - 75 = 25.
      return std::to_string(DelphiRound(100.0L - static_cast<Extended>(available) * 100.0L / total));
    case 38: {
      const std::uint64_t limit = KilobyteValue(meminfo, "CommitLimit").value_or(0);
      const std::uint64_t committed = KilobyteValue(meminfo, "Committed_AS").value_or(0);
      // The kernel can commit more than the limit when overcommit is allowed; the comparison then
      // gives 0 instead of a wrapped huge number.
      return std::to_string(limit > committed ? limit - committed : 0);
    }
    case 39: return std::to_string(KilobyteValue(meminfo, "CommitLimit").value_or(0));
    case 40: return std::to_string(available);
    default: return std::to_string(total);
  }
}

std::string TLinuxSystemInfo::ProcessorType() const {
  // Some architectures have no "model name" line in cpuinfo; the machine name from uname, such as
  // "x86_64", then stands in.
  if (std::optional<std::string> model = LineValue(File("proc/cpuinfo"), "model name", ':'); model && !model->empty())
    return *model;
  return Uname().machine;
}

std::string TLinuxSystemInfo::PlatformName() const {
  // The second file is tried only when the first yields no PRETTY_NAME line, which includes a
  // missing file.
  for (const char* file : {"etc/os-release", "usr/lib/os-release"})
    if (std::optional<std::string> name = LineValue(File(file), "PRETTY_NAME", '=')) return Unquoted(*name);
  return {};
}

int TLinuxSystemInfo::ProcessorCount() const {
  std::vector<TProcessorTimes> times;
  ReadProcessorTimes(File("proc/stat"), times);
  // Counts the "cpuN" lines, so it agrees with the number of entries ProcessorTimes delivers, and
  // is 0 when the file cannot be read.
  return static_cast<int>(times.size());
}

void TLinuxSystemInfo::ProcessorTimes(std::vector<TProcessorTimes>& out) { ReadProcessorTimes(File("proc/stat"), out); }

std::string TLinuxSystemInfo::ItemText(int item) {
  const QLocale locale = QLocale::system();
  switch (item) {
    case 0: return std::to_string(KernelBuildNumber(Uname().release));
    case 1: return Bool(LockLed("::capslock"));
    case 2: case 52: case 53: case 56: return std::to_string(ScreenValue(item));
    case 3: {
      char host[256] = {};
      // The last byte of the zeroed buffer is withheld from the call, so even a name cut short
      // stays terminated.
      if (::gethostname(host, sizeof host - 1) != 0) return {};
      return host;
    }
    case 4: {
      const passwd* pw = ::getpwuid(::geteuid());
      // The record lives in storage that a later lookup may overwrite; returning a std::string
      // copies the name at once. A user id without an entry gives an empty text.
      return pw && pw->pw_name ? pw->pw_name : "";
    }
    case 5: {
      // "Deutsch (Deutschland)"; the C locale has neither.
      QString name = locale.nativeLanguageName();
      if (const QString territory = locale.nativeTerritoryName(); !territory.isEmpty())
        name += QStringLiteral(" (") + territory + QLatin1Char(')');
      return name.toStdString();
    }
    case 6: return Bool(true);
    // The Windows defaults: the desktop's key repeat cannot be read portably.
    case 7: return "1";
    case 8: return "31";
    case 9: return locale.pmText().toStdString();
    case 24: return locale.amText().toStdString();
    // Gregorian; "-1,1"; a leading zero.
    case 10: case 26: case 36: return "1";
    case 11: {
      const int digits = LangInfoNumber(__FRAC_DIGITS);
      // A locale that leaves the digits open reports CHAR_MAX, which becomes 2 here.
      return std::to_string(digits < 0 || digits >= 127 ? 2 : digits);
    }
    case 12: return WindowsGrouping(LangInfo(__MON_GROUPING));
    case 28: return WindowsGrouping(LangInfo(__GROUPING));
    case 13: return LangInfo(__CURRENCY_SYMBOL);
    case 23: return LangInfo(__MON_DECIMAL_POINT);
    case 29: return LangInfo(__POSITIVE_SIGN);
    case 32: return LangInfo(__THOUSANDS_SEP);
    case 33: return LangInfo(__MON_THOUSANDS_SEP);
    case 14: return FormatSeparator(userlocale::ShortDateFormat());
    case 35: return FormatSeparator(userlocale::LongTimeFormat());
    case 15: return userlocale::DecimalSeparator();
    case 30: return userlocale::ShortDateFormat();
    case 16: return "2";
    // Qt counts Monday as 1 to Sunday as 7, Windows Monday as 0 to Sunday as 6.
    case 17: return std::to_string(static_cast<int>(locale.firstDayOfWeek()) - 1);
    case 18:
      // The locale stores how many days the first week of the year must have. Windows uses 2 for a
      // first week of at least four days, 1 for the first full week and 0 for the week holding 1
      // January.
      switch (LangInfoNumber(_NL_TIME_WEEK_1STWEEK)) {
        case 4: return "2";
        case 7: return "1";
        default: return "0";
      }
    case 19: {
      const bool before = LangInfoNumber(__P_CS_PRECEDES) == 1;
      const bool space = LangInfoNumber(__P_SEP_BY_SPACE) == 1;
      // Windows codes: 0 symbol before, 1 after, 2 before with a space, 3 after with a space. A
      // symbol after the amount with a space gives 1 + 2 = 3.
      return std::to_string((before ? 0 : 1) + (space ? 2 : 0));
    }
    // With a decimal comma, a list such as "1,5;2,5" would be ambiguous if commas also separated
    // its items.
    case 20: return userlocale::DecimalSeparator() == "," ? ";" : ",";
    case 21: return locale.dateFormat(QLocale::LongFormat).toStdString();
    case 31: return locale.timeFormat(QLocale::ShortFormat).toStdString();
    case 22: return locale.measurementSystem() == QLocale::MetricSystem ? "0" : "1";
    case 25: {
      const bool before = LangInfoNumber(__N_CS_PRECEDES) == 1;
      const bool space = LangInfoNumber(__N_SEP_BY_SPACE) == 1;
      // Windows codes for a leading minus: 1 is "-$1", 9 is "-$ 1", 5 is "-1$" and 8 is "-1 $".
      return before ? (space ? "9" : "1") : (space ? "8" : "5");
    }
    case 27: {
      const std::string sign = LangInfo(__NEGATIVE_SIGN);
      return sign.empty() ? "-" : sign;
    }
    case 34: {
      const std::string format = userlocale::LongTimeFormat();
      // Any 24-hour directive decides: "%H:%M:%S" gives "1", "%I:%M:%S %p" gives "0".
      for (const char* hours24 : {"%H", "%k", "%T", "%R", "%OH"})
        if (format.find(hours24) != std::string::npos) return "1";
      return "0";
    }
    case 37: case 38: case 39: case 40: case 41: case 42: case 43: case 44: return MemoryItem(item);
    case 45: return Bool(LockLed("::numlock"));
    case 46: return PlatformName();
    case 47: case 54: case 58: case 63: case 64: return Bool(false);
    case 48: return std::to_string(ProcessorCount());
    case 49: return ProcessorType();
    case 50: case 51: case 65: case 66: return {};
    case 55: return "0";
    case 57: return Bool(LockLed("::scrolllock"));
    // The added slash lets a file name be appended directly.
    case 59: return (QDir::tempPath() + QLatin1Char('/')).toStdString();
    case 60: return QTimeZone::systemTimeZoneId().toStdString();
    case 61: {
      // UTC minus local time, as Windows signs it: -60 in Central European winter time.
      const long east = LocalTimeOf(Clock().WallClockMs()).tm_gmtoff;
      // tm_gmtoff is in seconds, positive east of UTC, and includes daylight saving time at the
      // current moment: 7200 in Central European summer time gives -120.
      return std::to_string(-east / 60);
    }
    case 62: return Uname().release;
    default: return {};
  }
}

}  // namespace

std::unique_ptr<ISystemInfo> MakeLinuxSystemInfo(const std::filesystem::path& root) {
  // Only stores a copy of the path; no file is read until an item or the processor times are
  // requested.
  return std::make_unique<TLinuxSystemInfo>(root);
}

}  // namespace sysinfo
