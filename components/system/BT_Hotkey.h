// Hot keys of a circuit: a receive component whose output is high while its key is
// held on the running front panel, and a send component that presses its key on
// the front panel on a falling input and releases it on a rising one, as if typed.
#pragma once

#include <memory>

#include "core/FamilyMember.h"
#include "core/Hotkey.h"

// What both share: the hot key, stored after the component record, its dialog and symbol.
class TBTHotkeyComponent : public TBTFamily {
 public:
  int EditProperties() override;
  void Paint(TCanvas& canvas) override;

  THotkey& Hotkey() { return *hotkey_; }

 protected:
  explicit TBTHotkeyComponent(const TFamilyMember& member);
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;

  std::unique_ptr<THotkey> hotkey_;
};

// One output without a name.
class TBTHotkey_Empfangen final : public TBTHotkeyComponent {
 public:
  TBTHotkey_Empfangen();
  // Leaves the panel's receivers before the hot key goes.
  ~TBTHotkey_Empfangen() override;

  void NameOutputs() override;
};

// "|SND" in.
class TBTHotkey_Senden final : public TBTHotkeyComponent {
 public:
  TBTHotkey_Senden();

  void NameInputs() override;
  // The previous input stays from the last run.
  void SimStart() override {}
  void Calculate() override;

 private:
  bool previousInput_ = false;
};
