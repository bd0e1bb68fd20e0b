/*
 * Turns the values at the input pins into output values, each update of a component running
 * through its Calculate. Pins are addressed by index, so the order of the names given in
 * NameInputs and NameOutputs and the indices used in Calculate have to change together. Sample and
 * hold and the demultiplexer also carry values from one update to the next, which their SimStart
 * resets. The multiplexer and demultiplexer keep no channel count of their own: GetType derives it
 * from the number of inputs, and SetType changes it by resizing the pins and then naming them
 * again.
 */
#include "components/analog/BT_Selectors.h"

#include <cmath>

#include "core/Format.h"
#include "core/PropertySink.h"
#include "core/Validation.h"
#include "platform/Graphics.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

namespace {

// In this and the next five records the two numbers after the captions are the input and output
// counts; they have to match the name lists of the class, here "A", "B" and three results.
const TFamilyMember kComparatorMember =
    FixedMember({"AVG", "ACP", "CPA"}, {"Analog-\rVergleicher", "Analogue\rcomparator", "Comparateur\ranalogique"}, 2,
                3, 18430);
const TFamilyMember kSampleMember =
    FixedMember({"S&H", "S&H", "S&H"}, {"Sample & Hold", "Sample & Hold", "Echantilloneur\rbloqueur"}, 2, 1, 18425);
const TFamilyMember kRelayMember = FixedMember(
    {"REL", "REL", "REL"}, {"Relais\r2 Eing\u00e4nge", "Relay\r2 Inputs", "Relais\r2 entr\u00e9es"}, 3, 1, 18420);
const TFamilyMember kRelay2Member = FixedMember(
    {"REL", "REL", "REL"}, {"Relais\r2 Ausg\u00e4nge", "Relay\r2 Outputs", "Relais\r2 sorties"}, 2, 2, 18422);
const TFamilyMember kTriggerMember =
    FixedMember({"TRG", "TRG", "TRG"}, {"Trigger", "Trigger", "Trigger"}, 1, 1, 18415, true);
const TFamilyMember kRangeCheckMember = FixedMember(
    {"RGC", "RGC", "RGC"}, {"Bereichspr\u00fcfung", "Range check", "Testeur de limites"}, 3, 3, 18416);

// Enable, the type's select inputs and its data inputs.
constexpr int MuxInputs(int type) { return 1 + (type + 1) + ChannelCount(type); }
// Enable, value and the type's select inputs.
constexpr int DemuxInputs(int type) { return 3 + type; }

// The input counts of types 2, 0 and 3 are 12, 4 and 21; the single output is the same for each
// type.
const TFamilyMember kMuxMember{{"AMUX", "AMUX", "AMUX"},
                               {"Multiplexer\ranalog", "Analogue\rMultiplexer", "Multipl\u00e9xeur\ranalogique"},
                               MuxInputs(2),
                               MuxInputs(0),
                               MuxInputs(kChannelTypes - 1),
                               1,
                               18455,
                               true,
                               false};
// Inputs are 5, 3 and 6 for types 2, 0 and 3. The outputs vary too, hence the two further counts
// at the end: 8 first, then 2 and 16 as the bounds.
const TFamilyMember kDemuxMember{{"ADMX", "ADMX", "ADMX"},
                                 {"Demultiplexer\ranalog", "Analogue\rDemultiplexer", "D\u00e9multiplexeur\ranalogique"},
                                 DemuxInputs(2),
                                 DemuxInputs(0),
                                 DemuxInputs(kChannelTypes - 1),
                                 ChannelCount(2),
                                 18460,
                                 true,
                                 false,
                                 ChannelCount(0),
                                 ChannelCount(kChannelTypes - 1)};

// The number formed by `count` bit inputs from `first` on, the first the least significant.
int SelectedChannel(const TIOBauteil& c, int first, int count) {
  // Bits 1, 0, 1 from `first` on give 1 + 4 = 5. With type + 1 bits the result lies in 0 ..
  // ChannelCount(type) - 1, so the callers need no range check.
  int k = 0;
  for (int j = 0; j < count; ++j)
    if (c.GetInputBit(first + j)) k |= 1 << j;
  return k;
}

}  // namespace

// ---- TBTAnalogVgl ----

TBTAnalogVgl::TBTAnalogVgl() : TBTAnalog(kComparatorMember) {}

void TBTAnalogVgl::PickPrefix() { Prefix = ByLanguage(Member.Prefix, ""); }

void TBTAnalogVgl::NameInputs() { NamePins(Inputs, {"A", "B"}); }

void TBTAnalogVgl::NameOutputs() { NamePins(Outputs, {"A<B", "A=B", "A>B"}); }

void TBTAnalogVgl::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // A language without an entry gets the empty fallback, and then no caption is drawn.
  const std::string sign = ByLanguage({"Vergl.", "Comp.", "Comp."}, "");
  if (!sign.empty()) DrawVerticalCaption(canvas, sign, clr::Black);
}

// All three low until the first update, a state that Calculate itself gives only when an input is
// NaN.
void TBTAnalogVgl::SimStart() {
  for (int i = 0; i < 3; ++i) SetOutputValue(i, 0);
}

// The comparison is exact, with no tolerance: for two numbers just one output is high, and "A=B"
// needs identical values.
void TBTAnalogVgl::Calculate() {
  const Extended a = GetInputValue(0);
  const Extended b = GetInputValue(1);
  SetOutputBit(0, a < b);
  SetOutputBit(1, a == b);
  SetOutputBit(2, a > b);
}

// ---- TBTSample ----

TBTSample::TBTSample() : TBTAnalog(kSampleMember) {}

void TBTSample::NameInputs() { NamePins(Inputs, {"E", "/Hld"}); }

void TBTSample::NameOutputs() { NamePins(Outputs, {"A"}); }

void TBTSample::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SignText(canvas, CenterX() - 35, CenterY() - 32, 40, "S&H");
}

// Without this reset a start with "/Hld" low would show the value held in the previous run.
void TBTSample::SimStart() {
  HeldValue = 0;
  SetOutputValue(0, 0);
}

void TBTSample::Calculate() {
  // "/Hld" high lets the input through on each update; once it is low, the value of the last high
  // update stays.
  if (GetInputBit(1)) HeldValue = GetInputValue(0);
  SetOutputValue(0, HeldValue);
}

// The state is stored as a double, so digits that only an Extended can hold are lost.
void TBTSample::SaveState(TIniFile& ini, const std::string& sheetName) {
  ini.WriteFloat(StateSection(sheetName), "Hold", static_cast<double>(HeldValue));
}

// Without a stored entry the held value becomes 0. The output is set here as well, so it shows the
// restored value before the next update.
void TBTSample::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  HeldValue = ini.ReadFloat(StateSection(sheetName), "Hold", 0);
  SetOutputValue(0, HeldValue);
}

// ---- TBTRelais, TBTRelais_2 ----

namespace {

// The symbol is centred 14 units above (cx, cy). The clear brush keeps the frame from painting
// over the body, and pen width and brush style are set back at the end for whatever is drawn next.
void PaintRelay(TCanvas& canvas, int cx, int cy, TColor color) {
  canvas.Pen.Color = color;
  canvas.Brush.Style = bsClear;
  canvas.Pen.Width = 3;
  canvas.Rectangle(cx - 20, cy - 54, cx + 20, cy + 26);
  canvas.Pen.Width = 2;
  canvas.MoveTo(cx - 20, cy + 6);
  canvas.LineTo(cx + 18, cy - 32);
  canvas.MoveTo(cx - 20, cy - 14);
  canvas.LineTo(cx - 30, cy - 14);
  canvas.MoveTo(cx + 20, cy - 14);
  canvas.LineTo(cx + 30, cy - 14);
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsSolid;
}

}  // namespace

TBTRelais::TBTRelais() : TBTAnalog(kRelayMember) {}

void TBTRelais::NameInputs() { NamePins(Inputs, {"E0", "E1", "SEL"}); }

void TBTRelais::NameOutputs() { NamePins(Outputs, {"A"}); }

void TBTRelais::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintRelay(canvas, CenterX(), CenterY(), SignColor());
}

void TBTRelais::Calculate() { SetOutputValue(0, GetInputBit(2) ? GetInputValue(1) : GetInputValue(0)); }

TBTRelais_2::TBTRelais_2() : TBTAnalog(kRelay2Member) {}

void TBTRelais_2::NameInputs() { NamePins(Inputs, {"E", "SEL"}); }

void TBTRelais_2::NameOutputs() { NamePins(Outputs, {"A1", "A0"}); }

void TBTRelais_2::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintRelay(canvas, CenterX(), CenterY(), SignColor());
}

// Output 0 is "A1" and output 1 is "A0", so the index runs against the digit in the name.
void TBTRelais_2::Calculate() {
  const Extended v = GetInputValue(0);
  const bool one = GetInputBit(1);
  SetOutputValue(1, one ? 0 : v);
  SetOutputValue(0, one ? v : 0);
}

// ---- TBTTrigger ----

TBTTrigger::TBTTrigger() : TBTAnalog(kTriggerMember) {}

void TBTTrigger::NameInputs() { NamePins(Inputs, {"E"}); }

void TBTTrigger::NameOutputs() { NamePins(Outputs, {"A"}); }

void TBTTrigger::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const int cx = CenterX();
  const int cy = CenterY();
  const TColor color = SignColor();
  canvas.Pen.Color = color;
  canvas.Pen.Width = 2;
  canvas.Brush.Color = color;
  canvas.Rectangle(cx - 8, cy - 29, cx + 8, cy + 2);
  canvas.MoveTo(cx - 8, cy + 1);
  canvas.LineTo(cx - 18, cy + 1);
  canvas.MoveTo(cx + 8, cy - 29);
  canvas.LineTo(cx + 18, cy - 29);
  canvas.Pen.Width = 1;
}

void TBTTrigger::SimStart() { SetOutputBit(0, false); }

// Strictly above: with a threshold of 5 an input of 5 gives low. There is no hysteresis, so an
// input that wavers around the threshold switches each time.
void TBTTrigger::Calculate() { SetOutputBit(0, GetInputValue(0) > Threshold); }

int TBTTrigger::EditProperties() { return EditValueRow(Translate("Schwelle"), Threshold); }

std::string TBTTrigger::GetHint() const { return TBTAnalog::GetHint() + "\r= " + ValueToStr(Threshold); }

// The threshold is all that is written here; ReadFields takes back the same raw Extended whatever
// the version, so the two have to change together.
void TBTTrigger::WriteFields(TWriter& writer) { writer.WriteRawExtended(Threshold); }

void TBTTrigger::ReadFields(TReader& reader, std::uint8_t) { Threshold = reader.ReadRawExtended(); }

// ---- TBTRangeCheck ----

TBTRangeCheck::TBTRangeCheck() : TBTAnalog(kRangeCheckMember) {}

void TBTRangeCheck::NameInputs() { NamePins(Inputs, {"XH", "X", "XL"}); }

void TBTRangeCheck::NameOutputs() { NamePins(Outputs, {"OL", "OK", "OH"}); }

void TBTRangeCheck::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const int cx = CenterX();
  const int cy = CenterY();
  canvas.Pen.Width = 2;
  // No outline for the grey band. The green segment crosses just its height, with blue below and
  // red above, like the outputs "OL", "OK" and "OH".
  canvas.Pen.Style = psClear;
  canvas.Brush.Color = RGBColor(192, 192, 192);
  canvas.Rectangle(cx - 30, cy - 14, cx + 30, cy + 6);
  canvas.Pen.Style = psSolid;
  const auto segment = [&](TColor color, int x1, int y1, int x2, int y2) {
    canvas.Pen.Color = color;
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  };
  segment(clr::Blue, cx - 28, cy + 24, cx - 10, cy + 6);
  segment(clr::Green, cx - 10, cy + 6, cx + 10, cy - 14);
  segment(clr::Red, cx + 10, cy - 14, cx + 28, cy - 32);
  canvas.Pen.Width = 1;
  // Two arrows pointing at the band from above and below.
  for (const auto& [from, tip] : {std::pair{cy - 32, cy - 14}, std::pair{cy + 24, cy + 6}}) {
    // The barbs start 5 units behind the tip, on the side the arrow comes from.
    const int back = tip + (from < tip ? -5 : 5);
    segment(clr::Black, cx, from, cx, tip);
    segment(clr::Black, cx - 5, back, cx, tip);
    segment(clr::Black, cx + 5, back, cx, tip);
  }
  canvas.Pen.Width = 2;
  // A filled frame would cover the band and the arrows drawn before it.
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(cx - 30, cy - 34, cx + 30, cy + 26);
  canvas.Brush.Style = bsSolid;
  canvas.Pen.Width = 1;
}

// With limits 2 and 8, x = 2 gives "OK" and x = 8 gives "OH". The three tests are independent:
// with crossed limits, "XH" 3 and "XL" 8, x = 5 sets both "OL" and "OH".
void TBTRangeCheck::Calculate() {
  const Extended xh = GetInputValue(0);
  const Extended x = GetInputValue(1);
  const Extended xl = GetInputValue(2);
  SetOutputBit(2, x >= xh);
  SetOutputBit(1, xl <= x && x < xh);
  SetOutputBit(0, x < xl);
}

// ---- TBTChannelSelector ----

void TBTChannelSelector::Init() {
  TBTAnalog::Init();
  SetType(2);
}

// The inputs are resized before anything is named, because the naming may ask GetType, which
// counts them. The clamp comes first, since the pin counts are computed from the type by a shift.
void TBTChannelSelector::SetType(int type) {
  type = ClampToRange(type, 0, kChannelTypes - 1);
  ForceInputCount(*this, InputsOf(type));
  ForceOutputCount(*this, OutputsOf(type));
  NameInputs();
  NameOutputs();
}

// The pins follow the type the inputs give, whatever counts the record brought.
void TBTChannelSelector::ValidateRecord() {
  TBTAnalog::ValidateRecord();
  // A multiplexer that has 10 inputs at this point gives type 1 and goes to 7 inputs.
  SetType(GetType());
}

// Under the designator prefix; the type follows the chosen item whatever the result.
int TBTChannelSelector::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(Prefix);
  dlg.SetHelpContext(HelpContext);
  // The position in the list is the type itself, so the texts have to stay in the order that
  // ChannelCount gives.
  int type = GetType();
  dlg.Rows().AddCombo(Translate("Kan\u00e4le"), type, {"2", "4", "8", "16"}, 64);
  const int result = dlg.ShowModal();
  SetType(type);
  return result;
}

void TBTChannelSelector::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalCaption(canvas, Caption, clr::Black);
}

void TBTChannelSelector::SimStart() {
  for (int i = 0; i < OutputCount; ++i) SetOutputValue(i, 0);
}

// ---- TBTAnalogMux ----

TBTAnalogMux::TBTAnalogMux() : TBTChannelSelector(kMuxMember, "AMUX") {}

int TBTAnalogMux::InputsOf(int type) const { return MuxInputs(type); }

// The types need 4, 7, 12 and 21 inputs. With 12 the loop passes 7 and 12 and stops at 21, which
// gives type 2.
int TBTAnalogMux::GetType() const {
  int type = 0;
  while (type + 1 < kChannelTypes && MuxInputs(type + 1) <= InputCount) ++type;
  return type;
}

void TBTAnalogMux::NameInputs() {
  const int type = GetType();
  // One index runs through enable, selects and data, the order Calculate relies on. Names beyond
  // the last pin are dropped, as with fewer than the 4 inputs of type 0.
  std::size_t i = 0;
  const auto name = [&](std::string text) {
    if (i < Inputs.size()) Inputs[i++]->Name = std::move(text);
  };
  name("EN");
  for (int s = 0; s <= type; ++s) name("S" + std::to_string(s));
  for (int k = 0; k < ChannelCount(type); ++k) name("I" + std::to_string(k));
}

void TBTAnalogMux::NameOutputs() { NamePins(Outputs, {"A"}); }

void TBTAnalogMux::Calculate() {
  // Disabled means 0, not the last value.
  if (!GetInputBit(0)) {
    SetOutputValue(0, 0);
    return;
  }
  const int type = GetType();
  // Enable is pin 0 and the selects are pins 1 to type + 1, so data starts at type + 2. For type 2
  // with "S0" and "S2" high the channel is 5 and the pin 4 + 5 = 9, "I5".
  SetOutputValue(0, GetInputValue(type + 2 + SelectedChannel(*this, 1, type + 1)));
}

// ---- TBTAnalogDemux ----

TBTAnalogDemux::TBTAnalogDemux() : TBTChannelSelector(kDemuxMember, "ADMX") {}

int TBTAnalogDemux::InputsOf(int type) const { return DemuxInputs(type); }

// Each type adds one select input, so 3 to 6 inputs map directly to types 0 to 3.
int TBTAnalogDemux::GetType() const { return ClampToRange(InputCount - DemuxInputs(0), 0, kChannelTypes - 1); }

void TBTAnalogDemux::NameInputs() {
  NamePins(Inputs, {"EN", "IN"});
  for (std::size_t i = 2; i < Inputs.size(); ++i) Inputs[i]->Name = "S" + std::to_string(i - 2);
}

// Output 0 is the highest channel.
void TBTAnalogDemux::NameOutputs() {
  const std::size_t n = Outputs.size();
  // With 8 outputs, output 0 is "A7" and output 7 is "A0"; Calculate mirrors its index in the same
  // way.
  for (std::size_t i = 0; i < n; ++i) Outputs[i]->Name = "A" + std::to_string(n - 1 - i);
}

// The base has set the outputs to 0, which is what selection -1 stands for: a disabled first
// update writes nothing, an enabled one counts as a change and writes each channel.
void TBTAnalogDemux::SimStart() {
  TBTChannelSelector::SimStart();
  LastValue = 0;
  LastSelection = -1;
}

void TBTAnalogDemux::Calculate() {
  const int type = GetType();
  const int channels = ChannelCount(type);
  const Extended v = GetInputValue(1);
  // Treating disabled as selection -1 makes switching "EN" an ordinary change of selection.
  const int selection = GetInputBit(0) ? SelectedChannel(*this, 2, type + 1) : -1;
  if (selection != LastSelection) {
    // With 4 channels and selection 1, output 2 ("A1") gets the value and the others 0. Selection
    // -1 matches no channel, so all become 0.
    for (int i = 0; i < channels; ++i) SetOutputValue(channels - 1 - i, i == selection ? v : 0);
    LastSelection = selection;
    // What the selected output now shows: a later input back at an older value must still reach it.
    if (selection >= 0 && !std::isnan(v)) LastValue = v;
  } else if (selection >= 0 && (v < LastValue || v > LastValue)) {
    // Written as two comparisons so that a NaN counts as unchanged.
    LastValue = v;
    // One write is enough here, as the other outputs have been 0 since the selection last changed.
    SetOutputValue(channels - 1 - selection, v);
  }
}
