// I/O ports of the processor: byte and word reads and writes, the grant of
// ports to the program (ioperm, never iopl), the port driver's permission map
// kept in the process, and /dev/port. Each sits behind a small interface the
// program installs once and a test replaces with a fake.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class IPortIo {
 public:
  virtual ~IPortIo() = default;
  virtual std::uint8_t InByte(std::uint16_t port) = 0;
  virtual std::uint16_t InWord(std::uint16_t port) = 0;
  virtual void OutByte(std::uint16_t port, std::uint8_t value) = 0;
  virtual void OutWord(std::uint16_t port, std::uint16_t value) = 0;
};

// The processor's IN and OUT instructions, on x86-64 builds only (none on other
// processors). An instruction on a port not granted to the calling thread ends
// the program, so callers execute one only on a port in the granted set below.
IPortIo* DirectPortIo();
// Installs a backend in its place (nullptr: the processor's own) and returns the one it replaces.
IPortIo* SetDirectPortIo(IPortIo* io);

// Opens ports to the calling thread (Linux grants them per thread, so all port
// I/O stays on the main thread). ioperm needs root or CAP_SYS_RAWIO and covers
// ports below 0x400 only.
class IPortGrant {
 public:
  virtual ~IPortGrant() = default;
  // Ports first .. first + count - 1; false when the system refused.
  virtual bool Grant(std::uint16_t first, std::uint16_t count) = 0;
};
IPortGrant& PortGrant();
// nullptr: the system's ioperm.
IPortGrant* SetPortGrant(IPortGrant* grant);

namespace portio {
// The ports whose grant succeeded in this run of the program.
bool IsGranted(std::uint16_t port);
void NoteGranted(std::uint16_t first, std::uint16_t count);
void ClearGranted();
// Ports the grant can reach at all.
constexpr std::uint32_t GrantablePorts = 0x400;
// Where the port library reads and writes ports, at the port's offset; empty: no such file.
std::string DevPortPath();
std::string SetDevPortPath(std::string path);
}  // namespace portio

// The port driver's device: an I/O permission map of one bit per port (0
// allows, 1 forbids), read and written a byte at a time, then activated for
// the program. Results: 0, or an error code.
class IPortMapDevice {
 public:
  virtual ~IPortMapDevice() = default;
  virtual int Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual int SetMapByte(std::uint32_t index, std::uint8_t value) = 0;
  virtual int GetMapByte(std::uint32_t index, std::uint8_t& value) = 0;
  virtual int ActivateMap() = 0;
};

// The device closed.
constexpr int PortDeviceClosed = 9997;
constexpr std::uint32_t PortMapBytes = 8192;

// The map kept in the process: it starts with every port forbidden; activating
// it grants each run of allowed ports below 0x400 through PortGrant() and notes
// the ports granted. A refused grant makes the activation fail (1).
class TPortMap : public IPortMapDevice {
 public:
  TPortMap() { Map.fill(0xFF); }
  int Open() override;
  void Close() override { Opened = false; }
  bool IsOpen() const override { return Opened; }
  int SetMapByte(std::uint32_t index, std::uint8_t value) override;
  int GetMapByte(std::uint32_t index, std::uint8_t& value) override;
  int ActivateMap() override;

  std::array<std::uint8_t, PortMapBytes> Map;
  bool Opened = false;
};

IPortMapDevice& PortMapDevice();
// nullptr: the program's own TPortMap.
IPortMapDevice* SetPortMapDevice(IPortMapDevice* device);

// Ports through a file that maps them at their offsets (/dev/port), opened for
// reading and writing. Reads of a closed or short file give 0xFF bytes.
class TDevPortIo : public IPortIo {
 public:
  TDevPortIo() = default;
  ~TDevPortIo() override;
  TDevPortIo(const TDevPortIo&) = delete;
  TDevPortIo& operator=(const TDevPortIo&) = delete;
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  std::uint8_t InByte(std::uint16_t port) override;
  std::uint16_t InWord(std::uint16_t port) override;
  void OutByte(std::uint16_t port, std::uint8_t value) override;
  void OutWord(std::uint16_t port, std::uint16_t value) override;

 private:
  int fd_ = -1;
};
