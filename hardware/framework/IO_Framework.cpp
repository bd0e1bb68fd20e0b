/*
 * Forms the base of the I/O drivers: pins hold values with scaling and a median filter, ports
 * group pins, and an interface gathers ports under one flat pin list. That list holds copies,
 * outputs first, whose PortIndex and PinIndex lead a call to the real pin, so RebuildPinList has
 * to run after the ports' pins change. Projects and the dialog's undo snapshot share the same
 * stream records, written and read in one fixed order. Running, InDelay and OnWait steer the
 * cycles: a driver may wait inside its cycle while the circuit steps on, and the interface then
 * skips its ports.
 */
#include "hardware/framework/IO_Framework.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/ByteSequence.h"
#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/Services.h"
#include "core/Translate.h"
#include "hardware/framework/IO_PortAccess.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"
#include "platform/Streams.h"

namespace {

// "name^version": the name and the version (0 without "^"); a version that is
// no number is a stream error.
int SplitVersion(std::string& text) {
  // "Bit 0^2" leaves "Bit 0" in text and returns 2; "Bit 0^2x" fails, because stoi uses one of the
  // two characters.
  const std::size_t caret = text.find('^');
  if (caret == std::string::npos) return 0;
  const std::string digits = text.substr(caret + 1);
  text.resize(caret);
  std::size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(digits, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (digits.empty() || used != digits.size()) throw EReadError(readreason::Text(readreason::kNoInteger, {digits}));
  return v;
}

// The first "^" inside a name becomes a blank, in the object itself, so that
// the stored version stays readable.
std::string& WithoutCaret(std::string& name) {
  if (const std::size_t caret = name.find('^'); caret != std::string::npos) name[caret] = ' ';
  return name;
}

}  // namespace

std::optional<std::int64_t> DeviceInteger(Extended x, std::int64_t lo, std::int64_t hi) {
  if (!std::isfinite(x)) return std::nullopt;
  return ClampedDeviceInteger(x, lo, hi);
}

std::optional<std::int64_t> ClampedDeviceInteger(Extended x, std::int64_t lo, std::int64_t hi) {
  // NaN fits no range, so clamping could not bring it between lo and hi.
  if (std::isnan(x)) return std::nullopt;
  // Clamped before rounding, so a huge value never reaches the integer conversion.
  return DelphiRound(std::clamp(x, static_cast<Extended>(lo), static_cast<Extended>(hi)));
}

std::string Hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFFu);
  return buf;
}

// ---- TPin ----

void TPin::SetFilterLength(int n) {
  n = std::clamp(n, 0, MaxFilterLength);
  if (n == filterLength_) return;
  // Newest first: a shorter history keeps its oldest cells, as dropping the first ones does.
  std::vector<Extended> cells;
  // head_ is the newest cell and older ones follow it. The modulo needs the old filterLength_,
  // which therefore changes only after this copy; a length of 0 goes with a count_ of 0, so no
  // division by zero arises.
  for (int k = 0; k < count_; ++k) cells.push_back(ring_[static_cast<std::size_t>((head_ + k) % filterLength_)]);
  // Shrinking 5 cells e d c b a (newest first) to 3 keeps c b a.
  if (static_cast<int>(cells.size()) > n) cells.erase(cells.begin(), cells.end() - n);
  ring_.assign(static_cast<std::size_t>(n), 0.0L);
  std::copy(cells.begin(), cells.end(), ring_.begin());
  filterLength_ = n;
  head_ = 0;
  count_ = static_cast<int>(cells.size());
}

void TPin::SetValue(Extended x) {
  UpdateTime = QueryPerformanceCounter();
  Value = x;
  if (filterLength_ == 0) return;
  // The history fills with the first value; then the oldest cell takes the newest.
  while (count_ < filterLength_) {
    ring_[static_cast<std::size_t>((head_ + count_) % filterLength_)] = x;
    ++count_;
  }
  // Stepping head_ back lands on the oldest cell: in a full ring of 5, head_ 0 moves to 4.
  head_ = (head_ + filterLength_ - 1) % filterLength_;
  ring_[static_cast<std::size_t>(head_)] = x;
}

Extended TPin::GetValue() const {
  if (count_ < 3) return Value;
  std::array<Extended, MaxFilterLength> sorted;
  // The first count_ cells are the filled ones, as the ring is either full or starts at head_ 0.
  // Their order does not matter for the median; of four cells, index 2 takes the upper middle one.
  std::copy_n(ring_.begin(), count_, sorted.begin());
  std::sort(sorted.begin(), sorted.begin() + count_);
  return sorted[static_cast<std::size_t>(count_ / 2)];
}

std::int64_t TPin::GetRounded() const { return DelphiRound(GetValue()); }

Extended TPin::RawStep() const {
  // Units per count: 0 to 5 V over 0 to 255 gives about 0.0196 V. RawMin and RawMax have to
  // differ.
  return (High - Low) / (static_cast<Extended>(RawMax) - static_cast<Extended>(RawMin));
}

void TPin::SetRaw(std::uint16_t r) {
  UpdateTime = QueryPerformanceCounter();
  Value = Low + RawStep() * (static_cast<Extended>(r) - RawMin);
}

int TPin::GetRaw() const { return GetRaw(GetValue()); }

int TPin::GetRaw(Extended x) const {
  // Through RawStep, in extended precision: a value that looks like an exact half (50 %
  // of 0..1023) lands a hair below it and rounds down to 511, the count devices have
  // always been sent; scaling by the raw span first would make it 512.
  const Extended q = (x - Low) / RawStep() + RawMin;
  if (q > RawMax) return RawMax;
  // Written as a negation so that NaN ends at RawMin instead of reaching the conversion.
  if (!(q >= RawMin)) return RawMin;
  return static_cast<int>(DelphiRound(q));
}

// Copies the description of a pin, not its value, text, filter, Used flag or indexes;
// RebuildPinList sets the indexes itself.
void TPin::AssignFrom(const TPin& p) {
  Name = p.Name;
  ShortName = p.ShortName;
  Low = p.Low;
  High = p.High;
  Analog = p.Analog;
  RawMin = p.RawMin;
  RawMax = p.RawMax;
  Factor = p.Factor;
  Offset = p.Offset;
  Direction = p.Direction;
  Mode1 = p.Mode1;
  Mode2 = p.Mode2;
  Mode3 = p.Mode3;
  Extra = p.Extra;
}

void TPin::WriteRecord(TWriter& w) {
  // ReadRecord takes the fields in this same order, so a change here needs a matching one there.
  w.WriteString(WithoutCaret(Name) + "^" + std::to_string(FormatVersion));
  w.WriteString(ShortName);
  w.WriteInteger(PortIndex);
  w.WriteInteger(PinIndex);
  w.WriteFloat(Low);
  w.WriteFloat(High);
  w.WriteBoolean(Analog);
  w.WriteFloat(GetValue());
  w.WriteInteger(RawMin);
  w.WriteInteger(RawMax);
  w.WriteFloat(Factor);
  w.WriteFloat(Offset);
  w.WriteInteger(Direction);
  w.WriteInteger(Mode1);
  w.WriteInteger(Mode2);
  w.WriteInteger(Mode3);
  for (std::int32_t e : Extra) w.WriteInteger(e);
}

void TPin::ReadRecord(TReader& r, bool isNew) {
  std::string name = r.ReadString();
  const int version = SplitVersion(name);
  std::string shortName = r.ReadString();
  // Both names are read in either case to keep the stream in step, but a pin that already exists
  // keeps its own.
  if (isNew) {
    Name = std::move(name);
    ShortName = std::move(shortName);
  }
  PortIndex = r.ReadInteger();
  PinIndex = r.ReadInteger();
  Low = r.ReadFloat();
  High = r.ReadFloat();
  Analog = r.ReadBoolean();
  SetValue(r.ReadFloat());
  RawMin = static_cast<std::uint16_t>(r.ReadInteger());
  RawMax = static_cast<std::uint16_t>(r.ReadInteger());
  // Version 0 records end after RawMax; reading on would eat into the next record.
  if (version < 1) {
    Factor = 1.0L;
    Offset = 0;
    Direction = 0;
    Mode1 = Mode2 = Mode3 = 0;
    Extra.fill(0);
    return;
  }
  Factor = r.ReadFloat();
  Offset = r.ReadFloat();
  Direction = static_cast<std::uint8_t>(r.ReadInteger());
  Mode1 = static_cast<std::uint8_t>(r.ReadInteger());
  Mode2 = static_cast<std::uint8_t>(r.ReadInteger());
  Mode3 = static_cast<std::uint8_t>(r.ReadInteger());
  for (std::int32_t& e : Extra) e = r.ReadInteger();
}

// ---- TIOPort ----

TIOPort::TIOPort() = default;
TIOPort::~TIOPort() = default;

int TIOPort::PinCount() const { return static_cast<int>(Pins.size()); }

// An index outside the list is ignored here; the getters below answer it with 0 or an empty text.
void TIOPort::SetPinValue(int i, Extended x) {
  if (ValidPin(i)) Pins[static_cast<std::size_t>(i)]->SetValue(x);
}
void TIOPort::SetPinText(int i, const std::string& s) {
  if (ValidPin(i)) Pins[static_cast<std::size_t>(i)]->Text = s;
}
Extended TIOPort::GetPinValue(int i) { return ValidPin(i) ? Pins[static_cast<std::size_t>(i)]->GetValue() : 0.0L; }
Extended TIOPort::GetInputValue(int i) { return ValidPin(i) ? Pins[static_cast<std::size_t>(i)]->GetValue() : 0.0L; }
std::string TIOPort::getStringInput(int i) { return ValidPin(i) ? Pins[static_cast<std::size_t>(i)]->Text : std::string(); }
std::int64_t TIOPort::GetInputTime(int i) { return ValidPin(i) ? Pins[static_cast<std::size_t>(i)]->UpdateTime : 0; }

void TIOPort::Reset() {
  for (int i = 0; i < PinCount(); ++i) SetPinValue(i, 0);
}

void TIOPort::setKonfigData() { BuildInfo(); }

void TIOPort::writeToStream(TStream&, TWriter& w) {
  w.WriteString(WithoutCaret(Name) + "^" + std::to_string(FormatVersion));
  w.WriteInteger(BaseAddress);
  w.WriteBoolean(IsInput);
  w.WriteInteger(static_cast<std::int32_t>(Pins.size()));
  for (auto& p : Pins) p->WriteRecord(w);
}

// The listed classes take their name from the stream. For others it is read and dropped, so the
// name they already have stays.
bool TIOPort::TakesStoredName() const {
  static constexpr std::string_view kUserNamed[] = {
      "TDMMInterface",  "THygrotecInterface", "THID_DMM",          "TSartoriusInterface", "TMIDIInterface",
      "TMIDIReceiveInterface", "TMIDIThruInterface", "TTrumeter", "TPCEInterface"};
  const std::string_view cls = ClassName();
  return std::find(std::begin(kUserNamed), std::end(kUserNamed), cls) != std::end(kUserNamed);
}

void TIOPort::readFromStream(TStream&, TReader& r) {
  std::string name = r.ReadString();
  StoredVersion = SplitVersion(name);
  if (TakesStoredName()) Name = std::move(name);
  BaseAddress = static_cast<std::uint16_t>(r.ReadInteger());
  // This sets the direction of pins already present; pin records of version 1 and later then bring
  // their own.
  SetIsInput(r.ReadBoolean());
  const std::int32_t n = r.ReadCount();
  // Checked before a pin is allocated, so a damaged count cannot build a huge list.
  if (n > MaxStoredPins) throw EReadError(readreason::Text(readreason::kPinCount, {std::to_string(n)}));
  // The list this record fills: a driver's own list holds copies and may be
  // empty while its ports are full (a driver that builds its ports anew first).
  if (globals::KeepPortPins && n == static_cast<std::int32_t>(Pins.size())) {
    // Same count: the pin objects stay and are refilled, with their names untouched.
    for (auto& p : Pins) p->ReadRecord(r, false);
  } else {
    ClearPins();
    for (std::int32_t k = 0; k < n; ++k) {
      Pins.push_back(std::make_unique<TPin>());
      Pins.back()->ReadRecord(r, true);
    }
  }
  // In a version 0 port the pins follow IsInput, as pin records of that version carry no
  // direction.
  if (StoredVersion < 1)
    for (auto& p : Pins) p->Direction = IsInput ? 0 : 1;
}

void TIOPort::ClearPins() { Pins.clear(); }

void TIOPort::SimStart() {
  // Has to come before Running is set, because CountUsedPins returns its old count while running.
  CountUsedPins();
  Running = true;
  IntervalElapsed(0);
}

void TIOPort::SimStop() { Running = false; }

void TIOPort::BuildInfo() {
  InfoLines.Clear();
  InfoLines.Add(BaseAddress > 254 ? Name + ": " + Hex4(BaseAddress) : Name + ": keine");
}

void TIOPort::SetPinUsed(int i, bool b) {
  if (ValidPin(i)) Pins[static_cast<std::size_t>(i)]->Used = b;
}
void TIOPort::SetInputUsed(int i, bool b) { SetPinUsed(i, b); }

// Direction 0 is input, 1 is output. Only pins already in the list are reached, so this call
// follows the adding of pins.
void TIOPort::SetIsInput(bool b) {
  IsInput = b;
  for (auto& p : Pins) p->Direction = b ? 0 : 1;
}

// Leaves Direction at its default; a caller sets it afterwards, through SetIsInput or on the
// returned pin. The reference outlasts later additions, as the list holds pointers, but not
// ClearPins.
TPin& TIOPort::AddPin(const std::string& name, const std::string& shortName, Extended low, Extended high,
                      bool analog) {
  auto p = std::make_unique<TPin>();
  p->Name = name;
  p->ShortName = shortName;
  p->Low = low;
  p->High = high;
  p->Analog = analog;
  p->RawMax = 255;
  Pins.push_back(std::move(p));
  return *Pins.back();
}

void TIOPort::AddNumberedPins(const std::string& name, const std::string& shortName, int first, int count, Extended low,
                              Extended high, bool analog) {
  for (int n = first; n < first + count; ++n)
    AddPin(name + std::to_string(n), shortName + std::to_string(n), low, high, analog);
}

// Counting has a side effect: inputs not in use are set to 0, which leaves no old reading in them.
int TIOPort::CountUsedPins() {
  if (Running) return UsedPinCount;
  UsedPinCount = 0;
  for (auto& p : Pins) {
    if (p->Used)
      ++UsedPinCount;
    else if (p->Direction == 0)
      p->SetValue(0);
  }
  return UsedPinCount;
}

// Waits for the size of ms. A positive value lets circuit cycles and messages run meanwhile; with
// the performance counter, a negative one such as -5 only spins for 5 ms. A port that is not
// running returns at once, and a stop during the wait ends it early.
void TIOPort::Delay(double ms) {
  // The interface's MachEsJetzt returns while this is set, so cycles run inside the wait do not
  // enter the ports again.
  InDelay = true;
  // Marks a driver as waiting for as long as this function runs, which puts off work such as
  // RestoreKonfigData.
  const services::TDriverWaitScope waiting;
  IClock& clock = Clock();
  const double wait = std::fabs(ms);
  const std::int64_t freq = clock.PerformanceFrequency();
  // The cycles run inside the wait move the virtual clock; a pass that runs
  // none moves it by the clock's spin, so every wait ends.
  const auto pass = [&](bool body) {
    bool ranCycle = false;
    if (body) {
      // Cycles inside waits nest the drivers' transfers ever deeper; once a stop or
      // a change waits for them to end, they run none, so the nest unwinds.
      if (OnWait && !services::ActionsQueuedBehindWaits()) {
        // The circuit step may clear OnWait (a stop queued behind this wait does not).
        const std::function<void()> step = OnWait;
        step();
        ranCycle = true;
      }
      if (!NoMessagePump) ProcessEvents();
      if (!globals::FastMode) clock.Sleep(1);
    }
    if (!ranCycle) clock.Spin();
  };
  if (freq > 0) {
    const std::int64_t start = clock.PerformanceCounter();
    for (;;) {
      const double elapsed = static_cast<double>(clock.PerformanceCounter() - start) / static_cast<double>(freq) * 1000.0;
      if (elapsed >= wait || !Running) break;
      pass(ms > 0);
    }
  } else {
    const std::uint32_t start = clock.TickCount();
    for (;;) {
      // Unsigned subtraction stays right when the tick wraps: from 0xFFFFFFFE to 3 gives 5.
      const std::uint32_t elapsed = clock.TickCount() - start;
      if (elapsed >= wait || !Running) break;
      pass(true);
    }
  }
  InDelay = false;
}

bool TIOPort::IntervalElapsed(std::uint32_t ms) {
  IClock& clock = Clock();
  const std::int64_t freq = clock.PerformanceFrequency();
  const std::int64_t now = clock.PerformanceCounter();
  if (now < LastIntervalTime) LastIntervalTime = now;
  const bool elapsed = freq > 0 && static_cast<long double>(now - LastIntervalTime) / freq > ms / 1000.0L;
  // The next interval counts from now, not from the due time: one of 100 ms noticed at 130 ms
  // falls due again after 230 ms.
  if (elapsed) LastIntervalTime = now;
  return elapsed;
}

// 0x0005 puts pins 0 and 2 at 5 V. Pins 16 to 31 go to 0, having no bit in the word.
void TIOPort::SetPortWord(std::uint16_t w) {
  const std::int64_t now = QueryPerformanceCounter();
  for (std::size_t n = 0; n < Pins.size() && n < 32; ++n) {
    Pins[n]->Value = n < 16 && (w >> n) & 1 ? 5.0L : 0.0L;
    Pins[n]->UpdateTime = now;
  }
}

std::uint16_t TIOPort::GetPortWord() const {
  std::uint16_t w = 0;
  for (std::size_t n = 0; n < Pins.size() && n < 16; ++n)
    if (Pins[n]->GetValue() > 2.5L) w = static_cast<std::uint16_t>(w | (1u << n));
  return w;
}

void TIOPort::SetPortBits(std::uint32_t v) {
  const std::int64_t now = QueryPerformanceCounter();
  for (std::size_t n = 0; n < Pins.size() && n < 32; ++n) {
    Pins[n]->Value = (v >> n) & 1 ? 5.0L : 0.0L;
    Pins[n]->UpdateTime = now;
  }
}

std::uint32_t TIOPort::GetPortBits() const {
  std::uint32_t v = 0;
  for (std::size_t n = 0; n < Pins.size() && n < 32; ++n)
    if (Pins[n]->GetValue() > 2.5L) v |= 1u << n;
  return v;
}

// ---- TIOInterface ----

TIOInterface::TIOInterface() = default;

TIOInterface::~TIOInterface() { FreePorts(); }

int TIOInterface::PinCount() const {
  int n = 0;
  for (const auto& p : Ports) n += p->PinCount();
  return n;
}

// Gives the flat list's copy, or nullptr when the index is out of range or the pin it points to no
// longer exists. Callers use PortOf only after this check.
const TPin* TIOInterface::Flat(int i) const {
  if (!ValidPin(i)) return nullptr;
  const TPin* copy = Pins[static_cast<std::size_t>(i)].get();
  const TIOPort* port = Port(copy->PortIndex);
  return port && copy->PinIndex >= 0 && copy->PinIndex < port->PinCount() ? copy : nullptr;
}

void TIOInterface::MachEsJetzt() {
  for (const auto& port : Ports) {
    // A call can come from inside a port's Delay; asking before each port keeps a transfer under
    // way from being overlapped.
    for (const auto& p : Ports)
      if (p->InDelay) return;
    port->MachEsJetzt();
  }
}

void TIOInterface::SetPinValue(int i, Extended x) {
  if (const TPin* c = Flat(i)) PortOf(*c)->SetPinValue(c->PinIndex, x);
}
void TIOInterface::SetPinText(int i, const std::string& s) {
  if (const TPin* c = Flat(i)) PortOf(*c)->SetPinText(c->PinIndex, s);
}
Extended TIOInterface::GetPinValue(int i) {
  const TPin* c = Flat(i);
  return c ? PortOf(*c)->GetPinValue(c->PinIndex) : 0.0L;
}
Extended TIOInterface::GetInputValue(int i) {
  // Input numbers start after the outputs: with 3 outputs, input 0 is flat pin 3.
  const TPin* c = Flat(i + NumOutputs);
  return c ? PortOf(*c)->GetInputValue(c->PinIndex) : 0.0L;
}
std::string TIOInterface::getStringInput(int i) {
  const TPin* c = Flat(i + NumOutputs);
  return c ? PortOf(*c)->getStringInput(c->PinIndex) : std::string();
}
std::int64_t TIOInterface::GetInputTime(int i) {
  const TPin* c = Flat(i + NumOutputs);
  return c ? PortOf(*c)->GetInputTime(c->PinIndex) : 0;
}
void TIOInterface::SetPinUsed(int i, bool b) {
  if (const TPin* c = Flat(i)) PortOf(*c)->SetPinUsed(c->PinIndex, b);
}
void TIOInterface::SetInputUsed(int i, bool b) {
  if (const TPin* c = Flat(i + NumOutputs)) PortOf(*c)->SetPinUsed(c->PinIndex, b);
}

void TIOInterface::Reset() {
  for (auto& p : Ports) p->Reset();
}

void TIOInterface::setKonfigData() { snapshot_.reset(); }

void TIOInterface::getKonfigData() {
  // The driver's state is written to memory as a project would store it, so a cancelled dialog can
  // read it back.
  snapshot_ = std::make_unique<TMemoryStream>();
  {
    TWriter writer(*snapshot_, 2000);
    writeToStream(*snapshot_, writer);
    writer.FlushBuffer();
  }
  AddressValue = BaseAddress;
  AddressText = Hex4(BaseAddress);
  BoardNumberList();
}

void TIOInterface::RestoreKonfigData() {
  // Reading the snapshot replaces every pin: not under a driver that waits.
  services::WhenNoDriverWaits([this, alive = Liveness()] {
    // The call may run later, when the driver is already gone.
    if (alive.expired()) return;
    if (snapshot_) {
      // Moved out first, so a snapshot is used once; a second call just rebuilds the pin list.
      std::unique_ptr<TMemoryStream> snapshot = std::move(snapshot_);
      snapshot->Seek(0, soFromBeginning);
      TReader reader(*snapshot, 2000);
      readFromStream(*snapshot, reader);
    }
    RebuildPinList();
  });
}

// The number of ports is not stored, so the reading driver needs the same ports in the same order.
void TIOInterface::writeToStream(TStream& stream, TWriter& w) {
  TIOPort::writeToStream(stream, w);
  for (auto& p : Ports) p->writeToStream(stream, w);
}

void TIOInterface::readFromStream(TStream& stream, TReader& r) {
  TIOPort::readFromStream(stream, r);
  for (auto& p : Ports) p->readFromStream(stream, r);
  RebuildPinList();
}

void TIOInterface::SimStart() {
  TNT40& nt = NT40();
  nt.OpenDevice();
  const int request = RequestPortAccess();
  const int activation = nt.ActivateMap();
  DirectPortAccess = request == 0 && activation == 0;
  Running = true;
  IntervalElapsed(0);
  for (auto& p : Ports) p->SimStart();
}

void TIOInterface::SimStop() {
  Running = false;
  NT40().CloseDevice();
  OnWait = nullptr;
  // Cleared before the ports stop, so a wait inside their SimStop runs no circuit step.
  for (auto& p : Ports) p->OnWait = nullptr;
  for (auto& p : Ports) p->SimStop();
}

void TIOInterface::BuildInfo() {
  InfoLines.Clear();
  for (auto& p : Ports) {
    p->BuildInfo();
    for (int k = 0; k < p->InfoLines.Count(); ++k) InfoLines.Add(p->InfoLines[k]);
  }
}

void TIOInterface::Trigger() {
  for (auto& p : Ports) p->Trigger();
}

std::string TIOInterface::GetInputPinName(int i) const {
  const TPin* c = Flat(i + NumOutputs);
  return c ? c->Name : "Pin nicht vorhanden!";
}
std::string TIOInterface::GetOutputPinName(int i) const {
  const TPin* c = Flat(i);
  return c ? c->Name : "Pin nicht vorhanden!";
}
std::string TIOInterface::GetInputPinShortName(int i) const {
  const TPin* c = Flat(i + NumOutputs);
  return c ? c->ShortName : "!!!";
}
std::string TIOInterface::GetOutputPinShortName(int i) const {
  const TPin* c = Flat(i);
  return c ? c->ShortName : "!!!";
}

// Two passes, direction 1 then 0, put outputs ahead of inputs. Three output and four input pins
// become flat 0 to 2 and 3 to 6, with NumOutputs 3. The copies are new, so pointers from Flat do
// not survive this call.
void TIOInterface::RebuildPinList() {
  ClearPins();
  NumOutputs = 0;
  for (int dir : {1, 0}) {
    for (std::size_t pi = 0; pi < Ports.size(); ++pi) {
      const TIOPort& port = *Ports[pi];
      for (std::size_t k = 0; k < port.Pins.size(); ++k) {
        if (port.Pins[k]->Direction != dir) continue;
        auto copy = std::make_unique<TPin>();
        copy->AssignFrom(*port.Pins[k]);
        copy->PortIndex = static_cast<int>(pi);
        copy->PinIndex = static_cast<int>(k);
        Pins.push_back(std::move(copy));
        if (dir == 1) ++NumOutputs;
      }
    }
  }
}

int TIOInterface::InputPinCount() {
  // Rebuilt first, so NumOutputs matches the ports' present pins.
  RebuildPinList();
  return static_cast<int>(Pins.size()) - NumOutputs;
}

std::unique_ptr<IPropertyDialog> TIOInterface::CreateKonfigDialog() {
  auto dlg = NewPropertyDialog();
  dlg->SetHelpContext(0);
  dlg->SetCaption(Name);
  dlg->ShowPinBtn(true);
  return dlg;
}

int TIOInterface::ExecuteKonfigDialog() {
  const int result = KonfigDlg ? KonfigDlg->ShowModal() : mrCancel;
  if (result != mrOk) RestoreKonfigData();
  return result;
}

void TIOInterface::UpdatePorts() {
  for (auto& p : Ports) p->BaseAddress = BaseAddress;
}

void TIOInterface::FreePorts() {
  ClearPins();
  while (!Ports.empty()) Ports.pop_back();
}

void TIOInterface::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Basisadresse", Hex4(BaseAddress));
}

void TIOInterface::ReadSettings(TIniFile& ini, const std::string& section) {
  BaseAddress = HexToWord(ini.ReadString(section, "Basisadresse", "0000"));
  UpdatePorts();
}

// ---- stock ports ----

TDOutPort::TDOutPort() {
  Name = ByLanguage("Digitalausgänge", "Digital outputs", "Sorties digitales");
  AddNumberedPins("Bit ", "DO", 0, 8, 0, 5.0L, false);
  SetIsInput(false);
}

TDInPort::TDInPort() {
  Name = ByLanguage("Digitaleingänge", "Digital inputs", "Entrées digitales");
  AddNumberedPins("Bit ", "DI", 0, 8, 0, 5.0L, false);
  SetIsInput(true);
}

TAOutPort::TAOutPort() {
  Name = ByLanguage("Analogausgänge", "Analogue outputs", "Sorties analogiques");
  SetIsInput(false);
}

TAInPort::TAInPort() {
  Name = ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques");
  SetIsInput(true);
}

// ---- helpers ----

Extended RoundToDigits(int n, Extended x) {
  // Zero and infinite values would never leave the loops below.
  if (n < 1 || n > 11 || x == 0 || !std::isfinite(x)) return x;
  int shift = 0;
  Extended a = x;
  while (std::fabs(a) >= 10.0L) {
    a /= 10.0L;
    ++shift;
  }
  while (std::fabs(a) < 1.0L) {
    a *= 10.0L;
    --shift;
  }
  // For n = 3, 1234.5 is now 1.2345 with shift 3; times 100 it rounds to 123, and 1.23 times 1000
  // gives 1230.
  const Extended scale = std::pow(10.0L, n - 1);
  a = static_cast<Extended>(DelphiRound(a * scale)) / scale;
  // Dividing by a whole power of ten for small values avoids multiplying by an inexact 0.01.
  return shift >= 0 ? a * std::pow(10.0L, shift) : a / std::pow(10.0L, -shift);
}

void ShowDriverRequired(const std::string& deviceName) {
  std::string text;
  switch (globals::LanguageIndex) {
    case 0:
      text = "Für dieses Gerät ist der Treiber des Herstellers erforderlich.\rInstallieren Sie die Software des Geräteherstellers";
      break;
    case 1:
      text = "This device needs a device driver.\rInstall the software delivered from the device manufacturer.";
      break;
    case 2:
      text = "Installez le logiciel depuis le CD livré avec le module.";
      break;
    default:
      return;
  }
  MessageBox(text, deviceName, MB_OK | MB_ICONWARNING);
}

const std::vector<std::string>& BoardNumberList() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> l;
    for (int i = 0; i < 128; ++i) l.push_back("Board #" + std::to_string(i));
    return l;
  }();
  return list;
}

// Holds a port's long pin names for the life of this object and puts them back on destruction; the
// port has to outlive it.
TPinNamesKept::TPinNamesKept(TIOPort& port) : port_(port) {
  for (const auto& pin : port.Pins) names_.emplace_back(pin->ShortName, pin->Name);
}

TPinNamesKept::~TPinNamesKept() {
  // The list may have changed length meanwhile; a name goes back only where the short name at that
  // position is the same.
  const std::size_t n = std::min(names_.size(), port_.Pins.size());
  for (std::size_t i = 0; i < n; ++i)
    if (port_.Pins[i]->ShortName == names_[i].first) port_.Pins[i]->Name = names_[i].second;
}
