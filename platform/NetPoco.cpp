// The real sockets: POCO Net for name resolution, connect, bind and listen;
// the waits, sends and shutdowns on the socket itself, so that a send never
// raises SIGPIPE and a shutdown from another thread ends a waiting read or accept.
#include <Poco/Exception.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "platform/Net.h"
#include "platform/RegularFile.h"
#include "platform/SystemReasons.h"

namespace {

// A peer that has gone never ends the program, whoever writes to it.
[[maybe_unused]] const bool kSigPipeIgnored = [] {
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}();

std::string NetPocoErrnoText(const char* what) { return std::string(what) + ": " + files::ErrnoText(errno); }

// Waits for the events; false on a time-out. timeoutMs < 0 waits without limit.
bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int rc = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) throw ENetError(NetPocoErrnoText("poll"));
  }
}

class TPocoSocket final : public INetSocket {
 public:
  TPocoSocket() = default;
  explicit TPocoSocket(const Poco::Net::StreamSocket& s) : socket_(s), fd_(s.impl()->sockfd()) {}

  void Connect(const std::string& host, std::uint16_t port, int timeoutMs) override {
    // The resolver reads a name only up to a NUL: a stored host text holding one would
    // be cut short there and the connection go to another host than the one named.
    if (host.find('\0') != std::string::npos) throw ENetError("Host not found");
    try {
      const Poco::Net::SocketAddress address(host, port);
      socket_.connect(address, Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(timeoutMs) * 1000));
      socket_.setNoDelay(true);
      fd_ = socket_.impl()->sockfd();
    } catch (const Poco::Exception& e) {
      throw ENetError(PocoReason(e));
    }
  }

  std::size_t Receive(std::uint8_t* buffer, std::size_t max, int timeoutMs) override {
    if (fd_ < 0) throw ENetError("Not connected.");
    if (!WaitFor(fd_, POLLIN, timeoutMs)) return 0;
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, max, MSG_DONTWAIT);
      if (n > 0) return static_cast<std::size_t>(n);
      if (n == 0) throw ENetError("Connection closed gracefully.");
      if (errno == EINTR) continue;
      // A wake-up without data (a spurious one): the caller waits again.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      throw ENetError(NetPocoErrnoText("recv"));
    }
  }

  std::size_t Available() override {
    int n = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0 || n < 0) return 0;
    return static_cast<std::size_t>(n);
  }

  bool Send(const std::uint8_t* data, std::size_t size, int timeoutMs) override {
    if (fd_ < 0) throw ENetError("Not connected.");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (size > 0) {
      const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        data += n;
        size -= static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) throw ENetError(NetPocoErrnoText("send"));
      if (timeoutMs <= 0) return false;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0 || !WaitFor(fd_, POLLOUT, static_cast<int>(left))) return false;
    }
    return true;
  }

  void Shutdown() override {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  }

 private:
  Poco::Net::StreamSocket socket_;
  int fd_ = -1;
};

class TPocoListener final : public INetListener {
 public:
  explicit TPocoListener(std::uint16_t port) {
    try {
      // Address reuse, never port sharing: a second program on the port is an error.
      socket_.bind(Poco::Net::SocketAddress(Poco::Net::IPAddress(), port), true, false);
      socket_.listen(1024);
      port_ = socket_.address().port();
      fd_ = socket_.impl()->sockfd();
    } catch (const Poco::Exception& e) {
      throw ENetError(PocoReason(e));
    }
  }

  std::uint16_t Port() const override { return port_; }

  std::unique_ptr<INetSocket> Accept() override {
    while (!closed_.load()) {
      try {
        if (!WaitFor(fd_, POLLIN, -1) || closed_.load()) continue;
        Poco::Net::StreamSocket peer = socket_.acceptConnection();
        peer.setNoDelay(true);
        return std::make_unique<TPocoSocket>(peer);
      } catch (const Poco::Exception&) {
        // A peer that gave up before it was taken; the listener goes on.
      } catch (const ENetError&) {
        return nullptr;
      }
    }
    return nullptr;
  }

  void Close() override {
    closed_.store(true);
    ::shutdown(fd_, SHUT_RDWR);
  }

 private:
  Poco::Net::ServerSocket socket_;
  std::uint16_t port_ = 0;
  int fd_ = -1;
  std::atomic<bool> closed_{false};
};

class TPocoBackend final : public INetBackend {
 public:
  std::unique_ptr<INetSocket> NewSocket() override { return std::make_unique<TPocoSocket>(); }
  std::unique_ptr<INetListener> Listen(std::uint16_t port) override { return std::make_unique<TPocoListener>(port); }
};

}  // namespace

INetBackend& RealNetBackend() {
  static TPocoBackend backend;
  return backend;
}
