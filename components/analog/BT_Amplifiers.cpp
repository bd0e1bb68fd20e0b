/*
 * Computes the amplifier, gain, offset and random blocks and handles their drawing, editing and
 * storage. SimStart prepares a run and Calculate then does the work of one cycle, from input pins
 * and stored fields to the outputs. TBTScaling holds the dialog, hint and storage once and reaches
 * the number through Value and SetValue, so gain and offset add only their names, sign and
 * arithmetic. In the random source the number and names of the outputs depend on DigitalOutput and
 * RangeMax, so code that changes these must bring the pins into line afterwards.
 */
#include "components/analog/BT_Amplifiers.h"

#include <cmath>
#include <cstdlib>

#include "core/Format.h"
#include "core/PropertySink.h"
#include "core/Validation.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/ObjectStream.h"

namespace {

const TFamilyMember kAmplifierMember =
    FixedMember({"AMP", "AMP", "AMP"}, {"Verst\u00e4rker", "Amplifier", "Amplificateur"}, 3, 1, 18405);
const TFamilyMember kGainMember =
    FixedMember({"GAIN", "GAIN", "GAIN"}, {"Verst\u00e4rkung", "Gain", "Gain"}, 1, 1, 18406, true);
const TFamilyMember kOffsetMember =
    FixedMember({"BIAS", "BIAS", "BIAS"}, {"Offset", "Offset", "Offset"}, 1, 1, 18407, true);
// No inputs, and at most kMaxBits outputs: 17 binary digits reach 131071, enough for kRangeLimit,
// 99999.
const TFamilyMember kRandomMember{{"RND", "RND", "RND"},
                                  {"Random\rZufallswert", "Random", "Al\u00e9atoire"},
                                  0,
                                  0,
                                  0,
                                  1,
                                  18545,
                                  true,
                                  false,
                                  1,
                                  TBTRandom::kMaxBits};

// A triangle with its tip towards the outputs, from `top` to `bottom` around cx, in the
// sign colour and 2 units wide.
void AmplifierTriangle(TCanvas& canvas, TColor color, bool mirrored, int cx, int halfWidth, int top, int bottom) {
  // Mirroring swaps the two x positions, so the tip follows the outputs to the other side.
  const int back = mirrored ? cx + halfWidth : cx - halfWidth;
  const int tip = mirrored ? cx - halfWidth : cx + halfWidth;
  canvas.Pen.Color = color;
  canvas.Pen.Width = 2;
  canvas.Polyline({{back, top}, {tip, (top + bottom) / 2}, {back, bottom}, {back, top}});
  // Puts the width back to 1 so that later drawing on this canvas does not inherit the thick pen;
  // the colour stays changed.
  canvas.Pen.Width = 1;
}

// With both limits applied first, a product is at most 1E32 in size, so it cannot overflow before
// the result is limited again.
constexpr Extended kSignalLimit = 1E20L;
constexpr Extended kFactorLimit = 1E12L;

}  // namespace

// ---- TBTVerstaerker ----

TBTVerstaerker::TBTVerstaerker() : TBTAnalog(kAmplifierMember) {}

// Both comparisons are false for a NaN, which is why it falls through unchanged. The limit must
// not be negative.
Extended TBTVerstaerker::Limit(Extended limit, Extended v) {
  if (v < -limit) return -limit;
  if (v > limit) return limit;
  return v;
}

void TBTVerstaerker::NameInputs() { NamePins(Inputs, {"In", "A", "Off"}); }

void TBTVerstaerker::NameOutputs() { NamePins(Outputs, {"Out"}); }

void TBTVerstaerker::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  AmplifierTriangle(canvas, SignColor(), Mirrored, CenterX(), 30, CenterY() - 44, CenterY() + 16);
}

void TBTVerstaerker::SimStart() { SetOutputValue(0, 0); }

// Limits every operand first and the result once more. Inputs 2, 3 and 1 give 7; 1E20 times 10
// would be 1E21 and comes out as 1E20.
void TBTVerstaerker::Calculate() {
  const Extended in = Limit(kSignalLimit, GetInputValue(0));
  const Extended a = Limit(kFactorLimit, GetInputValue(1));
  const Extended off = Limit(kSignalLimit, GetInputValue(2));
  SetOutputValue(0, Limit(kSignalLimit, in * a + off));
}

// ---- TBTScaling ----

void TBTScaling::SimStart() { SetOutputValue(0, 0); }

int TBTScaling::EditProperties() {
  // The dialog works on a copy because the field belongs to the derived class. Writing it back
  // without looking at the result is harmless for an untouched row, as EditValueRow then leaves
  // the copy as it was, with all its digits.
  Extended value = Value();
  const int result = EditValueRow(RowCaption(), value);
  SetValue(value);
  return result;
}

std::string TBTScaling::GetHint() const { return TBTAnalog::GetHint() + "\r= " + ValueToStr(Value()); }

void TBTScaling::WriteFields(TWriter& writer) { writer.WriteFloat(Value()); }

// Must read exactly the one float that WriteFields puts out, or the reader would be out of step
// for whatever follows.
void TBTScaling::ReadFields(TReader& reader, std::uint8_t) { SetValue(reader.ReadFloat()); }

// ---- TBTGain ----

TBTGain::TBTGain() : TBTScaling(kGainMember) {}

std::string TBTGain::RowCaption() const { return Translate("Verst\u00e4rkung"); }

void TBTGain::NameInputs() { NamePins(Inputs, {""}); }

void TBTGain::NameOutputs() { NamePins(Outputs, {""}); }

void TBTGain::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  AmplifierTriangle(canvas, SignColor(), Mirrored, CenterX(), 12, CenterY() - 14, CenterY() + 10);
  CenteredSign(canvas, Body.Top + 1, 25, GeneralValueText(GainValue, 3));
}

// Unlike the amplifier, neither the input nor the product is limited here.
void TBTGain::Calculate() { SetOutputValue(0, GetInputValue(0) * GainValue); }

// ---- TBTOffset ----

TBTOffset::TBTOffset() : TBTScaling(kOffsetMember) {}

void TBTOffset::NameInputs() { NamePins(Inputs, {"x"}); }

void TBTOffset::NameOutputs() { NamePins(Outputs, {"y"}); }

void TBTOffset::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // A negative value brings its own minus sign; zero and positive values get a plus, so the block
  // reads as an addition.
  const std::string text = (OffsetValue < 0 ? "" : "+") + GeneralValueText(OffsetValue, 3);
  // The font has to be set before TextHeight measures the text, since CenteredSign sets it only
  // after its arguments have been worked out.
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 25;
  canvas.Font.Style = 0;
  CenteredSign(canvas, CenterY() - 14 - canvas.TextHeight(text) / 2, 25, text);
}

void TBTOffset::Calculate() { SetOutputValue(0, GetInputValue(0) + OffsetValue); }

// ---- TBTRandom ----

TBTRandom::TBTRandom() : TBTAnalog(kRandomMember) {}

void TBTRandom::NameOutputs() {
  if (!DigitalOutput) {
    NamePins(Outputs, {"A"});
    return;
  }
  // The highest digit comes first: three outputs are named B2, B1, B0. Calculate relies on the
  // same order.
  const std::size_t n = Outputs.size();
  for (std::size_t i = 0; i < n; ++i) Outputs[i]->Name = "B" + std::to_string(n - 1 - i);
}

void TBTRandom::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SignText(canvas, CenterX() - 10, CenterY() - 34, 40, "?");
}

// The outputs keep their values across a start: the first value comes in the fifth cycle.
void TBTRandom::SimStart() {
  Generator.seed(static_cast<std::uint64_t>(QueryPerformanceCounter()));
  CycleCount = 0;
}

void TBTRandom::Calculate() {
  // Four calls return here with the outputs unchanged; the fifth resets the count and draws a
  // value.
  if (++CycleCount < kCyclesPerValue) return;
  CycleCount = 0;
  const std::int64_t low = RangeMin;
  const std::int64_t high = RangeMax;
  if (!DigitalOutput) {
    // Scales a number from 0 up to 1 onto the range: with 2 to 5, a draw of 0.5 gives 3.5.
    const double r = std::uniform_real_distribution<double>(0.0, 1.0)(Generator);
    SetOutputValue(0, static_cast<double>(r * static_cast<Extended>(std::llabs(high - low)) + low));
    return;
  }
  // A range of no values (RangeMax one below RangeMin) gives RangeMin.
  const std::int64_t last = std::llabs(high - low + 1) - 1;
  // Both ends can be drawn: a range of 0 to 5 makes last 5 and k one of six values.
  const std::int64_t k = low + (last > 0 ? std::uniform_int_distribution<std::int64_t>(0, last)(Generator) : 0);
  const auto word = static_cast<std::uint32_t>(static_cast<std::int32_t>(k));
  const int n = OutputCount;
  // Bit 0 goes to the last output, the one named B0. With three outputs, k = 6 sets them to 1, 1,
  // 0; digits beyond the number of outputs are dropped.
  for (int j = 0; j < n; ++j) SetOutputBit(n - 1 - j, ((word >> j) & 1u) != 0);
}

// Counts the halvings down to 1: 5, 2, 1 gives 3 digits. Zero, 1 and negative values give 1.
int TBTRandom::BitsFor(int rangeMax) {
  int bits = 1;
  for (int m = rangeMax; m > 1; m /= 2) ++bits;
  return bits;
}

int TBTRandom::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetTypeName());
  dlg.SetHelpContext(HelpContext);
  IPropertySink& sheet = dlg.Rows();
  int output = DigitalOutput ? 1 : 0;
  sheet.AddCombo(Translate("Ausgang"), output, {Translate("Analog"), Translate("Digital")}, 90);
  sheet.AddSpin(Translate("Bereich") + " [min]", RangeMin, -kRangeLimit, kRangeLimit, 64);
  sheet.AddSpin(Translate("Bereich") + " [max]", RangeMax, -kRangeLimit, kRangeLimit, 64);
  const int result = dlg.ShowModal();
  // The choices are taken over whatever button closed the dialog. The range is clamped before
  // BitsFor uses it, which keeps the output count within kMaxBits.
  DigitalOutput = output == 1;
  RangeMin = ClampToRange(RangeMin, -kRangeLimit, kRangeLimit);
  RangeMax = ClampToRange(RangeMax, -kRangeLimit, kRangeLimit);
  SetOutputCount(DigitalOutput ? BitsFor(RangeMax) : 1);
  // The count may stay while the kind changes.
  NameOutputs();
  return result;
}

std::string TBTRandom::GetHint() const {
  return TBTAnalog::GetHint() + "\r" +
         (DigitalOutput ? std::string("digital") : std::to_string(RangeMin) + "..." + std::to_string(RangeMax));
}

void TBTRandom::WriteFields(TWriter& writer) {
  writer.WriteBoolean(DigitalOutput);
  writer.WriteInteger(RangeMin);
  writer.WriteInteger(RangeMax);
}

void TBTRandom::ReadFields(TReader& reader, std::uint8_t) {
  // The order must match WriteFields: kind, minimum, maximum.
  DigitalOutput = reader.ReadBoolean();
  RangeMin = reader.ReadInteger();
  RangeMax = reader.ReadInteger();
}

void TBTRandom::ValidateRecord() {
  TBTAnalog::ValidateRecord();
  // A stored record may hold numbers the dialog would not accept, so the same limits are applied
  // after reading.
  RangeMin = ClampToRange(RangeMin, -kRangeLimit, kRangeLimit);
  RangeMax = ClampToRange(RangeMax, -kRangeLimit, kRangeLimit);
  // Analog operation writes output 0 alone, so further pins would stay without a value. For
  // digital operation the count is left as it is, not derived again from RangeMax.
  if (!DigitalOutput) ForceOutputCount(*this, 1);
  // The pins were named before the kind was read.
  NameOutputs();
}
