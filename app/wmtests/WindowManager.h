// The X server and window manager the tests of this folder run on (started by
// their main before the application), and the fixture of a panel on them.
#pragma once

#include <QStringList>
#include <QTest>

#include <string>

#include "PanelAppFixture.h"
#include "core/Globals.h"
#include "registry/Families.h"
#include "testsupport/MissingPeer.h"

// The server's display, ":n"; empty when none runs.
const std::string& WindowManagerDisplay();
// Why the tests cannot run under a window manager; empty when they can.
const std::string& WindowManagerMissing();

// xdotool with these arguments, on that server, until it ended.
void Xdotool(const QStringList& args);

// A main window with the real front panel on that server, running slow; skipped
// where no server or window manager runs.
class PanelOnTheServerTest : public PanelAppTest {
 protected:
  void SetUp() override {
    PanelAppTest::SetUp();
    if (!WindowManagerMissing().empty())
      SKIP_FOR_MISSING_PEER() << "needs an X server with a window manager: " << WindowManagerMissing();
    SetSlow();
  }
  // The main window, with every component family, made and shown on that server.
  void ShowMainWindow() {
    InstallComponentFamilies();
    TForm1& form = Make();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
};

// The main window shown on the server from the start; a run a test started is stopped
// before the window goes.
class MainWindowOnTheServerTest : public PanelOnTheServerTest {
 protected:
  void SetUp() override {
    PanelOnTheServerTest::SetUp();
    if (IsSkipped()) return;
    ShowMainWindow();
  }
  void TearDown() override {
    if (Form && globals::SimulationRunning) Form->SB_StopClick();
    PanelOnTheServerTest::TearDown();
  }
};
