/*
 * Runs raw TCP devices in the simulation and holds parsing, reconnect and dialog helpers. SimStart
 * turns the prefix, suffix and delimiter settings into bytes and takes a server or client from a
 * pool; each step then compares the clock pins with their remembered levels and acts on falling
 * edges. In server mode, peer threads read the bytes and hand one frame at a time to the main
 * thread through the armed flag, the delivery count and the shared text. In client mode the step
 * itself reads what has arrived. The pools own servers and clients, so devices only borrow
 * pointers between SimStart and SimStop.
 */
#include "hardware/framework/IO_PureTCP.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/framework/IO_NetRegistries.h"
#include "hardware/framework/IO_TCP.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"
#include "platform/StringList.h"

namespace {

constexpr std::size_t kMaxSpecBytes = 255;
constexpr TColor kGreyCaption = 0x808080;

std::string SpecBytes(const std::string& spec) {
  std::vector<std::uint8_t> bytes = ParseByteSequence(spec);
  if (bytes.size() > kMaxSpecBytes) bytes.resize(kMaxSpecBytes);
  return std::string(bytes.begin(), bytes.end());
}

// Starts from an empty pin list, so BuildPins can run again on a port that already has pins, as
// ForcePins does after loading.
void AddPins(TIOPort& port, std::initializer_list<std::pair<const char*, const char*>> pins, bool input) {
  port.ClearPins();
  for (const auto& [name, shortName] : pins) port.AddPin(name, shortName, 0, 5.0L, false);
  port.SetIsInput(input);
}

}  // namespace

// ---- shared helpers of the network drivers ----

bool ParseWholeNumber(const std::string& text, std::int64_t& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i >= text.size()) return false;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    int digit = -1;
    if (std::isdigit(c)) digit = c - '0';
    else if (hex && std::isxdigit(c)) digit = LowerChar(static_cast<char>(c)) - 'a' + 10;
    if (digit < 0) return false;
    v = v * (hex ? 16 : 10) + digit;
    // Checking after every digit keeps v far from 64-bit overflow however long the text is. The
    // decimal limit is one above INT_MAX so that "-2147483648" gets through; the same digits
    // without the minus fail the range test at the end.
    if (v > (hex ? 0xFFFFFFFFLL : static_cast<std::int64_t>(INT_MAX) + 1)) return false;
  }
  // Hexadecimal is read as a 32-bit pattern: "$FFFFFFFF" gives 4294967295, which becomes -1.
  if (hex) v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  value = negative ? -v : v;
  return value >= INT_MIN && value <= INT_MAX;
}

bool PortFromText(const std::string& text, std::uint16_t& port) {
  std::int64_t v = 0;
  if (!ParseWholeNumber(text, v)) {
    MessageDlg("'" + text + "' is not a valid integer value", mtError, {mbOK});
    return false;
  }
  // Numbers outside the port range wrap instead of failing: 70000 becomes 4464 and -1 becomes
  // 65535. After a parse error port keeps its old value.
  port = static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFFu);
  return true;
}

bool ReconnectDue(int& lastSecond, int every) {
  const int second = Clock().LocalNow().Second;
  // A lastSecond of -1 equals no clock second, so after SimStart the first multiple counts.
  if (second % every != 0 || second == lastSecond) return false;
  lastSecond = second;
  return true;
}

TPropRow* AddModeRow(IPropertySink& sheet, int& mode, std::function<void()> onChange) {
  // The index in this list is the stored mode, 0 for client and 1 for server, so the order must
  // stay.
  static const std::vector<std::string> modes{"Client", "Server"};
  TPropRow* row = sheet.AddCombo(Translate("Typ"), mode, modes, 120);
  row->OnChange = std::move(onChange);
  return row;
}

void SwitchListener(TNetServer& listener, bool on) {
  try {
    listener.SetActive(on);
  } catch (const ENetError& e) {
    // A port another program holds: the user hears of it, the circuit runs on without peers.
    MessageDlg("TCP port " + std::to_string(listener.DefaultPort()) + ": " + e.what(), mtError, {mbOK});
  }
}

void EnableRow(TPropRow* row, bool on) {
  if (!row) return;
  row->SetEnabled(on);
  row->SetCaptionColor(on ? clr::Black : kGreyCaption);
}

// ---- TPureServer ----

TPureServer::TPureServer(std::uint16_t port) : Listener(port) {
  // Each peer runs PeerExecute, so everything that method shares with the main thread goes through
  // the mutex or the atomics.
  Listener.OnPeer = [this](TNetPeer& peer) { PeerExecute(peer); };
  Listener.OnStopping = [this] {
    // Taking the mutex before the wake-up ensures that no peer is between testing its wait
    // condition and falling asleep; such a peer would miss the notification and sleep on.
    const std::lock_guard<std::mutex> lock(mutex_);
    wake_.notify_all();
  };
}

// The peer threads use the members below the listener: they end first.
TPureServer::~TPureServer() { Listener.SetActive(false); }

void TPureServer::SetFraming(const TFraming& framing) {
  const std::lock_guard<std::mutex> lock(mutex_);
  framing_ = framing;
}

void TPureServer::Arm() {
  {
    // The flag is atomic, yet it is set under the mutex for the waiting peers: one that has just
    // found it clear must be asleep before the notification goes out.
    const std::lock_guard<std::mutex> lock(mutex_);
    armed_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
}


int TPureServer::SendToAll(std::string_view bytes) {
  bool dropped = false;
  const int sent = Listener.SendToAll(bytes, dropped);
  if (dropped) {
    // A dropped peer waiting for the next arming ends now.
    const std::lock_guard<std::mutex> lock(mutex_);
    wake_.notify_all();
  }
  return sent;
}

// While the server is not armed the peer waits without reading; bytes it has
// read beyond a frame wait in its splitter for the next arming. The frame is
// taken under the lock, so of two peers only one delivers it and the other's
// frame stays.
void TPureServer::PeerExecute(TNetPeer& peer) {
  TFrameSplitter splitter;
  std::string frame;
  std::uint8_t chunk[4096];
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // With a framing mode other than 0 or 1 a peer never leaves this wait to read; only
      // termination or a closed connection ends it.
      wake_.wait(lock, [&] {
        return peer.Terminating() || !peer.Connection.Connected() ||
               (armed_.load(std::memory_order_relaxed) && (framing_.Mode == 0 || framing_.Mode == 1));
      });
      if (peer.Terminating() || !peer.Connection.Connected()) return;
      // The splitter is asked before the socket is read. If one chunk brought two frames, the
      // second is delivered at the next arming without waiting for more bytes.
      if (splitter.Take(framing_, frame)) {
        // The text is written only while armed and the main thread reads it only while not armed,
        // so the two never touch it together. Text and count must both be in place before the flag
        // is cleared.
        receivedText_.swap(frame);
        deliveries_.fetch_add(1, std::memory_order_relaxed);
        // Clearing the flag publishes the text to the main thread.
        armed_.store(false, std::memory_order_release);
        continue;
      }
    }
    // Read outside the lock, since a blocked read would otherwise hold up Arm and the other peers.
    // If another peer delivers meanwhile, these bytes stay in the splitter and the loop goes back
    // to waiting.
    const std::size_t n = peer.Connection.ReadSome(chunk, sizeof chunk, -1);
    splitter.Append(chunk, n);
  }
}

// ---- pools ----

TPureServer* TPureServers::Find(std::uint16_t port) const {
  for (const auto& s : servers_)
    if (s->Listener.DefaultPort() == port) return s.get();
  return nullptr;
}

TPureServer& TPureServers::GetServer(std::uint16_t port) {
  if (TPureServer* s = Find(port)) return *s;
  // Devices keep the address of their server; holding it by unique_ptr keeps that address valid
  // while the vector grows.
  servers_.push_back(std::make_unique<TPureServer>(port));
  return *servers_.back();
}

void TPureServers::SetActive(bool on) {
  for (const auto& s : servers_) SwitchListener(s->Listener, on);
}

// Destroys the servers, and each destructor stops its listener first. No device may still hold a
// pointer from GetServer.
void TPureServers::Clear() { servers_.clear(); }

TPureClient& TPureClients::GetClient(std::uint16_t port, const std::string& host) {
  for (const auto& c : clients_)
    if (c->Connection.Port() == port && c->Connection.Host() == host) return *c;
  clients_.push_back(std::make_unique<TPureClient>(host, port));
  return *clients_.back();
}

void TPureClients::Clear() { clients_.clear(); }

// Compares in whole ticks without division: at 10000000 ticks per second, 9999 ticks are too early
// and 10000 are due. A counter that has gone backwards restarts the interval from now, and a
// frequency of zero or less makes each call due.
bool RawTcpPollStamp::Due(std::int64_t now, std::int64_t frequency) {
  if (now < Last) Last = now;
  if (frequency > 0 && (now - Last) * 1000 < frequency) return false;
  Last = now;
  return true;
}

// ---- ports ----

TPureTCPOutPort::TPureTCPOutPort() {
  Name = "Transmit";
  BuildPins();
}

void TPureTCPOutPort::BuildPins() {
  // The steps address these pins by position: 0 is the text, 1 the send clock, 2 the receive
  // clock.
  AddPins(*this, {{"Transmit Data", "$TX"}, {"Send clock", "|SND"}, {"Receive clock", "|REC"}}, false);
}

TPureTCPInPort::TPureTCPInPort() {
  Name = "Receive";
  BuildPins();
}

void TPureTCPInPort::BuildPins() {
  // Also addressed by position: 0 is the text, 1 connected, 2 busy.
  AddPins(*this, {{"Receive Data", "$RX"}, {"Connected", "CN"}, {"Busy", "BSY"}}, true);
}

// ---- TPureTCP ----

TPureTCP::TPureTCP() {
  Name = "$TCP";
  // The order matters: Out() looks at port 0 and In() at port 1.
  Ports.push_back(std::make_unique<TPureTCPOutPort>());
  Ports.push_back(std::make_unique<TPureTCPInPort>());
  RebuildPinList();
  BaseAddress = 3389;
  UpdatePorts();
  HelpContext = 35990;
}

TPureTCPOutPort* TPureTCP::Out() const { return dynamic_cast<TPureTCPOutPort*>(Port(0)); }
TPureTCPInPort* TPureTCP::In() const { return dynamic_cast<TPureTCPInPort*>(Port(1)); }

TFraming TPureTCP::Framing() const {
  TFraming f;
  f.Mode = Options.FramingMode;
  f.FixedLength = Options.FixedLength;
  // Without a zero byte, find gives npos and the whole delimiter is kept; the bytes 13, 0, 10
  // leave just 13.
  f.Delimiter = delimiterBytes_.substr(0, delimiterBytes_.find('\0'));
  return f;
}

// Only the pin's text is converted to code page 1252; prefix and suffix are already raw bytes from
// SimStart.
std::string TPureTCP::FrameBytes() const {
  std::string bytes = prefixBytes_;
  bytes += Utf8ToCp1252(Out()->Pins[0]->Text);
  bytes += suffixBytes_;
  return bytes;
}

void TPureTCP::ForcePins() {
  if (TPureTCPOutPort* out = Out(); out && out->PinCount() != 3) out->BuildPins();
  if (TPureTCPInPort* in = In(); in && in->PinCount() != 3) in->BuildPins();
}

void TPureTCP::ConnectClient(int timeoutMs, bool setReadTimeout) {
  TPureClients* pool = netlinks::PureClients();
  if (!pool) return;
  client_ = &pool->GetClient(Options.Port, Options.Host);
  // An open connection is shared as it is: it keeps the framing and read timeout of the device
  // that opened it.
  if (client_->Connection.Connected()) return;
  if (setReadTimeout) client_->Connection.SetReadTimeout(std::max(0, Options.TimeOut));
  try {
    client_->Connection.Connect(timeoutMs);
    client_->Framing = Framing();
    // Bytes left from the previous connection must not be joined to the first frame of the new
    // one. Connect throws on failure, so framing and leftovers change only after a success.
    client_->Pending.Clear();
  } catch (const ENetError&) {
    // The device runs unconnected until the next attempt.
  }
}

void TPureTCP::RetryClient(int timeoutMs, bool setReadTimeout) {
  if (ReconnectDue(LastAttemptSecond, 30)) ConnectClient(timeoutMs, setReadTimeout);
}

void TPureTCP::SimStart() {
  prefixBytes_ = SpecBytes(Options.Prefix);
  suffixBytes_ = SpecBytes(Options.Suffix);
  delimiterBytes_ = SpecBytes(Options.Delimiter);
  server_ = nullptr;
  client_ = nullptr;
  clientArmed_ = false;
  // Forgets the last attempt, so a client that fails to connect here may retry at the very next
  // second 0 or 30.
  LastAttemptSecond = -1;
  pollStamp_ = {};
  for (auto* port : {static_cast<TPureTCPPort*>(Out()), static_cast<TPureTCPPort*>(In())})
    if (port) port->LastSendClock = port->LastReceiveClock = false;
  if (Options.Mode == 1) {
    if (TPureServers* pool = netlinks::PureServers()) {
      server_ = &pool->GetServer(Options.Port);
      // The last device started on a port gives the server its framing.
      server_->SetFraming(Framing());
      // Starting from the current count keeps a frame delivered before this start from appearing
      // as new.
      deliveriesSeen_ = server_->Deliveries();
    }
  } else {
    ConnectClient(20000, true);
  }
  TIOInterface::SimStart();
}

void TPureTCP::SimStop() {
  // The connection is shared, so the first client device to stop closes it for the others with the
  // same host and port; they then find it closed and skip this.
  if (Running && Options.Mode != 1 && client_ && client_->Connection.Connected()) client_->Connection.Disconnect();
  server_ = nullptr;
  client_ = nullptr;
  TIOInterface::SimStop();
}

void TPureTCP::MachEsJetzt() {
  if (!Running) return;
  if (Options.Mode == 1)
    ServerStep();
  else
    ClientStep();
}

void TPureTCP::ServerStep() {
  TPureTCPOutPort& out = *Out();
  TPureTCPInPort& in = *In();
  if (!server_) return;
  if (!server_->Armed()) {
    // Each device keeps its own count, so all devices on one server can copy the same frame, each
    // once.
    if (const std::uint64_t n = server_->Deliveries(); n != deliveriesSeen_) {
      deliveriesSeen_ = n;
      in.Pins[0]->Text = Cp1252ToUtf8(server_->ReceivedText());
    }
    in.Pins[2]->SetLogic(false);
  }
  in.Pins[1]->SetLogic(server_->Listener.ConnectedPeers() > 0);
  const bool receiveClock = out.Pins[2]->GetLogic();
  if (receiveClock != out.LastReceiveClock) {
    out.LastReceiveClock = receiveClock;
    if (!receiveClock) {
      // Busy rises after the not-armed test above, so it stays high at least until the next step,
      // even if a waiting frame is delivered at once.
      in.Pins[2]->SetLogic(true);
      server_->Arm();
    }
  }
  IClock& clock = Clock();
  // Only the send clock is limited to one sample per millisecond; reception and the outputs above
  // are handled in every step. LastSendClock stays untouched on a skipped step, so a level that
  // has fallen and stays low is still seen as an edge at the next sample.
  if (!pollStamp_.Due(clock.PerformanceCounter(), clock.PerformanceFrequency())) return;
  const bool sendClock = out.Pins[1]->GetLogic();
  if (sendClock == out.LastSendClock) return;
  out.LastSendClock = sendClock;
  if (!sendClock) server_->SendToAll(FrameBytes());
}

void TPureTCP::ClientStep() {
  TPureTCPOutPort& out = *Out();
  TPureTCPInPort& in = *In();
  // Both clocks are followed even while the connection is closed. An edge in that time is used up,
  // not carried out after a reconnect.
  const bool sendClock = out.Pins[1]->GetLogic();
  const bool sendEdge = sendClock != out.LastSendClock && !sendClock;
  out.LastSendClock = sendClock;
  const bool receiveClock = out.Pins[2]->GetLogic();
  const bool receiveEdge = receiveClock != out.LastReceiveClock && !receiveClock;
  out.LastReceiveClock = receiveClock;

  if (client_ && client_->Connection.Connected()) {
    TNetConnection& connection = client_->Connection;
    try {
      if (sendEdge) connection.Send(FrameBytes());
      if (receiveEdge) {
        in.Pins[2]->SetLogic(true);
        clientArmed_ = true;
      }
      // The next complete frame, from what has arrived: the step never waits for a peer.
      if (clientArmed_) {
        std::uint8_t chunk[4096];
        // Pending belongs to the shared connection but clientArmed_ to the device: of two armed
        // devices, the one stepped first takes the frame. Leftover bytes are tried before anything
        // is read.
        bool got = client_->Pending.Take(client_->Framing, frame_);
        // Stops at the first complete frame; the bytes behind it stay in Pending for the next
        // arming.
        while (!got && connection.InputCount() > 0) {
          client_->Pending.Append(chunk, connection.ReadSome(chunk, sizeof chunk, 0));
          got = client_->Pending.Take(client_->Framing, frame_);
        }
        if (got) {
          in.Pins[0]->Text = Cp1252ToUtf8(frame_);
          in.Pins[2]->SetLogic(false);
          clientArmed_ = false;
        }
      }
    } catch (const ENetError&) {
      // A failed send or read ends this attempt; the connection is closed and retried at 0 and 30.
    }
  } else {
    RetryClient(10000, false);
  }
  // Set last, so that a connect or a disconnect during this step shows on the pin at once.
  in.Pins[1]->SetLogic(client_ && client_->Connection.Connected());
}

void TPureTCP::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  // The record carries no field names: readFromStream must read the same fields in the same order.
  w.WriteInteger(Options.Mode);
  w.WriteString(Options.Host);
  w.WriteInteger(Options.Port);
  w.WriteInteger(Options.FramingMode);
  w.WriteInteger(Options.FixedLength);
  w.WriteString(Options.Delimiter);
  w.WriteString(Options.Prefix);
  w.WriteString(Options.Suffix);
  w.WriteInteger(Options.TimeOut);
}

void TPureTCP::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  Options.Mode = static_cast<std::uint8_t>(r.ReadInteger());
  Options.Host = r.ReadString();
  Options.Port = static_cast<std::uint16_t>(r.ReadInteger());
  Options.FramingMode = static_cast<std::uint8_t>(r.ReadInteger());
  // The same range as the dialog's spin row, so a stored length of 0 becomes 1.
  Options.FixedLength = std::clamp(r.ReadInteger(), 1, 1000);
  Options.Delimiter = r.ReadString();
  Options.Prefix = r.ReadString();
  Options.Suffix = r.ReadString();
  Options.TimeOut = std::max(0, r.ReadInteger());
  // The base class may have loaded another number of pins, while the steps need three on each
  // port. The pin list is rebuilt afterwards to take in the new pins.
  ForcePins();
  RebuildPinList();
}

void TPureTCP::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "ADDRESS", Options.Host);
}

void TPureTCP::ReadSettings(TIniFile& ini, const std::string& section) {
  Options.Host = ini.ReadString(section, "ADDRESS", "0");
}

void TPureTCP::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  // Cleared before the early return, so OptionChanged cannot reach rows of an earlier dialog.
  TypRow = nullptr;
  HostRow = SyncRow = nullptr;
  DelimiterRow = FixedRow = nullptr;
  if (!KonfigDlg) return;
  const std::vector<std::string> framings{Translate("Trennzeichen"), Translate("Fest") + " (n Bytes)"};
  IPropertySink& sheet = KonfigDlg->Rows();
  // The sheet edits copies of mode, framing and port, which setKonfigData takes over; host,
  // delimiter, length, prefix and suffix are bound to Options directly.
  ModeCopy = Options.Mode;
  FramingCopy = Options.FramingMode;
  PortText = std::to_string(Options.Port);
  sheet.AddCaption("TCP");
  if (!InRuntimeMode && !InSimulation) TypRow = AddModeRow(sheet, ModeCopy, [this] { OptionChanged(); });
  HostRow = sheet.AddEdit("Host", Options.Host, 0, 120);
  sheet.AddEdit("Port [TCP]", PortText, 6, 60);
  sheet.AddCaption("RX");
  SyncRow = sheet.AddCombo("Synchronisation", FramingCopy, framings, 120);
  SyncRow->OnChange = [this] { OptionChanged(); };
  DelimiterRow = sheet.AddSyncRow(Translate("Trennzeichen"), Options.Delimiter);
  FixedRow = sheet.AddSpin(Translate("Fest") + " (n Bytes)", Options.FixedLength, 1, 1000, 60);
  sheet.AddCaption("TX");
  sheet.AddFrameRow(Translate("Rahmen"), Options.Prefix, Options.Suffix);
  sheet.AddCaption(Translate("Optionen"));
  // Called once all rows exist, to give them their first enabled state.
  OptionChanged();
}

void TPureTCP::OptionChanged() {
  if (!KonfigDlg) return;
  // No selection, a negative index, counts as client. Without the type row, at runtime or in a
  // simulation, the stored mode decides whether the host can be edited.
  if (TypRow && !InRuntimeMode && !InSimulation) ModeCopy = std::max(0, TypRow->ItemIndex());
  const int framing = SyncRow ? SyncRow->ItemIndex() : FramingCopy;
  EnableRow(HostRow, (TypRow ? ModeCopy : Options.Mode) != 1);
  EnableRow(DelimiterRow, framing == 0);
  EnableRow(FixedRow, framing == 1);
  SetPinPanelPorts(Ports);
}

bool TPureTCP::TakePortText() { return PortFromText(PortText, Options.Port); }

void TPureTCP::setKonfigData() {
  TIOInterface::setKonfigData();
  if (!InRuntimeMode && !InSimulation) Options.Mode = static_cast<std::uint8_t>(ModeCopy);
  // A port text that does not parse ends the takeover here: Port and FramingMode keep their values
  // and UpdatePorts is not called.
  if (!TakePortText()) return;
  Options.FramingMode = static_cast<std::uint8_t>(FramingCopy);
  UpdatePorts();
}
