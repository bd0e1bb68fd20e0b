// The wheel turned over a long property dialog with the real mouse: the list scrolls and
// a drop-down or spin field that passes under the pointer keeps its value; only the
// field the person clicked or tabbed into takes the wheel.
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QScrollBar>
#include <QSpinBox>

#include <algorithm>
#include <string>
#include <vector>

#include "UserInput.h"
#include "WindowManager.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "core/ui/DLG_ScrollBoxEx.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace {

class PropertySheetWheel : public MainWindowOnTheServerTest {
 protected:
  TXUser User;
  // OK clicked as a person clicks it; a dialog that stays open is closed so the test ends.
  int ClickOk(TDefault_Dlg& dlg, QDialog& form) {
    User.Click(*dlg.OKBtn);
    if (!QTest::qWaitFor([&] { return !form.isVisible(); }, kWaitCapMs)) {
      ADD_FAILURE() << "OK did not close the property dialog";
      form.done(mrCancel);
    }
    return form.result();
  }
};

// The first field of the kind wholly inside the visible list, below the first row
// (which has the focus when the dialog opens).
template <class Field>
Field* FieldInView(TPropScrollbox& sheet, const std::vector<Field*>& fields) {
  QWidget* viewport = sheet.Box->viewport();
  for (Field* f : fields) {
    const QRect at(f->mapTo(viewport, QPoint(0, 0)), f->size());
    if (at.top() > 40 && viewport->rect().contains(at) && !f->hasFocus()) return f;
  }
  return nullptr;
}

TEST_F(PropertySheetWheel, TheWheelScrollsTheListAndChangesOnlyTheFocusedField) {
  struct TCase {
    const char* Over;
    bool Combo;
  };
  const TCase cases[] = {{"a drop-down list", true}, {"a spin field", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Over);
    // More rows than the dialog shows, drop-downs and spin fields taking turns.
    constexpr int kRows = 60;
    std::vector<int> values(kRows);
    TDefault_Dlg& dlg = Default_Dlg();
    TPropScrollbox& sheet = *dlg.PropScrollbox;
    std::vector<QComboBox*> combos;
    std::vector<QSpinBox*> spins;
    for (int i = 0; i < kRows; ++i) {
      const std::string caption = "Zeile " + std::to_string(i);
      if (i % 2 == 0) {
        values[i] = 1;
        combos.push_back(sheet.AddCombo(caption, values[i], {"COM1", "COM2", "COM3", "COM4"}, 80)->Combo);
      } else {
        values[i] = 50;
        spins.push_back(sheet.AddSpin(caption, values[i], 0, 100, 60)->Spin);
      }
    }
    auto valueOf = [](QWidget* field) {
      if (auto* combo = qobject_cast<QComboBox*>(field)) return combo->currentIndex();
      return qobject_cast<QSpinBox*>(field)->value();
    };
    int passed = -1, passedBefore = -1, passedAfter = -1, scrollBefore = -1, scrollAfter = -1;
    int focused = -1, focusedBefore = -1, focusedAfter = -1;
    TModalScript modal;
    modal.Then([&](QDialog& form) {
      if (!QTest::qWaitForWindowExposed(&form) || !TXUser::Activate(form)) {
        ADD_FAILURE() << "the property dialog did not come up";
        return mrCancel;
      }
      QScrollBar* bar = sheet.Box->verticalScrollBar();
      QWidget* over = c.Combo ? static_cast<QWidget*>(FieldInView(sheet, combos))
                              : static_cast<QWidget*>(FieldInView(sheet, spins));
      if (!over || bar->maximum() == 0) {
        ADD_FAILURE() << "no field in view, or a list that does not scroll";
        return mrCancel;
      }
      passed = c.Combo ? static_cast<int>(std::find(combos.begin(), combos.end(), over) - combos.begin()) * 2
                       : static_cast<int>(std::find(spins.begin(), spins.end(), over) - spins.begin()) * 2 + 1;
      passedBefore = valueOf(over);
      scrollBefore = bar->value();
      EXPECT_TRUE(User.Wheel(*over, false, 2));
      passedAfter = valueOf(over);
      scrollAfter = bar->value();

      // Clicked into, the field under the pointer now takes the wheel.
      QWidget* field = c.Combo ? static_cast<QWidget*>(FieldInView(sheet, combos))
                               : static_cast<QWidget*>(FieldInView(sheet, spins));
      if (!field) {
        ADD_FAILURE() << "no field in view after scrolling";
        return mrCancel;
      }
      focused = c.Combo ? static_cast<int>(std::find(combos.begin(), combos.end(), field) - combos.begin()) * 2
                        : static_cast<int>(std::find(spins.begin(), spins.end(), field) - spins.begin()) * 2 + 1;
      if (c.Combo) {
        // A click would drop the list down; the person tabs into it from the row above.
        EXPECT_TRUE(User.Click(*spins[static_cast<std::size_t>(focused / 2) - 1]));
        EXPECT_TRUE(User.Key("Tab"));
      } else {
        EXPECT_TRUE(User.Click(*field));
      }
      EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, kWaitCapMs));
      focusedBefore = valueOf(field);
      EXPECT_TRUE(User.Wheel(*field, false, 1));
      focusedAfter = valueOf(field);

      return ClickOk(dlg, form);
    });
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    ASSERT_GE(passed, 0);
    EXPECT_GT(scrollAfter, scrollBefore) << "the list scrolled";
    EXPECT_EQ(passedAfter, passedBefore) << "the field the wheel passed over";
    EXPECT_EQ(values[static_cast<std::size_t>(passed)], passedBefore) << "what OK stored from it";
    ASSERT_GE(focused, 0);
    EXPECT_NE(focusedAfter, focusedBefore) << "the focused field took the wheel";
    EXPECT_EQ(values[static_cast<std::size_t>(focused)], focusedAfter);
  }
}

TEST_F(PropertySheetWheel, TheFieldFocusedAsTheDialogOpensTakesTheWheelOnlyOnceChosen) {
  // A short dialog like a port driver's: its first row, a drop-down, has the focus when it
  // opens without the person having chosen it.
  int port = 0, baud = 2, stop = 1;
  TDefault_Dlg& dlg = Default_Dlg();
  TPropScrollbox& sheet = *dlg.PropScrollbox;
  QComboBox* portField = sheet.AddCombo("COM", port, {"Kein", "COM1", "COM2", "COM3"}, 120)->Combo;
  sheet.AddCombo("Baud", baud, {"2400", "4800", "9600", "19200"}, 80);
  QSpinBox* stopField = sheet.AddSpin("Stop", stop, 1, 2, 60)->Spin;
  bool focusedAtOpen = false;
  int afterPassing = -1, afterChosen = -1;
  TModalScript modal;
  modal.Then([&](QDialog& form) {
    if (!QTest::qWaitForWindowExposed(&form) || !TXUser::Activate(form)) {
      ADD_FAILURE() << "the property dialog did not come up";
      return mrCancel;
    }
    focusedAtOpen = QTest::qWaitFor([&] { return portField->hasFocus(); }, kWaitCapMs);
    EXPECT_TRUE(User.Wheel(*portField, false, 2));
    afterPassing = portField->currentIndex();

    // Tabbed back into from the last row, it is the person's choice and takes the wheel.
    EXPECT_TRUE(User.Click(*stopField));
    EXPECT_TRUE(User.Key("shift+Tab", 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return portField->hasFocus(); }, kWaitCapMs));
    EXPECT_TRUE(User.Wheel(*portField, false, 1));
    afterChosen = portField->currentIndex();

    return ClickOk(dlg, form);
  });
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_TRUE(focusedAtOpen) << "the first row has the focus as the dialog opens";
  EXPECT_EQ(afterPassing, 0) << "the wheel over the field focused at opening";
  EXPECT_EQ(afterChosen, 1) << "the wheel over the field tabbed into";
  EXPECT_EQ(port, 1) << "what OK stored";
  EXPECT_EQ(baud, 2);
  EXPECT_EQ(stop, 1);
}

}  // namespace
