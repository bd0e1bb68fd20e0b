// Monoflops and delays: pulses of a fixed or an input-given length timed on the
// performance counter, a switch delay stepped by the 50 ms timer tick, and a
// delay line that passes a value on after a number of cycles.
#pragma once

#include <array>
#include <cstdint>

#include "components/digital/BT_Options.h"

enum class MonoflopKind { MonoFlop, MonoFlopDyn, OnOffDelay, Verzoegerung };

const TDigitalMember& MonoflopMember(MonoflopKind kind);

// What both monoflops share: the trigger on a falling "|E", the reset input and
// the pulse kept in the run-time state file. The classes differ in where the
// duration comes from.
class TBTMonoFlopBase : public TBTOptionsDigital {
 public:
  using TBTOptionsDigital::TBTOptionsDigital;
  // Longer pulses are taken as this; nothing useful lasts beyond eleven days.
  static constexpr Extended kMaxDuration = 1e6L;
  // Not-a-number and negative durations give 0, long ones the cap.
  static Extended ValidDuration(Extended seconds);
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  bool Triggered = false;
  // Not reset at start.
  bool PrevE = false;
  std::int64_t TriggerTime = 0;
  bool Retrigger = true;

 protected:
  // "/RST", the last input ("|E" is input 0).
  virtual int ResetInput() const = 0;
  // Reads what the duration depends on; called first in every cycle.
  virtual void TakeDuration() {}
  virtual bool Elapsed(std::int64_t counts, std::int64_t frequency) const = 0;
  // The low line of the pulse sign.
  virtual int PulseBase() const = 0;
  void WriteQ(bool q);
  // The start action, also the reset: /Q high, Q low, not triggered.
  void Reset();
};

// A pulse of a set duration in seconds.
class TBTMonoFlop final : public TBTMonoFlopBase {
 public:
  TBTMonoFlop() : TBTMonoFlopBase(MonoflopMember(MonoflopKind::MonoFlop)) {}
  void NameInputs() override;
  int EditProperties() override;
  std::string GetHint() const override;

  Extended Duration = 1.0L;

 protected:
  int ResetInput() const override { return 1; }
  bool Elapsed(std::int64_t counts, std::int64_t frequency) const override;
  int PulseBase() const override;
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  void ValidateRecord() override;
};

// A pulse whose duration in seconds input "T" gives on every cycle.
class TBTMonoFlopDyn final : public TBTMonoFlopBase {
 public:
  TBTMonoFlopDyn() : TBTMonoFlopBase(MonoflopMember(MonoflopKind::MonoFlopDyn)) {}
  void NameInputs() override;
  int EditProperties() override;

  // Milliseconds, taken from "T" in every cycle.
  std::int32_t Duration = 1;

 protected:
  int ResetInput() const override { return 2; }
  void TakeDuration() override;
  bool Elapsed(std::int64_t counts, std::int64_t frequency) const override;
  int PulseBase() const override;
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
};

// Switch-on and switch-off delays in 50 ms ticks; a pulse shorter than the
// on-delay is swallowed.
class TBTOnOffDelay final : public TBTOptionsDigital {
 public:
  static constexpr int kMaxDelay = 9999;
  TBTOnOffDelay() : TBTOptionsDigital(MonoflopMember(MonoflopKind::OnOffDelay)) {}
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  void TimerTick() override;
  int EditProperties() override;

  // Not reset at start.
  bool SwitchingOn = false;
  bool PrevInput = false;
  int OnDelay = 0;
  int OffDelay = 0;
  int TickCount = 0;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  void ValidateRecord() override;
};

// The input of N cycles earlier, values passed as they are.
class TBTVerzoegerung final : public TBTOptionsDigital {
 public:
  static constexpr int kMaxCycles = 100;
  TBTVerzoegerung() : TBTOptionsDigital(MonoflopMember(MonoflopKind::Verzoegerung)) {}
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;
  std::string GetHint() const override;

  int N = 1;
  // 1..N; positions count from 1 as the ring's do.
  int WritePos = 1;
  std::array<Extended, kMaxCycles> Ring{};

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  void ValidateRecord() override;
};
