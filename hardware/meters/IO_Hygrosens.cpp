/*
 * Gives the COM multimeter driver what it needs for a few handheld meters and a balance: model
 * lists, protocol rows and decoders. A model name becomes a type number through ModelType,
 * HygrosensRow finds the row of that type, and the row ties line settings, timing and request to
 * one decoder. The decoders cut a received frame at fixed columns and store the numbers in the
 * channels of the meter passed in. They keep no state of their own and return Keep on every path,
 * even when a frame lacks the expected unit sign.
 */
#include "hardware/meters/IO_Hygrosens.h"

#include "core/Globals.h"
#include "core/Translate.h"

namespace {

struct THygrosensModel {
  const char* Name;
  int Type;
};
// Several names share one type, so a type cannot be turned back into a single name. The
// thermometers differ: 8851 is type 16 with one channel, 8856 type 18 with two, both read by the
// same decoder.
constexpr THygrosensModel kModels[] = {
    {"Hygrometer 8711", 10}, {"Anemometer 8903", 9}, {"Thermometer 8851", 16}, {"Manometer 82...", 17},
    {"Anemometer 89...", 9}, {"Hygrometer 87...", 10}, {"Schallpegel 89...", 17}, {"pH/mV-Meter 86...", 17},
    {"Thermometer 8856", 18}};

void SartoriusChannels(TMultimeter& m) {
  // Entries 0 and 1 are written below, so a meter with fewer channels is left alone.
  if (m.KanalAnz() < 2) return;
  m.ChannelNames[0] = ByLanguage("Wert", "Value", "Valeur");
  m.ChannelShortNames[0] = "Z";
  m.ChannelNames[1] = "Ready";
  m.ChannelShortNames[1] = "RDY";
}

// Strips spaces only. A field of nothing but blanks gives an empty view, which the decoders take
// as "no unit".
std::string_view TrimBlanks(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

using namespace rowline;
using enum TReception;

// clang-format off
const TMeterRow kHygrosensRows[] = {
  // class               type baud   data par stop ch rename             request             twice  delay  reception compl watch buf rts    7bit  miss decoder
  {"TAnemometer8903",    9,  Bd2400, D8,  PN, S1,  2, nullptr,           "",                 false, false, Cycle,    200,  3000, 0,  false, false, 0,  DecodeAnemometer8903},
  {"THygrometer8711",    10, Bd1200, D7,  PN, S1,  2, nullptr,           "",                 false, false, Cycle,    300,  3000, 0,  false, false, 0,  DecodeHygrometer8711},
  {"TSartoriusWaage",    12, Bd1200, D7,  PO, S1,  2, SartoriusChannels, "\x1B" "P\r\n",     true,  false, Cycle,    200,  2000, 0,  false, false, 0,  DecodeSartoriusWaage},
  {"TThermometer8851",   16, Bd2400, D8,  PN, S1,  1, nullptr,           "",                 false, false, Cycle,    200,  2000, 0,  false, false, 0,  DecodeThermometer8851},
  {"TManometer82xxx",    17, Bd2400, D8,  PN, S1,  1, nullptr,           "",                 false, false, Cycle,    200,  2000, 0,  false, false, 0,  DecodeManometer82xxx},
  {"TThermometer8851",   18, Bd2400, D8,  PN, S1,  2, nullptr,           "",                 false, false, Cycle,    200,  2000, 0,  false, false, 0,  DecodeThermometer8851},
};
// clang-format on

}  // namespace

const TMeterRow* HygrosensRow(int type) { return FindRow(kHygrosensRows, type); }

// ---- drivers ----

THygrotecInterface::THygrotecInterface() {
  // Virtual dispatch inside a constructor stops at this class, and the qualified call makes that
  // plain.
  THygrotecInterface::ListModels(models_);
  GreyInPalette = true;
  dialogCaption_ = "Hygrosens";
  TakeType(10, "Hygrometer 8711", ByLanguage("Kanäle", "channels", "canaux"));
}

// The name must match exactly; an unknown one falls back to 10, the type the constructor starts
// with.
int THygrotecInterface::ModelType(const std::string& name) const {
  for (const THygrosensModel& m : kModels)
    if (name == m.Name) return m.Type;
  return 10;
}

void THygrotecInterface::ListModels(std::vector<std::string>& list) const {
  list.clear();
  for (const THygrosensModel& m : kModels) list.emplace_back(m.Name);
}

std::string THygrotecInterface::BiboName() const {
  return ByLanguage("HYGROSENS\rMessgeräte", "HYGROSENS\rmeter", "HYGROSENS\rvumètre");
}

TSartoriusInterface::TSartoriusInterface() {
  TSartoriusInterface::ListModels(models_);
  HelpContext = 18765;
  dialogCaption_ = "Sartorius";
  TakeType(12, ByLanguage("Sartorius-Waage", "Sartorius scale", "Balance Sartorius"),
           ByLanguage("Sartorius-Waage", "Sartorius scales", "Balances Sartorius"));
}

void TSartoriusInterface::ListModels(std::vector<std::string>& list) const {
  list.clear();
  list.emplace_back("Sartorius-Waage");
}

std::string TSartoriusInterface::BiboName() const {
  return ByLanguage("Sartorius-Waage", "Sartorius-Scales", "Balances Sartorius");
}

// ---- decoders ----

TDecodeResult DecodeHygrometer8711(std::string_view b, TMultimeter& m) {
  std::string_view s = Chars(b, 8, 15);
  std::size_t p = s.find('%');
  if (p == std::string_view::npos) return TDecodeResult::Keep;
  // p counts from zero and Chars from one, so position p is the character before the sign: in "
  // 45.3%" p is 5 and characters 2 to 5 give "45.3". Humidity is stored before the temperature is
  // looked for, so a frame without C or F still updates channel 1.
  m.SetValue(1, MeterNumber(TrimBlanks(Chars(s, 2, p))));
  s = Chars(b, 1, 9);
  p = s.find('C');
  if (p == std::string_view::npos) p = s.find('F');
  if (p == std::string_view::npos) return TDecodeResult::Keep;
  m.SetValue(2, MeterNumber(TrimBlanks(Chars(s, 2, p))));
  return TDecodeResult::Keep;
}

TDecodeResult DecodeAnemometer8903(std::string_view b, TMultimeter& m) {
  m.SetValue(1, MeterNumber(TMultimeter::ExtractNumber(Chars(b, 9, 16))));
  const std::string_view s = Chars(b, 1, 7);
  const std::string_view unit = TrimBlanks(Chars(s, 7, 7));
  // A blank seventh column leaves the number unscaled.
  const double factor = unit.empty() ? 1.0 : m.UnitFactor(unit);
  m.SetValue(2, factor * MeterNumber(TMultimeter::ExtractNumber(s)));
  return TDecodeResult::Keep;
}

TDecodeResult DecodeThermometer8851(std::string_view b, TMultimeter& m) {
  const std::string_view parts[2] = {Chars(b, 1, 9), Chars(b, 10, 27)};
  for (int k = 0; k < m.KanalAnz() && k < 2; ++k) {
    const std::string_view part = parts[k];
    // The first part without C or F ends the loop, so a later channel keeps its value. The
    // KanalAnz bound keeps the one-channel type off channel 2.
    if (part.find('C') == std::string_view::npos && part.find('F') == std::string_view::npos) break;
    m.SetValue(k + 1, MeterNumber(TMultimeter::ExtractNumber(part)));
  }
  return TDecodeResult::Keep;
}

TDecodeResult DecodeManometer82xxx(std::string_view b, TMultimeter& m) {
  m.SetValue(1, MeterNumber(TMultimeter::ExtractNumber(b)));
  return TDecodeResult::Keep;
}

TDecodeResult DecodeSartoriusWaage(std::string_view b, TMultimeter& m) {
  const std::string_view s = Chars(b, 1, 13);
  const std::string_view number = TrimBlanks(Chars(s, 3, 10)), unit = TrimBlanks(Chars(s, 12, 13));
  double value = MeterNumber(number);
  // The sign stands in column 1, apart from the number in columns 3 to 10, and has to be applied
  // by hand. With "-", "12.50" and the unit "g" channel 1 becomes -12.5 and channel 2 becomes 5; a
  // blank unit makes channel 2 zero.
  if (!s.empty() && s[0] == '-') value = -value;
  m.SetValue(1, value);
  m.SetValue(2, unit.empty() ? 0.0 : 5.0);
  return TDecodeResult::Keep;
}
