// Why a reader refused what it read: every text a read error of a project,
// macro, library or record names, in one list. The texts are English; the
// windows show them in the program's language through the message table
// (core/Messages.cpp), which has a row for each. A "%" stands for a part
// (a number, a name) that the reader fills in with Text.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace readreason {

// The frames: a reason with the stream position where it was found, or without.
inline constexpr const char* kAtPosition = "Stream read error at position %: %";
inline constexpr const char* kStream = "Stream read error: %";

// The object stream.
inline constexpr const char* kEndOfStream = "unexpected end of stream";
inline constexpr const char* kNegativeByteCount = "negative byte count";
inline constexpr const char* kExpectedType = "expected %, found %";
inline constexpr const char* kNegativeTextLength = "negative text length %";
inline constexpr const char* kTextBeyondStream = "text length % exceeds the % bytes left";
inline constexpr const char* kNegativeCount = "negative count %";
inline constexpr const char* kCountBeyondStream = "count % exceeds the % bytes left";

// Sheets, components and their files.
inline constexpr const char* kMacroDepth = "macros nested deeper than %";
inline constexpr const char* kInputCount = "Invalid input count % at position %";
inline constexpr const char* kOutputCount = "Invalid output count % at position %";
inline constexpr const char* kNotOnSheet = "Class % cannot be placed on a sheet";
inline constexpr const char* kNoComponent = "Class % is no component";
inline constexpr const char* kNoProjectFile = "no project file of this program (format %, version %)";
inline constexpr const char* kNoLibraryFile = "no library file of this program (format %, version %)";
inline constexpr const char* kMemorySize = "% record: % inputs give no memory size";
inline constexpr const char* kMemoryBeyondStream = "% record: % bytes of memory expected, % left";
inline constexpr const char* kRecorderFormats = "recorder: % channel formats cannot follow";

// The front panel and its elements.
inline constexpr const char* kDesignDepth = "panel designs nested deeper than %";
inline constexpr const char* kElementFollows = "a panel element follows, but %";
inline constexpr const char* kNoElement = "% has no panel element";
inline constexpr const char* kPanelMadeNo = "the front panel made no %";
inline constexpr const char* kNoPanel = "there is no front panel to take it";
inline constexpr const char* kPanelNumber = "panel number % out of range";
inline constexpr const char* kPanelCount = "% front panels, at most %";
inline constexpr const char* kSwitchingTimes = "negative number of switching times";
inline constexpr const char* kSelectionItems = "Invalid item count % of a selection list";
inline constexpr const char* kTableChannels = "Table with % channels";

// Hardware drivers.
inline constexpr const char* kNoDriver = "Class % is no hardware driver";
inline constexpr const char* kNoInteger = "'%' is not a valid integer value";
inline constexpr const char* kPinCount = "Pin count % out of range";
inline constexpr const char* kComKind = "COM component kind % out of range";
inline constexpr const char* kAnalogCardType = "PCI analog card type % out of range";
inline constexpr const char* kDigitalCardType = "PCI digital card type % out of range";
inline constexpr const char* kLcdInserts = "Insert count beyond the stream";
inline constexpr const char* kModulePins = "%: stored pins do not match the module";
inline constexpr const char* kSendraIndex = "Sendra channel index out of range";
inline constexpr const char* kSendraMode = "Sendra channel: mode out of range";
inline constexpr const char* kSendraCondition = "Sendra channel: condition out of range";
inline constexpr const char* kSendraAlarmMode = "Sendra channel: alarm mode out of range";
inline constexpr const char* kSendraVrefSource = "Sendra channel: VREF source out of range";

// Every text above: a reason a reader gives belongs here, so that the message
// table's test finds its German and French texts.
inline constexpr std::array kAll = {
    kAtPosition,       kStream,        kEndOfStream,       kNegativeByteCount, kExpectedType,    kNegativeTextLength,
    kTextBeyondStream, kNegativeCount, kCountBeyondStream, kMacroDepth,        kInputCount,      kOutputCount,
    kNotOnSheet,       kNoComponent,   kNoProjectFile,     kNoLibraryFile,     kMemorySize,      kMemoryBeyondStream,
    kRecorderFormats,  kDesignDepth,   kElementFollows,    kNoElement,         kPanelMadeNo,     kNoPanel,
    kPanelNumber,      kPanelCount,    kSwitchingTimes,    kSelectionItems,    kTableChannels,   kNoDriver,
    kNoInteger,        kPinCount,      kComKind,           kAnalogCardType,    kDigitalCardType, kLcdInserts,
    kModulePins,       kSendraIndex,   kSendraMode,        kSendraCondition,   kSendraAlarmMode, kSendraVrefSource,
};

// `pattern` with each "%" replaced by the next of `parts` (a "%" without a part stays).
inline std::string Text(std::string_view pattern, std::initializer_list<std::string_view> parts = {}) {
  std::string out;
  auto part = parts.begin();
  for (const char c : pattern) {
    if (c == '%' && part != parts.end()) out += *part++;
    else out += c;
  }
  return out;
}

// The reason found at stream position `at`, in its frame.
inline std::string AtPosition(std::int64_t at, std::string_view reason) {
  return Text(kAtPosition, {std::to_string(at), reason});
}

}  // namespace readreason
