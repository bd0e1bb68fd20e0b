// The Voltcraft AD-USB 3 and AD-USB 4: eight analog inputs, two analog
// outputs, eight digital inputs and outputs, reached through the vendor's
// device control. Both share everything but the control; one port is served
// per cycle, so a whole refresh takes four cycles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hardware/boards/DeviceSettings.h"
#include "hardware/framework/IO_Framework.h"

// Only declared here, so the destructor, which deletes the control through control_, has to be
// defined where the type is complete.
class TVoltcraftControl;

// Selects the pins and direction in the port's constructor and the control call in its
// MachEsJetzt; a new role needs a case in both.
enum class TVoltcraftRole : std::uint8_t { AIn, AOut, Din, Dout };

// One class serves all four roles by a switch on role_; the classes derived from it only choose
// the role.
class TVoltcraftPort : public TIOPort {
 public:
  // Borrowed from the driver, which sets it in UpdatePorts and clears it in its destructor; while
  // null, MachEsJetzt does nothing.
  TVoltcraftControl* Control = nullptr;
  TVoltcraftRole Role() const { return role_; }
  // A failed control call escapes to the driver.
  void MachEsJetzt() override;

 protected:
  explicit TVoltcraftPort(TVoltcraftRole role);

 private:
  // Set by the constructor only, since the pins are built to match it.
  TVoltcraftRole role_;
};

// Adds no behaviour: it gives the ports of this device a common type of their own.
class TVoltcraft_AD_USB3Port : public TVoltcraftPort {
 protected:
  using TVoltcraftPort::TVoltcraftPort;
};
// Each leaf has a default constructor, which VoltcraftPorts needs to make it without arguments.
class TVoltcraft_AD_USB3_AInPort : public TVoltcraft_AD_USB3Port {
 public:
  TVoltcraft_AD_USB3_AInPort() : TVoltcraft_AD_USB3Port(TVoltcraftRole::AIn) {}
};
class TVoltcraft_AD_USB3_AOutPort : public TVoltcraft_AD_USB3Port {
 public:
  TVoltcraft_AD_USB3_AOutPort() : TVoltcraft_AD_USB3Port(TVoltcraftRole::AOut) {}
};
class TVoltcraft_AD_USB3_DinPort : public TVoltcraft_AD_USB3Port {
 public:
  TVoltcraft_AD_USB3_DinPort() : TVoltcraft_AD_USB3Port(TVoltcraftRole::Din) {}
};
class TVoltcraft_AD_USB3_DoutPort : public TVoltcraft_AD_USB3Port {
 public:
  TVoltcraft_AD_USB3_DoutPort() : TVoltcraft_AD_USB3Port(TVoltcraftRole::Dout) {}
};

// The same four roles again under types of their own; what differs for this device is the control
// its driver creates.
class TVoltcraft_AD_USB4Port : public TVoltcraftPort {
 protected:
  using TVoltcraftPort::TVoltcraftPort;
};
class TVoltcraft_AD_USB4_AInPort : public TVoltcraft_AD_USB4Port {
 public:
  TVoltcraft_AD_USB4_AInPort() : TVoltcraft_AD_USB4Port(TVoltcraftRole::AIn) {}
};
class TVoltcraft_AD_USB4_AOutPort : public TVoltcraft_AD_USB4Port {
 public:
  TVoltcraft_AD_USB4_AOutPort() : TVoltcraft_AD_USB4Port(TVoltcraftRole::AOut) {}
};
class TVoltcraft_AD_USB4_DinPort : public TVoltcraft_AD_USB4Port {
 public:
  TVoltcraft_AD_USB4_DinPort() : TVoltcraft_AD_USB4Port(TVoltcraftRole::Din) {}
};
class TVoltcraft_AD_USB4_DoutPort : public TVoltcraft_AD_USB4Port {
 public:
  TVoltcraft_AD_USB4_DoutPort() : TVoltcraft_AD_USB4Port(TVoltcraftRole::Dout) {}
};

class TVoltcraftADUSB : public TDeviceNumberDriver {
 public:
  // Highest device number, shared by the base class, the spin field and the clamp in
  // setKonfigData; 0 to 126 are valid.
  static constexpr int MaxDevice = 126;
  ~TVoltcraftADUSB() override;

  bool HasControl() const { return control_ != nullptr; }
  bool DeviceOpen() const { return open_; }
  int NextPort() const { return index_; }

  void MachEsJetzt() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  int ExecuteKonfigDialog() override;
  void UpdatePorts() override;

 protected:
  // Takes ownership of both; the control may be null, and then the driver stays idle.
  TVoltcraftADUSB(std::unique_ptr<TVoltcraftControl> control, std::vector<std::unique_ptr<TIOPort>> ports);

 private:
  std::unique_ptr<TVoltcraftControl> control_;
  // True only between a successful Open in SimStart and the end of SimStop.
  bool open_ = false;
  // The port to serve in the next cycle, 0 to 3; SimStart sets it back to 0.
  std::uint8_t index_ = 0;
  // Edited by the dialog in place of BaseAddress, which changes only in setKonfigData.
  int deviceCopy_ = 0;
};

class TVoltcraft_AD_USB3 : public TVoltcraftADUSB {
 public:
  TVoltcraft_AD_USB3();
  std::vector<std::string> BaseClassNames() const override { return {"TVoltcraft_AD_USB3", "TIOInterface", "TIOPort"}; }
  std::string Praefix() const override { return "AD-USB3-"; }
  std::string BiboName() const override { return "Voltcraft\rAD-USB 3"; }
  std::string Beschriftung() const override { return "Voltcraft AD-USB 3"; }
};

class TVoltcraft_AD_USB4 : public TVoltcraftADUSB {
 public:
  TVoltcraft_AD_USB4();
  std::vector<std::string> BaseClassNames() const override { return {"TVoltcraft_AD_USB4", "TIOInterface", "TIOPort"}; }
  std::string Praefix() const override { return "AD-USB4-"; }
  std::string BiboName() const override { return "Voltcraft\rAD-USB 4"; }
  std::string Beschriftung() const override { return "Voltcraft AD-USB 4"; }
};
