// BMC devices behind the shared LibadX control: one control per device name
// for the whole program, counted by the components that use it during a run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hardware/framework/IO_Framework.h"

class TLIBADX;

struct TLibadxDevice {
  std::unique_ptr<TLIBADX> Control;
  std::string Name;
  std::int32_t Count = 0;
};

class TLibadxManager {
 public:
  // The control for the name (case-sensitive), created and opened by the first
  // acquirer; none when it could not be created (the entry stays).
  TLIBADX* Acquire(const std::string& name);
  // The last release closes and frees the control; an unknown name does nothing.
  void Release(const std::string& name);
  const std::vector<std::unique_ptr<TLibadxDevice>>& Devices() const { return devices_; }
  // Tests start from an empty list.
  void Clear();

 private:
  std::vector<std::unique_ptr<TLibadxDevice>> devices_;
};

// The one list of the program.
TLibadxManager& LibadxManager();

// A driver's hold on the shared control of a name during a run: taken at
// start, given back at stop or when the driver goes, so the count stays true.
class TLibadxLease {
 public:
  TLibadxLease() = default;
  TLibadxLease(const TLibadxLease&) = delete;
  TLibadxLease& operator=(const TLibadxLease&) = delete;
  ~TLibadxLease();
  void Acquire(const std::string& key);
  // Acquires the control of the text and opens it with the same text.
  void AcquireAndOpen(const std::string& openText);
  void Release();
  TLIBADX* Control() const { return control_; }
  // The control while it is open, else none.
  TLIBADX* OpenControl() const { return opened_ ? control_ : nullptr; }
  bool Acquired() const { return acquired_; }
  bool Opened() const { return opened_; }

 private:
  TLIBADX* control_ = nullptr;
  bool acquired_ = false;
  bool opened_ = false;
  std::string key_;
};

// Skips 100 cycles between two scans; starts at 0 with the port and is not reset at start.
class TScanCountdown {
 public:
  bool Due() {
    if (left_ > 0) {
      --left_;
      return false;
    }
    left_ = 100;
    return true;
  }

 private:
  int left_ = 0;
};

class TBMC_AD25APort : public TIOPort {
 public:
  TLIBADX* Control = nullptr;
  int Range = 1;

 protected:
  TScanCountdown countdown_;
};

class TBMC_AD25A_AInPort : public TBMC_AD25APort {
 public:
  TBMC_AD25A_AInPort();
  void MachEsJetzt() override;
};

class TBMC_AD25A_Digital1bis4 : public TBMC_AD25APort {
 public:
  TBMC_AD25A_Digital1bis4();
  void MachEsJetzt() override;

 private:
  bool last_[4] = {false, false, false, false};
};

// A driver on the shared control of the device it names: the hold ends with
// the run, and the settings file keeps the name under ADDRESS.
class TLibadxDriver : public TIOInterface {
 public:
  bool Acquired() const { return lease_.Acquired(); }

  void SimStop() override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  std::string Beschriftung() const override { return Name; }

 protected:
  // addressDefault: the name a settings file without one gives.
  explicit TLibadxDriver(const char* addressDefault) : addressDefault_(addressDefault) {}
  virtual std::string& SettingsAddress() = 0;

  TLibadxLease lease_;

 private:
  const char* addressDefault_;
};

class TBMC_AD25A : public TLibadxDriver {
 public:
  TBMC_AD25A();
  std::vector<std::string> BaseClassNames() const override { return {"TBMC_AD25A", "TIOInterface", "TIOPort"}; }
  static const std::vector<std::string>& RangeNames();

  std::string Address = "0.0.0.0";
  int Range = 1;

  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void UpdatePorts() override;
  std::string Praefix() const override { return "iM-"; }
  std::string BiboName() const override { return "BMC\riM-AD25a"; }

 protected:
  std::string& SettingsAddress() override { return Address; }
};

class TBMC_LIBADXPort : public TIOPort {
 public:
  static constexpr int FunctionCount = 7;
  TBMC_LIBADXPort();
  TLIBADX* Control = nullptr;
  int Function = 0;
  std::int32_t Index = 0;
  std::int32_t RangeLine = 0;
  Extended LastValue = 0;
  bool LastLogic = false;
  // Stores the function and makes its one pin anew.
  void SetFunction(int function);
  void MachEsJetzt() override;

 private:
  // False when the pin's value has no integer for the device: nothing was written.
  bool Exchange(TPin& pin);
  TScanCountdown countdown_;
};

const std::vector<std::string>& LibadxFunctionNames();

class TBMC_LIBADX : public TLibadxDriver {
 public:
  TBMC_LIBADX();
  std::vector<std::string> BaseClassNames() const override { return {"TBMC_LIBADX", "TIOInterface", "TIOPort"}; }
  TBMC_LIBADXPort& LibPort() const { return static_cast<TBMC_LIBADXPort&>(*Ports[0]); }

  std::string OpenText;
  int DlgFunction = 0;
  std::string IndexText, RangeLineText;

  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void UpdatePorts() override;
  std::string Praefix() const override { return "LibadX-"; }
  std::string BiboName() const override { return "BMC\rLibadX"; }

 protected:
  std::string& SettingsAddress() override { return OpenText; }
};

// ---- named BMC devices ----

class TBMC_DevicePort : public TIOPort {
 public:
  TLIBADX* Control = nullptr;
};

class TBMC_Device : public TLibadxDriver {
 public:
  TBMC_Device();
  std::vector<std::string> BaseClassNames() const override { return {"TBMC_Device", "TIOInterface", "TIOPort"}; }

  std::string OpenText;
  bool Opened() const { return lease_.Opened(); }

  void MachEsJetzt() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void UpdatePorts() override;
  std::string Praefix() const override { return "bmc-"; }
  std::string BiboName() const override { return "BMC\r" + Name; }

 protected:
  std::string& SettingsAddress() override { return OpenText; }
};

// The USB-AD16f's ports; their names differ from the framework's stock ports
// only by letter case, so they stay in a namespace of their own.
namespace bmcdevice {

class TAinPort : public TBMC_DevicePort {
 public:
  static constexpr int kChannels = 16;
  TAinPort();
  // Range code per channel: 0..3 for the smallest to the largest range.
  std::uint8_t Codes[kChannels];
  int Position = 0;
  void MachEsJetzt() override;
};

class TAoutPort : public TBMC_DevicePort {
 public:
  TAoutPort();
  Extended Last[2] = {0, 0};
  void SimStart() override;
  void MachEsJetzt() override;
};

class TDinPort : public TBMC_DevicePort {
 public:
  TDinPort();
  void MachEsJetzt() override;
};

class TDoutPort : public TBMC_DevicePort {
 public:
  TDoutPort();
  bool Last[4] = {false, false, false, false};
  void SimStart() override;
  void MachEsJetzt() override;
};

}  // namespace bmcdevice

class TAD16f : public TBMC_Device {
 public:
  TAD16f();
  std::vector<std::string> BaseClassNames() const override {
    return {"TAD16f", "TBMC_Device", "TIOInterface", "TIOPort"};
  }
  void getKonfigData() override;
  std::string Praefix() const override { return "AD16f-"; }
};
