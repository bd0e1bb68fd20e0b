// What the drivers on the FTDI, IO-Warrior and ROBO libraries keep: their
// settings sections (the device as four hex digits, the UIO88's preferred
// serial number) and their own record fields, held to what the dialogs allow.
#include "testsupport/hardware/VendorFixtures.h"

#include <functional>

#include "hardware/boards/IO_ELV_FTDI.h"
#include "hardware/boards/IO_FTDI_D2XX.h"
#include "hardware/boards/IO_IOWarrior.h"
#include "hardware/boards/IO_RoboInterface.h"
#include "platform/IniFiles.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/hardware/StoredSettings.h"
#include "testsupport/platform/TempDir.h"

namespace {

// Writes settings or records from one driver, reads them back and compares the fields, without
// starting a driver.
class UsbLibraryRecords : public VendorDriverTest {};

TEST_F(UsbLibraryRecords, SettingsKeepTheDeviceAsFourHexDigits) {
  struct TCase {
    std::function<std::unique_ptr<TIOInterface>()> Make;
    // The first two drivers keep their device under another key than the rest, so each row names
    // the key to look at.
    const char* Key;
  } cases[] = {
      {[] { return std::unique_ptr<TIOInterface>(std::make_unique<TSuper4Rel>()); }, "Basisadresse"},
      {[] { return std::unique_ptr<TIOInterface>(std::make_unique<TTop16>()); }, "Basisadresse"},
      {[] { return std::unique_ptr<TIOInterface>(std::make_unique<TUIO88>()); }, "Device"},
      {[] { return std::unique_ptr<TIOInterface>(std::make_unique<TUAD8>()); }, "Device"},
      {[] { return std::unique_ptr<TIOInterface>(std::make_unique<TUDA7>()); }, "Device"},
      {[] { return std::unique_ptr<TIOInterface>(std::make_unique<TWarrior56>()); }, "Device"},
      {[] { return std::unique_ptr<TIOInterface>(std::make_unique<TRoboInterface>()); }, "Device"},
  };
  TTempDir dir;
  TIniFile ini(dir.Path() / "HARDWARE.INI");
  for (const TCase& c : cases) {
    auto driver = c.Make();
    SCOPED_TRACE(driver->Name);
    // A number no dialog offers is held to the device table.
    const TStoredSettings stored = StoreSettingsThenRead(*driver, 26, c.Key, "FFFF");
    EXPECT_EQ(stored.Name, driver->Name);
    // 26 is 1A in hex, padded to four digits.
    EXPECT_EQ(stored.Address, "001A");
    // FFFF is 65535 and is held to 255, the highest device number.
    EXPECT_EQ(driver->BaseAddress, 255);
    // The port carries an address of its own, which must follow the driver's.
    EXPECT_EQ(driver->Ports[0]->BaseAddress, 255);
  }
  TUIO88 uio;
  uio.PreferredSerialNo = "ELV12345";
  uio.WriteSettings(ini, "U");
  // The key's spelling is part of the stored format; under another spelling, serial numbers
  // already saved would not be found.
  EXPECT_EQ(ini.ReadString("U", "Prefered_SerialNo", ""), "ELV12345");
  TUIO88 back;
  back.ReadSettings(ini, "U");
  EXPECT_EQ(back.PreferredSerialNo, "ELV12345");
}

TEST_F(UsbLibraryRecords, OwnFieldsFollowTheRecordAndStayWithinTheDialogs) {
  struct TCase {
    int Channel, Function;
    int ChannelBack, FunctionBack;
    // Channels are held to 1 to 8 and functions to 0 to 4: channel 0 comes back as 1, function -1
    // as 0, and 99 in both as 8 and 4.
    const char* Port;
  } cases[] = {
      {3, 2, 3, 2, "Analog IN"}, {8, 4, 8, 4, "COUNTER IN"}, {0, -1, 1, 0, "Digital IN"}, {99, 99, 8, 4, "COUNTER IN"}};
  for (const TCase& c : cases) {
    TTop16 top;
    top.BaseAddress = 300;
    top.Channel = c.Channel;
    top.Function = c.Function;
    TTop16 back;
    ReadBytes(Written([&](TStream& s, TWriter& w) { top.writeToStream(s, w); }),
              [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
    EXPECT_EQ(back.Channel, c.ChannelBack);
    EXPECT_EQ(back.Function, c.FunctionBack);
    // The 300 set above is beyond the device range and comes back as 255.
    EXPECT_EQ(back.BaseAddress, 255);
    // The port's name shows that reading also set up the port for the function, and did not just
    // store the number.
    EXPECT_EQ(back.Ports[0]->Name, c.Port);
    // The pin's name ends in the channel, so channel 3 gives the character 3. One digit is enough
    // because no channel is above 8.
    EXPECT_EQ(back.Ports[0]->Pins[0]->Name.back(), '0' + c.ChannelBack);
  }
  TUIO88 uio;
  uio.PreferredSerialNo = "S-0042";
  uio.BaseAddress = 2;
  TUIO88 back;
  ReadBytes(Written([&](TStream& s, TWriter& w) { uio.writeToStream(s, w); }),
            [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  // The serial number travels in the record as well as in the settings section, next to the device
  // number.
  EXPECT_EQ(back.PreferredSerialNo, "S-0042");
  EXPECT_EQ(back.BaseAddress, 2);
}

}  // namespace
