// Two of the panel's dialogs worked with the real mouse and keyboard: the print
// preview left with Cancel keeps the stored print settings whatever was clicked in
// it, and F1 in the switch's look dialog opens its help page.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "UserInput.h"
#include "WindowManager.h"
#include "core/ui/DLG_Preview.h"
#include "frontpanel/DLG_Schalter_Taster.h"
#include "frontpanel/FP_Schalter.h"
#include "platform/Files.h"
#include "registry/Families.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Drives modal dialogs of a shown main window through real input and checks what is left behind
// once they close. Each test loops over a table of rows: it sets the state the row starts from,
// queues a handler with TModalScript, and only then opens the dialog, by a key or by a direct
// call. The handler waits until the dialog is exposed and active, clicks or types through User,
// and hands back the dialog's result. The checks on stored values or recorded shell calls come
// after that.
class PanelDialogsInput : public PanelOnTheServerTest {
 protected:
  void SetUp() override {
    PanelOnTheServerTest::SetUp();
    // A skip or fatal failure inside a called function only leaves that function, so both are
    // asked for here before going on.
    if (IsSkipped()) return;
    ShowMainWindow();
    if (HasFatalFailure()) return;
  }
  void TearDown() override {
    // An ASSERT can leave a test with the run still going, and RuntimeMode is a global that the
    // help test's last row leaves true; both are put back before the base class tears down.
    if (Form && globals::SimulationRunning) Form->SB_StopClick();
    globals::RuntimeMode = false;
    PanelOnTheServerTest::TearDown();
  }
  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }

  // What the preview may change of the window's print settings.
  static auto Stored(const panel::TFrontPanel& w) {
    // The tuple holds copies, so a snapshot taken before the dialog does not follow later changes
    // to the window.
    return std::tuple{w.Centred,        w.PreviewOffsetX, w.PreviewOffsetY, w.PrintOffsetX,
                      w.PrintOffsetY,   w.Zoom,           static_cast<double>(w.PrintScale)};
  }

  TXUser User;
};

TEST_F(PanelDialogsInput, CancelInThePrintPreviewKeepsTheStoredPrintSettings) {
  using TDlg = TPreviewDlg;
  struct TRow {
    const char* Clicks;
    std::function<void(TDlg&)> Do;
    int Leave;  // mrCancel, or mrOk to see that the clicks changed something
  };
  // ASSERT_TRUE only leaves the lambda here; the modal handler asks HasFatalFailure afterwards.
  const auto untick = [this](TDlg& d) { ASSERT_TRUE(User.Click(*d.CB_Mitte)); };
  const auto drag = [this](TDlg& d) {
    const QPoint c = d.pvPaintBox->rect().center();
    ASSERT_TRUE(User.Drag(*d.pvPaintBox, c, c + QPoint(40, 30)));
  };
  // A click on the bar below its slider: a page smaller.
  const auto zoom = [this](TDlg& d) {
    ASSERT_TRUE(User.Click(*d.ZoomScroller, QPoint(d.ZoomScroller->width() / 2, d.ZoomScroller->height() - 20)));
  };
  // The OK row is the control: if the untick missed its box, the Cancel row for it would pass for
  // nothing, but this one would fail.
  const TRow rows[] = {
      {"the centre box unticked", untick, mrCancel},
      {"the picture dragged", drag, mrCancel},
      {"the size bar clicked", zoom, mrCancel},
      {"the centre box unticked, then OK", untick, mrOk},
  };
  Fp().AllowPrint = true;
  Form->StartSimulation();
  ASSERT_TRUE(globals::SimulationRunning);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fp()));
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Clicks);
    panel::TFrontPanel& w = Fp();
    // Every row starts from the same values, so the OK row's change cannot carry over. Centred
    // must be true for the untick to show.
    w.Centred = true;
    w.Zoom = 100;
    w.PrintScale = 1.0L;
    w.PreviewOffsetX = w.PreviewOffsetY = 7;
    w.PrintOffsetX = w.PrintOffsetY = 3;
    const auto before = Stored(w);
    ASSERT_TRUE(TXUser::Activate(w));
    TModalScript modal;
    bool shown = false;
    modal.Then([&](QDialog& q) {
      auto& d = dynamic_cast<TDlg&>(q);
      shown = true;
      if (!QTest::qWaitForWindowExposed(&d) || !TXUser::Activate(d)) {
        ADD_FAILURE() << "the preview did not come up";
        return mrCancel;
      }
      row.Do(d);
      QPushButton& leave = row.Leave == mrOk ? *d.BitBtn1 : *d.CancelBtn;
      // The order matters: after a failed action the leave button is not clicked, and the result
      // is read only once the dialog has gone.
      if (HasFatalFailure() || !User.Click(leave) || !QTest::qWaitFor([&] { return !d.isVisible(); })) {
        ADD_FAILURE() << "the preview did not close";
        return mrCancel;
      }
      return d.result();
    });
    ASSERT_TRUE(User.Key("F5"));
    ASSERT_TRUE(shown) << "F5 opens the print preview";
    if (row.Leave == mrCancel) {
      EXPECT_EQ(Stored(w), before);
    } else {
      EXPECT_FALSE(w.Centred);
    }
  }
}

TEST_F(PanelDialogsInput, F1InTheSwitchLookDialogOpensItsHelp) {
  const std::filesystem::path help = files::ProgramDir() / "help" / "17900.html";
  std::filesystem::create_directories(help.parent_path());
  // The temporary stream is closed at the end of this statement, so the page is on disk before F1
  // is pressed.
  std::ofstream(help) << "<html/>";
  TIOBauteil* c = PlaceByName("TBTSchalter");
  ASSERT_NE(c, nullptr);
  auto* element = dynamic_cast<TSchalter*>(c->PanelElement);
  ASSERT_NE(element, nullptr);
  // The component's own help (F1 on the sheet) is not what answers.
  Form->RootSheet->SetAllSelected(false);
  const struct {
    const char* Where;
    bool InHintEdit, Runtime;
    std::size_t Opened;
  } rows[] = {
      {"as the dialog opens", false, false, 1},
      {"in the hint edit", true, false, 1},
      {"in a compiled program", false, true, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Where);
    globals::RuntimeMode = row.Runtime;
    // A new recorder for each row, so the count of calls starts at zero.
    TRecordingShell shell;
    TModalScript modal;
    modal.Then([&](QDialog& d) {
      if (!QTest::qWaitForWindowExposed(&d) || !TXUser::Activate(d)) {
        ADD_FAILURE() << "the look dialog did not come up";
        return mrCancel;
      }
      auto& look = dynamic_cast<TSchalterDlg&>(d);
      if (row.InHintEdit) {
        EXPECT_TRUE(User.Click(*look.HintEdit));
      }
      // EXPECT rather than ASSERT, since ASSERT cannot be used in a lambda that returns a value;
      // Button2 is still clicked if F1 fails.
      EXPECT_TRUE(User.Key("F1"));
      EXPECT_TRUE(User.Click(*look.Button2));
      return d.result();
    });
    EXPECT_EQ(element->EditProperties(), mrCancel);
    EXPECT_EQ(shell.Calls.size(), row.Opened);
    // With no call recorded, as expected in the compiled program, this loop checks nothing and the
    // count above decides.
    for (const auto& call : shell.Calls) EXPECT_EQ(std::filesystem::path(call.Target), help);
  }
}

}  // namespace
