/*
 * Ties a THotkey object to circuit pins in both directions. The receiver puts its key in the list
 * panel::HotkeyReceivers, and the key's two callbacks set its single output. The sender works the
 * other way: Calculate compares the input with the one before and passes a change to the current
 * front panel as a key-up or key-down. The shared base owns the key, edits it in the dialog and
 * streams it.
 */
#include "components/system/BT_Hotkey.h"

#include <algorithm>

#include "core/PanelServices.h"
#include "core/PropertySink.h"
#include "platform/Graphics.h"

namespace {

constexpr TFamilyMember kReceive = FixedMember(
    Untranslated("HKR"), {"Hotkey empfangen", "Receive Hotkey", "R\u00e9ception\rtouche raccourci"}, 0, 1, 18865, true);
constexpr TFamilyMember kSend =
    FixedMember(Untranslated("HKS"), {"Hotkey senden", "Send Hotkey", "Envoi\rtouche raccourci"}, 1, 0, 18868, true);

}  // namespace

TBTHotkeyComponent::TBTHotkeyComponent(const TFamilyMember& member)
    : TBTFamily(member), hotkey_(std::make_unique<THotkey>()) {}

int TBTHotkeyComponent::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetTypeName());
  dlg.SetHelpContext(HelpContext);
  dlg.Rows().AddHotkey("Hotkey", *hotkey_, nullptr);
  AddOptionRows(dlg.Rows(), Caption, RuntimeEditable);
  return dlg.ShowModal();
}

void TBTHotkeyComponent::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SignText(canvas, (Body.Left + Body.Right) / 2 - 30, (Body.Top + Body.Bottom) / 2 - 34, 40, "Key");
}

void TBTHotkeyComponent::WriteFields(TWriter& writer) { hotkey_->WriteToStream(writer); }
void TBTHotkeyComponent::ReadFields(TReader& reader, std::uint8_t) { hotkey_->ReadFromStream(reader); }

// ---- receive ----

TBTHotkey_Empfangen::TBTHotkey_Empfangen() : TBTHotkeyComponent(kReceive) {
  // Both callbacks capture this, so the key must not fire after its component is gone. The
  // receiver list gets a bare pointer; ownership stays with hotkey_.
  hotkey_->OnKeyDown = [this](THotkey*) { SetOutputBit(0, true); };
  hotkey_->OnKeyUp = [this](THotkey*) { SetOutputBit(0, false); };
  panel::HotkeyReceivers.push_back(hotkey_.get());
}

TBTHotkey_Empfangen::~TBTHotkey_Empfangen() { std::erase(panel::HotkeyReceivers, hotkey_.get()); }

void TBTHotkey_Empfangen::NameOutputs() { NamePins(Outputs, {""}); }

// ---- send ----

TBTHotkey_Senden::TBTHotkey_Senden() : TBTHotkeyComponent(kSend) {}

void TBTHotkey_Senden::NameInputs() { NamePins(Inputs, {"|SND"}); }

void TBTHotkey_Senden::Calculate() {
  const bool input = GetInputBit(0);
  if (input == previousInput_) return;
  // Stored before the window is checked, so a change that comes while there is no front panel is
  // used up and not sent later.
  previousInput_ = input;
  IFrontPanel* window = panel::FrontPanel;
  if (!window) return;
  // Held while the input is low: a falling edge presses, a rising one releases.
  if (input)
    window->SendKeyUp(hotkey_->KeyCode, hotkey_->Modifiers);
  else
    window->SendKeyDown(hotkey_->KeyCode, hotkey_->Modifiers);
}
