// The logic analyser's front-panel element: a black lowered panel into which
// the window is docked, its ten hot keys, its property dialog of channel names
// and colours, its run-time state, its block in project files and its web page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontpanel/FP_Element.h"

class TMyAnalyser;

class TFP_Analyser : public TPanelElement {
 public:
  TFP_Analyser();
  ~TFP_Analyser() override;

  TMyAnalyser* Window = nullptr;
  std::vector<std::string> HotkeyActions;

  void HotkeyDown(int action);
  void HotkeyUp(int action);

  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SetHintergrundFarbe(TColor color) override;
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void WriteDetailHtml(TStringList& lines) override;
  void WriteImageHtml(TStringList& lines) override;
  void WriteControlsHtml(TStringList& lines) override;
  void WebAction(int code) override;
  void WebValue(const std::string& text) override;
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;
  void PaintToBitmap(TBitmap& bitmap) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
