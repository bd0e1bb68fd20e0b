// A scripted SNMP backend for tests on the virtual clock: sessions open for
// any allowed host text (or none, when the test says so), keep every request
// sent and hand out the replies the test queued or an answer function made.
// The test main installs one; a test reaches it through TestSnmp().
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Snmp.h"

class TFakeSnmp : public ISnmpBackend {
 public:
  struct TSession {
    std::string Host;
    std::uint16_t Port = 0;
    int LibraryTimeout = 0;
    bool Closed = false;
    bool FailSend = false;
    std::vector<TSnmpRequest> Sent;
    std::deque<TSnmpReply> Replies;
    // Runs after every request sent (an answering board).
    std::function<void(TSession&, const TSnmpRequest&)> OnSend;

    // A reply from the session's peer.
    TSnmpReply From() const {
      TSnmpReply r;
      r.SenderHost = Host == "localhost" ? "127.0.0.1" : Host;
      r.SenderPort = Port;
      return r;
    }
  };

  bool RefuseOpen = false;
  std::function<void(TSession&, const TSnmpRequest&)> OnSend;
  std::vector<std::shared_ptr<TSession>> Sessions;

  std::unique_ptr<ISnmpSession> Open(const std::string& host, std::uint16_t port, int libraryTimeoutMs) override {
    if (RefuseOpen || !SnmpHostAllowed(host)) return nullptr;
    auto s = std::make_shared<TSession>();
    s->Host = host;
    s->Port = port;
    s->LibraryTimeout = libraryTimeoutMs;
    s->OnSend = OnSend;
    Sessions.push_back(s);
    return std::make_unique<TFakeSession>(s);
  }
  void Reset() { *this = TFakeSnmp(); }

 private:
  class TFakeSession final : public ISnmpSession {
   public:
    explicit TFakeSession(std::shared_ptr<TSession> s) : s_(std::move(s)) {}
    ~TFakeSession() override { s_->Closed = true; }
    bool Send(const TSnmpRequest& request) override {
      if (s_->FailSend) return false;
      s_->Sent.push_back(request);
      if (s_->OnSend) s_->OnSend(*s_, request);
      return true;
    }
    bool Poll(TSnmpReply& reply) override {
      if (s_->Replies.empty()) return false;
      reply = std::move(s_->Replies.front());
      s_->Replies.pop_front();
      return true;
    }
    int Outstanding() const override { return 0; }
    std::string PeerAddress() const override { return s_->From().SenderHost; }

   private:
    std::shared_ptr<TSession> s_;
  };
};

TFakeSnmp& TestSnmp();
