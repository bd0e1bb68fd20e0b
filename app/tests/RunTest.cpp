// Simulation control: Slow and Fast runs, run-time state files, the start
// that a second start and a close hit while it runs, and SIGTERM.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <csignal>

#include "app/FrontPanelStandIn.h"
#include "app/StatusProgress.h"
#include "core/Services.h"
#include "core/ui/DLG_Default.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/DLG_PinPort.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/Clock.h"
#include "registry/Families.h"
#include "testsupport/app/AppFixture.h"

namespace {

// Runs the event loop until `done`, at most half a minute: a busy machine may take its time.
template <class Fn>
bool PumpUntil(Fn done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 30000) ProcessEvents();
  return done();
}

TEST_F(AppTest, SlowRunWritesItsStatesAtStopAndReadsThemAtTheNextStart) {
  SetSlow();
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  const auto prj = Dir / "zaehler.prj";
  ASSERT_TRUE(form.SaveProjectFile(prj.string()));
  TTestCounter* counter = All<TTestCounter>()[0];

  form.StartSimulation();
  ASSERT_TRUE(globals::SimulationRunning);
  EXPECT_EQ(counter->Starts, 1);
  for (int i = 0; i < 300; ++i) form.SimTimerTimer();
  form.SB_StopClick();
  EXPECT_FALSE(globals::SimulationRunning);
  EXPECT_EQ(counter->Count, 300);

  const auto states = Dir / "ZAEHLER_Default.set";
  ASSERT_TRUE(std::filesystem::exists(states));
  TIniFile ini(states);
  EXPECT_EQ(ini.ReadInteger("MAIN.CNT1", "Count", -1), 300);

  counter->Count = 0;
  form.StartSimulation();
  EXPECT_EQ(counter->Count, 300);
  for (int i = 0; i < 5; ++i) form.SimTimerTimer();
  form.SB_StopClick();
  EXPECT_EQ(counter->Count, 305);
  // The backup was written at each start, under its own name only.
  EXPECT_TRUE(std::filesystem::exists(Dir / "Backup.prj"));
  EXPECT_EQ(globals::ProjectFileName, prj.string());
}

TEST_F(AppTest, OpeningAndStartingShowTheirProgressInTheStatusLineOnlyWhenTheyTakeLong) {
  SetSlow();
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  const auto prj = Dir / "lang.prj";
  ASSERT_TRUE(form.SaveProjectFile(prj.string()));

  ASSERT_TRUE(form.OpenProjectFile(prj.string()));
  EXPECT_EQ(form.Progress->LastShown, "") << "a small project opens before a moment has passed";

  form.Progress->DelayMs = 0;
  ASSERT_TRUE(form.OpenProjectFile(prj.string()));
  EXPECT_THAT(form.Progress->LastShown, ::testing::MatchesRegex("Öffnen\\.\\.\\. [0-9]+ %"));
  EXPECT_TRUE(form.statusBar()->currentMessage().isEmpty()) << "the line is cleared when the work is done";
  form.StartSimulation();
  EXPECT_THAT(form.Progress->LastShown, ::testing::MatchesRegex("Schaltung vorbereiten\\.\\.\\. [0-9]+ %"));
  EXPECT_TRUE(form.statusBar()->currentMessage().isEmpty());
  form.SB_StopClick();
}

TEST_F(AppTest, UnsavedProjectKeepsItsStatesInTheProgramFolder) {
  SetSlow();
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  form.StartSimulation();
  for (int i = 0; i < 3; ++i) form.SimTimerTimer();
  form.SB_StopClick();
  TIniFile ini(Dir / "UNSAVED_Default.set");
  EXPECT_EQ(ini.ReadInteger("MAIN.CNT1", "Count", -1), 3);
  EXPECT_EQ(form.RuntimeStateFile("/x/y/Anlage.prj"), std::filesystem::path("/x/y/ANLAGE_Default.set"));
}

TEST_F(AppTest, FastRunComputesInsideTheStartUntilStopped) {
  TForm1& form = Make();
  ASSERT_TRUE(globals::FastMode);
  BuildCircuit(*form.RootSheet);
  TTestCounter* counter = All<TTestCounter>()[0];
  // Stop once the loop has let the events run a few times.
  constexpr int kCycles = 3 * TForm1::kFastLoopCyclesPerEventPump;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, &form, [&form, counter] {
    if (counter->Count > kCycles) form.SB_StopClick();
  });
  poll.start();
  form.StartSimulation();
  poll.stop();
  EXPECT_FALSE(globals::SimulationRunning);
  EXPECT_GT(counter->Count, kCycles);
  TIniFile ini(Dir / "UNSAVED_Default.set");
  EXPECT_EQ(ini.ReadInteger("MAIN.CNT1", "Count", -1), counter->Count);
  EXPECT_EQ(form.Status->text().toStdString(), "---");
}

TEST_F(AppTest, CycleRateIsShownOncePerSecondOfTicks) {
  SetSlow();
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  form.StartSimulation();
  form.RootSheet->CycleCount = 12345;
  for (int i = 0; i < 20; ++i) form.LMDHiTimer1Timer();
  EXPECT_EQ(globals::CyclesPerSecond, 12345);
  EXPECT_EQ(form.RootSheet->CycleCount, 0);
  EXPECT_NE(form.Status->text().toStdString().find(" kHz"), std::string::npos);
  form.SB_StopClick();
}

TEST_F(AppTest, SwitchingToSlowEndsTheFastLoop) {
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  TTestCounter* counter = All<TTestCounter>()[0];
  // Switched once the loop runs, as a user would.
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, &form, [&form, &poll, counter] {
    if (counter->Count == 0) return;
    poll.stop();
    form.cbSpeedChange(1);
  });
  poll.start();
  form.StartSimulation();
  EXPECT_TRUE(globals::SimulationRunning);
  EXPECT_FALSE(globals::FastMode);
  EXPECT_TRUE(form.SimTimer.Enabled());
  TIniFile speed(Dir / "Settings" / "SPEED.INI");
  EXPECT_FALSE(speed.ReadBool("Speed", "Fast", true));
  form.SB_StopClick();
}

TEST_F(AppTest, PanelDialogsPauseTheTimersAndKeepTheRun) {
  SetSlow();
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  TTestCounter* counter = All<TTestCounter>()[0];
  form.StartSimulation();
  bool timersOff = false;
  form.HardwareDialogHook = [&](const std::filesystem::path&) {
    timersOff = !form.SimTimer.Enabled() && !form.LMDHiTimer1.Enabled();
    return false;
  };
  form.PanelHardwareDialog();
  EXPECT_TRUE(timersOff);
  EXPECT_TRUE(form.SimTimer.Enabled());
  EXPECT_EQ(counter->Starts, 2);
  form.SimTimerTimer();
  EXPECT_EQ(counter->Count, 1);
  form.SB_StopClick();
}

// Many components, so the start lets the queue run many times.
TEST_F(AppTest, SecondStartAndCloseDuringAStartWaitForIt) {
  SetSlow();
  TForm1& form = Make();
  form.RootSheet->BeginUpdate();
  for (int i = 0; i < 2000; ++i) Place<TTestCounter>(*form.RootSheet, 300 + (i % 50) * 300, 300 + (i / 50) * 300);
  form.RootSheet->EndUpdate();
  form.show();
  PumpUntil([&] { return form.ShowDone; });
  bool closedDuringStart = false;
  bool startedDuringStart = false;
  PostToMainThread([&form, &startedDuringStart] {
    startedDuringStart = form.Starting;
    form.PanelStartRequest();
  });
  PostToMainThread([&form] { form.StartSimulation(); });
  PostToMainThread([&form, &closedDuringStart] {
    form.close();
    closedDuringStart = form.ShutDown;
  });
  form.StartSimulation();
  EXPECT_TRUE(startedDuringStart);
  EXPECT_FALSE(closedDuringStart);
  EXPECT_FALSE(form.ShutDown);
  for (TTestCounter* c : All<TTestCounter>()) ASSERT_EQ(c->Starts, 1);
  // The deferred close stops the run, then closes a second later without asking.
  Dialogs.Answer(mrNo);
  ASSERT_TRUE(PumpUntil([&] { return form.ShutDown; }));
  EXPECT_FALSE(globals::SimulationRunning);
}

TEST_F(AppTest, StopDuringTheStartEndsTheRunOnceTheStartIsDone) {
  TForm1& form = Make();
  ASSERT_TRUE(globals::FastMode);
  BuildCircuit(*form.RootSheet);
  bool stoppedDuringStart = false;
  // Runs inside the start's own event pump, before anything is running.
  PostToMainThread([&form, &stoppedDuringStart] {
    stoppedDuringStart = form.Starting;
    form.SB_StopClick();
  });
  form.StartSimulation();  // would never return if the stop were lost
  EXPECT_TRUE(stoppedDuringStart);
  EXPECT_FALSE(globals::SimulationRunning);
  EXPECT_EQ(form.Status->text().toStdString(), "---");
}

TEST_F(AppTest, SigtermStopsWritesStatesAndBacksUpWithoutAsking) {
  SetSlow();
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  form.show();
  PumpUntil([&] { return form.ShowDone; });
  ASSERT_TRUE(InstallTerminationHandler([&form] { form.Terminate(); }));
  form.StartSimulation();
  for (int i = 0; i < 7; ++i) form.SimTimerTimer();
  std::filesystem::remove(Dir / "Backup.prj");
  const std::size_t before = Dialogs.Requests.size();
  std::raise(SIGTERM);
  const bool closed = PumpUntil([&] { return form.ShutDown; });
  RemoveTerminationHandler();
  ASSERT_TRUE(closed);
  EXPECT_EQ(Dialogs.Requests.size(), before);
  TIniFile ini(Dir / "UNSAVED_Default.set");
  EXPECT_GE(ini.ReadInteger("MAIN.CNT1", "Count", -1), 7);
  ASSERT_TRUE(std::filesystem::exists(Dir / "Backup.prj"));
  // The backup holds the circuit.
  Form.reset();
  TForm1& again = Make();
  ASSERT_TRUE(again.OpenProjectFile((Dir / "Backup.prj").string()));
  EXPECT_EQ(All<TTestCounter>().size(), 1u);
  EXPECT_EQ(All<TTestAnd>().size(), 1u);
}

}  // namespace

namespace {

// A run changes nothing the project file holds: saved again after a stop, the file is the same.
TEST_F(AppTest, ARunLeavesTheProjectFileAsItWas) {
  SetSlow();
  TForm1& form = Make();
  BuildCircuit(*form.RootSheet);
  auto& panel = dynamic_cast<TFrontPanelStandIn&>(*form.FrontPanel);
  panel.PublishMode = 1;
  panel.WebRefresh = 9;
  const auto prj = Dir / "web.prj";
  ASSERT_TRUE(form.SaveProjectFile(prj.string()));
  const std::string before = FileBytes(prj);
  form.StartSimulation();
  for (int i = 0; i < 3; ++i) form.SimTimerTimer();
  form.SB_StopClick();
  EXPECT_EQ(panel.PublishMode, 1);
  ASSERT_TRUE(form.Speichern1Click());
  EXPECT_TRUE(FileBytes(prj) == before);
}

// A driver that waits in its first step; a second one acts from inside that wait.
class TWaitingDriver : public TIOInterface {
 public:
  TWaitingDriver() {
    auto out = std::make_unique<TDOutPort>();
    out->SetIsInput(false);
    Ports.push_back(std::move(out));
    RebuildPinList();
  }
  void MachEsJetzt() override {
    if (InDelay) return;
    ++Steps;
    if (StepHook) StepHook(*this);
  }
  int Steps = 0;
  std::function<void(TWaitingDriver&)> StepHook;
};

class DriverWaitTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallComponentFamilies();
    ClassRegistry().RegisterClass<TWaitingDriver>("TWaitingDriver");
  }
  TWaitingDriver& AddDriver(TPlatine& sheet) {
    std::unique_ptr<TIOBauteil> host = hardware::Classes->WrapDriver(ClassRegistry().CreateObject("TWaitingDriver"));
    auto& driver = static_cast<TWaitingDriver&>(*static_cast<TBTHardware&>(*host).Driver);
    sheet.Add(std::move(host));
    return driver;
  }
};

TEST_F(DriverWaitTest, PinsDialogLivesFromStartToEnd) {
  ASSERT_EQ(PinPortDlg(), nullptr);
  Make();
  EXPECT_NE(PinPortDlg(), nullptr);
  EXPECT_TRUE(TDefault_Dlg::PinPortDialog);
  Form.reset();
  EXPECT_EQ(PinPortDlg(), nullptr);
  EXPECT_FALSE(TDefault_Dlg::PinPortDialog);
}

// Stop, close, delete and the hardware settings' OK all arrive while a driver
// waits; each is carried out once the cycle that holds the wait is over.
TEST_F(DriverWaitTest, CommandsDuringAWaitRunAfterTheOuterCycle) {
  SetSlow();
  TVirtualClockScope clock(1'000'000);
  TForm1& form = Make();
  TWaitingDriver& waiter = AddDriver(*form.RootSheet);
  TWaitingDriver& actor = AddDriver(*form.RootSheet);
  Place<TTestCounter>(*form.RootSheet, 2000, 400);
  form.RootSheet->SetAllSelected(false);
  form.show();
  PumpUntil([&] { return form.ShowDone; });
  form.StartSimulation();
  ASSERT_TRUE(globals::SimulationRunning);

  bool waitEnded = false;
  std::size_t objectsInWait = 0, objectsAfter = 0, countersAfter = 1;
  bool runningAfter = true, shutDownAfter = true;
  waiter.StepHook = [&](TWaitingDriver& d) {
    if (d.Steps != 1) return;
    d.Delay(10);
    waitEnded = true;
  };
  // The close may free both drivers before SimTimerTimer returns: what the test
  // reads afterwards is kept here, never read from a driver.
  int actorSteps = 0;
  actor.StepHook = [&](TWaitingDriver& d) {
    actorSteps = d.Steps;
    if (d.Steps != 2 || !waiter.InDelay) return;
    for (TTestCounter* c : All<TTestCounter>()) c->SetSelected(true);
    objectsInWait = form.RootSheet->Objects.size();
    form.DeleteSelection();
    form.SB_StopClick();
    form.close();
    EXPECT_EQ(form.RootSheet->Objects.size(), objectsInWait);
    EXPECT_TRUE(globals::SimulationRunning);
    EXPECT_FALSE(form.ShutDown);
    // Queued last: sees what the commands before it did.
    services::WhenNoDriverWaits([&] {
      objectsAfter = form.RootSheet->Objects.size();
      countersAfter = All<TTestCounter>().size();
      runningAfter = globals::SimulationRunning;
      shutDownAfter = form.ShutDown;
    });
  };
  Dialogs.Answer(mrNo);  // the close asks whether to save the changed circuit
  form.SimTimerTimer();
  EXPECT_TRUE(waitEnded);
  EXPECT_GT(actorSteps, 2);
  EXPECT_EQ(countersAfter, 0u);
  EXPECT_LT(objectsAfter, objectsInWait);
  EXPECT_FALSE(runningAfter);
  // The close comes back from the event loop and ends the program.
  EXPECT_FALSE(shutDownAfter);
  EXPECT_TRUE(PumpUntil([&] { return form.ShutDown; }));
}

}  // namespace
