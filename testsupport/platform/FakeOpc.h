// The OPC backend the test main installs: no servers, every connection
// refused, each call recorded. A test that exchanges values installs the
// in-memory server of the framework's tests.
#pragma once

#include <string>
#include <vector>

#include "platform/Opc.h"

class TFakeOpc : public IOpcBackend {
 public:
  std::vector<std::string> Calls;

  std::vector<std::string> ListServers(const std::string& host) override {
    Calls.push_back("ListServers " + host);
    return {};
  }
  std::unique_ptr<IOpcServer> Connect(const std::string& host, const std::string& progId) override {
    Calls.push_back("Connect " + host + " " + progId);
    throw EOpcError("no OPC server in tests");
  }
  void Reset() { Calls.clear(); }
};

TFakeOpc& TestOpc();
