// Stand-in for the user at modal dialogs in tests: each dialog that runs through
// ExecModal takes the next scripted step in turn (nested dialogs too); a dialog
// without a step is cancelled. Constructing one installs it; destroying it puts
// back the handler that was there before.
#pragma once

#include <QDialog>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/ui/Modal.h"

class TModalScript {
 public:
  using Step = std::function<int(QDialog& dialog)>;

  TModalScript() {
    previous_ = SetModalHandler([this](QDialog& d) { return Run(d); });
  }
  ~TModalScript() { SetModalHandler(std::move(previous_)); }
  TModalScript(const TModalScript&) = delete;
  TModalScript& operator=(const TModalScript&) = delete;

  TModalScript& Then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
  }
  // A step that only answers.
  TModalScript& Answer(int result) {
    return Then([result](QDialog&) { return result; });
  }

  std::size_t PendingSteps() const { return steps_.size(); }
  // The window titles of the dialogs shown, in the order they came.
  std::vector<std::string> Shown;

 private:
  int Run(QDialog& d) {
    Shown.push_back(d.windowTitle().toStdString());
    if (steps_.empty()) return mrCancel;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    return step(d);
  }
  std::deque<Step> steps_;
  TModalHandler previous_;
};
