// The pins panel of drivers whose pins have dialogs of their own, worked with the
// real mouse: opened from the driver's dialog, two channels picked in turn and
// "Konfigurieren..." pressed three times; every press brings up the pin's own
// dialog (the Open Layers gain, the LabJack polarity or channel switch, the PMD
// range list), not only the first.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "UserInput.h"
#include "WindowManager.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "hardware/boards/VendorLibrary.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/DLG_PinPort.h"
#include "platform/ClassRegistry.h"
#include "testsupport/fakevendor/FakeVendor.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace {

class PinConfigureClicks : public MainWindowOnTheServerTest {
 protected:
  void SetUp() override {
    MainWindowOnTheServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ResetVendorBindings();
    for (const char* fake : kFakes) StageFakeVendor(fake);
  }
  void TearDown() override {
    for (const char* fake : kFakes) UnstageFakeVendor(fake);
    ResetVendorBindings();
    MainWindowOnTheServerTest::TearDown();
  }

  // Comes up, is made the active window, gets `work` done and leaves with a
  // click on its button captioned `leave`; the modal result, Cancel when any of it failed.
  int Work(QDialog& dlg, const std::function<void()>& work, const QString& leave) {
    if (!QTest::qWaitForWindowExposed(&dlg) || !TXUser::Activate(dlg)) {
      ADD_FAILURE() << dlg.windowTitle().toStdString() << " did not come up";
      return mrCancel;
    }
    work();
    QPushButton* button = nullptr;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
      if (b->text() == leave && b->isVisible()) button = b;
    if (!button || !User.Click(*button) || !QTest::qWaitFor([&] { return !dlg.isVisible(); }, kWaitCapMs)) {
      ADD_FAILURE() << dlg.windowTitle().toStdString() << " did not close";
      return mrCancel;
    }
    return dlg.result();
  }

  static std::vector<std::string> Labels(const QDialog& dlg) {
    std::vector<std::string> texts;
    for (const QLabel* l : dlg.findChildren<QLabel*>())
      if (!l->text().isEmpty()) texts.push_back(l->text().toStdString());
    return texts;
  }

  static constexpr const char* kFakes[] = {FAKE_OLDAAPI32, FAKE_LABJACKUD, FAKE_CBW32};
  TXUser User;
};

TEST_F(PinConfigureClicks, EveryPressOpensThePinsOwnDialog) {
  struct TRow {
    const char* Driver;
    // A row caption of the driver's pin dialog that the panel's plain range dialog lacks.
    std::string Mark;
  };
  const TRow rows[] = {
      {"TOpenLayer_AD", Translate("Verstärkung")},
      {"TOpenLayer_DA", Translate("Verstärkung")},
      {"TLabJack_UE9", Translate("Polarität")},
      {"TLabJack_U6", Translate("Kanal deaktivieren")},
      {"TPMD1608", Translate("Bereich")},
  };
  ASSERT_NE(PinPortDlg(), nullptr);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Driver);
    THardwareClasses classes;
    std::unique_ptr<TIOBauteil> made = classes.WrapDriver(ClassRegistry().CreateObject(row.Driver));
    auto* host = dynamic_cast<TBTHardware*>(made.get());
    ASSERT_NE(host, nullptr);
    // The first port with two pins the panel lets the user configure.
    TIOInterface& driver = *host->Driver;
    int port = -1;
    for (std::size_t p = 0; port < 0 && p < driver.Ports.size(); ++p) {
      const auto& pins = driver.Ports[p]->Pins;
      if (pins.size() >= 2 && pins[0]->Analog && pins[1]->Analog) port = static_cast<int>(p);
    }
    ASSERT_GE(port, 0);
    const std::string first = driver.Ports[static_cast<std::size_t>(port)]->Pins[0]->Name;
    const std::string second = driver.Ports[static_cast<std::size_t>(port)]->Pins[1]->Name;

    // Each pin dialog: its caption and whether it holds the driver's row.
    std::vector<std::string> shown;
    const auto pinDialog = [&](QDialog& dlg) {
      return Work(dlg, [&] {
        const std::vector<std::string> labels = Labels(dlg);
        const bool own = std::find(labels.begin(), labels.end(), row.Mark) != labels.end();
        shown.push_back(dlg.windowTitle().toStdString() + (own ? " with " + row.Mark : " without it"));
      }, QStringLiteral("&OK"));
    };
    TModalScript modal;
    modal.Then([&](QDialog& settings) {
      return Work(settings, [&] {
        QToolButton* pins = nullptr;
        for (QToolButton* b : settings.findChildren<QToolButton*>())
          if (b->text() == QStringLiteral("\u2301") && b->isVisible()) pins = b;
        ASSERT_NE(pins, nullptr) << "the pins button";
        ASSERT_TRUE(User.Click(*pins));
      }, QStringLiteral("&OK"));
    });
    modal.Then([&](QDialog& panel) {
      return Work(panel, [&] {
        TPinEdit& edit = *PinPortDlg()->PinEdit;
        QListWidgetItem* item = edit.PortList->item(port);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(User.Click(*edit.PortList->viewport(), edit.PortList->visualItemRect(item).center()));
        for (const int pin : {0, 1, 0}) {
          QTableWidgetItem* cell = edit.Grid->item(pin, 0);
          ASSERT_NE(cell, nullptr);
          ASSERT_TRUE(User.Click(*edit.Grid->viewport(), edit.Grid->visualItemRect(cell).center()));
          ASSERT_TRUE(edit.ConfigureBtn->isEnabled()) << "pin " << pin;
          ASSERT_TRUE(User.Click(*edit.ConfigureBtn));
        }
      }, QStringLiteral("&OK"));
    });
    for (int press = 0; press < 3; ++press) modal.Then(pinDialog);
    EXPECT_EQ(host->EditProperties(), mrOk);
    EXPECT_EQ(modal.PendingSteps(), 0u);
    const std::string with = " with " + row.Mark;
    EXPECT_EQ(shown, (std::vector<std::string>{first + with, second + with, first + with}));
  }
}

}  // namespace
