/*
 * Polls a network I/O board by text lines and maps the answers to simulator pins. The driver's
 * step waits for a live client connection and for its share of the request delay, lends that
 * connection to the port whose turn it is and lets the port exchange its commands. Each command is
 * followed by reading its answer before the next goes out, so a step blocks while the board
 * replies. Network errors in the digital groups end there, while those of the analog group reach
 * the driver, which disconnects.
 */
#include "hardware/framework/IO_NetAVR.h"

#include <algorithm>
#include <utility>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/Clock.h"
#include "platform/ObjectStream.h"

namespace {

constexpr std::size_t kMaxAnswer = 256;

}  // namespace

TNetAVRPort::TNetAVRPort(std::string name, int count, std::string stem, std::string shortStem, bool input)
    : count_(count), stem_(std::move(stem)), shortStem_(std::move(shortStem)), input_(input) {
  Name = std::move(name);
  BuildPins();
}

void TNetAVRPort::BuildPins() {
  ClearPins();
  AddNumberedPins(stem_, shortStem_, 0, count_, 0, 5.0L, false);
  SetIsInput(input_);
}

std::string TNetAVRPort::ReadAnswer() {
  std::string line = Connection->ReadLn('\n', kMaxAnswer, Connection->ReadTimeout());
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The second check catches a connection that closed during the write. An empty answer line is
// still an answer, so callers must test the content as well as the optional.
std::optional<std::string> TNetAVRPort::Ask(const std::string& command) {
  if (Connected()) Connection->WriteLn(command);
  if (!Connected()) return std::nullopt;
  return ReadAnswer();
}

// ---- analog inputs ----

TNetAVRAINPort::TNetAVRAINPort()
    : TNetAVRPort(Translate("Analog") + " IN", 4, Translate("Analog") + " In ", "AI", true) {}

// The board's converter answers the first conversion after a pause with a
// stale value, so that one is asked for and thrown away. Errors here are the
// driver's: they close the connection.
void TNetAVRAINPort::MachEsJetzt() {
  if (!Connected()) return;
  Ask("GETADC 1");
  for (int n = 1; n <= 4 && n <= PinCount(); ++n) {
    // A missing or non-numeric answer leaves the pin at its last voltage. Otherwise the 10-bit
    // code is scaled to volts: with Vref 5000 mV, code 1023 gives 5 V and 512 about 2.502 V.
    const std::optional<std::string> answer = Ask("GETADC " + std::to_string(n));
    std::int64_t code = 0;
    if (answer && ParseWholeNumber(*answer, code))
      Pins[static_cast<std::size_t>(n - 1)]->SetValue(static_cast<Extended>(code) * Vref / 1000.0L / 1023.0L);
  }
}

void TNetAVRAINPort::writeToStream(TStream& stream, TWriter& w) {
  TNetAVRPort::writeToStream(stream, w);
  w.WriteInteger(Vref);
}

void TNetAVRAINPort::readFromStream(TStream& stream, TReader& r) {
  TNetAVRPort::readFromStream(stream, r);
  // Read after the base part, in the order writeToStream wrote it; the clamp keeps a stored value
  // within the dialog's range.
  Vref = std::clamp(r.ReadInteger(), 0, 6000);
}

// ---- digital outputs ----

TNetAVRDOUTPort::TNetAVRDOUTPort() : TNetAVRPort("Digital OUT", 8, "Digital Out ", "DO", false) {}

// A level counts as sent only once its line went out, so a change lost with
// the connection is sent after the reconnect.
void TNetAVRDOUTPort::MachEsJetzt() {
  try {
    for (std::size_t i = 0; i < LastLevel.size() && i < Pins.size(); ++i) {
      const bool level = Pins[i]->GetLogic();
      if (level == LastLevel[i] || !Connected()) continue;
      Connection->WriteLn("SETPORT " + std::to_string(i + 1) + "." + (level ? "1" : "0"));
      LastLevel[i] = level;
      // The answer's text is ignored, but it must be taken off the connection, or the next command
      // would read it as its own.
      if (Connected()) ReadAnswer();
    }
  } catch (const ENetError&) {
    // The rest waits for the next output phase.
  }
}

// ---- digital inputs ----

TNetAVRDINPort::TNetAVRDINPort() : TNetAVRPort("Digital IN", 4, "Digital In ", "DI", true) {}

void TNetAVRDINPort::MachEsJetzt() {
  try {
    for (int n = 1; n <= 4 && n <= PinCount(); ++n) {
      const std::optional<std::string> answer = Ask("GETPORT " + std::to_string(n));
      if (answer && !answer->empty() && ((*answer)[0] == '0' || (*answer)[0] == '1'))
        Pins[static_cast<std::size_t>(n - 1)]->SetLogic((*answer)[0] == '1');
    }
  } catch (const ENetError&) {
    // Missing or overlong answers leave the inputs as they were.
  }
}

// ---- the board ----

TNetAVRTCP::TNetAVRTCP() {
  Name = "AVR-NET-IO";
  // Nothing leaves the machine until the user enters the board's address.
  Options.Host = "127.0.0.1";
  Options.Port = 50290;
  Options.FramingMode = 0;
  FreePorts();
  // The order of the types fixes the port indexes 0, 1 and 2 that Analog(), Outputs(), Inputs()
  // and Phase rely on.
  AdoptPorts<TNetAVRAINPort, TNetAVRDOUTPort, TNetAVRDINPort>();
  HelpContext = 35500;
}

void TNetAVRTCP::ForcePins() {
  if (TNetAVRAINPort* p = Analog(); p && p->PinCount() != 4) p->BuildPins();
  if (TNetAVRDOUTPort* p = Outputs(); p && p->PinCount() != 8) p->BuildPins();
  if (TNetAVRDINPort* p = Inputs(); p && p->PinCount() != 4) p->BuildPins();
}

// The board is a client only, whatever a record says.
void TNetAVRTCP::SimStart() {
  Options.Mode = 0;
  Options.FramingMode = 0;
  Phase = 0;
  LastPhaseTime = Clock().TickCount();
  TPureTCP::SimStart();
}

void TNetAVRTCP::MachEsJetzt() {
  if (!Running) return;
  TPureClient* client = Client();
  if (!client || !client->Connection.Connected()) {
    RetryClient(3000, true);
    return;
  }
  const std::uint32_t now = Clock().TickCount();
  // When the tick counter has wrapped to a smaller value, the wait starts again from now.
  if (now < LastPhaseTime) LastPhaseTime = now;
  // RequestDelay covers a full round, so each group waits a third: 300 ms gives 100 ms per step,
  // and values below 3 give no wait.
  if (now - LastPhaseTime < static_cast<std::uint32_t>(std::max(0, RequestDelay) / 3)) return;
  LastPhaseTime = now;
  TNetAVRPort* port = dynamic_cast<TNetAVRPort*>(Port(Phase));
  if (!port) return;
  // Set before every step, since the client may have changed since this port's last turn.
  port->Connection = &client->Connection;
  try {
    port->MachEsJetzt();
    // Reached only when no network error came out of the port, so after a disconnect the same
    // group is served again.
    Phase = (Phase + 1) % 3;
  } catch (const ENetError&) {
    client->Connection.Disconnect();
  }
}

void TNetAVRTCP::writeToStream(TStream& stream, TWriter& w) {
  TPureTCP::writeToStream(stream, w);
  w.WriteInteger(RequestDelay);
}

void TNetAVRTCP::readFromStream(TStream& stream, TReader& r) {
  TPureTCP::readFromStream(stream, r);
  RequestDelay = std::clamp(r.ReadInteger(), 0, 1000);
}

void TNetAVRTCP::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  TypRow = SyncRow = nullptr;
  HostRow = DelimiterRow = FixedRow = nullptr;
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  // The sheet is built here without TPureTCP's own, yet setKonfigData still runs through TPureTCP,
  // so the inherited working copies are filled from the current options.
  ModeCopy = Options.Mode;
  FramingCopy = Options.FramingMode;
  PortText = std::to_string(Options.Port);
  sheet.AddCaption("TCP");
  sheet.AddEdit("Host [IP]", Options.Host, 0, 120);
  sheet.AddEdit("Port [TCP]", PortText, 6, 60);
  sheet.AddCaption(Translate("Optionen"));
  sheet.AddSpin("Request Delay [ms]", RequestDelay, 0, 1000, 60);
  if (TNetAVRAINPort* analog = Analog()) sheet.AddSpin("Vref [mV]", analog->Vref, 0, 6000, 60);
}

void TNetAVRTCP::setKonfigData() {
  TPureTCP::setKonfigData();
  RebuildPinList();
}
