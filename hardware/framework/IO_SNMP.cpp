/*
 * Polls network boards over SNMP and turns edges on control pins into SetRequests. MachEsJetzt()
 * drives the cycle: it either finds a request due, lets BuildRequest() fill Query and sends it, or
 * polls for the reply and passes the outcome to OnReply() or OnNoReply(). Awaiting marks the one
 * request in flight. A board's layout comes from a static TTeracomBoardSpec, whose indices tie
 * control pins to pending bits and read pins to ReadOIDs. SimStart() must run before the first
 * step, because it opens the session.
 */
#include "hardware/framework/IO_SNMP.h"

#include <algorithm>

#include "core/Format.h"
#include "core/PropertySink.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/ObjectStream.h"

namespace {

std::string Dotted(const std::vector<std::uint32_t>& ids) {
  std::string s;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) s += '.';
    s += std::to_string(ids[i]);
  }
  return s;
}

// The Bit of an action is the index of its pin in the control list: "Pulse REL2" is entry 2, so
// its action has bit 2. The first four read pins are logic levels, the last three are values taken
// undivided.
const TTeracomBoardSpec& Tcw100Spec() {
  static const TTeracomBoardSpec spec{
      "Teracom TCW120", "TCW120", "TCW2B-",
      {{"REL1", "RL1", ".3.1.1.0"}, {"REL2", "RL2", ".3.1.2.0"}},
      {{"REL1", "RL1", ".3.1.1.0"}, {"REL2", "RL2", ".3.1.2.0"}, {"DIN1", "DI1", ".3.3.1.0"},
       {"DIN2", "DI2", ".3.3.2.0"}, {"AIN1", "A1", ".3.2.1.0"}, {"AIN2", "A2", ".3.2.3.0"},
       {"TEMP [°C]", "T", ".3.4.0"}},
      {{"Set REL", "|SET"}, {"Pulse REL1", "|PR1"}, {"Pulse REL2", "|PR2"}},
      {{0, 0, ".3.1.1.0"}, {0, 1, ".3.1.2.0"}, {1, -1, ".3.1.3.0"}, {2, -1, ".3.1.4.0"}},
      4, 1, false};
  return spec;
}

const TTeracomBoardSpec& Tcw110Spec() {
  static const TTeracomBoardSpec spec{
      "Teracom TCW110", "TCW110", "TCW110-",
      {{"REL1", "RL1", ".3.1.1.0"}},
      {{"REL", "RL", ".3.1.1.0"}, {"DIN", "DI", ".3.3.1.0"}, {"AIN", "AI", ".3.2.1.0"}, {"TEMP [°C]", "T", ".3.4.0"}},
      {{"Set REL", "|SET"}, {"Pulse REL", "|PR1"}},
      {{0, 0, ".3.1.1.0"}, {1, -1, ".3.1.3.0"}},
      2, 1, false};
  return spec;
}

const TTeracomBoardSpec& Tcw180Spec() {
  static const TTeracomBoardSpec spec = [] {
    // The names and OIDs live as long as the table: kept in static storage.
    static std::vector<std::string> texts;
    // The specs keep bare c_str() pointers, and a growing vector would move short strings and
    // leave those pointers dangling. 24 texts from the first loop and 8 from the second stay
    // within the 64 reserved; raise the number before adding more.
    texts.reserve(64);
    const auto keep = [](std::string s) {
      texts.push_back(std::move(s));
      return texts.back().c_str();
    };
    TTeracomBoardSpec s{"Teracom TCW180", "TCW180", "TCW180-", {}, {}, {}, {}, 9, 1, true};
    // Each relay takes two control pins, so n = 3 gives "Set REL3" bit 4 with OID .3.4.0 and
    // "Pulse REL3" bit 5 with OID .3.12.0 from the second loop. The bits depend on the control
    // pins being appended in exactly this order.
    for (int n = 1; n <= 8; ++n) {
      const char* oid = keep(".3." + std::to_string(n + 1) + ".0");
      s.Write.push_back({keep("REL" + std::to_string(n)), keep("RL" + std::to_string(n)), oid});
      s.Read.push_back(s.Write.back());
      s.Control.emplace_back("Set REL" + std::to_string(n), "|SR" + std::to_string(n));
      s.Control.emplace_back("Pulse REL" + std::to_string(n), "|PR" + std::to_string(n));
      s.Actions.push_back({2 * (n - 1), n - 1, oid});
    }
    s.Read.push_back({"DIN", "DI", ".3.1.0"});
    for (int n = 1; n <= 8; ++n) s.Actions.push_back({2 * (n - 1) + 1, -1, keep(".3." + std::to_string(n + 9) + ".0")});
    // These three follow the sixteen relay pins, hence bits 16 to 18 below.
    s.Control.emplace_back("ALL ON", "A1");
    s.Control.emplace_back("ALL OFF", "A0");
    s.Control.emplace_back("ALL PULSE", "AP");
    s.Actions.push_back({16, -1, ".3.18.0"});
    s.Actions.push_back({17, -1, ".3.19.0"});
    s.Actions.push_back({18, -1, ".3.20.0"});
    return s;
  }();
  return spec;
}

// Set and pulse pins alternate in the control list, so the set actions use bits 0 and 2 and the
// pulses 1 and 3. The divisor 10 applies from read pin 4 on: a received 235 is shown as 23.5.
const TTeracomBoardSpec& Tcw121Spec() {
  static const TTeracomBoardSpec spec{
      "Teracom TCW121", "TCW121", "TCW121-",
      {{"REL1", "RL1", ".3.3.0"}, {"REL2", "RL2", ".3.5.0"}},
      {{"REL1", "RL1", ".3.3.0"}, {"REL2", "RL2", ".3.5.0"}, {"DIN1", "DI1", ".3.1.0"}, {"DIN2", "DI2", ".3.2.0"},
       {"Volt1", "V1", ".3.7.0"}, {"Volt2", "V2", ".3.8.0"}, {"Temp1", "T1", ".3.9.0"}, {"Temp2", "T2", ".3.10.0"},
       {"Humi1", "H1", ".3.11.0"}, {"Humi2", "H2", ".3.12.0"}},
      {{"Set REL1", "|SR1"}, {"Pulse REL1", "|PR1"}, {"Set REL2", "|SR2"}, {"Pulse REL2", "|PR2"}},
      {{0, 0, ".3.3.0"}, {2, 1, ".3.5.0"}, {1, -1, ".3.4.0"}, {3, -1, ".3.6.0"}},
      4, 10, true};
  return spec;
}

}  // namespace

std::string SnmpValueText(const TSnmpVariable& v) {
  switch (v.Type) {
    case snmptype::Integer:
    case snmptype::Counter32:
    case snmptype::Gauge32:
    case snmptype::TimeTicks:
    case snmptype::Counter64:
      return std::to_string(v.Number);
    case snmptype::OctetString:
    case snmptype::Opaque:
      return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(v.Bytes.data()), v.Bytes.size()));
    case snmptype::ObjectId:
      return Dotted(v.Ids);
    case snmptype::IpAddress: {
      // Widened to numbers only to share Dotted() with the OIDs.
      std::vector<std::uint32_t> bytes(v.Bytes.begin(), v.Bytes.end());
      return Dotted(bytes);
    }
    default:
      return {};
  }
}

// ---- TSNMPC ----

TSNMPC::TSNMPC() {
  Name = "SNMP Client";
  BaseAddress = 0;
}

TSNMPC::~TSNMPC() = default;

// Starts from an empty request, so that no variable of the previous one is sent again.
void TSNMPC::BuildRequest() {
  Query = TSnmpRequest{};
}

void TSNMPC::OnReply(const TSnmpReply&) {}
void TSNMPC::OnNoReply() {}

// Both port and address must match the session's peer; without a session nothing does.
bool TSNMPC::FromPeer(const TSnmpReply& reply) const {
  return session_ && reply.SenderPort == SnmpPort && reply.SenderHost == session_->PeerAddress();
}

void TSNMPC::SimStart() {
  Awaiting = false;
  // The first request goes out in the first step.
  RequestNow = true;
  LastRequestTime = Clock().TickCount();
  session_ = SnmpBackend().Open(Host, SnmpPort, kLibraryTimeoutMs);
  TIOInterface::SimStart();
}

// The base class stops first; the session is released once no step should need it.
void TSNMPC::SimStop() {
  TIOInterface::SimStop();
  session_.reset();
}

// One step either sends or looks for a reply, never both, and does not block: waiting is spread
// over many calls.
void TSNMPC::MachEsJetzt() {
  if (!Running) return;
  const std::uint32_t now = Clock().TickCount();
  // After the 32-bit tick count has wrapped, the wait starts over from now.
  if (now < LastRequestTime) LastRequestTime = now;
  // The default delay of 10 gives 1000 ms; the largest, 65535, gives 6553500 ms and still fits.
  const std::uint32_t interval = static_cast<std::uint32_t>(RequestDelay) * 100u;
  if (!Awaiting) {
    // RequestDue() comes last on purpose: it may change the pending actions, so it is asked only
    // when neither the flag nor the interval already calls for a request.
    const bool due = RequestNow || now - LastRequestTime >= interval || RequestDue();
    if (!due) return;
    BuildRequest();
    // The low 16 bits of the tick count: 70000 gives 4464.
    Query.RequestId = static_cast<std::uint16_t>(now % 65536u);
    RequestNow = false;
    // A request that cannot go out is one without reply.
    if (session_) session_->Send(Query);
    Awaiting = true;
    LastRequestTime = now;
    return;
  }
  TSnmpReply reply;
  bool got = false;
  // Replies from anyone but the board are not its answer.
  while (session_ && session_->Poll(reply))
    if (FromPeer(reply)) {
      got = true;
      break;
    }
  if (!got) {
    // Without a session this branch is reached as well, so a board that could not be opened ends
    // in OnNoReply() after 10 s.
    if (now - LastRequestTime < kReplyTimeoutMs) return;
    // The next request is due at once (counted from now, so the tick may not wrap below it).
    Awaiting = false;
    LastRequestTime = now;
    RequestNow = true;
    Answered = false;
    OnNoReply();
    return;
  }
  Awaiting = false;
  // Set before the handlers run, because OnNoReply() uses it to tell an error reply from a
  // time-out.
  Answered = true;
  if (reply.ErrorStatus != 0)
    OnNoReply();
  else
    OnReply(reply);
}

// readFromStream() reads these fields back by position, so both must change together.
void TSNMPC::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteString(Host);
  w.WriteInteger(SnmpPort);
  w.WriteInteger(RequestDelay);
  w.WriteString(ReadCommunity);
  w.WriteString(WriteCommunity);
}

void TSNMPC::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  Host = r.ReadString();
  // Clamped before the cast; otherwise a stored 65537 would wrap to port 1.
  SnmpPort = static_cast<std::uint16_t>(std::clamp(r.ReadInteger(), 0, 65535));
  RequestDelay = std::clamp(r.ReadInteger(), 0, 65535);
  ReadCommunity = r.ReadString();
  WriteCommunity = r.ReadString();
}

void TSNMPC::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  // Host and port are edited as copies and taken over in setKonfigData(), while the request delay
  // is handed to the sheet directly.
  hostCopy_ = Host;
  portCopy_ = SnmpPort;
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddCaption("Host");
  sheet.AddEdit("IP", hostCopy_, 0, 120);
  sheet.AddSpin("SNMP Port", portCopy_, 0, 65535, 120);
  sheet.AddSpin("Request Delay [x 100ms]", RequestDelay, 0, 65535, 120);
}

// Needs an earlier getKonfigData(), which fills the copies; without it Host would become empty.
void TSNMPC::setKonfigData() {
  Host = hostCopy_;
  SnmpPort = static_cast<std::uint16_t>(std::clamp(portCopy_, 0, 65535));
  UpdatePorts();
  TIOInterface::setKonfigData();
}

// ---- TTeracomSNMP ----

TTeracomSNMP::TTeracomSNMP() {
  if (TeracomEnterprisePrefixes.empty()) TeracomEnterprisePrefixes = {"1.3.6.1.4.1.17095", "1.3.6.1.4.1.38783"};
  BaseAddress = 1;
  // The board is not known yet, so this leaves both lists empty; SetBoard() fills them.
  BuildOIDLists();
}

// With BaseAddress 1, ".3.1.1.0" becomes "1.3.6.1.4.1.38783.3.1.1.0". An index beyond the list
// yields the bare suffix.
std::string TTeracomSNMP::MapID(const std::string& suffix) const {
  const std::size_t i = static_cast<std::size_t>(EnterpriseIndex());
  return (i < TeracomEnterprisePrefixes.size() ? TeracomEnterprisePrefixes[i] : std::string()) + suffix;
}

// Must be called again whenever BaseAddress changes. ReadOIDs keeps the order of the read pins,
// which OnReply() relies on to get from an OID to its pin.
void TTeracomSNMP::BuildOIDLists() {
  ReadOIDs.clear();
  WriteOIDs.clear();
  if (!spec_) return;
  for (const auto& p : spec_->Write) WriteOIDs.push_back(MapID(p.Oid));
  for (const auto& p : spec_->Read) ReadOIDs.push_back(MapID(p.Oid));
}

// Only the address of the spec is kept, so it must outlive the board; the static tables do.
void TTeracomSNMP::SetBoard(const TTeracomBoardSpec& spec) {
  spec_ = &spec;
  Name = spec.Name;
  Ports.clear();
  for (int i = 0; i < 3; ++i) Ports.push_back(std::make_unique<TIOPort>());
  Ports[0]->Name = "Status (Write)";
  Ports[1]->Name = "Status (Read)";
  Ports[2]->Name = "Control";
  ForcePins();
  RebuildPinList();
  UpdatePorts();
  BuildOIDLists();
}

// The ports as the board has them, whatever a stored record held.
void TTeracomSNMP::ForcePins() {
  if (!spec_) return;
  while (Ports.size() < 3) Ports.push_back(std::make_unique<TIOPort>());
  const auto build = [](TIOPort& port, const std::vector<TTeracomBoardSpec::TPinSpec>& pins, bool input) {
    // Only the count is compared: pins loaded from a record stay when their number fits.
    if (port.PinCount() == static_cast<int>(pins.size())) return;
    port.ClearPins();
    for (const auto& p : pins) port.AddPin(p.Name, p.ShortName, 0, 5.0L, false);
    port.SetIsInput(input);
  };
  build(*Ports[0], spec_->Write, false);
  build(*Ports[1], spec_->Read, true);
  TIOPort& control = *Ports[2];
  if (control.PinCount() != static_cast<int>(spec_->Control.size()) + 1) {
    control.ClearPins();
    for (const auto& [name, shortName] : spec_->Control) control.AddPin(name, shortName, 0, 5.0L, false);
    control.AddPin("Busy", "BSY", 0, 5.0L, false);
    control.SetIsInput(false);
  }
  control.Pins.back()->Direction = 0;
  // One remembered level for each clock pin, without "Busy". All start low, so a pin that is
  // already high counts as risen and acts only when it falls.
  lastClock_.assign(spec_->Control.size(), false);
}

TPin* TTeracomSNMP::Busy() const {
  TIOPort* c = ControlPort();
  return c && !c->Pins.empty() ? c->Pins.back().get() : nullptr;
}

void TTeracomSNMP::readFromStream(TStream& stream, TReader& reader) {
  TSNMPC::readFromStream(stream, reader);
  // Reduces whatever was loaded to 0 or 1 before the OID lists are built from it.
  BaseAddress = EnterpriseIndex();
  ForcePins();
  RebuildPinList();
  BuildOIDLists();
}

void TTeracomSNMP::SimStart() {
  sentActions_ = 0;
  sentSet_ = false;
  TSNMPC::SimStart();
}

void TTeracomSNMP::BuildRequest() {
  TSNMPC::BuildRequest();
  if (TPin* busy = Busy()) busy->SetLogic(true);
  sentSet_ = PendingActions != 0 && spec_;
  // Remembers exactly which bits go out, so that the answer clears these and no others.
  sentActions_ = PendingActions;
  if (sentSet_) {
    Query.Set = true;
    Query.Community = WriteCommunity;
    TIOPort* write = WritePort();
    // Several actions can share one SetRequest: on the TCW121, pending bits 0 and 2 (value 5) send
    // the levels of both relays. Entries without a relay, such as pulses, send 1.
    for (const auto& a : spec_->Actions) {
      if (!(PendingActions & (1 << a.Bit))) continue;
      int value = 1;
      if (a.Relay >= 0)
        value = write && a.Relay < write->PinCount() && write->Pins[static_cast<std::size_t>(a.Relay)]->GetLogic() ? 1 : 0;
      Query.Variables.emplace_back(MapID(a.Oid), value);
    }
  } else {
    Query.Set = false;
    Query.Community = ReadCommunity;
    // A GetRequest only names the OIDs; the 0 carries no meaning.
    for (const std::string& oid : ReadOIDs) Query.Variables.emplace_back(oid, 0);
  }
}

bool TTeracomSNMP::RequestDue() {
  if (PendingActions != 0) {
    PendingActions = 0;
    return true;
  }
  TIOPort* control = ControlPort();
  if (!control || control->Pins.empty() || !spec_) return false;
  bool added = false;
  // Leaves out the last pin, "Busy", which is an output of this driver and no clock.
  const std::size_t clocks = std::min(lastClock_.size(), control->Pins.size() - 1);
  for (std::size_t i = 0; i < clocks; ++i) {
    const bool level = control->Pins[i]->GetLogic();
    if (level == lastClock_[i]) continue;
    // Stored on both edges, but only the falling one sets a bit: when pin 3 goes low, bit 3 (value
    // 8) becomes pending.
    lastClock_[i] = level;
    if (!level) {
      PendingActions |= 1 << i;
      added = true;
    }
  }
  return added;
}

void TTeracomSNMP::OnReply(const TSnmpReply& reply) {
  if (TPin* busy = Busy()) busy->SetLogic(false);
  // The SetRequest was carried out: its bits are done, the new state is read at once.
  if (sentSet_) {
    PendingActions &= ~sentActions_;
    RequestNow = true;
  }
  sentSet_ = false;
  TIOPort* read = ReadPort();
  if (!read || !spec_) return;
  for (const TSnmpVariable& v : reply.Variables) {
    // Matched by OID, not by position, so the order of the reply does not matter and unknown
    // variables are skipped.
    const auto it = std::find(ReadOIDs.begin(), ReadOIDs.end(), v.Oid);
    if (it == ReadOIDs.end()) continue;
    const auto k = static_cast<std::size_t>(it - ReadOIDs.begin());
    if (k >= read->Pins.size()) continue;
    TPin& pin = *read->Pins[k];
    pin.Text = SnmpValueText(v);
    const Extended number = StrToValue(pin.Text);
    if (static_cast<int>(k) < spec_->LogicReads)
      pin.SetLogic(number != 0);
    else
      pin.SetValue(number / spec_->Divisor);
  }
}

void TTeracomSNMP::OnNoReply() {
  // The boards without this flag keep "Busy" high until a proper reply arrives.
  if (spec_ && spec_->BusyLowOnNoReply)
    if (TPin* busy = Busy()) busy->SetLogic(false);
  if (TIOPort* read = ReadPort())
    for (auto& p : read->Pins) {
      p->Text = "no reply";
      p->SetValue(0);
    }
  // An error reply answers a SetRequest too; after a time-out its bits go out again.
  if (sentSet_ && Answered) {
    PendingActions &= ~sentActions_;
    RequestNow = true;
  }
  sentSet_ = false;
  // Switches to the other enterprise prefix, so successive failures alternate between the two
  // until the board answers. The lists hold full OIDs and have to be rebuilt.
  BaseAddress = EnterpriseIndex() == 0 ? 1 : 0;
  UpdatePorts();
  BuildOIDLists();
}

void TTeracomSNMP::getKonfigData() {
  TSNMPC::getKonfigData();
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddCaption("SNMP");
  sheet.AddEdit("Read Community", ReadCommunity, 0, 120);
  sheet.AddEdit("Write Community", WriteCommunity, 0, 120);
}

// The base constructor has run without a spec; SetBoard() then creates ports, pins and OID lists.
TCW100::TCW100() { SetBoard(Tcw100Spec()); }
TCW110::TCW110() { SetBoard(Tcw110Spec()); }
TCW180::TCW180() { SetBoard(Tcw180Spec()); }
TCW121::TCW121() { SetBoard(Tcw121Spec()); }
