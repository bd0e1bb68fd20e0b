/*
 * Reads joystick nodes through the Linux joystick interface and folds their events into a
 * TJoystickState. The backend counts the js<n> nodes of its folder and opens one without blocking;
 * the device learns at construction which axis each number means, and Poll then applies the
 * waiting events. Events report single changes, so the caller should pass the same state to every
 * Poll. JoystickBackend hands out the installed backend, or one over /dev/input when none is set.
 */
#include "platform/Joystick.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// A node that is no joystick (a pipe standing in for one) has no axis map;
// the driver's own order of the first axes is taken then.
constexpr std::array<std::uint8_t, 8> kPlainAxes = {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y};

std::uint16_t Raw(int v) {
  // -32767..32767 onto 0..65535, rounded.
  if (v < -32767) v = -32767;
  // -32767 gives 0, 0 gives 32768 (the state's Centre) and 32767 gives 65535. The product reaches
  // about 4.29 billion, too much for a 32-bit int.
  const long long scaled = (static_cast<long long>(v) + 32767) * 65535;
  return static_cast<std::uint16_t>((scaled + 32767) / 65534);
}

std::uint32_t PovOf(int x, int y) {
  static constexpr std::uint32_t kAngles[3][3] = {
      // y up, rest, down; x left, rest, right
      {31500, 27000, 22500},
      {0, TJoystickState::PovCentred, 18000},
      {4500, 9000, 13500},
  };
  // Only the sign of each hat axis counts, and negative y is up: x = 32767, y = -32767 picks
  // kAngles[2][0], which is 4500, up and right.
  const int xi = x < 0 ? 0 : x > 0 ? 2 : 1;
  const int yi = y < 0 ? 0 : y > 0 ? 2 : 1;
  return kAngles[xi][yi];
}

class TLinuxJoystick : public IJoystickDevice {
 public:
  explicit TLinuxJoystick(int fd) : fd_(fd) {
    // ABS_MAX matches no case in Take, so axis numbers without a mapping are ignored.
    axisMap_.fill(ABS_MAX);
    std::array<std::uint8_t, ABS_CNT> map{};
    if (ioctl(fd_, JSIOCGAXMAP, map.data()) >= 0) {
      std::copy(map.begin(), map.begin() + static_cast<long>(axisMap_.size()), axisMap_.begin());
    } else {
      std::copy(kPlainAxes.begin(), kPlainAxes.end(), axisMap_.begin());
    }
  }
  // The object owns the descriptor; a copy would close it a second time, hence the deleted copy
  // operations.
  ~TLinuxJoystick() override { close(fd_); }
  TLinuxJoystick(const TLinuxJoystick&) = delete;
  TLinuxJoystick& operator=(const TLinuxJoystick&) = delete;

  bool Poll(TJoystickState& state) override {
    int taken = 0;
    while (taken < MaxEventsPerPoll) {
      const int want = std::min<int>(kChunk, MaxEventsPerPoll - taken);
      // Leaves out the bytes already held, so the buffer never holds more than `want` events. Less
      // than one event is left over between reads, so the room is never zero and a result of 0
      // means end of input.
      const std::size_t room = static_cast<std::size_t>(want) * sizeof(js_event) - pending_;
      const ssize_t n = read(fd_, bytes_.data() + pending_, room);
      if (n < 0) {
        if (errno == EINTR) continue;
        // The queue is empty, which is the normal end of a poll; other errors, such as an
        // unplugged device, make it fail.
        if (errno == EAGAIN) break;
        return false;
      }
      if (n == 0) break;
      pending_ += static_cast<std::size_t>(n);
      const std::size_t whole = pending_ / sizeof(js_event);
      for (std::size_t k = 0; k < whole; ++k) {
        js_event e;
        std::memcpy(&e, bytes_.data() + k * sizeof(js_event), sizeof e);
        Take(e, state);
      }
      const std::size_t used = whole * sizeof(js_event);
      // A pipe may cut an event in two. With 8-byte events, 20 bytes give two events, and the last
      // 4 move to the front to await the rest.
      std::memmove(bytes_.data(), bytes_.data() + used, pending_ - used);
      pending_ -= used;
      taken += static_cast<int>(whole);
    }
    // An event carries one hat axis, so both are remembered and combined here.
    state.Pov = PovOf(hatX_, hatY_);
    return true;
  }

 private:
  static constexpr int kChunk = 64;

  void Take(const js_event& e, TJoystickState& s) {
    // The driver marks the events that report the state at opening; dropping the mark lets them
    // set the starting positions.
    const int type = e.type & ~JS_EVENT_INIT;
    if (type == JS_EVENT_BUTTON) {
      // The state has 32 button bits, and a shift by 32 or more would be undefined.
      if (e.number >= 32) return;
      const std::uint32_t bit = 1u << e.number;
      s.Buttons = e.value ? (s.Buttons | bit) : (s.Buttons & ~bit);
      return;
    }
    if (type != JS_EVENT_AXIS || e.number >= axisMap_.size()) return;
    const std::uint8_t code = axisMap_[e.number];
    const std::uint16_t raw = Raw(e.value);
    switch (code) {
      case ABS_X: s.X = raw; break;
      case ABS_Y: s.Y = raw; break;
      case ABS_Z: s.Z = raw; hasZ_ = true; break;
      // The throttle fills Z only until a real Z axis has reported; the rudder and R work
      // likewise.
      case ABS_THROTTLE: if (!hasZ_) s.Z = raw; break;
      case ABS_RZ: s.R = raw; hasR_ = true; break;
      case ABS_RUDDER: if (!hasR_) s.R = raw; break;
      case ABS_RX: s.U = raw; break;
      case ABS_RY: s.V = raw; break;
      case ABS_HAT0X: hatX_ = e.value; break;
      case ABS_HAT0Y: hatY_ = e.value; break;
      default: break;
    }
  }

  int fd_;
  std::array<std::uint8_t, 64> axisMap_{};
  std::array<std::uint8_t, kChunk * sizeof(js_event)> bytes_{};
  std::size_t pending_ = 0;
  int hatX_ = 0, hatY_ = 0;
  bool hasZ_ = false, hasR_ = false;
};

class TLinuxJoystickBackend : public IJoystickBackend {
 public:
  explicit TLinuxJoystickBackend(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // The highest number decides: js0 and js3 give 4, and Open returns nullptr for the gaps. A
  // missing folder gives 0.
  int DeviceCount() override {
    int count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.size() < 3 || name.compare(0, 2, "js") != 0) continue;
      const std::string digits = name.substr(2);
      // At most four digits, so stoi cannot overflow.
      if (digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
      count = std::max(count, std::stoi(digits) + 1);
    }
    return count;
  }
  std::unique_ptr<IJoystickDevice> Open(int id) override {
    if (id < 0) return nullptr;
    const std::string path = (folder_ / ("js" + std::to_string(id))).string();
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return fd < 0 ? nullptr : std::make_unique<TLinuxJoystick>(fd);
  }

 private:
  std::filesystem::path folder_;
};

// Not owned: whoever installs a backend must keep it alive until it is replaced.
IJoystickBackend* gJoystickBackend = nullptr;

}  // namespace

std::unique_ptr<IJoystickBackend> MakeLinuxJoystickBackend(const std::filesystem::path& folder) {
  return std::make_unique<TLinuxJoystickBackend>(folder);
}

IJoystickBackend& JoystickBackend() {
  if (gJoystickBackend) return *gJoystickBackend;
  static const std::unique_ptr<IJoystickBackend> system = MakeLinuxJoystickBackend("/dev/input");
  return *system;
}

IJoystickBackend* SetJoystickBackend(IJoystickBackend* backend) {
  IJoystickBackend* old = gJoystickBackend;
  gJoystickBackend = backend;
  return old;
}
