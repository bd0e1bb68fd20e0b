/*
 * Holds the program-wide OPC backend pointer and answers with the refusing backend while that
 * pointer is null.
 */
#include "platform/Opc.h"

namespace {

class TUnavailableOpc final : public IOpcBackend {
 public:
  std::vector<std::string> ListServers(const std::string&) override { return {}; }
  std::unique_ptr<IOpcServer> Connect(const std::string&, const std::string& progId) override {
    throw EOpcUnavailable("OPC DA server \"" + progId + "\" not available");
  }
};

IOpcBackend* gOpcBackend = nullptr;

}  // namespace

IOpcBackend& UnavailableOpcBackend() {
  static TUnavailableOpc backend;
  return backend;
}

IOpcBackend& OpcBackend() { return gOpcBackend ? *gOpcBackend : UnavailableOpcBackend(); }

// Never returns null, so passing the result back restores the earlier backend. The pointer is not
// owned here.
IOpcBackend* SetOpcBackend(IOpcBackend* backend) {
  IOpcBackend* old = gOpcBackend ? gOpcBackend : &UnavailableOpcBackend();
  gOpcBackend = backend;
  return old;
}
