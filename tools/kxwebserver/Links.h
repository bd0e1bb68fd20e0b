// The programs connected on the link port: each gets a client number, and every
// request to it is one exchange at a time under its own lock. A program that
// breaks the protocol, goes silent past the time-out or closes is dropped; the
// others and the HTTP side go on.
#pragma once

#include <Poco/Net/StreamSocket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LinkReader.h"

namespace kxweb {

inline constexpr const char* kKeepAliveToken = "53f907362";

class TLink {
 public:
  TLink(const Poco::Net::StreamSocket& socket, int timeoutMs);
  // Both under Mutex.
  bool Write(const std::string& bytes);
  // Waits at most the time-out for the next line.
  std::optional<std::string> ReadLine();
  void Close();

  std::mutex Mutex;
  std::atomic<bool> Dropped{false};
  int Number = 0;
  std::string Caption;

 private:
  Poco::Net::StreamSocket socket_;
  int timeoutMs_;
  TLineSplitter splitter_;
  friend class TLinks;
};

class TLinks {
 public:
  // secret: the line a program sends first to show it is the user's own.
  TLinks(std::string dataDir, int timeoutMs, std::string secret);

  // A connection's own thread: takes the program's secret, registers it, then
  // watches its link until it drops or the server stops. A link whose first line
  // is not the secret is closed before anything is sent to it.
  void Serve(const Poco::Net::StreamSocket& socket);

  struct TAnswer {
    int Status = 200;  // 200, 404 (no client, or no lines), 502 (the link broke)
    std::string Body;
  };
  TAnswer Page(int client, int panel, const std::string& webName);
  TAnswer Act(int client, const std::string& query, int code);
  // Client numbers and captions, in number order.
  std::vector<std::pair<int, std::string>> List();
  bool Known(int client);
  // Tells every program to disconnect; no program registers afterwards.
  void ShutDown();
  // No connection on the link port, registered or still registering, for at least
  // this long (counted from construction when there never was one).
  bool IdleFor(std::chrono::steady_clock::duration period);

 private:
  std::shared_ptr<TLink> Find(int client);
  // Under the link's lock.
  void Drop(const std::shared_ptr<TLink>& link);
  int FreeNumber(const std::string& oldNumber) const;

  const std::string dataDir_;
  const int timeoutMs_;
  const std::string secret_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, std::shared_ptr<TLink>> links_;
  bool stopping_ = false;
  // Connections being served, and since when there has been none.
  int serving_ = 0;
  std::chrono::steady_clock::time_point idleSince_ = std::chrono::steady_clock::now();
};

}  // namespace kxweb
