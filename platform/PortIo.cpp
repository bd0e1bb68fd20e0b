/*
 * Reaches ports in two ways, by processor instructions and by reads and writes at offsets of a
 * file, and keeps the process-wide record of granted ports. A permission map is opened, filled
 * byte by byte and then activated; activation asks PortGrant for the allowed ports and records
 * each success in gGranted, which IsGranted reads. The instruction backend does not consult that
 * record itself, so the check has to come before the call.
 */
#include "platform/PortIo.h"

#include <bitset>
#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <sys/io.h>
#endif

namespace {

#if defined(__x86_64__)
class TProcessorPortIo final : public IPortIo {
 public:
  std::uint8_t InByte(std::uint16_t port) override { return inb(port); }
  std::uint16_t InWord(std::uint16_t port) override { return inw(port); }
  // The system's outb and outw take the value first and the port second, the reverse of this
  // interface.
  void OutByte(std::uint16_t port, std::uint8_t value) override { outb(value, port); }
  void OutWord(std::uint16_t port, std::uint16_t value) override { outw(value, port); }
};
IPortIo* ProcessorPortIo() {
  static TProcessorPortIo io;
  return &io;
}
class TSystemGrant final : public IPortGrant {
 public:
  bool Grant(std::uint16_t first, std::uint16_t count) override { return ioperm(first, count, 1) == 0; }
};
#else
IPortIo* ProcessorPortIo() { return nullptr; }
class TSystemGrant final : public IPortGrant {
 public:
  bool Grant(std::uint16_t, std::uint16_t) override { return false; }
};
#endif

IPortIo* gDirect = nullptr;
bool gDirectInstalled = false;
IPortGrant* gGrant = nullptr;
IPortMapDevice* gMap = nullptr;
std::bitset<portio::GrantablePorts> gGranted;
std::string gDevPortPath = "/dev/port";

}  // namespace

IPortIo* DirectPortIo() { return gDirectInstalled ? gDirect : ProcessorPortIo(); }

IPortIo* SetDirectPortIo(IPortIo* io) {
  // The processor's own backend is reported as nullptr, so handing the result back to this
  // function restores whichever backend was in use.
  IPortIo* previous = gDirectInstalled ? gDirect : nullptr;
  gDirect = io;
  gDirectInstalled = io != nullptr;
  return previous;
}

IPortGrant& PortGrant() {
  static TSystemGrant system;
  return gGrant ? *gGrant : system;
}

IPortGrant* SetPortGrant(IPortGrant* grant) { return std::exchange(gGrant, grant); }

namespace portio {

bool IsGranted(std::uint16_t port) { return port < GrantablePorts && gGranted.test(port); }

void NoteGranted(std::uint16_t first, std::uint16_t count) {
  // Counting in 32 bits keeps a range that passes port 0xFFFF from wrapping round to port 0. Ports
  // beyond the set are dropped: first 0x3FE with count 4 marks only 0x3FE and 0x3FF.
  for (std::uint32_t p = first; p < std::uint32_t{first} + count && p < GrantablePorts; ++p) gGranted.set(p);
}

void ClearGranted() { gGranted.reset(); }

std::string DevPortPath() { return gDevPortPath; }

std::string SetDevPortPath(std::string path) {
  std::swap(path, gDevPortPath);
  return path;
}

}  // namespace portio

int TPortMap::Open() {
  // Map is left as it is, so bytes set before a Close are still there after reopening.
  Opened = true;
  return 0;
}

int TPortMap::SetMapByte(std::uint32_t index, std::uint8_t value) {
  if (!Opened) return PortDeviceClosed;
  if (index >= PortMapBytes) return EINVAL;
  Map[index] = value;
  return 0;
}

int TPortMap::GetMapByte(std::uint32_t index, std::uint8_t& value) {
  if (!Opened) return PortDeviceClosed;
  if (index >= PortMapBytes) return EINVAL;
  value = Map[index];
  return 0;
}

int TPortMap::ActivateMap() {
  if (!Opened) return PortDeviceClosed;
  // Port 0x378 (888) is bit 0 of byte 111.
  const auto allowed = [this](std::uint32_t p) { return (Map[p / 8] & (1u << (p % 8))) == 0; };
  int result = 0;
  for (std::uint32_t p = 0; p < portio::GrantablePorts;) {
    if (!allowed(p)) {
      ++p;
      continue;
    }
    // Neighbouring allowed ports go into one Grant call: with only 0x378 to 0x37A allowed, end
    // stops at 0x37B and count is 3. A refused run sets the result to 1, but the runs after it are
    // still tried.
    std::uint32_t end = p;
    while (end < portio::GrantablePorts && allowed(end)) ++end;
    const auto first = static_cast<std::uint16_t>(p);
    const auto count = static_cast<std::uint16_t>(end - p);
    if (PortGrant().Grant(first, count))
      portio::NoteGranted(first, count);
    else
      result = 1;
    p = end;
  }
  return result;
}

IPortMapDevice& PortMapDevice() {
  static TPortMap own;
  return gMap ? *gMap : own;
}

IPortMapDevice* SetPortMapDevice(IPortMapDevice* device) { return std::exchange(gMap, device); }

TDevPortIo::~TDevPortIo() { Close(); }

bool TDevPortIo::Open(const std::string& path) {
  // Closing first keeps a second Open from leaking the old descriptor; if the new open fails, the
  // object is left closed.
  Close();
  if (path.empty()) return false;
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  return fd_ >= 0;
}

void TDevPortIo::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::uint8_t TDevPortIo::InByte(std::uint16_t port) {
  std::uint8_t b = 0xFF;
  if (fd_ < 0 || ::pread(fd_, &b, 1, port) != 1) return 0xFF;
  return b;
}

std::uint16_t TDevPortIo::InWord(std::uint16_t port) {
  std::uint8_t b[2] = {0xFF, 0xFF};
  if (fd_ < 0 || ::pread(fd_, b, 2, port) != 2) return 0xFFFF;
  // The lower port holds the low byte, whatever the processor's byte order: bytes 0x34, 0x12 give
  // 0x1234.
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

void TDevPortIo::OutByte(std::uint16_t port, std::uint8_t value) {
  if (fd_ >= 0) (void)!::pwrite(fd_, &value, 1, port);
}

void TDevPortIo::OutWord(std::uint16_t port, std::uint16_t value) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
  if (fd_ >= 0) (void)!::pwrite(fd_, b, 2, port);
}
