// The Y(t) chart recorder on the front panel: four channels of samples over a
// plot widget, the operating bar below it, the settings dialog, hot keys and
// pop-up menu, the element's block in project files, its run-time state, its
// web page and the recorder data files. Its component drives it through
// IYtRecorder.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontpanel/FP_Element.h"
#include "instruments/InstrumentPanel.h"
#include "instruments/YtRecorder.h"
#include "platform/Timer.h"

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class TGraf;
class THotkey;

// The operating bar: two rows of buttons (each button's tag is its command), the
// time-base list and the status and read-out labels at the right.
class TYT_Control : public QWidget {
 public:
  explicit TYT_Control(QWidget* parent);
  static constexpr int kWidth = 453;
  static constexpr int kHeight = 45;
  static constexpr int kButtonSize = 22;
  // The time-base caption's width, wider where its text needs it.
  static constexpr int kCaptionWidth = 65;
  // Where the rightmost button ends.
  static int ButtonsRight();

  QFrame* P_Speedbar;
  QToolButton* SB_Start;
  QToolButton* SB_Stop;
  QToolButton* SB_Print;
  QToolButton* SB_Load;
  QToolButton* SB_Save;
  QToolButton* SB_Clipboard;
  QComboBox* TB_Combo;
  QLabel* Label1;
  QToolButton* SB_ZoomPlus;
  QToolButton* SB_ZoomMinus;
  QToolButton* sb_ZoomXPlus;
  QToolButton* sb_ZoomXMinus;
  QToolButton* SB_ZoomAll;
  QToolButton* sb_ZoomReset;
  QToolButton* sb_PageMinus;
  QToolButton* sb_PagePlus;
  QToolButton* SB_YRange;
  QToolButton* SB_Play;
  QFrame* Panel1;
  QLabel* StatusLabel;
  QLabel* xPosLabel;
  QLabel* yPosLabel;

  // Every button in the order of the table that places them.
  std::vector<QToolButton*> Buttons() const;

 private:
  void WidenTimeBaseList();
};

class TFPGraf : public TPanelElement, public IYtRecorder {
 public:
  TFPGraf();
  ~TFPGraf() override;

  static constexpr int kMinHeight = 2 * TYT_Control::kHeight;
  static constexpr int kMinWidth = 320;
  static constexpr int kMaxSize = 10000;

  // Seconds shown while recording; 0: one sample per pixel.
  TReal48 TimeWindow = 0;
  TReal48 YLow = -10;
  TReal48 YHigh = 10;
  // At most 10 characters.
  std::string Unit = "mV";
  bool BedienteilSichtbar = true;
  std::int16_t SampleRateIndex = yt::kDefaultTimeBase;
  // Performance-counter reading of the last repaint while following with a time window.
  std::int64_t LastRepaint = 0;

  TGraf* Graf;
  TYT_Control* Bar;
  QToolButton* ToggleButton;
  QMenu* PopupMenu;
  TTimer Timer;
  std::vector<std::string> TimeBaseNames;
  std::vector<std::string> HotkeyActions;

  // ---- IYtRecorder ----
  void ApplyTimeBase() override;
  void SetSamplePeriod(double seconds) override;
  void SetRecording(bool recording) override;
  void Clear() override;
  void AddSample(int channel, double time, double value) override;
  void Follow(int pixels) override;
  int FirstVisibleIndex() const override;
  int LastVisibleIndex() const override;
  const std::vector<TSamplePoint>& Channel(int channel) const override;
  bool SaveGrf(const std::string& fileName) override;
  bool LoadGrf(const std::string& fileName) override;
  void ShowStatus(yt::TStatus status) override;
  void SetStartZeit(TDateTime start) override;
  void ShowPlayback(bool allowed) override;
  void PlaceCursor(double time) override;
  void StartTimer(int intervalMs, std::function<void()> tick) override;
  void StopTimer() override;

  // Buttons, menu entries, hot keys and web actions end here; unknown numbers do nothing.
  void Command(int command);
  // The plot widget's zoom handler: every channel's display list anew.
  void RebuildCurves();
  void ZoomAll();
  void ZoomReset();
  void NextPage();
  void PreviousPage();
  void SetBedienteilSichtbar(bool visible);
  void ToggleControls();
  // The time-base list's change: the index takes effect at the next record or play.
  void TimeBaseChanged();
  void HotkeyDown(THotkey* hotkey);
  void HotkeyUp(THotkey* hotkey);
  void ShowPosition();
  // The pop-up menu's enable rule, run as it opens.
  void PreparePopupMenu();

  // ---- TFP_Element ----
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  // A start without the remembered state: a change made in the dialog has nothing to outlast.
  void ResetToDefault() override;
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void SetHintergrundFarbe(TColor color) override;
  void WriteDetailHtml(TStringList& lines) override;
  void WriteImageHtml(TStringList& lines) override;
  void WriteControlsHtml(TStringList& lines) override;
  void WebAction(int code) override;
  void WebValue(const std::string& text) override;
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;
  // The import file, when one is set.
  std::vector<std::string> NamedFiles() const override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The range after a zoom reset: x 0 .. window when there is one, else as it is; y as configured.
  void ResetRange();
  void RepaintAll();
  void Layout();
  // Index of a time in the sample lists; clamped far outside the int range.
  int IndexAt(double time) const;

  std::array<std::vector<TSamplePoint>, yt::kChannels> samples_;
  instrument_panel::TPrintRecord printRecord_;
  // Running extents of all samples, so zoom-all never walks the samples.
  double tMin_ = 1e30, tMax_ = -1e30, vMin_ = 1e30, vMax_ = -1e30;
};
