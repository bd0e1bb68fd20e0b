// The port and driver the generic library drivers share: one port whose pins
// follow the function picked in the driver's dialog, on one module the vendor
// library opens for the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hardware/boards/VendorLibrary.h"
#include "hardware/framework/IO_Framework.h"

// The handle of the opened module, the function, the channel.
template <class THandle>
class TFunctionPort : public TIOPort {
 public:
  THandle Handle = 0;
  int Function = 0;
  int Channel = 0;
  // Pins of the function (old pins freed).
  virtual void ApplyFunction(int function) { Function = function; }

 protected:
  // Frees the old pins for count numbered ones of one direction.
  void RenumberPins(int count, const char* name, const char* shortName, bool input);
  // The levels of the first `most` pins, pin 0 lowest; and the other way.
  std::uint64_t PinBits(int most) const;
  void SetPinBits(std::uint64_t bits, int most);
};

// Opens the module at start and closes it at stop, binds the library for the
// dialog, and keeps the device number in the settings file.
template <class THandle>
class TFunctionDriver : public TIOInterface {
 public:
  THandle Handle = 0;

  int ExecuteKonfigDialog() override;
  void SimStart() override;
  void SimStop() override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;

 protected:
  // caption names the library in the driver-required message; a device number
  // read from the settings is kept to maxDevice.
  TFunctionDriver(TVendorBinding& binding, std::string caption, int maxDevice);
  TFunctionPort<THandle>& FPort() const { return static_cast<TFunctionPort<THandle>&>(*Ports[0]); }
  void Init(std::unique_ptr<TFunctionPort<THandle>> port, std::vector<std::string> functions, int function);
  // The port takes the function's pins and the pin list follows.
  void ShowFunction(int function);
  virtual void SetFunction(int function) = 0;
  // Called with the library bound; 0 when no module opened.
  virtual THandle Open() = 0;
  virtual void Close(THandle handle) = 0;
  virtual int& DeviceNumberRef() = 0;

  std::vector<std::string> functions_;
  int functionCopy_ = 0;

 private:
  TVendorBinding& binding_;
  std::string caption_;
  int maxDevice_;
};

extern template class TFunctionPort<std::int32_t>;
extern template class TFunctionPort<std::uint32_t>;
extern template class TFunctionDriver<std::int32_t>;
extern template class TFunctionDriver<std::uint32_t>;
