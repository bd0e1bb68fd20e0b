/*
 * Carries one analog value or a 16-bit word per channel over TCP, as server or as client. The
 * pools keep one server per port and one client per host and port, which several TTCP objects may
 * share. Background threads read fixed-size packets into slots; MachEsJetzt() shows the slot of
 * its channel on the receive pins and sends the transmit value when it has changed or was
 * requested. SimStart() takes a pool entry and SimStop() lets go of it, so the pools must outlive
 * a running simulation.
 */
#include "hardware/framework/IO_TCP.h"

#include <algorithm>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/framework/IO_NetRegistries.h"
#include "hardware/framework/IO_PureTCP.h"
#include "platform/Clock.h"
#include "platform/ObjectStream.h"

namespace {

// Indexed by signal kind: one value pin or sixteen bit pins, plus the flag pin. Must agree with
// BuildLinkPins().
constexpr int kPinsPerKind[2] = {2, 17};

std::string PacketBytes(const ValuePacket& packet) {
  const auto bytes = packet.Encode();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// ---- server ----

TKXServer::TKXServer(std::uint16_t port) : Listener(port) {
  Listener.OnPeer = [this](TNetPeer& peer) { PeerExecute(peer); };
}

// The peer threads write the slots below the listener: they end first.
TKXServer::~TKXServer() { Listener.SetActive(false); }

// Packets have a fixed size and no separator, so the stream is divided by byte count alone. A
// network error is not caught here and leaves the loop.
void TKXServer::PeerExecute(TNetPeer& peer) {
  std::uint8_t bytes[ValuePacket::Size];
  while (!peer.Terminating() && peer.Connection.Connected()) {
    peer.Connection.ReadBytes(bytes, sizeof bytes, -1);
    ApplyServerPacket(ValuePacket::Decode(bytes), Slots, Requests);
  }
}

int TKXServer::Send(const ValuePacket& packet) {
  bool dropped = false;
  return Listener.SendToAll(PacketBytes(packet), dropped);
}

// Servers are held by pointer, so returned references stay valid when the vector grows. A new
// server is not switched on here; SetActive() does that.
TKXServer& TServers::GetServer(std::uint16_t port) {
  for (const auto& s : servers_)
    if (s->Listener.DefaultPort() == port) return *s;
  servers_.push_back(std::make_unique<TKXServer>(port));
  return *servers_.back();
}

void TServers::SetActive(bool on) {
  for (const auto& s : servers_) SwitchListener(s->Listener, on);
}

// Destroys the servers, so no TTCP may still hold one; SimStop() drops its pointer.
void TServers::Clear() { servers_.clear(); }

// ---- client ----

void TClientHandleThread::Resume() {
  // Not joinable means never started or already stopped, so a reader can be started again after
  // Stop().
  if (!thread_.joinable()) {
    stop_.store(false);
    thread_ = std::thread([this] { Execute(); });
    return;
  }
  // The lock closes the gap between the reader's check of the connection and its wait; without it
  // the wake-up could fall in between and be lost.
  const std::lock_guard<std::mutex> lock(mutex_);
  wake_.notify_all();
}

// The order matters: the flag is set first so the loop sees it, then both a read in progress and a
// waiting thread are roused, and only then is the thread joined.
void TClientHandleThread::Stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true);
  }
  connection_.Shutdown();
  wake_.notify_all();
  thread_.join();
}

void TClientHandleThread::Execute() {
  std::uint8_t bytes[ValuePacket::Size];
  while (!stop_.load()) {
    if (!connection_.Connected()) {
      // Closed: nothing to read until a reconnect resumes the thread.
      std::unique_lock<std::mutex> lock(mutex_);
      // The condition is checked again at each wake-up, so a spurious one does no harm.
      wake_.wait(lock, [&] { return stop_.load() || connection_.Connected(); });
      continue;
    }
    try {
      connection_.ReadBytes(bytes, sizeof bytes, connection_.ReadTimeout());
      ApplyClientPacket(ValuePacket::Decode(bytes), Slots);
    } catch (const ENetError&) {
      // A time-out keeps the partial packet buffered; a closed connection waits above.
    }
  }
}

// The host is compared as text, so two spellings of one machine give two clients. A client whose
// reader was dropped by StopReader() gets a new one, which runs only after Resume().
TKXClient& TClients::GetClient(std::uint16_t port, const std::string& host) {
  for (const auto& c : clients_) {
    if (c->Connection.Port() != port || c->Connection.Host() != host) continue;
    c->Connection.SetReadTimeout(1000);
    if (!c->Reader) c->Reader = std::make_unique<TClientHandleThread>(c->Connection);
    return *c;
  }
  auto client = std::make_unique<TKXClient>(host, port);
  client->Reader = std::make_unique<TClientHandleThread>(client->Connection);
  clients_.push_back(std::move(client));
  return *clients_.back();
}

// The received slots belong to the reader and go with it. Others sharing this client find Reader
// null, which is why ClientStep() tests it.
void TClients::StopReader(TKXClient& client) { client.Reader.reset(); }

void TClients::Clear() { clients_.clear(); }

// ---- ports ----

namespace {

// One value pin (analog) or sixteen numbered ones (digital), then the flag pin.
void BuildLinkPins(TIOPort& port, int kind, const std::string& name, const std::string& shortName,
                   const char* flagName, const char* flagShort, bool input) {
  // The flag pin must be added last: the steps reach it as Pins.back() and the value pin as
  // Pins[0].
  port.ClearPins();
  if (kind == 1) {
    port.AddNumberedPins(name + " ", shortName, 0, 16, 0, 5.0L, false);
  } else {
    port.AddPin(name, shortName, 0, 5.0L, false);
  }
  port.AddPin(flagName, flagShort, 0, 5.0L, false);
  port.SetIsInput(input);
}

}  // namespace

TTCPOutPort::TTCPOutPort() {
  Name = "Tranmit";
  BuildPins(0);
}

void TTCPOutPort::BuildPins(int kind) { BuildLinkPins(*this, kind, "Transmit", "TX", "Transmit Enable", "EN", false); }

TTCPInPort::TTCPInPort() {
  Name = "Receive";
  BuildPins(0);
}

void TTCPInPort::BuildPins(int kind) { BuildLinkPins(*this, kind, "Receive", "RX", "Connected", "CN", true); }

// ---- TTCP ----

TTCP::TTCP() {
  Name = "Korvix TCP";
  // Out() and In() expect transmit at index 0 and receive at index 1.
  Ports.push_back(std::make_unique<TTCPOutPort>());
  Ports.push_back(std::make_unique<TTCPInPort>());
  RebuildPinList();
  BaseAddress = 3389;
  UpdatePorts();
  HelpContext = 35990;
}

TTCPOutPort* TTCP::Out() const { return dynamic_cast<TTCPOutPort*>(Port(0)); }
TTCPInPort* TTCP::In() const { return dynamic_cast<TTCPInPort*>(Port(1)); }

void TTCP::SetSignalKind(int kind) {
  // Rebuilding discards the existing pins, so an unchanged kind leaves them alone.
  if (kind == SignalKind) return;
  SignalKind = static_cast<std::uint8_t>(kind);
  In()->BuildPins(kind);
  Out()->BuildPins(kind);
  RebuildPinList();
}

double TTCP::CurrentValue() const {
  const TTCPOutPort& out = *Out();
  if (SignalKind == 1) return DigitalWordValue(out.GetPortWord());
  return static_cast<double>(out.Pins[0]->GetValue());
}

void TTCP::ShowReceived(double value) {
  TTCPInPort& in = *In();
  if (SignalKind == 1)
    in.SetPortWord(WordOfValue(value));
  else
    in.Pins[0]->SetValue(value);
}

// Makes an unchanged value look changed, so that it is sent after a new connection: 3.0 becomes
// -2.0, 1.0 becomes 6.0.
void TTCP::MoveLastSent() {
  TTCPOutPort& out = *Out();
  out.LastSent += out.LastSent >= 2.5 ? -5.0 : 5.0;
}

// Steps that arrive while Delay() runs return at once because of the flag, so no second send
// starts inside the first.
void TTCP::GuardedPause() {
  TcpSendGuard = true;
  Delay(0.1);
  TcpSendGuard = false;
}

void TTCP::ConnectClient() {
  TClients* pool = netlinks::Clients();
  if (!pool) return;
  client_ = &pool->GetClient(TcpPort, Host);
  if (client_->Connection.Connected()) return;
  try {
    client_->Connection.Connect(2000);
    // Reached only when Connect() did not throw; the reader has nothing to read before that.
    client_->Reader->Resume();
  } catch (const ENetError&) {
    // Unconnected until the next second 0, 20 or 40.
  }
}

void TTCP::SimStart() {
  server_ = nullptr;
  client_ = nullptr;
  // Matches no real second, so no earlier attempt is remembered from the previous run.
  lastAttemptSecond_ = -1;
  if (Mode == 1) {
    if (TServers* pool = netlinks::Servers()) server_ = &pool->GetServer(TcpPort);
  } else {
    // Set before connecting, so the first step with a connection sends the value and also asks the
    // other side for its own.
    MoveLastSent();
    RequestFlag = true;
    ConnectClient();
  }
  TIOInterface::SimStart();
}

void TTCP::SimStop() {
  TIOInterface::SimStop();
  if (Mode != 1 && client_) {
    // The reader goes before the connection is closed, so it does not read from it meanwhile. A
    // server is left running in its pool, since other objects may use the same port.
    if (TClients* pool = netlinks::Clients()) pool->StopReader(*client_);
    if (client_->Connection.Connected()) client_->Connection.Disconnect();
  }
  client_ = nullptr;
  server_ = nullptr;
}

void TTCP::MachEsJetzt() {
  if (!Running) return;
  if (Mode == 1)
    ServerStep();
  else
    ClientStep();
}

void TTCP::ServerStep() {
  if (TcpSendGuard || InDelay || !server_) return;
  TTCPOutPort& out = *Out();
  TTCPInPort& in = *In();
  // Receiving does not depend on "Transmit Enable", which is tested only afterwards.
  ShowReceived(server_->Slots.Get(Channel));
  in.Pins.back()->SetLogic(server_->Listener.ConnectedPeers() > 0);
  if (!out.Pins.back()->GetLogic()) return;
  const double value = CurrentValue();
  // A request is answered even with an unchanged value; changes of other
  // channels go out whatever is requested.
  const bool requested = server_->Requests.Take(Channel);
  // One packet serves both a request and a change. While transmission is disabled, requests are
  // not taken and wait.
  const bool send = requested || value != out.LastSent;
  out.LastSent = value;
  if (!send) return;
  server_->Send({value, ValuePacket::KindValue, Channel});
  GuardedPause();
}

// Sends when connected and enabled, shows what was received, and otherwise tries to reconnect.
// Members are tested again after the pause, because the simulation may have stopped in the
// meantime.
void TTCP::ClientStep() {
  if (TcpSendGuard || InDelay || !client_ || !client_->Reader) return;
  TTCPOutPort& out = *Out();
  TTCPInPort& in = *In();
  TNetConnection& connection = client_->Connection;
  if (connection.Connected()) {
    if (out.Pins.back()->GetLogic()) {
      const double value = CurrentValue();
      if (value != out.LastSent || RequestFlag) {
        bool sent = true;
        try {
          connection.Send(PacketBytes({value, ValuePacket::KindValue, Channel}));
        } catch (const ENetError&) {
          sent = false;
        }
        GuardedPause();
        // The request follows only if the value went out and the simulation still runs.
        if (sent && RequestFlag && Running) {
          try {
            connection.Send(PacketBytes({0.0, ValuePacket::KindRequest, Channel}));
          } catch (const ENetError&) {
            // The request is made again after the reconnect.
          }
          Clock().Sleep(100);
          RequestFlag = false;
        }
      }
      // Stored even after a failed send; the reconnect moves LastSent and sets RequestFlag, so the
      // value is sent again.
      out.LastSent = value;
    }
    // SimStop() during the pause would have cleared client_, so it is tested once more.
    if (client_ && client_->Reader) ShowReceived(client_->Reader->Slots.Get(Channel));
  } else if (ReconnectDue(lastAttemptSecond_, 20)) {
    MoveLastSent();
    RequestFlag = true;
    ConnectClient();
  }
  in.Pins.back()->SetLogic(client_ && client_->Connection.Connected());
}

// readFromStream() depends on this order.
void TTCP::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteInteger(Mode);
  w.WriteString(Host);
  w.WriteInteger(TcpPort);
  w.WriteInteger(Channel);
  w.WriteInteger(SignalKind);
}

void TTCP::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  Mode = static_cast<std::uint8_t>(r.ReadInteger());
  Host = r.ReadString();
  TcpPort = static_cast<std::uint16_t>(r.ReadInteger());
  Channel = static_cast<std::uint8_t>(r.ReadInteger());
  // Anything but 1 becomes 0, as the kind is used as an index into kPinsPerKind.
  SignalKind = r.ReadInteger() == 1 ? 1 : 0;
  // The stored pins stay unless their count does not fit the signal kind.
  const int pins = kPinsPerKind[SignalKind];
  if (Out()->PinCount() != pins) Out()->BuildPins(SignalKind);
  if (In()->PinCount() != pins) In()->BuildPins(SignalKind);
  RebuildPinList();
}

void TTCP::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  // Rows of an earlier dialog must not be used again; they also stay null where mode and signal
  // cannot be edited.
  typRow_ = signalRow_ = nullptr;
  hostRow_ = nullptr;
  if (!KonfigDlg) return;
  const std::vector<std::string> kinds{Translate("Analog"), Translate("Digital")};
  IPropertySink& sheet = KonfigDlg->Rows();
  const bool editing = !InRuntimeMode && !InSimulation;
  modeCopy_ = Mode;
  channelCopy_ = Channel;
  kindCopy_ = SignalKind;
  portText_ = std::to_string(TcpPort);
  if (editing) typRow_ = AddModeRow(sheet, modeCopy_, [this] { OptionChanged(); });
  sheet.AddEdit("Port [TCP]", portText_, 6, 60);
  hostRow_ = sheet.AddEdit("Host", Host, 0, 120);
  sheet.AddCaption(Translate("Übertragung"));
  sheet.AddSpin(Translate("Kanal"), channelCopy_, 0, 255, 60);
  if (editing) {
    signalRow_ = sheet.AddCombo(Translate("Signal"), kindCopy_, kinds, 120);
    signalRow_->OnChange = [this] { OptionChanged(); };
  }
  // Called once by hand, so the host row starts enabled or disabled to suit the mode.
  OptionChanged();
}

// Applies mode and signal kind at once instead of waiting for setKonfigData(), so the pin panel
// shows the new pins. It is set again because a change of kind replaces them.
void TTCP::OptionChanged() {
  if (!KonfigDlg) return;
  if (!InRuntimeMode && !InSimulation) {
    if (typRow_) Mode = typRow_->ItemIndex() == 1 ? 1 : 0;
    if (signalRow_) SetSignalKind(signalRow_->ItemIndex() == 1 ? 1 : 0);
  }
  EnableRow(hostRow_, Mode != 1);
  SetPinPanelPorts(Ports);
}

void TTCP::setKonfigData() {
  TIOInterface::setKonfigData();
  const bool editing = !InRuntimeMode && !InSimulation;
  if (editing) Mode = static_cast<std::uint8_t>(modeCopy_ == 1 ? 1 : 0);
  Channel = static_cast<std::uint8_t>(std::clamp(channelCopy_, 0, 255));
  // If the port text is not accepted, mode and channel have already been taken over, but the steps
  // below are skipped.
  if (!PortFromText(portText_, TcpPort)) return;
  if (editing) SetSignalKind(kindCopy_ == 1 ? 1 : 0);
  UpdatePorts();
}
