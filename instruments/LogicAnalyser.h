// The logic analyser window: eight channel traces of 100 samples with their
// names, the progress bar of the running sweep, the trigger list built from the
// channel names, the three clock modes with their lists, the measuring cursor
// and the printed page. It is docked into its TFP_Analyser and driven by its
// component through IAnalyserWindow.
#pragma once

#include <QLabel>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "instruments/AnalyserWindow.h"
#include "instruments/InstrumentForm.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QRadioButton;
class QToolButton;
class TMyAnalyser;

// One channel: byte 0 of its buffer the fill flag, bytes 1..100 the samples.
class TKanalDisplay : public QWidget {
 public:
  TKanalDisplay(TMyAnalyser& owner, QWidget* parent);
  std::array<std::uint8_t, analyser::kSamples + 1> Buffer{};
  TColor Color = analyser::kLime;

  // The trace on screen: levels in the trace colour, high areas filled when asked.
  void PaintTrace(TCanvas& canvas);
  // The trace on a page: a frame, then the levels without fill.
  void PrintTrace(TCanvas& canvas, bool bw);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void DrawLevels(TCanvas& canvas, bool fill);
  TMyAnalyser& owner_;
};

// A channel's name, right-justified in Arial 9.
class TLabel_D : public QLabel {
 public:
  explicit TLabel_D(QWidget* parent);
  std::function<void()> OnDoubleClick;
  TColor FontColor = analyser::kLime;
  void SetFontColor(TColor color);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class TMyAnalyser : public TInstrumentForm, public IAnalyserWindow {
 public:
  explicit TMyAnalyser(QWidget* parent = nullptr);
  ~TMyAnalyser() override;

  static constexpr int kToolWidth = 122;
  static constexpr int kHiddenToolWidth = 27;
  static constexpr int kTraceLeft = 60;

  QWidget* P_Display;
  QWidget* PB_Display;
  std::array<TKanalDisplay*, analyser::kChannels> Traces{};
  std::array<TLabel_D*, analyser::kChannels> Labels{};
  QWidget* Panel2;
  QGroupBox* TriggerGroup;
  QWidget* PaintBox1;
  QGroupBox* TimebaseGroup;
  QRadioButton* RB_System;
  QComboBox* CB_Systemtakt;
  QRadioButton* RB_Time;
  QComboBox* CB_TimeBase;
  QRadioButton* RB_Ext;
  QCheckBox* cb_Fill;

  int TraceHeight = 20, TraceWidth = 200;
  // The measuring cursor.
  bool CursorShown = false;
  int CursorX = 0;
  // Samples of the running sweep shown by the progress bar.
  int Progress = 0;
  // The colour of P_Display: black, or the element's background.
  TColor DisplayColor = clr::Black;
  void SetDisplayColor(TColor color);

  // ---- IAnalyserWindow ----
  bool Aufnahme() const override { return aufnahme_; }
  void SetAufnahme(bool recording) override;
  int TriggerIndex() const override;
  bool TriggerPositiv() const override { return triggerPositiv_; }
  int ClockMode() const override;
  int SystemClockIndex() const override;
  int TimeClockIndex() const override;
  void StoreSample(int position, std::uint8_t bits) override;
  std::uint8_t Sample(int channel, int position) const override;
  void RepaintChannels() override;
  void SetWindowCaption(const std::string& caption) override;
  void ApplySettings(const AnalyserComponentRecord& settings, TFP_Element* element) override;
  AnalyserComponentRecord Settings() const override;
  void Dock(TFP_Element* element, bool store) override { DockInto(element, store); }

  // ---- properties and events ----
  void SetTriggerIndex(int index);
  void SetToolsVisible(bool visible) override;
  void RebuildTriggerList();
  void LayoutChannels();
  void SetFill(bool fill);
  void RB_SystemClick();
  void RB_TimeClick();
  void RB_ExtClick();
  // Checks the radio button of a clock mode and runs its click.
  void CheckClockMode(int mode);
  void TriggerComboChange() override;
  void SB_StartClick() override { ManualTrigger = true; }

  // The cursor shows at x (never left of the traces); twice at one x hides it.
  void DrawCursor(int x);
  // Right or middle button on the display (x in its pixels).
  void CursorDown(int x, bool rightOrMiddle);
  void CursorMove(int x);
  void CursorUp(bool rightOrMiddle);

  void PaintPage(TCanvas& canvas, bool bw, bool background, const TPageTarget& target) override;

 protected:
  void StoreIn(TFP_Element* element, bool store) override;
  void LeaveHost() override;
  std::string PrintTitle() const override { return "Plot"; }
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();
  QWidget* cursorOverlay_ = nullptr;
  // The settings applied last, for the list indices that lay outside their lists.
  AnalyserComponentRecord applied_;
};

void InstallAnalyserWindows();
