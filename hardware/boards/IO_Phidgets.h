// Phidgets USB devices through their library: six kinds of one driver, rows
// of one table (which ports they have, how they open and read, how long a
// read is waited for). The device's own counts size the ports when the
// configuration is applied or read; the serial number 0 means any device.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "hardware/boards/DeviceSettings.h"
#include "hardware/framework/IO_Framework.h"

struct TPhidgetKind;

class TPhidgetsPort : public TIOPort {
 public:
  int Kind = 0;
  void* Handle = nullptr;
  // New pins, `count` kept to 0..64.
  virtual void Rebuild(int count) = 0;

 protected:
  const TPhidgetKind& KindRow() const;
  // The kind's read call and its wait; false when the run ended meanwhile.
  bool ReadStep();
};

class TPhidgets_DOutPort : public TPhidgetsPort {
 public:
  explicit TPhidgets_DOutPort(int kind);
  void Rebuild(int count) override;
  void MachEsJetzt() override;
  void SimStart() override;

 private:
  std::array<bool, 64> sent_{};
};
class TPhidgets_DInPort : public TPhidgetsPort {
 public:
  explicit TPhidgets_DInPort(int kind);
  void Rebuild(int count) override;
  void MachEsJetzt() override;
};
class TPhidgets_Sensors : public TPhidgetsPort {
 public:
  explicit TPhidgets_Sensors(int kind);
  void Rebuild(int count) override;
  void MachEsJetzt() override;
};

class TPhidgets : public TDeviceNumberDriver {
 public:
  static constexpr int MaxPins = 64;

  explicit TPhidgets(int kind);

  const int Kind;
  void* Handle = nullptr;

  void getKonfigData() override;
  void setKonfigData() override;
  int ExecuteKonfigDialog() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  std::string Praefix() const override;
  std::string BiboName() const override;
  std::string Beschriftung() const override;

  // What sizing does when the device does not open.
  enum class TAbsent {
    Empty,      // the counts that fail become 0
    KeepPins,   // every port keeps its pins (after a record or the settings were
                // read: a project opened without its device keeps its wiring)
    KeepTold,   // the kind's fixed counts apply, a port sized by the device keeps its pins
  };
  // Sizes the ports from the device's counts and the kind's fixed ones (library bound only).
  void SizePorts(TAbsent absent = TAbsent::Empty);
  // The serial-number text of the dialog: a decimal number 0..65535, else the
  // conversion message and the number stays.
  bool TakeSerialText(const std::string& text);

 private:
  void BuildPorts();
  std::string serialText_;
};

class TPhidgets_IFK : public TPhidgets {
 public:
  TPhidgets_IFK() : TPhidgets(0) {}
};
class TPhidgets_ACCEL : public TPhidgets {
 public:
  TPhidgets_ACCEL() : TPhidgets(1) {}
};
class TPhidgets_TEMP : public TPhidgets {
 public:
  TPhidgets_TEMP() : TPhidgets(2) {}
};
class TPhidgets_RFID : public TPhidgets {
 public:
  TPhidgets_RFID() : TPhidgets(3) {}
};
class TPhidgets_Servo : public TPhidgets {
 public:
  TPhidgets_Servo() : TPhidgets(4) {}
};
class TPhidgets_Encoder : public TPhidgets {
 public:
  TPhidgets_Encoder() : TPhidgets(5) {}
};
