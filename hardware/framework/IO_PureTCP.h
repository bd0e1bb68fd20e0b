// Raw TCP devices: a falling send clock sends the text of a data pin wrapped
// in a prefix and a suffix; a falling receive clock arms the reception of one
// frame, cut by a delimiter or a fixed length, whose text then appears on a
// data output. All devices on one server port share one server, all client
// devices with the same host and port one connection, through the two pools
// that live for the whole program and are emptied after every run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hardware/framework/IO_Framework.h"
#include "hardware/framework/IO_NetFrames.h"
#include "platform/Net.h"

class IPropertySink;
class TPropRow;

// A whole number as the dialogs take one (blanks before it, a sign, "$" for
// hexadecimal); false when the text is none or beyond 32 bits.
bool ParseWholeNumber(const std::string& text, std::int64_t& value);
// The port of a dialog's text, its low 16 bits; a text that is no whole number
// shows the conversion error and gives false.
bool PortFromText(const std::string& text, std::uint16_t& port);
// Network drivers retry a closed connection only at the seconds of the
// simulation clock's local time that are multiples of `every`, once in each:
// true when such a second has come since lastSecond, which then takes it.
bool ReconnectDue(int& lastSecond, int every);
// The dialog's client/server choice; a change calls onChange.
TPropRow* AddModeRow(IPropertySink& sheet, int& mode, std::function<void()> onChange);
// Switches a server's listener; a port that cannot be listened on is reported
// to the user and the server runs without peers.
void SwitchListener(TNetServer& listener, bool on);
// Enables or disables a dialog row, its caption grey while disabled.
void EnableRow(TPropRow* row, bool on);

// One raw TCP server: its listener, its peers and the one frame they deliver.
class TPureServer {
 public:
  explicit TPureServer(std::uint16_t port);
  ~TPureServer();

  TNetServer Listener;

  void SetFraming(const TFraming& framing);
  // Main thread: arms the reception of one frame.
  void Arm();
  bool Armed() const { return armed_.load(std::memory_order_acquire); }
  // The last frame's text; read by the main thread only while not armed.
  const std::string& ReceivedText() const { return receivedText_; }
  // Counts the frames delivered, so the main thread copies a text only when it is new.
  std::uint64_t Deliveries() const { return deliveries_.load(std::memory_order_acquire); }
  // Sends to every connected peer without waiting; a peer that cannot take the
  // bytes at once is shut down and dropped. Returns the peers that took them.
  int SendToAll(std::string_view bytes);

 private:
  void PeerExecute(TNetPeer& peer);

  std::mutex mutex_;
  std::condition_variable wake_;
  TFraming framing_;
  std::atomic<bool> armed_{false};
  std::atomic<std::uint64_t> deliveries_{0};
  std::string receivedText_;
};

class TPureServers {
 public:
  // The server on this port, created (listener off) when there is none.
  TPureServer& GetServer(std::uint16_t port);
  void SetActive(bool on);
  void Clear();
  std::size_t Count() const { return servers_.size(); }
  TPureServer* Find(std::uint16_t port) const;

 private:
  std::vector<std::unique_ptr<TPureServer>> servers_;
};

// One raw TCP client connection with the framing of the device that connected it.
class TPureClient {
 public:
  TPureClient(std::string host, std::uint16_t port) : Connection(std::move(host), port, 1000) {}
  TFraming Framing;
  TNetConnection Connection;
  // Received bytes not yet taken as frames (client-mode reception).
  TFrameSplitter Pending;
};

class TPureClients {
 public:
  // The client with this port and exactly this host text, created (not connected) when there is none.
  TPureClient& GetClient(std::uint16_t port, const std::string& host);
  void Clear();
  std::size_t Count() const { return clients_.size(); }

 private:
  std::vector<std::unique_ptr<TPureClient>> clients_;
};

// The stored settings of a raw TCP device, in the order of its record.
struct PureTcpOptions {
  std::uint8_t Mode = 0;  // 0 client, 1 server
  std::string Host = "127.0.0.1";
  std::uint16_t Port = 31000;
  std::uint8_t FramingMode = 0;  // 0 delimiter, 1 fixed length
  int FixedLength = 1;
  std::string Delimiter = "13";
  std::string Prefix;
  std::string Suffix;
  int TimeOut = 1000;
};

// The instant of the last sampling of a server's send clock: it is sampled at
// most once per millisecond. Each device keeps its own, so a device stepped
// right after another one in the same millisecond still samples its clock.
struct RawTcpPollStamp {
  std::int64_t Last = 0;
  bool Due(std::int64_t now, std::int64_t frequency);
};

class TPureTCPPort : public TIOPort {
 public:
  bool LastSendClock = false;
  bool LastReceiveClock = false;
};

class TPureTCPOutPort : public TPureTCPPort {
 public:
  TPureTCPOutPort();
  void BuildPins();
};

class TPureTCPInPort : public TPureTCPPort {
 public:
  TPureTCPInPort();
  void BuildPins();
};

class TPureTCP : public TIOInterface {
 public:
  TPureTCP();

  PureTcpOptions Options;

  std::string Praefix() const override { return "$TCP"; }
  std::string BiboName() const override { return "$TCP"; }
  std::string Beschriftung() const override { return "$TCP"; }
  std::vector<std::string> BaseClassNames() const override { return {"TPureTCP", "TIOInterface", "TIOPort"}; }

  void getKonfigData() override;
  void setKonfigData() override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;

  void OptionChanged();
  void ServerStep();
  void ClientStep();

  TPureServer* Server() const { return server_; }
  TPureClient* Client() const { return client_; }

 protected:
  // The rows of the dialog a descendant reaches through OptionChanged.
  TPropRow* TypRow = nullptr;
  TPropRow* HostRow = nullptr;
  TPropRow* SyncRow = nullptr;
  TPropRow* DelimiterRow = nullptr;
  TPropRow* FixedRow = nullptr;
  std::string PortText;
  int ModeCopy = 0;
  int FramingCopy = 0;

  // The framing handed to the pools: the delimiter up to its first zero byte.
  TFraming Framing() const;
  // The clock second of the last connect attempt, so that a failed one is not
  // repeated within the same second 0 or 30.
  int LastAttemptSecond = -1;
  // Connects the pool's client for host and port when it is not open; errors are swallowed.
  void ConnectClient(int timeoutMs, bool setReadTimeout);
  // In a step while the client is closed: a connect at seconds 0 and 30 of the clock.
  void RetryClient(int timeoutMs, bool setReadTimeout);
  // Parses the port text into Options.Port; false (message shown) when it is no whole number.
  bool TakePortText();
  // Rebuilds the pins of ports whose pin count a stored record changed.
  virtual void ForcePins();

 private:
  TPureTCPOutPort* Out() const;
  TPureTCPInPort* In() const;
  std::string FrameBytes() const;

  std::string prefixBytes_;
  std::string suffixBytes_;
  std::string delimiterBytes_;
  TPureServer* server_ = nullptr;
  TPureClient* client_ = nullptr;
  std::uint64_t deliveriesSeen_ = 0;
  bool clientArmed_ = false;
  RawTcpPollStamp pollStamp_;
  std::string frame_;
};
