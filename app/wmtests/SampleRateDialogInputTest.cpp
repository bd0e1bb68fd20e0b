// The sample-rate dialog of the dynamic elements worked with the real mouse and keyboard
// over a record whose row lies beyond the list: closing it without a picked row keeps the
// period the element runs with.
#include <QPushButton>

#include <functional>

#include "UserInput.h"
#include "WindowManager.h"
#include "components/analog/BT_Dynamic.h"
#include "core/ui/DLG_Default.h"
#include "platform/Numeric.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace {

class SampleRateDialogInput : public MainWindowOnTheServerTest {
 protected:
  TXUser User;
};

TEST_F(SampleRateDialogInput, LeavingWithoutAPickedRowKeepsTheStoredPeriod) {
  struct TRow {
    const char* Leave;
    std::function<bool(TXUser&)> Do;
    int Result;
  };
  const TRow rows[] = {
      {"Abbrechen clicked", [](TXUser& u) { return u.Click(*Default_Dlg().CancelBtn); }, mrCancel},
      {"Escape", [](TXUser& u) { return u.Key("Escape"); }, mrCancel},
      {"OK clicked over the empty list", [](TXUser& u) { return u.Click(*Default_Dlg().OKBtn); }, mrOk},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Leave);
    auto* integrator = dynamic_cast<TBTIntegrierer*>(PlaceByName("TBTIntegrierer"));
    ASSERT_NE(integrator, nullptr);
    // As read from a project of another build: "1 s" stored under row 25.
    integrator->Rate.PeriodBytes = SampleRateBytes(10);
    integrator->Rate.Period = Real48FromBytes(integrator->Rate.PeriodBytes);
    integrator->Rate.Index = 25;
    TModalScript modal;
    modal.Then([&](QDialog& dlg) {
      if (!QTest::qWaitForWindowExposed(&dlg) || !TXUser::Activate(dlg)) {
        ADD_FAILURE() << "the dialog did not come up";
        return mrCancel;
      }
      if (!row.Do(User) || !QTest::qWaitFor([&] { return !dlg.isVisible(); }, kWaitCapMs)) {
        ADD_FAILURE() << "the dialog did not close";
        return mrCancel;
      }
      return dlg.result();
    });
    EXPECT_EQ(integrator->EditProperties(), row.Result);
    EXPECT_EQ(integrator->Rate.Period, 1) << "the period the element runs with";
    EXPECT_EQ(integrator->Rate.Index, 25);
  }
}

}  // namespace
