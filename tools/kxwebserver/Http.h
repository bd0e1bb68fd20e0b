// The browsers' side: every request is checked (size, Host, credentials, method,
// route, origin of acting requests) before anything reaches a program, and
// answered with the program's page, a redirect, a file of TempFiles or an error.
#pragma once

#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/TCPServerConnectionFactory.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Poco::Net {
class HTTPServerRequest;
class HTTPServerResponse;
}  // namespace Poco::Net

namespace kxweb {

class TLinks;

inline constexpr std::size_t kMaxHeaderBytes = 8192;

struct THttpConfig {
  std::filesystem::path TempFiles;
  // Names the Host header may carry, each with the port; empty: any (an address
  // outside loopback, guarded by credentials instead).
  std::vector<std::string> Hosts;
  // "user:password" that every request must carry; empty: every request is refused.
  std::string Credentials;
  // The language of the server's own pages, that of the program that started it:
  // 0 German, 1 English, 2 French.
  int Language = 1;
};

class THttpFront {
 public:
  THttpFront(TLinks& links, THttpConfig config);
  void Handle(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response);

 private:
  TLinks& links_;
  const THttpConfig config_;
};

// Connections that read requests with the limits above and hand them to front.
Poco::Net::TCPServerConnectionFactory::Ptr HttpConnections(THttpFront& front, Poco::Net::HTTPServerParams::Ptr params);

}  // namespace kxweb
