// Qt's own texts in the program's language: the buttons of a message box and the
// labels of the file dialog, as a user on a German or French desktop meets them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "platform/ui/QtDialogs.h"
#include "platform/ui/QtLanguage.h"

namespace {

QString Drawn(QString text) { return text.remove(QLatin1Char('&')); }

// Runs `look` on the first modal window of type W once it is up, then closes it
// through `close`; a window that never comes up fails instead of hanging.
template <class W>
void WhenUp(QTimer& timer, std::function<void(W&)> look, std::function<void(W&)> close) {
  auto attempts = std::make_shared<int>(0);
  QObject::connect(&timer, &QTimer::timeout, [&timer, look, close, attempts] {
    if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
      timer.stop();
      look(*w);
      close(*w);
    } else if (++*attempts > 400) {
      ADD_FAILURE() << "no dialog came up";
      QApplication::closeAllWindows();
      timer.stop();
    }
  });
  timer.start(5);
}

struct LanguageRow {
  int Language;
  const char* Yes;
  const char* No;
  const char* Cancel;
  const char* LookIn;
  const char* FileName;
  const char* ErrorCaption;
};

class QtLanguage : public ::testing::TestWithParam<LanguageRow> {
 protected:
  void SetUp() override { ASSERT_TRUE(SetQtLanguage(GetParam().Language)) << "Qt's translations are not installed"; }
  void TearDown() override { ResetQtLanguage(); }
};

TEST_P(QtLanguage, MessageBoxButtonsAndCaption) {
  const LanguageRow row = GetParam();
  TDialogServiceScope qt(&QtDialogService());
  QTimer timer;
  WhenUp<QMessageBox>(
      timer,
      [&](QMessageBox& box) {
        EXPECT_EQ(Drawn(box.button(QMessageBox::Yes)->text()), row.Yes);
        EXPECT_EQ(Drawn(box.button(QMessageBox::No)->text()), row.No);
        EXPECT_EQ(Drawn(box.button(QMessageBox::Cancel)->text()), row.Cancel);
      },
      [](QMessageBox& box) { box.button(QMessageBox::No)->click(); });
  EXPECT_EQ(MessageBox("?", "Korvix", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);

  QTimer errorTimer;
  WhenUp<QMessageBox>(
      errorTimer, [&](QMessageBox& box) { EXPECT_EQ(box.windowTitle(), row.ErrorCaption); },
      [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
  MessageDlg("!", mtError, {mbOK});
}

TEST_P(QtLanguage, FileDialogLabels) {
  const LanguageRow row = GetParam();
  TDialogServiceScope qt(&QtDialogService());
  QTimer timer;
  WhenUp<QFileDialog>(
      timer,
      [&](QFileDialog& dialog) {
        QStringList labels;
        for (const QLabel* l : dialog.findChildren<QLabel*>())
          if (l->isVisible()) labels << Drawn(l->text());
        EXPECT_TRUE(labels.contains(QString::fromUtf8(row.LookIn))) << labels.join('|').toStdString();
        EXPECT_TRUE(labels.contains(QString::fromUtf8(row.FileName))) << labels.join('|').toStdString();
      },
      [](QFileDialog& dialog) { dialog.reject(); });
  TDialogRequest r;
  r.Kind = TDialogKind::OpenFile;
  r.Caption = "Open";
  r.InitialDir = QDir::tempPath().toStdString();
  EXPECT_EQ(DialogService().Show(r).Result, mrCancel);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, QtLanguage,
    ::testing::Values(LanguageRow{0, "Ja", "Nein", "Abbrechen", "Suchen in:", "Dateiname:", "Fehler"},
                      LanguageRow{1, "Yes", "No", "Cancel", "Look in:", "File name:", "Error"},
                      LanguageRow{2, "Oui", "Non", "Annuler", "Voir dans :", "Nom de fichier :", "Erreur"}),
    [](const auto& info) { return std::to_string(info.param.Language); });

}  // namespace
