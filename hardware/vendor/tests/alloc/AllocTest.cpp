// The device-control drivers allocate nothing while they run: operator new is
// counted over 1,000 cycles after ten warm-up cycles, with controls that answer
// every call with data.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "testsupport/platform/CountingNew.h"
#include "hardware/vendor/AX_Controls.h"
#include "hardware/vendor/IO_BMC.h"
#include "hardware/vendor/IO_LabJack_U12.h"
#include "hardware/vendor/IO_LibadX.h"
#include "hardware/vendor/IO_VoltcraftADUSB.h"
#include "platform/ActiveX.h"
#include "platform/Clock.h"

namespace {

using activex::TInvokeKind;
using activex::TVariant;

// Answers with changing values and writes every reference argument.
class TBusyControl : public activex::IDispatchObject {
 public:
  // Stored values run through 0..6 and results through -5..5, so the first call stores 1 and
  // returns -4. The two periods share no factor, and a pair of values repeats only after 77 calls.
  TVariant Invoke(std::int32_t, TInvokeKind, std::span<TVariant> args) override {
    ++n_;
    for (auto& a : args) a.Store(static_cast<double>(n_ % 7));
    return TVariant::Double(static_cast<double>(n_ % 11) - 5);
  }

 private:
  long n_ = 0;
};

TEST(Allocation, DeviceControlDriversRunAThousandCyclesWithoutAllocating) {
  for (const char* id : {TAD_USB2XX::Ids.ClassId, TLjackuwx::ClassIdText, TmeMPIO::ClassIdText, TmeMADfo::Ids.ClassId,
                         TmeMADDA::Ids.ClassId, TPC20::ClassIdText, TLIBADX::ClassIdText})
    activex::RegisterControl(id, [](void*) { return std::make_unique<TBusyControl>(); });
  const std::function<std::unique_ptr<TIOInterface>()> makers[] = {
      [] { return std::make_unique<TVoltcraft_AD_USB3>(); }, [] { return std::make_unique<TLabJack_U12>(); },
      [] { return std::make_unique<TBMCMEMPIO>(); },         [] { return std::make_unique<TBMCMEMADFO>(); },
      [] { return std::make_unique<TBMCMEMADDA>(); },        [] { return std::make_unique<TBMC_PC20>(); },
      [] { return std::make_unique<TBMC_AD25A>(); },         [] { return std::make_unique<TBMC_LIBADX>(); },
      [] { return std::make_unique<TAD16f>(); }};
  for (const auto& make : makers) {
    // Made anew for each driver, so each run starts from the same virtual time.
    TVirtualClockScope clock(20'000'000);
    auto d = make();
    d->BaseAddress = 1;
    d->UpdatePorts();
    for (auto& p : d->Ports) {
      p->NoMessagePump = true;
      // Done before SimStart, so the run begins with every pin in use.
      for (auto& pin : p->Pins) pin->Used = true;
    }
    d->SimStart();
    // Allocations a driver makes once, in its first cycles, fall before the count is taken.
    for (int i = 0; i < 10; ++i) {
      clock->AdvanceCycle();
      d->MachEsJetzt();
    }
    const long before = gNews.load();
    // Without this check a counter that is not linked in would stay at zero, and the difference
    // below would pass without measuring anything.
    ASSERT_GT(before, 0) << "the counting operator new is in use";
    for (int i = 0; i < 1000; ++i) {
      clock->AdvanceCycle();
      d->MachEsJetzt();
    }
    // EXPECT lets the remaining drivers run after a failure, and the caption tells which one
    // allocated.
    EXPECT_EQ(gNews.load() - before, 0) << d->Beschriftung();
    d->SimStop();
  }
  // The registered controls outlive the drivers of the loop, so they are removed here for whatever
  // runs next in this process.
  activex::ClearControls();
  LibadxManager().Clear();
}

}  // namespace
