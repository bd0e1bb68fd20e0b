/*
 * Turns pin values into ASCII commands for three serial bench instruments, and received text back
 * into pin values. Setting ports remember what they last sent and write only on a change, stopping
 * a sequence when the run ends during a wait. Polling ports send a query, collect bytes in a
 * receive text, cut it at carriage returns and hand the lines to a parser that accepts one only
 * while an answer is due. In the dual supply the device gives its control and status ports
 * alternate turns, so a poll never falls between a command and its wait.
 */
#include "hardware/meters/IO_BenchSupplies.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/Clock.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

// Values no pin produces: the first update of a run sends every setting.
constexpr Extended kUnsentValue = 2147483647.0L;
constexpr int kUnsentCode = 2147483647;
constexpr std::size_t kMaxLine = 50;
// Both the size of the stack buffers and the limit passed to one read; the two must stay equal.
constexpr int kReadPerCycle = 1000;

// One row per pin. High uses 0 as a marker, so a real upper limit of 0 cannot be written here.
struct TPinTexts {
  TLanguageTexts Name;
  const char* Short;
  // 0: the voltage range of the language.
  Extended High;
};

// Read while a port is being built, so the language set at that moment fixes the range: 30 for
// column 0, 32 for the others.
Extended VoltageRange() { return LanguageColumn() == 0 ? 30 : 32; }

// Row order becomes pin order, and the update and parsing code addresses pins by number. Moving a
// row therefore means changing those numbers too.
void AddPins(TIOPort& port, const TPinTexts* rows, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const TPinTexts& r = rows[i];
    port.AddPin(ByLanguage(r.Name, r.Name[0]), r.Short, 0, r.High == 0 ? VoltageRange() : r.High, false);
  }
}

// clang-format off
const TPinTexts kControlPins[] = {
  {{"Spannung V1(+)", "Voltage V1(+)", "Tension V1(+)"}, "V1+", 0},
  {{"Spannung V2(-)", "Voltage V2(-)", "Tension V2(-)"}, "V2-", 0},
  {{"Ausgänge ein/aus", "Output Enable", "Sortie activée"}, "OE", 5.0L},
  {{"Strom I1", "Current I1", "Courant I1"}, "I1+", 2.5L},
  {{"Strom I2", "Current I2", "Courant I2"}, "I2-", 2.5L},
  {{"Tracking K1", "Tracking CH1", "Tracking CH1"}, "TR1", 5.0L},
  {{"Tracking K2", "Tracking CH2", "Tracking CH2"}, "TR2", 5.0L},
  {{"Digitalausgang 3.3 V", "Digital voltage 3.3 V", "Tension digitale 3.3 V"}, "VD3", 5.0L},
  {{"Digitalausgang 5 V", "Digital voltage 5 V", "Tension digitale 5 V"}, "VD5", 5.0L},
  {{"Signalton ein/aus", "Beeper enable", "Bip activé"}, "BPE", 5.0L},
  {{"CC Kompens. ein/aus", "CC output compensation", "Compensation sortie CC"}, "LOW", 5.0L},
};
// Pins 0 and 1 take the two voltages, 4 and 5 are decoded together from two status bits, and the
// rest follow kStatusBits.
const TPinTexts kStatusPins[] = {
  {{"Spannung V1(+)", "Voltage V1(+)", "Tension V1(+)"}, "V1+", 0},
  {{"Spannung V2(-)", "Voltage V2(-)", "Tension V2(-)"}, "V2-", 0},
  {{"CC/CV Modus K1", "CC/CV Mode CH1", "CC/CV Mode CH1"}, "CC1", 5.0L},
  {{"CC/CV Modus K2", "CC/CV Mode CH2", "CC/CV Mode CH2"}, "CC2", 5.0L},
  {{"Tracking K1", "Tracking CH1", "Tracking CH1"}, "TR1", 5.0L},
  {{"Tracking K2", "Tracking CH2", "Tracking CH2"}, "TR2", 5.0L},
  {{"Digitalausgang ein/aus", "Digital output enabled", "Sortie digital activée"}, "VDE", 5.0L},
  {{"Digitalausgang 3.3 V/5 V", "Digital voltage 3.3 V/5 V", "Tension digitale 3.3 V/5 V"}, "VD3", 5.0L},
  {{"Ausgang ein/aus", "Output enabled", "Sortie activée"}, "OE", 5.0L},
  {{"Digital Überlast", "Digital overload", "Surcharge digitale"}, "DOL", 5.0L},
  {{"Lüfter ein/aus", "Fan on/off", "Ventilateur on/off"}, "FAN", 5.0L},
  {{"Signalton ein/aus", "Beeper enabled", "Bip activé"}, "BPE", 5.0L},
  {{"CC Kompens. ein/aus", "CC output compensation", "Compensation sortie CC"}, "CCC", 5.0L},
};
// The status pins that follow one bit each: pin, bit.
constexpr int kStatusBits[][2] = {{2, 0}, {3, 1}, {6, 4}, {7, 5}, {8, 6}, {9, 7}, {10, 8}, {11, 9}, {12, 10}};
// Indexed by Step of the status port, so the order must match the branches in TakeAnswer.
constexpr const char* kQueries[] = {"VOUT1\r", "VOUT2\r", "STATUS\r"};
// clang-format on

bool On(const TIOPort& port, int i) {
  // A pin at exactly 2.5 is off, and so is an index past the last pin. The index must not be
  // negative.
  return i < static_cast<int>(port.Pins.size()) && port.Pins[static_cast<std::size_t>(i)]->GetValue() > 2.5L;
}
Extended ValueOf(const TIOPort& port, int i) {
  return i < static_cast<int>(port.Pins.size()) ? port.Pins[static_cast<std::size_t>(i)]->GetValue() : 0;
}
void SetPin(TIOPort& port, int i, Extended v) {
  if (i < static_cast<int>(port.Pins.size())) port.Pins[static_cast<std::size_t>(i)]->SetValue(v);
}

}  // namespace

// The text has no terminating zero; callers must use the returned length. 12.5 has exponent 1, so
// 13 decimals are written, and trimming "12.5000000000000" leaves "12.5".
int SupplyNumberText(Extended value, char (&out)[48]) {
  const double x = static_cast<double>(value);
  const double a = std::fabs(x);
  // The negated test also catches NaN, for which both comparisons are false. Zero ends here as
  // well, before log10 could give minus infinity.
  if (!(a >= 1e-15 && a <= 1e15)) {
    out[0] = '0';
    return 1;
  }
  const int exponent = static_cast<int>(std::floor(std::log10(a)));
  const int decimals = std::max(0, 14 - exponent);
  const auto r = std::to_chars(out, out + sizeof out, x, std::chars_format::fixed, decimals);
  int n = static_cast<int>(r.ptr - out);
  // Only digits after a point may be trimmed. 1e14 is written with no decimals, and cutting its
  // zeros would leave "1". With decimals, the point itself stops the loop, so 10 becomes "10." and
  // then "10".
  if (decimals > 0) {
    while (n > 0 && out[n - 1] == '0') --n;
    if (n > 0 && out[n - 1] == '.') --n;
  }
  return n;
}

// Expects a value that is not negative, since a minus sign would end up behind the padding. 5
// becomes "005" and 125 stays "125". At most 15 characters are written, without a terminating
// zero.
int Digi35NumberText(std::int64_t tenths, char* out) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, tenths);
  const int len = static_cast<int>(r.ptr - digits);
  const int pad = std::max(0, 3 - len);
  std::memset(out, '0', static_cast<std::size_t>(pad));
  std::memcpy(out + pad, digits, static_cast<std::size_t>(std::min(len, 15 - pad)));
  return pad + std::min(len, 15 - pad);
}

// ---- dual supply ----

TMotech_LPS305ControlPort::TMotech_LPS305ControlPort() {
  Name = ByLanguage("Steuerregister", "Control register", "Registre contôle");
  AddPins(*this, kControlPins, std::size(kControlPins));
  SetIsInput(false);
}

// The members start at 0, so without the reset a pin at 0 would look as if it had been sent
// already. The first update runs here and does not wait for the device's turn.
void TMotech_LPS305ControlPort::SimStart() {
  TSerialPort::SimStart();
  if (!InstrumentPortOpen(*this)) return;
  LastV1 = LastV2 = LastI1 = LastI2 = kUnsentValue;
  LastOutput = LastTracking = LastDigital = LastBeeper = LastCompensation = kUnsentCode;
  MachEsJetzt();
}

bool TMotech_LPS305ControlPort::Command(std::string_view text, double waitMs, const Extended* number) {
  char command[80];
  // Keeps 50 bytes free behind the command word: up to 48 for the number and one for the carriage
  // return.
  std::size_t n = std::min(text.size(), sizeof command - 50);
  std::memcpy(command, text.data(), n);
  if (number) {
    char digits[48];
    const int len = SupplyNumberText(*number, digits);
    std::memcpy(command + n, digits, static_cast<std::size_t>(len));
    n += static_cast<std::size_t>(len);
  }
  command[n++] = '\r';
  WriteText(*this, std::string_view(command, n));
  Delay(waitMs);
  // Read after the wait, so a run that ended meanwhile tells the caller to send nothing more.
  return Running;
}

// Settings go out in a fixed order, and the first false result ends the update. Settings not
// reached keep their old memory, so a later update still sees them as changed.
void TMotech_LPS305ControlPort::MachEsJetzt() {
  if (!InstrumentPortOpen(*this)) return;
  // Returns true when nothing had to be sent, so the chain goes on. A V1 pin moving from 5 to 12.5
  // sends "VSET1 12.5" and waits 100 ms.
  const auto value = [&](int pin, Extended& last, std::string_view command) {
    const Extended v = ValueOf(*this, pin);
    if (v == last) return true;
    last = v;
    return Command(command, 100, &v);
  };
  // Like value, but for a numbered state whose command text is already chosen. With force the
  // command goes out even if the state is unchanged.
  const auto code = [&](int c, int& last, std::string_view command, double waitMs, bool force = false) {
    if (c == last && !force) return true;
    last = c;
    return Command(command, waitMs);
  };
  if (!value(0, LastV1, "VSET1 ") || !value(1, LastV2, "VSET2 ")) return;
  const int output = On(*this, 2) ? 1 : 0;
  // Must be worked out before the next call overwrites LastOutput. In the first update of a run
  // LastOutput is kUnsentCode, so an output that is already on counts as just switched on.
  const bool switchedOn = output != LastOutput && output == 1;
  if (!code(output, LastOutput, output ? "OUT1" : "OUT0", 80)) return;
  if (!value(3, LastI1, "ISET1 ") || !value(4, LastI2, "ISET2 ")) return;
  // The pins form a two-bit index. Both high gives 3, which sends the same command as both low.
  static constexpr const char* kTracking[] = {"TRACK0", "TRACK1", "TRACK2", "TRACK0"};
  const int tracking = (On(*this, 5) ? 1 : 0) + (On(*this, 6) ? 2 : 0);
  if (!code(tracking, LastTracking, kTracking[tracking], 80)) return;
  static constexpr const char* kDigital[] = {"VDD0", "VDD3", "VDD5", "VDD0"};
  const int digital = (On(*this, 7) ? 1 : 0) + (On(*this, 8) ? 2 : 0);
  // Switching the output on repeats the digital voltage command even when its pins have not
  // changed.
  if (!code(digital, LastDigital, kDigital[digital], 80, switchedOn)) return;
  const int beeper = On(*this, 9) ? 1 : 0;
  if (!code(beeper, LastBeeper, beeper ? "BEEP1" : "BEEP0", 80)) return;
  const int low = On(*this, 10) ? 1 : 0;
  code(low, LastCompensation, low ? "LOWA1" : "LOWA0", 80);
}

TMotech_LPS305StatusPort::TMotech_LPS305StatusPort() {
  Name = ByLanguage("Statusregister", "Status register", "Registre état");
  AddPins(*this, kStatusPins, std::size(kStatusPins));
  SetIsInput(true);
}

// Sends one query per call, waits for the answer and reads what has arrived. Only TakeAnswer moves
// Step on, so a query without a usable answer is sent again on the next call.
void TMotech_LPS305StatusPort::MachEsJetzt() {
  if (!InstrumentPortOpen(*this)) return;
  const int step = std::clamp(Step, 0, 2);
  WriteText(*this, kQueries[step]);
  Delay(150);
  if (!Running) return;
  AnswerAwaited = true;
  std::uint8_t buffer[kReadPerCycle];
  const int n = ReadWaiting(*this, buffer, kReadPerCycle);
  if (n > 0) text_.Append(buffer, n, '\r');
  std::string_view line;
  while (text_.TakeLine('\r', kMaxLine, 1, line)) TakeAnswer(line);
}

bool TMotech_LPS305StatusPort::TakeAnswer(std::string_view line) {
  while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
  // Acknowledgements and error messages are no answer to a query; they leave the step and the wait
  // for its answer open.
  if (!AnswerAwaited || line.empty() || line.find("ERROR") != std::string_view::npos ||
      line.find("OK") != std::string_view::npos)
    return false;
  const int step = std::clamp(Step, 0, 2);
  // Steps 0 and 1 write to the pin of the same number. Text that is not a number changes neither
  // pin nor step.
  if (step < 2) {
    double v = 0;
    if (!ParseDecimal(line, v)) return false;
    SetPin(*this, step, v);
    Step = step + 1;
  } else {
    long word = 0;
    if (!ParseInteger(line, word)) return false;
    const unsigned w = static_cast<unsigned>(word) & 0xFFFF;
    // A word of 65 has bits 0 and 6 set, which puts pins 2 and 8 at 5 and the other pins of the
    // table at 0.
    for (const auto& pb : kStatusBits) SetPin(*this, pb[0], (w >> pb[1]) & 1 ? 5.0L : 0.0L);
    // Bits 2 and 3 form one number, not two flags: 2 raises pin 4, 3 raises pin 5, and 0 or 1
    // clears both. A word of 12 has both bits set, giving 3, so only pin 5 is high.
    const unsigned tracking = ((w >> 2) & 1) + 2 * ((w >> 3) & 1);
    SetPin(*this, 4, tracking == 2 ? 5.0L : 0.0L);
    SetPin(*this, 5, tracking == 3 ? 5.0L : 0.0L);
    Step = 0;
  }
  // One query takes one answer; further lines from the same read are refused.
  AnswerAwaited = false;
  return true;
}

TMotech_LPS305::TMotech_LPS305() {
  Name = ByLanguage("MOTECH LPS-300 Serie", "MOTECH LPS-300 Series", "Série MOTECH LPS-300");
  GreyInPalette = true;
  AdoptPorts<TMotech_LPS305ControlPort, TMotech_LPS305StatusPort>();
}

std::string TMotech_LPS305::BiboName() const {
  return ByLanguage("MOTECH LPS\r300 Serie", "MOTECH LPS\r300 Series", "Série 300\rMOTECH LPS");
}

void TMotech_LPS305::SetupComm() {
  SetupInstrumentLine(*this, TBaudRate::___2400, TDataBits::_8, TParity::None, TStopBits::_1, false);
}

void TMotech_LPS305::SimStart() {
  turn_ = 0;
  TInstrumentInterface::SimStart();
}

void TMotech_LPS305::MachEsJetzt() {
  // A waiting port holds back both, otherwise the other could write in the middle of its exchange.
  for (const auto& p : Ports)
    if (p->InDelay) return;
  if (Ports.size() < 2) return;
  TIOPort& port = *Ports[static_cast<std::size_t>(turn_ & 1)];
  // Switched before the call, so the turn already names the other port while this one waits.
  turn_ = 1 - (turn_ & 1);
  port.MachEsJetzt();
}

// ---- single supply ----

TVoltcraft_Digi35CPUStatusPort::TVoltcraft_Digi35CPUStatusPort() {
  Name = ByLanguage("Steuerport", "Control port", "Contrôle port");
  AddPin(ByLanguage("Ausgangsspannung", "Output voltage", "Tension sortie"), "U", 0, 35, false);
  AddPin(ByLanguage("Strombegrenzung", "Current control", "Contrôle ampérage"), "I", 0, 2.5L, false);
  AddPin(ByLanguage("Tastaturentriegelung", "Keyboard enable", "Clavier actif"), "EN", 0, 5.0L, false);
  SetIsInput(false);
}

void TVoltcraft_Digi35CPUStatusPort::SimStart() {
  TSerialPort::SimStart();
  if (!InstrumentPortOpen(*this)) return;
  // Both control lines are set low before the first command. A failure is ignored and the settings
  // are still sent.
  try {
    Comm()->SetRTS(false);
    Comm()->SetDTR(false);
  } catch (const ECommError&) {
  }
  LastU = LastI = kUnsentValue;
  LastKeyboard = kUnsentCode;
  MachEsJetzt();
}

void TVoltcraft_Digi35CPUStatusPort::SimStop() {
  // The keyboard is the user's again.
  WriteText(*this, "E\r");
  // Comes last so that the unlock command is written before the base class stops the port.
  TSerialPort::SimStop();
}

void TVoltcraft_Digi35CPUStatusPort::MachEsJetzt() {
  if (!InstrumentPortOpen(*this)) return;
  // Scale sets the resolution of the digits: 12.5 on the voltage pin gives 125 and "V125", while
  // 1.5 on the current pin is multiplied by 100 and gives "C150". Returns false only when the run
  // ended during the wait.
  const auto send = [&](char letter, Extended v, Extended& last, Extended top, Extended scale) {
    // NaN compares unequal to itself: remembered, it is the same setting and goes once too.
    if (v == last || (std::isnan(v) && std::isnan(last))) return true;
    // NaN and negatives become 0, the infinities the ends of the range; the pin's own value
    // is remembered, so a setting out of range goes once.
    const Extended limited = v >= 0 ? std::min(v, top) : 0;
    // The limits already keep voltage to 350 and current to 250; the range up to 999 matches the
    // three-digit field.
    const std::int64_t tenths = DeviceInteger(limited * scale * 10, 0, 999).value_or(0);
    char command[24];
    command[0] = letter;
    int n = 1 + Digi35NumberText(tenths, command + 1);
    command[n++] = '\r';
    command[n++] = '\n';
    WriteText(*this, std::string_view(command, static_cast<std::size_t>(n)));
    last = v;
    Delay(75);
    return Running;
  };
  if (!send('V', ValueOf(*this, 0), LastU, 35, 1)) return;
  if (!send('C', ValueOf(*this, 1), LastI, 2.5L, 10)) return;
  const int keyboard = On(*this, 2) ? 1 : 0;
  if (keyboard == LastKeyboard) return;
  LastKeyboard = keyboard;
  WriteText(*this, keyboard ? "E\r" : "L\r");
  Delay(75);
}

TVoltcraft_Digi35CPU::TVoltcraft_Digi35CPU() {
  Name = "Voltcraft DIGI 35 CPU";
  GreyInPalette = true;
  AdoptPorts<TVoltcraft_Digi35CPUStatusPort>();
}

void TVoltcraft_Digi35CPU::SetupComm() {
  SetupInstrumentLine(*this, TBaudRate::___9600, TDataBits::_8, TParity::None, TStopBits::_1, false);
  try {
    GetComm().SetFlowControl(TFlowControl::fcNone);
  } catch (const ECommError&) {
  }
}

// ---- frequency counter ----

TVoltcraft_MXG9810AStatusPort::TVoltcraft_MXG9810AStatusPort() {
  Name = "Status";
  AddPin(ByLanguage("Frequenz", "Frequency", "Fréquence"), "FRQ", 0, 0, false);
  AddPin(ByLanguage("Torzeit", "Gate time", "Gate time"), "GT", 0, 10, false);
  AddPin(ByLanguage("Kanal A/B", "Channel A/B", "Canal A/B"), "A/B", 0, 5.0L, false);
  AddPin(ByLanguage("Halten", "Hold", "Hold"), "HLD", 0, 5.0L, false);
  AddPin(ByLanguage("Abschwächer", "Attenuator", "Atténuateur"), "ATT", 0, 5.0L, false);
  SetIsInput(true);
}

// Text and an open request from an earlier run are dropped, so the first update sends a fresh
// query.
void TVoltcraft_MXG9810AStatusPort::SimStart() {
  TSerialPort::SimStart();
  LastRead = 0;
  RequestOut = false;
  text_.Clear();
}

// Never waits: query and answer are spread over several calls, and RequestOut keeps a second query
// from going out while one is open.
void TVoltcraft_MXG9810AStatusPort::MachEsJetzt() {
  if (!InstrumentPortOpen(*this)) return;
  const std::uint32_t now = GetTickCount();
  if (RequestOut) {
    // A lost answer is given up after a second; a wrapped tick starts the second again.
    if (now < RequestTime) RequestTime = now;
    else if (now - RequestTime >= 1000) RequestOut = false;
  }
  if (!RequestOut) {
    WriteText(*this, "D");
    RequestOut = true;
    RequestTime = now;
  }
  if (now < LastRead) LastRead = now;
  // Reads are at least 200 ms apart; until then received bytes stay with the port. The query above
  // is not held back by this.
  if (now - LastRead < 200) return;
  LastRead = now;
  std::uint8_t buffer[kReadPerCycle];
  const int n = ReadWaiting(*this, buffer, kReadPerCycle);
  if (n > 0) text_.Append(buffer, n, '\r');
  std::string_view line;
  while (text_.TakeLine('\r', kMaxLine, 0, line)) TakeLine(line);
}

// Works by fixed columns: 0 to 9 reading, 10 unit, 13 channel, 15 and 16 gate time, 17 to 19 the
// kind of measurement, 20 to 22 flags. A line of another length leaves the request open until an
// answer comes or the second runs out.
bool TVoltcraft_MXG9810AStatusPort::TakeLine(std::string_view line) {
  if (!RequestOut || line.size() != 23) return false;
  // Closed before the content is checked, so a line with another measurement or an unreadable
  // number also allows the next query; the pins then keep their values.
  RequestOut = false;
  if (line.substr(17, 3) != "FRQ") return true;
  double reading = 0;
  if (!ParseDecimal(line.substr(0, 10), reading)) return true;
  const char unit = line[10];
  // The unit letter becomes a power of ten: 12.5 with 'M' sets the pin to 12500000. Any other
  // letter leaves the reading as it is.
  const int k = unit == 'G' ? 9 : unit == 'M' ? 6 : unit == 'K' ? 3 : 0;
  SetPin(*this, 0, static_cast<Extended>(reading) * std::pow(10.0L, static_cast<Extended>(k)));
  int gate = 0;
  const std::string_view g = line.substr(15, 2);
  long gv = 0;
  // A gate time that cannot be read shows as 0, and the frequency is kept.
  if (ParseInteger(g, gv)) gate = static_cast<int>(gv);
  SetPin(*this, 1, gate);
  SetPin(*this, 2, line[13] == 'A' ? 5.0L : 0.0L);
  SetPin(*this, 3, line[20] == 'H' ? 5.0L : 0.0L);
  SetPin(*this, 4, line[21] == 'A' || line[22] == 'B' ? 5.0L : 0.0L);
  return true;
}

TVoltcraft_MXG9810A::TVoltcraft_MXG9810A() {
  Name = "Voltcraft MXG-9810A";
  AdoptPorts<TVoltcraft_MXG9810AStatusPort>();
}

void TVoltcraft_MXG9810A::SetupComm() {
  SetupInstrumentLine(*this, TBaudRate::___9600, TDataBits::_8, TParity::None, TStopBits::_1, true);
}
