// The hot-key components' dialog worked with the real mouse and keyboard, and the key
// it leaves acting on the running front panel: a key chosen from the list with Shift
// ticked answers to Shift and that key only; Escape, which a project can hold though
// the list does not offer it, stays through OK and still stops the run when sent.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QToolButton>

#include "Keyboard.h"
#include "UserInput.h"
#include "WindowManager.h"
#include "components/system/BT_Hotkey.h"
#include "core/Hotkey.h"
#include "frontpanel/FrontPanel.h"
#include "testsupport/platform/WaitCap.h"

namespace {

constexpr std::uint16_t kEscape = 27;

class HotkeyDialogInput : public MainWindowOnTheServerTest {
 protected:
  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }

  // The component's dialog, worked by `work` and left with OK; the key row's list as shown.
  QStringList Edit(TIOBauteil& component, const std::function<void(QDialog&, QComboBox&)>& work) {
    QStringList shown;
    const auto inDialog = [&](QDialog& dlg) {
      QComboBox* keys = nullptr;
      for (QComboBox* c : dlg.findChildren<QComboBox*>())
        if (c->isVisible() && !keys) keys = c;
      ASSERT_NE(keys, nullptr) << "no key list";
      for (int i = 0; i < keys->count(); ++i) shown << keys->itemText(i);
      shown << QStringLiteral("shown: ") + keys->currentText();
      work(dlg, *keys);
    };
    EXPECT_EQ(User.WorkElementDialog([&] { return component.EditProperties(); }, inDialog), mrOk);
    return shown;
  }

  void RunWithTheKeys() {
    Form->RootSheet->SetAllSelected(false);
    Form->StartSimulation();
    ASSERT_TRUE(globals::SimulationRunning);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fp()));
    ASSERT_TRUE(TXUser::Activate(Fp()));
  }

  TXUser User;
  TKeyWatch Keys;
};

TEST_F(HotkeyDialogInput, AKeyChosenWithShiftAnswersToShiftAndThatKeyOnly) {
  auto* receive = dynamic_cast<TBTHotkey_Empfangen*>(PlaceByName("TBTHotkey_Empfangen"));
  ASSERT_NE(receive, nullptr);
  const QStringList shown = Edit(*receive, [this](QDialog& dlg, QComboBox& keys) {
    ASSERT_TRUE(User.Click(keys));
    // The list open, and the pointer seen where the server has it, over the list or beside
    // it: the entry under the pointer becomes the list's current one as the pointer enters.
    QWidget& list = *keys.view()->viewport();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return list.isVisible() && list.underMouse() == list.rect().contains(list.mapFromGlobal(QCursor::pos()));
        },
        kWaitCapMs))
        << "the list did not open";
    ASSERT_TRUE(User.Key("Down", 11));  // from "Kein" past the ten digits
    ASSERT_TRUE(User.Key("Return"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.currentIndex() == KeyCodeToIndex('A'); }, kWaitCapMs))
        << keys.currentText().toStdString();
    QToolButton* shift = nullptr;
    for (QToolButton* b : dlg.findChildren<QToolButton*>())
      if (b->text() == QLatin1String("Shift")) shift = b;
    ASSERT_NE(shift, nullptr);
    ASSERT_TRUE(User.Click(*shift));
  });
  // The list offers no key, the digits, the letters and the space bar, and nothing else.
  ASSERT_EQ(shown.size(), 39);
  EXPECT_EQ(shown.front().toStdString(), HotkeyKeyList().front());
  EXPECT_EQ(shown[37].toStdString(), "<SPC>");
  EXPECT_EQ(receive->Hotkey().KeyCode, 'A');
  EXPECT_EQ(receive->Hotkey().Modifiers, ss::Shift);

  RunWithTheKeys();
  const auto output = [receive] { return receive->Outputs[0]->Value >= 2.5L; };
  const int pressed = Keys.Presses, released = Keys.Releases;
  Xdotool({"keydown", "a"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Keys.Presses > pressed; }, kWaitCapMs));
  Xdotool({"keyup", "a"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Keys.Releases > released; }, kWaitCapMs));
  EXPECT_FALSE(output()) << "the key without Shift is another one";
  Xdotool({"keydown", "shift+a"});
  EXPECT_TRUE(QTest::qWaitFor(output, kWaitCapMs)) << "Shift+A held";
  Xdotool({"keyup", "shift+a"});
  EXPECT_TRUE(QTest::qWaitFor([&] { return !output(); }, kWaitCapMs)) << "and let go";
}

TEST_F(HotkeyDialogInput, EscapeHeldByAProjectStaysThroughOkAndStopsTheRunWhenSent) {
  auto* send = dynamic_cast<TBTHotkey_Senden*>(PlaceByName("TBTHotkey_Senden"));
  ASSERT_NE(send, nullptr);
  send->Hotkey().KeyCode = kEscape;  // as read from a project
  const QStringList shown = Edit(*send, [this](QDialog&, QComboBox&) { ASSERT_TRUE(User.Key("Return")); });
  EXPECT_EQ(shown.back().toStdString(), "shown: <ESC>");
  ASSERT_EQ(send->Hotkey().KeyCode, kEscape) << "OK over an unchanged row keeps the key";

  TPlatine& sheet = *Form->RootSheet;
  auto* input = Place<TTestSource>(sheet, 200, 3000);
  input->WriteAs = TTestSource::Kind::Bit;
  input->Bit = true;
  Wire(sheet, *input->Outputs[0], *send->Inputs[0]);
  RunWithTheKeys();
  input->Bit = false;  // a falling edge presses the key
  EXPECT_TRUE(QTest::qWaitFor([] { return !globals::SimulationRunning; }, kWaitCapMs)) << "Escape stops the run";
}

}  // namespace
