// The generic CH341A device on the fake bridge library: one call per falling
// clock edge, the function's arguments and results as the table gives them,
// lengths kept within the buffer and the text, and the stored record.
#include "testsupport/hardware/VendorFixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QSpinBox>

#include "KonfigDialog.h"
#include "TestPaths.h"
#include "hardware/boards/DLL_CH341A.h"
#include "hardware/boards/IO_CH341A.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Holds a started driver and a handle on the fake module. The fake is staged before the driver is
// built and before the binding is asked for its module, and its log is cleared after SimStart, so
// a test sees just the calls its own steps cause.
class CH341ADriver : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    StageFakeVendor(FAKE_CH341);
    Driver = std::make_unique<TCH341A>();
    Fake = std::make_unique<TFakeVendor>(ch341::Binding().Module());
    Driver->SimStart();
    Fake->Reset();
  }
  void TearDown() override {
    Driver->SimStop();
    VendorDriverTest::TearDown();
  }
  TPin& Pin(int i) { return *Driver->Ports[0]->Pins[static_cast<std::size_t>(i)]; }
  // Sets all three words and the text on every call, so a table row that leaves out an argument
  // gets zero or an empty text rather than what the row before it left on the pins.
  void Params(Extended wa, Extended wb = 0, Extended wc = 0, const std::string& text = {}) {
    Pin(TCH341APort::WA).SetValue(wa);
    Pin(TCH341APort::WB).SetValue(wb);
    Pin(TCH341APort::WC).SetValue(wc);
    Pin(TCH341APort::W_TEXT).Text = text;
  }
  // Setting the level alone does nothing; the driver looks at the pin in MachEsJetzt, so one Clock
  // is one simulation step at that level.
  void Clock(bool high) {
    Pin(TCH341APort::CLOCK).SetLogic(high);
    Driver->MachEsJetzt();
  }
  // One falling edge.
  void Pulse() {
    // The high step comes first so that the low one is a falling edge whatever level the pin had
    // before.
    Clock(true);
    Clock(false);
  }
  Extended Error() { return Pin(TCH341APort::ERROR).GetValue(); }
  std::string Read() { return Pin(TCH341APort::R_TEXT).Text; }

  std::unique_ptr<TCH341A> Driver;
  std::unique_ptr<TFakeVendor> Fake;
};

// Repeated steps at one level must not count as edges, neither the low ones at the start nor the
// second low after a high. The count goes 0, then 1 after the first fall, then 3 after two more
// pulses.
TEST_F(CH341ADriver, OnlyFallingClockEdgesExecuteOnceEach) {
  Driver->Function = 9;
  Clock(false);
  Clock(false);
  Clock(true);
  Clock(true);
  EXPECT_TRUE(Fake->Calls("GetStatus").empty());
  Clock(false);
  Clock(false);
  EXPECT_EQ(Fake->Calls("GetStatus").size(), 1u);
  Pulse();
  Pulse();
  EXPECT_EQ(Fake->Calls("GetStatus").size(), 3u);
}

TEST_F(CH341ADriver, StatusWordsGoOutLowestByteFirstAndAsHexText) {
  struct TCase {
    int Function;
    const char* Key;
    std::int32_t Word;
    int Bytes[4];
    const char* Text;
  } cases[] = {{9, "status", 0x12345678, {0x78, 0x56, 0x34, 0x12}, "12345678"},
               {10, "input", 0x0000ABCD, {0xCD, 0xAB, 0, 0}, "0000ABCD"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Function);
    // The key names the answer being scripted: the fake hands this word back from the call that
    // the function number selects.
    Fake->Script(c.Key, c.Word);
    Driver->Function = c.Function;
    Pulse();
    // Relies on the four result pins being numbered consecutively from RA. For 0x12345678 they
    // read 0x78, 0x56, 0x34, 0x12, while the text shows the word in reading order, padded to eight
    // digits.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Pin(TCH341APort::RA + k).GetValue(), c.Bytes[k]);
    EXPECT_EQ(Read(), c.Text);
    EXPECT_EQ(Error(), 0.0L);
  }
}

TEST_F(CH341ADriver, EachFunctionMakesItsCall) {
  // Which pin holds the length depends on the function. Function 1 takes it from WA, so 2 cuts
  // "abc" to 61 62; function 17 takes it from WC. Function 19 fills a short text with zeros, "ab"
  // at length 4 giving 61 62 00 00, while function 20 sends zeros and ignores the text. Function
  // 13 uses WA for the bytes written and WB for the bytes to read.
  struct TCase {
    int Function;
    Extended Wa, Wb, Wc;
    const char* Text;
    const char* Call;
  } cases[] = {
      {0, 3, 0, 0, "abc", "MemWriteAddr0 0x3 61 62 63"},
      {1, 2, 0, 0, "abc", "MemWriteAddr1 0x2 61 62"},
      {4, 1, 0, 0, "z", "EppWriteData 0x1 7A"},
      {5, 1, 0, 0, "z", "EppWriteAddr 0x1 7A"},
      {8, 0x12, 0, 0, "", "EppSetAddr 12"},
      {11, 0x3F, 0x20, 0x15, "", "SetOutput 0 3F 20 15"},
      {12, 0x3F, 1, 0, "", "Set_D5_D0 0 3F 1"},
      {13, 2, 3, 0, "\x10\x8c", "StreamI2C 0 2 10 8C 3"},
      {14, 0x50, 0x10, 0, "", "ReadI2C 50 10"},
      {15, 0x50, 0x10, 0xAA, "", "WriteI2C 50 10 AA"},
      {16, 1, 2, 4, "", "ReadEEPROM 1 2 4"},
      {17, 1, 2, 2, "xy", "WriteEEPROM 1 2 2 78 79"},
      {18, 2, 0, 0, "", "SetStream 0 2"},
      {19, 4, 0, 0, "ab", "BitStreamSPI 0 4 61 62 00 00"},
      {20, 1, 3, 0, "abc", "StreamSPI4 1 3 00 00 00"},
      {21, 0, 2, 0, "", "StreamSPI3 0 2 00 00"},
      // Huge words are held to 32 bits; negative ones keep their pattern.
      {11, 1e300L, -1e300L, 0, "", "SetOutput 0 FFFFFFFF 80000000 0"},
      {11, 4294967295.0L, -2147483648.0L, -1, "", "SetOutput 0 FFFFFFFF 80000000 FFFFFFFF"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Call);
    Fake->Reset();
    Driver->Function = c.Function;
    Params(c.Wa, c.Wb, c.Wc, c.Text);
    Pulse();
    // Compares the whole log, so a second or additional call fails the row just as a wrong
    // argument does.
    EXPECT_EQ(Fake->Log(), std::vector<std::string>{c.Call});
    EXPECT_EQ(Error(), 0.0L);
  }
}

TEST_F(CH341ADriver, ReadsKeepZeroBytesAndGiveWhatTheDeviceSent) {
  // Zeros in the middle and at the end would be lost by code that treats the answer as a C string.
  // The expected texts are built with an explicit length for the same reason.
  const std::vector<std::uint8_t> sent{'A', 0, 'B', 0, 7};
  Fake->Script("read", sent);
  for (int function : {2, 3, 6, 7}) {
    Driver->Function = function;
    Params(4);
    Pulse();
    EXPECT_EQ(Read(), std::string("A\0B\0", 4)) << function;
  }
  // Function 20 takes its length from WB. The log shows the five zeros sent, while the text pin
  // shows the five bytes that came back.
  Driver->Function = 20;
  Params(0, 5);
  Pulse();
  EXPECT_EQ(Fake->Log().back(), "StreamSPI4 0 5 00 00 00 00 00");
  EXPECT_EQ(Read(), std::string("A\0B\0\7", 5));
  // A single-byte read appears twice, as a number on RA and as a one-character text.
  Driver->Function = 14;
  Params(0x50, 1);
  Pulse();
  EXPECT_EQ(Pin(TCH341APort::RA).GetValue(), 'A');
  EXPECT_EQ(Read(), "A");
}

TEST_F(CH341ADriver, LengthsBeyondTheBufferOrTheTextAreCutAndReported) {
  Driver->Function = 2;
  // The buffer holds 1001 bytes, so 5000 is cut to 0x3E9. The call still goes out with the shorter
  // length, and the error pin is the sign that something was cut.
  Params(5000);
  Pulse();
  EXPECT_EQ(Fake->Log().back(), "MemReadAddr0 0x3E9");
  EXPECT_EQ(Read().size(), 1001u);
  EXPECT_EQ(Error(), 5.0L);
  Driver->Function = 0;
  // For writes the text is the limit: length 10 with "abc" sends three bytes and reports the
  // error.
  Params(10, 0, 0, "abc");
  Pulse();
  EXPECT_EQ(Fake->Log().back(), "MemWriteAddr0 0x3 61 62 63");
  EXPECT_EQ(Error(), 5.0L);
  Params(-1, 0, 0, "abc");
  Pulse();
  EXPECT_EQ(Error(), 5.0L);
  Driver->Function = 2;
  // Values far outside the integer range must be limited before conversion: the positive one ends
  // at the buffer size, the negative one at 0.
  for (const auto& [huge, call] : {std::pair{1e300L, "MemReadAddr0 0x3E9"}, std::pair{-1e300L, "MemReadAddr0 0x0"}}) {
    Params(huge);
    Pulse();
    EXPECT_EQ(Fake->Log().back(), call);
    EXPECT_EQ(Error(), 5.0L);
  }
  // A length the library reports beyond the buffer reaches no further.
  Fake->Script("readlength", 100000);
  Driver->Function = 3;
  // The requested 8 is in range, so the error stays 0 even though the reported 100000 is cut to
  // 1001 characters.
  Params(8);
  Pulse();
  EXPECT_EQ(Read().size(), 1001u);
  EXPECT_EQ(Error(), 0.0L);
}

TEST_F(CH341ADriver, AParameterWithoutAnIntegerRejectsTheCallAndSetsTheError) {
  // Pairs a function with one of the pins it reads, so a check missing for a single parameter
  // shows up under that function's number.
  const struct {
    int Function;
    int Pin;
  } uses[] = {{0, TCH341APort::WA},  {8, TCH341APort::WA},  {11, TCH341APort::WC}, {12, TCH341APort::WB},
              {13, TCH341APort::WB}, {15, TCH341APort::WC}, {17, TCH341APort::WC}, {20, TCH341APort::WB}};
  for (const auto& u : uses) {
    for (const Extended bad : kValuesWithoutInteger) {
      SCOPED_TRACE(testing::Message() << "function " << u.Function << ", value " << static_cast<double>(bad));
      Driver->Function = u.Function;
      // The other parameters are valid, so the bad pin set next is the one possible cause of the
      // rejection.
      Params(1, 1, 1, "ab");
      Pin(u.Pin).SetValue(bad);
      Fake->Reset();
      Pulse();
      EXPECT_TRUE(Fake->Log().empty());
      EXPECT_EQ(Error(), 5.0L);
      // The next edge with a number makes the call.
      Pin(u.Pin).SetValue(1);
      // Expecting exactly one call also proves that the rejected edge was dropped and not kept for
      // later.
      Pulse();
      EXPECT_EQ(Fake->Log().size(), 1u);
      EXPECT_EQ(Error(), 0.0L);
    }
  }
  // A function that takes no parameter is not held back by one.
  Driver->Function = 9;
  Params(kValuesWithoutInteger[0], kValuesWithoutInteger[1], kValuesWithoutInteger[2]);
  Fake->Reset();
  Pulse();
  EXPECT_EQ(Fake->Calls("GetStatus").size(), 1u);
  EXPECT_EQ(Error(), 0.0L);
}

TEST_F(CH341ADriver, FailingCallSetsErrorAndStillShowsTheBuffer) {
  // A result of 0 stands for failure. The bytes the fake put in the buffer must still reach the
  // text pin, and the next successful call must clear the error.
  Fake->Script("result", 0);
  Fake->Script("read", std::vector<std::uint8_t>{'x', 'y'});
  Driver->Function = 6;
  Params(2);
  Pulse();
  EXPECT_EQ(Error(), 5.0L);
  EXPECT_EQ(Read(), "xy");
  Fake->Script("result", 1);
  Pulse();
  EXPECT_EQ(Error(), 0.0L);
}

TEST_F(CH341ADriver, RecordKeepsFunctionAndDeviceWithinTheirRanges) {
  Driver->Function = 17;
  Driver->BaseAddress = 7;
  TCH341A copy;
  ReadBytes(Written([&](TStream& s, TWriter& w) { Driver->writeToStream(s, w); }),
            [&](TStream& s, TReader& r) { copy.readFromStream(s, r); });
  EXPECT_EQ(copy.Function, 17);
  EXPECT_EQ(copy.BaseAddress, 7);
  // Out-of-range fields come back limited after a round trip: 99 becomes the last function index
  // and 300 becomes 255.
  Driver->Function = 99;
  Driver->BaseAddress = 300;
  ReadBytes(Written([&](TStream& s, TWriter& w) { Driver->writeToStream(s, w); }),
            [&](TStream& s, TReader& r) { copy.readFromStream(s, r); });
  EXPECT_EQ(copy.Function, TCH341A::FunctionCount - 1);
  EXPECT_EQ(copy.BaseAddress, 255);
  // The copy has been read into twice by now, so this also shows that reading a record does not
  // add a second set of pins.
  EXPECT_EQ(copy.Ports[0]->Pins.size(), static_cast<std::size_t>(TCH341APort::PinTotal));
}

}  // namespace

namespace {

// Has no driver of its own, because these tests open the dialog on a component that was never
// started.
class CH341ADialog : public VendorDriverTest {};

TEST_F(CH341ADialog, OffersTheDeviceAndTheSharedFunctionListAndAppliesThem) {
  StageFakeVendor(FAKE_CH341);
  TCH341A driver;
  TModalScript modal;
  // The script has to be in place before RunKonfigDialog, which blocks until the dialog closes.
  // The lambda returns a value, so ASSERT macros cannot be used in it; EXPECT followed by an if
  // guards the indexing instead.
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 1);
    if (combos.size() == 1) {
      EXPECT_EQ(combos[0]->count(), TCH341A::FunctionCount);
      EXPECT_EQ(combos[0]->itemText(9).toStdString(), "GetStatus");
      combos[0]->setCurrentIndex(13);
    }
    const auto spins = dialog.findChildren<QSpinBox*>();
    EXPECT_EQ(spins.size(), 1);
    if (spins.size() == 1) {
      EXPECT_EQ(spins[0]->maximum(), 255);
      spins[0]->setValue(4);
    }
    // Lets events queued by the two edits run before the dialog is closed with OK.
    QCoreApplication::processEvents();
    return mrOk;
  });
  ASSERT_EQ(RunKonfigDialog(driver), mrOk);
  EXPECT_EQ(driver.Function, 13);
  EXPECT_EQ(driver.BaseAddress, 4);
  // The address is held by the driver and by its port, and OK must bring both up to date.
  EXPECT_EQ(driver.Ports[0]->BaseAddress, 4);
  EXPECT_TRUE(Boxes().empty());
  // Comparing addresses shows that the list is one shared object and not built anew for each
  // caller.
  EXPECT_EQ(&CH341FunctionNames(), &CH341FunctionNames());
}

TEST_F(CH341ADialog, ScreenshotWithAFunctionChosen) {
  StageFakeVendor(FAKE_CH341);
  TCH341A driver;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    if (combos.size() == 1) combos[0]->setCurrentIndex(13);
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(dialog, "ch341a-dialog.png"));
    // Cancel closes the dialog once the picture is taken; what was chosen does not matter here.
    return mrCancel;
  });
  RunKonfigDialog(driver);
}

}  // namespace
