// Converters and value sources: the A/D converter turns a value into a binary word on bit
// outputs, the D/A converter bit inputs back into a value, the increment component steps a
// total on each falling clock edge, the analog delay passes a value on after a number of
// clock edges, and the fixed value feeds a constant.
#pragma once

#include <string>
#include <vector>

#include "components/analog/BT_Analog.h"

// The range both converters map their words onto, stored as two raw 10-byte values.
class TBTConverter : public TBTAnalog {
 public:
  using TBTAnalog::TBTAnalog;

  Extended RangeMax = 5.0L;
  Extended RangeMin = 0;
  // One least significant bit, computed at start.
  Extended Step = 0;

  int EditProperties() override;
  std::string GetHint() const override;
  void Paint(TCanvas& canvas) override;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  virtual int Bits() const = 0;
  virtual void SetBits(int bits) = 0;
  // "A/D" or "D/A" and their French forms.
  virtual TLanguageTexts Symbol() const = 0;
};

class TBTADC final : public TBTConverter {
 public:
  TBTADC();
  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;

 protected:
  int Bits() const override { return OutputCount; }
  void SetBits(int bits) override;
  TLanguageTexts Symbol() const override { return {"A/D", "A/D", "A/N"}; }

 private:
  // The step is the start's: a range edited while the circuit runs limits the input at
  // once, and changes the size of a step only at the next start.
  Extended startSpan_ = 0;
};

class TBTDAC final : public TBTConverter {
 public:
  TBTDAC();
  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;

 protected:
  int Bits() const override { return InputCount; }
  void SetBits(int bits) override;
  TLanguageTexts Symbol() const override { return {"D/A", "D/A", "N/A"}; }
};

class TBT_Inkretment final : public TBTAnalog {
 public:
  TBT_Inkretment();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  bool PrevClock = false;
  Extended Total = 0;
};

class TBT_AnalogDelay final : public TBTAnalog {
 public:
  static constexpr int kMinDelay = 1;
  static constexpr int kMaxDelay = 1000;

  TBT_AnalogDelay();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;

  // A delay line of n clock edges, emptied.
  void SetDelay(int n);

  bool PrevClock = false;
  std::vector<Extended> Cells;
  int DelayCycles = 100;
  int CellIndex = 0;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  void ValidateRecord() override;
};

class TBTFest final : public TBTAnalog {
 public:
  TBTFest();
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  int EditProperties() override;
  std::string GetHint() const override;

  Extended Value = 1.0L;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
};
