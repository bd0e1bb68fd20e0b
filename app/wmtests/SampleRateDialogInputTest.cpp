// The sample-rate dialogs of the dynamic elements and the mean value worked with the real
// mouse and keyboard over a record whose row lies beyond the list, or whose period is not the
// one its row stands for: closing it without another row picked keeps the period the element
// runs with.
#include <QPushButton>

#include <functional>

#include "UserInput.h"
#include "WindowManager.h"
#include "components/analog/BT_Dynamic.h"
#include "components/analog/BT_Mittelwert.h"
#include "core/ui/DLG_Default.h"
#include "platform/Numeric.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace {

TSampleRate* RateOf(TBauteil* c) {
  if (auto* sampled = dynamic_cast<TBTSampled*>(c)) return &sampled->Rate;
  if (auto* mean = dynamic_cast<TBTMittelwert*>(c)) return &mean->Rate;
  return nullptr;
}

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
      {"OK clicked", [](TXUser& u) { return u.Click(*Default_Dlg().OKBtn); }, mrOk},
  };
  // The integrator with the whole list, the mean value with its shorter one.
  // Row 25 shows as an empty list; row 2 ("2 ms", the mean value's "0.5 s") shows a rate
  // other than the one stored.
  for (const char* name : {"TBTIntegrierer", "TBTMittelwert"}) {
    for (const std::int16_t stored : {25, 2}) {
      for (const TRow& row : rows) {
        SCOPED_TRACE(std::string(name) + ", row " + std::to_string(stored) + ", " + row.Leave);
        TBauteil* element = PlaceByName(name);
        TSampleRate* rate = RateOf(element);
        ASSERT_NE(rate, nullptr);
        // As read from a project of another build, or of an older one: "1 s" stored under the row.
        rate->PeriodBytes = SampleRateBytes(10);
        rate->Period = Real48FromBytes(rate->PeriodBytes);
        rate->Index = stored;
        if (auto* mean = dynamic_cast<TBTMittelwert*>(element)) mean->SetSamplePeriod();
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
        EXPECT_EQ(element->EditProperties(), row.Result);
        EXPECT_EQ(rate->Period, 1) << "the period the element runs with";
        EXPECT_EQ(rate->Index, stored);
        // The mean value samples every 20th tick of the 50 ms timer at 1 s.
        if (auto* mean = dynamic_cast<TBTMittelwert*>(element)) {
          EXPECT_EQ(mean->TicksPerSample, 20);
        }
      }
    }
  }
}

}  // namespace
