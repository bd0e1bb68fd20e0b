// The maker's CH341 modules and the Parvo-9 on their fake libraries: the calls
// each change gives, the converter's mode switching and pipelined results, the
// PT100 conversion, the relay shifting, and what a missing library leaves.
#include "testsupport/hardware/VendorFixtures.h"

#include <cmath>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QSpinBox>

#include "TestPaths.h"
#include "hardware/boards/DLL_CH341A.h"
#include "hardware/boards/IO_CH341A.h"
#include "hardware/modules/DLL_PARVO9.h"
#include "core/Platine.h"
#include "hardware/modules/IO_MakerUSB.h"
#include "hardware/modules/Modules.h"
#include "platform/Clock.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/hardware/StoredSettings.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Puts the fake CH341 library in place before each test and keeps a handle to it, through which a
// test scripts converter counts and reads the logged calls. The drivers are stepped by hand on a
// virtual clock.
class MakerUSB : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    StageFakeVendor(FAKE_CH341);
    // The order matters: the fake has to be staged before the binding loads, and the binding has
    // to be loaded before its module can be handed to the handle below.
    LoadCH341Library();
    Fake = std::make_unique<TFakeVendor>(ch341::Binding().Module());
    Fake->Reset();
  }
  static void Channel(const TFakeVendor& fake, int channel, int counts) {
    // The fake takes the pair as raw bytes, channel first and counts second, both 32 bits wide.
    const std::int32_t v[2] = {channel, counts};
    fake.Script("channel", v, sizeof v);
  }
  // The command bytes of the converter requests logged since the last reset.
  std::vector<int> Commands() const {
    std::vector<int> out;
    // The command byte is the two hex digits at column 17 of the logged line. This depends on the
    // fake's log format; a shorter line makes substr or stoi throw.
    for (const std::string& line : Fake->Calls("StreamI2C")) out.push_back(std::stoi(line.substr(17, 2), nullptr, 16));
    return out;
  }
  // Extra[8] is a switch-off flag, so all pins are set to 1 first and the listed channels are then
  // cleared. An empty list disables the whole port.
  static void Enable(TIOPort& port, std::initializer_list<int> channels) {
    for (auto& pin : port.Pins) pin->Extra[8] = 1;
    for (int c : channels) port.Pins[static_cast<std::size_t>(c)]->Extra[8] = 0;
  }

  TVirtualClockScope Clock{1'000'000};
  std::unique_ptr<TFakeVendor> Fake;
};

// " 00 04" for a clear bit, " 10 14" for a set one, between the word's 0x00 and 0x01.
std::string DacWord(const std::string& bits) {
  // A word of 24 bits becomes 1 + 24 * 2 + 1 = 50 bytes, so the two words of one transfer make the
  // 100 in the logged call. Blanks in the bit text only group it.
  std::string out = " 00";
  for (char b : bits)
    if (b != ' ') out += b == '1' ? " 10 14" : " 00 04";
  return out + " 01";
}

TEST_F(MakerUSB, DacSendsBothWordsOnlyWhenARawValueChanged) {
  TNelmor_DAC dac;
  dac.SimStart();
  EXPECT_EQ(Fake->Calls("Set_D5_D0"), std::vector<std::string>{"Set_D5_D0 0 3F 1"});
  auto& pins = dac.Ports[0]->Pins;
  pins[0]->SetValue(4.095L);
  pins[1]->SetValue(1.0L);
  dac.MachEsJetzt();
  dac.MachEsJetzt();
  const std::vector<std::string> sent = Fake->Calls("BitStreamSPI");
  ASSERT_EQ(sent.size(), 1u);
  // One raw step is 1 mV and the 12 raw bits follow the first eight: 4.095 V is 4095, all ones,
  // and 1.0 V is 1000 = 0x3E8, seen as 0011 1110 1000. The last four bits are 0.
  EXPECT_EQ(sent[0], "BitStreamSPI 0 100" + DacWord("00000000 11111111 11110000") +
                         DacWord("00100001 00111110 10000000"));
  // 1.0004 V would be raw 1000.4 and still gives 1000, so comparing voltages instead of raw values
  // would send again here.
  pins[1]->SetValue(1.0004L);  // the same raw value
  dac.MachEsJetzt();
  EXPECT_EQ(Fake->Calls("BitStreamSPI").size(), 1u);
  dac.SimStop();
  EXPECT_EQ(Fake->Calls("CloseDevice").size(), 1u);
}

TEST_F(MakerUSB, AdcSingleEndedSwitchesModeAndAsksAgainForTheChannelJustRequested) {
  TNelmor_ADC adc;
  TNelmor_ADC_Port& port = adc.AdcPort();
  Enable(port, {0});
  Channel(*Fake, 0, 1600);
  adc.SimStart();
  EXPECT_EQ(Fake->Calls("SetStream"), std::vector<std::string>{"SetStream 0 2"});
  // Every other step only passes the disabled channels up to 11.
  for (int i = 0; i < 5; ++i) adc.MachEsJetzt();
  // Steps 1, 3 and 5 make requests. Step 3 gets the 1600 counts of the first request, switches the
  // mode and at once repeats its own request with the new mode, which gives two commands in that
  // step and four in all. The mode is added to the command byte: 0x80 + 8 = 0x88.
  EXPECT_EQ(Commands(), (std::vector<int>{0x80, 0x80, 0x88, 0x88}));
  EXPECT_EQ(port.Mode[0], 8);
  EXPECT_NEAR(static_cast<double>(port.Pins[0]->GetValue()), 1.6, 1e-9);
  Channel(*Fake, 0, 400);
  // Only two of these four steps make a request, which is enough to see the lower counts, return
  // to mode 0 and read again in it.
  for (int i = 0; i < 4; ++i) adc.MachEsJetzt();
  EXPECT_EQ(port.Mode[0], 0);
  EXPECT_EQ(Commands().back(), 0x80);
  EXPECT_NEAR(static_cast<double>(port.Pins[0]->GetValue()), 0.4, 1e-9);
}

TEST_F(MakerUSB, AdcDifferentialBelowZeroReversesPolarityAndNegatesItsReadings) {
  TNelmor_ADC adc;
  TNelmor_ADC_Port& port = adc.AdcPort();
  Enable(port, {8});
  Channel(*Fake, 8, -1800);
  adc.SimStart();
  // Every other step finds no channel: the scan passes the disabled ones up to 11.
  for (int i = 0; i < 6; ++i) adc.MachEsJetzt();
  // The command is the channel's base code plus polarity plus mode, for channel 8 after the switch
  // 0x00 + 0x40 + 8 = 0x48. As in the single-ended case, the switching step sends its request
  // twice.
  EXPECT_EQ(Commands(), (std::vector<int>{0x00, 0x00, 0x48, 0x48}));
  EXPECT_EQ(port.Mode[8], 8);
  EXPECT_EQ(port.Polarity[8], 0x40);
  // The reversal must not show outside the driver: the reading keeps the sign of the real input,
  // and the pin shows -1.8 V.
  EXPECT_EQ(port.Reading[8], -1800);
  EXPECT_NEAR(static_cast<double>(port.Pins[8]->GetValue()), -1.8, 1e-9);
  Channel(*Fake, 8, -1000);
  for (int i = 0; i < 2; ++i) adc.MachEsJetzt();
  EXPECT_EQ(port.Reading[8], -1000);
}

TEST_F(MakerUSB, AdcScanSkipsDisabledChannelsAndEveryResultBelongsToTheChannelBefore) {
  TNelmor_ADC adc;
  TNelmor_ADC_Port& port = adc.AdcPort();
  Enable(port, {2, 5});
  Channel(*Fake, 2, 300);
  Channel(*Fake, 5, 700);
  adc.SimStart();
  for (int i = 0; i < 5; ++i) adc.MachEsJetzt();
  // Step 1 asks for channel 2, step 2 for channel 5, step 3 runs out of channels, and steps 4 and
  // 5 begin again. The reply in step 2 belongs to channel 2 and the one in step 4 to channel 5;
  // storing a reply under the channel being asked for would swap 300 and 700.
  EXPECT_EQ(Commands(), (std::vector<int>{0x90, 0xE0, 0x90, 0xE0}));
  EXPECT_EQ(port.Reading[2], 300);
  EXPECT_EQ(port.Reading[5], 700);
  adc.SimStop();
  // The sentinels at the ends of a bipolar conversion are not taken.
  struct TCase {
    int Channel, Counts, Stored;
  } cases[] = {{2, 2047, 0}, {2, 2046, 2046}, {9, -2046, 0}, {9, -2045, -2045}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Counts);
    Fake->Reset();
    TNelmor_ADC fresh;
    Enable(fresh.AdcPort(), {c.Channel});
    Channel(*Fake, c.Channel, c.Counts);
    fresh.SimStart();
    // The first step makes the request, the second finds no enabled channel, and the third makes
    // the next request and receives the first one's result.
    for (int i = 0; i < 3; ++i) fresh.MachEsJetzt();
    EXPECT_EQ(fresh.AdcPort().Reading[static_cast<std::size_t>(c.Channel)], c.Stored);
    fresh.SimStop();
  }
}

TEST_F(MakerUSB, AdcWithEveryChannelDisabledRequestsNothing) {
  TNelmor_ADC adc;
  Enable(adc.AdcPort(), {});
  // Gives the pin a value beforehand, so the 0 at the end shows that the driver cleared it.
  adc.AdcPort().Pins[3]->SetValue(1.25L);
  adc.SimStart();
  for (int i = 0; i < 20; ++i) adc.MachEsJetzt();
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(adc.AdcPort().Pins[3]->GetValue(), 0.0L);  // a disabled pin reads 0 from the start
}

TEST_F(MakerUSB, Pt100ConvertsTheRatioOfItsChannelsThirteenReadingsAStep) {
  TNelmor_ADC_PT100 pt100;
  Channel(*Fake, 0, 3585);  // R = (3585 / 2200 - 1) * 220 = 138.5 ohm
  Channel(*Fake, 1, 2200);
  pt100.SimStart();
  for (int i = 0; i < 300; ++i) pt100.MachEsJetzt();
  EXPECT_NEAR(static_cast<double>(pt100.TempPort().Pins[0]->GetValue()), 100.0, 0.05);
  // 13 readings a step; every ninth passes over the differential positions and requests nothing.
  Fake->Reset();
  for (int i = 0; i < 9; ++i) pt100.MachEsJetzt();
  // One round of the scan is eight requests and one pass without any. Nine steps of 13 readings
  // are 117 readings or 13 whole rounds, so 13 * 8 = 104 requests result wherever the scan stood
  // at the reset.
  EXPECT_EQ(Fake->Calls("StreamI2C").size(), 9u * 13u / 9u * 8u);

  struct TCase {
    int Top, Bottom, Shunt;
    double Celsius;
  } cases[] = {{3585, 2200, 220, 100.0}, {3200, 2200, 220, 0.0}, {1000, 0, 220, 10000}, {4000, 100, 1000, 10000}};
  for (const TCase& c : cases) {
    TNelmor_ADC_PT100_Port port;
    port.Reading[0] = c.Top;
    port.Reading[1] = c.Bottom;
    port.Pins[0]->Extra[5] = c.Shunt;
    // Temperature counts sensors from 1, and sensor 1 uses readings 0 and 1 with the shunt of pin
    // 0. Readings of 3200 and 2200 give (3200 / 2200 - 1) * 220 = 100 ohm, which is 0 degrees. A
    // lower reading of 0 allows no ratio, and 4000 over 100 gives 39000 ohm, far off the scale;
    // both yield 10000.
    EXPECT_NEAR(static_cast<double>(port.Temperature(1)), c.Celsius, 0.05) << c.Top << "/" << c.Bottom;
  }
}

TEST_F(MakerUSB, BraskShiftsTheRelayByteHighestBitFirstAndLatchesIt) {
  TNelmor_Brask brask;
  brask.SimStart();
  auto& pins = brask.Ports[0]->Pins;
  pins[0]->SetLogic(true);
  pins[7]->SetLogic(true);
  brask.MachEsJetzt();
  std::vector<std::string> expected;
  const auto out = [&expected](const char* data) { expected.push_back(std::string("SetOutput 0 3F 3F ") + data); };
  out("0");
  out("0");
  // Each bit takes three calls: the data line (0x20) is set first, the clock (0x08) then goes
  // high, and it falls again while the data still stands. Changing data and clock in one call
  // would break this order.
  for (int bit = 7; bit >= 0; --bit) {
    const bool set = bit == 7 || bit == 0;
    out(set ? "20" : "0");
    out(set ? "28" : "8");
    out(set ? "20" : "0");
  }
  out("0");
  // The pulse on the lowest line takes over the shifted byte, so it has to come after the last
  // bit.
  out("1");
  out("0");
  EXPECT_EQ(Fake->Calls("SetOutput"), expected);
  EXPECT_EQ(Clock->SleptMs(), 45u);
  // With the relays unchanged a second step shifts nothing.
  brask.MachEsJetzt();
  EXPECT_EQ(Fake->Calls("SetOutput").size(), expected.size());
}

TEST_F(MakerUSB, TwoDriverClassesShareOneBinding) {
  std::vector<std::string> opened;
  // Records each library opened from here on. The binding was loaded in SetUp, so building and
  // starting further drivers must add nothing to the list.
  dynlib::SetOpenHook([&opened](const std::string& path) { opened.push_back(path); });
  TCH341A generic;
  TNelmor_DAC dac;
  TNelmor_Brask brask;
  generic.BaseAddress = 1;
  generic.SimStart();
  dac.SimStart();
  EXPECT_TRUE(opened.empty());  // bound once, before
  // Each started driver opens its own device number through the shared binding; the relay driver
  // is only built and opens none.
  EXPECT_EQ(Fake->Calls("OpenDevice"), (std::vector<std::string>{"OpenDevice 1", "OpenDevice 0"}));
}

// Stages no library itself, because one of the tests needs it to be absent.
class Parvo9 : public VendorDriverTest {
 protected:
  TVirtualClockScope Clock{1'000'000};
};

TEST_F(Parvo9, SendsTheMappedLinesOnChangeAndOnceAfterEveryStart) {
  StageFakeVendor(FAKE_PRV9);
  TPARVO9 parvo;
  // The driver has to exist before this line: nothing else in the test loads the binding whose
  // module is taken here.
  const TFakeVendor fake(prv9::Binding().Module());
  fake.Reset();
  parvo.SimStart();
  parvo.MachEsJetzt();
  parvo.MachEsJetzt();
  EXPECT_EQ(fake.Calls("SetOutput"), std::vector<std::string>{"SetOutput 0 FFFFFFFF FFFFFFFF 0"});
  auto& pins = parvo.OutPort().Pins;
  pins[0]->SetLogic(true);
  pins[8]->SetLogic(true);
  parvo.MachEsJetzt();
  EXPECT_EQ(fake.Calls("SetOutput").back(), "SetOutput 0 FFFFFFFF FFFFFFFF 20400");
  parvo.SimStop();
  parvo.SimStart();
  parvo.MachEsJetzt();
  // The third call comes from the restart: the outputs have not changed, but a newly opened device
  // has to be told their state once.
  EXPECT_EQ(fake.Calls("SetOutput").size(), 3u);
  EXPECT_EQ(fake.Calls("OpenDevice").size(), 2u);
  EXPECT_EQ(fake.Calls("CloseDevice").size(), 1u);
}

TEST_F(Parvo9, WithoutItsLibraryItDoesNothingAndShowsTheBoxAtDialogAndStart) {
  TModalScript modal;
  TPARVO9 parvo;
  parvo.KonfigDlg = parvo.CreateKonfigDialog();
  parvo.getKonfigData();
  parvo.ExecuteKonfigDialog();
  parvo.KonfigDlg.reset();
  parvo.SimStart();
  parvo.OutPort().Pins[0]->SetLogic(true);
  parvo.MachEsJetzt();
  // One box comes from the dialog and one from the start. The settings dialog itself is still
  // shown, which is the single entry in the modal list.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Parvo-9", "Parvo-9"}));
  EXPECT_EQ(modal.Shown.size(), 1u);
  EXPECT_EQ(Clock->SleptMs(), 0u);
}

TEST_F(Parvo9, SettingsKeepTheDeviceAsFourHexDigits) {
  TPARVO9 parvo;
  // Stores device 26, written as 001A, and then reads back 00ff. That is 255, which the driver
  // brings down to 32.
  const TStoredSettings stored = StoreSettingsThenRead(parvo, 26, "Device", "00ff");
  EXPECT_EQ(stored.Name, "Parvo-9");
  EXPECT_EQ(stored.Address, "001A");
  EXPECT_EQ(parvo.BaseAddress, 32);
}

// The output modules as a user wires them: the component's inputs are the module's
// outputs and nothing else, and one input switched on reaches the module as that output.
class MakerOutputsOnASheet : public VendorDriverTest {
 protected:
  TVirtualClockScope Clock{1'000'000};
};

TEST_F(MakerOutputsOnASheet, EachInputOfTheComponentDrivesItsOwnOutput) {
  StageFakeVendor(FAKE_CH341);
  StageFakeVendor(FAKE_PRV9);
  // The hosts below are made by class name, so the classes have to be registered first.
  RegisterModuleDrivers(ClassRegistry());
  std::vector<std::string> brask;
  const auto shift = [&brask](const char* data) { brask.push_back(std::string("SetOutput 0 3F 3F ") + data); };
  shift("0");
  shift("0");
  // Only REL8 is on, so the first bit shifted out is the one that is set, which pins down the
  // order of the bits.
  for (int bit = 7; bit >= 0; --bit) {
    shift(bit == 7 ? "20" : "0");
    shift(bit == 7 ? "28" : "8");
    shift(bit == 7 ? "20" : "0");
  }
  shift("0");
  shift("1");
  shift("0");
  const struct {
    const char* Class;
    std::vector<std::string> Inputs;
    const char* On;
    std::vector<std::string> Calls;
  } cases[] = {
      {"TNelmor_Brask", {"REL1", "REL2", "REL3", "REL4", "REL5", "REL6", "REL7", "REL8"}, "REL8", brask},
      {"TPARVO9",
       {"OUT0", "OUT1", "OUT2", "OUT3", "OUT4", "OUT5", "OUT6", "OUT7", "OUT8"},
       "OUT1",
       {"SetOutput 0 FFFFFFFF FFFFFFFF 0", "SetOutput 0 FFFFFFFF FFFFFFFF 2000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Class);
    const bool parvo = std::string(c.Class) == "TPARVO9";
    if (parvo)
      LoadPRV9Library();
    else
      LoadCH341Library();
    const TFakeVendor fake(parvo ? prv9::Binding().Module() : ch341::Binding().Module());
    fake.Reset();
    TPlatine sheet;
    auto host = MakeHost(c.Class);
    host->X = 1200;
    host->Y = 500;
    host->LayoutPins();
    TBTHardware* hw = sheet.Add(std::move(host));
    std::vector<std::string> inputs;
    for (int j = 0; j < hw->InputCount; ++j) inputs.push_back(hw->Inputs[static_cast<std::size_t>(j)]->Name);
    EXPECT_EQ(inputs, c.Inputs);
    // A source on every input, as open inputs are high; only one is on, from the second cycle.
    std::vector<TTestSource*> sources;
    for (int j = 0; j < hw->InputCount; ++j) {
      sources.push_back(Place<TTestSource>(sheet, 300, 100 + 150 * j));
      Connect(sheet, End(*sources.back()->Outputs[0]), End(*hw->Inputs[static_cast<std::size_t>(j)]), 600 + 40 * j);
    }
    sheet.StartSimulation();
    // The first cycle runs with all sources at 0. The Parvo-9 sends its starting word of 0 here,
    // while the relay module has nothing to shift yet.
    sheet.SimulationStep();
    for (std::size_t j = 0; j < sources.size(); ++j)
      if (inputs[j] == c.On) sources[j]->Value = 5.0L;
    // Some cycles are needed for the new level to travel from the source through the wire to the
    // module. The extra ones also show that an unchanged state is not sent again.
    for (int step = 0; step < 4; ++step) sheet.SimulationStep();
    sheet.StopSimulation();
    EXPECT_EQ(fake.Calls("SetOutput"), c.Calls);
  }
}

}  // namespace

namespace {

class MakerUSBPinDialog : public VendorDriverTest {};

TEST_F(MakerUSBPinDialog, Pt100PinOffersItsShuntAndTheChannelSwitch) {
  TNelmor_ADC_PT100_Port port;
  TPin& pin = *port.Pins[1];
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto checks = dialog.findChildren<QCheckBox*>();
    const auto spins = dialog.findChildren<QSpinBox*>();
    EXPECT_EQ(checks.size(), 1);
    EXPECT_EQ(spins.size(), 1);
    // EXPECT_EQ lets the test go on after a failure, so the size is tested again before the first
    // element is used.
    if (checks.size() == 1) checks[0]->setChecked(true);
    if (spins.size() == 1) {
      EXPECT_EQ(spins[0]->value(), 220);
      EXPECT_EQ(spins[0]->minimum(), 10);
      EXPECT_EQ(spins[0]->maximum(), 1000);
      spins[0]->setValue(470);
    }
    QCoreApplication::processEvents();
    return mrOk;
  });
  // The second argument asks for the shunt field as well; the values reach Extra[8] and Extra[5]
  // only because the dialog ends with mrOk.
  ConfigureNelmorPin(pin, true);
  EXPECT_EQ(modal.Shown, std::vector<std::string>{pin.Name});
  EXPECT_EQ(pin.Extra[8], 1);
  EXPECT_EQ(pin.Extra[5], 470);
  // Cancelled, the switch stays as it was.
  modal.Then([](QDialog& dialog) {
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) box->setChecked(false);
    return mrCancel;
  });
  ConfigureNelmorPin(pin, false);
  EXPECT_EQ(pin.Extra[8], 1);
}

TEST_F(MakerUSBPinDialog, DisabledPt100SensorReadsZero) {
  StageFakeVendor(FAKE_CH341);
  TVirtualClockScope clock;
  TNelmor_ADC_PT100 pt100;
  const TFakeVendor fake(ch341::Binding().Module());
  for (std::int32_t c : {0, 1, 2, 3}) {
    // Even channels get 3585 and odd ones 2200, so both sensors would show 100 degrees if they
    // were enabled. The 0 on the second pin can then come only from its switch.
    const std::int32_t v[2] = {c, c % 2 ? 2200 : 3585};
    fake.Script("channel", v, sizeof v);
  }
  pt100.TempPort().Pins[1]->Extra[8] = 1;
  pt100.SimStart();
  for (int i = 0; i < 300; ++i) pt100.MachEsJetzt();
  EXPECT_NEAR(static_cast<double>(pt100.TempPort().Pins[0]->GetValue()), 100.0, 0.05);
  EXPECT_EQ(pt100.TempPort().Pins[1]->GetValue(), 0.0L);
}

TEST_F(MakerUSBPinDialog, ScreenshotOfAPt100PinWithItsShunt) {
  TNelmor_ADC_PT100_Port port;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) box->setChecked(true);
    for (QSpinBox* spin : dialog.findChildren<QSpinBox*>()) spin->setValue(470);
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(dialog, "pt100-pin-dialog.png"));
    // Cancelling leaves the pin as it was; the values set above are there for the picture only.
    return mrCancel;
  });
  ConfigureNelmorPin(*port.Pins[1], true);
}

}  // namespace
