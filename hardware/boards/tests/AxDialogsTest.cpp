// The dialogs of the device-control drivers: the meM-PIO's direction rows
// and the U12's pin dialog, applied and photographed.
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>

#include "FakeControls.h"
#include "core/ui/DLG_Default.h"
#include "hardware/boards/AX_Controls.h"
#include "hardware/boards/IO_BMC.h"
#include "hardware/boards/IO_LabJack_U12.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/TestModal.h"

namespace {

using namespace fakeax;

// A control that answers every call with nothing.
class TSilentControl : public activex::IDispatchObject {
 public:
  // Returning normally makes each call count as successful, so the driver sees a working control,
  // while the arguments stay as they were passed.
  TVariant Invoke(std::int32_t, TInvokeKind, std::span<TVariant>) override { return {}; }
};

class ActiveXDialogs : public HwTest {
 protected:
  TControlScope Controls;
  TRecordingDialogs Dialogs;
};

// Follows the configuration from opening to take-over: the rows act on the driver while the dialog
// is open, and setKonfigData afterwards must arrive at the same flags.
TEST_F(ActiveXDialogs, MemPioDirectionRowsSetTheFlags) {
  activex::RegisterControl(TmeMPIO::ClassIdText, [](void*) { return std::make_unique<TSilentControl>(); });
  TBMCMEMPIO driver;
  ASSERT_TRUE(driver.HasControl());
  TModalScript modal;
  // The answer is queued before the dialog is opened, since ExecuteKonfigDialog returns only after
  // the dialog has been closed.
  modal.Then([&driver](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 4);
    // EXPECT_EQ does not stop the handler, so this check guards the indexing. An ASSERT cannot be
    // used here because the lambda returns a value.
    if (combos.size() == 4) {
      // A in, B out, CL in, CH out.
      const int choice[4] = {0, 1, 0, 1};
      for (int k = 0; k < 4; ++k) combos[k]->setCurrentIndex(choice[k]);
    }
    const auto edits = dialog.findChildren<QLineEdit*>();
    // The address field is read as hexadecimal, so "1A" becomes 0x1A, which is 26.
    if (!edits.empty()) edits[0]->setText("1A");
    QCoreApplication::processEvents();
    // The ports change under their new names while the dialog is still open.
    EXPECT_EQ(driver.DirectionFlags(), 0x91);
    EXPECT_TRUE(driver.PioPort(TPioHalf::A).IsInput);
    EXPECT_FALSE(driver.PioPort(TPioHalf::B).IsInput);
    return mrOk;
  });
  driver.KonfigDlg = driver.CreateKonfigDialog();
  driver.getKonfigData();
  ASSERT_EQ(driver.ExecuteKonfigDialog(), mrOk);
  driver.setKonfigData();
  EXPECT_EQ(driver.DirectionFlags(), 0x91);
  EXPECT_EQ(driver.BaseAddress, 0x1A);
  EXPECT_TRUE(Dialogs.Requests.empty());
}

// Since the rows change the driver at once, cancelling has to undo them. setKonfigData is not
// called here, so the restoring must happen within ExecuteKonfigDialog.
TEST_F(ActiveXDialogs, MemPioCancelPutsTheDirectionsBack) {
  activex::RegisterControl(TmeMPIO::ClassIdText, [](void*) { return std::make_unique<TSilentControl>(); });
  TBMCMEMPIO driver;
  const int stored = driver.DirectionFlags();
  TModalScript modal;
  modal.Then([&driver, stored](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    // Flipping each row, rather than setting fixed choices, makes the flags differ from the stored
    // ones whatever the defaults are.
    for (QComboBox* combo : combos) combo->setCurrentIndex(combo->currentIndex() == 0 ? 1 : 0);
    QCoreApplication::processEvents();
    EXPECT_NE(driver.DirectionFlags(), stored);
    return mrCancel;
  });
  driver.KonfigDlg = driver.CreateKonfigDialog();
  driver.getKonfigData();
  EXPECT_EQ(driver.ExecuteKonfigDialog(), mrCancel);
  EXPECT_EQ(driver.DirectionFlags(), stored);
  // Bit 0x10 is port A's input flag, so this checks that the port object was put back along with
  // the flags.
  EXPECT_EQ(driver.PioPort(TPioHalf::A).IsInput, (stored & 0x10) != 0);
}

// The first list sets Mode1 and the second the range. The range is stored as its list index in
// Extra[2], and entry 4 also sets the pin's limits to -2.5 and 2.5.
TEST_F(ActiveXDialogs, U12PinDialogSetsModeAndSymmetricRange) {
  TLabJack_U12 driver;
  TPin& pin = *driver.U12Port(TU12Role::AIn).Pins[2];
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 2);
    if (combos.size() == 2) {
      EXPECT_EQ(combos[1]->count(), 8);
      combos[0]->setCurrentIndex(1);
      combos[1]->setCurrentIndex(4);
    }
    QCoreApplication::processEvents();
    return mrOk;
  });
  ASSERT_TRUE(U12PinDialog(pin));
  EXPECT_EQ(pin.Mode1, 1);
  EXPECT_EQ(pin.Extra[2], 4);
  EXPECT_EQ(pin.High, 2.5L);
  EXPECT_EQ(pin.Low, -2.5L);
}

// Both dialogs with the choices the tests above make.
TEST_F(ActiveXDialogs, ScreenshotsOfTheMemPioAndU12PinDialogs) {
  activex::RegisterControl(TmeMPIO::ClassIdText, [](void*) { return std::make_unique<TSilentControl>(); });
  TBMCMEMPIO driver;
  TLabJack_U12 u12;
  TModalScript modal;
  // The handlers answer the dialogs in the order they open, so the calls at the end must keep the
  // meM-PIO first. Both cancel, as only the pictures matter.
  modal
      .Then([](QDialog& dialog) {
        const auto combos = dialog.findChildren<QComboBox*>();
        // k % 2 yields 0, 1, 0, 1, the same directions as in the first test.
        for (int k = 0; k < combos.size(); ++k) combos[k]->setCurrentIndex(k % 2);
        QCoreApplication::processEvents();
        EXPECT_TRUE(SaveScreenshot(dialog, "mempio-dialog.png"));
        return mrCancel;
      })
      .Then([](QDialog& dialog) {
        const auto combos = dialog.findChildren<QComboBox*>();
        if (combos.size() == 2) combos[0]->setCurrentIndex(1), combos[1]->setCurrentIndex(4);
        QCoreApplication::processEvents();
        EXPECT_TRUE(SaveScreenshot(dialog, "u12-pin-dialog.png"));
        return mrCancel;
      });
  driver.KonfigDlg = driver.CreateKonfigDialog();
  driver.getKonfigData();
  driver.ExecuteKonfigDialog();
  U12PinDialog(*u12.U12Port(TU12Role::AIn).Pins[2]);
}

}  // namespace
