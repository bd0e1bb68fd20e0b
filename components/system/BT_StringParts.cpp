/*
 * Turns a number into text through an editable format, and cuts a text at a one-character
 * separator into one part per output. The formatter keeps the last value, format and text, and
 * converts again only when the value or format differs or the dialog or a simulation start has
 * cleared its flag. The splitter stores its separator as a one-byte code and converts it to UTF-8
 * on each calculation, because the input it searches is UTF-8.
 */
#include "components/system/BT_StringParts.h"

#include <string_view>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "core/Validation.h"
#include "platform/Cp1252.h"
#include "platform/ObjectStream.h"

// ---- TBTStrFormat ----

int TBTStrFormat::EditProperties() {
  const int result = ShowDialog(
      GetCaption(), [this](IPropertySink& sheet) { sheet.AddFormatRow(Translate("Format"), Format); }, true);
  formatted_ = false;
  return result;
}

void TBTStrFormat::Calculate() {
  const Extended value = GetInputValue(0);
  // The flag is tested first: value_ and used_ start with defaults that may equal the real input
  // while text_ has not been made yet.
  if (!formatted_ || !(value == value_) || !(Format == used_)) {
    text_ = Format.ValueToText(static_cast<double>(value));
    value_ = value;
    used_ = Format;
    formatted_ = true;
  }
  SetOutputString(0, text_);
}

// The system's decimal separator may have changed between runs.
void TBTStrFormat::SimStart() { formatted_ = false; }

void TBTStrFormat::WriteFields(TWriter& writer) { Format.WriteToStream(writer); }

void TBTStrFormat::ReadFields(TReader& reader, std::uint8_t) { Format.ReadFromStream(reader); }

// ---- TBTStrParts ----

void TBTStrParts::NameOutputs() {
  const std::size_t n = Outputs.size();
  // With three outputs, index 0 is named "$3" and index 2 is "$1".
  for (std::size_t i = 0; i < n; ++i) Outputs[i]->Name = "$" + std::to_string(n - i);
}

int TBTStrParts::EditProperties() {
  std::vector<std::string> separators;
  for (int c = 0; c < 256; ++c) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string item = {'$', kHex[c >> 4], kHex[c & 15], ' ', '-', ' '};
    AppendUtf8(item, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
    separators.push_back(std::move(item));
  }
  const int lo = Member.LowestOutputs(), hi = Member.HighestOutputs();
  int separator = Separator;
  int outputs = OutputCount - lo;
  const int result = ShowDialog(
      GetCaption(),
      [&](IPropertySink& sheet) {
        sheet.AddCombo(Translate("Trennzeichen"), separator, separators, 64);
        // When the count is not offered, the index keeps its starting value and the present count
        // is set again below.
        if (OptionsAllowed()) sheet.AddCombo(Translate("Ausg\u00e4nge"), outputs, CountItems(lo, hi), 64);
      },
      true);
  // Taken whatever the result: after Cancel both indexes are what they were.
  if (outputs >= 0 && outputs <= hi - lo) SetOutputCount(outputs + lo);
  if (separator >= 0 && separator <= 255) Separator = separator;
  return result;
}

void TBTStrParts::Calculate() {
  const std::string& text = InputText(0);
  separator_.clear();
  AppendUtf8(separator_, Cp1252ToCodePoint(static_cast<unsigned char>(Separator)));
  const std::size_t n = Outputs.size();
  if (parts_.size() != n) parts_.resize(n);
  std::string_view rest = text;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t at = rest.find(separator_);
    if (at == std::string_view::npos) {
      parts_[k].assign(rest);
      // Emptied so that the outputs still to come get empty parts instead of this one again.
      rest = {};
    } else {
      parts_[k].assign(rest.substr(0, at));
      rest.remove_prefix(at + separator_.size());
    }
  }
  // The last output takes everything after the separator before it.
  if (n > 0 && !rest.empty()) {
    // With two outputs and ';', "a;b;c" is cut into "a" and "b" with "c" left over, and the last
    // part becomes "b;c".
    parts_[n - 1] += separator_;
    parts_[n - 1].append(rest);
  }
  for (std::size_t k = 0; k < n; ++k) SetOutputString(static_cast<int>(n - 1 - k), parts_[k]);
}

void TBTStrParts::WriteFields(TWriter& writer) { writer.WriteInteger(Separator); }

void TBTStrParts::ReadFields(TReader& reader, std::uint8_t) { Separator = reader.ReadInteger(); }

// Keeps the code in the range that the cast in Calculate and the combo index rely on: 300 becomes
// 255, where the cast alone would make it 44.
void TBTStrParts::ValidateRecord() {
  TBTString::ValidateRecord();
  Separator = ClampToRange(Separator, 0, 255);
}
