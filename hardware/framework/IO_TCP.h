// The TCP value link between running program instances: each device carries
// one of 256 channels and sends the value of its transmit pin (or a 16-bit word)
// as a 16-byte value packet when it changes or is requested, and shows the
// value the other side sends on that channel. Server devices on one port share
// one listener; client devices with the same host and port share one
// connection and its reader thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hardware/framework/IO_Framework.h"
#include "hardware/framework/IO_NetFrames.h"
#include "platform/Net.h"

class TPropRow;

// Set while a value-link device waits after a send (the circuit steps on
// meanwhile and every value-link step returns at once). Main thread only.
inline bool TcpSendGuard = false;

// One value server: its listener, the values its peers sent, their requests.
class TKXServer {
 public:
  explicit TKXServer(std::uint16_t port);
  ~TKXServer();

  TNetServer Listener;
  TValueSlots Slots;
  TRequestSet Requests;

  // To every connected peer, without waiting; a peer that cannot take it is dropped.
  int Send(const ValuePacket& packet);

 private:
  void PeerExecute(TNetPeer& peer);
};

class TServers {
 public:
  // The server on this port, created (listener off) when there is none.
  TKXServer& GetServer(std::uint16_t port);
  void SetActive(bool on);
  void Clear();
  std::size_t Count() const { return servers_.size(); }

 private:
  std::vector<std::unique_ptr<TKXServer>> servers_;
};

// The reader of one client connection: it writes the values it receives into
// its slots, which the main thread reads itself. Created suspended.
class TClientHandleThread {
 public:
  explicit TClientHandleThread(TNetConnection& connection) : connection_(connection) {}
  ~TClientHandleThread() { Stop(); }
  TClientHandleThread(const TClientHandleThread&) = delete;
  TClientHandleThread& operator=(const TClientHandleThread&) = delete;

  TValueSlots Slots;

  // Starts the thread the first time; later wakes it when its connection is open again.
  void Resume();
  // Shuts the connection down so that a read in progress returns, and joins.
  void Stop();
  bool Started() const { return thread_.joinable(); }

 private:
  void Execute();

  TNetConnection& connection_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> stop_{false};
};

class TKXClient {
 public:
  TKXClient(std::string host, std::uint16_t port) : Connection(std::move(host), port, 1000) {}
  // The reader goes first: it reads the connection.
  ~TKXClient() { Reader.reset(); }
  TNetConnection Connection;
  std::unique_ptr<TClientHandleThread> Reader;
};

class TClients {
 public:
  // The client with this port and exactly this host text, created (not
  // connected, with a suspended reader) when there is none; a found one gets
  // the read time-out 1000 ms and a new suspended reader when it has none.
  TKXClient& GetClient(std::uint16_t port, const std::string& host);
  // Ends and frees the client's reader, a read in progress included.
  void StopReader(TKXClient& client);
  void Clear();
  std::size_t Count() const { return clients_.size(); }

 private:
  std::vector<std::unique_ptr<TKXClient>> clients_;
};

class TTCPOutPort : public TIOPort {
 public:
  TTCPOutPort();
  // The last value sent (or taken as sent).
  double LastSent = 0;
  void BuildPins(int kind);
};

class TTCPInPort : public TIOPort {
 public:
  TTCPInPort();
  void BuildPins(int kind);
};

class TTCP : public TIOInterface {
 public:
  TTCP();

  std::uint8_t Mode = 0;  // 0 client, 1 server
  std::string Host = "127.0.0.1";
  std::uint16_t TcpPort = 30000;
  std::uint8_t Channel = 0;
  std::uint8_t SignalKind = 0;  // 0 analog, 1 digital (16-bit word)
  bool RequestFlag = false;

  std::string Praefix() const override { return "TCP"; }
  std::string BiboName() const override { return "Korvix TCP"; }
  std::string Beschriftung() const override { return "TCP"; }
  std::vector<std::string> BaseClassNames() const override { return {"TTCP", "TIOInterface", "TIOPort"}; }

  void getKonfigData() override;
  void setKonfigData() override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;

  void SetSignalKind(int kind);
  void OptionChanged();
  void ServerStep();
  void ClientStep();

  TKXServer* Server() const { return server_; }
  TKXClient* Client() const { return client_; }

 private:
  TTCPOutPort* Out() const;
  TTCPInPort* In() const;
  // The value to send: TX, or the word of the sixteen transmit pins plus 0.1.
  double CurrentValue() const;
  void ShowReceived(double value);
  // Moves the last sent value by 5, so that the first transmission finds a change.
  void MoveLastSent();
  void ConnectClient();
  // Waits 0.1 ms after a send with every value-link step held off.
  void GuardedPause();

  TKXServer* server_ = nullptr;
  TKXClient* client_ = nullptr;
  int lastAttemptSecond_ = -1;
  TPropRow* typRow_ = nullptr;
  TPropRow* signalRow_ = nullptr;
  TPropRow* hostRow_ = nullptr;
  int modeCopy_ = 0;
  int channelCopy_ = 0;
  int kindCopy_ = 0;
  std::string portText_;
};
