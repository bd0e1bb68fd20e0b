/*
 * Puts the name and the current text of one chosen information item on the two outputs. Calculate
 * sorts the items by cost: plain program values are made in each cycle, the web server check and
 * the processor loads are tied to the clock's second, and the rest goes through ReadItem with its
 * own interval. All of them share text_, and textItem_ records which item it belongs to, so a
 * switch at run time is noticed. SimStart resets that record and the load history.
 */
#include "components/system/BT_StringInfo.h"

#include <charconv>

#include "core/Globals.h"
#include "core/PanelServices.h"
#include "core/PropertySink.h"
#include "core/WebPublishing.h"
#include "platform/Clock.h"
#include "platform/LineClient.h"
#include "platform/Locale.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

// The position is the number a project stores as InfoIndex. Moving a name would change what saved
// projects show, and would part it from the constants that stand for positions, here and in the
// class.
constexpr const char* kNames[TBTStrInfo::kItems] = {
    "SYS - BuildNumber", "SYS - CapsLock", "SYS - ColorDepth", "SYS - ComputerName", "SYS - CurrentUser",
    "SYS - DefaultLanguage", "SYS - FontSmoothing", "SYS - KeyboardDelay", "SYS - KeyboardSpeed",
    "SYS - LocaleAfternoonSymbol", "SYS - LocaleCalendarType", "SYS - LocaleCurrencyDigits",
    "SYS - LocaleCurrencyGrouping", "SYS - LocaleCurrencySymbol", "SYS - LocaleDateSeparator",
    "SYS - LocaleDecimalSeparator", "SYS - LocaleDigits", "SYS - LocaleFirstDayOfWeek", "SYS - LocaleFirstWeekOfYear",
    "SYS - LocaleCurrency", "SYS - LocaleListSeparator", "SYS - LocaleLongDateFormat", "SYS - LocaleMeasureSystem",
    "SYS - LocaleMonthDecimalSeparator", "SYS - LocaleMorningSymbol", "SYS - LocaleNegativeCurrencyFormat",
    "SYS - LocaleNegativeNumberFormat", "SYS - LocaleNegativeSign", "SYS - LocaleNumericGrouping",
    "SYS - LocalePositiveSign", "SYS - LocaleShortDateFormat", "SYS - LocaleShortTimeFormat", "SYS - LocaleThousand",
    "SYS - LocaleThousandSeparator", "SYS - LocaleTime", "SYS - LocaleTimeSeparator", "SYS - LocaleZero",
    "SYS - MemoryLoaded", "SYS - MemPageFree", "SYS - MemPageTotal", "SYS - MemPhysFree", "SYS - MemPhysTotal",
    "SYS - MemVirtExtended", "SYS - MemVirtFree", "SYS - MemVirtTotal", "SYS - NumLockState", "SYS - Platform",
    "SYS - PlusAvailable", "SYS - ProcessorNumber", "SYS - ProcessorType", "SYS - RegisteredCompany",
    "SYS - RegisteredOwner", "SYS - ScreenHeight", "SYS - ScreenPPI", "SYS - ScreenSaveActive",
    "SYS - ScreenSaverDelay", "SYS - ScreenWidth", "SYS - ScrollLockState", "SYS - SnapToDefaultButton",
    "SYS - TempPath", "SYS - TimeZone", "SYS - TimeZoneDiff", "SYS - VersionWIN", "SYS - WarningBeep",
    "SYS - WindowAnimation", "SYS - WinPath", "SYS - WinSysPath", "KX - Caption", "KX - SimFreq",
    "KX - ActiveFrontPanel", "KX - CompiledApplication", "KX - WebServerRunning", "CPU - TotalUsage",
    "CPU - CPU0_Usage", "CPU - CPU1_Usage", "CPU - CPU2_Usage", "CPU - CPU3_Usage", "CPU - CPU4_Usage",
    "CPU - CPU5_Usage", "CPU - Count",
};

enum : int { kCaption = 67, kSimFreq = 68, kActivePanel = 69, kCompiled = 70, kWebServer = 71 };

constexpr std::uint32_t kReadIntervalMs = 250;

const std::string kStringInfoNoText;

// The two questions put to the front-panel window.
std::string PanelCaption() {
  const IPanelWindow* window = panel::FrontPanel;
  return window ? window->Caption() : std::string();
}
int ShownPanel() {
  const IPanelWindow* window = panel::FrontPanel;
  return window ? window->ActivePanel() : 0;
}

void AssignNumber(std::string& out, long long value) {
  // Room for any 64-bit number, at most 20 characters with its sign. to_chars sets no terminating
  // null, so the end comes from r.ptr.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.assign(buf, r.ptr);
}

bool MayChange(int item) {
  if (item < sysinfo::kSystemItems) return sysinfo::ItemMayChange(item);
  return item == kCaption || item == kActivePanel || item == TBTStrInfo::kCount;
}

// "%5.2f%%" with the system decimal separator: " 5,00%", "25,00%", "100,00%".
void AssignPercent(std::string& out, Extended percent) {
  const long long hundredths = DelphiRound(percent * 100);
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, hundredths / 100);
  // The length without the percent sign: one digit, separator and two decimals make 4, so one
  // blank is put in front.
  const std::size_t width = static_cast<std::size_t>(r.ptr - digits) + 3;
  out.clear();
  if (width < 5) out.append(5 - width, ' ');
  out.append(digits, r.ptr);
  out += userlocale::DecimalSeparator();
  out += static_cast<char>('0' + hundredths % 100 / 10);
  out += static_cast<char>('0' + hundredths % 10);
  out += '%';
}

}  // namespace

const std::array<std::string, TBTStrInfo::kItems>& TBTStrInfo::InfoList() {
  // Built once at the first call, so the returned reference stays good for later ones.
  static const std::array<std::string, kItems> names = [] {
    std::array<std::string, kItems> list;
    for (int i = 0; i < kItems; ++i) list[static_cast<std::size_t>(i)] = kNames[i];
    return list;
  }();
  return names;
}

int TBTStrInfo::EditProperties() {
  const auto& list = InfoList();
  int item = InfoIndex;
  const int result = ShowDialog(
      GetTypeName(),
      [&](IPropertySink& sheet) {
        sheet.AddCombo("Info", item, std::vector<std::string>(list.begin(), list.end()), 200);
      },
      true);
  // An item this list does not have (a damaged or newer project) shows as no entry; only an
  // entry actually chosen replaces it, so confirming the dialog unchanged keeps the record.
  if (item >= 0 && item < kItems) InfoIndex = item;
  return result;
}

void TBTStrInfo::WriteFields(TWriter& writer) { writer.WriteInteger(InfoIndex); }

// Taken unchecked: Calculate and EditProperties each test the range themselves, and an unknown
// number survives saving.
void TBTStrInfo::ReadFields(TReader& reader, std::uint8_t) { InfoIndex = reader.ReadInteger(); }

void TBTStrInfo::SimStart() {
  // Matches no item, so the first cycle makes its text anew, the web server check included.
  textItem_ = -1;
  checked_ = false;
  // Without this, a restart within the same second would find the same time text and LoadSampleDue
  // would report nothing due.
  LastSampleTime.clear();
  previous_.clear();
}

void TBTStrInfo::ReadItem(int item) {
  const std::uint32_t now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x0000010A
  // it is 282, so the item is read again.
  if (item == textItem_ && !(MayChange(item) && now - readAt_ >= kReadIntervalMs)) return;
  textItem_ = item;
  readAt_ = now;
  if (item < sysinfo::kSystemItems) {
    text_ = sysinfo::SystemInfo().ItemText(item);
  } else if (item == kCaption) {
    text_ = PanelCaption();
  } else if (item == kActivePanel) {
    // Shown one higher than the window's number; without a window this gives "1".
    AssignNumber(text_, ShownPanel() + 1LL);
  } else {
    // Only the processor count gets here, as Calculate handles the remaining items itself.
    sysinfo::SystemInfo().ProcessorTimes(current_);
    AssignNumber(text_, static_cast<long long>(current_.size()));
  }
}

bool TBTStrInfo::LoadSampleDue() {
  // No long time format shows more than whole seconds: the text is made again only
  // when the second changes.
  const std::int64_t wall = Clock().WallClockMs();
  // Rounds down before 1970 too: -1 ms belongs to second -1, where plain division would put it
  // into second 0.
  const std::int64_t second = wall / 1000 - (wall % 1000 < 0 ? 1 : 0);
  if (checked_ && second == checkedSecond_) return false;
  checked_ = true;
  checkedSecond_ = second;
  const std::string time = userlocale::FormatTime(userlocale::LongTimeFormat(), LocalTimeOf(wall));
  // With a time format that shows no seconds the text stays equal for a whole minute, and the
  // loads are sampled that much less often.
  if (time == LastSampleTime) return false;
  LastSampleTime = time;
  return true;
}

void TBTStrInfo::SampleLoads(int item) {
  sysinfo::SystemInfo().ProcessorTimes(current_);
  // Each processor's share of time not idle since this component's previous sample
  // (the first one: since boot); no time elapsed counts as no load.
  auto load = [this](std::size_t i) -> Extended {
    sysinfo::TProcessorTimes from;
    // A processor without an earlier sample, or whose counters have gone back, is measured since
    // boot; the unsigned subtractions below would wrap otherwise.
    if (i < previous_.size() && previous_[i].Total <= current_[i].Total && previous_[i].Idle <= current_[i].Idle)
      from = previous_[i];
    const std::uint64_t total = current_[i].Total - from.Total;
    // Idle time is capped at the total, which keeps the load from going below 0. A total up by
    // 1000 with 750 of it idle gives 25 percent.
    const std::uint64_t idle = std::min(current_[i].Idle - from.Idle, total);
    return total == 0 ? 0.0L : 1.0L - static_cast<Extended>(idle) / static_cast<Extended>(total);
  };
  const std::size_t count = current_.size();
  if (item == kFirstLoad) {
    Extended sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += load(i) * 100;
    AssignPercent(text_, count ? sum / static_cast<Extended>(count) : 0);
  } else if (const auto i = static_cast<std::size_t>(item - kFirstLoad - 1); i < count) {
    // Item 73 is processor 0 and item 78 processor 5.
    AssignPercent(text_, load(i) * 100);
  } else {
    // The machine has no processor of this number.
    text_ = "-1";
  }
  // All processors are kept, whichever item is shown, so a switch to another load item measures
  // from this sample on.
  previous_ = current_;
}

void TBTStrInfo::Calculate() {
  const int item = InfoIndex;
  // Leaves before the item is used as an index into InfoList.
  if (item < 0 || item >= kItems) {
    SetOutputString(0, kStringInfoNoText);
    SetOutputString(1, kStringInfoNoText);
    return;
  }
  if (item >= kFirstLoad && item <= kLastLoad) {
    // Between samples "$I" keeps its text; an item switched to at run time samples at once.
    if (LoadSampleDue() || item != textItem_) {
      SampleLoads(item);
      textItem_ = item;
      SetOutputString(1, text_);
    }
  } else {
    if (item == kSimFreq) AssignNumber(text_, globals::CyclesPerSecond);
    else if (item == kCompiled) text_ = globals::RuntimeMode ? "True" : "False";
    else if (item == kWebServer) {
      // A look at the file system: once a second at most.
      const std::int64_t second = Clock().WallClockMs() / 1000;
      if (second != webCheckedSecond_ || item != textItem_) {
        webCheckedSecond_ = second;
        text_ = LockHolderRuns(WebServerLockFile()) ? "True" : "False";
      }
    }
    else ReadItem(item);
    // Set for the items that do not pass through ReadItem as well, so that coming back to a load
    // item counts as a switch and samples at once.
    textItem_ = item;
    SetOutputString(1, text_);
  }
  SetOutputString(0, InfoList()[static_cast<std::size_t>(item)]);
}
