// Multimeters on USB-HID cables, on the fake HID backend with the poll timer
// moved by the test and a virtual clock: the bridge reports at start, the
// three framings, the rules of the three meters with their own, the countdown,
// the chosen device and the record.
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/hardware/MeterFixtures.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>

#include "core/Platine.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/meters/IO_HidDmm.h"
#include "platform/Clock.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/FakeDevices.h"
#include "testsupport/platform/FieldLength.h"
#include "testsupport/platform/TestModal.h"

namespace {

using TReport = std::vector<std::uint8_t>;

// Ids of a cable; the meters do not filter by them.
constexpr std::uint16_t kCableVendor = 0x1A86, kCableProduct = 0xE008;

// Runs a driver against a fake cable. Reports pushed to the cable wait there until Poll moves the
// manual timers, so a test decides which bytes meet in one poll.
class HidMeter : public MeterTest {
 protected:
  // A driver of the model on the first fake cable, started.
  std::unique_ptr<THID_DMM> Started(const std::string& model) {
    // Tests that add their own devices first keep them; otherwise one default cable is made, also
    // after a Reset.
    if (TestHid().Devices.empty()) TestHid().Add(kCableVendor, kCableProduct, "Cable");
    auto d = std::make_unique<THID_DMM>();
    d->Name = model;
    d->SetType(THID_DMM::ModelType(model));
    d->ChooseDevice(1);
    d->SimPrepare();
    d->SimStart();
    return d;
  }
  // Looks up the first device on each call, so after a Reset and a new Started it yields the new
  // cable.
  TFakeHidState& Cable() { return *TestHid().Devices.front(); }
  // One poll is 200 ms, so Poll(20) moves the timers by 4 seconds.
  void Poll(int polls = 1) { Timers.Advance(200ull * static_cast<unsigned>(polls)); }
  // The bytes as a cable of the counted framing sends them, per bytes each, an empty report after each.
  void PushCounted(std::string_view bytes, std::size_t per = 1) {
    // The report is 9 bytes with the payload from index 2, so per may be 7 at most. The low bits
    // of byte 1 hold the count: a single "1" travels as 00 F1 31 and zeros.
    for (std::size_t at = 0; at < bytes.size(); at += per) {
      const std::size_t n = std::min(per, bytes.size() - at);
      TReport r(9, 0);
      r[1] = static_cast<std::uint8_t>(0xF0 | FieldLength(bytes.substr(at, n), 7));
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, r.begin() + 2);
      Cable().Push(r);
      // The count here is 0, so the 0x55 bytes are filler that must not reach the frame. The poll
      // keeps the last buffered report back, and this one takes that place so that the data before
      // it is decoded.
      Cable().Push({0x00, 0xF0, 0x55, 0x55, 0, 0, 0, 0, 0});
    }
  }
  // One report of the line framing carrying the bytes.
  void PushLine(std::string_view bytes) {
    // Takes 7 bytes at most and sends no empty report after them; longer text has to be cut by the
    // caller.
    TReport r(9, 0);
    r[1] = static_cast<std::uint8_t>(0xF0 | FieldLength(bytes, 7));
    std::copy(bytes.begin(), bytes.end(), r.begin() + 2);
    Cable().Push(r);
  }
  // Channels count from 1 here as on the meter, while GetInputValue counts from 0.
  static double Channel(THID_DMM& d, int n) { return static_cast<double>(d.GetInputValue(n - 1)); }
  // The error input follows the meter's channels, so its index is the channel count itself. It
  // reads 5.0 when up and 0.0 when down.
  static double Error(THID_DMM& d) { return static_cast<double>(d.GetInputValue(d.Meter()->KanalAnz())); }
  static THIDFrameMeter& Meter(THID_DMM& d) { return static_cast<THIDFrameMeter&>(*d.Meter()); }

  // Lives as long as the fixture, so each test runs on its own virtual clock.
  TVirtualClockScope clock_;
};

// The VC 920's resistance frame with its start marker and carriage return.
const std::string kVC920 = "\x8A" "1234924" "00\r";

TEST_F(HidMeter, EveryCableGetsItsBridgeReportAtStart) {
  const struct {
    const char* Model;
    TReport Feature;  // empty: none
  } cases[] = {
      {"Multimeter M-3890D USB", {}},
      {"VC920 (@USB via Voltcraft 121598)", {0x00, 0x18, 0x09, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}},
      {"VC840 (@USB via Voltcraft 121598)", {0x00, 0x18, 0x09, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}},
      {"VC1008", {0x00, 0x80, 0x25, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}},
      {"VC830 (@USB via Voltcraft 120317)", {0x00, 0x60, 0x09, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00}},
      {"VC870 (@USB via Voltcraft 120317)", {0x00, 0x80, 0x25, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}},
      {"UNI-T UT803", {0x00, 0x00, 0x4B, 0x00, 0x00, 0x02}},
      {"UNI-T UT61E", {0x00, 0x00, 0x4B, 0x00, 0x00, 0x02}},
      {"UNI-T UT803-V2", {0x00, 0x00, 0x4B, 0x00, 0x00, 0x03}},
  };
  // Reset drops the previous model's cable, so the feature log and the flush count start afresh
  // for each case.
  for (const auto& c : cases) {
    TestHid().Reset();
    auto d = Started(c.Model);
    const auto log = Cable().FeatureLog;
    if (c.Feature.empty()) {
      EXPECT_TRUE(log.empty()) << c.Model;
    } else {
      ASSERT_EQ(log.size(), 1u) << c.Model;
      EXPECT_EQ(log[0], c.Feature) << c.Model;
    }
    // The flush is expected of each model, including the one that gets no feature report.
    EXPECT_EQ(Cable().Flushes, 1) << c.Model;
    d->SimStop();
  }
}

TEST_F(HidMeter, Vc920FrameFromCountedReportsAndWithoutItsMarker) {
  auto d = Started("VC920 (@USB via Voltcraft 121598)");
  PushCounted(kVC920);
  Poll();
  EXPECT_EQ(d->Meter()->DisplayText.Get(), " 1.234 kOhm");
  EXPECT_DOUBLE_EQ(Channel(*d, 1), 1234);
  // A decoded frame sets the countdown to 20 polls for this meter; the line-framed UT803 gets 30.
  EXPECT_EQ(Meter(*d).Countdown(), 20);
  Poll();
  EXPECT_EQ(Error(*d), 0.0);

  TestHid().Reset();
  auto other = Started("VC920 (@USB via Voltcraft 121598)");
  // Everything but the 0x8A start marker arrives, so the digits are collected but the carriage
  // return finds no valid frame.
  PushCounted(kVC920.substr(1));
  Poll();
  EXPECT_EQ(other->Meter()->DisplayText.Get(), "");
  EXPECT_EQ(Channel(*other, 1), 0.0);
  EXPECT_TRUE(Meter(*other).Frame.empty()) << "dropped at its carriage return";
}

TEST_F(HidMeter, TheLastBufferedReportWaitsForMoreBytes) {
  auto d = Started("VC920 (@USB via Voltcraft 121598)");
  Cable().Push({0x00, 0xF1, 0x8A, 0, 0, 0, 0, 0, 0});
  Poll();
  // One report alone stays in the buffer undecoded. Only the arrival of the next one, here an
  // empty report with count 0, releases it into the frame.
  EXPECT_EQ(Meter(*d).ReportBuffer().size(), 9u);
  EXPECT_TRUE(d->Meter()->Frame.empty());
  Poll();
  EXPECT_EQ(Meter(*d).ReportBuffer().size(), 9u) << "a poll without bytes takes nothing";
  Cable().Push({0x00, 0xF0, 0, 0, 0, 0, 0, 0, 0});
  Poll();
  EXPECT_EQ(d->Meter()->Frame, "\x8A");
}

TEST_F(HidMeter, LineFramingDecodesWithinOnePollOnly) {
  const std::string frame = "41111;000\r\n";  // millivolts, range 4
  auto d = Started("UNI-T UT803");
  // The 11 bytes go out as 7 and 4. Both reports are waiting when the poll comes, so it sees the
  // whole line: digits 1111 in range 4 are 111.1 mV.
  PushLine(frame.substr(0, 7));
  PushLine(frame.substr(7));
  Poll();
  EXPECT_NEAR(Channel(*d, 1), 111.1e-3, 1e-12);
  EXPECT_EQ(Meter(*d).Countdown(), 30);

  TestHid().Reset();
  auto split = Started("UNI-T UT803");
  PushLine(frame.substr(0, 7));
  // This poll sees only the first 7 bytes and the next one only the last 4. The halves are not
  // joined, so no value appears and the countdown stays at 0.
  Poll();
  PushLine(frame.substr(7));
  Poll();
  EXPECT_EQ(Channel(*split, 1), 0.0);
  EXPECT_EQ(Meter(*split).Countdown(), 0);
}

// 20 characters, the number (21..26), the unit (27..29) and the end mark.
std::string Vc1008Frame(std::string_view number, std::string_view unit) {
  // The number must have six characters and the unit three, or the fields slip from their
  // positions. The frame is then 30 bytes long, which PushCounted cuts into four reports of 7 and
  // one of 2.
  return std::string(20, 'A') + std::string(number) + std::string(unit) + "Z";
}

TEST_F(HidMeter, Vc1008SettlesAfterAPointChangeAndWaitsForLastingOverloads) {
  auto d = Started("VC1008");
  const TReport ask = {0x00, 0x02, 0x5A, 0, 0, 0, 0, 0, 0};
  const auto frame = [&](std::string_view number) {
    PushCounted(Vc1008Frame(number, "V  "), 7);
    Poll();
  };
  // The first frame brings a new point position, which starts the settling: frames 1 to 6 are held
  // back and the seventh is the first to reach the channel.
  for (int k = 1; k <= 6; ++k) {
    frame(" 1.234");
    EXPECT_EQ(Channel(*d, 1), 0.0) << "frame " << k << " comes while the point settles";
  }
  frame(" 1.234");
  EXPECT_DOUBLE_EQ(Channel(*d, 1), 1.234);
  EXPECT_EQ(d->Meter()->DisplayText.Get(), " 1.234 V  ");
  // Three overload frames leave 1.234 standing, so a brief OL does not disturb the reading. The
  // fourth in a row clears the channel and raises the flag.
  for (int k = 1; k <= 3; ++k) {
    frame("  OL  ");
    EXPECT_DOUBLE_EQ(Channel(*d, 1), 1.234) << "L frame " << k << " is ignored";
  }
  frame("  OL  ");
  EXPECT_EQ(Channel(*d, 1), 0.0);
  EXPECT_EQ(d->Meter()->DisplayText.Get(), " O.L V  ");
  EXPECT_EQ(Error(*d), 5.0);
  // Every poll asks for a reading.
  const auto written = Cable().TakeWritten();
  EXPECT_FALSE(written.empty());
  for (const auto& w : written) EXPECT_EQ(w, ask);
}

TEST_F(HidMeter, Vc1008UnitsReadAsTheMeterShowsThem) {
  const struct {
    const char* Unit;
    const char* Shown;
    double Value;
  } cases[] = {{"k? ", "kOhm ", 1234}, {"uF ", "\xB5" "F ", 1.234e-6}, {"mV ", "mV ", 1.234e-3}};
  for (const auto& c : cases) {
    TestHid().Reset();
    auto d = Started("VC1008");
    // Seven frames are needed because the first six fall into the settling time after the point
    // change.
    for (int k = 0; k < 7; ++k) {
      PushCounted(Vc1008Frame(" 1.234", c.Unit), 7);
      Poll();
    }
    EXPECT_EQ(d->Meter()->DisplayText.Get(), std::string(" 1.234 ") + c.Shown);
    // The tolerance scales with the value; a fixed one fit for 1234 would let a wrong microfarad
    // reading pass.
    EXPECT_NEAR(Channel(*d, 1), c.Value, 1e-9 * c.Value);
    d->SimStop();
  }
}

// Two 9-byte reports: the main digits in bytes 3 and 4, the unit code in 6,
// the second display in 7 and 8, the third in 12 and 13; 0xFA ends the frame.
std::pair<TReport, TReport> MetexReports(std::uint8_t code, std::uint8_t main3, std::uint8_t main4) {
  // Byte numbers run on across both reports, so the third display's bytes 12 and 13 are b[3] and
  // b[4]. Both side displays hold 1, which makes their channels show the bare unit factor.
  TReport a = {0x00, 0x00, 0x00, main3, main4, 0x00, code, 0x00, 0x01};
  TReport b = {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFA};
  return {a, b};
}

TEST_F(HidMeter, MetexUnitTablesAndTheOverrangeDigit) {
  const struct {
    std::uint8_t Code;
    const char* Text;
    double Second, Third;
  } cases[] = {
      {33, "0001 kOhm", 1, 1e3},
      {96, "0001 uA", 1e-6, 1e3},
      {227, "0001 \xB0" "C", 1, 1},
      {246, "0001 V", 1, 1e3},
      {7, "0001 ", 1, 1},  // not in the tables: no unit
  };
  for (const auto& c : cases) {
    TestHid().Reset();
    auto d = Started("Multimeter M-3890D USB");
    const auto [a, b] = MetexReports(c.Code, 0x00, 0x01);
    // The halves arrive in separate polls and still make one frame, unlike in the line framing,
    // where a split reading is lost.
    Cable().Push(a);
    Poll();
    Cable().Push(b);
    Poll();
    EXPECT_EQ(d->Meter()->DisplayText.Get(), c.Text) << int(c.Code);
    // With 1 on the display the channel equals the factor from the unit table: code 96 gives 1e-6
    // for the second and 1e3 for the third.
    EXPECT_NEAR(Channel(*d, 2), c.Second, 1e-12) << int(c.Code);
    EXPECT_NEAR(Channel(*d, 3), c.Third, 1e-9) << int(c.Code);
    EXPECT_EQ(Channel(*d, 4), 0.0);
    EXPECT_EQ(Error(*d), 0.0);
    d->SimStop();
  }
  TestHid().Reset();
  auto d = Started("Multimeter M-3890D USB");
  // The main digits are the nibbles 1, 2, 3 and F. The F is no decimal digit: it is shown as a
  // question mark and raises the overrange channel 4 to 5.0.
  const auto [a, b] = MetexReports(1, 0x12, 0x3F);
  Cable().Push(a);
  Cable().Push(b);
  Poll(2);
  EXPECT_EQ(d->Meter()->DisplayText.Get(), "123? V");
  EXPECT_EQ(Channel(*d, 4), 5.0);
  EXPECT_EQ(Cable().TakeWritten().back(), (TReport{0x00, 0x41, 0x41}));
  // A request the device refuses clears the reading at once.
  Cable().FailWrites = true;
  Poll();
  // A single poll is enough here; the values do not wait for the countdown as they do when the
  // meter merely falls silent.
  EXPECT_EQ(Channel(*d, 1), 0.0);
  EXPECT_EQ(Channel(*d, 4), 0.0);
  EXPECT_EQ(Error(*d), 5.0);
}

TEST_F(HidMeter, Ut61eTriesTheOtherBridgeSettingEverySixSilentSeconds) {
  auto d = Started("UNI-T UT61E");
  // Byte 5 of the feature report is the bridge code, the one that changes between 2 and 3.
  const auto codes = [&] {
    std::vector<int> c;
    for (const auto& f : Cable().FeatureLog) c.push_back(f[5]);
    return c;
  };
  // The request at start is the first of the thirty silent polls.
  Poll(28);
  EXPECT_EQ(codes(), (std::vector<int>{2}));
  Poll();
  EXPECT_EQ(codes(), (std::vector<int>{2, 3}));
  EXPECT_EQ(Meter(*d).BridgeCode(), 3);
  EXPECT_EQ(Channel(*d, 1), 0.0);
  EXPECT_EQ(Error(*d), 5.0);
  // From here no start request counts along, so a full 29 polls pass without a change and the
  // thirtieth switches back to 2.
  Poll(29);
  EXPECT_EQ(codes(), (std::vector<int>{2, 3}));
  Poll();
  EXPECT_EQ(codes(), (std::vector<int>{2, 3, 2}));
  EXPECT_EQ(Meter(*d).Countdown(), 0);
}

TEST_F(HidMeter, ReadingRunsOutWithTheCountdown) {
  auto d = Started("VC920 (@USB via Voltcraft 121598)");
  PushCounted(kVC920);
  Poll();
  EXPECT_EQ(Error(*d), 5.0) << "the reception flag follows at the next request";
  // The frame set the countdown to 20, and the reading outlives exactly these 20 polls. The one
  // after them finds it run out, raises the error and clears the channel.
  Poll(20);
  EXPECT_EQ(Error(*d), 0.0);
  EXPECT_DOUBLE_EQ(Channel(*d, 1), 1234);
  Poll();
  EXPECT_EQ(Error(*d), 5.0);
  EXPECT_EQ(Channel(*d, 1), 0.0);
}

TEST_F(HidMeter, WithoutADeviceErrorIsUpAndNothingIsCalled) {
  // The cable is listed but never chosen, so the zero counts below show that the driver does not
  // fall back on the first device it finds.
  TestHid().Add(kCableVendor, kCableProduct, "Cable");
  auto d = std::make_unique<THID_DMM>();
  d->SetType(1);
  d->SimPrepare();
  d->SimStart();
  Poll(25);
  EXPECT_EQ(Error(*d), 5.0);
  EXPECT_EQ(Channel(*d, 1), 0.0);
  EXPECT_EQ(Cable().Opens, 0);
  EXPECT_EQ(Cable().Reads, 0);
  EXPECT_TRUE(Cable().FeatureLog.empty());
  d->SimStop();
}

TEST_F(HidMeter, SecondOfTwoEqualCablesIsInstanceTwoAndTheRecordKeepsIt) {
  TestHid().Add(kCableVendor, kCableProduct, "First");
  TestHid().Add(0x1111, 0x2222, "Other");
  TestHid().Add(kCableVendor, kCableProduct, "Second");
  THID_DMM d;
  // Device numbers start at 1 in the dialog's list, where 0 is the entry for none. The third
  // device is the second with these ids, and the instance counts equal ids only, so it is 2 and
  // not 3.
  d.DlgDevice = 3;
  d.DlgModel = 12;
  d.setKonfigData();
  EXPECT_EQ(d.ChosenDevice->Instance, 2);
  EXPECT_EQ(d.Name, "UNI-T UT61E");
  // The position in the model list and the protocol type are different numbers: entry 12 has type
  // 9.
  EXPECT_EQ(d.Type(), 9);
  const TBytes stored = ::Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); });
  ASSERT_GE(stored.size(), 4u);
  // The record ends with the two ids, low byte first: 0x1A86 is stored as 86 1A and 0xE008 as 08
  // E0.
  EXPECT_EQ(TBytes(stored.end() - 4, stored.end()), (TBytes{0x86, 0x1A, 0x08, 0xE0}));
  THID_DMM back;
  ReadBytes(stored, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(back.Name, "UNI-T UT61E");
  EXPECT_EQ(back.Type(), 9);
  EXPECT_EQ(back.Meter()->KanalAnz(), 2);
  EXPECT_EQ(back.ChosenDevice->VendorId, kCableVendor);
  EXPECT_EQ(back.ChosenDevice->ProductId, kCableProduct);
  EXPECT_EQ(back.ChosenDevice->Instance, 2);
  back.SimPrepare();
  back.SimStart();
  // The reloaded driver must open the second of the equal cables, which only the stored instance
  // can tell apart from the first. The count falls back to 0 when the simulation stops.
  EXPECT_EQ(TestHid().Devices[2]->OpenCount, 1);
  EXPECT_EQ(TestHid().Devices[0]->OpenCount, 0);
  back.SimStop();
  EXPECT_EQ(TestHid().Devices[2]->OpenCount, 0);
}

TEST_F(HidMeter, ChannelNamesAreTheSameInEveryLanguage) {
  for (int language : {0, 1, 2}) {
    // The language is set before the driver and its channels are made, so translated names would
    // show up in the comparison.
    globals::LanguageIndex = language;
    THID_DMM d;
    d.SetType(7);
    EXPECT_EQ(d.Meter()->ChannelNames, (std::vector<std::string>{"Kanal 1", "Kanal 2", "Overrange"}));
    EXPECT_EQ(d.Meter()->ChannelShortNames, (std::vector<std::string>{"K1", "K2", "OL"}));
  }
}

TEST_F(HidMeter, Vc920OnAHeadlessSheetFeedsItsFirstPin) {
  TestHid().Add(kCableVendor, kCableProduct, "Cable");
  TPlatine sheet;
  auto host = MakeHost("THID_DMM");
  auto& driver = static_cast<THID_DMM&>(*host->Driver);
  driver.DlgModel = 1;
  driver.DlgDevice = 1;
  // Takes over the two dialog fields as closing the dialog would; the simulation then opens the
  // first cable as a VC920.
  driver.setKonfigData();
  host->X = 1200;
  host->Y = 500;
  host->LayoutPins();
  // The sheet owns the host from here on, and hw is only a plain pointer to it.
  TBTHardware* hw = sheet.Add(std::move(host));
  auto* probe = Place<TTestProbe>(sheet, 2400, 300);
  int k1 = -1;
  // The output is looked up by its name, so the test does not depend on where K1 stands among the
  // pins.
  for (int j = 0; j < hw->OutputCount; ++j)
    if (hw->Outputs[static_cast<std::size_t>(j)]->Name == "K1") k1 = j;
  ASSERT_GE(k1, 0);
  Connect(sheet, End(*hw->Outputs[static_cast<std::size_t>(k1)]), End(*probe->Inputs[0]), 1900);
  sheet.StartSimulation();
  PushCounted(kVC920);
  Poll();
  // The poll only updates the meter; the simulation step carries the value through the wire to the
  // probe.
  sheet.SimulationStep();
  EXPECT_EQ(probe->Value, 1234.0L);
  sheet.StopSimulation();
}

TEST_F(HidMeter, DialogOffersModelsAndTheListedDevices) {
  if (!TranslationTableExists()) BuildTranslationTable();
  TestHid().Add(kCableVendor, kCableProduct, "USB-Serial Cable", "Bridge");
  TestHid().Add(0x0925, 0x1234, "Meter", "Maker");
  auto host = MakeHost("THID_DMM");
  auto& d = static_cast<THID_DMM&>(*host->Driver);
  std::vector<std::string> rows;
  std::vector<std::string> devices;
  TModalScript modal;
  // The script runs while EditProperties holds the dialog open. It copies captions and entries
  // into the outer vectors, because the dialog's widgets are not to be used after it closes, and
  // cancels so that no setting is taken over.
  modal.Then([&](QDialog&) {
    QCoreApplication::processEvents();
    const TPropScrollbox& sheet = DialogSheet(*d.KonfigDlg);
    QComboBox* combo = nullptr;
    for (int i = 0; i < sheet.RowCount(); ++i) {
      rows.push_back(sheet.Row(i)->Caption);
      if (rows.back() == "Treiber [HID]") combo = dynamic_cast<TComboPropEditor&>(*sheet.Row(i)->Editor).Combo;
    }
    // Without the combo the device list stays empty, and the comparison after the dialog reports
    // it.
    if (!combo) return mrCancel;
    for (int i = 0; i < combo->count(); ++i) devices.push_back(combo->itemText(i).toStdString());
    EXPECT_EQ(d.KonfigDlg->Caption(), "DMM (USB)");
    return mrCancel;
  });
  host->EditProperties();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Gerät"), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Treiber [HID]"), rows.end());
  EXPECT_EQ(devices,
            (std::vector<std::string>{"Kein", "Bridge: USB-Serial Cable", "Maker: Meter[2] = M-3890D USB"}));
}

TEST_F(HidMeter, ScreenshotsOfTheDialogAndItsDeviceList) {
  if (!TranslationTableExists()) BuildTranslationTable();
  TestHid().Add(kCableVendor, kCableProduct, "USB-Serial Cable", "Bridge");
  TestHid().Add(0x0925, 0x1234, "Meter", "Maker");
  auto host = MakeHost("THID_DMM");
  auto& d = static_cast<THID_DMM&>(*host->Driver);
  TModalScript modal;
  modal.Then([&](QDialog& dialog) {
    QCoreApplication::processEvents();
    const TPropScrollbox& sheet = DialogSheet(*d.KonfigDlg);
    QComboBox* combo = nullptr;
    for (int i = 0; i < sheet.RowCount(); ++i)
      if (sheet.Row(i)->Caption == "Treiber [HID]") combo = dynamic_cast<TComboPropEditor&>(*sheet.Row(i)->Editor).Combo;
    EXPECT_TRUE(SaveScreenshot(dialog, "dmm-usb-dialog.png"));
    // An ASSERT macro returns without a value and would not compile in a lambda that returns a
    // result, hence the EXPECT and the explicit return.
    EXPECT_NE(combo, nullptr);
    if (!combo) return mrCancel;
    combo->showPopup();
    QCoreApplication::processEvents();
    // The open list is a window of its own, so it is reached through the view's window and is not
    // part of the dialog's picture.
    EXPECT_TRUE(SaveScreenshot(*combo->view()->window(), "dmm-usb-device-list.png"));
    combo->hidePopup();
    return mrCancel;
  });
  host->EditProperties();
}

}  // namespace
