/*
 * Runs three families of serial boards, each with its own byte exchange, on shared helpers that
 * check, configure, read and write the COM port. The Intelligent Interface alternates between two
 * commands and uses the current one to decide which analog pin an answer belongs to. The USB I/O
 * 24 writes changed output ports at once but asks its input ports in turn, keeping one request
 * open at a time. The K8056 sends a checksummed frame when its relay pattern differs from the last
 * one sent. Each cycle begins by looking for an open port, without which nothing is sent.
 */
#include "hardware/boards/IO_SerialBoards.h"

#include <algorithm>
#include <initializer_list>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Clock.h"
#include "platform/ObjectStream.h"

namespace {

// The driver's port object while its COM port is open, else nullptr.
TCate* OpenComm(const TSerialPort& port) {
  TCate* c = port.Comm();
  return c && c->Port() != 0 && c->Connected() ? c : nullptr;
}

void SerialBoardsPut(TCate& c, std::initializer_list<std::uint8_t> bytes) {
  CommQuietly([&] { c.Write(bytes.begin(), static_cast<int>(bytes.size())); });
}

int Waiting(TCate& c) {
  // The count starts at 0 and negative results are turned into 0, so callers can treat every
  // failure as nothing waiting.
  int n = 0;
  CommQuietly([&] { n = c.InQueCount(); });
  return n > 0 ? n : 0;
}

// May return fewer bytes than asked for; callers compare the result with the count they need
// before they use the buffer.
int Take(TCate& c, std::uint8_t* buffer, int count) {
  int n = 0;
  CommQuietly([&] { n = c.Read(buffer, count); });
  return n > 0 ? n : 0;
}

void Line(TCate& c, TBaudRate baud) {
  CommQuietly([&] { c.SetBaudRate(baud); });
  CommQuietly([&] { c.SetDatabits(TDataBits::_8); });
  CommQuietly([&] { c.SetParity(TParity::None); });
  CommQuietly([&] { c.SetStopbits(TStopBits::_1); });
  c.Multimeter = false;
}

// The qualified call is essential: the drivers' writeToStream overrides call this helper, so a
// virtual call would recurse without end. The COM number follows the base data as one raw byte,
// and ReadComByte must keep the same order.
void WriteComByte(TSerialInterface& d, TStream& stream, TWriter& w) {
  d.TSerialInterface::writeToStream(stream, w);
  w.WriteRawUInt8(static_cast<std::uint8_t>(d.ComNumber()));
}

void ReadComByte(TSerialInterface& d, TStream& stream, TReader& r) {
  d.TSerialInterface::readFromStream(stream, r);
  d.SetComPort(r.ReadRawUInt8());
}

}  // namespace

// ---- fischertechnik Intelligent Interface ----

TFT_IntelligentDOutPort::TFT_IntelligentDOutPort() {
  Name = ByLanguage("Motorausgänge", "Motor outputs", "Sorties moteurs");
  MotorPins(1);
}

void TFT_IntelligentDOutPort::MotorPins(int first) {
  // The extension's constructor calls this a second time, after the base constructor has made
  // motors 1 to 4; clearing first leaves only motors 5 to 8.
  ClearPins();
  for (int n = first; n < first + 4; ++n) {
    const std::string motor = "Motor " + std::to_string(n);
    const std::string m = "M" + std::to_string(n);
    AddPin(motor + ByLanguage(" links", " left", " gauche"), m + "L", 0, 5.0L, false);
    AddPin(motor + ByLanguage(" rechts", " right", " droite"), m + "R", 0, 5.0L, false);
  }
  SetIsInput(false);
}

std::uint8_t TFT_IntelligentDOutPort::OutputByte() const { return static_cast<std::uint8_t>(GetPortWord() & 0xFF); }

TFT_IntelligentDInPort::TFT_IntelligentDInPort() {
  Name = ByLanguage("Digital-Eingänge", "Digital inputs", "Entrées digitales");
  InputPins(1);
}

void TFT_IntelligentDInPort::InputPins(int first) {
  ClearPins();
  AddNumberedPins(ByLanguage("Digitaleingang E", "Digital input E", "Entrée digitale E"), "E", first, 8, 0, 5.0L,
                  false);
  SetIsInput(true);
}

TFT_IntelligentAInPort::TFT_IntelligentAInPort() {
  Name = ByLanguage("Analog-Eingänge", "Analogue inputs", "Entrées analogiques");
  for (const char* axis : {"EX", "EY"}) {
    TPin& p =
        AddPin(ByLanguage("Analog ", "Analogue ", "Analogique ") + std::string(axis) + " [%]", axis, 0, 100, true);
    // A raw value of 1024 corresponds to the pin's upper end, 100 percent.
    p.RawMax = 1024;
  }
  SetIsInput(true);
}

void TFT_IntelligentAInPort::Take(std::uint16_t value, std::uint8_t command) {
  // The answer read now belongs to the command before the current one.
  const std::size_t pin = command == 0xC5 || command == 0xCA ? 1 : 0;
  // In the basic driver 0xC5 leads to EY and 0xC9 to EX; with the extension 0xCA leads to EY and
  // 0xC6 to EX.
  if (pin < Pins.size()) Pins[pin]->SetRaw(value);
}

TFT_IntelligentExtensionDOutPort::TFT_IntelligentExtensionDOutPort() {
  Name = ByLanguage("Motorausgänge (Extension)", "Motor outputs (Extension)", "Sorties moteurs (Extension)");
  MotorPins(5);
  Command = 0xC6;
  Other = 0xCA;
}

TFT_IntelligentExtensionDInPort::TFT_IntelligentExtensionDInPort() {
  Name = ByLanguage("Digitaleingänge (Extension)", "Digital inputs (Extension)", "Entrées digitales (Extension)");
  InputPins(9);
}

TFT_Intelligent::TFT_Intelligent() {
  Name = "ft-Intelligent Interface";
  GreyInPalette = true;
  // The order is binding: MotorPort and InputPort cast Ports[0] and Ports[1], and AnalogPort casts
  // the last entry, all without a type check.
  AdoptPorts<TFT_IntelligentDOutPort, TFT_IntelligentDInPort, TFT_IntelligentAInPort>();
}

void TFT_Intelligent::MachEsJetzt() {
  TCate* c = OpenComm(MotorPort());
  if (!c) return;
  const std::uint32_t now = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 5 it is
  // 21, which is more than 20, so the exchange takes place.
  if (now - LastExchange <= ExchangeMs) return;
  LastExchange = now;
  // Starting at 1 means that a queue length that could not be read holds the command back, just as
  // unsent bytes do.
  int queued = 1;
  CommQuietly([&] { queued = c->OutQueCount(); });
  if (queued == 0) SendCommand(*c);
  // The pairing of answers with commands rests on these thresholds (see TFT_IntelligentAInPort::Take).
  if (Waiting(*c) > Threshold()) TakeAnswer(*c);
}

void TFT_Intelligent::SendCommand(TCate& c) {
  TFT_IntelligentDOutPort& m = MotorPort();
  // Swapping comes before sending, so Command names the command just sent when TakeAnswer uses it.
  // The first one sent after construction is therefore 0xC9, not 0xC5.
  m.Alternate();
  SerialBoardsPut(c, {m.Command, m.OutputByte()});
}

void TFT_Intelligent::TakeAnswer(TCate& c) {
  std::array<std::uint8_t, 3> a{};
  // A short read is dropped and the pins keep their values. A full answer is the input byte
  // followed by the analog value, high byte first: 0x02 and 0x00 give 512.
  if (Take(c, a.data(), 3) != 3) return;
  InputPort().SetPortWord(a[0]);
  AnalogPort().Take(static_cast<std::uint16_t>(a[1] << 8 | a[2]), MotorPort().Command);
}

void TFT_Intelligent::SimStart() {
  TSerialInterface::Reset();
  TSerialInterface::SimStart();
}

void TFT_Intelligent::SetupComm() { Line(GetComm(), TBaudRate::___9600); }

void TFT_Intelligent::writeToStream(TStream& stream, TWriter& w) { WriteComByte(*this, stream, w); }
void TFT_Intelligent::readFromStream(TStream& stream, TReader& r) { ReadComByte(*this, stream, r); }

TFT_IntelligentExtension::TFT_IntelligentExtension() {
  Name = "ft-Interface + Extension";
  // Inserting at 2 and 3 gives the order motors, inputs, extension inputs, extension motors,
  // analog. The analog port must stay last, because AnalogPort takes Ports.back().
  Ports.insert(Ports.begin() + 2, std::make_unique<TFT_IntelligentExtensionDInPort>());
  Ports.insert(Ports.begin() + 3, std::make_unique<TFT_IntelligentExtensionDOutPort>());
  RebuildPinList();
  UpdatePorts();
}

void TFT_IntelligentExtension::SendCommand(TCate& c) {
  TFT_IntelligentExtensionDOutPort& e = ExtMotorPort();
  e.Alternate();
  // One command byte covers both motor groups, and only the extension port's command pair
  // alternates here; TakeAnswer must therefore pass that port's Command.
  SerialBoardsPut(c, {e.Command, MotorPort().OutputByte(), e.OutputByte()});
}

void TFT_IntelligentExtension::TakeAnswer(TCate& c) {
  std::array<std::uint8_t, 4> a{};
  // MachEsJetzt calls this only with at least five bytes waiting, so after four are taken the rest
  // stays queued for a later exchange.
  if (Take(c, a.data(), 4) != 4) return;
  InputPort().SetPortWord(a[0]);
  ExtInputPort().SetPortWord(a[1]);
  AnalogPort().Take(static_cast<std::uint16_t>(a[2] << 8 | a[3]), ExtMotorPort().Command);
}

// ---- Ravar/Elexol USB I/O 24 ----

TRavar_USB_IO24_Port::TRavar_USB_IO24_Port(char letter) : Letter(letter) {
  const std::string l(1, letter);
  Name = "Port " + l;
  AddNumberedPins("Port " + l + "; Bit ", l, 0, 8, 0, 5.0L, false);
  SetIsInput(true);
}

void TRavar_USB_IO24_Port::SimStart() {
  TSerialPort::SimStart();
  if (!Driver) return;
  TCate& c = Driver->GetComm();
  Line(c, TBaudRate::___9600);
  // Tells the board the port's direction, 0xFF for input and 0x00 for output: port B as input
  // sends '!', 'B', 0xFF. The line has to be configured first.
  if (TCate* open = OpenComm(*this))
    SerialBoardsPut(*open, {'!', static_cast<std::uint8_t>(Letter), static_cast<std::uint8_t>(IsInput ? 0xFF : 0x00)});
}

void TRavar_USB_IO24_Port::Reset() {
  LastWritten = 255;
  Pending = false;
  TSerialPort::Reset();
}

TRavar_USB_IO24::TRavar_USB_IO24() {
  Name = "USB I/O 24 II";
  for (char l : {'A', 'B', 'C'}) Ports.push_back(std::make_unique<TRavar_USB_IO24_Port>(l));
  CountOutputs();
  RebuildPinList();
  UpdatePorts();
}

void TRavar_USB_IO24::CountOutputs() {
  int outputs = 0;
  // A port counts as a whole, so two output ports give 16 outputs. The sum must be renewed
  // whenever a direction changes.
  for (const auto& p : Ports) outputs += p->IsInput ? 0 : 1;
  NumOutputs = 8 * outputs;
}

void TRavar_USB_IO24::SetDirections(bool a, bool b, bool c) {
  const bool in[] = {a, b, c};
  for (int i = 0; i < 3; ++i) LetterPort(i).SetIsInput(in[i]);
  CountOutputs();
  RebuildPinList();
}

void TRavar_USB_IO24::MachEsJetzt() {
  TCate* c = OpenComm(LetterPort(0));
  for (int i = 0; i < 3 && c; ++i) {
    TRavar_USB_IO24_Port& p = LetterPort(i);
    if (p.IsInput) continue;
    const auto v = static_cast<std::uint8_t>(p.GetPortWord() & 0xFF);
    // Outputs are compared in every cycle but cost traffic only when their value changes; they do
    // not wait for their turn.
    if (v == p.LastWritten) continue;
    SerialBoardsPut(*c, {static_cast<std::uint8_t>(p.Letter), v});
    p.LastWritten = v;
  }
  // Turn is a public member, so it is brought into range before it serves as an index.
  Turn = std::clamp(Turn, 0, 2);
  TRavar_USB_IO24_Port& p = LetterPort(Turn);
  if (p.IsInput) {
    if (!p.Pending) {
      if (!c) return;
      // The lower-case letter asks for a port's value, 'b' for port B, while the upper-case letter
      // above writes one. The answer does not name its port, so Turn stays put until the answer
      // arrives or the wait expires.
      SerialBoardsPut(*c, {static_cast<std::uint8_t>(p.Letter - 'A' + 'a')});
      p.Pending = true;
      p.Wait.Start();
      return;
    }
    if (c && Waiting(*c) > 0) {
      // Only what waits now; the last byte is the port's latest value.
      std::uint8_t last = 0;
      int got = 0;
      for (int left = Waiting(*c); left > 0; --left) {
        std::uint8_t b = 0;
        if (Take(*c, &b, 1) != 1) break;
        last = b;
        ++got;
      }
      if (got > 0) {
        p.SetPortWord(last);
        p.Pending = false;
      }
    } else if (p.Wait.Expired()) {
      // A lost answer: the turn goes on.
      p.Pending = false;
    }
    if (p.Pending) return;
  }
  // Reached by an output port, after an answer, or after an expired wait; A, B and C follow each
  // other and C leads back to A.
  Turn = (Turn + 1) % 3;
}

void TRavar_USB_IO24::SimStart() {
  TSerialInterface::SimStart();
  TSerialInterface::Reset();
  Turn = 0;
}

void TRavar_USB_IO24::SetupComm() { Line(GetComm(), TBaudRate::___9600); }

void TRavar_USB_IO24::getKonfigData() {
  TSerialInterface::getKonfigData();
  if (!KonfigDlg) return;
  if (directionNames_.empty()) directionNames_ = {Translate("Eingang"), Translate("Ausgang")};
  TPropScrollbox& sheet = *KonfigDlg->PropScrollbox;
  sheet.AddCaption(Translate("Digital"));
  for (int i = 0; i < 3; ++i) {
    // Index 0 means input, matching the order of directionNames_; setKonfigData reads the choice
    // back by the same rule.
    dlgDirections_[static_cast<std::size_t>(i)] = LetterPort(i).IsInput ? 0 : 1;
    sheet.AddCombo(LetterPort(i).Name, dlgDirections_[static_cast<std::size_t>(i)], directionNames_, 120);
  }
}

void TRavar_USB_IO24::setKonfigData() {
  TSerialInterface::setKonfigData();
  SetDirections(dlgDirections_[0] == 0, dlgDirections_[1] == 0, dlgDirections_[2] == 0);
}

void TRavar_USB_IO24::writeToStream(TStream& stream, TWriter& w) { WriteComByte(*this, stream, w); }

void TRavar_USB_IO24::readFromStream(TStream& stream, TReader& r) {
  ReadComByte(*this, stream, r);
  // The output count and the pin list derive from the ports, so both are rebuilt after reading.
  CountOutputs();
  RebuildPinList();
}

// ---- Velleman K8056 ----

TK8056OutPort::TK8056OutPort() {
  Name = ByLanguage("Relais", "Relays", "Relais");
  const std::string word = ByLanguage("Relais ", "Relay ", "Relais ");
  AddNumberedPins(word, "R", 1, 8, 0, 5.0L, false);
  SetIsInput(false);
}

void TK8056OutPort::MachEsJetzt() {
  TCate* c = OpenComm(*this);
  if (!c) return;
  // Relay 1 is the frame's bit 7.
  std::uint8_t relays = 0;
  for (std::size_t n = 0; n < Pins.size() && n < 8; ++n)
    if (Pins[n]->GetLogic()) relays |= static_cast<std::uint8_t>(0x80 >> n);
  if (relays == LastSent) return;
  CommQuietly([&] { c->SetBaudRate(TBaudRate::___2400); });
  // The last byte is the negated sum, which brings all five to 0 modulo 256. For card 1 with only
  // relay 1 on, 13 + 1 + 66 + 128 = 208, and the checksum is 48.
  const std::uint8_t sum = static_cast<std::uint8_t>(13 + CardAddress + 'B' + relays);
  SerialBoardsPut(*c, {13, CardAddress, 'B', relays, static_cast<std::uint8_t>(-sum)});
  LastSent = relays;
  // The pause follows only a frame that was sent; cycles without a change return earlier.
  Delay(400);
}

TK8056::TK8056() {
  Name = "Velleman K8056";
  Ports.push_back(std::make_unique<TK8056OutPort>());
  SetKartenAdresse(1);
  RebuildPinList();
  BaseAddress = 0;
  UpdatePorts();
  HelpContext = 37000;
}

std::string TK8056::BiboName() const {
  return ByLanguage("Velleman K8056\rRelaiskarte", "Velleman K8056\rRelay card", "Carte relais\rVelleman K8056");
}

void TK8056::SetKartenAdresse(int a) {
  // Clamping here covers the dialog and stored files alike: a stored 0 becomes 1 and 300 becomes
  // 255, so the cast to one byte loses nothing.
  address_ = std::clamp(a, 1, 255);
  OutPort().CardAddress = static_cast<std::uint8_t>(address_);
}

void TK8056::getKonfigData() {
  TSerialInterface::getKonfigData();
  if (!KonfigDlg) return;
  dlgAddress_ = address_;
  KonfigDlg->PropScrollbox->AddSpin(Translate("Adresse") + " (" + Translate("Karte") + ")", dlgAddress_, 1, 255, 90);
}

void TK8056::setKonfigData() {
  TSerialInterface::setKonfigData();
  SetKartenAdresse(dlgAddress_);
  UpdatePorts();
}

void TK8056::writeToStream(TStream& stream, TWriter& w) {
  // The address comes before the base data and the COM number after it, as an integer rather than
  // the raw byte the other boards use. readFromStream depends on exactly this order.
  w.WriteInteger(address_);
  TSerialInterface::writeToStream(stream, w);
  w.WriteInteger(ComNumber());
}

void TK8056::readFromStream(TStream& stream, TReader& r) {
  SetKartenAdresse(r.ReadInteger());
  TSerialInterface::readFromStream(stream, r);
  SetComPort(r.ReadInteger());
  UpdatePorts();
}

void TK8056::SimStart() {
  SetKartenAdresse(address_);
  TSerialInterface::SimStart();
}

void TK8056::SetupComm() {
  TSerialInterface::SetupComm();
  TCate& c = GetComm();
  // Applied after the base class's setup so that 2400 baud, 8 data bits, no parity and 1 stop bit
  // are what remains.
  Line(c, TBaudRate::___2400);
  c.BisteGDM = false;
}
