// The LabJack U12 through its device control: at most one exchange per
// 100 ms, in which ten ports hand their words to one another in a fixed order
// (outputs and directions in, one update call, three four-channel samples).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hardware/boards/DeviceSettings.h"
#include "hardware/framework/IO_Framework.h"

class TLjackuwx;

enum class TU12Role : std::uint8_t { AIn, AOut, IoIn, IoOut, IoDir, DIn, DOut, DDir, Control, Counter };

class TLabJack_U12Port : public TIOPort {
 public:
  TU12Role Role() const { return role_; }
  TLjackuwx* Control = nullptr;
  // What the ports pass to one another within an exchange.
  double Count = 0;
  std::int32_t ResetCounter = 0, Led = 0;
  std::int32_t DDirections = 0, IoDirections = 0;
  std::int32_t DOutputs = 0, IoOutputs = 0;
  std::int32_t DInputs = 0, IoInputs = 0;

  // A failed control call escapes to the driver, which ends the exchange.
  void MachEsJetzt() override;

 protected:
  explicit TLabJack_U12Port(TU12Role role);

 private:
  TU12Role role_;
};

class TLabJack_U12_AInPort : public TLabJack_U12Port {
 public:
  static constexpr int kModeSingle = 0, kModeDifferential = 1;
  TLabJack_U12_AInPort();
  // The packed channel and gain words, made at start.
  std::int32_t Channels[3] = {0, 0, 0};
  std::int32_t Gains = 0;
  void SimStart() override;
  void MachEsJetzt() override;
  // Mode and range index of an even pin, kept to their lists.
  static int Mode(const TPin& pin);
  static int Range(const TPin& pin);
};
class TLabJack_U12_AOutPort : public TLabJack_U12Port {
 public:
  TLabJack_U12_AOutPort();
};
class TLabJack_U12_IO_IN0bis3 : public TLabJack_U12Port {
 public:
  TLabJack_U12_IO_IN0bis3();
};
class TLabJack_U12_IO_OUT0bis3 : public TLabJack_U12Port {
 public:
  TLabJack_U12_IO_OUT0bis3();
};
class TLabJack_U12_DIR0bis3 : public TLabJack_U12Port {
 public:
  TLabJack_U12_DIR0bis3();
};
class TLabJack_U12_DIN0bis15 : public TLabJack_U12Port {
 public:
  TLabJack_U12_DIN0bis15();
};
class TLabJack_U12_DOUT0bis15 : public TLabJack_U12Port {
 public:
  TLabJack_U12_DOUT0bis15();
};
class TLabJack_U12_DIR0bis15 : public TLabJack_U12Port {
 public:
  TLabJack_U12_DIR0bis15();
};
class TLabJack_U12_Control : public TLabJack_U12Port {
 public:
  TLabJack_U12_Control();
};
class TLabJack_U12_Counter : public TLabJack_U12Port {
 public:
  TLabJack_U12_Counter();
};

// The range texts of the analog inputs and their highs, by range index (the gain code).
const std::vector<std::string>& U12RangeNames();
Extended U12RangeHigh(int index);
// The pin dialog of an even analog input pin; true when applied.
bool U12PinDialog(TPin& pin);

class TLabJack_U12 : public TDeviceNumberDriver {
 public:
  static constexpr std::uint32_t kExchangeMs = 100;
  TLabJack_U12();
  ~TLabJack_U12() override;

  std::vector<std::string> BaseClassNames() const override { return {"TLabJack_U12", "TIOInterface", "TIOPort"}; }
  bool HasControl() const { return control_ != nullptr; }
  TLabJack_U12Port& U12Port(TU12Role role) const {
    return static_cast<TLabJack_U12Port&>(*Ports[static_cast<std::size_t>(role)]);
  }
  // The dialog's text of the Local ID.
  std::string LocalIdText;

  void MachEsJetzt() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  int ExecuteKonfigDialog() override;
  void UpdatePorts() override;
  std::string Praefix() const override { return "LJ"; }
  std::string BiboName() const override { return "LabJack U12"; }
  std::string Beschriftung() const override { return "LabJack U12"; }

 private:
  void Exchange();
  std::unique_ptr<TLjackuwx> control_;
  std::uint32_t last_ = 0;
};
