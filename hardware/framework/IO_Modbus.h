// Modbus masters over TCP (on the shared raw TCP client connection) and over
// a serial line (on the program's one port object per COM number): one device
// per function code, one transaction per falling send clock, and one request
// in flight per family for the whole program. Frames are built and replies
// checked here; a reply that does not fit its request never reaches a pin.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/framework/IO_PureTCP.h"
#include "hardware/framework/IO_srial.h"

// One byte into a CRC-16 of the reflected polynomial 0xA001; from 0xFFFF over
// a frame this is the CRC of Modbus RTU.
std::uint16_t Crc16Update(std::uint8_t byte, std::uint16_t crc);
std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t size);

class TModbusTCP;
class TModbusRTU;

// The last transaction id sent (1..30000 once a request went out).
inline int ModbusTransactionId = 0;
// The device of each family awaiting its reply, or none.
inline TModbusTCP* ModbusTcpBusOwner = nullptr;
inline TModbusRTU* ModbusRtuBusOwner = nullptr;

// "01 Read Coils" ... "16 Write Multiple Registers", "Unsupported function <code>".
std::string ModbusFunctionText(int code);
bool ModbusReadsBits(int code);
bool ModbusReadsRegisters(int code);
bool ModbusWrites(int code);

// Stored settings are kept to what the dialogs allow.
constexpr int kModbusMaxChannels = 64;
constexpr int kModbusMaxTimeout = 20000;

// The request from the function byte on: function, start address - 1, then
// quantity, coil state or register value, and for codes 15 and 16 byte count
// and data; `data` holds the driver's data pins.
std::vector<std::uint8_t> ModbusPdu(int code, int startAddress, const std::vector<Extended>& data);
// MBAP header (transaction id, protocol 0, length, unit) and the PDU.
std::vector<std::uint8_t> ModbusTcpFrame(int transactionId, std::uint8_t unit, const std::vector<std::uint8_t>& pdu);
// Unit, PDU and the CRC, low byte first.
std::vector<std::uint8_t> ModbusRtuFrame(std::uint8_t unit, const std::vector<std::uint8_t>& pdu);

// The outcome of a reply PDU (function byte on) to a request of `code` for
// `quantity` channels: Error is what ERR shows; Values (only for the read
// codes, and only when Error is 0) what the data pins take.
struct TModbusReply {
  int Error = 512;
  std::vector<Extended> Values;
};
TModbusReply ModbusParsePdu(int code, int quantity, const std::uint8_t* pdu, std::size_t size);
// An RTU reply (unit, PDU, CRC), maybe after bytes that are none of it: CRC, unit
// and function are checked first.
TModbusReply ModbusParseRtu(int code, int quantity, std::uint8_t unit, const std::uint8_t* reply, std::size_t size);

// The data port, "Transfer Data": its pins by function code and channel count.
class TModbusDataPort : public TIOPort {
 public:
  TModbusDataPort();
  void BuildPins(int code, int channels);
  // Rebuilds the pins when their count (from a record) does not suit the code.
  void FitPins(int code);
};

// What the devices of both families keep of their function, and the texts made from it.
struct TModbusFunction {
  int FunctionCode = 0;
  std::uint8_t UnitId = 255;
  int StartAddress = 1;
  int Channels = 1;  // the dialog's working value
  bool RequestFlag = false;

  std::string FunctionName() const { return ModbusFunctionText(FunctionCode); }
  // The function text from its fourth character, at most 50 characters.
  std::string Caption() const;
  // Translate("Funktion"), the code's two digits, a line break and the caption.
  std::string PaletteText() const;
  // The unit and the first address, as the records of both families keep them.
  void WriteUnitAndStart(TWriter& writer) const;
  void ReadUnitAndStart(TReader& reader);
};

// A master of either family: its link (TCP connection or serial line), its
// function, and the data port the function's channels live on as port 2.
template <class Link>
class TModbusMaster : public Link, public TModbusFunction {
 public:
  std::string BiboName() const override { return PaletteText(); }
  std::string Beschriftung() const override { return Caption(); }

  TModbusDataPort* DataPort() const { return dynamic_cast<TModbusDataPort*>(this->Port(2)); }

 protected:
  void SetCode(int code) {
    FunctionCode = code;
    if (TModbusDataPort* data = DataPort()) data->BuildPins(code, 1);
    this->RebuildPinList();
    this->Name += "-" + Beschriftung();
  }
  // The dialog edits Channels; it starts from the data port and goes back to it.
  void TakeChannels() { Channels = DataPort() ? std::max(1, DataPort()->PinCount()) : 1; }
  void ApplyChannels() {
    if (TModbusDataPort* data = DataPort()) data->BuildPins(FunctionCode, Channels);
    this->RebuildPinList();
  }
};

class TModbusTCP : public TModbusMaster<TPureTCP> {
 public:
  TModbusTCP();
  ~TModbusTCP() override;

  int WaitCounter = 0;

  std::string Praefix() const override { return "MBTCP-"; }
  std::vector<std::string> BaseClassNames() const override {
    return {"TModbusTCP", "TPureTCP", "TIOInterface", "TIOPort"};
  }

  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;

  // False when the data pins hold no values to send: nothing went out.
  bool SendRequest();
  // Whether the reply was taken (bus freed); sets ERR and the data pins.
  bool ReadReply();

  TIOPort* ControlPort() const { return Port(0); }
  TIOPort* StatusPort() const { return Port(1); }

 protected:
  void ForcePins() override;

 private:
  // Ends the wait for a reply: BSY low, ERR as given, the bus free.
  void EndTransaction(Extended err);
  bool AwaitReply();
  void SetPin(int port, int pin, Extended value);
  int unitCopy_ = 255;
};

class TRTUPort : public TIOPort {
 public:
  bool LastClock = false;
};
class TRTUOutPort : public TRTUPort {
 public:
  TRTUOutPort();
  void BuildPins();
};
class TRTUInPort : public TRTUPort {
 public:
  TRTUInPort();
  void BuildPins();
};

class TModbusRTU : public TModbusMaster<TSerialInterface> {
 public:
  TModbusRTU();
  ~TModbusRTU() override;

  int TimeOut = 2000;
  bool ReplyWait = false;
  std::uint32_t RequestTime = 0;

  std::string Praefix() const override { return "MBRTU-"; }
  std::vector<std::string> BaseClassNames() const override {
    return {"TModbusRTU", "TSerialInterface", "TIOInterface", "TIOPort"};
  }

  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;

  // False when the data pins hold no values to send: nothing went out.
  bool SendRequest();
  void ReadReply();

  TRTUOutPort* ControlPort() const;
  TRTUInPort* StatusPort() const;

 private:
  void ForcePins();
  std::uint8_t sentUnit_ = 0;
};

#define KORVIX_MODBUS_CLASS(Name, Base, Code) \
  class Name : public Base {                  \
   public:                                    \
    Name() { SetCode(Code); }                 \
  };
KORVIX_MODBUS_CLASS(TModbus_ReadCoils, TModbusTCP, 1)
KORVIX_MODBUS_CLASS(TModbus_ReadDiscreteInputs, TModbusTCP, 2)
KORVIX_MODBUS_CLASS(TModbus_ReadRegs, TModbusTCP, 3)
KORVIX_MODBUS_CLASS(TModbus_ReadInputRegs, TModbusTCP, 4)
KORVIX_MODBUS_CLASS(TModbus_WriteSingleCoil, TModbusTCP, 5)
KORVIX_MODBUS_CLASS(TModbus_WriteSingleReg, TModbusTCP, 6)
KORVIX_MODBUS_CLASS(TModbus_WriteCoils, TModbusTCP, 15)
KORVIX_MODBUS_CLASS(TModbus_WriteRegs, TModbusTCP, 16)
KORVIX_MODBUS_CLASS(TModbusRTU_ReadCoils, TModbusRTU, 1)
KORVIX_MODBUS_CLASS(TModbusRTU_ReadDiscreteInputs, TModbusRTU, 2)
KORVIX_MODBUS_CLASS(TModbusRTU_ReadRegs, TModbusRTU, 3)
KORVIX_MODBUS_CLASS(TModbusRTU_ReadInputRegs, TModbusRTU, 4)
KORVIX_MODBUS_CLASS(TModbusRTU_WriteSingleCoil, TModbusRTU, 5)
KORVIX_MODBUS_CLASS(TModbusRTU_WriteSingleReg, TModbusRTU, 6)
KORVIX_MODBUS_CLASS(TModbusRTU_WriteCoils, TModbusRTU, 15)
KORVIX_MODBUS_CLASS(TModbusRTU_WriteRegs, TModbusRTU, 16)
#undef KORVIX_MODBUS_CLASS
