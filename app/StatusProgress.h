// The progress of opening and starting a circuit, shown in the main window's
// status line once the work has lasted longer than a moment; the core reports
// it through IProgress.
#pragma once

#include <cstdint>
#include <string>

#include "core/Services.h"

class QStatusBar;

class TStatusProgress final : public IProgress {
 public:
  explicit TStatusProgress(QStatusBar* bar) : FBar(bar) {}
  void Reset() override;
  void SetCaption(const std::string& text) override;
  void SetPosition(int percent) override;
  void Show() override;
  void Close() override;

  // How long work runs before the status line shows it.
  std::uint64_t DelayMs = 400;
  // The text the status line showed last (empty when nothing was shown since the last Reset).
  std::string LastShown;

 private:
  void Refresh(bool now);

  QStatusBar* FBar;
  std::uint64_t FStart = 0;
  std::uint64_t FPainted = 0;
  std::string FCaption;
  int FPercent = 0;
  bool FShowing = false;
  bool FOnScreen = false;
};
