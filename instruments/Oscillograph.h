// The oscilloscope window: the screen with its grid and two traces drawn from
// the 2 x 101 sample buffer (live per column at slow time bases, on a backing
// image shown in paint events), the trigger, time-base and range lists, the
// tool area, the trigger-level dialog and the printed page. It is docked into
// its TFP_Scope and driven by its component through IScopeWindow.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <string>

#include "instruments/InstrumentForm.h"
#include "instruments/ScopeWindow.h"
#include "platform/Graphics.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QToolButton;
class TOscillograph;

// PB_Display: shows the backing image, painted anew when asked.
class TScopeDisplay : public QWidget {
 public:
  TScopeDisplay(TOscillograph& owner, QWidget* parent);
  std::function<void()> OnDoubleClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  TOscillograph& owner_;
};

class TOscillograph : public TInstrumentForm, public IScopeWindow {
 public:
  explicit TOscillograph(QWidget* parent = nullptr);
  ~TOscillograph() override;

  static constexpr int kToolWidth = 112;
  static constexpr int kHiddenToolWidth = 27;
  // The backing image's largest side.
  static constexpr int kMaxImage = 4096;

  QWidget* P_Display;
  TScopeDisplay* PB_Display;
  QWidget* Panel2;
  QGroupBox* TriggerGroup;
  QToolButton* SchwelleBtn;
  QGroupBox* TimebaseGroup;
  QComboBox* CB_TimeBase;
  QGroupBox* RangeGroup;
  QComboBox* RangeACombo;
  QComboBox* RangeBCombo;

  double RangeA = 10.0, RangeB = 10.0;
  int FarbStil = 0;
  // Kept as read, so that a record reads back to the same bytes.
  Extended Level = 0;

  // ---- IScopeWindow ----
  bool Aufnahme() const override { return aufnahme_; }
  void SetAufnahme(bool recording) override;
  int TriggerIndex() const override;
  bool TriggerPositiv() const override { return triggerPositiv_; }
  Extended TriggerLevel() const override { return Level; }
  int TimeBaseIndex() const override;
  void PutSample(int index, int channel, bool draw, float value) override;
  float Point(int channel, int index) const override;
  int LastWritten() const override { return lastWritten_; }
  void ResetBuffer() override;
  void RepaintScreen() override;
  void PaintTraces(TCanvas& canvas, const TRect& r, bool grid) override;
  void SetWindowCaption(const std::string& caption) override;
  void ApplySettings(const ScopeComponentRecord& settings) override;
  ScopeComponentRecord Settings() const override;
  void Dock(TFP_Element* element, bool store) override { DockInto(element, store); }

  // ---- properties and events ----
  void SetTriggerIndex(int index);
  void SetToolsVisible(bool visible) override;
  void SetRangeA(double volts);
  void SetRangeB(double volts);
  void SetFarbStil(int style);
  void CB_TimeBaseChange();
  void RangeAComboChange();
  void RangeBComboChange();
  void TriggerComboChange() override;
  void SB_StartClick() override { ManualTrigger = true; }
  void SchwelleBtnClick();

  // Redraws the grid between two columns of the screen.
  void DrawGridColumns(TCanvas& canvas, int x0, int x1);
  // "T: 50 ms/div    A: ..." of the printed page.
  std::string SettingsLine() const;
  void PaintPage(TCanvas& canvas, bool bw, bool background, const TPageTarget& target) override;
  // Paints the display as its paint event does.
  void PaintDisplay(QWidget& device);

 protected:
  void StoreIn(TFP_Element* element, bool store) override;
  void LeaveHost() override;
  std::string PrintTitle() const override { return "OSC"; }
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();
  // Screen x of a sample index over a width; y of a value of a channel over a height,
  // limited to -1 .. limit + 1 (NaN draws at -1).
  static int XAt(int index, int width);
  int YAt(int channel, float value, int height, int limit) const;
  // Brings the backing image to the display's size and paints it when asked.
  TCanvas& Backing();
  void Traces(TCanvas& canvas, const TRect& r, int lastPoint, int limit);

  std::array<std::array<float, scope::kPoints>, 2> buffer_{};
  int lastWritten_ = 0;
  TBitmap backing_;
  bool backingValid_ = false;
  // The settings applied last, for the list indices that lay outside their lists.
  ScopeComponentRecord applied_;
};

// Makes the oscilloscope's windows for its components.
void InstallScopeWindows();
