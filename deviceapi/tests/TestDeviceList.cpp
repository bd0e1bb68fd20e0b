// Enumeration and the device list, through the exports.
#include <cstring>

#include "testsupport/deviceapi/SimFixture.h"

using namespace simtest;

namespace {

// Checks how enumeration builds the device list and how identifiers from it are used to open
// devices. Three simulated devices, one of each model, are plugged in before each test; a test
// then enumerates, reads entries by index and opens by identifier. The latest enumeration replaces
// the list, so an index or identifier is good only for the list it came from. Devices that cannot
// be queried are left out without an error, while a failed scan is reported to the caller.
struct Entry {
  std::string ident;
  int type = 0;
  std::string version;
};

Entry GetEntry(int index) {
  char ident[1024], version[1024];
  Entry e;
  EXPECT_EQ(QuiloMsrGetIdentifier(index, ident, &e.type, version), 0);
  e.ident = ident;
  e.version = version;
  return e;
}

}  // namespace

class DeviceList : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // Entries are expected in the order of these calls, not sorted by identifier: b1-p0-p2 comes
    // before b1-p0-p1-p3. The register value 0x00010200 is shown as "1.2".
    Usb().Add(Model::Mid, 1, {2}).versionRegister = 0x00010200;
    Usb().Add(Model::Pen, 1, {1, 3});
    Usb().Add(Model::Core, 2, {1, 3}).versionRegister = 0x00020000;
  }
  int Enumerate(int deviceClass) {
    // No real count is -1, so the result shows whether the call wrote it.
    int count = -1;
    EXPECT_EQ(QuiloMsrBeginEnumerate(&count, deviceClass), 0);
    return count;
  }
};

TEST_F(DeviceList, ClassesSelectByProductId) {
  EXPECT_EQ(Enumerate(kClassAll), 3);
  EXPECT_EQ(Enumerate(Id(0xA7D10001u)), 3);
  EXPECT_EQ(Enumerate(Id(0xA7D10011u)), 1);
  EXPECT_EQ(GetEntry(0).ident, "b1-p0-p1-p3");
  EXPECT_EQ(Enumerate(Id(0xA7D10012u)), 1);
  // A class that matches nothing is a success with a count of 0, not a failure.
  EXPECT_EQ(Enumerate(Id(0xA7D10099u)), 0);
  EXPECT_EQ(Usb().OpenHandles(), 0);
}

TEST_F(DeviceList, EntriesGiveIdentifierTypeAndVersion) {
  ASSERT_EQ(Enumerate(kClassAll), 3);
  Entry mid = GetEntry(0);
  EXPECT_EQ(mid.ident, "b1-p0-p2");
  EXPECT_EQ(mid.type, Id(0xA7D10010u));
  EXPECT_EQ(mid.version, "1.2");
  EXPECT_EQ(GetEntry(1).type, Id(0xA7D10011u));
  Entry core = GetEntry(2);
  EXPECT_EQ(core.ident, "b2-p0-p1-p3");
  EXPECT_EQ(core.version, "2.0");
}

TEST_F(DeviceList, UnsupportedFirmwareListsButDoesNotOpen) {
  // The firmware is judged on opening, so the device still appears in the list with its version.
  Enumerate(kClassAll);
  int handle = 0;
  EXPECT_EQ(FailureOf(QuiloMsrOpen("b2-p0-p1-p3", &handle)),
            Fails(kRuntime, "The firmware of this device is not supported."));
  EXPECT_EQ(Usb().OpenHandles(), 0);
}

TEST_F(DeviceList, IndexOutsideTheListWritesNothing) {
  ASSERT_EQ(Enumerate(kClassAll), 3);
  for (int index : {-1, 3}) {
    char ident[1024], version[1024];
    std::memset(ident, '#', sizeof ident);
    std::memset(version, '#', sizeof version);
    int type = 7;
    EXPECT_EQ(FailureOf(QuiloMsrGetIdentifier(index, ident, &type, version)),
              Fails(kRuntime, "Invalid enumeration index"));
    EXPECT_EQ(type, 7);
    EXPECT_EQ(ident[0], '#');
    EXPECT_EQ(version[1023], '#');
  }
}

TEST_F(DeviceList, NetworkEnumerationEmptiesTheList) {
  ASSERT_EQ(Enumerate(kClassAll), 3);
  int count = -1;
  // Succeeds with no devices, yet replaces the USB list: the index and the identifier that were
  // good before are refused afterwards.
  EXPECT_EQ(QuiloMsrBeginEnumerateNetwork(1, 2, &count, 3), 0);
  EXPECT_EQ(count, 0);
  char ident[1024], version[1024];
  int type = 0;
  EXPECT_EQ(FailureOf(QuiloMsrGetIdentifier(0, ident, &type, version)),
            Fails(kRuntime, "Invalid enumeration index"));
  int handle = 0;
  EXPECT_EQ(FailureOf(QuiloMsrOpen("b1-p0-p2", &handle)), Fails(kRuntime, "Invalid identifier."));
}

TEST_F(DeviceList, DeviceOfAnotherMakerWithAQuiloIdIsLeftOut) {
  // The product id alone would let it in; it is dropped because it does not answer, and its USB
  // handle must be closed again.
  Usb().AddForeign(3, {1}, 0x1234, 0x3201);  // opens fine, never answers
  EXPECT_EQ(Enumerate(kClassAll), 3);
  EXPECT_EQ(Usb().OpenHandles(), 0);
}

TEST_F(DeviceList, UnreachableDeviceIsLeftOutSilently) {
  Usb().Faults(1, {2}).openError = -3;  // access denied
  EXPECT_EQ(Enumerate(kClassAll), 2);
  EXPECT_EQ(GetEntry(0).ident, "b1-p0-p1-p3");
}

TEST_F(DeviceList, IdentifierMissingFromTheLatestListIsInvalid) {
  Enumerate(kClassAll);
  // The Mid device is still plugged in, but this narrower list no longer contains it, and opening
  // goes by the latest list.
  Enumerate(Id(0xA7D10011u));
  int handle = 0;
  EXPECT_EQ(FailureOf(QuiloMsrOpen("b1-p0-p2", &handle)), Fails(kRuntime, "Invalid identifier."));
}

TEST_F(DeviceList, RebuildingKeepsAnOpenDeviceWorkingAndListed) {
  const int handle = Open("b1-p0-p2");
  // The scan must neither drop the open device nor leave a second USB handle on it; the register
  // read then shows that the old handle still works.
  EXPECT_EQ(Enumerate(kClassAll), 3);
  EXPECT_EQ(GetEntry(0).ident, "b1-p0-p2");
  EXPECT_EQ(GetEntry(0).version, "1.2");
  EXPECT_EQ(Usb().OpenHandles(), 1);
  int value = 0;
  EXPECT_EQ(__QuiloMsrReadRegister(handle, Id(0xF0000004u), &value), 0);
  EXPECT_EQ(value, 0x00010200);
  EXPECT_EQ(QuiloMsrClose(handle), 0);
  opened_.clear();
  EXPECT_EQ(Usb().OpenHandles(), 0);
  // The entry stays usable after the close without a new enumeration, and the handle number moves
  // on.
  EXPECT_EQ(Open("b1-p0-p2"), 0x4A2D1001);
}

TEST_F(DeviceList, ScanFailureReachesTheCallerAndEmptiesTheList) {
  Enumerate(kClassAll);
  Usb().listError = -11;
  int count = -1;
  EXPECT_EQ(FailureOf(QuiloMsrBeginEnumerate(&count, kClassAll)),
            Fails(kRuntime, "Enumeration failed: LIBUSB_ERROR_NO_MEM"));
  char ident[1024], version[1024];
  int type = 0;
  // The three earlier entries must be gone, not served from before the failed scan.
  EXPECT_NE(QuiloMsrGetIdentifier(0, ident, &type, version), 0);
}
