// The local time and date of the simulation clock as numbers and texts, and a
// frequency counter on a logic input: from the period below 100 Hz, from the
// edges counted over a gate of one second above.
#pragma once

#include <cstdint>
#include <string>

#include "core/FamilyMember.h"

// What the time and the date component share: four numbers and, with a fifth
// output (projects saved before it existed have four), the text in the user's format.
class TBTSysClock : public TBTFamily {
 public:
  TBTSysClock(const TFamilyMember& member, const char* sign, bool date);

  void NameInputs() override {}
  void NameOutputs() override;
  void SimStart() override { textKey_ = -1; }
  void Calculate() override;
  std::string GetHint() const override;
  void Paint(TCanvas& canvas) override;

  // The text last put out on "$".
  const std::string& Text() const { return text_; }

 protected:
  void ValidateRecord() override;

 private:
  const char* sign_;
  bool date_;
  std::string text_;
  // The second (time) or day (date) the text was made for; -1: none yet.
  std::int64_t textKey_ = -1;
};

// "ms", "S", "M", "H", "$".
class TBTSysTime final : public TBTSysClock {
 public:
  TBTSysTime();
};

// "DOW" (1 = Sunday .. 7 = Saturday), "D", "M", "Y", "$".
class TBTSysDate final : public TBTSysClock {
 public:
  TBTSysDate();
};

// "CLK" in, "f" out, once per gate.
class TBTFreqCount final : public TBTFamily {
 public:
  TBTFreqCount();

  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;

 private:
  std::int32_t edgeCount_ = 0;
  bool previousInput_ = false;
  std::int64_t lastEdge_ = 0;
  std::int64_t gateStart_ = 0;
  Extended periodFrequency_ = 0;
};
