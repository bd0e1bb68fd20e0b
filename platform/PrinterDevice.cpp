/*
 * Sends single bytes to printer device files, opening and closing the device around each one.
 * PrinterDevice picks the installed backend or else the file backend, which asks LptDevicePath for
 * the path at every byte, so no descriptor is held between calls.
 */
#include "platform/PrinterDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Files.h"
#include "platform/IniFiles.h"

namespace {

constexpr int kWriteWaitMs = 100;

class TNoPrinterDevice : public IPrinterDevice {
 public:
  bool WriteByte(int, std::uint8_t) override { return false; }
};

bool IsPrinterLike(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode); }

class TFilePrinterDevice : public IPrinterDevice {
 public:
  bool WriteByte(int lpt, std::uint8_t b) override {
    const std::string path = LptDevicePath(lpt);
    if (path.empty()) return false;
    // Looked at before the open, so a plain file or a folder is never opened.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !IsPrinterLike(st.st_mode)) return false;
    // O_NONBLOCK keeps the open and the write from waiting; a FIFO that nobody reads fails to open
    // at once. O_NOCTTY keeps a terminal device from becoming the program's controlling terminal.
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    // The name may have been swapped for something else between the two looks.
    if (fstat(fd, &st) != 0 || !IsPrinterLike(st.st_mode)) {
      close(fd);
      return false;
    }
    // At most two tries: when the first finds the device busy or is interrupted, poll waits up to
    // kWriteWaitMs for room before the second. After a timeout or another error the byte is
    // dropped, and the result is still true because it reports the open, not the write.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const ssize_t n = write(fd, &b, 1);
      if (n == 1) break;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
      if (attempt == 0) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, kWriteWaitMs) <= 0) break;
      }
    }
    close(fd);
    return true;
  }
};

IPrinterDevice* gPrinterBackend = nullptr;

}  // namespace

IPrinterDevice& NoPrinterDevice() {
  static TNoPrinterDevice backend;
  return backend;
}

IPrinterDevice& FilePrinterDevice() {
  static TFilePrinterDevice backend;
  return backend;
}

IPrinterDevice& PrinterDevice() { return gPrinterBackend ? *gPrinterBackend : FilePrinterDevice(); }

IPrinterDevice* SetPrinterDevice(IPrinterDevice* backend) {
  IPrinterDevice* old = gPrinterBackend;
  gPrinterBackend = backend;
  return old;
}

std::string LptDevicePath(int lpt) {
  if (lpt < 1 || lpt > 3) return {};
  const TIniFile ini(files::ProgramFile("Settings\\ComPorts.ini"));
  return ini.ReadString("Ports", "LPT" + std::to_string(lpt), "/dev/lp" + std::to_string(lpt - 1));
}
