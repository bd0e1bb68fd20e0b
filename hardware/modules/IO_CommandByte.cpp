/*
 * Drives four serial modules whose protocols consist of short command bytes: relay cards,
 * CompuLAB, SIOS and H-TRONIC USB. Relay cards only receive, each port sending its own checksummed
 * frame. CompuLAB and SIOS alternate between a digital and an analogue request, and Phase tells
 * which input port the next byte belongs to. H-TRONIC asks for eight channels at once and collects
 * the answer over several calls. A Pending flag and a timer on each input port keep one request
 * open at a time and let a silent module be passed over.
 */
#include "hardware/modules/IO_CommandByte.h"

#include <algorithm>
#include <string>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/Clock.h"
#include "platform/ObjectStream.h"

using namespace serialmod;

namespace {

const char* OutCaption() { return ByLanguage("Digitalausgänge", "Digital outputs", "Sorties digitales"); }
const char* InCaption() { return ByLanguage("Digitaleingänge", "Digital inputs", "Entrées digitales"); }
const char* AnalogInCaption() { return ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques"); }

std::uint8_t LowByte(const TIOPort& port) { return static_cast<std::uint8_t>(port.GetPortWord() & 0xFF); }

// A missing pin reads as 0, so callers need no check of their own.
int RawOf(TIOPort& port, std::size_t i) {
  const TPin* p = PinAt(port, i);
  return p ? p->GetRaw() : 0;
}

void SetRawOf(TIOPort& port, std::size_t i, int raw) {
  if (TPin* p = PinAt(port, i)) p->SetRaw(static_cast<std::uint16_t>(raw));
}

// A one-byte request, unless one of the port is still unanswered.
void Request(TSerialPort& port, bool& pending, TAnswerWait& wait, std::uint8_t command) {
  // A second request now would make it unclear which one the next byte answers, and DropStale
  // could throw that answer away.
  if (pending) return;
  if (TCate* c = port.Comm()) {
    DropStale(*c);
    Send(*c, {command});
  }
  pending = true;
  wait.Start();
}

}  // namespace

// ---- relay cards ----

TSerRelaisOutPort::TSerRelaisOutPort(std::uint8_t address) : Address(address) {
  const std::string a = std::to_string(address);
  Name = ByLanguage("Relaiskarte ", "Relay card ", "Carte relais ") + a;
  const std::string word = ByLanguage("Relais ", "Relay ", "Relais ");
  AddNumberedPins(word, a + "K", 1, 8, 0, 5.0L, false);
  SetIsInput(false);
}

// Sends the card's eight relay bits as one four-byte frame, and only when they differ from the
// last frame sent.
void TSerRelaisOutPort::MachEsJetzt() {
  TCate* c = Open(*this);
  if (!c) return;
  const std::uint8_t data = LowByte(*this);
  if (data == LastSent) return;
  SetBaud(*c, TBaudRate::__19200);
  // The last byte is the XOR of the first three: card 1 with data 0x05 gives 03 01 05 07, since 3
  // ^ 1 ^ 5 = 7.
  Send(*c, {0x03, Address, data, static_cast<std::uint8_t>(0x03 ^ Address ^ data)});
  LastSent = data;
  // Holds the caller for 10 ms after each frame, so several changed cards add up their delays.
  Sleep(10);
}

TSerRelais::TSerRelais() {
  Name = ByLanguage("serielle Relaiskarten", "Relay cards (COM)", "Carte relais (COM)");
  GreyInPalette = true;
  HelpContext = 37000;
  SetKartenAnz(1);
}

std::string TSerRelais::BiboName() const {
  return ByLanguage("Relaiskarte\rseriell (CONRAD)", "Relay card\r(serial)", "Carte relais\r(série)");
}

std::string TSerRelais::Beschriftung() const {
  return ByLanguage("Relaiskarte an COM", "Relay card (COM)", "Carte relais (COM)");
}

// Replaces all ports, so pointers to old ones are dead afterwards. The clamp keeps at least one
// card, which SimStart relies on when it takes Ports[0]. Card addresses run from 1, one above the
// index in Ports.
void TSerRelais::SetKartenAnz(int n) {
  cards_ = std::clamp(n, 1, MaxCards);
  FreePorts();
  for (int a = 1; a <= cards_; ++a) Ports.push_back(std::make_unique<TSerRelaisOutPort>(static_cast<std::uint8_t>(a)));
  RebuildPinList();
  UpdatePorts();
}

void TSerRelais::getKonfigData() {
  TSerialInterface::getKonfigData();
  cardsRow_ = nullptr;
  if (!KonfigDlg || InRuntimeMode || InSimulation) return;
  dlgCards_ = cards_;
  cardsRow_ = KonfigDlg->Rows().AddSpin(Translate("Karten"), dlgCards_, 1, MaxCards, 90);
  // Each change of the spin box rebuilds the ports at once, so the pin panel must be given the new
  // ones straight after.
  cardsRow_->OnChange = [this] {
    SetKartenAnz(cardsRow_->Value());
    SetPinPanelPorts(Ports);
  };
}

void TSerRelais::setKonfigData() {
  TSerialInterface::setKonfigData();
  cardsRow_ = nullptr;
  UpdatePorts();
}

void TSerRelais::writeToStream(TStream& stream, TWriter& w) {
  // The order is card count, base class data, COM number; readFromStream must take them in the
  // same order.
  w.WriteInteger(cards_);
  TSerialInterface::writeToStream(stream, w);
  w.WriteInteger(ComNumber());
}

void TSerRelais::readFromStream(TStream& stream, TReader& r) {
  // The count comes first so that the ports exist before the base class reads its part.
  SetKartenAnz(r.ReadInteger());
  TSerialInterface::readFromStream(stream, r);
  SetComPort(r.ReadInteger());
  UpdatePorts();
}

void TSerRelais::SimStart() {
  TSerialInterface::SimStart();
  // Same layout as the relay frame, with command 1, address 1 and data 0; the checksum 1 ^ 1 ^ 0
  // is 0.
  if (TCate* c = Open(static_cast<TSerialPort&>(*Ports[0]))) Send(*c, {0x01, 0x01, 0x00, 0x00});
}

void TSerRelais::SetupComm() {
  TSerialInterface::SetupComm();
  TCate& c = GetComm();
  ApplyLine(c, {TBaudRate::__19200, TParity::None, TStopBits::_1, false});
  c.BisteGDM = false;
}

// ---- CompuLAB ----

TCompuLabDOutPort::TCompuLabDOutPort() { Name = OutCaption(); }

void TCompuLabDOutPort::MachEsJetzt() {
  if (TCate* c = Comm()) Send(*c, {'H', LowByte(*this)});
}

TCompuLabDInPort::TCompuLabDInPort() { Name = InCaption(); }

void TCompuLabDInPort::MachEsJetzt() { Request(*this, Pending, Wait, 0x40); }

TCompuLabAInPort::TCompuLabAInPort() {
  Name = AnalogInCaption();
  AddPin(ByLanguage("Analog A", "Analogue A", "Analogique A"), "AIA", 0, 5.0L, true);
  AddPin(ByLanguage("Analog B", "Analogue B", "Analogique B"), "AIB", 0, 5.0L, true);
  SetIsInput(true);
}

// Toggle picks the channel and stays put until Answered has stored the byte, so request and answer
// use the same value.
void TCompuLabAInPort::MachEsJetzt() { Request(*this, Pending, Wait, Toggle == 0 ? ':' : '<'); }

TCompuLab::TCompuLab() {
  Name = "CompuLAB-Interface";
  AdoptPorts<TCompuLabDOutPort, TCompuLabDInPort, TCompuLabAInPort>();
}

// One polling step. It gives up an overdue request, sends outputs and the next request if the
// transmitter is empty, then takes a byte that has arrived.
void TCompuLab::MachEsJetzt() {
  TCate* c = Open(OutPort());
  if (!c) return;
  const bool digital = Phase == 1;
  // A module that stays silent: the request is taken as answered without data; an answer
  // that came before this (slow) step is still taken.
  if (digital ? InPort().Pending && InPort().Wait.Expired() : AnalogPort().Pending && AnalogPort().Wait.Expired())
    Answered(Available(*c) > 0 ? c : nullptr);
  if (TransmitEmpty(*c)) {
    // Outputs go out only when no request is open, just ahead of the next request.
    if (Phase == 1 ? !InPort().Pending : !AnalogPort().Pending) OutPort().MachEsJetzt();
    if (Phase == 1)
      InPort().MachEsJetzt();
    else
      AnalogPort().MachEsJetzt();
  }
  if (Available(*c) > 0) Answered(c);
}

// Closes the open request and switches to the other input. A null c means time ran out: the pins
// keep their old values, but the phase still moves on, so a silent input cannot stall the other. A
// failed read changes nothing.
void TCompuLab::Answered(TCate* c) {
  std::uint8_t b = 0;
  if (c && !ReadOne(*c, b)) return;
  if (Phase == 1) {
    if (c) InPort().SetPortWord(b);
    InPort().Pending = false;
    Phase = 2;
  } else {
    TCompuLabAInPort& a = AnalogPort();
    // The request ':' (Toggle 0) fills pin 1, Analogue B; '<' fills pin 0, Analogue A.
    if (c) SetRawOf(a, a.Toggle == 0 ? 1 : 0, b);
    a.Toggle ^= 1;
    a.Pending = false;
    Phase = 1;
  }
}

void TCompuLab::Reset() {
  Phase = 1;
  InPort().Pending = false;
  AnalogPort().Pending = false;
  TSerialInterface::Reset();
}

void TCompuLab::SimStart() {
  Reset();
  TSerialInterface::SimStart();
}

void TCompuLab::SetupComm() { ApplyLine(GetComm(), {TBaudRate::__19200, TParity::None, TStopBits::_2, false}); }

// ---- SIOS ----

TSiosDOutPort::TSiosDOutPort() { Name = OutCaption(); }

void TSiosDOutPort::MachEsJetzt() {
  if (TCate* c = Comm()) Send(*c, {0x10, LowByte(*this)});
}

void TSiosDOutPort::Reset() {
  if (TCate* c = Comm()) Send(*c, {0x10, 0x00});
  TSerialDOutPort::Reset();
}

TSiosAOutPort::TSiosAOutPort() {
  Name = ByLanguage("Analogausgänge", "Analogue outputs", "Sorties analogiques");
  AddPin(ByLanguage("Analog Ausgang A", "Analogue output A", "Sortie analogique A"), "AOA", 0, 5.0L, true);
  AddPin(ByLanguage("Analog Ausgang B", "Analogue output B", "Sortie analogique B"), "AOB", 0, 5.0L, true);
  SetIsInput(false);
}

// Sends one output per call, B first and then A, so updating both takes two calls.
void TSiosAOutPort::MachEsJetzt() {
  TCate* c = Comm();
  if (!c) return;
  if (Toggle == 0)
    Send(*c, {'A', static_cast<std::uint8_t>(RawOf(*this, 1))});
  else
    Send(*c, {0x40, static_cast<std::uint8_t>(RawOf(*this, 0))});
  Toggle ^= 1;
}

// The zeros go to the module before the base class resets the port.
void TSiosAOutPort::Reset() {
  if (TCate* c = Comm()) {
    Send(*c, {0x40, 0x00});
    Send(*c, {'A', 0x00});
  }
  TSerialPort::Reset();
}

TSiosDInPort::TSiosDInPort() { Name = InCaption(); }

void TSiosDInPort::MachEsJetzt() { Request(*this, Pending, Wait, 0x20); }

void TSiosDInPort::Reset() {
  Pending = false;
  TSerialDInPort::Reset();
}

TSiosAInPort::TSiosAInPort() {
  Name = AnalogInCaption();
  const std::string word = ByLanguage("Analogeingang ", "Analogue input ", "Entrée analogique ");
  for (int n = 0; n < 4; ++n) {
    const char letter = static_cast<char>('A' + n);
    AddPin(word + letter, std::string("AI") + letter, 0, n < 2 ? 5.0L : 2.5L, true);
  }
  SetIsInput(true);
}

// The command is the channel's ASCII digit: channel 2 sends '2', which is 0x32.
void TSiosAInPort::MachEsJetzt() { Request(*this, Pending, Wait, static_cast<std::uint8_t>('0' + Channel)); }

void TSiosAInPort::Reset() {
  Pending = false;
  TSerialPort::Reset();
}

TSios::TSios() {
  Name = "SIOS-Interface";
  GreyInPalette = true;
  AdoptPorts<TSiosDOutPort, TSiosAOutPort, TSiosDInPort, TSiosAInPort>();
}

// Works like the CompuLAB step, with phases 2 and 3 for digital and analogue input, and NextOutput
// choosing between the digital and analogue output port.
void TSios::MachEsJetzt() {
  TCate* c = Open(OutPort());
  if (!c) return;
  const bool digital = Phase == 2;
  // A module that stays silent: the request is taken as answered without data; an answer
  // that came before this (slow) step is still taken.
  if (digital ? InPort().Pending && InPort().Wait.Expired() : AnalogPort().Pending && AnalogPort().Wait.Expired())
    Answered(Available(*c) > 0 ? c : nullptr);
  if (TransmitEmpty(*c)) {
    TIOPort& out = NextOutput == 0 ? static_cast<TIOPort&>(OutPort()) : AnalogOutPort();
    NextOutput ^= 1;
    if (Phase == 2 ? !InPort().Pending : !AnalogPort().Pending) out.MachEsJetzt();
    if (Phase == 2)
      InPort().MachEsJetzt();
    else
      AnalogPort().MachEsJetzt();
  }
  if (Available(*c) > 0) Answered(c);
}

void TSios::Answered(TCate* c) {
  std::uint8_t b = 0;
  if (c && !ReadOne(*c, b)) return;
  if (Phase == 2) {
    if (c) InPort().SetPortWord(b);
    InPort().Pending = false;
    Phase = 3;
  } else {
    TSiosAInPort& a = AnalogPort();
    if (c) SetRawOf(a, static_cast<std::size_t>(a.Channel), b);
    // Moves on after a timeout too, so one unanswered channel does not block the others; after
    // channel 3 comes 0 again.
    a.Channel = a.Channel >= 3 ? 0 : a.Channel + 1;
    a.Pending = false;
    Phase = 2;
  }
}

void TSios::Reset() {
  Phase = 2;
  NextOutput = 0;
  InPort().Pending = false;
  AnalogPort().Pending = false;
  TSerialInterface::Reset();
}

void TSios::SimStart() {
  Reset();
  TSerialInterface::SimStart();
}

void TSios::SetupComm() { ApplyLine(GetComm(), {TBaudRate::__19200, TParity::None, TStopBits::_2, false}); }

// ---- H-TRONIC USB ----

THTronic_USB_ModulAInPort::THTronic_USB_ModulAInPort() {
  Name = AnalogInCaption();
  const std::string word = ByLanguage("Kanal ", "Channel ", "Canal ");
  for (int n = 0; n < 8; ++n) {
    // Raw values have ten bits, so 1023 stands for 2.047 V and one step is about 2 mV.
    TPin& p = AddPin(word + std::to_string(n), "IN" + std::to_string(n), 0, 2.047L, false);
    p.RawMax = 1023;
  }
  SetIsInput(true);
}

// Old bytes are cleared from both the buffer and the line, because a leftover byte would shift
// every high and low pair of the next answer.
void THTronic_USB_ModulAInPort::SimStart() {
  Buffer.Clear();
  TSerialPort::SimStart();
  if (TCate* c = Open(*this)) c->PurgeIn();
  Pending = false;
}

void THTronic_USB_ModulAInPort::Request(TCate& c) {
  DropStale(c);
  Send(c, {'s', '9'});
  Pending = true;
  Wait.Start();
}

// The first call only sends the request; later calls gather bytes until a whole answer is there.
// Pins change only then, so a partial answer never reaches them.
void THTronic_USB_ModulAInPort::MachEsJetzt() {
  TCate* c = Open(*this);
  if (!c) return;
  if (!Pending) {
    Request(*c);
    return;
  }
  // What has come is read before an overdue answer is given up.
  const int n = std::min<int>(Available(*c), static_cast<int>(AnswerSize));
  if (n > 0) {
    std::array<std::uint8_t, AnswerSize> got{};
    const int read = ReadSome(*c, got.data(), n);
    for (int k = 0; k < read; ++k) Buffer.Add(got[static_cast<std::size_t>(k)]);
  }
  if (Buffer.Count < AnswerSize) {
    if (!Wait.Expired()) return;
    // A lost answer: its part is dropped, what comes of it later goes before the
    // request, and the request goes out again.
    Buffer.Clear();
    Request(*c);
    return;
  }
  // Each channel takes two bytes, high first, and only the low two bits of the high byte count:
  // 0x02 and 0x10 give 2 * 256 + 16 = 528.
  for (std::size_t ch = 0; ch < 8; ++ch) SetRawOf(*this, ch, (Buffer.At(2 * ch) & 3) * 256 + Buffer.At(2 * ch + 1));
  Buffer.Clear();
  // The next request goes out on the following call, not in this one.
  Pending = false;
}

THTronic_USB_Modul::THTronic_USB_Modul() {
  Name = "H-TRONIC USB";
  GreyInPalette = true;
  AdoptPorts<THTronic_USB_ModulAInPort>();
}

void THTronic_USB_Modul::SetupComm() { ApplyLine(GetComm(), {TBaudRate::_115200, TParity::None, TStopBits::_1, false}); }
