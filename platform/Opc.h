// OPC Data Access 2.0 for the OPC client drivers: the few calls they make of
// a server (browse its items, add a group and items, read from the cache,
// write, remove the group) and of the host (list its servers, connect). OPC DA
// rests on COM, which this system does not have: the program's backend lists
// no servers and refuses every connection; tests install their own.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A server that cannot be reached or a call that failed.
class EOpcError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// OPC DA itself does not exist here.
class EOpcUnavailable : public EOpcError {
 public:
  using EOpcError::EOpcError;
};

// The VARTYPE of a text item.
constexpr std::uint16_t kVtBstr = 8;
constexpr std::uint16_t kVtR8 = 5;

// A connected server; destroying it releases the server.
class IOpcServer {
 public:
  virtual ~IOpcServer() = default;
  // Every item ID of the flat address space.
  virtual std::vector<std::string> BrowseItems() = 0;
  // An active group; raises EOpcError when the server refuses it.
  virtual std::uint32_t AddGroup(const std::string& name, int requestedRate) = 0;
  // False when the server refuses the item; otherwise its handle and canonical type.
  virtual bool AddItem(std::uint32_t group, const std::string& itemId, std::uint32_t& serverHandle,
                       std::uint16_t& canonicalType) = 0;
  // The cached value as text and its quality; false on failure.
  virtual bool Read(std::uint32_t group, std::uint32_t serverHandle, std::string& valueText, std::uint16_t& quality) = 0;
  // The text, which the server converts to the item's type.
  virtual bool Write(std::uint32_t group, std::uint32_t serverHandle, const std::string& text) = 0;
  virtual void RemoveGroup(std::uint32_t group) = 0;
};

class IOpcBackend {
 public:
  virtual ~IOpcBackend() = default;
  // The ProgIDs of the servers on the host (empty: this computer), sorted, without duplicates.
  virtual std::vector<std::string> ListServers(const std::string& host) = 0;
  // Raises EOpcError when the server cannot be created.
  virtual std::unique_ptr<IOpcServer> Connect(const std::string& host, const std::string& progId) = 0;
};

// The program's: no servers, every connection refused with EOpcUnavailable.
IOpcBackend& UnavailableOpcBackend();
IOpcBackend& OpcBackend();
// Installs a backend (nullptr: the program's) and returns the one it replaces.
IOpcBackend* SetOpcBackend(IOpcBackend* backend);
