// The sampled dynamic elements: integrator, differentiator and the PT1, PT2 and DT1 lags.
// They share the sample-rate fields of their records, the time base that decides when
// they update, and the dialog rows for the rate, the output limits and the input filter.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "components/analog/BT_Analog.h"
#include "components/analog/SampleRate.h"
#include "platform/Graphics.h"

// The control elements' symbols: a black frame from 40 left and 54 above the body centre
// to 40 right and 26 below it, and lines through points given as offsets from the centre,
// both with a 2-pixel pen.
void DrawSymbolFrame(TCanvas& canvas, TPoint centre);
void DrawSymbolLine(TCanvas& canvas, TPoint centre, TColor color, std::initializer_list<TPoint> offsets);
// A typical response in red inside the frame.
inline void DrawResponse(TCanvas& canvas, TPoint centre, std::initializer_list<TPoint> offsets) {
  DrawSymbolFrame(canvas, centre);
  DrawSymbolLine(canvas, centre, clr::Red, offsets);
}

class TBTSampled : public TBTAnalog {
 public:
  using TBTAnalog::TBTAnalog;

  TSampleRate Rate;
  // Counter tick of the last update (or of the base the sample times count from).
  std::int64_t LastTime = 0;

 protected:
  void WriteFields(TWriter& writer) override;
  // The row is kept as read, also one beyond the list (a version-2 row moved on by seven can be):
  // it only selects the dialog's entry, and the period stays as stored.
  void ReadFields(TReader& reader, std::uint8_t version) override;
  // Before version 3 the integrator, differentiator and lag elements stored the row
  // counted from "100 ms"; the controllers have always stored it as it is.
  virtual bool RowsFromSevenBeforeVersion3() const { return true; }

  // The shared dialog: the rate, then the output limits and start value and the filter
  // where the class has them (nullptr: no such rows), then the options.
  int EditSampled(TFilter* filter, Extended* minimum = nullptr, Extended* maximum = nullptr,
                  Extended* init = nullptr);
  // One update of a state that moves on over a time step, `step(h, sampled)`: with a
  // sample period only once it has passed, over exactly the period; without one in every
  // cycle, over the time since the last.
  template <class Step>
  void TimedStep(std::int64_t now, std::int64_t frequency, Step step);
  // While the reset input `pin` is low the output is 0 and the time base follows the clock,
  // so the first step after it spans one cycle; whether it is low.
  bool ResetWhileLow(int pin, std::int64_t now);
  // Seconds since LastTime.
  static Extended Seconds(std::int64_t ticks);
  // The same with the counter's frequency read beforehand: a Calculate reads the clock
  // before its arithmetic, so no call in between sends its values through memory.
  static Extended Seconds(std::int64_t ticks, std::int64_t frequency) {
    return static_cast<Extended>(ticks) / static_cast<Extended>(frequency);
  }
};

class TBTIntegrierer final : public TOwnPinsAnalog<TBTIntegrierer, TBTSampled> {
 public:
  TBTIntegrierer();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  Extended Integral = 0;
};

class TBTDifferenzierer final : public TOwnPinsAnalog<TBTDifferenzierer, TBTSampled> {
 public:
  TBTDifferenzierer();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;

  Extended Previous = 0;
  // The number of the next due sample counted from LastTime.
  int SampleCount = 1;
  TFilter Filter;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
};

class TBTPT1 final : public TOwnPinsAnalog<TBTPT1, TBTSampled> {
 public:
  TBTPT1();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  // The output before the gain.
  Extended Y = 0;
};

class TBTPT2 final : public TOwnPinsAnalog<TBTPT2, TBTSampled> {
 public:
  TBTPT2();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  // The rate state (T times the slope) and the output.
  Extended V = 0;
  Extended Y = 0;
};

class TBTDT1 final : public TOwnPinsAnalog<TBTDT1, TBTSampled> {
 public:
  TBTDT1();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  Extended Y = 0;
  Extended PreviousInput = 0;
  // Not part of the record: a component read back has it off at 10 Hz.
  TFilter Filter;
};
