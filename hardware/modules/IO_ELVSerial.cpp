/*
 * Talks to four ELV modules by letting one port act per step, so that the frames of a device's
 * ports do not mix on the line. In the IO88 outputs and inputs take turns, and a short delay
 * inside the step gives the module time to answer. In the others a port sends, sets Waiting and
 * starts Wait; later steps collect the answer, and Phase moves on only once Waiting has dropped.
 * LastValue set to -1 makes the next output turn send, whatever the pins show. The pins of each
 * port stand in the order of their lines, and the encoding and decoding loops count on this.
 */
#include "hardware/modules/IO_ELVSerial.h"

#include <string>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/ObjectStream.h"

using namespace serialmod;

namespace {

// The seed equals SOH xor the command letter (0x01 ^ 'C' = 0x42, 0x01 ^ 'A' = 0x40), so the check
// byte covers the frame from its first byte on.
constexpr std::uint8_t SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, ACK = 0x06, CR = 0x0D;

const char* ELVSerialOutCaption() { return ByLanguage("Digitalausgänge", "Digital outputs", "Sorties digitales"); }
const char* ELVSerialInCaption() { return ByLanguage("Digitaleingänge", "Digital inputs", "Entrées digitales"); }

// Both ends count: 1 to 8 makes eight pins. The old pins are gone after ClearPins, so the port's
// direction is set once more for the new ones.
void NumberedPins(TIOPort& port, const std::string& word, const char* shortName, int first, int last) {
  port.ClearPins();
  port.AddNumberedPins(word + " ", shortName, first, last - first + 1, 0, 5.0L, false);
  port.SetIsInput(port.IsInput);
}

// While a port sits in QuietDelay the circuit runs on and may call the device again.
// TIO88::MachEsJetzt asks here first, so no second exchange starts inside the first.
bool AnyInDelay(const TIOInterface& d) {
  for (const auto& p : d.Ports)
    if (p->InDelay) return true;
  return false;
}

// A 10 ms wait in which the circuit runs on but no window message is handled.
void QuietDelay(TIOPort& port) {
  // The port's earlier setting is kept and put back, so the delay leaves no trace in it.
  const bool pump = port.NoMessagePump;
  port.NoMessagePump = true;
  port.Delay(10);
  port.NoMessagePump = pump;
}

constexpr TSohFrames kPcio16{kDle80, 'C', 0x42, {'F', 'G'}, 2};
constexpr TSohFrames kCsi7002{kDle10, 'A', 0x40, {'D', 'E'}, 1};

char HexDigitUpper(int v) { return "0123456789ABCDEF"[v & 15]; }

}  // namespace

// ---- IO88 ----

TIO88DOutPort::TIO88DOutPort() {
  Name = ELVSerialOutCaption();
  NumberedPins(*this, Translate("Ausgang"), "DO", 0, 7);
}

// No value from 0 to 255 equals -1, so the first step sends even when all outputs are low.
void TIO88DOutPort::SimStart() {
  TSerialDOutPort::SimStart();
  LastValue = -1;
}

void TIO88DOutPort::MachEsJetzt() {
  TCate* c = Open(*this);
  if (!c) return;
  const int value = GetPortWord() & 0xFF;
  if (value != LastValue) {
    // Five bytes are enough: STX, the letter, a value that stuffing may stretch to two bytes, and
    // ETX. Put returns the next free index, so ETX follows directly whether or not the value was
    // stretched.
    std::array<std::uint8_t, 5> frame{STX, 'o'};
    std::size_t n = kStuff05.Put(frame, 2, static_cast<std::uint8_t>(value));
    frame[n++] = ETX;
    Send(*c, frame.data(), n);
    LastValue = value;
  }
  // The delay also runs when nothing was sent, so an output turn takes its time in either case.
  QuietDelay(*this);
}

TIO88DInPort::TIO88DInPort() {
  Name = ELVSerialInCaption();
  NumberedPins(*this, Translate("Eingang"), "DI", 0, 7);
}

void TIO88DInPort::MachEsJetzt() {
  TCate* c = Open(*this);
  if (!c) return;
  // An answer begun but never ended is dropped once it is too old.
  if (Text.Count > 0 && Wait.Expired()) Text.Clear();
  // Asks anew on each turn. What has not arrived after the delay is picked up by a later turn, as
  // Text keeps an unfinished answer between calls.
  Send(*c, {STX, 'I', ETX});
  QuietDelay(*this);
  // The number of waiting bytes is taken once, so bytes that come in during the loop stay for the
  // next turn.
  for (int left = Available(*c); left > 0; --left) {
    std::uint8_t b = 0;
    if (!ReadOne(*c, b)) break;
    Take(b);
  }
}

// Gathers one answer byte by byte and judges it at the first ETX. A frame of the wrong shape is
// dropped without touching the pins, and the next byte begins a new one.
void TIO88DInPort::Take(std::uint8_t b) {
  // The age of an answer counts from its first byte, not from the request.
  if (Text.Count == 0) Wait.Start();
  Text.Add(b);
  if (b != ETX) return;
  // Four bytes are the least: STX, 'I', one value byte, ETX. Take is given Count - 1 as its end,
  // so it cannot read the ETX as part of the value.
  if (Text.Count >= 4 && Text.At(0) == STX && Text.At(Text.Count - 1) == ETX && Text.At(1) == 'I') {
    std::size_t i = 2;
    SetPortWord(kStuff05.Take(Text.Bytes.data(), Text.Count - 1, i));
  }
  Text.Clear();
}

TIO88::TIO88() {
  Name = "ELV-IO88";
  GreyInPalette = true;
  AdoptPorts<TIO88DOutPort, TIO88DInPort>();
}

void TIO88::MachEsJetzt() {
  if (AnyInDelay(*this)) return;
  TIOPort& port = *Ports[InputNext ? 1 : 0];
  // InputNext starts as true, so the first step of a new device asks for the inputs.
  InputNext = !InputNext;
  port.MachEsJetzt();
}

void TIO88::SimStart() {
  TSerialInterface::SimStart();
  SetupComm();
}

void TIO88::SetupComm() { ApplyLine(GetComm(), {TBaudRate::___9600, TParity::Even, TStopBits::_1, true}); }

// ---- PC-IO 16 and CSI 7002 ----

TSohOutPort::TSohOutPort(const TSohFrames& frames) : Frames(frames) {
  Name = ELVSerialOutCaption();
  SetIsInput(false);
}

// Stale input is dropped before sending, as an EOT left from an earlier exchange would otherwise
// pass for the acknowledgement of this frame.
void TSohOutPort::SendFrame(TCate& c, const std::uint8_t* bytes, std::size_t count) {
  DropStale(c);
  Send(c, bytes, count);
  Waiting = true;
  Wait.Start();
}

// Either sends a changed value or looks for the acknowledgement, never both in one call. With an
// unchanged value it returns with Waiting still false, and the interface can go on to the inputs
// at once.
void TSohOutPort::MachEsJetzt() {
  TCate* c = Comm();
  if (!c) return;
  const int value = Frames.DataBytes == 2 ? GetPortWord() : GetPortWord() & 0xFF;
  if (!Waiting) {
    if (value == LastValue) return;
    LastValue = value;
    std::array<std::uint8_t, 10> frame{SOH, Frames.SetCommand};
    std::size_t n = 2;
    std::uint8_t check = Frames.CheckSeed;
    // The low byte goes first, and the check is taken over the bytes before escaping. For 0x0180
    // on the PC-IO 16 the data are 0x80, 0x01 and the check is 0x42 ^ 0x80 ^ 0x01 = 0xC3.
    for (int k = 0; k < Frames.DataBytes; ++k) {
      const auto b = static_cast<std::uint8_t>(value >> (8 * k));
      check ^= b;
      n = Frames.Escape.Put(frame, n, b);
    }
    n = Frames.Escape.Put(frame, n, check);
    frame[n++] = EOT;
    SendFrame(*c, frame.data(), n);
    return;
  }
  // An answer given up frees the port just as a whole one does, so a silent module cannot hold the
  // interface in this phase.
  if (ReadAnswer(*c, Wait, [](std::uint8_t b) { return b == EOT; }) != TAnswerState::Awaited) Waiting = false;
}

TSohInPort::TSohInPort(const TSohFrames& frames) : Frames(frames) {
  Name = ELVSerialInCaption();
  SetIsInput(true);
}

// The first call sends the request, later calls collect bytes in Text up to EOT. While the answer
// is still awaited nothing changes and the pins keep their last levels.
void TSohInPort::MachEsJetzt() {
  TCate* c = Comm();
  if (!c) return;
  if (!Waiting) {
    DropStale(*c);
    Send(*c, {SOH, Frames.ReadCommand[0], Frames.ReadCommand[1], EOT});
    Waiting = true;
    Text.Clear();
    Wait.Start();
    return;
  }
  const TAnswerState answer = ReadAnswer(*c, Wait, [this](std::uint8_t b) {
    Text.Add(b);
    return b == EOT;
  });
  if (answer == TAnswerState::Whole) {
    Decode();
  } else if (answer == TAnswerState::GivenUp) {
    Waiting = false;
    Text.Clear();
  }
}

// Starts behind the first byte of the answer. Take moves i past each byte, including its escape,
// so the second call finds the high byte. Data 0x01, 0x80 give the word 0x8001: pins 0 and 15 go
// to 5 V, the others to 0 V.
void TSohInPort::Decode() {
  std::size_t i = 1;
  std::uint16_t word = Frames.Escape.Take(Text.Bytes.data(), Text.Count, i);
  if (Frames.DataBytes == 2) word |= static_cast<std::uint16_t>(Frames.Escape.Take(Text.Bytes.data(), Text.Count, i) << 8);
  const std::size_t pins = static_cast<std::size_t>(Frames.DataBytes) * 8;
  for (std::size_t k = 0; k < pins; ++k)
    if (TPin* p = PinAt(*this, k)) p->SetValue((word >> k) & 1 ? 5.0L : 0.0L);
  Waiting = false;
  Text.Clear();
}

void TSohInterface::MachEsJetzt() {
  // With checksClosed_ set, the line must open before any port runs. The CSI 7002 clears the flag
  // and relies on its ports returning when Comm() gives nothing.
  if (checksClosed_ && !Open(OutPort())) return;
  if (Phase == 0) {
    OutPort().MachEsJetzt();
    if (!OutPort().Waiting) Phase = 1;
  } else {
    InPort().MachEsJetzt();
    if (!InPort().Waiting) Phase = 0;
  }
}

TELVInterfaceDOutPort::TELVInterfaceDOutPort() : TSohOutPort(kPcio16) {
  const std::string word = Translate("Ausgang");
  // The labels count the connector pins: A0 to A7 are pins 2 to 9, B0 to B7 pins 15 to 22.
  for (int n = 0; n < 8; ++n)
    AddPin(word + " A" + std::to_string(n) + " - Pin " + std::to_string(n + 2), "OA" + std::to_string(n), 0, 5.0L, false);
  for (int n = 0; n < 8; ++n)
    AddPin(word + " B" + std::to_string(n) + " - Pin " + std::to_string(n + 15), "OB" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

void TELVInterfaceDOutPort::SimStart() {
  TSohOutPort::SimStart();
  // SendFrame sets Waiting, so the first output value goes out only after this frame was
  // acknowledged or given up. The temporary array lives until the end of the statement, long
  // enough for the call.
  if (TCate* c = Comm()) SendFrame(*c, std::array<std::uint8_t, 4>{SOH, 'S', 'R', EOT}.data(), 4);
}

TELVInterfaceDInPort::TELVInterfaceDInPort() : TSohInPort(kPcio16) {
  // Decode gives bit k to pin k, so group A must be added before group B: A0 is bit 0, B0 is bit
  // 8.
  const std::string word = Translate("Eingang");
  for (int n = 0; n < 8; ++n)
    AddPin(word + " A" + std::to_string(n) + " - Pin " + std::to_string(n + 2), "IA" + std::to_string(n), 0, 5.0L, false);
  for (int n = 0; n < 8; ++n)
    AddPin(word + " B" + std::to_string(n) + " - Pin " + std::to_string(n + 15), "IB" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

TELVInterface::TELVInterface() {
  Name = "ELV PC-IO Interface";
  GreyInPalette = true;
  AdoptPorts<TELVInterfaceDOutPort, TELVInterfaceDInPort>();
}

// The sequence is set back before the base class starts. The output port's Waiting is left out
// here, as its own SimStart sets it together with the start-up frame.
void TELVInterface::SimStart() {
  Phase = 0;
  InPort().Waiting = false;
  OutPort().LastValue = -1;
  TSerialInterface::SimStart();
}

void TELVInterface::SetupComm() { ApplyLine(GetComm(), {TBaudRate::__38400, TParity::Odd, TStopBits::_2, false}); }

TCSI7002DOutPort::TCSI7002DOutPort() : TSohOutPort(kCsi7002) {
  const std::string word = Translate("Relais");
  Name = word + " 1-8";
  NumberedPins(*this, word, "R", 1, 8);
}

TCSI7002DInPort::TCSI7002DInPort() : TSohInPort(kCsi7002) {
  const std::string word = Translate("Eingang");
  Name = word + " 1-8";
  // The names count from 1 but the bits from 0: IN1 shows bit 0, IN8 bit 7.
  NumberedPins(*this, word, "IN", 1, 8);
}

TCSI7002::TCSI7002() {
  Name = "ELV-CSI 7002";
  checksClosed_ = false;
  AdoptPorts<TCSI7002DOutPort, TCSI7002DInPort>();
}

// Besides ending both waits this forgets the last value sent, so the relays are sent again on the
// next output turn even if unchanged.
void TCSI7002::Reset() {
  OutPort().Waiting = false;
  OutPort().LastValue = -1;
  InPort().Waiting = false;
  Phase = 0;
}

void TCSI7002::SimStart() {
  TSerialInterface::SimStart();
  Reset();
}

void TCSI7002::SetupComm() { ApplyLine(GetComm(), {TBaudRate::__38400, TParity::Odd, TStopBits::_2, false}); }

// ---- M232 ----

TM232DOutPort::TM232DOutPort() {
  Name = ELVSerialOutCaption();
  ClearPins();
}

// Sends the state of the lines on each turn, changed or not, and otherwise waits for ACK.
void TM232DOutPort::MachEsJetzt() {
  TCate* c = Comm();
  if (!c) return;
  if (Waiting) {
    if (ReadAnswer(*c, Wait, [](std::uint8_t b) { return b == ACK; }) != TAnswerState::Awaited) Waiting = false;
    return;
  }
  int value = 0xFF;
  std::size_t next = 0;
  for (int i = 0; i < 8; ++i) {
    if (Directions[static_cast<std::size_t>(i)]) continue;
    const TPin* p = PinAt(*this, next++);
    if (!p || !p->GetLogic()) value &= ~(1 << i);
  }
  DropStale(*c);
  Send(*c, {SOH, 'W', static_cast<std::uint8_t>(HexDigitUpper(value >> 4)), static_cast<std::uint8_t>(HexDigitUpper(value)), CR});
  Waiting = true;
  Wait.Start();
}

TM232DInPort::TM232DInPort() {
  Name = ELVSerialInCaption();
  ClearPins();
}

void TM232DInPort::MachEsJetzt() {
  TCate* c = Comm();
  if (!c) return;
  if (!Waiting) {
    DropStale(*c);
    Send(*c, {SOH, 'x', CR});
    Text.Clear();
    Waiting = true;
    Wait.Start();
    return;
  }
  const TAnswerState answer = ReadAnswer(*c, Wait, [this](std::uint8_t b) {
    Text.Add(b);
    return b == ACK;
  });
  if (answer == TAnswerState::GivenUp) Waiting = false;
  if (answer != TAnswerState::Whole) return;
  // The length is limited to what arrived, as the answer may be shorter than two digits.
  const int value = HexByteValue(std::string_view(reinterpret_cast<const char*>(Text.Bytes.data()), std::min<std::size_t>(Text.Count, 2)));
  std::size_t next = 0;
  for (int i = 0; i < 8; ++i)
    if (Directions[static_cast<std::size_t>(i)])
      if (TPin* p = PinAt(*this, next++)) p->SetValue((value >> i) & 1 ? 5.0L : 0.0L);
  Waiting = false;
}

TM232AInPort::TM232AInPort() {
  Name = ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques");
  const std::string word = ByLanguage("Analog ", "Analogue ", "Analogique ");
  for (int n = 0; n < 6; ++n) {
    TPin& p = AddPin(word + std::to_string(n) + "-Pin " + std::to_string(n + 1), "AN" + std::to_string(n), 0, 5.0L, true);
    p.RawMax = 1024;
  }
  SetIsInput(true);
}

void TM232AInPort::SimStart() {
  TSerialPort::SimStart();
  Channel = 0;
  Waiting = false;
  // Waiting stays false, so no step is spent on an answer to this frame; DropStale runs before the
  // first channel request.
  if (TCate* c = Comm()) Send(*c, {SOH, 'M', '0', CR});
}

// Goes through channels 0 to 5 in a circle. It is also called when an answer was given up, so one
// silent channel does not stop the others.
void TM232AInPort::Next() {
  Waiting = false;
  Channel = Channel >= 5 ? 0 : Channel + 1;
}

void TM232AInPort::MachEsJetzt() {
  TCate* c = Comm();
  if (!c) return;
  if (!Waiting) {
    DropStale(*c);
    Send(*c, {SOH, 'a', static_cast<std::uint8_t>('0' + Channel), CR});
    Text.Clear();
    Waiting = true;
    Wait.Start();
    return;
  }
  const TAnswerState answer = ReadAnswer(*c, Wait, [this](std::uint8_t b) {
    Text.Add(b);
    return b == ACK;
  });
  if (answer == TAnswerState::GivenUp) Next();
  if (answer != TAnswerState::Whole) return;
  // Cuts both start and length to the text received, so a short answer gives a shorter or empty
  // view instead of reading past the end.
  const auto chars = [&](std::size_t from, std::size_t count) {
    return std::string_view(reinterpret_cast<const char*>(Text.Bytes.data()) + std::min(from, Text.Count),
                            std::min(count, Text.Count - std::min(from, Text.Count)));
  };
  // Three hex digits, the highest first: "3FF" gives 3 * 256 + 255 = 1023.
  const int raw = HexByteValue(chars(0, 1)) * 256 + HexByteValue(chars(1, 2));
  if (TPin* p = PinAt(*this, static_cast<std::size_t>(Channel))) p->SetRaw(static_cast<std::uint16_t>(raw));
  Next();
}

TM232::TM232() {
  Name = "M232-Interface";
  GreyInPalette = true;
  Ports.push_back(std::make_unique<TM232DOutPort>());
  Ports.push_back(std::make_unique<TM232DInPort>());
  Ports.push_back(std::make_unique<TM232AInPort>());
  // The three ports must exist in this order by now, as SetDirections reaches them through fixed
  // indices. A new module starts with all lines as inputs.
  TLineDirections all;
  all.fill(true);
  SetDirections(all);
  UpdatePorts();
}

void TM232::SetDirections(const TLineDirections& d) {
  directions_ = d;
  TIOPort& out = OutPort();
  TIOPort& in = InPort();
  out.ClearPins();
  in.ClearPins();
  for (int n = 0; n < 8; ++n)
    (d[static_cast<std::size_t>(n)] ? in : out).AddPin("Digital I/O " + std::to_string(n), "I0" + std::to_string(n), 0, 5.0L, false);
  out.SetIsInput(false);
  in.SetIsInput(true);
  OutPort().Directions = d;
  InPort().Directions = d;
  RebuildPinList();
}

void TM232::MachEsJetzt() {
  if (!Open(OutPort())) return;
  switch (Phase) {
    case 0:
      OutPort().MachEsJetzt();
      if (!OutPort().Waiting) Phase = 1;
      break;
    case 1:
      InPort().MachEsJetzt();
      if (!InPort().Waiting) Phase = 2;
      break;
    default:
      AnalogPort().MachEsJetzt();
      if (!AnalogPort().Waiting) Phase = 0;
      break;
  }
}

void TM232::getKonfigData() {
  TSerialInterface::getKonfigData();
  // Null rows tell setKonfigData that no directions were offered, so it leaves the lines alone.
  dirRows_.fill(nullptr);
  if (!KonfigDlg || InRuntimeMode || InSimulation) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddCaption("I/O (" + Translate("Digital") + ")");
  static std::vector<std::string> items;
  items = {Translate("Eingang"), Translate("Ausgang")};
  for (std::size_t n = 0; n < 8; ++n) {
    // The row's index runs against the flag: 0 is input (true), 1 is output (false).
    dlgDirections_[n] = directions_[n] ? 0 : 1;
    dirRows_[n] = sheet.AddCombo(Translate("Digital") + " " + std::to_string(n), dlgDirections_[n], items, 130);
    // A change takes effect at once. The pins are built anew by it, so the panel is given the
    // ports again.
    dirRows_[n]->OnChange = [this, n] {
      TLineDirections d = directions_;
      d[n] = dirRows_[n]->ItemIndex() == 0;
      SetDirections(d);
      SetPinPanelPorts(Ports);
    };
  }
}

void TM232::setKonfigData() {
  TSerialInterface::setKonfigData();
  if (!InRuntimeMode && !InSimulation && dirRows_[0]) {
    TLineDirections d;
    for (std::size_t n = 0; n < 8; ++n) d[n] = dlgDirections_[n] == 0;
    SetDirections(d);
  }
  dirRows_.fill(nullptr);
  RebuildPinList();
}

void TM232::Reset() {
  Phase = 0;
  InPort().Waiting = false;
  AnalogPort().Waiting = false;
}

void TM232::writeToStream(TStream& stream, TWriter& w) {
  TComByteInterface::writeToStream(stream, w);
  for (bool b : directions_) w.WriteBoolean(b);
}

void TM232::readFromStream(TStream& stream, TReader& r) {
  TComByteInterface::readFromStream(stream, r);
  TLineDirections d;
  for (bool& b : d) b = r.ReadBoolean();
  // The lines decide the digital pins, whatever the stored pin records held.
  SetDirections(d);
}

void TM232::SimStart() {
  TSerialInterface::SimStart();
  OutPort().Directions = directions_;
  InPort().Directions = directions_;
  Reset();
}

void TM232::SetupComm() { ApplyLine(GetComm(), {TBaudRate::___2400, TParity::None, TStopBits::_1, false}); }
