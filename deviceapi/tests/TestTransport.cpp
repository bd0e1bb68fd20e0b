// The libusb transport and the bus scan, on the stand-in.
#include <libusb.h>

#include <stdexcept>

#include "deviceapi/Transport.h"
#include "testsupport/deviceapi/SimFixture.h"

using namespace simtest;
using core_impl::GetUsbDevices;
using core_impl::LibUsbDevice;

namespace {

const std::vector<int> kQuiloIds = {0x3201, 0x3202, 0x3204};

// Runs f and returns the text of the E it throws. Another standard exception comes back with a
// "wrong kind: " prefix and no exception as "nothing thrown", so one string comparison checks both
// type and message. E has to be named by the caller; F is deduced.
template <class E, class F>
std::string ThrownText(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("wrong kind: ") + e.what();
  }
  return "nothing thrown";
}

// Throws instead of using ASSERT_EQ, because GoogleTest's fatal assertions need a function that
// returns void. The returned pointer keeps the device alive after the list is gone.
std::shared_ptr<LibUsbDevice> OnlyDevice() {
  auto devices = GetUsbDevices(kQuiloIds);
  if (devices.size() != 1) throw std::logic_error("expected one device");
  return devices[0];
}

}  // namespace

class Transport : public SimTest {};

TEST_F(Transport, IdentifierRunsFromRootHubDownToTheDevice) {
  Usb().Add(Model::Mid, 1, {2});
  Usb().Add(Model::Core, 2, {1, 3});
  auto devices = GetUsbDevices(kQuiloIds);
  ASSERT_EQ(devices.size(), 2u);
  // "b1" is the bus, "p0" the root hub, and each port on the way down follows, so {1, 3} on bus 2
  // ends in "-p1-p3".
  EXPECT_EQ(devices[0]->GetIdentifier(), "b1-p0-p2");
  EXPECT_EQ(devices[1]->GetIdentifier(), "b2-p0-p1-p3");
  EXPECT_EQ(devices[1]->GetProductId(), 0x3204);
  EXPECT_EQ(Usb().OpenHandles(), 0);
}

TEST_F(Transport, ScanTouchesOnlyQuiloProductsAndKeepsNoStrayReferences) {
  Usb().Add(Model::Mid, 1, {2});
  Usb().AddForeign(1, {4}, 0x046d, 0xc077);
  Usb().Faults(1, {4}).openError = LIBUSB_ERROR_ACCESS;  // would show if it were opened
  Usb().Add(Model::Pen, 1, {5});
  // A Quilo device that cannot be claimed is left out of the result; the scan goes on and does not
  // throw.
  Usb().Faults(1, {5}).claimError = LIBUSB_ERROR_BUSY;
  {
    // The inner block ends the life of the device list, so the check after it can see the last
    // reference go.
    auto devices = GetUsbDevices(kQuiloIds);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(Usb().References(1, {2}), 1);  // held by the kept device object
    EXPECT_EQ(Usb().References(1, {4}), 0);
    EXPECT_EQ(Usb().References(1, {5}), 0);
    EXPECT_EQ(Usb().References(1, {}), 0);  // root hub
    EXPECT_EQ(Usb().ListsOutstanding(), 0);
    EXPECT_EQ(Usb().OpenHandles(), 0);
  }
  EXPECT_EQ(Usb().References(1, {2}), 0);
}

TEST_F(Transport, ScanFailuresReportLibusbErrorNames) {
  Usb().Add(Model::Mid, 1, {2});
  Usb().listError = LIBUSB_ERROR_NO_MEM;
  // The scan must fail as a whole here, unlike the busy device above, which is merely skipped.
  EXPECT_EQ(ThrownText<std::runtime_error>([] { GetUsbDevices(kQuiloIds); }),
            "Enumeration failed: LIBUSB_ERROR_NO_MEM");
  // The list error has to be cleared, or the scan would stop before it reaches the descriptor.
  Usb().listError = 0;
  Usb().Faults(1, {2}).descriptorError = LIBUSB_ERROR_IO;
  EXPECT_EQ(ThrownText<std::runtime_error>([] { GetUsbDevices(kQuiloIds); }),
            "Device information gathering failed: LIBUSB_ERROR_IO");
  // Although the second scan threw halfway, its device list and references must have been given
  // back.
  EXPECT_EQ(Usb().ListsOutstanding(), 0);
  EXPECT_EQ(Usb().References(1, {2}), 0);
}

TEST_F(Transport, OpenAndClaimFailures) {
  Usb().Add(Model::Mid, 1, {2});
  auto device = OnlyDevice();
  Usb().Faults(1, {2}).openError = LIBUSB_ERROR_ACCESS;
  EXPECT_EQ(ThrownText<std::runtime_error>([&] { device->Open(); }),
            "Can't open device: LIBUSB_ERROR_ACCESS");
  // With the open error still set, Open would fail before it tries to claim.
  Usb().Faults(1, {2}).openError = 0;
  Usb().Faults(1, {2}).claimError = LIBUSB_ERROR_BUSY;
  EXPECT_EQ(ThrownText<std::runtime_error>([&] { device->Open(); }),
            "Can't claim device (run as root or adjust udev rules): LIBUSB_ERROR_BUSY");
  // The handle opened for the claim does not leak.
  EXPECT_EQ(Usb().OpenHandles(), 0);
}

TEST_F(Transport, RegisterAndBlockTrafficReachesTheDevice) {
  QuiloSim& sim = Usb().Add(Model::Mid, 1, {2});
  sim.versionRegister = 0x00010203;
  auto device = OnlyDevice();
  // The device is not open yet either, so this also shows that the protocol is checked before any
  // transfer.
  EXPECT_EQ(ThrownText<std::runtime_error>([&] { device->ReadRegister(0xF0000004u); }),
            "Protocol undefined.");
  device->Open();
  device->SetProtocol(2, 2, 1);
  EXPECT_EQ(device->ReadRegister(0xF0000004u), 0x00010203u);
  device->WriteRegister(0x4C, 9);
  EXPECT_EQ(sim.triggerCode, 9u);
  std::vector<uint8_t> block(1000);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i);
  device->WriteBlock(0x08002000, block.data(), int(block.size()), false);
  std::vector<uint8_t> back(1000);
  device->ReadBlock(0x08002000, back.data(), int(back.size()), false);
  EXPECT_EQ(back, block);
  // The simulator counts malformed requests, so matching data alone is not enough to pass.
  EXPECT_EQ(sim.protocolErrors, 0);
  device->Close();
  EXPECT_FALSE(Usb().Claimed(1, {2}));
}

TEST_F(Transport, ShortInPacketsAreContinued) {
  QuiloSim& sim = Usb().Add(Model::Mid, 1, {2});
  sim.versionRegister = 0xCAFE0100;
  auto device = OnlyDevice();
  device->Open();
  device->SetProtocol(2, 2, 1);
  // Limits IN transfers to 7 bytes, so an answer may arrive in pieces. The four bytes of
  // 0xCAFE0100 all differ, so a wrongly joined answer would show.
  Usb().Faults(1, {2}).inChunk = 7;
  EXPECT_EQ(device->ReadRegister(0xF0000004u), 0xCAFE0100u);
}

TEST_F(Transport, TransferFailures) {
  Usb().Add(Model::Mid, 1, {2});
  auto device = OnlyDevice();
  device->Open();
  device->SetProtocol(2, 2, 1);
  // A reference to the live settings: each assignment below affects the next transfer.
  quilosim::UsbFaults& faults = Usb().Faults(1, {2});
  // One timeout is enough to make the read fail; it is not retried.
  faults.inTimeouts = 1;
  EXPECT_EQ(ThrownText<std::runtime_error>([&] { device->ReadRegister(0x08); }),
            "Failed to read data from device (using bulk transfer).: LIBUSB_ERROR_TIMEOUT");
  // The single fault is used up by this write. Otherwise the next read, which starts by sending a
  // request, would fail on it too.
  faults.outTimeouts = 1;
  EXPECT_EQ(ThrownText<std::runtime_error>([&] { device->WriteRegister(0x58, 0); }),
            "Failed to write data to device (using bulk transfer).: LIBUSB_ERROR_TIMEOUT");
  faults.overReport = 1;
  // Too many bytes reported is a logic_error, unlike the libusb failures, which are
  // runtime_errors.
  EXPECT_EQ(ThrownText<std::logic_error>([&] { device->ReadRegister(0x08); }),
            "Invalid transfer size (to much transferred).");
  faults.overReport = 0;
  device->Close();
  // The message speaks of writing because a register read sends its request first. The protocol
  // survives Close, or the text would be "Protocol undefined."
  EXPECT_EQ(ThrownText<std::runtime_error>([&] { device->ReadRegister(0x08); }),
            "Failed to write data to device (using bulk transfer).: LIBUSB_ERROR_NO_DEVICE");
}
