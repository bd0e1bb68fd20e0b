// The switching-time dialog worked with the real mouse and keyboard: whichever way a
// row becomes selected (a click, the arrow keys, a press dragged onto another row),
// the controls show that entry and an edit changes it; with no row selected (a Tab
// into the list) an edit changes no entry.
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOptionSpinBox>

#include <functional>
#include <string>
#include <vector>

#include "UserInput.h"
#include "WindowManager.h"
#include "frontpanel/DLG_WochenSchaltuhr.h"
#include "frontpanel/FP_Uhren.h"
#include "platform/Locale.h"
#include "testsupport/platform/TestModal.h"

namespace {

// An entry as the test names it: "Mo 08:00:00 ON", or "08:00:00 ON" without a day.
std::string Text(const TSchaltZeit& e) {
  // Day counts from 1 for Sunday to 7 for Saturday. A daily entry has 0 and gets no day name, and
  // the range check keeps other values from reading past the array. An entry with hour 8, day 2
  // and Action set becomes "Mo 08:00:00 ON".
  static const char* const days[] = {"", "So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  auto two = [](unsigned v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
  const std::string day = e.Day >= 1 && e.Day <= 7 ? std::string(days[e.Day]) + " " : std::string();
  return day + two(e.Hour) + ":" + two(e.Minute) + ":" + two(e.Second) + (e.Action ? " ON" : " OFF");
}

// The order of the entries is kept, so comparing two of these lists also checks the sorting.
std::vector<std::string> Texts(const TSwitchTimes& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(Text(*e));
  return out;
}

// Each call makes new objects, so an edit in one table row cannot leak into the next. The first
// field is the hour, the fourth the day and the last the switching action; the texts expected in
// the test must match these values.
TSwitchTimes Entries(bool daily) {
  const std::vector<TSchaltZeit> weekly{{8, 0, 0, 2, true}, {17, 0, 0, 2, false}, {9, 0, 0, 3, true}};
  const std::vector<TSchaltZeit> perDay{{6, 0, 0, 0, true}, {12, 0, 0, 0, false}, {22, 0, 0, 0, false}};
  TSwitchTimes out;
  for (const TSchaltZeit& e : daily ? perDay : weekly) out.push_back(std::make_unique<TSchaltZeit>(e));
  return out;
}

class TimeSwitchDialogInput : public PanelOnTheServerTest {
 protected:
  void SetUp() override {
    PanelOnTheServerTest::SetUp();
    if (IsSkipped()) return;
    globals::LanguageIndex = 0;
    // Fixed formats and language keep the dialog independent of the machine's own settings.
    // TearDown lifts the override, which would otherwise reach later tests.
    userlocale::SetOverride(userlocale::Override{"", "%H:%M:%S", "%d.%m.%Y"});
  }
  void TearDown() override {
    userlocale::SetOverride(std::nullopt);
    PanelOnTheServerTest::TearDown();
  }

  // The centre of a row of the list, in the list's coordinates.
  static QPoint Row(TWochenUhr_Dlg& d, int row) {
    QListWidget& list = *d.ZeitenListbox;
    // visualItemRect answers in the viewport's coordinates, but the click is aimed relative to the
    // list itself, whose frame shifts the two against each other.
    return list.viewport()->mapTo(&list, list.visualItemRect(list.item(row)).center());
  }
  static QPoint UpArrow(QSpinBox& spin) {
    // The spin box's own initStyleOption is protected, so the option is filled in by hand. It has
    // to describe the box as drawn, frame and button symbols included, or the style would compute
    // the arrow at another place.
    QStyleOptionSpinBox o;
    o.initFrom(&spin);
    o.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
    o.frame = spin.hasFrame();
    o.buttonSymbols = spin.buttonSymbols();
    o.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    return spin.style()->subControlRect(QStyle::CC_SpinBox, &o, QStyle::SC_SpinBoxUp, &spin).center();
  }
  // Tabs from the hour's edit field until the list has the keyboard.
  void TabIntoTheList(TWochenUhr_Dlg& d) {
    ASSERT_TRUE(User.Click(*d.STD, QPoint(8, d.STD->height() / 2)));
    // The limit of 12 ends the loop when Tab never reaches the list; the assertion after it then
    // reports that.
    for (int tabs = 0; tabs < 12 && QApplication::focusWidget() != d.ZeitenListbox; ++tabs) ASSERT_TRUE(User.Key("Tab"));
    ASSERT_EQ(QApplication::focusWidget(), d.ZeitenListbox);
  }

  TXUser User;
};

TEST_F(TimeSwitchDialogInput, TheControlsShowTheEntryAnEditGoesTo) {
  using TDlg = TWochenUhr_Dlg;
  // Select and Edit run inside the open dialog; After is the complete list expected once OK has
  // closed it.
  struct TRow {
    const char* Path;
    bool Daily;
    std::function<void(TDlg&)> Select;  // the way to a row, or to none
    std::function<void(TDlg&)> Edit;
    std::vector<std::string> After;
  };
  // The inner lambda copies the row number, since it runs long after this call has returned.
  auto click = [this](int row) { return [this, row](TDlg& d) { ASSERT_TRUE(User.Click(*d.ZeitenListbox, Row(d, row))); }; };
  // An assertion in a step leaves only that step's lambda, so the failure is asked for before the
  // second one runs. Nesting makes longer paths: a click on row 0 followed by two Downs ends on
  // row 2.
  auto then = [](std::function<void(TDlg&)> a, std::function<void(TDlg&)> b) {
    return [a, b](TDlg& d) {
      a(d);
      if (!::testing::Test::HasFatalFailure()) b(d);
    };
  };
  auto key = [this](const char* k) { return [this, k](TDlg&) { ASSERT_TRUE(User.Key(k)); }; };
  const auto hourUp = [this](TDlg& d) { ASSERT_TRUE(User.Click(*d.STD, UpArrow(*d.STD))); };
  const auto minuteUp = [this](TDlg& d) { ASSERT_TRUE(User.Click(*d.MIN, UpArrow(*d.MIN))); };
  const auto off = [this](TDlg& d) { ASSERT_TRUE(User.Click(*d.RB_Aus)); };
  // The click opens the list of days, Down goes one day on and Return takes it.
  const auto nextDay = [this](TDlg& d) {
    ASSERT_TRUE(User.Click(*d.TagCombo));
    ASSERT_TRUE(User.Key("Down"));
    ASSERT_TRUE(User.Key("Return"));
  };
  const std::vector<std::string> weekly{"Mo 08:00:00 ON", "Mo 17:00:00 OFF", "Di 09:00:00 ON"};
  const std::vector<std::string> daily{"06:00:00 ON", "12:00:00 OFF", "22:00:00 OFF"};
  // The expected lists are in order of day and time. Moving "Mo 17:00:00 OFF" to the next day
  // therefore puts it behind "Di 09:00:00 ON", from second place to third. The Tab rows expect the
  // untouched list although the hour's arrow was clicked.
  const TRow rows[] = {
      {"click the first row, Down", false, then(click(0), key("Down")), hourUp,
       {"Mo 08:00:00 ON", "Mo 18:00:00 OFF", "Di 09:00:00 ON"}},
      {"click the third row, Up", false, then(click(2), key("Up")), minuteUp,
       {"Mo 08:00:00 ON", "Mo 17:01:00 OFF", "Di 09:00:00 ON"}},
      {"click the first row, Down, Down", false, then(click(0), then(key("Down"), key("Down"))), off,
       {"Mo 08:00:00 ON", "Mo 17:00:00 OFF", "Di 09:00:00 OFF"}},
      {"click the first row, Down, choose the next day", false, then(click(0), key("Down")), nextDay,
       {"Mo 08:00:00 ON", "Di 09:00:00 ON", "Di 17:00:00 OFF"}},
      {"press on the first row, release on the second", false,
       [this](TDlg& d) { ASSERT_TRUE(User.Drag(*d.ZeitenListbox, Row(d, 0), Row(d, 1))); }, hourUp,
       {"Mo 08:00:00 ON", "Mo 18:00:00 OFF", "Di 09:00:00 ON"}},
      {"Tab into the list, nothing selected", false, [this](TDlg& d) { TabIntoTheList(d); }, hourUp, weekly},
      {"daily: click the second row, Up", true, then(click(1), key("Up")), hourUp,
       {"07:00:00 ON", "12:00:00 OFF", "22:00:00 OFF"}},
      {"daily: Tab into the list, nothing selected", true, [this](TDlg& d) { TabIntoTheList(d); }, hourUp, daily},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Path);
    // The daily clock is held through the weekly clock's type, so one path serves both.
    std::unique_ptr<TWochenSchaltuhr> element;
    if (row.Daily) element = std::make_unique<TTagesSchaltuhr>();
    else element = std::make_unique<TWochenSchaltuhr>();
    element->Entries = Entries(row.Daily);
    TModalScript modal;
    // Queued before EditProperties is called, because that call blocks in the dialog and this
    // script is what works it meanwhile.
    modal.Then([&](QDialog& q) {
      auto& d = dynamic_cast<TDlg&>(q);
      if (!QTest::qWaitForWindowExposed(&d) || !TXUser::Activate(d)) {
        ADD_FAILURE() << "the dialog did not come up";
        return mrCancel;
      }
      row.Select(d);
      const int selected = d.SelectedRow();
      // A negative row means nothing is selected, so there is no entry to compare the controls
      // with. Otherwise the row number is also the index into Times.
      if (selected >= 0) {
        EXPECT_EQ(Text(d.EntryFromControls()), Text(*d.Times[static_cast<std::size_t>(selected)]))
            << "the controls show the selected entry";
      }
      if (!HasFatalFailure()) row.Edit(d);
      // After a fatal failure the first condition already decides, so OK is not clicked and the
      // dialog is left with Cancel.
      if (HasFatalFailure() || !User.Click(*d.Button1) || !QTest::qWaitFor([&] { return !d.isVisible(); })) {
        ADD_FAILURE() << "OK did not close the dialog";
        return mrCancel;
      }
      return d.result();
    });
    EXPECT_EQ(element->EditProperties(), mrOk);
    // Read from the element after the dialog has gone, so this covers what OK handed back and not
    // just what the dialog showed.
    EXPECT_EQ(Texts(element->Entries), row.After);
  }
}

}  // namespace
