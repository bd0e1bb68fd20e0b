// The wheel turned with the real mouse over the dialogs that components and drivers
// build themselves, outside the shared property sheet: a drop-down or spin field the
// pointer merely rests on keeps its value and OK stores nothing new; a field the person
// clicked into takes the wheel.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "UserInput.h"
#include "WindowManager.h"
#include "components/digital/BT_I2C.h"
#include "components/digital/BT_Memory.h"
#include "components/system/BT_DLL.h"
#include "core/FP_Element.h"
#include "hardware/modules/DLG_LCD.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace {

// The drop-down and spin fields a person can point at: shown, enabled, inside the window.
std::vector<QWidget*> PointableFields(QWidget& dialog) {
  std::vector<QWidget*> out;
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    if (!qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractSpinBox*>(w)) continue;
    if (w->window() != &dialog || !w->isVisible() || !w->isEnabled()) continue;
    if (!dialog.rect().contains(QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()))) continue;
    out.push_back(w);
  }
  return out;
}

QString ValueOf(QWidget* field) {
  if (auto* combo = qobject_cast<QComboBox*>(field)) return QString::number(combo->currentIndex());
  return qobject_cast<QAbstractSpinBox*>(field)->text();
}

// The way the wheel can move the field from where it stands.
bool CanGoUpOnly(QWidget* field) {
  if (auto* combo = qobject_cast<QComboBox*>(field)) return combo->currentIndex() >= combo->count() - 1;
  if (auto* spin = qobject_cast<QSpinBox*>(field)) return spin->value() <= spin->minimum();
  if (auto* spin = qobject_cast<QDoubleSpinBox*>(field)) return spin->value() <= spin->minimum();
  return false;
}

std::string FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DialogWheel : public MainWindowOnTheServerTest {
 protected:
  void TearDown() override {
    // The LCD driver's screen editor, kept for the whole run, goes with the test that showed it.
    FreeLCDDlg();
    MainWindowOnTheServerTest::TearDown();
  }

  TXUser User;

  // A window shown beside the panel, as a person meets it: exposed and active.
  static bool ShowActive(QWidget& window) {
    window.show();
    return QTest::qWaitForWindowExposed(&window) && TXUser::Activate(window);
  }

  // What a saved project holds now.
  std::string ProjectBytes() {
    const std::filesystem::path file = std::filesystem::path(tmp_.path().toStdString()) / "wheel.prj";
    EXPECT_TRUE(Form->SaveProjectFile(file.string()));
    return FileBytes(file);
  }
  QTemporaryDir tmp_;

  // The wheel over every field the pointer can rest on, also the one the dialog focused as
  // it opened: what each showed before and after.
  void PassOver(QWidget& dialog, std::vector<std::string>& changed, int& passed) {
    for (QWidget* field : PointableFields(dialog)) {
      const QString before = ValueOf(field);
      EXPECT_TRUE(User.Wheel(*field, CanGoUpOnly(field), 2));
      ++passed;
      if (ValueOf(field) != before)
        changed.push_back(field->metaObject()->className() + std::string(" at ") + std::to_string(field->x()) + "," +
                          std::to_string(field->y()));
    }
  }

  // Clicks into the first field the wheel can move (a drop-down of one entry cannot), as
  // the person chooses it, and turns the wheel over it: whether it took the wheel. The
  // list a drop-down opens on the click is closed again.
  bool ChosenTakesTheWheel(QWidget& dialog) {
    std::vector<QWidget*> fields = PointableFields(dialog);
    std::erase_if(fields, [](QWidget* w) {
      auto* combo = qobject_cast<QComboBox*>(w);
      return combo && combo->count() < 2;
    });
    if (fields.empty()) {
      ADD_FAILURE() << "no field to click into";
      return false;
    }
    QWidget* field = fields.front();
    auto* combo = qobject_cast<QComboBox*>(field);
    // A spin field's edit part, away from the arrows.
    if (!User.Click(*field, combo ? field->rect().center() : QPoint(6, field->height() / 2))) return false;
    if (combo) {
      if (!QTest::qWaitFor([&] { return combo->view()->isVisible(); }, kWaitCapMs)) return false;
      EXPECT_TRUE(User.Key("Escape"));
      if (!QTest::qWaitFor([&] { return !combo->view()->isVisible(); }, kWaitCapMs)) return false;
    }
    if (!QTest::qWaitFor([&] { return field->hasFocus(); }, kWaitCapMs)) return false;
    const QString before = ValueOf(field);
    EXPECT_TRUE(User.Wheel(*field, CanGoUpOnly(field), 1));
    return ValueOf(field) != before;
  }

  // Closes a modal dialog with a button of its own, as a person does.
  int Close(QDialog& d, const char* buttonText) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->isVisible() && b->text().remove('&') == buttonText) {
        User.Click(*b);
        break;
      }
    if (!QTest::qWaitFor([&] { return !d.isVisible(); }, kWaitCapMs)) {
      ADD_FAILURE() << "no " << buttonText << " closed the dialog";
      d.done(mrCancel);
    }
    return d.result();
  }
};

TEST_F(DialogWheel, AFieldThePointerRestsOnKeepsItsValueAndOnlyAChosenOneTakesTheWheel) {
  struct TCase {
    const char* Dialog;
    const char* Component;
    std::function<int(TIOBauteil&)> Open;
  };
  const auto element = [](TIOBauteil& c) { return c.PanelElement->EditProperties(); };
  const TCase cases[] = {
      {"the switch's look", "TBTSchalter", element},
      {"the weekly time switch", "TBTWochenSchaltuhr", element},
      {"the I2C master's program", "TBT_I2C_Master", [](TIOBauteil& c) { return c.EditProperties(); }},
      {"the ROM's memory editor", "TBTROM", [](TIOBauteil& c) { return c.EditProperties(); }},
  };
  enum TTurn { kOkUntouched, kOkAfterPassing, kCancelAfterChoosing };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Dialog);
    TIOBauteil* component = PlaceByName(c.Component);
    ASSERT_NE(component, nullptr);
    Form->RootSheet->SetAllSelected(false);
    // What OK alone stores is the measure; the wheel passing over must add nothing to it.
    std::string untouched;
    for (const TTurn turn : {kOkUntouched, kOkAfterPassing, kCancelAfterChoosing}) {
      SCOPED_TRACE(turn == kOkUntouched ? "OK untouched" : turn == kOkAfterPassing ? "the wheel over each field, OK"
                                                                                     : "a field clicked into, Cancel");
      std::vector<std::string> changed;
      int passed = 0;
      bool took = false;
      TModalScript modal;
      modal.Then([&](QDialog& d) {
        if (!QTest::qWaitForWindowExposed(&d) || !TXUser::Activate(d)) {
          ADD_FAILURE() << "the dialog did not come up";
          return mrCancel;
        }
        if (turn == kOkAfterPassing) PassOver(d, changed, passed);
        if (turn == kCancelAfterChoosing) {
          took = ChosenTakesTheWheel(d);
          return Close(d, "Abbrechen");
        }
        return Close(d, "OK");
      });
      EXPECT_EQ(c.Open(*component), turn == kCancelAfterChoosing ? mrCancel : mrOk);
      switch (turn) {
        case kOkUntouched: untouched = ProjectBytes(); break;
        case kOkAfterPassing:
          EXPECT_GT(passed, 0) << "fields the pointer rested on";
          EXPECT_EQ(changed, std::vector<std::string>{}) << "fields the wheel changed";
          // Compared as a whole: a printed project is long and says little.
          EXPECT_TRUE(ProjectBytes() == untouched) << "what OK stored";
          break;
        case kCancelAfterChoosing: EXPECT_TRUE(took) << "the field clicked into took the wheel"; break;
      }
    }
  }
}

// The DLL-import component's dialog runs the plug-in's own settings dialog from its
// "Einstellungen..." button. There too a drop-down the pointer rests on keeps its value,
// and the settings the plug-in leaves in the component are those a look without the
// wheel leaves; a drop-down clicked into takes the wheel.
TEST_F(DialogWheel, ThePlugInsOwnDialogTakesTheWheelOnlyInAFieldChosen) {
  auto* dll = dynamic_cast<TBTDLL*>(PlaceByName("TBTDLL"));
  ASSERT_NE(dll, nullptr);
  dll->BindLibrary(QUILOMID_PLUGIN_PATH);
  ASSERT_NE(dll->ModuleHandle, nullptr) << QUILOMID_PLUGIN_PATH;
  Form->RootSheet->SetAllSelected(false);
  constexpr std::size_t kBlockBytes = 218;
  const auto block = [&] {
    const auto* bytes = reinterpret_cast<const char*>(dll->Dbl.PUser);
    return std::string(bytes, bytes + kBlockBytes);
  };

  enum TTurn { kLookOnly, kPassOver, kChoose };
  std::string looked;
  for (const TTurn turn : {kLookOnly, kPassOver, kChoose}) {
    SCOPED_TRACE(turn == kLookOnly ? "a look, Escape" : turn == kPassOver ? "the wheel over each field, Escape"
                                                                           : "a field clicked into, Escape");
    std::vector<std::string> changed;
    int passed = 0;
    bool took = false, seen = false;
    // The plug-in's dialog runs its own modal loop inside the click that opens it; the
    // steps there run from that loop, once the dialog is up (the ticks end the wait).
    QTimer poll;
    int ticks = 0;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d || d->windowTitle() != "Quilo Mid Configuration") {
        if (++ticks * 20 > kWaitCapMs) poll.stop();
        return;
      }
      poll.stop();
      seen = true;
      if (!QTest::qWaitForWindowExposed(d) || !TXUser::Activate(*d)) ADD_FAILURE() << "the plug-in's dialog is not up";
      if (turn == kPassOver) PassOver(*d, changed, passed);
      if (turn == kChoose) took = ChosenTakesTheWheel(*d);
      EXPECT_TRUE(User.Key("Escape"));
      if (!QTest::qWaitFor([&] { return !d->isVisible(); }, kWaitCapMs)) d->done(2);
    });
    TModalScript modal;
    modal.Then([&](QDialog& d) {
      if (!QTest::qWaitForWindowExposed(&d) || !TXUser::Activate(d)) {
        ADD_FAILURE() << "the component's dialog did not come up";
        return mrCancel;
      }
      for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->isVisible() && b->text().remove('&') == "Einstellungen...") {
          poll.start();
          EXPECT_TRUE(User.Click(*b));
        }
      // Back in the component's dialog once the plug-in's has gone.
      EXPECT_TRUE(TXUser::Activate(d));
      return Close(d, "OK");
    });
    EXPECT_EQ(dll->EditProperties(), mrOk);
    EXPECT_TRUE(seen) << "no plug-in dialog came up";
    switch (turn) {
      case kLookOnly: looked = block(); break;
      case kPassOver:
        EXPECT_GT(passed, 0) << "fields the pointer rested on";
        EXPECT_EQ(changed, std::vector<std::string>{}) << "fields the wheel changed";
        EXPECT_TRUE(block() == looked) << "the settings the plug-in left";
        break;
      case kChoose: EXPECT_TRUE(took) << "the field clicked into took the wheel"; break;
    }
  }
}

// The LCD driver's screen editor stays open beside the panel instead of running modally.
TEST_F(DialogWheel, TheLcdEditorsFieldsKeepTheirValuesUnderAPassingWheel) {
  TLCDDlg& e = LCDDlg();
  ASSERT_TRUE(ShowActive(e));
  std::vector<std::string> changed;
  int passed = 0;
  PassOver(e, changed, passed);
  EXPECT_GT(passed, 0) << "fields the pointer rested on";
  EXPECT_EQ(changed, std::vector<std::string>{}) << "fields the wheel changed";
  EXPECT_TRUE(ChosenTakesTheWheel(e)) << "the field clicked into took the wheel";
}

// A dialog kept for the whole run and shown again: the field the person chose last time
// has the focus again as the dialog comes back, but is not chosen anew until clicked.
TEST_F(DialogWheel, AFieldChosenBeforeADialogWasClosedWaitsToBeChosenAgainWhenItComesBack) {
  TLCDDlg& e = LCDDlg();
  ASSERT_TRUE(ShowActive(e));
  ASSERT_TRUE(ChosenTakesTheWheel(e)) << "the field clicked into took the wheel";
  QWidget* chosen = QApplication::focusWidget();
  ASSERT_NE(chosen, nullptr);
  e.hide();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !e.isVisible(); }, kWaitCapMs));
  ASSERT_TRUE(ShowActive(e));
  ASSERT_TRUE(QTest::qWaitFor([&] { return chosen->hasFocus(); }, kWaitCapMs)) << "the focus came back elsewhere";
  const QString before = ValueOf(chosen);
  EXPECT_TRUE(User.Wheel(*chosen, CanGoUpOnly(chosen), 2));
  EXPECT_EQ(ValueOf(chosen).toStdString(), before.toStdString()) << "the wheel changed the field not chosen anew";
}

}  // namespace
