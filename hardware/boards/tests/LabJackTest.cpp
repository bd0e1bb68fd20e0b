// The LabJack UE9 drivers on the fake UD library: how they open the device,
// what the start configures, one exchange per cycle in a fixed order, the FIO
// lines the timers and counters take, results kept sane, the pin dialog's
// interlock, and the stored records.
#include "SettingsDialog.h"
#include "testsupport/hardware/RecordCopy.h"
#include "testsupport/hardware/VendorFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QSpinBox>

#include <cmath>
#include <limits>

#include "TestPaths.h"
#include "hardware/boards/DLL_LabJack_U3.h"
#include "hardware/boards/IO_LabJack.h"
#include "hardware/framework/DLG_PinPort.h"
#include "platform/IniFiles.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestModal.h"

namespace {

using Lines = std::vector<std::string>;

// Either driver family on the fake UD library, with the calls of one cycle.
template <class TDriver, class TDefault>
class LabJackTest : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    StageFakeVendor(FAKE_LABJACKUD);
  }
  void TearDown() override {
    // Stopped here, while the fixture is still whole, because the base class tears its own setup
    // down next. Tests that stop or drop the driver themselves have to reckon with this second
    // stop.
    if (Driver) Driver->SimStop();
    VendorDriverTest::TearDown();
  }
  // Creates the driver of a test and makes it the fixture's current one. The fake is attached
  // after the construction, and its reset removes what the constructor may have called. A driver
  // made earlier is destroyed here without being stopped, so loops call SimStop at the end of each
  // pass.
  template <class T = TDefault>
  T& Make() {
    auto d = std::make_unique<T>();
    T& ref = *d;
    Driver = std::move(d);
    Fake = std::make_unique<TFakeVendor>(labjackud::Binding().Module());
    Fake->Reset();
    return ref;
  }
  // One cycle, and the calls it made.
  Lines Cycle() {
    // Only lines beyond this length belong to the cycle, as the log also holds the start and
    // earlier cycles.
    const std::size_t before = Fake->Log().size();
    Driver->MachEsJetzt();
    const Lines log = Fake->Log();
    return Lines(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
  }
  // Reaches the timer and counter port, which these drivers have as their first port. On the plain
  // UE9 the first port is the analog inputs, so this helper is not for it.
  TPin& Tc(int n) { return *Driver->Ports.front()->Pins[static_cast<std::size_t>(n)]; }
  // Compares whole lines, so a request with another value or channel does not count.
  static std::size_t Count(const Lines& log, const std::string& line) {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
  }

  std::unique_ptr<TDriver> Driver;
  std::unique_ptr<TFakeVendor> Fake;
};

class LabJackUE9 : public LabJackTest<TLabJack_UE9, TLabJack_UE9_Timer_Counter> {
 protected:
  void Start() { Driver->SimStart(); }
  // Ports are looked up by name because the variant with timers has one port more at the front:
  // the analog inputs are port 0 on the plain driver and port 1 there. An unknown name throws and
  // so fails the test at that point.
  TIOPort& PortNamed(const std::string& name) {
    for (auto& p : Driver->Ports)
      if (p->Name == name) return *p;
    throw std::runtime_error("no port " + name);
  }
  TPin& Fio(int n) { return *PortNamed("Port F").Pins[static_cast<std::size_t>(n)]; }
  TPin& Ain(int n) { return *PortNamed("AIN 0..13").Pins[static_cast<std::size_t>(n)]; }
  TPin& Dac(int n) { return *PortNamed("DAC 0..1").Pins[static_cast<std::size_t>(n)]; }
  static bool Has(const Lines& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
  }
};

TEST_F(LabJackUE9, OpensByAddressKindAndConfiguresTimersEvenWithoutThem) {
  // A dotted address opens with kind 2 and a plain number with kind 1; the address text itself is
  // passed on in both cases.
  struct TCase {
    const char* Address;
    const char* Open;
  } cases[] = {{"192.168.1.5", "OpenLabJack 9 2 192.168.1.5 0"}, {"0", "OpenLabJack 9 1 0 0"}};
  for (const auto& c : cases) {
    TLabJack_UE9& d = Make<TLabJack_UE9>();
    d.Address = c.Address;
    Start();
    Lines log = Fake->Log();
    // The eGet calls are taken out so that the remaining ones can be compared as one exact
    // sequence. The timer settings must be in it although this model has no timers configured;
    // their number goes out as 0.
    log.erase(std::remove_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("eGet", 0) == 0; }),
              log.end());
    EXPECT_EQ(log, (Lines{c.Open, "ePut 2017 0 0 0", "AddRequest 1000 1002 1 0", "AddRequest 1000 1001 0 0",
                          "AddRequest 1000 1000 0 0", "AddRequest 2002 1 1 0", "GoOne"}))
        << c.Address;
    Driver->SimStop();
  }
}

TEST_F(LabJackUE9, TimersAndCountersTakeTheirFioLinesWhichTheDigitalPortLeavesAlone) {
  // Lines are handed out from FIO 0 upwards without gaps, first to the timers, then to counter 0,
  // then to counter 1. Two timers and both counters take FIO 0 to 3, with counter 1 on 3; counter
  // 1 alone moves down to FIO 0. A counter that is off has pin -1.
  struct TCase {
    int Timers;
    bool C0, C1;
    std::vector<int> Taken;
    int Counter1Pin;
  } cases[] = {{2, true, true, {0, 1, 2, 3}, 3}, {0, false, true, {0}, 0}, {3, false, false, {0, 1, 2}, -1}};
  for (const auto& c : cases) {
    auto& d = Make();
    d.Timers = c.Timers;
    d.Counter0 = c.C0;
    d.Counter1 = c.C1;
    Start();
    const Lines start = Fake->Log();
    if (c.C1) {
      EXPECT_TRUE(Has(start, "AddRequest 2008 1 1 0"));
    }
    EXPECT_EQ(Has(start, "AddRequest 2008 0 1 0"), c.C0);
    EXPECT_EQ(d.CounterPin(1), c.Counter1Pin);
    const Lines cycle = Cycle();
    for (int n = 0; n < 8; ++n) {
      // A taken line must carry the reserved mark and be missing from the requests and from the
      // results alike; a free line must appear in both.
      const bool taken = std::find(c.Taken.begin(), c.Taken.end(), n) != c.Taken.end();
      EXPECT_EQ(Fio(n).Extra[labjack::kReservedField] != 0, taken) << n;
      EXPECT_EQ(Has(cycle, "AddRequest 30 " + std::to_string(n) + " 0 0"), !taken) << c.Timers << " FIO" << n;
      EXPECT_EQ(Has(cycle, "GetResult 30 " + std::to_string(n)), !taken) << n;
    }
    Driver->SimStop();
  }
}

TEST_F(LabJackUE9, CounterResetsOnceOnAFallingEdgeOnly) {
  auto& d = Make();
  d.Counter0 = true;
  // Set high before the start, so the first cycle sees no edge and the first step expects no
  // reset.
  Tc(TLabJack_UE9CounterTimerPort::RST0).SetLogic(true);
  Start();
  // The reset belongs to the change from high to low. Holding the line low sends nothing more, and
  // it has to go high again before the next falling edge counts.
  struct TStep {
    bool Level;
    std::size_t Resets;
  } steps[] = {{true, 0}, {false, 1}, {false, 0}, {false, 0}, {true, 0}, {true, 0}, {false, 1}};
  for (const auto& s : steps) {
    Tc(TLabJack_UE9CounterTimerPort::RST0).SetLogic(s.Level);
    EXPECT_EQ(Count(Cycle(), "AddRequest 2012 0 1 0"), s.Resets);
  }
}

TEST_F(LabJackUE9, AnalogRangesAndDisabledInputs) {
  auto& d = Make<TLabJack_UE9>();
  Ain(0).Mode2 = 1;                           // bipolar
  Ain(1).Extra[labjack::kRangeField] = 2;     // unipolar 1.25 V
  // A disabled input gets no request, and its old value is not kept: the 3 set below must read 0
  // after the cycle, although the fake has a voltage ready for that channel.
  Ain(2).Extra[labjack::kDisabledField] = 1;  // off
  Ain(2).SetValue(3.0L);
  const double volts[] = {1.5, 0.5, 2.0};
  Fake->Script("ain", volts, sizeof volts);
  (void)d;
  Start();
  const Lines start = Fake->Log();
  // The third number is the range chosen for the channel: 3 for the bipolar input, 107 for range
  // entry 2, and 103 for channel 3, which was left at its defaults.
  EXPECT_TRUE(Has(start, "eGet 2000 0 3 0"));
  EXPECT_TRUE(Has(start, "eGet 2000 1 107 0"));
  EXPECT_TRUE(Has(start, "eGet 2000 3 103 0"));
  const Lines cycle = Cycle();
  EXPECT_TRUE(Has(cycle, "AddRequest 10 1 0 0"));
  EXPECT_FALSE(Has(cycle, "AddRequest 10 2 0 0"));
  EXPECT_FALSE(Has(cycle, "GetResult 10 2"));
  EXPECT_DOUBLE_EQ(static_cast<double>(Ain(0).GetValue()), 1.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(Ain(1).GetValue()), 0.5);
  EXPECT_EQ(Ain(2).GetValue(), 0.0L);
}

TEST_F(LabJackUE9, ACycleQueuesPortsThenTimersRunsOneExchangeThenReads) {
  auto& d = Make();
  d.Timers = 1;
  d.Modes[0] = 0;  // PWM: takes a value each cycle
  d.Counter0 = true;
  // Turns off all pins outside the analog, DAC and timer ports, so that the digital lines add
  // nothing to the exact sequence expected below.
  for (auto& p : Driver->Ports)
    for (auto& pin : p->Pins)
      if (p->Name != "AIN 0..13" && p->Name != "DAC 0..1" && p.get() != Driver->Ports.front().get())
        pin->Extra[labjack::kDisabledField] = 1;
  Tc(TLabJack_UE9CounterTimerPort::TimerValue0).SetValue(7);
  Start();
  Lines expected;
  // The order is part of the test: the requests of the ports come first, then those of the counter
  // and the timer, then a single GoOne, and only after it the results. The timer and counter
  // results are fetched before the 14 analog ones.
  for (int n = 0; n < 14; ++n) expected.push_back("AddRequest 10 " + std::to_string(n) + " 0 0");
  expected.insert(expected.end(),
                  {"AddRequest 20 0 0.01 0", "AddRequest 20 1 0.01 0", "AddRequest 50 0 0 0", "AddRequest 2006 0 7 0",
                   "AddRequest 60 0 0 0", "GoOne", "GetResult 60 0", "GetResult 50 0"});
  for (int n = 0; n < 14; ++n) expected.push_back("GetResult 10 " + std::to_string(n));
  // Both DACs are given a value, so both are sent in the first cycle. Of the two only DAC 1
  // changes afterwards and may appear in the second.
  Dac(0).SetValue(0.01L);
  Dac(1).SetValue(0.01L);
  EXPECT_EQ(Cycle(), expected);
  // The DACs only on change; the timer value every cycle.
  Dac(1).SetValue(2.0L);
  const Lines second = Cycle();
  EXPECT_FALSE(Has(second, "AddRequest 20 0 0.01 0"));
  EXPECT_TRUE(Has(second, "AddRequest 20 1 2 0"));
  EXPECT_TRUE(Has(second, "AddRequest 2006 0 7 0"));
}

TEST_F(LabJackUE9, NoCycleWhileTheDriverOrAPortWaits) {
  Make();
  Start();
  // A wait of the driver or of a single port holds back the whole cycle, including the ports that
  // are not waiting. The last check shows that cycles resume once both marks are cleared.
  Driver->InDelay = true;
  EXPECT_TRUE(Cycle().empty());
  Driver->InDelay = false;
  Driver->Ports[3]->InDelay = true;
  EXPECT_TRUE(Cycle().empty());
  Driver->Ports[3]->InDelay = false;
  EXPECT_FALSE(Cycle().empty());
}

TEST_F(LabJackUE9, CountsAreRoundedUnsignedAndOffTimersReadZero) {
  const double inf = std::numeric_limits<double>::infinity();
  // Results are rounded to the nearest integer with ties to even, so 2.5 gives 2 and 4294967294.5
  // gives 4294967294. The largest 32-bit count passes unchanged. NaN, infinities, negative numbers
  // and anything beyond 32 bits become 0.
  struct TCase {
    double Got;
    Extended Shown;
  } cases[] = {{3.6, 4},          {4294967295.0, 4294967295.0L},
               {2.5, 2},          {4294967294.5, 4294967294.0L},
               {std::nan(""), 0}, {inf, 0},
               {-inf, 0},         {-2, 0},
               {1e12, 0}};
  for (const auto& c : cases) {
    auto& d = Make();
    d.Timers = 1;
    d.Counter1 = true;
    // Timer 3 is off while only one timer is in use; the 9 makes it visible that its reading is
    // cleared and not merely left alone.
    Tc(TLabJack_UE9CounterTimerPort::TimerRead0 + 3).SetValue(9);
    Start();
    // The fake hands the same double to timer 0 and counter 1, so one case checks the conversion
    // of both.
    Fake->Script("result", &c.Got, 8);
    Cycle();
    EXPECT_EQ(Tc(TLabJack_UE9CounterTimerPort::TimerRead0).GetValue(), c.Shown) << c.Got;
    EXPECT_EQ(Tc(TLabJack_UE9CounterTimerPort::CNT1).GetValue(), c.Shown) << c.Got;
    EXPECT_EQ(Tc(TLabJack_UE9CounterTimerPort::TimerRead0 + 3).GetValue(), 0.0L);
    EXPECT_EQ(Tc(TLabJack_UE9CounterTimerPort::CNT0).GetValue(), 0.0L);
    Driver->SimStop();
  }
}

TEST_F(LabJackUE9, AFailedResultLeavesThePinAsItWas) {
  Make<TLabJack_UE9>();
  Start();
  // Values are set after the start and must survive the cycle. This differs from a disabled input,
  // which is cleared: when a result fails, the last value stays.
  Ain(4).SetValue(1.25L);
  Fio(5).SetLogic(true);
  Fake->Script("silent", 1);
  Cycle();
  EXPECT_EQ(Ain(4).GetValue(), 1.25L);
  EXPECT_TRUE(Fio(5).GetLogic());
}

TEST_F(LabJackUE9, DigitalOutputsGoOutEveryCycleAndVariantPortsStartAsOutputs) {
  Make();
  TPin& e0 = *PortNamed("Port E").Pins[0];
  EXPECT_EQ(e0.Direction, 1);
  EXPECT_EQ(PortNamed("Port M").Pins[2]->Direction, 1);
  EXPECT_EQ(Fio(0).Direction, 0);
  Start();
  // The state of E0 in each cycle: unchanged states are sent again, so a device that lost
  // its outputs has them back in the next cycle.
  const bool states[] = {false, false, true, true, true, false};
  for (std::size_t cycle = 0; cycle < std::size(states); ++cycle) {
    e0.SetLogic(states[cycle]);
    const Lines log = Cycle();
    // Adding the counts for both levels catches a line that is sent twice or with both states; the
    // next check then settles which level it was.
    EXPECT_EQ(Count(log, "AddRequest 40 8 1 0") + Count(log, "AddRequest 40 8 0 0"), 1u) << cycle;
    EXPECT_TRUE(Has(log, states[cycle] ? "AddRequest 40 8 1 0" : "AddRequest 40 8 0 0")) << cycle;
  }
}

TEST_F(LabJackUE9, RecordsKeepTheSettingsInRangeAndOldOnesTakeTheBaseAddress) {
  auto& d = Make();
  d.Address = "10.0.0.7";
  // Several values lie outside their range on purpose, as the record has to bring them back: 9
  // timers become 6, divisor 300 becomes 255, and modes 20 and -1 become 13 and 0. The valid modes
  // must pass unchanged.
  d.Timers = 9;
  d.ClockBase = 1;
  d.Divisor = 300;
  d.Modes = {0, 1, 7, 13, 20, -1};
  d.Counter1 = true;
  Ain(3).Mode2 = 1;
  TLabJack_UE9_Timer_Counter back;
  CopyRecord(d, back);
  EXPECT_EQ(back.Address, "10.0.0.7");
  EXPECT_EQ(back.Timers, 6);
  EXPECT_EQ(back.ClockBase, 1);
  EXPECT_EQ(back.Divisor, 255);
  EXPECT_EQ(back.Modes, (std::array<int, 6>{0, 1, 7, 13, 13, 0}));
  EXPECT_FALSE(back.Counter0);
  EXPECT_TRUE(back.Counter1);
  EXPECT_EQ(back.Ports[1]->Pins[3]->Mode2, 1);

  // An older record has no address: the base address is the Local ID.
  TLabJack_UE9 old;
  old.FormatVersion = 1;
  old.BaseAddress = 7;
  // The qualified call writes just the base class part, which gives a record without the fields
  // this driver adds. Together with format version 1 it stands for an older file.
  const TBytes oldBytes = ::Written([&](TStream& s, TWriter& w) { old.TIOInterface::writeToStream(s, w); });
  TLabJack_UE9 fromOld;
  ReadBytes(oldBytes, [&](TStream& s, TReader& r) { fromOld.readFromStream(s, r); });
  EXPECT_EQ(fromOld.Address, "7");
}

TEST_F(LabJackUE9, EachAddressIsItsOwnDeviceWithItsOwnRanges) {
  auto& first = Make<TLabJack_UE9>();
  first.Address = "0";
  // This driver is local and not the fixture's current one, so the test stops it itself at the
  // end.
  TLabJack_UE9 second;
  second.Address = "192.168.1.5";
  second.Ports[0]->Pins[0]->Extra[labjack::kRangeField] = 2;  // 1.25 V
  first.SimStart();
  second.SimStart();
  struct TCase {
    std::int32_t Device;
    double Volts;
  } cases[] = {{1, 0.5}, {2, 2.0}};
  for (const auto& c : cases) {
    // The device is selected before its voltage is scripted, so each voltage belongs to one
    // device. Device 2 is given 2.0 V, but the second driver set a range of 1.25 V and reads 1.25;
    // the first reads its 0.5 V unaffected.
    Fake->Script("device", c.Device);
    Fake->Script("ain", &c.Volts, sizeof c.Volts);
  }
  first.MachEsJetzt();
  second.MachEsJetzt();
  EXPECT_EQ(first.Ports[0]->Pins[0]->GetValue(), 0.5L);
  EXPECT_EQ(second.Ports[0]->Pins[0]->GetValue(), 1.25L);  // the device measures within its range
  second.SimStop();
}

class LabJackUE9Missing : public VendorDriverTest {};

TEST_F(LabJackUE9Missing, NoDialogAndNoCallsWithoutTheLibrary) {
  UnstageFakeVendor(FAKE_LABJACKUD);
  TModalScript modal;
  // Creating the driver shows no message. The first one comes from the settings, which are refused
  // before a dialog appears, and a second one from the start. The cycles after it add none, so a
  // running simulation is not flooded with messages.
  TLabJack_UE9_Timer_Counter d;
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(RunSettings(d), mrCancel);
  EXPECT_TRUE(modal.Shown.empty());
  EXPECT_EQ(Boxes(), Lines{"LabJack UE9"});
  d.KonfigDlg.reset();
  d.Counter0 = true;
  d.SimStart();
  EXPECT_EQ(Boxes().size(), 2u);
  // The value must still be 3 after two cycles: without the library pins are neither cleared nor
  // updated.
  d.Ports.front()->Pins[0]->SetValue(3);
  d.MachEsJetzt();
  d.MachEsJetzt();
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(d.Ports.front()->Pins[0]->GetValue(), 3.0L);
  d.SimStop();
}

// These tests create their drivers themselves and look at dialogs and settings, not at the calls,
// so they do without the driver and log helpers of the other fixtures.
class LabJackUE9Dialogs : public VendorDriverTest {
 protected:
  void SetUp() override {
    VendorDriverTest::SetUp();
    StageFakeVendor(FAKE_LABJACKUD);
  }
};

TEST_F(LabJackUE9Dialogs, TimerCounterRowsApplyToTheDriver) {
  TLabJack_UE9_Timer_Counter d;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    QCoreApplication::processEvents();
    const auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 7);  // the clock base and six timer modes
    if (combos.size() == 7) {
      // The 14 entries are modes 0 to 13, the same limit to which a stored mode is held.
      EXPECT_EQ(combos[1]->count(), 14);
      EXPECT_EQ(combos[1]->itemText(8).toStdString(), "Quadrature input");
      combos[0]->setCurrentIndex(1);
      // List 0 is the clock base, so the list of timer n has index n + 1; this one sets timer 1,
      // which is checked as Modes[1].
      combos[2]->setCurrentIndex(8);
    }
    const auto spins = dialog.findChildren<QSpinBox*>();
    EXPECT_EQ(spins.size(), 2);
    if (spins.size() == 2) {
      EXPECT_EQ(spins[0]->maximum(), 6);
      spins[0]->setValue(2);
    }
    const auto checks = dialog.findChildren<QCheckBox*>();
    EXPECT_EQ(checks.size(), 2);
    if (checks.size() == 2) checks[1]->setChecked(true);
    return mrOk;
  });
  ASSERT_EQ(RunSettings(d), mrOk);
  EXPECT_EQ(d.Timers, 2);
  EXPECT_EQ(d.ClockBase, 1);
  EXPECT_EQ(d.Modes[1], 8);
  EXPECT_TRUE(d.Counter1);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LabJackUE9Dialogs, SettingsNameTheAddressAndOfferEachModelsTimers) {
  TLabJack_UE9_Timer_Counter ue9;
  TLabJack_U3 u3;
  TLabJack_U6 u6;
  const struct {
    TLabJack_UE9* Driver;
    const char* Caption;
    // The UE9 has the clock base and six modes, 7 in all. The U3 adds the pin offset and has two
    // timers, which gives 4, and the U6 with four timers comes to 6.
    int Combos;  // the pin offset where the model has one, the clock base, a mode per timer
    int MaxTimers;
  } cases[] = {{&ue9, "(@USB: Local ID)   (@Ethernet: IP)", 7, 6}, {&u3, "Local ID", 4, 2}, {&u6, "Local ID", 6, 4}};
  for (const auto& c : cases) {
    TModalScript modal;
    modal.Then([&](QDialog& dialog) {
      bool captioned = false;
      for (QLabel* label : dialog.findChildren<QLabel*>()) captioned = captioned || label->text() == c.Caption;
      EXPECT_TRUE(captioned) << c.Driver->Name;
      EXPECT_EQ(dialog.findChildren<QComboBox*>().size(), c.Combos) << c.Driver->Name;
      const auto spins = dialog.findChildren<QSpinBox*>();
      EXPECT_EQ(spins.size(), 2) << c.Driver->Name;
      // The -1 stands in for a missing list entry, so an empty dialog fails the comparison instead
      // of being read out of bounds.
      EXPECT_EQ(spins.empty() ? -1 : spins[0]->maximum(), c.MaxTimers) << c.Driver->Name;
      return mrCancel;
    });
    EXPECT_EQ(RunSettings(*c.Driver), mrCancel);
    // The checks sit inside the scripted step, so this makes sure that the dialog was really shown
    // and the step did run.
    EXPECT_EQ(modal.PendingSteps(), 0u);
    c.Driver->KonfigDlg.reset();
  }
}

TEST_F(LabJackUE9Dialogs, AnalogPinDialogInterlocksAndSetsTheRange) {
  // Bipolar has a single range of -5 to 5 V, so its range list is locked and falls back to entry
  // 0. Unipolar takes its upper limit from the list, 1.25 V for entry 2. Disabling locks both
  // lists, but the chosen range still sets the limits, 0.625 V for entry 3.
  struct TCase {
    int Polarity;
    int Range;
    bool Disabled;
    bool PolarityEnabled, RangeEnabled;
    Extended Low, High;
  } cases[] = {{1, 2, false, true, false, -5.0L, 5.0L},
               {0, 2, false, true, true, 0.0L, 1.25L},
               {0, 3, true, false, false, 0.0L, 0.625L}};
  for (const auto& c : cases) {
    TLabJack_UE9 d;
    TPin& pin = *d.Ports[0]->Pins[5];
    TPinEdit widget;
    TPinEditPanel edit(widget);
    // Copied out while the dialog is open, because its widgets should not be used after
    // ConfigurePin has returned.
    bool polarityEnabled = false, rangeEnabled = false;
    int rangeShown = -1;
    TModalScript modal;
    modal.Then([&](QDialog& dialog) {
      const auto combos = dialog.findChildren<QComboBox*>();
      const auto checks = dialog.findChildren<QCheckBox*>();
      if (combos.size() != 2 || checks.size() != 1) {
        ADD_FAILURE() << "rows";
        return mrCancel;
      }
      // The range is chosen before the polarity, so that the switch to bipolar has an entry other
      // than 0 to put back.
      combos[1]->setCurrentIndex(c.Range);
      combos[0]->setCurrentIndex(c.Polarity);
      checks[0]->setChecked(c.Disabled);
      QCoreApplication::processEvents();
      polarityEnabled = combos[0]->isEnabled();
      rangeEnabled = combos[1]->isEnabled();
      rangeShown = combos[1]->currentIndex();
      return mrOk;
    });
    TLabJack_UE9::ConfigurePin(edit, pin);
    EXPECT_EQ(polarityEnabled, c.PolarityEnabled);
    EXPECT_EQ(rangeEnabled, c.RangeEnabled);
    if (c.Polarity == 1) {
      EXPECT_EQ(rangeShown, 0);
    }
    EXPECT_EQ(pin.Low, c.Low);
    EXPECT_EQ(pin.High, c.High);
    EXPECT_EQ(pin.Extra[labjack::kDisabledField] != 0, c.Disabled);
  }
}

TEST_F(LabJackUE9Dialogs, DirectionChosenInThePinDialogBecomesAComponentInputOnApply) {
  TLabJack_UE9 d;
  const int outputs = d.NumOutputs;
  TPin& pin = *d.Ports[2]->Pins[1];  // FIO 1
  TPinEdit widget;
  TPinEditPanel edit(widget);
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 1);
    if (combos.size() == 1) combos[0]->setCurrentIndex(1);
    return mrOk;
  });
  TLabJack_UE9::ConfigurePin(edit, pin);
  EXPECT_EQ(pin.Direction, 1);
  // The pin dialog changes the direction at once but leaves the number of connections alone. The
  // count follows when the driver's settings are applied, so both steps are needed before the new
  // output can be wired.
  EXPECT_EQ(d.NumOutputs, outputs);
  d.setKonfigData();
  EXPECT_EQ(d.NumOutputs, outputs + 1);
}

// ---- U3 and U6 ----

class LabJackFlex : public LabJackTest<TLabJackFlexible, TLabJackFlexible> {
 protected:
  // A test may switch models: the previous driver stops before the next one opens.
  template <class T>
  T& Make() {
    // Hides the helper of the base class, which would destroy the running driver without stopping
    // it. With the stop placed here, loops in this fixture need no SimStop of their own.
    if (Driver) Driver->SimStop();
    return LabJackTest::Make<T>();
  }
  TPin& Pin(char port, int n) { return *Driver->PortLetter(port)->Pins[static_cast<std::size_t>(n)]; }
};

TEST_F(LabJackFlex, AnalogInputsAreReadSingleEndedOrAgainstTheirNegativeLine) {
  struct TCase {
    bool U6;
    char Port;
    int Pin;
    int Negative;
    const char* Request;
  } cases[] = {{false, 'F', 2, 17, "AddRequest 15 2 0 30"}, {false, 'F', 2, 4, "AddRequest 15 2 0 3"},
               {false, 'E', 1, 18, "AddRequest 15 9 0 32"}, {false, 'F', 2, 0, "AddRequest 10 2 0 0"},
               {true, 'A', 2, 1, "AddRequest 15 2 0 3"},    {true, 'A', 5, 0, "AddRequest 10 5 0 0"}};
  for (const auto& c : cases) {
    if (c.U6) Make<TLabJack_U6>();
    else Make<TLabJack_U3>();
    Pin(c.Port, c.Pin).Extra[labjack::kNegativeField] = c.Negative;
    Driver->SimStart();
    const Lines log = Cycle();
    EXPECT_EQ(Count(log, c.Request), 1u) << c.Request;
  }
}

TEST_F(LabJackFlex, U3StartConfiguresThePinOffsetClockAndTimersThenTheLines) {
  auto& d = Make<TLabJack_U3>();
  d.Timers = 1;
  d.Modes[0] = 7;
  d.Counter1 = true;
  Pin('C', 0).Direction = 1;
  Pin('D', 1).Extra[labjack::kDisabledField] = 1;
  d.SimStart();
  Lines log = Fake->Log();
  // The first ten calls are compared as a sequence; the setup of the single lines comes after them
  // and is checked by counting.
  const Lines head(log.begin(), log.begin() + 10);
  EXPECT_EQ(head, (Lines{"OpenLabJack 3 1 1 0", "ePut 2017 0 0 0", "AddRequest 1000 1003 4 0", "AddRequest 2008 1 1 0",
                         "AddRequest 2004 0 7 0", "AddRequest 1000 1002 1 0", "AddRequest 1000 1001 22 0",
                         "AddRequest 1000 1000 1 0", "AddRequest 2002 1 1 0", "GoOne"}));
  EXPECT_EQ(Count(log, "ePut 2013 16 0 0"), 1u);  // CIO 0, now a digital output
  EXPECT_EQ(Pin('C', 0).Extra[labjack::kFunctionField], labjack::DigitalOut);
  EXPECT_EQ(Count(log, "ePut 2013 0 1 0"), 1u);  // FIO 0, analog
  // With the default pin offset of 4 the timer sits on FIO 4 and the counter on FIO 5. Both lines
  // must be left out of the line setup, which would otherwise give them a second role.
  EXPECT_EQ(Count(log, "ePut 2013 4 1 0"), 0u);  // FIO 4: timer 0
  EXPECT_EQ(Count(log, "ePut 2013 5 1 0"), 0u);  // FIO 5: counter 1
  EXPECT_EQ(Count(log, "ePut 2002 1 0 0"), 1u);  // the disabled DAC
  EXPECT_EQ(Count(log, "ePut 2002 0 1 0"), 1u);
  d.SimStop();
  log = Fake->Log();
  // The stop ends by switching counter 1 off and setting the number of timers back to 0, undoing
  // what the start enabled.
  EXPECT_EQ(Lines(log.end() - 2, log.end()), (Lines{"ePut 2008 1 0 0", "ePut 1000 1000 0 0"}));
  // The driver has been stopped already; dropping it keeps TearDown from stopping it again.
  Driver.reset();
}

TEST_F(LabJackFlex, TimerAndCounterLinesFollowThePinOffset) {
  struct TCase {
    int Offset, Timers;
    bool C0;
    int ClockBase;
    std::vector<int> Reserved;  // lines 0..15
    bool C0After;
  } cases[] = {{15, 2, false, 2, {15}, false}, {4, 0, true, 3, {}, false}, {6, 1, true, 0, {6, 7}, true}};
  for (const auto& c : cases) {
    auto& d = Make<TLabJack_U3>();
    d.PinOffset = c.Offset;
    d.Timers = c.Timers;
    d.Counter0 = c.C0;
    d.ClockBase = c.ClockBase;
    d.SimStart();
    // The start itself clears the setting in the driver when the clock base rules the counter out,
    // so the field is read after SimStart.
    EXPECT_EQ(d.Counter0, c.C0After);
    EXPECT_EQ(Count(Fake->Log(), "AddRequest 2008 0 1 0"), c.C0After ? 1u : 0u);
    for (int line = 0; line < 16; ++line) {
      const bool want = std::find(c.Reserved.begin(), c.Reserved.end(), line) != c.Reserved.end();
      EXPECT_EQ(Pin(line < 8 ? 'F' : 'E', line % 8).Extra[labjack::kReservedField] != 0, want) << line;
    }
    if (c.Timers == 2) {
      EXPECT_EQ(d.TimerPin(1), 16);
    }
  }
}

TEST_F(LabJackFlex, U3QuadratureResetAndBuzzerGoOutOnce) {
  auto& d = Make<TLabJack_U3>();
  d.Timers = 1;
  // In mode 8 the reset input also concerns the timer: its falling edge sends the counter reset
  // and a 0 to the timer, both in one cycle and not again in the next.
  d.Modes[0] = 8;
  d.Counter0 = true;
  Tc(TLabJack_UE9CounterTimerPort::RST0).SetLogic(true);
  TPin& buzzer = Pin('B', 0);
  // The value 5 is sent as "300 0 0 0", whereas 0 goes out as 50. Either request is made once,
  // when the value changes.
  buzzer.SetValue(5);
  d.SimStart();
  Lines log = Cycle();
  EXPECT_EQ(Count(log, "AddRequest 300 0 0 0"), 1u);
  EXPECT_EQ(Count(Cycle(), "AddRequest 300 0 0 0"), 0u);
  Tc(TLabJack_UE9CounterTimerPort::RST0).SetLogic(false);
  buzzer.SetValue(0);
  log = Cycle();
  EXPECT_EQ(Count(log, "AddRequest 2012 0 1 0"), 1u);
  EXPECT_EQ(Count(log, "AddRequest 2006 0 0 0"), 1u);
  EXPECT_EQ(Count(log, "AddRequest 300 1 50 0"), 1u);
  log = Cycle();
  EXPECT_EQ(Count(log, "AddRequest 2012 0 1 0") + Count(log, "AddRequest 2006 0 0 0"), 0u);
  EXPECT_EQ(Count(log, "AddRequest 300 1 50 0"), 0u);
}

TEST_F(LabJackFlex, BuzzerValueIsRoundedHalfToEvenBeforeItIsScaled) {
  auto& d = Make<TLabJack_U3>();
  TPin& buzzer = Pin('B', 0);
  d.SimStart();
  // The value is rounded first and multiplied by 10 afterwards: 2.5 becomes 2 and is sent as 20,
  // 3.5 becomes 4 and is sent as 40. A rounded 0 is sent as 50. Huge values are held at a million
  // either way. Neighbouring cases differ in their request, so none is held back as unchanged.
  const struct {
    Extended Value;
    const char* Request;
  } cases[] = {{7, "AddRequest 300 1 70 0"},          {2.5L, "AddRequest 300 1 20 0"},
               {3.5L, "AddRequest 300 1 40 0"},       {0.5L, "AddRequest 300 1 50 0"},
               {4.5L, "AddRequest 300 1 40 0"},       {5, "AddRequest 300 0 0 0"},
               {1e300L, "AddRequest 300 1 1e+07 0"},  {-1e300L, "AddRequest 300 1 -1e+07 0"},
               {1e6L, "AddRequest 300 1 1e+07 0"}};
  for (const auto& c : cases) {
    buzzer.SetValue(c.Value);
    EXPECT_EQ(Count(Cycle(), c.Request), 1u) << static_cast<double>(c.Value);
  }
}

TEST_F(LabJackFlex, BuzzerValueWithoutAnIntegerSendsNoToneAndTheRestOfTheCycleGoesOn) {
  Make<TLabJack_U3>();
  TPin& buzzer = Pin('B', 0);
  Driver->SimStart();
  int tone = 0;
  for (const Extended bad : kValuesWithoutInteger) {
    SCOPED_TRACE(static_cast<double>(bad));
    buzzer.SetValue(bad);
    const Lines log = Cycle();
    // Any request of kind 300 would be wrong here, so just the start of the line is compared. The
    // single GoOne shows that the bad value did not end the cycle early.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("AddRequest 300 "); }), 0);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("GoOne"); }), 1);
    // Another number sounds at once.
    buzzer.SetValue(++tone);
    EXPECT_EQ(Count(Cycle(), "AddRequest 300 1 " + std::to_string(tone * 10) + " 0"), 1u);
  }
}

TEST_F(LabJackFlex, TimerValuesEveryCycleOnTheU3OnlyOnChangeOnTheU6) {
  struct TCase {
    bool U6;
    std::size_t Second;
  } cases[] = {{false, 1}, {true, 0}};
  for (const auto& c : cases) {
    TLabJackFlexible& d = c.U6 ? static_cast<TLabJackFlexible&>(Make<TLabJack_U6>())
                               : static_cast<TLabJackFlexible&>(Make<TLabJack_U3>());
    d.Timers = 1;
    d.Modes[0] = 6;
    // The cast is needed for TimerValue, which gives the pin index of a timer's value on this
    // port.
    auto& port = static_cast<TLabJack_UE9CounterTimerPort&>(*d.Ports.front());
    port.Pins[static_cast<std::size_t>(port.TimerValue(0))]->SetValue(12);
    d.SimStart();
    EXPECT_EQ(Count(Cycle(), "AddRequest 2006 0 12 0"), 1u);
    // The value has not changed since the first cycle, so this second count tells the models
    // apart: the U3 sends it again and the U6 does not.
    EXPECT_EQ(Count(Cycle(), "AddRequest 2006 0 12 0"), c.Second);
  }
}

TEST_F(LabJackFlex, DisabledPinsReadZeroWithoutARequestAndOutputsOnlyOnChange) {
  auto& d = Make<TLabJack_U3>();
  Pin('F', 1).Extra[labjack::kDisabledField] = 1;
  // This line is an output that stays low at first, and the first cycle must not mention it. Once
  // set high it is sent a single time, unlike on the UE9, which repeats its outputs in every
  // cycle.
  Pin('F', 3).Extra[labjack::kFunctionField] = labjack::DigitalOut;
  d.SimStart();
  Pin('F', 1).SetValue(4);
  // The voltages belong to channels 0, 1 and 2, so FIO 2 reads 3. FIO 1 has a voltage too, but is
  // disabled and must read 0 instead of this or its earlier 4.
  const double volts[] = {1, 2, 3};
  Fake->Script("ain", volts, sizeof volts);
  Lines log = Cycle();
  EXPECT_EQ(Count(log, "AddRequest 10 1 0 0"), 0u);
  EXPECT_EQ(Pin('F', 1).GetValue(), 0.0L);
  EXPECT_EQ(Pin('F', 2).GetValue(), 3.0L);
  EXPECT_EQ(Count(log, "AddRequest 40 3 1 0") + Count(log, "AddRequest 40 3 0 0"), 0u);
  Pin('F', 3).SetLogic(true);
  EXPECT_EQ(Count(Cycle(), "AddRequest 40 3 1 0"), 1u);
  EXPECT_EQ(Count(Cycle(), "AddRequest 40 3 1 0"), 0u);
}

TEST_F(LabJackFlex, RecordsKeepTheSettingsInRange) {
  auto& d = Make<TLabJack_U6>();
  d.Address = "2";
  // Out of range on purpose: 9 timers become 4, offset 40 becomes 15, divisor 0 becomes 1 and mode
  // 99 becomes 13. Clock base 6 is valid on this model and has to be kept.
  d.Timers = 9;
  d.PinOffset = 40;
  d.ClockBase = 6;
  d.Divisor = 0;
  d.Modes = {1, 2, 3, 99, 10, 10};
  d.Counter0 = true;
  Pin('A', 3).Extra[labjack::kNegativeField] = 1;
  TLabJack_U6 back;
  CopyRecord(d, back);
  EXPECT_EQ(back.Address, "2");
  EXPECT_EQ(back.Timers, 4);
  EXPECT_EQ(back.PinOffset, 15);
  EXPECT_EQ(back.ClockBase, 6);
  EXPECT_EQ(back.Divisor, 1);
  // The U6 has four timers, so only the first four modes are compared.
  EXPECT_EQ((std::array<int, 4>{back.Modes[0], back.Modes[1], back.Modes[2], back.Modes[3]}),
            (std::array<int, 4>{1, 2, 3, 13}));
  EXPECT_TRUE(back.Counter0);
  EXPECT_EQ(back.PortLetter('A')->Pins[3]->Extra[labjack::kNegativeField], 1);
}

TEST_F(LabJackFlex, WithoutTheLibraryNeitherDialogNorCalls) {
  UnstageFakeVendor(FAKE_LABJACKUD);
  // SetUp has staged the library, so besides removing it the test also resets the bindings before
  // it creates a driver.
  ResetVendorBindings();
  TModalScript modal;
  TLabJack_U3 u3;
  TLabJack_U6 u6;
  for (TLabJackFlexible* d : {static_cast<TLabJackFlexible*>(&u3), static_cast<TLabJackFlexible*>(&u6)}) {
    EXPECT_EQ(RunSettings(*d), mrCancel);
    d->KonfigDlg.reset();
  }
  EXPECT_TRUE(modal.Shown.empty());
  EXPECT_EQ(Boxes(), (Lines{"LabJack U3", "LabJack U6"}));
  u3.SimStart();
  u3.MachEsJetzt();
  u3.SimStop();
  // One message for each refused dialog and a third from the start; the cycle and the stop add
  // none.
  EXPECT_EQ(Boxes().size(), 3u);
}

TEST_F(LabJackFlex, PinDialogsByClass) {
  // A flexible U3 line has two lists, the function and the negative line. An analog U6 input has
  // the negative list alone, a digital U6 line the direction alone, and a DAC no list at all. As a
  // digital output the flexible line locks its negative list and gets direction 1.
  struct TCase {
    bool U6;
    char Port;
    int Pin;
    std::size_t Combos;
    int Mode;  // index chosen in the first list (-1: none)
    bool NegativeEnabled;
    std::uint8_t Direction;
  } cases[] = {{false, 'F', 2, 2, labjack::DigitalOut, false, 1},
               {false, 'F', 2, 2, labjack::AnalogIn, true, 0},
               {true, 'A', 2, 1, -1, true, 0},
               {true, 'C', 1, 1, 1, true, 1},
               {false, 'D', 0, 0, -1, false, 1}};
  for (const auto& c : cases) {
    if (c.U6) Make<TLabJack_U6>();
    else Make<TLabJack_U3>();
    TPin& pin = Pin(c.Port, c.Pin);
    TPinEdit widget;
    TPinEditPanel edit(widget);
    bool negativeEnabled = false;
    TModalScript modal;
    modal.Then([&](QDialog& dialog) {
      const auto combos = dialog.findChildren<QComboBox*>();
      EXPECT_EQ(static_cast<std::size_t>(combos.size()), c.Combos);
      EXPECT_EQ(dialog.findChildren<QCheckBox*>().size(), 1);
      if (c.Mode >= 0 && !combos.empty()) combos[0]->setCurrentIndex(c.Mode);
      // Lets the dialog react to the chosen function before the state of the negative list is
      // read.
      QCoreApplication::processEvents();
      if (combos.size() == 2) {
        negativeEnabled = combos[1]->isEnabled();
        // Entry 17 is picked only where the list should be usable; in the other case the field is
        // expected to stay 0.
        if (c.NegativeEnabled) combos[1]->setCurrentIndex(17);
        if (c.Mode == labjack::AnalogIn) {
        }
      } else if (c.U6 && c.Port == 'A' && combos.size() == 1) {
        negativeEnabled = combos[0]->isEnabled();
        combos[0]->setCurrentIndex(1);
      }
      return mrOk;
    });
    TLabJackFlexible::ConfigurePin(edit, pin, c.U6);
    if (c.Combos == 2) {
      EXPECT_EQ(negativeEnabled, c.NegativeEnabled);
      EXPECT_EQ(pin.Extra[labjack::kFunctionField], c.Mode);
      EXPECT_EQ(pin.Extra[labjack::kNegativeField], c.NegativeEnabled ? 17 : 0);
    }
    if (c.U6 && c.Port == 'A') {
      EXPECT_EQ(pin.Extra[labjack::kNegativeField], 1);
    }
    EXPECT_EQ(pin.Direction, c.Direction) << c.Port << c.Pin;
  }
}

TEST_F(LabJackFlex, AFlexibleLineSwitchedToDigitalOutBecomesAComponentInputOnApply) {
  auto& d = Make<TLabJack_U3>();
  const int outputs = d.NumOutputs;
  TPinEdit widget;
  TPinEditPanel edit(widget);
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    if (!combos.empty()) combos[0]->setCurrentIndex(labjack::DigitalOut);
    return mrOk;
  });
  TLabJackFlexible::ConfigurePin(edit, Pin('F', 6), false);
  // As on the UE9, choosing the output in the pin dialog leaves the count of connections alone
  // until the settings are applied.
  EXPECT_EQ(d.NumOutputs, outputs);
  d.setKonfigData();
  EXPECT_EQ(d.NumOutputs, outputs + 1);
}

TEST_F(LabJackFlex, HardwareSettingsCarryNameAndAddress) {
  TTempDir dir;
  TIniFile ini(dir.Path() / "HARDWARE.INI");
  TLabJack_UE9 ue9;
  TLabJack_U3 u3;
  EXPECT_EQ(ue9.Address, "0");
  EXPECT_EQ(u3.Address, "1");
  ue9.Address = "192.168.1.5";
  ue9.WriteSettings(ini, "1.UE9");
  EXPECT_EQ(ini.ReadString("1.UE9", "Name", ""), "LabJack UE9");
  EXPECT_EQ(ini.ReadString("1.UE9", "ADDRESS", ""), "192.168.1.5");
  // The U3 reads a section that the UE9 wrote, which works because both keep the address under the
  // same key.
  u3.ReadSettings(ini, "1.UE9");
  EXPECT_EQ(u3.Address, "192.168.1.5");
  // A missing section does not leave the address as it was, nor does it bring back the U3's
  // initial "1": the address becomes "0".
  u3.ReadSettings(ini, "2.U3");  // no section: the default
  EXPECT_EQ(u3.Address, "0");
}

TEST_F(LabJackUE9Dialogs, ScreenshotWithTwoTimers) {
  TLabJack_UE9_Timer_Counter d;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    QCoreApplication::processEvents();
    const auto combos = dialog.findChildren<QComboBox*>();
    if (combos.size() == 7) combos[0]->setCurrentIndex(1), combos[2]->setCurrentIndex(8);
    const auto spins = dialog.findChildren<QSpinBox*>();
    if (spins.size() == 2) spins[0]->setValue(2);
    const auto checks = dialog.findChildren<QCheckBox*>();
    if (checks.size() == 2) checks[1]->setChecked(true);
    EXPECT_TRUE(SaveScreenshot(dialog, "labjack-ue9-timer-counter-dialog.png"));
    // Cancelled, so the choices made for the picture are not taken over by the driver.
    return mrCancel;
  });
  RunSettings(d);
}

TEST_F(LabJackFlex, ScreenshotOfAnAnalogInputPinOfTheU3) {
  Make<TLabJack_U3>();
  TPinEdit widget;
  TPinEditPanel edit(widget);
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    if (combos.size() == 2) combos[0]->setCurrentIndex(labjack::AnalogIn);
    // The function is processed first, so that the negative list is ready for use when entry 17 is
    // chosen for the picture.
    QCoreApplication::processEvents();
    if (combos.size() == 2) combos[1]->setCurrentIndex(17);
    EXPECT_TRUE(SaveScreenshot(dialog, "labjack-u3-flexible-pin-dialog.png"));
    return mrCancel;
  });
  TLabJackFlexible::ConfigurePin(edit, Pin('F', 2), false);
}

}  // namespace
