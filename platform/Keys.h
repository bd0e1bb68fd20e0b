// Key events as project files and hot keys see them: Windows virtual-key codes and the
// Windows shift-state byte (Shift 1, Alt 2, Ctrl 4, left/right/middle mouse button 8/16/32).
#pragma once

#include <cstdint>

#include <Qt>

// The virtual-key codes the elements' keyboard handlers compare with.
inline constexpr std::uint16_t kSpace = 0x20, kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24;

// The virtual-key code of a Qt key; 0 for keys without one. Digits, letters and space
// have the same numbers in both. `nativeScanCode` (QKeyEvent::nativeScanCode(), 0 when not
// known) names the key of the digit row whatever character it gives: Shift+1 is "!" to Qt and
// an unshifted French keyboard gives "&", but both are the key "1" with its shift state.
std::uint16_t QtKeyToVirtualKey(int qtKey, std::uint32_t nativeScanCode = 0);
std::uint8_t ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

// Asks the window system to repeat a held key as presses alone, without a release
// before each (X: the keyboard extension's detectable auto-repeat, for this program's
// connection only); true when it does, and then every release is a key let go. Asked
// of the server once per application; false where there is no such server (offscreen,
// Wayland), where the toolkit marks the releases and presses of its repeats itself.
bool KeyRepeatsWithoutRelease();
