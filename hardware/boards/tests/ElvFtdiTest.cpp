// The ELV modules on the FTDI library's fake: the UIO88 found by description
// and opened by its preferred serial number (on its own library or on the
// FTDI library alone), its frames and the answers it accepts; the UAD 8's
// channel cycle and answers; the UDA 7's frames, sent on change.
#include "FtdiFixtures.h"

#include <QComboBox>
#include <QDialog>

#include <limits>

#include "KonfigDialog.h"
#include "hardware/boards/DLL_ELV_UAD8.h"
#include "hardware/boards/IO_ELV_FTDI.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/platform/TestModal.h"

namespace {

class ElvFtdiDriver : public FtdiDriver {
 protected:
  // The two UIO88s sit at indexes 2 and 3 of the whole device list, behind devices of other kinds,
  // so a driver that mixed up its own numbering with the library's would open the wrong one.
  void AddUio88s() {
    AddDevice("USB Serial|A1|0x11");
    AddDevice("Other Board|A2|0x12");
    AddDevice("ELV USB-I/O-Interface|S1|0x21");
    AddDevice("ELV USB-I/O-Interface|S2|0x22");
  }
  std::vector<std::string> SetupCalls() {
    std::vector<std::string> out;
    // rfind with position 0 is a prefix test. FT_Open matches FT_OpenEx as well, so both ways of
    // opening are kept in the order they were called.
    for (const std::string& line : NewCalls("FT_"))
      if (line.rfind("FT_Set", 0) == 0 || line.rfind("FT_Open", 0) == 0) out.push_back(line);
    return out;
  }
};

TEST_F(ElvFtdiDriver, UioEightyEightOpensByPreferredSerialElseByItsDeviceNumber) {
  AddUio88s();
  struct TCase {
    const char* Preferred;
    // Counts from 1 among the UIO88s alone: number 1 is S1, at index 2 of the whole list.
    std::uint16_t Device;
    std::vector<std::string> Opens;
    // Opening by number stores the serial number of the device found. With "XX" and number 1, the
    // serial fails, index 2 opens and the preference becomes S1; if that fails too, the old
    // preference stays.
    const char* PreferredAfter;
  } cases[] = {
      {"S2", 1, {"FT_OpenEx 3"}, "S2"},
      {"XX", 1, {"FT_OpenEx serial \"XX\"", "FT_OpenEx 2"}, "S1"},
      {"", 2, {"FT_OpenEx serial \"\"", "FT_OpenEx 3"}, "S2"},
      {"XX", 3, {"FT_OpenEx serial \"XX\""}, "XX"},  // beyond the list: nothing else to try
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Preferred);
    TUIO88 driver;
    driver.PreferredSerialNo = c.Preferred;
    driver.BaseAddress = c.Device;
    ClearLog();
    driver.SimStart();
    EXPECT_EQ(driver.SerialNumbers(), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(NewCalls("FT_OpenEx"), c.Opens);
    EXPECT_EQ(driver.PreferredSerialNo, c.PreferredAfter);
    driver.SimStop();
  }
  TUIO88 driver;
  driver.PreferredSerialNo = "S1";
  driver.BaseAddress = 1;
  ClearLog();
  driver.SimStart();
  // The first number of each call after the open is the handle, here the device's index 2. The
  // line is set to 9600 baud, 8 data bits, one stop bit and even parity, with flow control off.
  EXPECT_EQ(SetupCalls(),
            (std::vector<std::string>{"FT_OpenEx 2", "FT_SetBaudRate 2 9600", "FT_SetDataCharacteristics 2 8 0 2",
                                      "FT_SetFlowControl 2 0 11 13", "FT_SetChars 2 0 0 0 0", "FT_SetTimeouts 2 1 0"}));
  driver.SimStop();
}

TEST_F(ElvFtdiDriver, UioEightyEightRunsOnItsOwnLibraryOrTheFtdiLibrary) {
  struct TCase {
    bool OwnLibrary;
    const char* File;
  } cases[] = {{true, "libuio88.so"}, {false, "libftd2xx.so"}};
  for (const TCase& c : cases) {
    // The binding is dropped for each case, so the library is looked up again after staging has
    // changed.
    ResetVendorBindings();
    if (c.OwnLibrary) StageFakeVendor(FAKE_UIO88);
    else UnstageFakeVendor(FAKE_UIO88);
    TUIO88 driver;
    driver.SearchDevices();
    // Asserted, not just expected, because the path lookup and the fake below need a loaded
    // module.
    ASSERT_NE(UIO88Binding().Module(), nullptr);
    const std::string path = DynLibPath(UIO88Binding().Module());
    // Compares the file name after the last slash. With no slash, npos + 1 wraps to 0 and the
    // whole path is taken.
    EXPECT_EQ(path.substr(path.rfind('/') + 1), c.File);
    // Attaches to whichever module was bound, so device and call log belong to the library under
    // test.
    TFakeVendor fake(UIO88Binding().Module());
    fake.Reset();
    const std::string device = "ELV USB-I/O-Interface|S1|0x21";
    fake.Script("device", device.data(), static_cast<int>(device.size()));
    driver.BaseAddress = 1;
    driver.SimStart();
    driver.SetPinValue(0, 5);
    driver.MachEsJetzt();
    // Pin 0 gives output byte 0x01, which goes out unstuffed; the pin's value 5 counts merely as
    // high.
    EXPECT_EQ(fake.Calls("FT_Write"), (std::vector<std::string>{"FT_Write 0 02 6F 01 03"}));
    driver.SimStop();
  }
  // Leaves the driver's own library unstaged for whatever runs next, whichever case came last.
  UnstageFakeVendor(FAKE_UIO88);
}

TEST_F(ElvFtdiDriver, UioEightyEightExchangesOnePortPerCycle) {
  AddDevice("ELV USB-I/O-Interface|S1|0x21");
  TUIO88 driver;
  driver.BaseAddress = 1;
  driver.SimStart();
  ClearLog();
  // Output byte 0x05 goes out stuffed; each port's step waits 10 ms, keeping the circuit stepping.
  driver.SetPinValue(0, 5);
  // Pins 0 and 2 make 0x05, a value that must be stuffed: it goes out as 0x05 followed by 0x05 +
  // 0x10 = 0x15.
  driver.SetPinValue(2, 5);
  std::int64_t before = Clock->ElapsedNs();
  driver.MachEsJetzt();
  EXPECT_GE(Clock->ElapsedNs() - before, 10'000'000);
  EXPECT_EQ(NewCalls("FT_Write"), (std::vector<std::string>{"FT_Write 0 02 6F 05 15 03"}));
  before = Clock->ElapsedNs();
  driver.MachEsJetzt();
  EXPECT_GE(Clock->ElapsedNs() - before, 10'000'000);
  EXPECT_EQ(NewCalls("FT_Write").back(), "FT_Write 0 02 49 03");
  // Purge mask 1 clears the receive buffer, so old bytes cannot be taken for the answer to this
  // request.
  EXPECT_EQ(NewCalls("FT_Purge").back(), "FT_Purge 0 1");
  // The answer, a byte per input turn: 0x05 0x13 stands for 3. An answer
  // without STX, 'I' and ETX in their places is dropped and the wait goes on.
  struct TCase {
    std::string Answer;
    // The port's word once the answer is read. Rejected answers leave the 3 of the first case
    // standing, while the stuffed pair 0x05 0x77 is accepted and reads as 0.
    std::uint16_t Inputs;
    bool Accepted;  // a new request follows
  } cases[] = {{std::string("\x02\x49\x05\x13\x03", 5), 0x03, true},
               {std::string("\x49\x02\x07\x03", 4), 0x03, false},
               {std::string("\x02\x4A\x07\x03", 4), 0x03, false},
               {std::string("\x02\x49\xA0\x03", 4), 0xA0, true},
               {std::string("\x02\x49\x05\x77\x03", 5), 0x00, true}};
  // False at first, since the request for the first answer already went out above.
  bool requestDue = false;
  for (const TCase& c : cases) {
    // The request must come before the answer is queued, because its purge would throw the answer
    // away. Two cycles are needed, as output and input port take turns.
    if (requestDue) {
      driver.MachEsJetzt();
      driver.MachEsJetzt();  // the new request (it purges what was waiting)
    }
    requestDue = c.Accepted;
    Answer(0, c.Answer);
    for (std::size_t k = 0; k < c.Answer.size(); ++k) {
      driver.MachEsJetzt();  // the output port, unchanged: nothing written
      driver.MachEsJetzt();
    }
    EXPECT_EQ(driver.Ports[1]->GetPortWord(), c.Inputs) << int(c.Answer[2]);
  }
  // One output and three requests: the one above, one after the first accepted answer, and one
  // after 0xA0. The two rejected answers lead to no new request.
  EXPECT_EQ(NewCalls("FT_Write").size(), 4u);  // the output, then a request before each accepted answer
  // Without a device number nothing happens at all.
  driver.BaseAddress = 0;
  ClearLog();
  driver.MachEsJetzt();
  driver.MachEsJetzt();
  EXPECT_TRUE(NewCalls("FT_").empty());
  driver.SimStop();
}

TEST_F(ElvFtdiDriver, ConvertersListTheirDevicesByTheirPlaceInTheWholeList) {
  AddDevice("USB Serial|A1|0x11");
  AddDevice("ELV USB-DA-Wandler|D1|0x12");
  AddDevice("ELV USB-AD-Wandler|B1|0x21");
  AddDevice("ELV USB-AD-Wandler|B2|0x22");
  struct TCase {
    std::function<std::unique_ptr<TIOInterface>()> Make;
    std::vector<std::string> Items;
    // At start the number counts within the driver's own kind: 2 is the second UAD 8, index 3 of
    // the whole list, and there is no second UDA 7, so nothing opens.
    int OpenIndex;  // of device number 2, or -1
  } cases[] = {
      {[] { return std::unique_ptr<TIOInterface>(std::make_unique<TUAD8>()); },
       {"Kein", "ELV-UAD 8 #3", "ELV-UAD 8 #4", "ELV-UAD 8 #9 (hier nicht vorhanden)"},
       3},
      {[] { return std::unique_ptr<TIOInterface>(std::make_unique<TUDA7>()); },
       {"Kein", "ELV-UDA 7 #2", "ELV-UDA 7 #9 (hier nicht vorhanden)"},
       -1},
  };
  for (const TCase& c : cases) {
    auto driver = c.Make();
    driver->BaseAddress = 9;  // beyond the list: shown as such and kept
    TModalScript modal;
    modal.Then([&](QDialog& dialog) {
      const auto combos = dialog.findChildren<QComboBox*>();
      EXPECT_EQ(combos.size(), 1);
      // EXPECT_EQ does not stop the test, so this guards the access to the first combo box.
      if (combos.size() == 1) {
        std::vector<std::string> items;
        for (int i = 0; i < combos[0]->count(); ++i) items.push_back(combos[0]->itemText(i).toStdString());
        EXPECT_EQ(items, c.Items);
        // The entry for the absent number 9 comes last and is selected, which is how OK can keep
        // the 9.
        EXPECT_EQ(combos[0]->currentIndex(), static_cast<int>(c.Items.size()) - 1);
      }
      return mrOk;
    });
    ASSERT_EQ(RunKonfigDialog(*driver), mrOk);
    EXPECT_EQ(driver->BaseAddress, 9);
    driver->BaseAddress = 2;
    ClearLog();
    driver->SimStart();
    // The trailing blank keeps FT_OpenEx out of the match.
    EXPECT_EQ(NewCalls("FT_Open "), c.OpenIndex < 0
                                        ? std::vector<std::string>{}
                                        : std::vector<std::string>{"FT_Open " + std::to_string(c.OpenIndex)});
    driver->SimStop();
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ElvFtdiDriver, UadEightAsksEachChannelInTurnAndTakesFramedMillivolts) {
  AddDevice("ELV USB-AD-Wandler|B1|0x21");
  TUAD8 driver;
  driver.BaseAddress = 1;
  ClearLog();
  driver.SimStart();
  EXPECT_EQ(SetupCalls(),
            (std::vector<std::string>{"FT_Open 0", "FT_SetBaudRate 0 38400", "FT_SetDataCharacteristics 0 8 0 2"}));
  EXPECT_EQ(NewCalls("FT_Write"), (std::vector<std::string>{"FT_Write 0 02 6B 2F 03"}));
  auto pin = [&](int i) { return driver.Ports[0]->Pins[static_cast<std::size_t>(i)]->GetValue(); };
  // Channel by channel: the answer's non-zero bytes, six characters with STX and ETX in place.
  struct TCase {
    // The literals are split after the STX because a hex escape takes in all hex digits that
    // follow it, and the length is given because a zero byte would otherwise end the string.
    std::string Answer;
    // Four digits of millivolts become volts: "1234" gives 1.234. Wrong framing or a letter among
    // the digits leaves the pin at 0.
    Extended Value;  // of the channel's pin afterwards
  } cases[] = {{std::string("\x02"
                            "0100\x03",
                            6),
                0.1L},
               {std::string("\x02\x00"
                            "2500\x03",
                            7),
                2.5L},
               {std::string("\x02"
                            "1234\x03",
                            6),
                1.234L},
               {std::string("\x01"
                            "1234\x03",
                            6),
                0},
               {std::string("\x02"
                            "12a4\x03",
                            6),
                0},
               {std::string("\x02"
                            "123",
                            4),
                1.234L},
               {std::string("\x02"
                            "0000\x03",
                            6),
                0},
               {std::string("\x02"
                            "0007\x03",
                            6),
                0.007L},
               {std::string("\x02"
                            "0999\x03",
                            6),
                0.999L}};
  int channel = 1;
  for (const TCase& c : cases) {
    SCOPED_TRACE(channel);
    ClearLog();
    driver.MachEsJetzt();
    // The channel goes out as an ASCII digit, so channel 1 is 0x31 and channel 8 is 0x38.
    EXPECT_EQ(NewCalls("FT_Write"), (std::vector<std::string>{"FT_Write 0 02 3" + std::to_string(channel) + " 03"}));
    // A split answer arrives over two reads; each read ends the wait, and the
    // request goes out again until six characters were collected.
    const bool split = c.Answer.size() == 4;
    Answer(0, split ? c.Answer.substr(0, 4) : c.Answer);
    driver.MachEsJetzt();
    if (split) {
      driver.MachEsJetzt();  // asks again
      Answer(0, std::string("4\x03", 2));
      driver.MachEsJetzt();
    }
    EXPECT_NEAR(static_cast<double>(pin(channel - 1)), static_cast<double>(c.Value), 1e-12);
    // Eight channels wrap around: the ninth case asks channel 1 again and replaces its 0.1 by
    // 0.999.
    channel = channel % 8 + 1;
  }
  driver.SimStop();
}

TEST_F(ElvFtdiDriver, UdaSevenSendsEachChannelOnceAfterStartThenOnlyChanges) {
  AddDevice("ELV USB-DA-Wandler|D1|0x21");
  TUDA7 driver;
  driver.BaseAddress = 1;
  auto pin = [&](int i) -> TPin& { return *driver.Ports[0]->Pins[static_cast<std::size_t>(i)]; };
  pin(0).SetValue(3.0L);
  pin(5).SetValue(1.0L);
  ClearLog();
  driver.SimStart();
  EXPECT_EQ(SetupCalls(),
            (std::vector<std::string>{"FT_Open 0", "FT_SetBaudRate 0 19200", "FT_SetDataCharacteristics 0 8 0 2"}));
  // Eight cycles serve each channel once, starting with channel 2 and ending with channel 1. That
  // is why channel 6 is found at index 4 and channel 1 at index 7.
  for (int k = 0; k < 8; ++k) driver.MachEsJetzt();
  auto writes = NewCalls("FT_Write");
  ASSERT_EQ(writes.size(), 8u);
  EXPECT_EQ(writes[4], "FT_Write 0 02 36 64 03");  // channel 6: 1.0 V is 100
  EXPECT_EQ(writes[7], "FT_Write 0 02 31 FF 03");  // channel 1: 3.0 V held to 2.55
  // A value is sent in hundredths of a volt, held to 0 to 255. 0.02 V gives 2, which equals STX
  // and is therefore stuffed as 0x05 0x12; 3 and 5 are treated the same way.
  struct TCase {
    Extended Value;
    const char* Write;
  } cases[] = {{0.004L, "FT_Write 0 02 31 00 03"},
               {0.02L, "FT_Write 0 02 31 05 12 03"},
               {0.03L, "FT_Write 0 02 31 05 13 03"},
               {0.05L, "FT_Write 0 02 31 05 15 03"},
               {-1.0L, "FT_Write 0 02 31 00 03"},
               {1e300L, "FT_Write 0 02 31 FF 03"},
               {-1e300L, "FT_Write 0 02 31 00 03"},
               {std::numeric_limits<Extended>::infinity(), "FT_Write 0 02 31 FF 03"},
               {-std::numeric_limits<Extended>::infinity(), "FT_Write 0 02 31 00 03"},
               // No number: nothing goes out, yet it counts as the value last sent,
               // so the value before it goes out again.
               {std::numeric_limits<Extended>::quiet_NaN(), nullptr},
               {-std::numeric_limits<Extended>::infinity(), "FT_Write 0 02 31 00 03"},
               {2.55L, "FT_Write 0 02 31 FF 03"}};
  for (const TCase& c : cases) {
    pin(0).SetValue(c.Value);
    ClearLog();
    // Two rounds of the eight channels: the first sends the new value, the second would show a
    // repeat.
    for (int k = 0; k < 16; ++k) driver.MachEsJetzt();  // unchanged after the first send
    // A null text stands for no write at all, as opposed to a write of 0.
    const std::vector<std::string> expected = c.Write ? std::vector<std::string>{c.Write} : std::vector<std::string>{};
    EXPECT_EQ(NewCalls("FT_Write"), expected) << c.Value;
  }
  driver.SimStop();
}

class ElvFtdiWithoutLibrary : public VendorDriverTest {};

TEST_F(ElvFtdiWithoutLibrary, ConvertersShowTheDriverMessageTheUioEightyEightStaysSilent) {
  // Both libraries are taken away, since the UIO88 runs on either of them.
  UnstageFakeVendor(FAKE_FTD2XX);
  UnstageFakeVendor(FAKE_UIO88);
  TVirtualClockScope clock;  // the UIO88's pauses take no real time
  struct TCase {
    std::function<std::unique_ptr<TIOInterface>()> Make;
    // The two cycles between start and stop add no box, so a missing library does not report
    // itself again while the circuit runs.
    int Boxes;  // dialog, start, stop
  } cases[] = {{[] { return std::unique_ptr<TIOInterface>(std::make_unique<TUAD8>()); }, 3},
               {[] { return std::unique_ptr<TIOInterface>(std::make_unique<TUDA7>()); }, 3},
               {[] { return std::unique_ptr<TIOInterface>(std::make_unique<TUIO88>()); }, 0}};
  for (const TCase& c : cases) {
    // Emptied for each driver, so the boxes counted below are its own.
    Dialogs.Requests.clear();
    auto driver = c.Make();
    driver->BaseAddress = 1;
    TModalScript modal;
    // The dialog's steps are run one by one in the order they depend on: create it, load the
    // settings, show it, take the settings back, and only then destroy it.
    driver->KonfigDlg = driver->CreateKonfigDialog();
    driver->getKonfigData();
    driver->ExecuteKonfigDialog();
    driver->setKonfigData();
    driver->KonfigDlg.reset();
    driver->SimStart();
    driver->MachEsJetzt();
    driver->MachEsJetzt();
    driver->SimStop();
    EXPECT_EQ(Boxes(), std::vector<std::string>(static_cast<std::size_t>(c.Boxes), driver->Name)) << driver->Name;
  }
}

}  // namespace
