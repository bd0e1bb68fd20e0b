// Network boards polled by SNMP version 1: TSNMPC sends one GetRequest or
// SetRequest at a time, at a fixed interval or when its board asks, and hands
// the reply, or its absence, to its descendants; TTeracomSNMP adds the two
// enterprise prefixes such boards answer to and the OID lists built from the
// current one; the four boards map relays, inputs and clock pins to OIDs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hardware/framework/IO_Framework.h"
#include "platform/Snmp.h"

// The two enterprise prefixes, built by the first board constructed.
inline std::vector<std::string> TeracomEnterprisePrefixes;

// The text of a received value: numbers in decimal, octet strings through
// Windows-1252, OIDs and IP addresses dotted, NULL empty.
std::string SnmpValueText(const TSnmpVariable& v);

class TSNMPC : public TIOInterface {
 public:
  // The library forgets a request later than the driver gives up on it.
  static constexpr int kLibraryTimeoutMs = 15000;
  static constexpr std::uint32_t kReplyTimeoutMs = 10000;

  TSNMPC();
  ~TSNMPC() override;

  std::string Host = "127.0.0.1";
  std::uint16_t SnmpPort = 161;
  std::vector<std::string> ReadOIDs;
  std::vector<std::string> WriteOIDs;
  std::string ReadCommunity = "tarmel";
  std::string WriteCommunity = "gondrik";
  int RequestDelay = 10;  // in 100 ms
  bool Awaiting = false;
  std::uint32_t LastRequestTime = 0;
  // The request BuildRequest fills.
  TSnmpRequest Query;

  std::string Praefix() const override { return "SNMPC"; }
  std::string BiboName() const override { return "SNMP Client"; }
  std::string Beschriftung() const override { return "SNMP"; }
  std::vector<std::string> BaseClassNames() const override { return {"TSNMPC", "TIOInterface", "TIOPort"}; }

  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;

  virtual void BuildRequest();
  virtual void OnReply(const TSnmpReply& reply);
  virtual void OnNoReply();
  virtual bool RequestDue() { return false; }

 protected:
  // The next step sends whatever is due, the interval notwithstanding.
  bool RequestNow = false;
  // Whether the reply handed on arrived (an error reply) or the wait ran out.
  bool Answered = false;

 private:
  bool FromPeer(const TSnmpReply& reply) const;

  std::unique_ptr<ISnmpSession> session_;
  std::string hostCopy_;
  int portCopy_ = 161;
};

// What distinguishes one board from another.
struct TTeracomBoardSpec {
  struct TPinSpec {
    const char* Name;
    const char* ShortName;
    const char* Oid;  // suffix after the enterprise prefix
  };
  // One entry of the set-action table: a pending bit and the OID it sets,
  // to the relay pin's level (Relay >= 0) or to 1.
  struct TAction {
    int Bit;
    int Relay;
    const char* Oid;
  };
  const char* Name;
  const char* Caption;
  const char* Prefix;
  std::vector<TPinSpec> Write;
  std::vector<TPinSpec> Read;
  std::vector<std::pair<std::string, std::string>> Control;  // clock pins; "Busy" follows
  std::vector<TAction> Actions;
  int LogicReads;    // read pins below this index are logic levels
  Extended Divisor;  // of the value pins
  bool BusyLowOnNoReply;
};

class TTeracomSNMP : public TSNMPC {
 public:
  TTeracomSNMP();

  int PendingActions = 0;

  std::string MapID(const std::string& suffix) const;
  std::string EnterpiseID() const { return MapID("."); }
  virtual void BuildOIDLists();
  int EnterpriseIndex() const { return BaseAddress == 0 ? 0 : 1; }

  void getKonfigData() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void BuildRequest() override;
  void OnReply(const TSnmpReply& reply) override;
  void OnNoReply() override;
  bool RequestDue() override;
  void SimStart() override;
  std::vector<std::string> BaseClassNames() const override {
    return {"TTeracomSNMP", "TSNMPC", "TIOInterface", "TIOPort"};
  }

  std::string Praefix() const override { return spec_ ? spec_->Prefix : "SNMPC"; }
  std::string BiboName() const override { return spec_ ? spec_->Name : "SNMP Client"; }
  std::string Beschriftung() const override { return spec_ ? spec_->Caption : "SNMP"; }

  TIOPort* WritePort() const { return Port(0); }
  TIOPort* ReadPort() const { return Port(1); }
  TIOPort* ControlPort() const { return Port(2); }

 protected:
  void SetBoard(const TTeracomBoardSpec& spec);

 private:
  void ForcePins();
  TPin* Busy() const;

  const TTeracomBoardSpec* spec_ = nullptr;
  std::vector<bool> lastClock_;
  // The bits the SetRequest in flight carries.
  int sentActions_ = 0;
  bool sentSet_ = false;
};

class TCW100 : public TTeracomSNMP {
 public:
  TCW100();
};
class TCW110 : public TTeracomSNMP {
 public:
  TCW110();
};
class TCW180 : public TTeracomSNMP {
 public:
  TCW180();
};
class TCW121 : public TTeracomSNMP {
 public:
  TCW121();
};
