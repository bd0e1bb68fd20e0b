// The QuiloMid model through the exports, with the register traffic the
// simulated device saw.
#include <cstring>

#include "testsupport/deviceapi/SimFixture.h"

using namespace simtest;

namespace {

// Each value is cut to its low 8 bits. The call's parentheses also keep the commas of the list
// from splitting the arguments of the EXPECT macros.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(uint8_t(v));
  return bytes;
}

}  // namespace

// Opens one simulated Mid device per test. A call goes in through handle, and the test then checks
// sim for the register writes it caused, or sets sim fields first to decide what the device
// answers.
class QuiloMid : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    handle = OpenOne(Model::Mid, &sim);
  }
  // Folds the return code and the text into one string, so a table row can expect either a name or
  // a failure. The buffer is read only when rc is 0, so it needs no initial value.
  std::string Text(int (*fn)(int, int, char*), int id) {
    char buffer[1024];
    const int rc = fn(handle, id, buffer);
    return rc ? "error: " + Message(rc) : buffer;
  }
  int handle = 0;
  QuiloSim* sim = nullptr;
};

// Pins the order of the first five transfers of an open: the reset write comes first, then the
// read at 0xF0000030, the calibration block, 0xF0000004 and the timing block at 0x2C. Code that
// moves a step in the open sequence has to change this test with it.
TEST(QuiloMidOpen, OpenResetsReadsCalibrationAndTiming) {
  StandIn::Get().Clear();
  StandIn::Get().tickPerTransfer = 0;
  QuiloSim& sim = StandIn::Get().Add(Model::Mid, 1, {2});
  int count = 0, handle = 0;
  QuiloMsrBeginEnumerate(&count, kClassAll);
  // Enumeration may talk to the device too, so the log is emptied to make entry 0 the first
  // transfer of the open itself.
  sim.ClearLog();
  ASSERT_EQ(QuiloMsrOpen("b1-p0-p2", &handle), 0);
  ASSERT_GE(sim.log.size(), 5u);
  EXPECT_TRUE(sim.log[0].write);
  EXPECT_EQ(sim.log[0].address, 0xF0000020u);
  // All ones selects a full reset, the same value that QuiloMsrResetDevice writes to this
  // register.
  EXPECT_EQ(sim.log[0].data, Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(sim.log[1].address, 0xF0000030u);
  EXPECT_EQ(sim.log[2].address, sim.calibrationAddress);
  EXPECT_EQ(sim.log[2].data.size(), 696u);
  EXPECT_EQ(sim.log[3].address, 0xF0000004u);
  EXPECT_EQ(sim.log[4].address, 0x2Cu);
  EXPECT_EQ(sim.log[4].data.size(), 10u);
  EXPECT_EQ(sim.protocolErrors, 0);
  int delay = 0;
  EXPECT_EQ(QuiloMsrGetMinAnalogInputInterChannelDelay(handle, 12345, &delay), 0);  // any id
  EXPECT_EQ(delay, 5);
  int range = 0;
  // Nothing has been set for DIFF(6) yet, so this shows the state after an open: range 0 with a
  // delay of 20.
  EXPECT_EQ(QuiloMsrGetAnalogInputParameters(handle, DIFF(6), &range, &delay), 0);
  EXPECT_EQ(range, RANGE(0));
  EXPECT_EQ(delay, 20);
  QuiloMsrClose(handle);
}

TEST(QuiloMidOpen, NegativeVersionRegisterSkipsTimingAndLeavesDelaysZero) {
  StandIn::Get().Clear();
  QuiloSim& sim = StandIn::Get().Add(Model::Mid, 1, {2});
  // Read as a signed 32-bit number this value is negative, and that is what makes the open leave
  // out the timing block.
  sim.versionRegister = 0x80010000;  // lists as firmware 1.0 with the sign bit set
  int count = 0, handle = 0;
  QuiloMsrBeginEnumerate(&count, kClassAll);
  ASSERT_EQ(QuiloMsrOpen("b1-p0-p2", &handle), 0);
  EXPECT_EQ(sim.ReadsOf(0x2C), 0);
  // Starting from -1 shows that the call really stores the 0. It reports success although no
  // delays were loaded.
  int delay = -1;
  EXPECT_EQ(QuiloMsrGetDefaultAnalogInputInterChannelDelay(handle, AI(0), RANGE(3), &delay), 0);
  EXPECT_EQ(delay, 0);
  QuiloMsrClose(handle);
}

TEST_F(QuiloMid, Ranges) {
  int range = 0;
  // An index outside 0 to 3 is no error: the call succeeds and hands back kRangeEnd, for -1 as
  // well as for 4. A caller can therefore count up from 0 until it sees that value.
  const std::pair<int, int> rows[] = {{0, RANGE(0)}, {1, RANGE(1)}, {2, RANGE(2)},
                                      {3, RANGE(3)}, {4, kRangeEnd}, {-1, kRangeEnd}};
  for (auto [index, expected] : rows) {
    EXPECT_EQ(QuiloMsrEnumerateRanges(handle, AI(0), index, &range), 0);
    EXPECT_EQ(range, expected) << index;
  }
  // An output lists a single range, so index 1 already gives the end marker.
  EXPECT_EQ(QuiloMsrEnumerateRanges(handle, AO(0), 0, &range), 0);
  EXPECT_EQ(range, RANGE(0));
  EXPECT_EQ(QuiloMsrEnumerateRanges(handle, AO(0), 1, &range), 0);
  EXPECT_EQ(range, kRangeEnd);
  EXPECT_EQ(FailureOf(QuiloMsrEnumerateRanges(handle, DP(0), 0, &range)),
            Fails(kInvalid, "Invalid analog io-port id."));

  float lo = 0, hi = 0;
  EXPECT_EQ(QuiloMsrGetRangeMinMax(handle, DIFF(0), RANGE(2), &lo, &hi), 0);
  EXPECT_EQ(lo, -0.1f);
  EXPECT_EQ(hi, 0.1f);
  // The limits depend on the range id and not on what the port lists: AO(1) gets the limits of
  // RANGE(3), though outputs enumerate just RANGE(0).
  EXPECT_EQ(QuiloMsrGetRangeMinMax(handle, AO(1), RANGE(3), &lo, &hi), 0);
  EXPECT_EQ(hi, 0.01f);
  EXPECT_EQ(FailureOf(QuiloMsrGetRangeMinMax(handle, DIFF(0), RANGE(4), &lo, &hi)),
            Fails(kRange, "Invalid range."));
}

TEST_F(QuiloMid, AnalogInputParametersAreStoredAndWritten) {
  int used = 0;
  // A delay of -1 asks for the default of the chosen range, and used reports the value that was
  // taken.
  EXPECT_EQ(QuiloMsrSetAnalogInputParameters(handle, DIFF(1), RANGE(2), -1, &used), 0);
  EXPECT_EQ(used, 80);  // the default delay of range 2
  // The channel byte is 15 because differential pairs follow the 14 single-ended inputs: 14 + 1.
  EXPECT_EQ(sim->WritesTo(0x28), std::vector<std::vector<uint8_t>>{Bytes({15, 2})});
  // The delay follows the channel as 16 bits, low byte first, so 80 becomes 80, 0.
  EXPECT_EQ(sim->WritesTo(0x5C), std::vector<std::vector<uint8_t>>{Bytes({15, 80, 0})});

  // The device takes the low 16 bits; the caller gets what it asked for.
  sim->ClearLog();
  EXPECT_EQ(QuiloMsrSetAnalogInputParameters(handle, AI(0), RANGE(0), 70000, &used), 0);
  EXPECT_EQ(used, 70000);
  // 70000 is 0x11170. Its low 16 bits are 0x1170, sent as 0x70 and then 0x11.
  EXPECT_EQ(sim->WritesTo(0x5C), std::vector<std::vector<uint8_t>>{Bytes({0x00, 0x70, 0x11})});
  // Exactly two transfers are made, the range at 0x28 first and the delay at 0x5C after it.
  ASSERT_EQ(sim->log.size(), 2u);
  EXPECT_EQ(sim->log[0].address, 0x28u);
  int range = 0, delay = 0;
  EXPECT_EQ(QuiloMsrGetAnalogInputParameters(handle, AI(0), &range, &delay), 0);
  EXPECT_EQ(delay, 70000);
}

TEST_F(QuiloMid, AnalogInputParameterFailures) {
  int used = 0;
  // Puts known values on AI(3), so that the refused calls below can be shown to leave them alone.
  ASSERT_EQ(QuiloMsrSetAnalogInputParameters(handle, AI(3), RANGE(1), 30, &used), 0);
  sim->ClearLog();
  // The minimum is 5, so 4 is the largest delay that must be refused.
  EXPECT_EQ(FailureOf(QuiloMsrSetAnalogInputParameters(handle, AI(3), RANGE(2), 4, &used)),
            Fails(kInvalid, "Interchannel delay below minimum value."));
  // This text has no final full stop, while the default delay lookup further down ends the same
  // words with one. The two are separate strings and both are matched.
  EXPECT_EQ(FailureOf(QuiloMsrSetAnalogInputParameters(handle, AI(3), RANGE(5), 30, &used)),
            Fails(kRange, "Invalid range id"));
  EXPECT_EQ(FailureOf(QuiloMsrSetAnalogInputParameters(handle, AI(14), RANGE(0), 30, &used)),
            Fails(kInvalid, "Invalid analog in-port id."));
  // The arguments are checked before any transfer, so a refused call leaves the device as it was,
  // and the stored range and delay as well.
  EXPECT_TRUE(sim->log.empty());
  int range = 0, delay = 0;
  EXPECT_EQ(QuiloMsrGetAnalogInputParameters(handle, AI(3), &range, &delay), 0);
  EXPECT_EQ(range, RANGE(1));
  EXPECT_EQ(delay, 30);
  EXPECT_EQ(FailureOf(QuiloMsrGetDefaultAnalogInputInterChannelDelay(handle, AI(3), RANGE(5), &delay)),
            Fails(kRange, "Invalid range id."));
  // The range is stored before the second lookup fails.
  range = 0;
  EXPECT_EQ(FailureOf(QuiloMsrGetAnalogInputParameters(handle, AO(0), &range, &delay)),
            Fails(kInvalid, "Invalid analog in-port id."));
}

TEST_F(QuiloMid, TemperatureIsSignAndMagnitude) {
  // The top bit is the sign and the other bits count 1/128 degree: 0x0C80 is 3200, and 3200 / 128
  // = 25. Read as two's complement, 0x8C80 would give -231 instead of -25. For 0x8000 the
  // comparison accepts either zero, as -0.0 equals 0.0.
  const std::pair<uint16_t, float> rows[] = {{0x0C80, 25.0f}, {0x8C80, -25.0f}, {0x0001, 0.0078125f}, {0x8000, -0.0f}};
  for (auto [word, expected] : rows) {
    sim->temperatureWord = word;
    float t = 99;
    EXPECT_EQ(QuiloMsrGetTemperature(handle, &t), 0);
    EXPECT_EQ(t, expected) << std::hex << word;
  }
}

TEST_F(QuiloMid, SerialNumber) {
  char buffer[1024];
  // The fill shows that the call clears the whole buffer behind the text, not just one terminating
  // byte. The function takes no size, so a caller has to provide all 1024 bytes.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(QuiloMsrGetSerialNumber(handle, buffer), 0);
  EXPECT_STREQ(buffer, "QuiloMid@<UNCONFIGURED>");
  for (size_t i = strlen(buffer); i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0);
  sim->serial = "M-0042";
  EXPECT_EQ(QuiloMsrGetSerialNumber(handle, buffer), 0);
  EXPECT_STREQ(buffer, "QuiloMid@M-0042");
  // A serial text longer than the buffer is cut and still ends in a zero.
  sim->serial = std::string(3000, 'S');
  char guarded[1024 + 16];
  std::memset(guarded, '#', sizeof guarded);
  EXPECT_EQ(QuiloMsrGetSerialNumber(handle, guarded), 0);
  EXPECT_EQ(strlen(guarded), 1023u);
  // The first byte past the 1024 must survive. The 16 extra bytes keep an overrun inside the
  // array, where it can be seen.
  EXPECT_EQ(guarded[1024], '#');
}

TEST_F(QuiloMid, PeripheralNames) {
  // Pair n is named after inputs 2n and 2n + 1, so DIFF(6) is AI-12/AI-13. The failing rows take
  // the first id past the ports and the inputs, and an id of another kind.
  const std::pair<int, const char*> rows[] = {
      {DP(2), "DP-2"}, {AI(13), "AI-13"}, {DIFF(0), "AI-0/AI-1"}, {DIFF(6), "AI-12/AI-13"},
      {AO(1), "AO-1"}, {kCnt, "CNT"}, {kTrg, "TRG"}, {Id(0xA7D11700u), "200uA"},
      {Id(0xA7D11701u), "10uA"}, {kLed, "Indicator"}, {DP(3), "error: Invalid peripheral id."},
      {AI(14), "error: Invalid peripheral id."}, {RANGE(0), "error: Invalid peripheral id."}};
  for (auto [id, name] : rows) EXPECT_EQ(Text(QuiloMsrGetPeripheralName, id), name) << std::hex << id;
}

TEST_F(QuiloMid, DigitalPorts) {
  int count = 0;
  char name[1024];
  const std::tuple<int, int, std::string> rows[] = {{DP(0), 0, "IO-0"}, {DP(1), 0, "IO-8"},
                                                    {DP(2), 3, "IO-19"}};
  for (auto [port, line, expected] : rows) {
    EXPECT_EQ(QuiloMsrGetDigitalPortIoName(handle, port, line, name), 0);
    EXPECT_EQ(name, expected);
  }
  EXPECT_EQ(FailureOf(QuiloMsrGetDigitalPortIoName(handle, DP(2), 4, name)),
            Fails(kInvalid, "Invalid IO of digital port."));
  EXPECT_EQ(FailureOf(QuiloMsrGetDigitalPortIoName(handle, DP(3), 0, name)),
            Fails(kInvalid, "Invalid digital port id."));
  EXPECT_EQ(QuiloMsrGetDigitalPortIoCount(handle, DP(2), &count), 0);
  EXPECT_EQ(count, 4);

  // Mask and value are cut to one byte: 0x1F0 arrives as 0xF0 and 0x1A5 as 0xA5. The excess bits
  // are dropped without an error.
  EXPECT_EQ(QuiloMsrSetDigitalPortOutputEnableMask(handle, DP(1), 0x1F0), 0);
  EXPECT_EQ(QuiloMsrWriteDigitalPort(handle, DP(1), 0x1A5), 0);
  EXPECT_EQ(sim->WritesTo(0x11), std::vector<std::vector<uint8_t>>{Bytes({0xF0})});
  EXPECT_EQ(sim->WritesTo(0x15), std::vector<std::vector<uint8_t>>{Bytes({0xA5})});
  sim->portInputs[1] = 0x0F;
  int value = -1;
  EXPECT_EQ(QuiloMsrReadDigitalPort(handle, DP(1), &value), 0);
  // Enabled lines read back the written value and the others read the pins: (0xA5 & 0xF0) | (0x0F
  // & 0x0F) = 0xAF.
  EXPECT_EQ(value, 0xAF);  // outputs above, input lines below
}

TEST_F(QuiloMid, DeviceParameters) {
  // The first four values are one above the highest ids this suite uses with success: AI(13),
  // DIFF(6), AO(1) and DP(2). Index 9 is unknown and gives -1 with a return code of 0.
  const int expected[] = {14, 7, 2, 3, 1, 1, 2048, 2, 1, -1};
  for (int n = 0; n < 10; ++n) {
    int value = 0;
    EXPECT_EQ(QuiloMsrGetDeviceParameter(handle, n, &value), 0);
    EXPECT_EQ(value, expected[n]) << n;
  }
}

TEST_F(QuiloMid, TriggerConfiguration) {
  // The device codes do not follow the order of the config ids, so they have to come from a table:
  // config 0 is code 9, config 3 is code 4.
  const std::pair<int, uint32_t> codes[] = {{0, 9}, {1, 1}, {2, 2}, {3, 4}, {4, 6}};
  for (auto [n, code] : codes) {
    EXPECT_EQ(QuiloMsrSetTriggerConfig(handle, kTrg, TRGCFG(n)), 0);
    EXPECT_EQ(sim->triggerCode, code) << n;
  }
  EXPECT_EQ(FailureOf(QuiloMsrSetTriggerConfig(handle, kTrg, TRGCFG(5))),
            Fails(kRange, "Invalid trigger config id."));
  EXPECT_EQ(FailureOf(QuiloMsrSetTriggerConfig(handle, kCnt, TRGCFG(1))),
            Fails(kInvalid, "Invalid trigger id."));
  int config = 0;
  EXPECT_EQ(QuiloMsrGetTriggerConfig(handle, kTrg, &config), 0);
  // The loop ended on TRGCFG(4), and the two refused calls have not replaced it.
  EXPECT_EQ(config, TRGCFG(4));
  int enable = 7;
  // The getter accepts any id and reports 1, while switching the trigger is refused even for the
  // valid id.
  EXPECT_EQ(QuiloMsrGetTriggerEnable(handle, 12345, &enable), 0);
  EXPECT_EQ(enable, 1);
  EXPECT_EQ(FailureOf(QuiloMsrSetTriggerEnable(handle, kTrg, 1)), Fails(kLogic, "Not supported."));
}

TEST_F(QuiloMid, Counter) {
  EXPECT_EQ(QuiloMsrSetCounterEnable(handle, kCnt, 5), 0);
  EXPECT_EQ(QuiloMsrResetCounter(handle, kCnt), 0);
  EXPECT_EQ(QuiloMsrSetCounterEnable(handle, kCnt, 0), 0);
  // One register serves all three calls. The enable value 5 is reduced to 1, the reset writes
  // 0xFF, and disabling writes 0.
  EXPECT_EQ(sim->RegisterWrites(0xC4), (std::vector<uint32_t>{1, 0xFF, 0}));
  int enable = 7;
  EXPECT_EQ(QuiloMsrGetCounterEnable(handle, kCnt, &enable), 0);
  EXPECT_EQ(enable, 0);

  sim->counter = 0xFFFFFFFF;
  // The second element is a sentinel behind the result, so a write of more than one int64_t would
  // show.
  int64_t value[2] = {0, 0x1122334455667788};
  EXPECT_EQ(QuiloMsrReadCounter(handle, kCnt, &value[0]), 0);
  // The 32-bit count is widened as unsigned. Sign extension would turn 0xFFFFFFFF into -1.
  EXPECT_EQ(value[0], 4294967295);
  EXPECT_EQ(value[1], 0x1122334455667788);  // exactly 8 bytes written

  int config = 0;
  EXPECT_EQ(FailureOf(QuiloMsrSetCounterConfig(handle, kCnt, CNTCFG(0))), Fails(kLogic, "Not supported."));
  EXPECT_EQ(FailureOf(QuiloMsrGetCounterConfig(handle, kCnt, &config)), Fails(kLogic, "Not supported."));
  EXPECT_EQ(FailureOf(QuiloMsrReadCounter(handle, kTrg, &value[0])), Fails(kInvalid, "Invalid counter id."));
}

TEST_F(QuiloMid, LedReferenceCurrentsAndPeripheralReset) {
  EXPECT_EQ(QuiloMsrSetLed(handle, kLed, 2), 0);
  EXPECT_TRUE(sim->led);
  EXPECT_EQ(QuiloMsrSetLed(handle, kLed, 0), 0);
  // Any non-zero state is sent as 1, so the argument 2 never reaches the register.
  EXPECT_EQ(sim->RegisterWrites(0xC8), (std::vector<uint32_t>{1, 0}));
  EXPECT_EQ(FailureOf(QuiloMsrSetLed(handle, kLed + 1, 1)), Fails(kInvalid, "Invalid led specified."));
  EXPECT_EQ(QuiloMsrResetPeripherals(handle, 0x30), 0);
  // The mask is passed on unchanged, to the same register that takes all ones in a full reset.
  EXPECT_EQ(sim->RegisterWrites(0xF0000020u), std::vector<uint32_t>{0x30});

  float current = 0;
  EXPECT_EQ(FailureOf(QuiloMsrGetReferenceCurrent(handle, Id(0xA7D11702u), &current)),
            Fails(kInvalid, "Invalid current source specified."));
}

// The simulated block must be filled before QuiloMsrOpen, since the library converts with the copy
// it reads there. Records planted after the open would not affect the results.
TEST(QuiloMidCalibration, BlockIsReadAtOpen) {
  StandIn::Get().Clear();
  StandIn::Get().tickPerTransfer = 0;
  QuiloSim& sim = StandIn::Get().Add(Model::Mid, 1, {2});
  // The block holds thousandths of a microampere: 200123 comes back as 200.123.
  sim.SetReferenceCurrents(200123, 10456);
  // Slot 20 is 14 single-ended inputs plus pair 6. The three codes stand for plus full scale, zero
  // and minus full scale.
  sim.SetInputRecord(20, 1, 40000, 30000, 20000);  // the last pair in the 1 V range
  sim.SetOutputRecord(1, 4000, 2000, 100);
  int count = 0, handle = 0;
  QuiloMsrBeginEnumerate(&count, kClassAll);
  ASSERT_EQ(QuiloMsrOpen("b1-p0-p2", &handle), 0);
  float current = 0;
  EXPECT_EQ(QuiloMsrGetReferenceCurrent(handle, Id(0xA7D11700u), &current), 0);
  EXPECT_FLOAT_EQ(current, 200.123f);
  EXPECT_EQ(QuiloMsrGetReferenceCurrent(handle, Id(0xA7D11701u), &current), 0);
  EXPECT_FLOAT_EQ(current, 10.456f);

  int used = 0;
  // Range 1 has to be selected first, because the record was planted for that range and a new
  // handle starts in range 0.
  ASSERT_EQ(QuiloMsrSetAnalogInputParameters(handle, DIFF(6), RANGE(1), -1, &used), 0);
  // In the 1 V range 10000 codes make one volt, so 35000 gives (35000 - 30000) / 10000 = 0.5.
  const std::pair<uint16_t, float> readings[] = {{40000, 1.0f}, {30000, 0.0f}, {20000, -1.0f}, {35000, 0.5f}};
  for (auto [code, volts] : readings) {
    sim.analogCodes[20] = code;
    float v = 99;
    EXPECT_EQ(QuiloMsrReadAnalogInput(handle, DIFF(6), &v), 0);
    EXPECT_FLOAT_EQ(v, volts) << code;
  }
  EXPECT_EQ(sim.WritesTo(0x18).back(), std::vector<uint8_t>{20});

  EXPECT_EQ(QuiloMsrWriteAnalogOutput(handle, AO(1), 10.0f), 0);
  // The slope of 200 per volt is (4000 - 2000) / 10. The sum comes to about 4000.49, which ends up
  // as 4000.
  EXPECT_EQ(sim.dac[1], 4000);  // (10 + 10/4095) * 200 + 2000, clamped below 4095
  EXPECT_EQ(QuiloMsrWriteAnalogOutput(handle, AO(0), 0.0f), 0);
  EXPECT_EQ(sim.dac[0], 2047);  // erased record
  EXPECT_EQ(FailureOf(QuiloMsrWriteAnalogOutput(handle, AO(2), 0.0f)),
            Fails(kInvalid, "Invalid analog out-port id."));
  QuiloMsrClose(handle);
}

// The arguments below would be accepted on an idle device, so the running acquisition is the one
// reason for each refusal. The frame has to be set up before the start, and a new guarded call
// belongs in this list.
TEST_F(QuiloMid, RefusalsWhileAcquisitionIsActive) {
  const int ios[] = {AI(0)};
  ASSERT_EQ(QuiloMsrSetupInputFrame(handle, ios, 1), 0);
  float rate = 0;
  ASSERT_EQ(QuiloMsrStartDataAcquisition(handle, 0, 1000, 10, &rate), 0);
  const char* busy = "Not possible when data acquisition is active.";
  int i = 0;
  float f = 0;
  std::vector<float> floats(21);
  std::vector<int> ints(5);
  EXPECT_EQ(FailureOf(QuiloMsrSetAnalogInputParameters(handle, AI(0), RANGE(0), -1, &i)), Fails(kLogic, busy));
  EXPECT_EQ(FailureOf(QuiloMsrReadAnalogInput(handle, AI(0), &f)), Fails(kLogic, busy));
  EXPECT_EQ(FailureOf(QuiloMsrSetDigitalPortOutputEnableMask(handle, DP(0), 1)), Fails(kLogic, busy));
  EXPECT_EQ(FailureOf(QuiloMsrSetTriggerConfig(handle, kTrg, TRGCFG(2))), Fails(kLogic, busy));
  EXPECT_EQ(FailureOf(QuiloMsrGetTemperature(handle, &f)), Fails(kLogic, busy));
  EXPECT_EQ(FailureOf(QuiloMsrSetupInputFrame(handle, ios, 1)), Fails(kLogic, busy));
  EXPECT_EQ(FailureOf(QuiloMsrReadFrame(handle, floats.data(), ints.data())), Fails(kLogic, busy));
  EXPECT_EQ(FailureOf(QuiloMsrStartDataAcquisition(handle, 0, 1000, 10, &f)), Fails(kLogic, busy));
  // Outputs and the counter stay usable.
  EXPECT_EQ(QuiloMsrWriteDigitalPort(handle, DP(0), 1), 0);
  EXPECT_EQ(QuiloMsrWriteAnalogOutput(handle, AO(0), 1.0f), 0);
  EXPECT_EQ(QuiloMsrSetCounterEnable(handle, kCnt, 1), 0);

  // A reset ends acquisition in the library without stopping it by 0x58.
  sim->ClearLog();
  EXPECT_EQ(QuiloMsrResetDevice(handle), 0);
  EXPECT_TRUE(sim->WritesTo(0x58).empty());
  EXPECT_EQ(sim->RegisterWrites(0xF0000020u), std::vector<uint32_t>{0xFFFFFFFF});
  // The message is no longer the busy one: the reset also dropped the input frame, so
  // QuiloMsrSetupInputFrame has to run again before frames can be read.
  EXPECT_EQ(FailureOf(QuiloMsrReadFrame(handle, floats.data(), ints.data())),
            Fails(kLogic, "No or invalid read mask specified."));
  EXPECT_EQ(QuiloMsrGetTemperature(handle, &f), 0);
}

TEST_F(QuiloMid, RawAccessPassesThrough) {
  // A raw write takes the device code itself, without the table behind QuiloMsrSetTriggerConfig; 6
  // is what TRGCFG(4) maps to.
  EXPECT_EQ(__QuiloMsrWriteRegister(handle, 0x4C, 6), 0);
  EXPECT_EQ(sim->triggerCode, 6u);
  const unsigned char block[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(__QuiloMsrWriteBlock(handle, 0x08003000, block, 5), 0);
  // The sixth byte guards the end: an odd length of 5 must not be rounded up in the caller's
  // buffer.
  unsigned char back[6] = {0, 0, 0, 0, 0, 0xEE};
  EXPECT_EQ(__QuiloMsrReadBlock(handle, 0x08003000, back, 5), 0);
  EXPECT_EQ(std::memcmp(back, block, 5), 0);
  EXPECT_EQ(back[5], 0xEE);
  int value = 0;
  sim->counter = 0x80000001;
  EXPECT_EQ(__QuiloMsrReadRegister(handle, 0xC0, &value), 0);
  // The register comes back in an int, so a set top bit makes it negative. The cast restores the
  // unsigned value, whereas QuiloMsrReadCounter avoids this with 64 bits.
  EXPECT_EQ(unsigned(value), 0x80000001u);
}
