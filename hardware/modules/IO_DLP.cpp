/*
 * Drives serial devices in small steps. A module object owns its ports and sets the line in
 * SetupComm; the ports do the talking in MachEsJetzt, which returns at once when Open yields
 * nothing. What must last from one step to the next lives in port members, such as the channel in
 * turn, an awaited answer, the levels last sent or a half-received line. The BK 1856D divides its
 * work: one port sends commands, the other gathers text lines and turns them into pin values
 * without knowing which command caused them.
 */
#include "hardware/modules/IO_DLP.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "core/Format.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/framework/IO_Modbus.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/LocaleFree.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/StringList.h"

using namespace serialmod;

namespace {

// Closes the port first, as every line change of these modules does.
void ApplyClosed(TSerialInterface& d, TBaudRate baud, bool dtr) {
  // The qualified call reaches the base set-up directly. The modules' SetupComm overrides call
  // this function, so a virtual call here would recurse without end.
  d.TSerialInterface::SetupComm();
  TCate& c = d.GetComm();
  ApplyLine(c, {baud, TParity::None, TStopBits::_1, dtr});
  c.BisteGDM = false;
}

}  // namespace

void TComIntInterface::writeToStream(TStream& stream, TWriter& w) {
  TSerialInterface::writeToStream(stream, w);
  w.WriteInteger(ComNumber());
}

void TComIntInterface::readFromStream(TStream& stream, TReader& r) {
  TSerialInterface::readFromStream(stream, r);
  SetComPort(r.ReadInteger());
  UpdatePorts();
}

// ---- DLP-IO8 ----

void dlp::ClampChannel(TPin& pin) {
  // Mode1 picks the row of kReadCommands, which has three, so it may not exceed 2. Direction 1
  // survives in digital mode alone: Mode1 7 with Direction 1 becomes Mode1 2 with Direction 0.
  pin.Mode1 = std::min<std::uint8_t>(pin.Mode1, 2);
  pin.Direction = pin.Mode1 == 1 && pin.Direction == 1 ? 1 : 0;
  pin.Extra[kSensorField] = std::clamp(pin.Extra[kSensorField], 0, 2);
  pin.Extra[kUnitField] = std::clamp(pin.Extra[kUnitField], 0, 2);
  pin.Extra[kDisabledField] = pin.Extra[kDisabledField] == 1 ? 1 : 0;
}

TDLP_IO8Port::TDLP_IO8Port() {
  Name = Translate("Kanäle");
  AddNumberedPins(Translate("Kanal") + " ", "CH", 1, 8, 0, 5.0L, true);
  SetIsInput(true);
}

void TDLP_IO8Port::SimStart() {
  TSerialPort::SimStart();
  Awaiting = false;
  Channel = std::clamp(Channel, 0, 7);
  if (TCate* c = Open(*this)) {
    CommQuietly([&] { c->PurgeIn(); });
    Send(*c, {'\\'});
  }
  for (auto& p : Pins) {
    dlp::ClampChannel(*p);
    p->SetFilterLength(p->Mode1 == 2 ? 3 : 0);
  }
}

// Serves one channel per call. An output or a disabled channel is done at once; an input takes at
// least two calls, one to send the request and set Awaiting, a later one to collect the answer.
// Channel stays put meanwhile, because the answer bytes carry no channel number.
void TDLP_IO8Port::MachEsJetzt() {
  TCate* c = Open(*this);
  if (!c) return;
  TPin* pin = PinAt(*this, static_cast<std::size_t>(Channel));
  if (!pin) {
    Next();
    return;
  }
  dlp::ClampChannel(*pin);
  const std::size_t ch = static_cast<std::size_t>(Channel);
  // A channel disabled while its answer is on the way still waits for it; otherwise the bytes
  // could be taken for the next channel's.
  if (pin->Extra[dlp::kDisabledField] == 1 && !Awaiting) {
    pin->SetValue(0);
    Next();
    return;
  }
  if (pin->Direction == 1) {
    const bool high = pin->GetLogic();
    if (high != Sent[ch]) {
      Sent[ch] = high;
      Send(*c, {static_cast<std::uint8_t>(high ? dlp::kHighCommands[ch] : dlp::kLowCommands[ch])});
    }
    Next();
    return;
  }
  if (!Awaiting) {
    DropStale(*c);
    Send(*c, {static_cast<std::uint8_t>(dlp::kReadCommands[pin->Mode1][ch])});
    Awaiting = true;
    Wait.Start();
    return;
  }
  const int need = pin->Mode1 == 1 ? 1 : 2;
  const int waiting = Available(*c);
  if (waiting < need) {
    if (!Wait.Expired()) return;
    // A lost answer: what came of it is dropped and the next channel goes on.
    ReadSome(*c, answer_.data(), std::min(waiting, MaxAnswer));
    Awaiting = false;
    Next();
    return;
  }
  // Takes up to 258 waiting bytes rather than just the needed ones, so a surplus isn't left over
  // for the next channel.
  const int got = ReadSome(*c, answer_.data(), std::min(waiting, MaxAnswer));
  // More than an answer can hold is noise: dropped.
  if (waiting > MaxAnswer) CommQuietly([&] { c->PurgeIn(); });
  if (got >= need) Evaluate(*pin, answer_.data());
  Awaiting = false;
  Next();
}

void TDLP_IO8Port::Evaluate(TPin& pin, const std::uint8_t* a) {
  switch (pin.Mode1) {
    // High byte first. The factor is 5/1023: 0x02 0x00 is 512 and gives about 2.502, while 1023
    // gives 5.
    case 0: pin.SetValue((a[0] * 256 + a[1]) * 0.004887585532746823L); break;
    case 1: pin.SetLogic(a[0] != 0); break;
    default: {
      // Here the low byte comes first, and the 16-bit cast keeps the sign: 0xF8 0xFF is 0xFFF8 or
      // -8, which makes -0.5 with sensor 2 (sixteenths) and -4 with the others (halves).
      const auto raw = static_cast<std::int16_t>(a[0] | a[1] << 8);
      Extended t = raw / (pin.Extra[dlp::kSensorField] == 2 ? 16.0L : 2.0L);
      if (pin.Extra[dlp::kUnitField] == 1) t = t * 1.8L + 32;
      if (pin.Extra[dlp::kUnitField] == 2) t += 273.15L;
      pin.SetValue(t);
    }
  }
}

TDLP_IO8::TDLP_IO8() {
  Name = "DLP-IO8";
  AdoptPorts<TDLP_IO8Port>();
}

void TDLP_IO8::getKonfigData() {
  TSerialInterface::getKonfigData();
  SetPinPanelConfigure([](IPinPanel& panel) {
    if (panel.SelectedPin()) ConfigureDlpChannel(*panel.SelectedPin());
  });
}

void TDLP_IO8::setKonfigData() {
  TSerialInterface::setKonfigData();
  RebuildPinList();
  UpdatePorts();
}

void TDLP_IO8::readFromStream(TStream& stream, TReader& r) {
  TComIntInterface::readFromStream(stream, r);
  for (auto& p : ChannelPort().Pins) dlp::ClampChannel(*p);
  // A direction taken back changes which pins count as outputs.
  RebuildPinList();
}

void TDLP_IO8::SetupComm() { ApplyClosed(*this, TBaudRate::_115200, false); }

// Fills the rows from the clamped pin and leaves the storing to the returned function, so the
// caller decides whether the choice is kept. That function holds a reference to the pin and plain
// pointers to the rows, so it has to run while both still exist.
std::function<void()> FillDlpChannelDialog(IPropertyDialog& dlg, TPin& pin) {
  static const std::vector<std::string> modes{Translate("Analog"), Translate("Digital"), Translate("Temperatur")};
  static const std::vector<std::string> directions{Translate("Eingang"), Translate("Ausgang")};
  static const std::vector<std::string> sensors{"DS1820", "DS18S20", "DS18B20"};
  static const std::vector<std::string> units{"°C", "°F", "°K"};
  dlp::ClampChannel(pin);
  struct TChoice {
    int Mode, Direction;
    bool Disabled;
  };
  auto choice = std::make_shared<TChoice>(TChoice{pin.Mode1, pin.Direction, pin.Extra[dlp::kDisabledField] == 1});
  dlg.SetCaption(pin.Name);
  dlg.ShowPinBtn(false);
  IPropertySink& s = dlg.Rows();
  TPropRow* mode = s.AddCombo(Translate("Modus"), choice->Mode, modes, 150);
  TPropRow* direction = s.AddCombo(Translate("Richtung"), choice->Direction, directions, 150);
  TPropRow* sensor = s.AddCombo(Translate("Sensor"), pin.Extra[dlp::kSensorField], sensors, 150);
  TPropRow* unit = s.AddCombo(Translate("Einheit"), pin.Extra[dlp::kUnitField], units, 150);
  TPropRow* disabled = s.AddCheck(Translate("Kanal deaktivieren"), choice->Disabled);
  // A disabled channel locks all rows but its own check box. Leaving digital mode sets the
  // direction back to input, the same rule that ClampChannel enforces on the pin.
  const auto interlock = [=] {
    const bool off = disabled->Checked();
    const int m = mode->ItemIndex();
    mode->SetEnabled(!off);
    sensor->SetEnabled(!off && m == 2);
    unit->SetEnabled(!off && m == 2);
    direction->SetEnabled(!off && m == 1);
    if (m != 1 && direction->ItemIndex() != 0) direction->SetItemIndex(0);
  };
  mode->OnChange = interlock;
  disabled->OnChange = interlock;
  interlock();
  return [&pin, mode, direction, sensor, unit, disabled] {
    // An index of -1 becomes 0, where the cast below would otherwise turn it into 255.
    const int m = std::clamp(mode->ItemIndex(), 0, 2);
    pin.Mode1 = static_cast<std::uint8_t>(m);
    pin.Direction = m == 1 && direction->ItemIndex() == 1 ? 1 : 0;
    pin.Extra[dlp::kDisabledField] = disabled->Checked() ? 1 : 0;
    pin.Extra[dlp::kSensorField] = std::clamp(sensor->ItemIndex(), 0, 2);
    pin.Extra[dlp::kUnitField] = std::clamp(unit->ItemIndex(), 0, 2);
  };
}

void ConfigureDlpChannel(TPin& pin) {
  IPropertyDialog& dlg = PropertyDialog();
  const std::function<void()> store = FillDlpChannelDialog(dlg, pin);
  if (dlg.ShowModal() == mrOk) store();
}

// ---- DLP-IOR4 ----

TDLP_IOR4Port::TDLP_IOR4Port() {
  Name = Translate("Kanäle");
  AddNumberedPins(Translate("Relais") + " ", "RL", 1, 4, 0, 5.0L, false);
  SetIsInput(false);
}

void TDLP_IOR4Port::SimStart() {
  TSerialPort::SimStart();
  if (TCate* c = Open(*this)) CommQuietly([&] { c->PurgeIn(); });
}

// Looks at one relay per call, so a change can take up to four calls to go out, and a level that
// comes and goes between two visits is never sent.
void TDLP_IOR4Port::MachEsJetzt() {
  TCate* c = Open(*this);
  if (!c) return;
  Relay = std::clamp(Relay, 0, 3);
  const auto r = static_cast<std::size_t>(Relay);
  if (const TPin* pin = PinAt(*this, r)) {
    const bool on = pin->GetLogic();
    if (on != Sent[r]) {
      Sent[r] = on;
      Send(*c, {static_cast<std::uint8_t>(on ? dlp::kHighCommands[r] : dlp::kLowCommands[r])});
    }
  }
  Relay = (Relay + 1) % 4;
}

TDLP_IOR4::TDLP_IOR4() {
  Name = "DLP-IOR4";
  AdoptPorts<TDLP_IOR4Port>();
}

void TDLP_IOR4::SetupComm() { ApplyClosed(*this, TBaudRate::___9600, false); }

// ---- ChromoFlex ----

TChromoFlexOutPort::TChromoFlexOutPort() {
  Name = "USP3 frame";
  AddPin("Address", "ADR", 0, 5.0L, true);
  AddPin("Command", "CMD", 0, 5.0L, true);
  AddPin("Data string", "$DTA", 0, 5.0L, false);
  AddPin("Clock", "CLK", 0, 5.0L, false);
  SetIsInput(false);
}

void TChromoFlexOutPort::MachEsJetzt() {
  TCate* c = Open(*this);
  if (!c) return;
  const TPin* clk = PinAt(*this, 3);
  const bool level = clk && clk->GetLogic();
  // Clock keeps the level of the last step, so a steady clock does nothing. It is stored before
  // the sending: a frame refused for its address or command isn't tried again until the next
  // falling edge.
  if (level == Clock) return;
  Clock = level;
  if (!level) SendFrame(*c);
}

void TChromoFlexOutPort::SendFrame(TCate& c) {
  const std::optional<std::int64_t> address = DeviceInteger(Pins[0]->GetValue(), 0, 16777215);
  const std::optional<std::int64_t> command = DeviceInteger(Pins[1]->GetValue(), 0, 255);
  // No frame from an address or command without an integer.
  if (!address || !command) return;
  const auto adr = static_cast<std::uint32_t>(*address);
  const auto cmd = static_cast<std::uint8_t>(*command);
  const std::string data = Utf8ToCp1252(Pins[2]->Text);
  // Counted after the conversion to single bytes, since the length field counts bytes before
  // escaping. At most 992 fit: 7 + 992 + 2 fill the 1001 bytes of Frame exactly.
  const std::size_t length = std::min(data.size(), MaxData);
  std::size_t n = 0;
  Frame[n++] = 0xCA;
  Frame[n++] = static_cast<std::uint8_t>(adr >> 16);
  Frame[n++] = static_cast<std::uint8_t>(adr >> 8);
  Frame[n++] = static_cast<std::uint8_t>(adr);
  Frame[n++] = static_cast<std::uint8_t>(length >> 8);
  Frame[n++] = static_cast<std::uint8_t>(length);
  Frame[n++] = cmd;
  for (std::size_t i = 0; i < length; ++i) Frame[n++] = static_cast<std::uint8_t>(data[i]);
  // The check runs over the unescaped bytes, start byte included, and must be finished before its
  // own two bytes are appended, high byte first.
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < n; ++i) crc = Crc16Update(Frame[i], crc);
  Frame[n++] = static_cast<std::uint8_t>(crc >> 8);
  Frame[n++] = static_cast<std::uint8_t>(crc);
  FrameLength = n;
  // The start byte alone is sent as it is; inside the frame it and the escape byte are escaped.
  std::size_t k = 0;
  line_[k++] = Frame[0];
  for (std::size_t i = 1; i < n; ++i) {
    const std::uint8_t b = Frame[i];
    // 0xCA turns into CB 00 and 0xCB into CB 01, in header, data and check bytes alike, so 0xCA
    // appears on the line only as a frame's start. If all 1000 bytes after the start were doubled,
    // line_ would be just full at 2001.
    if (b == 0xCA || b == 0xCB) {
      line_[k++] = 0xCB;
      line_[k++] = b == 0xCA ? 0x00 : 0x01;
    } else {
      line_[k++] = b;
    }
  }
  Send(c, line_.data(), k);
}

TChromoFlex::TChromoFlex() {
  Name = "ChromoFlex";
  AdoptPorts<TChromoFlexOutPort>();
}

void TChromoFlex::SetupComm() { ApplyClosed(*this, TBaudRate::___9600, false); }

// ---- BK 1856D ----

namespace bk1856 {

TControlPort::TControlPort() {
  Name = "CONTROL";
  AddPin("GATE", "GT", 0, 3, true);
  AddPin("MODE", "MOD", 0, 2, true);
  AddPin("/HOLD", "/HLD", 0, 5.0L, false);
  AddPin("REMOTE", "RM", 0, 5.0L, false);
  SetIsInput(false);
}

// The length is fixed at three: a letter, a digit and the carriage return. A longer text would be
// cut. Callers have to leave their step when the result is false.
bool TControlPort::Command(TCate& c, const char* text) {
  Send(c, reinterpret_cast<const std::uint8_t*>(text), 3);
  Delay(100);
  return Running;
}

void TControlPort::MachEsJetzt() {
  TCate* c = Open(*this);
  if (!c) return;
  try {
    Step(*c);
  } catch (const std::exception&) {
    // The next step tries again.
  }
}

// Commands go out in a fixed order: remote state, then mode, gate and hold while remote is on, and
// D0 last. A change of the remote pin repeats mode and gate even if their values are the same.
// With all five commands due, the pauses in Command make the step last at least half a second.
void TControlPort::Step(TCate& c) {
  if (Pins.size() < 4) return;
  const bool remote = Pins[3]->GetLogic();
  const bool changed = remote != Remote;
  if (changed) {
    Remote = remote;
    if (!Command(c, remote ? "R1\r" : "R0\r")) return;
  }
  if (remote) {
    // A mode or gate without an integer ends the step as a failed conversion would:
    // no command from it, and the next step tries again.
    const std::optional<std::int64_t> modeValue = DeviceInteger(Pins[1]->GetValue(), 0, 4);
    if (!modeValue) return;
    const int mode = static_cast<int>(*modeValue);
    Pins[1]->SetValue(mode);
    if (changed || mode != Mode) {
      Mode = mode;
      // The index relies on the bounds 0 to 4 above, which match the table's five entries. F1 is
      // skipped: mode 0 sends F0, mode 1 sends F2.
      if (!Command(c, kModeCommands[static_cast<std::size_t>(mode)])) return;
    }
    const std::optional<std::int64_t> gateValue = DeviceInteger(Pins[0]->GetValue(), 0, 3);
    if (!gateValue) return;
    const int gate = static_cast<int>(*gateValue);
    Pins[0]->SetValue(gate);
    if (changed || gate != Gate) {
      Gate = gate;
      const char text[] = {'G', static_cast<char>('0' + gate), '\r', 0};
      if (!Command(c, text)) return;
    }
    const bool hold = Pins[2]->GetLogic();
    // The pin works inverted: high sends H0, low sends H1. Hold begins as false, so a pin low from
    // the beginning sends nothing.
    if (hold != Hold) {
      Hold = hold;
      if (!Command(c, hold ? "H0\r" : "H1\r")) return;
    }
  }
  Command(c, "D0\r");
}

TDataPort::TDataPort() {
  Name = "DATA";
  AddPin("VALUE", "V", 0, 5.0L, true);
  AddPin("$DATA", "$D", 0, 5.0L, false);
  AddPin("$UNIT", "$U", 0, 5.0L, false);
  SetIsInput(true);
}

void TDataPort::MachEsJetzt() {
  TCate* c = Open(*this);
  if (!c) return;
  // The count is taken once, so bytes arriving meanwhile wait for the next step and a steady
  // stream can't hold up this one. Line outlasts the step, which lets a text arrive in pieces.
  for (int left = Available(*c); left > 0; --left) {
    std::uint8_t b = 0;
    if (!ReadOne(*c, b)) break;
    if (b == '\r') {
      Evaluate();
      Line.Clear();
    } else if (Line.Count == MaxLine) {
      // No line end within the bound: the text is dropped.
      Line.Clear();
    } else {
      Line.Add(b);
    }
  }
}

void TDataPort::Evaluate() {
  if (Pins.size() < 3) return;
  const std::string raw(reinterpret_cast<const char*>(Line.Bytes.data()), Line.Count);
  // Split by position: ten bytes of number, then up to four of unit. This comes before the
  // conversion to UTF-8, where a character may take several bytes and shift the positions.
  const std::string data = raw.substr(0, std::min<std::size_t>(raw.size(), 10));
  const std::string unit = raw.size() > 10 ? raw.substr(10, 4) : std::string();
  Pins[1]->Text = Cp1252ToUtf8(data);
  Pins[2]->Text = Cp1252ToUtf8(unit);
  Pins[0]->SetValue(ScaledValue(Pins[1]->Text, Pins[2]->Text));
}

// Applies a factor for each prefix letter found anywhere in the unit, so several letters multiply
// together. K counts in either case, but M and m differ: 2.5 with MHz gives 2500000, 12 with ms
// gives 0.012.
Extended ScaledValue(const std::string& data, const std::string& unit) {
  Extended v = StrToLogicValue(data);
  const std::string upper = UpperCase(unit);
  const auto has = [&](char ch) { return unit.find(ch) != std::string::npos; };
  if (upper.find('K') != std::string::npos) v *= 1000;
  if (has('M')) v *= 1e6L;
  if (has('G')) v *= 1e9L;
  if (has('m')) v *= 0.001L;
  if (has('u')) v *= 1e-6L;
  if (has('n')) v *= 1e-9L;
  if (has('p')) v *= 1e-12L;
  return v;
}

}  // namespace bk1856

TBK1856D::TBK1856D() {
  Name = "BK 1856D";
  // ControlPort() and DataPort() cast Ports[0] and Ports[1], so the types must keep this order.
  AdoptPorts<bk1856::TControlPort, bk1856::TDataPort>();
}

void TBK1856D::SetupComm() { ApplyClosed(*this, TBaudRate::___9600, true); }
