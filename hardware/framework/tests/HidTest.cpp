// The HID driver base on the fake backend: the device list and its names, the
// filters, the chosen device by instance, the settings key, and the handle
// opened at start, pushed to every port and closed at stop.
#include "testsupport/hardware/HwFixtures.h"

#include "core/Translate.h"
#include "hardware/framework/IO_HID.h"
#include "platform/IniFiles.h"
#include "testsupport/platform/FakeDevices.h"
#include "testsupport/platform/TempDir.h"

namespace {

// A driver with two plain HID ports, enough to show that the handle reaches more than the first
// one.
class THidTestDriver : public THIDInterface {
 public:
  THidTestDriver() {
    Ports.push_back(std::make_unique<THIDPort>());
    Ports.push_back(std::make_unique<THIDPort>());
  }
  // The cast holds because the constructor puts nothing but THIDPort into Ports. The result is
  // null while no device is open.
  IHidDevice* PortHandle(std::size_t i) const { return static_cast<THIDPort&>(*Ports[i]).Handle; }
  // Chooses the n-th device 0x1234/0x5678 and starts.
  void StartOn(int instance) {
    ChosenDevice->VendorId = 0x1234;
    ChosenDevice->ProductId = 0x5678;
    // For HID drivers the base address carries the instance, counted from 1 among devices with
    // equal ids. It must be set before SimPrepare and SimStart, which act on the chosen device.
    BaseAddress = static_cast<std::uint16_t>(instance);
    SimPrepare();
    SimStart();
  }
};

class HidAccess : public HwTest {};

std::vector<std::string> Names(const TDeviceList& list) {
  std::vector<std::string> names;
  for (const auto& d : list) names.push_back(d->DisplayName);
  return names;
}

TEST_F(HidAccess, InstanceCountsOnlyEqualDevicesInListOrder) {
  TestHid().Add(0x1234, 0x5678, "A");
  TestHid().Add(0x1111, 0x5678, "Other");
  TestHid().Add(0x1234, 0x5678, "B");
  THidTestDriver d;
  TDeviceInfo r;
  r.VendorId = 0x1234;
  r.ProductId = 0x5678;
  const struct {
    int Instance;
    // Entry 0 of the list means no device, so A, Other and B stand at 1, 2 and 3. Instance 2 skips
    // Other, whose vendor differs, and gives 3. Instances 3 and 0 match nothing and give 0.
    int Index;
  } cases[] = {{1, 1}, {2, 3}, {3, 0}, {0, 0}};
  for (const auto& c : cases) {
    r.Instance = c.Instance;
    EXPECT_EQ(d.FindDevice(r), c.Index) << c.Instance;
  }
}

TEST_F(HidAccess, ListNamesFiltersAndTheDeviceThatDoesNotOpen) {
  TestHid().Add(0x1B67, 0x000A, "Board", "");
  TestHid().Add(0x2222, 0x0004, "Sibling", "Maker");
  TestHid().Add(0x0925, 0x1234, "Cable", "Bridge");
  TestHid().Add(0x3333, 0x0001, "Locked", "Maker", false);
  TDeviceList list;
  THIDInterface::EnumerateDevices(list, 0, 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Kein", "HID: Board", "Maker: Sibling",
                                                    "Bridge: Cable[3] = M-3890D USB", "Maker: "}));
  // A device that can't be opened keeps its path but has no ids. That is also why a filter for its
  // real ids finds nothing below.
  EXPECT_EQ(list[4]->VendorId, 0);
  EXPECT_EQ(list[4]->ProductId, 0);
  EXPECT_EQ(list[4]->DevicePath, "/dev/hidraw3");
  const struct {
    std::uint16_t Vendor, Product;
    std::vector<std::string> Paths;
  } filters[] = {
      {0x1B67, 0x000A, {"/dev/hidraw0", "/dev/hidraw1"}},  // the board's sibling product too
      {0x3333, 0x0001, {}},                                // not while it does not open
      {0x2222, 0x0000, {"/dev/hidraw1"}},
  };
  for (const auto& f : filters) {
    THIDInterface::EnumerateDevices(list, f.Vendor, f.Product);
    std::vector<std::string> paths;
    // Starts at 1 to pass over the entry for no device. The list object is used again for each
    // filter, so the paths match only if each call refills it instead of adding to it.
    for (std::size_t i = 1; i < list.size(); ++i) paths.push_back(list[i]->DevicePath);
    EXPECT_EQ(paths, f.Paths) << f.Vendor;
  }
}

TEST_F(HidAccess, WithoutTheLibraryOnlyTheNoDeviceEntry) {
  if (!TranslationTableExists()) BuildTranslationTable();
  TestHid().Add(0x1234, 0x5678);
  TestHid().Present = false;
  const char* none[] = {"Kein", "None", "Aucun"};
  for (int lang = 0; lang < 3; ++lang) {
    globals::LanguageIndex = lang;
    TDeviceList list;
    THIDInterface::EnumerateDevices(list, 0, 0);
    EXPECT_EQ(Names(list), std::vector<std::string>{none[lang]});
  }
}

TEST_F(HidAccess, DeviceIndexKey) {
  TTempDir dir;
  TIniFile ini(dir.Path() / "HARDWARE.INI");
  ini.WriteString("1.HID1", "DeviceIndex", "000A");
  THidTestDriver d;
  const struct {
    const char* Section;
    int Instance;
  } cases[] = {{"1.HID1", 10}, {"2.HID1", 1}};
  // The key is hexadecimal, so "000A" is instance 10. The second section doesn't exist, and the
  // same driver must then fall back to 1 rather than keep the 10 from before.
  for (const auto& c : cases) {
    d.ReadSettings(ini, c.Section);
    EXPECT_EQ(d.BaseAddress, c.Instance);
    EXPECT_EQ(d.ChosenDevice->Instance, c.Instance);
  }
  d.BaseAddress = 0x2B;
  d.WriteSettings(ini, "3.HID1");
  EXPECT_EQ(ini.ReadString("3.HID1", "DeviceIndex", ""), "002B");
}

TEST_F(HidAccess, StartOpensTheChosenDeviceForEveryPortAndStopClosesIt) {
  TestHid().Add(0x1234, 0x5678, "A");
  TFakeHidState& second = TestHid().Add(0x1234, 0x5678, "B");
  // Two reports of different length, 3 and 2 bytes, so that the return value of Read tells which
  // one was delivered.
  second.InputReports.push_back({0, 7, 8});
  second.InputReports.push_back({0, 9});
  THidTestDriver d;
  d.StartOn(2);
  ASSERT_NE(d.Handle(), nullptr);
  EXPECT_EQ(second.OpenCount, 1);
  EXPECT_EQ(d.PortHandle(0), d.Handle());
  EXPECT_EQ(d.PortHandle(1), d.Handle());
  std::uint8_t report[8];
  EXPECT_EQ(d.Handle()->Read(report, 8, 0), 3);
  // A dialog that lists the devices while the circuit runs leaves the open one alone.
  TDeviceList list;
  THIDInterface::EnumerateDevices(list, 0x1234, 0);
  // A second prepare while running must not open the device again: the count stays 1, and the next
  // read returns the second report, 2 bytes long.
  d.SimPrepare();
  EXPECT_EQ(second.OpenCount, 1);
  EXPECT_EQ(d.Handle()->Read(report, 8, 0), 2);
  d.SimStop();
  EXPECT_EQ(d.Handle(), nullptr);
  // The ports hold plain pointers to the driver's handle, so they have to be cleared along with it
  // or they would point to a closed device.
  EXPECT_EQ(d.PortHandle(0), nullptr);
  EXPECT_EQ(second.OpenCount, 0);
}

TEST_F(HidAccess, AbsentChosenDeviceRunsWithoutHandle) {
  TestHid().Add(0x1234, 0x5678);
  THidTestDriver d;
  // One matching device exists, so instance 2 can't be found. The driver must start without a
  // handle, and stopping must cope with that.
  d.StartOn(2);
  EXPECT_EQ(d.Handle(), nullptr);
  d.SimStop();
}

}  // namespace
