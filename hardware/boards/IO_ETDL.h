// ETDL network I/O modules through their vendor library, which keeps one
// connection for the whole program. Each component asks one module on one IP
// address, paced by its request delay; one program-wide lock lets a single
// request run at a time.
#pragma once

#include <cstdint>
#include <string>

#include "hardware/boards/ETDLExports.h"
#include "hardware/boards/VendorLibrary.h"
#include "hardware/framework/IO_Framework.h"

namespace etdl {

extern const TVendorEntry<decltype(::ETDL_Connect)> Connect;
extern const TVendorEntry<decltype(::ETDL_Disconnect)> Disconnect;
extern const TVendorEntry<decltype(::ReadDigital)> ReadDigital;
extern const TVendorEntry<decltype(::WriteDigital)> WriteDigital;
extern const TVendorEntry<decltype(::ETDL_Status)> Status;
extern const TVendorEntry<decltype(::ReadAnalog)> ReadAnalog;

// "a.b.c.d" to a << 24 | b << 16 | c << 8 | d (each part's low byte); 0 for a
// text that is not four dot-separated integers.
std::uint32_t IpFromText(const std::string& text);
std::string IpToText(std::uint32_t ip);

// Whether an ETDL request runs now (program-wide).
bool RequestBusy();
// Clears the lock, as at program start.
void ResetRequestLock();

}  // namespace etdl

class TETDLPort : public TIOPort {
 public:
  std::string IpText = "0.0.0.0";
  std::uint32_t IpNumber = 0;
  int Module = 0;
  int RequestDelay = 0;
  std::uint32_t LastRequest = 0;
  bool Connected = false;

  void MachEsJetzt() final;

 protected:
  // One request of the kind, made while the lock is held.
  virtual void Request() = 0;
};

class TETDL_DINPort : public TETDLPort {
 public:
  TETDL_DINPort();

 protected:
  void Request() override;
};

class TETDL_DOUTPort : public TETDLPort {
 public:
  TETDL_DOUTPort();
  void SimStart() override;
  std::uint8_t Last = 0;

 protected:
  void Request() override;
};

class TETDL_AINPort : public TETDLPort {
 public:
  TETDL_AINPort();
  int Type = 0;
  int Channel = 0;

 protected:
  void Request() override;
};

class TETDLInterface : public TIOInterface {
 public:
  TETDLInterface();

  bool Connected = false;
  TETDLPort& Port() const { return static_cast<TETDLPort&>(*Ports[0]); }

  void getKonfigData() override;
  void setKonfigData() override;
  int ExecuteKonfigDialog() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  std::string Praefix() const override { return "ETDL"; }
  std::string Beschriftung() const override;
  std::vector<std::string> BaseClassNames() const override { return {"TETDLInterface", "TIOInterface", "TIOPort"}; }

 protected:
  // Extra dialog rows of a kind.
  virtual void AddKindRows() {}
};

class TETDL_ReadDI : public TETDLInterface {
 public:
  TETDL_ReadDI();
  std::string BiboName() const override { return "ETDL\rRead DI"; }
};

class TETDL_WriteDO : public TETDLInterface {
 public:
  TETDL_WriteDO();
  std::string BiboName() const override { return "ETDL\rWrite DO"; }
};

class TETDL_ReadAI : public TETDLInterface {
 public:
  TETDL_ReadAI();
  std::string BiboName() const override { return "ETDL\rRead AIN"; }
  void readFromStream(TStream& stream, TReader& reader) override;

 protected:
  void AddKindRows() override;
};
