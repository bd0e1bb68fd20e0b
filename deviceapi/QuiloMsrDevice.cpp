/*
 * Translates operations on peripheral ids into register and block transfers, and raw 16-bit words
 * into calibrated values and back. QuiloMsrDevice forwards to the transport and refuses optional
 * features, while QuiloModel adds ids, frames and acquisition. SetupInputFrame and
 * SetupOutputFrame store masks of channel codes, and the later frame and streaming calls use them
 * to lay out their data, so setup has to come first. StartDataAcquisition raises a flag under
 * which calls such as ReadFrame are refused until a stop or a reset. The blocking calls repeat the
 * non-blocking ones, pausing through a Pacer until StallLimit is exceeded.
 */
#include "deviceapi/QuiloMsrDevice.h"

#include "deviceapi/TextBuffer.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace quilomsr {

namespace {

constexpr const char* kDuringAcquisition = "Not possible when data acquisition is active.";

// Position of id inside the family starting at base, or -1; computed wide so
// that no id overflows.
int InFamily(int id, int base, int count) {
  // The bases are negative as int, so a 32-bit subtraction could overflow for a positive id. A
  // count of 0 matches nothing, which is how a model without differential inputs or analog outputs
  // refuses their ids.
  const int64_t offset = int64_t(id) - int64_t(base);
  return offset >= 0 && offset < count ? int(offset) : -1;
}

// Low byte first: 0x34 followed by 0x12 gives 0x1234. Two readable bytes are required.
uint16_t WordAt(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// A mask holds its channel codes in ascending order, each once.
void SortUnique(std::vector<uint8_t>& codes) {
  // Sorting brings equal codes together, which the duplicate search needs, and puts 0xC0 directly
  // before 0xC1, which DecodeFrame needs for the counter.
  std::sort(codes.begin(), codes.end());
  if (std::adjacent_find(codes.begin(), codes.end()) != codes.end())
    throw std::invalid_argument("Every channel could only be once in the mask.");
}

}  // namespace

// The sleep lasts at least the millisecond asked for, and StallLimit relies on that when it counts
// polls as time.
void SleepPacer::Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// ---------------------------------------------------------------------------
// QuiloMsrDevice

QuiloMsrDevice::QuiloMsrDevice(std::shared_ptr<core::Device> transport, std::string identifier)
    : transport_(std::move(transport)), identifier_(std::move(identifier)) {}

QuiloMsrDevice::~QuiloMsrDevice() = default;

// Closes the transport alone. Masks and acquisition state stay as they are until
// DualRangeModel::Open resets them.
void QuiloMsrDevice::Close() { transport_->Close(); }

std::string QuiloMsrDevice::GetIdentifier() const { return identifier_; }

// Passes the bits through unchanged, so -1 selects all 32. Unlike ResetDevice it leaves the
// remembered software state alone.
void QuiloMsrDevice::ResetPeripherals(int mask) {
  transport_->WriteRegister(reg::kReset, static_cast<uint32_t>(mask));
}

// These defaults make a feature optional: a model that has it overrides the method, and on the
// others the call throws.
void QuiloMsrDevice::SetTriggerEnable(int, bool) { throw std::logic_error("Not supported."); }
void QuiloMsrDevice::SetCounterConfig(int, int) { throw std::logic_error("Not supported."); }
int QuiloMsrDevice::GetCounterConfig(int) { throw std::logic_error("Not supported."); }
void QuiloMsrDevice::WriteBlocking(const float*, const int*, int, Pacer&) {
  throw std::logic_error("Not supported.");
}
int QuiloMsrDevice::WriteNonBlocking(const float*, const int*, int) {
  throw std::logic_error("Not supported.");
}

void QuiloMsrDevice::ReadBlock(uint32_t address, uint8_t* buffer, int size) {
  transport_->ReadBlock(address, buffer, size, false);
}

void QuiloMsrDevice::WriteBlock(uint32_t address, const uint8_t* data, int size) {
  transport_->WriteBlock(address, data, size, false);
}

// The signed result lets callers test the top bit with a comparison: 0x80000000 in a state
// register reads as a negative number.
int QuiloMsrDevice::ReadRegister(uint32_t address) {
  return static_cast<int>(transport_->ReadRegister(address));
}

void QuiloMsrDevice::WriteRegister(uint32_t address, int value) {
  transport_->WriteRegister(address, static_cast<uint32_t>(value));
}

void QuiloMsrDevice::ReadBlocking(float* floats, int* ints, int frameCount) {
  SleepPacer pacer;
  ReadBlocking(floats, ints, frameCount, pacer);
}

void QuiloMsrDevice::WriteBlocking(const float* floats, const int* ints, int frameCount) {
  SleepPacer pacer;
  WriteBlocking(floats, ints, frameCount, pacer);
}

// Gives the period in nanoseconds, dropping the fraction: 1000 frames per second become 1000000,
// and 3 become 333333333.
int QuiloMsrDevice::FrameRateToPeriod(float frameRate) {
  // Written so that a rate that is not a number is refused too.
  if (!(frameRate >= 1.0f)) throw std::invalid_argument("Frame rate must be >= 1.");
  // The lower bound of 1 on the rate caps the result at 1000000000, which fits an int. The
  // division is done in double because a float cannot hold nine digits exactly.
  return static_cast<int>(1e9 / double(frameRate));
}

// Turns nanoseconds back into a rate. Refusing periods below 1 also keeps zero out of the
// division.
float QuiloMsrDevice::PeriodToFrameRate(int period) {
  if (period < 1) throw std::invalid_argument("Period time must be >= 1.");
  return static_cast<float>(1e9 / double(period));
}

// ---------------------------------------------------------------------------
// QuiloModel

QuiloModel::QuiloModel(std::shared_ptr<core::Device> transport, std::string identifier,
                       ModelLayout layout)
    : QuiloMsrDevice(std::move(transport), std::move(identifier)), layout_(std::move(layout)) {}

// Called before a method changes a field or register, so a refused call has no effect on the
// running acquisition.
void QuiloModel::RefuseDuringAcquisition() const {
  if (acquisitionActive_) throw std::logic_error(kDuringAcquisition);
}

// Tests the layout first, so a model without a counter refuses even kCounter.
void QuiloModel::CheckCounter(int counterId) const {
  if (!layout_.counter || counterId != ids::kCounter) throw std::invalid_argument("Invalid counter id.");
}

float QuiloModel::GetReferenceCurrent(int) { throw std::invalid_argument("Invalid current source specified."); }

// Reads from the transport directly, because the int from ReadRegister would be sign-extended into
// the 64 bits once the count reaches 0x80000000.
uint64_t QuiloModel::ReadCounter(int counterId) {
  CheckCounter(counterId);
  return Transport().ReadRegister(reg::kCounterValue);
}

// Puts both input families into one index: single-ended first, then the pairs. With 14
// single-ended inputs, pair 2 becomes 16. Calibrators, range settings and mask codes share this
// index.
int QuiloModel::FindAnalogInput(int id) const {
  const int singleEnded = int(layout_.singleEndedNames.size());
  const int index = InFamily(id, ids::kAnalogInput, singleEnded);
  if (index >= 0) return index;
  const int pair = InFamily(id, ids::kDifferentialInput, layout_.differentialInputs);
  return pair >= 0 ? singleEnded + pair : -1;
}

int QuiloModel::FindAnalogOutput(int id) const {
  return InFamily(id, ids::kAnalogOutput, layout_.analogOutputs);
}

int QuiloModel::AnalogInputIndex(int id, const char* message) const {
  const int index = FindAnalogInput(id);
  if (index < 0) throw std::invalid_argument(message);
  return index;
}

int QuiloModel::PortIndex(int id) const {
  const int index = InFamily(id, ids::kDigitalPort, layout_.Ports());
  if (index < 0) throw std::invalid_argument("Invalid digital port id.");
  return index;
}

int QuiloModel::AnalogOutputIndex(int id) const {
  const int index = FindAnalogOutput(id);
  if (index < 0) throw std::invalid_argument("Invalid analog out-port id.");
  return index;
}

int QuiloModel::EncodeOutput(int, float) const { return 0; }

// Forgets masks and acquisition without touching the device. Frames have to be set up again
// afterwards, since an empty mask is refused by the calls that need one.
void QuiloModel::ResetSoftwareState() {
  acquisitionActive_ = false;
  acquisitionPeriod_ = -1;
  acquisitionExternal_ = false;
  inputMask_.clear();
  outputMask_.clear();
  inputMaskLoaded_ = false;
}

// Ethernet is refused before the protocol is set or anything is reset. The reset goes last, over
// the protocol just chosen.
void QuiloModel::OpenTransport() {
  Transport().Open();
  if (Transport().IsEthernet()) throw std::runtime_error("Ethernet not supported yet.");
  Transport().SetProtocol(2, 2, 1);
  Transport().WriteRegister(reg::kReset, 0xFFFFFFFFu);
}

uint16_t QuiloModel::ReadWord(uint32_t address) {
  uint8_t bytes[2] = {0, 0};
  ReadBlock(address, bytes, 2);
  return WordAt(bytes);
}

// The bytes belong to a temporary that ends with the caller's statement. Callers cast each value
// to uint8_t because braces reject narrowing conversions.
void QuiloModel::WriteBytes(uint32_t address, std::initializer_list<uint8_t> bytes) {
  WriteBlock(address, bytes.begin(), int(bytes.size()));
}

// An unknown number yields -1 instead of an exception, so 9 and above give -1.
int QuiloModel::GetDeviceParameter(int number) {
  return number >= 0 && number < int(layout_.parameters.size()) ? layout_.parameters[number] : -1;
}

int QuiloModel::GetDigitalPortIoCount(int portId) { return layout_.portIoCounts[PortIndex(portId)]; }

std::string QuiloModel::GetDigitalPortIoName(int portId, int line) {
  const int port = PortIndex(portId);
  if (line < 0 || line >= GetDigitalPortIoCount(portId))
    throw std::invalid_argument("Invalid IO of digital port.");
  return (boost::format("IO-%i") % (line + 8 * port)).str();
}

// Tries one id family after the other; their bases lie far enough apart that the order does not
// matter. Pair 3 is named after the inputs it joins, AI-6/AI-7. The trigger needs no layout test
// because every layout reserves a place for it.
std::string QuiloModel::GetPeripheralName(int id) {
  int index = InFamily(id, ids::kDigitalPort, layout_.Ports());
  if (index >= 0) return (boost::format("DP-%i") % index).str();
  index = InFamily(id, ids::kAnalogInput, int(layout_.singleEndedNames.size()));
  if (index >= 0) return layout_.singleEndedNames[index];
  index = InFamily(id, ids::kDifferentialInput, layout_.differentialInputs);
  if (index >= 0) return (boost::format("AI-%i/AI-%i") % (2 * index) % (2 * index + 1)).str();
  index = InFamily(id, ids::kAnalogOutput, layout_.analogOutputs);
  if (index >= 0) return (boost::format("AO-%i") % index).str();
  if (layout_.counter && id == ids::kCounter) return "CNT";
  if (id == ids::kTrigger) return "TRG";
  index = InFamily(id, ids::kCurrentSource, layout_.currentSources);
  if (index >= 0) return index == 0 ? "200uA" : "10uA";
  if (layout_.led && id == ids::kLed) return "Indicator";
  throw std::invalid_argument("Invalid peripheral id.");
}

// The first word at the address is the text length, and 0xFFFF there means that no serial number
// is stored.
void QuiloModel::GetSerialNumber(char* buffer) {
  const uint16_t length = ReadWord(reg::kSerial);
  std::string text = "<UNCONFIGURED>";
  if (length != 0xFFFF) {
    // Reads the length word again together with the text: a length of 6 means 8 bytes, with the
    // text starting at byte 2. The explicit length makes a terminator unnecessary.
    std::vector<uint8_t> bytes(size_t(length) + 2, 0);
    ReadBlock(reg::kSerial, bytes.data(), int(bytes.size()));
    text.assign(reinterpret_cast<const char*>(bytes.data()) + 2, length);
  }
  CopyText(buffer, layout_.serialPrefix + text);
}

// Ports have consecutive byte registers, so port 2 is at 0x12. Bits above the low eight are
// dropped.
void QuiloModel::SetDigitalPortOutputEnableMask(int portId, int mask) {
  RefuseDuringAcquisition();
  const int port = PortIndex(portId);
  WriteBytes(reg::kPortOutputEnable + uint32_t(port), {static_cast<uint8_t>(mask)});
}

int QuiloModel::ReadDigitalPort(int portId) {
  const int port = PortIndex(portId);
  uint8_t value = 0;
  ReadBlock(reg::kPortValue + uint32_t(port), &value, 1);
  return value;
}

// Sends the low eight bits, so 0x1FF is written as 0xFF. This stays possible while an acquisition
// runs.
void QuiloModel::WriteDigitalPort(int portId, int value) {
  const int port = PortIndex(portId);
  WriteBytes(reg::kPortValue + uint32_t(port), {static_cast<uint8_t>(value)});
}

// Borrows the input mask register for one channel and reads a frame of one word. The frame mask in
// inputMask_ is kept, and LoadInputMask sends it again when the next frame is read or acquisition
// starts.
float QuiloModel::ReadAnalogInput(int inputId) {
  RefuseDuringAcquisition();
  const int index = AnalogInputIndex(inputId, "Invalid analog in-port id.");
  // The single channel below replaces the frame mask in the device.
  inputMaskLoaded_ = false;
  // The loaded flag is already down here, so a transfer that fails still leads to a reload later.
  WriteBytes(reg::kInputMask, {static_cast<uint8_t>(index)});
  const uint16_t raw = ReadWord(reg::kInputFrame);
  // The range set for this input decides which calibrator applies.
  return inputCalibrators_[index][RangeIndex(index)]->Convert(raw);
}

// ---------------------------------------------------------------------------
// Frames

void QuiloModel::SetupInputFrame(const int* ids, int count) {
  // An empty frame is refused because frame sizes are used as divisors later.
  if (count < 1) throw std::invalid_argument("At least one input must be specified.");
  RefuseDuringAcquisition();
  std::vector<uint8_t> codes;
  for (int i = 0; i < count; ++i) {
    // The parameter hides the namespace of the same name here, but ids:: below still finds the
    // namespace, as a name before :: is looked up without regard to variables.
    const int id = ids[i];
    int index = InFamily(id, ids::kDigitalPort, layout_.Ports());
    if (index >= 0) {
      // Code bands: analog inputs below 0x80, ports from 0x80, the counter at 0xC0 and 0xC1, the
      // trigger at 0xE0. Sorted, the words of a frame arrive in that order.
      codes.push_back(static_cast<uint8_t>(0x80 + index));
    } else if ((index = FindAnalogInput(id)) >= 0) {
      codes.push_back(static_cast<uint8_t>(index));
    } else if (layout_.counter && id == ids::kCounter) {
      // The 32-bit counter takes two words of the frame, the high one under 0xC0 and the low one
      // under 0xC1.
      codes.push_back(0xC0);
      codes.push_back(0xC1);
    } else if (id == ids::kTrigger) {
      codes.push_back(0xE0);
    } else {
      throw std::invalid_argument("Invalid in-port id.");
    }
  }
  SortUnique(codes);
  // Reached after all ids have passed, so a bad id or a duplicate leaves the previous mask in
  // force.
  inputMask_ = std::move(codes);
  // Lowered before the write and raised after it. If the transfer throws, LoadInputMask will try
  // again.
  inputMaskLoaded_ = false;
  WriteBlock(reg::kInputMask, inputMask_.data(), int(inputMask_.size()));
  inputMaskLoaded_ = true;
}

// Accepts ports and analog outputs, using the same codes as the input side. There is no loaded
// flag, because ReadAnalogInput replaces the input mask alone.
void QuiloModel::SetupOutputFrame(const int* ids, int count) {
  if (count < 1) throw std::invalid_argument("At least one output must be specified.");
  std::vector<uint8_t> codes;
  for (int i = 0; i < count; ++i) {
    const int id = ids[i];
    int index = InFamily(id, ids::kDigitalPort, layout_.Ports());
    if (index >= 0) {
      codes.push_back(static_cast<uint8_t>(0x80 + index));
      continue;
    }
    index = FindAnalogOutput(id);
    if (index < 0) throw std::invalid_argument("Invalid out-port id.");
    codes.push_back(static_cast<uint8_t>(index));
  }
  SortUnique(codes);
  outputMask_ = std::move(codes);
  WriteBlock(reg::kOutputMask, outputMask_.data(), int(outputMask_.size()));
}

// Restores the frame mask after a single read has replaced it. An empty mask is passed over
// silently, so callers test for that themselves.
void QuiloModel::LoadInputMask() {
  if (inputMaskLoaded_ || inputMask_.empty()) return;
  WriteBlock(reg::kInputMask, inputMask_.data(), int(inputMask_.size()));
  inputMaskLoaded_ = true;
}

// Words come in mask order but are stored by channel. On QuiloMid the mask 0x02, 0x81, 0xE0 fills
// floats[2], ints[1] and ints[4]. Places outside the mask are not touched, so callers zero the
// arrays first.
void QuiloModel::DecodeFrame(const uint8_t* words, float* floats, int* ints) const {
  const size_t n = inputMask_.size();
  for (size_t k = 0; k < n; ++k) {
    const uint8_t code = inputMask_[k];
    const uint16_t word = WordAt(words + 2 * k);
    if (code < 0x80) {
      floats[code] = inputCalibrators_[code][RangeIndex(code)]->Convert(word);
    } else if (code < 0xC0) {
      ints[code - 0x80] = word;
    } else if (code == 0xC0) {
      // Assembled unsigned: high words from 0x8000 must not overflow an int.
      uint32_t value = uint32_t(word) << 16;
      // Consumes the low word too by advancing k inside the address. High word 1 and low word 2
      // give 65538.
      if (k + 1 < n && inputMask_[k + 1] == 0xC1) value |= WordAt(words + 2 * ++k);
      // A count from 0x80000000 up appears negative here; converting it back to uint32_t recovers
      // it.
      ints[layout_.CounterPlace()] = static_cast<int>(value);
    } else if (code == 0xE0) {
      ints[layout_.TriggerPlace()] = word;
    }
  }
}

// The counterpart of DecodeFrame: picks each masked channel's value from its fixed place and packs
// it low byte first. Values are cut to 16 bits.
void QuiloModel::EncodeFrame(const float* floats, const int* ints, uint8_t* words) const {
  for (size_t k = 0; k < outputMask_.size(); ++k) {
    const uint8_t code = outputMask_[k];
    const int word = code >= 0x80 ? ints[code - 0x80] : EncodeOutput(code, floats[code]);
    words[2 * k] = static_cast<uint8_t>(word);
    words[2 * k + 1] = static_cast<uint8_t>(word >> 8);
  }
}

// Delivers one frame outside acquisition. Both arrays must have room for the full layout, not just
// for the masked channels, as all places are zeroed first.
void QuiloModel::ReadFrame(float* floats, int* ints) {
  RefuseDuringAcquisition();
  // A ReadAnalogInput call since the setup may have left its own channel in the device.
  LoadInputMask();
  if (inputMask_.empty()) throw std::logic_error("No or invalid read mask specified.");
  std::fill_n(floats, layout_.InputFloats(), 0.0f);
  std::fill_n(ints, layout_.InputInts(), 0);
  std::vector<uint8_t> frame(size_t(InputFrameBytes()), 0);
  ReadBlock(reg::kInputFrame, frame.data(), int(frame.size()));
  DecodeFrame(frame.data(), floats, ints);
}

void QuiloModel::WriteFrame(const float* floats, const int* ints) {
  if (outputMask_.empty()) throw std::logic_error("No or invalid write mask specified.");
  std::vector<uint8_t> frame(size_t(OutputFrameBytes()), 0);
  EncodeFrame(floats, ints, frame.data());
  WriteBlock(reg::kOutputFrame, frame.data(), int(frame.size()));
}

// Leaves one byte of the buffer out of the count: a size of 4097 and a frame of three words give
// 4096 / 6, or 682 frames. The test for an empty mask also prevents a division by zero.
int QuiloModel::CalculateMaxBufferedInputFrames() {
  if (inputMask_.empty()) throw std::logic_error("Unknown input frame.");
  return (ReadRegister(reg::kInputSize) - 1) / InputFrameBytes();
}

// Starts at once or on the external trigger, and returns the frame rate in effect, or -1 when
// frames are timed by the trigger.
float QuiloModel::StartDataAcquisition(bool external, float frameRate, int frameCount) {
  RefuseDuringAcquisition();
  if (inputMask_.empty()) throw std::logic_error("No mask defined.");
  if (CalculateMaxBufferedInputFrames() < frameCount)
    throw std::invalid_argument("Frame count too high.");
  // A rate of exactly -1 asks for no internal period, leaving the timing to the trigger line.
  const bool noPeriod = frameRate == -1.0f;
  // The trigger must be an input when it starts the acquisition or times its frames.
  if (TriggerIsOutput() && (external || noPeriod))
    throw std::logic_error("Trigger is set to output, can't use as source.");
  const int mode = external ? 2 : 1;
  LoadInputMask();
  // The special rate must bypass FrameRateToPeriod, which would refuse it.
  const int period = noPeriod ? -1 : FrameRateToPeriod(frameRate);
  WriteRegister(reg::kPeriod, period);
  int used = -1;
  if (period != -1) {
    // Reads back the period the device has settled on, from which the returned rate is computed.
    // An answer of -2 means it refused the period; the exception comes before the mode is written,
    // so nothing has started.
    used = ReadRegister(reg::kPeriod);
    if (used == -2) throw std::invalid_argument("Invalid frequency.");
  }
  WriteRegister(reg::kFrameCount, frameCount);
  // Written last because it sets the acquisition going, and the period and frame count must be in
  // place by then.
  WriteRegister(reg::kMode, mode);
  // Raised after the last write has succeeded, so a failed start does not block later calls.
  acquisitionActive_ = true;
  acquisitionPeriod_ = used;
  acquisitionExternal_ = external;
  if (used == -1) return -1.0f;
  return PeriodToFrameRate(used);
}

// Does nothing when no acquisition is active. The flag falls after the write, so a failed stop can
// be repeated.
void QuiloModel::StopDataAcquisition() {
  if (!acquisitionActive_) return;
  WriteRegister(reg::kMode, 0);
  acquisitionActive_ = false;
}

// Fetches whole frames already waiting and returns how many, possibly 0. It does not ask whether
// acquisition is active, so buffered frames can still be collected after a stop.
int QuiloModel::ReadNonBlocking(float* floats, int* ints, int maximum) {
  if (inputMask_.empty()) throw std::logic_error("No or invalid read mask specified.");
  const int frameBytes = InputFrameBytes();
  int limit = layout_.transferLimit / frameBytes;
  // A maximum of -1 means as many as one transfer allows.
  if (maximum != -1) limit = std::min(maximum, limit);
  const int state = ReadRegister(reg::kInputState);
  // The register carries flags as well as the count of waiting bytes. The sign goes first, since a
  // negative value may have bit 30 set too.
  if (state < 0) throw std::runtime_error("Buffer overflow.");
  if (state & 0x40000000)
    throw std::runtime_error(
        "A frame sample trigger has been detected to early, reduce trigger frequency.");
  // With 6-byte frames and 100 bytes waiting this gives 16, and the remaining 4 bytes wait for a
  // later call.
  const int n = std::min(limit, state / frameBytes);
  if (n <= 0) return 0;
  const int floatsPerFrame = layout_.InputFloats();
  const int intsPerFrame = layout_.InputInts();
  std::fill_n(floats, size_t(n) * floatsPerFrame, 0.0f);
  std::fill_n(ints, size_t(n) * intsPerFrame, 0);
  std::vector<uint8_t> data(size_t(n) * frameBytes, 0);
  ReadBlock(reg::kInputBuffer, data.data(), int(data.size()));
  for (int i = 0; i < n; ++i)
    DecodeFrame(data.data() + size_t(i) * frameBytes, floats + size_t(i) * floatsPerFrame,
                ints + size_t(i) * intsPerFrame);
  return n;
}

long QuiloModel::StallLimit() const {
  // Each poll waits at least a millisecond, so polls count milliseconds.
  const long timeout = std::max(Transport().GetTimeout(), 1);
  // With no acquisition running there is no frame period to allow for, just the transport's
  // time-out.
  if (!acquisitionActive_) return timeout;
  // Started by the trigger line, or timed by it: no frame is due at any
  // particular time, so the wait ends only when stopped or closed.
  if (acquisitionExternal_ || acquisitionPeriod_ <= 0) return -1;
  // Allows two frame periods, rounded up to milliseconds, on top of the time-out. A period of
  // 2500000 ns counts as 3 ms, so a time-out of 1000 gives a limit of 1006 polls.
  return 2 * ((long(acquisitionPeriod_) + 999999) / 1000000) + timeout;
}

// Collects frames in pieces until the requested count is complete. The arrays need room for all
// the frames at full layout width.
void QuiloModel::ReadBlocking(float* floats, int* ints, int frameCount, Pacer& pacer) {
  if (frameCount < 1) throw std::invalid_argument("Frame counter must be > 0.");
  long idle = 0;
  while (frameCount > 0) {
    const int n = ReadNonBlocking(floats, ints, frameCount);
    // Advances by the width of the layout, not of the mask, matching how ReadNonBlocking spaces
    // its frames.
    floats += size_t(n) * layout_.InputFloats();
    ints += size_t(n) * layout_.InputInts();
    frameCount -= n;
    pacer.Pause();
    idle = n > 0 ? 0 : idle + 1;
    // Asked again on each pass, because another call may have stopped the acquisition during the
    // pause, and an unlimited wait then becomes a limited one.
    const long limit = StallLimit();
    if (frameCount > 0 && limit >= 0 && idle > limit)
      throw std::runtime_error("Time-out while waiting for acquired frames.");
  }
}

// Queues as many frames as fit and returns that number; the caller offers the rest again. A
// negative state reports an underrun, otherwise it is the room left in bytes.
int QuiloModel::StreamOutput(const float* floats, const int* ints, int frameCount) {
  if (outputMask_.empty()) throw std::logic_error("No or invalid write mask specified.");
  if (frameCount < 0) throw std::invalid_argument("Frame count must not be negative.");
  const int state = ReadRegister(reg::kOutputState);
  if (state < 0) throw std::runtime_error("Buffer underrun");
  const int frameBytes = OutputFrameBytes();
  // With one port and one analog output a frame has 4 bytes, so room for 10 bytes takes 2 frames,
  // and one transfer never exceeds 1024.
  const int n = std::min({frameCount, state / frameBytes, layout_.transferLimit / frameBytes});
  if (n <= 0) return 0;
  std::vector<uint8_t> data(size_t(n) * frameBytes, 0);
  for (int i = 0; i < n; ++i)
    EncodeFrame(floats + size_t(i) * layout_.OutputFloats(), ints + size_t(i) * layout_.OutputInts(),
                data.data() + size_t(i) * frameBytes);
  WriteBlock(reg::kOutputBuffer, data.data(), int(data.size()));
  return n;
}

// Repeats StreamOutput until all frames are taken. A count of 0 returns at once, before the output
// mask is looked at.
void QuiloModel::StreamOutputBlocking(const float* floats, const int* ints, int frameCount,
                                      Pacer& pacer) {
  if (frameCount < 0) throw std::invalid_argument("Frame count must not be negative.");
  long idle = 0;
  while (frameCount > 0) {
    const int n = StreamOutput(floats, ints, frameCount);
    pacer.Pause();
    floats += size_t(n) * layout_.OutputFloats();
    ints += size_t(n) * layout_.OutputInts();
    frameCount -= n;
    // Any progress restarts the count, so the limit applies to one unbroken stall and not to the
    // whole transfer.
    idle = n > 0 ? 0 : idle + 1;
    const long limit = StallLimit();
    if (frameCount > 0 && limit >= 0 && idle > limit)
      throw std::runtime_error("Time-out while waiting for the device to take frames.");
  }
}

}  // namespace quilomsr
