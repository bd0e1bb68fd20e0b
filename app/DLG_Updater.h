// The update window: looks for the update file on the update server, shows
// its date and size beside the running program's date, and downloads it into
// the program folder with a progress bar and a cancel button. What it
// downloads is never started: the user is told where the file is.
#pragma once

#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/UpdateCheck.h"
#include "core/ui/DLG_Form.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

class TIUpdater final : public TForm {
 public:
  TIUpdater(const std::string& programFile, const TUpdateServer& server, QWidget* parent = nullptr);
  ~TIUpdater() override;

  std::string ProgramFile;
  QDateTime ProgramDate;
  std::string UpdateFileName;
  QDate UpdateDate;
  std::int64_t UpdateSize = 0;
  bool Found = false;
  bool CancelRequested = false;
  TUpdateServer Server;
  // Created at the first listing or download; lives until the window closes.
  std::unique_ptr<IUpdateTransport> FTP;
  // Where the download goes; the program folder unless a test says otherwise.
  std::filesystem::path TargetFolder;

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* L_PrgDatum;
  QLabel* L_UpdateDatum;
  QLabel* L_UpdateSize;
  QLabel* L_Status;
  QPushButton* B_SucheUpdates;
  QPushButton* B_Download;
  QProgressBar* ProgressBar;
  QPushButton* B_DownloadAbbruch;
  QCheckBox* cb_Auto;
  QPushButton* B_Beenden;

  void ApplyLanguage();
  void B_SucheUpdatesClick();
  void B_DownloadClick();
  void B_DownloadAbbruchClick();
  // After every piece of the download: the bar follows and the window stays responsive.
  bool FTPWork(std::int64_t bytes);
  bool UpdateAvailable();
  void FormClose();

  void done(int result) override;

 private:
  bool EnsureConnected();
  // Step of the search: true when the listing names the update file.
  bool RunListing();
  void SetStatus(const std::string& text, QColor color);
  bool downloading_ = false;
  // A close asked for during a download, carried out once the download has ended.
  int pendingClose_ = -1;
};
