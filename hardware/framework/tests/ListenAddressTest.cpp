// The addresses the network devices' servers listen on, as the kernel lists the
// listening sockets, against the README's table of ports: users decide from that
// table what to put behind a firewall.
#include "testsupport/hardware/NetFixtures.h"

#include <fstream>
#include <functional>
#include <sstream>

#include "TestPaths.h"
#include "hardware/framework/IO_PureTCP.h"
#include "hardware/framework/IO_TCP.h"

namespace {

// The address of the README table row that begins with `what`: the first text in
// backticks of its second column.
std::string ReadmeAddress(const std::string& what) {
  std::ifstream in(KORVIX_README);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| " + what + " |", 0) != 0) continue;
    const std::size_t column = line.find('|', what.size() + 2);
    const std::size_t open = line.find('`', column);
    const std::size_t close = line.find('`', open + 1);
    if (open == std::string::npos || close == std::string::npos) return "(no address in the row)";
    return line.substr(open + 1, close - open - 1);
  }
  return "(no row)";
}

// The local addresses of the sockets listening on the TCP port, as dotted IPv4 or
// "[IPv6]", from the kernel's tables.
std::vector<std::string> ListeningAddresses(std::uint16_t port) {
  std::vector<std::string> found;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      const std::size_t colon = local.find(':');
      if (state != "0A" || colon == std::string::npos || std::stoul(local.substr(colon + 1), nullptr, 16) != port)
        continue;
      const std::string hex = local.substr(0, colon);
      if (hex.size() == 8) {
        // Four bytes in the machine's order (little-endian here).
        std::string dotted;
        for (int i = 3; i >= 0; --i)
          dotted += std::to_string(std::stoul(hex.substr(static_cast<std::size_t>(i) * 2, 2), nullptr, 16)) +
                    (i ? "." : "");
        found.push_back(dotted);
      } else {
        found.push_back("[" + hex + "]");
      }
    }
  }
  return found;
}

class ListenAddress : public NetTest {};

TEST_F(ListenAddress, TheServersListenWhereTheReadmeSays) {
  struct TCase {
    const char* Row;
    // Starts a device in server mode as a run does, on a port of the system's choice,
    // and gives that port while the device lives.
    std::function<std::uint16_t(std::shared_ptr<void>&)> Start;
  } cases[] = {
      {"TCP value link, devices \"Korvix TCP\" in server mode",
       [](std::shared_ptr<void>& keep) {
         auto d = std::make_shared<TTCP>();
         d->Mode = 1;
         d->TcpPort = 0;
         d->SimStart();
         netlinks::ActivateServers();
         keep = d;
         return d->Server()->Listener.BoundPort();
       }},
      {"raw TCP devices \"$TCP\" in server mode",
       [](std::shared_ptr<void>& keep) {
         auto d = std::make_shared<TPureTCP>();
         d->Options.Mode = 1;
         d->Options.Port = 0;
         d->SimStart();
         netlinks::ActivateServers();
         keep = d;
         return d->Server()->Listener.BoundPort();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Row);
    std::shared_ptr<void> device;
    const std::uint16_t port = c.Start(device);
    ASSERT_NE(port, 0);
    EXPECT_EQ(ListeningAddresses(port), std::vector<std::string>{ReadmeAddress(c.Row)});
  }
}

}  // namespace
