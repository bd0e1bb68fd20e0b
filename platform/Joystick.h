// Game controllers: how many joystick devices there are, and one opened device
// whose pending events are taken at each poll into one state (six axes, the
// point-of-view hat, 32 buttons), the shape the joystick drivers read. The
// Linux joystick API backend (device nodes js<n> of a folder) is the program's
// default; tests install a fake or the backend over a folder of their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

struct TJoystickState {
  static constexpr std::uint16_t Centre = 32768;
  static constexpr std::uint32_t PovCentred = 65535;
  // Raw positions 0..65535; an axis the device lacks stays centred.
  std::uint16_t X = Centre, Y = Centre, Z = Centre, R = Centre, U = Centre, V = Centre;
  // Hundredths of a degree clockwise from up; PovCentred when the hat rests.
  std::uint32_t Pov = PovCentred;
  // Button i pressed: bit i.
  std::uint32_t Buttons = 0;
};

class IJoystickDevice {
 public:
  // A device that floods cannot hold the caller: one poll takes at most this many events.
  static constexpr int MaxEventsPerPoll = 1000;
  virtual ~IJoystickDevice() = default;
  // Takes the pending events into the state; false when the device failed.
  virtual bool Poll(TJoystickState& state) = 0;
};

class IJoystickBackend {
 public:
  virtual ~IJoystickBackend() = default;
  // Device identifiers run from 0 to the count - 1.
  virtual int DeviceCount() = 0;
  // nullptr when the device does not answer.
  virtual std::unique_ptr<IJoystickDevice> Open(int id) = 0;
};

// Device id n is the node folder/"js<n>"; the count is the highest node present + 1.
std::unique_ptr<IJoystickBackend> MakeLinuxJoystickBackend(const std::filesystem::path& folder);
IJoystickBackend& JoystickBackend();
// nullptr: the backend over /dev/input. Returns the one it replaces.
IJoystickBackend* SetJoystickBackend(IJoystickBackend* backend);
