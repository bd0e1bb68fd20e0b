// The components that take their state from a switch or push-button element of
// the front panel: a logic output driven when the state changes, an output that
// picks one of two inputs, an input sent to one of two outputs; each as a switch
// and as a push button.
#pragma once

#include "core/BT_Front.h"
#include "core/Translate.h"

class TSchalter;

// What a class of the family is: its element's mode, its pins and texts.
struct TSwitchRow {
  enum TKind { Logic, TwoInputs, TwoOutputs };
  TKind Kind;
  bool PushButton;
  TLanguageTexts TypeName;
  TLanguageTexts Prefix;
  int HelpContext;
};

class TBTSwitchBase : public TBTFront {
 public:
  explicit TBTSwitchBase(const TSwitchRow& row) : row_(row) {}
  void Init() override;
  std::string GetTypeName() const override;
  void NameInputs() override;
  void NameOutputs() override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  void PaintComponentStates(TCanvas& canvas) override;

  // The state drawn on the symbol.
  bool Drawn() const { return drawn_; }

 private:
  bool State();
  int Inputs0() const { return row_.Kind == TSwitchRow::TwoInputs ? 2 : row_.Kind == TSwitchRow::TwoOutputs ? 1 : 0; }
  int Outputs0() const { return row_.Kind == TSwitchRow::TwoOutputs ? 2 : 1; }

  const TSwitchRow& row_;
  TSchalter* switch_ = nullptr;
  bool sent_ = false;
  bool drawn_ = false;
};

class TBTTaster final : public TBTSwitchBase {
 public:
  TBTTaster();
};
class TBTAnalogTaster final : public TBTSwitchBase {
 public:
  TBTAnalogTaster();
};
class TBTAnalogTaster2 final : public TBTSwitchBase {
 public:
  TBTAnalogTaster2();
};
class TBTSchalter final : public TBTSwitchBase {
 public:
  TBTSchalter();
};
class TBTAnalogSchalter final : public TBTSwitchBase {
 public:
  TBTAnalogSchalter();
};
class TBTAnalogSchalter2 final : public TBTSwitchBase {
 public:
  TBTAnalogSchalter2();
};
