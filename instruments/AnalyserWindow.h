// The logic analyser as its circuit component sees it, without any widget: the
// clock tables, the component's stored window settings with their record and
// raw settings block, and the window's operations the sweep drives. The window
// implements IAnalyserWindow; the component and its headless tests see only this.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "instruments/InstrumentWindow.h"
#include "platform/Types.h"

class TFP_Element;
class TReader;
class TWriter;

namespace analyser {

constexpr int kChannels = 8;
constexpr int kSamples = 100;
constexpr int kNameLength = 30;
constexpr int kSystemClocks = 10;
constexpr int kTimeClocks = 7;
constexpr int kMinWidth = 300;
constexpr int kMinHeight = 165;
constexpr int kMaxSize = 10000;
constexpr TColor kLime = 0x00FF00;

// Trigger list: 0 manual, 1 loop, 2 the "|Trg" input, 3..10 the channels.
enum : int { kManual = 0, kLoop = 1, kExtern = 2, kFirstChannel = 3 };
// Clock modes by the checked radio button.
enum : int { kSystemClock = 0, kTimeClock = 1, kExternalClock = 2 };

extern const std::array<const char*, kSystemClocks> kSystemClockCaptions;
extern const std::array<const char*, kTimeClocks> kTimeClockCaptions;

}  // namespace analyser

// Cycles skipped between samples of the system clock; 0 outside the list.
int AnalyserSystemDivider(int index);
// 50 ms ticks between samples of the time clock; 1 outside the list.
int AnalyserTimerTicks(int index);

// The 260 raw bytes of channel names, clock mode and list indices, window position.
struct AnalyserSettingsBlock {
  static constexpr int kSize = 260;
  std::array<std::string, analyser::kChannels> Names;
  std::uint8_t SystemMode = 1, TimeMode = 0, ExternalMode = 0;
  std::int16_t SystemIndex = 0, TimeIndex = 0;
  std::int16_t Left = 40, Top = 40;

  AnalyserSettingsBlock();
  // Names longer than 30 characters are cut.
  void Write(TWriter& w) const;
  static AnalyserSettingsBlock Read(TReader& r);
};

struct AnalyserComponentRecord {
  AnalyserSettingsBlock Block;
  int TriggerIndex = 0;
  int Width = 400, Height = 310;
  bool Fill = false;
  std::array<TColor, analyser::kChannels> Colors;
  TSheetPrintSettings Print = InstrumentPrintDefaults();

  AnalyserComponentRecord() { Colors.fill(analyser::kLime); }
  void Write(TWriter& w) const;
  // Values 2..6 from version 3 (older: 300 x 165, lime), 7..14 from version 40.
  static AnalyserComponentRecord Read(TReader& r, std::uint8_t version);
};

class IAnalyserWindow : public IInstrumentWindow {
 public:
  // The checked radio button (analyser::kSystemClock ..).
  virtual int ClockMode() const = 0;
  virtual int SystemClockIndex() const = 0;
  virtual int TimeClockIndex() const = 0;

  // Bit n of the byte into channel n's sample `position`; the progress bar grows.
  virtual void StoreSample(int position, std::uint8_t bits) = 0;
  virtual std::uint8_t Sample(int channel, int position) const = 0;
  // The traces are painted anew.
  virtual void RepaintChannels() = 0;

  // The element (may be null) lends its double-click to the display and labels.
  virtual void ApplySettings(const AnalyserComponentRecord& settings, TFP_Element* element) = 0;
  virtual AnalyserComponentRecord Settings() const = 0;
};

namespace analyser {
inline IAnalyserWindow* (*WindowFactory)() = nullptr;
}  // namespace analyser
