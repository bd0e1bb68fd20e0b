// The port-card drivers on a sheet, their cards simulated: after ten warm-up
// cycles a thousand cycles allocate nothing, whether the cards answer or the
// port space is empty, and the time they wait stays what their pauses ask for.
#include <gtest/gtest.h>

#include <functional>

#include "testsupport/platform/CountingNew.h"

#include "core/CircuitBuilder.h"
#include "core/Globals.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/IO_PortAccess.h"
#include "hardware/modules/IO_ELVCards.h"
#include "platform/Clock.h"
#include "testsupport/classes/EveryClass.h"
#include "testsupport/core/ComponentFixtures.h"
#include "testsupport/hardware/PortSpace.h"

namespace {

constexpr std::int64_t kNsPerCycle = 100'000;  // the clock's spin: a wait ends within one

struct TPortCard {
  const char* Class;
  std::uint16_t Base;
  std::function<void(TPortSpace&, std::uint16_t)> Card;
  double WaitMsPerCycle;  // the pauses one cycle may ask for
  int PausesPerCycle;
};

const TPortCard kCards[] = {
    {"T8255Interface", 0x300, [](TPortSpace& s, std::uint16_t b) { s.Add<T8255Model>(b).Lines = {1, 2, 3}; }, 0, 0},
    {"TPIO32", 0x300, [](TPortSpace& s, std::uint16_t b) { s.Add<TDigitalCardModel>(b, 4, 0, 4, 0, 4, false).Lines = 0x5A; }, 0, 0},
    {"TADA8", 0x300, [](TPortSpace& s, std::uint16_t b) { s.Add<TADA8Model>(b).Raw = {1, 2, 3, 4, 5, 6, 7, 8}; }, 3.2, 16},
    {"TADA162", 0x300, [](TPortSpace& s, std::uint16_t b) { s.Add<TADA162Model>(b).Value = {1, -2, 3, -4, 5, -6, 7, -8}; }, 2.0, 1},
    {"TAD12LC", 0x300, [](TPortSpace& s, std::uint16_t b) { s.Add<TAD12LCModel>(b).Raw.fill(1000); }, 0, 0},
    {"TOpto3", 0x300, [](TPortSpace& s, std::uint16_t b) { s.Add<TDigitalCardModel>(b, 6, 2, 2, 0, 2, true).Lines = 0x1234; }, 0, 0},
    {"TDAC4", 0x300, [](TPortSpace& s, std::uint16_t b) { s.Add<TDacLatchModel>(b, 8, 2, 0, -1); }, 0, 0},
    {"TADGVT", 0x300, [](TPortSpace& s, std::uint16_t b) { s.Add<TADGVTModel>(b).Raw.fill(0x8001); }, 0, 0},
    {"TPCIAnalogkarte", 0xD000, [](TPortSpace& s, std::uint16_t b) { s.Add<TPCIAnalogModel>(b).Raw.fill(300); }, 0.05, 1},
    {"TPCIDigitalkarte", 0xE000, [](TPortSpace& s, std::uint16_t b) { s.Add<TDigitalCardModel>(b, 6, 0, 2, 4, 2, true).Lines = 0x0F0F; }, 0, 0},
    {"TCounter1", 0xC000, [](TPortSpace& s, std::uint16_t b) { s.Add<TCounterCardModel>(b).Counts = {5, -6, 7}; }, 0, 0},
    {"TDAC416", 0xD000, [](TPortSpace& s, std::uint16_t b) { s.Add<TDacLatchModel>(b, 0x40, 4, -1, 0x38); }, 0, 0},
    // Printer number 2: the test main's printer device takes the byte.
    {"TRelaiskarte", 2, [](TPortSpace&, std::uint16_t) {}, 0, 0},
    // One line command a cycle, each waiting at most 1 ms (the first function set 10 ms).
    {"TLCD", 0x378, [](TPortSpace& s, std::uint16_t b) { s.Add<TPrinterPortModel>(b); }, 1.01, 1},
    // Inputs (twelve 1 ms samples) and outputs (one 1 ms latch) take turns.
    {"TELVAnalyser", 0x378, [](TPortSpace& s, std::uint16_t b) { s.Add<TPrinterPortModel>(b).ActiveSelect = 0x38; }, 6.5, 7},
    {"TCSI7001", 0x378, [](TPortSpace& s, std::uint16_t b) { s.Add<TPrinterPortModel>(b).Status = 0x00; }, 0, 0},
    // A 2 ms strobe at most every 6 ms.
    {"TWatchdogRel", 0x278, [](TPortSpace& s, std::uint16_t b) { s.Add<TPrinterPortModel>(b).Status = 0xA8; }, 2.0, 1},
};

class PortCardCycles : public ::testing::TestWithParam<std::tuple<int, bool>> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(EveryComponentClass().empty());
    ResetPortAccess();
    ADA8ControlImage = 0;
  }
  void TearDown() override {
    ADA8ControlImage = 0;
    ResetPortAccess();
  }
  TFastModeScope fast_;
};

TEST_P(PortCardCycles, ThousandCyclesAllocateNothingAndWaitOnlyTheirPauses) {
  const TPortCard& card = kCards[std::get<0>(GetParam())];
  const bool answering = std::get<1>(GetParam());
  SCOPED_TRACE(std::string(card.Class) + (answering ? ", card answering" : ", empty port space"));
  TVirtualClockScope clock(kNsPerCycle);
  TPortSpace space;
  TPortSpaceScope installed(space);
  if (answering) card.Card(space, card.Base);
  TClassRig rig(CreateComponent(card.Class));
  rig.Probe->ReadsText = false;
  TIOInterface& driver = *static_cast<TBTHardware*>(rig.Component)->Driver;
  driver.BaseAddress = card.Base;
  driver.UpdatePorts();
  rig.Sheet.StartSimulation();
  for (int i = 0; i < 10; ++i) {
    rig.Step(i);
    rig.Sheet.TimerService();
  }
  space.Recording = false;
  const long before = gNews.load();
  ASSERT_GT(before, 0) << "the counting operator new is in use";
  const std::int64_t start = clock->ElapsedNs();
  for (int i = 10; i < 1010; ++i) rig.Step(i);
  EXPECT_EQ(gNews.load() - before, 0);
  const double waitedMs = static_cast<double>(clock->ElapsedNs() - start - 1000 * kNsPerCycle) / 1e6;
  const double allowedMs = 1000 * (card.WaitMsPerCycle + card.PausesPerCycle * kNsPerCycle / 1e6);
  EXPECT_LE(waitedMs, allowedMs);
  EXPECT_EQ(clock->SleptMs(), 0u);
  rig.Sheet.StopSimulation();
}

INSTANTIATE_TEST_SUITE_P(PortCards, PortCardCycles,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kCards))), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(kCards[std::get<0>(info.param)].Class) +
                                  (std::get<1>(info.param) ? "_Answering" : "_Silent");
                         });

}  // namespace
