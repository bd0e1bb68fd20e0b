// The maker's I/O boards on their libraries: the USB experiment board (K8055),
// the extended USB board (K8061) and the printer-port card (K8000, chosen by
// LPT index or by I/O address). All bind silently at the start; a board whose
// library is missing does nothing. Each port writes an output only when it
// changed since the last write.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/PropertySink.h"
#include "hardware/boards/DeviceSettings.h"
#include "hardware/framework/IO_Framework.h"
#include "hardware/framework/IO_Ports.h"

// The port kinds of the boards: their captions and pin texts come from one table.
enum class TVellemanPortKind { AIn, DIn, AOut, DOut, Counter, CounterReset };

// Adds `count` pins of the kind (channels from 1) and names the port.
void BuildVellemanPort(TIOPort& port, TVellemanPortKind kind, int count, Extended low, Extended high, bool analog,
                       std::uint16_t rawMax = 255);

// Makes a board's own ports, in order.
using TVellemanPortMaker = std::vector<std::unique_ptr<TIOPort>> (*)();

// The USB boards: the card number 0..maxCard is the base address, and a record
// whose pins are not the board's gets the board's own ports back.
class TVellemanUsbBoard : public TDeviceNumberDriver {
 public:
  void setKonfigData() override;
  void getKonfigData() override;
  void readFromStream(TStream& stream, TReader& reader) override;

 protected:
  TVellemanUsbBoard(std::string name, int maxCard, TVellemanPortMaker makePorts, std::vector<std::size_t> pinCounts);

 private:
  TVellemanPortMaker makePorts_;
  std::vector<std::size_t> pinCounts_;
  int cardCopy_ = 0;
};

// ---- K8055 ----

class TK8055_AInPort : public TIOPort {
 public:
  TK8055_AInPort();
  void MachEsJetzt() override;
};
class TK8055_DInPort : public TIOPort {
 public:
  TK8055_DInPort();
  void MachEsJetzt() override;
};
class TK8055_AOutPort : public TIOPort {
 public:
  TK8055_AOutPort();
  void MachEsJetzt() override;
  void SimStart() override;
  std::array<std::uint16_t, 2> Sent{};
};
class TK8055_DOutPort : public TIOPort {
 public:
  TK8055_DOutPort();
  void MachEsJetzt() override;
  void SimStart() override;
  std::uint16_t Sent = 0;
};
class TK8055_CInPort : public TIOPort {
 public:
  TK8055_CInPort();
  void MachEsJetzt() override;
};
class TK8055_CCPort : public TIOPort {
 public:
  TK8055_CCPort();
  void MachEsJetzt() override;
  void SimStart() override;
  std::array<bool, 2> Low{};
};

class TK8055 : public TVellemanUsbBoard {
 public:
  TK8055();
  void SimStart() override;
  void SimStop() override;
  std::string Praefix() const override { return "UIO"; }
  std::string BiboName() const override { return "Velleman K8055\rUSB-Interface"; }
  std::string Beschriftung() const override { return "Velleman K8055"; }
};

// ---- K8061 ----

class TK8061_AInPort : public TIOPort {
 public:
  TK8061_AInPort();
  void MachEsJetzt() override;
};
class TK8061_DInPort : public TIOPort {
 public:
  TK8061_DInPort();
  void MachEsJetzt() override;
};
class TK8061_AOutPort : public TIOPort {
 public:
  TK8061_AOutPort();
  void MachEsJetzt() override;
  void SimStart() override;
  // The raw values last sent; -1: never.
  std::array<std::int32_t, 8> Sent{};
};
class TK8061_DOutPort : public TIOPort {
 public:
  TK8061_DOutPort();
  void MachEsJetzt() override;
  void SimStart() override;
  std::uint16_t Sent = 0;
};
class TK8061_PWMPort : public TIOPort {
 public:
  TK8061_PWMPort();
  void MachEsJetzt() override;
  void SimStart() override;
  std::int32_t Sent = -1;
};

class TK8061 : public TVellemanUsbBoard {
 public:
  TK8061();
  void SimStart() override;
  void SimStop() override;
  std::string Praefix() const override { return "K8061-"; }
  std::string BiboName() const override { return "Velleman K8061\rUSB-Interface"; }
  std::string Beschriftung() const override { return "Velleman K8061"; }
};

// ---- K8000 on the printer port ----

// What the ports of both K8000 drivers share: the card they serve.
class TK8000Port : public TIOPort {
 public:
  virtual int Card() const { return (BaseAddress >> 4) & 0x0F; }
};
class TK8000_DOutPort : public TK8000Port {
 public:
  TK8000_DOutPort();
  void MachEsJetzt() override;
  void SimStart() override;
  std::uint16_t Sent = 0xFFFF;
};
class TK8000_DInPort : public TK8000Port {
 public:
  TK8000_DInPort();
  void MachEsJetzt() override;
};
class TK8000_AInPort : public TK8000Port {
 public:
  TK8000_AInPort();
  void MachEsJetzt() override;
};
class TK8000_AOutPort : public TK8000Port {
 public:
  TK8000_AOutPort();
  void MachEsJetzt() override;
  // Kept from creation on, not reset at a start.
  std::array<std::uint16_t, 9> Sent{};
};

// The ports of TK8000N take the card from the driver, not from the address.
class TK8000N_Port : public TK8000Port {
 public:
  int Card() const override { return CardNumber; }
  std::int32_t CardNumber = 0;
};
class TK8000N_DOutPort : public TK8000N_Port {
 public:
  TK8000N_DOutPort();
  void MachEsJetzt() override;
  void SimStart() override;
  std::uint16_t Sent = 0xFFFF;
};
class TK8000N_DInPort : public TK8000N_Port {
 public:
  TK8000N_DInPort();
  void MachEsJetzt() override;
};
class TK8000N_AInPort : public TK8000N_Port {
 public:
  TK8000N_AInPort();
  void MachEsJetzt() override;
};
class TK8000N_AOutPort : public TK8000N_Port {
 public:
  TK8000N_AOutPort();
  void MachEsJetzt() override;
  std::array<std::uint16_t, 9> Sent{};
};

// The I/O of both drivers runs at most every 500 ms.
class TK8000Base : public TTVicInterface {
 public:
  void MachEsJetzt() override;
  void SimStop() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "K8000-"; }
  std::string BiboName() const override { return "Velleman K8000\rInterface"; }
  std::string Beschriftung() const override { return "Velleman K8000"; }

 protected:
  // Makes the driver's ports.
  explicit TK8000Base(TVellemanPortMaker makePorts);
  // Starts the library's bus on the driver's printer port.
  virtual void SelectPort() = 0;
  void StartCard();
  std::uint32_t lastTick_ = 0;

 private:
  TVellemanPortMaker makePorts_;
};

class TK8000 : public TK8000Base {
 public:
  TK8000();
  void setKonfigData() override;
  void getKonfigData() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  int RequestPortAccess() override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;

  int LptIndex() const { return BaseAddress & 0x0F; }
  int Card() const { return (BaseAddress >> 4) & 0x0F; }
  // The printer port's address of the LPT index; 0 for an index above 2.
  std::uint16_t PortAddress() const;

 protected:
  void SelectPort() override;

 private:
  int lptCopy_ = 0;
  int cardCopy_ = 0;
  std::vector<std::string> ports_;
  TKeptNumber lptKept_;
};

class TK8000N : public TK8000Base {
 public:
  TK8000N();
  void setKonfigData() override;
  void getKonfigData() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  int RequestPortAccess() override;
  void UpdatePorts() override;

  // The card number, kept in the first digital input pin's record.
  std::int32_t& CardField();

 protected:
  void SelectPort() override;

 private:
  std::string addressText_;
  int cardCopy_ = 0;
};
