// The components of the clock elements: the stopwatch, which measures with the
// performance counter in every cycle, and the alarm clock and the weekly and daily
// time switches, which look at the wall clock on every 20th tick of the main
// window's 50 ms timer, about once a second.
#pragma once

#include <cstdint>
#include <string>

#include "core/BT_Front.h"
#include "core/Translate.h"
#include "frontpanel/bound/BT_LED.h"

class TStopUhr;
class TSchaltUhr;
class TWochenSchaltuhr;

// What the four share: element class, prefix, type names, help page and pins.
using TClockRow = TIndicatorRow;

class TBTPanelClock : public TBTRowFront {
 public:
  using TBTRowFront::TBTRowFront;

 protected:
  std::string Section(const std::string& sheetName) const { return sheetName + "." + Prefix + std::to_string(Number); }
  // The stopwatch's dial, or the alarm clock's with its two bells as open arcs.
  void PaintSymbol(TCanvas& canvas, bool stopwatch);
  // The falling edge of an input, from the level of the previous cycle.
  bool Edge(int input, bool& previous);
};

class TBTStopUhr final : public TBTPanelClock {
 public:
  TBTStopUhr();
  void NameInputs() override;
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  void BindElementEvents(TFP_Element& element) override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  void Start();
  void Stop();
  void Reset();
  std::int64_t ElapsedTicks() const;

  bool PrevRun = false, PrevStp = false, PrevRst = false;

 protected:
  void ForcePins() override;

 private:
  void ShowOutputs(Extended seconds);
  TStopUhr* watch_ = nullptr;
};

class TBTSchaltUhr final : public TBTPanelClock {
 public:
  TBTSchaltUhr();
  void Init() override;
  void NameInputs() override;
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  void BindElementEvents(TFP_Element& element) override;
  void SimStart() override;
  void Calculate() override;
  void TimerTick() override;
  std::string GetHint() const override;
  void Paint(TCanvas& canvas) override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  void Reset();

  int TickCount = 0;
  bool PrevRst = false;
  // Local date and time of the previous check, in seconds of a continuous local calendar.
  std::int64_t LastCheck = 0;
  bool Triggered = false;

 private:
  TSchaltUhr* alarm_ = nullptr;
};

class TBTTimeSwitch : public TBTPanelClock {
 public:
  using TBTPanelClock::TBTPanelClock;
  void Init() override;
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void TimerTick() override;
  void Paint(TCanvas& canvas) override;

  int TickCount = 0;

 private:
  TWochenSchaltuhr* switch_ = nullptr;
};

class TBTWochenSchaltuhr final : public TBTTimeSwitch {
 public:
  TBTWochenSchaltuhr();
};

class TBTTagesSchaltuhr final : public TBTTimeSwitch {
 public:
  TBTTagesSchaltuhr();
};

// Seconds of the local calendar (days since 1970-01-01 times 86,400 plus the time of
// day), so that moments on different dates compare across midnight and weeks.
std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second);
