// Several modules clocked bit by bit on one sheet: every bit waits, the circuit
// steps on inside the waits and the other modules start their transfers there.
// A stop asked for meanwhile is carried out within the step it was asked in.
#include "LinesFixtures.h"
#include "core/Platine.h"
#include "core/Services.h"
#include "hardware/modules/IO_KolterUSB.h"
#include "hardware/modules/IO_VModul.h"
#include "testsupport/hardware/HwFixtures.h"

namespace lines_test {
namespace {

class NestedWaits : public LinesTest {};

TEST_F(NestedWaits, StopAmongLineModulesIsCarriedOutInTheStep) {
  TMiniCounterModel counter;
  AttachLineModel(Line(), counter);
  FakeCom(4);
  FakeCom(5);
  TPlatine sheet;
  // Stands for the rest of the circuit: it asks for the stop once the modules wait inside each other.
  auto* probe = static_cast<TTestDriver*>(sheet.Add(MakeHost("TTestDriver"))->Driver.get());
  auto& mini = static_cast<TKolterUSBInterface&>(*sheet.Add(MakeHost("TMini_Counter"))->Driver);
  mini.SetComPort(3);
  auto& io = static_cast<TKolterUSBInterface&>(*sheet.Add(MakeHost("TMini_IO"))->Driver);
  io.SetComPort(4);
  TIOInterface& ad = *sheet.Add(MakeHost("TVModulAD"))->Driver;
  ad.BaseAddress = 5;
  ad.UpdatePorts();

  bool queued = false, stopped = false;
  int stepsAfterQueue = 0;
  probe->StepHook = [&](TTestDriver&) {
    if (queued) ++stepsAfterQueue;
    if (!queued && services::DriverWaitDepth() >= 2) {
      queued = true;
      services::WhenNoDriverWaits([&] {
        sheet.StopSimulation();
        stopped = true;
      });
    }
  };
  sheet.StartSimulation();
  for (int step = 0; step < 50 && !queued; ++step) sheet.SimulationStep();
  ASSERT_TRUE(queued);
  EXPECT_TRUE(stopped);
  // The steps under way finish their round once; the waits start no new ones.
  EXPECT_LT(stepsAfterQueue, 8);
  EXPECT_EQ(services::DriverWaitDepth(), 0);
  EXPECT_EQ(probe->Stops, 1);
}

}  // namespace
}  // namespace lines_test
