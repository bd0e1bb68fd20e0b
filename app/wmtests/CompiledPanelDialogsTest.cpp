// A compiled program's front panel under a real window manager, worked as its user
// works it: the panel's own dialogs (the hardware connections, by its button and by
// F6, left with OK, Cancel or Escape; the settings files' open and save dialogs, left
// unused) give the panel back each time, mapped, in front of every other window and
// taking the keys. In a compiled program the main window is out of sight and the
// panel is all its user has. The program runs inside the application's own event
// loop here, as it does for its user: what ends a program after its last window
// closed acts only there.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "Keyboard.h"
#include "UserInput.h"
#include "WindowManager.h"
#include "app/DLG_Compiler.h"
#include "core/CircuitBuilder.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/DLG_Hardware.h"
#include "hardware/framework/IO_srial.h"
#include "platform/ui/QtDialogs.h"
#include "registry/Families.h"
#include "testsupport/hardware/SerialFixtures.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace compiled_panel {

namespace fs = std::filesystem;

// ---- what X itself holds, read on the application's own connection ----

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}
xcb_window_t RootWindow() { return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root; }

std::vector<std::uint32_t> RootProperty(const char* name) {
  xcb_connection_t* x = Connection();
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
      xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
      &free);
  if (!atom) return {};
  std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
      xcb_get_property_reply(x, xcb_get_property(x, 0, RootWindow(), atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                             nullptr),
      &free);
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// False too for a window X no longer has.
bool Viewable(WId id) {
  std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> a(
      xcb_get_window_attributes_reply(Connection(),
                                      xcb_get_window_attributes(Connection(), static_cast<xcb_window_t>(id)), nullptr),
      &free);
  return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

// What a person sees of the panel window, as X, the window manager and the program have it.
struct TPanelSeen {
  bool Mapped = false;    // on the screen
  bool OnTop = false;     // the topmost of the windows the window manager keeps
  bool Active = false;    // the window the window manager made active
  bool QtActive = false;  // and the one the program takes for active
  bool operator==(const TPanelSeen&) const = default;
  std::string Text() const {
    const auto yes = [](bool b) { return b ? "yes" : "no"; };
    return std::string("mapped ") + yes(Mapped) + ", topmost " + yes(OnTop) + ", active for the window manager " +
           yes(Active) + ", for the program " + yes(QtActive);
  }
};
constexpr TPanelSeen kInFront{true, true, true, true};

TPanelSeen Seen(QWidget& panel) {
  // The native window the panel has now: a closed widget window loses its own.
  const WId id = panel.internalWinId();
  const std::vector<std::uint32_t> stacking = RootProperty("_NET_CLIENT_LIST_STACKING");
  const std::vector<std::uint32_t> active = RootProperty("_NET_ACTIVE_WINDOW");
  TPanelSeen s;
  s.Mapped = id && panel.isVisible() && Viewable(id);
  s.OnTop = id && !stacking.empty() && stacking.back() == id;
  s.Active = id && active.size() == 1 && active[0] == id;
  s.QtActive = QApplication::activeWindow() == &panel;
  return s;
}

// Runs `work` on the first modal window that comes up from now on, inside the loop
// that window runs.
class TWhenModal : public QObject {
 public:
  explicit TWhenModal(std::function<void(QWidget&)> work) : work_(std::move(work)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      timer_.stop();
      Came = modal->metaObject()->className();
      work_(*modal);
    });
    timer_.start();
  }
  // The class of the window that came; empty while none did.
  std::string Came;

 private:
  std::function<void(QWidget&)> work_;
  QTimer timer_;
};

class CompiledPanelDialogs : public PanelOnTheServerTest {
 protected:
  void SetUp() override {
    PanelOnTheServerTest::SetUp();
    if (IsSkipped()) return;
    ClearComPortTable();
    ASSERT_TRUE(Pty.Ok());
    // The program the compiler copies; this process stands in for the copy.
    WriteBytes(Dir / "korvix40", "program");
  }
  void TearDown() override {
    if (Form && globals::SimulationRunning) Form->SB_StopClick();
    Form.reset();
    globals::RuntimeMode = false;
    ClearComPortTable();
    PanelOnTheServerTest::TearDown();
  }
  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }

  // A project with a relay card on COM 1 (the pseudo-terminal) and the panel's hardware
  // button, compiled as its user compiles it: the program's folder.
  fs::path Compiled() {
    InstallComponentFamilies();
    Make();
    auto* relays = dynamic_cast<TBTHardware*>(PlaceComponent(
        *Form->RootSheet, hardware::Classes->WrapDriver(ClassRegistry().CreateObject("TSerRelais")), 300, 300));
    EXPECT_NE(relays, nullptr);
    if (!relays) return {};
    MapCom(1, Pty.SlavePath);
    dynamic_cast<TSerialInterface&>(*relays->Driver).SetComPort(1);
    Fp().AllowHardwareDialog = true;
    const fs::path project = Dir / "Anlage" / "relais.prj";
    fs::create_directories(project.parent_path());
    EXPECT_TRUE(Form->SaveProjectFile(project.string()));
    fs::path program;
    TModalScript compiler;
    compiler.Then([&](QDialog& d) {
      auto& dlg = static_cast<TCompiler&>(d);
      program = fs::path(dlg.CompilePath->text().toStdString()) / dlg.FileEdit->text().toStdString();
      dlg.CompileBtn->click();
      return mrCancel;
    });
    Form->CompilierenClick();
    Form.reset();
    ClearComPortTable();
    EXPECT_TRUE(fs::exists(program)) << program;
    EXPECT_TRUE(fs::exists(program.parent_path() / "comp.mod"));
    return program;
  }

  // The compiled program started from its folder, as its user starts it, and run inside
  // the application's event loop: `work` gets it with its panel shown and active.
  void RunCompiled(const fs::path& program, const std::function<void()>& work) {
    QTimer::singleShot(0, qApp, [&] {
      files::SetProgramDirOverride(program.parent_path());
      MapCom(1, Pty.SlavePath);
      TForm1::TStartOptions options;
      options.ProgramFileName = program.string();
      Form = std::make_unique<TForm1>(options);
      // The program's own modal loops, not the tests' stand-in for the user.
      const TModalHandler user = SetModalHandler(nullptr);
      Form->show();
      if (!QTest::qWaitFor([this] { return globals::SimulationRunning && Fp().isVisible(); }, kWaitCapMs) ||
          !QTest::qWaitForWindowExposed(&Fp()) || !ComesActive(Fp()))
        ADD_FAILURE() << "the compiled program did not come up with its panel";
      else
        work();
      SetModalHandler(user);
      QCoreApplication::exit(0);
    });
    QApplication::exec();
  }

  // A window comes up as the one that gets the keys, by itself (the cap only ends a
  // wait that fails).
  static bool ComesActive(QWidget& window) {
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, kWaitCapMs);
  }

  // Until the window manager has handed the panel back (the cap only ends a wait that
  // fails), then what a person sees of it.
  TPanelSeen PanelAfterwards() {
    (void)QTest::qWaitFor([this] { return Seen(Fp()) == kInFront; }, kWaitCapMs);
    return Seen(Fp());
  }

  // A key typed now reaches the panel window.
  bool PanelTakesAKey() {
    struct TAtPanel : QObject {
      QWindow* Panel = nullptr;
      int Presses = 0;
      bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Panel && event->type() == QEvent::KeyPress) ++Presses;
        return false;
      }
    } atPanel;
    atPanel.Panel = Fp().windowHandle();
    TKeyWatch keys;
    qApp->installEventFilter(&atPanel);
    // A letter nothing on this panel acts on.
    Xdotool({"key", "q"});
    const bool typed = QTest::qWaitFor([&] { return keys.Releases > 0; }, kWaitCapMs);
    qApp->removeEventFilter(&atPanel);
    return typed && atPanel.Presses == 1;
  }

  // Once the dialog `open` brings up was left by `leave`: the panel as its user finds it.
  template <class TDlg>
  void OpenAndLeave(const std::function<bool()>& open, const std::function<bool(TDlg&)>& leave) {
    bool left = false, expected = false;
    TWhenModal when([&](QWidget& w) {
      auto* d = dynamic_cast<TDlg*>(&w);
      expected = d != nullptr;
      if (!d || !QTest::qWaitForWindowExposed(d) || !ComesActive(*d)) return;
      left = leave(*d) && QTest::qWaitFor([d] { return !d->isVisible(); }, kWaitCapMs);
    });
    ASSERT_TRUE(open());
    ASSERT_FALSE(when.Came.empty()) << "no dialog came up";
    ASSERT_TRUE(expected) << "another dialog came up: " << when.Came;
    ASSERT_TRUE(left) << "the dialog did not come up active or did not close";
    EXPECT_EQ(PanelAfterwards().Text(), kInFront.Text());
    EXPECT_TRUE(PanelTakesAKey()) << "a key typed did not reach the panel";
    EXPECT_TRUE(globals::SimulationRunning);
  }

  // A way to open a dialog, or to leave one.
  template <class T>
  struct TWay {
    const char* Name;
    std::function<T> Do;
  };

  TPty Pty;
  TXUser User;
};

TEST_F(CompiledPanelDialogs, HardwareDialogGivesThePanelBack) {
  const fs::path program = Compiled();
  if (HasFailure()) return;
  const TWay<bool()> opens[] = {
      {"the panel's hardware button", [this] { return User.Click(*Fp().Button("HWBtn")); }},
      {"F6", [this] { return User.Key("F6"); }},
  };
  const TWay<bool(THardware_Dlg&)> leaves[] = {
      {"OK", [this](THardware_Dlg& d) { return User.Click(*d.OK_Btn); }},
      {"Cancel", [this](THardware_Dlg& d) { return User.Click(*d.CancelBtn); }},
      {"Escape", [this](THardware_Dlg&) { return User.Key("Escape"); }},
  };
  RunCompiled(program, [&] {
    for (const auto& open : opens)
      for (const auto& leave : leaves)
        for (int time = 1; time <= 3; ++time) {
          SCOPED_TRACE(std::string("opened by ") + open.Name + ", left with " + leave.Name + ", time " +
                       std::to_string(time));
          Pty.Forget();
          OpenAndLeave<THardware_Dlg>(open.Do, leave.Do);
          if (HasFatalFailure()) return;
          // The relay card starts again after the dialog: its start frame goes out on the line.
          EXPECT_GE(Pty.Expect(4).size(), 4u);
        }
  });
}

TEST_F(CompiledPanelDialogs, SettingsFileDialogsGiveThePanelBack) {
  const fs::path program = Compiled();
  if (HasFailure()) return;
  const auto cancel = [](QFileDialog& d) -> QAbstractButton* {
    auto* box = d.findChild<QDialogButtonBox*>();
    return box ? box->button(QDialogButtonBox::Cancel) : nullptr;
  };
  const TWay<bool()> opens[] = {
      {"the load button", [this] { return User.Click(*Fp().Button("OpenBtn")); }},
      {"F3", [this] { return User.Key("F3"); }},
      {"the save button", [this] { return User.Click(*Fp().Button("SaveBtn")); }},
      {"F2", [this] { return User.Key("F2"); }},
  };
  const TWay<bool(QFileDialog&)> leaves[] = {
      {"Cancel",
       [&](QFileDialog& d) {
         QAbstractButton* button = cancel(d);
         return button && User.Click(*button);
       }},
      {"Escape", [this](QFileDialog&) { return User.Key("Escape"); }},
  };
  // The file dialogs the program shows its user.
  TDialogServiceScope fileDialogs(&QtDialogService());
  RunCompiled(program, [&] {
    for (const auto& open : opens)
      for (const auto& leave : leaves) {
        SCOPED_TRACE(std::string("opened by ") + open.Name + ", left with " + leave.Name);
        OpenAndLeave<QFileDialog>(open.Do, leave.Do);
        if (HasFatalFailure()) return;
      }
  });
}

}  // namespace compiled_panel
