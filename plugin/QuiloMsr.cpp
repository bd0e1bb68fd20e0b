/*
 * Wraps the C device API in objects whose calls throw when the library reports failure. Enumerate
 * yields closed Device objects; Open obtains a handle, and Describe uses it to query counts and
 * build the lists of peripherals, each of which stores the handle for its own later calls. Frames
 * then move through plain arrays: the setup calls send lists of identifiers, WriteFrame hands over
 * the caller's vectors, and ReadFrame splits what comes back by the sizes of the lists. A Device
 * must therefore be open before its frame calls make sense.
 */
#include "plugin/QuiloMsr.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "quilomsr.h"

namespace QuiloMsr {

namespace {

constexpr int kTextSize = QUILOMSR_TEXT_SIZE;

// Bounded by the buffer size, so a text that fills the buffer without a terminator is not read
// past its end.
std::string Text(const char* buffer) { return std::string(buffer, strnlen(buffer, kTextSize)); }

constexpr int kRangeListEnd = QUILOMSR_RANGE_END;

// The ranges of an input, until the list's end marker.
template <class AddDelay>
std::vector<Range> ReadRanges(int handle, int id, AddDelay addDelay) {
  std::vector<Range> ranges;
  for (int index = 0;; ++index) {
    // The index only walks the list; the identifier returned for it is what the later range calls
    // take.
    int rangeId = 0;
    CheckError(QuiloMsrEnumerateRanges(handle, id, index, &rangeId));
    if (rangeId == kRangeListEnd) break;
    Range r;
    r.Id = rangeId;
    CheckError(QuiloMsrGetRangeMinMax(handle, id, rangeId, &r.Min, &r.Max));
    // Must run before push_back, which stores a copy: a delay filled in afterwards would be lost.
    addDelay(r);
    ranges.push_back(r);
  }
  return ranges;
}

std::string PeripheralName(int handle, int id) {
  char name[kTextSize] = {};
  CheckError(QuiloMsrGetPeripheralName(handle, id, name));
  return Text(name);
}

int Parameter(int handle, int parameter) {
  int value = 0;
  CheckError(QuiloMsrGetDeviceParameter(handle, parameter, &value));
  return value;
}

// count objects of a kind, numbered from the kind's base identifier.
template <class T, class Make>
void Build(std::vector<T>& list, int count, Make make) {
  // Opening a device again replaces its lists instead of appending a second set.
  list.clear();
  for (int n = 0; n < count; ++n) list.push_back(make(n));
}

// A code of no single category: the standard kind, under the text its clients show.
class BadResultCode : public std::bad_exception {
 public:
  const char* what() const noexcept override { return "bad exception"; }
};

}  // namespace

void CheckError(int code) {
  if (code == 0) return;
  int length = QuiloMsrGetErrorLength(code);
  if (length < 0) length = 0;
  // One extra character leaves room for a terminator, also when the length is 0; the resize below
  // then cuts the text at the first terminator.
  std::string message(static_cast<std::size_t>(length) + 1, '\0');
  QuiloMsrGetError(code, message.data());
  message.resize(strnlen(message.c_str(), message.size()));
  // The top four bits select the category: 0x80000005 gives 8 and so invalid_argument. The cast
  // matters, because shifting the negative int would carry the sign down and give -8. The match is
  // exact, so a code with two of these bits set, such as 0xC0000000, goes to the default.
  switch (static_cast<unsigned>(code) >> 28) {
    case 0x8: throw std::invalid_argument(message);
    case 0x4: throw std::out_of_range(message);
    case 0x2: throw std::logic_error(message);
    case 0x1: throw std::runtime_error(message);
    default:
      // The exception thrown next has a fixed text, so the library's message appears only here.
      std::fprintf(stderr, "Internal error, this shouldn't be the case: %s\n", message.c_str());
      throw BadResultCode();
  }
}

const DeviceType DeviceType::All{QUILOMSR_DEVICE_CLASS_ALL, "All"};
const DeviceType DeviceType::Usb{QUILOMSR_DEVICE_CLASS_USB, "Usb"};
const DeviceType DeviceType::QuiloMid{QUILOMSR_DEVICE_TYPE_QUILOMID, "QuiloMid"};
const DeviceType DeviceType::QuiloPen{QUILOMSR_DEVICE_TYPE_QUILOPEN, "QuiloPen"};
const DeviceType DeviceType::QuiloCORE{QUILOMSR_DEVICE_TYPE_QUILOCORE, "QuiloCORE"};

const DeviceType& DeviceType::FromId(int id) {
  // Returns a reference to one of the static objects, so it stays valid after the call.
  for (const DeviceType* t : {&All, &Usb, &QuiloMid, &QuiloPen, &QuiloCORE})
    if (t->Id == id) return *t;
  throw std::out_of_range("Invalid id.");
}

AnalogInput::AnalogInput(int handle, Kind kind, int id) : Input(id), Handle(handle), InputKind(kind) {
  Ranges = ReadRanges(handle, id, [&](Range& r) {
    CheckError(QuiloMsrGetDefaultAnalogInputInterChannelDelay(handle, id, r.Id, &r.DefaultDelay));
  });
  Name = PeripheralName(handle, id);
  CheckError(QuiloMsrGetMinAnalogInputInterChannelDelay(handle, id, &MinDelay));
}

int AnalogInput::SetParameters(const Range& range, int delay) {
  int corrected = 0;
  // The device may settle on another delay than the one asked for; callers get the value it
  // reports.
  CheckError(QuiloMsrSetAnalogInputParameters(Handle, Id, range.Id, delay, &corrected));
  return corrected;
}

AnalogOutput::AnalogOutput(int handle, int id) : Output(id), Handle(handle) {
  Ranges = ReadRanges(handle, id, [](Range&) {});
  Name = PeripheralName(handle, id);
}

// Both bases carry an Id and both get the same value, so a port can be listed in an input frame as
// well as an output frame.
DigitalPort::DigitalPort(int handle, int id) : Input(id), Output(id), Handle(handle) {
  CheckError(QuiloMsrGetDigitalPortIoCount(handle, id, &IoCount));
  Name = PeripheralName(handle, id);
  for (int line = 0; line < IoCount; ++line) {
    char name[kTextSize] = {};
    CheckError(QuiloMsrGetDigitalPortIoName(handle, id, line, name));
    IoNames.push_back(Text(name));
  }
}

void DigitalPort::SetOutputEnableMask(int mask) {
  // Id alone would be ambiguous between the two bases; either one holds the same value.
  CheckError(QuiloMsrSetDigitalPortOutputEnableMask(Handle, Input::Id, mask));
}

Counter::Counter(int handle, int id) : Input(id), Handle(handle), Name(PeripheralName(handle, id)) {}

void Counter::SetEnable(bool on) { CheckError(QuiloMsrSetCounterEnable(Handle, Id, on ? 1 : 0)); }

void Counter::Reset() { CheckError(QuiloMsrResetCounter(Handle, Id)); }

Trigger::Trigger(int handle, int id) : Input(id), Handle(handle), Name(PeripheralName(handle, id)) {}

Peripheral::Peripheral(int handle, int id) : Handle(handle), Id(id), Name(PeripheralName(handle, id)) {}

void Device::Open() {
  int handle = -1;
  CheckError(QuiloMsrOpen(Identifier.c_str(), &handle));
  // Stored only once the open has succeeded, so a failed open leaves the old value in place.
  Handle = handle;
  try {
    Describe();
  } catch (...) {
    // Close throws nothing of its own from a result code, so the rethrow passes on the error that
    // stopped Describe.
    Close();
    throw;
  }
}

void Device::Describe() {
  const int h = Handle;
  using Kind = AnalogInput::Kind;
  // Parameters 0 to 5, 7 and 8 are object counts, and 6 is the transfer limit. A count of 2 for
  // the analog outputs gives the identifiers QUILOMSR_ANALOG_OUTPUT + 0 and + 1. The objects copy
  // the handle, so after Close they still hold the old one until the next Open rebuilds them.
  Build(SingleEndedInputs, Parameter(h, 0),
        [&](int n) { return AnalogInput(h, Kind::SingleEnded, QUILOMSR_ANALOG_INPUT + n); });
  Build(DifferentialInputs, Parameter(h, 1),
        [&](int n) { return AnalogInput(h, Kind::Differential, QUILOMSR_DIFFERENTIAL_INPUT + n); });
  Build(AnalogOutputs, Parameter(h, 2), [&](int n) { return AnalogOutput(h, QUILOMSR_ANALOG_OUTPUT + n); });
  Build(DigitalPorts, Parameter(h, 3), [&](int n) { return DigitalPort(h, QUILOMSR_DIGITAL_PORT + n); });
  Build(Counters, Parameter(h, 4), [&](int n) { return Counter(h, QUILOMSR_COUNTER + n); });
  Build(Triggers, Parameter(h, 5), [&](int n) { return Trigger(h, QUILOMSR_TRIGGER + n); });
  Build(CurrentSources, Parameter(h, 7), [&](int n) { return Peripheral(h, QUILOMSR_CURRENT_SOURCE + n); });
  Build(Leds, Parameter(h, 8), [&](int n) { return Peripheral(h, QUILOMSR_LED + n); });
  MaxSamplesPerTransfer = Parameter(h, 6);
}

void Device::Close() {
  QuiloMsrClose(Handle);
  Handle = -1;
}

std::string Device::GetSerialNumber() const {
  char serial[kTextSize] = {};
  CheckError(QuiloMsrGetSerialNumber(Handle, serial));
  return Text(serial);
}

void Device::SetupInputFrame(const std::vector<Input>& inputs) {
  // The identifiers go out in the caller's order.
  std::vector<int> ids;
  for (const Input& i : inputs) ids.push_back(i.Id);
  CheckError(QuiloMsrSetupInputFrame(Handle, ids.data(), static_cast<int>(ids.size())));
}

void Device::SetupOutputFrame(const std::vector<Output>& outputs) {
  std::vector<int> ids;
  for (const Output& o : outputs) ids.push_back(o.Id);
  CheckError(QuiloMsrSetupOutputFrame(Handle, ids.data(), static_cast<int>(ids.size())));
}

OutputFrame Device::CreateOutputFrame() const {
  OutputFrame frame;
  // One zeroed entry for each output and port. WriteFrame passes bare pointers without lengths, so
  // a frame should keep these sizes.
  frame.Analog.assign(AnalogOutputs.size(), 0.0f);
  frame.Ports.assign(DigitalPorts.size(), 0);
  return frame;
}

void Device::WriteFrame(const OutputFrame& frame) {
  CheckError(QuiloMsrWriteFrame(Handle, frame.Analog.data(), frame.Ports.data()));
}

InputFrame Device::ReadFrame() {
  InputFrame frame;
  ReadFrame(frame);
  return frame;
}

void Device::ReadFrame(InputFrame& frame) {
  const std::size_t se = SingleEndedInputs.size(), diff = DifferentialInputs.size();
  const std::size_t ports = DigitalPorts.size(), counters = Counters.size(), triggers = Triggers.size();
  // One buffer of each kind as the device API fills it, then split by the counts.
  thread_local std::vector<float> floats;
  thread_local std::vector<int> ints;
  floats.assign(se + diff, 0.0f);
  ints.assign(ports + counters + triggers, 0);
  // Throws before the frame is touched, so after a failed read the caller still has the previous
  // values.
  CheckError(QuiloMsrReadFrame(Handle, floats.data(), ints.data()));
  // With 14 single-ended and 7 differential inputs, floats 0-13 and 14-20 go to the two lists.
  // With 3 ports, 1 counter and 1 trigger, ints 0-2, 3 and 4 do.
  frame.SingleEnded.assign(floats.begin(), floats.begin() + static_cast<long>(se));
  frame.Differential.assign(floats.begin() + static_cast<long>(se), floats.end());
  frame.Ports.assign(ints.begin(), ints.begin() + static_cast<long>(ports));
  frame.Counters.assign(ints.begin() + static_cast<long>(ports), ints.begin() + static_cast<long>(ports + counters));
  frame.Triggers.assign(ints.begin() + static_cast<long>(ports + counters), ints.end());
}

std::vector<Device> Enumerate(const DeviceType& type) {
  int count = 0;
  CheckError(QuiloMsrBeginEnumerate(&count, type.Id));
  std::vector<Device> devices;
  for (int index = 0; index < count; ++index) {
    char identifier[kTextSize] = {};
    char version[kTextSize] = {};
    int typeId = 0;
    QuiloMsrGetIdentifier(index, identifier, &typeId, version);
    // A type identifier outside the five known ones makes FromId throw, which ends the whole
    // enumeration and not just this entry.
    devices.emplace_back(Text(identifier), Text(version), DeviceType::FromId(typeId));
  }
  return devices;
}

}  // namespace QuiloMsr
