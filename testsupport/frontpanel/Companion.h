// The real companion web server as a test runs it: a child process on ports the
// system picks, learnt from its first output line; a scripted program on its
// link that records every line the companion sends and answers pages as told;
// and HTTP requests to it from POCO's client or as raw bytes.
#pragma once

#include <Poco/Base64Encoder.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/StreamCopier.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testsupport/platform/WaitCap.h"

class TCompanionProcess {
 public:
  // dataHome: the child's XDG_DATA_HOME; empty keeps the test process's own.
  TCompanionProcess(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& dataHome = {}) {
    Poco::Process::Env env;
    if (!dataHome.empty()) env["XDG_DATA_HOME"] = dataHome.string();
    Poco::ProcessHandle handle = Poco::Process::launch(program, args, nullptr, &out_, &err_, env);
    pid_ = handle.id();
    Poco::PipeInputStream out(out_);
    std::getline(out, FirstLine);
    unsigned link = 0, http = 0;
    char address[64] = {};
    if (std::sscanf(FirstLine.c_str(), "link 127.0.0.1:%u http %63[0-9.]:%u", &link, address, &http) == 3) {
      LinkPort = static_cast<std::uint16_t>(link);
      HttpPort = static_cast<std::uint16_t>(http);
    }
  }
  ~TCompanionProcess() {
    if (!exited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  TCompanionProcess(const TCompanionProcess&) = delete;
  TCompanionProcess& operator=(const TCompanionProcess&) = delete;

  bool Started() const { return HttpPort != 0 && LinkPort != 0; }
  void Signal(int signal) { ::kill(pid_, signal); }
  // The exit status; -1 when it did not end within the limit.
  int Wait(std::chrono::milliseconds limit = kWaitCap) {
    if (exited_) return status_;
    const std::chrono::milliseconds step(5);
    int status = 0;
    for (auto waited = std::chrono::milliseconds(0);; waited += step) {
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (done < 0 || waited > limit) return -1;
      std::this_thread::sleep_for(step);
    }
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }
  // What it wrote on standard error; read once it has ended.
  std::string ErrorText() {
    Poco::PipeInputStream err(err_);
    std::string text;
    Poco::StreamCopier::copyToString(err, text);
    return text;
  }

  std::string FirstLine;
  std::uint16_t LinkPort = 0;
  std::uint16_t HttpPort = 0;

 private:
  Poco::Pipe out_, err_;
  pid_t pid_ = 0;
  bool exited_ = false;
  int status_ = -1;
};

// The line of the companion's password file in its data folder; empty when none.
inline std::string CompanionSecret(const std::filesystem::path& dataDir) {
  std::ifstream in(dataDir / "password.txt");
  std::string line;
  std::getline(in, line);
  return line;
}

// The Authorization header a browser sends for "user:password".
inline std::pair<std::string, std::string> BasicAuthorization(const std::string& credentials) {
  std::ostringstream encoded;
  Poco::Base64Encoder encoder(encoded);
  encoder.rdbuf()->setLineLength(0);
  encoder << credentials;
  encoder.close();
  return {"Authorization", "Basic " + encoded.str()};
}

// A program on the companion's link: proves itself with the secret line, registers
// with a caption and an old number,
// then answers "FPL=" requests with Page (or with CountLine instead of the count,
// or not at all when Silent) and records every line that arrives after its number.
class TScriptedProgram {
 public:
  TScriptedProgram(std::uint16_t linkPort, const std::string& secret, std::string caption, std::string oldNumber = "0")
      : caption_(std::move(caption)), old_(std::move(oldNumber)) {
    socket_.connect(Poco::Net::SocketAddress("127.0.0.1", linkPort));
    Send(secret + "\r\n");
    thread_ = std::thread([this] { Serve(); });
  }
  ~TScriptedProgram() {
    socket_.shutdown();
    thread_.join();
  }
  TScriptedProgram(const TScriptedProgram&) = delete;
  TScriptedProgram& operator=(const TScriptedProgram&) = delete;

  // The number the companion gave, once it came; 0 when none came in time.
  int WaitNumber() {
    int n = 0;
    Wait([&] { return number_ != 0 || closed_; });
    std::lock_guard<std::mutex> lock(mutex_);
    n = number_;
    return n;
  }
  // The data folder the companion named.
  std::string Folder() {
    std::lock_guard<std::mutex> lock(mutex_);
    return folder_;
  }
  // Lines since the number, once there are at least count of them.
  std::vector<std::string> Seen(std::size_t count = 0) {
    Wait([&] { return seen_.size() >= count; });
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  void Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.clear();
  }
  bool WaitClosed() { return Wait([&] { return closed_; }); }
  void SetPage(std::vector<std::string> lines, std::optional<std::string> countLine = std::nullopt, bool silent = false) {
    std::lock_guard<std::mutex> lock(mutex_);
    page_ = std::move(lines);
    countLine_ = std::move(countLine);
    silent_ = silent;
  }

 private:
  bool Wait(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kWaitCap, done);
  }
  void Send(const std::string& bytes) { socket_.sendBytes(bytes.data(), static_cast<int>(bytes.size())); }
  void Serve() {
    std::string pending, previous;
    char buffer[4096];
    enum { Request, Folder, Number, PageName } state = Request;
    for (;;) {
      int n = 0;
      try {
        n = socket_.receiveBytes(buffer, sizeof buffer);
      } catch (...) {
        n = 0;
      }
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      for (auto lf = pending.find('\n'); lf != std::string::npos; lf = pending.find('\n')) {
        const std::string line = pending.substr(0, lf);
        pending.erase(0, lf + 1);
        std::unique_lock<std::mutex> lock(mutex_);
        if (state == Folder) {
          folder_ = line;
          Send(caption_ + "\r\n" + old_ + "\r\n");
          state = Number;
        } else if (state == Number) {
          number_ = std::atoi(line.c_str());
          state = Request;
        } else {
          seen_.push_back(line);
          if (state == PageName) {
            state = Request;
            if (!silent_) {
              std::string answer = countLine_.value_or(std::to_string(page_.size())) + "\r\n";
              for (const std::string& l : page_) answer += l + "\r\n";
              Send(answer);
            }
          } else if (line == "Name?" && number_ == 0) {
            seen_.pop_back();
            state = Folder;
          } else if (line.rfind("FPL=", 0) == 0) {
            state = PageName;
          }
        }
        lock.unlock();
        changed_.notify_all();
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }

  Poco::Net::StreamSocket socket_;
  std::string caption_, old_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string folder_;
  int number_ = 0;
  bool closed_ = false;
  std::vector<std::string> seen_;
  std::vector<std::string> page_{"<p>page</p>"};
  std::optional<std::string> countLine_;
  bool silent_ = false;
};

// Asks again every 10 ms until the condition holds, about 5 seconds at most.
inline bool RetryUntil(const std::function<bool()>& done) {
  for (int tries = 0; !done(); ++tries) {
    if (tries == 500) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

struct THttpAnswer {
  int Status = 0;
  std::string Body;
  std::map<std::string, std::string> Headers;
  std::string Header(const std::string& name) const {
    const auto it = Headers.find(name);
    return it == Headers.end() ? std::string() : it->second;
  }
};

// One GET (or the given method) with extra headers; redirects are not followed.
inline THttpAnswer HttpGet(std::uint16_t port, const std::string& target,
                           const std::vector<std::pair<std::string, std::string>>& headers = {},
                           const std::string& method = "GET") {
  Poco::Net::HTTPClientSession session("127.0.0.1", port);
  session.setTimeout(Poco::Timespan(5, 0));
  Poco::Net::HTTPRequest request(method, target, Poco::Net::HTTPMessage::HTTP_1_1);
  for (const auto& [name, value] : headers) request.set(name, value);
  session.sendRequest(request);
  Poco::Net::HTTPResponse response;
  std::istream& in = session.receiveResponse(response);
  THttpAnswer answer;
  answer.Status = response.getStatus();
  Poco::StreamCopier::copyToString(in, answer.Body);
  for (const auto& [name, value] : response) answer.Headers[name] = value;
  return answer;
}

// The status of the answer to request bytes sent as they are.
inline int RawStatus(std::uint16_t port, const std::string& bytes) {
  Poco::Net::StreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", port));
  socket.setReceiveTimeout(Poco::Timespan(5, 0));
  socket.sendBytes(bytes.data(), static_cast<int>(bytes.size()));
  char buffer[64] = {};
  int got = 0;
  while (got < 12) {
    const int n = socket.receiveBytes(buffer + got, static_cast<int>(sizeof buffer - 1 - got));
    if (n <= 0) break;
    got += n;
  }
  return got >= 12 ? std::atoi(buffer + 9) : 0;
}
