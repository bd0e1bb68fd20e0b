// IO-Warrior USB I/O chips through their vendor's library: every chip port is
// a write port (component inputs) and a read port (component outputs); the
// IO-Warrior 24 and 40 exchange their reports on change, the IO-Warrior 56
// every cycle. The chips are opened by the library's binding, never here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/boards/DLL_IOWarrior.h"
#include "hardware/boards/DeviceSettings.h"
#include "hardware/framework/IO_Framework.h"

class TWarriorDIOPort : public TIOPort {
 public:
  TWarriorDIOPort(int port, bool write);
};

class TWarrior : public TDeviceNumberDriver {
 public:
  static constexpr int MaxPorts = 7;

  TWarrior();

  void MachEsJetzt() override;
  void SimStart() override;
  void getKonfigData() override;
  void setKonfigData() override;
  std::string Praefix() const override { return "IOW-"; }
  std::string BiboName() const override { return Name; }
  std::string Beschriftung() const override { return Name; }

  iowkit::Handle Handle() const { return handle_; }
  unsigned ProductId() const { return productId_; }

 protected:
  // Adds write and read port `port` (both) in the driver's order.
  void AddChipPorts(int first, int count);
  bool Busy() const;
  bool BindLibrary();
  // The report: id 0, then the write ports' bytes.
  void FillReport(int ports);
  void TakeReport(int ports);

  std::array<TIOPort*, MaxPorts> writePorts_{};
  std::array<TIOPort*, MaxPorts> readPorts_{};
  std::array<char, MaxPorts + 1> report_{};
  iowkit::Handle handle_ = nullptr;
  unsigned productId_ = 0;
  bool firstCycle_ = true;

 private:
  std::int64_t written_ = -1;
  TDeviceChoice devices_;
};

class TWarrior56 : public TWarrior {
 public:
  TWarrior56();
  void MachEsJetzt() override;
};
