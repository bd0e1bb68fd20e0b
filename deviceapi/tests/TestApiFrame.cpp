// Result codes, stored messages, handles and opening, through the exports.
#include <libusb.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "deviceapi/ApiFrame.h"
#include "testsupport/deviceapi/SimFixture.h"

using namespace simtest;

// Exercises the exported calls end to end against simulated USB devices: a failing call returns a
// numbered code, that code fetches a stored message, and a successful open yields a handle for
// later calls. The simulator's counts of open handles and claims then show whether anything was
// left behind. The literal codes and handle values depend on both counters starting afresh in each
// test. One test uses the message table directly, and the last runs a second thread to check that
// a waiting read does not block other calls.
class ApiFrame : public SimTest {};

TEST_F(ApiFrame, FirstFailureIsNumberOneAndItsMessageIsFetchedOnce) {
  const int code = QuiloMsrBeginEnumerate(nullptr, kClassAll);
  EXPECT_EQ(unsigned(code), 0x80000001u);
  const std::string expected = "Invalid pointer for parameter <count>.";
  EXPECT_EQ(QuiloMsrGetErrorLength(code), int(expected.size()));
  EXPECT_EQ(QuiloMsrGetErrorLength(code), int(expected.size()));  // asking keeps it
  std::string buffer(expected.size() + 4, '#');
  // Fetching the text consumes the entry: the length falls to 0 and a second fetch leaves its
  // buffer as it was.
  QuiloMsrGetError(code, buffer.data());
  EXPECT_EQ(buffer, expected + "####");  // no terminator written
  EXPECT_EQ(QuiloMsrGetErrorLength(code), 0);
  std::string untouched(8, '#');
  QuiloMsrGetError(code, untouched.data());
  EXPECT_EQ(untouched, std::string(8, '#'));
}

TEST_F(ApiFrame, MissingTextBuffersAreNotWrittenTo) {
  const int code = QuiloMsrBeginEnumerate(nullptr, kClassAll);
  // A null buffer must not consume the message, or the caller could never read it afterwards.
  QuiloMsrGetError(code, nullptr);
  EXPECT_EQ(Message(code), "Invalid pointer for parameter <count>.");  // still there
  EXPECT_EQ(QuiloMsrGetApiVersion(nullptr), 0);
}

TEST_F(ApiFrame, CodesCountAcrossCategories) {
  int count = 0;
  QuiloMsrBeginEnumerate(&count, kClassAll);
  char ident[1024], version[1024];
  int type = 0;
  // The top digit is the category and the rest a running number shared by the categories, hence
  // 0x10000001, 0x80000002, 0x80000003.
  EXPECT_EQ(unsigned(QuiloMsrGetIdentifier(0, ident, &type, version)), 0x10000001u);
  EXPECT_EQ(unsigned(QuiloMsrOpen(nullptr, &type)), 0x80000002u);
  EXPECT_EQ(unsigned(QuiloMsrResetDevice(77)), 0x80000003u);
  EXPECT_EQ(Message(0x80000003), "Invalid handle for object.");
}

TEST(ErrorTable, RunningNumberWrapsPastZero) {
  // The argument is the number the next entry gets. 0x00FFFFFF is the largest that fits below the
  // category bits; the one after it would be 0, which is skipped in favour of 1.
  quilomsr::ErrorTable table(0x00FFFFFF);
  EXPECT_EQ(table.Add(quilomsr::kCategoryLogicError, "last"), 0x20FFFFFF);
  // A failure without category must never come out as 0, which means success.
  EXPECT_EQ(table.Add(0, "wrapped"), 1);
  EXPECT_EQ(table.Find(1), "wrapped");
  EXPECT_EQ(table.Add(quilomsr::kCategoryRuntimeError, "next"), 0x10000002);
}

TEST_F(ApiFrame, VersionIsOnePointFourWithZeroFill) {
  char buffer[1024];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(QuiloMsrGetApiVersion(buffer), 0);
  EXPECT_STREQ(buffer, "1.4");
  // Index 3 is the terminator; the rest of the 1024 bytes is cleared too, so callers must provide
  // the full size.
  for (size_t i = 3; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0) << i;
}

TEST_F(ApiFrame, HandlesCountUpAndAreNeverReused) {
  Usb().Add(Model::Mid, 1, {2});
  const int first = Open("b1-p0-p2");
  EXPECT_EQ(first, 0x4A2D1000);
  EXPECT_EQ(QuiloMsrClose(first), 0);
  EXPECT_EQ(QuiloMsrClose(first), 0);  // again: nothing happens
  EXPECT_EQ(QuiloMsrClose(12345), 0);
  int second = 0;
  ASSERT_EQ(QuiloMsrOpen("b1-p0-p2", &second), 0);
  opened_.push_back(second);
  EXPECT_EQ(second, 0x4A2D1001);
  EXPECT_EQ(Usb().OpenHandles(), 1);
}

TEST_F(ApiFrame, OpeningAnOpenDeviceIsRefusedAndLeavesItAlone) {
  QuiloSim& sim = Usb().Add(Model::Mid, 1, {2});
  const int handle = Open("b1-p0-p2");
  int other = 0;
  EXPECT_EQ(FailureOf(QuiloMsrOpen("b1-p0-p2", &other)), Fails(kLogic, "Device already opened."));
  EXPECT_EQ(other, 0);
  // Set after the refusal and read through the first handle, so a refused open that had closed the
  // device would show here.
  sim.counter = 42;
  int64_t value = 0;
  EXPECT_EQ(QuiloMsrReadCounter(handle, kCnt, &value), 0);
  EXPECT_EQ(value, 42);
}

TEST_F(ApiFrame, FailedOpenUsesNoHandleAndLeavesNothingClaimed) {
  QuiloSim& sim = Usb().Add(Model::Mid, 1, {2});
  int count = 0;
  QuiloMsrBeginEnumerate(&count, kClassAll);
  // Set after the enumeration, which also talks to the device and would use up the single
  // time-out. The failed open consumes it, so the second open succeeds without resetting the
  // fault.
  Usb().Faults(1, {2}).inTimeouts = 1;  // the calibration address read fails
  int handle = 0;
  const int rc = QuiloMsrOpen("b1-p0-p2", &handle);
  EXPECT_EQ(FailureOf(rc), Fails(kRuntime, "Failed to read data from device (using bulk "
                                           "transfer).: LIBUSB_ERROR_TIMEOUT"));
  EXPECT_EQ(Usb().OpenHandles(), 0);
  EXPECT_FALSE(Usb().Claimed(1, {2}));
  sim.ClearLog();
  ASSERT_EQ(QuiloMsrOpen("b1-p0-p2", &handle), 0);
  opened_.push_back(handle);
  EXPECT_EQ(handle, 0x4A2D1000);
}

TEST_F(ApiFrame, NullPointerIsReportedBeforeAnUnknownHandle) {
  struct Row {
    const char* name;
    int code;
    const char* parameter;
  };
  float f = 0;
  int i = 0;
  // Handle 99 is not open, so calls taking it have two errors and must name the pointer. With
  // several null pointers the first one is named, as in the first row. The calls run while the
  // array is filled, so their messages must stay stored until the loop fetches them.
  const Row rows[] = {
      {"GetRangeMinMax min", QuiloMsrGetRangeMinMax(99, AI(0), RANGE(0), nullptr, nullptr), "minValue"},
      {"GetRangeMinMax max", QuiloMsrGetRangeMinMax(99, AI(0), RANGE(0), &f, nullptr), "maxValue"},
      {"GetIdentifier", QuiloMsrGetIdentifier(0, nullptr, nullptr, nullptr), "ident"},
      {"Open handle", QuiloMsrOpen("b1", nullptr), "handle"},
      {"ReadCounter", QuiloMsrReadCounter(99, kCnt, nullptr), "counter"},
      {"GetAnalogInputParameters", QuiloMsrGetAnalogInputParameters(99, AI(0), &i, nullptr),
       "interChannelDelay"},
      {"ReadFrame", QuiloMsrReadFrame(99, &f, nullptr), "buffer"},
      {"ReadNonBlocking", QuiloMsrReadNonBlocking(99, &f, &i, nullptr), "transferred"},
      {"StartDataAcquisition", QuiloMsrStartDataAcquisition(99, 0, 10, 1, nullptr),
       "correctedFrameRate"},
      {"SetupInputFrame", QuiloMsrSetupInputFrame(99, nullptr, 1), "ios"},
      {"ReadBlock", __QuiloMsrReadBlock(99, 0, nullptr, 4), "buffer"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(FailureOf(row.code),
              Fails(kInvalid, std::string("Invalid pointer for parameter <") + row.parameter + ">."))
        << row.name;
}

TEST_F(ApiFrame, BlockingReadLetsOtherCallsRunAndEndsWhenTheDeviceIsClosed) {
  QuiloSim* sim = nullptr;
  const int handle = OpenOne(Model::Mid, &sim);
  const int ios[] = {AI(0)};
  ASSERT_EQ(QuiloMsrSetupInputFrame(handle, ios, 1), 0);
  float rate = 0;
  // External trigger: no frames come, and the wait has no time limit.
  ASSERT_EQ(QuiloMsrStartDataAcquisition(handle, 1, 100, 10, &rate), 0);
  std::vector<float> floats(21 * 5);
  std::vector<int> ints(5 * 5);
  std::atomic<int> rc = 0;
  std::thread reader([&] { rc = QuiloMsrReadBlocking(handle, floats.data(), ints.data(), 5); });
  // On every way out, a failed assertion too, the close ends the wait and the reader is joined.
  struct TCloseAndJoin {
    int handle;
    std::thread& reader;
    // Does nothing once the reader has been joined. Otherwise the close must come first, because
    // the join would wait on a read without time limit. Destroying a joinable std::thread would
    // end the whole program.
    ~TCloseAndJoin() {
      if (!reader.joinable()) return;
      QuiloMsrClose(handle);
      reader.join();
    }
  } closeAndJoin{handle, reader};
  // Other threads' calls run meanwhile.
  for (int polls = 0;; ++polls) {
    // The reader thread drives the same device, so its log is read under the lock, which is
    // released before yielding to let the reader go on.
    auto lock = Usb().Lock();
    if (sim->ReadsOf(0x08) >= 3) break;
    ASSERT_LT(polls, 100000);
    lock.unlock();
    std::this_thread::yield();
  }
  int value = 0;
  EXPECT_EQ(QuiloMsrGetDeviceParameter(handle, 0, &value), 0);
  EXPECT_EQ(QuiloMsrClose(handle), 0);
  reader.join();
  EXPECT_EQ(FailureOf(rc), Fails(kRuntime, "The device was closed while waiting."));
}
