// The host's DLL-import component with the plug-in on a simulated QuiloMid: the
// settings block travels in a project, and a run exchanges digital and analog
// values both ways with the device's registers.
#include "PluginFixture.h"
#include "components/system/BT_DLL.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/SystemFixtures.h"

using namespace simtest;

namespace {

class PluginInHost : public SimTest {};

Extended OutByName(const TBTDLL& c, const std::string& name) {
  for (const auto& pin : c.Outputs)
    if (pin->Name == name) return pin->Value;
  ADD_FAILURE() << "no output " << name;
  return -1;
}

}  // namespace

TEST_F(PluginInHost, ProjectRunsAgainstASimulatedQuiloMid) {
  QuiloSim& sim = Usb().Add(Model::Mid, 1, {2});
  auto placed = CreateAs<TBTDLL>("TBTDLL");
  placed->BindLibrary(QUILOMID_PLUGIN_PATH);
  EXPECT_EQ(placed->InputCount, 2);
  EXPECT_EQ(placed->OutputCount, 36);
  EXPECT_EQ(placed->Outputs.back()->Name, "ERROR") << "library output 0 on top";

  // What the plug-in's dialog leaves in the user values: lines IO-0 to IO-3 driven.
  quilomid::Block block(reinterpret_cast<std::uint8_t*>(placed->Dbl.PUser));
  block.Reset();
  block.SetIoMask(0x0F);
  placed->UserToExtended();
  auto c = CreateAs<TBTDLL>("TBTDLL");
  ReadInto(*c, RecordOf(*placed));
  c->SetNumber(1);
  ASSERT_EQ(c->InputCount, 6);
  EXPECT_EQ(c->Inputs[4]->Name, "AO-0");
  EXPECT_EQ(std::memcmp(c->Dbl.PUser, placed->Dbl.PUser, quilomid::kBlockSize), 0);

  TFeed feed(*c);
  feed.Set(0, High()).Set(1, Low()).Set(2, High()).Set(3, ::Open()).Set(4, N(0)).Set(5, N(0));
  c->SimStart();
  const quilomid::Block running(reinterpret_cast<std::uint8_t*>(c->Dbl.PUser));
  ASSERT_FALSE(running.ErrorFlag()) << running.ErrorText();
  sim.portInputs[0] = 0xA0;
  sim.analogCodes[0] = 0xFFFF;
  sim.analogCodes[13] = 0;
  feed.Step();
  EXPECT_EQ(OutByName(*c, "ERROR"), 0.0L);
  EXPECT_EQ(sim.portOutputs[0] & 0x0F, 0x0D);
  EXPECT_EQ(OutByName(*c, "IO-5"), 5.0L);
  EXPECT_EQ(OutByName(*c, "IO-6"), 0.0L);
  EXPECT_EQ(OutByName(*c, "AI-0"), 10.0L);
  EXPECT_EQ(OutByName(*c, "AI-13"), -10.0L);
  // An uncalibrated output: code 2047 at 0 V, 204.8 codes per volt above it.
  EXPECT_EQ(sim.dac[0], 2047);

  feed.Set(0, Low()).Set(4, N(4.0));
  sim.portInputs[0] = 0x40;
  sim.analogCodes[0] = 0;
  feed.Step();
  feed.Step();
  EXPECT_EQ(OutByName(*c, "ERROR"), 0.0L);
  EXPECT_EQ(sim.portOutputs[0] & 0x0F, 0x0C);
  EXPECT_EQ(sim.dac[0], 2866) << "(4 V + 10/4095 V) x 204.8 + 2047";
  EXPECT_EQ(OutByName(*c, "IO-5"), 0.0L);
  EXPECT_EQ(OutByName(*c, "IO-6"), 5.0L);
  EXPECT_EQ(OutByName(*c, "AI-0"), -10.0L);

  c->SimStop();
  EXPECT_EQ(Usb().OpenHandles(), 0);
  EXPECT_FALSE(c->Failed);
}
