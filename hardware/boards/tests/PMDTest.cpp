// The PMD and RedLab modules on the fake Universal Library: the calls each
// port makes and the values its pins take, the order of a module's cycle, the
// waits, writes only on change, the dialogs and the drivers without a library.
#include "testsupport/hardware/VendorFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "KonfigDialog.h"
#include "TestPaths.h"
#include "core/Globals.h"
#include "hardware/boards/DLL_cbw32.h"
#include "hardware/boards/IO_PMD.h"
#include "hardware/boards/IO_PMD_RedLab.h"
#include "hardware/framework/DLG_PinPort.h"
#include "platform/Clock.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/hardware/StoredSettings.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Neither index is checked, so the port and the pin must exist. Take the reference after Apply:
// switching the mode rebuilds a port's pins, and an older reference must not be used then.
TPin& PinOf(TIOInterface& d, int port, int pin) {
  return *d.Ports[static_cast<std::size_t>(port)]->Pins[static_cast<std::size_t>(pin)];
}

// Cuts a log line at its first space: "cbDOut 0 12 5" gives "cbDOut". A line without a space comes
// back whole, since substr takes npos as up to the end.
std::string NameOf(const std::string& line) { return line.substr(0, line.find(' ')); }

// Stages and loads the fake library for each test and empties its log, so a test sees its own
// calls only. Tests script what the library returns, run cycles with MachEsJetzt and compare the
// logged calls as text.
class PMDModules : public VendorDriverTest {
 protected:
  // The fake has to be staged before LoadCbw32Library, or the load would not find it. ResetBusy
  // clears a state shared by the whole TPMD1008 class, which a test that ended inside a cycle
  // could leave set; the next test's 1008 would then do nothing.
  void SetUp() override {
    VendorDriverTest::SetUp();
    StageFakeVendor(FAKE_CBW32);
    TPMD1008::ResetBusy();
    ASSERT_TRUE(LoadCbw32Library());
    Fake().Reset();
  }
  void TearDown() override {
    TPMD1008::ResetBusy();
    VendorDriverTest::TearDown();
  }
  // Makes a new handle for each use. That works because log and scripted values belong to the
  // loaded module and not to the handle, but the library must be loaded first.
  static TFakeVendor Fake() { return TFakeVendor(Cbw32Binding().Module()); }
  // Hands the fake three 32-bit integers, 12 bytes in the order board, channel, value. The key
  // names the kind of reading, such as "ain" or "bit".
  static void Script(const char* key, std::int32_t board, std::int32_t channel, std::int32_t value) {
    const std::int32_t v[3] = {board, channel, value};
    Fake().Script(key, v, sizeof v);
  }
  // The script carries integers only, so the float travels as its bit pattern: 21.5f goes out as
  // 0x41AC0000. A plain conversion would hand over 21 instead. The board is fixed at 0.
  static void ScriptFloat(const char* key, std::int32_t channel, float value) {
    std::int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Script(key, 0, channel, bits);
  }
  // Starts the driver with an empty log.
  static void Start(TIOInterface& d) {
    // The reset comes after SimStart so that calls made by the start stay out of the log. Tests
    // therefore script their readings after Start, and those that check the start's own calls use
    // SimStart directly.
    d.SimStart();
    Fake().Reset();
  }
  static std::vector<std::string> Calls(const std::string& name) { return Fake().Calls(name); }
  // The call names of the log with repeats folded: the order of the ports.
  static std::vector<std::string> Order() {
    std::vector<std::string> names;
    // Only neighbours are folded. Eight cbAIn in a row become one entry, while cbAIn,
    // cbToEngUnits, cbAIn stays three, so alternating calls show up in full.
    for (const std::string& line : Fake().Log())
      if (names.empty() || names.back() != NameOf(line)) names.push_back(NameOf(line));
    return names;
  }

  // Waits run on this clock, so a test can measure them with ElapsedNs and move time with Advance
  // without real time passing.
  TVirtualClockScope Clock{0};
};

// Each case fixes a raw reading, the range code expected in the call and the resulting value. The
// 1008 maps its highest count to the upper limit, 4095 to 1.25 V. The 1208 gets its value from the
// library: 3072 / 4096 * 2 - 1 = 0.5 V.
TEST_F(PMDModules, AnalogInputsUseTheirRangesGainCodeAndConversion) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TPMDModule>()> Make;
    bool Differential;
    int Range;
    int Raw;
    const char* Call;
    Extended Value;
  } cases[] = {
      {"1008 +/- 1.25 V", [] { return std::make_unique<TPMD1008>(); }, true, 6, 4095, "cbAIn 0 0 3", 1.25L},
      {"1008 single-ended", [] { return std::make_unique<TPMD1008>(); }, false, 6, 4095, "cbAIn 0 0 1", 10},
      {"1008 +/- 20 V at 0", [] { return std::make_unique<TPMD1008>(); }, true, 0, 0, "cbAIn 0 0 15", -20},
      {"1208 +/- 1 V", [] { return std::make_unique<TPMD1208LS>(); }, true, 7, 3072, "cbAIn 0 0 4", 0.5L},
      {"1208 single-ended", [] { return std::make_unique<TPMD1408FS>(); }, false, 7, 1024, "cbAIn 0 0 1", -5},
      {"1608 +/- 2 V", [] { return std::make_unique<TPMD1608>(); }, false, 2, 65535, "cbAIn 0 0 14", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Fake().Reset();
    std::unique_ptr<TPMDModule> d = c.Make();
    // Apply has to follow the mode change and come before PinOf, because it rebuilds the input
    // pins that the rest of the case works on.
    if (auto* m = dynamic_cast<TPMD1008*>(d.get())) {
      m->Differential = c.Differential;
      m->Apply();
    }
    TPin& pin = PinOf(*d, 0, 0);
    // The single-ended cases store a range here too. It must have no effect: they expect code 1
    // and limits of +/- 10 V whatever the field holds.
    pin.Extra[pmd::kRangeField] = c.Range;
    if (pin.Analog) {
      // The index means different spans in the two tables: 2 is 2 V for the 1608, while 6 is 1.25
      // V and 7 is 1 V in the differential one. The limits are set here by hand because no pin
      // dialog runs to derive them.
      const auto& ranges = dynamic_cast<TPMD1608*>(d.get()) ? pmd::Ranges1608() : pmd::DiffRanges();
      pin.Low = -ranges[static_cast<std::size_t>(c.Range)].Span;
      pin.High = ranges[static_cast<std::size_t>(c.Range)].Span;
    }
    Start(*d);
    Script("ain", 0, 0, c.Raw);
    d->MachEsJetzt();
    EXPECT_EQ(Calls("cbAIn").at(0), c.Call);
    EXPECT_NEAR(static_cast<double>(pin.GetValue()), static_cast<double>(c.Value), 1e-6);
    d->SimStop();
  }
}

// Differential mode pairs the inputs, so four pins replace the eight single-ended ones, and each
// Apply tells the library the new count.
TEST_F(PMDModules, SwitchingTheModeRebuildsTheInputsAndSetsTheChannelCount) {
  TPMD1008 d;
  Fake().Reset();
  d.Differential = true;
  d.Apply();
  // Refers to the port's vector and serves the first half only; after the second Apply the pins
  // are fetched through the port again.
  auto& in = d.Ports[0]->Pins;
  ASSERT_EQ(in.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(in[static_cast<std::size_t>(i)]->ShortName, "CH" + std::to_string(i));
    EXPECT_TRUE(in[static_cast<std::size_t>(i)]->Analog);  // the configure button
    // New differential pins start at range 1, which is +/- 10 V, so High is 10 before a dialog was
    // ever opened.
    EXPECT_EQ(in[static_cast<std::size_t>(i)]->Extra[pmd::kRangeField], 1);
    EXPECT_EQ(in[static_cast<std::size_t>(i)]->High, 10);
  }
  d.Differential = false;
  d.Apply();
  ASSERT_EQ(d.Ports[0]->Pins.size(), 8u);
  for (const auto& p : d.Ports[0]->Pins) EXPECT_FALSE(p->Analog);
  // The last number is the channel count, 4 and then 8. One call per Apply is expected, in the
  // order of the switches.
  EXPECT_EQ(Calls("cbSetConfig"), (std::vector<std::string>{"cbSetConfig 2 0 0 7 4", "cbSetConfig 2 0 0 7 8"}));
  // The pins of every port are the driver's pins, the outputs first.
  EXPECT_EQ(d.NumOutputs, 2 + 4 + 4 + 1);
}

// Bits 0, 1 and 3 are high, which means input, and cause no call in the first cycle. Only bit 2 is
// low and is sent with code 1 for output. Raising it later sends code 2 for input.
TEST_F(PMDModules, DirectionBitsAreConfiguredOnChangeLowMeaningOutput) {
  TPMD1008 d;
  for (int bit : {0, 1, 3}) PinOf(d, 4, bit).SetLogic(true);
  Start(d);
  d.MachEsJetzt();
  EXPECT_EQ(Calls("cbDConfigBit"), std::vector<std::string>{"cbDConfigBit 0 1 2 1"});
  Fake().Reset();
  // Nothing changed since the last cycle, so the direction must not be sent again.
  d.MachEsJetzt();
  EXPECT_TRUE(Calls("cbDConfigBit").empty());
  PinOf(d, 4, 2).SetLogic(true);
  d.MachEsJetzt();
  EXPECT_EQ(Calls("cbDConfigBit"), std::vector<std::string>{"cbDConfigBit 0 1 2 2"});
}

// The values 2 and 0xFFFF must read as low. A test for nonzero would take both as high, and a test
// of the lowest bit would take 0xFFFF.
TEST_F(PMDModules, DigitalInputsAreHighOnlyForExactlyOne) {
  TPMD1008 d;
  Start(d);
  Script("bit", 0, 0, 1);
  Script("bit", 0, 1, 2);
  Script("bit", 0, 2, 0xFFFF);
  // The 1008 waits at each call, which moves the clock. A stamp taken bit by bit would therefore
  // differ from pin to pin, and the equality below would fail.
  const std::int64_t before = QueryPerformanceCounter();
  d.MachEsJetzt();
  EXPECT_EQ(PinOf(d, 2, 0).GetValue(), 5.0L);
  EXPECT_EQ(PinOf(d, 2, 1).GetValue(), 0.0L);
  EXPECT_EQ(PinOf(d, 2, 2).GetValue(), 0.0L);
  // Every bit carries the time read before the first of them.
  for (int bit = 0; bit < 4; ++bit) EXPECT_EQ(PinOf(d, 2, bit).UpdateTime, PinOf(d, 2, 0).UpdateTime);
  EXPECT_GE(PinOf(d, 2, 0).UpdateTime, before);
}

// Port C is two 4-bit halves for the library. The word 0x35 goes out as 3 to port 13 and then 5 to
// port 12, and each half is compared on its own.
TEST_F(PMDModules, PortsWriteOnChangeAndOnceAfterEveryStartPortCByNibble) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TPMDModule>()> Make;
    int PortC;
  } cases[] = {{"1008", [] { return std::make_unique<TPMD1008>(); }, 7},
               {"1024", [] { return std::make_unique<TPMD1024>(); }, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TPMDModule> d = c.Make();
    // The cast is unchecked, so PortC must be the index of a TPMDBytePort: 7 on the 1008, 2 on the
    // 1024.
    auto& portC = static_cast<TPMDBytePort&>(*d->Ports[static_cast<std::size_t>(c.PortC)]);
    portC.SetDirection(true);
    portC.SetPortWord(0x35);
    Start(*d);
    d->MachEsJetzt();
    EXPECT_EQ(Calls("cbDOut"), (std::vector<std::string>{"cbDOut 0 13 3", "cbDOut 0 12 5"}));
    Fake().Reset();
    d->MachEsJetzt();
    EXPECT_TRUE(Calls("cbDOut").empty());
    // From 0x35 to 0x3A only the lower half changes, from 5 to 10, so the upper half must not be
    // written again.
    portC.SetPortWord(0x3A);
    d->MachEsJetzt();
    EXPECT_EQ(Calls("cbDOut"), std::vector<std::string>{"cbDOut 0 12 10"});
    d->SimStop();
    // The word is the same as before the stop, yet both halves are written once more: a start
    // forgets what was last sent.
    Start(*d);
    d->MachEsJetzt();
    EXPECT_EQ(Calls("cbDOut").size(), 2u);
    d->SimStop();
  }
}

// The word is 0, the value most easily mistaken for one already sent. The write must still happen,
// or the port would keep whatever level it had before.
TEST_F(PMDModules, AnOutputPortWritesInTheFirstCycleWhateverRunsAsInputCameBefore) {
  const struct {
    const char* Name;
    int Port;
    std::vector<std::string> FirstCycle;
  } ports[] = {{"port A", 0, {"cbDOut 0 10 0"}}, {"port C by nibble", 2, {"cbDOut 0 13 0", "cbDOut 0 12 0"}}};
  for (const auto& p : ports) {
    // Different numbers of earlier runs make sure that the first write does not depend on how
    // often the port was started, or on what a run as input left behind.
    for (int inputRuns = 0; inputRuns <= 3; ++inputRuns) {
      SCOPED_TRACE(std::string(p.Name) + " after " + std::to_string(inputRuns) + " runs as input");
      TPMD1024 d;
      auto& port = static_cast<TPMDBytePort&>(*d.Ports[static_cast<std::size_t>(p.Port)]);
      for (int run = 0; run < inputRuns; ++run) {
        Start(d);
        d.MachEsJetzt();
        d.SimStop();
      }
      port.SetDirection(true);
      port.SetPortWord(0);
      Start(d);
      d.MachEsJetzt();
      EXPECT_EQ(Calls("cbDOut"), p.FirstCycle);
      d.SimStop();
    }
  }
}

// Port C is put together from two readings: 0xF3 from port 13 is cut to 3 and becomes the upper
// half, 0x0C from port 12 the lower one, giving 0x3C. The upper half is read first, as it is also
// written first.
TEST_F(PMDModules, InputPortsSpreadTheirWordOnThePins) {
  TPMD1024 d;
  Start(d);
  Script("port", 0, 10, 0xA5);
  Script("port", 0, 12, 0x0C);
  Script("port", 0, 13, 0xF3);  // only the nibble counts
  d.MachEsJetzt();
  EXPECT_EQ(d.Ports[0]->GetPortWord(), 0xA5);
  EXPECT_EQ(d.Ports[2]->GetPortWord(), 0x3C);
  EXPECT_EQ(Calls("cbDIn"), (std::vector<std::string>{"cbDIn 0 10", "cbDIn 0 11", "cbDIn 0 13", "cbDIn 0 12"}));
}

// The counter is reset by the change from high to low and not by the low level. A pin that is low
// from the start has no such change, and a pin that stays low after one must not reset again.
TEST_F(PMDModules, ControlLowAtStartResetsNothingThenEachFallingEdgeOnce) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TPMDModule>()> Make;
    int Control;
  } cases[] = {{"1008", [] { return std::make_unique<TPMD1008>(); }, 8},
               {"1208LS", [] { return std::make_unique<TPMD1208LS>(); }, 4},
               {"1608", [] { return std::make_unique<TPMD1608>(); }, 1},
               {"1024", [] { return std::make_unique<TPMD1024>(); }, 3},
               {"31xx", [] { return std::make_unique<TPMD_31xx>(); }, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TPMDModule> d = c.Make();
    // Control is the index of the port with the reset pin, which differs between the modules.
    TPin& reset = PinOf(*d, c.Control, 0);
    reset.SetLogic(false);
    Start(*d);
    d->MachEsJetzt();
    d->MachEsJetzt();
    EXPECT_TRUE(Calls("cbCLoad32").empty());
    reset.SetLogic(true);
    d->MachEsJetzt();
    reset.SetLogic(false);
    d->MachEsJetzt();
    d->MachEsJetzt();
    EXPECT_EQ(Calls("cbCLoad32"), std::vector<std::string>{"cbCLoad32 0 1 0"});
    d->SimStop();
  }
}

// Unlike the digital ports, analog outputs are written in each cycle even when the value stays the
// same. The 1008 converts the value itself, while the others ask the library with cbFromEngUnits
// first; for code 101 both ways give 512.
TEST_F(PMDModules, AnalogOutputsGoThroughTheirRangeCodeEveryCycle) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TPMDModule>()> Make;
    std::vector<std::string> Calls;
  } cases[] = {
      {"1008", [] { return std::make_unique<TPMD1008>(); }, {"cbAOut 0 0 101 512"}},
      {"1208LS", [] { return std::make_unique<TPMD1208LS>(); }, {"cbFromEngUnits 0 101 2.5", "cbAOut 0 0 101 512"}},
      {"1208FS", [] { return std::make_unique<TPMD1208FS>(); }, {"cbFromEngUnits 0 114 2.5", "cbAOut 0 0 114 2048"}},
      {"1408FS", [] { return std::make_unique<TPMD1408FS>(); }, {"cbFromEngUnits 0 114 2.5", "cbAOut 0 0 114 2048"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TPMDModule> d = c.Make();
    PinOf(*d, 1, 0).SetValue(2.5L);
    Start(*d);
    for (int cycle = 0; cycle < 2; ++cycle) {
      // The log is emptied per cycle, so the second pass proves the repeated write.
      Fake().Reset();
      d->MachEsJetzt();
      std::vector<std::string> got;
      // The text filter also lets lines of output 1 through, since their board is 0. The limit on
      // the size then keeps only the first lines, which belong to output 0.
      for (const std::string& line : Fake().Log())
        if (line.find(" 0 ") != std::string::npos && (NameOf(line) == "cbAOut" || NameOf(line) == "cbFromEngUnits"))
          if (got.size() < c.Calls.size()) got.push_back(line);
      EXPECT_EQ(got, c.Calls);
    }
    d->SimStop();
  }
}

// A port that writes on change only would not appear in a quiet cycle. The first cycle therefore
// uses up the writes due after a start, then every such port gets a change, and the second cycle
// shows the complete order.
TEST_F(PMDModules, EachModuleRunsItsPortsInItsOrder) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TPMDModule>()> Make;
    int Control;
    std::vector<std::string> Order;
  } cases[] = {
      {"1008",
       [] { return std::make_unique<TPMD1008>(); },
       8,
       {"cbCLoad32", "cbDConfigBit", "cbDOut", "cbDBitOut", "cbAOut", "cbCIn32", "cbAIn", "cbDBitIn"}},
      {"1208LS",
       [] { return std::make_unique<TPMD1208LS>(); },
       4,
       {"cbCLoad32",    "cbDOut", "cbFromEngUnits", "cbAOut", "cbFromEngUnits", "cbAOut", "cbCIn32",      "cbAIn",
        "cbToEngUnits", "cbAIn",  "cbToEngUnits",   "cbAIn",  "cbToEngUnits",   "cbAIn",  "cbToEngUnits", "cbAIn",
        "cbToEngUnits", "cbAIn",  "cbToEngUnits",   "cbAIn",  "cbToEngUnits",   "cbAIn",  "cbToEngUnits"}},
      {"1608", [] { return std::make_unique<TPMD1608>(); }, 1, {"cbCLoad32", "cbDBitIn", "cbCIn32", "cbAIn"}},
      {"1024", [] { return std::make_unique<TPMD1024>(); }, 3, {"cbCLoad32", "cbDOut", "cbCIn32"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TPMDModule> d = c.Make();
    for (auto& p : d->Ports)
      if (auto* byte = dynamic_cast<TPMDBytePort*>(p.get())) byte->SetDirection(true);
    d->Apply();
    // The reset pin must be high during the first cycle, or lowering it later would be no falling
    // edge and cbCLoad32 would not appear.
    PinOf(*d, c.Control, 0).SetLogic(true);
    Start(*d);
    d->MachEsJetzt();
    // Control falling, every port word and a direction bit changed.
    PinOf(*d, c.Control, 0).SetLogic(false);
    for (auto& p : d->Ports)
      if (dynamic_cast<TPMDBytePort*>(p.get())) p->SetPortWord(0x21);
    // Only the 1008 has its control at port 8, and only there is port 4 the one with the direction
    // bits.
    if (c.Control == 8) PinOf(*d, 4, 0).SetLogic(true);
    Fake().Reset();
    d->MachEsJetzt();
    EXPECT_EQ(Order(), c.Order);
    d->SimStop();
  }
  // The folded names above cannot tell the byte ports apart. Here each port holds its own word, so
  // the arguments show the order A, B, upper half of C, lower half of C.
  TPMD1008 d;
  for (int i = 5; i <= 7; ++i) static_cast<TPMDBytePort&>(*d.Ports[static_cast<std::size_t>(i)]).SetDirection(true);
  d.Apply();
  d.Ports[5]->SetPortWord(1);
  d.Ports[6]->SetPortWord(2);
  d.Ports[7]->SetPortWord(0x34);
  Start(d);
  d.MachEsJetzt();
  EXPECT_EQ(Calls("cbDOut"),
            (std::vector<std::string>{"cbDOut 0 10 1", "cbDOut 0 11 2", "cbDOut 0 13 3", "cbDOut 0 12 4"}));
}

// The first cycle runs before the measurement, because it may contain writes that are due only
// once after a start.
TEST_F(PMDModules, A1008CycleWaitsTwoMillisecondsPerCall) {
  TPMD1008 d;
  Start(d);
  d.MachEsJetzt();
  const std::int64_t start = Clock->ElapsedNs();
  d.MachEsJetzt();
  const double waited = static_cast<double>(Clock->ElapsedNs() - start) / 1e6;
  // 8 inputs, 2 outputs, 4 + 4 bits and the counter.
  EXPECT_GE(waited, 38.0);
  // The 8 + 2 + 4 + 4 + 1 calls make 19, at 2 ms each 38 ms. The upper limit grants each wait 0.1
  // ms more and 0.01 ms for rounding, 39.91 ms in all.
  EXPECT_LE(waited, 38.0 + 19 * 0.1 + 0.01);
}

// While a module waits, the circuit goes on and calls MachEsJetzt of the modules again, the
// waiting one included. The busy state is common to all TPMD1008 objects, so neither of the two
// may start a cycle then; the 1208LS is not held back.
TEST_F(PMDModules, WaitsRunTheCircuitButNoPMD1008CycleInsideThem) {
  TPMD1008 first, second;
  TPMD1208LS other;
  Start(first);
  second.SimStart();
  other.SimStart();
  int steps = 0;
  const auto step = [&] {
    ++steps;
    first.MachEsJetzt();
    second.MachEsJetzt();
    other.MachEsJetzt();
  };
  // Only the first module's ports call step, so the cycles started inside it do not start further
  // ones through their own waits.
  for (auto& p : first.Ports) p->OnWait = step;
  Fake().Reset();
  // The 1208LS follows each cbAIn with one cbToEngUnits and the 1008 uses none. The difference of
  // the two counts is therefore the number of reads by the 1008 modules.
  first.MachEsJetzt();
  EXPECT_GT(steps, 0);
  // Only the first module's 8 inputs were read: the other 1008 waited for its turn,
  // the 1208 ran its own cycles.
  EXPECT_EQ(Calls("cbAIn").size() - Calls("cbToEngUnits").size(), 8u);
  EXPECT_FALSE(Calls("cbToEngUnits").empty());
  Fake().Reset();
  // Once the first module's cycle is over, the busy state is free again and the second one reads
  // its own eight inputs.
  second.MachEsJetzt();
  EXPECT_EQ(Calls("cbAIn").size(), 8u);
}

TEST_F(PMDModules, CounterReadsUnsigned32BitsStampedNow) {
  TPMD1024 d;
  Start(d);
  // The fake returns -1, all 32 bits set. Read as unsigned that is 4294967295; a signed conversion
  // would put -1 on the pin.
  Script("count", 0, 0, -1);
  // Moves the clock away from the time of the start, so a stamp left over from there would not
  // pass for the current one.
  Clock->Advance(5'000'000);
  const std::int64_t now = QueryPerformanceCounter();
  d.MachEsJetzt();
  EXPECT_EQ(PinOf(d, 4, 0).GetValue(), 4294967295.0L);
  EXPECT_EQ(PinOf(d, 4, 0).UpdateTime, now);
  EXPECT_EQ(Calls("cbCIn32"), std::vector<std::string>{"cbCIn32 0 1"});
}

// Here each pin has its own Direction, 1 for output. The start configures the eight bits one by
// one, and a cycle then writes the output pins and reads the other six.
TEST_F(PMDModules, The1608ConfiguresEachBitAtStartAndServesItPerPin) {
  TPMD1608 d;
  auto& dio = d.Ports[3]->Pins;
  dio[0]->Direction = 1;
  dio[5]->Direction = 1;
  dio[0]->SetLogic(true);
  Fake().Reset();
  // SimStart is called without the helper, since the calls of the start itself are what is
  // checked.
  d.SimStart();
  std::vector<std::string> config;
  for (int bit = 0; bit < 8; ++bit)
    config.push_back("cbDConfigBit 0 1 " + std::to_string(bit) + (bit == 0 || bit == 5 ? " 1" : " 2"));
  EXPECT_EQ(Calls("cbDConfigBit"), config);
  EXPECT_EQ(Calls("cbSetConfig"), std::vector<std::string>{"cbSetConfig 2 0 0 7 8"});
  Fake().Reset();
  // The value 7 has to read as high on this module, whereas the 1008's digital inputs accept only
  // 1.
  Script("bit", 0, 1, 7);
  d.MachEsJetzt();
  EXPECT_EQ(Calls("cbDBitOut"), (std::vector<std::string>{"cbDBitOut 0 1 0 1", "cbDBitOut 0 1 5 0"}));
  EXPECT_EQ(Calls("cbDBitIn").size(), 6u);
  EXPECT_TRUE(dio[1]->GetLogic());
  EXPECT_FALSE(dio[2]->GetLogic());
  // The reset pin counts as one output, and the two pins turned to output add to it.
  EXPECT_EQ(d.NumOutputs, 1 + 2);
}

// The language index is global and is put back before the remaining checks, so that other tests
// find it unchanged.
TEST_F(PMDModules, NamesPrefixAndSettingsKeys) {
  TPMD1008 d;
  const int language = globals::LanguageIndex;
  globals::LanguageIndex = 0;
  EXPECT_EQ(d.Praefix(), "PMD");
  globals::LanguageIndex = 1;
  EXPECT_EQ(d.Praefix(), "mLb");
  globals::LanguageIndex = language;
  EXPECT_EQ(d.BiboName(), "Meilhaus\rPMD-1008");
  EXPECT_EQ(d.HelpContext, 18832);
  EXPECT_EQ(TPMD1608().Beschriftung(), "PMD-1608FS");
  // The board number is stored as four hex digits, 5 as "0005". Reading "00FF" would give 255,
  // which is kept to 127, the highest board number, and passed on to the ports.
  const TStoredSettings stored = StoreSettingsThenRead(d, 5, "Device", "00FF");
  EXPECT_EQ(stored.Address, "0005");
  EXPECT_EQ(stored.Name, "PMD-1008");
  EXPECT_EQ(d.BaseAddress, 127);
  EXPECT_EQ(d.Ports[3]->BaseAddress, 127);
}

TEST_F(PMDModules, RecordsKeepModeRangesAndPortDirections) {
  TPMD1008 d;
  d.Differential = true;
  d.Apply();
  // Only the range index is changed, while High stays at the 10 of range 1. The copy's 1.25
  // therefore shows that the limits follow from the stored index.
  PinOf(d, 0, 2).Extra[pmd::kRangeField] = 6;
  static_cast<TPMDBytePort&>(*d.Ports[7]).SetDirection(true);
  d.BaseAddress = 9;
  TPMD1008 copy;
  ReadBytes(Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); }),
            [&](TStream& s, TReader& r) { copy.readFromStream(s, r); });
  EXPECT_TRUE(copy.Differential);
  ASSERT_EQ(copy.Ports[0]->Pins.size(), 4u);
  EXPECT_EQ(PinOf(copy, 0, 2).Extra[pmd::kRangeField], 6);
  EXPECT_EQ(PinOf(copy, 0, 2).High, 1.25L);
  EXPECT_FALSE(copy.Ports[7]->IsInput);
  EXPECT_EQ(copy.Ports[9]->BaseAddress, 9);
  // A range beyond the table is kept to it.
  PinOf(d, 0, 2).Extra[pmd::kRangeField] = 99;
  ReadBytes(Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); }),
            [&](TStream& s, TReader& r) { copy.readFromStream(s, r); });
  EXPECT_EQ(PinOf(copy, 0, 2).Extra[pmd::kRangeField], 7);
}

}  // namespace

namespace {

// Adds nothing to the fixture; the class gives these tests a suite name of their own.
class RedLabModules : public PMDModules {};

// Channel numbers do not simply follow the pins: after the thermocouple channels the list jumps to
// 128 and 129, or to 128 alone on the TEMP/TC-AI. The last two arguments are 0 as long as no pin
// dialog changed scale or filter.
TEST_F(RedLabModules, ColdJunctionPinsReadFromChannel128) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TPMDModule>()> Make;
    std::vector<int> Channels;
  } cases[] = {{"TEMP / TC", [] { return std::make_unique<TPMD_Temp>(); }, {0, 1, 2, 3, 4, 5, 6, 7, 128, 129}},
               {"RL5203", [] { return std::make_unique<TPMD_RL5203>(); }, {0, 1, 2, 3, 4, 5, 6, 7, 128, 129}},
               {"TEMP/TC-AI", [] { return std::make_unique<TPMD_RLTempAI>(); }, {0, 1, 2, 3, 128}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TPMDModule> d = c.Make();
    Start(*d);
    ScriptFloat("temp", 129, 21.5f);
    // Temperatures are due a second after the start, so without this step the cycle would read
    // nothing.
    Clock->Advance(1'000'000'000);
    d->MachEsJetzt();
    std::vector<std::string> expected;
    for (int ch : c.Channels) expected.push_back("cbTIn 0 " + std::to_string(ch) + " 0 0");
    EXPECT_EQ(Calls("cbTIn"), expected);
    if (c.Channels.back() == 129) {
      EXPECT_EQ(d->Ports[0]->Pins.back()->GetValue(), 21.5L);
    }
    d->SimStop();
  }
}

// Time runs in steps of 0.3 s. The first second is over at cycle 4 (1.2 s), and counting from that
// reading the next one is due at cycle 8 (2.4 s). With fixed whole seconds it would come at cycle
// 7 (2.1 s).
TEST_F(RedLabModules, TemperaturesAndVoltagesAreReadOnceASecond) {
  Clock->SetNsPerCycle(300'000'000);
  TPMD_RLTempAI d;
  Start(d);
  std::vector<int> reads;
  for (int cycle = 1; cycle <= 8; ++cycle) {
    Clock->AdvanceCycle();
    Fake().Reset();
    d.MachEsJetzt();
    if (!Calls("cbTIn").empty()) reads.push_back(cycle);
    // The four voltages share the rhythm of the temperatures: they are read in the same cycles and
    // in no other.
    EXPECT_EQ(Calls("cbVIn").size(), Calls("cbTIn").empty() ? 0u : 4u);
  }
  EXPECT_EQ(reads, (std::vector<int>{4, 8}));
  // A tick found below the stored one starts the second again.
  TPMD_Temp t;
  Clock->Advance(100'000'000'000LL);
  Start(t);
  // The clock falls 50 s behind the stored tick. If that tick were kept, the next reading would be
  // due only after 51 s; with a new beginning one second is enough.
  Clock->Advance(-50'000'000'000LL);
  t.MachEsJetzt();
  EXPECT_TRUE(Calls("cbTIn").empty());
  Clock->Advance(1'000'000'000);
  t.MachEsJetzt();
  EXPECT_EQ(Calls("cbTIn").size(), 10u);
}

// The steps have to be scripted before PinDialog, which returns only when the dialog is closed.
// The second entry of the list gives scale 1 and the check box adds 1024 as the last argument, for
// pin 3 alone.
TEST_F(RedLabModules, FahrenheitWithFilterReachesTheLibrary) {
  TPMD_Temp d;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    const auto checks = dialog.findChildren<QCheckBox*>();
    EXPECT_EQ(combos.size(), 1);
    EXPECT_EQ(checks.size(), 1);
    if (combos.size() == 1) combos[0]->setCurrentIndex(1);
    if (checks.size() == 1) checks[0]->setChecked(true);
    QCoreApplication::processEvents();
    return mrOk;
  });
  d.PinDialog(PinOf(d, 0, 3));
  Start(d);
  Clock->Advance(1'000'000'000);
  d.MachEsJetzt();
  EXPECT_EQ(Calls("cbTIn").at(3), "cbTIn 0 3 1 1024");
}

TEST_F(RedLabModules, VoltagePinsOfTheTemperatureModulesAreForTheVendorTool) {
  TPMD_RLTempAI d;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    EXPECT_TRUE(dialog.findChildren<QComboBox*>().empty());
    bool shown = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
      shown = shown || label->text() == "To be configured with InstaCal!";
    EXPECT_TRUE(shown);
    return mrOk;
  });
  TPin& pin = PinOf(d, 1, 0);
  // A copy taken before the dialog, since pin itself is what the dialog could change. Even an OK
  // must leave limits and fields as they were.
  const TPin before = [&] {
    TPin p;
    p.AssignFrom(pin);
    return p;
  }();
  d.PinDialog(pin);
  // No step left over means that the dialog was really shown; otherwise the checks inside the
  // lambda would never have run.
  EXPECT_EQ(modal.PendingSteps(), 0u);
  EXPECT_EQ(pin.Low, before.Low);
  EXPECT_EQ(pin.Extra, before.Extra);
}

// Cancel comes first and must leave option 0 with its limit of 10. The OK then takes the third
// mode, 0 to 20 with code 204: 12 / 20 * 65535 = 39321.
TEST_F(RedLabModules, OutputModeSetsLimitsAndRangeCodeCancelKeepsThem) {
  TPMD_31xx d;
  TPin& pin = PinOf(d, 2, 3);
  for (int answer : {mrCancel, mrOk}) {
    TModalScript modal;
    modal.Then([answer](QDialog& dialog) {
      const auto combos = dialog.findChildren<QComboBox*>();
      EXPECT_EQ(combos.size(), 1);
      if (combos.size() == 1) combos[0]->setCurrentIndex(2);
      return answer;
    });
    d.PinDialog(pin);
    if (answer == mrCancel) {
      EXPECT_EQ(pin.Extra[pmd::kOptionField], 0);
      EXPECT_EQ(pin.High, 10);
    }
  }
  EXPECT_EQ(pin.Extra[pmd::kOptionField], 2);
  EXPECT_EQ(pin.Low, 0);
  EXPECT_EQ(pin.High, 20);
  Start(d);
  pin.SetValue(12);
  d.MachEsJetzt();
  EXPECT_EQ(Calls("cbFromEngUnits"), std::vector<std::string>{"cbFromEngUnits 0 204 12"});
  EXPECT_EQ(Calls("cbAOut"), std::vector<std::string>{"cbAOut 0 3 204 39321"});
}

// The 31xx compares with the last value sent, beginning at 0, and keeps it across a stop. A low
// output is therefore not written at first, and a restart repeats nothing, unlike the byte ports
// of the other modules.
TEST_F(RedLabModules, RememberedOutputsWriteOnlyChanges) {
  TPMD_31xx d;
  auto& dio = d.Ports[3]->Pins;
  dio[0]->Direction = 1;
  dio[1]->Direction = 1;
  dio[0]->SetLogic(true);
  d.Apply();
  Start(d);
  for (int cycle = 0; cycle < 3; ++cycle) d.MachEsJetzt();
  // The output at 0 is not written at the first start; the high bit once.
  EXPECT_TRUE(Calls("cbAOut").empty());
  EXPECT_EQ(Calls("cbDBitOut"), std::vector<std::string>{"cbDBitOut 0 1 0 1"});
  EXPECT_EQ(Calls("cbDBitIn").size(), 6u * 3);
  // The value 1 in the default mode up to 10 gives 1 / 10 * 65535 = 6553.5, rounded to 6554. Two
  // cycles must produce this one write.
  PinOf(d, 2, 0).SetValue(1);
  d.MachEsJetzt();
  d.MachEsJetzt();
  EXPECT_EQ(Calls("cbAOut"), std::vector<std::string>{"cbAOut 0 0 100 6554"});
  // Not reset at start: an unchanged bit stays unwritten after a restart.
  d.SimStop();
  Start(d);
  d.MachEsJetzt();
  EXPECT_TRUE(Calls("cbDBitOut").empty());
  EXPECT_TRUE(Calls("cbAOut").empty());
}

// The counter does not share the one-second rhythm of the analog values: three cycles make three
// reads. The reset takes effect before the read, so the cycle of the falling edge already shows 0.
TEST_F(RedLabModules, TheTcAiCounterResetsOnAFallingResetPinAndReadsEveryCycle) {
  TPMD_RLTempAI d;
  TPin& reset = PinOf(d, 3, 1);
  Start(d);
  Script("count", 0, 0, 77);
  d.MachEsJetzt();
  EXPECT_EQ(PinOf(d, 3, 0).GetValue(), 77);
  reset.SetLogic(true);
  d.MachEsJetzt();
  EXPECT_TRUE(Calls("cbCLoad32").empty());
  reset.SetLogic(false);
  d.MachEsJetzt();
  EXPECT_EQ(Calls("cbCLoad32"), std::vector<std::string>{"cbCLoad32 0 1 0"});
  EXPECT_EQ(Calls("cbCIn32").size(), 3u);
  EXPECT_EQ(PinOf(d, 3, 0).GetValue(), 0);
}

// NaN and infinities from the library reach the pins unchanged. For outputs a finite value beyond
// float must be limited before the conversion, which C++ leaves undefined there, while -infinity
// exists in float and passes through.
TEST_F(RedLabModules, ReadingsAreTakenAsTheLibraryStoresThemAndOutputsStayWithinFloat) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  TPMD_RLTempAI d;
  Start(d);
  ScriptFloat("temp", 0, nan);
  ScriptFloat("temp", 1, -inf);
  ScriptFloat("volt", 2, inf);
  Clock->Advance(1'000'000'000);
  d.MachEsJetzt();
  EXPECT_TRUE(std::isnan(PinOf(d, 0, 0).GetValue()));
  EXPECT_EQ(PinOf(d, 0, 1).GetValue(), -std::numeric_limits<Extended>::infinity());
  EXPECT_EQ(PinOf(d, 1, 2).GetValue(), std::numeric_limits<Extended>::infinity());
  // A value beyond single precision is handed over as its largest value.
  TPMD1208FS fs;
  Start(fs);
  PinOf(fs, 1, 0).SetValue(1e300L);
  PinOf(fs, 1, 1).SetValue(-std::numeric_limits<Extended>::infinity());
  fs.MachEsJetzt();
  const std::vector<std::string> from = Calls("cbFromEngUnits");
  ASSERT_EQ(from.size(), 2u);
  EXPECT_EQ(from[0], "cbFromEngUnits 0 114 3.40282e+38");
  EXPECT_EQ(from[1], "cbFromEngUnits 0 114 -inf");
  EXPECT_EQ(Calls("cbAOut"), (std::vector<std::string>{"cbAOut 0 0 114 4095", "cbAOut 0 1 114 0"}));
}

}  // namespace

namespace {

// The same fixture under its own suite name, for tests that drive the dialogs through
// TModalScript.
class PMDDialogs : public PMDModules {};

// The five lists are the board, the directions of ports 5 to 7, and the mode. The mode takes
// effect while the dialog is open, still on board 0; the board chosen is taken over with OK, and
// the last calls then go to board 3.
TEST_F(PMDDialogs, The1008DialogShowsStoredPortsAndItsModeRowReconfiguresAtOnce) {
  TPMD1008 stored;
  static_cast<TPMDBytePort&>(*stored.Ports[7]).SetDirection(true);
  TPMD1008 d;
  ReadBytes(Written([&](TStream& s, TWriter& w) { stored.writeToStream(s, w); }),
            [&](TStream& s, TReader& r) { d.readFromStream(s, r); });
  Fake().Reset();
  TModalScript modal;
  modal.Then([&d](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 5);
    // The lambda returns a value, so ASSERT cannot be used in it. Leaving with mrCancel avoids an
    // index past the end and makes the ASSERT on the dialog's result fail.
    if (combos.size() != 5) return mrCancel;
    EXPECT_EQ(combos[0]->count(), 128);
    EXPECT_EQ(combos[0]->itemText(127).toStdString(), "Board #127");
    EXPECT_EQ(combos[1]->currentText().toStdString(), "Eingang");
    EXPECT_EQ(combos[3]->currentText().toStdString(), "Ausgang");
    combos[0]->setCurrentIndex(3);
    combos[4]->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.Ports[0]->Pins.size(), 4u);
    return mrOk;
  });
  ASSERT_EQ(RunKonfigDialog(d), mrOk);
  EXPECT_EQ(Calls("cbSetConfig").front(), "cbSetConfig 2 0 0 7 4");
  EXPECT_EQ(Calls("cbSetConfig").back(), "cbSetConfig 2 3 0 7 4");
  EXPECT_EQ(Calls("cbDConfigPort").back(), "cbDConfigPort 3 13 1");
  EXPECT_TRUE(d.Differential);
  EXPECT_EQ(d.Ports[9]->BaseAddress, 3);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PMDDialogs, TheConfigureButtonOpensThePinDialogOfTheKind) {
  // The pin panel is global. It is freed only if it was created here, and since panel is declared
  // first, it outlives the drivers below.
  struct TPinPanel {
    TPinPanel() : existed(PinPortDlg() != nullptr) { CreatePinPortDlg(); }
    ~TPinPanel() {
      if (!existed) FreePinPortDlg();
    }
    bool existed;
  } panel;
  TPMD1608 d;
  d.KonfigDlg = d.CreateKonfigDialog();
  // Connects the configure button to the driver; the dialog itself is not shown. The two clicks
  // further down choose port 3 and its pin 2, which the button then works on.
  d.getKonfigData();
  TPinEdit& edit = *PinPortDlg()->PinEdit;
  ASSERT_TRUE(edit.OnConfigure);
  edit.SetPortliste(d.Ports);
  edit.PortListClick(3);
  edit.GridClick(2);
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 1);
    if (combos.size() == 1) {
      EXPECT_EQ(combos[0]->itemText(1).toStdString(), "Ausgang");
      combos[0]->setCurrentIndex(1);
    }
    return mrOk;
  });
  edit.ConfigureClick();
  EXPECT_EQ(PinOf(d, 3, 2).Direction, 1);
  EXPECT_EQ(modal.PendingSteps(), 0u);
  d.KonfigDlg.reset();
  // The PMD-1024 has no pin dialog.
  TPMD1024 ports;
  ports.KonfigDlg = ports.CreateKonfigDialog();
  ports.getKonfigData();
  EXPECT_FALSE(PinPortDlg()->PinEdit->OnConfigure);
  ports.KonfigDlg.reset();
}

// The list starts at the pin's current range, index 1 of 8. Index 6 changes the stored range and
// also both limits, to -1.25 and 1.25.
TEST_F(PMDDialogs, ADifferentialPinTakesItsRangeFromThePinDialog) {
  TPMD1008 d;
  d.Differential = true;
  d.Apply();
  TPin& pin = PinOf(d, 0, 1);
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 1);
    if (combos.size() == 1) {
      EXPECT_EQ(combos[0]->count(), 8);
      EXPECT_EQ(combos[0]->currentText().toStdString(), "+/- 10.0 V");
      combos[0]->setCurrentIndex(6);
    }
    return mrOk;
  });
  d.PinDialog(pin);
  EXPECT_EQ(pin.Extra[pmd::kRangeField], 6);
  EXPECT_EQ(pin.Low, -1.25L);
  EXPECT_EQ(pin.High, 1.25L);
}

}  // namespace

namespace {

// Derives from VendorDriverTest directly, so no fake library is staged and the binding stays
// unloaded.
class PMDWithoutLibrary : public VendorDriverTest {
 protected:
  TVirtualClockScope Clock{0};
};

TEST_F(PMDWithoutLibrary, TheDriverIsRequiredForTheDialogAndTheStartAndNothingIsCalled) {
  const std::vector<std::pair<std::string, std::function<std::unique_ptr<TPMDModule>()>>> makers{
      {"PMD-1008", [] { return std::make_unique<TPMD1008>(); }},
      {"PMD-1208FS", [] { return std::make_unique<TPMD1208FS>(); }},
      {"PMD-1608FS", [] { return std::make_unique<TPMD1608>(); }},
      {"PMD-1024", [] { return std::make_unique<TPMD1024>(); }},
      {"RL TEMP/TC-AI", [] { return std::make_unique<TPMD_RLTempAI>(); }},
      {"RedLab PMD 31xx", [] { return std::make_unique<TPMD_31xx>(); }}};
  for (const auto& [name, make] : makers) {
    SCOPED_TRACE(name);
    // The messages add up over the cases, so they are cleared for the exact comparisons below.
    Dialogs.Requests.clear();
    std::unique_ptr<TPMDModule> d = make();
    EXPECT_TRUE(Boxes().empty());
    TModalScript modal;
    d->KonfigDlg = d->CreateKonfigDialog();
    d->getKonfigData();
    // The driver answers mrCancel after its message box, and the configuration dialog never opens.
    EXPECT_EQ(d->ExecuteKonfigDialog(), mrCancel);
    EXPECT_TRUE(modal.Shown.empty());
    EXPECT_EQ(Boxes(), std::vector<std::string>{name});
    d->KonfigDlg.reset();
    d->SimStart();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{name, name}));
    // A value no reading would leave by chance; it must still be there after three cycles.
    PinOf(*d, 0, 0).SetValue(3);
    const std::int64_t start = Clock->ElapsedNs();
    for (int i = 0; i < 3; ++i) d->MachEsJetzt();
    // No call, so no wait; inputs keep their values.
    EXPECT_EQ(Clock->ElapsedNs(), start);
    EXPECT_EQ(PinOf(*d, 0, 0).GetValue(), 3);
    EXPECT_FALSE(Cbw32Binding().Loaded());
    d->SimStop();
  }
}

TEST_F(RedLabModules, ScreenshotOfATemperaturePinInFahrenheitWithFilter) {
  TPMD_Temp d;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    const auto checks = dialog.findChildren<QCheckBox*>();
    if (combos.size() == 1) combos[0]->setCurrentIndex(1);
    if (checks.size() == 1) checks[0]->setChecked(true);
    // Lets Qt handle the pending events, so that the picture shows the new selection. The dialog
    // is then cancelled, as only the image matters.
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(dialog, "redlab-temperature-pin-dialog.png"));
    return mrCancel;
  });
  d.PinDialog(PinOf(d, 0, 3));
}

TEST_F(PMDDialogs, ScreenshotOfThe1008DialogWithAStoredOutputPort) {
  TPMD1008 stored;
  static_cast<TPMDBytePort&>(*stored.Ports[7]).SetDirection(true);
  TPMD1008 d;
  ReadBytes(Written([&](TStream& s, TWriter& w) { stored.writeToStream(s, w); }),
            [&](TStream& s, TReader& r) { d.readFromStream(s, r); });
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    if (combos.size() == 5) combos[0]->setCurrentIndex(3), combos[4]->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(dialog, "pmd1008-dialog.png"));
    return mrCancel;
  });
  RunKonfigDialog(d);
}

}  // namespace
