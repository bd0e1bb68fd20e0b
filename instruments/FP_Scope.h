// The oscilloscope's front-panel element: a lowered panel into which the
// window is docked, its ten hot keys, its property dialog, its run-time state,
// its block in project files and its web page.
#pragma once

#include <cstdint>
#include <string>

#include "instruments/InstrumentElement.h"
#include "instruments/Oscillograph.h"

class TFP_Scope : public TInstrumentElement<TOscillograph> {
 public:
  TFP_Scope();

  void HotkeyDown(int action) override;
  void HotkeyUp(int action) override;

  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void WriteDetailHtml(TStringList& lines) override;
  void WebValue(const std::string& text) override;
};
