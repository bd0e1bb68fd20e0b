// The device-control drivers allocate nothing while they run: operator new is
// counted over 1,000 cycles after ten warm-up cycles, with controls that answer
// every call with data. With silent controls their cycles finish and wait no
// longer than their own pauses prescribe.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../EveryFakeControl.h"
#include "hardware/boards/AX_Controls.h"
#include "hardware/boards/IO_BMC.h"
#include "hardware/boards/IO_LabJack_U12.h"
#include "hardware/boards/IO_LibadX.h"
#include "hardware/boards/IO_VoltcraftADUSB.h"
#include "platform/ActiveX.h"
#include "platform/Clock.h"
#include "testsupport/platform/CountingNew.h"

namespace {

// What the drivers wait in 1,000 cycles of 20 ms: the number of their pauses and
// the length of each. Voltcraft serves one port a cycle (8 + 2 + 1 + 1 pauses of
// 3 ms in four cycles); the PC20 pauses 0.1 ms before each of its six ports; the
// iM-AD25a scans on every 101st cycle (16 channels, 25 ms each) and writes its
// unchanged outputs never; the LibadX port pauses 5 ms on the same cycles.
struct TDriverCase {
  const char* Name;
  std::function<std::unique_ptr<TIOInterface>()> Make;
  int Pauses;
  double PauseMs;
};

const TDriverCase kDrivers[] = {{"AD-USB 3", [] { return std::make_unique<TVoltcraft_AD_USB3>(); }, 3000, 3},
                                {"AD-USB 4", [] { return std::make_unique<TVoltcraft_AD_USB4>(); }, 3000, 3},
                                {"U12", [] { return std::make_unique<TLabJack_U12>(); }, 0, 0},
                                {"meM-PIO", [] { return std::make_unique<TBMCMEMPIO>(); }, 0, 0},
                                {"meM-ADfo", [] { return std::make_unique<TBMCMEMADFO>(); }, 0, 0},
                                {"meM-ADDA", [] { return std::make_unique<TBMCMEMADDA>(); }, 0, 0},
                                {"PC20", [] { return std::make_unique<TBMC_PC20>(); }, 6000, 0.1},
                                {"iM-AD25a", [] { return std::make_unique<TBMC_AD25A>(); }, 160, 25},
                                {"LibadX", [] { return std::make_unique<TBMC_LIBADX>(); }, 10, 5},
                                {"USB-AD16f", [] { return std::make_unique<TAD16f>(); }, 0, 0}};

void Prepare(TIOInterface& d) {
  d.BaseAddress = 1;
  d.UpdatePorts();
  for (auto& p : d.Ports) {
    p->NoMessagePump = true;
    for (auto& pin : p->Pins) pin->Used = true;
  }
}

TEST(Allocation, DeviceControlDriversRunAThousandCyclesWithoutAllocating) {
  fakeax::RegisterEveryFakeControl(fakeax::TAnswers::Data);
  for (const TDriverCase& c : kDrivers) {
    TVirtualClockScope clock(20'000'000);
    auto d = c.Make();
    Prepare(*d);
    d->SimStart();
    for (int i = 0; i < 10; ++i) {
      clock->AdvanceCycle();
      d->MachEsJetzt();
    }
    const long before = gNews.load();
    ASSERT_GT(before, 0) << "the counting operator new is in use";
    for (int i = 0; i < 1000; ++i) {
      clock->AdvanceCycle();
      d->MachEsJetzt();
    }
    EXPECT_EQ(gNews.load() - before, 0) << c.Name;
    d->SimStop();
  }
  activex::ClearControls();
  LibadxManager().Clear();
}

TEST(Waiting, SilentControlsLetAThousandCyclesFinishWithinTheirPauses) {
  fakeax::RegisterEveryFakeControl(fakeax::TAnswers::Silent);
  for (const TDriverCase& c : kDrivers) {
    SCOPED_TRACE(c.Name);
    LibadxManager().Clear();
    TVirtualClockScope clock(20'000'000);
    auto d = c.Make();
    Prepare(*d);
    d->SimStart();
    const std::int64_t start = clock->ElapsedNs();
    const std::uint64_t slept = clock->SleptMs();
    for (int i = 0; i < 1000; ++i) {
      clock->AdvanceCycle();
      d->MachEsJetzt();
    }
    const double waitedMs = static_cast<double>(clock->ElapsedNs() - start) / 1e6 - 1000 * 20.0;
    // A pause ends within one spin of the clock (0.1 ms) after its time, and
    // every cycle got as far as its pauses.
    const double prescribedMs = c.Pauses * c.PauseMs;
    EXPECT_LE(waitedMs, prescribedMs + c.Pauses * 0.1 + 0.5);
    EXPECT_GE(waitedMs, prescribedMs - 0.5);
    // Inside a pause the driver yields 1 ms per spin of the clock and asks for no other sleep.
    EXPECT_LE(static_cast<double>(clock->SleptMs() - slept), 10 * waitedMs + 0.5);
    d->SimStop();
  }
  activex::ClearControls();
  LibadxManager().Clear();
}

}  // namespace
