// The two USB modules on kernel device files, over the fake device layer: the
// exact calls (names, control codes, buffers), the CompuLAB group rotation and
// its analog values, the SERAI start (halt, download, run), its steps limited
// to one per tick, and the Intel HEX records kept inside the image.
#include "hardware/modules/IO_KernelDevice.h"
#include "platform/Clock.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/platform/FakeDeviceIo.h"

namespace {

using TBuf = std::vector<std::uint8_t>;

// Each test queues answers in the fake device layer, steps a driver by hand and then compares the
// logged calls and the pins. The clock is virtual, so a new tick comes only when a test advances
// it.
class KernelDevice : public HwTest {
 protected:
  TVirtualClockScope clock_{1'000'000};
  TFakeDeviceIo& Io() { return TestDeviceIo(); }
  // The selection bytes of the select calls, in order.
  std::vector<int> Selections() {
    std::vector<int> s;
    // A select request is the four bytes 0x17, 0x34, selection, 0x00, so index 2 is the group
    // asked for.
    for (const TFakeDeviceCall& c : Io().ControlCalls())
      if (c.Code == TCompulab_USB::SelectCode) s.push_back(c.In[2]);
    return s;
  }
  std::unique_ptr<TCompulab_USB> CompuLab(bool low, bool high) {
    // The device name ends in the base address minus one: BaseAddress 3 opens CompuLABusb_2. It
    // has to be listed as present before SimStart, which does the opening.
    Io().Present.insert("\\\\.\\CompuLABusb_2");
    auto d = std::make_unique<TCompulab_USB>();
    d->BaseAddress = 3;
    d->AnalogLow = low;
    d->AnalogHigh = high;
    d->SimStart();
    return d;
  }
  // Builds the eight bytes of an exchange answer. An analog value is four times its own byte plus
  // one nibble of a byte shared by two values: b2 and b3 share b4, b5 and b6 share b7, the low
  // nibble going to the first of the pair. So b2 = 10 with b4 = 0x23 gives 4 * 10 + 3 = 43.
  static TBuf Answer(std::uint8_t inputs, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, std::uint8_t b5 = 0,
                     std::uint8_t b6 = 0, std::uint8_t b7 = 0) {
    return {0, inputs, b2, b3, b4, b5, b6, b7};
  }
  // Raw 1023 is 5 V, so raw 43 is about 0.21 V.
  static double V(int raw10) { return raw10 / 1023.0 * 5.0; }
  static double Pin(TIOInterface& d, int port, int pin) {
    return static_cast<double>(d.Ports[static_cast<std::size_t>(port)]->Pins[static_cast<std::size_t>(pin)]->Value);
  }
};

TEST_F(KernelDevice, CompuLabDigitalGroupsReadABCEveryStepWithOneSelect) {
  auto d = CompuLab(false, false);
  ASSERT_GE(Io().Calls.size(), 2u);
  EXPECT_EQ(Io().Calls[0].What, "Open");
  EXPECT_EQ(Io().Calls[0].Name, "\\\\.\\CompuLABusb_2");
  d->Ports[0]->SetPortWord(0xA5);
  for (int step = 0; step < 3; ++step) {
    Io().Answers.push_back(Answer(0x3C, 10 + step, 20, 0x23, 30, 0, 0x0F));
    d->MachEsJetzt();
    EXPECT_NEAR(Pin(*d, 2, 0), V(4 * (10 + step) + 3), 1e-12);
    EXPECT_NEAR(Pin(*d, 2, 1), V(4 * 20 + 2), 1e-12);
    EXPECT_NEAR(Pin(*d, 2, 2), V(4 * 30 + 15), 1e-12);
  }
  EXPECT_EQ(d->Ports[1]->GetPortWord(), 0x3C);
  // With both analog groups off the selection stays at 0x80, so one select request serves all
  // three steps.
  EXPECT_EQ(Selections(), std::vector<int>{0x80});
  const auto calls = Io().ControlCalls();
  EXPECT_EQ(calls[0].In, (TBuf{0x17, 0x34, 0x80, 0x00}));
  EXPECT_EQ(calls[1].Code, TCompulab_USB::ExchangeCode);
  // The second byte is the output word set on port 0 above.
  EXPECT_EQ(calls[1].In, (TBuf{0x06, 0xA5, 0x00, 0x00}));
  EXPECT_EQ(calls[1].OutSize, 8);
  // A failed exchange keeps what the pins showed.
  Io().Failing = true;
  d->MachEsJetzt();
  // The last good step had b2 = 12, hence raw 51; a failed exchange must not turn the pins to
  // zero.
  EXPECT_NEAR(Pin(*d, 2, 0), V(4 * 12 + 3), 1e-12);
  EXPECT_EQ(d->Ports[1]->GetPortWord(), 0x3C);
  d->SimStop();
  EXPECT_EQ(Io().Calls.back().What, "Close");
}

TEST_F(KernelDevice, CompuLabAnalogGroupsRotateOnePerStep) {
  auto d = CompuLab(true, true);
  // 0x80: pins A, B, C; 0x00: inputs 0..3; 0x40: inputs 4..7.
  const struct {
    int Port, FirstPin, Count;
  } groups[] = {{2, 0, 3}, {1, 0, 4}, {1, 4, 4}, {2, 0, 3}};
  for (const auto& g : groups) {
    // The answer is the same in each step, so only the selected group decides which pins take the
    // values. They are raw 5, 10, 15 and 20; the group of pins A, B, C has no pin for the fourth.
    Io().Answers.push_back(Answer(0xFF, 1, 2, 0x21, 3, 4, 0x43));
    d->MachEsJetzt();
    const double values[4] = {V(4 + 1), V(8 + 2), V(12 + 3), V(16 + 4)};
    for (int k = 0; k < g.Count; ++k) EXPECT_NEAR(Pin(*d, g.Port, g.FirstPin + k), values[k], 1e-12);
  }
  // One selection is made at the start and one more in each step for the step after it, which
  // makes five for four steps.
  EXPECT_EQ(Selections(), (std::vector<int>{0x80, 0x00, 0x40, 0x80, 0x00}));
}

TEST_F(KernelDevice, CompuLabTakesTheHighNibbleForTheSecondValue) {
  const struct {
    std::uint8_t B4;
    int Low, High;
  } cases[] = {{0x23, 3, 2}, {0x3F, 15, 3}, {0xF0, 0, 15}, {0x00, 0, 0}};
  // The nibble is added whole, not cut to two bits: 100 with 0x3F gives 400 + 15 = 415. A new
  // driver for each case keeps the values of the case before from hiding a failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.B4));
    auto d = CompuLab(false, false);
    Io().Answers.push_back(Answer(0, 100, 200, c.B4));
    d->MachEsJetzt();
    EXPECT_NEAR(Pin(*d, 2, 0), V(4 * 100 + c.Low), 1e-12);
    EXPECT_NEAR(Pin(*d, 2, 1), V(4 * 200 + c.High), 1e-12);
    d->SimStop();
  }
}

TEST_F(KernelDevice, SeraiStartHaltsDownloadsAndRunsTheController) {
  Io().Present.insert("\\\\.\\ezusb-0");
  TSerai812_USB d;
  d.BaseAddress = 1;
  d.SimStart();
  const auto calls = Io().ControlCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Code, TSerai812_USB::VendorCode);
  // This request and the third differ only in the last byte: 1 halts the controller, 0 lets it
  // run. The download has to fall between the two, and SimStop sends the halt again before it
  // closes the device.
  EXPECT_EQ(calls[0].In, (TBuf{0xA0, 0, 0x92, 0x7F, 0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(calls[1].Code, TSerai812_USB::DownloadCode);
  EXPECT_EQ(calls[1].In, (TBuf{0, 0}));
  // 250 is the length LoadIntelHexRecords finds for this firmware, so only the filled part of the
  // image is sent.
  EXPECT_EQ(calls[1].OutSize, 250);
  EXPECT_EQ(calls[2].In, (TBuf{0xA0, 0, 0x92, 0x7F, 0, 0, 1, 0, 0, 0}));
  d.SimStop();
  EXPECT_EQ(Io().ControlCalls().back().In, (TBuf{0xA0, 0, 0x92, 0x7F, 0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(Io().Calls.back().What, "Close");
}

TEST_F(KernelDevice, SeraiStepsOncePerTickAndWritesPortCOnChange) {
  Io().Present.insert("\\\\.\\ezusb-0");
  TSerai812_USB d;
  d.BaseAddress = 1;
  d.SetPortCOutput(true);
  EXPECT_EQ(d.NumOutputs, 8);
  d.SimStart();
  // Drops the calls of the start, so the counts below cover the steps alone.
  Io().Calls.clear();
  TBuf analog(41, 0);
  analog[0] = 0x0F;
  analog[1] = 0x0F;  // channel 0: 16 * 15 + 15 = 255
  analog[14] = 0x10;  // channel 7: 256
  const TBuf pins{0x30, 0xE0, 0x00};
  const auto step = [&](bool sameTick) {
    if (!sameTick) clock_->AdvanceCycle();
    // A step asks for the analog bytes first and the pin bytes second, so the answers are queued
    // in that order. Assigning the queue also discards what a skipped step left in it.
    Io().Answers = {analog, pins};
    d.MachEsJetzt();
  };
  d.Ports[3]->SetPortWord(0x5A);
  step(false);
  step(true);  // the same tick: nothing
  step(false);
  d.Ports[3]->SetPortWord(0x5B);
  step(false);
  std::vector<TBuf> writes;
  int reads = 0;
  for (const TFakeDeviceCall& c : Io().ControlCalls()) {
    if (c.In[8] == 1) ++reads;
    else writes.push_back(c.In);
  }
  // Three of the four steps fall on a new tick and make two reads each.
  EXPECT_EQ(reads, 6);
  // The second effective step finds port C still at 0x5A and writes nothing; only the change to
  // 0x5B causes another write.
  EXPECT_EQ(writes, (std::vector<TBuf>{{0xA0, 0, 0x10, 0x02, 0, 0, 1, 0, 0, 0x5A}, {0xA0, 0, 0x10, 0x02, 0, 0, 1, 0, 0, 0x5B}}));
  const auto first = Io().ControlCalls();
  EXPECT_EQ(first[0].In, (TBuf{0xA0, 0, 0x00, 0x02, 0, 0, 16, 0, 1, 0}));
  EXPECT_EQ(first[1].In, (TBuf{0xA0, 0, 0x99, 0x7F, 0, 0, 3, 0, 1, 0}));
  EXPECT_EQ(d.Ports[0]->Pins[0]->GetRaw(), 255);
  EXPECT_EQ(d.Ports[0]->Pins[7]->GetRaw(), 256);
  // The inputs sit in the upper bits of their bytes: 0x30 >> 4 is 3 for port 1, and 0xE0 >> 5 is 7
  // for port 2.
  EXPECT_EQ(d.Ports[1]->GetPortWord(), 0x3);
  EXPECT_EQ(d.Ports[2]->GetPortWord(), 0x7);
  // Port C as input follows the third pin byte.
  d.SetPortCOutput(false);
  EXPECT_EQ(d.NumOutputs, 0);
  Io().Answers = {analog, {0, 0, 0xC3}};
  clock_->AdvanceCycle();
  d.MachEsJetzt();
  EXPECT_EQ(d.Ports[3]->GetPortWord(), 0xC3);
  d.SimStop();
}

TEST_F(KernelDevice, FirmwareRecordsFillTheImageOfBothVariants) {
  for (bool output : {false, true}) {
    SCOPED_TRACE(output);
    const std::vector<std::string> records = SeraiFirmware(output);
    ASSERT_EQ(records.size(), 12u);
    EXPECT_EQ(records.back(), ":00000001FF");
    for (const std::string& r : records) {
      // Every record's checksum makes its bytes sum to 0.
      unsigned sum = 0;
      // Starts behind the colon and takes two hex digits a byte. The end record gives 0 + 0 + 0 +
      // 1 + 0xFF = 256, which is 0 modulo 256.
      for (std::size_t i = 1; i + 1 < r.size(); i += 2) sum += static_cast<unsigned>(std::stoi(r.substr(i, 2), nullptr, 16));
      EXPECT_EQ(sum % 256, 0u) << r;
    }
    TSeraiImage image{};
    // The filler shows which bytes the records leave alone: those from 250 on must still be 0xEE.
    image.fill(0xEE);
    EXPECT_EQ(LoadIntelHexRecords(records, image), 250u);
    TSeraiImage expected{};
    expected.fill(0xEE);
    for (std::size_t i = 0; i < 250; ++i) expected[i] = 0;
    expected[0] = 0x80;
    expected[1] = 0xFE;
    // The direction of port C is held in the firmware itself, here and in the ten bytes from 0xF0,
    // so the two variants differ only there.
    expected[2] = output ? 1 : 0;
    for (std::size_t i = 0xF0; i < 0xFA; ++i) expected[i] = output ? 1 : 0;
    EXPECT_EQ(image, expected);
  }
  TSerai812_USB d;
  d.SetPortCOutput(true);
  EXPECT_EQ(d.Firmware(), SeraiFirmware(true));
}

TEST_F(KernelDevice, RecordsNeverWriteOutsideTheImage) {
  const struct {
    std::vector<std::string> Records;
    std::size_t Length;
    std::size_t Written;  // bytes changed
  } cases[] = {
      {{":0401900011223344"}, 401, 1},          // 0x0190: one byte fits
      {{":10FFF000" + std::string(32, 'A')}, 1, 0},  // far beyond
      {{":0800100011"}, 0x11, 1},               // shorter than its count
      {{":020000"}, 1, 0},                      // no data
      {{""}, 1, 0},
      {{":0100000041", ":00000001FF", ":01000500AA"}, 1, 1},  // stops at the end record
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Records[0]);
    TSeraiImage image{};
    // The length is one past the highest byte written and at least 1. The first case starts at
    // 0x0190 = 400, the last index, so one of its four bytes lands and the length is 401. The
    // third announces eight bytes at 0x10 but brings one, so the length is 17.
    EXPECT_EQ(LoadIntelHexRecords(c.Records, image), c.Length);
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(image.begin(), image.end(), [](std::uint8_t b) { return b != 0; })),
              c.Written);
  }
}

TEST_F(KernelDevice, ProgramBackendOpensNothing) {
  SetDeviceIo(nullptr);
  // Both devices are present in the fake, so an empty call log proves that the fake was not asked,
  // not that it had nothing to open.
  Io().Present = {"\\\\.\\CompuLABusb_0", "\\\\.\\ezusb-0"};
  TCompulab_USB clab;
  clab.BaseAddress = 1;
  TSerai812_USB serai;
  serai.BaseAddress = 1;
  clab.SimStart();
  serai.SimStart();
  clab.Ports[1]->SetPortWord(0x42);
  for (int k = 0; k < 3; ++k) {
    clab.MachEsJetzt();
    serai.MachEsJetzt();
    clock_->AdvanceCycle();
  }
  EXPECT_EQ(clab.Ports[1]->GetPortWord(), 0x42);
  clab.SimStop();
  serai.SimStop();
  EXPECT_TRUE(Io().Calls.empty());
}

TEST_F(KernelDevice, DeviceIndexZeroDoesNothing) {
  // Device numbers start at 1, since BaseAddress 1 opens device 0. Zero therefore names no device,
  // and start, step and stop all have to pass without a call.
  TCompulab_USB clab;
  TSerai812_USB serai;
  clab.SimStart();
  serai.SimStart();
  clab.MachEsJetzt();
  serai.MachEsJetzt();
  clab.SimStop();
  serai.SimStop();
  EXPECT_TRUE(Io().Calls.empty());
  EXPECT_FALSE(clab.Running);
}

}  // namespace
