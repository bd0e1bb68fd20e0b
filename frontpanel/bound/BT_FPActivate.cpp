#include "frontpanel/bound/BT_FPActivate.h"

#include "core/PanelServices.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/ObjectStream.h"

namespace {

constexpr TFamilyMember kFPActivate =
    FixedMember({"FPA", "FPA", "FPA"},
                {"Frontplatte\raktivieren/drucken", "Front Panel\rActivate/Print", "Activation/Imprimer\rPanneau de contr."},
                1, 0, 18580, true);

}  // namespace

TBTFPActivate::TBTFPActivate() : TBTFamily(kFPActivate) {}

void TBTFPActivate::NameInputs() { NamePins(Inputs, {"|CLK"}); }

void TBTFPActivate::SimStart() { lastInput_ = false; }

// An open input reads high, so it never falls.
void TBTFPActivate::Calculate() {
  const bool input = GetInputBit(0);
  IFrontPanel* window = panel::FrontPanel;
  if (lastInput_ && !input && window) {
    // A tab that does not exist is left to the window, which ignores it.
    window->ShowPanelTab((Option & kPanelMask) - 1);
    if (Option & kPrintBit) window->PrintShownPanel();
  }
  lastInput_ = input;
}

void TBTFPActivate::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SignText(canvas, (Body.Left + Body.Right) / 2 - 30, (Body.Top + Body.Bottom) / 2 - 34, 35, "FPA");
}

int TBTFPActivate::EditProperties() {
  bool print = (Option & kPrintBit) != 0;
  Option &= ~kPrintBit;
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(GetCaption());
  dlg.HelpContext = HelpContext;
  TPropScrollbox& sheet = *dlg.PropScrollbox;
  int panelNumber = Option;
  // A panel number beyond the spin's 1..50 that a project holds stays unless the person
  // turns the row, even where it ends at the number it showed.
  bool turned = false;
  sheet.AddSpin(Translate("Frontplatte") + " #", panelNumber, 1, 50, 64)->OnChange = [&turned] { turned = true; };
  sheet.AddCheck(Translate("Drucken"), print);
  AddOptionRows(sheet, Caption, RuntimeEditable);
  const int result = dlg.ShowModal();
  if (result == mrOk && turned) Option = panelNumber;
  // Whatever the answer, the print setting goes back with the option.
  if (print) Option |= kPrintBit;
  return result;
}

std::string TBTFPActivate::GetHint() const {
  return TBTFamily::GetHint() + "\r# " + std::to_string(Option & kPanelMask);
}

void TBTFPActivate::WriteFields(TWriter& writer) { writer.WriteInteger(Option); }

void TBTFPActivate::ReadFields(TReader& reader, std::uint8_t) { Option = reader.ReadInteger(); }
