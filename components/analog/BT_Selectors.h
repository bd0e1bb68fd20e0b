// Components that compare analog values or route them: the comparator, sample and hold,
// the two changeover relays, the threshold trigger, the window comparator, and the analog
// multiplexer and demultiplexer of 2, 4, 8 or 16 channels.
#pragma once

#include <string>

#include "components/analog/BT_Analog.h"

class TBTAnalogVgl final : public TBTAnalog {
 public:
  TBTAnalogVgl();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;

 protected:
  // No prefix at all for a language other than German, English and French.
  void PickPrefix() override;
};

class TBTSample final : public TBTAnalog {
 public:
  TBTSample();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  Extended HeldValue = 0;
};

// Selects "E1" while "SEL" is high, else "E0".
class TBTRelais final : public TBTAnalog {
 public:
  TBTRelais();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
};

// Sends "E" to "A1" while "SEL" is high, else to "A0"; the other output is 0.
class TBTRelais_2 final : public TBTAnalog {
 public:
  TBTRelais_2();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
};

class TBTTrigger final : public TBTAnalog {
 public:
  TBTTrigger();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;
  std::string GetHint() const override;

  Extended Threshold = 0;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
};

// "OL", "OK" and "OH" for x below "XL", from "XL" up to but not including "XH", and from "XH" on.
class TBTRangeCheck final : public TBTAnalog {
 public:
  TBTRangeCheck();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
};

// Channel types 0..3 are 2, 4, 8 and 16 channels; a type has type + 1 select inputs. The type
// is not stored: it follows from the pin counts.
constexpr int kChannelTypes = 4;
constexpr int ChannelCount(int type) { return 2 << type; }

// What the multiplexer and the demultiplexer share: 8 channels when placed, the channel
// count as their only setting, and pins that always match the type their inputs give.
class TBTChannelSelector : public TBTAnalog {
 public:
  TBTChannelSelector(const TFamilyMember& member, const char* caption) : TBTAnalog(member), Caption(caption) {}
  void Init() override;
  int EditProperties() override;
  void Paint(TCanvas& canvas) override;
  // All outputs 0.
  void SimStart() override;

  virtual int GetType() const = 0;
  // The pins of `type` (brought into 0 .. 3), named.
  void SetType(int type);

 protected:
  void ValidateRecord() override;
  virtual int InputsOf(int type) const = 0;
  virtual int OutputsOf(int type) const = 0;

 private:
  const char* const Caption;
};

class TBTAnalogMux final : public TBTChannelSelector {
 public:
  TBTAnalogMux();
  void NameInputs() override;
  void NameOutputs() override;
  void Calculate() override;

  // Any input count gives the largest type whose pins it holds (at least type 0).
  int GetType() const override;

 protected:
  int InputsOf(int type) const override;
  int OutputsOf(int) const override { return 1; }
};

class TBTAnalogDemux final : public TBTChannelSelector {
 public:
  TBTAnalogDemux();
  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;

  int GetType() const override;

  // -1 while disabled; outputs are written only when the selection or the value changes.
  int LastSelection = -1;
  Extended LastValue = 0;

 protected:
  int InputsOf(int type) const override;
  int OutputsOf(int type) const override { return ChannelCount(type); }
};
