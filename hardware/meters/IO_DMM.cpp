/*
 * Reads meters on a serial port and shows their channels as input pins. The first received bytes
 * start a reading: DoRxChar fills the buffer and starts the completion timer, whose single tick
 * fetches the rest, decodes it, stops the timer and asks for the next reading. A slower watchdog
 * asks again when no frame came and finally zeroes the values. Decoded numbers go into atomics and
 * the display bytes into TSharedText, which the port functions read. The driver swaps the whole
 * protocol object when the model changes, and a new object has no COM port until UpdatePorts or
 * SetComPort gives it one.
 */
#include "hardware/meters/IO_DMM.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/meters/IO_Hygrosens.h"
#include "hardware/meters/MM_DigitFrames.h"
#include "hardware/meters/MM_TextLines.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/ObjectStream.h"

// ---- timer ----

TMMTimer::TMMTimer(TTickThread thread)
    : timer_(TimerFactory().Create(thread, [this] {
        // Calling an empty std::function would throw, so a tick without a handler does nothing.
        if (OnTimer) OnTimer();
      })) {}

TMMTimer::~TMMTimer() { Stop(); }

void TMMTimer::SetEnabled(bool on) {
  if (on) {
    Start();
  } else {
    Stop();
  }
}

void TMMTimer::SetInterval(int ms) {
  if (ms == interval_) return;
  interval_ = ms;
  if (Enabled()) Start();
}

void TMMTimer::SetResolution(int ms) {
  if (ms == resolution_) return;
  resolution_ = ms;
  if (Enabled()) Start();
}

// The flag goes up before the timer runs, so a tick that comes at once already finds Enabled()
// true. It is taken back before the throw, so a failed start leaves the timer off.
void TMMTimer::Start() {
  enabled_.store(true, std::memory_order_release);
  if (!timer_->Start(interval_)) {
    enabled_.store(false, std::memory_order_release);
    throw EMMTimer("Unable to start multimedia timer.");
  }
}

// The flag drops last. Its release store pairs with the acquire load in Enabled(), so a thread
// that sees the timer off also sees what the tick wrote before stopping it.
void TMMTimer::Stop() {
  timer_->Stop();
  enabled_.store(false, std::memory_order_release);
}

// ---- shared text ----

void TSharedText::Set(std::string_view bytes) {
  const std::size_t n = std::min(bytes.size(), kCapacity);
  // Only one thread may call Set, as the counter is read and raised in separate steps. The low bit
  // picks the slot readers are not sent to: with the counter at 4, readers use slot 0 and the new
  // text goes into slot 1.
  const std::uint32_t next = seq_.load(std::memory_order_relaxed) + 1;
  TSlot& slot = slots_[next & 1];
  // A reader still copying this slot sees the counter move and copies again.
  std::atomic_thread_fence(std::memory_order_release);
  for (std::size_t w = 0; w < kWords; ++w) {
    std::uint64_t word = 0;
    const std::size_t at = w * 8;
    // Ten bytes fill word 0, put two bytes into word 1 and leave the other words zero.
    if (at < n) std::memcpy(&word, bytes.data() + at, std::min<std::size_t>(8, n - at));
    slot.Words[w].store(word, std::memory_order_relaxed);
  }
  slot.Length.store(static_cast<std::uint8_t>(n), std::memory_order_relaxed);
  // The release store comes last, so a reader that sees the new number also sees the complete
  // slot.
  seq_.store(next, std::memory_order_release);
}

// Copies the slot, then checks that the counter has not moved, and starts again if it has. The
// words are atomics, so overlapping a Set is no data race, and a mixed copy is thrown away.
std::size_t TSharedText::Get(std::array<char, kCapacity>& out) const {
  for (;;) {
    const std::uint32_t before = seq_.load(std::memory_order_acquire);
    const TSlot& slot = slots_[before & 1];
    for (std::size_t w = 0; w < kWords; ++w) {
      const std::uint64_t word = slot.Words[w].load(std::memory_order_relaxed);
      std::memcpy(out.data() + w * 8, &word, 8);
    }
    const std::size_t n = slot.Length.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (seq_.load(std::memory_order_relaxed) == before) return n;
  }
}

std::string TSharedText::Get() const {
  std::array<char, kCapacity> b;
  const std::size_t n = Get(b);
  return std::string(b.data(), n);
}

bool TSharedText::Contains(std::string_view what) const {
  std::array<char, kCapacity> b;
  const std::size_t n = Get(b);
  return std::string_view(b.data(), n).find(what) != std::string_view::npos;
}

// ---- helpers ----

std::string_view Chars(std::string_view s, std::size_t from, std::size_t to) {
  // In the seven characters "12.34 V", positions 1 to 5 give "12.34", 7 to 20 are cut to 7 to 7
  // and give "V", and 9 to 12 give an empty view. The result points into s and lives no longer
  // than its bytes.
  if (from < 1) from = 1;
  if (to > s.size()) to = s.size();
  if (from > to) return {};
  return s.substr(from - 1, to - from + 1);
}

double MeterNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // The sign is taken here because std::from_chars does not accept a plus.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Insisting on a digit or point keeps std::from_chars from accepting a second minus or words
  // such as "inf" and "nan".
  if (i >= text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return 0;
  double x = 0;
  const auto r = std::from_chars(text.data() + i, text.data() + text.size(), x, std::chars_format::general);
  // A lone point and a number too large for a double both end here as 0.
  if (r.ec != std::errc()) return 0;
  return negative ? -x : x;
}

// ---- TMultimeter ----

TMultimeter::TMultimeter() { SetKanalAnz(1); }

// The value array is replaced and starts again at zero, so call this only while no other thread
// reads or writes values. Counts outside 0 to 64 are clamped.
void TMultimeter::SetKanalAnz(int n) {
  n = std::clamp(n, 0, 64);
  kanalAnz_ = n;
  values_ = std::make_unique<std::atomic<double>[]>(static_cast<std::size_t>(n));
  ChannelNames.clear();
  ChannelShortNames.clear();
  for (int k = 1; k <= n; ++k) {
    const std::string num = std::to_string(k);
    ChannelNames.push_back(ByLanguage("Kanal ", "Channel ", "Canal ") + num);
    ChannelShortNames.push_back(ByLanguage({"K", "CH", "CH"}, "CH") + num);
  }
  ZeroValues();
}

double TMultimeter::GetValue(int n) const {
  if (n < 1 || n > kanalAnz_) return 0;
  return values_[static_cast<std::size_t>(n - 1)].load(std::memory_order_acquire);
}

// Ignoring channels out of range lets a decoder store what its frame carries without checking how
// many channels the meter has.
void TMultimeter::SetValue(int n, double x) {
  if (n < 1 || n > kanalAnz_) return;
  values_[static_cast<std::size_t>(n - 1)].store(x, std::memory_order_release);
}

void TMultimeter::ZeroValues() {
  for (int k = 1; k <= kanalAnz_; ++k) SetValue(k, 0);
}

double TMultimeter::UnitFactor(std::string_view unit) const {
  // The first character alone decides below, so "psi" must be caught before its "p" is taken for
  // pico. Case matters too: "mV" gives 0.001 and "MOhm" gives 1000000, while "V" falls through to
  // 1.
  if (unit == "psi" || unit.empty()) return 1;
  switch (static_cast<unsigned char>(unit[0])) {
    case 'p': return 1e-12;
    case 'n': return 1e-9;
    case 'u':
    // 0xB5 is the micro sign in Windows-1252, the encoding of the display text.
    case 0xB5: return 1e-6;
    case 'm': return 1e-3;
    case 'k':
    case 'K': return 1e3;
    case 'M': return 1e6;
    case 'G': return 1e9;
    default: return 1;
  }
}

std::string TMultimeter::TrimText(std::string_view text) const {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Returns the first unbroken run of number characters without checking that it forms a number: "DC
// -12.5 mV" gives "-12.5". Only a capital E counts as part of a number.
std::string TMultimeter::ExtractNumber(std::string_view text) {
  static constexpr std::string_view kNumberChars = "+-.0123456789E";
  const std::size_t first = text.find_first_of(kNumberChars);
  if (first == std::string_view::npos) return {};
  std::size_t end = text.find_first_not_of(kNumberChars, first);
  if (end == std::string_view::npos) end = text.size();
  return std::string(text.substr(first, end - first));
}

// ---- TSerialMultimeter ----

TSerialMultimeter::TSerialMultimeter() {
  // A port that refuses these settings must not stop the object from being built, as the driver
  // relies on always having one.
  try {
    Comm.SetReadBufferSize(256);
    Comm.SetWriteBufferSize(256);
    // Only arrivals matter: no other event crosses to the main thread.
    Comm.SetEvents(CommEvent(TCommEventType::evRxChar));
  } catch (const ECommError&) {
  }
  Comm.Multimeter = true;
  Comm.OnRxChar = [this](TCustomComm&, int count) { DoRxChar(count); };
  Watchdog.SetInterval(2000);
  Watchdog.OnTimer = [this] { WatchdogTick(); };
  // The tick comes 200 ms after the first bytes, which is the time a meter has to finish its
  // frame.
  Completion.SetInterval(200);
  Completion.SetResolution(10);
  Completion.OnTimer = [this] { ReceiveComplete(); };
  buffer_.reserve(256);
  // A failure is not reported here. The driver looks at Watchdog.Enabled() or starts the timer
  // again itself.
  TryEnable(Watchdog);
}

// Virtual calls no longer reach a subclass here, so its own Shutdown has to run earlier, from
// TMeterDeleter. This base part therefore runs twice and must bear repeating.
TSerialMultimeter::~TSerialMultimeter() { TSerialMultimeter::Shutdown(); }

void TSerialMultimeter::Shutdown() {
  // The completion tick reads the port, so it is stopped before the port is closed. The handler is
  // removed before that too, so late bytes cannot start a new reading.
  Completion.SetEnabled(false);
  Watchdog.SetEnabled(false);
  Comm.OnRxChar = nullptr;
  try {
    Comm.SetPort(0);
  } catch (const ECommError&) {
  }
}

void TMeterDeleter::operator()(TSerialMultimeter* m) const {
  if (!m) return;
  m->Shutdown();
  delete m;
}

bool TSerialMultimeter::TryEnable(TMMTimer& timer) {
  try {
    timer.SetEnabled(true);
    return true;
  } catch (const EMMTimer&) {
    return false;
  }
}

int TSerialMultimeter::ReadPort(std::uint8_t* buffer, int count) {
  try {
    // A negative result becomes 0 because ReceiveComplete converts the count to an unsigned size.
    return std::max(0, Comm.Read(buffer, count));
  } catch (const ECommError&) {
    return 0;
  }
}

void TSerialMultimeter::WritePort(std::string_view bytes) {
  try {
    Comm.Write(bytes.data(), static_cast<int>(bytes.size()));
  } catch (const ECommError&) {
  }
}

void TSerialMultimeter::SetLine(TBaudRate baud, TDataBits data, TParity parity, TStopBits stop) {
  try {
    Comm.SetBaudRate(baud);
    Comm.SetDatabits(data);
    Comm.SetParity(parity);
    Comm.SetStopbits(stop);
  } catch (const ECommError&) {
    Comm.Close();
  }
}

void TSerialMultimeter::SetPort(int n) {
  try {
    Comm.SetPort(n);
  } catch (const ECommError&) {
    // The device refused the line settings: a meter on it could not be read.
    Comm.Close();
  }
  // The number is kept even if the device refused it. The request that follows starts the cycle,
  // since each later one needs a completed reading or a watchdog tick.
  comNumber_ = n;
  Request();
}

// The base knows no protocol, so each completed reading sets channel 1 to 0. Protocol classes
// override this.
void TSerialMultimeter::Decode() { SetValue(1, 0); }

void TSerialMultimeter::Request() { WritePort("D"); }

void TSerialMultimeter::WatchdogTick() {
  // The exchange uses up the flag, so each interval needs a frame of its own. If the last frame
  // came just before the tick at 2 s, the tick at 4 s drops Reception and asks again, and the tick
  // at 6 s zeroes the values.
  if (FrameSeen.exchange(false)) {
    Misses = 0;
    return;
  }
  Request();
  // The count stops at 2, so the values are zeroed again on each further silent tick.
  if (Misses < 2) ++Misses;
  if (Misses == 2) ZeroValues();
  Reception = false;
}

void TSerialMultimeter::DoRxChar(int) {
  Reception = true;
  // While the completion timer runs, the buffer belongs to its tick. Bytes that arrive meanwhile
  // stay in the port until ReceiveComplete fetches them.
  if (Completion.Enabled()) return;
  std::uint8_t chunk[100] = {};
  ReadPort(chunk, 99);
  // The array is one byte longer than the read and zero filled. Only the bytes before the first
  // zero byte are kept.
  buffer_.assign(reinterpret_cast<const char*>(chunk), strnlen(reinterpret_cast<const char*>(chunk), 99));
  TryEnable(Completion);
}

// Adds up to 99 bytes to the 99 at most from DoRxChar. The 198 fit the 256 reserved in the
// constructor, so the tick does not reallocate the buffer.
void TSerialMultimeter::ReceiveComplete() {
  std::uint8_t chunk[99];
  const int n = ReadPort(chunk, 99);
  buffer_.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(n));
  FrameSeen = true;
  Decode();
  // From here on the receive event may take the buffer again.
  Completion.SetEnabled(false);
  // The request comes after the timer is off, since DoRxChar would ignore the answer's first event
  // while it still ran.
  Request();
}

// ---- ports ----

TDMMInPort::TDMMInPort() {
  Name = ByLanguage("DMM-Kanäle", "DMM channels", "Canaux DMM");
  AddPin(ByLanguage("DMM-Kanal", "DMM channel", "Canal DMM"), "Kx", 0, 5.0L, true);
  SetIsInput(true);
}

bool MeterErrorHigh(const TMultimeter* meter) {
  return !meter || !meter->Reception.load() || meter->DisplayText.Contains("O.L");
}

Extended MeterPinValue(const TMultimeter* meter, int i) {
  if (!meter) return 0;
  // Pins count from 0 and channels from 1. With four channels, pins 0 to 3 read channels 1 to 4
  // and pin 4 is "Error"; higher pins read 0.
  if (i != meter->KanalAnz()) return meter->GetValue(i + 1);
  return MeterErrorHigh(meter) ? 5.0L : 0.0L;
}

void SetMeterPins(TIOPort& port, const TMultimeter* meter) {
  port.ClearPins();
  if (meter)
    for (int k = 0; k < meter->KanalAnz(); ++k)
      port.AddPin(meter->ChannelNames[static_cast<std::size_t>(k)], meter->ChannelShortNames[static_cast<std::size_t>(k)],
                  0, 5.0L, true);
  // "Error" must directly follow the channels, because MeterPinValue recognises it by an index
  // equal to the channel count.
  port.AddPin("Error", "ERR", 0, 5.0L, true);
  port.SetIsInput(true);
}

bool TDMMInPort::ErrorHigh() const { return MeterErrorHigh(Meter); }

Extended TDMMInPort::GetInputValue(int i) { return MeterPinValue(Meter, i); }

std::int64_t TDMMInPort::GetInputTime(int) { return Clock().PerformanceCounter(); }

void TDMMInPort::setKanalPins() { SetMeterPins(*this, Meter); }

void TDMMStringPort::setKanalPins() {
  TDMMInPort::setKanalPins();
  // Added after "Error" so the indexes before it stay put: with one channel, pin 0 is the channel,
  // 1 is "Error" and 2 is this text pin.
  AddPin("$Data", "$D", 0, 5.0L, false);
  SetIsInput(true);
}

std::string TDMMStringPort::getStringInput(int) {
  // ErrorHigh is also true without a meter, so the line below always has one. An overload gives
  // "Error" instead of the display text.
  if (ErrorHigh()) return "Error";
  return Cp1252ToUtf8(Meter->DisplayText.Get());
}

// ---- tables ----

const std::vector<TMeterModel>& DmmModels() {
  // The name is the key by which a type is looked up, also after loading. A renamed entry is no
  // longer found, and ModelTypeIn then gives type 0.
  static const std::vector<TMeterModel> models = {
      {"M 3610 D", 0},     {"M 3640 D", 0},     {"M 3650 D", 0},      {"M 3830", 0},       {"M 3850", 0},
      {"M 4650 CR", 0},    {"MS 9150", 0},      {"MS 9160", 0},       {"Protek 506", 2},   {"M 3860 M", 1},
      {"M 4660", 1},       {"GDM 703", 3},      {"GDM 705", 3},       {"ME-22", 4},        {"ME-32", 5},
      {"VC 350 (alt)", 6}, {"VC 630", 7},       {"VC 650", 7},        {"VC 670", 7},       {"VC 350 (neu)", 8},
      {"MXD 4660A", 1},    {"M 3850 M", 1},     {"ME-42", 11},        {"VC 635", 13},      {"VC 655", 13},
      {"VC 675", 13},      {"GDM 704", 3},      {"VC 820", 14},       {"VC 840", 14},      {"VC 608", 15},
      {"DMM 750", 19},     {"DT 4000 ZC", 20},  {"MAS-345", 11},      {"DVM 345 DI", 11},  {"UT60E", 14},
      {"VC 920", 21},      {"VC 960", 21},      {"LX 1108", 22},      {"MS-1280", 23},     {"VC 940", 21},
      {"VA18B", 24},       {"Benning MM10", 26}, {"UT803", 27},       {"UT70D", 28},       {"UT70B", 29},
      {"VC 870", 30},      {"VC 850", 31},      {"VC 830", 31},       {"UT803-V2", 32},    {"UT61E", 33},
  };
  return models;
}

// The position in the table is the type: "VC 820" has type 14, and entry 14 is "TVC8x0". Some
// types, such as 12, have a class here but no model in DmmModels.
const char* ProtocolClassOfType(int type) {
  static constexpr const char* kClasses[] = {
      "TMetex",       "TMetex",          "TPR506",       "TGDM70x",     "TME32",        "TME32",
      "TVC350",       "TVC6x0",          "TVC350",       "TAnemometer8903", "THygrometer8711", "TME32",
      "TSartoriusWaage", "TVC6x5",       "TVC8x0",       "THC608",      "TThermometer8851", "TManometer82xxx",
      "TThermometer8851", "TGDM70x",     "TDT_4000ZC",   "TVC9x0",      "TLX1108",      "TMetexMS1280",
      "TVA18B",       "TDPM8xx",         "TBenningMM10", "TUT803",      "TUT70D",       "TUT70B",
      "TVC870",       "TVC850",          "TUT803II",     "TUT61E",      "TManometer910"};
  return type >= 0 && type < static_cast<int>(std::size(kClasses)) ? kClasses[type] : "TSerialMultimeter";
}

// ---- driver ----

TDMMInterface::TDMMInterface() {
  // The qualified call says what happens anyway: a constructor cannot reach a subclass's
  // ListModels.
  TDMMInterface::ListModels(models_);
  // The port must exist before TakeType, which reaches it through Ports[0].
  Ports.push_back(std::make_unique<TDMMInPort>());
  HelpContext = 36000;
  TakeType(0, "M 3610 D", ByLanguage("DMM-Kanäle", "DMM channels", "Canaux DMM"));
}

TDMMInterface::~TDMMInterface() { meter_.reset(); }

void TDMMInterface::TakeType(int type, const std::string& name, const std::string& portCaption) {
  DmmPort()->Name = portCaption;
  Name = name;
  // SetType builds a new protocol object without a COM port, and UpdatePorts then hands it the
  // driver's.
  SetType(type);
  UpdatePorts();
}

const std::vector<std::string>& TDMMInterface::SortedModels() {
  // Sorted once and kept, so models_ must have its final content before the first call.
  if (sorted_.empty()) {
    sorted_ = models_;
    std::sort(sorted_.begin(), sorted_.end());
  }
  return sorted_;
}

int TDMMInterface::ModelType(const std::string& name) const { return ModelTypeIn(DmmModels(), name); }

void TDMMInterface::ListModels(std::vector<std::string>& list) const { ListModelNames(DmmModels(), list); }

// The first table that knows the type wins. An unknown type gets the plain base object, so the
// result is never null.
TMeterPtr TDMMInterface::CreateMultimeter(int type) {
  if (const TMeterRow* row = TextLineRow(type)) return TMeterPtr(new TRowMeter(*row));
  if (const TMeterRow* row = HygrosensRow(type)) return TMeterPtr(new TRowMeter(*row));
  if (const TFrameRow* row = FrameRow(type)) return TMeterPtr(new TFrameMeter(*row));
  return TMeterPtr(new TSerialMultimeter());
}

void TDMMInterface::ReplaceMeter() {
  SwitchMeterModel(*this, meter_, type_, [](TSerialMultimeter&) {});
}

void TDMMInterface::SetType(int type) {
  // Only the low byte is kept, so 256 becomes 0.
  type_ = type & 0xFF;
  ReplaceMeter();
}

std::string TDMMInterface::BiboName() const {
  return ByLanguage("Multimeter\r(COM)", "Multimeter\r(COM)", "Multimètre\r(COM)");
}

int ShownModel(std::vector<std::string>& models, const std::string& name) {
  const auto it = std::find(models.begin(), models.end(), name);
  if (it != models.end()) return static_cast<int>(it - models.begin());
  models.push_back(name);
  return static_cast<int>(models.size()) - 1;
}

void TDMMInterface::getKonfigData() {
  if (KonfigDlg) {
    KonfigDlg->SetCaption("DMM (COM)");
    KonfigDlg->ShowPinBtn(false);
  }
  SetPinPanelPorts(Ports);
  // A copy, because ShownModel may append the driver's own name, which must not get into the
  // cached list.
  std::vector<std::string> models = SortedModels();
  DlgModel = ShownModel(models, Name);
  shownModel_ = DlgModel;
  if (KonfigDlg && !InRuntimeMode && !InSimulation)
    KonfigDlg->Rows().AddCombo(Translate("Gerät"), DlgModel, models, 120);
  TSerialInterface::getKonfigData();
  if (KonfigDlg) {
    KonfigDlg->ShowPinBtn(false);
    if (!dialogCaption_.empty()) KonfigDlg->SetCaption(dialogCaption_);
  }
}

void TDMMInterface::setKonfigData() {
  TSerialInterface::setKonfigData();
  if (!InRuntimeMode && !InSimulation) {
    const std::vector<std::string>& sorted = SortedModels();
    // An untouched choice keeps name and type. An entry added by ShownModel is refused by the
    // upper bound: with 50 names its index is 50.
    if (DlgModel != shownModel_ && DlgModel >= 0 && DlgModel < static_cast<int>(sorted.size())) {
      Name = sorted[static_cast<std::size_t>(DlgModel)];
      type_ = ModelType(Name) & 0xFF;
    }
  }
  ReplaceMeter();
  // A running circuit goes on reading the meter through the new protocol object.
  if (Running) {
    // The new object tried to start its watchdog while being built. UpdatePorts opens the port
    // only if that worked.
    timerFailed_ = !meter_->Watchdog.Enabled();
    UpdatePorts();
  }
}

void TDMMInterface::writeToStream(TStream& stream, TWriter& w) {
  TSerialInterface::writeToStream(stream, w);
  // The order, type and then COM number, must match readFromStream.
  w.WriteInteger(type_);
  w.WriteInteger(ComNumber());
}

void TDMMInterface::readFromStream(TStream& stream, TReader& r) {
  TSerialInterface::readFromStream(stream, r);
  (void)r.ReadInteger();
  const int com = r.ReadInteger();
  // The type stored in the stream is only read past. The name decides, so a file still gets the
  // right protocol if the type numbers change.
  SetType(ModelType(Name));
  SetComPort(com);
}

void TDMMInterface::SimStart() {
  // Cleared first, or one failed start would keep the port closed in later runs.
  timerFailed_ = false;
  try {
    meter_->Watchdog.SetEnabled(true);
  } catch (const EMMTimer&) {
    // Without its timers the meter cannot be read: its port stays closed and "Error" stays up.
    timerFailed_ = true;
  }
  TSerialInterface::SimStart();
}

void TDMMInterface::SimStop() {
  TSerialInterface::SimStop();
  meter_->Watchdog.SetEnabled(false);
  meter_->Completion.SetEnabled(false);
  // Only the meter's number goes to 0; UpdatePorts hands it the driver's ComNumber() again.
  meter_->SetPort(0);
}

void TDMMInterface::UpdatePorts() {
  TSerialInterface::UpdatePorts();
  if (!meter_) return;
  DmmPort()->Meter = meter_.get();
  meter_->SetPort(timerFailed_ ? 0 : ComNumber());
}

TDMMStringInterface::TDMMStringInterface() {
  // The base constructor has already built a meter for the plain port. TakeType builds another
  // one, so that the new port gets its Meter pointer and its pins, including "$Data".
  Ports[0].reset();
  Ports[0] = std::make_unique<TDMMStringPort>();
  TakeType(Type(), Name, ByLanguage("DMM-Kanäle", "DMM channels", "Canaux DMM"));
}
