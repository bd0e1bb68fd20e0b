/*
 * Drives several serial I/O modules from the simulation cycle, turning received bytes into pin
 * values and output pins into commands. SetupComm sets the line, SimStart resets the exchange
 * state, and MachEsJetzt then does one step with whatever bytes are waiting. Drivers that ask and
 * wait for an answer keep their place between steps in an Awaiting flag, a receive buffer and a
 * start time. The modules at a device address send on a change of their outputs, and the remaining
 * ones listen. Stored records are read in the order they were written, base class part first.
 */
#include "hardware/modules/IO_SerialModules.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <typeinfo>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/Clock.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

using namespace serialmod;

namespace {

std::uint8_t SerialModulesLowByte(const TIOPort& port) { return static_cast<std::uint8_t>(port.GetPortWord() & 0xFF); }

// Two separate guards, so a failure to empty the input does not keep the output from being
// emptied.
void Purge(TCate& c) {
  CommQuietly([&] { c.PurgeIn(); });
  CommQuietly([&] { c.PurgeOut(); });
}

// The first port's view of the driver's port object, or nullptr while closed.
TCate* OpenOf(const TIOInterface& d) {
  return d.Ports.empty() ? nullptr : Open(static_cast<const TSerialPort&>(*d.Ports[0]));
}

// Milliseconds since a tick; a counter found below it (wrapped) counts from now.
std::uint32_t Since(std::uint32_t& tick) {
  // The tick is changed in place: with a tick of 4294967290 and a clock now at 5, it becomes 5 and
  // the result is 0, so an interval that spans the wrap is measured afresh.
  const std::uint32_t now = GetTickCount();
  if (now < tick) tick = now;
  return now - tick;
}

// Logic pins (0 or 5 V) named stem and their number, counted from first.
void LogicPins(TIOPort& port, const char* name, const char* stem, int first, int count, bool input) {
  port.Name = name;
  port.AddNumberedPins(stem, stem, first, count, 0, 5.0L, false);
  port.SetIsInput(input);
}

TPropRow* Spin(TIOInterface& d, const std::string& caption, int& value, int lo, int hi) {
  // Clamps the driver's own field rather than a copy, so building the dialog already brings an
  // out-of-range setting back between lo and hi.
  value = std::clamp(value, lo, hi);
  return d.KonfigDlg->Rows().AddSpin(caption, value, lo, hi, 120);
}

}  // namespace

// ---- AD210 ----

TAD210AInPort::TAD210AInPort() {
  Name = "ADC";
  for (int n = 1; n <= 2; ++n) {
    // The upper end is the 10-bit maximum times the step used in TAD210::MachEsJetzt: 1023 * 0.03
    // = 30.69. Change both together.
    TPin& p = AddPin("ADC " + std::to_string(n), "A" + std::to_string(n), 0, 30.69L, true);
    p.RawMax = 1023;
  }
  SetIsInput(true);
}

TAD210DigitalPort::TAD210DigitalPort() {
  Name = "DOUT";
  AddPin("PWM [0..255]", "D1", 0, 255, false);
  SetIsInput(false);
}

TAD210::TAD210() {
  Name = "AD210";
  AdoptPorts<TAD210AInPort, TAD210DigitalPort>();
}

bool TAD210::Exact() const { return typeid(*this) == typeid(TAD210); }

// Gives the order of commands. The plain AD210 runs '@', ':', ';' and starts over with '@'; a
// derived class goes from ';' back to ':', so its repeating cycle holds the two analog requests
// without the PWM output.
char TAD210::After(char command) const {
  if (command == '@') return ':';
  if (command == ':') return ';';
  return Exact() ? '@' : ':';
}

// A state machine that does one thing per step: send the PWM value, send an analog request, or
// read at its answer. While Awaiting is set no new command goes out, because the answer carries
// nothing here that tells which request it belongs to; Command alone decides that.
void TAD210::MachEsJetzt() {
  if (!Running) return;
  TCate* c = OpenOf(*this);
  if (!c) return;
  if (!Awaiting) {
    // The delay counts from the sending of the previous command, not from its answer. due_ lets
    // the first command after a start go out at once, and a RequestDelay of 0 never holds anything
    // back.
    if (!due_ && Since(stamp_) < static_cast<std::uint32_t>(RequestDelay)) return;
    due_ = false;
    stamp_ = GetTickCount();
    if (Command == '@') {
      const TPin* pin = PinAt(PwmPort(), 0);
      const Extended v = pin ? pin->GetValue() : 0;
      // The module's protocol sends 0 for a value that is not a number, and the
      // infinities lie beyond either end of the byte.
      const Extended limited = std::isnan(v) ? 0 : std::clamp(v, 0.0L, 255.0L);
      const auto pwm = static_cast<std::uint8_t>(DeviceInteger(limited, 0, 255).value_or(0));
      Send(*c, {'@'});
      Send(*c, {pwm});
      // The PWM command is not followed by a wait for an answer, so Awaiting stays clear and the
      // next command is due after the delay.
      Command = ':';
      return;
    }
    DropStale(*c);
    Send(*c, {static_cast<std::uint8_t>(Command)});
    Awaiting = true;
    Buffer.Clear();
    Wait.Start();
    return;
  }
  const TAnswerState answer = ReadAnswer(*c, Wait, [this](std::uint8_t b) {
    Buffer.Add(b);
    return Buffer.Count >= 2;
  });
  if (answer == TAnswerState::Awaited) return;
  if (answer == TAnswerState::GivenUp) {
    // A lost answer: its part is dropped, what comes of it later goes before the next
    // request, and the cycle goes on with the next command.
    Buffer.Clear();
    Awaiting = false;
    Command = After(Command);
    return;
  }
  // The high byte comes first: 0x02 and 0x00 give 512 * 0.03 = 15.36 V.
  const Extended volts = (Buffer.At(0) * 256 + Buffer.At(1)) * 0.03L;
  // Command still names the request being answered, ':' for the first input and ';' for the
  // second, so it may be advanced only after this line.
  if (TPin* p = PinAt(AnalogPort(), Command == ':' ? 0 : 1)) p->SetValue(volts);
  Buffer.Clear();
  Awaiting = false;
  Command = After(Command);
}

void TAD210::SimStart() {
  Buffer.Clear();
  TSerialInterface::SimStart();
  if (TCate* c = OpenOf(*this)) {
    // Bytes that arrive during this half second are thrown away by the purge, so they cannot be
    // taken for the first answer.
    Sleep(500);
    Purge(*c);
  }
  Awaiting = false;
  Command = '@';
  due_ = true;
}

void TAD210::getKonfigData() {
  TSerialInterface::getKonfigData();
  if (!KonfigDlg || !Exact()) return;
  KonfigDlg->Rows().AddCaption(Translate("Optionen"));
  Spin(*this, "Request Delay [ms] ", RequestDelay, 0, MaxRequestDelay);
}

void TAD210::writeToStream(TStream& stream, TWriter& w) {
  TComByteInterface::writeToStream(stream, w);
  w.WriteInteger(RequestDelay);
}

void TAD210::readFromStream(TStream& stream, TReader& r) {
  TComByteInterface::readFromStream(stream, r);
  RequestDelay = std::clamp(r.ReadInteger(), 0, MaxRequestDelay);
}

void TAD210::SetupComm() { ApplyLine(GetComm(), {TBaudRate::__38400, TParity::None, TStopBits::_1, false}); }

// ---- modules at a device address ----

void TAddressedOutputModule::MachEsJetzt() {
  if (!Running) return;
  TCate* c = OpenOf(*this);
  if (!c) return;
  const std::uint8_t data = SerialModulesLowByte(*Ports[0]);
  if (data == LastSent) return;
  LastSent = data;
  SendOutput(*c, data);
}

void TAddressedOutputModule::SimStart() {
  TSerialInterface::SimStart();
  if (TCate* c = OpenOf(*this); c && PurgeAtStart) Purge(*c);
  LastSent = static_cast<std::uint8_t>(~LastSent);
}

void TAddressedOutputModule::getKonfigData() {
  TSerialInterface::getKonfigData();
  if (!KonfigDlg) return;
  KonfigDlg->Rows().AddCaption(Translate("Adresse"));
  Spin(*this, Translate("Gerät"), Device, 1, 255);
}

void TAddressedOutputModule::writeToStream(TStream& stream, TWriter& w) {
  TComByteInterface::writeToStream(stream, w);
  w.WriteInteger(Device);
}

void TAddressedOutputModule::readFromStream(TStream& stream, TReader& r) {
  TComByteInterface::readFromStream(stream, r);
  // The limits match the dialog row and keep the address within the single byte that SendOutput
  // casts it to.
  Device = std::clamp(r.ReadInteger(), 1, 255);
}

// ---- WR64 ----

TWR64DigitalPort::TWR64DigitalPort() { LogicPins(*this, "DOUT", "D", 0, 8, false); }

TWR64::TWR64() : TAddressedOutputModule(true) {
  Name = "WR64";
  AdoptPorts<TWR64DigitalPort>();
}

// The frame is address, group and data without a header: device 5, group 2 and a port byte of 9 go
// out as 05 02 09.
void TWR64::SendOutput(TCate& c, std::uint8_t data) {
  Send(c, {static_cast<std::uint8_t>(Device), static_cast<std::uint8_t>(Group), data});
}

void TWR64::getKonfigData() {
  TAddressedOutputModule::getKonfigData();
  if (KonfigDlg) Spin(*this, Translate("Gruppe"), Group, 1, 8);
}

void TWR64::writeToStream(TStream& stream, TWriter& w) {
  TAddressedOutputModule::writeToStream(stream, w);
  w.WriteInteger(Group);
}

void TWR64::readFromStream(TStream& stream, TReader& r) {
  TAddressedOutputModule::readFromStream(stream, r);
  Group = std::clamp(r.ReadInteger(), 1, 8);
}

void TWR64::SetupComm() { ApplyLine(GetComm(), {TBaudRate::___9600, TParity::None, TStopBits::_1, false}); }

// ---- RD30 ----

TRD30DigitalPort::TRD30DigitalPort() { LogicPins(*this, "DIN", "D", 1, 30, true); }

TRD30::TRD30() {
  Name = "RD30";
  AdoptPorts<TRD30DigitalPort>();
}

// Asks for the state of all 30 inputs once, since MachEsJetzt afterwards learns only of the inputs
// the module reports. If fewer than four bytes have come after the one-second wait, the pins keep
// their values until such reports arrive.
void TRD30::SimStart() {
  TSerialInterface::SimStart();
  // The snapshot is taken before the first step may change an input.
  Running = false;
  if (TCate* c = OpenOf(*this)) {
    Purge(*c);
    Sleep(100);
    for (std::uint8_t b : {0x20, 0x21, 0x22, 0x23}) Send(*c, {b});
    Sleep(1000);
    std::array<std::uint8_t, 4> w{};
    // Three full bytes and the low six bits of the fourth make up the 30 pins; the mask removes
    // the two bits that have no pin.
    if (Available(*c) >= 4 && ReadSome(*c, w.data(), 4) == 4)
      Ports[0]->SetPortBits(w[0] | w[1] << 8 | w[2] << 16 | static_cast<std::uint32_t>(w[3] & 0x3F) << 24);
  }
  Running = true;
}

void TRD30::MachEsJetzt() {
  if (!Running) return;
  TCate* c = OpenOf(*this);
  if (!c) return;
  // Only what waits now: a module that keeps sending cannot hold the step.
  for (int left = Available(*c); left > 0; --left) {
    std::uint8_t b = 0;
    if (!ReadOne(*c, b)) break;
    // Each byte reports one input: the low five bits are its number from 1, bit 7 means on, and
    // bit 6 alone means off. So 0x85 switches the fifth pin on and 0x45 switches it off, while a
    // byte with both top bits clear is skipped.
    const int n = b & 0x1F;
    if (n < 1 || n > 30 || (b & 0xC0) == 0) continue;
    if (TPin* p = PinAt(*Ports[0], static_cast<std::size_t>(n - 1))) p->SetLogic((b & 0x80) != 0);
  }
}

void TRD30::SetupComm() { ApplyLine(GetComm(), {TBaudRate::___9600, TParity::None, TStopBits::_1, false}); }

// ---- relay interface ----

TRelIntDigitalPort::TRelIntDigitalPort() { LogicPins(*this, "REL", "REL", 1, 8, false); }

TRelInt::TRelInt() : TAddressedOutputModule(false) {
  Name = "RelInt";
  AdoptPorts<TRelIntDigitalPort>();
}

// The address and the data byte sit between fixed bytes, so all five must go out in this order.
void TRelInt::SendOutput(TCate& c, std::uint8_t data) {
  Send(c, {0x1B, static_cast<std::uint8_t>(Device), '@', data, 0x00});
}

void TRelInt::SetupComm() { ApplyLine(GetComm(), {TBaudRate::___9600, TParity::None, TStopBits::_2, false}); }

// ---- IR-365 RF ----

TIR365RFPort::TIR365RFPort() {
  Name = "Data";
  AddPin("Temp.", "T", -50, 1050, true);
  AddPin("°C/°F", "C/F", 0, 5.0L, false);
  AddPin("Mode", "MOD", 0, 15, true);
  SetIsInput(true);
}

void TIR365RFPort::SimStart() {
  TSerialPort::SimStart();
  Nibbles.Clear();
  if (TCate* c = Open(*this)) CommQuietly([&] { c->PurgeIn(); });
}

void TIR365RFPort::MachEsJetzt() {
  TCate* c = Open(*this);
  if (!c) return;
  std::array<std::uint8_t, MaxPerStep> got{};
  // Reads no more than MaxPerStep bytes; the rest stays in the queue for the next step.
  const int n = ReadSome(*c, got.data(), std::min(Available(*c), MaxPerStep));
  for (int i = 0; i < n; ++i) {
    const std::uint8_t b = got[static_cast<std::size_t>(i)];
    Nibbles.Add(b & 0x0F);
    // Only the low nibble of each byte is stored, and a byte from 0xE0 upwards ends the frame once
    // at least 14 nibbles are there. An earlier one does not clear the buffer, so a frame joined
    // in the middle grows past 14 and is then rejected by Decode.
    if (b >= 0xE0 && Nibbles.Count > 13) {
      Decode();
      Nibbles.Clear();
    }
  }
}

void TIR365RFPort::Decode() {
  if (Nibbles.Count != 14) return;
  const auto n = [&](std::size_t i) { return static_cast<int>(Nibbles.At(i)); };
  // The high byte is in nibbles 6 and 7, the low byte in 4 and 5, in tenths of a degree: 0, 1 and
  // 2, 3 give 256 + 32 + 3 = 291, or 29.1. Bit 0 of nibble 9 is the sign and bit 2 the unit pin.
  const int raw = n(6) * 4096 + n(7) * 256 + n(4) * 16 + n(5);
  Extended t = raw / 10.0L;
  if (n(9) & 1) t = -t;
  Pins[0]->SetValue(t);
  Pins[1]->SetValue(n(9) & 4 ? 5.0L : 0.0L);
  Pins[2]->SetValue(n(1));
}

TIR365RF::TIR365RF() {
  Name = "Voltcraft IR-365 RF";
  AdoptPorts<TIR365RFPort>();
}

void TIR365RF::SetupComm() { ApplyLine(GetComm(), {TBaudRate::___2400, TParity::None, TStopBits::_1, false}); }

// ---- H-TRONIC Bluetooth ----

THTronic_BT_ModulAInPort::THTronic_BT_ModulAInPort() {
  Name = ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques");
  const std::string word = ByLanguage("Kanal ", "Channel ", "Canal ");
  for (int n = 0; n < 8; ++n) {
    TPin& p = AddPin(word + std::to_string(n), "AIN" + std::to_string(n), 0, 4.095L, true);
    p.RawMax = 4095;
  }
  SetIsInput(true);
}

template <std::size_t Size>
void THTronic_BT_ExchangePort<Size>::SimStart() {
  Awaiting = false;
  TimedOut = false;
  Tick = GetTickCount();
  Buffer.Clear();
  TSerialPort::SimStart();
  if (TCate* c = Open(*this)) CommQuietly([&] { c->PurgeIn(); });
}

template <std::size_t Size>
bool THTronic_BT_ExchangePort<Size>::Collect(TCate* c) {
  if (Since(Tick) > SilenceMs) TimedOut = true;
  if (!c) return false;
  std::array<std::uint8_t, Size> got{};
  const int n = ReadSome(*c, got.data(), std::min<int>(Available(*c), Size));
  for (int i = 0; i < n; ++i) Buffer.Add(got[static_cast<std::size_t>(i)]);
  return Buffer.Count >= Size;
}

// The member bodies are in this source file, so both answer sizes in use are instantiated here for
// code elsewhere that needs them.
template class THTronic_BT_ExchangePort<17>;
template class THTronic_BT_ExchangePort<6>;

// One step sends the request and later steps collect the answer. Awaiting is set even when the
// port is closed, so that the silence limit runs and leads to a restart.
void THTronic_BT_ModulAInPort::MachEsJetzt() {
  if (!Running) return;
  TCate* c = Open(*this);
  if (!Awaiting) {
    Awaiting = true;
    Tick = GetTickCount();
    if (c) Send(*c, {'c', '0', '9'});
    return;
  }
  if (!Collect(c)) return;
  // Eight values of two bytes each, high byte first; the 17th byte is not used. The mask keeps the
  // low four bits of the high byte: 0x1A and 0xBC give 0xABC, or 2748.
  for (std::size_t k = 0; k < 8; ++k)
    if (TPin* p = PinAt(*this, k))
      p->SetRaw(static_cast<std::uint16_t>(((Buffer.At(2 * k) * 256) & 0xFFF) + Buffer.At(2 * k + 1)));
  Buffer.Clear();
  Awaiting = false;
}

THTronic_BT_ModulDOutPort::THTronic_BT_ModulDOutPort() {
  Name = ByLanguage("Digitalausgänge", "Digital outputs", "Sorties digitales");
  AddNumberedPins(Translate("Kanal") + " ", "DO", 0, 8, 0, 5.0L, false);
  SetIsInput(false);
}

void THTronic_BT_ModulDOutPort::SimStart() {
  LastSent = static_cast<std::uint8_t>(~LastSent);
  THTronic_BT_ExchangePort::SimStart();
}

void THTronic_BT_ModulDOutPort::MachEsJetzt() {
  if (!Running) return;
  TCate* c = Open(*this);
  if (Awaiting) {
    // The six answer bytes are only counted, not examined; their arrival frees the line for the
    // next exchange.
    if (!Collect(c)) return;
    Buffer.Clear();
    Awaiting = false;
    return;
  }
  const std::uint8_t data = SerialModulesLowByte(*this);
  if (data == LastSent) return;
  Awaiting = true;
  Tick = GetTickCount();
  LastSent = data;
  // The data byte is followed by its complement, for example 0x0F by 0xF0.
  if (c) Send(*c, {'c', '1', '9', data, static_cast<std::uint8_t>(~data)});
}

THTronic_BT_Modul::THTronic_BT_Modul() {
  Name = "H-TRONIC Bluetooth";
  AdoptPorts<THTronic_BT_ModulAInPort, THTronic_BT_ModulDOutPort>();
}

// Runs a full stop and start on the calling thread, so the step that triggers it takes at least
// 100 ms.
void THTronic_BT_Modul::Restart() {
  ++Restarts;
  SimStop();
  Sleep(100);
  SimStart();
}

// Outputs get the first turn, and the analog port runs in the same step only if no output answer
// is pending. Timeouts are tested at both ends: at the start for a flag already set, at the end
// for one raised in this step.
void THTronic_BT_Modul::MachEsJetzt() {
  if (!Running) return;
  THTronic_BT_ModulAInPort& a = AnalogPort();
  THTronic_BT_ModulDOutPort* d = OutPort();
  const auto timedOut = [&] { return a.TimedOut || (d && d->TimedOut); };
  if (timedOut()) {
    Restart();
    return;
  }
  try {
    // One exchange at a time: the outputs only while no analog answer is due.
    bool analog = true;
    if (d && !a.Awaiting) {
      d->MachEsJetzt();
      analog = !d->Awaiting;
    }
    if (analog) a.MachEsJetzt();
  } catch (const std::exception&) {
    Restart();
    return;
  }
  if (timedOut()) Restart();
}

void THTronic_BT_Modul::SetupComm() {
  TCate& c = GetComm();
  ApplyLine(c, {TBaudRate::___9600, TParity::None, TStopBits::_1, false});
  c.ReadTimeout = 3000;
  c.WriteTimeout = 3000;
}

THTronic_HB627::THTronic_HB627() {
  Name = "H-TRONIC HB627";
  // The base constructor has already created both ports; this drops the output port, after which
  // the pin list must be rebuilt to match.
  Ports.resize(1);
  RebuildPinList();
  UpdatePorts();
}

void THTronic_HB627::MachEsJetzt() {
  if (!Running) return;
  if (AnalogPort().TimedOut) {
    Restart();
    return;
  }
  try {
    AnalogPort().MachEsJetzt();
  } catch (const std::exception&) {
    Restart();
  }
}

THTronic_HB628::THTronic_HB628() { Name = "H-TRONIC HB628"; }

void THTronic_HB628::SimStart() {
  TSerialInterface::SimStart();
  TCate* c = OpenOf(*this);
  THTronic_BT_ModulDOutPort* d = OutPort();
  if (!c || !d) return;
  Send(*c, {'c', '1', '0', static_cast<std::uint8_t>(Watchdog ? '1' : '0')});
  // Marks the output port as waiting, so that the answer to the watchdog command is collected
  // there before an analog request goes out. This has to follow the base start, and Tick must be
  // set with it or the silence limit would run from an older time.
  d->Awaiting = true;
  d->Tick = GetTickCount();
}

void THTronic_HB628::getKonfigData() {
  TSerialInterface::getKonfigData();
  if (KonfigDlg) KonfigDlg->Rows().AddCheck("Watchdog [3s]", Watchdog);
}

void THTronic_HB628::writeToStream(TStream& stream, TWriter& w) {
  TComByteInterface::writeToStream(stream, w);
  w.WriteBoolean(Watchdog);
}

void THTronic_HB628::readFromStream(TStream& stream, TReader& r) {
  // The watchdog flag follows the COM byte, as writeToStream stores it.
  TComByteInterface::readFromStream(stream, r);
  Watchdog = r.ReadBoolean();
}

// ---- ELV SLA1 ----

TELV_SLA1DInPort::TELV_SLA1DInPort() {
  Name = ByLanguage("Digitaleingänge", "Digital inputs", "Entrées digitales");
  const std::string word = ByLanguage("Eingang ", "Input ", "Entrée ");
  ClearPins();
  AddNumberedPins(word, "SL", 1, 4, 0, 5.0L, false);
  SetIsInput(true);
}

void TELV_SLA1DInPort::MachEsJetzt() {
  TCate* c = Open(*this);
  if (!c) return;
  for (int left = Available(*c); left > 0; --left) {
    std::uint8_t b = 0;
    if (!ReadOne(*c, b)) break;
    Take(b);
  }
}

// Assembles one frame across calls. A DLE is dropped and the byte after it is stored as it is, so
// a data byte equal to ETX does not end the frame. A bare ETX ends it, and the buffer is cleared
// whether or not the frame was usable.
void TELV_SLA1DInPort::Take(std::uint8_t b) {
  constexpr std::uint8_t STX = 0x02, ETX = 0x03, DLE = 0x10;
  if (Escaped) {
    Escaped = false;
    Frame.Add(b);
    return;
  }
  if (b == DLE) {
    Escaped = true;
    return;
  }
  if (b != ETX) {
    Frame.Add(b);
    return;
  }
  if (Frame.Count >= 8 && Frame.At(0) == STX) {
    const std::size_t channel = Frame.At(1);
    // Bytes 4 to 7 are a signed value in hundredths, lowest byte first: F4 01 00 00 is 500, which
    // sets the pin to 5.00.
    const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(Frame.At(4)) | Frame.At(5) << 8 |
                                                 Frame.At(6) << 16 | static_cast<std::uint32_t>(Frame.At(7)) << 24);
    if (channel < 4)
      if (TPin* p = PinAt(*this, channel)) p->SetValue(value / 100.0L);
  }
  Frame.Clear();
}

TELV_SLA1::TELV_SLA1() {
  Name = "ELV SLA1";
  GreyInPalette = true;
  AdoptPorts<TELV_SLA1DInPort>();
}

void TELV_SLA1::getKonfigData() {
  // The module's fixed rate, ahead of the serial rows.
  if (KonfigDlg) KonfigDlg->Rows().AddCaption("BAUDRATE => 9600");
  TSerialInterface::getKonfigData();
}

// The last value turns on the port's Multimeter flag, which the other drivers here leave off.
void TELV_SLA1::SetupComm() { ApplyLine(GetComm(), {TBaudRate::___9600, TParity::None, TStopBits::_1, true}); }
