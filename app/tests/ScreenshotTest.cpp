// A picture of the main window with a circuit, for a look at the whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>

#include "TestPaths.h"
#include "AppFixture.h"

namespace {

TEST_F(AppTest, ScreenshotOfTheMainWindow) {
  TForm1& form = Make();
  const auto macroFile = MakeMacroFile(form, Dialogs, Dir / "Zaehler.mak");
  BuildCircuit(*form.RootSheet);
  form.ImportMacroFile(macroFile.string(), false, form.RootSheet.get());
  TMakro* macro = All<TMakro>().empty() ? nullptr : All<TMakro>().front();
  ASSERT_NE(macro, nullptr);
  macro->MoveBy({1100, 500});
  form.RootSheet->SetAllSelected(false);
  form.show();
  ProcessEvents();
  form.RootSheet->ShowGrid = true;
  form.showNormal();
  form.resize(1280, 800);
  ProcessEvents();
  form.ShowMacroSheet(macro);
  form.SwitchToSheet(0);
  // Labels know their size once painted.
  form.grab();
  form.ZoomAllObjects();
  ProcessEvents();
  const QPixmap picture = form.grab();
  ASSERT_FALSE(picture.isNull());
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  EXPECT_TRUE(picture.save(KORVIX_BUILD_DIR "/screenshots/main-window.png"));
}

}  // namespace
