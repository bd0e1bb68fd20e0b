/*
 * Carries out byte and word port access by one of two ways and manages what each needs. A read or
 * write first tries direct access, for which DirectPortAccess and a grant on each port touched are
 * required, then the bound library. TNT40 edits the permission map behind the grants and refuses
 * map calls until OpenDevice has succeeded. The binding and flags are program-wide and have no
 * locking.
 */
#include "hardware/framework/IO_PortAccess.h"

#include <memory>
#include <utility>

#include "platform/PortIo.h"

namespace {

std::unique_ptr<TDevPortIo> gFile;
IPortIo* gLibrary = nullptr;
IPortIo* gLibraryStandIn = nullptr;

// IN and OUT run only on granted ports: on any other one they end the program.
IPortIo* DirectFor(std::uint16_t port, int width) {
  // A word access needs two grants: at 0x378 both 0x378 and 0x379 must be granted.
  if (!DirectPortAccess) return nullptr;
  for (int k = 0; k < width; ++k)
    if (!portio::IsGranted(static_cast<std::uint16_t>(port + k))) return nullptr;
  return DirectPortIo();
}

}  // namespace

TNT40& NT40() {
  static TNT40 nt;
  return nt;
}

int TNT40::OpenDevice() {
  // Closing first makes a repeated open start afresh.
  CloseDevice();
  const int r = PortMapDevice().Open();
  deviceOpen_ = r == 0;
  return r;
}

void TNT40::CloseDevice() {
  if (!deviceOpen_) return;
  PortMapDevice().Close();
  deviceOpen_ = false;
}

int TNT40::SetMapByte(std::uint32_t index, std::uint8_t value) {
  return deviceOpen_ ? PortMapDevice().SetMapByte(index, value) : PortDeviceClosed;
}

int TNT40::GetMapByte(std::uint32_t index, std::uint8_t& value) {
  return deviceOpen_ ? PortMapDevice().GetMapByte(index, value) : PortDeviceClosed;
}

int TNT40::ActivateMap() { return deviceOpen_ ? PortMapDevice().ActivateMap() : PortDeviceClosed; }

// A cleared bit allows a port, a set bit forbids it. Granting 0x378 to 0x37B touches bits 0 to 3
// of map byte 111, so 0xFF becomes 0xF0. On an error the bytes already written stay changed.
int TNT40::SetPortAccess(std::uint16_t first, std::uint16_t last, bool grant) {
  if (last < first) return 0;
  std::uint8_t work = 0xFF;
  // The counter is wider than the port numbers: a 16-bit one would wrap after 65535 and never end
  // the loop.
  for (std::uint32_t p = first; p <= last; ++p) {
    const std::uint32_t i = p / 8, b = p % 8;
    // Each map byte is loaded before its bits change, so ports outside the range keep theirs.
    if (p == first || b == 0)
      if (const int r = GetMapByte(i, work); r != 0) return r;
    if (grant)
      work = static_cast<std::uint8_t>(work & ~(1u << b));
    else
      work = static_cast<std::uint8_t>(work | (1u << b));
    if (p == last || b == 7)
      if (const int r = SetMapByte(i, work); r != 0) return r;
  }
  return 0;
}

std::uint8_t ReadPortByte(std::uint16_t port) {
  if (IPortIo* io = DirectFor(port, 1)) return io->InByte(port);
  if (PortLibraryLoaded && gLibrary) return gLibrary->InByte(port);
  return 3;
}

std::uint16_t ReadPortWord(std::uint16_t port) {
  if (IPortIo* io = DirectFor(port, 2)) return io->InWord(port);
  if (PortLibraryLoaded && gLibrary) return gLibrary->InWord(port);
  return 3;
}

void WritePortByte(std::uint16_t port, std::uint8_t value) {
  if (IPortIo* io = DirectFor(port, 1))
    io->OutByte(port, value);
  else if (PortLibraryLoaded && gLibrary)
    gLibrary->OutByte(port, value);
}

void WritePortWord(std::uint16_t port, std::uint16_t value) {
  if (IPortIo* io = DirectFor(port, 2))
    io->OutWord(port, value);
  else if (PortLibraryLoaded && gLibrary)
    gLibrary->OutWord(port, value);
}

bool LoadTVicPortLibrary() {
  if (PortLibraryLoaded) return true;
  if (gLibraryStandIn) {
    gLibrary = gLibraryStandIn;
  } else {
    auto file = std::make_unique<TDevPortIo>();
    if (!file->Open(portio::DevPortPath())) return LoadKlibDrvLibrary();
    gFile = std::move(file);
    gLibrary = gFile.get();
  }
  PortLibraryLoaded = true;
  return true;
}

IPortIo* SetPortLibraryIo(IPortIo* io) {
  // Unbound first, since gLibrary may point to the backend being replaced. The new one is used
  // from the next load on.
  UnloadPortLibrary();
  return std::exchange(gLibraryStandIn, io);
}

bool LoadKlibDrvLibrary() { return PortLibraryLoaded; }

void UnloadPortLibrary() {
  if (!PortLibraryLoaded) return;
  // The pointer is cleared before the file object it may point to is destroyed.
  gLibrary = nullptr;
  gFile.reset();
  PortLibraryLoaded = false;
}

// /dev/port needs no opening per run.
void OpenPortLibrary() {}
void ClosePortLibrary() {}

void ResetPortAccess() {
  UnloadPortLibrary();
  NT40().CloseDevice();
  DirectPortAccess = false;
  PortWarningShown = false;
  portio::ClearGranted();
}
