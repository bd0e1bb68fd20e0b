/*
 * Carries a component through the host's calls: pin counts and names, configuration, start, cycles
 * and stop. The settings live in the host's user memory, while open devices live in one
 * process-wide map under a key that the start writes into the block; Calculate and SimStop find
 * their device by that key. A failure is recorded in the block, and later cycles give test signals
 * until the next start. NumInputs and NumOutputs must run before the names are asked for, since
 * they fill the lists InputName and OutputName read.
 */
#include "plugin/Plugin.h"

#include <QApplication>
#include <QDialog>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "plugin/ConfigBlock.h"
#include "plugin/ConfigDialog.h"
#include "plugin/QuiloMsr.h"

namespace quilomid {

namespace {

// One open device of a successful start, with its frames kept for the cycles.
struct OpenDevice {
  QuiloMsr::Device Device;
  QuiloMsr::OutputFrame Out;
  QuiloMsr::InputFrame In;
};

struct State {
  State() { Block(Builtin).Reset(); }
  // Reset at load only: a running unconfigured component keeps its key.
  std::uint8_t Builtin[kBlockSize] = {};
  // Holds the open devices from a successful start until SimStop closes and removes them.
  std::map<std::int32_t, OpenDevice> Devices;
  // Counts up with each successful start, so the key left in a stopped component's block does not
  // find a device started later.
  std::int32_t NextKey = kFirstDeviceKey;
  std::vector<std::string> InputNames, OutputNames;
  std::vector<std::string> DeviceNames;
  // The dialog edits this copy; the host's memory is written only after the dialog has ended.
  std::uint8_t Working[kBlockSize] = {};
};

State& S() {
  static State state;
  return state;
}

// Loaded means reset: the state exists before the host's first call.
[[maybe_unused]] const bool kLoaded = (S(), true);

// The block lies over the host's doubles, so the user array needs at least 28 of them (224 bytes)
// to hold its 218 bytes.
std::uint8_t* Raw(double* user) { return reinterpret_cast<std::uint8_t*>(user); }

// The component's own block, else the built-in one.
Block Choose(double* user) { return Block(Block::HasMagic(user) ? Raw(user) : S().Builtin); }

constexpr int kDelays[4] = {16, 28, 150, 500};

// Code 4, External, has no range of its own and falls back to entry 0, as DelayFor does. Such an
// input starts there until the first cycle reads its range pin.
const QuiloMsr::Range& RangeFor(const QuiloMsr::AnalogInput& input, int code) {
  return input.Ranges.at(static_cast<std::size_t>(code >= 0 && code <= 3 ? code : 0));
}
int DelayFor(int code) { return code >= 0 && code <= 3 ? kDelays[code] : kDelays[0]; }

void SetRange(QuiloMsr::AnalogInput& input, int code) { input.SetParameters(RangeFor(input, code), DelayFor(code)); }

// Exactly 2.5 and NaN both count as low.
bool High(double v) { return v > 2.5; }

// A range input: towards zero, 0 outside 0..3 (NaN too).
int RangeCode(double v) {
  // The test is negated so that NaN ends here too, before a cast whose result would be undefined.
  // 3.9 passes and gives 3, -0.5 gives 0, and 4.0 is turned away to 0.
  if (!(v > -1.0 && v < 4.0)) return 0;
  const int code = static_cast<int>(v);
  return code < 0 ? 0 : code;
}

// The block is a view, so passing it by value still writes the component's memory. The flag stays
// set until the next SimStart clears it.
void Fail(Block b, const char* what) {
  b.SetErrorFlag(true);
  b.SetErrorText(what);
}

// Opens the device the block asks for: the one the filter chooses, else the first. The
// search ends at a device the filter spells whole; any device opened and not kept is
// closed again.
QuiloMsr::Device OpenChosen(Block b) {
  std::vector<QuiloMsr::Device> devices = QuiloMsr::Enumerate(QuiloMsr::DeviceType::QuiloMid);
  if (devices.empty()) throw std::runtime_error("No device found.");
  const std::string filter = b.Filter();
  if (filter.empty()) {
    devices.front().Open();
    return devices.front();
  }
  std::size_t cut = devices.size();  // the first whose serial number the filter begins
  for (std::size_t i = 0; i < devices.size(); ++i) {
    QuiloMsr::Device& d = devices[i];
    d.Open();
    std::string serial;
    try {
      serial = d.GetSerialNumber();
    } catch (...) {
      d.Close();
      throw;
    }
    const FilterMatch match = MatchFilter(filter, serial);
    if (match == FilterMatch::Whole) return d;
    // Only remembered for now, because a later device may match the filter whole and then wins.
    if (match == FilterMatch::CutPrefix && cut == devices.size()) cut = i;
    d.Close();
  }
  if (cut == devices.size()) throw std::runtime_error("No matching device detected.");
  // The loop closed this device after reading its serial number, so it has to be opened again.
  devices[cut].Open();
  return devices[cut];
}

void PrepareDevice(QuiloMsr::Device& d, Block b) {
  std::vector<QuiloMsr::Input> inputs;
  std::vector<QuiloMsr::Output> outputs;
  const std::uint32_t mask = b.IoMask();
  for (int p = 0; p < 3; ++p) {
    const int full = p == 2 ? 0x0F : 0xFF;
    const int bits = static_cast<int>(mask >> (8 * p)) & full;
    QuiloMsr::DigitalPort& port = d.DigitalPorts.at(static_cast<std::size_t>(p));
    port.SetOutputEnableMask(bits);
    // A port with lines in both directions goes into both frames: bits 0x0F on DP-0 make it input
    // and output, 0xFF output only, 0 input only.
    if (bits != full) inputs.push_back(static_cast<const QuiloMsr::Input&>(port));
    if (bits != 0) outputs.push_back(static_cast<const QuiloMsr::Output&>(port));
  }
  inputs.push_back(d.Triggers.at(0));
  if (b.CounterEnabled()) {
    d.Counters.at(0).SetEnable(true);
    inputs.push_back(d.Counters.at(0));
  }
  for (int k = 0; k < kPairs; ++k) {
    if (b.Combined(k)) {
      QuiloMsr::AnalogInput& pair = d.DifferentialInputs.at(static_cast<std::size_t>(k));
      SetRange(pair, b.PairRange(k));
      inputs.push_back(pair);
      b.SetCurrentRange(2 * k, b.PairRange(k));
      continue;
    }
    for (int n = 2 * k; n <= 2 * k + 1; ++n) {
      QuiloMsr::AnalogInput& input = d.SingleEndedInputs.at(static_cast<std::size_t>(n));
      SetRange(input, b.InputRange(n));
      inputs.push_back(input);
      // For an external input this stores 4, a code RangeCode never returns, so the first cycle
      // always sees a change and sets the range.
      b.SetCurrentRange(n, b.InputRange(n));
    }
  }
  outputs.push_back(d.AnalogOutputs.at(0));
  outputs.push_back(d.AnalogOutputs.at(1));
  d.SetupInputFrame(inputs);
  d.SetupOutputFrame(outputs);
}

// Fills the same pins in the same order as Cycle, starting at out[1] because Calculate has already
// written the ERROR pin.
void TestSignals(Block b, double* out) {
  const std::uint32_t t = TickCount();
  int j = 1;
  // Stands in for the counter, which counts whole events: whole seconds.
  if (b.CounterEnabled()) out[j++] = t / 1000u;
  ++j;  // TRG keeps its value
  // Line n changes every 2^(5 + n) ticks: with the millisecond clock, IO-0 every 32 ms and IO-3
  // every 256 ms.
  for (int n = 0; n < kIoLines; ++n)
    if (!(b.IoMask() & (1u << n))) out[j++] = (t >> (5 + n)) & 1 ? 0.0 : 5.0;
  for (int k = 0; k < kPairs; ++k) {
    // The sines run from 0 to 3. For pair 0 the period is 2 pi * 150, about 942 ms, and 1.5 times
    // that for its second input; each further pair is twice as slow.
    const double d = 150.0 * std::pow(2.0, k);
    out[j++] = 1.5 + 1.5 * std::sin(t / d);
    if (!b.Combined(k)) out[j++] = 1.5 + 1.5 * std::sin(t / (1.5 * d));
  }
}

// The indexes i and j step through the host's arrays pin by pin, so each condition here has to
// match the one that added the name in InputNames or OutputNames.
void Cycle(OpenDevice& open, Block b, const double* in, double* out) {
  QuiloMsr::Device& d = open.Device;
  // A start leaves this frame empty, so the first cycle has the device create it; later cycles
  // reuse it.
  if (open.Out.Analog.size() != d.AnalogOutputs.size() || open.Out.Ports.size() != d.DigitalPorts.size())
    open.Out = d.CreateOutputFrame();
  int i = 0;
  if (b.CounterEnabled()) {
    const double level = in[0];
    // Resets when the level falls from high to low. SimStart sets the last level to high, so a pin
    // that is low in the first cycle resets the counter once.
    if (b.LastCounterReset() && !High(level)) d.Counters.at(0).Reset();
    b.SetLastCounterReset(High(level));
    i = 1;
  }
  std::uint32_t word = 0;
  // The mask must be tested first: i moves on only for lines that have an input pin. With mask
  // 0x5, IO-0 takes the next value and IO-2 the one after it.
  for (int n = 0; n < kIoLines; ++n)
    if ((b.IoMask() & (1u << n)) && High(in[i++])) word |= 1u << n;
  for (std::size_t p = 0; p < open.Out.Ports.size() && p < 3; ++p)
    open.Out.Ports[p] = static_cast<int>(word >> (8 * p)) & (p == 2 ? 0x0F : 0xFF);
  open.Out.Analog.at(0) = static_cast<float>(in[i]);
  open.Out.Analog.at(1) = static_cast<float>(in[i + 1]);
  i += 2;
  d.WriteFrame(open.Out);

  // Uses up one range pin on each call, changed or not, but touches the device only for a new
  // code. The code is stored after SetRange, so a throw leaves the old one standing.
  const auto external = [&](QuiloMsr::AnalogInput& input, int current) {
    const int code = RangeCode(in[i++]);
    if (code == b.CurrentRange(current)) return;
    SetRange(input, code);
    b.SetCurrentRange(current, code);
  };
  for (int k = 0; k < kPairs; ++k) {
    if (b.Combined(k)) {
      // A combined pair keeps its current code in the slot of its even input.
      if (b.PairRange(k) == kExternalRange) external(d.DifferentialInputs.at(static_cast<std::size_t>(k)), 2 * k);
      continue;
    }
    for (int n = 2 * k; n <= 2 * k + 1; ++n)
      if (b.InputRange(n) == kExternalRange) external(d.SingleEndedInputs.at(static_cast<std::size_t>(n)), n);
  }

  d.ReadFrame(open.In);
  const QuiloMsr::InputFrame& f = open.In;
  int j = 1;
  if (b.CounterEnabled()) out[j++] = static_cast<double>(static_cast<std::uint32_t>(f.Counters.at(0)));
  out[j++] = f.Triggers.at(0) != 0 ? 5.0 : 0.0;
  // Line n is bit n % 8 of port n / 8, so IO-13 is bit 5 of DP-1.
  for (int n = 0; n < kIoLines; ++n)
    if (!(b.IoMask() & (1u << n)))
      out[j++] = (f.Ports.at(static_cast<std::size_t>(n / 8)) >> (n % 8)) & 1 ? 5.0 : 0.0;
  for (int k = 0; k < kPairs; ++k) {
    if (b.Combined(k)) {
      out[j++] = f.Differential.at(static_cast<std::size_t>(k));
    } else {
      out[j++] = f.SingleEnded.at(static_cast<std::size_t>(2 * k));
      out[j++] = f.SingleEnded.at(static_cast<std::size_t>(2 * k + 1));
    }
  }
}

// Only the low byte of the index counts, so 256 reads entry 0. An index past the list leaves the
// buffer untouched; otherwise the buffer must have room for the name and its terminating zero.
void CopyName(const std::vector<std::string>& names, int index, char* buffer) {
  const std::size_t i = static_cast<std::size_t>(index & 0xFF);
  if (i < names.size()) std::memcpy(buffer, names[i].c_str(), names[i].size() + 1);
}

}  // namespace

// Can be replaced by another clock. The steady clock does not jump when the system time is set,
// and the 32-bit value wraps after about 49.7 days.
std::function<std::uint32_t()> TickCount = [] {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
};

std::function<int(QDialog&)> RunDialog = [](QDialog& d) { return d.exec(); };

void PluginLog(const std::string& text) {
  // The variable is read once, at the first call; unset, empty or "0" keeps the log off for the
  // whole run.
  static const bool on = [] {
    const char* v = std::getenv("QUILOMID_DEBUG");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  if (on) std::fprintf(stderr, "KX: %s\n", text.c_str());
}

std::uint8_t* BuiltinBlock() { return S().Builtin; }
std::vector<std::string>& DeviceNames() { return S().DeviceNames; }
int OpenDevices() { return static_cast<int>(S().Devices.size()); }

// The list is shared, so a call for another component replaces it; fetch the names before the next
// count.
int NumInputs(double* user) {
  PluginLog("NumInputs()");
  S().InputNames = Choose(user).InputNames();
  return static_cast<int>(S().InputNames.size());
}

int NumOutputs(double* user) {
  PluginLog("NumOutputs()");
  S().OutputNames = Choose(user).OutputNames();
  return static_cast<int>(S().OutputNames.size());
}

void InputName(int index, char* name) { CopyName(S().InputNames, index, name); }
void OutputName(int index, char* name) { CopyName(S().OutputNames, index, name); }

void SimStart(double*, double*, double* user) {
  PluginLog("CSimStart()");
  // Each component gets a block of its own, so that two unconfigured ones never share
  // the built-in block and with it one device key.
  if (!Block::HasMagic(user)) std::memcpy(user, S().Builtin, kBlockSize);
  Block b(Raw(user));
  b.SetErrorFlag(false);
  try {
    QuiloMsr::Device d = OpenChosen(b);
    // The device is not in the map yet, so SimStop could not find it; a failed preparation must
    // close it here.
    try {
      PrepareDevice(d, b);
    } catch (...) {
      d.Close();
      throw;
    }
    const std::int32_t key = S().NextKey++;
    b.SetDeviceKey(key);
    b.SetLastCounterReset(true);
    S().Devices[key] = OpenDevice{std::move(d), {}, {}};
  } catch (const std::exception& e) {
    Fail(b, e.what());
  } catch (...) {
    Fail(b, "Unknown exception");
  }
}

// When Cycle throws, out[0] has already been written as 0, so the ERROR pin goes high with the
// following call, and outputs not yet reached keep their earlier values.
void Calculate(double* in, double* out, double* user) {
  Block b = Choose(user);
  const auto it = S().Devices.find(b.DeviceKey());
  if (it == S().Devices.end()) Fail(b, "Module inconsistancy");
  out[0] = b.ErrorFlag() ? 5.0 : 0.0;
  if (b.ErrorFlag()) {
    TestSignals(b, out);
    return;
  }
  try {
    Cycle(it->second, b, in, out);
  } catch (const std::exception& e) {
    Fail(b, e.what());
  } catch (...) {
    Fail(b, "Unknown exception");
  }
}

void SimStop(double*, double*, double* user) {
  PluginLog("CSimStop()");
  const Block b = Choose(user);
  const auto it = S().Devices.find(b.DeviceKey());
  // A key without a device, as on a second stop, leaves nothing to do.
  if (it == S().Devices.end()) return;
  it->second.Device.Close();
  S().Devices.erase(it);
}

// The stored filter holds at most 31 characters, so one that long may be the beginning of a longer
// serial number. A shorter one is complete: "12" does not match "123".
FilterMatch MatchFilter(const std::string& filter, const std::string& serial) {
  if (serial == filter) return FilterMatch::Whole;
  const bool fills = filter.size() >= static_cast<std::size_t>(kFilterSize - 1);
  return fills && serial.starts_with(filter) ? FilterMatch::CutPrefix : FilterMatch::None;
}

// Follows the rule of OpenChosen: a whole match wins wherever it stands, else the first cut one,
// else -1.
int ChooseByFilter(const std::string& filter, const std::vector<std::string>& serials) {
  int cut = -1;
  for (std::size_t i = 0; i < serials.size(); ++i) {
    const FilterMatch match = MatchFilter(filter, serials[i]);
    if (match == FilterMatch::Whole) return static_cast<int>(i);
    if (match == FilterMatch::CutPrefix && cut < 0) cut = static_cast<int>(i);
  }
  return cut;
}

int Configure(double* user) {
  PluginLog("CConfigure()");
  if (!Block::HasMagic(user)) std::memcpy(user, S().Builtin, kBlockSize);
  std::vector<std::string>& names = S().DeviceNames;
  names = {"Any Device"};
  try {
    // Each device is closed before the next is opened. One that fails ends the search, and the
    // names gathered before it stay.
    for (QuiloMsr::Device& d : QuiloMsr::Enumerate(QuiloMsr::DeviceType::QuiloMid)) {
      d.Open();
      try {
        names.push_back(d.GetSerialNumber());
      } catch (...) {
        d.Close();
        throw;
      }
      d.Close();
    }
  } catch (const std::exception&) {
    // The list holds the devices found so far.
  }
  std::memcpy(S().Working, user, kBlockSize);
  int result = 2;
  // Without a QApplication no widget can be shown, so the settings go back unchanged and the
  // result is 2.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    ConfigDialog dialog(S().Working, names);
    result = RunDialog(dialog) == 1 ? 1 : 2;
  }
  // Copied back whatever the result, so edits also stand when the dialog was not closed with OK.
  std::memcpy(user, S().Working, kBlockSize);
  return result;
}

}  // namespace quilomid
