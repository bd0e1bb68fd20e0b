#include "app/StatusProgress.h"

#include <QStatusBar>

#include "platform/Application.h"

namespace {

// The status line is repainted at most this often while the work goes on.
constexpr std::uint64_t kRepaintMs = 100;

}  // namespace

void TStatusProgress::Reset() {
  FStart = InterfaceMilliseconds();
  FPainted = 0;
  FCaption.clear();
  FPercent = 0;
  LastShown.clear();
}

void TStatusProgress::SetCaption(const std::string& text) {
  FCaption = text;
  Refresh(true);
}

void TStatusProgress::SetPosition(int percent) {
  if (percent == FPercent) return;
  FPercent = percent;
  Refresh(false);
}

void TStatusProgress::Show() {
  FShowing = true;
  Refresh(true);
}

void TStatusProgress::Close() {
  if (FOnScreen && FBar) {
    FBar->clearMessage();
    FBar->repaint();
  }
  FShowing = FOnScreen = false;
}

void TStatusProgress::Refresh(bool now) {
  if (!FShowing || !FBar) return;
  const std::uint64_t t = InterfaceMilliseconds();
  if (t - FStart < DelayMs) return;
  if (!now && FOnScreen && t - FPainted < kRepaintMs) return;
  std::string text = FCaption;
  if (!text.empty() && text.back() != ' ') text += ' ';
  text += std::to_string(FPercent) + " %";
  // The work runs without the event loop: the line is painted at once.
  FBar->showMessage(QString::fromStdString(text));
  FBar->repaint();
  FPainted = t;
  FOnScreen = true;
  LastShown = text;
}
