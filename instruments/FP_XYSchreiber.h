// The X/Y recorder on the front panel: one curve of y over x on a plot widget
// without time axis, at most one point per pixel column, a yellow marker at
// the inputs' position, hot keys, pop-up menu, property dialog, its block in
// project files and its run-time state. Its component drives it through
// IXyRecorder.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontpanel/FP_Element.h"
#include "instruments/InstrumentPanel.h"
#include "instruments/SamplePoint.h"
#include "instruments/XyRecorder.h"

class QMenu;
class TGraf;
class TKurve;
class THotkey;

class TFPXY : public TPanelElement, public IXyRecorder {
 public:
  TFPXY();
  ~TFPXY() override;

  static constexpr int kMinWidth = 115;
  static constexpr int kMinHeight = 92;
  static constexpr int kMaxSize = 10000;
  static constexpr int kMarkerSize = 8;

  // The limits as the 6-byte reals of the block hold them.
  double YLow = -10;
  double YHigh = 10;
  std::string YUnit = "mA";  // at most 10 characters
  double XLow = -10;
  double XHigh = 10;
  std::string XUnit = "mV";  // at most 10 characters

  // One record per pixel column of the plot area (x, y), and whether it holds a point.
  std::vector<TSamplePoint> Slots;
  std::vector<bool> Filled;

  TGraf* Graf;
  TKurve* Curve;
  QWidget* Marker;
  QMenu* PopupMenu;

  // The slot of x, or -1: outside the limits, no number, or in the last half column.
  int SlotOf(double x) const;
  // Menu items by tag: 1 reset, 2 print preview, 3 clipboard, 4 properties.
  void Command(int tag);
  void HotkeyDown(THotkey* hotkey);
  void HotkeyUp(THotkey* hotkey);

  // ---- IXyRecorder ----
  void Clear() override;
  void AddPoint(double x, double y) override;
  void MoveMarker(double x, double y) override;

  // ---- TFP_Element ----
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void ClearContents() override { Clear(); }
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  // A start without the remembered state: a change made in the dialog has nothing to outlast.
  void ResetToDefault() override { StateRemembered(); }
  void SetHintergrundFarbe(TColor color) override;
  void SetBounds(int left, int top, int width, int height) override;
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();
  void RepaintAll();
  // Unit texts and range after the limits or units changed.
  void ApplyLimits();

  instrument_panel::TPrintRecord printRecord_;
  // The input position the marker last showed; a new range shows it again where it
  // now lies, as the next tick would, even while the circuit stands still.
  std::optional<std::pair<double, double>> markerAt_;
  void PlaceMarker();
};
