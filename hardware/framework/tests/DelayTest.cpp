// Drivers that wait: the circuit steps on inside the wait, the waiting driver's
// own step does not, and whatever would take its ports or pins away waits for
// the outermost cycle to end.
#include "testsupport/hardware/HwFixtures.h"

#include <QCoreApplication>
#include <QTimer>

#include "core/Platine.h"
#include "core/Services.h"
#include "platform/Clock.h"
#include "testsupport/platform/TestModal.h"

namespace {

TEST_F(HwTest, BusyWaitAndFastWait) {
  TVirtualClockScope clock(1'000'000);
  TTestDriver d;
  int waits = 0;
  d.OnWait = [&] {
    ++waits;
    clock->AdvanceCycle();
  };
  d.Running = true;
  bool pumped = false;
  QTimer::singleShot(0, [&] { pumped = true; });
  d.Delay(-50);
  EXPECT_EQ(waits, 0);
  EXPECT_FALSE(pumped);
  EXPECT_GE(clock->ElapsedNs(), 50'000'000);

  globals::FastMode = true;
  d.Delay(50);
  EXPECT_EQ(clock->SleptMs(), 0u);
  EXPECT_EQ(waits, 50);
  EXPECT_TRUE(pumped);

  d.Running = false;
  const std::int64_t before = clock->ElapsedNs();
  d.Delay(50);
  EXPECT_EQ(clock->ElapsedNs(), before);
  EXPECT_FALSE(d.InDelay);
}

struct TTwoDrivers {
  TPlatine Sheet;
  TBTHardware* A;
  TBTHardware* B;
  TTestDriver& DA() { return static_cast<TTestDriver&>(*A->Driver); }
  TTestDriver& DB() { return static_cast<TTestDriver&>(*B->Driver); }
  TTwoDrivers() {
    A = Sheet.Add(MakeHost("TTestDriver"));
    B = Sheet.Add(MakeHost("TTestDriver"));
    Sheet.StartSimulation();
  }
};

TEST_F(HwTest, CircuitRunsInsideTheWait) {
  TVirtualClockScope clock(1'000'000);
  TTwoDrivers rig;
  rig.DA().StepHook = [](TTestDriver& d) {
    if (d.Steps == 1) d.Delay(50);
  };
  rig.Sheet.SimulationStep();
  EXPECT_EQ(rig.DA().Steps, 1);
  EXPECT_GE(rig.DB().Steps, 50);
  EXPECT_GE(clock->ElapsedNs(), 50'000'000);
  rig.Sheet.StopSimulation();
}

TEST_F(HwTest, StopAndDialogInsideTheWaitWaitForTheOuterCycle) {
  TVirtualClockScope clock(1'000'000);
  TTwoDrivers rig;
  bool stopped = false;
  int stepsAfterStop = 0;
  std::size_t pinsDuringWait = 0;
  TBauteilPin* hostPinBefore = rig.A->Outputs[0].get();
  bool hostPinKeptInWait = false;
  bool okAppliedInWait = true;
  TModalScript script;
  rig.DB().StepHook = [&](TTestDriver& b) {
    if (stopped) ++stepsAfterStop;
    if (b.Steps == 3) {
      // The driver's dialog closed with OK: its values reach the driver and the
      // host's pins are made anew, but not under the waiting driver.
      script.Then([](QDialog&) { return mrOk; });
      rig.A->EditProperties();
      okAppliedInWait = !rig.DA().HasSnapshot();
      hostPinKeptInWait = rig.A->Outputs[0].get() == hostPinBefore;
      services::WhenNoDriverWaits([&] {
        rig.Sheet.StopSimulation();
        stopped = true;
      });
      // A dialog's Cancel would read the snapshot back and replace A's pins.
      rig.DA().getKonfigData();
      rig.DA().RestoreKonfigData();
      pinsDuringWait = rig.DA().Ports[1]->Pins.size();
    }
  };
  TPin* pinBefore = nullptr;
  rig.DA().StepHook = [&](TTestDriver& a) {
    if (a.Steps != 1) return;
    pinBefore = a.Ports[1]->Pins[0].get();
    a.Delay(20);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(a.Stops, 0);
    EXPECT_EQ(a.Ports[1]->Pins[0].get(), pinBefore);
  };
  rig.Sheet.SimulationStep();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(stepsAfterStop, 0);
  EXPECT_EQ(rig.DA().Stops, 1);
  EXPECT_EQ(pinsDuringWait, 5u);
  EXPECT_FALSE(okAppliedInWait);
  EXPECT_TRUE(hostPinKeptInWait);
  EXPECT_FALSE(rig.DA().HasSnapshot());
  EXPECT_EQ(rig.A->OutputCount, 5);
}

TEST_F(HwTest, NestedWaitsAllEnd) {
  TVirtualClockScope clock(1'000'000);
  TPlatine sheet;
  std::vector<TTestDriver*> drivers;
  int depth = 0, deepest = 0;
  for (int k = 0; k < 3; ++k) {
    TBTHardware* hw = sheet.Add(MakeHost("TTestDriver"));
    auto* d = static_cast<TTestDriver*>(hw->Driver.get());
    d->StepHook = [&, k](TTestDriver& self) {
      if (self.Steps != 1) return;
      ++depth;
      deepest = std::max(deepest, services::DriverWaitDepth());
      self.Delay(10 + 5 * k);
      --depth;
    };
    drivers.push_back(d);
  }
  sheet.StartSimulation();
  sheet.SimulationStep();
  EXPECT_EQ(depth, 0);
  EXPECT_LE(deepest, 3);
  for (TTestDriver* d : drivers) EXPECT_FALSE(d->InDelay);
  EXPECT_EQ(services::DriverWaitDepth(), 0);
  sheet.StopSimulation();
}

// Drivers that clock a device bit by bit wait many times per step, inside each
// other's waits: a stop asked for meanwhile ends every wait that is under way and
// starts no further cycle in them, so it is carried out within the step.
TEST_F(HwTest, StopAmongDriversThatWaitInTurnEndsTheirWaits) {
  TVirtualClockScope clock(1'000'000);
  TPlatine sheet;
  std::vector<TTestDriver*> drivers;
  bool queued = false, stopped = false;
  int stepsAfterQueue = 0;
  for (int k = 0; k < 4; ++k) {
    TBTHardware* hw = sheet.Add(MakeHost("TTestDriver"));
    auto* d = static_cast<TTestDriver*>(hw->Driver.get());
    d->StepHook = [&](TTestDriver& self) {
      if (queued) ++stepsAfterQueue;
      if (!queued && services::DriverWaitDepth() == 3) {
        queued = true;
        services::WhenNoDriverWaits([&] {
          sheet.StopSimulation();
          stopped = true;
        });
      }
      for (int bit = 0; bit < 16; ++bit) self.Delay(1);
    };
    drivers.push_back(d);
  }
  sheet.StartSimulation();
  sheet.SimulationStep();
  ASSERT_TRUE(queued);
  EXPECT_TRUE(stopped);
  // Each step under way (the outer one and one per wait) still calls the drivers
  // it had not reached yet, once; no new step begins.
  EXPECT_LT(stepsAfterQueue, 4 * 4);
  for (TTestDriver* d : drivers) EXPECT_FALSE(d->InDelay);
  EXPECT_EQ(services::DriverWaitDepth(), 0);
}

}  // namespace
