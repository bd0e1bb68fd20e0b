// Stand-ins for the dialog and shell services in tests: every request is
// recorded and answered at once from a queue of preset answers. Constructing
// one installs it; destroying it puts back what was installed before.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Shell.h"

class TRecordingDialogs final : public IDialogService {
 public:
  TRecordingDialogs() : scope_(this) {}

  // Answers in the order the dialogs come; a message kind answers the modal result.
  // ShowMessage offers no choice and takes no answer.
  TRecordingDialogs& Answer(int result) {
    answers_.push_back(Result(result));
    return *this;
  }
  // Confirms an input, file or folder dialog with this text or path.
  TRecordingDialogs& AnswerValue(const std::string& value) {
    TDialogAnswer a = Result(mrOk);
    a.Value = value;
    answers_.push_back(a);
    return *this;
  }
  TRecordingDialogs& AnswerColor(TColor color, std::vector<TColor> customColors = {}) {
    TDialogAnswer a = Result(mrOk);
    a.Color = color;
    a.CustomColors = std::move(customColors);
    answers_.push_back(a);
    return *this;
  }
  TRecordingDialogs& AnswerCancel() { return Answer(mrCancel); }

  // Without a preset answer a message takes its default button and any other dialog is cancelled.
  TDialogAnswer Show(const TDialogRequest& request) override {
    Requests.push_back(request);
    if (request.Kind == TDialogKind::ShowMessage) return Result(mrOk);
    if (!answers_.empty()) {
      TDialogAnswer a = answers_.front();
      answers_.pop_front();
      return a;
    }
    switch (request.Kind) {
      case TDialogKind::MessageDlg:
      case TDialogKind::ShowMessage:
      case TDialogKind::MessageBox:
        return Result(ModalResultOf(request.DefaultButton));
      default:
        return Result(mrCancel);
    }
  }

  std::size_t PendingAnswers() const { return answers_.size(); }
  const TDialogRequest& Last() const { return Requests.back(); }

  std::vector<TDialogRequest> Requests;

 private:
  static TDialogAnswer Result(int result) {
    TDialogAnswer a;
    a.Result = result;
    return a;
  }
  std::deque<TDialogAnswer> answers_;
  TDialogServiceScope scope_;
};

class TRecordingShell final : public IShellService {
 public:
  struct Call {
    enum Kind { Open, Start } What;
    std::string Target;  // document/URL, or program path
    std::vector<std::string> Args;
    std::string WorkingDir;
  };

  TRecordingShell() : scope_(this) {}

  bool OpenDocument(const std::string& target) override {
    Calls.push_back({Call::Open, target, {}, {}});
    return Succeed;
  }
  bool StartProgram(const std::string& path, const std::vector<std::string>& args,
                    const std::string& workingDir) override {
    Calls.push_back({Call::Start, path, args, workingDir});
    return Succeed;
  }
  // Recorded as asked, then carried out on this service, so its starts and opens are recorded too.
  void ShellExecute(const TShellExecuteCall& call) override {
    Executes.push_back(call);
    CarryOutShellExecute(*this, call);
  }

  std::vector<Call> Calls;
  std::vector<TShellExecuteCall> Executes;
  bool Succeed = true;

 private:
  TShellServiceScope scope_;
};
