/*
 * Carries register and block access to a device over libusb bulk transfers. A call on LibUsbDevice
 * goes to its protocol object, which cuts the block into framed chunks and comes back to the same
 * device through the raw Write and Read, both ending in BulkTransfer. SetProtocol supplies the
 * framing and the endpoints and Open the handle; both must precede any transfer, in either order.
 * The bus scan hands out devices that are closed again after a trial open, so the user of a device
 * opens it anew. Failures surface as exceptions.
 */
#include "deviceapi/Transport.h"

#include <Poco/Format.h>
#include <libusb.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace core_impl {

namespace {

// Least significant byte first, whatever the host's byte order: 0x80000004 becomes 04 00 00 80.
void PutWord(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Both flags share a word with the chunk length, so a length must stay below bit 30. The largest
// chunk CreateProtocol sets up, 0x1000000, uses bit 24.
constexpr uint32_t kWriteBit = 0x80000000u;
constexpr uint32_t kIncrementBit = 0x40000000u;

}  // namespace

// A register read is a full block exchange: under protocol version 1 these 4 bytes cost a 512-byte
// request and a 512-byte answer.
uint32_t ProtocolBase::ReadRegister(DirectInOutDevice& pipe, uint32_t address) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  ReadBlock(pipe, address, bytes, 4, false);
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

void ProtocolBase::WriteRegister(DirectInOutDevice& pipe, uint32_t address, uint32_t value) {
  uint8_t bytes[4];
  PutWord(bytes, value);
  WriteBlock(pipe, address, bytes, 4, false);
}

ProtocolAligned::ProtocolAligned(int headerArea, int alignment, int maxChunk)
    : headerArea_(headerArea), alignment_(alignment), maxChunk_(maxChunk) {}

// Rounds up to a multiple of the alignment: with 64, a chunk of 4 gives 64, 64 stays 64 and 65
// gives 128.
int ProtocolAligned::Padded(int chunk) const {
  return (chunk + alignment_ - 1) / alignment_ * alignment_;
}

// The header area must hold at least the 8 bytes written here; version 4 has exactly that. The
// zero fill doubles as the padding behind the data that WriteBlock copies in.
std::vector<uint8_t> ProtocolAligned::Header(uint32_t word0, uint32_t address, int extra) const {
  std::vector<uint8_t> buffer(static_cast<size_t>(headerArea_) + static_cast<size_t>(extra), 0);
  PutWord(buffer.data(), word0);
  PutWord(buffer.data() + 4, address);
  return buffer;
}

// A size of 0 sends nothing. With version 2, 10000 bytes go as chunks of 8192 and 1808; the second
// is addressed 8192 higher, is padded to 1856 and makes a transfer of 1920 bytes with its header
// area.
void ProtocolAligned::WriteBlock(DirectInOutDevice& pipe, uint32_t address, const uint8_t* data,
                                 int size, bool fixedAddress) {
  int remaining = size;
  while (remaining > 0) {
    const int chunk = std::min(remaining, maxChunk_);
    // The length sent is that of the real data, without the padding.
    const uint32_t word0 =
        static_cast<uint32_t>(chunk) | kWriteBit | (fixedAddress ? 0u : kIncrementBit);
    std::vector<uint8_t> buffer = Header(word0, address, Padded(chunk));
    std::memcpy(buffer.data() + headerArea_, data, static_cast<size_t>(chunk));
    pipe.Write(buffer.data(), static_cast<int>(buffer.size()));
    // With a fixed address each chunk goes to the same place, while the source pointer still
    // advances.
    if (!fixedAddress) address += static_cast<uint32_t>(chunk);
    data += chunk;
    remaining -= chunk;
  }
}

// Each chunk is requested and its answer fetched before the next request goes out. The request is
// a bare header area with the write bit clear.
void ProtocolAligned::ReadBlock(DirectInOutDevice& pipe, uint32_t address, uint8_t* data, int size,
                                bool fixedAddress) {
  int remaining = size;
  while (remaining > 0) {
    const int chunk = std::min(remaining, maxChunk_);
    const uint32_t word0 = static_cast<uint32_t>(chunk) | (fixedAddress ? 0u : kIncrementBit);
    std::vector<uint8_t> header = Header(word0, address, 0);
    pipe.Write(header.data(), static_cast<int>(header.size()));
    // The device always answers the padded length; only the chunk is data.
    std::vector<uint8_t> scratch(static_cast<size_t>(Padded(chunk)), 0);
    pipe.Read(scratch.data(), static_cast<int>(scratch.size()));
    // The detour through scratch keeps the padding out of the caller's buffer, which need hold no
    // more than size bytes.
    std::memcpy(data, scratch.data(), static_cast<size_t>(chunk));
    if (!fixedAddress) address += static_cast<uint32_t>(chunk);
    data += chunk;
    remaining -= chunk;
  }
}

std::shared_ptr<ProtocolBase> CreateProtocol(int version) {
  switch (version) {
    case 1: return std::make_shared<ProtocolAligned>(512, 512, 0x1000000);
    case 2: return std::make_shared<ProtocolAligned>(64, 64, 8192);
    case 3: return std::make_shared<ProtocolAligned>(8192, 8192, 0x1000000);
    case 4: return std::make_shared<ProtocolAligned>(8, 64, 8192);
    default: throw std::runtime_error("Invalid protocol version.");
  }
}

void CheckUsbResult(int result, const std::string& context) {
  if (result < 0) throw std::runtime_error(context + ": " + libusb_error_name(result));
}

// libusb's context, and with it the event thread libusb runs for it. It is shared by
// the library's holder and by every device made from it and ends with the last of
// them: after every device handle is closed, and when the library is unloaded at the
// latest, so that no thread of libusb outlives libusb's code.
class UsbSession {
 public:
  // If initialization fails the constructor throws, so the destructor does not run and libusb_exit
  // is not called for a context that was never set up.
  UsbSession() { CheckUsbResult(libusb_init(&context_), "Libusb initialization failed"); }
  ~UsbSession() { libusb_exit(context_); }
  UsbSession(const UsbSession&) = delete;
  UsbSession& operator=(const UsbSession&) = delete;
  libusb_context* Context() const { return context_; }

 private:
  libusb_context* context_ = nullptr;
};

LibUsbDevice::LibUsbDevice(int vendorId, int productId, std::string identifier,
                           libusb_device* usbDevice, std::shared_ptr<UsbSession> session)
    : session_(std::move(session)),
      vendorId_(vendorId),
      productId_(productId),
      identifier_(std::move(identifier)),
      usbDevice_(libusb_ref_device(usbDevice)) {}

// The handle is closed before the device reference is given back; the share of the session goes
// after this body, when the members are destroyed.
LibUsbDevice::~LibUsbDevice() {
  Close();
  protocol_.reset();
  libusb_unref_device(usbDevice_);
}

void LibUsbDevice::Open() {
  // A handle left from an earlier open would leak and keep the interface claimed.
  Close();
  CheckUsbResult(libusb_open(usbDevice_, &usbHandle_), "Can't open device");
  const int claimed = libusb_claim_interface(usbHandle_, 0);
  if (claimed < 0) {
    // The error is raised last because CheckUsbResult throws. Clearing the handle first keeps a
    // later Close from releasing and closing it a second time.
    libusb_close(usbHandle_);
    usbHandle_ = nullptr;
    CheckUsbResult(claimed, "Can't claim device (run as root or adjust udev rules)");
  }
}

// May be called repeatedly or without a successful Open. Protocol and endpoints are kept, so a
// reopened device needs no new SetProtocol.
void LibUsbDevice::Close() {
  if (!usbHandle_) return;
  libusb_release_interface(usbHandle_, 0);
  libusb_close(usbHandle_);
  usbHandle_ = nullptr;
}

void LibUsbDevice::SetProtocol(int version, int writeEndpoint, int readEndpoint) {
  // An unknown version throws here, before the old protocol or either endpoint has changed.
  protocol_ = CreateProtocol(version);
  writeEndpoint_ = writeEndpoint;
  readEndpoint_ = readEndpoint;
}

ProtocolBase& LibUsbDevice::Protocol() {
  if (!protocol_) throw std::runtime_error("Protocol undefined.");
  return *protocol_;
}

void LibUsbDevice::WriteBlock(uint32_t address, const uint8_t* data, int size, bool fixedAddress) {
  Protocol().WriteBlock(*this, address, data, size, fixedAddress);
}

void LibUsbDevice::ReadBlock(uint32_t address, uint8_t* data, int size, bool fixedAddress) {
  Protocol().ReadBlock(*this, address, data, size, fixedAddress);
}

void LibUsbDevice::WriteRegister(uint32_t address, uint32_t value) {
  Protocol().WriteRegister(*this, address, value);
}

uint32_t LibUsbDevice::ReadRegister(uint32_t address) {
  return Protocol().ReadRegister(*this, address);
}

void LibUsbDevice::Write(const uint8_t* data, int size) {
  // libusb takes one non-const buffer type for both directions; an outgoing transfer just reads
  // from it.
  BulkTransfer(false, writeEndpoint_, const_cast<uint8_t*>(data), size);
}

void LibUsbDevice::Read(uint8_t* data, int size) {
  BulkTransfer(true, readEndpoint_, data, size);
}

void LibUsbDevice::BulkTransfer(bool read, int endpoint, uint8_t* data, int length) {
  // Bit 7 of an endpoint address marks the direction towards the host, so read endpoint 1 becomes
  // 0x81.
  const unsigned char address = static_cast<unsigned char>(read ? (endpoint | 0x80) : endpoint);
  const std::string context = read ? "Failed to read data from device (using bulk transfer)."
                                   : "Failed to write data to device (using bulk transfer).";
  // libusb must never see a null handle; a closed device fails like a lost one.
  if (!usbHandle_) CheckUsbResult(LIBUSB_ERROR_NO_DEVICE, context);
  // libusb can report success for fewer bytes than asked, so the loop goes on with the rest: after
  // 100 of 512 bytes it asks for 412 more.
  int remaining = length;
  while (remaining > 0) {
    int transferred = 0;
    // The timeout applies to each libusb call, not to the whole length. To libusb 0 means no
    // limit, and a negative timeout is raised to 0 and so waits without limit too.
    CheckUsbResult(libusb_bulk_transfer(usbHandle_, address, data, remaining, &transferred,
                                        static_cast<unsigned int>(std::max(timeout_, 0))),
                   context);
    remaining -= transferred;
    if (remaining < 0) throw std::logic_error("Invalid transfer size (to much transferred).");
    data += transferred;
  }
}

namespace {

// Started on first use; a failed start is tried again on the next.
std::shared_ptr<UsbSession> Session() {
  static std::shared_ptr<UsbSession> held;
  if (!held) held = std::make_shared<UsbSession>();
  return held;
}

// Frees the list and the list's references also when the scan fails midway;
// the device objects hold references of their own.
struct DeviceListGuard {
  libusb_device** list = nullptr;
  ~DeviceListGuard() {
    if (list) libusb_free_device_list(list, 1);
  }
};

// Ports are gathered from the device up to the root and printed in reverse. A device on port 3 of
// a hub on port 2, below a root with port 0 on bus 1, becomes "b1-p0-p2-p3". libusb guarantees the
// parents just while the device list is held, so this must run before the list is freed.
std::string UsbIdentifier(libusb_device* device) {
  std::vector<int> ports;
  for (libusb_device* d = device; d; d = libusb_get_parent(d)) ports.push_back(libusb_get_port_number(d));
  std::string identifier = Poco::format("b%d-", static_cast<int>(libusb_get_bus_number(device)));
  for (size_t i = ports.size(); i-- > 0;)
    identifier += Poco::format(i == 0 ? "p%d" : "p%d-", ports[i]);
  return identifier;
}

}  // namespace

std::vector<std::shared_ptr<LibUsbDevice>> GetUsbDevices(
    const std::vector<int>& productIds, const std::function<bool(const std::string&)>& inUse) {
  const std::shared_ptr<UsbSession> session = Session();
  DeviceListGuard guard;
  const ssize_t count = libusb_get_device_list(session->Context(), &guard.list);
  if (count < 0) {
    // Keeps the guard from freeing a list that was not delivered.
    guard.list = nullptr;
    CheckUsbResult(static_cast<int>(count), "Enumeration failed");
  }
  std::vector<std::shared_ptr<LibUsbDevice>> devices;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device* device = guard.list[i];
    libusb_device_descriptor descriptor{};
    // A descriptor failure ends the whole scan with an exception, whereas a device that fails to
    // open below is merely left out.
    CheckUsbResult(libusb_get_device_descriptor(device, &descriptor),
                   "Device information gathering failed");
    if (std::find(productIds.begin(), productIds.end(), descriptor.idProduct) == productIds.end())
      continue;
    auto candidate = std::make_shared<LibUsbDevice>(descriptor.idVendor, descriptor.idProduct,
                                                    UsbIdentifier(device), device, session);
    // The candidate is built first because the question needs its identifier; construction does
    // not open the device. An empty inUse skips the question.
    if (inUse && inUse(candidate->GetIdentifier())) {
      devices.push_back(std::move(candidate));
      continue;
    }
    bool accessible = true;
    try {
      candidate->Open();
    } catch (const std::exception&) {
      accessible = false;
    }
    // Releases the interface claimed by the trial, so that the later real Open can claim it; after
    // a failed Open this does nothing.
    candidate->Close();
    if (accessible) devices.push_back(std::move(candidate));
  }
  return devices;
}

}  // namespace core_impl
