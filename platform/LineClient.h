// A TCP client for line protocols that lives on the main event loop: it connects
// without waiting, hands out every line that arrives (LF ends it, a CR before the
// LF is dropped, very long lines come in pieces), times out a single read, and
// writes lines ending in CR LF. Also what a client checks of the program it
// talks to on the same machine: that it holds its lock file, that the folder it
// names belongs to the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QTcpSocket;
class QTimer;

class TLineClient {
 public:
  TLineClient();
  ~TLineClient();
  TLineClient(const TLineClient&) = delete;
  TLineClient& operator=(const TLineClient&) = delete;

  // Starts connecting; a connection that fails shows as Active() false later.
  void Connect(const std::string& host, std::uint16_t port);
  // Connected, or a connection on its way.
  bool Active() const;
  bool Connected() const;
  // Safe from inside OnLine: no further line of this connection is handed out;
  // the lines written before it still go out.
  void Close();
  void WriteLine(std::string_view line);
  // A single read: when no line arrives within ms, OnLine gets an empty line; 0 cancels.
  void SetReadTimeout(int ms);

  // Lines longer than this come as pieces of this length.
  static constexpr std::size_t kMaxLine = 100000;
  std::function<void(const std::string&)> OnLine;

 private:
  void DataArrived();
  void TimedOut();
  std::unique_ptr<QTcpSocket> socket_;
  std::unique_ptr<QTimer> timer_;
  std::string pending_;
  // Bumped by every Close, so a loop over lines stops at a close inside OnLine.
  unsigned generation_ = 0;
};

// The program that owns the lock file runs: the file exists and another holder
// keeps an exclusive lock on it. Its first line is "<pid> <port> <address>";
// port gets that port when it is a valid one.
bool LockHolderRuns(const std::filesystem::path& lockFile, std::uint16_t* port = nullptr);

// The first line of a file only the user can use: a regular file (not a link) of
// the user's own with no rights for group or others; none otherwise, or when the
// line is empty or longer than 1000 bytes.
std::optional<std::string> PrivateFileLine(const std::filesystem::path& file);

// An existing folder, links followed, that belongs to the user running the program.
bool OwnDirectory(const std::filesystem::path& folder);
