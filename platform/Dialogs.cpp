#include "platform/Dialogs.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <map>

#include "platform/Modal.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
TColor FromQColor(const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); }

QMessageBox::Icon IconFor(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
  }
  return QMessageBox::NoIcon;
}

QString CaptionFor(const TDialogRequest& r) {
  if (!r.Caption.empty()) return Q(r.Caption);
  switch (r.Type) {
    case mtWarning: return QCoreApplication::translate("MessageDlg", "Warning");
    case mtError: return QCoreApplication::translate("MessageDlg", "Error");
    case mtInformation: return QCoreApplication::translate("MessageDlg", "Information");
    case mtConfirmation: return QCoreApplication::translate("MessageDlg", "Confirm");
    case mtCustom: break;
  }
  return QCoreApplication::applicationName();
}

// Qt supplies the button texts in the user's language.
TDialogAnswer ShowMessageBox(const TDialogRequest& r) {
  QMessageBox box(IconFor(r.Type), CaptionFor(r), Q(r.Text), QMessageBox::NoButton, r.Owner);
  std::map<QAbstractButton*, TMsgDlgBtn> buttons;
  for (TMsgDlgBtn b : r.Buttons.List()) {
    QAbstractButton* button = nullptr;
    switch (b) {
      case mbYes: button = box.addButton(QMessageBox::Yes); break;
      case mbNo: button = box.addButton(QMessageBox::No); break;
      case mbOK: button = box.addButton(QMessageBox::Ok); break;
      case mbCancel: button = box.addButton(QMessageBox::Cancel); break;
      case mbAbort: button = box.addButton(QMessageBox::Abort); break;
      case mbRetry: button = box.addButton(QMessageBox::Retry); break;
      case mbIgnore: button = box.addButton(QMessageBox::Ignore); break;
      case mbAll:
        button = box.addButton(QCoreApplication::translate("MessageDlg", "&All"), QMessageBox::AcceptRole);
        break;
      case mbNoToAll: button = box.addButton(QMessageBox::NoToAll); break;
      case mbYesToAll: button = box.addButton(QMessageBox::YesToAll); break;
      case mbHelp: button = box.addButton(QMessageBox::Help); break;
      case mbClose: button = box.addButton(QMessageBox::Close); break;
    }
    buttons[button] = b;
    if (b == r.DefaultButton) box.setDefaultButton(qobject_cast<QPushButton*>(button));
  }
  if (buttons.empty()) buttons[box.addButton(QMessageBox::Ok)] = mbOK;
  if (r.Buttons.Contains(mbCancel)) {
    for (auto& [button, b] : buttons)
      if (b == mbCancel) box.setEscapeButton(button);
  }
  box.exec();
  TDialogAnswer answer;
  auto it = buttons.find(box.clickedButton());
  answer.Result = it != buttons.end() ? ModalResultOf(it->second) : mrCancel;
  return answer;
}

TDialogAnswer ShowFileDialog(const TDialogRequest& r) {
  const bool save = r.Kind == TDialogKind::SaveFile;
  QFileDialog dialog(r.Owner, Q(r.Caption), Q(r.InitialDir));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save || !r.FileMustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (save && !r.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  QStringList filters;
  for (const auto& f : QtNameFilters(r.Filter)) filters << Q(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    if (r.FilterIndex >= 1 && r.FilterIndex <= filters.size()) dialog.selectNameFilter(filters[r.FilterIndex - 1]);
  }
  if (!r.DefaultExt.empty()) dialog.setDefaultSuffix(Q(r.DefaultExt));
  if (!r.Value.empty()) dialog.selectFile(Q(r.Value));
  TDialogAnswer answer;
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    answer.Value = dialog.selectedFiles().front().toStdString();
    answer.Result = mrOk;
  }
  return answer;
}

// How a dialog ends when it is closed from outside: a message as by its Cancel button,
// or the button that stands for it (a Yes/No question: No; a notice: OK).
TDialogAnswer CancelAnswer(const TDialogRequest& r) {
  TDialogAnswer answer;
  if (r.Kind == TDialogKind::MessageDlg || r.Kind == TDialogKind::ShowMessage || r.Kind == TDialogKind::MessageBox) {
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbAbort, mbClose, mbOK})
      if (r.Buttons.Contains(b)) {
        answer.Result = ModalResultOf(b);
        break;
      }
  }
  return answer;
}

class TQtDialogService final : public IDialogService {
 public:
  TDialogAnswer Show(const TDialogRequest& r) override {
    TModalLoopScope loop;
    TDialogAnswer answer = ShowDialog(r);
    // Whatever the dialog held when it was ended from outside is not taken.
    return ModalDialogsEnded() ? CancelAnswer(r) : answer;
  }

 private:
  static TDialogAnswer ShowDialog(const TDialogRequest& r) {
    TDialogAnswer answer;
    switch (r.Kind) {
      case TDialogKind::MessageDlg:
      case TDialogKind::ShowMessage:
      case TDialogKind::MessageBox:
        return ShowMessageBox(r);
      case TDialogKind::InputQuery: {
        bool ok = false;
        const QString text = QInputDialog::getText(r.Owner, Q(r.Caption), Q(r.Text), QLineEdit::Normal, Q(r.Value), &ok);
        if (ok) {
          answer.Result = mrOk;
          answer.Value = text.toStdString();
        }
        return answer;
      }
      case TDialogKind::OpenFile:
      case TDialogKind::SaveFile:
        return ShowFileDialog(r);
      case TDialogKind::SelectFolder: {
        const QString dir = QFileDialog::getExistingDirectory(r.Owner, Q(r.Caption), Q(r.Value));
        if (!dir.isEmpty()) {
          answer.Result = mrOk;
          answer.Value = dir.toStdString();
        }
        return answer;
      }
      case TDialogKind::ChooseColor: {
        for (int i = 0; i < static_cast<int>(r.CustomColors.size()) && i < QColorDialog::customCount(); ++i)
          QColorDialog::setCustomColor(i, ToQColor(r.CustomColors[i]));
        const QColor c = QColorDialog::getColor(ToQColor(r.Color), r.Owner, Q(r.Caption));
        answer.CustomColors.clear();
        for (int i = 0; i < QColorDialog::customCount(); ++i)
          answer.CustomColors.push_back(FromQColor(QColorDialog::customColor(i)));
        if (c.isValid()) {
          answer.Result = mrOk;
          answer.Color = FromQColor(c);
        }
        return answer;
      }
    }
    return answer;
  }
};

TQtDialogService& QtDialogs() {
  static TQtDialogService service;
  return service;
}

std::atomic<IDialogService*> current{nullptr};

TDialogAnswer Ask(const TDialogRequest& r) {
  if (ModalDialogsEnded()) return CancelAnswer(r);
  return DialogService().Show(r);
}

// For the dialogs that return a text or a path: value changes only when confirmed.
bool AskValue(const TDialogRequest& r, std::string& value, bool emptyIsAnswer) {
  const TDialogAnswer a = Ask(r);
  if (a.Result != mrOk || (a.Value.empty() && !emptyIsAnswer)) return false;
  value = a.Value;
  return true;
}

}  // namespace

std::vector<TMsgDlgBtn> TMsgDlgButtons::List() const {
  std::vector<TMsgDlgBtn> out;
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
  return current.exchange(service);
}

IDialogService& DialogService() {
  IDialogService* s = current.load();
  return s ? *s : QtDialogs();
}

TMsgDlgBtn DefaultButtonFor(TMsgDlgButtons buttons) {
  for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry})
    if (buttons.Contains(b)) return b;
  const auto list = buttons.List();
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
  const std::size_t index = (flags & MB_DEFMASK) >> 8;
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
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns = trim(parts[i + 1]);
    for (auto& c : patterns)
      if (c == ';') c = ' ';
    if (patterns.empty()) continue;
    const std::string name = trim(parts[i]);
    out.push_back((name.empty() ? patterns : name) + " (" + patterns + ")");
  }
  return out;
}
