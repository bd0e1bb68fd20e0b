// Serial devices: one small interface over a terminal device (line settings,
// non-blocking reads, writes that wait for room, queue counts, modem lines,
// line-error counters, a wait for input that another thread can end), the
// termios backend behind it, and the map from COM numbers to device paths.
// The program installs nothing: the termios backend is the default; tests
// install a fake or the termios backend on a pseudo-terminal they made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a port's line is set to. Parity 0..4 = none, odd, even, mark, space;
// StopBits 0..2 = one, one and a half, two.
struct TSerialLineConfig {
  // How the handshake lines and flow control are set along with the line.
  enum TLines : std::uint8_t {
    KeepLines,    // lines and flow control stay as the device had them
    DtrOnRtsOff,  // DTR on, RTS off, no flow control
    RtsOnDtrOff,  // RTS on, DTR off, no flow control
  };
  std::uint32_t BaudRate = 9600;
  int DataBits = 8;
  int Parity = 0;
  int StopBits = 0;
  std::uint8_t XonChar = 17;
  std::uint8_t XoffChar = 19;
  // Kept with the configuration only: a terminal has no such limits.
  std::uint16_t XonLim = 0;
  std::uint16_t XoffLim = 0;
  TLines Lines = KeepLines;
  friend bool operator==(const TSerialLineConfig&, const TSerialLineConfig&) = default;
};

namespace serial {
// Modem status bits as the program reports them.
constexpr std::uint32_t kCts = 0x10;
constexpr std::uint32_t kDsr = 0x20;
constexpr std::uint32_t kRing = 0x40;
constexpr std::uint32_t kDcd = 0x80;
}  // namespace serial

// Running totals of line errors since the device was opened.
struct TSerialCounters {
  std::uint32_t Frame = 0, Overrun = 0, Parity = 0, Break = 0, BufferOverrun = 0;
};

enum class TSerialLine { Dtr, Rts, Break };

enum class TSerialWait {
  Input,    // bytes are waiting
  Woken,    // Wake() was called
  Timeout,  // nothing within the time
  Hangup,   // the other end is gone; waiting for input would return at once
};

class ISerialDevice {
 public:
  virtual ~ISerialDevice() = default;
  // 0, or the system error number when the device refuses the settings
  // (EINVAL for data bits it cannot carry).
  virtual int Configure(const TSerialLineConfig& config) = 0;
  // Reads what is waiting, never waiting itself: bytes read (0 when none), or
  // minus the system error number.
  virtual int ReadSome(std::uint8_t* buffer, int count) = 0;
  // Writes what fits now: bytes written (0 when the output queue is full), or
  // minus the system error number.
  virtual int WriteSome(const std::uint8_t* data, int count) = 0;
  // Waits up to ms milliseconds for room in the output queue; false when there is none.
  virtual bool WaitWritable(int ms) = 0;
  // Bytes in the input and output queues; -1 when the device cannot say.
  virtual int InQueue() = 0;
  virtual int OutQueue() = 0;
  virtual void Purge(bool input, bool output) = 0;
  // 0, or the system error number (a device without modem lines refuses).
  virtual int SetLine(TSerialLine line, bool on) = 0;
  // False when the device has no modem status.
  virtual bool ModemStatus(std::uint32_t& status) = 0;
  // False when the device keeps no error counters.
  virtual bool Counters(TSerialCounters& counters) = 0;
  // Waits up to ms milliseconds for input (only when wantInput) or a Wake().
  virtual TSerialWait WaitEvent(bool wantInput, int ms) = 0;
  // Ends a WaitEvent of another thread at once (and the next one, when none waits).
  virtual void Wake() = 0;
};

namespace serial {
// Writes all of data, waiting for room up to timeoutMs milliseconds in all;
// with 0 it writes what fits at once and never waits. Bytes written, -1 when
// the time ran out first, or minus the system error number.
int WriteWithin(ISerialDevice& device, const std::uint8_t* data, int count, int timeoutMs);
// Waits until the output queue is empty, up to timeoutMs milliseconds; false
// when bytes are still queued then. A device that cannot say counts as empty.
bool DrainWithin(ISerialDevice& device, int timeoutMs);
}  // namespace serial

class ISerialBackend {
 public:
  virtual ~ISerialBackend() = default;
  // The device at path, opened exclusively; nullptr when it does not exist, is
  // no terminal or is held by another program or object (error: the reason).
  virtual std::unique_ptr<ISerialDevice> Open(const std::string& path, int& error) = 0;
  // Whether a device is at path, found without opening it (an open moves the modem
  // lines): a terminal device file, and for the standard UART nodes one the kernel
  // found a UART behind.
  virtual bool Exists(const std::string& path);
};

// The termios backend over the device files.
ISerialBackend& TermiosSerialBackend();
ISerialBackend& SerialBackend();
// nullptr: the termios backend. Returns the one it replaces.
ISerialBackend* SetSerialBackend(ISerialBackend* backend);

// The device path of COM n: key "COM" + n of section "Ports" in
// "Settings\ComPorts.ini", else COM1-4 /dev/ttyS0-3, COM5-12 /dev/ttyUSB0-7,
// COM13-20 /dev/ttyACM0-7; empty for numbers that name no device.
std::string ComDevicePath(int com);
// ComDevicePath of COM 1 .. COM count, COM 1 first, from one reading of the file.
std::vector<std::string> ComDevicePaths(int count);
// Whether the backend in use has a device at path; false for an empty path.
bool ComDeviceExists(const std::string& path);
