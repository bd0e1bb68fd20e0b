/*
 * Drives a terminal device through non-blocking calls and finds the device path that a COM number
 * stands for. The backend's open yields a device that owns two descriptors: the terminal and an
 * eventfd through which another thread can end a wait. Reads and writes return at once, so waiting
 * is built on top of them with poll, a deadline or a short sleep. Existence checks go through
 * whichever backend is installed, and a replacement has to be set before the calls meant to reach
 * it.
 */
#include "platform/Serial.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/SerialLine.h"

namespace {

class TTermiosDevice : public ISerialDevice {
 public:
  TTermiosDevice(int fd, int wake) : fd_(fd), wake_(wake) {}
  ~TTermiosDevice() override {
    // The exclusive mark belongs to the terminal, not to this descriptor: it
    // would keep the next open out while another descriptor holds the terminal.
    ioctl(fd_, TIOCNXCL);
    // Closing comes after the ioctl, which needs the open descriptor, and also gives up the flock
    // taken in Open.
    close(fd_);
    close(wake_);
  }
  TTermiosDevice(const TTermiosDevice&) = delete;
  TTermiosDevice& operator=(const TTermiosDevice&) = delete;

  int Configure(const TSerialLineConfig& c) override {
    // A refused configuration returns before DTR or RTS is touched.
    if (const int e = serial::ApplyLine(fd_, c)) return e;
    // A device without modem lines still carries data: its refusal is no error here.
    if (c.Lines == TSerialLineConfig::DtrOnRtsOff) {
      SetLine(TSerialLine::Dtr, true);
      SetLine(TSerialLine::Rts, false);
    } else if (c.Lines == TSerialLineConfig::RtsOnDtrOff) {
      SetLine(TSerialLine::Rts, true);
      SetLine(TSerialLine::Dtr, false);
    }
    return 0;
  }

  int ReadSome(std::uint8_t* buffer, int count) override {
    // A negative count would turn into a huge size in the cast below.
    if (count <= 0) return 0;
    const ssize_t n = read(fd_, buffer, static_cast<std::size_t>(count));
    if (n >= 0) return static_cast<int>(n);
    // Nothing waiting and an interrupting signal both count as 0 bytes, so the caller just tries
    // again.
    return errno == EAGAIN || errno == EINTR ? 0 : -errno;
  }

  int WriteSome(const std::uint8_t* data, int count) override {
    if (count <= 0) return 0;
    const ssize_t n = write(fd_, data, static_cast<std::size_t>(count));
    if (n >= 0) return static_cast<int>(n);
    return errno == EAGAIN || errno == EINTR ? 0 : -errno;
  }

  bool WaitWritable(int ms) override {
    pollfd p{fd_, POLLOUT, 0};
    // A timeout, a failed poll and an error or hangup without room all give false.
    return poll(&p, 1, ms) > 0 && (p.revents & POLLOUT);
  }

  int InQueue() override {
    int n = 0;
    return ioctl(fd_, TIOCINQ, &n) == 0 ? n : -1;
  }
  int OutQueue() override {
    int n = 0;
    return ioctl(fd_, TIOCOUTQ, &n) == 0 ? n : -1;
  }

  void Purge(bool input, bool output) override {
    if (input && output)
      tcflush(fd_, TCIOFLUSH);
    else if (input)
      tcflush(fd_, TCIFLUSH);
    else if (output)
      tcflush(fd_, TCOFLUSH);
  }

  int SetLine(TSerialLine line, bool on) override {
    if (line == TSerialLine::Break) return ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0 ? 0 : errno;
    int bits = line == TSerialLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
    // These requests change just the bits named, so setting DTR leaves RTS as it was.
    return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 0 : errno;
  }

  bool ModemStatus(std::uint32_t& status) override {
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) return false;
    // Written only after the ioctl succeeded: on false the caller's value is unchanged.
    status = 0;
    if (bits & TIOCM_CTS) status |= serial::kCts;
    if (bits & TIOCM_DSR) status |= serial::kDsr;
    if (bits & TIOCM_RNG) status |= serial::kRing;
    if (bits & TIOCM_CAR) status |= serial::kDcd;
    return true;
  }

  bool Counters(TSerialCounters& c) override {
    serial_icounter_struct ic{};
    if (ioctl(fd_, TIOCGICOUNT, &ic) != 0) return false;
    c.Frame = static_cast<std::uint32_t>(ic.frame);
    c.Overrun = static_cast<std::uint32_t>(ic.overrun);
    c.Parity = static_cast<std::uint32_t>(ic.parity);
    c.Break = static_cast<std::uint32_t>(ic.brk);
    c.BufferOverrun = static_cast<std::uint32_t>(ic.buf_overrun);
    return true;
  }

  // The eventfd stands first so that a count of 1 leaves the terminal out; a hangup then goes
  // unnoticed. A failed or interrupted poll is reported as Timeout.
  TSerialWait WaitEvent(bool wantInput, int ms) override {
    pollfd p[2] = {{wake_, POLLIN, 0}, {fd_, POLLIN, 0}};
    const int n = poll(p, wantInput ? 2 : 1, ms);
    if (n <= 0) return TSerialWait::Timeout;
    if (p[0].revents & POLLIN) {
      std::uint64_t v = 0;
      // Reading sets the eventfd back to zero, so several Wake calls before this point end one
      // wait. Input that arrived together with them stays queued for the next call.
      [[maybe_unused]] const ssize_t r = read(wake_, &v, sizeof v);
      return TSerialWait::Woken;
    }
    if (p[1].revents & POLLIN) return TSerialWait::Input;
    return TSerialWait::Hangup;
  }

  void Wake() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t r = write(wake_, &one, sizeof one);
  }

 private:
  int fd_;
  int wake_;
};

class TTermiosBackend : public ISerialBackend {
 public:
  std::unique_ptr<ISerialDevice> Open(const std::string& path, int& error) override {
    error = 0;
    // O_NONBLOCK keeps the open from waiting for a carrier, O_NOCTTY keeps the port from becoming
    // the controlling terminal, and O_CLOEXEC keeps started programs from inheriting it.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      return nullptr;
    }
    const auto fail = [&](int e) -> std::unique_ptr<ISerialDevice> {
      error = e;
      close(fd);
      return nullptr;
    };
    if (!isatty(fd)) return fail(ENOTTY);
    // Another program's lock, or another object of ours, keeps the port.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(EBUSY);
    if (ioctl(fd, TIOCEXCL) != 0) return fail(errno);
    const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
      ioctl(fd, TIOCNXCL);
      return fail(errno);
    }
    return std::make_unique<TTermiosDevice>(fd, wake);
  }
};

ISerialBackend* gSerialBackend = nullptr;

// COM7, for example, gives /dev/ttyUSB2, and COM21 gives an empty path.
std::string DefaultComPath(int com) {
  if (com >= 1 && com <= 4) return "/dev/ttyS" + std::to_string(com - 1);
  if (com >= 5 && com <= 12) return "/dev/ttyUSB" + std::to_string(com - 5);
  if (com >= 13 && com <= 20) return "/dev/ttyACM" + std::to_string(com - 13);
  return {};
}

}  // namespace

int serial::WriteWithin(ISerialDevice& device, const std::uint8_t* data, int count, int timeoutMs) {
  using clock = std::chrono::steady_clock;
  // One deadline covers all rounds. With 10 bytes, room for 4 and a timeout of 50, the other 6
  // must fit within the same 50 ms; with a timeout of 0 the result is 4.
  const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
  int written = 0;
  for (;;) {
    const int n = device.WriteSome(data + written, count - written);
    if (n < 0) return n;
    written += n;
    if (written >= count || timeoutMs <= 0) return written;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) return -1;
    // The result is not needed: the next round tries the write again and checks the deadline
    // itself.
    device.WaitWritable(static_cast<int>(left < INT_MAX ? left : INT_MAX));
  }
}

bool serial::DrainWithin(ISerialDevice& device, int timeoutMs) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    // Asked before the clock, so a queue that emptied during the last sleep still counts as
    // drained, even with a timeout of 0.
    if (device.OutQueue() <= 0) return true;
    if (clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

ISerialBackend& TermiosSerialBackend() {
  static TTermiosBackend backend;
  return backend;
}

ISerialBackend& SerialBackend() { return gSerialBackend ? *gSerialBackend : TermiosSerialBackend(); }

ISerialBackend* SetSerialBackend(ISerialBackend* backend) {
  ISerialBackend* old = gSerialBackend;
  // The pointer is not owned: the backend must live as long as it is installed.
  gSerialBackend = backend;
  return old;
}

namespace {
TIniFile ComPortsFile() { return TIniFile(files::ProgramFile("Settings\\ComPorts.ini")); }
std::string ComDevicePathIn(const TIniFile& ini, int com) {
  return ini.ReadString("Ports", "COM" + std::to_string(com), DefaultComPath(com));
}
}  // namespace

std::string ComDevicePath(int com) { return com <= 0 ? std::string() : ComDevicePathIn(ComPortsFile(), com); }

std::vector<std::string> ComDevicePaths(int count) {
  const TIniFile ini = ComPortsFile();
  std::vector<std::string> paths;
  // COM n lands at index n - 1; a number without a device keeps its place as an empty string.
  for (int com = 1; com <= count; ++com) paths.push_back(ComDevicePathIn(ini, com));
  return paths;
}

bool ComDeviceExists(const std::string& path) { return !path.empty() && SerialBackend().Exists(path); }

bool ISerialBackend::Exists(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_character_file(path, ec)) return false;
  // The kernel makes the legacy UART nodes whether or not a UART answers at their
  // address; it reports type 0 for those without one.
  const std::filesystem::path real = std::filesystem::canonical(path, ec);
  if (ec) return true;
  std::ifstream type(std::filesystem::path("/sys/class/tty") / real.filename() / "type");
  std::string kind;
  std::getline(type, kind);
  // A device without a type file leaves the text empty and so counts as present.
  return kind != "0";
}
