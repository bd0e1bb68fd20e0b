// The dialogs of the time switches and the slide projector as a person meets them on
// the real window manager: each comes up in the middle of the screen wherever the
// panel of its element lies, and the keyboard walks through the slide dialog with
// Tab, the slide list included, choosing rows there with the arrow keys.
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "UserInput.h"
#include "WindowManager.h"
#include "frontpanel/DLG_Projektor.h"
#include "frontpanel/DLG_WochenSchaltuhr.h"
#include "frontpanel/FP_Media.h"
#include "frontpanel/FrontPanel.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace {

class ClockAndSlideDialogsInput : public MainWindowOnTheServerTest {
 protected:
  void SetUp() override {
    MainWindowOnTheServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    globals::LanguageIndex = 0;
  }
  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }

  // The element of a component placed as a person places it, on the panel.
  TFP_Element* Place(const char* component) {
    TIOBauteil* c = PlaceByName(component);
    return c ? c->PanelElement : nullptr;
  }

  // The panel window moved by the window manager to a corner of the screen.
  bool PanelTo(bool topLeft) {
    panel::TFrontPanel& w = Fp();
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return false;
    const QRect area = w.screen()->availableGeometry();
    const QPoint to = topLeft ? area.topLeft() : area.bottomRight() - QPoint(w.frameGeometry().width(), w.frameGeometry().height());
    Xdotool({"windowmove", QString::number(w.winId()), QString::number(to.x()), QString::number(to.y())});
    return QTest::qWaitFor([&] { return (w.frameGeometry().center() - area.center()).manhattanLength() > 300; }, kWaitCapMs);
  }

  TXUser User;
};

TEST_F(ClockAndSlideDialogsInput, TheDialogsComeUpInTheMiddleOfTheScreen) {
  struct TRow {
    const char* Component;
    std::function<QPushButton*(QDialog&)> Cancel;
  };
  const auto clockCancel = [](QDialog& d) { return dynamic_cast<TWochenUhr_Dlg&>(d).Button2; };
  const TRow rows[] = {
      {"TBTWochenSchaltuhr", clockCancel},
      {"TBTTagesSchaltuhr", clockCancel},
      {"TBTProjektor", [](QDialog& d) { return dynamic_cast<TProjektor_Dlg&>(d).CancelBtn; }},
  };
  for (const TRow& row : rows) {
    TFP_Element* element = Place(row.Component);
    ASSERT_NE(element, nullptr) << row.Component;
    for (bool topLeft : {true, false}) {
      SCOPED_TRACE(std::string(row.Component) + (topLeft ? ", panel at the top left" : ", panel at the bottom right"));
      ASSERT_TRUE(PanelTo(topLeft)) << "the window manager left the panel where it was";
      QPoint offCentre;
      TModalScript modal;
      modal.Then([&](QDialog& d) {
        if (!QTest::qWaitForWindowExposed(&d) || !TXUser::Activate(d)) {
          ADD_FAILURE() << "the dialog did not come up";
          return mrCancel;
        }
        offCentre = d.frameGeometry().center() - d.screen()->availableGeometry().center();
        if (!User.Click(*row.Cancel(d)) || !QTest::qWaitFor([&] { return !d.isVisible(); }, kWaitCapMs)) {
          ADD_FAILURE() << "Cancel did not close the dialog";
          return mrCancel;
        }
        return d.result();
      });
      EXPECT_EQ(element->EditProperties(), mrCancel);
      // The middle of the window with its frame or of the window alone: they lie a title
      // bar's height apart.
      EXPECT_LE(std::abs(offCentre.x()), 16) << "off the middle by " << offCentre.x() << "," << offCentre.y();
      EXPECT_LE(std::abs(offCentre.y()), 40) << "off the middle by " << offCentre.x() << "," << offCentre.y();
    }
  }
}

TEST_F(ClockAndSlideDialogsInput, TabLeavesTheSlideListAndTheArrowKeysChooseItsRows) {
  auto* projector = dynamic_cast<TProjektor*>(Place("TBTProjektor"));
  ASSERT_NE(projector, nullptr);
  struct TRow {
    const char* List;
    std::vector<std::string> Slides;
    int RowAfterDown;  // the row the Down key leaves selected, from row 1
  };
  // The files need not exist: the list shows their names all the same.
  const TRow rows[] = {
      {"three slides", {"/nirgends/eins.bmp", "/nirgends/zwei.bmp", "/nirgends/drei.bmp"}, 2},
      {"no slides", {}, 1},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.List);
    projector->Slides = row.Slides;
    TModalScript modal;
    modal.Then([&](QDialog& q) {
      auto& d = dynamic_cast<TProjektor_Dlg&>(q);
      if (!QTest::qWaitForWindowExposed(&d) || !TXUser::Activate(d)) {
        ADD_FAILURE() << "the dialog did not come up";
        return mrCancel;
      }
      QTableWidget& grid = *d.Grid;
      const QRect first = grid.visualRect(grid.model()->index(0, 1));
      EXPECT_TRUE(User.Click(*grid.viewport(), first.center()));
      EXPECT_EQ(QApplication::focusWidget(), &grid) << "a click gives the list the keyboard";
      EXPECT_TRUE(User.Key("Down"));
      EXPECT_EQ(d.SelectedRow(), row.RowAfterDown);
      EXPECT_TRUE(User.Key("Tab"));
      EXPECT_EQ(QApplication::focusWidget(), d.AddBtn) << "Tab goes on from the list to the first button";
      EXPECT_TRUE(User.Key("shift+Tab"));
      EXPECT_EQ(QApplication::focusWidget(), &grid) << "Shift+Tab comes back to the list";
      EXPECT_TRUE(User.Key("shift+Tab"));
      EXPECT_NE(QApplication::focusWidget(), &grid) << "Shift+Tab goes on from the list";
      if (!User.Click(*d.CancelBtn) || !QTest::qWaitFor([&] { return !d.isVisible(); }, kWaitCapMs)) {
        ADD_FAILURE() << "Cancel did not close the dialog";
        return mrCancel;
      }
      return d.result();
    });
    EXPECT_EQ(projector->EditProperties(), mrCancel);
    EXPECT_EQ(projector->Slides, row.Slides) << "Cancel keeps the list";
  }
}

}  // namespace
