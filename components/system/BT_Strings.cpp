/*
 * Implements the text components, which read their input pins on each calculation and mostly build
 * the result in a member buffer before putting it out. Texts are UTF-8, but positions and counts
 * are in characters starting at 1, so the substring operations turn them into byte offsets before
 * they cut. The FIFO and the hold latch keep text between calculations: SimStart empties it, and
 * SaveState and LoadState carry it through an ini file. The multiplexer stores no channel setting
 * of its own; its number of inputs is the setting, and pin names, dialog and selection are derived
 * from it.
 */
#include "components/system/BT_Strings.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "core/Format.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "core/Validation.h"
#include "platform/Cp1252.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

namespace {

const std::string kStringsNoText;

// A character's code: its Windows-1252 byte, '?' without one (a malformed byte too).
unsigned char CodeAt(std::string_view text, std::size_t& pos) { return CodePointToCp1252(NextUtf8CodePoint(text, pos)); }

}  // namespace

// ---- TBT_Str_Fest ----

int TBT_Str_Fest::EditProperties() {
  return ShowDialog(
      GetCaption(), [this](IPropertySink& sheet) { sheet.AddEdit(Translate("String"), ConstText, 0, 200); }, true);
}

std::string TBT_Str_Fest::GetHint() const { return TBTString::GetHint() + "\r= \"" + ConstText + "\""; }

void TBT_Str_Fest::SimStart() { SetOutputString(0, ConstText); }

void TBT_Str_Fest::WriteFields(TWriter& writer) { writer.WriteString(ConstText); }

void TBT_Str_Fest::ReadFields(TReader& reader, std::uint8_t) { ConstText = reader.ReadString(); }

// ---- TBT_Str_Value ----

void TBT_Str_Value::Calculate() {
  const TBauteilPin& p = In(0);
  // A text net keeps the number its text reads as; a number is read back from its standard text.
  if (p.Source && p.Source->IsTextPin()) {
    SetOutputValue(0, p.Source->SourceValue());
    return;
  }
  // An input without a source gives 0 and is not parsed at all.
  SetOutputValue(0, p.Source ? StrToLogicValue(InputText(0)) : 0.0L);
}

// ---- TBTStrPlus ----

void TBTStrPlus::NameInputs() {
  for (std::size_t i = 0; i < Inputs.size(); ++i) Inputs[i]->Name = "$" + std::to_string(i + 1);
}

int TBTStrPlus::EditProperties() {
  const int lo = Member.MinInputs, hi = Member.MaxInputs;
  // The combo index counts from the smallest permitted number: with lo = 2, five inputs are index
  // 3.
  int index = InputCount - lo;
  const int result = ShowDialog(
      GetTypeName(),
      [&](IPropertySink& sheet) { sheet.AddCombo(Translate("Eing\u00e4nge"), index, CountItems(lo, hi), 64); }, false);
  // Taken whatever the result: after Cancel the index is the count it was.
  if (index >= 0 && index <= hi - lo) SetInputCount(index + lo);
  return result;
}

void TBTStrPlus::Calculate() {
  out_.clear();
  for (int i = 0; i < InputCount; ++i) out_ += InputText(i);
  SetOutputString(0, out_);
}

// ---- TBTStrCopy ----

void TBTStrCopy::Calculate() {
  const std::string& text = InputText(0);
  std::size_t p = GetInputWord(1);
  const std::size_t n = GetInputWord(2);
  out_.clear();
  // A position beyond the last character gives an empty text. For "Grün" with position 3 and count
  // 2, start is byte 2 and the end is byte 5, so "ün" is copied as three bytes.
  if (Utf8Length(text) >= p) {
    // Position 0 means the first character. The value is unsigned, so p - 1 would otherwise wrap
    // to a huge number.
    if (p == 0) p = 1;
    const std::size_t start = Utf8Advance(text, 0, p - 1);
    out_.assign(text, start, Utf8Advance(text, start, n) - start);
  }
  SetOutputString(0, out_);
}

// ---- TBTStrReplace ----

void TBTStrReplace::TChars::Split(const std::string& text, bool upperCase) {
  // Keys[i] and Offsets[i] belong to the same character, so both lists must be filled in step. The
  // vectors are cleared, not replaced, to reuse their storage.
  Keys.clear();
  Offsets.clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    Offsets.push_back(pos);
    // Reading moves pos past the character, so its start is kept to fetch the raw byte of a
    // malformed one.
    const std::size_t start = pos;
    char32_t cp = NextUtf8CodePoint(text, pos);
    // Malformed bytes stay apart from every character and from each other.
    if (cp == kMalformedUtf8) cp = kMalformedUtf8 + static_cast<unsigned char>(text[start]);
    else if (upperCase) cp = Cp1252UpperCase(cp);
    Keys.push_back(cp);
  }
  Offsets.push_back(text.size());
}

// Compares by key but copies by byte offset, so text outside the matches keeps its own case even
// when the search ignores case. Replacing all "B" by "x" in "abcabc" without case copies "a", then
// "ca", then the tail "c", each match adding "x" between them: "axcaxc".
void TBTStrReplace::Calculate() {
  const std::string& text = InputText(0);
  const std::string& oldText = InputText(1);
  const std::string& newText = InputText(2);
  const bool all = GetInputBit(3);
  const bool caseSensitive = GetInputBit(4);
  // An empty search text would match everywhere with length 0, and the loop below would never
  // advance.
  if (text.empty() || oldText.empty()) {
    SetOutputString(0, text);
    return;
  }
  // Positions are found in characters: upper case never changes a text's length in
  // characters, but may change it in bytes.
  text_.Split(text, !caseSensitive);
  old_.Split(oldText, !caseSensitive);
  const std::size_t n = text_.Keys.size(), m = old_.Keys.size();
  out_.clear();
  std::size_t copied = 0;  // characters of the text already in out_
  // Written as a sum because n - m would wrap around when the search text is longer than the text.
  for (std::size_t i = 0; i + m <= n;) {
    if (!std::equal(old_.Keys.begin(), old_.Keys.end(), text_.Keys.begin() + static_cast<std::ptrdiff_t>(i))) {
      ++i;
      continue;
    }
    out_.append(text, text_.Offsets[copied], text_.Offsets[i] - text_.Offsets[copied]);
    out_ += newText;
    // Goes on behind the match, so matches never overlap and inserted text is not searched: "aa"
    // is found once in "aaa".
    i += m;
    copied = i;
    if (!all) break;
  }
  // Without a match copied is still 0 and the whole text goes out. After a match at the very end
  // copied equals n, and the extra last offset makes this append nothing.
  out_.append(text, text_.Offsets[copied], std::string::npos);
  SetOutputString(0, out_);
}

// ---- TBTStrCompare ----

void TBTStrCompare::Calculate() {
  // One comparison drives the three outputs, so exactly one of greater, equal and less is high.
  const int order = Cp1252Compare(InputText(0), InputText(1));
  SetOutputBit(0, order > 0);
  SetOutputBit(1, order == 0);
  SetOutputBit(2, order < 0);
}

// ---- TBTStrChr, TBTStrASCII ----

void TBTStrChr::Calculate() {
  // The code wraps at 256, so 321 gives "A" just as 65 does. Codes from 128 up take more than one
  // byte in the result.
  out_.clear();
  // Code 0 is a text of one character, U+0000.
  AppendUtf8(out_, Cp1252ToCodePoint(static_cast<unsigned char>(GetInputWord(0) % 256)));
  SetOutputString(0, out_);
}

// Only the first character counts. An empty text gives 0, and a character outside Windows-1252
// gives 63, the code of '?'.
void TBTStrASCII::Calculate() {
  const std::string& text = InputText(0);
  std::size_t pos = 0;
  SetOutputValue(0, text.empty() ? 0 : CodeAt(text, pos));
}

// ---- TBTStrInsert ----

void TBTStrInsert::Calculate() {
  const std::string& text = InputText(0);
  const std::string& insert = InputText(1);
  std::size_t p = GetInputWord(2);
  // Position 0 inserts at the front, as 1 does. With "abd", "c" and position 3 the cut is at byte
  // 2 and the result is "abcd".
  if (p == 0) p = 1;
  // Beyond the end appends.
  const std::size_t at = Utf8Advance(text, 0, p - 1);
  out_.assign(text, 0, at);
  out_ += insert;
  out_.append(text, at, std::string::npos);
  SetOutputString(0, out_);
}

// ---- TBTStrLength, TBTStrPos ----

void TBTStrLength::Calculate() { SetOutputValue(0, static_cast<Extended>(Utf8Length(InputText(0)))); }

// Searches bytes, which is enough for well-formed UTF-8 since a character never matches inside
// another, then counts the characters before the hit. In "Tür" the "r" is at byte 3 with two
// characters before it, so the position is 3. 0 means not found or an empty input.
void TBTStrPos::Calculate() {
  const std::string_view text = InputText(0);
  const std::string_view sought = InputText(1);
  std::size_t position = 0;
  if (!text.empty() && !sought.empty()) {
    const std::size_t at = text.find(sought);
    if (at != std::string_view::npos) position = Utf8Length(text.substr(0, at)) + 1;
  }
  SetOutputValue(0, static_cast<Extended>(position));
}

// ---- TBTStrTrim ----

void TBTStrTrim::Calculate() {
  constexpr unsigned char kBlank = 32;
  const std::string& text = InputText(0);
  std::size_t start = 0, end = text.size();
  if (GetInputBit(1)) {
    // CodeAt moves pos past the character it reads, and start follows only once that character
    // proved blank. Every code up to 32 is blank, so tabs and line breaks go too.
    for (std::size_t pos = start; pos < text.size() && CodeAt(text, pos) <= kBlank;) start = pos;
  }
  if (GetInputBit(2)) {
    // The end is found by a forward scan, since characters are decoded forwards, and moves behind
    // each character that is not blank. With both inputs high " a b  " has start 1 and end 4,
    // which leaves "a b"; a text of blanks only ends where it starts.
    end = start;
    for (std::size_t pos = start; pos < text.size();)
      if (CodeAt(text, pos) > kBlank) end = pos;
  }
  out_.assign(text, start, end - start);
  SetOutputString(0, out_);
}

// ---- TBTStrUpper ----

void TBTStrUpper::Calculate() {
  // A low input converts to lower case; it does not pass the text unchanged. Letters outside ASCII
  // keep their case either way.
  const bool upper = GetInputBit(1);
  out_ = InputText(0);
  // ASCII letters are single bytes in UTF-8 and never part of another character.
  for (char& c : out_) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  SetOutputString(0, out_);
}

// ---- TBTStrIndex, TBTStrDelete ----

void TBTStrIndex::Calculate() {
  const std::string& text = InputText(0);
  const std::size_t i = GetInputWord(1);
  out_.clear();
  // Unlike in TBTStrCopy, index 0 is not taken as 1: it gives an empty text, as does an index
  // beyond the end.
  if (i >= 1 && i <= Utf8Length(text)) {
    const std::size_t at = Utf8Advance(text, 0, i - 1);
    out_.assign(text, at, Utf8Advance(text, at, 1) - at);
  }
  SetOutputString(0, out_);
}

void TBTStrDelete::Calculate() {
  const std::string& text = InputText(0);
  const std::size_t p = GetInputWord(1);
  const std::size_t n = GetInputWord(2);
  // Copied first, so that a position of 0 or beyond the end, or a count of 0, passes the text
  // unchanged. Position 2 and count 3 turn "abcdef" into "aef".
  out_ = text;
  if (p >= 1 && n >= 1 && p <= Utf8Length(text)) {
    const std::size_t at = Utf8Advance(text, 0, p - 1);
    out_.erase(at, Utf8Advance(text, at, n) - at);
  }
  SetOutputString(0, out_);
}

// ---- TBTStrBuffer ----

void TBTStrBuffer::Calculate() {
  const bool write = GetInputBit(1);
  const bool read = GetInputBit(2);
  const std::size_t n = GetInputWord(4);
  if (!GetInputBit(3)) {
    // This also sets both remembered levels to low, so an input that is high when the clear ends
    // is first seen as a rise, and its later fall still acts.
    SimStart();
    return;
  }
  // Writing is handled before reading: when both inputs fall in the same cycle, the text just
  // appended can already be read out.
  if (write != LastWrite) {
    LastWrite = write;
    if (!write) BufferText += InputText(0);
  }
  if (read != LastRead) {
    LastRead = read;
    if (!read) {
      // With "abcde" and a count of 2, "ab" moves to the data output and "cde" stays. A count of 0
      // removes nothing but empties the data output.
      const std::size_t end = Utf8Advance(BufferText, 0, n);
      DataText.assign(BufferText, 0, end);
      SetOutputString(1, DataText);
      BufferText.erase(0, end);
    }
  }
  SetOutputString(0, BufferText);
}

void TBTStrBuffer::SimStart() {
  BufferText.clear();
  DataText.clear();
  LastWrite = LastRead = false;
  SetOutputString(0, kStringsNoText);
  SetOutputString(1, kStringsNoText);
}

void TBTStrBuffer::SaveState(TIniFile& ini, const std::string& sheetName) {
  const std::string section = StateSection(sheetName);
  ini.WriteString(section, "Buffer", StateValue(BufferText));
  ini.WriteString(section, "Data", StateValue(DataText));
}

void TBTStrBuffer::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  const std::string section = StateSection(sheetName);
  BufferText = ini.ReadString(section, "Buffer", "");
  DataText = ini.ReadString(section, "Data", "");
  // Calculate sets output 1 only on a read edge or a clear, so the restored texts are put out
  // here. A later SimStart would empty them.
  SetOutputString(0, BufferText);
  SetOutputString(1, DataText);
}

// ---- TBTStrMux ----

namespace {

// Input counts by channel code: one enable, code + 1 selects and 2 to the power code + 1 channels.
// Code 2 gives 1 + 3 + 8 = 12.
constexpr int kMuxInputs[] = {4, 7, 12, 21};
constexpr int kDefaultMuxCode = 2;

}  // namespace

// Finds the code from the number of inputs; a count that fits no code is treated as code 2, eight
// channels.
int TBTStrMux::GetChannelCode() const {
  for (int code = 0; code < 4; ++code)
    if (InputCount == kMuxInputs[code]) return code;
  return kDefaultMuxCode;
}

void TBTStrMux::SetChannelCode(int code) {
  SetOutputCount(1);
  SetInputCount(kMuxInputs[ClampToRange(code, 0, 3)]);
}

void TBTStrMux::NameInputs() {
  // With 12 inputs there are three selects: input 0 is "EN", 1 to 3 are "S0" to "S2", and 4 to 11
  // are "$0" to "$7".
  const int selects = GetChannelCode() + 1;
  for (std::size_t i = 0; i < Inputs.size(); ++i) {
    const int k = static_cast<int>(i);
    Inputs[i]->Name = k == 0 ? std::string("EN") : k <= selects ? "S" + std::to_string(k - 1)
                                                                 : "$" + std::to_string(k - 1 - selects);
  }
}

void TBTStrMux::ValidateRecord() {
  // Any count but the four of the codes is damaged, 40 as well as 5.
  const bool known = std::find(std::begin(kMuxInputs), std::end(kMuxInputs), InputCount) != std::end(kMuxInputs);
  ForceInputCount(*this, known ? InputCount : kMuxInputs[kDefaultMuxCode]);
  ForceOutputCount(*this, 1);
}

int TBTStrMux::EditProperties() {
  int index = GetChannelCode();
  const int result = ShowDialog(
      Prefix,
      [&](IPropertySink& sheet) {
        sheet.AddCombo(Translate("Kan\u00e4le"), index, {"2", "4", "8", "16"}, 64);
      },
      false);
  // Taken whatever the result: after Cancel the index is the code it was.
  if (index >= 0 && index <= 3) SetChannelCode(index);
  return result;
}

void TBTStrMux::Calculate() {
  if (!GetInputBit(0)) {
    SetOutputString(0, kStringsNoText);
    return;
  }
  // The selects form a binary number with "S0" as its lowest bit. With 12 inputs and "S0" and "S1"
  // high the channel is 3, read from input 1 + 3 + 3 = 7. The highest channel, 7, is input 11, the
  // last one, so the sum stays within the pins for each of the four counts.
  const int selects = GetChannelCode() + 1;
  int channel = 0;
  for (int s = 0; s < selects; ++s)
    if (GetInputBit(1 + s)) channel |= 1 << s;
  SetOutputString(0, InputText(1 + selects + channel));
}

void TBTStrMux::SimStart() { SetOutputString(0, kStringsNoText); }

// ---- TBTStrHold ----

void TBTStrHold::Calculate() {
  // While the input is low HeldText is left alone, so the output repeats the last text taken over,
  // or the one LoadState restored.
  if (GetInputBit(1)) HeldText = InputText(0);
  SetOutputString(0, HeldText);
}

void TBTStrHold::SimStart() {
  HeldText.clear();
  SetOutputString(0, HeldText);
}

void TBTStrHold::SaveState(TIniFile& ini, const std::string& sheetName) {
  ini.WriteString(StateSection(sheetName), "Hold", StateValue(HeldText));
}

void TBTStrHold::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  HeldText = ini.ReadString(StateSection(sheetName), "Hold", "");
  SetOutputString(0, HeldText);
}
