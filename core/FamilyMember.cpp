/*
 * Applies one row of a family's member table to a component. Init copies counts, help context and
 * flags from the row, and the stream methods put the class's own fields behind the base record in
 * both directions. ValidateRecord runs last after reading, when all fields are in place. The
 * dialog and paint helpers work on the same component state.
 */
#include "core/FamilyMember.h"

#include <vector>

#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/Validation.h"
#include "platform/Graphics.h"

void TBTFamily::PickPrefix() { Prefix = ByLanguage(Member.Prefix, Member.Prefix[0]); }

void TBTFamily::Init() {
  TGrundBT::Init();
  SetInputCount(Member.Inputs);
  SetOutputCount(Member.Outputs);
  PanelElementClass.clear();
  PickPrefix();
  HelpContext = Member.HelpContext;
  HasProperties = Member.Dialog;
  TimerService = Member.Timer;
}

std::string TBTFamily::GetTypeName() const { return ByLanguage(Member.TypeName, ""); }

void TBTFamily::WriteToStream(TStream& stream, TWriter& writer) {
  TGrundBT::WriteToStream(stream, writer);
  WriteFields(writer);
}

void TBTFamily::ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) {
  TGrundBT::ReadFromStream(stream, reader, version);
  ReadFields(reader, version);
  // PickPrefix is virtual and runs after ReadFields, so an override can already use the fields
  // just read.
  PickPrefix();
  ValidateRecord();
}

void TBTFamily::ValidateRecord() {
  ClampInputCount(*this, Member.MinInputs, Member.MaxInputs);
  ClampOutputCount(*this, Member.LowestOutputs(), Member.HighestOutputs());
}

std::string TBTFamily::StateSection(const std::string& sheetName) const {
  return sheetName + "." + Prefix + std::to_string(Number);
}

bool TBTFamily::OptionsAllowed() { return !globals::SimulationRunning && !globals::RuntimeMode; }

void TBTFamily::AddOptionRows(IPropertySink& sheet, std::string& caption, bool& runtimeEditable) const {
  if (!OptionsAllowed()) return;
  sheet.AddCaption(Translate("Optionen"));
  sheet.AddEdit(Translate("Name"), caption, 0, 120);
  sheet.AddCheck(Translate("Zur Laufzeit einstellbar"), runtimeEditable);
}

int TBTFamily::EditInputCountCombo(int lo, int hi) {
  std::vector<std::string> items;
  for (int n = lo; n <= hi; ++n) items.push_back(std::to_string(n));
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetTypeName());
  dlg.SetHelpContext(HelpContext);
  // The combo works with item positions: with lo 2 and hi 8, a count of 4 selects item 2, and
  // choosing item 5 sets 7.
  int index = InputCount - lo;
  dlg.Rows().AddCombo(Translate("Eing\u00e4nge"), index, items, 64);
  const int result = dlg.ShowModal();
  // An index outside the list, from no selection or from a count that was outside lo .. hi at the
  // start, leaves the count alone.
  if (index >= 0 && index <= hi - lo) SetInputCount(index + lo);
  return result;
}

void TBTFamily::SignText(TCanvas& canvas, int x, int y, int height, const char* text) const {
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = height;
  canvas.Font.Style = 0;
  canvas.Font.Color = SignColor();
  canvas.Brush.Style = bsClear;
  canvas.TextOut(x, y, text);
  canvas.Brush.Style = bsSolid;
}

void TBTFamily::NamePins(PinList& pins, std::initializer_list<const char*> names) {
  std::size_t i = 0;
  for (const char* name : names) {
    if (i >= pins.size()) return;
    pins[i++]->Name = name;
  }
}
