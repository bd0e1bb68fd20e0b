// What the network drivers' tests share: the real sockets on loopback with
// the registries of one run, a peer made of a plain socket, and a poll for an
// outcome with a generous cap that fails with a message (nothing here sleeps).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "hardware/framework/IO_NetRegistries.h"
#include "hardware/framework/IO_PureTCP.h"
#include "hardware/framework/IO_TCP.h"
#include "platform/Net.h"
#include "testsupport/hardware/DriverPins.h"
#include "testsupport/hardware/HwFixtures.h"

// How long a test waits at most for something a peer or a thread does.
constexpr std::chrono::seconds kNetCap{10};

// Runs step() until done() holds; false when the cap passed first.
inline bool RunUntil(
    const std::function<bool()>& done, const std::function<void()>& step = [] {}) {
  const auto end = std::chrono::steady_clock::now() + kNetCap;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    step();
    std::this_thread::yield();
  }
  return true;
}

// A plain TCP socket on 127.0.0.1: the test's own peer.
class TPeerSocket {
 public:
  TPeerSocket() = default;
  explicit TPeerSocket(int fd) : fd_(fd) {}
  ~TPeerSocket() { Close(); }
  TPeerSocket(TPeerSocket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  TPeerSocket& operator=(TPeerSocket&& o) noexcept {
    Close();
    fd_ = o.fd_;
    o.fd_ = -1;
    return *this;
  }

  bool Connect(std::uint16_t port) {
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(port);
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  void Send(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  // Whatever arrives within the wait (empty: nothing, or the peer closed).
  std::string Receive(int waitMs = 50) const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return {};
    char buf[65536];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }
  // Reads until `count` bytes arrived or the cap passed.
  std::string ReceiveBytes(std::size_t count) const {
    std::string got;
    RunUntil([&] { return got.size() >= count; }, [&] { got += Receive(); });
    return got;
  }
  // True when the other side closed the connection (within the cap).
  bool SeesClose() const {
    const auto end = std::chrono::steady_clock::now() + kNetCap;
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return true;
    }
    return false;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int Fd() const { return fd_; }

  static sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }

 private:
  int fd_ = -1;
};

// A listening socket on 127.0.0.1 with a port of the system's choice.
class TPeerListener {
 public:
  TPeerListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = TPeerSocket::Loopback(0);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~TPeerListener() { ::close(fd_); }
  std::uint16_t Port() const { return port_; }
  // The next peer within the cap (an invalid socket otherwise).
  TPeerSocket Accept() const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kNetCap).count())) <= 0) return TPeerSocket();
    return TPeerSocket(::accept(fd_, nullptr, nullptr));
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// The real network and the registries of one run, around each test.
class NetTest : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    previous_ = SetNetBackend(&RealNetBackend());
    netlinks::CreateRegistries();
  }
  void TearDown() override {
    netlinks::FreeRegistries();
    SetNetBackend(previous_);
    HwTest::TearDown();
  }

 private:
  INetBackend* previous_ = nullptr;
};
