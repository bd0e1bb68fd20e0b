// The logic analyser's front-panel element: a black lowered panel into which
// the window is docked, its ten hot keys, its property dialog of channel names
// and colours, its run-time state, its block in project files and its web page.
#pragma once

#include <cstdint>
#include <string>

#include "instruments/InstrumentElement.h"
#include "instruments/InstrumentPanel.h"
#include "instruments/LogicAnalyser.h"

class TFP_Analyser : public TInstrumentElement<TMyAnalyser> {
 public:
  TFP_Analyser();

  void HotkeyDown(int action) override;
  void HotkeyUp(int action) override;

  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SetHintergrundFarbe(TColor color) override;
  void SetDesignation(const std::string& name) override;
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  // A start without the remembered state: a change made in the dialog has nothing to outlast.
  void ResetToDefault() override { StateRemembered(); }
  void WriteDetailHtml(TStringList& lines) override;
  void WebValue(const std::string& text) override;
};
