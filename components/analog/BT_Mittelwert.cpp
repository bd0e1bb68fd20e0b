/*
 * Averages the latest input samples. SetSamplePeriod turns the chosen period into timer ticks,
 * TimerTick counts them and puts a sample into the ring, and the mean of the filled slots goes to
 * the output. Loading and editing both recompute the ticks, which are not stored.
 */
#include "components/analog/BT_Mittelwert.h"

#include <algorithm>

#include "core/PropertySink.h"
#include "core/Validation.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

const TFamilyMember kMeanMember = FixedMember({"MW", "MV", "VM"}, {"Mittelwert", "Mean value", "Valeur moyenne"}, 1,
                                              1, 18435, true, true);

// The order must follow the sample-rate list from kFirstRow on, as the dialog hands back just a
// position.
const std::vector<std::string>& RateTexts() {
  static const std::vector<std::string> texts = {"0.1 s", "0.2 s",  "0.5 s",  "1 s",    "2 s",   "5 s",   "10 s",
                                                 "30 s",  "1 min", "2 min", "5 min", "10 min", "20 min", "30 min"};
  return texts;
}

}  // namespace

TBTMittelwert::TBTMittelwert() : TBTAnalog(kMeanMember) {
  Rate.Select(0, kFirstRow);
  SetSamplePeriod();
}

void TBTMittelwert::NameInputs() { NamePins(Inputs, {"E"}); }

void TBTMittelwert::NameOutputs() { NamePins(Outputs, {"A"}); }

void TBTMittelwert::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SignText(canvas, CenterX() - 32, CenterY() - 34, 40, ByLanguage(Member.Prefix, ""));
}

void TBTMittelwert::SetSamplePeriod() {
  // A period the list does not hold (from a damaged record) still samples at some rate.
  const std::int64_t ticks = DelphiRound(Rate.Period * 20);
  // At 20 ticks a second, 0.1 s gives 2 and 30 min gives 36000, within 16 bits.
  TicksPerSample = static_cast<std::uint16_t>(std::clamp<std::int64_t>(ticks, 1, 0xFFFF));
  // One short of a full period, so the next tick samples at once.
  TickCounter = static_cast<std::uint16_t>(TicksPerSample - 1);
}

void TBTMittelwert::SimStart() {
  SetOutputValue(0, GetInputValue(0));
  TickCounter = static_cast<std::uint16_t>(TicksPerSample - 1);
  Filling = true;
  SampleCount = 0;
  Ring.fill(0);
}

void TBTMittelwert::TimerTick() {
  if (++TickCounter != TicksPerSample) return;
  TickCounter = 0;
  // Incremented first, so slots start at 1 and slot 0 stays unused.
  Ring[static_cast<std::size_t>(++SampleCount)] = GetInputValue(0);
  // With Count 3, samples 3, 6, 9, 12 give 3, 4.5, 6 and then 9, the 12 having replaced the 3.
  const int n = Filling ? SampleCount : Count;
  Extended sum = 0;
  for (int i = 1; i <= n; ++i) sum += Ring[static_cast<std::size_t>(i)];
  SetOutputValue(0, sum / n);
  // After the sum, which still needs SampleCount while filling.
  if (SampleCount >= Count) {
    Filling = false;
    SampleCount = 0;
  }
}

int TBTMittelwert::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(HelpContext);
  IPropertySink& sheet = dlg.Rows();
  int index = Rate.Index;
  sheet.AddCombo(Translate("Abtastrate"), index, RateTexts(), kRateListWidth);
  sheet.AddSpin(Translate("Anzahl der Messwerte zur Bildung des Mittelwertes"), Count, kMinValues, kMaxValues, 64);
  AddOptionRows(sheet, Caption, RuntimeEditable);
  const int result = dlg.ShowModal();
  Rate.TakePicked(index, kRows, kFirstRow);
  SetSamplePeriod();
  // A changed Count would not fit the old ring position, so averaging starts afresh.
  SimStart();
  return result;
}

void TBTMittelwert::WriteFields(TWriter& writer) {
  Rate.Write(writer);
  writer.WriteInteger(Count);
}

void TBTMittelwert::ReadFields(TReader& reader, std::uint8_t) {
  Rate.Read(reader, false);
  // Taken raw; ValidateRecord limits it before it serves as a ring bound.
  Count = reader.ReadInteger();
}

void TBTMittelwert::ValidateRecord() {
  TBTAnalog::ValidateRecord();
  // The ring holds 1000 values.
  Count = ClampToRange(Count, kMinValues, kMaxValues);
  SetSamplePeriod();
}
