/*
 * Builds a TDialogRequest for each kind of dialog and passes it through Ask to the installed
 * IDialogService, or to a fallback that prints the text and cancels. Ask is the one gate: it
 * answers by itself once modal dialogs have ended, and it runs message texts through the
 * localizer. MessageDlg and MessageBox return the answer's modal result, while the input, file and
 * colour dialogs write their choice back only on mrOk. The handler and the localizer are
 * process-wide atomic pointers that are swapped, not owned.
 */
#include "platform/Dialogs.h"

#include <atomic>
#include <cstdio>

#include "platform/ModalState.h"

namespace {

// Without an installed handler nobody can answer: the text is not lost, and
// nothing is overwritten or deleted on a guess.
class THeadlessDialogs final : public IDialogService {
 public:
  TDialogAnswer Show(const TDialogRequest& r) override {
    if (!r.Text.empty()) std::fprintf(stderr, "%s\n", r.Text.c_str());
    // The default answer is mrCancel with an empty value, so AskValue and TColorDialog::Execute
    // leave their caller's data alone.
    return {};
  }
};

std::atomic<IDialogService*> current{nullptr};

std::atomic<TMessageLocalizer> localizer{nullptr};

TDialogAnswer Ask(const TDialogRequest& r) {
  if (ModalDialogsEnded()) return CancelledAnswer(r);
  const bool message =
      r.Kind == TDialogKind::MessageDlg || r.Kind == TDialogKind::ShowMessage || r.Kind == TDialogKind::MessageBox;
  if (const TMessageLocalizer l = localizer.load(); message && l) {
    // The request is const, so the text is replaced in a copy; the caption is passed on as given.
    TDialogRequest localized = r;
    localized.Text = l(r.Text);
    return DialogService().Show(localized);
  }
  return DialogService().Show(r);
}

// For the dialogs that return a text or a path: value changes only when confirmed.
bool AskValue(const TDialogRequest& r, std::string& value, bool emptyIsAnswer) {
  const TDialogAnswer a = Ask(r);
  // An empty value with mrOk counts as no choice for files and folders, but as a valid text for
  // InputQuery.
  if (a.Result != mrOk || (a.Value.empty() && !emptyIsAnswer)) return false;
  value = a.Value;
  return true;
}

}  // namespace

TMessageLocalizer SetMessageLocalizer(TMessageLocalizer l) { return localizer.exchange(l); }

// How a dialog ends when it is closed from outside: a message as by its Cancel button,
// or the button that stands for it (a Yes/No question: No; a notice: OK).
TDialogAnswer CancelledAnswer(const TDialogRequest& r) {
  TDialogAnswer answer;
  if (r.Kind == TDialogKind::MessageDlg || r.Kind == TDialogKind::ShowMessage || r.Kind == TDialogKind::MessageBox) {
    // The first match wins: Yes/No/Cancel gives mrCancel, Abort/Retry/Ignore gives mrAbort. With
    // none of the five present, Retry alone for instance, the mrCancel preset in TDialogAnswer
    // stays.
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbAbort, mbClose, mbOK})
      if (r.Buttons.Contains(b)) {
        answer.Result = ModalResultOf(b);
        break;
      }
  }
  return answer;
}

std::vector<TMsgDlgBtn> TMsgDlgButtons::List() const {
  std::vector<TMsgDlgBtn> out;
  // Relies on mbYes being the first and mbClose the last enumerator, without gaps; a button added
  // after mbClose would be left out.
  for (int b = mbYes; b <= mbClose; ++b)
    if (Contains(static_cast<TMsgDlgBtn>(b))) out.push_back(static_cast<TMsgDlgBtn>(b));
  return out;
}

int ModalResultOf(TMsgDlgBtn button) {
  switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
    case mbClose: return mrClose;
  }
  return mrNone;
}

IDialogService* SetDialogService(IDialogService* service) {
  // The exchange returns the old handler in one step, and TDialogServiceScope later restores it.
  // Only the pointer is kept, so a handler must outlive its installation.
  return current.exchange(service);
}

IDialogService& DialogService() {
  static THeadlessDialogs headless;
  IDialogService* s = current.load();
  return s ? *s : headless;
}

TMsgDlgBtn DefaultButtonFor(TMsgDlgButtons buttons) {
  for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry})
    if (buttons.Contains(b)) return b;
  const auto list = buttons.List();
  // Reached for sets without OK, Yes or Retry: Abort/Ignore gives Abort, the first in enum order,
  // and an empty set gives OK.
  return list.empty() ? mbOK : list.front();
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx) {
  return MessageDlg(text, type, buttons, helpCtx, DefaultButtonFor(buttons));
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx,
               TMsgDlgBtn defaultButton) {
  TDialogRequest r;
  r.Kind = TDialogKind::MessageDlg;
  r.Text = text;
  r.Type = type;
  r.Buttons = buttons.Empty() ? TMsgDlgButtons{mbOK} : buttons;
  // A default button that is not in the set is replaced, so the request always names one it
  // offers.
  r.DefaultButton = r.Buttons.Contains(defaultButton) ? defaultButton : DefaultButtonFor(r.Buttons);
  r.HelpCtx = helpCtx;
  return Ask(r).Result;
}

void ShowMessage(const std::string& text) {
  TDialogRequest r;
  r.Kind = TDialogKind::ShowMessage;
  r.Text = text;
  r.Buttons = {mbOK};
  r.DefaultButton = mbOK;
  Ask(r);
}

TDialogRequest MessageBoxRequest(const std::string& text, const std::string& caption, unsigned flags) {
  TDialogRequest r;
  r.Kind = TDialogKind::MessageBox;
  r.Text = text;
  r.Caption = caption;
  r.Flags = flags;
  // Buttons in the order the box shows them; MB_DEFBUTTONn counts in this order.
  std::vector<TMsgDlgBtn> order;
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: order = {mbOK, mbCancel}; break;
    case MB_ABORTRETRYIGNORE: order = {mbAbort, mbRetry, mbIgnore}; break;
    case MB_YESNOCANCEL: order = {mbYes, mbNo, mbCancel}; break;
    case MB_YESNO: order = {mbYes, mbNo}; break;
    case MB_RETRYCANCEL: order = {mbRetry, mbCancel}; break;
    default: order = {mbOK}; break;
  }
  for (TMsgDlgBtn b : order) r.Buttons << b;
  // For flags 0x124 the type bits 0x4 give Yes and No, 0x100 >> 8 gives index 1, so No is the
  // default, and 0x20 makes it a confirmation.
  const std::size_t index = (flags & MB_DEFMASK) >> 8;
  // An index past the last button, such as MB_DEFBUTTON3 on a Yes/No box, falls back to the first;
  // order is never empty, so order[0] exists.
  r.DefaultButton = order[index < order.size() ? index : 0];
  switch (flags & MB_ICONMASK) {
    case MB_ICONHAND: r.Type = mtError; break;
    case MB_ICONQUESTION: r.Type = mtConfirmation; break;
    case MB_ICONEXCLAMATION: r.Type = mtWarning; break;
    case MB_ICONASTERISK: r.Type = mtInformation; break;
    default: r.Type = mtCustom; break;
  }
  return r;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return MessageBox(nullptr, text, caption, flags);
}

int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags) {
  TDialogRequest r = MessageBoxRequest(text, caption, flags);
  r.Owner = owner;
  return Ask(r).Result;
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  TDialogRequest r;
  r.Kind = TDialogKind::InputQuery;
  r.Caption = caption;
  r.Text = prompt;
  r.Value = value;
  return AskValue(r, value, true);
}

bool SelectDirectory(const std::string& caption, std::string& dir, QWidget* owner) {
  TDialogRequest r;
  r.Kind = TDialogKind::SelectFolder;
  r.Caption = caption;
  r.Value = dir;
  r.Owner = owner;
  return AskValue(r, dir, false);
}

bool TFileDialog::Run(TDialogKind kind) {
  TDialogRequest r;
  r.Kind = kind;
  r.Caption = Title;
  r.Filter = Filter;
  r.FilterIndex = FilterIndex;
  r.InitialDir = InitialDir;
  r.DefaultExt = DefaultExt;
  r.Value = FileName;
  r.OverwritePrompt = OverwritePrompt;
  r.PathMustExist = PathMustExist;
  r.FileMustExist = FileMustExist;
  r.Owner = Owner;
  // Only FileName is written back; the other properties, FilterIndex included, stay as they were
  // set for the next call.
  return AskValue(r, FileName, false);
}

bool TColorDialog::Execute() {
  TDialogRequest r;
  r.Kind = TDialogKind::ChooseColor;
  r.Color = Color;
  r.CustomColors = CustomColors;
  r.Owner = Owner;
  const TDialogAnswer a = Ask(r);
  // The custom colours the user edited are kept even when the choice is cancelled.
  if (!a.CustomColors.empty()) CustomColors = a.CustomColors;
  if (a.Result != mrOk) return false;
  Color = a.Color;
  return true;
}

std::vector<std::string> QtNameFilters(const std::string& filter) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  // start may equal the size: a trailing bar then yields one empty last part. An empty filter
  // yields no parts.
  while (start <= filter.size() && !filter.empty()) {
    const auto bar = filter.find('|', start);
    parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  auto trim = [](std::string s) {
    const auto b = s.find_first_not_of(' ');
    const auto e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  };
  std::vector<std::string> out;
  // Parts pair up as description and patterns; the bound drops a last part that has no partner.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns = trim(parts[i + 1]);
    // Qt accepts blanks between patterns, so "*.bmp;*.jpg" becomes "*.bmp *.jpg".
    for (auto& c : patterns)
      if (c == ';') c = ' ';
    if (patterns.empty()) continue;
    const std::string name = trim(parts[i]);
    const std::string shown = " (" + patterns + ")";
    // A description that already ends in its patterns, "Text (*.txt)", names them once.
    if (name.size() > shown.size()) {
      std::string tail = name.substr(name.size() - shown.size());
      for (auto& c : tail)
        if (c == ';') c = ' ';
      // The comparison minds case: "Text (*.txt)" with "*.txt" stays as it is, while with "*.TXT"
      // it falls through and becomes "Text (*.txt) (*.TXT)".
      if (tail == shown) {
        out.push_back(name.substr(0, name.size() - shown.size()) + shown);
        continue;
      }
    }
    // Without a description the patterns stand in for it: "|*.txt" gives "*.txt (*.txt)".
    out.push_back((name.empty() ? patterns : name) + shown);
  }
  return out;
}
