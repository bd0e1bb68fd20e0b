// Clock generators and the power-on reset. The slow clocks step on the 50 ms
// timer tick, the fast ones and the reset read the simulation clock.
#pragma once

#include <cstdint>

#include "components/digital/BT_Digital.h"

enum class ClockKind { Taktgeber, HiTakt, Taktgeber_ES, VCO, PowerOnReset };

const TDigitalMember& ClockMember(ClockKind kind);

// The four clocks: a level and the square-wave sign.
class TBTClock : public TBTDigital {
 public:
  using TBTDigital::TBTDigital;
  void Paint(TCanvas& canvas) override;
  bool State = false;

 protected:
  // The setting row (a spin between lo and hi) and the options block; the caption is the title.
  int EditSetting(const std::string& rowCaption, int& value, int lo, int hi);
};

// Period interval x 100 ms, toggled on the timer tick.
class TBTTaktgeber final : public TBTClock {
 public:
  static constexpr int kMinInterval = 1, kMaxInterval = 9999;
  TBTTaktgeber() : TBTClock(ClockMember(ClockKind::Taktgeber)) {}
  void NameOutputs() override;
  void TimerTick() override;
  void Calculate() override;
  void SimStart() override;
  int EditProperties() override;
  std::string GetHint() const override;

  int Interval = 1;
  int TickCount = 0;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  void ValidateRecord() override;
};

// 1 to 1000 Hz on the performance counter.
class TBTHiTakt final : public TBTClock {
 public:
  static constexpr int kMinFrequency = 1, kMaxFrequency = 1000;
  // Toggles per base time: the base moves on by the half periods already given.
  static constexpr int kRebase = 1000;
  TBTHiTakt() : TBTClock(ClockMember(ClockKind::HiTakt)) {}
  void NameOutputs() override;
  void Calculate() override;
  void SimStart() override;
  int EditProperties() override;
  std::string GetHint() const override;

  int Frequency = 1000;
  int K = 1;
  std::int64_t BaseTime = 0;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  void ValidateRecord() override;
};

// Period in seconds from the input, on the timer tick.
class TBTTaktgeber_ES final : public TBTClock {
 public:
  TBTTaktgeber_ES() : TBTClock(ClockMember(ClockKind::Taktgeber_ES)) {}
  void NameInputs() override;
  void NameOutputs() override;
  void TimerTick() override;
  void Calculate() override;
  void SimStart() override;

  int Interval = 1;
  int TickCount = 0;
};

// 0.001 to 1000 Hz from the input, on the performance counter.
class TBTVCO final : public TBTClock {
 public:
  TBTVCO() : TBTClock(ClockMember(ClockKind::VCO)) {}
  void NameInputs() override;
  void NameOutputs() override;
  void Calculate() override;
  void SimStart() override;

  Extended Frequency = 1000.0L;
  std::int64_t LastToggle = 0;
};

// A low pulse from more than 10 ms to more than 100 ms after the first cycle.
class TBTPowerOnReset final : public TBTDigital {
 public:
  TBTPowerOnReset() : TBTDigital(ClockMember(ClockKind::PowerOnReset)) {}
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SimStart() override;

  std::uint32_t Started = 0;
  bool Active = false;
  std::uint32_t StartTick = 0;
};
