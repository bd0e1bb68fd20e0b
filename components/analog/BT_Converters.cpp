/*
 * Turns analog values into bit words and back, steps a total on clock edges, delays values through
 * a ring of cells and feeds a constant. The two converters share a range, its dialog and its
 * stored fields, while each concrete class ties the word width to its own pins through Bits and
 * SetBits. Their SimStart has to run before Calculate, because the scaling is fixed there for the
 * run. The increment and delay components find a falling edge by comparing the clock input with
 * the level kept from the cycle before.
 */
#include "components/analog/BT_Converters.h"

#include <cmath>
#include <cstdio>

#include "core/Format.h"
#include "core/PropertySink.h"
#include "core/Validation.h"
#include "platform/Graphics.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

constexpr int kMinBits = 2;
// The hint's four hex digits and the 0xFFFF mask in TBTADC::Calculate both hold exactly this
// width, so a larger limit needs changes there too.
constexpr int kMaxBits = 16;

const TFamilyMember kAdcMember{{"ADC", "ADC", "ADC"},
                               {"A/D-Wandler", "ADC", "Convertisseur\rA/N"},
                               1, 1, 1, 8, 18395, true, false, kMinBits, kMaxBits};
const TFamilyMember kDacMember{{"DAC", "DAC", "DAC"},
                               {"D/A-Wandler", "DAC", "Convertisseur\rN/A"},
                               8, kMinBits, kMaxBits, 1, 18400, true, false};
const TFamilyMember kIncrementMember = FixedMember(
    {"INC", "INC", "INC"}, {"Inkrementation", "Incrementation", "Incr\u00e9mentation"}, 5, 1, 18426);
const TFamilyMember kDelayMember =
    FixedMember({"ADL", "ADL", "ADL"}, {"Analogverz\u00f6gerung", "Analogue delay", "D\u00e9lai analogique"}, 2, 1,
                18427, true);
const TFamilyMember kFixedMember =
    FixedMember({"FW", "FV", "VF"}, {"Festwert", "Fixed value", "Valeur fixe"}, 0, 1, 18440, true);

// The highest code, which is also the number of steps across the range: 8 bits give 2^8 - 1 = 255,
// so code 255 lands on RangeMax itself.
Extended FullScale(int bits) { return std::ldexp(1.0L, bits) - 1; }

}  // namespace

// ---- TBTConverter ----

int TBTConverter::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(HelpContext);
  IPropertySink& sheet = dlg.Rows();
  int bits = Bits();
  const std::string shownLow = ValueToStr(RangeMin);
  const std::string shownHigh = ValueToStr(RangeMax);
  std::string low = shownLow;
  std::string high = shownHigh;
  // Without this row, bits still holds the present pin count, and SetBits below gets that count
  // back.
  if (OptionsAllowed()) sheet.AddSpin(Translate("Aufl\u00f6sung") + " [bit]", bits, kMinBits, kMaxBits, 64);
  sheet.AddRange(Translate("Bereich") + " [min/max]", low, high);
  AddOptionRows(sheet, Caption, RuntimeEditable);
  const int result = dlg.ShowModal();
  // The range texts show eight digits: only a limit whose text was changed is taken back, so
  // Cancel or an untouched OK keeps a limit typed with more digits to the last bit.
  if (low != shownLow) RangeMin = StrToLogicValue(low);
  if (high != shownHigh) RangeMax = StrToLogicValue(high);
  // Runs after Cancel as well, and changes the pins only once the dialog has closed.
  SetBits(std::clamp(bits, kMinBits, kMaxBits));
  return result;
}

std::string TBTConverter::GetHint() const {
  char top[16];
  // With 12 bits this is 4095, shown as 0FFF.
  std::snprintf(top, sizeof top, "%04X", static_cast<unsigned>(FullScale(Bits())));
  return TBTAnalog::GetHint() + "\r" + ValueToStr(RangeMin) + " ... " + ValueToStr(RangeMax) + "\r0000h ... " +
         top + "h";
}

void TBTConverter::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  if (LanguageColumn() < 0) return;
  const TLanguageTexts symbol = Symbol();
  CenteredSign(canvas, CenterY() - 30, 50, ByLanguage(symbol, ""), symbol[0]);
}

void TBTConverter::WriteFields(TWriter& writer) {
  // The fields carry no names, so ReadFields must take them in this same order, minimum first.
  writer.WriteRawExtended(RangeMin);
  writer.WriteRawExtended(RangeMax);
}

void TBTConverter::ReadFields(TReader& reader, std::uint8_t) {
  RangeMin = reader.ReadRawExtended();
  RangeMax = reader.ReadRawExtended();
}

// ---- TBTADC ----

TBTADC::TBTADC() : TBTConverter(kAdcMember) {}

void TBTADC::NameInputs() { NamePins(Inputs, {"E"}); }

void TBTADC::NameOutputs() {
  const std::size_t n = Outputs.size();
  // The highest bit comes first: of 8 outputs, output 0 is D7 and output 7 is D0. Calculate sets
  // the bits in the same order.
  for (std::size_t i = 0; i < n; ++i) Outputs[i]->Name = "D" + std::to_string(n - 1 - i);
}

void TBTADC::SetBits(int bits) { SetOutputCount(bits); }

void TBTADC::SimStart() {
  startSpan_ = RangeMax - RangeMin;
  // For 0..5 V and 8 bits one step is 5 / 255, about 0.0196 V. Calculate scales with startSpan_
  // and not with this rounded quotient.
  Step = startSpan_ / FullScale(OutputCount);
}

void TBTADC::Calculate() {
  const int n = OutputCount;
  Extended v = GetInputValue(0);
  if (v < RangeMin) v = RangeMin;
  // Written as a negation so that a NaN input, which passes the test above, ends at RangeMax.
  if (!(v <= RangeMax)) v = RangeMax;
  // Scaled before dividing, so a value on a half step stays exactly there (2.5 of 0..5 V is
  // 127.5 and rounds to the even 128); an empty or broken range at the start gives code 0.
  const Extended span = startSpan_;
  const Extended exact = (v - RangeMin) * FullScale(n) / span;
  std::uint32_t code = 0;
  // The bound keeps the rounded value within a 64-bit integer, and a NaN or an infinite quotient
  // fails it too, which leaves code 0.
  if (span != 0 && std::fabs(exact) < 0x1p62L) code = static_cast<std::uint32_t>(DelphiRound(exact)) & 0xFFFFu;
  // Code 128 of 8 bits has only bit 7 set, so only output 0 goes high.
  for (int k = 0; k < n; ++k) SetOutputBit(n - 1 - k, ((code >> k) & 1u) != 0);
}

// ---- TBTDAC ----

TBTDAC::TBTDAC() : TBTConverter(kDacMember) {}

void TBTDAC::NameInputs() {
  // The lowest bit comes first here, the reverse of the A/D converter's outputs, so input i has
  // the weight 2^i.
  for (std::size_t i = 0; i < Inputs.size(); ++i) Inputs[i]->Name = "D" + std::to_string(i);
}

void TBTDAC::NameOutputs() { NamePins(Outputs, {"A"}); }

void TBTDAC::SetBits(int bits) { SetInputCount(bits); }

// Calculate combines this step with the current RangeMin: a minimum edited during a run shifts the
// output at once, while the step size waits for the next start.
void TBTDAC::SimStart() { Step = (RangeMax - RangeMin) / FullScale(InputCount); }

void TBTDAC::Calculate() {
  std::uint32_t word = 0;
  for (int i = 0; i < InputCount && i < kMaxBits; ++i)
    if (GetInputBit(i)) word |= 1u << i;
  // With 0..5 V and 8 bits, inputs 0 and 7 high give the word 129 and about 2.53 V; all inputs
  // high give 255 and the full 5 V.
  SetOutputValue(0, word * Step + RangeMin);
}

// ---- TBT_Inkretment ----

TBT_Inkretment::TBT_Inkretment() : TBTAnalog(kIncrementMember) {}

// Calculate reads the pins by index, so this order must match it: increment, direction, clock,
// reset, reset value.
void TBT_Inkretment::NameInputs() { NamePins(Inputs, {"INC", "U/D", "|CLK", "/RST", "RES"}); }

void TBT_Inkretment::NameOutputs() { NamePins(Outputs, {"Z"}); }

void TBT_Inkretment::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalCaption(canvas, "INC", clr::Black);
}

// The clock level of the last run stays: an edge across a restart still counts.
void TBT_Inkretment::SimStart() { Total = 0; }

void TBT_Inkretment::Calculate() {
  const Extended increment = GetInputValue(0);
  const bool up = GetInputBit(1);
  const bool clock = GetInputBit(2);
  // A low reset wins over the clock and loads the total from pin 4 in each cycle it lasts. An edge
  // during that time is not made up later, since PrevClock still follows the clock.
  if (!GetInputBit(3)) {
    Total = GetInputValue(4);
  } else if (!clock && PrevClock) {
    Total = up ? Total + increment : Total - increment;
  }
  SetOutputValue(0, Total);
  PrevClock = clock;
}

void TBT_Inkretment::SaveState(TIniFile& ini, const std::string& sheetName) {
  ini.WriteFloat(StateSection(sheetName), "Z", static_cast<double>(Total));
}

void TBT_Inkretment::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  // Only the total is restored; the output pin takes it over in the next Calculate.
  Total = ini.ReadFloat(StateSection(sheetName), "Z", 0);
}

// ---- TBT_AnalogDelay ----

TBT_AnalogDelay::TBT_AnalogDelay() : TBTAnalog(kDelayMember) { SetDelay(100); }

void TBT_AnalogDelay::NameInputs() { NamePins(Inputs, {"IN", "|CLK"}); }

void TBT_AnalogDelay::NameOutputs() { NamePins(Outputs, {"OUT"}); }

void TBT_AnalogDelay::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalCaption(canvas, "ADL", clr::Black);
}

void TBT_AnalogDelay::SetDelay(int n) {
  n = ClampToRange(n, kMinDelay, kMaxDelay);
  // Calculate indexes Cells without a check, so count, size and index have to change together.
  // Code that alters DelayCycles must end with a call of SetDelay.
  Cells.assign(static_cast<std::size_t>(n) + 1, 0.0L);
  DelayCycles = n;
  CellIndex = 0;
}

// The output keeps its value until the first edge.
void TBT_AnalogDelay::SimStart() {
  std::fill(Cells.begin(), Cells.end(), 0.0L);
  CellIndex = 0;
}

void TBT_AnalogDelay::Calculate() {
  const bool clock = GetInputBit(1);
  if (!clock && PrevClock) {
    // The old value goes out before the new one replaces it. With a delay of 3, the value taken in
    // at edge 1 sits in cell 0 and comes out at edge 4, when the index is back at 0.
    Extended& cell = Cells[static_cast<std::size_t>(CellIndex)];
    SetOutputValue(0, cell);
    cell = GetInputValue(0);
    if (++CellIndex >= DelayCycles) CellIndex = 0;
  }
  PrevClock = clock;
}

int TBT_AnalogDelay::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(HelpContext);
  IPropertySink& sheet = dlg.Rows();
  sheet.AddSpin(Translate("Verz\u00f6gerung") + " [x CLK]", DelayCycles, kMinDelay, kMaxDelay, 64);
  AddOptionRows(sheet, Caption, RuntimeEditable);
  const int result = dlg.ShowModal();
  // The row edits DelayCycles directly, so the cells must be fitted to it here. This empties the
  // delay line whatever the result of the dialog.
  SetDelay(DelayCycles);
  return result;
}

void TBT_AnalogDelay::WriteFields(TWriter& writer) { writer.WriteInteger(DelayCycles); }

// The count is taken as stored; ValidateRecord brings it into range and sizes the cells to it.
void TBT_AnalogDelay::ReadFields(TReader& reader, std::uint8_t) { DelayCycles = reader.ReadInteger(); }

void TBT_AnalogDelay::ValidateRecord() {
  TBTAnalog::ValidateRecord();
  SetDelay(DelayCycles);
}

// ---- TBTFest ----

TBTFest::TBTFest() : TBTAnalog(kFixedMember) {}

void TBTFest::NameOutputs() { NamePins(Outputs, {""}); }

// The class has no Calculate of its own, so the constant reaches the output here.
void TBTFest::SimStart() { SetOutputValue(0, Value); }

void TBTFest::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  CenteredSign(canvas, CenterY() - 32, 30, GeneralValueText(Value, 3));
}

int TBTFest::EditProperties() { return EditValueRow(Translate("Wert"), Value); }

std::string TBTFest::GetHint() const { return TBTAnalog::GetHint() + "\r= " + ValueToStr(Value); }

void TBTFest::WriteFields(TWriter& writer) { writer.WriteRawExtended(Value); }

void TBTFest::ReadFields(TReader& reader, std::uint8_t) { Value = reader.ReadRawExtended(); }
