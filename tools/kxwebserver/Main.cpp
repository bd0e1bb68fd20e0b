// kxwebserver: publishes the front panels of running programs to browsers on
// this machine. Programs connect on the link port and answer page requests line
// by line; browsers get an index of the programs, their pages, the pictures the
// programs leave in TempFiles, and can operate elements through links and forms.
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/TCPServer.h>
#include <Poco/Net/TCPServerConnection.h>
#include <Poco/Net/TCPServerConnectionFactory.h>
#include <Poco/ThreadPool.h>
#include <Poco/Util/HelpFormatter.h>
#include <Poco/Util/Option.h>
#include <Poco/Util/OptionSet.h>
#include <Poco/Util/ServerApplication.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "Http.h"
#include "Links.h"
#include "Request.h"
#include "Secret.h"

namespace fs = std::filesystem;
using Poco::Util::Option;
using Poco::Util::OptionSet;

namespace {

// Browser connections have their own thread pool, so connected programs cannot use up the threads
// that answer pages.
constexpr int kMaxHttpThreads = 16;
constexpr int kMaxQueued = 64;
// A program occupies one thread for as long as it stays connected, because Serve returns only at
// its end; this is therefore also the number of programs served at once.
constexpr int kMaxLinks = 64;
constexpr long kKeepAliveSeconds = 10;
// In the data folder: the user's password for browsers and the programs' secret.
constexpr const char* kSecretFileName = "password.txt";

// The data folder the programs find too: $XDG_DATA_HOME when it is an absolute
// path, else ~/.local/share, then "KXWebServer10/".
std::optional<fs::path> DataDir() {
  fs::path base;
  // A relative or empty XDG_DATA_HOME is passed over and HOME is tried; with "/srv/d" the folder
  // is /srv/d/KXWebServer10.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".local" / "share";
  else return std::nullopt;
  return base / "KXWebServer10";
}

// A folder of the user's own, not reachable by others.
bool MakePrivateDir(const fs::path& dir) {
  std::error_code ec;
  // The error is not looked at here: if the parent is still missing, mkdir fails with something
  // other than EEXIST and the function returns false.
  fs::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat does not follow a symbolic link, so a link in the folder's place is refused, as is a
  // folder of another user.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  // mkdir leaves the mode of an existing folder alone, so it is tightened here in either case.
  return ::chmod(dir.c_str(), 0700) == 0;
}

bool Loopback(const Poco::Net::IPAddress& address) {
  return address.family() == Poco::Net::IPAddress::IPv4 && address.toString().rfind("127.", 0) == 0;
}

// Until a stop signal comes; with an idle limit, also until no program has been on
// the link for that long. The programs start their companion with one, so that none
// is left running once they are gone, however they went (a killed program's link
// closes with it); a companion started by hand waits for its signal.
void WaitForEnd(const sigset_t& stops, kxweb::TLinks& links, std::int64_t idleSeconds) {
  for (;;) {
    // With an idle limit the wait wakes once a second to ask IdleFor, so the end comes up to about
    // a second after the limit. Without one it blocks until a signal. Either call may return -1,
    // which just starts the next round.
    const timespec tick{1, 0};
    const int signal = idleSeconds > 0 ? ::sigtimedwait(&stops, nullptr, &tick) : ::sigwaitinfo(&stops, nullptr);
    if (signal > 0) return;
    if (idleSeconds > 0 && links.IdleFor(std::chrono::seconds(idleSeconds))) return;
  }
}

int Fail(const std::string& text) {
  std::cerr << "kxwebserver: " << text << std::endl;
  return 1;
}

class TLinkConnection : public Poco::Net::TCPServerConnection {
 public:
  TLinkConnection(const Poco::Net::StreamSocket& socket, kxweb::TLinks& links)
      : TCPServerConnection(socket), links_(links) {}
  // Runs on a thread of the link pool and keeps it until Serve returns.
  void run() override { links_.Serve(socket()); }

 private:
  kxweb::TLinks& links_;
};

class TLinkConnections : public Poco::Net::TCPServerConnectionFactory {
 public:
  explicit TLinkConnections(kxweb::TLinks& links) : links_(links) {}
  Poco::Net::TCPServerConnection* createConnection(const Poco::Net::StreamSocket& socket) override {
    // The TCP server takes ownership and deletes the connection after its run.
    return new TLinkConnection(socket, links_);
  }

 private:
  kxweb::TLinks& links_;
};

// Option handling only stores texts; main then checks them all, takes the lock, reads the secrets,
// binds both sockets, starts the servers and waits. The order matters: a wrong option fails before
// any folder is touched, and the lock is held before the secret is made.
class TWebServerApp : public Poco::Util::ServerApplication {
 protected:
  void defineOptions(OptionSet& options) override {
    ServerApplication::defineOptions(options);
    options.addOption(Option("help", "", "show the options and exit").callback(
        Poco::Util::OptionCallback<TWebServerApp>(this, &TWebServerApp::OnHelp)));
    options.addOption(Option("http", "", "address and port browsers connect to (127.0.0.1:8088; port 0: any free)")
                          .argument("ADDR:PORT").repeatable(false));
    options.addOption(Option("link-port", "", "port programs connect to on 127.0.0.1 (31234; 0: any free)")
                          .argument("N").repeatable(false));
    options.addOption(Option("auth-file", "", "file of one line user:password for Basic authentication")
                          .argument("FILE").repeatable(false));
    options.addOption(Option("link-timeout", "", "milliseconds a program may take for each answer line (10000)")
                          .argument("MS").repeatable(false));
    options.addOption(Option("language", "", "language of the server's own pages: 0 German, 1 English, 2 French (1)")
                          .argument("N")
                          .repeatable(false));
    options.addOption(Option("idle-exit", "", "end after this many seconds without a program on the link (0; 0: never)")
                          .argument("S")
                          .repeatable(false));
  }

  void handleOption(const std::string& name, const std::string& value) override {
    // The base class invokes the option callbacks; without this call OnHelp would not run.
    ServerApplication::handleOption(name, value);
    if (name == "http") http_ = value;
    else if (name == "link-port") linkPort_ = value;
    else if (name == "auth-file") authFile_ = value;
    else if (name == "link-timeout") linkTimeout_ = value;
    else if (name == "language") language_ = value;
    else if (name == "idle-exit") idleExit_ = value;
  }

  void OnHelp(const std::string&, const std::string&) {
    // main is still called after this and prints the help, before it blocks signals or touches any
    // file.
    help_ = true;
    stopOptionsProcessing();
  }

  int main(const std::vector<std::string>&) override {
    if (help_) {
      Poco::Util::HelpFormatter formatter(options());
      formatter.setCommand(commandName());
      formatter.setUsage("[options]");
      formatter.setHeader("Publishes the front panels of running programs to browsers.");
      formatter.format(std::cout);
      return EXIT_OK;
    }
    // Only the waiting thread takes the stop signals: a thread started before
    // the wait must not be the one a signal ends the process through.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGQUIT);
    // Threads inherit the mask of the thread that starts them, so this must come before the pools
    // are made. A stop signal that arrives during the start stays pending and is taken by
    // WaitForEnd.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    const std::size_t colon = http_.rfind(':');
    const auto httpPort = colon == std::string::npos ? std::nullopt : kxweb::Digits(http_.substr(colon + 1), 5, 65535);
    Poco::Net::IPAddress httpAddress;
    if (!httpPort || !Poco::Net::IPAddress::tryParse(http_.substr(0, colon), httpAddress) ||
        httpAddress.family() != Poco::Net::IPAddress::IPv4)
      return Fail("--http wants an IPv4 address and a port, as 127.0.0.1:8088");
    const auto linkPort = kxweb::Digits(linkPort_, 5, 65535);
    if (!linkPort) return Fail("--link-port wants a port number");
    const auto timeout = kxweb::Digits(linkTimeout_, 9, 3600000);
    // Zero is refused because ReadLine's deadline would have passed before its first poll.
    if (!timeout || *timeout == 0) return Fail("--link-timeout wants milliseconds");
    const auto language = kxweb::Digits(language_, 1, 2);
    if (!language) return Fail("--language wants 0, 1 or 2");
    const auto idleExit = kxweb::Digits(idleExit_, 5, 86400);
    if (!idleExit) return Fail("--idle-exit wants seconds, 0 to 86400");

    if (authFile_.empty() && !Loopback(httpAddress))
      return Fail("--http on an address other than 127.0.0.0/8 needs --auth-file");
    const auto data = DataDir();
    if (!data) return Fail("neither XDG_DATA_HOME nor HOME names a folder");
    // The data folder comes first: as the mere parent of TempFiles it would be created with
    // default permissions.
    if (!MakePrivateDir(*data) || !MakePrivateDir(*data / "TempFiles"))
      return Fail("cannot make the data folder " + data->string());

    const fs::path lockPath = *data / "kxwebserver.lock";
    // Opened without truncation, so that a second server can still read who holds the lock. The
    // lock belongs to the open file and ends with the process, so a file left behind does not
    // block the next start.
    lock_ = ::open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0) return Fail("cannot open " + lockPath.string());
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
      char text[64] = {};
      const ssize_t n = ::pread(lock_, text, sizeof text - 1, 0);
      const std::string holder(text, n > 0 ? static_cast<std::size_t>(n) : 0);
      return Fail("already running (pid " + holder.substr(0, holder.find(' ')) + ")");
    }

    // Made under the lock, so two servers starting at once agree on one secret.
    const kxweb::TSecretFile own = kxweb::OwnSecretFile(*data / kSecretFileName);
    if (own.Line.empty()) return Fail(own.Error);
    // A given file replaces the password for browsers only; programs on the link still have to
    // send the line of the own file.
    std::string credentials = own.Line;
    if (!authFile_.empty()) {
      const kxweb::TSecretFile given = kxweb::ReadSecretFile(authFile_, true);
      if (given.Line.empty()) return Fail(given.Error);
      credentials = given.Line;
    }

    try {
      Poco::Net::ServerSocket linkSocket(Poco::Net::SocketAddress("127.0.0.1", static_cast<std::uint16_t>(*linkPort)));
      Poco::Net::ServerSocket httpSocket(Poco::Net::SocketAddress(httpAddress, static_cast<std::uint16_t>(*httpPort)),
                                         kMaxQueued);
      // Port 0 lets the system choose, so the real ports are read back here; the Host list, the
      // lock file and the printed line all use these.
      const std::uint16_t boundLink = linkSocket.address().port();
      const std::uint16_t boundHttp = httpSocket.address().port();
      const std::string httpText = httpAddress.toString() + ":" + std::to_string(boundHttp);

      // links and front are declared before the servers that refer to them, so they are destroyed
      // after them when an error leaves this block.
      kxweb::TLinks links(data->string() + "/", static_cast<int>(*timeout), own.Line);
      kxweb::THttpConfig config;
      config.TempFiles = *data / "TempFiles";
      config.Credentials = credentials;
      config.Language = static_cast<int>(*language);
      if (Loopback(httpAddress)) {
        const std::string port = ":" + std::to_string(boundHttp);
        config.Hosts = {"127.0.0.1" + port, "localhost" + port, httpAddress.toString() + port};
        // Browsers leave the port out of the Host header when it is 80, the default for HTTP, so
        // the bare names must match too.
        if (boundHttp == 80) config.Hosts.insert(config.Hosts.end(), {"127.0.0.1", "localhost", httpAddress.toString()});
      }
      kxweb::THttpFront front(links, config);

      Poco::ThreadPool linkPool(1, kMaxLinks);
      auto linkParams = new Poco::Net::TCPServerParams;
      linkParams->setMaxThreads(kMaxLinks);
      linkParams->setMaxQueued(kMaxQueued);
      Poco::Net::TCPServer linkServer(new TLinkConnections(links), linkPool, linkSocket, linkParams);

      Poco::ThreadPool httpPool(1, kMaxHttpThreads);
      Poco::Net::HTTPServerParams::Ptr httpParams = new Poco::Net::HTTPServerParams;
      httpParams->setMaxThreads(kMaxHttpThreads);
      httpParams->setMaxQueued(kMaxQueued);
      httpParams->setKeepAlive(true);
      httpParams->setKeepAliveTimeout(Poco::Timespan(kKeepAliveSeconds, 0));
      httpParams->setTimeout(Poco::Timespan(kKeepAliveSeconds, 0));
      httpParams->setMaxKeepAliveRequests(100);
      Poco::Net::TCPServer httpServer(kxweb::HttpConnections(front, httpParams), httpPool, httpSocket, httpParams);

      const std::string holder =
          std::to_string(::getpid()) + " " + std::to_string(boundLink) + " " + httpText + "\n";
      // Emptied first, since a shorter text written over a longer one would leave the old end
      // behind.
      if (::ftruncate(lock_, 0) != 0 || ::pwrite(lock_, holder.data(), holder.size(), 0) < 0)
        return Fail("cannot write " + lockPath.string());
      linkServer.start();
      httpServer.start();
      // Printed once both servers are started, so whoever reads this line knows the actual ports
      // and can connect.
      std::cout << "link 127.0.0.1:" << boundLink << " http " << httpText << std::endl;

      WaitForEnd(stops, links, *idleExit);
      // Waits for an exchange in progress on each link before telling that program to disconnect.
      links.ShutDown();
      ::flock(lock_, LOCK_UN);
      ::close(lock_);
      // Idle keep-alive connections would hold the servers' threads, and so the
      // exit, for up to their time-out: the programs are told, the lock is free.
      std::cout.flush();
      // Ends the process without running destructors, so the servers are not stopped one by one
      // and nothing after this line is executed.
      std::_Exit(EXIT_OK);
    } catch (const Poco::Exception& e) {
      // Reached, for example, when a port is already in use and binding throws.
      return Fail(e.displayText());
    }
  }

 private:
  bool help_ = false;
  // Defaults are kept as text so that they pass through the same checks in main as values from the
  // command line.
  std::string http_ = "127.0.0.1:8088";
  std::string linkPort_ = "31234";
  std::string authFile_;
  std::string linkTimeout_ = "10000";
  std::string language_ = "1";
  std::string idleExit_ = "0";
  // Stays open while the server runs, because closing it would give up the lock.
  int lock_ = -1;
};

}  // namespace

POCO_SERVER_MAIN(TWebServerApp)
