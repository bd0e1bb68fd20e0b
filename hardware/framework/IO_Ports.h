// Drivers of I/O ports: the base that secures port access at start
// (TTVicInterface), the mark of one card maker's port cards, the printer port,
// and four register drivers that write or read one 8- or 16-bit port on a
// falling clock edge.
#pragma once

#include "hardware/framework/IO_Framework.h"

class TTVicInterface : public TIOInterface {
 public:
  void SimStart() override;
  void SimStop() override;
  std::vector<std::string> BaseClassNames() const override { return {"TTVicInterface", "TIOInterface", "TIOPort"}; }
};

class TKolterPortInterface : public TTVicInterface {
 public:
  std::vector<std::string> BaseClassNames() const override {
    return {"TKolterPortInterface", "TTVicInterface", "TIOInterface", "TIOPort"};
  }
};

class TLPTInterfaceDOutPort : public TDOutPort {
 public:
  TLPTInterfaceDOutPort();
  void MachEsJetzt() override;
  void readFromStream(TStream& stream, TReader& reader) override;
};

class TLPTInterfaceDInPort : public TDInPort {
 public:
  TLPTInterfaceDInPort();
  void MachEsJetzt() override;
};

class TLPTInterface : public TTVicInterface {
 public:
  TLPTInterface();
  void getKonfigData() override;
  void setKonfigData() override;
  int RequestPortAccess() override;
  void BuildInfo() override;
  std::string Praefix() const override { return "LPT"; }
  std::string BiboName() const override { return Name; }
  std::string Beschriftung() const override { return BiboName(); }
  std::vector<std::string> BaseClassNames() const override {
    return {"TLPTInterface", "TTVicInterface", "TIOInterface", "TIOPort"};
  }
};

// One port of 8 or 16 data pins ("D" + n / "Bit " + n).
class TwPortDOutPort : public TDOutPort {
 public:
  TwPortDOutPort();
  void MachEsJetzt() override;
};
class TwPort16DOutPort : public TDOutPort {
 public:
  TwPort16DOutPort();
  void MachEsJetzt() override;
};
class TrPortDInPort : public TDInPort {
 public:
  TrPortDInPort();
  void MachEsJetzt() override;
};
class TrPort16DInPort : public TDInPort {
 public:
  TrPort16DInPort();
  void MachEsJetzt() override;
};

// What the four register drivers share: the clock input, the transfer on its
// falling edge, the record with the clock left out of NumOutputs.
class TRegisterPort : public TTVicInterface {
 public:
  bool LastClock = false;
  bool TransferPending = false;

  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  std::string GetOutputPinShortName(int i) const override;
  void SetPinValue(int i, Extended x) override;
  void SetPinUsed(int i, bool b) override;
  void MachEsJetzt() override;
  int RequestPortAccess() override;
  int HostClockInput() const override { return ClockIndex(); }

 protected:
  // The clock's index among the component inputs, the bytes of the port, and
  // NumOutputs with the clock.
  virtual int ClockIndex() const = 0;
  virtual int Width() const = 0;
  virtual bool Reads() const = 0;
  int HostInputs() const { return Reads() ? 1 : 8 * Width() + 1; }
  void Build(TIOPort* port);
};

class TwPort : public TRegisterPort {
 public:
  TwPort();
  std::string Praefix() const override { return "WPort8-"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return BiboName(); }

 protected:
  int ClockIndex() const override { return 8; }
  int Width() const override { return 1; }
  bool Reads() const override { return false; }
};

class TrPort : public TRegisterPort {
 public:
  TrPort();
  std::string Praefix() const override { return "RPort8-"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return BiboName(); }

 protected:
  int ClockIndex() const override { return 0; }
  int Width() const override { return 1; }
  bool Reads() const override { return true; }
};

class TwPort16 : public TRegisterPort {
 public:
  TwPort16();
  std::string Praefix() const override { return "WPort16-"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override;

 protected:
  int ClockIndex() const override { return 16; }
  int Width() const override { return 2; }
  bool Reads() const override { return false; }
};

class TrPort16 : public TRegisterPort {
 public:
  TrPort16();
  std::string Praefix() const override { return "RPort16-"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override;

 protected:
  int ClockIndex() const override { return 0; }
  int Width() const override { return 2; }
  bool Reads() const override { return true; }
};
