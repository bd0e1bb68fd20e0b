// The Open Layers drivers on the fake library: each kind opens and configures
// its subsystem from what the board reports, converts counts by the board's
// encoding and resolution, writes outputs only on change, and keeps its
// settings in the project record.
#include "testsupport/hardware/VendorFixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>

#include <cmath>
#include <limits>

#include "KonfigDialog.h"
#include "TestPaths.h"
#include "hardware/boards/IO_OpenLayers.h"
#include "platform/Locale.h"
#include "platform/ObjectStream.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/ProcessLocale.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Loads the driver library from a staged fake, whose log of calls and scripted answers the tests
// use through Fake.
class OpenLayersDriver : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    StageFakeVendor(FAKE_OLDAAPI32);
    // The order matters: the fake must be staged before the library is loaded, and the handle to
    // it needs the loaded module.
    LoadOpenLayersLibrary();
    Fake = std::make_unique<TFakeVendor>(oldaapi::Binding().Module());
    Fake->Reset();
  }
  // Puts a driver in the state that choosing a board in the dialog would leave: a list position
  // other than 0 (none), the board's name and the channel count.
  static void OnBoard(TOpenLayerDevice& d, const char* name = "DT9800", int channels = 1) {
    d.BaseAddress = 1;
    d.BoardName = name;
    d.Port().SetPinCount(channels);
    d.RebuildPinList();
  }
  void Range(double min, double max) const {
    const double v[2] = {min, max};
    // The fake takes raw bytes here: two doubles of 8 bytes, the minimum first.
    Fake->Script("range", v, 16);
  }
  std::unique_ptr<TFakeVendor> Fake;
};

TEST_F(OpenLayersDriver, BoardListHoldsNoneAndTheReportedBoards) {
  // The counts go up and the list must hold just one entry more each time, which shows that it is
  // built anew and not appended to. With 300 boards the last name is DT10099.
  for (int boards : {0, 2, 300}) {
    Fake->Script("boards", boards);
    const auto& list = oldaapi::RebuildBoardList();
    ASSERT_EQ(list.size(), static_cast<std::size_t>(boards) + 1);
    EXPECT_EQ(list[0], Translate("Kein"));
    if (boards) {
      EXPECT_EQ(list.back(), "DT" + std::to_string(9800 + boards - 1));
    }
  }
}

// Compares the complete call log, so a missing, extra or reordered library call fails the test.
TEST_F(OpenLayersDriver, EachKindConfiguresItsSubsystemAtStartAndReleasesItAtStop) {
  TOpenLayer_AD ad;
  TOpenLayer_DA da;
  TOpenLayer_DOUT dout;
  TOpenLayer_DIN din;
  TOpenLayer_CT ct;
  // Each entry picks one library constant: 1 gives counter mode 701, 2 clock source 402, 3 gate
  // 503, and the last two give the edges 752 and 753.
  ct.Lists = {1, 2, 3, 1, 1, 2, 3};
  // Differential mode, which shows up in the log as channel type 101.
  ad.Ports[0]->Pins.front()->Mode1 = 1;
  // The element is the last number in GetDASS, after the board handle and the subsystem type.
  dout.Element = 2;
  const std::vector<std::string> analog{"SetDataFlow 801", "Config", "GetResolution", "GetEncoding",
                                        "SetRange 10 -10", "Config", "GetRange"};
  const std::vector<std::string> channel{"SetChannelRange 0 10 -10", "Config", "GetChannelRange 0"};
  // Takes the first list by value, so the shared lists stay as they are for the next case.
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const struct {
    TOpenLayerDevice* Driver;
    std::vector<std::string> Start;
    std::vector<std::string> Stop;
  } cases[] = {
      {&ad,
       join(join(join({"Initialize DT9800", "GetDASS 1000 0 0"}, analog), {"SetChannelType 101", "GetChannelType"}),
            channel),
       {"ReleaseDASS 11", "Terminate 1000"}},
      {&da,
       join(join({"Initialize DT9800", "GetDASS 1000 1 0"}, analog), channel),
       {"ReleaseDASS 11", "Terminate 1000"}},
      {&dout,
       {"Initialize DT9800", "GetDASS 1000 3 2", "SetDataFlow 801", "Config"},
       {"ReleaseDASS 11", "Terminate 1000"}},
      {&din,
       {"Initialize DT9800", "GetDASS 1000 2 0", "SetDataFlow 801", "Config"},
       {"ReleaseDASS 11", "Terminate 1000"}},
      {&ct,
       {"Initialize DT9800", "GetDASS 1000 5 0", "olDaSetCTMode 701", "olDaSetClockSource 402", "olDaSetGateType 503",
        "olDaSetCascadeMode 901", "olDaSetPulseType 601", "olDaSetMeasureStartEdge 752", "olDaSetMeasureStopEdge 753",
        "Config", "Start"},
       {"Stop", "ReleaseDASS 11", "Terminate 1000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Driver->Praefix());
    // The counter keeps its three pins. The other kinds get one channel, so that the per-channel
    // calls appear once in the log.
    OnBoard(*c.Driver, "DT9800", static_cast<int>(c.Driver->Ports[0]->Pins.size() == 3 ? 3 : 1));
    Fake->Reset();
    c.Driver->SimStart();
    EXPECT_EQ(Fake->Log(), c.Start);
    Fake->Reset();
    c.Driver->SimStop();
    EXPECT_EQ(Fake->Log(), c.Stop);
    // The handle is cleared with the release, so a stopped driver holds no subsystem.
    EXPECT_EQ(c.Driver->SubsystemHandle, 0u);
  }
}

// The board offers -10 to 10 for the subsystem and -5 to 5 for the channel. The channel's own
// range wins, and the wider one is used only if asking for it fails. RawMax is 4095, or 2^12 - 1
// for 12 bits.
TEST_F(OpenLayersDriver, AnalogPinsTakeTheChannelRangeElseTheSubsystemRange) {
  for (bool channelFails : {false, true}) {
    SCOPED_TRACE(channelFails);
    Fake->Reset();
    Range(-10, 10);
    Fake->Script("channelrangefails", channelFails ? 1 : 0);
    TOpenLayer_AD ad;
    OnBoard(ad, "DT9800", 3);
    ad.SimStart();
    for (const auto& p : ad.Ports[0]->Pins) {
      EXPECT_EQ(p->Low, channelFails ? -10 : -5);
      EXPECT_EQ(p->High, channelFails ? 10 : 5);
      EXPECT_EQ(p->RawMax, 4095);
    }
    ad.SimStop();
  }
}

// Encoding 200 counts from the bottom of the range. Encoding 201 is signed around the middle, so
// half the scale is added and the sum wraps: at 12 bits a reading of 0 becomes 2048, and 4095
// (that is, -1) becomes 2047.
TEST_F(OpenLayersDriver, ADConvertsByEncodingAndResolutionThenDividesByTheGain) {
  const struct {
    int Encoding;
    int Resolution;
    int Reading;
    int Raw;
    double Gain;
  } cases[] = {{201, 12, 0, 2048, 1.0},    {201, 12, 4095, 2047, 1.0}, {200, 12, 100, 100, 1.0},
               {200, 12, 4095, 4095, 2.0}, {201, 16, 0, 32768, 1.0},   {201, 40, -1, 65535, 1.0},
               {201, 0, 1234, 0, 1.0},     {200, 12, 1000, 1000, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Encoding << " " << c.Resolution << " " << c.Reading);
    Fake->Reset();
    Fake->Script("channelrangefails", 1);
    Fake->Script("encoding", c.Encoding);
    Fake->Script("resolution", c.Resolution);
    Fake->Script("value", c.Reading);
    TOpenLayer_AD ad;
    OnBoard(ad);
    TPin& pin = *ad.Ports[0]->Pins[0];
    pin.Factor = c.Gain;
    ad.SimStart();
    ad.MachEsJetzt();
    // Range and RawMax are taken from the pin after the start, which has loaded them from the
    // board. A resolution of 0 bits leaves no scale to divide by; the value is then the low end.
    const Extended step = pin.RawMax > 0 ? (pin.High - pin.Low) / pin.RawMax : 0;
    // A gain of 0 counts as 1. With a gain of 2, the full count 4095 on a range up to 10 reads as
    // 5.
    const Extended expected = (pin.Low + step * c.Raw) / (c.Gain != 0 ? c.Gain : 1.0);
    EXPECT_NEAR(static_cast<double>(pin.GetValue()), static_cast<double>(expected), 1e-9);
    EXPECT_EQ(Fake->Calls("GetSingleValue").size(), 1u);
    ad.SimStop();
  }
}

// The count is (value / gain - low) / (high - low) * 4095, cut to a whole number. On -10 to 10, 4
// with gain 2 gives 12 / 20 * 4095 = 2457; encoding 201 flips the top bit, which makes it 409.
// Values beyond the range stop at 0 or 4095 before that flip.
TEST_F(OpenLayersDriver, DAWritesTheCountOfValueOverGainOnlyWhenChanged) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    int Encoding;
    double Gain;
    double Value;
    const char* Line;
  } cases[] = {{200, 2.0, 4.0, "PutSingleValue 2457 0 2"},
               {200, 1.0, 5.0, "PutSingleValue 3071 0 1"},
               {201, 2.0, 4.0, "PutSingleValue 409 0 2"},
               {200, 0.0, -10.0, "PutSingleValue 0 0 0"},
               {200, 1.0, 50.0, "PutSingleValue 4095 0 1"},
               {200, 1.0, 1e300, "PutSingleValue 4095 0 1"},
               {200, 1.0, -1e300, "PutSingleValue 0 0 1"},
               // No number is the bottom of the scale, the infinities its ends.
               {200, 1.0, kNaN, "PutSingleValue 0 0 1"},
               {200, 2.0, kNaN, "PutSingleValue 0 0 2"},
               {201, 2.0, kNaN, "PutSingleValue 2048 0 2"},
               {200, 2.0, kInf, "PutSingleValue 4095 0 2"},
               {201, 1.0, kInf, "PutSingleValue 2047 0 1"},
               {200, 1.0, -kInf, "PutSingleValue 0 0 1"},
               {200, 0.0, kInf, "PutSingleValue 4095 0 0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    Fake->Reset();
    Fake->Script("channelrangefails", 1);
    Fake->Script("encoding", c.Encoding);
    TOpenLayer_DA da;
    OnBoard(da);
    TPin& pin = *da.Ports[0]->Pins[0];
    pin.Factor = c.Gain;
    da.SimStart();
    // Drops the calls of the start, so the log below holds only the writes.
    Fake->Reset();
    pin.SetValue(c.Value);
    da.MachEsJetzt();
    // The second step has nothing new to send and must stay silent for a value that equals itself.
    da.MachEsJetzt();
    // The pin keeps its own value. A NaN never equals the value last sent, so it goes out at every step.
    if (std::isnan(c.Value)) {
      EXPECT_EQ(Fake->Log(), (std::vector<std::string>{c.Line, c.Line}));
      EXPECT_TRUE(std::isnan(pin.GetValue()));
    } else {
      EXPECT_EQ(Fake->Log(), std::vector<std::string>{c.Line});
      // Only the count is limited; even 1e300 stays on the pin as the circuit set it.
      EXPECT_EQ(pin.GetValue(), c.Value);
    }
    da.SimStop();
  }
}

// Going from 8 pins to 4 and back keeps pins 0 to 3 with their edited range of 0 to 1. Pins 4 to 7
// are created anew and come with the default name and the range -10 to 10.
TEST_F(OpenLayersDriver, ChannelCountChangesGiveNewPinsTheTemplate) {
  TOpenLayer_AD ad;
  // Refers to the port's own list, so it follows the count changes below.
  auto& pins = ad.Ports[0]->Pins;
  ASSERT_EQ(pins.size(), 8u);
  for (auto& p : pins) {
    p->Low = 0;
    p->High = 1;
  }
  ad.Port().SetPinCount(4);
  ad.Port().SetPinCount(8);
  ASSERT_EQ(pins.size(), 8u);
  EXPECT_EQ(pins[3]->High, 1);
  EXPECT_EQ(pins[4]->Name, "Analog IN 4");
  EXPECT_EQ(pins[4]->ShortName, "AI4");
  EXPECT_EQ(pins[4]->Low, -10);
  EXPECT_EQ(pins[7]->High, 10);
  EXPECT_TRUE(pins[7]->Analog);
  TOpenLayer_DOUT dout;
  dout.Port().SetPinCount(20);
  EXPECT_EQ(dout.Ports[0]->Pins.back()->ShortName, "DO19");
  EXPECT_EQ(dout.Ports[0]->Pins.back()->Mode3, 1);
  EXPECT_EQ(dout.Ports[0]->Pins.back()->Direction, 1);
}

// Pin 0 is the frequency, pin 1 the pulse width and pin 2 the count read back. A new setting needs
// the counter stopped, configured and started again, so it is sent only when it differs from the
// last one.
TEST_F(OpenLayersDriver, CounterSetsFrequencyAndWidthOnlyWhenChangedAcrossRuns) {
  TOpenLayer_CT ct;
  OnBoard(ct, "DT9800", 3);
  ct.SimStart();
  Fake->Reset();
  Fake->Script("events", 77);
  ct.Ports[0]->Pins[0]->SetValue(1000);
  ct.MachEsJetzt();
  EXPECT_EQ(Fake->Log(), (std::vector<std::string>{"Stop", "SetClockFrequency 1000", "Config", "Start", "ReadEvents"}));
  EXPECT_EQ(ct.Ports[0]->Pins[2]->GetValue(), 77);
  Fake->Reset();
  ct.Ports[0]->Pins[1]->SetValue(25);
  ct.MachEsJetzt();
  ct.MachEsJetzt();
  // The frequency is not repeated when only the width changes, and the second step just reads.
  EXPECT_EQ(Fake->Log(),
            (std::vector<std::string>{"Stop", "SetPulseWidth 25", "Config", "Start", "ReadEvents", "ReadEvents"}));
  ct.SimStop();
  ct.SimStart();
  // The same values are set again after the restart. As only ReadEvents follows, the driver must
  // remember across runs what it last sent.
  ct.Ports[0]->Pins[0]->SetValue(1000);
  ct.Ports[0]->Pins[1]->SetValue(25);
  Fake->Reset();
  ct.MachEsJetzt();
  EXPECT_EQ(Fake->Log(), std::vector<std::string>{"ReadEvents"});
  ct.SimStop();
}

// The calls carry the port index as their channel: 2 for the output kind and 5 for the input kind.
TEST_F(OpenLayersDriver, DigitalKindsWriteOnChangeAndReadTheirPort) {
  TOpenLayer_DOUT dout;
  OnBoard(dout, "DT9800", 8);
  dout.PortIndex = 2;
  dout.SimStart();
  Fake->Reset();
  dout.MachEsJetzt();  // the first step writes even the word 0
  dout.MachEsJetzt();
  dout.Ports[0]->Pins[7]->SetLogic(true);
  dout.MachEsJetzt();
  // Three steps give two writes, because the second finds the word unchanged. Pin 7 alone is bit
  // 7, or 128.
  EXPECT_EQ(Fake->Log(), (std::vector<std::string>{"PutSingleValue 0 2 1", "PutSingleValue 128 2 1"}));
  dout.SimStop();
  TOpenLayer_DIN din;
  OnBoard(din, "DT9800", 8);
  din.PortIndex = 5;
  din.SimStart();
  Fake->Reset();
  Fake->Script("value", 0x1A5);
  din.MachEsJetzt();
  EXPECT_EQ(Fake->Log(), std::vector<std::string>{"GetSingleValue 5 1"});
  // The reading 0x1A5 has a bit above the eight pins; only the low byte, 0xA5, is compared.
  EXPECT_EQ(din.Ports[0]->GetPortWord() & 0xFF, 0xA5);
  din.SimStop();
}

// Without a board the library is not called to open one. An unknown name costs one failed
// Initialize, after which no subsystem is requested, read or released. Neither case shows a
// message box.
TEST_F(OpenLayersDriver, NoBoardOrAnUnknownBoardNameGivesNoIO) {
  for (const char* name : {"", "DT9999"}) {
    SCOPED_TRACE(name);
    TOpenLayer_AD ad;
    OnBoard(ad, name);
    if (!*name) ad.BaseAddress = 0;
    Fake->Reset();
    ad.SimStart();
    ad.MachEsJetzt();
    ad.SimStop();
    EXPECT_TRUE(Fake->Calls("GetDASS").empty());
    EXPECT_TRUE(Fake->Calls("GetSingleValue").empty());
    EXPECT_TRUE(Fake->Calls("ReleaseDASS").empty());
    EXPECT_EQ(Fake->Calls("Initialize").size(), *name ? 1u : 0u);
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(OpenLayersDriver, RecordsKeepElementBoardModeAndKindFields) {
  TOpenLayer_AD ad;
  OnBoard(ad, "DT9801", 3);
  ad.Element = 7;
  ad.Ports[0]->Pins[0]->Mode1 = 1;  // differential
  TOpenLayer_AD adCopy;
  ReadBytes(Written([&](TStream& s, TWriter& w) { ad.writeToStream(s, w); }),
            [&](TStream& s, TReader& r) { adCopy.readFromStream(s, r); });
  EXPECT_EQ(adCopy.Element, 7);
  EXPECT_EQ(adCopy.BoardName, "DT9801");
  EXPECT_TRUE(adCopy.DifferentialMode());
  EXPECT_EQ(adCopy.Ports[0]->Pins.size(), 3u);

  TOpenLayer_CT ct;
  // The first three entries are the last positions of their lists, the highest values that a
  // record can bring back.
  ct.Lists = {6, 17, 10, 1, 1, 3, 2};
  TOpenLayer_CT ctCopy;
  ReadBytes(Written([&](TStream& s, TWriter& w) { ct.writeToStream(s, w); }),
            [&](TStream& s, TReader& r) { ctCopy.readFromStream(s, r); });
  EXPECT_EQ(ctCopy.Lists, ct.Lists);

  TOpenLayer_DIN din;
  ReadBytes(Written([&](TStream& s, TWriter& w) {
              // Writes the common part of the record through the base class and then the kind's
              // own field by hand, so that a value out of range can be stored.
              din.TOpenLayerDevice::writeToStream(s, w);
              w.WriteInteger(99);
            }),
            [&](TStream& s, TReader& r) { din.readFromStream(s, r); });
  // The stored 99 is brought down to 5 on reading.
  EXPECT_EQ(din.PortIndex, 5);
  ReadBytes(Written([&](TStream& s, TWriter& w) {
              ct.TOpenLayerDevice::writeToStream(s, w);
              for (int v : {-1, 99, 3, 3, 3, 9, 9}) w.WriteInteger(v);
            }),
            [&](TStream& s, TReader& r) { ctCopy.readFromStream(s, r); });
  // Each entry is limited to its own list: -1 becomes 0, 99 becomes 17, and 3 becomes 1 in the two
  // lists that have only two entries.
  EXPECT_EQ(ctCopy.Lists, (std::array<int, 7>{0, 17, 3, 1, 1, 3, 3}));
}

// The first combo box picks the board and the other seven set Lists in order, so box 1 changes
// entry 0 and box 7 changes entry 6.
TEST_F(OpenLayersDriver, CounterDialogOffersTheListsAndAppliesThem) {
  TOpenLayer_CT d;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 8);
    // The lambda returns a value, so ASSERT cannot be used in it; this check keeps a wrong number
    // of boxes from being indexed.
    if (combos.size() == 8) {
      // No board plus the two boards that the fake reports.
      EXPECT_EQ(combos[0]->count(), 3);
      EXPECT_EQ(combos[0]->itemText(2).toStdString(), "DT9801");
      EXPECT_EQ(combos[1]->count(), 7);
      EXPECT_EQ(combos[2]->count(), 18);
      EXPECT_EQ(combos[2]->itemText(17).toStdString(), "Extra 16");
      EXPECT_EQ(combos[3]->count(), 11);
      EXPECT_EQ(combos[7]->itemText(3).toStdString(), "Clock falling");
      combos[0]->setCurrentIndex(2);
      combos[1]->setCurrentIndex(1);
      combos[7]->setCurrentIndex(3);
    }
    QCoreApplication::processEvents();
    return mrOk;
  });
  ASSERT_EQ(RunKonfigDialog(d), mrOk);
  EXPECT_EQ(d.BaseAddress, 2);
  EXPECT_EQ(d.BoardName, "DT9801");
  EXPECT_EQ(d.Lists, (std::array<int, 7>{1, 0, 0, 0, 0, 0, 3}));
  EXPECT_EQ(d.PinCount(), 3);
}

TEST_F(OpenLayersDriver, ADDialogSetsChannelsAndDifferentialMode) {
  TOpenLayer_AD d;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 2);
    if (combos.size() == 2) {
      // Entry 1 is the first real board, since entry 0 means none.
      combos[0]->setCurrentIndex(1);
      // The second box switches from the default to differential inputs.
      combos[1]->setCurrentIndex(1);
    }
    QCoreApplication::processEvents();
    return mrOk;
  });
  ASSERT_EQ(RunKonfigDialog(d), mrOk);
  EXPECT_EQ(d.BoardName, "DT9800");
  EXPECT_TRUE(d.DifferentialMode());
  EXPECT_EQ(d.Ports[0]->Pins.size(), 8u);
}

// One field that is not a number discards all three: with "x" as the high end, the valid -1 and 2
// are dropped too and the pin gets 0, 5 and 1. An empty field counts as not a number.
TEST_F(OpenLayersDriver, PinDialogSetsRangeAndGainOrResetsOnText) {
  const struct {
    const char* Low;
    const char* High;
    const char* Gain;
    double ExpectLow, ExpectHigh, ExpectGain;
  } cases[] = {{"-2.5", "7", "4", -2.5, 7, 4}, {"-1", "x", "2", 0, 5, 1}, {"", "1", "1", 0, 5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.High);
    TOpenLayer_DA da;
    TPin& pin = *da.Ports[0]->Pins[1];
    TModalScript modal;
    modal.Then([&](QDialog& dialog) {
      EXPECT_EQ(dialog.windowTitle().toStdString(), "Analog OUT 1");
      const auto edits = dialog.findChildren<QLineEdit*>();
      EXPECT_EQ(edits.size(), 3);
      if (edits.size() == 3) {
        // The edits are found in the order low, high, gain.
        edits[0]->setText(c.Low);
        edits[1]->setText(c.High);
        edits[2]->setText(c.Gain);
      }
      return mrOk;
    });
    ASSERT_TRUE(OpenLayerPinDialog(pin));
    EXPECT_EQ(pin.Low, c.ExpectLow);
    EXPECT_EQ(pin.High, c.ExpectHigh);
    EXPECT_EQ(pin.Factor, c.ExpectGain);
  }
}

// Shown with the user's separator; typed with "," or ".", read alike under every locale.
TEST_F(OpenLayersDriver, PinDialogReadsTypedNumbersUnderEveryLocale) {
  // Sets the user's decimal separator to a comma, independent of the process locale that the loop
  // switches.
  userlocale::SetOverride(userlocale::Override{",", "", ""});
  for (const std::string& name : InstalledTestLocales()) {
    TProcessLocale locale(name);
    for (const TTypedNumber& typed : kTypedNumbers) {
      SCOPED_TRACE(name + " " + typed.text);
      TOpenLayer_DA da;
      TPin& pin = *da.Ports[0]->Pins[1];
      // Quarters and halves are exact in binary, so the text shown has no rounding digits. 2750
      // must appear without a thousands separator.
      pin.Low = -0.25L;
      pin.High = 2750;
      pin.Factor = 12.5L;
      std::vector<std::string> shown;
      TModalScript modal;
      modal.Then([&](QDialog& dialog) {
        // Collects the text before overwriting it, so each field is checked both for what it shows
        // and for how it reads the typed number.
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
          shown.push_back(edit->text().toStdString());
          edit->setText(typed.text);
        }
        return mrOk;
      });
      ASSERT_TRUE(OpenLayerPinDialog(pin));
      EXPECT_EQ(shown, (std::vector<std::string>{"-0,25", "2750", "12,5"}));
      EXPECT_EQ(pin.Low, typed.value);
      EXPECT_EQ(pin.High, typed.value);
      EXPECT_EQ(pin.Factor, typed.value);
    }
  }
}

// Kept apart from the fixture above, whose SetUp loads the library.
class OpenLayersWithoutLibrary : public VendorDriverTest {};

TEST_F(OpenLayersWithoutLibrary, ReportsTwiceForTheDialogOnceAtStartAndDoesNothing) {
  UnstageFakeVendor(FAKE_OLDAAPI32);
  TOpenLayer_AD d;
  d.BaseAddress = 1;
  d.BoardName = "DT9800";
  // Creating the driver and naming a board shows no message; the library is missed only once the
  // dialog or the start needs it.
  EXPECT_TRUE(Boxes().empty());
  TModalScript modal;
  modal.Then([](QDialog&) { return mrCancel; });
  RunKonfigDialog(d);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Data Translation", "Data Translation"}));
  d.SimStart();
  d.MachEsJetzt();
  d.SimStop();
  // The start adds the third box. The step and the stop after it add none, so a running simulation
  // is not flooded with messages.
  EXPECT_EQ(Boxes().size(), 3u);
  // Only the entry for no board is left.
  EXPECT_EQ(oldaapi::RebuildBoardList().size(), 1u);
}

TEST_F(OpenLayersDriver, ScreenshotOfTheCounterDialog) {
  TOpenLayer_CT d;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    // Makes the same choices as the dialog test above, so the picture shows a filled dialog. The
    // number of boxes is not tested here; it only guards the indexing.
    if (combos.size() == 8) {
      combos[0]->setCurrentIndex(2);
      combos[1]->setCurrentIndex(1);
      combos[7]->setCurrentIndex(3);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(dialog, "openlayers-counter-dialog.png"));
    return mrCancel;
  });
  RunKonfigDialog(d);
}

}  // namespace
