// A scripted companion web server for tests of the program's side of web
// publishing: it holds the lock file and keeps the password file (Secret) in the
// data folder as the companion does, takes the first line of each connection as
// its proof (Proofs), not as a line the test reads,
// listens on 127.0.0.1 at a port the system picks, and lets the test send request
// lines and read the program's answers while the main thread's event loop runs.
// A thread of its own accepts and reads; the test's thread sends.
#pragma once

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TWebPeer {
 public:
  explicit TWebPeer(const std::filesystem::path& dataDir)
      : server_(Poco::Net::SocketAddress("127.0.0.1", 0)), dataDir_(dataDir) {
    std::filesystem::create_directories(dataDir / "TempFiles");
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all);
    lock_ = ::open((dataDir / "kxwebserver.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ::flock(lock_, LOCK_EX | LOCK_NB);
    const std::string line = std::to_string(::getpid()) + " " + std::to_string(Port()) + " 127.0.0.1:0\n";
    (void)!::ftruncate(lock_, 0);
    (void)!::write(lock_, line.data(), line.size());
    std::filesystem::remove(dataDir / "password.txt");
    const int secret = ::open((dataDir / "password.txt").c_str(), O_CREAT | O_WRONLY | O_EXCL | O_CLOEXEC, 0600);
    const std::string text = Secret + "\n";
    (void)!::write(secret, text.data(), text.size());
    ::close(secret);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TWebPeer() {
    stop_ = true;
    thread_.join();
    ::close(lock_);
  }
  TWebPeer(const TWebPeer&) = delete;
  TWebPeer& operator=(const TWebPeer&) = delete;

  std::uint16_t Port() const { return server_.address().port(); }
  // The first line of every connection so far, once there are count of them.
  std::vector<std::string> Proofs(std::size_t count = 0) {
    std::vector<std::string> proofs;
    Pump([&] {
      proofs = proofs_;
      return proofs.size() >= count;
    });
    return proofs;
  }
  const std::string Secret = "peer:K7n2pQx9Wm4rTb8Zc3Hv";
  // Connections accepted so far.
  int Connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
  }
  bool WaitConnected(int ms = 3000) {
    return Pump([this] { return connected_; }, ms);
  }
  bool WaitConnections(int count, int ms = 3000) {
    return Pump([this, count] { return connections_ >= count; }, ms);
  }
  // The program closed the connection.
  bool WaitClosed(int ms = 3000) {
    return Pump([this] { return !connected_; }, ms);
  }
  void Send(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (peer_) peer_->sendBytes(bytes.data(), static_cast<int>(bytes.size()));
  }
  // The next line the program wrote, without its CR LF; none when nothing came in time.
  std::optional<std::string> ReadLine(int ms = 3000) {
    std::optional<std::string> line;
    Pump([&] {
      if (lines_.empty()) return false;
      line = lines_.front();
      lines_.pop_front();
      return true;
    }, ms);
    return line;
  }
  // A count line and that many lines; the count itself first.
  std::vector<std::string> ReadPage() {
    std::vector<std::string> page;
    const auto count = ReadLine();
    if (!count) return page;
    page.push_back(*count);
    for (int i = 0, n = std::atoi(count->c_str()); i < n; ++i)
      if (const auto l = ReadLine()) page.push_back(*l);
    return page;
  }
  // Lines that did not end in CR LF.
  int BareLines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bareLines_;
  }
  // Runs the event loop until the condition holds; it is checked under the peer's
  // lock, so it must not call the peer.
  bool Pump(const std::function<bool()>& done, int ms = 3000) {
    const QDeadlineTimer deadline(ms);
    for (;;) {
      QCoreApplication::processEvents();
      std::unique_lock<std::mutex> lock(mutex_);
      if (done()) return true;
      if (deadline.hasExpired()) return false;
      arrived_.wait_for(lock, std::chrono::milliseconds(2));
    }
  }

 private:
  void Serve() {
    const Poco::Timespan tick(0, 20000);
    while (!stop_) {
      if (!server_.poll(tick, Poco::Net::Socket::SELECT_READ)) continue;
      Poco::Net::StreamSocket peer = server_.acceptConnection();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        peer_ = peer;
        connected_ = true;
        ++connections_;
      }
      arrived_.notify_all();
      std::string pending;
      bool proved = false;
      char buffer[4096];
      while (!stop_) {
        if (!peer.poll(tick, Poco::Net::Socket::SELECT_READ)) continue;
        int n = 0;
        try {
          n = peer.receiveBytes(buffer, sizeof buffer);
        } catch (...) {
          n = 0;
        }
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto lf = pending.find('\n'); lf != std::string::npos; lf = pending.find('\n')) {
          std::string line = pending.substr(0, lf);
          pending.erase(0, lf + 1);
          if (!line.empty() && line.back() == '\r')
            line.pop_back();
          else
            ++bareLines_;
          if (!proved)
            proofs_.push_back(line);
          else
            lines_.push_back(line);
          proved = true;
        }
        arrived_.notify_all();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        peer_.reset();
        connected_ = false;
      }
      arrived_.notify_all();
      peer.close();
    }
  }

  Poco::Net::ServerSocket server_;
  std::filesystem::path dataDir_;
  int lock_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<Poco::Net::StreamSocket> peer_;
  std::deque<std::string> lines_;
  std::vector<std::string> proofs_;
  bool connected_ = false;
  int connections_ = 0;
  int bareLines_ = 0;
};
