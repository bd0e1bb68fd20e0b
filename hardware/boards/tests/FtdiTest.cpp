// The FTDI D2XX family on the fake library: devices found by description and
// opened by location, the Super-4, Top16 and CSI 8 frames and settings, the
// Top16 boards shared by their components, the give-ups of lost answers, and
// the drivers inert without the library.
#include "FtdiFixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>

#include <algorithm>
#include <cstring>

#include "TestPaths.h"
#include "hardware/boards/IO_ELV_FTDI.h"
#include "hardware/boards/IO_FTDI_D2XX.h"
#include "hardware/boards/VendorLibraries.h"
#include "platform/Clock.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/TestModal.h"

namespace {

TEST_F(FtdiDriver, DevicesAreOfferedByDescriptionWithTheirPlaceInTheWholeList) {
  AddDevices("TCTEC USB RELAY");
  TSuper4Rel driver;
  std::vector<std::string> shown;
  EXPECT_EQ(driver.OfferedDevices(&shown), (std::vector<d2xx::Dword>{2, 3}));
  EXPECT_EQ(shown, (std::vector<std::string>{"Kein", "TCTEC USB RELAY #3", "TCTEC USB RELAY #4"}));
  struct TCase {
    std::uint16_t Device;
    int Index;
  } cases[] = {{0, -1}, {1, 2}, {2, 3}, {3, -1}, {255, -1}};
  for (const TCase& c : cases) {
    driver.BaseAddress = c.Device;
    EXPECT_EQ(driver.FindDevice(), c.Index) << c.Device;
  }
  // The first matching device is opened by its location.
  driver.BaseAddress = 1;
  driver.SimStart();
  EXPECT_EQ(Fake->Calls("FT_OpenEx"), (std::vector<std::string>{"FT_OpenEx 2"}));
  driver.SimStop();
  EXPECT_EQ(Fake->Calls("FT_Close"), (std::vector<std::string>{"FT_Close 2"}));
}

// A device number beyond the list is shown as such and stays until another is picked.
TEST_F(FtdiDriver, TheDialogListsTheDevicesAndShowsABeyondNumberAsSuch) {
  AddDevices("TCTEC TOP16DIO");
  TTop16 driver;
  driver.BaseAddress = 7;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    EXPECT_EQ(combos.size(), 2);
    if (combos.size() == 2) {
      EXPECT_EQ(combos[0]->count(), 4);
      EXPECT_EQ(combos[0]->currentIndex(), 3);
      EXPECT_EQ(combos[0]->itemText(1).toStdString(), "TCTEC TOP16DIO #3");
      EXPECT_EQ(combos[0]->itemText(3).toStdString(), "TCTEC TOP16DIO #7 (hier nicht vorhanden)");
      EXPECT_EQ(combos[1]->count(), TTop16::FunctionCount);
      combos[0]->setCurrentIndex(2);
      combos[1]->setCurrentIndex(4);
    }
    QCoreApplication::processEvents();
    return mrOk;
  });
  driver.KonfigDlg = driver.CreateKonfigDialog();
  driver.getKonfigData();
  EXPECT_EQ(driver.KonfigDlg->Caption(), "TCTEC TOP16DIO");
  ASSERT_EQ(driver.ExecuteKonfigDialog(), mrOk);
  driver.setKonfigData();
  EXPECT_EQ(driver.BaseAddress, 2);
  EXPECT_EQ(driver.Function, 4);
  EXPECT_EQ(driver.Ports[0]->Name, "COUNTER IN");
  EXPECT_EQ(driver.Ports[0]->Pins[1]->ShortName, "|RST1");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(FtdiDriver, AHugeReportedCountIsWalkedOnlyToTheListsBound) {
  struct TCase {
    std::uint32_t Reported;
    const char* Phantom;  // the description of every entry beyond the real list
    std::size_t Offered;
    std::uint64_t MostLookedAt;
  } cases[] = {
      {20'000'000, "", 2, d2xx::MaxListed},
      {0xFFFFFFFFu, "", 2, d2xx::MaxListed},
      // Matching devices stop the list at the dialog's 255.
      {20'000'000, "TCTEC USB RELAY", 255, 255 + 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Reported);
    Fake->Reset();
    AddDevices("TCTEC USB RELAY");
    Fake->Script("reported", static_cast<std::int32_t>(c.Reported));
    Fake->Script("phantom", c.Phantom, static_cast<int>(std::strlen(c.Phantom)));
    TSuper4Rel driver;
    std::vector<std::string> shown;
    EXPECT_EQ(driver.OfferedDevices(&shown).size(), c.Offered);
    EXPECT_EQ(shown.size(), c.Offered + 1);
    std::uint64_t lookedAt = 0;
    ASSERT_TRUE(Fake->Script("indexcalls", &lookedAt, sizeof lookedAt));
    EXPECT_LE(lookedAt, c.MostLookedAt);
    // The start finds its device through the same list.
    driver.BaseAddress = 2;
    EXPECT_EQ(driver.FindDevice(), 3);
  }
}

TEST_F(FtdiDriver, AFailingCountShowsItsErrorBox) {
  struct TCase {
    std::int32_t Status;
    const char* Text;
  } cases[] = {{2, "GetFTDeviceCount - Device not found..."},
               {9, "GetFTDeviceCount Device not opened for write..."},
               {17, "GetFTDeviceCount - Other error ..."},
               {18, "GetFTDeviceCount"}};
  TSuper4Rel driver;
  for (const TCase& c : cases) {
    Dialogs.Requests.clear();
    Fake->Script("countstatus", c.Status);
    EXPECT_TRUE(driver.OfferedDevices().empty());
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_EQ(Dialogs.Requests[0].Text, c.Text);
  }
}

// The frames of the test data, each from a freshly started driver on the
// device list's board of its kind; every cycle is long enough for the start
// interval and for a lost answer to be given up.
TEST_F(FtdiDriver, FramesOfEachDriver) {
  AddDevice("TCTEC USB RELAY|R|0x1");
  AddDevice("TCTEC TOP16DIO|T|0x2");
  AddDevice("ELV CSI 8|C|0x3");
  auto super4 = [] { return std::unique_ptr<TFTDIDevice>(std::make_unique<TSuper4Rel>()); };
  auto csi8 = [] { return std::unique_ptr<TFTDIDevice>(std::make_unique<TELV_CSI8>()); };
  auto top16 = [](int function, int channel) {
    return [=] {
      auto d = std::make_unique<TTop16>();
      d->Function = function;
      d->Channel = channel;
      d->RebuildPort();
      return std::unique_ptr<TFTDIDevice>(std::move(d));
    };
  };
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TFTDIDevice>()> Make;
    int Port, Pin;
    Extended Value;
    int Cycles;
    std::vector<std::string> Expected;  // the FT_Write and FT_SetBitMode lines
  };
  const TCase cases[] = {
      {"Super-4 all off", super4, 0, 0, 0, 1, {"FT_SetBitMode 0 FF 1", "FT_Write 0 FF"}},
      {"Super-4 relay 1", super4, 0, 0, 5, 1, {"FT_SetBitMode 0 FF 1", "FT_Write 0 FE"}},
      {"Top16 DOUT 3 high", top16(1, 3), 0, 0, 5, 1, {"FT_Write 1 23 30 34 30 34 0D"}},
      {"Top16 DOUT 3 low, unchanged", top16(1, 3), 0, 0, 0, 1, {}},
      {"Top16 AIN gain 0 channel 2", top16(2, 2), 0, 1, 0, 1, {"FT_Write 1 23 5A 32 0D"}},
      {"Top16 AIN gain 9 counts as 6", top16(2, 1), 0, 1, 9, 1, {"FT_Write 1 23 54 31 0D"}},
      {"Top16 count channel 1", top16(4, 1), 0, 1, 0, 1, {"FT_Write 1 23 49 31 0D"}},
      {"Top16 DIN", top16(0, 5), 0, 0, 0, 1, {"FT_Write 1 23 30 30 30 30 0D"}},
      {"Top16 PWM 0x2A channel 4", top16(3, 4), 0, 0, 42, 1, {"FT_Write 1 23 50 34 32 41 0D"}},
      {"Top16 PWM -1e300 is 0", top16(3, 4), 0, 0, -1e300L, 1, {"FT_Write 1 23 50 34 30 30 0D"}},
      {"Top16 AIN gain 1e300 counts as 6", top16(2, 2), 0, 1, 1e300L, 1, {"FT_Write 1 23 54 32 0D"}},
      // Values without a number send nothing.
      {"Top16 PWM NaN", top16(3, 4), 0, 0, kValuesWithoutInteger[0], 1, {}},
      {"Top16 PWM infinity", top16(3, 4), 0, 0, kValuesWithoutInteger[1], 1, {}},
      {"Top16 PWM minus infinity", top16(3, 4), 0, 0, kValuesWithoutInteger[2], 1, {}},
      {"Top16 AIN gain NaN", top16(2, 2), 0, 1, kValuesWithoutInteger[0], 1, {}},
      {"Top16 AIN gain infinity", top16(2, 2), 0, 1, kValuesWithoutInteger[1], 1, {}},
      {"CSI 8 output 0x10 after the input request",
       csi8,
       0,
       4,
       5,
       3,
       {"FT_Write 2 01", "FT_Write 2 44", "FT_Write 2 45", "FT_Write 2 04", "FT_Write 2 01", "FT_Write 2 41",
        "FT_Write 2 10", "FT_Write 2 20", "FT_Write 2 50", "FT_Write 2 04"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetTop16Boards();
    auto driver = c.Make();
    driver->BaseAddress = 1;
    driver->Ports[c.Port]->Pins[c.Pin]->SetValue(c.Value);
    driver->SimStart();
    ASSERT_TRUE(driver->Running);
    ClearLog();
    Clock->SetNsPerCycle(1'100'000'000);
    for (int k = 0; k < c.Cycles; ++k) Cycle(*driver);
    Clock->SetNsPerCycle(20'000'000);
    std::vector<std::string> got;
    for (const std::string& line : NewCalls("FT_"))
      if (line.rfind("FT_Write", 0) == 0 || line.rfind("FT_SetBitMode", 0) == 0) got.push_back(line);
    EXPECT_EQ(got, c.Expected);
    driver->SimStop();
  }
}

TEST_F(FtdiDriver, EachDriverSetsItsLineUpAtStart) {
  AddDevice("TCTEC USB RELAY|R|0x1");
  AddDevice("TCTEC TOP16DIO|T|0x2");
  AddDevice("ELV CSI 8|C|0x3");
  struct TCase {
    std::function<std::unique_ptr<TFTDIDevice>()> Make;
    std::vector<std::string> Calls;
  } cases[] = {
      {[] { return std::unique_ptr<TFTDIDevice>(std::make_unique<TSuper4Rel>()); },
       {"FT_OpenEx 0", "FT_ResetDevice 0"}},
      {[] { return std::unique_ptr<TFTDIDevice>(std::make_unique<TTop16>()); },
       {"FT_OpenEx 1", "FT_ResetDevice 1", "FT_SetFlowControl 1 0 00 00", "FT_SetDataCharacteristics 1 8 0 0",
        "FT_SetTimeouts 1 150 150", "FT_SetBaudRate 1 115200", "FT_Purge 1 3"}},
      {[] { return std::unique_ptr<TFTDIDevice>(std::make_unique<TELV_CSI8>()); },
       {"FT_OpenEx 2", "FT_ResetDevice 2", "FT_SetTimeouts 2 100 100", "FT_SetBaudRate 2 38400",
        "FT_SetDataCharacteristics 2 8 2 1", "FT_Purge 2 2", "FT_Purge 2 1"}},
  };
  for (const TCase& c : cases) {
    auto driver = c.Make();
    driver->BaseAddress = 1;
    ClearLog();
    driver->SimStart();
    EXPECT_EQ(NewCalls("FT_"), c.Calls) << driver->Name;
    ClearLog();
    driver->SimStop();
    EXPECT_EQ(NewCalls("FT_").size(), 2u) << driver->Name;  // reset and close
    EXPECT_FALSE(driver->Running);
  }
}

TEST_F(FtdiDriver, SuperFourWaitsASecondAfterStartThenFiveMilliseconds) {
  AddDevice("TCTEC USB RELAY|R|0x1");
  TSuper4Rel driver;
  driver.BaseAddress = 1;
  driver.SimStart();
  Clock->SetNsPerCycle(100'000'000);
  for (int k = 0; k < 10; ++k) Cycle(driver);  // 1000 ms: not yet more
  EXPECT_TRUE(Writes().empty());
  Cycle(driver);
  EXPECT_EQ(Writes().size(), 1u);
  Clock->SetNsPerCycle(1'000'000);
  driver.Ports[0]->Pins[1]->SetLogic(true);
  for (int k = 0; k < 5; ++k) Cycle(driver);
  EXPECT_EQ(Writes().size(), 1u);
  Cycle(driver);
  EXPECT_EQ(Writes().back(), "FT_Write 0 FD");
  driver.SimStop();
}

// Five components of one board: one opening, one outstanding request at a
// time, every component in turn, and the handle closed by the last to stop.
TEST_F(FtdiDriver, TopSixteenComponentsOfOneBoardShareItAndTakeTurns) {
  AddDevice("TCTEC TOP16DIO|T|0x2");
  Fake->Script("reply", Bytes{'#', '0', '1', '0', '1', '\r'});
  Fake->Script("replyafter", '\r');
  std::vector<std::unique_ptr<TTop16>> parts;
  for (int k = 0; k < 5; ++k) {
    parts.push_back(std::make_unique<TTop16>());
    parts.back()->Function = k == 3 ? 2 : 0;  // one analog input among digital ones
    parts.back()->Channel = k + 1;
    parts.back()->RebuildPort();
    parts.back()->BaseAddress = 1;
    parts.back()->SimStart();
  }
  EXPECT_EQ(Fake->Calls("FT_OpenEx").size(), 1u);
  EXPECT_EQ(Top16BoardUsers(1), 5);
  Clock->SetNsPerCycle(250'000'000);
  ClearLog();
  std::vector<int> senders;
  int outstanding = 0;
  for (int cycle = 0; cycle < 20; ++cycle) {
    Clock->AdvanceCycle();
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const std::size_t before = NewCalls("FT_Write").size();
      parts[k]->MachEsJetzt();
      if (NewCalls("FT_Write").size() > before) {
        senders.push_back(static_cast<int>(k));
        ++outstanding;
      }
      // A request goes out only once the one before it was answered (the
      // sender's next turn reads it, and the next component sends in the same cycle).
      EXPECT_LE(outstanding, 1);
      if (!senders.empty() && static_cast<int>(k) == senders.back() && NewCalls("FT_Write").size() == before)
        outstanding = 0;
    }
  }
  // Each component in turn: one reads its answer and the next one sends, in
  // the same cycle unless the reader was the last of the cycle.
  EXPECT_EQ(senders.size(), 17u);
  for (std::size_t i = 0; i < senders.size(); ++i) EXPECT_EQ(senders[i], static_cast<int>(i % 5));
  EXPECT_EQ(parts[0]->Ports[0]->Pins[0]->GetValue(), 5.0L);  // 0x01: channel 1 high
  EXPECT_EQ(parts[1]->Ports[0]->Pins[0]->GetValue(), 0.0L);
  EXPECT_EQ(parts[3]->Ports[0]->Pins[0]->GetValue(), 0x101);  // the analog value
  ClearLog();
  // One removed while running gives its share back as a stop would.
  parts[2].reset();
  EXPECT_EQ(Top16BoardUsers(1), 4);
  parts.erase(parts.begin() + 2);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    parts[k]->SimStop();
    EXPECT_EQ(NewCalls("FT_Close").size(), k + 1 == parts.size() ? 1u : 0u) << k;
  }
  EXPECT_EQ(NewCalls("FT_ResetDevice").size(), 1u);
  EXPECT_EQ(Top16BoardUsers(1), 0);
}

TEST_F(FtdiDriver, TopSixteenAnswers) {
  AddDevice("TCTEC TOP16DIO|T|0x2");
  TTop16 driver;
  driver.BaseAddress = 1;
  // One request and its answer per two cycles of 20 ms.
  auto exchange = [&](const std::string& answer) {
    Cycle(driver);
    Answer(0, answer);
    Cycle(driver);
  };
  auto start = [&](int function, int channel) {
    driver.SimStop();
    driver.Function = function;
    driver.Channel = channel;
    driver.RebuildPort();
    driver.SimStart();
    Clock->Advance(300'000'000);
  };
  auto pin = [&](int i) -> TPin& { return *driver.Ports[0]->Pins[static_cast<std::size_t>(i)]; };

  // Counter: totals add up; a falling RESET zeroes the total at the next answer, discarding its increment.
  start(4, 2);
  exchange("#0010\r");
  exchange("#0005\r");
  EXPECT_EQ(pin(0).GetValue(), 0x15);
  pin(1).SetLogic(true);
  exchange("#0007\r");
  EXPECT_EQ(pin(0).GetValue(), 0x1C);
  pin(1).SetLogic(false);
  exchange("#0100\r");
  EXPECT_EQ(pin(0).GetValue(), 0);
  exchange("#0003\r");
  EXPECT_EQ(pin(0).GetValue(), 3);

  // Answers of the wrong length, or not hex where the number stands, are dropped.
  for (const char* bad : {"#00FF", "#0", "#0X0F\r"}) {
    exchange(bad);
    Fake->Script("answer", Bytes{0});  // nothing
    Cycle(driver);
    Cycle(driver);
    EXPECT_EQ(pin(0).GetValue(), 3) << bad;
  }

  // PWM: the remembered value stays one above until acknowledged; then "#P" alone.
  start(3, 1);
  pin(0).SetValue(0x20);
  ClearLog();
  Cycle(driver);
  Cycle(driver);  // no acknowledgement
  Cycle(driver);
  EXPECT_EQ(NewCalls("FT_Write"),
            (std::vector<std::string>{"FT_Write 0 23 50 31 32 30 0D", "FT_Write 0 23 50 31 32 30 0D"}));
  Answer(0, "#P\r\n");
  Cycle(driver);  // acknowledged
  ClearLog();
  Cycle(driver);
  EXPECT_EQ(NewCalls("FT_Write"), (std::vector<std::string>{"FT_Write 0 23 50 0D"}));

  // Digital output: sent on change only, high as "#" mask mask, low as "#00" mask;
  // the answer's bit of the channel shows on the pin.
  start(1, 3);
  ClearLog();
  pin(0).SetLogic(true);
  exchange("#0400\r");
  Cycle(driver);  // unchanged: nothing
  pin(0).SetLogic(false);
  exchange("#0000\r");
  EXPECT_EQ(NewCalls("FT_Write"),
            (std::vector<std::string>{"FT_Write 0 23 30 34 30 34 0D", "FT_Write 0 23 30 30 30 34 0D"}));
  EXPECT_EQ(pin(0).GetValue(), 0.0L);

  // Digital input: the channel's bit of the hex byte.
  start(0, 4);
  exchange("#0800\r");
  EXPECT_EQ(pin(0).GetValue(), 5.0L);
  exchange("#F700\r");
  EXPECT_EQ(pin(0).GetValue(), 0.0L);
  driver.SimStop();
}

TEST_F(FtdiDriver, CsiEightInputAnswersAreUnescaped) {
  AddDevice("ELV CSI 8|C|0x3");
  struct TCase {
    Bytes Answer;
    std::uint16_t Inputs;
  } cases[] = {{{0x10, 0x14, 0x04}, 0x04}, {{0x10, 0x11, 0x04}, 0x01}, {{0x10, 0x20, 0x04}, 0x10},
               {{0xA5, 0x04}, 0xA5},       {{0x10, 0x33, 0x04}, 0x10}, {{0x04}, 0x04}};
  for (const TCase& c : cases) {
    TELV_CSI8 driver;
    driver.BaseAddress = 1;
    driver.SimStart();
    Cycle(driver);  // the input request
    Bytes answer{0};
    answer.insert(answer.end(), c.Answer.begin(), c.Answer.end());
    Fake->Script("answer", answer);
    for (std::size_t k = 0; k < c.Answer.size(); ++k) Cycle(driver);  // one byte a cycle
    EXPECT_EQ(driver.Ports[1]->GetPortWord(), c.Inputs) << int(c.Answer[0]);
    // The output phase follows; its acknowledgement ends the wait, and the inputs are asked again.
    ClearLog();
    Cycle(driver);
    EXPECT_EQ(NewCalls("FT_Write").size(), 5u);
    Answer(0, "\x04");
    Cycle(driver);
    Cycle(driver);
    EXPECT_EQ(NewCalls("FT_Write").size(), 9u);
    driver.SimStop();
  }
}

// An answer awaited since a tick is kept up to 1000 ms and then given up; the
// next phase, port, channel or component goes out. A tick found below the
// start (the counter wrapped) restarts the wait. The fake stays silent.
TEST_F(FtdiDriver, LostAnswersAreGivenUpAfterASecond) {
  struct TCase {
    const char* Name;
    std::uint32_t StartTick;
    int WaitMs;
    bool GoesOn;
  } cases[] = {{"kept at 999 ms", 5000, 999, false},
               {"given up after 1000 ms", 5000, 1001, true},
               {"a wrapped tick restarts the wait", 0xFFFFFE00u, 1001, false}};
  // Each kind: starts its driver(s), sends the request whose answer never
  // comes, lets `wait` ms pass since it was sent, and answers whether the
  // next phase, port, channel or component went out.
  struct TKind {
    const char* Description;
    std::function<bool(TVirtualClock&, int)> Run;
  };
  const auto since = [](TVirtualClock& clock, std::int64_t sentNs, int wait) {
    clock.Advance(sentNs + std::int64_t{wait} * 1'000'000 - clock.ElapsedNs());
  };
  const TKind kinds[] = {
      {"ELV CSI 8",
       [&](TVirtualClock& clock, int wait) {
         TELV_CSI8 driver;
         driver.BaseAddress = 1;
         driver.SimStart();
         clock.Advance(20'000'000);
         const std::int64_t sent = clock.ElapsedNs();
         driver.MachEsJetzt();  // the input request
         ClearLog();
         since(clock, sent, wait);
         driver.MachEsJetzt();
         clock.Advance(11'000'000);
         driver.MachEsJetzt();
         driver.SimStop();
         return !NewCalls("FT_Write 0 41").empty();  // the output phase's frame
       }},
      {"TCTEC TOP16DIO",
       [&](TVirtualClock& clock, int wait) {
         TTop16 first, second;
         for (TTop16* d : {&first, &second}) {
           d->BaseAddress = 1;
           d->SimStart();
         }
         Fake->Script("readstatus", 4);  // the pending component's reads fail
         clock.Advance(300'000'000);
         const std::int64_t sent = clock.ElapsedNs();
         first.MachEsJetzt();
         second.MachEsJetzt();
         ClearLog();
         since(clock, sent, wait);
         first.MachEsJetzt();
         second.MachEsJetzt();
         first.SimStop();
         second.SimStop();
         return !NewCalls("FT_Write").empty();  // the other component's request
       }},
      {"ELV USB-I/O-Interface",
       [&](TVirtualClock& clock, int wait) {
         TUIO88 driver;
         driver.BaseAddress = 1;
         driver.SimStart();
         driver.MachEsJetzt();  // the output port
         const std::int64_t sent = clock.ElapsedNs();
         driver.MachEsJetzt();  // the input port's request
         driver.MachEsJetzt();  // the output port
         ClearLog();
         since(clock, sent, wait);
         driver.MachEsJetzt();  // the input port: still waiting, or given up
         driver.MachEsJetzt();
         driver.MachEsJetzt();  // asks again only once it gave up
         driver.SimStop();
         return !NewCalls("FT_Write 0 02 49 03").empty();
       }},
      {"ELV USB-AD-Wandler",
       [&](TVirtualClock& clock, int wait) {
         TUAD8 driver;
         driver.BaseAddress = 1;
         driver.SimStart();
         const std::int64_t sent = clock.ElapsedNs();
         driver.MachEsJetzt();  // channel 1's request
         ClearLog();
         since(clock, sent, wait);
         driver.MachEsJetzt();
         driver.MachEsJetzt();
         driver.SimStop();
         return !NewCalls("FT_Write 0 02 32 03").empty();  // channel 2's request
       }},
  };
  for (const TKind& kind : kinds) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(kind.Description) + ": " + c.Name);
      TVirtualClockScope clock{1'000'000, TVirtualClockStart{0, c.StartTick}};
      Fake->Reset();
      ResetTop16Boards();
      AddDevice(std::string(kind.Description) + "|S|0x9");
      EXPECT_EQ(kind.Run(*clock, c.WaitMs), c.GoesOn);
    }
  }
}

}  // namespace

namespace {

class FtdiWithoutLibrary : public VendorDriverTest {};

TEST_F(FtdiWithoutLibrary, DriversShowTheDriverMessageAndStayInert) {
  UnstageFakeVendor(FAKE_FTD2XX);
  TVirtualClockScope clock;
  std::vector<std::unique_ptr<TFTDIDevice>> drivers;
  drivers.push_back(std::make_unique<TSuper4Rel>());
  drivers.push_back(std::make_unique<TTop16>());
  drivers.push_back(std::make_unique<TELV_CSI8>());
  for (auto& d : drivers) {
    Dialogs.Requests.clear();
    d->BaseAddress = 1;
    TModalScript modal;  // the dialog is shown all the same, and cancelled
    d->KonfigDlg = d->CreateKonfigDialog();
    d->getKonfigData();
    d->ExecuteKonfigDialog();
    d->KonfigDlg.reset();
    d->SimStart();
    EXPECT_FALSE(d->Running);
    clock->Advance(2'000'000'000);
    d->MachEsJetzt();
    d->SimStop();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{d->Name, d->Name})) << d->Name;
  }
}

TEST_F(FtdiDriver, ScreenshotOfTheDialogWithItsDevices) {
  AddDevices("TCTEC TOP16DIO");
  TTop16 driver;
  TModalScript modal;
  modal.Then([](QDialog& dialog) {
    const auto combos = dialog.findChildren<QComboBox*>();
    if (combos.size() == 2) combos[0]->setCurrentIndex(2), combos[1]->setCurrentIndex(4);
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(dialog, "top16-dialog.png"));
    return mrCancel;
  });
  driver.KonfigDlg = driver.CreateKonfigDialog();
  driver.getKonfigData();
  driver.ExecuteKonfigDialog();
}

}  // namespace
