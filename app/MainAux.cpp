// The main window's commands around its auxiliary windows: the parts list, the
// configuration tree, the about box and splash window, and the update check.
#include <QApplication>
#include <QCheckBox>
#include <QScrollArea>

#include <algorithm>
#include <cctype>
#include <set>

#include "app/Bibo.h"
#include "app/DLG_Info.h"
#include "app/DLG_Objektliste.h"
#include "app/DLG_SList.h"
#include "app/DLG_Updater.h"
#include "app/DLG_ValueFormat.h"
#include "app/LibraryFile.h"
#include "app/Main.h"
#include "app/PartsList.h"
#include "core/Globals.h"
#include "core/Platine.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "platform/ui/Modal.h"

namespace {

constexpr const char* kUpdateFileName = "Korvix-Tavren40(Update).exe";
constexpr const char* kTitlePicture = "TITEL.BMP";

// The update window as both commands open it: the notification option shown and set.
void PrepareUpdater(TIUpdater& updater, bool notify) {
  updater.cb_Auto->setVisible(true);
  updater.cb_Auto->setChecked(notify);
  updater.UpdateFileName = kUpdateFileName;
}

}  // namespace

void TForm1::CreateAuxWindows() {
  SList = new TSList(this);
  SList->OnFill = [this] { SB_SListClick(); };
  Objektliste = new TObjektliste(this);
  Format_Dlg = new TFormat_Dlg(this);
}

// ---- parts list ----

void TForm1::SB_SListClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  SList->show();
  SList->raise();
  std::vector<std::string> lines{ByLanguage("Stückliste", "Components list", "Liste de composants"), ""};
  if (ShownSheet) BuildPartsList(*ShownSheet, 0, lines);
  SList->SetLines(lines);
  SList->ScrollToTop();
  QApplication::restoreOverrideCursor();
}

void TForm1::BuildPartsList(TPlatine& sheet, int indent, std::vector<std::string>& lines) {
  const bool wasBusy = Bibo->Busy;
  Bibo->Busy = true;
  SB_Bibliothek->hide();
  // Every library file once, even where two groups name the same file.
  std::vector<TPartsListGroup> catalogue;
  std::set<std::string> listed;
  for (int entry = 0; entry < kPaletteGroupCount; ++entry) {
    const std::string file = PaletteGroupTable()[static_cast<std::size_t>(entry)].FileName;
    if (!files::FileExists(files::NativePath(LibraryFolder + file)) || !listed.insert(LowerCase(file)).second) continue;
    Bibo->LoadFile(LibraryFolder + file);
    TPartsListGroup& group = catalogue.emplace_back();
    // The menu's "&&" stands for one ampersand.
    group.Caption = QString::fromStdString(PaletteGroupCaption(entry, globals::LanguageIndex))
                        .replace(QStringLiteral("&&"), QStringLiteral("&"))
                        .toStdString();
    for (const auto& p : Bibo->Prototypes) group.Prototypes.push_back(PartsListPrototypeOf(*p));
  }
  TPartsListOptions options;
  options.Groups = SList->CB_Gruppen->isChecked();
  options.Macros = SList->CB_Makros->isChecked();
  options.Language = globals::LanguageIndex;
  AppendPartsList(lines, sheet, indent, catalogue, options);

  if (indent != 0) return;
  Bibo->Busy = wasBusy;
  SB_Bibliothek->show();
  if (PaletteGroupShown < 0) {
    MakroClick();
  } else if (PaletteGroupShown < kPaletteGroupCount) {
    Bibo->LoadFile(LibraryFolder + PaletteGroupTable()[static_cast<std::size_t>(PaletteGroupShown)].FileName);
  }
}

// ---- configuration tree ----

void TForm1::Bauteileinstellungenbersicht1Click() {
  Objektliste->Clear();
  Objektliste->FillFrom(ShownSheet);
  ExecModal(*Objektliste);
  // The tree points at objects the user may delete next.
  Objektliste->Clear();
}

// ---- about box and splash ----

void TForm1::ShowSplash() {
  auto* splash = new TInfoDlg(this);
  std::string error;
  // Without its picture there is nothing to show, and the start goes on without it.
  if (!splash->LoadTitle(files::ProgramFile(kTitlePicture), error)) {
    delete splash;
    return;
  }
  splash->ShowAsSplash();
  splash->show();
  splash->repaint();
  SplashWindow = splash;
}

void TForm1::CloseSplash() {
  delete SplashWindow;
  SplashWindow = nullptr;
}

void TForm1::InfoClick() {
  TInfoDlg about(this);
  std::string error;
  if (!about.LoadTitle(files::ProgramFile(kTitlePicture), error)) {
    MessageDlg(error, mtError, {mbOK});
    return;
  }
  about.ArrangeAsAbout();
  ExecModal(about);
}

// ---- update check ----

void TForm1::InternetUpdate1Click() {
  if (globals::RuntimeMode) return;
  TIUpdater updater(OwnProgramFile(), UpdateServer, this);
  PrepareUpdater(updater, UpdateCheck);
  ExecModal(updater);
  UpdateCheck = updater.cb_Auto->isChecked();
}

void TForm1::CheckForUpdateAtStart() {
  if (globals::RuntimeMode) return;
  TIUpdater updater(OwnProgramFile(), UpdateServer, this);
  PrepareUpdater(updater, UpdateCheck);
  if (!updater.UpdateAvailable()) return;
  updater.B_SucheUpdatesClick();
  ExecModal(updater);
  UpdateCheck = updater.cb_Auto->isChecked();
}
