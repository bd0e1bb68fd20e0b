#include "core/FamilyMember.h"

#include "core/Globals.h"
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
