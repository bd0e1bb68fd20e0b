/*
 * Turns Qt key, modifier and mouse values into the Windows numbers. The scan code is tested before
 * the Qt key, so the digit row gives its digits under any layout; other keys go through ranges and
 * then a table, and a key found in neither gives 0.
 */
#include "platform/Keys.h"

namespace {
// X keyboard codes of the digit row ("1" .. "9", "0"), as X11 and Wayland report them.
constexpr std::uint32_t kDigitRowFirst = 10;
constexpr std::uint32_t kDigitRowLast = 19;
}  // namespace

std::uint16_t QtKeyToVirtualKey(int qtKey, std::uint32_t nativeScanCode) {
  // The "0" key comes after "9", so it needs its own case: 11 gives '2', 18 gives '9' and 19 gives
  // '0'.
  if (nativeScanCode >= kDigitRowFirst && nativeScanCode <= kDigitRowLast)
    return nativeScanCode == kDigitRowLast ? '0' : static_cast<std::uint16_t>('1' + (nativeScanCode - kDigitRowFirst));
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) ||
      qtKey == Qt::Key_Space)
    return static_cast<std::uint16_t>(qtKey);
  // The function keys are consecutive in both numberings: F5 gives 0x74.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<std::uint16_t>(0x70 + (qtKey - Qt::Key_F1));
  switch (qtKey) {
    case Qt::Key_Backspace: return 0x08;
    // Qt reports Shift+Tab as Backtab, but it is the same key.
    case Qt::Key_Tab: case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Return: case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
  }
}

// The bits add up: Shift and Ctrl with the left button give 1 + 4 + 8 = 13.
std::uint8_t ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  std::uint8_t s = 0;
  if (modifiers & Qt::ShiftModifier) s |= 1;
  if (modifiers & Qt::AltModifier) s |= 2;
  if (modifiers & Qt::ControlModifier) s |= 4;
  if (buttons & Qt::LeftButton) s |= 8;
  if (buttons & Qt::RightButton) s |= 16;
  if (buttons & Qt::MiddleButton) s |= 32;
  return s;
}
