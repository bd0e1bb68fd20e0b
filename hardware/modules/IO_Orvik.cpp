/*
 * Drives three serial I/O modules by a request and answer exchange and mirrors their pins into
 * port objects. MachEsJetzt is the cycle's entry: it hands the open line to the module's Step,
 * which first gives up a stalled answer, then either sends one request or looks for the awaited
 * bytes, so Link.Awaiting decides the direction. Requests are packed from the port pins, and
 * Evaluate unpacks a complete answer back into pins before it clears the way for the next request.
 * Ports and pins are addressed by position, so each constructor must build them in the order of
 * its class's index enum and call RememberLayout last. Stream records are read in exactly the
 * order they are written.
 */
#include "hardware/modules/IO_Orvik.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <typeinfo>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/Clock.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"
#include "platform/Streams.h"

namespace {

// Comes to 72000 ticks per second; Evaluate divides time stamp differences by it, so 7200 ticks
// are 0.1 s.
constexpr double kTimeStampHz = 18'432'000.0 / 256.0;
constexpr std::uint8_t kReferenceCodes[3] = {0, 1, 3};

// The item list of the "SOURCE" rows, kept for the life of the program.
const std::vector<std::string>& SourceItems() {
  static const std::vector<std::string> items{"EXTERNAL", "VCC", "INTERNAL 1.1 V"};
  return items;
}

// The clamp keeps the table index valid whatever the source holds: 2 gives code 3, and so does 7.
std::uint8_t ReferenceCode(int source) { return kReferenceCodes[std::clamp(source, 0, 2)]; }

// The threshold is strict: exactly 2.5 counts as low.
bool High(const TIOPort& port, std::size_t i) { return port.Pins[i]->GetValue() > 2.5L; }
// The request fields take the low bits of the whole value.
std::optional<std::int64_t> Rounded(const TIOPort& port, std::size_t i) {
  return DeviceInteger(port.Pins[i]->GetValue(), INT64_MIN, INT64_MAX);
}

// Least significant byte first: 10 27 00 00 gives 10000. Each byte is widened to unsigned before
// the shift, so a top byte of 0x80 or more cannot overflow a signed int.
std::uint32_t U32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | b[1] << 8); }

// ADC pins take their range from VREF before each reading.
void ApplyAdc(TIOPort& port, std::size_t n, int vref, std::uint16_t raw) {
  // The range is set before the raw value, so the reading is scaled by the current VREF; 1100 mV
  // makes High 1.1.
  TPin& pin = *port.Pins[n];
  pin.High = vref / 1000.0L;
  pin.SetRaw(raw);
}

void AdcRows(IPropertySink& box, int& source, int& vref) {
  box.AddCaption("ADC VREF");
  box.AddCombo("SOURCE", source, SourceItems(), 120);
  box.AddSpin("VREF [mV] ", vref, 0, 5300, 120);
}

// Returns the same pin, so a caller can go on to set its Direction in one expression.
TPin& Mark(TPin& pin) {
  pin.Mode3 = 1;
  return pin;
}

// The given high value is only the starting range, since ApplyAdc replaces it with every answer.
// RawMax 1023 is the full scale of a ten-bit reading.
void AddAdcPins(TIOPort& port, Extended high) {
  for (int n = 0; n < 6; ++n) {
    TPin& p = port.AddPin("ADC " + std::to_string(n), "ADC" + std::to_string(n), 0, high, true);
    p.RawMax = 1023;
  }
}

}  // namespace

// ---- shared pieces ----

namespace orvikports {

// Folds the three code groups onto one letter: 'H' and 'K' both give 'B', 'J' and 'M' both give
// 'D'. Other codes come back unchanged.
char PortLetter(char code) {
  if (code >= 'H' && code <= 'J') return static_cast<char>(code - 6);
  if (code >= 'K' && code <= 'M') return static_cast<char>(code - 9);
  return code;
}

std::string PortName(char code) {
  const std::string letter(1, PortLetter(code));
  if (code >= 'H' && code <= 'J') return "Port " + letter + " (write) ";
  if (code >= 'K' && code <= 'M') return "Data Direction " + letter;
  return "Port " + letter + " (read) ";
}

// Because port D starts at pin 2, bit 0 of its port word stands for D2. That is why the port D
// bytes are shifted by two on their way to and from the line.
int FirstPinNumber(char code) { return PortLetter(code) == 'D' ? 2 : 0; }

// Code 'M' gives the short names DRD2 to DRD7, code 'J' gives D2 to D7.
void MakeLetterPins(TIOPort& port, char code) {
  port.Name = PortName(code);
  const std::string letter(1, PortLetter(code));
  const bool direction = code >= 'K' && code <= 'M';
  for (int k = 0; k < 6; ++k) {
    const std::string n = std::to_string(FirstPinNumber(code) + k);
    Mark(port.AddPin(port.Name + n, (direction ? "DR" : "") + letter + n, 0, 5.0L, false));
  }
  // Added only after the loop, because the pin names are built from port.Name and must not carry
  // this suffix.
  if (direction) port.Name += " (HI=INPUT)";
  port.SetIsInput(code >= 'B' && code <= 'D');
}

}  // namespace orvikports

// A true result uses up the poll, so call it only when ready to act on it. With LastPoll 1000 and
// a delay of 50 the next poll is due at 1050. A negative delay counts as zero.
bool TOrvikLink::PollDue(std::uint32_t now) {
  // After the millisecond counter wraps, the stored tick would lie in the future and block polling
  // for a long time; the delay starts anew instead.
  if (now < LastPoll) LastPoll = now;
  // Added in 64 bits, so a LastPoll close to the 32-bit limit does not wrap and look due too
  // early.
  if (static_cast<std::uint64_t>(LastPoll) + static_cast<std::uint64_t>(std::max(RequestDelay, 0)) > now) return false;
  LastPoll = now;
  return true;
}

bool TOrvikLink::GiveUp(std::uint32_t now, int found, bool usable) {
  if (!Awaiting) return false;
  if (now < AwaitSince) AwaitSince = now;
  // Must be taken before Found is overwritten. The count covers taken and waiting bytes together,
  // so moving a byte from the queue to the buffer is not mistaken for an arrival.
  const bool arrived = found > Found;
  Found = found;
  // Between two slow cycles the whole answer may have come: the time counts
  // only while nothing arrives.
  if (arrived) AwaitSince = now;
  // With AwaitSince at 5000 and nothing new, tick 6000 still waits and 6001 gives up. Bytes that
  // the step can use hold off the give-up however long the cycle took.
  if (arrived || usable || now - AwaitSince <= AnswerTimeoutMs) return false;
  Awaiting = false;
  return true;
}

void TOrvikLink::Restart(TCate& comm) {
  if (comm.Connected()) {
    comm.PurgeIn();
    comm.PurgeOut();
  }
  // Cleared even when the line is closed, so the next step begins with a request and not with
  // waiting for an answer to the previous run.
  Awaiting = false;
}

void SetupOrvikLine(TCate& c) {
  c.SetBaudRate(TBaudRate::__57600);
  c.SetDatabits(TDataBits::_8);
  c.SetParity(TParity::None);
  c.SetStopbits(TStopBits::_1);
  c.Multimeter = false;
  c.BisteGDM = false;
}

// The spin row is bound to the caller's delay and uses the same 0 to 5300 range that OrvikMs
// applies to loaded records.
void AddRequestDelayRow(IPropertySink& box, int& delay, int width) {
  box.AddCaption(Translate("Optionen"));
  box.AddSpin("Request Delay [ms] ", delay, 0, 5300, width);
}

int OrvikMs(int v) { return std::clamp(v, 0, 5300); }

namespace {

// The converter's reference source and voltage, as the modules with one keep them in their records.
void WriteAdc(TWriter& writer, int source, int vref) {
  writer.WriteInteger(source);
  writer.WriteInteger(vref);
}

// Reads in the order of WriteAdc. Both values are clamped, so a damaged record cannot bring in a
// source outside the item list.
void ReadAdc(TReader& reader, int& source, int& vref) {
  source = std::clamp(reader.ReadInteger(), 0, 2);
  vref = OrvikMs(reader.ReadInteger());
}

}  // namespace

// A line error ends the setup quietly and leaves the remaining settings unmade; other exceptions
// still reach the caller.
void TOrvikInterface::SetupComm() {
  try {
    SetupOrvikLine(GetComm());
  } catch (const ECommError&) {
  }
}

// The base start comes first and the queues are purged after it, so leftovers on the line are not
// taken for the first answer. The caller is then held for 100 ms.
void TOrvikInterface::SimStart() {
  TSerialInterface::SimStart();
  Link.Restart(GetComm());
  Sleep(100);
}

// Does nothing while this module or one of its ports is in a delay, while the driver is stopped,
// or without a COM number and an open line. After a line error the link state stays as the step
// left it, and the next cycle goes on from there.
void TOrvikInterface::MachEsJetzt() {
  if (InDelay || !Running || ComNumber() == 0) return;
  for (const auto& p : Ports)
    if (p->InDelay) return;
  TCate& c = GetComm();
  if (!c.Connected()) return;
  // A failing device costs the cycle its transfer, never the circuit.
  try {
    Step(c);
  } catch (const ECommError&) {
  }
}

// Runs at the end of a constructor, once the last pin is in place; a pin added later would make
// CheckLayout refuse the module's own records.
void TOrvikInterface::RememberLayout() {
  layout_.clear();
  for (const auto& p : Ports) layout_.push_back(p->Pins.size());
}

void TOrvikInterface::CheckLayout() const {
  // The port count is compared first, and the loop ends at the first difference, so layout_ is
  // never indexed past its end.
  bool same = Ports.size() == layout_.size();
  for (std::size_t i = 0; same && i < Ports.size(); ++i) same = Ports[i]->Pins.size() == layout_[i];
  if (!same) throw EReadError(readreason::Text(readreason::kModulePins, {Name}));
}

void TOrvikInterface::CheckGiveUp(TCate& comm) {
  if (!Link.Awaiting) return;
  // A negative queue count is treated as no bytes waiting.
  const int waiting = std::max(comm.InQueCount(), 0);
  // A module that takes whole answers can use the queue only when 33 or 21 bytes wait, while the
  // one that reads single bytes can use it from the first.
  if (!Link.GiveUp(GetTickCount(), AnswerTaken() + waiting, waiting >= bytesPerStep_)) return;
  comm.PurgeIn();
  // Clears the partial count along with the purged queue; otherwise the next answer would be
  // appended to the remains of this one. Awaiting is already false here, so the same step may send
  // the next request.
  DropAnswer();
}

// ---- FREQ ----

TNelmor_DigitalPort::TNelmor_DigitalPort(char code) { orvikports::MakeLetterPins(*this, code); }

TADPort::TADPort() {
  Name = "ADC";
  AddAdcPins(*this, 1.1L);
  SetIsInput(true);
}

// The order of the names is the bit order BuildRequest relies on; D7 is last, at index 5, and is
// sent apart from the others.
TDOPort::TDOPort() {
  Name = "Digital OUT";
  for (const char* p : {"B2", "B3", "B5", "D3", "D6", "D7"}) AddPin(std::string("DOUT ") + p, p, 0, 5.0L, false);
  SetIsInput(false);
}

namespace {
// Pins of a generator port: those to the device first, then those from it.
void GeneratorPins(TIOPort& port, std::initializer_list<std::tuple<const char*, const char*, Extended, bool>> pins) {
  for (const auto& [shortName, name, high, toDevice] : pins)
    port.AddPin(name, shortName, 0, high, high > 5.0L).Direction = toDevice ? 1 : 0;
}
}  // namespace

TGEN1Port::TGEN1Port() {
  Name = "Generator 1 @D6";
  GeneratorPins(*this, {{"SC1", "Clock Source select", 7, true},
                        {"MD1", "Mode select", 3, true},
                        {"CP1", "Compare value", 255, true},
                        {"EC1", "Ext. clock enable", 255, true},
                        {"F1", "Frequency {Hz]", 255, false},
                        {"PW1", "Pulse width [%]", 255, false}});
}

TGEN2Port::TGEN2Port() {
  Name = "Generator 2 @D3 Pulse";
  GeneratorPins(*this, {{"TB2", "Timebase select", 3, true},
                        {"TH2", "Time High", 65535, true},
                        {"TL2", "Time Low", 65535, true},
                        {"CT2", "Cont./Single shot", 5.0L, true},
                        {"|TG2", "Trigger/ Sync", 5.0L, true},
                        {"TH2", "Time high [s]", 255, false},
                        {"TL2", "Time low [s]", 255, false},
                        {"PW2", "Pulse width [%]", 255, false}});
}

TGEN3Port::TGEN3Port() {
  Name = "Generator 3 @B3) 72KHz PWM";
  GeneratorPins(*this, {{"CP3", "Compare value", 255, true}, {"PW3", "Pulse width [%]", 255, false}});
}

// The row is chosen by the gate code and the column by the decade of x. For g 63 and x 1234 the
// column is 5 and the entry 3, so the result is 1230.
Extended RoundFrequency(int g, Extended x) {
  // clang-format off
  static constexpr struct { int G; std::array<int, 9> Digits; } kRows[] = {
    {0,   {7, 0, 0, 0, 0, 0, 0, 0, 0}},
    {3,   {7, 5, 4, 3, 2, 2, 3, 3, 3}},
    {7,   {7, 5, 4, 3, 2, 2, 3, 3, 3}},
    {15,  {7, 5, 4, 3, 2, 2, 3, 4, 4}},
    {31,  {7, 5, 4, 3, 2, 2, 4, 4, 4}},
    {63,  {7, 5, 4, 3, 3, 3, 4, 5, 4}},
    {127, {7, 5, 4, 3, 3, 3, 4, 5, 5}},
    {255, {7, 5, 4, 3, 3, 4, 5, 6, 7}},
  };
  // clang-format on
  std::size_t column = 0;
  // Counts the decade bounds from 0.1 upwards that x reaches; it stops at column 8, which takes
  // everything from one million up.
  for (Extended bound = 0.1L; column < 8 && x >= bound; bound *= 10) ++column;
  // Stays at seven digits for a gate code without a row.
  int digits = 7;
  for (const auto& row : kRows)
    if (row.G == g) digits = row.Digits[column];
  // Zero in the table means no rounding, as for gate code 0 from 0.1 upwards.
  return digits == 0 ? x : RoundToDigits(digits, x);
}

TNelmorFreq::TNelmorFreq() : TOrvikInterface("FREQ", AnswerSize) {
  Name = "Nelmor Orvik / FREQ";
  FreePorts();
  auto counter = std::make_unique<TSerialPort>();
  counter->Name = Translate("Zähler");
  for (const auto& [s, n] : {std::pair{"F", "Frequency value [Hz]"}, {"T", "Period [s]"}, {"TE", "Time ellapsed [s]"},
                             {"CNT", "Counter value"}})
    counter->AddPin(n, s, 0, 5.0L, true);
  // Index 4, followed by "|RES" at 5; Evaluate fills indices 0 to 3.
  counter->AddPin("Gate select", "GT", 0, 5.0L, true).Direction = 1;
  counter->AddPin("Counter Reset", "|RES", 0, 5.0L, false).Direction = 1;
  Ports.push_back(std::move(counter));
  Ports.push_back(std::make_unique<TADPort>());
  for (char code : {'B', 'C', 'D'}) Ports.push_back(std::make_unique<TNelmor_DigitalPort>(code));
  AdoptPorts<TDOPort, TGEN1Port, TGEN2Port, TGEN3Port>();
  RememberLayout();
}

void TNelmorFreq::SetupComm() {
  // The port closes first so the new settings apply at the next open.
  TSerialInterface::SetupComm();
  TOrvikInterface::SetupComm();
}

void TNelmorFreq::Step(TCate& comm) {
  CheckGiveUp(comm);
  if (Link.Awaiting)
    ReadAnswer(comm);
  else
    SendRequest(comm);
}

// Packs ten bytes from the pins. Numeric inputs are cut to their field, not limited: a compare
// value of 300 is sent as 44.
std::optional<std::array<std::uint8_t, 10>> TNelmorFreq::BuildRequest() {
  const TIOPort& counter = PortAt(CounterPort);
  const TIOPort& dout = PortAt(DoutPort);
  const TIOPort& g1 = PortAt(Gen1Port);
  const TIOPort& g2 = PortAt(Gen2Port);
  const std::optional<std::int64_t> gt = Rounded(counter, 4), sc1 = Rounded(g1, 0), md1 = Rounded(g1, 1),
                                    cp1 = Rounded(g1, 2), tb = Rounded(g2, 0), th = Rounded(g2, 1),
                                    tl = Rounded(g2, 2), cp3 = Rounded(PortAt(Gen3Port), 0);
  // Leaves before the edge memory is touched, so a falling edge is not lost when no request can be
  // built.
  if (!gt || !sc1 || !md1 || !cp1 || !tb || !th || !tl || !cp3) return std::nullopt;
  const bool res = High(counter, 5), tg2 = High(g2, 4);
  // Both inputs act on the change from high to low, and for one request only. The memory starts
  // low, so a pin that is low from the beginning triggers nothing.
  const bool resetEdge = lastRes_ && !res, trigEdge = lastTg2_ && !tg2;
  lastRes_ = res;
  lastTg2_ = tg2;
  const auto b = [](std::int64_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
  std::array<std::uint8_t, 10> r{};
  // Gate code in bits 0 to 2, outputs above it: word 3 and gate 5 give 24 + 5 = 29. The sixth
  // output's bit is shifted out of the byte, which is why pin 5 goes into bit 7 of r[8].
  r[0] = b(((dout.GetPortWord() << 3) & 0xFF) + (*gt & 7));
  r[1] = b(*cp1);
  r[2] = b(*cp3);
  // Clock select in bits 0 to 2, reset in 3, mode in 4 and 5, timebase in 6 and 7. Select 2, mode
  // 1 and timebase 3 give 2 + 16 + 192 = 210, or 218 with a reset edge.
  r[3] = b((*sc1 & 7) | (resetEdge ? 8 : 0) | (*md1 & 3) << 4 | (*tb & 3) << 6);
  // The 16-bit times go low byte first: 1000 is sent as E8 03.
  r[4] = b(*th);
  r[5] = b(*th >> 8);
  r[6] = b(*tl);
  r[7] = b(*tl >> 8);
  // The external clock enable is inverted here: bit 5 is set while the pin is low.
  r[8] = b((OptReset ? 1 : 0) | (OptSync ? 2 : 0) | (OptEnable ? 4 : 0) | (High(g2, 3) ? 8 : 0) |
           (trigEdge ? 0x10 : 0) | (High(g1, 3) ? 0 : 0x20) | (OptClock ? 0x40 : 0) | (High(dout, 5) ? 0x80 : 0));
  r[9] = ReferenceCode(AdcSource);
  return r;
}

// The module does not report these values, so they are worked out from the same masked inputs that
// went into the request.
void TNelmorFreq::ComputeGenerators() {
  // A request goes out only with integers on these inputs; this follows it.
  const auto whole = [](const TIOPort& port, std::size_t i) { return Rounded(port, i).value_or(0); };
  TIOPort& g1 = PortAt(Gen1Port);
  TIOPort& g2 = PortAt(Gen2Port);
  TIOPort& g3 = PortAt(Gen3Port);
  // Selects 0, 6 and 7 have no known clock rate and therefore give frequency 0.
  static constexpr Extended kClocks[8] = {0, 18'432'000, 2'304'000, 288'000, 72'000, 18'000, 0, 0};
  const Extended clock = kClocks[whole(g1, 0) & 7];
  const std::int64_t mode = whole(g1, 1) & 3, cp1 = whole(g1, 2) & 0xFF;
  Extended f1 = 0;
  switch (mode) {
    case 0: f1 = clock / 512; break;
    case 1: f1 = clock / 2 / 255; break;
    // Select 2 with compare value 99 gives 2304000 / 2 / 100 = 11520 Hz. The added one also keeps
    // the divisor from being zero.
    case 2: f1 = clock / 2 / static_cast<Extended>(cp1 + 1); break;
    default: f1 = clock / 256; break;
  }
  if (cp1 == 255) f1 = 0;
  g1.Pins[4]->SetValue(f1);
  // Modes 1 and 3 take the width from the compare value, so 51 shows 20 %; the other modes show 50
  // %.
  g1.Pins[5]->SetValue(mode == 1 || mode == 3 ? DelphiRound(cp1 / 255.0L * 100) : 50);
  static constexpr Extended kUnits[4] = {0.000125L, 0.0005L, 0.005L, 0.5L};
  const Extended unit = kUnits[whole(g2, 0) & 3];
  const std::int64_t th = whole(g2, 1) & 0xFFFF, tl = whole(g2, 2) & 0xFFFF;
  // Both times must be nonzero or the three outputs show 0, which also avoids 0 / 0. On timebase
  // 1, counts of 200 and 600 give 0.1 s, 0.3 s and 25 %.
  const bool both = th != 0 && tl != 0;
  g2.Pins[5]->SetValue(both ? th * unit : 0);
  g2.Pins[6]->SetValue(both ? tl * unit : 0);
  g2.Pins[7]->SetValue(both ? DelphiRound(static_cast<Extended>(th) / static_cast<Extended>(th + tl) * 100) : 0);
  g3.Pins[1]->SetValue(DelphiRound((whole(g3, 0) & 0xFF) / 255.0L * 100));
}

// The poll is counted as soon as PollDue agrees, so after an empty request the next try waits out
// the request delay. The generator pins change only once the request has been written.
void TNelmorFreq::SendRequest(TCate& comm) {
  const std::uint32_t now = GetTickCount();
  if (!Link.PollDue(now)) return;
  const std::optional<std::array<std::uint8_t, 10>> request = BuildRequest();
  // No request from an input without an integer: none is awaited, the poll stays due.
  if (!request) return;
  Link.Sent(now);
  comm.Write(request->data(), static_cast<int>(request->size()));
  ComputeGenerators();
}

void TNelmorFreq::ReadAnswer(TCate& comm) {
  const std::int64_t now = QueryPerformanceCounter();
  if (now < lastCheck_) lastCheck_ = now;
  // Looks at the queue at most every 15 ms. Both sides are multiplied out to avoid a division; at
  // 10 MHz the limit is 150000 ticks.
  if ((now - lastCheck_) * 1000 < 15 * QueryPerformanceFrequency()) return;
  if (comm.InQueCount() > AnswerSize - 1) {
    std::array<std::uint8_t, AnswerSize> answer{};
    // A short read changes no pins and leaves the answer awaited, so the give-up has to end it.
    if (comm.Read(answer.data(), AnswerSize) == AnswerSize) Evaluate(answer.data());
  }
  lastCheck_ = now;
}

// Bytes 0 to 15 hold four 32-bit values, 16 to 18 the ports, 19 the gate code and 20 to 31 six ADC
// words.
void TNelmorFreq::Evaluate(const std::uint8_t* a) {
  const std::uint32_t t0 = U32(a), t1 = U32(a + 4), t2 = U32(a + 8), count = U32(a + 12);
  const int g = a[19];
  // The gate code counts hundredths of a second: 1000 pulses at code 50 give 2000 Hz. Code 0 has
  // no gate time, and the count itself is shown instead.
  Extended r = g != 0 ? count / (g / 100.0L) : 0;
  // Widened to signed 64 bits, so a second stamp below the first gives a negative period, which is
  // then ignored.
  const Extended period = (static_cast<std::int64_t>(t1) - static_cast<std::int64_t>(t0)) / kTimeStampHz;
  const Extended elapsed = (static_cast<std::int64_t>(t2) - static_cast<std::int64_t>(t1)) / kTimeStampHz;
  // A measured period takes precedence over the gated count: 7200 ticks give 10 Hz.
  if (period > 0) r = 1 / period;
  TIOPort& counter = PortAt(CounterPort);
  // When no new edge came for more than ten periods the signal is taken as stopped and shown as 0.
  counter.Pins[0]->SetValue(elapsed > 10 * period ? 0 : RoundFrequency(g, r));
  counter.Pins[3]->SetValue(g == 0 ? count : 0);
  // Guards the division. The period uses the unrounded frequency, and without one the elapsed time
  // pin keeps its last value.
  if (r != 0) {
    counter.Pins[1]->SetValue(1 / r);
    counter.Pins[2]->SetValue(elapsed);
  } else {
    counter.Pins[1]->SetValue(0);
  }
  TIOPort& adc = PortAt(AdcPort);
  for (std::size_t n = 0; n < 6; ++n) ApplyAdc(adc, n, Vref, U16(a + 20 + 2 * n));
  PortAt(ReadB).SetPortWord(a[16]);
  PortAt(ReadC).SetPortWord(a[17]);
  PortAt(ReadD).SetPortWord(static_cast<std::uint16_t>(a[18] >> 2));
  Link.Awaiting = false;
}

void TNelmorFreq::getKonfigData() {
  TSerialInterface::getKonfigData();
  if (!KonfigDlg) return;
  IPropertySink& box = KonfigDlg->Rows();
  AdcRows(box, AdcSource, Vref);
  box.AddCaption(Translate("Konfiguration"));
  box.AddCheck("B0 = RESET input (Counter)", OptReset);
  box.AddCheck("B4 = ENABLE input (Counter) ", OptEnable);
  box.AddCheck("B1 = SYNC/TRG input (Generator 2)", OptSync);
  box.AddCheck("D7 = CLOCK output (Gate)", OptClock);
  AddRequestDelayRow(box, Link.RequestDelay, 90);
}

void TNelmorFreq::writeToStream(TStream& stream, TWriter& writer) {
  TSerialInterface::writeToStream(stream, writer);
  writer.WriteInteger(ComNumber());
  for (bool b : {OptReset, OptEnable, OptSync, OptClock}) writer.WriteBoolean(b);
  writer.WriteInteger(Link.RequestDelay);
  WriteAdc(writer, AdcSource, Vref);
}

// The base part restores the ports, so the layout is checked right after it, before anything
// relies on the pins. The port is selected only when the whole record has been read.
void TNelmorFreq::readFromStream(TStream& stream, TReader& reader) {
  TSerialInterface::readFromStream(stream, reader);
  CheckLayout();
  const int com = reader.ReadInteger();
  for (bool* b : {&OptReset, &OptEnable, &OptSync, &OptClock}) *b = reader.ReadBoolean();
  Link.RequestDelay = OrvikMs(reader.ReadInteger());
  ReadAdc(reader, AdcSource, Vref);
  SetComPort(com);
  UpdatePorts();
}

// ---- HALVEK ----

TNelmor_MultiDigitalPort::TNelmor_MultiDigitalPort(char code) { orvikports::MakeLetterPins(*this, code); }

TNelmor_MultiAInPort::TNelmor_MultiAInPort() {
  Name = "ADC";
  AddAdcPins(*this, 5.0L);
  SetIsInput(true);
}

TNelmor_Multi::TNelmor_Multi() : TOrvikInterface("HALVEK", 1) {
  Name = "Orvik / HALVEK";
  FreePorts();
  for (char code : {'B', 'C', 'D', 'H', 'I', 'J', 'K', 'L', 'M'})
    Ports.push_back(std::make_unique<TNelmor_MultiDigitalPort>(code));
  AdoptPorts<TNelmor_MultiAInPort>();
  RememberLayout();
}

// Direction pins are high for input while the wire uses the opposite sense, hence the inversion.
// For port D the shift comes first: word 0x3F becomes 0xFC and is sent as 0x03.
std::array<std::uint8_t, 7> TNelmor_Multi::BuildRequest() const {
  const auto word = [&](std::size_t p) { return static_cast<unsigned>(Ports[p]->GetPortWord()); };
  const auto low = [](unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); };
  return {ReferenceCode(AdcSource), low(~word(DirB)),      low(~word(DirC)), low(~(word(DirD) << 2)),
          low(word(WriteB)),        low(word(WriteC)),     low(word(WriteD) << 2)};
}

// These ADC words come high byte first, unlike those of the FREQ module: 01 80 is 384.
void TNelmor_Multi::Evaluate(const std::uint8_t* a) {
  TIOPort& adc = PortAt(AdcPort);
  for (std::size_t n = 0; n < 6; ++n)
    ApplyAdc(adc, n, Vref, static_cast<std::uint16_t>(a[3 + 2 * n] << 8 | a[4 + 2 * n]));
  PortAt(ReadB).SetPortWord(a[0]);
  PortAt(ReadC).SetPortWord(a[1]);
  PortAt(ReadD).SetPortWord(static_cast<std::uint16_t>(a[2] >> 2));
}

void TNelmor_Multi::Step(TCate& comm) {
  CheckGiveUp(comm);
  if (!Link.Awaiting) {
    const std::uint32_t now = GetTickCount();
    if (!Link.PollDue(now)) return;
    const std::array<std::uint8_t, 7> request = BuildRequest();
    comm.Write(request.data(), static_cast<int>(request.size()));
    // Marked as sent only after the write, so a write that throws leaves no answer awaited.
    Link.Sent(now);
    received_ = 0;
    return;
  }
  if (comm.InQueCount() < 1) return;
  std::uint8_t b = 0;
  if (comm.Read(&b, 1) != 1) return;
  // Takes one byte per step, so an answer needs 15 steps. The index stays below 15 because
  // received_ returns to 0 when the buffer is full, on a new request, on a give-up and at a start.
  buffer_[static_cast<std::size_t>(received_++)] = b;
  if (received_ < AnswerSize) return;
  Evaluate(buffer_.data());
  received_ = 0;
  Link.Awaiting = false;
}

void TNelmor_Multi::SimStart() {
  received_ = 0;
  TOrvikInterface::SimStart();
}

void TNelmor_Multi::getKonfigData() {
  TSerialInterface::getKonfigData();
  if (!KonfigDlg) return;
  IPropertySink& box = KonfigDlg->Rows();
  AdcRows(box, AdcSource, Vref);
  // A derived class gets the ADC rows but not the delay row.
  if (typeid(*this) != typeid(TNelmor_Multi)) return;
  AddRequestDelayRow(box, Link.RequestDelay, 120);
}

void TNelmor_Multi::writeToStream(TStream& stream, TWriter& writer) {
  TSerialInterface::writeToStream(stream, writer);
  writer.WriteRawUInt8(static_cast<std::uint8_t>(ComNumber()));
  WriteAdc(writer, AdcSource, Vref);
  writer.WriteInteger(Link.RequestDelay);
}

// Values are read as source, VREF, delay. The braced list evaluates them left to right without
// stopping early, so the reader stays in step; joining the calls with && would skip the rest after
// a failure.
void TNelmor_Multi::readFromStream(TStream& stream, TReader& reader) {
  TSerialInterface::readFromStream(stream, reader);
  CheckLayout();
  ReadComRecord(reader, [&] {
    std::int32_t source = 0, vref = 0, delay = 0;
    // Each read, whatever the one before it gave.
    const bool written[] = {ReadWrittenInteger(reader, source, 0, 2), ReadWrittenInteger(reader, vref, 0, 5300),
                            ReadWrittenInteger(reader, delay, 0, 5300)};
    AdcSource = std::clamp(source, 0, 2);
    Vref = OrvikMs(vref);
    Link.RequestDelay = OrvikMs(delay);
    return written[0] && written[1] && written[2];
  });
}

// ---- ZIMTAK ----

TNelmor_IncrDigitalPort::TNelmor_IncrDigitalPort(char code) { orvikports::MakeLetterPins(*this, code); }

// The pins must follow the order PinRead, PinWrite, PinLoad, PinReset. Read and write share one
// short name and differ in Direction.
TNelmor_IncrCounterPort::TNelmor_IncrCounterPort(const std::string& kind, int number) {
  const std::string n = std::to_string(number);
  Name = "Counter " + kind + n;
  Mark(AddPin("Count " + kind + n + " (read)", kind + n, 0, 5.0L, true)).Direction = 0;
  Mark(AddPin("Count " + kind + n + " (write)", kind + n, 0, 5.0L, true)).Direction = 1;
  Mark(AddPin("Load " + kind + n, "|LD" + n, 0, 5.0L, false)).Direction = 1;
  Mark(AddPin("Reset " + kind + n, "|RST" + n, 0, 5.0L, false)).Direction = 1;
}

TNelmor_Incr::TNelmor_Incr() : TOrvikInterface("ZIMTAK", AnswerSize) {
  Name = "Orvik / ZIMTAK";
  FreePorts();
  for (const char* kind : {"CN", "Z"})
    for (int n = 1; n <= 3; ++n) Ports.push_back(std::make_unique<TNelmor_IncrCounterPort>(kind, n));
  for (char code : {'B', 'C', 'D', 'J'}) Ports.push_back(std::make_unique<TNelmor_IncrDigitalPort>(code));
  // Taken before 'M' is added, while port J is still the last. The reference is to the port object
  // itself, so growth of the list does not disturb it. The extra pin gets index 6, behind the six
  // digital ones.
  TIOPort& writeD = *Ports.back();
  writeD.AddPin("FREQ D6", "FREQ", 0, 255, true).Direction = 1;
  Ports.push_back(std::make_unique<TNelmor_IncrDigitalPort>('M'));
  RebuildPinList();
  UpdatePorts();
  RememberLayout();
}

// Picks one command per request, in the order reset, load, direction, port D, frequency. Only the
// plain poll waits for the request delay; a command goes out at once.
bool TNelmor_Incr::NextCommand(std::uint8_t& letter, std::int32_t& value, std::uint32_t now) {
  value = 0;
  // Edges: only the pins up to the one that gives the command take their new
  // level, so a second falling pin is found again by the next request.
  const auto edge = [&](std::size_t pin, std::array<bool, CounterPorts>& last) -> int {
    for (std::size_t i = 0; i < CounterPorts; ++i) {
      const bool level = High(PortAt(i), pin);
      const bool falling = last[i] && !level;
      last[i] = level;
      if (falling) return static_cast<int>(i);
    }
    return -1;
  };
  if (const int i = edge(PinReset, lastReset_); i >= 0) {
    // Ports 0 to 5 map to 'A' to 'F' for reset and 'G' to 'L' for load, so the second Z counter,
    // index 4, sends 'E' or 'K'.
    letter = static_cast<std::uint8_t>('A' + i);
    return true;
  }
  // A load or frequency without an integer gives no command; the others go on.
  if (const int i = edge(PinLoad, lastLoad_); i >= 0) {
    if (const std::optional<std::int64_t> v = Rounded(PortAt(static_cast<std::size_t>(i)), PinWrite)) {
      letter = static_cast<std::uint8_t>('G' + i);
      // Keeps the low 32 bits, so -1 is sent as four bytes of FF.
      value = static_cast<std::int32_t>(static_cast<std::uint32_t>(*v & 0xFFFFFFFF));
      return true;
    }
  }
  // The two low bits come out set in each case, so the initial dirD_ of 0 cannot match and a first
  // call without a reset or load sends the direction.
  const std::uint8_t dir = static_cast<std::uint8_t>(~((PortAt(DirD).GetPortWord() & 0x3F) << 2));
  if (dir != dirD_) {
    dirD_ = dir;
    letter = 'Z';
    value = dir;
    return true;
  }
  const std::uint8_t portD = static_cast<std::uint8_t>((PortAt(WriteD).GetPortWord() & 0x3F) << 2);
  if (portD != portD_) {
    portD_ = portD;
    letter = 'Y';
    value = portD;
    return true;
  }
  const std::optional<std::int64_t> frequency = Rounded(PortAt(WriteD), 6);
  // Compared as the byte that is sent, so 256 counts as 0.
  if (frequency && static_cast<std::uint8_t>(*frequency & 0xFF) != freq_) {
    freq_ = static_cast<std::uint8_t>(*frequency & 0xFF);
    letter = 'X';
    value = freq_;
    return true;
  }
  letter = 0;
  return Link.PollDue(now);
}

// Three 32-bit counts start at byte 3 and three 16-bit counts at byte 15. The casts restore the
// sign: FF FF FF FF reads as -1, FE FF as -2.
void TNelmor_Incr::Evaluate(const std::uint8_t* a) {
  PortAt(ReadB).SetPortWord(a[0]);
  PortAt(ReadC).SetPortWord(a[1]);
  PortAt(ReadD).SetPortWord(static_cast<std::uint16_t>(a[2] >> 2));
  for (std::size_t i = 0; i < 3; ++i)
    PortAt(i).Pins[PinRead]->SetValue(static_cast<std::int32_t>(U32(a + 3 + 4 * i)));
  for (std::size_t i = 0; i < 3; ++i)
    PortAt(3 + i).Pins[PinRead]->SetValue(static_cast<std::int16_t>(U16(a + 15 + 2 * i)));
}

void TNelmor_Incr::Step(TCate& comm) {
  CheckGiveUp(comm);
  if (!Link.Awaiting) {
    const std::uint32_t now = GetTickCount();
    std::uint8_t letter = 0;
    std::int32_t value = 0;
    if (!NextCommand(letter, value, now)) return;
    // Made unsigned so that shifting a negative value is plain bit handling; 1000 goes out as E8
    // 03 00 00 behind the letter.
    const auto v = static_cast<std::uint32_t>(value);
    const std::uint8_t frame[5] = {letter, static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    comm.Write(frame, 5);
    Link.Sent(now);
    return;
  }
  // A partial answer stays in the line's queue, so no buffer has to survive between steps.
  if (comm.InQueCount() < AnswerSize) return;
  std::array<std::uint8_t, AnswerSize> answer{};
  if (comm.Read(answer.data(), AnswerSize) != AnswerSize) return;
  Evaluate(answer.data());
  Link.Awaiting = false;
}

void TNelmor_Incr::SimStart() {
  // What was sent in the previous run is sent again.
  portD_ = static_cast<std::uint8_t>(~portD_);
  dirD_ = static_cast<std::uint8_t>(~dirD_);
  TOrvikInterface::SimStart();
}

void TNelmor_Incr::getKonfigData() {
  TSerialInterface::getKonfigData();
  if (!KonfigDlg || typeid(*this) != typeid(TNelmor_Incr)) return;
  IPropertySink& box = KonfigDlg->Rows();
  AddRequestDelayRow(box, Link.RequestDelay, 120);
}

// The COM number is one raw byte here and in the HALVEK record, but an integer in the FREQ record;
// the formats are not interchangeable.
void TNelmor_Incr::writeToStream(TStream& stream, TWriter& writer) {
  TSerialInterface::writeToStream(stream, writer);
  writer.WriteRawUInt8(static_cast<std::uint8_t>(ComNumber()));
  writer.WriteInteger(Link.RequestDelay);
}

void TNelmor_Incr::readFromStream(TStream& stream, TReader& reader) {
  TSerialInterface::readFromStream(stream, reader);
  CheckLayout();
  ReadComRecord(reader, [&] {
    std::int32_t delay = 0;
    const bool written = ReadWrittenInteger(reader, delay, 0, 5300);
    Link.RequestDelay = OrvikMs(delay);
    return written;
  });
}
