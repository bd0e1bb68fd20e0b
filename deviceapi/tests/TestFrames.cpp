// Frames, masks and buffered acquisition on all three models.
#include <algorithm>
#include <cstring>

#include "deviceapi/DeviceList.h"
#include "testsupport/deviceapi/SimFixture.h"

using namespace simtest;

namespace {

// Drives frame input and output on the simulated models. A list of channel ids becomes a sorted
// byte mask on the device, and frames pass between the device's 16-bit words and float and int
// arrays whose size per frame depends on the model. Tests set codes, counters and fault flags on
// the simulator first and check masks, register writes and queues afterwards. A mask must be set
// up before frames are read, written or acquired. The blocking read's time limits are tested below
// the exports, with pacers that count pauses instead of sleeping.
struct Layout {
  Model model;
  int inFloats, inInts, outFloats, outInts;
};

class Frames : public SimTest {
 protected:
  int OpenModel(Model model) {
    handle = OpenOne(model, &sim);
    return handle;
  }
  void Setup(std::initializer_list<int> ids) {
    std::vector<int> list(ids);
    // A failed ASSERT leaves just this helper; the calling test runs on.
    ASSERT_EQ(QuiloMsrSetupInputFrame(handle, list.data(), int(list.size())), 0);
  }
  int handle = 0;
  QuiloSim* sim = nullptr;
};

std::vector<uint8_t> Mask(std::initializer_list<int> codes) {
  std::vector<uint8_t> mask;
  for (int c : codes) mask.push_back(uint8_t(c));
  return mask;
}

}  // namespace

TEST_F(Frames, MaskIsSortedAndReadFrameFillsOnlyItsPlaces) {
  OpenModel(Model::Mid);
  Setup({AI(3), DP(0), AI(1)});
  EXPECT_EQ(sim->inputMask, Mask({0x01, 0x03, 0x80}));
  sim->analogCodes[1] = 0xFFFF;
  sim->analogCodes[3] = 0;
  sim->portInputs[0] = 0x5A;
  // Prefilled with 7 to show that the places of unselected channels are overwritten with 0 and not
  // left alone.
  std::vector<float> floats(21, 7.0f);
  std::vector<int> ints(5, 7);
  ASSERT_EQ(QuiloMsrReadFrame(handle, floats.data(), ints.data()), 0);
  for (int i = 0; i < 21; ++i)
    EXPECT_EQ(floats[size_t(i)], i == 1 ? 10.0f : i == 3 ? -10.0f : 0.0f) << i;
  EXPECT_EQ(ints, (std::vector<int>{0x5A, 0, 0, 0, 0}));
}

TEST_F(Frames, CounterIsAssembledFromTwoWordsWithoutSign) {
  OpenModel(Model::Mid);
  Setup({kCnt, kTrg});
  // The counter takes two mask bytes, 0xC0 and 0xC1, one for each 16-bit half; 0x00010002 is put
  // together as 1 * 65536 + 2 = 65538.
  EXPECT_EQ(sim->inputMask, Mask({0xC0, 0xC1, 0xE0}));
  std::vector<float> floats(21);
  std::vector<int> ints(5);
  sim->counter = 0x00010002;
  sim->triggerLevel = 1;
  ASSERT_EQ(QuiloMsrReadFrame(handle, floats.data(), ints.data()), 0);
  EXPECT_EQ(ints[3], 65538);
  EXPECT_EQ(ints[4], 1);
  // With the top bit set the int reads as -65535, so the bits are compared as unsigned.
  sim->counter = 0xFFFF0001;
  ASSERT_EQ(QuiloMsrReadFrame(handle, floats.data(), ints.data()), 0);
  EXPECT_EQ(uint32_t(ints[3]), 0xFFFF0001u);
}

TEST_F(Frames, InputPlacesPerModel) {
  struct Row {
    Model model;
    std::vector<int> ids;
    std::vector<uint8_t> mask;
    std::vector<int> ints;
  };
  // The int places differ by model: Core has two ports and then the trigger, Pen one port, the
  // counter and the trigger. Core's unselected port 0 gives 0 although the simulator holds 0x11
  // there.
  const Row rows[] = {
      {Model::Core, {kTrg, DP(1)}, Mask({0x81, 0xE0}), {0, 0x22, 1}},
      {Model::Pen, {kTrg, kCnt, AI(2), DP(0)}, Mask({0x02, 0x80, 0xC0, 0xC1, 0xE0}), {0x11, 0x30004, 1}},
  };
  for (const Row& row : rows) {
    StandIn::Get().Clear();
    OpenModel(row.model);
    sim->portInputs = {0x11, 0x22, 0, 0};
    sim->counter = 0x30004;
    sim->triggerLevel = 1;
    ASSERT_EQ(QuiloMsrSetupInputFrame(handle, row.ids.data(), int(row.ids.size())), 0);
    EXPECT_EQ(sim->inputMask, row.mask);
    // Large enough for either model: Core fills 9 floats per frame and Pen 6.
    std::vector<float> floats(9, 1.0f);
    std::vector<int> ints(3, 9);
    ASSERT_EQ(QuiloMsrReadFrame(handle, floats.data(), ints.data()), 0);
    EXPECT_EQ(ints, row.ints);
    QuiloMsrClose(handle);
    opened_.clear();
  }
}

TEST_F(Frames, SetupFailuresKeepThePreviousMask) {
  OpenModel(Model::Mid);
  Setup({AI(0)});
  const int twice[] = {AI(1), AI(1)};
  EXPECT_EQ(FailureOf(QuiloMsrSetupInputFrame(handle, twice, 2)),
            Fails(kInvalid, "Every channel could only be once in the mask."));
  const int foreign[] = {AO(0)};
  EXPECT_EQ(FailureOf(QuiloMsrSetupInputFrame(handle, foreign, 1)), Fails(kInvalid, "Invalid in-port id."));
  // The array is valid here, so the refusal comes from the count of 0 alone.
  EXPECT_EQ(FailureOf(QuiloMsrSetupInputFrame(handle, twice, 0)),
            Fails(kInvalid, "At least one input must be specified."));
  EXPECT_EQ(FailureOf(QuiloMsrSetupOutputFrame(handle, twice, 0)),
            Fails(kInvalid, "At least one output must be specified."));
  EXPECT_EQ(FailureOf(QuiloMsrSetupOutputFrame(handle, twice, 1)), Fails(kInvalid, "Invalid out-port id."));
  EXPECT_EQ(sim->inputMask, Mask({0x00}));
  int frames = 0;
  EXPECT_EQ(QuiloMsrCalculateMaxBufferedInputFrames(handle, &frames), 0);
  // One channel is 2 bytes per frame, and the division rounds down to 2047. The result also shows
  // that the library, like the device, still holds the one-channel mask.
  EXPECT_EQ(frames, 4095 / 2);
  float rate = 0;
  ASSERT_EQ(QuiloMsrStartDataAcquisition(handle, 0, 10, 1, &rate), 0);
  // A count below one is refused before the acquisition check.
  EXPECT_EQ(FailureOf(QuiloMsrSetupInputFrame(handle, twice, 0)),
            Fails(kInvalid, "At least one input must be specified."));
}

TEST_F(Frames, NothingWorksWithoutAMask) {
  OpenModel(Model::Mid);
  std::vector<float> floats(21);
  std::vector<int> ints(5);
  int n = 0;
  float rate = 0;
  // Handle and buffers are valid, so the mask is the one thing lacking. The texts differ from call
  // to call, but each failure is a logic error.
  EXPECT_EQ(FailureOf(QuiloMsrReadFrame(handle, floats.data(), ints.data())),
            Fails(kLogic, "No or invalid read mask specified."));
  EXPECT_EQ(FailureOf(QuiloMsrStartDataAcquisition(handle, 0, 10, 1, &rate)), Fails(kLogic, "No mask defined."));
  EXPECT_EQ(FailureOf(QuiloMsrCalculateMaxBufferedInputFrames(handle, &n)), Fails(kLogic, "Unknown input frame."));
  EXPECT_EQ(FailureOf(QuiloMsrReadNonBlocking(handle, floats.data(), ints.data(), &n)),
            Fails(kLogic, "No or invalid read mask specified."));
  EXPECT_EQ(FailureOf(QuiloMsrWriteFrame(handle, floats.data(), ints.data())),
            Fails(kLogic, "No or invalid write mask specified."));
}

TEST_F(Frames, SingleReadingReplacesTheMaskWhichIsLoadedAgain) {
  OpenModel(Model::Mid);
  Setup({AI(2), AI(5)});
  float v = 0;
  // A single reading loads its own one-channel mask into the device, displacing the frame mask.
  // The next ReadFrame must notice this and load the frame mask first, or it would unpack the
  // wrong channels.
  ASSERT_EQ(QuiloMsrReadAnalogInput(handle, AI(7), &v), 0);
  EXPECT_EQ(sim->inputMask, Mask({7}));
  std::vector<float> floats(21);
  std::vector<int> ints(5);
  ASSERT_EQ(QuiloMsrReadFrame(handle, floats.data(), ints.data()), 0);
  EXPECT_EQ(sim->inputMask, Mask({2, 5}));
  // Clears the log so that the check sees the second read alone, which must not send the mask
  // again.
  sim->ClearLog();
  ASSERT_EQ(QuiloMsrReadFrame(handle, floats.data(), ints.data()), 0);
  EXPECT_TRUE(sim->WritesTo(0x18).empty());  // still loaded
}

TEST_F(Frames, StartWritesPeriodCountAndMode) {
  OpenModel(Model::Mid);
  Setup({AI(0), AI(1), AI(2)});
  int frames = 0;
  ASSERT_EQ(QuiloMsrCalculateMaxBufferedInputFrames(handle, &frames), 0);
  // Three channels take 6 bytes per frame: 4095 / 6 = 682, so 683 frames are refused below.
  EXPECT_EQ(frames, 682);
  float rate = 0;
  EXPECT_EQ(FailureOf(QuiloMsrStartDataAcquisition(handle, 0, 0.5f, 10, &rate)),
            Fails(kInvalid, "Frame rate must be >= 1."));
  EXPECT_EQ(FailureOf(QuiloMsrStartDataAcquisition(handle, 0, 3, 683, &rate)),
            Fails(kInvalid, "Frame count too high."));
  sim->ClearLog();
  ASSERT_EQ(QuiloMsrStartDataAcquisition(handle, 0, 3, 682, &rate), 0);
  EXPECT_EQ(rate, 3.0f);
  // The period is in nanoseconds, cut to a whole number: 1000000000 / 3 = 333333333. Converted
  // back to a float rate it is 3 again.
  EXPECT_EQ(sim->RegisterWrites(0x50), std::vector<uint32_t>{333333333});
  EXPECT_EQ(sim->RegisterWrites(0x54), std::vector<uint32_t>{682});
  EXPECT_EQ(sim->RegisterWrites(0x58), std::vector<uint32_t>{1});
  ASSERT_EQ(QuiloMsrStopDataAcquisition(handle), 0);
  // The second stop succeeds without writing to the device, so the log holds a single 0.
  ASSERT_EQ(QuiloMsrStopDataAcquisition(handle), 0);
  EXPECT_EQ(sim->RegisterWrites(0x58), (std::vector<uint32_t>{1, 0}));
  // With the external trigger a rate of -1 is accepted, though 0.5 was refused for a timed start.
  // It is written as a period of all ones and returned unchanged, and the mode written is 2
  // instead of 1.
  ASSERT_EQ(QuiloMsrStartDataAcquisition(handle, 1, -1, 5, &rate), 0);
  EXPECT_EQ(rate, -1.0f);
  EXPECT_EQ(sim->RegisterWrites(0x50).back(), 0xFFFFFFFFu);
  EXPECT_EQ(sim->RegisterWrites(0x58).back(), 2u);
}

TEST_F(Frames, PeriodTheDeviceCannotUse) {
  OpenModel(Model::Mid);
  Setup({AI(0)});
  float rate = 0;
  sim->minimumPeriod = 1000000;
  // 5000 frames per second need a period of 200000 ns, below the device's minimum of 1000000.
  EXPECT_EQ(FailureOf(QuiloMsrStartDataAcquisition(handle, 0, 5000, 1, &rate)),
            Fails(kInvalid, "Invalid frequency."));
  EXPECT_EQ(sim->period, 200000);  // written before the check
  EXPECT_FALSE(sim->Acquiring());
  // A read-back below one fails after the start.
  sim->periodReadBack = 0;
  // At 10 frames per second the period is 100000000 ns and passes the minimum, so it is the
  // read-back that fails. Acquisition stays on after this failure, and another start is refused
  // until it is stopped.
  EXPECT_EQ(FailureOf(QuiloMsrStartDataAcquisition(handle, 0, 10, 1, &rate)),
            Fails(kInvalid, "Period time must be >= 1."));
  EXPECT_TRUE(sim->Acquiring());
  EXPECT_EQ(FailureOf(QuiloMsrStartDataAcquisition(handle, 0, 10, 1, &rate)),
            Fails(kLogic, "Not possible when data acquisition is active."));
}

TEST_F(Frames, TriggerLineAsOutputCannotBeTheSource) {
  OpenModel(Model::Mid);
  Setup({AI(0)});
  ASSERT_EQ(QuiloMsrSetTriggerConfig(handle, kTrg, TRGCFG(1)), 0);
  float rate = 0;
  const char* text = "Trigger is set to output, can't use as source.";
  EXPECT_EQ(FailureOf(QuiloMsrStartDataAcquisition(handle, 1, 100, 1, &rate)), Fails(kLogic, text));
  // A rate of -1 also makes the trigger line the source, even without the external flag, so it
  // meets the same refusal. A timed start with a real rate does not need the line and succeeds.
  EXPECT_EQ(FailureOf(QuiloMsrStartDataAcquisition(handle, 0, -1, 1, &rate)), Fails(kLogic, text));
  EXPECT_EQ(QuiloMsrStartDataAcquisition(handle, 0, 100, 1, &rate), 0);
}

TEST_F(Frames, NonBlockingReadIsBoundedByTheTransferLimit) {
  // Three channels make 6 bytes per frame. Mid's 682 frames are 4092 bytes and Pen's 341 are 2046,
  // so Pen moves about half as much in one call.
  const std::pair<Model, int> rows[] = {{Model::Mid, 682}, {Model::Pen, 341}};
  for (auto [model, limit] : rows) {
    StandIn::Get().Clear();
    OpenModel(model);
    Setup({AI(0), AI(1), AI(2)});
    std::vector<float> floats(size_t(limit) * 21);
    std::vector<int> ints(size_t(limit) * 5);
    int n = -1;
    // Five bytes are less than one frame: the call succeeds with a count of 0, replacing the -1.
    sim->inputFifo.assign(5, 0);
    EXPECT_EQ(QuiloMsrReadNonBlocking(handle, floats.data(), ints.data(), &n), 0);
    EXPECT_EQ(n, 0);
    sim->inputFifo.assign(8000, 0);
    EXPECT_EQ(QuiloMsrReadNonBlocking(handle, floats.data(), ints.data(), &n), 0);
    EXPECT_EQ(n, limit);
    // Frames beyond the limit must stay queued for the next call; on Mid 8000 - 4092 = 3908 bytes
    // remain.
    EXPECT_EQ(sim->inputFifo.size(), size_t(8000 - 6 * limit));
    QuiloMsrClose(handle);
    opened_.clear();
  }
  StandIn::Get().Clear();
  OpenModel(Model::Pen);
  Setup({AI(2), kCnt, kTrg});
  EXPECT_EQ(sim->inputMask, Mask({0x02, 0xC0, 0xC1, 0xE0}));
  // Four mask bytes make 8 bytes per frame, so 256 frames are exactly 2048 bytes. A limit one byte
  // lower would give 255.
  sim->inputFifo.assign(4096, 0);
  std::vector<float> floats(256 * 6);
  std::vector<int> ints(256 * 3);
  int n = 0;
  EXPECT_EQ(QuiloMsrReadNonBlocking(handle, floats.data(), ints.data(), &n), 0);
  EXPECT_EQ(n, 256);
}

TEST_F(Frames, BufferStateFailures) {
  OpenModel(Model::Mid);
  Setup({AI(0)});
  std::vector<float> floats(2048 * 21);
  std::vector<int> ints(2048 * 5);
  int n = 0;
  sim->earlyTrigger = true;
  EXPECT_EQ(FailureOf(QuiloMsrReadNonBlocking(handle, floats.data(), ints.data(), &n)),
            Fails(kRuntime, "A frame sample trigger has been detected to early, reduce trigger frequency."));
  sim->overflow = true;
  EXPECT_EQ(FailureOf(QuiloMsrReadNonBlocking(handle, floats.data(), ints.data(), &n)),
            Fails(kRuntime, "Buffer overflow."));
  // A blocking read of 0 frames is refused, whereas a blocking write of 0 frames on Core succeeds.
  EXPECT_EQ(FailureOf(QuiloMsrReadBlocking(handle, floats.data(), ints.data(), 0)),
            Fails(kInvalid, "Frame counter must be > 0."));
}

TEST_F(Frames, AcquisitionDeliversConsecutiveFramesOnEveryModel) {
  for (Model model : {Model::Mid, Model::Core, Model::Pen}) {
    StandIn::Get().Clear();
    Usb().tickPerTransfer = 250000;  // four transfers per millisecond of device time
    OpenModel(model);
    // Pen's inputs start at 0 V with code 0; the other two models have 0 V in the middle, at
    // 0x8000.
    const uint16_t zeroVolts = model == Model::Pen ? 0 : 0x8000;
    // Port 0 carries the frame number, so a lost, repeated or misplaced frame shows up in the
    // comparison with i.
    sim->sampler = [zeroVolts](uint8_t code, uint64_t frame) -> uint16_t {
      return code == 0x80 ? uint16_t(frame) : zeroVolts;
    };
    Setup({DP(0), AI(0)});
    float rate = 0;
    ASSERT_EQ(QuiloMsrStartDataAcquisition(handle, 0, 1000, 50, &rate), 0);
    EXPECT_EQ(rate, 1000.0f);
    const int floatsPer = model == Model::Mid ? 21 : model == Model::Core ? 9 : 6;
    const int intsPer = model == Model::Mid ? 5 : 3;
    std::vector<float> floats(size_t(50 * floatsPer), 5.0f);
    std::vector<int> ints(size_t(50 * intsPer), -1);
    // Device time moves on with the transfers, so the polling itself brings the frames: 50 frames
    // at 1000 per second take 50 ms, or 200 transfers.
    ASSERT_EQ(QuiloMsrReadBlocking(handle, floats.data(), ints.data(), 50), 0);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(ints[size_t(i * intsPer)], i) << i;
    EXPECT_TRUE(std::all_of(floats.begin(), floats.end(), [](float f) { return f == 0.0f; }));
    EXPECT_EQ(QuiloMsrStopDataAcquisition(handle), 0);
    QuiloMsrClose(handle);
    opened_.clear();
  }
}

TEST_F(Frames, OutputFramesPerModel) {
  OpenModel(Model::Mid);
  const int ids[] = {DP(2), AO(1)};
  ASSERT_EQ(QuiloMsrSetupOutputFrame(handle, ids, 2), 0);
  EXPECT_EQ(sim->outputMask, Mask({0x01, 0x82}));
  const float floats[2] = {0.0f, 10.0f};
  const int ints[3] = {0, 0, 0x12345};
  ASSERT_EQ(QuiloMsrWriteFrame(handle, floats, ints), 0);
  // The mask order puts AO-1 before DP-2, low byte first: 0x0FFF for 10 V, then 0x2345. The port
  // value 0x12345 loses what does not fit in 16 bits.
  EXPECT_EQ(sim->WritesTo(0x24).back(), Mask({0xFF, 0x0F, 0x45, 0x23}));
  EXPECT_EQ(sim->dac[1], 4095);
  int n = 0;
  EXPECT_EQ(FailureOf(QuiloMsrWriteNonBlocking(handle, floats, ints, 1, &n)), Fails(kLogic, "Not supported."));
  EXPECT_EQ(FailureOf(QuiloMsrWriteBlocking(handle, floats, ints, 1)), Fails(kLogic, "Not supported."));
}

TEST_F(Frames, QuiloCoreStreamsOutputFrames) {
  OpenModel(Model::Core);
  const int ids[] = {AO(0), DP(1)};
  ASSERT_EQ(QuiloMsrSetupOutputFrame(handle, ids, 2), 0);
  EXPECT_EQ(sim->outputMask, Mask({0x00, 0x81}));
  std::vector<float> floats(40);
  std::vector<int> ints(80);
  for (int i = 0; i < 40; ++i) {
    // Even frames carry -10 V and odd ones +10 V. A Core output frame takes one float and two
    // ints, so DP-1 of frame i is int 2 * i + 1.
    floats[size_t(i)] = i % 2 ? 10.0f : -10.0f;
    ints[size_t(2 * i + 1)] = i;
  }
  // Two words per frame are 4 bytes, so 100 bytes take 25 of the 40 frames. The count tells the
  // caller that 15 are still to be sent.
  sim->outputBufferSize = 100;
  int n = 0;
  ASSERT_EQ(QuiloMsrWriteNonBlocking(handle, floats.data(), ints.data(), 40, &n), 0);
  EXPECT_EQ(n, 25);
  ASSERT_EQ(sim->outputFifo.size(), 100u);
  EXPECT_EQ(sim->outputFifo[4 * 3 + 2], 3);  // DP-1 word of frame 3 is int[7]
  EXPECT_EQ(sim->outputFifo[4 * 3 + 1], 0x0F);  // AO-0 of frame 3: +10 V
  EXPECT_EQ(FailureOf(QuiloMsrWriteNonBlocking(handle, floats.data(), ints.data(), -1, &n)),
            Fails(kInvalid, "Frame count must not be negative."));
  sim->underrun = true;
  EXPECT_EQ(FailureOf(QuiloMsrWriteNonBlocking(handle, floats.data(), ints.data(), 1, &n)),
            Fails(kRuntime, "Buffer underrun"));
}

TEST_F(Frames, QuiloCoreBlockingWriteFollowsTheDevice) {
  Usb().tickPerTransfer = 250000;
  OpenModel(Model::Core);
  const int in[] = {AI(0)};
  const int out[] = {DP(0)};
  ASSERT_EQ(QuiloMsrSetupInputFrame(handle, in, 1), 0);
  ASSERT_EQ(QuiloMsrSetupOutputFrame(handle, out, 1), 0);
  // Room for 8 frames of 2 bytes, so the write of 30 must wait for the device to take frames in
  // between.
  sim->outputBufferSize = 16;
  float rate = 0;
  ASSERT_EQ(QuiloMsrStartDataAcquisition(handle, 0, 1000, 0, &rate), 0);
  std::vector<float> floats(30);
  std::vector<int> ints(60);
  for (int i = 0; i < 30; ++i) ints[size_t(2 * i)] = 100 + i;
  ASSERT_EQ(QuiloMsrWriteBlocking(handle, floats.data(), ints.data(), 30), 0);
  EXPECT_EQ(QuiloMsrWriteBlocking(handle, floats.data(), ints.data(), 0), 0);
  size_t taken = sim->outputFramesTaken.size();
  // Frames the device has taken and those still queued must together account for the 30 written.
  EXPECT_GE(taken + sim->outputFifo.size() / 2, 30u);
  ASSERT_GT(taken, 0u);
  EXPECT_EQ(sim->outputFramesTaken[0], Mask({100, 0}));
}

// The wait itself, on virtual time: no millisecond is really slept.
class CountingPacer : public quilomsr::Pacer {
 public:
  void Pause() override { ++pauses; }
  long pauses = 0;
};

// The one listed device, opened below the export layer, with AI-0 as its
// input frame.
std::shared_ptr<quilomsr::QuiloMsrDevice> OpenWithOneInput() {
  // The list is local and gone on return; the shared pointer keeps the device usable without it.
  quilomsr::DeviceList list;
  // Throws because the fatal gtest assertions can be used only in functions returning void.
  if (list.Enumerate(quilomsr::kDeviceClassAll) != 1) throw std::logic_error("expected one device");
  auto device = list.CreateDevice("b1-p0-p2");
  device->Open();
  const int ids[] = {AI(0)};
  device->SetupInputFrame(ids, 1);
  return device;
}

TEST_F(Frames, BlockingReadGivesUpWhenNoFramesCome) {
  Usb().Add(Model::Mid, 1, {2});
  auto device = OpenWithOneInput();
  std::vector<float> floats(21);
  std::vector<int> ints(5);
  CountingPacer pacer;
  // Caught by hand to check the text, since EXPECT_THROW checks the type alone.
  try {
    device->ReadBlocking(floats.data(), ints.data(), 1, pacer);
    FAIL() << "returned without frames";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Time-out while waiting for acquired frames.");
  }
  EXPECT_EQ(pacer.pauses, 1001);  // the transport's 1000 ms time-out, one poll a millisecond

  // While acquisition runs, the limit follows the frame period.
  device->StartDataAcquisition(false, 10, 1);  // 100 ms per frame, none arrive: tick is 0
  // The pacer is used again, so its count must start from 0 for the next limit.
  pacer.pauses = 0;
  EXPECT_THROW(device->ReadBlocking(floats.data(), ints.data(), 1, pacer), std::runtime_error);
  // At 10 frames per second a period is 100 ms. Two periods plus 1000 ms give a limit of 1200, and
  // the wait ends on the pause after it, number 1201.
  EXPECT_EQ(pacer.pauses, 2 * 100 + 1000 + 1);
  // This device has no exported handle to close it by, so the test closes it directly.
  device->Close();
}

// Started by the trigger line, acquisition may idle for any time before its
// first frame: the wait must not give up meanwhile.
class TriggeringPacer : public quilomsr::Pacer {
 public:
  TriggeringPacer(QuiloSim& sim, long at) : sim_(sim), at_(at) {}
  void Pause() override {
    // Fires once, on the pause with number at_; later pauses do not trigger again, which is enough
    // for the single frame asked for.
    if (++pauses == at_) sim_.Trigger();
  }
  long pauses = 0;

 private:
  // Held by reference, so the simulated device must outlive the pacer.
  QuiloSim& sim_;
  long at_;
};

TEST_F(Frames, BlockingReadAfterAnExternalStartWaitsForTheTrigger) {
  QuiloSim& sim = Usb().Add(Model::Mid, 1, {2});
  auto device = OpenWithOneInput();
  device->StartDataAcquisition(true, 100, 1);
  std::vector<float> floats(21);
  std::vector<int> ints(5);
  // A timed acquisition at this rate would give up after about 1020 pauses: 1000 plus two periods
  // of 10 ms.
  TriggeringPacer pacer(sim, 5000);  // well past any time-out of a timed acquisition
  EXPECT_NO_THROW(device->ReadBlocking(floats.data(), ints.data(), 1, pacer));
  EXPECT_EQ(pacer.pauses, 5001);  // the pass that reads the frame pauses too

  // Once stopped, nothing more can come and the wait ends again.
  device->StopDataAcquisition();
  // Stopping restores the plain limit of 1000 ms, so the count from 0 must end at 1001 as it does
  // without acquisition.
  pacer.pauses = 0;
  EXPECT_THROW(device->ReadBlocking(floats.data(), ints.data(), 1, pacer), std::runtime_error);
  EXPECT_EQ(pacer.pauses, 1001);
  device->Close();
}
