// The QuiloPen model: fixed ranges, zero-and-gain records, and a counter and
// trigger that exclude each other.
#include "testsupport/deviceapi/SimFixture.h"

using namespace simtest;

// Puts one Pen on the simulated bus for each test and holds the handle and simulator pointer that
// the tests share. SetUp only plugs the device in; a test calls OpenPen itself.
class QuiloPen : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // Bus 1 and port 2 must match the identifier "b1-p0-p2" that OpenPen opens.
    sim = &Usb().Add(Model::Pen, 1, {2});
    // Gives record 1 a zero of 10, so code 10 on AI(1) reads 0 V and 4105 reads like 4095 without
    // an offset. It has to be set before opening, which reads the records.
    sim->SetPenRecord(1, 10, 0x10000000);
  }
  void OpenPen() {
    handle = Open("b1-p0-p2");
    // Drops the traffic of opening, so that later checks of the log see only the calls under test.
    sim->ClearLog();
  }
  int handle = 0;
  QuiloSim* sim = nullptr;
};

TEST_F(QuiloPen, OpenReadsTheRecordsAndConvertsInSinglePrecision) {
  OpenPen();
  float v = 0;
  sim->analogCodes[0] = 4095;  // erased record
  EXPECT_EQ(QuiloMsrReadAnalogInput(handle, AI(0), &v), 0);
  // The comparison is exact: 3.3000002f is the float one step above 3.3f, so rounding a double
  // result of 3.3 would fail here.
  EXPECT_EQ(v, 3.3000002f);
  // 4105 - 10 = 4095, the same net code as on AI(0), so the same voltage is expected.
  sim->analogCodes[1] = 4105;
  EXPECT_EQ(QuiloMsrReadAnalogInput(handle, AI(1), &v), 0);
  EXPECT_EQ(v, 3.3000002f);
  sim->analogCodes[1] = 10;
  EXPECT_EQ(QuiloMsrReadAnalogInput(handle, AI(1), &v), 0);
  EXPECT_EQ(v, 0.0f);
}

TEST_F(QuiloPen, RangesAndFixedAnswers) {
  OpenPen();
  // Both start with values that differ from the expected answer, so a call that leaves them
  // unwritten is noticed.
  float lo = 1, hi = 0;
  EXPECT_EQ(QuiloMsrGetRangeMinMax(handle, AI(4), RANGE(0), &lo, &hi), 0);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 6.6f);
  EXPECT_EQ(QuiloMsrGetRangeMinMax(handle, AI(5), RANGE(0), &lo, &hi), 0);
  EXPECT_EQ(hi, 3.3f);
  EXPECT_EQ(FailureOf(QuiloMsrGetRangeMinMax(handle, AI(0), RANGE(1), &lo, &hi)), Fails(kRange, "Invalid range."));
  int value = 0;
  // Index 1 lies past the single range. The end of the list is reported through the value, while
  // the call itself succeeds.
  EXPECT_EQ(QuiloMsrEnumerateRanges(handle, AI(3), 1, &value), 0);
  EXPECT_EQ(value, kRangeEnd);
  EXPECT_EQ(FailureOf(QuiloMsrEnumerateRanges(handle, DIFF(0), 0, &value)), Fails(kInvalid, "Invalid analog io-port id."));
  // RANGE(3) is accepted here, although the min/max query refuses RANGE(1). The requested number
  // comes back unchanged, even -1, and nothing is sent to the device.
  EXPECT_EQ(QuiloMsrSetAnalogInputParameters(handle, AI(0), RANGE(3), 500, &value), 0);
  EXPECT_EQ(value, 500);
  EXPECT_EQ(QuiloMsrSetAnalogInputParameters(handle, AI(0), 0, -1, &value), 0);
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(sim->log.empty());
  float t = 5;
  EXPECT_EQ(QuiloMsrGetTemperature(handle, &t), 0);
  EXPECT_EQ(t, 0.0f);
  // The LED and the analog output report success without any transfer, as the empty log below
  // shows.
  EXPECT_EQ(QuiloMsrSetLed(handle, 1, 1), 0);
  EXPECT_EQ(QuiloMsrWriteAnalogOutput(handle, AO(7), 1.0f), 0);
  EXPECT_TRUE(sim->log.empty());
  char name[1024];
  EXPECT_EQ(QuiloMsrGetPeripheralName(handle, AI(4), name), 0);
  EXPECT_STREQ(name, "VBUSREF");
  EXPECT_EQ(FailureOf(QuiloMsrGetPeripheralName(handle, DIFF(0), name)), Fails(kInvalid, "Invalid peripheral id."));
  EXPECT_EQ(FailureOf(QuiloMsrGetPeripheralName(handle, kLed, name)), Fails(kInvalid, "Invalid peripheral id."));
  EXPECT_EQ(QuiloMsrGetDigitalPortIoName(handle, DP(0), 2, name), 0);
  EXPECT_STREQ(name, "IO-2");
  EXPECT_EQ(FailureOf(QuiloMsrGetDigitalPortIoName(handle, DP(0), 3, name)), Fails(kInvalid, "Invalid IO of digital port."));
  // Entry n is the answer for parameter n. The last one, -1, also comes with a successful return.
  const int expected[] = {6, 0, 0, 1, 1, 1, 1024, 0, 0, -1};
  for (int n = 0; n < 10; ++n) {
    EXPECT_EQ(QuiloMsrGetDeviceParameter(handle, n, &value), 0);
    EXPECT_EQ(value, expected[n]) << n;
  }
}

TEST_F(QuiloPen, CounterAndTriggerExcludeEachOther) {
  OpenPen();
  // While the counter is disabled, a configuration is only remembered; it reaches the register
  // with the enable call.
  EXPECT_EQ(QuiloMsrSetCounterConfig(handle, kCnt, CNTCFG(1)), 0);
  EXPECT_TRUE(sim->log.empty());  // disabled: nothing applied
  EXPECT_EQ(QuiloMsrSetCounterEnable(handle, kCnt, 1), 0);
  // The register is cleared before the new code is written: 0, then 5 for configuration 1.
  EXPECT_EQ(sim->RegisterWrites(0xC0), (std::vector<uint32_t>{0, 5}));
  EXPECT_EQ(FailureOf(QuiloMsrSetTriggerEnable(handle, kTrg, 1)),
            Fails(kLogic, "Either trigger or counter can be enabled."));
  sim->ClearLog();
  // Configuration 7 is accepted and read back as set, but its code is 0, hence two zero writes.
  EXPECT_EQ(QuiloMsrSetCounterConfig(handle, kCnt, CNTCFG(7)), 0);
  EXPECT_EQ(sim->RegisterWrites(0xC0), (std::vector<uint32_t>{0, 0}));
  int config = 0;
  EXPECT_EQ(QuiloMsrGetCounterConfig(handle, kCnt, &config), 0);
  EXPECT_EQ(config, CNTCFG(7));
  sim->ClearLog();
  // The counter must be off before the trigger can be enabled further down.
  EXPECT_EQ(QuiloMsrSetCounterEnable(handle, kCnt, 0), 0);
  EXPECT_EQ(sim->RegisterWrites(0xC0), (std::vector<uint32_t>{0}));

  EXPECT_EQ(QuiloMsrSetTriggerConfig(handle, kTrg, TRGCFG(0)), 0);
  EXPECT_TRUE(sim->RegisterWrites(0x4C).empty());
  EXPECT_EQ(QuiloMsrSetTriggerEnable(handle, kTrg, 1), 0);
  EXPECT_EQ(QuiloMsrSetTriggerConfig(handle, kTrg, TRGCFG(3)), 0);
  EXPECT_EQ(QuiloMsrSetTriggerConfig(handle, kTrg, TRGCFG(9)), 0);
  EXPECT_EQ(QuiloMsrSetTriggerEnable(handle, kTrg, 0), 0);
  // One write per step, without the counter's leading 0: 25 when enabled with configuration 0, 5
  // for 3, 1 for 9, and 0 when disabled.
  EXPECT_EQ(sim->RegisterWrites(0x4C), (std::vector<uint32_t>{25, 5, 1, 0}));
  EXPECT_EQ(QuiloMsrSetTriggerEnable(handle, kTrg, 1), 0);
  EXPECT_EQ(FailureOf(QuiloMsrSetCounterEnable(handle, kCnt, 1)),
            Fails(kLogic, "Either counter or trigger can be enabled."));
  int enable = 0;
  EXPECT_EQ(QuiloMsrGetTriggerEnable(handle, kTrg, &enable), 0);
  EXPECT_EQ(enable, 1);
  EXPECT_EQ(FailureOf(QuiloMsrGetTriggerEnable(handle, kCnt, &enable)), Fails(kInvalid, "Invalid trigger id."));
}

TEST_F(QuiloPen, CounterCodesAndReset) {
  OpenPen();
  // Pairs of configuration number and expected register code.
  const std::pair<int, uint32_t> rows[] = {{0, 3}, {1, 5}, {2, 7}};
  // Needed first: a disabled counter writes nothing, and each row would then fail.
  ASSERT_EQ(QuiloMsrSetCounterEnable(handle, kCnt, 1), 0);
  for (auto [n, code] : rows) {
    sim->ClearLog();
    EXPECT_EQ(QuiloMsrSetCounterConfig(handle, kCnt, CNTCFG(n)), 0);
    EXPECT_EQ(sim->RegisterWrites(0xC0), (std::vector<uint32_t>{0, code})) << n;
  }
  sim->ClearLog();
  EXPECT_EQ(QuiloMsrResetCounter(handle, kCnt), 0);
  EXPECT_EQ(sim->RegisterWrites(0xC0), std::vector<uint32_t>{8});
  // The top bit is set on purpose. The 32-bit count must be widened unsigned; sign extension would
  // give -2 instead of 4294967294.
  sim->counter = 0xFFFFFFFE;
  int64_t value = 0;
  EXPECT_EQ(QuiloMsrReadCounter(handle, kCnt, &value), 0);
  EXPECT_EQ(value, 4294967294);
  // The null pointer is reported ahead of the lack of support, which shows only once the pointers
  // are valid.
  EXPECT_EQ(FailureOf(QuiloMsrWriteNonBlocking(handle, nullptr, nullptr, 1, nullptr)),
            Fails(kInvalid, "Invalid pointer for parameter <vbuffer>."));
  float f = 0;
  int i = 0;
  EXPECT_EQ(FailureOf(QuiloMsrWriteNonBlocking(handle, &f, &i, 1, &i)), Fails(kLogic, "Not supported."));
}

TEST_F(QuiloPen, ResetReturnsToTheStartConfiguration) {
  OpenPen();
  // Moves trigger and counter settings away from their start values, so that the reset has
  // something to undo.
  ASSERT_EQ(QuiloMsrSetTriggerEnable(handle, kTrg, 1), 0);
  ASSERT_EQ(QuiloMsrSetCounterConfig(handle, kCnt, CNTCFG(2)), 0);
  sim->ClearLog();
  EXPECT_EQ(QuiloMsrResetDevice(handle), 0);
  EXPECT_EQ(sim->RegisterWrites(0xF0000020u), std::vector<uint32_t>{0xFFFFFFFF});
  // The reset is a single write. The registers of trigger and counter are not written, yet the
  // getters below answer with the start values.
  EXPECT_EQ(sim->log.size(), 1u);
  int value = 0;
  EXPECT_EQ(QuiloMsrGetTriggerEnable(handle, kTrg, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(QuiloMsrGetTriggerConfig(handle, kTrg, &value), 0);
  // The trigger starts at configuration 2, the counter at 0.
  EXPECT_EQ(value, TRGCFG(2));
  EXPECT_EQ(QuiloMsrGetCounterConfig(handle, kCnt, &value), 0);
  EXPECT_EQ(value, CNTCFG(0));
}
