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

class TBTAnalogMux final : public TBTAnalog {
 public:
  TBTAnalogMux();
  void Init() override;
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;

  // Any input count gives the largest type whose pins it holds (at least type 0).
  int GetType() const;
  void SetType(int type);

 protected:
  void ValidateRecord() override;
};

class TBTAnalogDemux final : public TBTAnalog {
 public:
  TBTAnalogDemux();
  void Init() override;
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;

  int GetType() const;
  void SetType(int type);

  // -1 while disabled; outputs are written only when the selection or the value changes.
  int LastSelection = -1;
  Extended LastValue = 0;

 protected:
  void ValidateRecord() override;
};
