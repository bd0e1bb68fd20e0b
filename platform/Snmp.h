// SNMP version 1 for the network boards: one session per peer that sends a
// GetRequest or SetRequest of numeric OIDs and is polled without waiting for
// the decoded replies and who sent them. The program's backend is net-snmp's
// library (the library matches replies to requests and never resends); tests
// install a fake. Drivers include only this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The value types of a variable as they come on the wire.
namespace snmptype {
constexpr std::uint8_t Integer = 0x02, OctetString = 0x04, Null = 0x05, ObjectId = 0x06, IpAddress = 0x40,
                       Counter32 = 0x41, Gauge32 = 0x42, TimeTicks = 0x43, Opaque = 0x44, Counter64 = 0x46;
}  // namespace snmptype

struct TSnmpVariable {
  std::string Oid;  // dotted, without a leading dot: "1.3.6.1.4.1.38783.3.1.1.0"
  std::uint8_t Type = snmptype::Null;
  // Integer, Counter32, Gauge32, TimeTicks and Counter64 values.
  std::int64_t Number = 0;
  // OctetString, IpAddress and Opaque bytes; the sub-identifiers of an ObjectId.
  std::vector<std::uint8_t> Bytes;
  std::vector<std::uint32_t> Ids;
};

struct TSnmpRequest {
  bool Set = false;  // SetRequest, else GetRequest
  std::string Community;
  // A GetRequest sends NULL values; a SetRequest INTEGER ones.
  std::vector<std::pair<std::string, std::int32_t>> Variables;
  // The request id on the wire; the reply to match carries it back.
  std::uint16_t RequestId = 0;
};

struct TSnmpReply {
  std::string SenderHost;  // dotted IPv4 address
  std::uint16_t SenderPort = 0;
  int ErrorStatus = 0;
  std::vector<TSnmpVariable> Variables;
};

class ISnmpSession {
 public:
  virtual ~ISnmpSession() = default;
  // False when the request could not go out.
  virtual bool Send(const TSnmpRequest& request) = 0;
  // Takes one reply that arrived for a request of this session, never waiting.
  virtual bool Poll(TSnmpReply& reply) = 0;
  // Requests sent whose reply has neither arrived nor expired.
  virtual int Outstanding() const = 0;
  // The dotted IPv4 address the host text named: where replies must come from.
  virtual std::string PeerAddress() const = 0;
};

class ISnmpBackend {
 public:
  virtual ~ISnmpBackend() = default;
  // A session to host:port; nullptr when the host text is neither an IPv4
  // address nor a name of letters, digits, '-' and '.', the name does not
  // resolve, or the session does not open. Requests without reply expire
  // after libraryTimeoutMs.
  virtual std::unique_ptr<ISnmpSession> Open(const std::string& host, std::uint16_t port, int libraryTimeoutMs) = 0;
};

// Whether a host text may be handed to the library at all.
bool SnmpHostAllowed(const std::string& host);
// A dotted OID's sub-identifiers; false when it is not one.
bool ParseOid(const std::string& dotted, std::vector<std::uint32_t>& ids);

ISnmpBackend& NetSnmpBackend();
ISnmpBackend& SnmpBackend();
// Installs a backend (nullptr: net-snmp's) and returns the one it replaces.
ISnmpBackend* SetSnmpBackend(ISnmpBackend* backend);
