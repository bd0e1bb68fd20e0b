// The QuiloCore model: what differs from QuiloMid.
#include "testsupport/deviceapi/SimFixture.h"

using namespace simtest;

// Opens one simulated Core device per test. Tests act through handle and use sim to plant device
// state or inspect the traffic, so both must refer to the same device.
class QuiloCore : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    handle = OpenOne(Model::Core, &sim);
  }
  int handle = 0;
  QuiloSim* sim = nullptr;
};

TEST_F(QuiloCore, PeripheralsAndParameters) {
  char name[1024];
  // QuiloMid names both of these ids; here they are refused.
  EXPECT_EQ(FailureOf(QuiloMsrGetPeripheralName(handle, kCnt, name)), Fails(kInvalid, "Invalid peripheral id."));
  EXPECT_EQ(FailureOf(QuiloMsrGetPeripheralName(handle, AO(1), name)), Fails(kInvalid, "Invalid peripheral id."));
  EXPECT_EQ(QuiloMsrGetPeripheralName(handle, kLed, name), 0);
  EXPECT_STREQ(name, "Indicator");
  EXPECT_EQ(QuiloMsrGetPeripheralName(handle, DIFF(2), name), 0);
  EXPECT_STREQ(name, "AI-4/AI-5");
  // Line names count on across ports of 8 lines: 1 * 8 + 7 = 15.
  EXPECT_EQ(QuiloMsrGetDigitalPortIoName(handle, DP(1), 7, name), 0);
  EXPECT_STREQ(name, "IO-15");
  EXPECT_EQ(FailureOf(QuiloMsrGetDigitalPortIoName(handle, DP(2), 0, name)),
            Fails(kInvalid, "Invalid digital port id."));
  // Index 9 lies past the known parameters and still returns success, with -1 as the value.
  const int expected[] = {6, 3, 1, 2, 0, 1, 2048, 0, 0, -1};
  for (int n = 0; n < 10; ++n) {
    int value = 0;
    EXPECT_EQ(QuiloMsrGetDeviceParameter(handle, n, &value), 0);
    EXPECT_EQ(value, expected[n]) << n;
  }
  EXPECT_EQ(QuiloMsrSetLed(handle, kLed, 1), 0);  // parameter 8 says 0, the LED works
  EXPECT_TRUE(sim->led);
  char serial[1024];
  sim->serial = "C-7";
  EXPECT_EQ(QuiloMsrGetSerialNumber(handle, serial), 0);
  EXPECT_STREQ(serial, "QuiloCore@C-7");
}

TEST_F(QuiloCore, NoCounterNoCurrentSourcesOneOutput) {
  // The id 42 is accepted and the request has no effect: enable reads back as 0 below, and
  // register 0xC4 is never written.
  EXPECT_EQ(QuiloMsrSetCounterEnable(handle, 42, 1), 0);
  int enable = 7;
  EXPECT_EQ(QuiloMsrGetCounterEnable(handle, kCnt, &enable), 0);
  EXPECT_EQ(enable, 0);
  int64_t counter = 0;
  EXPECT_EQ(FailureOf(QuiloMsrReadCounter(handle, kCnt, &counter)), Fails(kInvalid, "Invalid counter id."));
  EXPECT_EQ(FailureOf(QuiloMsrResetCounter(handle, kCnt)), Fails(kInvalid, "Invalid counter id."));
  EXPECT_EQ(FailureOf(QuiloMsrSetCounterConfig(handle, kCnt, CNTCFG(0))), Fails(kLogic, "Not supported."));
  float current = 0;
  EXPECT_EQ(FailureOf(QuiloMsrGetReferenceCurrent(handle, Id(0xA7D11700u), &current)),
            Fails(kInvalid, "Invalid current source specified."));
  EXPECT_EQ(FailureOf(QuiloMsrWriteAnalogOutput(handle, AO(1), 1.0f)),
            Fails(kInvalid, "Invalid analog out-port id."));
  EXPECT_EQ(QuiloMsrWriteAnalogOutput(handle, AO(0), -10.0f), 0);
  EXPECT_EQ(sim->WritesTo(0x40).back(), (std::vector<uint8_t>{0, 0}));
  EXPECT_TRUE(sim->RegisterWrites(0xC4).empty());
}

// This suite needs a name of its own, because googletest does not allow TEST and TEST_F to share
// one. The records must be planted before the open, which reads the calibration.
TEST(QuiloCoreCalibration, InputRecordsStartAtEight) {
  StandIn::Get().Clear();
  StandIn::Get().tickPerTransfer = 0;
  QuiloSim& sim = StandIn::Get().Add(Model::Core, 1, {2});
  sim.SetInputRecord(0, 0, 50000, 30000, 10000);
  sim.SetInputRecord(8, 0, 40000, 20000, 0);
  int count = 0, handle = 0;
  QuiloMsrBeginEnumerate(&count, kClassAll);
  ASSERT_EQ(QuiloMsrOpen("b1-p0-p2", &handle), 0);
  float v = 0;
  // Record 0 puts zero at 30000 and full scale at 50000, so 40000 is (40000 - 30000) / 20000 * 10
  // V = 5 V.
  sim.analogCodes[0] = 40000;
  EXPECT_EQ(QuiloMsrReadAnalogInput(handle, AI(0), &v), 0);
  EXPECT_FLOAT_EQ(v, 5.0f);
  // DIFF(2) uses slot 8, which is 6 single-ended inputs plus 2. The code equals that record's
  // middle value, so the result is exactly zero.
  sim.analogCodes[8] = 20000;
  EXPECT_EQ(QuiloMsrReadAnalogInput(handle, DIFF(2), &v), 0);
  EXPECT_EQ(v, 0.0f);
  QuiloMsrClose(handle);
}
