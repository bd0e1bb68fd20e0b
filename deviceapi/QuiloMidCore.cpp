// QuiloMid and QuiloCore: the models with four ranges per input, the
// calibration block and analog outputs.
#include <boost/format.hpp>

#include <stdexcept>

#include "deviceapi/QuiloMsrDevice.h"

namespace quilomsr {

namespace {

// Indexed by range number, so kRange + 0 is the widest range. GetRangeMinMax mirrors each limit
// around zero.
constexpr float kRangeLimits[4] = {10.0f, 1.0f, 0.1f, 0.01f};
// Register codes by trigger configuration number. The first two belong to the configurations
// TriggerIsOutput counts as outputs, so both places must change together.
constexpr int kTriggerCodes[5] = {9, 1, 2, 4, 6};

// Subtracts in 64 bits because the id bases are negative as int, and a large positive id would
// overflow. kRange + 3 gives 3, while kRangeEnd lies 255 above the base and gives -1, which
// callers turn into an exception.
int RangeNumber(int rangeId) {
  const int64_t r = int64_t(rangeId) - ids::kRange;
  return r >= 0 && r < 4 ? int(r) : -1;
}

std::vector<std::string> Names(const char* pattern, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back((boost::format(pattern) % i).str());
  return names;
}

}  // namespace

// The virtual ReadCalibration called from here is this class's own version, as a derived part does
// not exist yet. QuiloMid1x therefore keeps its reference currents at 0 until Open.
DualRangeModel::DualRangeModel(std::shared_ptr<core::Device> transport, std::string identifier,
                               ModelLayout layout, int calibrationInputStart)
    : QuiloModel(std::move(transport), std::move(identifier), std::move(layout)),
      calibrationInputStart_(calibrationInputStart) {
  // Asks Layout() because the layout parameter has already been moved from.
  const int inputs = Layout().AnalogInputs();
  rangeIndex_.assign(size_t(inputs), 0);
  delay_.assign(size_t(inputs), 0);
  // Until the device's own calibration is read, an erased block stands in.
  ReadCalibration(CalibrationBlock({}));
}

// Rebuilds the calibrators as inputCalibrators_[analog index][range], single-ended inputs first
// and differential pairs after them. That is the index FindAnalogInput returns and the input mask
// carries.
void DualRangeModel::ReadCalibration(const CalibrationBlock& block) {
  const int inputs = Layout().AnalogInputs();
  // Starts from empty inner lists. Otherwise a second Open would append behind the old calibrators
  // and ranges 0 to 3 would still find those.
  inputCalibrators_.assign(size_t(inputs), {});
  for (int j = 0; j < inputs; ++j)
    for (int r = 0; r < 4; ++r) inputCalibrators_[j].push_back(block.Input(calibrationInputStart_, j, r));
  outputCalibrators_.clear();
  for (int n = 0; n < Layout().analogOutputs; ++n) outputCalibrators_.push_back(block.Output(n));
}

// The transport has to be open before anything is read, and the timing must be read before the
// software state is reset, since the reset copies a default delay.
void DualRangeModel::Open() {
  OpenTransport();
  // The register holds the address of the calibration block, not the block itself.
  const uint32_t address = Transport().ReadRegister(reg::kCalibrationAddress);
  std::vector<uint8_t> bytes(CalibrationBlock::kSize, 0);
  ReadBlock(address, bytes.data(), int(bytes.size()));
  ReadCalibration(CalibrationBlock(std::move(bytes)));
  // A device whose version register reads negative has no timing
  // information; its delays are then all 0.
  minimumDelay_ = 0;
  // Clears values left by an earlier Open, because the branch below may be skipped.
  defaultDelay_.fill(0);
  if (ReadRegister(reg::kVersion) >= 0) {
    // Five 16-bit words, low byte first: the minimum delay, then one default delay for each range.
    uint8_t timing[10] = {};
    ReadBlock(reg::kTiming, timing, sizeof timing);
    // Bytes 0x10 and 0x27 give 0x2710, which is 10000.
    minimumDelay_ = timing[0] | timing[1] << 8;
    // Range 3 uses bytes 8 and 9, the last two.
    for (int r = 0; r < 4; ++r) defaultDelay_[r] = timing[2 + 2 * r] | timing[3 + 2 * r] << 8;
  }
  ResetSoftwareState();
}

// Puts the remembered settings back to range 0, that range's default delay and an input trigger.
// No register is written, and calibration and timing values are kept.
void DualRangeModel::ResetSoftwareState() {
  QuiloModel::ResetSoftwareState();
  std::fill(rangeIndex_.begin(), rangeIndex_.end(), 0);
  std::fill(delay_.begin(), delay_.end(), defaultDelay_[0]);
  triggerConfig_ = ids::kTriggerConfig + 2;
}

// Writes -1, which reaches the register as 0xFFFFFFFF, the same mask OpenTransport uses.
void DualRangeModel::ResetDevice() {
  ResetSoftwareState();
  WriteRegister(reg::kReset, -1);
}

// Meant to be called with index 0, 1, 2 and so on until kRangeEnd comes back. An input yields four
// ranges before that and an output one.
int DualRangeModel::EnumerateRanges(int ioId, int index) {
  const bool output = FindAnalogInput(ioId) < 0;
  if (output && FindAnalogOutput(ioId) < 0) throw std::invalid_argument("Invalid analog io-port id.");
  const int last = output ? 0 : 3;
  return index >= 0 && index <= last ? ids::kRange + index : ids::kRangeEnd;
}

std::pair<float, float> DualRangeModel::GetRangeMinMax(int ioId, int rangeId) {
  EnumerateRanges(ioId, 0);  // validates the id family
  const int r = RangeNumber(rangeId);
  if (r < 0) throw std::out_of_range("Invalid range.");
  return {-kRangeLimits[r], kRangeLimits[r]};
}

// The delay depends on the range alone; the input id is merely validated.
int DualRangeModel::GetDefaultAnalogInputInterChannelDelay(int inputId, int rangeId) {
  AnalogInputIndex(inputId, "Invalid analog in-port id.");
  const int r = RangeNumber(rangeId);
  if (r < 0) throw std::out_of_range("Invalid range id.");
  return defaultDelay_[r];
}

int DualRangeModel::GetMinAnalogInputInterChannelDelay(int) { return minimumDelay_; }

// The word is sign and magnitude, not two's complement, in steps of 1/128. 0x0C80 is 3200 steps,
// or 25.0, and 0x8C80 is -25.0.
void DualRangeModel::GetTemperature(float* temperature) {
  RefuseDuringAcquisition();
  const uint16_t word = ReadWord(reg::kTemperature);
  const float magnitude = float(word & 0x7FFF) * 0.0078125f;
  *temperature = (word & 0x8000) ? -magnitude : magnitude;
}

void DualRangeModel::SetLed(int ledId, bool on) {
  if (ledId != ids::kLed) throw std::invalid_argument("Invalid led specified.");
  WriteRegister(reg::kLed, on ? 1 : 0);
}

// Everything is checked before the first field changes, so a refused call leaves both the
// remembered settings and the device as they were.
int DualRangeModel::SetAnalogInputParameters(int inputId, int rangeId, int delay) {
  RefuseDuringAcquisition();
  const int index = AnalogInputIndex(inputId, "Invalid analog in-port id.");
  const int r = RangeNumber(rangeId);
  if (r < 0) throw std::out_of_range("Invalid range id");
  // Must come before the minimum check, which would refuse -1.
  if (delay == -1) delay = defaultDelay_[r];
  if (delay < minimumDelay_) throw std::invalid_argument("Interchannel delay below minimum value.");
  // RangeIndex picks the calibrator from this field, so it has to match the range sent to the
  // device below.
  rangeIndex_[index] = r;
  delay_[index] = delay;
  WriteBytes(reg::kAnalogRange, {uint8_t(index), uint8_t(r)});
  // The device takes 16 bits; the caller is told the delay it asked for.
  WriteBytes(reg::kAnalogDelay, {uint8_t(index), uint8_t(delay), uint8_t(delay >> 8)});
  return delay;
}

int DualRangeModel::GetAnalogInputRange(int inputId) {
  return ids::kRange + rangeIndex_[AnalogInputIndex(inputId, "Invalid analog in-port id.")];
}

int DualRangeModel::GetAnalogInputInterChannelDelay(int inputId) {
  return delay_[AnalogInputIndex(inputId, "Invalid analog in-port id.")];
}

// Configuration 4 writes code 6. The id is remembered because StartDataAcquisition asks
// TriggerIsOutput whether the trigger can serve as a source.
void DualRangeModel::SetTriggerConfig(int triggerId, int configId) {
  RefuseDuringAcquisition();
  if (triggerId != ids::kTrigger) throw std::invalid_argument("Invalid trigger id.");
  const int64_t c = int64_t(configId) - ids::kTriggerConfig;
  if (c < 0 || c > 4) throw std::out_of_range("Invalid trigger config id.");
  triggerConfig_ = configId;
  WriteRegister(reg::kTriggerCode, kTriggerCodes[c]);
}

int DualRangeModel::GetTriggerConfig(int triggerId) {
  if (triggerId != ids::kTrigger) throw std::invalid_argument("Invalid trigger id.");
  return triggerConfig_;
}

bool DualRangeModel::GetTriggerEnable(int) { return true; }

bool DualRangeModel::TriggerIsOutput() const {
  return triggerConfig_ == ids::kTriggerConfig || triggerConfig_ == ids::kTriggerConfig + 1;
}

int DualRangeModel::EncodeOutput(int output, float volts) const {
  return outputCalibrators_[output]->Encode(volts);
}

// The outputs' registers lie 4 apart, so output 1 is written at 0x44, low byte first.
void DualRangeModel::WriteAnalogOutput(int outputId, float volts) {
  const int output = AnalogOutputIndex(outputId);
  const int code = EncodeOutput(output, volts);
  WriteBytes(reg::kDac + 4 * uint32_t(output), {uint8_t(code), uint8_t(code >> 8)});
}

// ---------------------------------------------------------------------------
// QuiloMid1x

ModelLayout QuiloMid1x::MakeLayout() {
  ModelLayout layout;
  layout.serialPrefix = "QuiloMid@";
  // Fourteen single-ended inputs take analog indices 0 to 13, and the seven differential pairs
  // take 14 to 20.
  layout.singleEndedNames = Names("AI-%i", 14);
  layout.differentialInputs = 7;
  layout.analogOutputs = 2;
  layout.portIoCounts = {8, 8, 4};
  layout.counter = true;
  layout.led = true;
  layout.currentSources = 2;
  layout.transferLimit = 4096;
  // The first four values equal the input, pair, output and port counts set above and have to
  // follow them when those change.
  layout.parameters = {14, 7, 2, 3, 1, 1, 2048, 2, 1};
  return layout;
}

QuiloMid1x::QuiloMid1x(std::shared_ptr<core::Device> transport, std::string identifier)
    : DualRangeModel(std::move(transport), std::move(identifier), MakeLayout(), 16) {}

// Extends the base step, so each Open refreshes the reference currents together with the
// calibrators.
void QuiloMid1x::ReadCalibration(const CalibrationBlock& block) {
  DualRangeModel::ReadCalibration(block);
  referenceCurrents_ = {block.ReferenceCurrent(0), block.ReferenceCurrent(1)};
}

void QuiloMid1x::ResetSoftwareState() {
  DualRangeModel::ResetSoftwareState();
  counterEnabled_ = false;
}

float QuiloMid1x::GetReferenceCurrent(int id) {
  if (id == ids::kCurrentSource) return referenceCurrents_[0];
  if (id == ids::kCurrentSource + 1) return referenceCurrents_[1];
  throw std::invalid_argument("Invalid current source specified.");
}

// Shares its register with SetCounterEnable, where 1 and 0 switch the counter. The remembered
// enable state is left alone.
void QuiloMid1x::ResetCounter(int counterId) {
  CheckCounter(counterId);
  WriteRegister(reg::kCounterControl, 0xFF);
}

void QuiloMid1x::SetCounterEnable(int counterId, bool on) {
  CheckCounter(counterId);
  counterEnabled_ = on;
  WriteRegister(reg::kCounterControl, on ? 1 : 0);
}

bool QuiloMid1x::GetCounterEnable(int counterId) {
  CheckCounter(counterId);
  return counterEnabled_;
}

// ---------------------------------------------------------------------------
// QuiloCore1x

ModelLayout QuiloCore1x::MakeLayout() {
  ModelLayout layout;
  layout.serialPrefix = "QuiloCore@";
  layout.singleEndedNames = Names("AI-%i", 6);
  layout.differentialInputs = 3;
  layout.analogOutputs = 1;
  layout.portIoCounts = {8, 8};
  // Without a counter the trigger value moves up to integer place 2, directly behind the two
  // ports.
  layout.counter = false;
  layout.led = true;
  layout.currentSources = 0;
  layout.transferLimit = 4096;
  layout.parameters = {6, 3, 1, 2, 0, 1, 2048, 0, 0};
  return layout;
}

QuiloCore1x::QuiloCore1x(std::shared_ptr<core::Device> transport, std::string identifier)
    : DualRangeModel(std::move(transport), std::move(identifier), MakeLayout(), 8) {}

// No counter: every id is refused.
void QuiloCore1x::ResetCounter(int counterId) { CheckCounter(counterId); }

// Ignores the call without checking the id, whereas ResetCounter throws.
void QuiloCore1x::SetCounterEnable(int, bool) {}

bool QuiloCore1x::GetCounterEnable(int) { return false; }

// Opens the shared output streaming to callers; the inherited version throws.
int QuiloCore1x::WriteNonBlocking(const float* floats, const int* ints, int frameCount) {
  return StreamOutput(floats, ints, frameCount);
}

void QuiloCore1x::WriteBlocking(const float* floats, const int* ints, int frameCount,
                                Pacer& pacer) {
  StreamOutputBlocking(floats, ints, frameCount, pacer);
}

}  // namespace quilomsr
