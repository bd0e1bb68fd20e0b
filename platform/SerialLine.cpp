// The kernel's termios header clashes with the C library's, so this file
// includes only the kernel's and declares ioctl itself.
#include "platform/SerialLine.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

#include <cerrno>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace serial {

namespace {

// BOTHER tells the kernel to take the rate from c_ispeed and c_ospeed, which ApplyLine fills for
// standard rates too. So 115200 gives B115200, while 250000 gives BOTHER.
tcflag_t StandardSpeed(std::uint32_t rate) {
  switch (rate) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return BOTHER;
  }
}

tcflag_t SizeFlag(int dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

}  // namespace

std::uint32_t LineCflag(const TSerialLineConfig& c, std::uint32_t current) {
  tcflag_t f = current;
  // Size, parity, stop bits and both speeds are cleared first because the new values are ORed in;
  // old bits left in a multi-bit field such as CSIZE would mix with them.
  f &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CBAUD | (CBAUD << IBSHIFT));
  f |= CLOCAL | CREAD | SizeFlag(c.DataBits);
  if (c.Parity != 0) f |= PARENB;
  // Parity 1 is odd and 2 even; with CMSPAR added, 3 keeps PARODD and is mark, 4 lacks it and is
  // space.
  if (c.Parity == 1 || c.Parity == 3) f |= PARODD;
  if (c.Parity >= 3) f |= CMSPAR;
  // One and a half stop bits exist only with 5 data bits on a UART; two is the nearest.
  if (c.StopBits != 0) f |= CSTOPB;
  if (c.Lines != TSerialLineConfig::KeepLines) f &= ~static_cast<tcflag_t>(CRTSCTS);
  const tcflag_t speed = StandardSpeed(c.BaudRate);
  f |= speed | (speed << IBSHIFT);
  return f;
}

int ApplyLine(int fd, const TSerialLineConfig& c) {
  // Checked before the device is touched, since SizeFlag would quietly turn an unlisted size into
  // 8 bits.
  if (c.DataBits < 5 || c.DataBits > 8 || c.Parity < 0 || c.Parity > 4 || c.StopBits < 0 || c.StopBits > 2)
    return EINVAL;
  struct termios2 t;
  // Starts from the terminal's present settings, so flags not changed below keep their values.
  if (ioctl(fd, TCGETS2, &t) != 0) return errno;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY);
  if (c.Lines != TSerialLineConfig::KeepLines) t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag = LineCflag(c, t.c_cflag);
  t.c_ispeed = t.c_ospeed = c.BaudRate;
  // With ICANON off, VMIN and VTIME both 0 make a read return at once with whatever has arrived,
  // even nothing.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSTART] = c.XonChar;
  t.c_cc[VSTOP] = c.XoffChar;
  return ioctl(fd, TCSETS2, &t) == 0 ? 0 : errno;
}

int GetAnyBaud(int fd, unsigned& input, unsigned& output) {
  struct termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) return errno;
  input = t.c_ispeed;
  output = t.c_ospeed;
  return 0;
}

}  // namespace serial
