/*
 * Plays the system's beep unless a hook is set, which then runs instead of the sound.
 */
#include "platform/ui/Beep.h"

#include <QApplication>

#include <utility>

namespace {

std::function<void()>& BeepHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void SystemBeep() {
  if (const auto& hook = BeepHook()) {
    hook();
    return;
  }
  QApplication::beep();
}

void SetBeepHook(std::function<void()> hook) { BeepHook() = std::move(hook); }
