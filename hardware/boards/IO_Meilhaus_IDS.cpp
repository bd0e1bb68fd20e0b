/*
 * Drives one subdevice of a Meilhaus card through the IDS library as an analog, digital or counter
 * port, and runs the dialog that picks and sets it up. Choosing a subdevice there rebuilds the
 * port's pins from what the library reports. StartConfiguration applies the settings to the card
 * at simulation start, or after loading if the library is present, and sets active_, without which
 * MachEsJetzt does nothing. Each step then exchanges values through requests_, a list that Serve,
 * Write16 and CounterStep overwrite in turn. Device counts from 1 with 0 for none, while Subdevice
 * counts from 0.
 */
#include "hardware/boards/IO_Meilhaus_IDS.h"

#include <algorithm>
#include <cstdio>

#include "core/Format.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/LocaleFree.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

using namespace meids;

namespace {

constexpr const char* kMeilhausIDSCaption = "Meilhaus IDS (meIDSmain.dll)";
constexpr int kHelp = 36018;
// More than any board offers: what the lists and loops of the dialog take from the library.
constexpr int kMaxListed = 256;
constexpr int kMaxRanges = 64;

// Asks whether the library is already loaded; unlike the Bind calls below it does not try to load
// it.
bool Bound() { return meids::Binding().Loaded(); }

// The text of the six served subdevice types; nullptr for the others.
const char* TypeText(I type) {
  switch (type) {
    case k::SubtypeAO: return "DAC OUT";
    case k::SubtypeAI: return "ADC IN";
    case k::SubtypeDIO: return "DIGITAL I/O";
    case k::SubtypeDO: return "DIGITAL OUT";
    case k::SubtypeDI: return "DIGITAL IN";
    case k::SubtypeCounter: return "COUNTER";
    default: return nullptr;
  }
}

// A negative count from the library becomes 0 and an excessive one is cut, so 300 devices with a
// limit of 256 give 256 list entries.
I Count(I n, int limit) { return std::clamp<I>(n, 0, limit); }

// A stored clock: 0..3 stand for external, 1 MHz, 10 MHz, previous counter.
I ClockCode(I stored) {
  static constexpr I byIndex[4] = {k::ClockExternal, k::Clock1MHz, k::Clock10MHz, k::ClockPrevious};
  // Small values are taken as an index first, so 2 gives the 10 MHz code.
  if (stored >= 0 && stored <= 3) return byIndex[stored];
  // A value that is already a library code passes unchanged. The test relies on ClockPrevious
  // being the lowest and ClockExternal the highest of the codes; whatever lies outside falls back
  // to external.
  if (stored >= k::ClockPrevious && stored <= k::ClockExternal) return stored;
  return k::ClockExternal;
}

// The counter clocks in the dialog's order, each with the capability bit that offers it.
struct TClockEntry {
  I Bit;
  const char* Text;
  I Code;
};
// The order here is the order of the combo entries, and ClockRow stores a position among the
// offered ones, so reordering changes what a stored row refers to.
constexpr TClockEntry kClocks[] = {{8, "EXTERNAL", k::ClockExternal},
                                   {2, "INTERNAL 1MHz", k::Clock1MHz},
                                   {4, "INTERNAL 10MHz", k::Clock10MHz},
                                   {1, "PREVIOUS", k::ClockPrevious}};

}  // namespace

// ---- the port ----

TIDSPort::TIDSPort() {
  // A placeholder input pin keeps the port from being empty until a subdevice is chosen.
  Name = "Not defined";
  AddPin("Not defined", "nc", 0, 5.0L, false).Direction = 0;
}

// Throws away the old pins with their ranges and directions, so callers must rebuild the pin list
// and hand the ports to the pin panel again, as SubdeviceChosen does.
void TIDSPort::BuildPins(std::int32_t type, int channels) {
  SubdeviceType = type;
  Pins.clear();
  // Kind goes into Mode3: 1 for pins that carry a logic level, 0 for those that carry a number,
  // which includes the two count pins of a counter.
  const auto pin = [this](const std::string& name, const std::string& shortName, int kind, int direction, bool analog) {
    TPin& p = AddPin(name, shortName, 0, 5.0L, analog);
    p.Mode3 = static_cast<std::uint8_t>(kind);
    p.Direction = static_cast<std::uint8_t>(direction);
  };
  // The counter has a fixed set of pins whatever the channel count. CounterStep reaches them by
  // the CW, CR, LOAD and RESET indices, so the order here must match those.
  if (type == k::SubtypeCounter) {
    pin("COUNT (write)", "CW", 0, 1, false);
    pin("COUNT (read)", "CR", 0, 0, false);
    pin("/LOAD", "|LD", 1, 1, false);
    pin("/RESET", "|RST", 1, 1, false);
    return;
  }
  channels = std::clamp(channels, 0, MaxChannels);
  for (int n = 0; n < channels; ++n) {
    const std::string k = std::to_string(n);
    switch (type) {
      case k::SubtypeAO: pin("ANALOG OUT " + k, "AO" + k, 0, 1, true); break;
      case k::SubtypeAI: pin("ANALOG IN " + k, "AI" + k, 0, 0, true); break;
      case k::SubtypeDIO: pin("DIO " + k, "D" + k, 1, 0, false); break;
      case k::SubtypeDO: pin("DIGITAL OUT " + k, "DO" + k, 1, 1, false); break;
      case k::SubtypeDI: pin("DIGITAL IN " + k, "DI" + k, 1, 0, false); break;
      // Types that are not served still get one inert-looking input pin per channel, labelled so
      // the user sees why.
      default: pin("NOT SUPPORTED" + k, "nc" + k, 0, 0, false); break;
    }
  }
}

// ---- the driver ----

TIDSInterface::TIDSInterface() {
  Name = "IDS";
  HelpContext = kHelp;
  Ports.push_back(std::make_unique<TIDSPort>());
  RebuildPinList();
}

std::string TIDSInterface::BiboName() const {
  return ByLanguage("Meilhaus\rKarten mit IDS", "Meilhaus\rCards with IDS", "Meilhaus\rCartes avec IDS");
}

// Gives the number of neighbouring pins that share one direction. The finest unit wins: a
// subdevice that reports both byte and word gets 8. Zero means that no direction can be set.
int TIDSInterface::DirectionGroup(std::int32_t caps) {
  if (caps & k::CapsBit) return 1;
  if (caps & k::CapsByte) return 8;
  if (caps & k::CapsWord) return 16;
  if (caps & k::CapsDword) return 32;
  return 0;
}

// active_ comes from StartConfiguration, so a stored device that this machine lacks does not count
// as chosen.
bool TIDSInterface::Chosen() const { return Device > 0 && active_; }

// Copies the card's limits for a range into the pin: the physical bounds and the raw full-scale
// value, which Serve needs for its conversions. The range number itself is not stored here; the
// caller keeps it in RangeIndex.
void TIDSInterface::RangeInto(TPin& pin, int range) {
  I unit = 0, maxData = 0;
  double lo = 0, hi = 0;
  QueryRangeInfo.Call(-1, LibraryDevice(), Subdevice, range, &unit, &lo, &hi, &maxData);
  pin.Low = static_cast<Extended>(lo);
  pin.High = static_cast<Extended>(hi);
  FullScale(pin) = maxData;
}

bool TIDSInterface::SubdeviceReported() const {
  if (!Bound() || Device <= 0) return false;
  I devices = 0, subdevices = 0;
  QueryNumberDevices.Call(-1, &devices);
  // Device may equal the count because it starts at 1: with two devices, 1 and 2 pass and 3 fails.
  // Subdevice starts at 0 and must stay below its count.
  if (Device > Count(devices, kMaxListed)) return false;
  QueryNumberSubdevices.Call(-1, LibraryDevice(), &subdevices);
  return Subdevice >= 0 && Subdevice < Count(subdevices, kMaxListed);
}

void TIDSInterface::StartConfiguration() {
  // Cleared first, so that an early return leaves the port idle even if an earlier start had
  // configured it.
  active_ = false;
  if (!SubdeviceReported()) return;
  const I dev = LibraryDevice();
  active_ = true;
  I unused[8] = {};
  busType_ = 0;
  caps_ = 0;
  QueryInfoDevice.Call(-1, dev, &unused[0], &unused[1], &unused[2], &busType_, &unused[3], &unused[4], &unused[5],
                       &unused[6]);
  QuerySubdeviceCaps.Call(-1, dev, Subdevice, &caps_);
  I type = 0;
  subType_ = 0;
  QuerySubdeviceType.Call(-1, dev, Subdevice, &type, &subType_);
  // The type is taken fresh from the library, but the pins stay as stored; the loops below run
  // over the pins, not over the reported channels.
  Port().SubdeviceType = type;
  auto& pins = Port().Pins;
  const int n = static_cast<int>(pins.size());
  // These overwrite whatever trigger values were loaded from the project: analog channels work by
  // software trigger, one value at a time.
  TrigChannel = k::TrigChannelDefault;
  TrigType = k::TrigTypeSoftware;
  TrigEdge = 0;
  switch (type) {
    case k::SubtypeAO:
      for (int i = 0; i < n; ++i) {
        TPin& p = *pins[static_cast<std::size_t>(i)];
        // Bounds and full scale are read again before use, since the stored ones may come from
        // another card.
        RangeInto(p, RangeIndex(p));
        IOSingleConfig.Call(-1, dev, Subdevice, i, RangeIndex(p), k::RefAOGround, k::TrigChannelDefault,
                            k::TrigTypeSoftware, 0, 0);
      }
      break;
    case k::SubtypeAI:
      for (int i = 0; i < n; ++i) {
        TPin& p = *pins[static_cast<std::size_t>(i)];
        I reference = k::RefAIGround;
        // Differential inputs pair channel i with i + n/2, on the even ranges only.
        if (i < n / 2 && p.Mode1 == 1) {
          reference = k::RefAIDifferential;
          // Odd ranges are moved to the even one below, 1 to 0 and 3 to 2, before the range is
          // queried, so the pin's bounds match what is configured.
          if (RangeIndex(p) == 1) RangeIndex(p) = 0;
          if (RangeIndex(p) == 3) RangeIndex(p) = 2;
        }
        RangeInto(p, RangeIndex(p));
        IOSingleConfig.Call(-1, dev, Subdevice, i, RangeIndex(p), reference, k::TrigChannelDefault, k::TrigTypeSoftware,
                            0, 0);
      }
      break;
    case k::SubtypeCounter:
      // Counters of another kind are left unconfigured.
      if (subType_ != k::Counter8254) break;
      TrigType = 0;
      // The mode codes are taken as consecutive: CounterMode 0 to 5 is added to the code of mode
      // 0.
      IOSingleConfig.Call(-1, dev, Subdevice, 0, k::CounterMode0 + CounterMode, ClockCode(CounterClock),
                          k::TrigChannelDefault, 0, 0, 0);
      break;
    case k::SubtypeIrq: break;
    default: {
      static constexpr I driver[3] = {k::DriverSink, k::DriverSource, k::DriverHighImpedance};
      // Digital subdevices of each kind end up in this branch.
      const int group = DirectionGroup(caps_);
      for (int i = 0; i < n; ++i) {
        const TPin& p = *pins[static_cast<std::size_t>(i)];
        if (!Digital(p)) continue;
        if (caps_ & k::CapsSinkSource)
          IOSingleConfig.Call(-1, dev, Subdevice, 0, driver[std::clamp(DriverMode, 0, 2)], 0, 0, 0, 0, 0);
        // The direction is set per group, with the group number as channel. In groups of 8, pins 8
        // to 15 all address channel 1, so the last pin of a group decides; setKonfigData gives
        // them equal directions.
        if (group)
          IOSingleConfig.Call(-1, dev, Subdevice, i / group, p.Direction == 1 ? k::DigitalOutput : k::DigitalInput, 0,
                              0, 0, 0, 0);
      }
      break;
    }
  }
}

void TIDSInterface::SimStart() {
  // The card is configured before the base class starts. If the library cannot be bound, the
  // simulation still starts and the port stays idle.
  if (Bind(meids::Binding(), kMeilhausIDSCaption)) StartConfiguration();
  TIOInterface::SimStart();
}

// Exchanges count pins from first on in a single library call. The callers keep count within the
// size of requests_ and first + count within the pins.
void TIDSInterface::Serve(int first, int count, bool usb) {
  auto& pins = Port().Pins;
  const I dev = LibraryDevice();
  for (int r = 0; r < count; ++r) {
    TPin& p = *pins[static_cast<std::size_t>(first + r)];
    TSingle& q = requests_[static_cast<std::size_t>(r)];
    const bool out = p.Direction == 1;
    q = TSingle{dev, Subdevice, first + r, out ? k::DirOutput : k::DirInput, 0, 0, Digital(p) ? 1 : 0, 0};
    if (!out) continue;
    if (Digital(p)) {
      q.Value = p.GetLogic() ? 1 : 0;
    } else {
      I raw = 0;
      // Converts the pin's physical value to the card's raw number using the bounds and full scale
      // that RangeInto stored.
      UtilityPhysicalToDigital.Call(-1, static_cast<double>(p.Low), static_cast<double>(p.High), FullScale(p),
                                    static_cast<double>(p.GetValue()), &raw);
      q.Value = raw;
    }
  }
  // Outputs and inputs travel in the same list: output values must be filled in before this call,
  // and input values come back in the same Value field.
  IOSingle.Call(-1, requests_.data(), count, 0);
  for (int r = 0; r < count; ++r) {
    TPin& p = *pins[static_cast<std::size_t>(first + r)];
    if (p.Direction == 1) continue;
    const I value = requests_[static_cast<std::size_t>(r)].Value;
    if (Digital(p)) {
      // Only the lowest bit of the answer holds the level of a single digital channel.
      p.SetLogic((value & 1) != 0);
    } else {
      double physical = 0;
      UtilityDigitalToPhysical.Call(-1, static_cast<double>(p.Low), static_cast<double>(p.High), FullScale(p), value, 0,
                                    0.0, &physical);
      p.SetValue(static_cast<Extended>(physical));
    }
  }
  (void)usb;
}

// Loads the counter through channel 0. The mask keeps the low 16 bits, so 65537 is written as 1.
void TIDSInterface::Write16(std::int32_t value) {
  TSingle& q = requests_[0];
  q = TSingle{LibraryDevice(), Subdevice, 0, k::DirOutput, value & 0xFFFF, 0, 0, 0};
  IOSingle.Call(-1, &q, 1, 0);
}

// Does one thing per step: react to a change of /RESET, else to a change of /LOAD, else read the
// count. While either pin changes, the read pin keeps its previous value.
void TIDSInterface::CounterStep() {
  auto& pins = Port().Pins;
  // Stored pins may not match the reported type; the indices below need all four.
  if (pins.size() < 4) return;
  TIDSPort& port = Port();
  const bool reset = pins[TIDSPort::RESET]->GetLogic();
  if (reset != port.LastReset) {
    port.LastReset = reset;
    // Active low: the fall of /RESET resets the counter and loads it with 65535. The rise is
    // merely remembered.
    if (!reset) {
      IOResetSubdevice.Call(-1, LibraryDevice(), Subdevice, 0);
      Write16(65535);
    }
    return;
  }
  const bool load = pins[TIDSPort::LOAD]->GetLogic();
  if (load != port.LastLoad) {
    // Remembered on both edges, even if nothing is written, so that one fall of /LOAD causes at
    // most one load.
    port.LastLoad = load;
    // The count is written on the fall of /LOAD, and only if the pin value yields an integer; an
    // empty result leaves the counter as it is.
    if (const auto word = DeviceInteger(pins[TIDSPort::CW]->GetValue(), INT64_MIN, INT64_MAX); word && !load)
      Write16(static_cast<std::int32_t>(*word & 0xFFFF));
    return;
  }
  TSingle& q = requests_[0];
  q = TSingle{LibraryDevice(), Subdevice, 0, k::DirInput, 0, 0, 0, 0};
  IOSingle.Call(-1, &q, 1, 0);
  pins[TIDSPort::CR]->SetValue(static_cast<Extended>(q.Value));
}

void TIDSInterface::MachEsJetzt() {
  // The InDelay test turns away a call that arrives while the USB loop below is still in its
  // delay, which would otherwise start a second pass over the same pins and requests_.
  if (!Running || !Bound() || !Chosen() || Port().InDelay) return;
  const I type = Port().SubdeviceType;
  if (type == k::SubtypeCounter) {
    CounterStep();
    return;
  }
  if (type == k::SubtypeIrq) return;
  const int n = static_cast<int>(Port().Pins.size());
  // A bus type other than PCI or USB is not served at all.
  if (busType_ == k::BusPCI) {
    // The request list holds 32: a larger subdevice is served in several calls.
    for (int first = 0; first < n; first += static_cast<int>(requests_.size()))
      Serve(first, std::min(n - first, static_cast<int>(requests_.size())), false);
  } else if (busType_ == k::BusUSB) {
    // USB devices get one pin per call with a pause after each. Running is tested again each time
    // round, so a stop during the pause ends the pass.
    for (int i = 0; i < n && Running; ++i) {
      Serve(i, 1, true);
      Port().Delay(0.1);
    }
  }
}

void TIDSInterface::writeToStream(TStream& stream, TWriter& w) {
  // Sixteen integers ahead of the base class data. This order is the file format, and
  // readFromStream must read the same sequence.
  for (std::int32_t v :
       {Device, Subdevice, Directions[0], Directions[1], Directions[2], Directions[3], DriverMode, CounterMode,
        CounterClock, ClockRow, Spare, TrigChannel, TrigType, TrigEdge, ConfigFlags, IOFlags})
    w.WriteInteger(v);
  TIOInterface::writeToStream(stream, w);
}

void TIDSInterface::readFromStream(TStream& stream, TReader& r) {
  // Stored numbers are clamped on reading because they later serve as list positions and library
  // arguments.
  Device = std::clamp(r.ReadInteger(), 0, kMaxListed);
  Subdevice = std::clamp(r.ReadInteger(), 0, kMaxListed - 1);
  for (auto& d : Directions) d = std::clamp(r.ReadInteger(), 0, 1);
  DriverMode = std::clamp(r.ReadInteger(), 0, 2);
  CounterMode = std::clamp(r.ReadInteger(), 0, 5);
  // Accepts both an index 0 to 3 and a library code; from here on CounterClock holds a code.
  CounterClock = ClockCode(r.ReadInteger());
  ClockRow = std::clamp(r.ReadInteger(), 0, 3);
  // From here to IOFlags the values are taken as they stand. Of these, the trigger fields are
  // replaced when the subdevice is configured.
  Spare = r.ReadInteger();
  TrigChannel = r.ReadInteger();
  TrigType = r.ReadInteger();
  TrigEdge = r.ReadInteger();
  ConfigFlags = r.ReadInteger();
  IOFlags = r.ReadInteger();
  TIOInterface::readFromStream(stream, r);
  auto& pins = Port().Pins;
  // Has to wait for the base class, which reads the pins, and must come before the pin list is
  // rebuilt from them.
  if (pins.size() > static_cast<std::size_t>(TIDSPort::MaxChannels)) pins.resize(TIDSPort::MaxChannels);
  RebuildPinList();
  // Loading a project does not itself try to load the library; if it is absent, configuration
  // waits for SimStart.
  if (Bound()) StartConfiguration();
}

// ---- the dialog ----

std::vector<std::string> TIDSInterface::DeviceItems() const {
  // With NONE at the top, an entry's position equals the value of Device: "DEVICE 0" is at
  // position 1.
  std::vector<std::string> items{"NONE"};
  I n = 0;
  QueryNumberDevices.Call(-1, &n);
  for (int d = 0; d < Count(n, kMaxListed); ++d) {
    char name[256] = {};
    QueryNameDevice.Call(-1, d, name, 255, 100);
    // Ends the text inside the buffer even if the library filled it completely.
    name[255] = 0;
    items.push_back("DEVICE " + std::to_string(d) + ": " + name);
  }
  return items;
}

std::vector<std::string> TIDSInterface::SubdeviceItems() const {
  std::vector<std::string> items;
  // With no device the list is empty; otherwise an entry's position equals the subdevice number.
  if (Device <= 0) return items;
  I n = 0;
  QueryNumberSubdevices.Call(-1, LibraryDevice(), &n);
  for (int s = 0; s < Count(n, kMaxListed); ++s) {
    I type = 0, subType = 0, channels = 0;
    QuerySubdeviceType.Call(-1, LibraryDevice(), s, &type, &subType);
    QueryNumberChannels.Call(-1, LibraryDevice(), s, &channels);
    std::string item = "SUBDEVICE " + std::to_string(s);
    // Typical results are "SUBDEVICE 2: ADC IN; CHANNELS: 16" and, for a type without a text,
    // "SUBDEVICE 3; IRQ".
    if (const char* text = TypeText(type)) item += std::string(": ") + text;
    else item += "; " + (type == k::SubtypeIrq ? std::string("IRQ") : std::string("UNKNOWN"));
    if (channels > 0) item += "; CHANNELS: " + std::to_string(channels);
    items.push_back(item);
  }
  return items;
}

// The position in the list is the library's range number, which ConfigurePin stores directly as
// RangeIndex. An entry reads like "-10.00V ... 10.00V".
std::vector<std::string> TIDSInterface::RangeItems() const {
  std::vector<std::string> items;
  I n = 0;
  QueryNumberRanges.Call(-1, LibraryDevice(), Subdevice, k::UnitAny, &n);
  for (int r = 0; r < Count(n, kMaxRanges); ++r) {
    I unit = 0, maxData = 0;
    double lo = 0, hi = 0;
    QueryRangeInfo.Call(-1, LibraryDevice(), Subdevice, r, &unit, &lo, &hi, &maxData);
    const char u = unit == k::UnitVolt ? 'V' : unit == k::UnitAmpere ? 'A' : ' ';
    // Each bound on its own: the " ... " between them keeps its points.
    const auto bound = [u](double v) { return LocalizeDecimalSeparator(numtext::Format("%.2f", v)) + u; };
    items.push_back(bound(lo) + " ... " + bound(hi));
  }
  return items;
}

void TIDSInterface::Caption() {
  // A subdevice the library does not report keeps the name it was stored with.
  if (Device > 0 && SubdeviceReported()) {
    const std::string number = "SUBDEVICE " + std::to_string(Subdevice);
    const char* text = TypeText(Port().SubdeviceType);
    Port().Name = text ? number + ": " + text : number + "; NOT SUPPORTED";
  }
  if (KonfigDlg && deviceRow_)
    KonfigDlg->SetCaption(Device > 0 ? "IDS " + deviceRow_->Text() : std::string("Meilhaus IDS"));
}

void TIDSInterface::SubdeviceChosen() {
  if (Device <= 0 || Subdevice < 0) return;
  I channels = 0, type = 0, subType = 0;
  QueryNumberChannels.Call(-1, LibraryDevice(), Subdevice, &channels);
  QuerySubdeviceType.Call(-1, LibraryDevice(), Subdevice, &type, &subType);
  Port().BuildPins(type, Count(channels, TIDSPort::MaxChannels));
  // New analog pins start with range 0, and their bounds are fetched now so that the pin panel can
  // show them.
  if (type == k::SubtypeAI || type == k::SubtypeAO)
    for (auto& p : Port().Pins) RangeInto(*p, 0);
  // Needs the new pins in place, because the number of direction rows follows from their count.
  RefreshRows();
  RebuildPinList();
  SetPinPanelPorts(Ports);
}

void TIDSInterface::RefreshRows() {
  if (!KonfigDlg || !deviceRow_) return;
  TPropRow* rows[] = {modeRow_, dirRows_[0], dirRows_[1], dirRows_[2], dirRows_[3], counterModeRow_, clockRow_};
  // Everything is hidden first, and the branches below show just what the chosen subdevice
  // supports.
  for (TPropRow* row : rows) row->SetVisible(false);
  const bool chosen = Device > 0 && subdeviceRow_->ItemIndex() >= 0;
  if (chosen) {
    const I dev = LibraryDevice();
    I channels = 0, type = 0, subType = 0, caps = 0;
    QueryNumberChannels.Call(-1, dev, Subdevice, &channels);
    QuerySubdeviceType.Call(-1, dev, Subdevice, &type, &subType);
    QuerySubdeviceCaps.Call(-1, dev, Subdevice, &caps);
    const int n = static_cast<int>(Port().Pins.size());
    if (type == k::SubtypeDIO) {
      switch (DirectionGroup(caps)) {
        case 1:
          // Each pin gets its own direction in the pin dialog, starting from input;
          // one set there before keeps it.
          for (auto& p : Port().Pins) {
            // Analog doubles as the mark of a pin already handled: BuildPins leaves it false for
            // digital pins, this pass sets it, and later passes then leave the direction alone.
            if (!p->Analog) p->Direction = 0;
            p->Analog = true;
          }
          RebuildPinList();
          break;
        case 8: {
          const char* labels[4] = {"DIR  0..7", "DIR  8..15", "DIR 16..23", "DIR 24..31"};
          for (int g = 0; g < 4; ++g) {
            // Row g appears only if there are more than 8 * g pins: 24 pins give three rows, since
            // 24 <= 24 ends the loop at g = 3.
            if (g > 0 && n <= 8 * g) break;
            dirRows_[static_cast<std::size_t>(g)]->SetCaption(labels[g]);
            dirRows_[static_cast<std::size_t>(g)]->SetVisible(true);
          }
          break;
        }
        case 16:
          dirRows_[0]->SetCaption("DIR  0..15");
          dirRows_[0]->SetVisible(true);
          if (n > 16) {
            dirRows_[1]->SetCaption("DIR 16..31");
            dirRows_[1]->SetVisible(true);
          }
          break;
        case 32:
          dirRows_[0]->SetCaption("DIR 0..31");
          dirRows_[0]->SetVisible(true);
          break;
        default: break;
      }
    } else if (type == k::SubtypeDO && (caps & k::CapsSinkSource)) {
      modeRow_->SetVisible(true);
    } else if (type == k::SubtypeCounter && subType == k::Counter8254) {
      counterModeRow_->SetVisible(true);
      clockRow_->SetVisible(true);
      std::vector<std::string> items;
      clockCodes_.clear();
      for (const auto& c : kClocks)
        if (caps & c.Bit) {
          items.emplace_back(c.Text);
          // Kept parallel to the entries, so that a row index finds its code. Capability bits 8
          // and 2 give external at 0 and 1 MHz at 1.
          clockCodes_.push_back(c.Code);
        }
      if (freshClock_ && !clockCodes_.empty()) {
        // A subdevice chosen in this dialog starts with the first clock it offers.
        CounterClock = clockCodes_.front();
        ClockRow = 0;
        SetComboRowItems(*clockRow_, items, 0);
      } else {
        // The stored clock stays selected until the user chooses another; one this
        // subdevice does not offer is shown as such, after the offered ones.
        const auto stored = std::find(clockCodes_.begin(), clockCodes_.end(), CounterClock);
        // If the clock is not offered, this is the number of offered clocks, which is exactly
        // where the marked entry is appended: with two offered, position 2.
        const int shown = static_cast<int>(stored - clockCodes_.begin());
        if (stored == clockCodes_.end()) {
          for (const auto& c : kClocks)
            if (c.Code == CounterClock) items.push_back(c.Text + NotPresentHere());
        }
        SetComboRowItems(*clockRow_, items, shown);
      }
    }
  }
  // Comes after the rows are shown or hidden, since the dialog's size depends on them.
  KonfigDlg->FitToRows();
  Caption();
  KonfigDlg->ShowPinBtn(chosen);
}

// Works on local copies and changes the pin after OK; on cancel it returns false with the pin
// untouched.
bool TIDSInterface::ConfigurePin(TPin& pin) {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetHelpContext(kHelp);
  dlg.SetCaption(pin.Name);
  dlg.ShowPinBtn(false);
  IPropertySink& sheet = dlg.Rows();
  if (Digital(pin)) {
    int direction = pin.Direction == 1 ? 1 : 0;
    sheet.AddCombo(Translate("Richtung"), direction, {"INPUT", "OUTPUT"}, 200);
    if (dlg.ShowModal() != mrOk) return false;
    pin.Direction = direction == 1 ? 1 : 0;
    return true;
  }
  const auto& pins = Port().Pins;
  const auto at = std::find_if(pins.begin(), pins.end(), [&](const auto& p) { return p.get() == &pin; });
  const int index = static_cast<int>(at - pins.begin());
  // Differential mode belongs to the lower channel of a pair, so of 16 inputs only 0 to 7 offer
  // it. A pin that is not found gets the index one past the end and fails this test too.
  const bool firstHalf = pin.Direction == 0 && index < static_cast<int>(pins.size()) / 2;
  const std::vector<std::string> ranges = RangeItems();
  // With no ranges reported the upper limit is 0, not -1, so the clamp stays valid.
  int range = std::clamp<int>(RangeIndex(pin), 0, std::max<int>(0, static_cast<int>(ranges.size()) - 1));
  int mode = pin.Mode1 == 1 ? 1 : 0;
  sheet.AddCombo(Translate("Bereich"), range, ranges, 200);
  if (firstHalf)
    sheet.AddCombo(Translate("Modus"), mode, {"SINGLE ENDED (all devices)", "DIFFERENTIAL (if supported by device)"},
                   200);
  if (dlg.ShowModal() != mrOk) return false;
  RangeIndex(pin) = range;
  // Number and bounds must change together, or Serve would convert with the limits of the former
  // range.
  RangeInto(pin, range);
  if (firstHalf) pin.Mode1 = mode == 1 ? 1 : 0;
  return true;
}

void TIDSInterface::getKonfigData() {
  TIOInterface::getKonfigData();
  // The row pointers belong to one run of the dialog. Clearing them first lets RefreshRows and
  // Caption recognise that no rows exist if this method returns early.
  deviceRow_ = subdeviceRow_ = modeRow_ = counterModeRow_ = clockRow_ = nullptr;
  dirRows_.fill(nullptr);
  if (!Bound() && !Bind(meids::Binding(), kMeilhausIDSCaption)) return;
  SetPinPanelPorts(Ports);
  SetPinPanelConfigure([this](IPinPanel& panel) {
    if (!panel.SelectedPin()) return;
    ConfigurePin(*panel.SelectedPin());
    panel.ShowPin(panel.SelectedPin());
  });
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  // A stored device or subdevice this machine does not report (a project from
  // another one) keeps its entry, marked as such.
  const std::string absent = NotPresentHere();
  std::vector<std::string> devices = DeviceItems();
  // Must be determined before the loop below pads the list, after which the device would seem to
  // be present.
  const bool deviceAbsent = Device >= static_cast<int>(devices.size());
  // Pads the list until Device is a valid position. With two devices the list has three entries;
  // Device 4 adds "DEVICE 2" and "DEVICE 3".
  while (Device >= static_cast<int>(devices.size()))
    devices.push_back("DEVICE " + std::to_string(devices.size() - 1) + absent);
  deviceRow_ = sheet.AddCombo("Device", Device, devices, 300);
  std::vector<std::string> subdevices = deviceAbsent ? std::vector<std::string>{} : SubdeviceItems();
  // Without a device no subdevice is invented, and the list stays empty.
  while (Device > 0 && Subdevice >= static_cast<int>(subdevices.size()))
    subdevices.push_back("SUBDEVICE " + std::to_string(subdevices.size()) + absent);
  subdeviceRow_ = sheet.AddCombo("Subdevice", Subdevice, subdevices, 300);
  deviceRow_->OnChange = [this] {
    Device = std::max(0, deviceRow_->ItemIndex());
    Subdevice = 0;
    // Lets RefreshRows replace the stored clock by the first one offered, which it must not do
    // when the dialog merely opens.
    freshClock_ = true;
    SetComboRowItems(*subdeviceRow_, SubdeviceItems(), 0);
    RefreshRows();
  };
  subdeviceRow_->OnChange = [this] {
    Subdevice = std::max(0, subdeviceRow_->ItemIndex());
    freshClock_ = true;
    SubdeviceChosen();
  };
  modeRow_ = sheet.AddCombo("Mode", DriverMode, {"SINK", "SOURCE", "HIGH IMPEDANCE"}, 300);
  for (int g = 0; g < 4; ++g)
    dirRows_[static_cast<std::size_t>(g)] =
        sheet.AddCombo("Dir" + std::to_string(g), Directions[static_cast<std::size_t>(g)], {"INPUT", "OUTPUT"}, 300);
  counterModeRow_ = sheet.AddCombo(
      "Mode", CounterMode,
      {"MODE 0: INTERRUPT ON TERMINAL COUNT", "MODE 1: HARDWARE RETRIGGERABLE ONE-SHOT", "MODE 2: RATE GENERATOR",
       "MODE 3: SQUARE WAVE MODE", "MODE 4: SOFTWARE TRIGGERED STROBE", "MODE 5: HARDWARE TRIGGERED STROBE"},
      300);
  // The row shows the stored clock; only a choice stores one, and its row. The
  // entry of a stored clock the subdevice does not offer, chosen again, stores
  // that clock again: what the row shows is what is stored.
  clockShown_ = ClockRow;
  freshClock_ = false;
  openedClock_ = CounterClock;
  openedClockRow_ = ClockRow;
  clockRow_ = sheet.AddCombo("Clock source", clockShown_, {}, 300);
  clockRow_->OnChange = [this] {
    const int i = clockRow_->ItemIndex();
    if (i < 0) return;
    // A position past the offered clocks can only be the marked entry for the clock the dialog
    // opened with.
    const bool offered = i < static_cast<int>(clockCodes_.size());
    CounterClock = offered ? clockCodes_[static_cast<std::size_t>(i)] : openedClock_;
    ClockRow = offered ? i : openedClockRow_;
  };
  // Comes last because it touches all the rows created above.
  RefreshRows();
}

void TIDSInterface::setKonfigData() {
  if (!Bound()) return;
  TIOInterface::setKonfigData();
  Device = std::clamp(Device, 0, kMaxListed);
  Subdevice = std::clamp(Subdevice, 0, kMaxListed - 1);
  for (auto& d : Directions) d = std::clamp(d, 0, 1);
  // What the library does not report (a project from another machine) it cannot
  // describe either: the pins keep their ranges and directions.
  if (!SubdeviceReported()) {
    // The base class may have changed the pins' data, so the list is rebuilt on this path as well.
    RebuildPinList();
    return;
  }
  auto& pins = Port().Pins;
  if (Port().SubdeviceType == k::SubtypeAI)
    for (auto& p : pins) RangeInto(*p, RangeIndex(*p));
  if (Port().SubdeviceType == k::SubtypeDIO) {
    I caps = 0;
    QuerySubdeviceCaps.Call(-1, LibraryDevice(), Subdevice, &caps);
    const int group = DirectionGroup(caps);
    // With a group of 1 each pin keeps the direction set in its own dialog, so the rows must not
    // overwrite it.
    if (group > 1) {
      // Per 32-bit word one row serves every pin.
      for (std::size_t i = 0; i < pins.size(); ++i) {
        // In groups of 8 pin 20 takes row 2, and pin 40 would be row 5 but is held at row 3, the
        // last one.
        const std::size_t row = group == 32 ? 0 : std::min<std::size_t>(3, i / static_cast<std::size_t>(group));
        pins[i]->Direction = static_cast<std::uint8_t>(Directions[row]);
      }
    }
  }
  RebuildPinList();
}

int TIDSInterface::ExecuteKonfigDialog() {
  int result = mrCancel;
  if (Bind(meids::Binding(), kMeilhausIDSCaption)) {
    result = TIOInterface::ExecuteKonfigDialog();
  } else {
    // Without the library no dialog opens: the saved settings are put back and the result stays
    // mrCancel.
    RestoreKonfigData();
  }
  // The dialog is over, so later calls of Caption or RefreshRows must not reach its rows.
  deviceRow_ = subdeviceRow_ = modeRow_ = counterModeRow_ = clockRow_ = nullptr;
  dirRows_.fill(nullptr);
  return result;
}
