// The browser element and its component on Qt WebEngine, offscreen, with pages the
// test writes: the loading page's address and title reach the outputs, "|NAV" and
// "|BCK" move between two pages, snapshots show the page, and a script's alert
// shows nothing and holds up nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTest>
#include <QWidget>

#include <fstream>

#include "TestPaths.h"
#include "core/Globals.h"
#include "frontpanel/FP_Media.h"
#include "frontpanel/displays/BT_Media.h"
#include "platform/GraphicsQt.h"
#include "platform/webengine/WebEngineBrowser.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string WritePage(const fs::path& file, const std::string& title, const std::string& colour,
                      const std::string& script = {}) {
  std::ofstream(file) << "<html><head><title>" << title << "</title></head><body style=\"background:" << colour
                      << "\">" << title << script << "</body></html>";
  return "file://" + file.string();
}

class WebEngineBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = browser::SetBrowserFactory(&browser::CreateWebEngineControl);
    first = WritePage(dir / "eins.html", "Seite Eins", "#ff0000");
    second = WritePage(dir / "zwei.html", "Seite Zwei", "#0000ff");
    parent.resize(400, 300);
    b.element.SetBounds(0, 0, 300, 200);
    for (int i = 1; i <= 5; ++i) drive.Bit(i, true);
    drive.Text(0, "");
  }
  void TearDown() override { browser::SetBrowserFactory(previous_); }

  // Cycles, with the queued navigations and the engine's events between them, until
  // the component reports the page loaded at `url`.
  bool CycleUntilLoaded(const std::string& url, bool* sawBusy = nullptr) {
    return QTest::qWaitFor(
        [&] {
          drive.Step();
          QCoreApplication::processEvents();
          const bool busy = b.component->Outputs[0]->Value > 2.5L;
          if (busy && sawBusy) *sawBusy = true;
          return !busy && b.element.Control()->LocationUrl() == url && !b.component->NavigationPending();
        },
        10000);
  }
  std::string Out(int i) const { return b.component->Outputs[static_cast<std::size_t>(i)]->GetText(); }

  TTempDir dir;
  std::string first, second;
  QWidget parent;
  TBound<TBTBrowser, TFP_Browser> b;
  TDrive drive{*b.component};
  browser::TBrowserFactory previous_ = nullptr;
};

TEST_F(WebEngineBrowser, OutputsFollowThePageAndBackReturns) {
  b.element.CurrentUrl = first;
  b.element.SetParent(&parent);
  parent.show();
  ASSERT_NE(b.element.Control(), nullptr);
  b.component->SimStart();
  bool sawBusy = false;
  ASSERT_TRUE(CycleUntilLoaded(first, &sawBusy));
  EXPECT_TRUE(sawBusy);
  EXPECT_EQ(Out(2), first);
  EXPECT_EQ(Out(1), "Seite Eins");
  EXPECT_EQ(b.element.CurrentUrl, first);

  drive.Text(0, second).Step();
  ASSERT_TRUE(CycleUntilLoaded(second));
  EXPECT_EQ(Out(1), "Seite Zwei");
  drive.Bit(4, false);
  ASSERT_TRUE(CycleUntilLoaded(first));
  EXPECT_EQ(Out(2), first);
}

TEST_F(WebEngineBrowser, SnapshotShowsThePageAndAlertsShowNothing) {
  const std::string alerting =
      WritePage(dir / "alarm.html", "Alarm", "#00ff00", "<script>alert('hallo'); confirm('ja?');</script>");
  b.element.CurrentUrl = alerting;
  b.element.SetParent(&parent);
  parent.show();
  b.component->SimStart();
  ASSERT_TRUE(CycleUntilLoaded(alerting));
  EXPECT_EQ(Out(1), "Alarm");
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible() && qobject_cast<QDialog*>(w)) << "a dialog of the page";
  TBitmap shot;
  b.element.PaintToBitmap(shot);
  EXPECT_EQ(shot.Canvas().Pixels(150, 100), 0x00FF00);
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  EXPECT_TRUE(BitmapImage(shot).save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/browser-page.png")));
  // The cycles go on.
  drive.Text(0, first).Step();
  ASSERT_TRUE(CycleUntilLoaded(first));
}

}  // namespace
