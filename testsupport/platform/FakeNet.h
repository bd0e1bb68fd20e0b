// A scripted network for tests on the virtual clock: no socket, no thread, no
// wait. Connects succeed only where the script says so and are logged; each
// connection made keeps what the program sent and hands it the bytes the test
// queued, and a test's answer function can reply to every send. Listeners
// listen nowhere and never accept. The test main installs one that refuses
// every connect; a test reaches it through TestNet() or installs its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Net.h"

class TFakeNet : public INetBackend {
 public:
  // One connection the program made, as the test sees it.
  struct TLink {
    std::string Host;
    std::uint16_t Port = 0;
    std::string Sent;      // every byte the program sent
    std::string Incoming;  // bytes the program reads next
    bool Broken = false;   // the next send or read fails as a reset connection does
    bool ShutDown = false;
    // A send holding this text fails and breaks the link, as a connection dropped mid-write.
    std::string BreakOnSend;
    // Runs after every send with the bytes of that send (an answering board).
    std::function<void(TLink&, const std::string& sent)> OnSend;
  };

  // Whether a connect to host:port succeeds; nullptr refuses all.
  std::function<bool(const std::string& host, std::uint16_t port)> AcceptConnect;
  // Given to every link made from now on.
  std::function<void(TLink&, const std::string& sent)> OnSend;
  // "host:port" of every attempt, made or refused.
  std::vector<std::string> ConnectAttempts;
  std::vector<std::shared_ptr<TLink>> Links;
  std::vector<std::uint16_t> Listens;

  std::unique_ptr<INetSocket> NewSocket() override { return std::make_unique<TSocket>(*this); }
  std::unique_ptr<INetListener> Listen(std::uint16_t port) override {
    Listens.push_back(port);
    return std::make_unique<TListener>(port);
  }
  void Reset() { *this = TFakeNet(); }

 private:
  class TSocket final : public INetSocket {
   public:
    explicit TSocket(TFakeNet& net) : net_(net) {}
    void Connect(const std::string& host, std::uint16_t port, int) override {
      net_.ConnectAttempts.push_back(host + ":" + std::to_string(port));
      if (!net_.AcceptConnect || !net_.AcceptConnect(host, port)) throw ENetError("Connection refused");
      link_ = std::make_shared<TLink>();
      link_->Host = host;
      link_->Port = port;
      link_->OnSend = net_.OnSend;
      net_.Links.push_back(link_);
    }
    std::size_t Receive(std::uint8_t* buffer, std::size_t max, int) override {
      Check();
      const std::size_t n = std::min(max, link_->Incoming.size());
      std::copy_n(link_->Incoming.begin(), n, buffer);
      link_->Incoming.erase(0, n);
      return n;
    }
    std::size_t Available() override { return link_ ? link_->Incoming.size() : 0; }
    bool Send(const std::uint8_t* data, std::size_t size, int) override {
      Check();
      const std::string bytes(reinterpret_cast<const char*>(data), size);
      if (!link_->BreakOnSend.empty() && bytes.find(link_->BreakOnSend) != std::string::npos) {
        link_->Broken = true;
        throw ENetError("Connection reset by peer");
      }
      link_->Sent += bytes;
      if (link_->OnSend) link_->OnSend(*link_, bytes);
      return true;
    }
    void Shutdown() override {
      if (link_) link_->ShutDown = true;
    }

   private:
    void Check() const {
      if (!link_ || link_->Broken || link_->ShutDown) throw ENetError("Connection reset by peer");
    }
    TFakeNet& net_;
    std::shared_ptr<TLink> link_;
  };

  class TListener final : public INetListener {
   public:
    explicit TListener(std::uint16_t port) : port_(port) {}
    std::uint16_t Port() const override { return port_; }
    std::unique_ptr<INetSocket> Accept() override { return nullptr; }
    void Close() override {}

   private:
    std::uint16_t port_;
  };
};

// The one the test main installs.
TFakeNet& TestNet();
