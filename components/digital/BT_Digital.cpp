/*
 * Turns a row of the member table into a working digital component and handles its record. Init
 * sets pins, prefix and flags from the row; a load reads the base part, then the member's fields,
 * and checks the result last. Prefix and type name both follow the current language.
 */
#include "components/digital/BT_Digital.h"

#include "core/ui/DLG_PropSheet.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "core/Validation.h"
#include "platform/Graphics.h"

// An index outside 0 to 2 gives -1; PickPrefix then takes column 0, GetTypeName an empty string.
int LanguageColumn() {
  const int l = globals::LanguageIndex;
  return l >= 0 && l <= 2 ? l : -1;
}

void TBTDigital::PickPrefix() {
  const int l = LanguageColumn();
  Prefix = Member.Prefix[static_cast<std::size_t>(l < 0 ? 0 : l)];
}

void TBTDigital::Init() {
  TGrundBT::Init();
  SetInputCount(Member.Inputs);
  SetOutputCount(Member.Outputs);
  PanelElementClass.clear();
  PickPrefix();
  HelpContext = Member.HelpContext;
  HasProperties = Member.Dialog;
  TimerService = Member.Timer;
}

std::string TBTDigital::GetTypeName() const {
  const int l = LanguageColumn();
  return l < 0 ? std::string() : Member.TypeName[static_cast<std::size_t>(l)];
}

void TBTDigital::WriteToStream(TStream& stream, TWriter& writer) {
  TGrundBT::WriteToStream(stream, writer);
  WriteFields(writer);
}

void TBTDigital::ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) {
  TGrundBT::ReadFromStream(stream, reader, version);
  ReadFields(reader, version);
  // The prefix is picked again for the current language, whatever the base read left in it.
  PickPrefix();
  // Last, so that an override can correct the fields just read as well as the pin counts.
  ValidateRecord();
}

void TBTDigital::ValidateRecord() {
  ClampInputCount(*this, Member.MinInputs, Member.MaxInputs);
  ForceOutputCount(*this, Member.Outputs);
}

std::string TBTDigital::StateSection(const std::string& sheetName) const {
  // Sheet "Main", prefix "RS" and number 3 give "Main.RS3".
  return sheetName + "." + Prefix + std::to_string(Number);
}

bool TBTDigital::OptionsAllowed() { return !globals::SimulationRunning && !globals::RuntimeMode; }

void TBTDigital::AddOptionRows(TPropScrollbox& sheet, std::string& caption, bool& runtimeEditable) const {
  if (!OptionsAllowed()) return;
  sheet.AddCaption(Translate("Optionen"));
  sheet.AddEdit(Translate("Name"), caption, 0, 120);
  sheet.AddCheck(Translate("Zur Laufzeit einstellbar"), runtimeEditable);
}

void TBTDigital::SignText(TCanvas& canvas, int x, int y, int height, const char* text) const {
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = height;
  canvas.Font.Style = 0;
  canvas.Font.Color = SignColor();
  // A clear brush keeps the text from painting a background box.
  canvas.Brush.Style = bsClear;
  canvas.TextOut(x, y, text);
  canvas.Brush.Style = bsSolid;
}

void TBTDigital::NamePins(PinList& pins, std::initializer_list<const char*> names) {
  std::size_t i = 0;
  for (const char* name : names) {
    // Surplus names are dropped; surplus pins keep the name they had.
    if (i >= pins.size()) return;
    pins[i++]->Name = name;
  }
}
