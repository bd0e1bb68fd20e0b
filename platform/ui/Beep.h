// The system's short warning sound. Tests put a recorder in its place, so a run
// makes no noise and the beeps can be counted.
#pragma once

#include <functional>

void SystemBeep();
// Replaces the sound; an empty hook puts the system's sound back.
void SetBeepHook(std::function<void()> hook);
