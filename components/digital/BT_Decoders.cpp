#include "components/digital/BT_Decoders.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "core/Validation.h"
#include "platform/Graphics.h"
#include "platform/ObjectStream.h"

namespace {

constexpr int kWidths[] = {2, 4, 8, 16};
constexpr int kDefaultWidthIndex = 2;

const TDigitalMember kDecodersMembers[] = {
    {{"DBus", "DBus", "DBus"},
     {"Bustreiber\rdigital", "Digital bus\rdriver", "Driver\rbus digital"},
     9,
     3,
     17,
     8,
     18360,
     true,
     false},
    {{"ADEC", "ADEC", "ADEC"},
     {"Adressdekoder", "Address decoder", "D\u00e9codeur\rd\u00b4adresses"},
     8,
     2,
     16,
     1,
     18365,
     true,
     false},
    FixedMember({"2ADD", "2ADD", "2ADD"}, {"2-bit-Volladdierer", "Full adder (2 bit)", "Additionneur\rcomplet 2 bits"},
                5, 3, 18375),
    FixedMember({"4ADD", "4ADD", "4ADD"}, {"4-bit-Volladdierer", "Full adder (4 bit)", "Additionneur\rcomplet 4 bits"},
                9, 5, 18375),
    FixedMember({"8ADD", "8ADD", "8ADD"}, {"8-bit-Volladdierer", "Full adder (8 bit)", "Additionneur\rcomplet 8 bits"},
                17, 9, 18375),
    FixedMember({"VGL", "CMP", "CMP"}, {"4-bit Vergleicher", "Comparator (4 bit)", "Comparateur\r4 bits"}, 11, 3,
                18380),
    FixedMember({"VGL", "CMP", "CMP"}, {"8-bit Vergleicher", "Comparator (8 bit)", "Comparateur\r8 bits"}, 19, 3,
                18380),
    FixedMember({"BCD", "BCD", "BCD"}, {"BCD-Dekoder", "BCD Decoder", "D\u00e9codeur BCD"}, 4, 10, 18350),
    FixedMember({"7SDEC", "7SDEC", "7SDEC"}, {"7-Segment-\rDekoder", "7-Segment\rDecoder", "D\u00e9codeur\r7 segments"},
                4, 7, 18355),
};

constexpr std::array<const char*, 3> kBodyTexts[] = {
    {"DBus", "DBus", "DBus"},
    {"ADEC", "ADEC", "ADEC"},
    {"Addierer (2)", "Full Adder", "Additionneur"},
    {"Addierer (4)", "Full adder (4)", "Additionneur (4)"},
    {"Addierer (8)", "Full Adder (8)", "Additionneur (8)"},
    {"Vergleicher (4)", "Comparator (4)", "Comparateur (4)"},
    {"Vergleicher (8)", "Comparator (8)", "Comparateur (8)"},
    {"BCD-Dekoder", "BCD Decoder", "D\u00e9codeur BCD"},
    {"Seg7-Dekoder", "Seg7-Decoder", "D\u00e9codeur 7 seg."},
};

constexpr WordKind AdderKind(int m) { return m == 2 ? WordKind::ADD2 : m == 4 ? WordKind::ADD4 : WordKind::ADD8; }
constexpr WordKind ComparatorKind(int m) { return m == 4 ? WordKind::VGL4 : WordKind::VGL8; }

// Index into kWidths of an input count of width + `extra` pins; -1 for a count of no width.
int WidthIndexOf(int count, int extra) {
  for (int i = 0; i < 4; ++i)
    if (count == kWidths[i] + extra) return i;
  return -1;
}
int ShownWidthIndex(int count, int extra) {
  const int i = WidthIndexOf(count, extra);
  return i < 0 ? kDefaultWidthIndex : i;
}

std::vector<std::string> WidthItems() { return {"2", "4", "8", "16"}; }

// A group of pins named stem0, stem1, ... from `first` on.
void NameGroup(TIOBauteil::PinList& pins, std::size_t first, int count, const char* stem) {
  for (int i = 0; i < count && first + static_cast<std::size_t>(i) < pins.size(); ++i)
    pins[first + static_cast<std::size_t>(i)]->Name = stem + std::to_string(i);
}

// Pins named stem(n-1) down to stem0: output 0 carries the highest number.
void NameFalling(TIOBauteil::PinList& pins, const char* stem) {
  const std::size_t n = pins.size();
  for (std::size_t i = 0; i < n; ++i) pins[i]->Name = stem + std::to_string(n - 1 - i);
}

std::string Hex4(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(v));
  return text;
}

// Segments a (bit 0) to g (bit 6) for the values 0 to 15; 10 to 15 are blank.
constexpr std::uint8_t kSegments[16] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

}  // namespace

const TDigitalMember& WordMember(WordKind kind) { return kDecodersMembers[static_cast<int>(kind)]; }

// ---- TBTWord ----

void TBTWord::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const int l = LanguageColumn();
  if (l >= 0) DrawVerticalCaption(canvas, kBodyTexts[static_cast<int>(Kind)][static_cast<std::size_t>(l)], clr::Black);
}

// ---- TBTBustreiber ----

// Inputs "D0".. and "EN" last; outputs from the highest bit down to "D0".
void TBTBustreiber::NameInputs() {
  NameGroup(Inputs, 0, InputCount - 1, "D");
  if (!Inputs.empty()) Inputs.back()->Name = "EN";
}

void TBTBustreiber::NameOutputs() { NameFalling(Outputs, "D"); }

int TBTBustreiber::WidthIndex() const { return ShownWidthIndex(InputCount, 1); }

void TBTBustreiber::SetWidth(int index) {
  const int w = kWidths[std::clamp(index, 0, 3)];
  SetInputCount(w + 1);
  SetOutputCount(w);
}

// Each output written with its own invert flag as level drives 0.0, inverted or
// not: on a shared bus it leaves the level to the other drivers.
void TBTBustreiber::Release() {
  for (int i = 0; i < OutputCount; ++i) SetOutputBit(i, Outputs[static_cast<std::size_t>(i)]->Inverted);
}

void TBTBustreiber::SimStart() { Release(); }

void TBTBustreiber::Calculate() {
  if (!GetInputBit(InputCount - 1)) {
    Release();
    return;
  }
  const int w = std::min(OutputCount, InputCount - 1);
  for (int j = 0; j < w; ++j) SetOutputBit(w - 1 - j, GetInputBit(j));
}

// Any close applies the index; after Cancel it is the width in use.
int TBTBustreiber::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetTypeName());
  dlg.SetHelpContext(HelpContext);
  int index = WidthIndex();
  dlg.Rows().AddCombo(Translate("Kan\u00e4le"), index, WidthItems(), 64);
  const int result = dlg.ShowModal();
  SetWidth(index);
  return result;
}

// A count of no width the dialog offers gives the default width on fresh pins.
void TBTBustreiber::ValidateRecord() {
  if (WidthIndexOf(InputCount, 1) < 0) SetWidth(kDefaultWidthIndex);
  ForceOutputCount(*this, InputCount - 1);
}

// ---- TBTAdressdekoder ----

void TBTAdressdekoder::NameInputs() { NameGroup(Inputs, 0, InputCount, "A"); }

void TBTAdressdekoder::NameOutputs() { NamePins(Outputs, {"CS"}); }

int TBTAdressdekoder::WidthIndex() const { return ShownWidthIndex(InputCount, 0); }

void TBTAdressdekoder::SetWidth(int index) {
  SetInputCount(kWidths[std::clamp(index, 0, 3)]);
  SetOutputCount(1);
}

void TBTAdressdekoder::Calculate() {
  const std::uint32_t address = ReadWord(0, InputCount);
  SetOutputBit(0, Low <= address && address <= High);
}

// The width only while the circuit is stopped and outside run-time mode; the range always.
int TBTAdressdekoder::EditProperties() {
  const bool widthRow = OptionsAllowed();
  int index = WidthIndex();
  std::string low = Hex4(Low), high = Hex4(High);
  return EditWithOptions(
      [&](IPropertySink& sheet) {
        if (widthRow) sheet.AddCombo(Translate("Eing\u00e4nge"), index, WidthItems(), 64);
        sheet.AddRange(Translate("Adressbereich") + " [hex]", low, high);
      },
      [&] {
        if (widthRow) SetWidth(index);
        Low = HexToWord(low);
        High = HexToWord(high);
      });
}

std::string TBTAdressdekoder::GetHint() const {
  return TBTWord::GetHint() + "\rh" + Hex4(Low) + " - h" + Hex4(High);
}

void TBTAdressdekoder::WriteFields(TWriter& writer) {
  writer.WriteRawUInt32(Low);
  writer.WriteRawUInt32(High);
}

void TBTAdressdekoder::ReadFields(TReader& reader, std::uint8_t) {
  Low = reader.ReadRawUInt32();
  High = reader.ReadRawUInt32();
}

void TBTAdressdekoder::ValidateRecord() {
  if (WidthIndexOf(InputCount, 0) < 0) SetWidth(kDefaultWidthIndex);
  ForceOutputCount(*this, 1);
  // The range the dialog can set: a larger address comes from a damaged file.
  Low = std::min(Low, kMaxAddress);
  High = std::min(High, kMaxAddress);
}

// ---- adders ----

template <int M>
TBTAdder<M>::TBTAdder() : TBTWord(AdderKind(M)) {}

template <int M>
void TBTAdder<M>::NameInputs() {
  NameGroup(Inputs, 0, M, "A");
  NameGroup(Inputs, M, M, "B");
  NameGroup(Inputs, 2 * M, 1, "C");
}

// The carry first, then "S(M-1)" down to "S0".
template <int M>
void TBTAdder<M>::NameOutputs() {
  NameFalling(Outputs, "S");
  if (!Outputs.empty()) Outputs[0]->Name = "C" + std::to_string(M);
}

template <int M>
void TBTAdder<M>::SimStart() {
  for (int i = 0; i <= M; ++i) SetOutputBit(i, false);
}

template <int M>
void TBTAdder<M>::Calculate() {
  const std::uint32_t sum = ReadWord(0, M) + ReadWord(M, M) + (GetInputBit(2 * M) ? 1u : 0u);
  for (int i = 0; i <= M; ++i) SetOutputBit(i, ((sum >> (M - i)) & 1u) != 0);
}

// ---- comparators ----

template <int M>
TBTComparator<M>::TBTComparator() : TBTWord(ComparatorKind(M)) {}

template <int M>
void TBTComparator<M>::NameInputs() {
  NameGroup(Inputs, 0, M, "A");
  NameGroup(Inputs, M, M, "B");
  static constexpr const char* kCascade[] = {"A<B", "A>B", "A=B"};
  for (std::size_t i = 0; i < 3 && 2 * M + i < Inputs.size(); ++i) Inputs[2 * M + i]->Name = kCascade[i];
}

template <int M>
void TBTComparator<M>::NameOutputs() {
  NamePins(Outputs, {"A=B", "A>B", "A<B"});
}

template <int M>
void TBTComparator<M>::SimStart() {
  for (int i = 0; i < 3; ++i) SetOutputBit(i, false);
}

// Equal words leave the decision to the cascade inputs, each output by a rule of its own.
template <int M>
void TBTComparator<M>::Calculate() {
  const std::uint32_t a = ReadWord(0, M), b = ReadWord(M, M);
  const bool lessIn = GetInputBit(2 * M), greaterIn = GetInputBit(2 * M + 1), equalIn = GetInputBit(2 * M + 2);
  bool equal = false, greater = false, less = false;
  if (a < b) {
    less = true;
  } else if (a > b) {
    greater = true;
  } else {
    equal = equalIn || (!lessIn && !greaterIn);
    less = lessIn && !greaterIn && !equalIn;
    greater = greaterIn && !equalIn;
  }
  SetOutputBit(0, equal);
  SetOutputBit(1, greater);
  SetOutputBit(2, less);
}

// ---- TBTBCDDekoder ----

void TBTBCDDekoder::NameInputs() { NameGroup(Inputs, 0, 4, "B"); }

void TBTBCDDekoder::NameOutputs() { NameFalling(Outputs, "D"); }

void TBTBCDDekoder::SimStart() {
  for (int i = 0; i < 10; ++i) SetOutputBit(i, true);
}

// Written on every cycle; 10 to 15 select nothing.
void TBTBCDDekoder::Calculate() {
  const std::uint32_t v = ReadWord(0, 4);
  for (std::uint32_t j = 0; j < 10; ++j) SetOutputBit(9 - static_cast<int>(j), j == v);
}

// ---- TBTSeg7Decoder ----

void TBTSeg7Decoder::NameInputs() { NameGroup(Inputs, 0, 4, "S"); }

void TBTSeg7Decoder::NameOutputs() { NamePins(Outputs, {"g", "f", "e", "d", "c", "b", "a"}); }

// Every segment lit until the first value is shown.
void TBTSeg7Decoder::SimStart() {
  for (int i = 0; i < 7; ++i) SetOutputBit(i, true);
  LastValue = -1;
}

// Writes only when the value changes; segment a is the last output, g output 0.
void TBTSeg7Decoder::Calculate() {
  const int v = static_cast<int>(ReadWord(0, 4));
  if (v == LastValue) return;
  for (int s = 0; s < 7; ++s) SetOutputBit(6 - s, ((kSegments[v] >> s) & 1u) != 0);
  LastValue = v;
}

template class TBTAdder<2>;
template class TBTAdder<4>;
template class TBTAdder<8>;
template class TBTComparator<4>;
template class TBTComparator<8>;
