// The dialogs of the USB-BAT box and the Oak modules: their rows and lists,
// the stop action and pin settings they write back, and pictures of them for
// a look by eye.
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/hardware/HwFixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/boards/IO_ELV_BAT.h"
#include "hardware/boards/IO_Toradex_Oak_Sensors.h"
#include "hardware/boards/Vendor.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/FakeDevices.h"
#include "testsupport/platform/TestModal.h"

namespace {

class HidVendorDialog : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    RegisterVendorDrivers(ClassRegistry());
    // The table is built only when there is none yet, so one that already exists is reused.
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  // The cast is unchecked: the row must exist and its editor must be a combo box editor, or the
  // behaviour is undefined.
  static TComboPropEditor& Combo(TDefault_Dlg& dlg, int row) {
    return static_cast<TComboPropEditor&>(*dlg.PropScrollbox->Row(row)->Editor);
  }
};

// A foreign device sits between two matching boxes. The list must skip it, so entry 2 is the third
// device added, and the stored Instance is 2, counted among the matching boxes alone.
TEST_F(HidVendorDialog, UsbBatListsItsBoxesAndKeepsTheStopAction) {
  TestHid().Add(TELV_BAT::kVendor, TELV_BAT::kProduct, "USB-BAT", "ELV");
  TestHid().Add(0x1111, 0x2222, "Other", "Maker");
  TestHid().Add(TELV_BAT::kVendor, TELV_BAT::kProduct, "USB-BAT", "ELV");
  auto host = MakeHost("TELV_BAT");
  auto& d = static_cast<TELV_BAT&>(*host->Driver);
  // Filled inside the modal step and compared after the dialog has closed, so the step captures
  // them by reference.
  std::vector<std::string> devices, actions;
  TModalScript modal;
  modal.Then([&](QDialog&) {
    QCoreApplication::processEvents();
    TDefault_Dlg& dlg = DialogWidgets(*d.KonfigDlg);
    EXPECT_EQ(dlg.PropScrollbox->Row(0)->Caption, "Gerät");
    EXPECT_EQ(dlg.PropScrollbox->Row(1)->Caption, "@Stop");
    for (int i = 0; i < Combo(dlg, 0).ItemCount(); ++i) devices.push_back(Combo(dlg, 0).Combo->itemText(i).toStdString());
    for (int i = 0; i < Combo(dlg, 1).ItemCount(); ++i) actions.push_back(Combo(dlg, 1).Combo->itemText(i).toStdString());
    Combo(dlg, 0).SetItemIndex(2);
    Combo(dlg, 1).SetItemIndex(3);
    return mrOk;
  });
  // Opens the dialog and runs the step queued above, which therefore has to be set up first. The
  // checks below read what the OK wrote back to the driver.
  host->EditProperties();
  EXPECT_EQ(devices, (std::vector<std::string>{"Kein", "ELV: USB-BAT", "ELV: USB-BAT"}));
  EXPECT_EQ(actions, TELV_BAT::StopActions());
  EXPECT_EQ(d.StopAction(), 3);
  EXPECT_EQ(d.ChosenDevice->Instance, 2);
  EXPECT_EQ(d.ChosenDevice->VendorId, TELV_BAT::kVendor);
}

TEST_F(HidVendorDialog, OakPinDialogSetsDirectionAndOutputMode) {
  TOak_DIO d;
  TPin& pin = *d.Ports[1]->Pins[6];
  // Pins down the starting value, so that the 1 found later must come from the dialog.
  ASSERT_EQ(pin.Direction, 0);
  TModalScript modal;
  modal.Then([&](QDialog& dialog) {
    QCoreApplication::processEvents();
    EXPECT_NE(dialog.windowTitle().toStdString().find("B6"), std::string::npos);
    auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 2);
    // EXPECT_EQ records a wrong count but carries on, so this test guards the indexing. An ASSERT
    // would not compile here, because it returns without a value from a lambda that has a result.
    if (combos.size() == 2) {
      EXPECT_EQ(combos[0]->itemText(1).toStdString(), "Ausgang");
      EXPECT_EQ(combos[1]->itemText(1).toStdString(), "OPEN DRAIN");
      combos[0]->setCurrentIndex(1);
      combos[1]->setCurrentIndex(1);
    }
    return mrOk;
  });
  EXPECT_TRUE(OakPinDialog(pin));
  EXPECT_EQ(pin.Direction, 1);
  EXPECT_EQ(pin.Mode1, 1);
  d.RebuildPinList();
  // The pin is looked up again through its port instead of through the reference, so the check
  // holds even if the rebuild replaces the pin objects.
  EXPECT_EQ(d.Ports[1]->Pins[6]->Direction, 1);
}

TEST_F(HidVendorDialog, ScreenshotsOfTheUsbBatAndOakPinDialogs) {
  TestHid().Add(TELV_BAT::kVendor, TELV_BAT::kProduct, "USB-BAT", "ELV");
  auto host = MakeHost("TELV_BAT");
  TOak_DIO oak;
  TModalScript modal;
  // The steps are used up in order, one per dialog: the first belongs to EditProperties, the
  // second to OakPinDialog. Swapping the two calls below would save each picture under the other's
  // name.
  modal
      .Then([](QDialog& dialog) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(SaveScreenshot(dialog, "usb-bat-dialog.png"));
        return mrCancel;
      })
      .Then([](QDialog& dialog) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(SaveScreenshot(dialog, "oak-dio-pin-dialog.png"));
        return mrCancel;
      });
  host->EditProperties();
  OakPinDialog(*oak.Ports[1]->Pins[6]);
}

}  // namespace
