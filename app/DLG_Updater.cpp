/*
 * Searches a server listing for the update file, compares its date with that of the program file
 * and downloads it on request. A search leaves its result in Found, UpdateDate and UpdateSize; the
 * last of these later scales the progress bar. Search and download share one transport, which
 * EnsureConnected creates and connects when needed. The download runs inside its click handler:
 * FTPWork processes events after each piece, so cancel and close requests arrive while it is still
 * running and are passed on through CancelRequested and pendingClose_.
 */
#include "app/DLG_Updater.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <ctime>
#include <utility>

#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Locale.h"
#include "platform/QtText.h"

namespace {

const QColor kLightGreen(179, 255, 179);
const QColor kLightRed(255, 128, 128);

std::string ShortDate(const QDate& date) {
  std::tm tm{};
  tm.tm_year = date.year() - 1900;
  tm.tm_mon = date.month() - 1;
  tm.tm_mday = date.day();
  // Qt counts Monday as 1 to Sunday as 7, while tm counts Sunday as 0: the remainder turns 7 into
  // 0 and leaves the other days as they are. Years count from 1900, and months and days of the
  // year from 0.
  tm.tm_wday = date.dayOfWeek() % 7;
  tm.tm_yday = date.dayOfYear() - 1;
  return userlocale::FormatTime(userlocale::ShortDateFormat(), tm);
}

QLabel* ValueLabel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, Qt::white);
  l->setPalette(p);
  return l;
}

QPushButton* Button(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

TIUpdater::TIUpdater(const std::string& programFile, const TUpdateServer& server, QWidget* parent)
    : TForm(parent), ProgramFile(programFile), Server(server), TargetFolder(globals::ProgramDir) {
  setObjectName(QStringLiteral("IUpdater"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  // The file's modification time stands for the age of the program; UpdateAvailable compares it
  // including the time of day, although the label shows the date alone.
  ProgramDate = QFileInfo(Q(ProgramFile)).lastModified();

  auto* layout = new QVBoxLayout(this);
  auto* panel = new QWidget(this);
  panel->setAutoFillBackground(true);
  QPalette black = panel->palette();
  black.setColor(QPalette::Window, Qt::black);
  panel->setPalette(black);
  auto* grid = new QGridLayout(panel);
  Label2 = ValueLabel(panel, "Label2");
  L_PrgDatum = ValueLabel(panel, "L_PrgDatum");
  Label3 = ValueLabel(panel, "Label3");
  L_UpdateDatum = ValueLabel(panel, "L_UpdateDatum");
  Label1 = ValueLabel(panel, "Label1");
  L_UpdateSize = ValueLabel(panel, "L_UpdateSize");
  L_Status = ValueLabel(panel, "L_Status");
  L_Status->setAlignment(Qt::AlignCenter);
  grid->addWidget(Label2, 0, 0);
  grid->addWidget(L_PrgDatum, 0, 1);
  grid->addWidget(Label3, 1, 0);
  grid->addWidget(L_UpdateDatum, 1, 1);
  grid->addWidget(Label1, 2, 0);
  grid->addWidget(L_UpdateSize, 2, 1);
  grid->addWidget(L_Status, 3, 0, 1, 2);
  layout->addWidget(panel);
  B_SucheUpdates = Button(this, "B_SucheUpdates");
  B_Download = Button(this, "B_Download");
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setTextVisible(false);
  B_DownloadAbbruch = Button(this, "B_DownloadAbbruch");
  cb_Auto = new QCheckBox(this);
  cb_Auto->setObjectName("cb_Auto");
  B_Beenden = Button(this, "B_Beenden");
  for (QWidget* w : {static_cast<QWidget*>(B_SucheUpdates), static_cast<QWidget*>(B_Download),
                     static_cast<QWidget*>(ProgressBar), static_cast<QWidget*>(B_DownloadAbbruch),
                     static_cast<QWidget*>(cb_Auto), static_cast<QWidget*>(B_Beenden)})
    layout->addWidget(w);
  // Enabled only after a search has found the file, since the download takes the bar's range from
  // the size found there.
  B_Download->setEnabled(false);
  B_DownloadAbbruch->setEnabled(false);
  cb_Auto->hide();
  BindModalResult(B_Beenden, mrCancel);
  connect(B_SucheUpdates, &QPushButton::clicked, this, [this] { B_SucheUpdatesClick(); });
  connect(B_Download, &QPushButton::clicked, this, [this] { B_DownloadClick(); });
  connect(B_DownloadAbbruch, &QPushButton::clicked, this, [this] { B_DownloadAbbruchClick(); });

  ApplyLanguage();
  L_PrgDatum->setText(Q(ShortDate(ProgramDate.date())));
  L_UpdateDatum->setText(QStringLiteral("???"));
  L_UpdateSize->setText(QStringLiteral("???"));
  // A fixed dialog at least 255 wide: the window always takes the size its contents ask
  // for, also after the notification box is shown, and cannot be stretched.
  const QMargins margins = layout->contentsMargins();
  panel->setMinimumWidth(255 - margins.left() - margins.right());
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

TIUpdater::~TIUpdater() { FormClose(); }

void TIUpdater::ApplyLanguage() {
  setWindowTitle(Q(ByLanguage("Internet Update", "Internet Update", "Mise à jour Internet")));
  Label2->setText(Q(ByLanguage("Aktuelle Programmversion vom:", "Current version from:", "Version courante du:")));
  Label3->setText(Q(ByLanguage("Verfügbares Update vom:", "Available update from:", "Version disponible:")));
  Label1->setText(Q(ByLanguage("Dateigrösse:", "Filesize:", "Taille du fichier:")));
  B_SucheUpdates->setText(Q(ByLanguage("&Suche nach verfügbarem Update...", "&Search for update...",
                                       "&Recherche d´une mise à jour...")));
  B_Download->setText(Q(ByLanguage("&Update starten...", "Start &update...", "&Début de la mise à jour...")));
  B_DownloadAbbruch->setText(Q(ByLanguage("&Abbrechen", "C&ancel", "&Annuler")));
  cb_Auto->setText(Q(ByLanguage("Au&tomatisch benachrichtigen", "Au&tomatic notification", "&Information automatique")));
  B_Beenden->setText(Q(ByLanguage("&Beenden", "&Close", "&Fermer")));
}

void TIUpdater::SetStatus(const std::string& text, QColor color) {
  L_Status->setText(Q(text));
  QPalette p = L_Status->palette();
  p.setColor(QPalette::WindowText, color);
  L_Status->setPalette(p);
}

bool TIUpdater::EnsureConnected() {
  if (FTP && FTP->Connected()) return true;
  // This build knows no update server: nothing to connect to, and nothing is reported.
  if (Server.Host.empty()) return false;
  // The transport object outlives a failed attempt; only its session is dropped, and the next call
  // tries Connect again on the same object.
  if (!FTP) FTP = MakeFtpTransport(Server);
  try {
    FTP->Connect();
    return true;
  } catch (const std::exception&) {
    FTP->Disconnect();
    MessageBox(this, ByLanguage("Es kann keine Verbindung zum Server aufgebaut werden.", "Can´t connect to the server.",
                                "Can´t connect to the server."),
               "Update", MB_OK | MB_ICONERROR);
    return false;
  }
}

bool TIUpdater::RunListing() {
  // Cleared first, so that no failure below leaves an earlier result looking current. Without a
  // connection or a listing, lines stays empty and the method returns false. UpdateDate and
  // UpdateSize then keep their old values and mean something only while Found is true.
  Found = false;
  std::vector<std::string> lines;
  if (EnsureConnected()) {
    try {
      lines = FTP->List();
    } catch (const std::exception&) {
      // An unreadable listing is an empty one. The session goes with it: a server that
      // answers after the time-out would otherwise have its late answer read as the
      // answer to the next search's commands, and every later search would find nothing.
      FTP->Disconnect();
    }
  }
  const std::optional<TUpdateListing> entry = FindUpdateInListing(lines, UpdateFileName);
  if (!entry) return false;
  UpdateDate = QDate(entry->Year, entry->Month, entry->Day);
  UpdateSize = entry->Size;
  Found = true;
  return true;
}

void TIUpdater::B_SucheUpdatesClick() {
  B_SucheUpdates->setEnabled(false);
  B_Download->setEnabled(false);
  const bool found = RunListing();
  L_UpdateDatum->setText(found ? Q(ShortDate(UpdateDate)) : QStringLiteral("???"));
  L_UpdateSize->setText(found ? Q(UpdateSizeText(UpdateSize)) : QStringLiteral("???"));
  // Depends on the file being found, not on its being newer: the same or an older version can be
  // downloaded too.
  B_Download->setEnabled(found);
  B_SucheUpdates->setEnabled(true);
  if (!found)
    SetStatus(ByLanguage("- kein Update verfügbar-", "- no update available -", "- no update available -"), kLightGreen);
  else if (UpdateAvailable())
    SetStatus(ByLanguage("Aktualisierung empfohlen!", "Update recommended!", "Mise à jour recommandé!"), kLightRed);
  else
    SetStatus(ByLanguage("+++ aktuell +++", "+++ up-to-date +++", "+++ à jour +++"), kLightGreen);
}

bool TIUpdater::UpdateAvailable() {
  if (!Found) RunListing();
  // The listing's day is compared from its midnight, so an update from the program's own day does
  // not count as newer. With a program file from the 10th at 14:00, an update of the 10th gives
  // false and one of the 11th gives true.
  return Found && UpdateDate.startOfDay() > ProgramDate;
}

bool TIUpdater::FTPWork(std::int64_t bytes) {
  // The limit is applied in 64 bits before the narrowing to int. If more bytes arrive than the
  // listing announced, the bar just stays full.
  ProgressBar->setValue(static_cast<int>(std::min<std::int64_t>(bytes, ProgressBar->maximum())));
  // Lets a click on cancel or a close request be handled here, in the middle of the transfer; the
  // next line then already returns the answer to it.
  ProcessEvents();
  return !CancelRequested;
}

void TIUpdater::B_DownloadClick() {
  // Events are processed during the transfer, so a second call could arrive inside the first one.
  if (downloading_) return;
  CancelRequested = false;
  for (QPushButton* b : {B_SucheUpdates, B_Download, B_Beenden}) b->setEnabled(false);
  B_DownloadAbbruch->setEnabled(true);
  downloading_ = true;
  // Whatever happens, the window ends up usable again, and a close asked for meanwhile happens.
  struct TRestore {
    TIUpdater& w;
    ~TRestore() {
      // Must be reset before done() is called below, which would otherwise only postpone the close
      // again. The exchange also clears the pending result before the close runs; -1 means that no
      // close was asked for.
      w.downloading_ = false;
      w.CancelRequested = false;
      for (QPushButton* b : {w.B_SucheUpdates, w.B_Download, w.B_Beenden}) b->setEnabled(true);
      w.B_DownloadAbbruch->setEnabled(false);
      if (w.pendingClose_ >= 0) w.done(std::exchange(w.pendingClose_, -1));
    }
  } restore{*this};
  if (!EnsureConnected()) return;
  // At least 1, because Qt shows a range of 0 to 0 as a busy bar without progress; at most
  // INT32_MAX, because the bar counts in int. A listed size of 0 gives the range 0 to 1.
  ProgressBar->setRange(0, static_cast<int>(std::clamp<std::int64_t>(UpdateSize, 1, INT32_MAX)));
  ProgressBar->setValue(0);
  const std::filesystem::path target = TargetFolder / UpdateFileName;
  bool complete = false;
  try {
    complete = FTP->Download(UpdateFileName, target, [this](std::int64_t bytes) { return FTPWork(bytes); });
  } catch (const std::exception& e) {
    // Ends the session after an error, so the next search or download starts with a new connection
    // instead of the remains of this one.
    FTP->Disconnect();
    ProgressBar->setValue(0);
    MessageBox(this,
               ByLanguage("Das Update konnte nicht geladen werden:", "The update could not be downloaded:",
                          "La mise à jour n´a pas pu être téléchargée :") +
                   std::string("\r") + e.what(),
               ByLanguage("Update", "Update", "Mise à jour"), MB_OK | MB_ICONERROR);
    return;
  }
  if (!complete) return;
  MessageBox(this,
             ByLanguage("Das Update wurde gespeichert als", "The update was saved as",
                        "La mise à jour a été enregistrée sous") +
                 std::string("\r") + target.string(),
             ByLanguage("Update", "Update", "Mise à jour"), MB_OK | MB_ICONINFORMATION);
}

// Only leaves a request; the transfer learns of it when FTPWork returns false. As the click is
// handled inside FTPWork, after the bar was moved, the bar stays at 0.
void TIUpdater::B_DownloadAbbruchClick() {
  ProgressBar->setValue(0);
  CancelRequested = true;
}

// May run twice, from done() and again from the destructor; the check of the connection makes the
// second call do nothing.
void TIUpdater::FormClose() {
  if (FTP && FTP->Connected()) FTP->Disconnect();
}

void TIUpdater::done(int result) {
  // Closing during a download cancels it first; the close follows when the transfer has stopped.
  if (downloading_) {
    CancelRequested = true;
    // A further close request during the same download replaces the result of the earlier one.
    pendingClose_ = result;
    return;
  }
  FormClose();
  TForm::done(result);
}
