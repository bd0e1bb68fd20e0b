// A key combination that panel elements and hot-key components react to while the circuit
// runs: one key of a fixed list, the modifiers Shift, Alt and Ctrl, and an action index
// into the owner's list of action names. Key codes are Windows virtual-key codes and the
// modifiers the Windows shift-state byte, as project files store them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TReader;
class TWriter;

// Bits of the shift-state byte.
namespace ss {
constexpr std::uint8_t Shift = 1;
constexpr std::uint8_t Alt = 2;
constexpr std::uint8_t Ctrl = 4;
constexpr std::uint8_t Left = 8;     // mouse buttons held
constexpr std::uint8_t Right = 16;
constexpr std::uint8_t Middle = 32;
}  // namespace ss

// The 38 key names: 0 the translated "Kein", 1..10 " < 0 >" .. " < 9 >", 11..36 " < A >" ..
// " < Z >", 37 "<SPC>". Built once, in the language of its first use, and kept.
const std::vector<std::string>& HotkeyKeyList();

// List index of a key code and back; codes and indices outside the list give 0.
int KeyCodeToIndex(int keyCode);
std::uint16_t IndexToKeyCode(int index);

class THotkey {
 public:
  using Event = std::function<void(THotkey* sender)>;

  THotkey();

  bool Pressed = false;
  Event OnKeyDown;
  Event OnKeyUp;
  std::uint16_t KeyCode = 0;  // 0: no key
  std::uint8_t Modifiers = 0;
  int ActionIndex = 0;

  // Fires once when the key goes down with exactly these modifiers and no mouse button;
  // true when it fired.
  bool KeyDown(std::uint16_t keyCode, std::uint8_t shiftState);
  // Releases whatever the modifiers are by then.
  void KeyUp(std::uint16_t keyCode);

  // Key, Shift, Ctrl, Alt, action. Reading keeps the modifier bits other than these three;
  // a stored key code that no 16-bit code holds reads as no key.
  void WriteToStream(TWriter& writer) const;
  void ReadFromStream(TReader& reader);
};
