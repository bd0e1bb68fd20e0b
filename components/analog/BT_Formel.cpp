/*
 * Evaluates a typed formula over its inputs and puts the result on the single output. Each cycle
 * fills the present input values into the text and evaluates it only if it differs from the text
 * evaluated last. The output and that remembered text belong together and have to be reset
 * together.
 */
#include "components/analog/BT_Formel.h"

#include <algorithm>
#include <array>

#include "components/analog/BT_Arithmetic.h"
#include "core/PropertySink.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/ObjectStream.h"

namespace {

constexpr int kFormelMaxInputs = 16;
// The output of a formula that cannot be evaluated.
constexpr Extended kFormulaError = 1E33L;

const TFamilyMember kMember{
    {"FRM", "FRM", "FRM"}, {"Formel\runiversell", "Formula", "Formule"}, 1, 1, kFormelMaxInputs, 1, 18500, true, false};

}  // namespace

TBTFormel::TBTFormel() : TBTAnalog(kMember) {}

void TBTFormel::NameInputs() { NameNumberedInputs(Inputs); }

void TBTFormel::NameOutputs() { NamePins(Outputs, {"A"}); }

void TBTFormel::Calculate() {
  std::array<Extended, kFormelMaxInputs> values{};
  // Keeps the loop within the fixed array.
  const int n = std::min(InputCount, kFormelMaxInputs);
  for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = GetInputValue(i);
  evaluator_.SubstituteInputs(FormulaText, values.data(), n, SubstitutedText);
  // With nothing to evaluate, the output keeps its last value, which is 0 after a start.
  if (SubstitutedText.empty()) return;
  // The same normalised text gives the same result: the output keeps it.
  NormalizeFormulaSigns(SubstitutedText);
  if (SubstitutedText == LastEvaluatedText && !LastEvaluatedText.empty()) return;
  const std::string& r = evaluator_.Evaluate(SubstitutedText);
  const Extended value = r.starts_with('#') ? kFormulaError : ReadFormulaNumber(r);
  // Remembered after an error too, so a failing formula is not evaluated again until its text
  // changes.
  LastEvaluatedText.assign(SubstitutedText);
  SetOutputValue(0, value);
}

void TBTFormel::SimStart() {
  SetOutputValue(0, 0);
  // Without this, unchanged inputs after a restart would match the old text, and the output would
  // stay at the 0 just set.
  LastEvaluatedText.clear();
}

std::string TBTFormel::GetHint() const {
  std::string hint = TBTAnalog::GetHint();
  if (!FormulaText.empty()) hint += "\r" + FormulaText;
  return hint;
}

int TBTFormel::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(HelpContext);
  IPropertySink& sheet = dlg.Rows();
  int inputs = InputCount;
  if (OptionsAllowed()) sheet.AddSpin(Translate("Eing\u00e4nge"), inputs, 1, kFormelMaxInputs, 64);
  sheet.AddEdit(Translate("Formel"), FormulaText, 0, 250);
  AddOptionRows(sheet, Caption, RuntimeEditable);
  const int result = dlg.ShowModal();
  // Brings the text to capitals and decimal points whatever the dialog's result: "2,5*a" becomes
  // "2.5*A".
  for (char& c : FormulaText) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == ',') c = '.';
  }
  SetInputCount(std::clamp(inputs, 1, kFormelMaxInputs));
  return result;
}

void TBTFormel::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  if (InputCount == 1) SignText(canvas, CenterX() - 18, CenterY() - 38, 52, "F");
  else SignText(canvas, CenterX() - 20, CenterY() - 50, 80, "F");
}

void TBTFormel::WriteFields(TWriter& writer) { writer.WriteString(FormulaText); }

void TBTFormel::ReadFields(TReader& reader, std::uint8_t) { FormulaText = reader.ReadString(); }
