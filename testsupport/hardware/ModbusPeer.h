// An independent Modbus server for the field-bus tests: libmodbus answering
// from its own register map in a thread of the test, over TCP on 127.0.0.1
// (a port of the system's choice) or over the far end of a pseudo-terminal.
#pragma once

#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// The ports of a Modbus driver and the pins of its status port.
enum { kControl = 0, kStatus = 1, kData = 2 };
enum { kERR = 0, kCN = 1, kBSY = 2 };

class TModbusPeer {
 public:
  // A TCP server.
  TModbusPeer() : ctx_(modbus_new_tcp("127.0.0.1", 0)) {
    map_ = modbus_mapping_new(100, 100, 100, 100);
    listen_ = modbus_tcp_listen(ctx_, 1);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { ServeTcp(); });
  }
  // An RTU slave of this unit on the given descriptor (the far end of a pseudo-terminal).
  TModbusPeer(int fd, int unit) : ctx_(modbus_new_rtu("/dev/null", 9600, 'N', 8, 1)) {
    map_ = modbus_mapping_new(100, 100, 100, 100);
    modbus_set_slave(ctx_, unit);
    modbus_set_socket(ctx_, fd);
    thread_ = std::thread([this, fd] { Serve(fd); });
  }
  ~TModbusPeer() {
    stop_ = true;
    thread_.join();
    if (listen_ >= 0) ::close(listen_);
    modbus_mapping_free(map_);
    modbus_free(ctx_);
  }
  TModbusPeer(const TModbusPeer&) = delete;
  TModbusPeer& operator=(const TModbusPeer&) = delete;

  std::uint16_t Port() const { return port_; }
  // The map, under the lock the server answers under.
  template <class F>
  auto With(F f) {
    std::lock_guard lock(mutex_);
    return f(*map_);
  }
  int Requests() const { return requests_; }

 private:
  void ServeTcp() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int s = listen_;
      const int fd = modbus_tcp_accept(ctx_, &s);
      if (fd < 0) continue;
      Serve(fd);
      ::close(fd);
    }
  }
  void Serve(int fd) {
    std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      modbus_set_socket(ctx_, fd);
      const int rc = modbus_receive(ctx_, query);
      if (rc > 0) {
        std::lock_guard lock(mutex_);
        modbus_reply(ctx_, query, rc, map_);
        ++requests_;
      } else if (rc < 0 && errno != EMBBADCRC && errno != ETIMEDOUT) {
        return;
      }
    }
  }

  modbus_t* ctx_;
  modbus_mapping_t* map_ = nullptr;
  int listen_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::thread thread_;
};
