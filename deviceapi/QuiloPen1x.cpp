// QuiloPen: one fixed range per input, zero-and-gain calibration records,
// and a counter and trigger line of which at most one runs.
#include <stdexcept>

#include "deviceapi/QuiloMsrDevice.h"

namespace quilomsr {

namespace {

// Must match the number of names in MakeLayout; at 8 bytes per input it also sizes the calibration
// block that Open reads, 48 bytes here.
constexpr int kInputs = 6;
// Position of VBUSREF in the layout's singleEndedNames; if those names are reordered, this has to
// move with them.
constexpr int kVbusRefIndex = 4;

uint32_t LongAt(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

// The difference is taken in 64 bits so that an id far from the base cannot overflow int. The base
// id plus 1 gives 5; an id outside the three gives 0, the value ApplyCounter also writes for a
// disabled counter.
int CounterCode(int configId) {
  switch (int64_t(configId) - ids::kCounterConfig) {
    case 0: return 3;
    case 1: return 5;
    case 2: return 7;
    default: return 0;
  }
}

// Unlike CounterCode, an unlisted id gives 1 here, which stays distinct from the 0 ApplyTrigger
// writes for a disabled trigger.
int TriggerCode(int configId) {
  switch (int64_t(configId) - ids::kTriggerConfig) {
    case 0: return 25;
    case 1: return 9;
    case 2: return 3;
    case 3: return 5;
    case 4: return 7;
    default: return 1;
  }
}

}  // namespace

ModelLayout QuiloPen1x::MakeLayout() {
  ModelLayout layout;
  layout.serialPrefix = "QuiloPen@";
  layout.singleEndedNames = {"AI-0", "AI-1", "AI-2", "AI-3", "VBUSREF", "VREF"};
  layout.differentialInputs = 0;
  layout.analogOutputs = 0;
  layout.portIoCounts = {3};
  layout.counter = true;
  layout.led = false;
  layout.currentSources = 0;
  layout.transferLimit = 2048;
  layout.parameters = {6, 0, 0, 1, 1, 1, 1024, 0, 0};
  return layout;
}

// The loop also gives inputCalibrators_ its six entries, which Open then replaces by index without
// growing the vector.
QuiloPen1x::QuiloPen1x(std::shared_ptr<core::Device> transport, std::string identifier)
    : QuiloModel(std::move(transport), std::move(identifier), MakeLayout()) {
  // Until the device's records are read, erased records stand in.
  for (int i = 0; i < kInputs; ++i)
    inputCalibrators_.push_back({SimpleInputCalibrator::FromRecord(0xFFFFFFFFu, 0xFFFFFFFFu)});
}

// The transport has to be open before the block read. Input i owns two little-endian words at byte
// 8 * i, so VBUSREF, index 4, takes bytes 32 to 35 and 36 to 39.
void QuiloPen1x::Open() {
  OpenTransport();
  uint8_t records[8 * kInputs] = {};
  ReadBlock(reg::kPenCalibration, records, sizeof records);
  for (int i = 0; i < kInputs; ++i)
    inputCalibrators_[i] = {
        SimpleInputCalibrator::FromRecord(LongAt(records + 8 * i), LongAt(records + 8 * i + 4))};
  ResetSoftwareState();
}

// The default trigger configuration, base plus 2, is one for which TriggerIsOutput answers false.
void QuiloPen1x::ResetSoftwareState() {
  QuiloModel::ResetSoftwareState();
  triggerEnabled_ = false;
  triggerConfig_ = ids::kTriggerConfig + 2;
  counterEnabled_ = false;
  counterConfig_ = ids::kCounterConfig;
}

// Without the first step the flags would still report a counter or trigger enabled before the
// reset, and SetCounterEnable and SetTriggerEnable would refuse calls because of it.
void QuiloPen1x::ResetDevice() {
  ResetSoftwareState();
  WriteRegister(reg::kReset, -1);
}

// Callers count index up from 0 until kRangeEnd comes back, which here is at index 1.
int QuiloPen1x::EnumerateRanges(int ioId, int index) {
  AnalogInputIndex(ioId, "Invalid analog io-port id.");
  return index == 0 ? ids::kRange : ids::kRangeEnd;
}

std::pair<float, float> QuiloPen1x::GetRangeMinMax(int ioId, int rangeId) {
  const int index = AnalogInputIndex(ioId, "Invalid analog io-port id.");
  if (rangeId != ids::kRange) throw std::out_of_range("Invalid range.");
  return {0.0f, index == kVbusRefIndex ? 6.6f : 3.3f};
}

int QuiloPen1x::GetDefaultAnalogInputInterChannelDelay(int inputId, int) {
  AnalogInputIndex(inputId, "Invalid analog in-port id.");
  return 0;
}

int QuiloPen1x::GetMinAnalogInputInterChannelDelay(int) { return 0; }

void QuiloPen1x::GetTemperature(float* temperature) { *temperature = 0.0f; }

void QuiloPen1x::SetLed(int, bool) {}

int QuiloPen1x::SetAnalogInputParameters(int inputId, int, int delay) {
  RefuseDuringAcquisition();
  AnalogInputIndex(inputId, "Invalid analog in-port id.");
  return delay;
}

int QuiloPen1x::GetAnalogInputRange(int inputId) {
  AnalogInputIndex(inputId, "Invalid analog in-port id.");
  return ids::kRange;
}

int QuiloPen1x::GetAnalogInputInterChannelDelay(int inputId) {
  AnalogInputIndex(inputId, "Invalid analog in-port id.");
  return 0;
}

void QuiloPen1x::WriteAnalogOutput(int, float) {}

void QuiloPen1x::CheckTrigger(int triggerId) const {
  if (triggerId != ids::kTrigger) throw std::invalid_argument("Invalid trigger id.");
}

// The 0 goes out in either case, so a new configuration passes through 0 instead of replacing one
// code directly with another.
void QuiloPen1x::ApplyCounter() {
  WriteRegister(reg::kCounterValue, 0);
  if (counterEnabled_) WriteRegister(reg::kCounterValue, CounterCode(counterConfig_));
}

void QuiloPen1x::ApplyTrigger() {
  WriteRegister(reg::kTriggerCode, triggerEnabled_ ? TriggerCode(triggerConfig_) : 0);
}

// The checks come before the assignment, so a refused call leaves both flag and register as they
// were. Switching off is allowed whatever the trigger's state.
void QuiloPen1x::SetCounterEnable(int counterId, bool on) {
  RefuseDuringAcquisition();
  CheckCounter(counterId);
  if (on && triggerEnabled_) throw std::logic_error("Either counter or trigger can be enabled.");
  counterEnabled_ = on;
  ApplyCounter();
}

bool QuiloPen1x::GetCounterEnable(int counterId) {
  CheckCounter(counterId);
  return counterEnabled_;
}

// While the counter is off the id is merely stored, and the next SetCounterEnable sends its code.
void QuiloPen1x::SetCounterConfig(int counterId, int configId) {
  RefuseDuringAcquisition();
  CheckCounter(counterId);
  counterConfig_ = configId;
  if (counterEnabled_) ApplyCounter();
}

int QuiloPen1x::GetCounterConfig(int counterId) {
  CheckCounter(counterId);
  return counterConfig_;
}

// Allowed during an acquisition, unlike the setters. The value 8 is none of CounterCode's results,
// and the enable flag and configuration stay unchanged.
void QuiloPen1x::ResetCounter(int counterId) {
  CheckCounter(counterId);
  WriteRegister(reg::kCounterValue, 8);
}

void QuiloPen1x::SetTriggerEnable(int triggerId, bool on) {
  RefuseDuringAcquisition();
  CheckTrigger(triggerId);
  if (on && counterEnabled_) throw std::logic_error("Either trigger or counter can be enabled.");
  triggerEnabled_ = on;
  ApplyTrigger();
}

bool QuiloPen1x::GetTriggerEnable(int triggerId) {
  CheckTrigger(triggerId);
  return triggerEnabled_;
}

void QuiloPen1x::SetTriggerConfig(int triggerId, int configId) {
  RefuseDuringAcquisition();
  CheckTrigger(triggerId);
  triggerConfig_ = configId;
  if (triggerEnabled_) ApplyTrigger();
}

int QuiloPen1x::GetTriggerConfig(int triggerId) {
  CheckTrigger(triggerId);
  return triggerConfig_;
}

// Goes by the stored configuration alone, so the answer is the same whether or not the trigger is
// enabled.
bool QuiloPen1x::TriggerIsOutput() const {
  return triggerConfig_ == ids::kTriggerConfig || triggerConfig_ == ids::kTriggerConfig + 1;
}

}  // namespace quilomsr
