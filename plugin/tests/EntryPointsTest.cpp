// The plug-in as a host loads it: pins from the settings block, start, cycles
// and stop on simulated QuiloMids, and the test signals without a device.
#include <cmath>
#include <tuple>

#include "PluginFixture.h"

using namespace simtest;
using namespace plugintest;

namespace {

class PluginLibrary : public SimTest {
 protected:
  TPlugin plugin;
};

}  // namespace

TEST_F(PluginLibrary, PinsFollowTheBlock) {
  struct Row {
    const char* what;
    std::function<void(quilomid::Block)> configure;
    std::vector<std::string> inputs, outputs;
  };
  const std::vector<std::string> allAnalog = Series("AI-", 0, 13);
  const Row rows[] = {
      {"no block: the built-in one", nullptr, {"AO-0", "AO-1"},
       Join({{"ERROR", "TRG"}, Series("IO-", 0, 19), allAnalog})},
      {"counter, DP-0 driven, pair 0 combined external, AI-3 external",
       [](quilomid::Block b) {
         b.SetCounterEnabled(true);
         b.SetIoMask(0xFF);
         b.SetCombined(0, true);
         b.SetPairRange(0, 4);
         b.SetInputRange(3, 4);
       },
       Join({{"CNT-RST"}, Series("IO-", 0, 7), {"AO-0", "AO-1", "RN/A-0/1", "RN/A-3"}}),
       Join({{"ERROR", "CNT", "TRG"}, Series("IO-", 8, 19), {"AI-0/1"}, Series("AI-", 2, 13)})},
      {"every line driven, every pair combined",
       [](quilomid::Block b) {
         b.SetIoMask(0xFFFFF);
         for (int k = 0; k < quilomid::kPairs; ++k) b.SetCombined(k, true);
       },
       Join({Series("IO-", 0, 19), {"AO-0", "AO-1"}}),
       {"ERROR", "TRG", "AI-0/1", "AI-2/3", "AI-4/5", "AI-6/7", "AI-8/9", "AI-10/11", "AI-12/13"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    THostArrays host;
    if (r.configure) host.Configure(r.configure);
    EXPECT_EQ(InputNames(plugin, host.user.data()), r.inputs);
    EXPECT_EQ(OutputNames(plugin, host.user.data()), r.outputs);
  }
  // The index's low byte counts; an index beyond the list writes nothing.
  THostArrays host;
  plugin.NumInputs(host.user.data());
  char buffer[KORVIX_DLL_NAME_SIZE] = "untouched";
  plugin.InputName(258, buffer);
  EXPECT_STREQ(buffer, "untouched");
  plugin.InputName(257, buffer);
  EXPECT_STREQ(buffer, "AO-1");
}

// Without a device the start fails, the first cycle finds no open device, and the
// outputs carry the test signals.
TEST_F(PluginLibrary, WithoutADeviceTheOutputsCarryTestSignals) {
  THostArrays host;
  plugin.Start(host.in.data(), host.out.data(), host.user.data());
  quilomid::Block b = host.Block();
  ASSERT_TRUE(quilomid::Block::HasMagic(host.user.data())) << "the component took a block of its own";
  EXPECT_TRUE(b.ErrorFlag());
  EXPECT_EQ(b.ErrorText(), "No device found.");
  host.out.fill(-1);
  plugin.Calculate(host.in.data(), host.out.data(), host.user.data());
  EXPECT_EQ(b.ErrorText(), "Module inconsistancy");
  EXPECT_EQ(host.out[0], 5.0);
  EXPECT_EQ(host.out[1], -1) << "TRG is left alone";
  for (int j = 2; j < 22; ++j) EXPECT_TRUE(host.out[j] == 0.0 || host.out[j] == 5.0) << j;
  for (int j = 22; j < 36; ++j) EXPECT_TRUE(host.out[j] >= 0.0 && host.out[j] <= 3.0) << j;
  plugin.Stop(host.in.data(), host.out.data(), host.user.data());
}

// Values both ways through a simulated QuiloMid: driven lines and analog outputs reach
// its registers, its input lines and converters come out on the outputs.
TEST_F(PluginLibrary, RunsASimulatedQuiloMid) {
  QuiloSim& sim = Usb().Add(Model::Mid, 1, {2});
  THostArrays host;
  host.Configure([](quilomid::Block b) { b.SetIoMask(0x0F); });
  ASSERT_EQ(InputNames(plugin, host.user.data()), Join({Series("IO-", 0, 3), {"AO-0", "AO-1"}}));
  const std::vector<std::string> outputs = OutputNames(plugin, host.user.data());
  plugin.Start(host.in.data(), host.out.data(), host.user.data());
  quilomid::Block b = host.Block();
  ASSERT_FALSE(b.ErrorFlag()) << b.ErrorText();
  const std::int32_t key = b.DeviceKey();
  EXPECT_GE(key, quilomid::kFirstDeviceKey);
  EXPECT_EQ(sim.portOutputEnable[0], 0x0F);

  host.in = {5, 0, 5, 5, 0.0, 0.0};
  sim.portInputs[0] = 0xA0;
  sim.analogCodes[0] = 0xFFFF;
  sim.analogCodes[13] = 0;
  plugin.Calculate(host.in.data(), host.out.data(), host.user.data());
  ASSERT_FALSE(b.ErrorFlag()) << b.ErrorText();
  EXPECT_EQ(sim.portOutputs[0] & 0x0F, 0x0D);
  const auto out = [&](const std::string& name) {
    const auto at = std::find(outputs.begin(), outputs.end(), name);
    return host.out[static_cast<std::size_t>(at - outputs.begin())];
  };
  EXPECT_EQ(out("ERROR"), 0.0);
  EXPECT_EQ(out("IO-4"), 0.0);
  EXPECT_EQ(out("IO-5"), 5.0);
  EXPECT_EQ(out("IO-7"), 5.0);
  EXPECT_EQ(out("AI-0"), 10.0);
  EXPECT_EQ(out("AI-13"), -10.0);
  const std::uint16_t dacAtZero = sim.dac[0];
  host.in[4] = 5.0;
  plugin.Calculate(host.in.data(), host.out.data(), host.user.data());
  EXPECT_GT(sim.dac[0], dacAtZero) << "AO-0 reaches the converter";

  plugin.Stop(host.in.data(), host.out.data(), host.user.data());
  EXPECT_EQ(Usb().OpenHandles(), 0);
  // The next successful start takes the next key.
  plugin.Start(host.in.data(), host.out.data(), host.user.data());
  EXPECT_EQ(b.DeviceKey(), key + 1);
  plugin.Stop(host.in.data(), host.out.data(), host.user.data());
}

// Two unconfigured components each take a block of their own: the second start cannot
// take over the first one's device or key, and stopping the first closes its device.
TEST_F(PluginLibrary, UnconfiguredComponentsShareNoDevice) {
  Usb().Add(Model::Mid, 1, {2});
  THostArrays first, second;
  plugin.Start(first.in.data(), first.out.data(), first.user.data());
  ASSERT_FALSE(first.Block().ErrorFlag()) << first.Block().ErrorText();
  const std::int32_t key = first.Block().DeviceKey();
  plugin.Start(second.in.data(), second.out.data(), second.user.data());
  EXPECT_TRUE(second.Block().ErrorFlag());
  EXPECT_EQ(second.Block().ErrorText(), "Device already opened.");
  EXPECT_EQ(first.Block().DeviceKey(), key);
  EXPECT_NE(second.Block().DeviceKey(), key);
  plugin.Calculate(first.in.data(), first.out.data(), first.user.data());
  EXPECT_EQ(first.out[0], 0.0);
  plugin.Stop(second.in.data(), second.out.data(), second.user.data());
  EXPECT_EQ(Usb().OpenHandles(), 1);
  plugin.Stop(first.in.data(), first.out.data(), first.user.data());
  EXPECT_EQ(Usb().OpenHandles(), 0);
}

// The filter picks the device by serial number; every device opened to compare is closed
// again, also when the start fails.
TEST_F(PluginLibrary, SerialFilterChoosesTheDevice) {
  Usb().Add(Model::Mid, 1, {2}).serial = "A-1";
  Usb().Add(Model::Mid, 1, {3}).serial = "B-2";
  struct Row {
    std::string filter;
    std::string error;
  };
  const Row rows[] = {
      {"QuiloMid@B-2", ""},
      {"QuiloMid@C-3", "No matching device detected."},
      {"QuiloMid@B", "No matching device detected."},
      {"", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.filter);
    THostArrays host;
    host.Configure([&](quilomid::Block b) { b.SetFilter(r.filter); });
    plugin.Start(host.in.data(), host.out.data(), host.user.data());
    EXPECT_EQ(host.Block().ErrorText(), r.error);
    EXPECT_EQ(Usb().OpenHandles(), r.error.empty() ? 1 : 0);
    plugin.Stop(host.in.data(), host.out.data(), host.user.data());
    EXPECT_EQ(Usb().OpenHandles(), 0);
  }
  // The first device held by another component stops the search with the API's message.
  THostArrays holder, seeker;
  plugin.Start(holder.in.data(), holder.out.data(), holder.user.data());
  seeker.Configure([](quilomid::Block b) { b.SetFilter("QuiloMid@B-2"); });
  plugin.Start(seeker.in.data(), seeker.out.data(), seeker.user.data());
  EXPECT_TRUE(seeker.Block().ErrorFlag());
  EXPECT_NE(seeker.Block().ErrorText(), "");
  EXPECT_NE(seeker.Block().ErrorText(), "No matching device detected.");
  plugin.Stop(holder.in.data(), holder.out.data(), holder.user.data());
  EXPECT_EQ(Usb().OpenHandles(), 0);
}

// A serial number text longer than the filter's field is stored cut, as the dialog stores
// the device a user chose; the start still finds that device. A shorter filter names a
// device only by its whole serial number.
TEST_F(PluginLibrary, AFilterCutToItsFieldStillFindsItsDevice) {
  const std::string longSerial = "SERIAL-0123456789-ABCDEFGHIJKLMN";
  QuiloSim& shortOne = Usb().Add(Model::Mid, 1, {2});
  shortOne.serial = "A-1";
  QuiloSim& longOne = Usb().Add(Model::Mid, 1, {3});
  longOne.serial = longSerial;
  struct Row {
    std::string chosen;  // the device list's text the filter is set from
    QuiloSim* opened;
    std::string error;
  };
  const Row rows[] = {
      {"QuiloMid@" + longSerial, &longOne, ""},
      {"QuiloMid@" + longSerial.substr(0, 20), nullptr, "No matching device detected."},
      {"QuiloMid@A-1", &shortOne, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.chosen);
    shortOne.inputMask.clear();
    longOne.inputMask.clear();
    THostArrays host;
    host.Configure([&](quilomid::Block b) { b.SetFilter(r.chosen); });
    plugin.Start(host.in.data(), host.out.data(), host.user.data());
    EXPECT_EQ(host.Block().ErrorText(), r.error);
    EXPECT_EQ(!longOne.inputMask.empty(), r.opened == &longOne);
    EXPECT_EQ(!shortOne.inputMask.empty(), r.opened == &shortOne);
    plugin.Stop(host.in.data(), host.out.data(), host.user.data());
    EXPECT_EQ(Usb().OpenHandles(), 0);
  }
}

// "CNT-RST" resets the counter when it falls to 2.5 or below (2.5 is low); the start
// counts as high, so a start with a low level resets in the first cycle.
TEST_F(PluginLibrary, CounterResetsOnAFallingEdge) {
  QuiloSim& sim = Usb().Add(Model::Mid, 1, {2});
  THostArrays host;
  host.Configure([](quilomid::Block b) { b.SetCounterEnabled(true); });
  ASSERT_EQ(InputNames(plugin, host.user.data())[0], "CNT-RST");
  plugin.Start(host.in.data(), host.out.data(), host.user.data());
  ASSERT_FALSE(host.Block().ErrorFlag()) << host.Block().ErrorText();
  const std::pair<double, bool> rows[] = {{2.5, true}, {2.5, false}, {2.6, false}, {2.5, true}, {5.0, false}, {0, true}};
  for (auto [level, reset] : rows) {
    sim.counter = 100;
    host.in[0] = level;
    plugin.Calculate(host.in.data(), host.out.data(), host.user.data());
    EXPECT_EQ(sim.counter, reset ? 0u : 100u) << level;
    EXPECT_EQ(host.out[1], reset ? 0.0 : 100.0) << "CNT";
  }
  plugin.Stop(host.in.data(), host.out.data(), host.user.data());
}

// A range input is cut towards zero, 0 outside 0..3; only a changed code reaches the device.
TEST_F(PluginLibrary, ExternalRangeFollowsItsInput) {
  QuiloSim& sim = Usb().Add(Model::Mid, 1, {2});
  THostArrays host;
  host.Configure([](quilomid::Block b) { b.SetInputRange(0, quilomid::kExternalRange); });
  ASSERT_EQ(InputNames(plugin, host.user.data()), (std::vector<std::string>{"AO-0", "AO-1", "RN/A-0"}));
  plugin.Start(host.in.data(), host.out.data(), host.user.data());
  ASSERT_FALSE(host.Block().ErrorFlag()) << host.Block().ErrorText();
  EXPECT_EQ(host.Block().CurrentRange(0), 4) << "until the first cycle";
  EXPECT_EQ(sim.rangeOf[0], 0);
  const std::tuple<double, int, bool> rows[] = {{3.9, 3, true},  {3.2, 3, false}, {-0.5, 0, true},
                                                {4.0, 0, false}, {1.0, 1, true},  {NAN, 0, true}};
  for (auto [value, code, written] : rows) {
    const std::size_t before = sim.WritesTo(0x28).size();
    host.in[2] = value;
    plugin.Calculate(host.in.data(), host.out.data(), host.user.data());
    ASSERT_FALSE(host.Block().ErrorFlag()) << host.Block().ErrorText();
    EXPECT_EQ(host.Block().CurrentRange(0), code) << value;
    EXPECT_EQ(sim.WritesTo(0x28).size() > before, written) << value;
    EXPECT_EQ(sim.rangeOf[0], code) << value;
  }
  plugin.Stop(host.in.data(), host.out.data(), host.user.data());
}
