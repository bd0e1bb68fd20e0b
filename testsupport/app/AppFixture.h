// A main window in a program folder of its own, with components that count
// their cycles and starts, and dialogs answered from a script.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/Main.h"
#include "core/Bauteil.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Platine.h"
#include "core/Text.h"
#include "platform/Application.h"
#include "platform/ClassRegistry.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/QtText.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"
#include "testsupport/platform/FileBytes.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/WaitCap.h"

// Counts its cycles and keeps the count as its run-time state.
class TTestCounter : public TGrundBT {
 public:
  void Init() override {
    TGrundBT::Init();
    SetInputCount(1);
    SetOutputCount(1);
    Prefix = "CNT";
  }
  std::string GetTypeName() const override { return "Counter"; }
  void NameInputs() override { Inputs[0]->Name = "|C"; }
  void NameOutputs() override { Outputs[0]->Name = "Q"; }
  void Calculate() override {
    ++Count;
    SetOutputValue(0, Count);
  }
  void SimStart() override { ++Starts; }
  void SimStop() override {}
  void SaveState(TIniFile& ini, const std::string& sheet) override {
    ini.WriteInteger(sheet + "." + Prefix + std::to_string(Number), "Count", Count);
  }
  void LoadState(TIniFile& ini, const std::string& sheet, int) override {
    Count = ini.ReadInteger(sheet + "." + Prefix + std::to_string(Number), "Count", 0);
  }
  int Count = 0;
  int Starts = 0;
};

inline void RegisterTestComponents() {
  ClassRegistry().RegisterClass<TTestCounter>("TTestCounter");
  ClassRegistry().RegisterClass<TTestAnd>("TTestAnd");
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Dir / "Settings");
    files::SetProgramDirOverride(Dir.Path());
    RegisterTestComponents();
    CapFastLoops();
  }

  void SetSlow() {
    TIniFile speed(Dir / "Settings" / "SPEED.INI");
    speed.WriteBool("Speed", "Fast", false);
  }

  // The Fast loop ends only when a stop arrives. A test whose stop never comes
  // fails instead of hanging: past this many cycles the run is stopped.
  static constexpr int kFastLoopCycleCap = 1'000'000;
  void CapFastLoops() {
    fastLoopWatch_.setInterval(0);  // runs wherever the loop lets the events run
    QObject::connect(&fastLoopWatch_, &QTimer::timeout, [this] {
      if (!Form || Form->Starting || !globals::SimulationRunning || !globals::FastMode) {
        fastLoopPumps_ = 0;
        return;
      }
      if (++fastLoopPumps_ * TForm1::kFastLoopCyclesPerEventPump < kFastLoopCycleCap) return;
      ADD_FAILURE() << "The Fast loop ran " << kFastLoopCycleCap << " cycles without a stop; the test stops it.";
      fastLoopPumps_ = 0;
      Form->SB_StopClick();
    });
    fastLoopWatch_.start();
  }

  TForm1& Make(std::vector<std::string> args = {}, std::string program = "korvix40") {
    TForm1::TStartOptions o;
    o.ProgramFileName = (Dir / program).string();
    o.Arguments = std::move(args);
    Form = std::make_unique<TForm1>(o);
    return *Form;
  }

  // Every component of the root sheet of a class.
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> out;
    for (TBauteil* o : Form->RootSheet->Objects)
      if (auto* c = dynamic_cast<T*>(o)) out.push_back(c);
    return out;
  }

  // Messages (not file dialogs) shown so far.
  std::size_t Messages() const {
    std::size_t n = 0;
    for (const TDialogRequest& r : Dialogs.Requests)
      if (r.Kind == TDialogKind::MessageBox || r.Kind == TDialogKind::MessageDlg || r.Kind == TDialogKind::ShowMessage)
        ++n;
    return n;
  }

  // A counter, a gate wired to it, a label and a macro with two macro pins.
  void BuildCircuit(TPlatine& sheet) {
    auto* counter = Place<TTestCounter>(sheet, 400, 400);
    auto* gate = Place<TTestAnd>(sheet, 1200, 400);
    sheet.AddWire({counter->Outputs[0]->X, counter->Outputs[0]->Y}, {gate->Inputs[0]->X, counter->Outputs[0]->Y});
    auto label = MakeObject<TText>();
    label->X = 400;
    label->Y = 100;
    label->SetText("Zähler");
    sheet.Add(std::move(label));
    sheet.SetAllSelected(false);
  }

  TTempDir Dir;
  TRecordingDialogs Dialogs;
  std::unique_ptr<TForm1> Form;

 private:
  QTimer fastLoopWatch_;
  int fastLoopPumps_ = 0;
};

// A macro file with two macro pins around a gate, written by the window's
// "save as macro", and the project emptied again.
inline std::filesystem::path MakeMacroFile(TForm1& form, TRecordingDialogs& dialogs, const std::filesystem::path& path) {
  form.NewProject();
  TPlatine& sheet = *form.RootSheet;
  auto* in = Place<TBTPin>(sheet, 200, 300);
  in->Name = "IN";
  auto* out = Place<TBTPin>(sheet, 200, 700);
  out->Name = "OUT";
  Place<TTestAnd>(sheet, 800, 400);
  dialogs.AnswerValue(path.string());
  form.MakroSpeichern1Click();
  form.NewProject();
  return path;
}

// ---- programs started from the tests ----

// Runs a program offscreen with `dir` as its current folder. With `terminateWhen`, the
// program gets SIGTERM as soon as terminateWhen(its process id) holds (polled, with a cap);
// without, it has to end by itself. Its exit code; -100 when it did not start, -101 when
// it did not end, -102 when it crashed.
inline int RunProgram(const std::filesystem::path& exe, const std::filesystem::path& dir, const QStringList& args,
                      const std::function<bool(qint64 pid)>& terminateWhen = {}, QByteArray* errors = nullptr) {
  QProcess p;
  p.setWorkingDirectory(Q(dir.string()));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(Q(exe.string()), args);
  if (!p.waitForStarted(5000)) return -100;
  if (terminateWhen) {
    WaitFor([&] { return p.state() != QProcess::Running || terminateWhen(p.processId()); }, std::chrono::seconds(20));
    if (p.state() == QProcess::Running) ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  }
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished();
    return -101;
  }
  if (errors) *errors = p.readAllStandardError();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -102;
}
