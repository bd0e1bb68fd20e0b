// The system components that reach into the windows, run with the real main
// window and front-panel window offscreen: hot keys sent and received as if typed
// on the panel, and the stop component in the editor and in a compiled program.
#include "testsupport/app/AppFixture.h"

#include <QElapsedTimer>

#include "components/system/BT_Hotkey.h"
#include "core/Services.h"
#include "frontpanel/FrontPanel.h"
#include "registry/Families.h"

namespace {

constexpr std::uint16_t kKeyA = 65, kEscape = 27;

// Notes whether the run was still on when it was calculated.
class TRunningSpy : public TGrundBT {
 public:
  void Init() override {
    TGrundBT::Init();
    Prefix = "SPY";
  }
  // One entry is added per calculation, so the length of Running counts the cycles and its values
  // tell the run state inside each.
  void Calculate() override { Running.push_back(globals::SimulationRunning); }
  std::vector<bool> Running;
};

class SystemRun : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallComponentFamilies();
    // Set before a test calls Make, because Window() relies on the main window holding a panel of
    // this kind.
    panel::FrontPanelFactory = &panel::MakeFrontPanel;
    SetSlow();
  }
  TForm1& Shown(std::vector<std::string> args = {}, std::string program = "korvix40") {
    TForm1& form = Make(std::move(args), std::move(program));
    form.FormShow();
    return form;
  }
  // The cast is to a reference, so a panel of another class throws std::bad_cast instead of giving
  // null. Form must exist, so call Make or Shown first.
  panel::TFrontplatte& Window() { return dynamic_cast<panel::TFrontplatte&>(*Form->FrontPanel); }
  TTestSource* Bit(TPlatine& sheet, bool high, int y) {
    auto* src = Place<TTestSource>(sheet, 200, y);
    src->WriteAs = TTestSource::Kind::Bit;
    src->Bit = high;
    return src;
  }

 public:
  // Public, unlike the helpers above, because FallingInThirdCycle calls it from outside the
  // fixture. The result is null when the created object is not a T, and the tests use it
  // unchecked.
  template <class T>
  T* Component(TPlatine& sheet, const char* className, int x, int y) {
    return dynamic_cast<T*>(PlaceClass(sheet, className, x, y, ClassRegistry()));
  }
  // The level 2.5 itself counts as high.
  static bool High(const TIOBauteil& c) { return c.Outputs[0]->Value >= 2.5L; }
};

TEST_F(SystemRun, SendAndReceiveTheSameKeyWithCtrl) {
  TForm1& form = Shown();
  TPlatine& sheet = *form.RootSheet;
  auto* input = Bit(sheet, true, 300);
  auto* send = Component<TBTHotkey_Senden>(sheet, "TBTHotkey_Senden", 600, 300);
  auto* receive = Component<TBTHotkey_Empfangen>(sheet, "TBTHotkey_Empfangen", 600, 900);
  // Sender and receiver get the same code and the same modifier, since a press has to match in
  // both.
  for (THotkey* key : {&send->Hotkey(), &receive->Hotkey()}) {
    key->KeyCode = kKeyA;
    key->Modifiers = ss::Ctrl;
  }
  Wire(sheet, *input->Outputs[0], *send->Inputs[0]);
  sheet.SetAllSelected(false);
  form.StartSimulation();
  // The first cycle runs with the input high, which gives the sender a level to fall from; a
  // steady high presses nothing.
  sheet.SimulationStep();
  EXPECT_FALSE(High(*receive));
  input->Bit = false;
  sheet.SimulationStep();
  EXPECT_TRUE(High(*receive)) << "1 -> 0 presses the key";
  input->Bit = true;
  sheet.SimulationStep();
  EXPECT_FALSE(High(*receive)) << "0 -> 1 releases it";

  // From here the keys go straight to the window's handlers. No cycle runs in between, so the
  // receiver's output has to change within the call itself.
  panel::TFrontplatte& window = Window();
  window.FormKeyDown(kKeyA, 0);
  EXPECT_FALSE(High(*receive)) << "without Ctrl the key is another one";
  window.FormKeyDown(kKeyA, ss::Ctrl);
  EXPECT_TRUE(High(*receive));
  window.FormKeyUp(kKeyA, 0);
  EXPECT_FALSE(High(*receive)) << "the release does not look at the modifiers";
  form.SB_StopClick();
}

TEST_F(SystemRun, EscapeSentFromTheCircuitStopsAfterThatCycle) {
  TForm1& form = Shown();
  TPlatine& sheet = *form.RootSheet;
  auto* input = Bit(sheet, true, 300);
  auto* send = Component<TBTHotkey_Senden>(sheet, "TBTHotkey_Senden", 600, 300);
  send->Hotkey().KeyCode = kEscape;
  Wire(sheet, *input->Outputs[0], *send->Inputs[0]);
  auto* spy = Place<TRunningSpy>(sheet, 600, 900);
  sheet.SetAllSelected(false);
  form.StartSimulation();
  // The timer handler drives the cycles here, as the test is about what happens once a cycle is
  // over. The first call sees the input high, the second sees it fall and sends Escape.
  form.SimTimerTimer();
  input->Bit = false;
  form.SimTimerTimer();
  EXPECT_EQ(spy->Running, (std::vector<bool>{true, true})) << "the cycle of the key ran to its end";
  EXPECT_FALSE(globals::SimulationRunning) << "and the stop came right after it";
}

TEST_F(SystemRun, ADeletedReceiverGetsNoKeys) {
  TForm1& form = Shown();
  TPlatine& sheet = *form.RootSheet;
  auto* receive = Component<TBTHotkey_Empfangen>(sheet, "TBTHotkey_Empfangen", 600, 900);
  receive->Hotkey().KeyCode = kKeyA;
  // Kept only to compare addresses after the deletion; it must not be dereferenced then.
  THotkey* key = &receive->Hotkey();
  sheet.SetAllSelected(false);
  sheet.SetObjectSelected(receive, true);
  sheet.DeleteSelected();
  EXPECT_EQ(std::count(panel::HotkeyReceivers.begin(), panel::HotkeyReceivers.end(), key), 0);
  // With the run on, a receiver still registered would be reached by these keys. The test only
  // needs both calls to return.
  form.StartSimulation();
  Window().FormKeyDown(kKeyA, 0);
  Window().FormKeyUp(kKeyA, 0);
  form.SB_StopClick();
}

// A counter whose output, inverted, falls in the third cycle and drives a stop component.
template <class Fixture>
void FallingInThirdCycle(Fixture& f, TPlatine& sheet, TIOBauteil& stop) {
  auto* counter = Place<TTestCounter>(sheet, 300, 300);
  auto* inverter = f.template Component<TIOBauteil>(sheet, "TBTInverter", 900, 300);
  // The inverter turns the counter's rise into the fall that the stop component waits for.
  Wire(sheet, *counter->Outputs[0], *inverter->Inputs[0]);
  Wire(sheet, *inverter->Outputs[0], *stop.Inputs[0]);
  sheet.SetAllSelected(false);
}

TEST_F(SystemRun, StopComponentStopsTheEditorsRunAfterTheCycle) {
  TForm1& form = Shown();
  TPlatine& sheet = *form.RootSheet;
  auto* stop = Component<TIOBauteil>(sheet, "TBTStop", 1500, 300);
  FallingInThirdCycle(*this, sheet, *stop);
  form.StartSimulation();
  int cycles = 0;
  // The limit of 10 ends the loop even if the stop never comes; the check below then fails instead
  // of the test hanging.
  while (globals::SimulationRunning && cycles < 10) {
    form.SimTimerTimer();
    ++cycles;
  }
  EXPECT_FALSE(globals::SimulationRunning);
  // One timer call must give exactly one count: with a stop in the third call, both numbers are 3.
  EXPECT_EQ(All<TTestCounter>()[0]->Count, cycles) << "no cycle after the stop";
  // Allows one cycle beyond the third, in which the input falls.
  EXPECT_LE(cycles, 4);
  EXPECT_FALSE(form.ShutDown) << "only the run ends";
}

// In a compiled program the stop closes the main window through its close path,
// which stops the run first and then ends the program.
TEST_F(SystemRun, StopComponentEndsACompiledProgram) {
  {
    TForm1& editor = Make();
    auto* stop = Component<TIOBauteil>(*editor.RootSheet, "TBTStop", 1500, 300);
    FallingInThirdCycle(*this, *editor.RootSheet, *stop);
    // The flag is on only while saving, and is cleared again before the editor starts a new
    // project.
    editor.CompiledModule = true;
    ASSERT_TRUE(editor.SaveProjectFile((Dir / "comp.mod").string()));
    editor.CompiledModule = false;
    editor.NewProject();
    // Destroys the window that `editor` refers to before the next one is made; the enclosing block
    // keeps the dead reference out of reach.
    Form.reset();
  }
  TForm1& form = Shown({}, "anlage");
  ASSERT_TRUE(globals::RuntimeMode);
  // Nothing here called StartSimulation: a compiled program starts its run by itself.
  ASSERT_TRUE(globals::SimulationRunning);
  for (int i = 0; i < 10 && globals::SimulationRunning; ++i) form.SimTimerTimer();
  EXPECT_FALSE(globals::SimulationRunning) << "stopped first";
  // The shutdown comes through the event loop, so events are pumped until it arrives, for at most
  // 30 seconds.
  QElapsedTimer waited;
  waited.start();
  while (!form.ShutDown && waited.elapsed() < 30000) ProcessEvents();
  EXPECT_TRUE(form.ShutDown) << "then the program ended";
}

}  // namespace
