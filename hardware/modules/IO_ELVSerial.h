// The ELV I/O modules on a COM port: the IO88 (STX/ETX frames with 0x05
// stuffing), the PC-IO 16 and the CSI 7002 (SOH/EOT frames, DLE escapes, an
// XOR check byte, each frame acknowledged by EOT) and the M232 (ASCII-hex
// frames ended by CR, answered with ACK; lines configurable as inputs or
// outputs). One port runs per simulation step, so a request and its answer
// are spread over steps; an answer awaited too long is given up.
#pragma once

#include <array>
#include <cstdint>

#include "hardware/framework/IO_FrameEscape.h"
#include "hardware/modules/IO_SerialModule.h"

class TPropRow;

// ---- IO88 ----

class TIO88DOutPort : public TSerialDOutPort {
 public:
  TIO88DOutPort();
  void MachEsJetzt() override;
  void SimStart() override;
  // -1: nothing sent yet in this run.
  int LastValue = -1;
};

class TIO88DInPort : public TSerialDInPort {
 public:
  TIO88DInPort();
  void MachEsJetzt() override;
  serialmod::TRxText<64> Text;
  TAnswerWait Wait;

 private:
  void Take(std::uint8_t b);
};

class TIO88 : public TComByteInterface {
 public:
  TIO88();
  void MachEsJetzt() override;
  void SimStart() override;
  std::string Praefix() const override { return "IO88-"; }
  std::string BiboName() const override { return "ELV - IO88"; }
  std::string Beschriftung() const override { return "ELV - IO88"; }
  void SetupComm() override;
  // The port the next step runs.
  bool InputNext = true;
};

// ---- PC-IO 16 and CSI 7002: SOH/EOT frames ----

// What the two modules' frames differ in.
struct TSohFrames {
  TByteEscape Escape;
  std::uint8_t SetCommand;             // "C" or "A"
  std::uint8_t CheckSeed;              // X = data bytes xor seed
  std::array<std::uint8_t, 2> ReadCommand;
  int DataBytes;                       // 2 (16 lines) or 1 (8 lines)
};

class TSohOutPort : public TSerialPort {
 public:
  explicit TSohOutPort(const TSohFrames& frames);
  void MachEsJetzt() override;
  const TSohFrames& Frames;
  int LastValue = -1;
  bool Waiting = false;
  TAnswerWait Wait;

 protected:
  void SendFrame(TCate& c, const std::uint8_t* bytes, std::size_t count);
};

class TSohInPort : public TSerialPort {
 public:
  explicit TSohInPort(const TSohFrames& frames);
  void MachEsJetzt() override;
  const TSohFrames& Frames;
  bool Waiting = false;
  serialmod::TRxText<10> Text;
  TAnswerWait Wait;

 private:
  void Decode();
};

class TSohInterface : public TComByteInterface {
 public:
  void MachEsJetzt() override;
  TSohOutPort& OutPort() const { return static_cast<TSohOutPort&>(*Ports[0]); }
  TSohInPort& InPort() const { return static_cast<TSohInPort&>(*Ports[1]); }
  // 0: the output port runs, 1: the input port.
  int Phase = 0;

 protected:
  bool checksClosed_ = true;
};

class TELVInterfaceDOutPort : public TSohOutPort {
 public:
  TELVInterfaceDOutPort();
  // The start-up frame, acknowledged like every other.
  void SimStart() override;
};
class TELVInterfaceDInPort : public TSohInPort {
 public:
  TELVInterfaceDInPort();
};

class TELVInterface : public TSohInterface {
 public:
  TELVInterface();
  void Reset() override {}
  void SimStart() override;
  std::string Praefix() const override { return "PC-IO-"; }
  std::string BiboName() const override { return "ELV PC-IO 16"; }
  std::string Beschriftung() const override { return "ELV PC-IO 16"; }
  void SetupComm() override;
};

class TCSI7002DOutPort : public TSohOutPort {
 public:
  TCSI7002DOutPort();
};
class TCSI7002DInPort : public TSohInPort {
 public:
  TCSI7002DInPort();
};

class TCSI7002 : public TSohInterface {
 public:
  TCSI7002();
  void Reset() override;
  void SimStart() override;
  std::string Praefix() const override { return "CSI"; }
  std::string BiboName() const override { return "ELV-CSI-7002"; }
  std::string Beschriftung() const override { return "ELV-CSI-7002"; }
  void SetupComm() override;
};

// ---- M232 ----

using TLineDirections = std::array<bool, 8>;  // true: input

class TM232DOutPort : public TSerialDOutPort {
 public:
  TM232DOutPort();
  void MachEsJetzt() override;
  TLineDirections Directions{};
  bool Waiting = false;
  TAnswerWait Wait;
};

class TM232DInPort : public TSerialDInPort {
 public:
  TM232DInPort();
  void MachEsJetzt() override;
  TLineDirections Directions{};
  bool Waiting = false;
  serialmod::TRxText<10> Text;
  TAnswerWait Wait;
};

class TM232AInPort : public TSerialPort {
 public:
  TM232AInPort();
  void MachEsJetzt() override;
  void SimStart() override;
  int Channel = 0;
  bool Waiting = false;
  serialmod::TRxText<10> Text;
  TAnswerWait Wait;

 private:
  void Next();
};

class TM232 : public TComByteInterface {
 public:
  TM232();
  void MachEsJetzt() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void Reset() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  std::string Praefix() const override { return "M232-"; }
  std::string BiboName() const override { return "ELV - M232"; }
  std::string Beschriftung() const override { return "ELV - M232"; }
  void SetupComm() override;

  TM232DOutPort& OutPort() const { return static_cast<TM232DOutPort&>(*Ports[0]); }
  TM232DInPort& InPort() const { return static_cast<TM232DInPort&>(*Ports[1]); }
  TM232AInPort& AnalogPort() const { return static_cast<TM232AInPort&>(*Ports[2]); }
  // Empties both digital ports and gives each line its pin in the port of its direction.
  void SetDirections(const TLineDirections& d);
  const TLineDirections& Directions() const { return directions_; }
  // 0 outputs, 1 inputs, 2 analog.
  int Phase = 0;

 private:
  TLineDirections directions_;
  std::array<int, 8> dlgDirections_{};
  std::array<TPropRow*, 8> dirRows_{};
};
