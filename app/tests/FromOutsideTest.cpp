// What reaches the program from outside: project names relative to the current
// folder (command line, file dialogs, history), and SIGTERM while a dialog waits
// for an answer. The program itself is started as a user, a terminal or a service
// manager starts it; the dialog cases run it on an X server of their own (Xvfb)
// and find its windows and press keys with xdotool.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>

#include <unistd.h>

#include "TestPaths.h"
#include "components/digital/BT_Gates.h"
#include "components/digital/Digital.h"
#include "testsupport/MissingPeer.h"
#include "testsupport/app/AppFixture.h"

namespace {

using namespace std::chrono_literals;

// ---- names relative to the current folder ----

struct TOutsideName {
  const char* Source;
  // Opens `name` as that source hands it over; empty: the name is the command line.
  std::function<void(TForm1& form, TRecordingDialogs& dialogs, const std::string& name)> Open;
  friend void PrintTo(const TOutsideName& c, std::ostream* os) { *os << c.Source; }
};

class RelativeNames : public AppTest, public ::testing::WithParamInterface<TOutsideName> {};

TEST_P(RelativeNames, OpenAgainstTheFolderCurrentWhenGiven) {
  const auto project = Dir / "Projekte" / "a.prj";
  std::filesystem::create_directories(project.parent_path());
  Make();
  BuildCircuit(*Form->RootSheet);
  ASSERT_TRUE(Form->SaveProjectFile(project.string()));
  for (const char* name : {"Projekte/a.prj", "./Projekte/a.prj", "Projekte/../Projekte/a.prj", "Projekte\\a.prj"}) {
    Form.reset();
    std::filesystem::current_path(Dir.Path());
    if (GetParam().Open) {
      GetParam().Open(Make(), Dialogs, name);
    } else {
      Make({name}).FormShow();
    }
    EXPECT_EQ(globals::ProjectFileName, project.string()) << name;
    EXPECT_EQ(All<TTestCounter>().size(), 1u) << name;
    EXPECT_EQ(Messages(), 0u) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RelativeNames,
    ::testing::Values(TOutsideName{"CommandLine", {}},
                      TOutsideName{"OpenDialog",
                                   [](TForm1& form, TRecordingDialogs& dialogs, const std::string& name) {
                                     dialogs.AnswerValue(name);
                                     form.ffnen2Click();
                                   }},
                      TOutsideName{"History",
                                   [](TForm1& form, TRecordingDialogs&, const std::string& name) {
                                     form.History[0] = name;
                                     form.HistoryClick(1);
                                     // The stored entry stays as it was written.
                                     EXPECT_NE(std::find(form.History.begin(), form.History.end(), name),
                                               form.History.end());
                                   }}),
    [](const auto& info) { return std::string(info.param.Source); });

TEST_F(AppTest, SaveAsTakesARelativeNameAgainstTheCurrentFolder) {
  std::filesystem::create_directories(Dir / "Projekte");
  std::filesystem::current_path(Dir.Path());
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  Dialogs.AnswerValue("Projekte/b.prj");
  ASSERT_TRUE(form.Speichernals1Click());
  EXPECT_EQ(form.FileName, (Dir / "Projekte" / "b.prj").string());
  EXPECT_TRUE(std::filesystem::exists(Dir / "Projekte" / "b.prj"));
}

// ---- the program itself ----

// The program folder is the fixture's folder: the program, its settings, the example.
class ProgramTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    std::filesystem::copy_file(KORVIX_PROGRAM_FILE, Dir / "korvix40");
    std::filesystem::create_directories(Dir / "Beispiele");
    std::filesystem::copy_file(std::filesystem::path(KORVIX_PROGRAM_FILE).parent_path() / "Beispiele" / "Counter.prj",
                               Dir / "Beispiele" / "Counter.prj");
  }

  void TearDown() override {
    // The X server ends by SIGTERM, so it removes its socket and lock file.
    for (QProcess* p : {&Program, &XServer}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (p->waitForFinished(5000)) continue;
      p->kill();
      p->waitForFinished();
    }
    AppTest::TearDown();
  }

  // The program editing a project of one AND gate, saved as the editor saves it:
  // its main window, once the project is open and shown.
  QString EditGateProject() {
    RegisterDigitalClasses(ClassRegistry());
    GateProject = Dir / "gatter.prj";
    TForm1& form = Make();
    Place<TBTAnd>(*form.RootSheet, 400, 400);
    EXPECT_TRUE(form.SaveProjectFile(GateProject.string()));
    form.NewProject();
    Form.reset();
    SavedGateProject = FileBytes(GateProject);
    Start(Dir.Path(), {"gatter.prj"});
    return WaitForMainWindow(GateProject);
  }

  // After a SIGTERM: the project file as it was saved, and the same circuit in the backup.
  void ExpectGateProjectBackedUpAsSaved() {
    EXPECT_TRUE(FileBytes(GateProject) == SavedGateProject);
    EXPECT_TRUE(FileBytes(Dir / "Backup.prj") == SavedGateProject);
  }

  // An X server of the test's own; false when this machine lacks Xvfb or xdotool
  // (scripts/bootstrap installs both). The display number is this test process's
  // own, far from the low numbers desktops and other tools pick: test programs run
  // side by side, and servers that all look for the first free number have been
  // seen sharing one, a test then finding another test's window.
  bool StartXServer() {
    for (const char* tool : {"Xvfb", "xdotool"})
      if (QStandardPaths::findExecutable(tool).isEmpty()) return false;
    static int started = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
      const int number = 1000 + (static_cast<int>(::getpid()) * 37 + (started++) * 7919) % 60000;
      XServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      XServer.start("Xvfb", {":" + QString::number(number), "-displayfd", "1", "-screen", "0", "1280x800x24",
                             "-nolisten", "tcp", "-noreset"});
      QString written;
      WaitFor([&] {
        XServer.waitForReadyRead(20);
        written += QString::fromLatin1(XServer.readAllStandardOutput());
        return written.endsWith('\n') || XServer.state() == QProcess::NotRunning;
      });
      // A server already on that number: this one ends at once, the next number is tried.
      if (XServer.state() != QProcess::Running || written.trimmed() != QString::number(number)) {
        XServer.kill();
        XServer.waitForFinished();
        continue;
      }
      Display = ":" + QString::number(number);
      break;
    }
    EXPECT_FALSE(Display.isEmpty()) << "no X server started";
    if (Display.isEmpty()) return false;
    // The program is started only once the server has taken a client. Without
    // -noreset the server resets when that client leaves, and a program connecting
    // during the reset has been seen failing to start.
    EXPECT_TRUE(WaitFor([&] {
      QProcess probe;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("DISPLAY", Display);
      probe.setProcessEnvironment(env);
      probe.start("xdotool", {"getmouselocation"});
      return (probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) ||
             XServer.state() == QProcess::NotRunning;
    })) << "the X server on " << Display.toStdString() << " takes no clients";
    return true;
  }

  // The program from the current folder `cwd`, on the X server when one runs.
  void Start(const std::filesystem::path& cwd, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (Display.isEmpty()) {
      env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
      env.insert("QT_QPA_PLATFORM", "xcb");
      env.insert("DISPLAY", Display);
      // The main window where a click expects it, not maximised.
      TIniFile ini(Dir / "Settings" / "TAVKOR.INI");
      ini.WriteBool("HAUPTFENSTER", "MAX", false);
      for (auto [key, value] : {std::pair{"X", 0}, {"Y", 0}, {"W", 1000}, {"H", 700}})
        ini.WriteInteger("HAUPTFENSTER", key, value);
      ini.UpdateFile();
    }
    Program.setProcessEnvironment(env);
    Program.setWorkingDirectory(Q(cwd.string()));
    Program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Program.start(Q((Dir / "korvix40").string()), args);
    ASSERT_TRUE(Program.waitForStarted(5000));
  }

  // SIGTERM, as a service manager stops the program: its exit code, or -1 when it
  // did not end by itself within the cap.
  int Terminate() {
    if (Program.state() != QProcess::Running) return -1;
    ::kill(static_cast<pid_t>(Program.processId()), SIGTERM);
    if (!Program.waitForFinished(30000) || Program.exitStatus() != QProcess::NormalExit) return -1;
    return Program.exitCode();
  }

  QString Xdo(const QStringList& args) {
    QProcess xdo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", Display);
    xdo.setProcessEnvironment(env);
    xdo.start("xdotool", args);
    xdo.waitForFinished(5000);
    return QString::fromLatin1(xdo.readAllStandardOutput()).trimmed();
  }

  // The first shown window whose title matches the pattern, once there is one.
  QString WaitForWindow(const QString& titlePattern) {
    QString id;
    WaitFor([&] {
      id = Xdo({"search", "--all", "--onlyvisible", "--pid", QString::number(Program.processId()), "--name", titlePattern})
               .section('\n', 0, 0);
      return !id.isEmpty() || Program.state() == QProcess::NotRunning;
    });
    return id;
  }

  // Once the project is open and shown: the main window, titled with the project's name.
  QString WaitForMainWindow(const std::filesystem::path& project) {
    return WaitForWindow("^Korvix Tavren 4\\.0 - .*" + Q(project.filename().string()));
  }

  QProcess Program;
  QProcess XServer;
  QString Display;
  std::filesystem::path GateProject;
  std::string SavedGateProject;
};

#define START_X_SERVER_OR_SKIP()                                                                                     \
  do {                                                                                                               \
    if (!StartXServer()) SKIP_FOR_MISSING_PEER() << "Xvfb and xdotool are needed (scripts/bootstrap installs them)"; \
  } while (false)

TEST_F(ProgramTest, ProjectNamedRelativeToTheProgramFolderOpensAndRuns) {
  Start(Dir.Path(), {"Beispiele/Counter.prj", "/RUN"});
  // The start writes the backup first.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Dir / "Backup.prj"); }));
  EXPECT_EQ(Terminate(), 0);
  EXPECT_TRUE(std::filesystem::exists(Dir / "Beispiele" / "COUNTER_Default.set"));
}

TEST_F(ProgramTest, SigtermEndsTheErrorMessageOfADamagedProject) {
  START_X_SERVER_OR_SKIP();
  const std::string whole = FileBytes(Dir / "Beispiele" / "Counter.prj");
  const std::string damaged = whole.substr(0, whole.size() / 3);
  WriteBytes(Dir / "Beispiele" / "Counter.prj", damaged);
  Start(Dir.Path(), {"./Beispiele/Counter.prj", "/RUN"});
  ASSERT_FALSE(WaitForWindow("^Korvix$").isEmpty());
  EXPECT_EQ(Terminate(), 0);
  EXPECT_TRUE(FileBytes(Dir / "Beispiele" / "Counter.prj") == damaged);
  // The open failed, so nothing started and no backup replaced the last one.
  EXPECT_FALSE(std::filesystem::exists(Dir / "Backup.prj"));
  EXPECT_FALSE(std::filesystem::exists(Dir / "Beispiele" / "COUNTER_Default.set"));
  EXPECT_TRUE(std::filesystem::exists(Dir / "Settings" / "TAVKOR.INI"));
}

TEST_F(ProgramTest, SigtermCancelsAPropertyDialogAndBacksUpTheCircuitAsItWas) {
  START_X_SERVER_OR_SKIP();
  const QString window = EditGateProject();
  ASSERT_FALSE(window.isEmpty());
  // The project is zoomed to its one component: the middle of the sheet area hits it.
  const QStringList geometry = Xdo({"getwindowgeometry", "--shell", window}).split('\n');
  auto value = [&](const char* key) {
    for (const QString& line : geometry)
      if (line.startsWith(QString(key) + "=")) return line.section('=', 1).toInt();
    return 0;
  };
  const int x = value("X") + 200 + (value("WIDTH") - 200) / 2, y = value("Y") + value("HEIGHT") / 2;
  Xdo({"mousemove", "--sync", QString::number(x), QString::number(y), "click", "--repeat", "2", "1"});
  const QString dialog = WaitForWindow("^AND$");
  ASSERT_FALSE(dialog.isEmpty());
  // A changed input count, not confirmed, must not reach the backup.
  Xdo({"windowfocus", "--sync", dialog, "key", "Down"});
  EXPECT_EQ(Terminate(), 0);
  ExpectGateProjectBackedUpAsSaved();
}

TEST_F(ProgramTest, SigtermAnswersTheSaveQuestionAndBacksUpTheCircuit) {
  START_X_SERVER_OR_SKIP();
  const QString window = EditGateProject();
  ASSERT_FALSE(window.isEmpty());
  // The gate duplicated: "New" asks whether to save the circuit first (right after
  // the project was opened it would not).
  Xdo({"windowfocus", "--sync", window, "key", "ctrl+a", "ctrl+d", "ctrl+n"});
  ASSERT_FALSE(WaitForWindow("^Korvix$").isEmpty());
  EXPECT_EQ(Terminate(), 0);
  // The project stays as saved; the backup holds the circuit as it was, both gates.
  EXPECT_TRUE(FileBytes(GateProject) == SavedGateProject);
  TForm1& form = Make();
  ASSERT_TRUE(form.OpenProjectFile((Dir / "Backup.prj").string()));
  EXPECT_EQ(All<TBTAnd>().size(), 2u);
}

}  // namespace
