// The update check: reading the update file's listing line, and the window
// against a local FTP server (search, download with progress, cancel, lost
// connection), without a server, and from the main window's commands.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "TestPaths.h"
#include "app/DLG_Updater.h"
#include "app/UpdateCheck.h"
#include "testsupport/app/AppFixture.h"
#include "testsupport/platform/TestModal.h"

namespace {

const std::string kName = "Korvix-Tavren40(Update).exe";

// A listing line as the update server writes it: date, time, the size right-aligned
// from column 25, the name.
std::string Line(const std::string& date, const std::string& size, const std::string& name = kName) {
  std::string line = date + "  10:15AM";
  line.resize(24, ' ');
  const std::string field = std::string(14 - std::min<std::size_t>(14, size.size()), ' ') + size;
  return line + field + " " + name;
}

TEST(UpdateListing, ReadsDateAndSizeOfTheUpdateLine) {
  struct Row {
    std::string line;
    bool found;
    int y, m, d;
    std::int64_t size;
    std::string kb;
  } rows[] = {
      {Line("04-12-12", "2560"), true, 2012, 4, 12, 2560, "2 kB"},  // two and a half: to the even neighbour
      {Line("04-12-12", "1024"), true, 2012, 4, 12, 1024, "1 kB"},
      {Line("12-31-99", "3584"), true, 2099, 12, 31, 3584, "4 kB"},
      {Line("02-29-24", "0"), true, 2024, 2, 29, 0, "0 kB"},
      {Line("01-05-13", "123456789", "korvix-tavren40(update).EXE"), true, 2013, 1, 5, 123456789, "120563 kB"},
      // Other layouts and damaged lines: no update, never an exception.
      {"-rw-r--r--   1 ftp ftp       2560 Apr 12  2012 " + kName, false, 0, 0, 0, 0, ""},
      {"04-12-12 " + kName, false, 0, 0, 0, 0, ""},
      {Line("13-01-12", "2560"), false, 0, 0, 0, 0, ""},
      {Line("02-29-23", "2560"), false, 0, 0, 0, 0, ""},
      {Line("04/12/12", "2560"), false, 0, 0, 0, 0, ""},
      {Line("04-12-12", "<DIR>"), false, 0, 0, 0, 0, ""},
      {Line("04-12-12", "-5"), false, 0, 0, 0, 0, ""},
      {Line("04-12-12", "99999999999999999999"), false, 0, 0, 0, 0, ""},
      {Line("04-12-12", ""), false, 0, 0, 0, 0, ""},
      {Line("04-12-12", "2560", "other.exe"), false, 0, 0, 0, 0, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    const auto got = ParseUpdateListingLine(r.line, kName);
    ASSERT_EQ(got.has_value(), r.found);
    if (!got) continue;
    EXPECT_EQ(got->Year, r.y);
    EXPECT_EQ(got->Month, r.m);
    EXPECT_EQ(got->Day, r.d);
    EXPECT_EQ(got->Size, r.size);
    EXPECT_EQ(UpdateSizeText(got->Size), r.kb);
  }
  // The first line that names the file decides, even when another one would read.
  EXPECT_EQ(FindUpdateInListing({Line("01-01-20", "1", "readme.txt"), Line("03-04-20", "2048")}, kName)->Day, 4);
  EXPECT_FALSE(FindUpdateInListing({"total 1", "drwxr-xr-x 2 ftp ftp 4096 Jan 1 2020 " + kName,
                                    Line("03-04-20", "2048")},
                                   kName));
  EXPECT_FALSE(FindUpdateInListing({}, kName));
}

// A local FTP server with the folder UPDATE holding the update file.
class UpdateServerTest : public AppTest {
 protected:
  static constexpr const char* kUser = "updater-test";
  static constexpr const char* kPassword = "pw-only-for-tests";
  static constexpr std::int64_t kFileSize = 6 * 1024 * 1024 + 512;

  void SetUp() override {
    AppTest::SetUp();
    root_ = Dir / "server";
    std::filesystem::create_directories(root_ / "UPDATE");
    std::filesystem::create_directories(Dir / "download");
    std::string bytes(static_cast<std::size_t>(kFileSize), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) >> 3);
    Content = bytes;
    WriteBytes(root_ / "UPDATE" / kName, bytes);
    WriteBytes(root_ / "UPDATE" / "liesmich.txt", "neu");
    SetServerFileDate(2030);
    server_.setProgram(QStringLiteral(KORVIX_SYSTEM_PYTHON3));
    server_.setArguments(
        QStringList{QStringLiteral(KORVIX_TEST_DATA_DIR "/ftp_update_server.py"), Q(root_.string()), kUser, kPassword} +
        ServerOptions());
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start();
    // A server that cannot start ends at once, so the wide cap costs only a slow machine.
    const int cap = static_cast<int>(std::chrono::milliseconds(kWaitCap).count());
    ASSERT_TRUE(server_.waitForStarted(cap));
    // The port line may come in pieces; what follows it is what the server received.
    while (!server_.canReadLine() && server_.waitForReadyRead(cap)) {
    }
    ASSERT_TRUE(server_.canReadLine()) << "the test FTP server did not start (python3-pyftpdlib missing?)";
    Port = static_cast<std::uint16_t>(server_.readLine().trimmed().toUInt());
    ASSERT_NE(Port, 0);
  }
  void TearDown() override { StopServer(); }

  virtual QStringList ServerOptions() const { return {}; }

  void StopServer() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.closeWriteChannel();
    if (!server_.waitForFinished(3000)) {
      server_.kill();
      server_.waitForFinished(3000);
    }
  }

  // What the server printed after its port, read once it has ended.
  std::string ServerSaidAtTheEnd() {
    StopServer();
    return said_ + server_.readAllStandardOutput().toStdString();
  }

  // Waits, within the wide cap, until the server has printed `text`; what it read stays
  // part of what ServerSaidAtTheEnd returns.
  bool ServerSays(const std::string& text) {
    const int cap = static_cast<int>(std::chrono::milliseconds(kWaitCap).count());
    while (said_.find(text) == std::string::npos && server_.waitForReadyRead(cap))
      said_ += server_.readAllStandardOutput().toStdString();
    return said_.find(text) != std::string::npos;
  }

  void SetServerFileDate(int year) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = 15;
    tm.tm_hour = 12;
    const auto t = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    std::filesystem::last_write_time(root_ / "UPDATE" / kName, std::chrono::file_clock::from_sys(t));
  }

  TUpdateServer Server(const std::string& password = kPassword) const {
    TUpdateServer s;
    s.Host = "127.0.0.1";
    s.Port = Port;
    s.User = kUser;
    s.Password = password;
    s.TimeoutMs = 5000;
    return s;
  }

  std::unique_ptr<TIUpdater> Window(const TUpdateServer& server, int programYear = 2020) {
    auto w = std::make_unique<TIUpdater>((Dir / "korvix40").string(), server);
    w->UpdateFileName = kName;
    w->ProgramDate = QDateTime(QDate(programYear, 1, 1), QTime(12, 0));
    w->TargetFolder = Dir / "download";
    return w;
  }

  static bool Ready(const TIUpdater& w) {
    return w.B_SucheUpdates->isEnabled() && w.B_Download->isEnabled() && w.B_Beenden->isEnabled() &&
           !w.B_DownloadAbbruch->isEnabled();
  }

  std::uint16_t Port = 0;
  std::string Content;

 private:
  std::filesystem::path root_;
  QProcess server_;
  std::string said_;
};

TEST_F(UpdateServerTest, SearchComparesDatesAndReportsWhatItFinds) {
  struct Row {
    std::string password;
    int programYear;
    std::size_t messages;
    std::string status, size;
    bool downloadable;
  } rows[] = {
      {kPassword, 2020, 0, "Aktualisierung empfohlen!", "6144 kB", true},  // 6144.5 kB: to the even neighbour
      {kPassword, 2031, 0, "+++ aktuell +++", "6144 kB", true},
      {"wrong", 2020, 1, "- kein Update verfügbar-", "???", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.status);
    const std::size_t before = Messages();
    auto w = Window(Server(r.password), r.programYear);
    w->B_SucheUpdatesClick();
    EXPECT_EQ(Messages() - before, r.messages);
    if (r.messages) {
      EXPECT_EQ(Dialogs.Last().Text, "Es kann keine Verbindung zum Server aufgebaut werden.");
    }
    EXPECT_EQ(w->L_Status->text().toStdString(), r.status);
    EXPECT_EQ(w->L_UpdateSize->text().toStdString(), r.size);
    EXPECT_EQ(w->L_UpdateDatum->text() == QStringLiteral("???"), !r.downloadable);
    EXPECT_EQ(w->B_Download->isEnabled(), r.downloadable);
    EXPECT_TRUE(w->B_SucheUpdates->isEnabled());
    EXPECT_EQ(w->UpdateAvailable(), r.downloadable && r.programYear < 2030);
  }
}

// What goes over the wire: the log-in, the service's folder, the listing of "*.*" and,
// when the window closes, the goodbye.
TEST_F(UpdateServerTest, SearchSendsTheLogInTheFolderAndThePattern) {
  auto w = Window(Server());
  w->B_SucheUpdatesClick();
  EXPECT_TRUE(w->B_Download->isEnabled());
  w.reset();
  EXPECT_EQ(ServerSaidAtTheEnd(),
            "<< USER updater-test\n<< PASS pw-only-for-tests\n<< TYPE I\n<< CWD UPDATE\n<< EPSV\n<< LIST *.*\n"
            "<< QUIT\n");
}

TEST_F(UpdateServerTest, DownloadsIntoTheProgramFolderAndStartsNothing) {
  TRecordingShell shell;
  // The main window sets the program's folder, here the test's own: without
  // it the folder is whatever an earlier test left, or none, the current one.
  Make();
  auto w = Window(Server());
  w->TargetFolder = globals::ProgramDir;
  w->B_SucheUpdatesClick();
  ASSERT_TRUE(w->B_Download->isEnabled());
  int progressSteps = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!w->B_DownloadAbbruch->isEnabled()) return;
    ++progressSteps;
    EXPECT_FALSE(w->B_SucheUpdates->isEnabled() || w->B_Download->isEnabled() || w->B_Beenden->isEnabled());
  });
  watch.start(0);
  w->B_DownloadClick();
  const auto target = globals::ProgramDir / kName;
  EXPECT_TRUE(FileBytes(target) == Content);
  EXPECT_GT(progressSteps, 0) << "the window answers during the transfer";
  EXPECT_EQ(w->ProgressBar->value(), kFileSize);
  EXPECT_TRUE(Ready(*w));
  ASSERT_EQ(Messages(), 1u);
  EXPECT_NE(Dialogs.Last().Text.find(target.string()), std::string::npos) << Dialogs.Last().Text;
  EXPECT_TRUE(shell.Calls.empty());
}

TEST_F(UpdateServerTest, CancelHalfwayKeepsThePartAndTheWindowUsable) {
  auto w = Window(Server());
  w->B_SucheUpdatesClick();
  // The user's click, as the window's event pumping lets it through.
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (w->B_DownloadAbbruch->isEnabled() && w->ProgressBar->value() >= kFileSize / 2) w->B_DownloadAbbruch->click();
  });
  user.start(0);
  w->B_DownloadClick();
  user.stop();
  const auto part = Dir / "download" / kName;
  ASSERT_TRUE(files::FileExists(part));
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(part));
  EXPECT_GE(size, kFileSize / 2);
  EXPECT_LT(size, kFileSize);
  EXPECT_EQ(Messages(), 0u) << "no question, no message after a cancel";
  EXPECT_EQ(w->ProgressBar->value(), 0);
  EXPECT_FALSE(w->CancelRequested);
  EXPECT_TRUE(Ready(*w));
  // The connection still serves a second, complete download.
  w->B_DownloadClick();
  EXPECT_TRUE(FileBytes(part) == Content);
}

TEST_F(UpdateServerTest, LostConnectionIsReportedAndTheButtonsComeBack) {
  auto w = Window(Server());
  w->B_SucheUpdatesClick();
  ASSERT_TRUE(w->B_Download->isEnabled());
  StopServer();
  w->B_DownloadClick();
  EXPECT_GE(Messages(), 1u);
  EXPECT_EQ(Dialogs.Last().Caption, "Update");
  EXPECT_TRUE(Ready(*w));
}

// A download that cannot be stored says why in the program's language, not in the library's words.
TEST_F(UpdateServerTest, AFailedDownloadSaysWhyInTheProgramsLanguage) {
  Make();
  const int language = globals::LanguageIndex;
  auto w = Window(Server());
  w->TargetFolder = Dir / "gone";
  const std::string target = (Dir / "gone" / kName).string();
  const std::string reasons[] = {
      "Datei \"" + target + "\" kann nicht angelegt werden. Datei oder Ordner nicht gefunden",
      "Cannot create file \"" + target + "\". No such file or directory",
      "Impossible de créer le fichier \"" + target + "\". Fichier ou dossier introuvable"};
  w->B_SucheUpdatesClick();
  ASSERT_TRUE(w->B_Download->isEnabled());
  for (int chosen : {0, 1, 2}) {
    globals::LanguageIndex = chosen;
    const std::size_t before = Messages();
    w->B_DownloadClick();
    ASSERT_EQ(Messages(), before + 1);
    const std::string& text = Dialogs.Last().Text;
    EXPECT_EQ(text.substr(text.find('\r') + 1), reasons[chosen]);
    EXPECT_TRUE(Ready(*w));
  }
  globals::LanguageIndex = language;
}

// The program folder may be shared with another user: a name planted there in place of the
// update file is never written through, and the user is told.
TEST_F(UpdateServerTest, ANamePlantedInPlaceOfTheUpdateFileIsNotWrittenThrough) {
  const auto folder = Dir / "download";
  const auto target = folder / kName;
  const auto elsewhere = Dir / "elsewhere.txt";
  struct Row {
    const char* planted;
    std::function<void()> plant;
  };
  const Row rows[] = {
      {"a link to another file", [&] { std::filesystem::create_symlink(elsewhere, target); }},
      {"a link to no file yet", [&] { std::filesystem::create_symlink(Dir / "nothing-yet", target); }},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0); }},
  };
  auto w = Window(Server());
  w->B_SucheUpdatesClick();
  ASSERT_TRUE(w->B_Download->isEnabled());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.planted);
    WriteBytes(elsewhere, "keep me");
    std::filesystem::remove(target);
    r.plant();
    const std::size_t before = Messages();
    w->B_DownloadClick();
    ASSERT_EQ(Messages(), before + 1);
    EXPECT_NE(Dialogs.Last().Text.find(target.string()), std::string::npos) << Dialogs.Last().Text;
    EXPECT_TRUE(FileBytes(elsewhere) == "keep me") << "the file the link led to was written";
    EXPECT_FALSE(std::filesystem::exists(Dir / "nothing-yet"));
    EXPECT_TRUE(Ready(*w));
  }
  // Once the name is free again the download is stored as ever.
  std::filesystem::remove(target);
  w->B_DownloadClick();
  EXPECT_TRUE(FileBytes(target) == Content);
}

// A server behind an address translation names in its passive reply an address that is not
// its own: the listing and the download still come from the server the user set, and
// nothing goes to the address named.
class UpdateServerNamingAnotherAddressTest : public UpdateServerTest {
 protected:
  QStringList ServerOptions() const override { return {QStringLiteral("--name-another-address")}; }
};

TEST_F(UpdateServerNamingAnotherAddressTest, DataComesFromTheServerTheUserSet) {
  auto w = Window(Server());
  w->B_SucheUpdatesClick();
  EXPECT_EQ(w->L_Status->text().toStdString(), "Aktualisierung empfohlen!");
  EXPECT_EQ(w->L_UpdateSize->text().toStdString(), "6144 kB");
  w->B_Download->click();
  const auto target = Dir / "download" / kName;
  EXPECT_TRUE(files::FileExists(target) && FileBytes(target) == Content);
  EXPECT_TRUE(Ready(*w));
  w.reset();
  const std::string said = ServerSaidAtTheEnd();
  EXPECT_EQ(said.find("ELSEWHERE"), std::string::npos) << said;
}

// A server that answers the listing only after the time-out: that search finds nothing, as
// the user is told. Its late answer must not be read as the answer to what the next search
// asks, so the next search, once the server is itself again, finds the update.
class UpdateServerLateWithTheListingTest : public UpdateServerTest {
 protected:
  static constexpr int kLateMs = 2000;
  QStringList ServerOptions() const override {
    return {QStringLiteral("--late-listing"), QString::number(kLateMs / 1000.0)};
  }
};

TEST_F(UpdateServerLateWithTheListingTest, TheNextSearchFindsTheUpdate) {
  TUpdateServer server = Server();
  server.TimeoutMs = kLateMs / 2;
  auto w = Window(server);
  w->B_SucheUpdatesClick();
  EXPECT_EQ(w->L_Status->text().toStdString(), "- kein Update verfügbar-");
  EXPECT_EQ(Messages(), 0u);
  // The next search goes out only once the server has sent its late answer.
  ASSERT_TRUE(ServerSays("late LIST answered"));
  w->B_SucheUpdatesClick();
  EXPECT_EQ(w->L_Status->text().toStdString(), "Aktualisierung empfohlen!");
  EXPECT_EQ(w->L_UpdateSize->text().toStdString(), "6144 kB");
  ASSERT_TRUE(w->B_Download->isEnabled());
  w->B_Download->click();
  const auto target = Dir / "download" / kName;
  EXPECT_TRUE(files::FileExists(target) && FileBytes(target) == Content);
  EXPECT_TRUE(Ready(*w));
}

TEST_F(UpdateServerTest, MainWindowCommandsUseTheConfiguredServer) {
  TForm1& form = Make();
  // This build has no update server: the check at start finds nothing and shows nothing.
  EXPECT_TRUE(form.UpdateServer.Host.empty());
  form.UpdateCheck = true;
  {
    TModalScript script;
    form.CheckForUpdateAtStart();
    EXPECT_TRUE(script.Shown.empty());
  }
  form.UpdateServer = Server();
  // With a newer file on the server the window comes up with the search done.
  std::string status;
  TModalScript atStart;
  atStart.Then([&](QDialog& d) {
    status = dynamic_cast<TIUpdater&>(d).L_Status->text().toStdString();
    return mrCancel;
  });
  form.CheckForUpdateAtStart();
  EXPECT_EQ(status, "Aktualisierung empfohlen!");

  // The menu command: the notification option follows the check box.
  TModalScript script;
  script.Then([](QDialog& d) {
    auto& w = dynamic_cast<TIUpdater&>(d);
    EXPECT_TRUE(w.cb_Auto->isVisible());
    EXPECT_TRUE(w.cb_Auto->isChecked());
    EXPECT_EQ(w.UpdateFileName, kName);
    w.cb_Auto->setChecked(false);
    return mrCancel;
  });
  form.Action("InternetUpdate1")->trigger();
  EXPECT_EQ(script.Shown, (std::vector<std::string>{"Internet Update"}));
  EXPECT_FALSE(form.UpdateCheck);
}

TEST_F(AppTest, UpdateSearchWithoutServerAnswersNoUpdate) {
  TIUpdater w((Dir / "korvix40").string(), BuiltInUpdateServer());
  w.UpdateFileName = kName;
  w.B_SucheUpdatesClick();
  EXPECT_EQ(w.L_Status->text().toStdString(), "- kein Update verfügbar-");
  EXPECT_FALSE(w.B_Download->isEnabled());
  EXPECT_FALSE(w.FTP);
  EXPECT_EQ(Messages(), 0u);
}

}  // namespace
