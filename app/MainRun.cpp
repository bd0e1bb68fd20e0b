// Simulation control of the main window: start and stop, the "Fast" loop,
// the 1 ms and 50 ms timers and the run-time state files.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "app/Main.h"
#include "app/MainTexts.h"
#include "app/SheetView.h"
#include "core/Format.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Platine.h"
#include "core/Registration.h"
#include "core/Services.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/FlagScope.h"
#include "platform/IniFiles.h"
#include "platform/PaintPacing.h"

void TForm1::SB_StartClick() { StartRequest = true; }

void TForm1::StartSimulation() {
  // A start request while a start runs (its message pump) is ignored.
  if (Starting || !RootSheet) return;
  if (services::DriverWaiting()) {
    services::WhenNoDriverWaits([this] { StartSimulation(); });
    return;
  }
  PanelWindow().RecordBounds();
  if (ReadIncomplete) {
    statusBar()->showMessage(QString::fromStdString(NoBackupText(globals::LanguageIndex)));
  } else if (!globals::RuntimeMode) {
    // The backup never takes the project's name, and its failure does not stop the start.
    const std::filesystem::path backup = globals::ProgramDir / "Backup.prj";
    const bool saved = WriteProjectBytes(backup, false, false);
    if (saved)
      AddToHistory(backup.string());
    else
      statusBar()->showMessage(QString::fromStdString("Backup.prj: " + LocalizedMessage(StatusMessage)));
  }
  StartRequest = false;
  if (globals::SimulationRunning) return;

  {
    TFlagScope starting(Starting, true);
    Status->setText(QStringLiteral("Start..."));
    Status->repaint();
    if (globals::RuntimeMode) {
      // A compiled program's drivers connect as its hardware settings say.
      TIniFile hardware(files::ProgramFile("Settings\\HARDWARE.INI"));
      int sheetNumber = 1;
      ReadHardwareSettings(*RootSheet, hardware, sheetNumber);
    }
    RootSheet->StartSimulation();
    globals::CyclesPerSecond = 0;
    CurrentDesign->Deselect(-1);
    CurrentDesign->RestoreZOrder();
    PanelRun().SetRunning(true);
    SetEditingEnabled(false);
    SheetView->SetCursorIndex(1);
    RootSheet->CycleCount = 0;
    TickCounter = 0;
    LMDHiTimer1.SetEnabled(true);
    globals::SimulationRunning = true;
    // However fast the circuit runs, its windows paint at the display's rate.
    for (QWidget* window : QApplication::topLevelWidgets()) paintpacing::Pace(window);
    paintpacing::SetActive(true);
    SimTimer.SetEnabled(true);
    RootSheet->RunDisplay = true;
    SheetView->viewport()->update();
    // The window's own settings before it is shown: where it goes is decided once, with
    // the bounds the last run left.
    if (PanelFiles().RememberLastSetting())
      PanelFiles().LoadDefaultSettings(FileName);
    else
      PanelFiles().ResetToDefault();
    PanelWindow().ShowWindow();
    LoadRuntimeStates(FileName);
    CurrentDesign->RefreshTransparentElements();
    if (hardware::Classes) hardware::Classes->CircuitStarted();
    PanelRun().ConnectWebServer();
    if (QAction* start = Action("SB_Start")) start->setChecked(true);
  }
  if (StopDeferred) {
    StopDeferred = false;
    SB_StopClick();
  }
  if (CloseDeferred) {
    // The close that came during the start runs now, from the event loop.
    CloseDeferred = false;
    PostToMainThread([this] { close(); });
  }
  if (cbSpeed->currentIndex() == 0) RunFastLoop();
}

void TForm1::RunFastLoop() {
  // Thousands of cycles pass between two frames of the screen: the displays
  // show what their inputs hold once per frame, as the paced windows paint.
  static paintpacing::TFrameGate shownValues;
  while (globals::SimulationRunning && globals::FastMode && RootSheet) {
    RootSheet->SimulationStep();
    if (RootSheet->CycleCount % kFastLoopCyclesPerEventPump == 0) {
      RootSheet->ShowValuesAtFrames(true);
      shownValues.RunIfOpen([this] { RootSheet->ShowValues(); });
      ProcessEvents();
    }
  }
  if (RootSheet) RootSheet->ShowValuesAtFrames(false);
}

void TForm1::SimTimerTimer() {
  if (SimReentry || !RootSheet || CloseTimer.Enabled()) return;
  TFlagScope reentry(SimReentry, true);
  SimTimer.SetEnabled(false);
  ProcessEventsRounds(100);
  if (globals::SimulationRunning && !globals::FastMode && RootSheet) {
    RootSheet->SimulationStep();
    ProcessEventsRounds(100);
  }
  if (globals::SimulationRunning) SimTimer.SetEnabled(true);
}

void TForm1::LMDHiTimer1Timer() {
  if (!RootSheet || CloseTimer.Enabled() || !globals::SimulationRunning) return;
  if (++TickCounter >= 20) {
    globals::CyclesPerSecond = RootSheet->CycleCount;
    Status->setText(QString::fromStdString(CycleRateText(globals::CyclesPerSecond)));
    Status->repaint();
    TickCounter = 0;
    RootSheet->CycleCount = 0;
  }
  RootSheet->TimerService();
  if (ProbedSignal) {
    std::string text = ProbedSignal->Name + " = ";
    if (text.size() > 13) text.resize(13);
    text += ProbedSignal->IsTextPin() ? ProbedSignal->GetText() : ValueToStr(ProbedSignal->Value);
    HintBoxText = text;
    HintBoxVisible = true;
  } else {
    HintBoxVisible = false;
  }
  UpdateHintBox();
}

void TForm1::SB_StopClick() {
  // A stop that arrives while the start pumps events would find nothing running yet and be
  // lost, leaving the circuit running: it is carried out as soon as the start is done.
  if (Starting) {
    StopDeferred = true;
    return;
  }
  // A driver waiting inside a cycle keeps its device until the outermost cycle is over.
  if (services::DriverWaiting()) {
    services::WhenNoDriverWaits([this] { SB_StopClick(); });
    return;
  }
  SimTimer.SetEnabled(false);
  if (!globals::SimulationRunning || !RootSheet) return;
  LMDHiTimer1.SetEnabled(false);
  globals::SimulationRunning = false;
  paintpacing::SetActive(false);
  // The probed pin may be deleted before the next run reads it.
  ProbedSignal = nullptr;
  HintBoxVisible = false;
  UpdateHintBox();
  if (PanelFiles().RememberLastSetting()) PanelFiles().SaveDefaultSettings(FileName);
  SaveRuntimeStates(FileName);
  PanelRun().SetRunning(false);
  if (!globals::RuntimeMode) SetEditingEnabled(true);
  SheetView->SetCursorIndex(0);
  Status->setText(QStringLiteral("---"));
  SyncToolButtons();
  if (RootSheet->LineStatesOn) RootSheet->ShowLineStates(false);
  RootSheet->StopSimulation();
  if (hardware::Classes) hardware::Classes->CircuitStopped();
  RootSheet->RunDisplay = false;
  SheetView->viewport()->update();
  PanelPages().ShowDesign(CurrentDesign);
  // The window's own mode again: "only at run time" disconnects now; the project keeps its choice.
  PanelRun().SetPublishMode(PanelRun().GetPublishMode());
  if (!PanelFiles().RememberLastSetting()) PanelFiles().ResetToDefault();
  PanelWindow().BringToFront();
  UpdateEditButtons();
  if (QAction* stop = Action("SB_Stop")) stop->setChecked(true);
}

void TForm1::cbSpeedChange(int index) {
  if (cbSpeed->currentIndex() != index) {
    const QSignalBlocker block(cbSpeed);
    cbSpeed->setCurrentIndex(index);
  }
  globals::FastMode = index == 0;
  {
    TIniFile speed(files::ProgramFile("Settings\\SPEED.INI"));
    speed.WriteBool("Speed", "Fast", globals::FastMode);
    try {
      files::ForceDirectories(globals::ProgramDir / "Settings");
      speed.UpdateFile();
    } catch (const std::exception& e) {
      statusBar()->showMessage(QString::fromStdString(LocalizedMessage(e.what())));
    }
  }
  if (globals::FastMode)
    RunFastLoop();
  else
    SimTimer.SetEnabled(globals::SimulationRunning);
}

std::filesystem::path TForm1::RuntimeStateFile(const std::string& projectName) const {
  return RuntimeStateFileName(projectName);
}

void TForm1::SaveRuntimeStates(const std::string& projectName) {
  if (!RootSheet) return;
  try {
    TIniFile ini(RuntimeStateFile(projectName));
    RootSheet->SaveStates(ini);
    ini.UpdateFile();
  } catch (const std::exception& e) {
    statusBar()->showMessage(QString::fromStdString(LocalizedMessage(e.what())));
  }
}

void TForm1::LoadRuntimeStates(const std::string& projectName) {
  if (!RootSheet) return;
  TIniFile ini(RuntimeStateFile(projectName));
  RootSheet->LoadStates(ini, 0);
}

void TForm1::PanelStopRequest() {
  if (!globals::SimulationRunning) return;
  SB_StopClick();
}

void TForm1::PanelStartRequest() {
  if (globals::SimulationRunning) return;
  if (QAction* start = Action("SB_Start")) start->setChecked(true);
  StartSimulation();
}

namespace {

// Around a dialog opened from the running front panel: the components stop
// with their run links kept, both timers pause, and all start again after.
template <class Fn>
void WithComponentsPaused(TForm1& form, Fn&& dialog) {
  const bool running = globals::SimulationRunning && form.RootSheet;
  const bool fast = form.LMDHiTimer1.Enabled(), slow = form.SimTimer.Enabled();
  if (running) {
    form.LMDHiTimer1.SetEnabled(false);
    form.SimTimer.SetEnabled(false);
    form.RootSheet->StopSimulation(true);
  }
  struct TResume {
    TForm1& form;
    bool running, fast, slow;
    ~TResume() {
      if (!running || !form.RootSheet) return;
      form.RootSheet->SimStartAll();
      form.LMDHiTimer1.SetEnabled(fast && globals::SimulationRunning);
      form.SimTimer.SetEnabled(slow && globals::SimulationRunning);
    }
  } resume{form, running, fast, slow};
  dialog();
}

}  // namespace

void TForm1::PanelHardwareDialog() {
  WithComponentsPaused(*this, [this] {
    Hardwareverbindungen1Click();
  });
}

void TForm1::PanelConfigDialog() {
  WithComponentsPaused(*this, [this] {
    Bauteileinstellungenbersicht1Click();
  });
}

void TForm1::SB_Hilo1Click() {
  if (!RootSheet) return;
  const bool on = Action("SB_HILO")->isChecked();
  RootSheet->LineStatesOn = on;
  if (globals::SimulationRunning) {
    RootSheet->ShowLineStates(on);
    PanelWindow().BringToFront();
  }
}

void TForm1::SetEditingEnabled(bool enabled) {
  for (QAction* a : toolBar_->actions()) {
    const std::string name = a->objectName().toStdString();
    // The run controls stay usable.
    if (name == "SB_Start" || name == "SB_Stop" || name == "SB_HILO" || name == "SB_Status" || name == "SB_Front")
      continue;
    a->setEnabled(enabled);
  }
  cbSpeed->setEnabled(true);
  for (QAction* a : menuBar()->actions()) a->setEnabled(enabled);
  P_Bibo->setEnabled(enabled);
  SheetView->SheetEnabled = enabled;
  for (const char* c : {"StandardBtn", "LineBtn", "ZoomBtn"}) Action(c)->setEnabled(enabled);
  if (enabled) UpdateEditButtons();
}

void TForm1::Timer10SecTimer() {
  // A web server that left pages unconfirmed stays disconnected until the next
  // switch between editing and running.
  const int mode = PanelRun().GetPublishMode();
  if (!PanelRun().WebServerConnected() && (mode == 2 || (mode == 1 && globals::SimulationRunning)) &&
      PanelRun().WebKeepAlive() > 0)
    PanelRun().ConnectWebServer();
}
