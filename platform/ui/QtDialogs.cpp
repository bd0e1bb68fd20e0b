#include "platform/ui/QtDialogs.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>
#include <map>
#include <system_error>

#include "platform/Files.h"
#include "platform/QtText.h"
#include "platform/ui/Modal.h"
#include "platform/ui/QtLanguage.h"

namespace {

QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A title bar has one line: the line breaks in names such as a driver's ("maker" CR
// "product") become blanks there, where a window manager would draw them as boxes.
QString TitleOf(const std::string& caption) {
  QString title = Q(caption);
  title.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  title.replace(QLatin1Char('\r'), QLatin1Char(' '));
  title.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return title;
}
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
  if (!r.Caption.empty()) return TitleOf(r.Caption);
  switch (r.Type) {
    case mtWarning: return Q(QtLanguageText("Warnung", "Warning", "Avertissement"));
    case mtError: return Q(QtLanguageText("Fehler", "Error", "Erreur"));
    case mtInformation: return Q(QtLanguageText("Information", "Information", "Information"));
    case mtConfirmation: return Q(QtLanguageText("Bestätigen", "Confirm", "Confirmer"));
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
      case mbAll: button = box.addButton(Q(QtLanguageText("&Alle", "&All", "&Tous")), QMessageBox::AcceptRole); break;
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

// Qt's file list writes sizes and dates in the desktop's locale; these take the
// locale of the program's language (Qt's default, SetQtLanguage), as the types do.
class TLanguageFileList final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid()) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == kSize && !files->isDir(source)) return QLocale().formattedDataSize(files->size(source));
    if (index.column() == kDate) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    return QIdentityProxyModel::data(index, role);
  }

 private:
  // The columns of QFileSystemModel.
  static constexpr int kSize = 1;
  static constexpr int kDate = 3;
};

void ListInTheLanguage(QFileDialog& dialog) { dialog.setProxyModel(new TLanguageFileList(&dialog)); }

TDialogAnswer ShowFileDialog(const TDialogRequest& r) {
  const bool save = r.Kind == TDialogKind::SaveFile;
  QFileDialog dialog(r.Owner, TitleOf(r.Caption), Q(r.InitialDir));
  ListInTheLanguage(dialog);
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
  if (!r.Value.empty()) {
    // The dialog would take a proposed name in a folder that is not there as a name
    // inside the folder it shows, and an accept would join the two: it opens the
    // nearest folder that is there and proposes the bare name. A relative name counts
    // from the folder the dialog opens in; folders are spelt as the disk spells them.
    const QString named = dialog.directory().absoluteFilePath(Q(files::NativePath(r.Value).string()));
    const std::filesystem::path proposed = files::ResolvePath(std::filesystem::path(named.toStdString()));
    dialog.setDirectory(Q(files::NearestFolder(proposed.parent_path()).string()));
    dialog.selectFile(Q(proposed.filename().string()));
  }
  // Room for the size, type and date columns of the list, in German and French too.
  dialog.resize(dialog.sizeHint().expandedTo(QSize(800, 480)));
  TDialogAnswer answer;
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    answer.Value = dialog.selectedFiles().front().toStdString();
    answer.Result = mrOk;
  }
  return answer;
}

class TQtDialogService final : public IDialogService {
 public:
  TDialogAnswer Show(const TDialogRequest& r) override {
    InstallModalWindowCloser();
    TModalLoopScope loop;
    TDialogAnswer answer = ShowDialog(r);
    // Whatever the dialog held when it was ended from outside is not taken.
    return ModalDialogsEnded() ? CancelledAnswer(r) : answer;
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
        const QString text =
            QInputDialog::getText(r.Owner, TitleOf(r.Caption), Q(r.Text), QLineEdit::Normal, Q(r.Value), &ok);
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
        QFileDialog dialog(r.Owner, TitleOf(r.Caption), Q(r.Value));
        ListInTheLanguage(dialog);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
          answer.Result = mrOk;
          answer.Value = dialog.selectedFiles().front().toStdString();
        }
        return answer;
      }
      case TDialogKind::ChooseColor: {
        for (int i = 0; i < static_cast<int>(r.CustomColors.size()) && i < QColorDialog::customCount(); ++i)
          QColorDialog::setCustomColor(i, ToQColor(r.CustomColors[i]));
        const QColor c = QColorDialog::getColor(ToQColor(r.Color), r.Owner, TitleOf(r.Caption));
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

}  // namespace

IDialogService& QtDialogService() {
  static TQtDialogService service;
  return service;
}
