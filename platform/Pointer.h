// The mouse pointer of the screen: where it is and putting it somewhere else
// (a knob puts it back where a drag began), hiding it and showing it again. Platforms that let no program move
// the pointer (offscreen, Wayland, a remote frame buffer) leave it where it is.
#pragma once

#include "platform/Types.h"

// Screen coordinates.
TPoint GetCursorPos();
// False where the platform cannot move the pointer; nothing changes then.
bool SetCursorPos(TPoint p);
// Hides the pointer over the whole program until ShowPointer; nothing where there is
// no pointer to hide (offscreen). Calls do not nest: a second hide is no further hide.
void HidePointer();
void ShowPointer();
