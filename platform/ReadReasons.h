// Why a reader refused what it read: every text a read error of a project,
// macro, library, record or picture names, in one list. The texts are English; the
// windows show them in the program's language through the message table
// (core/Messages.cpp), which has a row for each. A "%" stands for a part
// (a number, a name) that the reader fills in with Text. A read error takes its
// reason from this list only, and the compiler holds every reader to it (TPattern).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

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
// The value type a reader did not expect, named by its number.
inline constexpr const char* kValueType = "value type %";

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

// Pictures: the frame and what is wrong with the file.
inline constexpr const char* kBitmap = "Invalid bitmap: %";
inline constexpr const char* kBitmapSignature = "no BM signature";
inline constexpr const char* kBitmapShort = "too short";
inline constexpr const char* kBitmapInfo = "unknown information header";
inline constexpr const char* kBitmapSize = "size not allowed";
inline constexpr const char* kBitmapPlanes = "more than one plane";
inline constexpr const char* kBitmapFormat = "format not supported";
inline constexpr const char* kBitmapColours = "too many colours";
inline constexpr const char* kBitmapData = "size does not match the data";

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
    kValueType,        kBitmap,        kBitmapSignature,   kBitmapShort,       kBitmapInfo,      kBitmapSize,
    kBitmapPlanes,     kBitmapFormat,  kBitmapColours,     kBitmapData,
};

// `pattern` with each "%" replaced by the next of `parts` (a "%" without a part stays).
// Other lists of texts that the message table matches by pattern fill theirs with it too.
inline std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> parts = {}) {
  std::string out;
  auto part = parts.begin();
  for (const char c : pattern) {
    if (c == '%' && part != parts.end()) out += *part++;
    else out += c;
  }
  return out;
}

// One text of kAll. Made only where the compiler knows the text, which must then be in
// kAll: a reason given as any other text does not build.
class TPattern {
 public:
  consteval TPattern(const char* text) : text_(text) {  // NOLINT(google-explicit-constructor)
    if (!Listed(text)) throw "a reason of a read error is one of readreason::kAll";
  }
  constexpr const char* Text() const { return text_; }

 private:
  static consteval bool Listed(const char* text) {
    for (const char* listed : kAll)
      if (std::string_view(listed) == text) return true;
    return false;
  }
  const char* text_;
};

// A pattern of kAll with its parts filled in: what a read error says.
class TReason {
 public:
  const std::string& Str() const { return text_; }
  // A reason is a part of its frame.
  operator std::string_view() const { return text_; }  // NOLINT(google-explicit-constructor)

 private:
  explicit TReason(std::string text) : text_(std::move(text)) {}
  friend TReason Text(TPattern pattern, std::initializer_list<std::string_view> parts);
  std::string text_;
};

// A pattern of kAll with its parts filled in (Fill).
inline TReason Text(TPattern pattern, std::initializer_list<std::string_view> parts = {}) {
  return TReason(Fill(pattern.Text(), parts));
}

// The reason found at stream position `at`, in its frame.
inline TReason AtPosition(std::int64_t at, const TReason& reason) { return Text(kAtPosition, {std::to_string(at), reason}); }

}  // namespace readreason
