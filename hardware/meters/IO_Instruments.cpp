/*
 * Collects the records of three serial instruments and writes the decoded values to pins. The LCR
 * meter is asked for each answer, which may arrive over several cycles; the anemometer and the
 * weather receiver are only listened to. In each port MachEsJetzt gathers bytes and Decode picks
 * fields by their position in the record and pins by index, so the pin order and the decoder must
 * change together. The weather sensor takes its pins from a table by sensor code, and the record
 * being received is shared by COM number. Its pins must exist before the port record is read from
 * a stream.
 */
#include "hardware/meters/IO_Instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Clock.h"
#include "platform/ObjectStream.h"

namespace {

constexpr int kLcrAnswerLength = 39;
constexpr int kLcrReadPerCycle = 100;
constexpr std::uint32_t kLcrReRequestMs = 2000;

// For an ASCII digit this is its value: '7' is 0x37 and gives 7.
int LowNibbleOf(char c) { return static_cast<unsigned char>(c) & 0x0F; }

// The digits as one number with the point before digit p (1-based); p beyond
// the digits puts no point.
Extended WithPoint(std::string_view digits, int p) {
  Extended n = 0;
  for (char c : digits) n = n * 10 + LowNibbleOf(c);
  // The shift is the number of digits from p to the end. For 12345 and p = 3 it is 5 + 1 - 3 = 3,
  // giving 12.345; with p = 6 it is 0 and the number stays 12345.
  const int shift = static_cast<int>(digits.size()) + 1 - p;
  return shift > 0 ? n / std::pow(10.0L, static_cast<Extended>(shift)) : n;
}

}  // namespace

// ---- LCR meter ----

Extended LCRMainValue(char frequency, char function, char range, std::string_view digits) {
  // The range character indexes tables of eight entries, so anything above 7, such as '9', uses
  // the last entry: point before the first digit, factor 1.
  const int r = std::min(LowNibbleOf(range), 7);
  static constexpr int kPointAC[8] = {5, 3, 4, 5, 3, 4, 5, 1};
  static constexpr int kPointOther[8] = {3, 4, 5, 3, 4, 5, 3, 1};
  static constexpr int kPointBL[8] = {3, 4, 5, 3, 4, 5, 6, 1};
  const bool a = frequency == 'A', b = frequency == 'B';
  const bool c = function == 'C', l = function == 'L', res = function == 'R';
  int p = 1;
  if (a && (c || l)) p = kPointAC[r];
  else if ((a && res) || (b && (c || res))) p = kPointOther[r];
  else if (b && l) p = kPointBL[r];
  Extended factor = 1;
  // The factor brings the reading to the base unit. Frequency 'A', function 'C', range '0' and
  // digits 12345 give p = 5, so 1234.5, times 1e-12. Combinations not named here keep p = 1 and
  // factor 1.
  if (a && c) factor = r == 0 ? 1e-12L : r <= 3 ? 1e-9L : r <= 6 ? 1e-6L : 1;
  else if (a && l) factor = r == 0 ? 1e-6L : r <= 3 ? 1e-3L : 1;
  else if (b && c) factor = r <= 2 ? 1e-9L : r <= 5 ? 1e-6L : r == 6 ? 1e-3L : 1;
  else if (b && l) factor = r <= 2 ? 1e-3L : 1;
  else if ((a || b) && res) factor = r >= 3 && r <= 5 ? 1e3L : r == 6 ? 1e6L : 1;
  return WithPoint(digits, p) * factor;
}

Extended LCRSubValue(char range, std::string_view digits) {
  // Unlike the main value these are four digits: 1234 reads 123.4 in range 1, 12.34 in range 2,
  // 1.234 in range 3 and 0.1234 in the others.
  const int r = LowNibbleOf(range);
  const int p = r == 1 ? 4 : r == 2 ? 3 : r == 3 ? 2 : 1;
  return WithPoint(digits, p);
}

TLCR4080DataPort::TLCR4080DataPort() {
  Name = "Data";
  struct TPinRow {
    const char* Name;
    const char* Short;
    Extended Top;
  };
  // Decode addresses these 27 rows by index from 0, so a row can't be moved or inserted without
  // renumbering there. "R  mode" stands twice on purpose of position: index 4 belongs to the main
  // function, index 9 to the sub function.
  static constexpr TPinRow kPins[] = {
      {"Main value", "MV", 10000}, {"Main value OL", "MOL", 5}, {"L  mode", "L", 5},
      {"C  mode", "C", 5},         {"R  mode", "R", 5},         {"Sub value", "SV", 1000},
      {"Sub value OL", "SOL", 5},  {"Q  mode", "Q", 5},         {"D  mode", "D", 5},
      {"R  mode", "R", 5},         {"Q value", "QV", 1000},     {"Q value OL", "QOL", 5},
      {"D value", "DV", 1000},     {"D value OL", "DOL", 5},    {"A(1kHz)/B(120Hz)", "A/B", 5},
      {"PAL/SER", "P/S", 5},       {"AUTO/MENU", "A/M", 5},     {"SET", "SET", 5},
      {"FUSE", "FUSE", 5},         {"HOLD", "HOLD", 5},         {"VALUE TYPE", "VT", 5},
      {"REL", "REL", 5},           {"LIMITS", "LIM", 5},        {"TOL", "TOL", 5},
      {"BACKLIGHT", "BKL", 5},     {"ADAPTER INSERT", "AI", 5}, {"LOW BAT", "BAT", 5}};
  for (const TPinRow& row : kPins) AddPin(row.Name, row.Short, 0, row.Top, false);
  SetIsInput(true);
}

// Clearing Waiting makes the first cycle send a fresh request, and the purge keeps bytes from
// before the start out of its answer.
void TLCR4080DataPort::SimStart() {
  TSerialPort::SimStart();
  Waiting = false;
  text_.Clear();
  if (TCate* c = Comm()) c->PurgeIn();
}

void TLCR4080DataPort::MachEsJetzt() {
  if (!InstrumentPortOpen(*this)) return;
  TCate& c = *Comm();
  // One request is outstanding at a time. Old text and waiting bytes go before the request is
  // written, so that the answer starts at index 0, where Decode expects it.
  if (!Waiting) {
    text_.Clear();
    c.PurgeIn();
    LastTime = GetTickCount();
    WriteText(*this, std::string_view("N\r\n", 3));
    Waiting = true;
  }
  std::uint8_t buffer[kLcrReadPerCycle];
  if (const int n = ReadWaiting(*this, buffer, kLcrReadPerCycle); n > 0) {
    // Any arriving bytes restart the timeout, so a slow answer is not cut off as long as it keeps
    // coming.
    LastTime = GetTickCount();
    text_.Append(buffer, n, '\n');
    // Length alone marks the answer as complete, not the line feed. A shorter text stays in the
    // buffer for the next cycle.
    if (text_.Size() >= kLcrAnswerLength) {
      Decode(text_.View());
      text_.Clear();
      Waiting = false;
      Delay(100);
      return;
    }
  }
  const std::int64_t since = static_cast<std::int64_t>(GetTickCount()) - static_cast<std::int64_t>(LastTime);
  // After more than 2000 ms of silence the next cycle clears the partial answer and asks again.
  // The absolute value also covers a tick count that has started over: the difference is then
  // large and negative, and a new request goes out instead of a long wait.
  if (std::llabs(since) > kLcrReRequestMs) Waiting = false;
}

void TLCR4080DataPort::Decode(std::string_view a) {
  // The highest index read below is 36 and the highest pin is 26, so these two checks cover every
  // access. A rejected answer leaves the pins as they were.
  if (a.size() < kLcrAnswerLength || Pins.size() < 27) return;
  const auto flag = [&](int pin, bool on) { Pins[static_cast<std::size_t>(pin)]->SetValue(on ? 5.0L : 0.0L); };
  const auto set = [&](int pin, Extended v) { Pins[static_cast<std::size_t>(pin)]->SetValue(v); };
  // Characters 0 to 4 are modes. Then come groups of digits followed by their range: main value 5
  // to 9 with range 10, sub value 11 to 14 with 15, D value 17 to 20 with 21, Q value 22 to 25
  // with 26. D precedes Q in the answer, but Q has the lower pins.
  const char mainFn = a[0], subFn = a[1], freq = a[2];
  set(0, LCRMainValue(freq, mainFn, a[10], a.substr(5, 5)));
  flag(1, a[5] == '9');
  flag(2, mainFn == 'L');
  flag(3, mainFn == 'C');
  flag(4, mainFn == 'R');
  Extended sub = LCRSubValue(a[15], a.substr(11, 4));
  // Resistance in ranges 3 to 5 is scaled by 1000: digits 1234 in range 3 read 1.234 and become
  // 1234.
  if (subFn == 'R' && LowNibbleOf(a[15]) >= 3 && LowNibbleOf(a[15]) <= 5) sub *= 1000;
  set(5, sub);
  flag(6, a[15] == '9');
  flag(7, subFn == 'Q');
  flag(8, subFn == 'D');
  flag(9, subFn == 'R');
  set(10, LCRSubValue(a[26], a.substr(22, 4)));
  flag(11, a[26] == '9');
  set(12, LCRSubValue(a[21], a.substr(17, 4)));
  flag(13, a[21] == '9');
  flag(14, freq == 'A');
  flag(15, a[3] == 'P');
  flag(16, a[4] == 'A');
  flag(17, a[27] == 'S');
  flag(18, a[28] == 'F');
  flag(19, a[29] == 'H');
  set(20, static_cast<unsigned char>(a[30]));
  set(21, static_cast<unsigned char>(a[31]));
  flag(22, a[32] == 'L');
  set(23, static_cast<unsigned char>(a[33]));
  flag(24, a[34] == 'B');
  flag(25, a[35] == 'A');
  flag(26, a[36] == 'B');
}

TLCR4080::TLCR4080() {
  Name = "Voltcraft LCR 4080";
  AdoptPorts<TLCR4080DataPort>();
}

void TLCR4080::SetupComm() {
  SetupInstrumentLine(*this, TBaudRate::___1200, TDataBits::_7, TParity::Even, TStopBits::_1, false);
}

// ---- anemometer ----

TAN80Port::TAN80Port() {
  Name = "Data";
  AddPin("Speed", "V", 0, 10000, false);
  AddPin("Temp.", "T", 0, 10000, false);
  AddPin("Unit", "U", 0, 10000, false);
  AddPin("°C/F", "°C/F", 0, 10000, false);
  SetIsInput(true);
}

void TAN80Port::SimStart() {
  TSerialPort::SimStart();
  text_.Clear();
  if (TCate* c = Comm()) c->PurgeIn();
}

void TAN80Port::MachEsJetzt() {
  std::uint8_t buffer[100];
  const int n = ReadWaiting(*this, buffer, 100);
  if (n <= 0) return;
  text_.Append(buffer, n, '\0');
  // The text is emptied whether or not Decode accepts it, so a rejected record does not hold up
  // the following ones.
  if (text_.Size() > 15) {
    Decode(text_.View());
    text_.Clear();
  }
}

// Returns true only when a pin pair was set. Kind "01", sign '1', decimals '2' and digits 00001234
// give 1234 / 100 = 12.34, negated to -12.34 on pin 1, with 5 on the degree pin 3.
bool TAN80Port::Decode(std::string_view r) {
  if (r.size() != 16 || Pins.size() < 4) return false;
  // Characters counted from 1: 8..15 the digits.
  const std::string_view digits = r.substr(7, 8);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  Extended v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  static constexpr Extended kDivisors[] = {1, 10, 100, 1000, 10000};
  // Any character other than '1' to '4' leaves the number without decimals.
  if (r[6] >= '1' && r[6] <= '4') v /= kDivisors[r[6] - '0'];
  if (r[5] == '1') v = -v;
  const std::string_view kind = r.substr(3, 2);
  struct TKind {
    const char* Code;
    int Pin;
    Extended Second;
  };
  // Temperatures set the degree flag, speeds the unit.
  static constexpr TKind kKinds[] = {{"01", 1, 5.0L}, {"02", 1, 0}, {"08", 0, 0}, {"09", 0, 3},
                                     {"10", 0, 4},    {"11", 0, 2}, {"12", 0, 1}};
  for (const TKind& k : kKinds) {
    if (kind != k.Code) continue;
    Pins[static_cast<std::size_t>(k.Pin)]->SetValue(v);
    Pins[k.Pin == 1 ? 3u : 2u]->SetValue(k.Second);
    return true;
  }
  return false;
}

TAN80::TAN80() {
  Name = "Voltcraft AN-80";
  GreyInPalette = true;
  AdoptPorts<TAN80Port>();
}

void TAN80::SetupComm() {
  SetupInstrumentLine(*this, TBaudRate::___9600, TDataBits::_8, TParity::None, TStopBits::_1, false);
}

// ---- weather-sensor receiver ----

namespace {

struct TWeatherPin {
  TLanguageTexts Name;
  TLanguageTexts Short;
  Extended Low, High;
};
// A row describes eight consecutive codes from Base, one for each sensor address 0 to 7; row 0,
// the remote control, stands for a single code. The row index is the kind used by the dialog list,
// and only the first PinCount entries of Pins are used.
struct TWeatherKind {
  int Base;
  TLanguageTexts ListEntry;
  TLanguageTexts Caption;
  int PinCount;
  TWeatherPin Pins[5];
};

constexpr TWeatherPin kTemperature = {{"Temperatur", "Temperature", "Température"}, {"T", "T", "T"}, -30, 70};
constexpr TWeatherPin kHumidity = {{"Feuchte", "Humidity", "Humidité"}, {"F", "H", "H"}, 0, 100};
constexpr TWeatherPin kCounter = {{"Zählerstand", "Counter", "Compteur"}, {"Z", "Z", "Z"}, 0, 4095};
constexpr TWeatherPin kVelocity = {{"Geschwindigkeit", "Velocity", "Vélocité"}, {"V", "V", "V"}, 0, 500};
constexpr TWeatherPin kDirection = {{"Richtung", "Direction", "Direction"}, {"W", "D", "D"}, 0, 360};
constexpr TWeatherPin kVariation = {{"Schwankungsbreite", "Variation", "Variation"}, {"D", "R", "R"}, 0, 3};
constexpr TWeatherPin kPressure = {{"Luftdruck", "Pressure", "Pression"}, {"P", "P", "P"}, 0, 0};
constexpr TWeatherPin kBrightness = {{"Helligkeit", "Luminocity", "Luminosité"}, {"H", "L", "L"}, 0, 0};
constexpr TWeatherPin kRadiation = {{"Strahlungsleistung", "Radiation", "Radiation"}, {"P", "P", "P"}, 0, 0};

// clang-format off
const TWeatherKind kKindTable[kWeatherKinds] = {
  {kRemoteControlCode, {"Fernbedienung", "Remote control", "Commande"},
   {"Fernbedienung", "Remote control", "Commandes"}, 5,
   {{{"Hauscode", "ID", "ID"}, {"C", "I", "I"}, 0, 7}, {{"Typ", "Type", "Type"}, {"T", "T", "T"}, 0, 7},
    {{"Gruppe", "Group", "Groupe"}, {"G", "G", "G"}, 0, 7}, {{"Adresse", "Address", "Addresse"}, {"A", "A", "A"}, 0, 7},
    {{"Befehl", "Command", "Commande"}, {"B", "C", "C"}, 0, 7}}},
  {0, {"Aussensensor I   V1.1", "Outdoor sensor I  V1.1", "Capteur extérieur I  V1.1"},
   {"Aussensensor V1.1", "Outdoor sensor V1.1", "Capteur extérieur V1.1"}, 1, {kTemperature}},
  {8, {"Aussensensor I   V1.2", "Outdoor sensor I  V1.2", "Capteur extérieur I  V1.2"},
   {"Aussensensor V1.2", "Outdoor sensor V1.2", "Capteur extérieur V1.2"}, 1, {kTemperature}},
  {16, {"Aussensensor II  V1.1", "Outdoor sensor II V1.1", "Capteur extérieur II V1.1"},
   {"Aussensensor V1.1 mit Feuchte", "Outdoor sensor V1.1 with humidity", "Capteur extérieur V1.1 avec humidité"}, 2,
   {kTemperature, kHumidity}},
  {24, {"Aussensensor II  V1.2", "Outdoor sensor II V1.2", "Capteur extérieur II V1.2"},
   {"Aussensensor V1.2 mit Feuchte", "Outdoor sensor V1.2 with humidity", "Capteur extérieur V1.2 avec humidité"}, 2,
   {kTemperature, kHumidity}},
  {32, {"Regensensor V1.1", "Rain sensor V1.1", "Capteur de pluie V1.1"},
   {"Regensensor V1.1", "Rain sensor V1.1", "Capteur de pluie V1.1"}, 1, {kCounter}},
  {40, {"Regensensor V1.2", "Rain sensor V1.2", "Capteur de pluie V1.2"},
   {"Regensensor V1.2", "Rain sensor V1.2", "Capteur de pluie V1.2"}, 1, {kCounter}},
  {48, {"Windsensor V1.1", "Wind sensor V1.1", "Anémomètre V1.1"},
   {"Windsensor V1.1", "Wind sensor V1.1", "Anémomètre V1.1"}, 3, {kVelocity, kDirection, kVariation}},
  {56, {"Windsensor V1.2", "Wind sensor V1.2", "Anémomètre V1.2"},
   {"Windsensor V1.2", "Wind sensor V1.2", "Anémomètre V1.2"}, 3, {kVelocity, kDirection, kVariation}},
  {64, {"Innensensor V1.1", "Indoor sensor V1.1", "Capteur intérieur V1.1"},
   {"Innensensor V1.1", "Indoor sensor V1.1", "Capteur intérieur V1.1"}, 3, {kTemperature, kHumidity, kPressure}},
  {72, {"Innensensor V1.2", "Indoor sensor V1.2", "Capteur intérieur V1.2"},
   {"Innensensor V1.2", "Indoor sensor V1.2", "Capteur intérieur V1.2"}, 3, {kTemperature, kHumidity, kPressure}},
  {88, {"Helligkeitssensor V1.2", "Luminocity sensor V1.2", "Capteur de luminosité V1.2"},
   {"Helligkeitssensor V1.2", "Luminocity sensor V1.2", "Luxmètre V1.2"}, 1, {kBrightness}},
  {104, {"Pyranometer V1.2", "Pyranometer V1.2", "Pyranomètre V1.2"},
   {"Pyranometer V1.2", "Pyranometer V1.2", "Pyranomètre V1.2"}, 1, {kRadiation}},
};
// clang-format on

constexpr std::uint8_t kStx = 0x02, kEtx = 0x03;

const char* Lang(const TLanguageTexts& t) { return ByLanguage(t, t[0]); }

}  // namespace

// Puts one byte into slots 1 to 8 of the record: the start byte in 1, the sensor code in 2, five
// data bytes in 3 to 7 and the end byte in 8.
void TWeatherRecordState::Take(std::uint8_t byte) {
  // The receiver's bytes carry seven bits; the top one is noise.
  const std::uint8_t b = byte & 0x7F;
  if (b == kStx) {
    // A start byte restarts the record at any position, which brings reception back in step after
    // lost bytes.
    Position = 1;
    Complete = false;
  }
  const int pos = std::clamp(Position, 1, 8);
  Record[static_cast<std::size_t>(pos)] = b;
  // The end value counts only in slot 8; elsewhere it is plain data. Complete then holds until the
  // next start byte.
  if (b == kEtx && pos == 8) Complete = true;
  Position = pos == 8 ? 1 : pos + 1;
}

void ResetWeatherRecordStates() { WeatherRecordStates.fill(TWeatherRecordState{}); }

// Code 19 lies in 16 to 23 and gives kind 3. Codes in the gaps of the table, such as 80, give -1.
int WeatherKindOfCode(int code) {
  if (code == kRemoteControlCode) return 0;
  for (int k = 1; k < kWeatherKinds; ++k)
    if (code >= kKindTable[k].Base && code < kKindTable[k].Base + 8) return k;
  return -1;
}

int WeatherBaseCode(int kind) { return kKindTable[std::clamp(kind, 0, kWeatherKinds - 1)].Base; }

const char* WeatherKindListEntry(int kind) {
  return Lang(kKindTable[std::clamp(kind, 0, kWeatherKinds - 1)].ListEntry);
}

TWettersensorInPort::TWettersensorInPort() { BuildPins(kRemoteControlCode); }

// An unknown code falls back to the remote control, and Code follows, so it always matches the
// pins built. The driver's pin list must be rebuilt afterwards, as SetCode does.
void TWettersensorInPort::BuildPins(int code) {
  const int kind = std::max(WeatherKindOfCode(code), 0);
  Code = kind == 0 ? kRemoteControlCode : code;
  const TWeatherKind& k = kKindTable[kind];
  Name = Lang(k.Caption);
  Pins.clear();
  for (int i = 0; i < k.PinCount; ++i) {
    const TWeatherPin& p = k.Pins[i];
    AddPin(Lang(p.Name), Lang(p.Short), p.Low, p.High, false);
  }
  SetIsInput(true);
}

void TWettersensorInPort::MachEsJetzt() {
  if (!Driver) return;
  // The state belongs to the COM number, not to this port. Several sensors on one receiver each
  // take bytes from the same queue, and only together do those bytes form the record.
  TWeatherRecordState& state =
      WeatherRecordStates[static_cast<std::size_t>(std::clamp<int>(Driver->ComNumber(), 0, kMaxComNumber))];
  std::uint8_t byte = 0;
  if (ReadWaiting(*this, &byte, 1) == 1) state.Take(byte);
  // Each sensor picks out the records with its own code. A completed record is decoded again in
  // every cycle until the next one starts, which sets the same values.
  if (state.Complete && state.Record[2] == Code) Decode(state);
}

void TWettersensorInPort::Decode(const TWeatherRecordState& state) {
  const auto& r = state.Record;
  const int d1 = r[3], d2 = r[4], d3 = r[5], d4 = r[6], d5 = r[7];
  const auto set = [&](int pin, Extended v) {
    // Pins count from 1 here, and a number without a pin is ignored.
    if (pin >= 1 && pin <= static_cast<int>(Pins.size())) Pins[static_cast<std::size_t>(pin - 1)]->SetValue(v);
  };
  // Two seven-bit bytes form a 14-bit signed value in tenths. d1 = 1 and d2 = 72 give 200, so
  // 20.0; d1 = 0x7F and d2 = 118 give 818.2, less 819.2, so -1.0.
  Extended t = ((d1 & 0x3F) * 128 + d2) / 10.0L;
  if (d1 & 0x40) t -= 819.2L;
  // The ranges follow the bases in kKindTable, two kinds to a branch at first. Brightness and
  // radiation use d3 as a power of ten: a count of 200 with d3 = 2 gives 20000.
  const int code = Code;
  if (code <= 15) {
    set(1, t);
  } else if (code <= 31) {
    set(1, t);
    set(2, d3);
  } else if (code <= 47) {
    set(1, (d1 & 0x0F) * 128 + d2);
  } else if (code <= 63) {
    set(1, t);
    set(3, d3 & 3);
    set(2, (d4 & 0x7F) * 128 + d5);
  } else if (code <= 79) {
    set(1, t);
    set(2, d3);
    set(3, (d4 & 0x3F) * 128 + d5 - ((d4 & 0x40) ? 8192 : 0));
  } else if ((code >= 88 && code <= 95) || (code >= 104 && code <= 111)) {
    set(1, ((d1 & 0x7F) * 128 + d2) * std::pow(10.0L, static_cast<Extended>(d3 & 3)));
  } else if (code == kRemoteControlCode) {
    for (int i = 0; i < 5; ++i) set(i + 1, r[static_cast<std::size_t>(3 + i)] & 7);
  }
}

TWettersensor::TWettersensor() {
  Name = ByLanguage("ELV-Wettersensor", "ELV weather sensor", "Capteur météo ELV");
  GreyInPalette = true;
  AdoptPorts<TWettersensorInPort>();
}

std::string TWettersensor::BiboName() const {
  return ByLanguage("ELV\rWettersensor", "ELV\rWeather sensor", "ELV\rCapteur météo");
}

// An unchanged code returns early, so the existing pins are not thrown away and built anew.
void TWettersensor::SetCode(int code) {
  if (WeatherKindOfCode(code) < 0) code = kRemoteControlCode;
  if (code == code_) return;
  code_ = code;
  if (auto* p = dynamic_cast<TWettersensorInPort*>(Port(0))) p->BuildPins(code);
  RebuildPinList();
}

void TWettersensor::SetupComm() {
  SetupInstrumentLine(*this, TBaudRate::__19200, TDataBits::_8, TParity::Odd, TStopBits::_2, false);
}

int TWettersensor::DialogCode() const {
  const int kind = std::clamp(DlgKind, 0, kWeatherKinds - 1);
  // Kind 3 with address 5 gives 16 + 5 = 21. The remote control ignores the address.
  return kind == 0 ? kRemoteControlCode : WeatherBaseCode(kind) + std::clamp(DlgAddress, 0, 7);
}

void TWettersensor::Preview() {
  SetCode(DialogCode());
  if (AddressRow) AddressRow->SetEnabled(code_ != kRemoteControlCode);
  SetPinPanelPorts(Ports);
}

void TWettersensor::getKonfigData() {
  TInstrumentInterface::getKonfigData();
  DlgKind = std::max(WeatherKindOfCode(code_), 0);
  // The bases are multiples of 8, so the low three bits are the address: 21 & 7 is 5.
  DlgAddress = code_ == kRemoteControlCode ? 0 : code_ & 7;
  AddressRow = nullptr;
  if (!KonfigDlg) return;
  TPropScrollbox& box = *KonfigDlg->PropScrollbox;
  // The kind decides which pins exist, so it is offered only outside runtime mode and simulation;
  // the address can be changed in either.
  if (!InRuntimeMode && !InSimulation) {
    kindNames_.clear();
    for (int k = 0; k < kWeatherKinds; ++k) kindNames_.emplace_back(WeatherKindListEntry(k));
    TComboPropEditor* kindRow = box.AddCombo(Translate("Sensor"), DlgKind, kindNames_, 180);
    kindRow->OnChange = [this, kindRow] {
      DlgKind = kindRow->ItemIndex();
      Preview();
    };
  }
  AddressRow = box.AddSpin(Translate("Adresse"), DlgAddress, 0, 7, 50);
  AddressRow->SetEnabled(code_ != kRemoteControlCode);
  TSpinPropEditor* spin = AddressRow;
  AddressRow->OnChange = [this, spin] {
    DlgAddress = spin->Value();
    Preview();
  };
}

void TWettersensor::setKonfigData() {
  TInstrumentInterface::setKonfigData();
  SetCode(DialogCode());
  RebuildPinList();
  // Preview tests this pointer, so it must not outlast the dialog's rows.
  AddressRow = nullptr;
}

void TWettersensor::writeToStream(TStream& stream, TWriter& writer) {
  // The code goes ahead of the base record because readFromStream needs it to build the pins
  // first.
  writer.WriteInteger(code_);
  TInstrumentInterface::writeToStream(stream, writer);
}

void TWettersensor::readFromStream(TStream& stream, TReader& reader) {
  const int code = reader.ReadInteger();
  // The pins of the stored kind come first: the port record holds them.
  code_ = -1;
  // With code_ at -1 the early return in SetCode cannot apply, so the pins are built even when the
  // stored code equals the current one. A stored 255 means the remote control.
  SetCode(code == 255 ? kRemoteControlCode : code);
  TInstrumentInterface::readFromStream(stream, reader);
  if (auto* p = dynamic_cast<TWettersensorInPort*>(Port(0))) p->Code = code_;
}
