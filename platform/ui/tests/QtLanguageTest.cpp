// Qt's own texts in the program's language: the buttons of a message box and the
// labels, types, sizes and dates of the file dialog, as a user on a German or
// French desktop meets them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <utime.h>

#include "platform/Locale.h"
#include "platform/ui/QtDialogs.h"
#include "platform/ui/QtLanguage.h"
#include "testsupport/MissingPeer.h"
#include "testsupport/platform/FileBytes.h"
#include "testsupport/platform/ProcessLocale.h"
#include "testsupport/platform/TempDir.h"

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

// What the file dialog opens in and proposes for a name it is handed, and what an
// accept of that proposal unchanged gives back.
TEST(FileDialogProposal, OpensTheNearestFolderThereAndGivesBackWhatTheNameStandsFor) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(QDir::tempPath().toStdString()) /
                        ("Prüfstand ä " + std::to_string(QCoreApplication::applicationPid()));
  fs::create_directories(root / "Data");
  const struct {
    const char* what;
    std::string value;
    fs::path opens;
    fs::path accepted;
  } rows[] = {
      {"a name in a folder that is there", (root / "Data" / "x.txt").string(), root / "Data", root / "Data" / "x.txt"},
      {"folders that are not there", (root / "gibt/es/nicht/y.txt").string(), root, root / "y.txt"},
      {"a folder spelt otherwise", (root / "DATA" / "SAMPLE.SMP").string(), root / "Data", root / "Data" / "SAMPLE.SMP"},
      {"a relative name, stored with backslashes", "DATA\\BYTES.TXT", root / "Data", root / "Data" / "BYTES.TXT"},
  };
  TDialogServiceScope qt(&QtDialogService());
  for (const auto& row : rows) {
    QTimer timer;
    QString opened;
    WhenUp<QFileDialog>(
        timer, [&](QFileDialog& dialog) { opened = dialog.directory().absolutePath(); },
        [](QFileDialog& dialog) { QMetaObject::invokeMethod(&dialog, "accept"); });
    TDialogRequest r;
    r.Kind = TDialogKind::OpenFile;
    r.Caption = "Open";
    r.InitialDir = root.string();
    r.Value = row.value;
    const TDialogAnswer answer = DialogService().Show(r);
    EXPECT_EQ(opened.toStdString(), row.opens.string()) << row.what;
    EXPECT_EQ(answer.Result, mrOk) << row.what;
    EXPECT_EQ(answer.Value, row.accepted.string()) << row.what;
  }
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, QtLanguage,
    ::testing::Values(LanguageRow{0, "Ja", "Nein", "Abbrechen", "Suchen in:", "Dateiname:", "Fehler"},
                      LanguageRow{1, "Yes", "No", "Cancel", "Look in:", "File name:", "Error"},
                      LanguageRow{2, "Oui", "Non", "Annuler", "Voir dans :", "Nom de fichier :", "Erreur"}),
    [](const auto& info) { return std::to_string(info.param.Language); });

// ---- the file list on another language's desktop ----
// Qt reads the desktop's locale once, at its first use; so each desktop is a test
// program of its own, started with that desktop's variables.

constexpr char kChosenLanguage[] = "KORVIX_CHOSEN_LANGUAGE";

// What the dialog shows in its columns for `name` once its folder is read.
QString ListedRow(QFileDialog& dialog, const QString& name) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view || !view->model()) return QStringLiteral("no list");
  const QAbstractItemModel& list = *view->model();
  const QDeadlineTimer deadline(std::chrono::seconds(5));
  while (!deadline.hasExpired()) {
    QApplication::processEvents();
    for (int row = 0; row < list.rowCount(view->rootIndex()); ++row) {
      auto cell = [&](int column) { return list.index(row, column, view->rootIndex()).data().toString(); };
      // The type comes last, from Qt's thread that reads the folder.
      if (cell(0) == name && !cell(2).isEmpty()) return cell(1) + '|' + cell(2) + '|' + cell(3);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return QStringLiteral("not listed");
}

// Run by DesktopFileList below: prints what the open and the folder dialogs list in
// the language of kChosenLanguage on the desktop the program was started on.
TEST(DesktopFileListChild, DISABLED_Print) {
  const char* chosen = std::getenv(kChosenLanguage);
  ASSERT_NE(chosen, nullptr);
  ASSERT_TRUE(SetQtLanguage(std::atoi(chosen))) << "Qt's translations are not installed";
  TTempDir dir;
  std::filesystem::create_directory(dir / "Messungen");
  WriteBytes(dir / "klein.bin", std::string(20, '\0'));
  WriteBytes(dir / "messwerte.bin", std::string(2000, '\0'));
  const utimbuf stamp{.actime = 0, .modtime = QDateTime(QDate(2021, 3, 4), QTime(5, 6)).toSecsSinceEpoch()};
  for (const char* name : {"Messungen", "klein.bin", "messwerte.bin"})
    ASSERT_EQ(utime((dir / name).c_str(), &stamp), 0);

  TDialogServiceScope qt(&QtDialogService());
  QStringList rows;
  auto list = [&](TDialogKind kind, std::initializer_list<const char*> names) {
    QTimer timer;
    WhenUp<QFileDialog>(
        timer,
        [&](QFileDialog& dialog) {
          for (const char* n : names) rows << ListedRow(dialog, n);
        },
        [](QFileDialog& dialog) { dialog.reject(); });
    TDialogRequest r;
    r.Kind = kind;
    r.Caption = "Open";
    r.InitialDir = dir.Path().string();
    if (kind == TDialogKind::SelectFolder) r.Value = r.InitialDir;
    EXPECT_EQ(DialogService().Show(r).Result, mrCancel);
  };
  list(TDialogKind::OpenFile, {"klein.bin", "messwerte.bin"});
  list(TDialogKind::SelectFolder, {"Messungen"});
  // The page setup measures margins and paper in Qt's default locale's unit.
  const char* units = QLocale().measurementSystem() == QLocale::MetricSystem ? "metric" : "inches";
  ResetQtLanguage();
  std::printf("listed: %s\nunits: %s\nseparator: %s\n", rows.join(" / ").toStdString().c_str(), units,
              userlocale::DecimalSeparator().c_str());
}

// Each listed as size|type|date.
struct DesktopRow {
  const char* Desktop;  // LANG: the language of messages and, but for Formats, of all else
  const char* Formats;  // LC_NUMERIC and LC_TIME
  int Language;
  const char* SmallFile;
  const char* File;
  const char* Folder;
  const char* Units;
  const char* Separator;  // the desktop's, which the program's own numbers keep
  // Made for the child alone (localedef), so that the row runs where the machine lacks it.
  bool PrivateLocale;
  friend void PrintTo(const DesktopRow& r, std::ostream* os) {
    *os << r.Desktop << " formats " << r.Formats << " language " << r.Language;
  }
};

// Compiles the C library's locale `name` (e.g. "de_CH.UTF-8") into `folder`, for
// LOCPATH; false when the machine cannot (no localedef or no locale sources).
bool MakeLocale(const std::string& name, const std::filesystem::path& folder) {
  QProcess localedef;
  localedef.setProcessChannelMode(QProcess::MergedChannels);
  localedef.start(QStringLiteral("localedef"),
                  {QStringLiteral("-i"), QString::fromStdString(name.substr(0, name.find('.'))), QStringLiteral("-f"),
                   QStringLiteral("UTF-8"), QString::fromStdString((folder / name).string())});
  return localedef.waitForFinished(-1) && localedef.exitStatus() == QProcess::NormalExit && localedef.exitCode() == 0;
}

class DesktopFileList : public ::testing::TestWithParam<DesktopRow> {};

// The types and the words of sizes take the chosen language, with the desktop's
// conventions: its unit of measure, its order of day and month, its decimal sign.
// The program's own numbers keep the desktop's decimal separator.
TEST_P(DesktopFileList, TakesTheChosenLanguage) {
  const DesktopRow row = GetParam();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& name : env.keys())
    if (name == QLatin1String("LANGUAGE") || name.startsWith(QLatin1String("LC_"))) env.remove(name);
  env.insert(QStringLiteral("LANG"), QString::fromLatin1(row.Desktop));
  env.insert(QStringLiteral("LC_NUMERIC"), QString::fromLatin1(row.Formats));
  env.insert(QStringLiteral("LC_TIME"), QString::fromLatin1(row.Formats));
  env.insert(QString::fromLatin1(kChosenLanguage), QString::number(row.Language));
  TTempDir locales;
  if (row.PrivateLocale) {
    if (!MakeLocale(row.Desktop, locales.Path()))
      SKIP_FOR_MISSING_PEER() << "localedef cannot make " << row.Desktop << " (the locales package brings its sources)";
    env.insert(QStringLiteral("LOCPATH"), QString::fromStdString(locales.Path().string()));
  }
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
              {QStringLiteral("--gtest_filter=DesktopFileListChild.DISABLED_Print"),
               QStringLiteral("--gtest_also_run_disabled_tests")});
  ASSERT_TRUE(child.waitForFinished(20'000));
  const QString printed = QString::fromUtf8(child.readAll());
  ASSERT_EQ(child.exitCode(), 0) << printed.toStdString();
  const auto field = [&](const QString& key) {
    const qsizetype at = printed.indexOf(key);
    return at < 0 ? QString() : printed.mid(at + key.size()).section(QLatin1Char('\n'), 0, 0);
  };
  EXPECT_EQ(field(QStringLiteral("listed: ")).toStdString(),
            std::string(row.SmallFile) + " / " + row.File + " / " + row.Folder);
  EXPECT_EQ(field(QStringLiteral("units: ")).toStdString(), row.Units);
  if (TProcessLocale formats(row.Formats); row.PrivateLocale || formats.Active()) {
    EXPECT_EQ(field(QStringLiteral("separator: ")).toStdString(), row.Separator);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, DesktopFileList,
    ::testing::Values(
        DesktopRow{"fr_FR.UTF-8", "fr_FR.UTF-8", 0, "20 Bytes|unbekannt|04.03.21 05:06",
                   "1,95 KiB|unbekannt|04.03.21 05:06", "|Verzeichnis|04.03.21 05:06", "metric", ",", false},
        DesktopRow{"de_DE.UTF-8", "de_DE.UTF-8", 2, "20 octets|inconnu|04/03/2021 05:06",
                   "1,95 Kio|inconnu|04/03/2021 05:06", "|Dossier|04/03/2021 05:06", "metric", ",", false},
        // English in Germany and in France (which Qt has no English for): millimetres,
        // day first, decimal comma.
        DesktopRow{"de_DE.UTF-8", "de_DE.UTF-8", 1, "20 bytes|unknown|04/03/2021 05:06",
                   "1,95 KiB|unknown|04/03/2021 05:06", "|Folder|04/03/2021 05:06", "metric", ",", false},
        DesktopRow{"fr_FR.UTF-8", "fr_FR.UTF-8", 1, "20 bytes|unknown|04/03/2021 05:06",
                   "1,95 KiB|unknown|04/03/2021 05:06", "|Folder|04/03/2021 05:06", "metric", ",", false},
        // A server's desktop: C, which counts as English, with German numbers and times.
        DesktopRow{"C.UTF-8", "de_DE.UTF-8", 1, "20 bytes|unknown|04.03.21 05:06", "1,95 KiB|unknown|04.03.21 05:06",
                   "|Folder|04.03.21 05:06", "metric", ",", false},
        // A desktop in the chosen language keeps its regional formats; Swiss German
        // writes a decimal point.
        DesktopRow{"de_CH.UTF-8", "de_CH.UTF-8", 0, "20 Bytes|unbekannt|04.03.21 05:06",
                   "1.95 KiB|unbekannt|04.03.21 05:06", "|Verzeichnis|04.03.21 05:06", "metric", ".", true},
        DesktopRow{"de_CH.UTF-8", "de_CH.UTF-8", 1, "20 bytes|unknown|04/03/2021 05:06",
                   "1.95 KiB|unknown|04/03/2021 05:06", "|Folder|04/03/2021 05:06", "metric", ".", true}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
