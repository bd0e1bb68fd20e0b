// The oscilloscope as its circuit component sees it, without any widget: the
// time-base and range tables, the component's stored window settings with their
// record, and the window's operations the sweep drives. The window (a widget
// docked into the panel element) implements IScopeWindow; the component and its
// headless tests see only this header.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "instruments/InstrumentWindow.h"
#include "platform/Types.h"

class TCanvas;
class TFP_Element;
class TReader;
class TWriter;

namespace scope {

constexpr int kTimeBases = 13;
constexpr int kRanges = 34;
constexpr int kTriggerSources = 5;
// 100 samples a sweep; point 100 closes the last segment.
constexpr int kSamples = 100;
constexpr int kPoints = kSamples + 1;
// Sweeps up to this factor paint once at their end, longer ones per column.
constexpr int kLiveDrawingFactor = 20;
constexpr int kMinWidth = 300;
constexpr int kMinHeight = 165;
constexpr int kMaxSize = 10000;

extern const std::array<const char*, kTimeBases> kTimeBaseCaptions;
extern const std::array<const char*, kRanges> kRangeCaptions;
extern const std::array<const char*, kTriggerSources> kTriggerCaptions;

// Screen background, trace on screen and trace of a colour print without background.
struct TStyleColors {
  TColor Background, Trace, PrintTrace;
};
extern const std::array<TStyleColors, 3> kStyles;

}  // namespace scope

// Sample period in units of 100 µs of a time-base index; 1 outside the list.
int ScopeTimeBaseFactor(int index);
// Volts per division of a range index; 5.0 outside 0..33 (no selection).
double ScopeRangeVolts(int index);

// The component's record after the ComponentRecord: the window's settings, and
// what a component without a window writes.
struct ScopeComponentRecord {
  int Left = 10, Top = 10, Width = 100, Height = 100;
  int TimeBaseIndex = 5;
  // 5 lies outside the list: no selection, free running.
  int TriggerIndex = 5;
  bool TriggerPositiv = true;
  Extended TriggerLevel = 0.0001L;
  int RangeAIndex = 21, RangeBIndex = 21;
  int FarbStil = 0;
  TSheetPrintSettings Print = InstrumentPrintDefaults();

  void Write(TWriter& w) const;
  // The print settings only from version 40; read whole before it is returned.
  static ScopeComponentRecord Read(TReader& r, std::uint8_t version);
};

class IScopeWindow : public IInstrumentWindow {
 public:
  // Fixed at the start of each sweep.
  std::array<bool, 2> ChannelActive{};

  virtual Extended TriggerLevel() const = 0;
  virtual int TimeBaseIndex() const = 0;

  // Point `index` of channel 0 (A) or 1 (B); with draw the column is drawn at once.
  virtual void PutSample(int index, int channel, bool draw, float value) = 0;
  virtual float Point(int channel, int index) const = 0;
  virtual int LastWritten() const = 0;
  // Every point 0, without painting; the point written last becomes 100.
  virtual void ResetBuffer() = 0;
  // The screen is painted anew at its next paint event.
  virtual void RepaintScreen() = 0;
  virtual void PaintTraces(TCanvas& canvas, const TRect& r, bool grid) = 0;

  virtual void ApplySettings(const ScopeComponentRecord& settings) = 0;
  virtual ScopeComponentRecord Settings() const = 0;
};

namespace scope {
// Installed by the instruments' windows; none while headless.
inline IScopeWindow* (*WindowFactory)() = nullptr;
}  // namespace scope
