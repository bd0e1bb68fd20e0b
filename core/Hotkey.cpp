/*
 * Maps key codes to positions in a fixed list of key names and back, and tracks whether a hotkey
 * is currently held. KeyDown latches Pressed and KeyUp clears it, so the repeated key-down events
 * of a held key fire OnKeyDown once. The stream methods share one field order and must change
 * together.
 */
#include "core/Hotkey.h"

#include "core/Translate.h"
#include "platform/ObjectStream.h"

const std::vector<std::string>& HotkeyKeyList() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> l;
    l.reserve(38);
    l.push_back(Translate("Kein"));
    for (char c = '0'; c <= '9'; ++c) l.push_back(std::string(" < ") + c + " >");
    for (char c = 'A'; c <= 'Z'; ++c) l.push_back(std::string(" < ") + c + " >");
    l.push_back("<SPC>");
    return l;
  }();
  return list;
}

int KeyCodeToIndex(int keyCode) {
  if (keyCode == 32) return 37;
  // 'A' (65) gives 11 and 'Z' (90) gives 36, following "Kein" at 0 and the ten digits at 1..10.
  if (keyCode >= 65 && keyCode <= 90) return keyCode - 54;
  if (keyCode >= 48 && keyCode <= 57) return keyCode - 47;
  return 0;
}

std::uint16_t IndexToKeyCode(int index) {
  if (index == 37) return 32;
  if (index >= 11 && index <= 36) return static_cast<std::uint16_t>(index + 54);
  if (index >= 1 && index <= 10) return static_cast<std::uint16_t>(index + 47);
  return 0;
}

THotkey::THotkey() { HotkeyKeyList(); }

bool THotkey::KeyDown(std::uint16_t keyCode, std::uint8_t shiftState) {
  // The whole byte must match, so a held mouse button or an extra modifier never fires.
  if (KeyCode == 0 || Pressed || keyCode != KeyCode || shiftState != Modifiers) return false;
  // Set before the callback, so a handler that leads back into KeyDown does not fire again.
  Pressed = true;
  if (OnKeyDown) OnKeyDown(this);
  return true;
}

void THotkey::KeyUp(std::uint16_t keyCode) {
  if (KeyCode == 0 || !Pressed || keyCode != KeyCode) return;
  Pressed = false;
  if (OnKeyUp) OnKeyUp(this);
}

void THotkey::WriteToStream(TWriter& writer) const {
  writer.WriteInteger(KeyCode);
  writer.WriteBoolean(Modifiers & ss::Shift);
  writer.WriteBoolean(Modifiers & ss::Ctrl);
  writer.WriteBoolean(Modifiers & ss::Alt);
  writer.WriteInteger(ActionIndex);
}

void THotkey::ReadFromStream(TReader& reader) {
  // Held back until the other fields are read; the range check at the end then decides whether it
  // becomes KeyCode.
  const std::int32_t key = reader.ReadInteger();
  auto setBit = [this](std::uint8_t bit, bool on) {
    Modifiers = static_cast<std::uint8_t>(on ? (Modifiers | bit) : (Modifiers & ~bit));
  };
  setBit(ss::Shift, reader.ReadBoolean());
  setBit(ss::Ctrl, reader.ReadBoolean());
  setBit(ss::Alt, reader.ReadBoolean());
  ActionIndex = reader.ReadInteger();
  // Codes outside the key list stay as stored: the file may come from a newer or another writer.
  KeyCode = (key >= 0 && key <= 0xFFFF) ? static_cast<std::uint16_t>(key) : 0;
}
