// The device models behind the C interface: the abstract device with its 51
// operations, the behaviour all Quilo models share (peripheral ids, digital
// ports, serial number, frames and acquisition) and the three models.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "deviceapi/Calibration.h"
#include "deviceapi/Transport.h"

namespace quilomsr {

namespace ids {
// Families start 0x100 apart, and a member is its base plus its index. As int the values are
// negative, so range checks subtract in 64 bits.
constexpr int kDigitalPort = int(0xA7D11000u);
constexpr int kAnalogInput = int(0xA7D11100u);
constexpr int kDifferentialInput = int(0xA7D11200u);
constexpr int kAnalogOutput = int(0xA7D11300u);
constexpr int kRange = int(0xA7D11400u);
// The end mark of EnumerateRanges, not a usable range.
constexpr int kRangeEnd = int(0xA7D114FFu);
constexpr int kCounter = int(0xA7D11500u);
constexpr int kTrigger = int(0xA7D11600u);
// Index 0 is the source named 200uA and index 1 the one named 10uA.
constexpr int kCurrentSource = int(0xA7D11700u);
constexpr int kLed = int(0xA7D11800u);
// Configurations 0 to 4 follow this base; on QuiloMid and QuiloCore the first two make the trigger
// an output.
constexpr int kTriggerConfig = int(0xA7D11900u);
constexpr int kCounterConfig = int(0xA7D11A00u);
}  // namespace ids

namespace reg {
// Acquired frames are fetched here in bulk, whereas kInputFrame delivers a single frame outside
// acquisition.
constexpr uint32_t kInputBuffer = 0x00;
constexpr uint32_t kOutputBuffer = 0x04;
// Bytes waiting to be read. A negative value means overflow, and bit 30 a trigger that came too
// early.
constexpr uint32_t kInputState = 0x08;
constexpr uint32_t kInputSize = 0x09;
// Bytes the output buffer can still take, or a negative value after an underrun.
constexpr uint32_t kOutputState = 0x0C;
// One byte register for each port, as at kPortValue; the port index is added to the address.
constexpr uint32_t kPortOutputEnable = 0x10;
constexpr uint32_t kPortValue = 0x14;
// Takes the sorted channel codes, one byte each. ReadAnalogInput overwrites it with a single code.
constexpr uint32_t kInputMask = 0x18;
constexpr uint32_t kOutputMask = 0x1C;
constexpr uint32_t kInputFrame = 0x20;
constexpr uint32_t kOutputFrame = 0x24;
constexpr uint32_t kAnalogRange = 0x28;
constexpr uint32_t kTiming = 0x2C;
constexpr uint32_t kDac = 0x40;
constexpr uint32_t kTriggerCode = 0x4C;
// Period in nanoseconds, or -1 for none. Reading it back gives the period in effect, or -2 if the
// device refused it.
constexpr uint32_t kPeriod = 0x50;
constexpr uint32_t kFrameCount = 0x54;
// 0 stops, 1 starts at once and 2 starts on the external trigger.
constexpr uint32_t kMode = 0x58;
constexpr uint32_t kAnalogDelay = 0x5C;
constexpr uint32_t kTemperature = 0x70;
constexpr uint32_t kCounterValue = 0xC0;
constexpr uint32_t kCounterControl = 0xC4;
constexpr uint32_t kLed = 0xC8;
// A negative value tells DualRangeModel::Open that kTiming holds nothing to read.
constexpr uint32_t kVersion = 0xF0000004u;
// A 16-bit length followed by the text.
constexpr uint32_t kSerial = 0xF0000008u;
constexpr uint32_t kReset = 0xF0000020u;
constexpr uint32_t kCalibrationAddress = 0xF0000030u;
constexpr uint32_t kPenCalibration = 0x08004400u;
}  // namespace reg

// The wait between two polls of a blocking read or write. The API frame gives
// one that lets other threads' calls run meanwhile; tests give virtual time.
class Pacer {
 public:
  // Virtual so that a derived pacer can be destroyed through this type.
  virtual ~Pacer() = default;
  // Waits one millisecond (or its stand-in).
  virtual void Pause() = 0;
};

// The pacer used by the ReadBlocking and WriteBlocking overloads that take none.
class SleepPacer : public Pacer {
 public:
  void Pause() override;
};

// The interface callers work with. Pure virtual operations must come from each model, optional
// ones throw unless overridden, and raw register and block access goes straight to the transport.
class QuiloMsrDevice {
 public:
  QuiloMsrDevice(std::shared_ptr<core::Device> transport, std::string identifier);
  virtual ~QuiloMsrDevice();
  // A copy would share the transport but keep its own masks and ranges, which would soon disagree
  // with the device.
  QuiloMsrDevice(const QuiloMsrDevice&) = delete;
  QuiloMsrDevice& operator=(const QuiloMsrDevice&) = delete;

  virtual void Open() = 0;
  virtual void Close();
  virtual std::string GetIdentifier() const;
  // Resets the remembered settings together with the device, while ResetPeripherals writes the
  // mask and nothing else.
  virtual void ResetDevice() = 0;
  virtual void ResetPeripherals(int mask);
  virtual int GetDeviceParameter(int number) = 0;
  // Step index up from 0 until kRangeEnd is returned.
  virtual int EnumerateRanges(int ioId, int index) = 0;
  virtual std::pair<float, float> GetRangeMinMax(int ioId, int rangeId) = 0;
  virtual int GetDigitalPortIoCount(int portId) = 0;
  virtual std::string GetPeripheralName(int id) = 0;
  virtual std::string GetDigitalPortIoName(int portId, int line) = 0;
  virtual int GetDefaultAnalogInputInterChannelDelay(int inputId, int rangeId) = 0;
  virtual int GetMinAnalogInputInterChannelDelay(int inputId) = 0;
  // buffer: 1024 bytes, cleared and filled with the serial-number text.
  virtual void GetSerialNumber(char* buffer) = 0;
  virtual void GetTemperature(float* temperature) = 0;
  virtual void SetLed(int ledId, bool on) = 0;
  virtual float GetReferenceCurrent(int id) = 0;
  virtual void SetDigitalPortOutputEnableMask(int portId, int mask) = 0;
  // A delay of -1 selects the default for the range. The return value is the delay chosen.
  virtual int SetAnalogInputParameters(int inputId, int rangeId, int delay) = 0;
  virtual int GetAnalogInputRange(int inputId) = 0;
  virtual int GetAnalogInputInterChannelDelay(int inputId) = 0;
  virtual void SetTriggerConfig(int triggerId, int configId) = 0;
  virtual int GetTriggerConfig(int triggerId) = 0;
  virtual void SetTriggerEnable(int triggerId, bool on);
  virtual bool GetTriggerEnable(int triggerId) = 0;
  virtual void ResetCounter(int counterId) = 0;
  virtual void SetCounterConfig(int counterId, int configId);
  virtual int GetCounterConfig(int counterId);
  virtual void SetCounterEnable(int counterId, bool on) = 0;
  virtual bool GetCounterEnable(int counterId) = 0;
  // Depends on the size of a frame, so SetupInputFrame has to come first.
  virtual int CalculateMaxBufferedInputFrames() = 0;
  virtual void SetupInputFrame(const int* ids, int count) = 0;
  // A rate of -1 leaves the frame timing to the trigger. The result is the rate in effect, which
  // can differ slightly from the one asked for, or -1.
  virtual float StartDataAcquisition(bool external, float frameRate, int frameCount) = 0;
  virtual void StopDataAcquisition() = 0;
  virtual void ReadBlocking(float* floats, int* ints, int frameCount, Pacer& pacer) = 0;
  // Returns the number of frames delivered; a maximum of -1 sets no limit beyond that of one
  // transfer.
  virtual int ReadNonBlocking(float* floats, int* ints, int maximum) = 0;
  virtual int ReadDigitalPort(int portId) = 0;
  virtual float ReadAnalogInput(int inputId) = 0;
  virtual void ReadFrame(float* floats, int* ints) = 0;
  virtual uint64_t ReadCounter(int counterId) = 0;
  virtual void SetupOutputFrame(const int* ids, int count) = 0;
  virtual void WriteDigitalPort(int portId, int value) = 0;
  virtual void WriteBlocking(const float* floats, const int* ints, int frameCount, Pacer& pacer);
  virtual int WriteNonBlocking(const float* floats, const int* ints, int frameCount);
  virtual void WriteAnalogOutput(int outputId, float volts) = 0;
  virtual void WriteFrame(const float* floats, const int* ints) = 0;
  // Raw access takes no notice of a running acquisition, and writing the mask register this way
  // does not update the remembered mask state.
  virtual void ReadBlock(uint32_t address, uint8_t* buffer, int size);
  virtual void WriteBlock(uint32_t address, const uint8_t* data, int size);
  virtual int ReadRegister(uint32_t address);
  virtual void WriteRegister(uint32_t address, int value);

  // An override of the four-argument form hides this overload in its class, which is why such
  // classes repeat it with a using declaration.
  void ReadBlocking(float* floats, int* ints, int frameCount);
  void WriteBlocking(const float* floats, const int* ints, int frameCount);

  // Periods are whole nanoseconds. Both conversions throw on values below 1.
  static int FrameRateToPeriod(float frameRate);
  static float PeriodToFrameRate(int period);

 protected:
  core::Device& Transport() { return *transport_; }
  const core::Device& Transport() const { return *transport_; }

 private:
  // Must not be null, since Transport() dereferences it without a check. Ownership is shared with
  // whoever else holds the transport.
  std::shared_ptr<core::Device> transport_;
  std::string identifier_;
};

// What tells the models apart where they otherwise behave alike.
struct ModelLayout {
  std::string serialPrefix;
  // Its length is also the number of single-ended inputs, so names and count cannot disagree.
  std::vector<std::string> singleEndedNames;
  // Counts pairs; their indices follow the single-ended ones.
  int differentialInputs = 0;
  int analogOutputs = 0;
  // Lines of each port; the number of entries is the number of ports.
  std::vector<int> portIoCounts;
  // Also decides whether a frame has an integer place for the counter, and so where the trigger
  // lies.
  bool counter = false;
  bool led = false;
  int currentSources = 0;
  int transferLimit = 4096;  // bytes of one non-blocking read or write
  // Values handed out by GetDeviceParameter, looked up by position.
  std::array<int, 9> parameters{};

  // QuiloMid has 14 + 7 = 21 and QuiloCore 6 + 3 = 9.
  int AnalogInputs() const { return int(singleEndedNames.size()) + differentialInputs; }
  int Ports() const { return int(portIoCounts.size()); }
  int InputFloats() const { return AnalogInputs(); }
  // One place for each port, one for the counter if present, and one for the trigger: 5 on
  // QuiloMid, 3 on QuiloCore.
  int InputInts() const { return Ports() + (counter ? 1 : 0) + 1; }
  // Meaningful just for layouts with a counter; otherwise this is the trigger's place.
  int CounterPlace() const { return Ports(); }
  int TriggerPlace() const { return Ports() + (counter ? 1 : 0); }
  int OutputFloats() const { return analogOutputs; }
  int OutputInts() const { return Ports(); }
};

// The behaviour every model shares; a model adds its own analog, trigger and
// counter handling.
class QuiloModel : public QuiloMsrDevice {
 public:
  // The layout is taken by value and moved in, and later code reaches it through a const
  // reference.
  QuiloModel(std::shared_ptr<core::Device> transport, std::string identifier, ModelLayout layout);

  const ModelLayout& Layout() const { return layout_; }

  int GetDeviceParameter(int number) override;
  int GetDigitalPortIoCount(int portId) override;
  std::string GetPeripheralName(int id) override;
  std::string GetDigitalPortIoName(int portId, int line) override;
  void GetSerialNumber(char* buffer) override;
  void SetDigitalPortOutputEnableMask(int portId, int mask) override;
  int ReadDigitalPort(int portId) override;
  void WriteDigitalPort(int portId, int value) override;
  float ReadAnalogInput(int inputId) override;
  // A model without current sources has no reference current.
  float GetReferenceCurrent(int id) override;
  // The counter register; models without a counter refuse every id.
  uint64_t ReadCounter(int counterId) override;

  int CalculateMaxBufferedInputFrames() override;
  // Replaces the whole mask; ids are not added to the previous frame. Refused during acquisition,
  // because buffered data is decoded by this mask.
  void SetupInputFrame(const int* ids, int count) override;
  // Also replaces the whole mask, but is not refused during acquisition.
  void SetupOutputFrame(const int* ids, int count) override;
  void ReadFrame(float* floats, int* ints) override;
  void WriteFrame(const float* floats, const int* ints) override;
  float StartDataAcquisition(bool external, float frameRate, int frameCount) override;
  void StopDataAcquisition() override;
  int ReadNonBlocking(float* floats, int* ints, int maximum) override;
  void ReadBlocking(float* floats, int* ints, int frameCount, Pacer& pacer) override;
  using QuiloMsrDevice::ReadBlocking;

  bool AcquisitionActive() const { return acquisitionActive_; }
  const std::vector<uint8_t>& InputMask() const { return inputMask_; }
  const std::vector<uint8_t>& OutputMask() const { return outputMask_; }
  bool InputMaskLoaded() const { return inputMaskLoaded_; }

 protected:
  // Id families: the index inside the family or a failure with the text.
  int AnalogInputIndex(int id, const char* message) const;
  int FindAnalogInput(int id) const;  // -1 when not an analog input
  // Returns -1 for an id outside the family, leaving the caller to choose the error.
  int FindAnalogOutput(int id) const;
  int PortIndex(int id) const;
  int AnalogOutputIndex(int id) const;
  void RefuseDuringAcquisition() const;
  void CheckCounter(int counterId) const;

  // The frame/mask state after open and reset.
  virtual void ResetSoftwareState();
  // Consulted by StartDataAcquisition before it uses the trigger as a source.
  virtual bool TriggerIsOutput() const = 0;
  // Current range index of an analog input (0 where a model has one range).
  virtual int RangeIndex(int analogIndex) const = 0;
  // The DAC code of an analog output; models without outputs never see one.
  virtual int EncodeOutput(int output, float volts) const;

  // The shared output-buffer streaming; only QuiloCore offers it.
  int StreamOutput(const float* floats, const int* ints, int frameCount);
  void StreamOutputBlocking(const float* floats, const int* ints, int frameCount, Pacer& pacer);

  void LoadInputMask();
  // Opens the link, sets the protocol and resets the device, so it belongs at the start of a
  // model's Open.
  void OpenTransport();
  uint16_t ReadWord(uint32_t address);
  void WriteBytes(uint32_t address, std::initializer_list<uint8_t> bytes);

  // input calibrators per analog index and range
  std::vector<std::vector<std::shared_ptr<InputCalibrator>>> inputCalibrators_;

 private:
  // Each mask code stands for one 16-bit word. The result is 0 for an empty mask, so callers test
  // for that before dividing.
  int InputFrameBytes() const { return 2 * int(inputMask_.size()); }
  int OutputFrameBytes() const { return 2 * int(outputMask_.size()); }
  void DecodeFrame(const uint8_t* words, float* floats, int* ints) const;
  void EncodeFrame(const float* floats, const int* ints, uint8_t* words) const;
  // Polls without progress a blocking wait may spend before it gives up.
  long StallLimit() const;

  ModelLayout layout_;
  bool acquisitionActive_ = false;
  // In nanoseconds as confirmed by the device, or -1 when the trigger times the frames. StallLimit
  // derives its waiting time from it.
  int acquisitionPeriod_ = -1;
  // True when the trigger line starts the acquisition. The first frame may then take any length of
  // time, so blocking reads wait without limit.
  bool acquisitionExternal_ = false;
  // Sorted and free of duplicates. Its order is the order of the words in a frame.
  std::vector<uint8_t> inputMask_;
  std::vector<uint8_t> outputMask_;
  // Tells whether the device holds inputMask_ at the moment, as opposed to a single channel or a
  // mask that failed to transfer.
  bool inputMaskLoaded_ = false;
};

// QuiloMid and QuiloCore: four ranges per input, the 696-byte calibration
// block, timing information, temperature, LED and analog outputs.
class DualRangeModel : public QuiloModel {
 public:
  DualRangeModel(std::shared_ptr<core::Device> transport, std::string identifier, ModelLayout layout,
                 int calibrationInputStart);

  void Open() override;
  void ResetDevice() override;
  int EnumerateRanges(int ioId, int index) override;
  std::pair<float, float> GetRangeMinMax(int ioId, int rangeId) override;
  int GetDefaultAnalogInputInterChannelDelay(int inputId, int rangeId) override;
  int GetMinAnalogInputInterChannelDelay(int inputId) override;
  void GetTemperature(float* temperature) override;
  void SetLed(int ledId, bool on) override;
  int SetAnalogInputParameters(int inputId, int rangeId, int delay) override;
  int GetAnalogInputRange(int inputId) override;
  int GetAnalogInputInterChannelDelay(int inputId) override;
  void SetTriggerConfig(int triggerId, int configId) override;
  int GetTriggerConfig(int triggerId) override;
  bool GetTriggerEnable(int triggerId) override;
  void WriteAnalogOutput(int outputId, float volts) override;

 protected:
  // An override calls the base version first and then resets its own fields; Open and ResetDevice
  // reach all levels through the one virtual call.
  void ResetSoftwareState() override;
  bool TriggerIsOutput() const override;
  // Does not check the index, which has to come from AnalogInputIndex or from a mask code.
  int RangeIndex(int analogIndex) const override { return rangeIndex_[analogIndex]; }
  int EncodeOutput(int output, float volts) const override;
  // Runs in the constructor with a placeholder block and again in Open with the device's own data.
  virtual void ReadCalibration(const CalibrationBlock& block);

 private:
  int calibrationInputStart_;
  // Range 0 to 3 by analog index. It selects the calibrator, so it must follow what the device has
  // been told.
  std::vector<int> rangeIndex_;
  // The delay as the caller asked for it, by analog index, before it is cut to the 16 bits sent.
  std::vector<int> delay_;
  // By range number; all 0 until Open has read the timing.
  std::array<int, 4> defaultDelay_{};
  int minimumDelay_ = 0;
  // Starts on configuration 2, which leaves the trigger an input.
  int triggerConfig_ = ids::kTriggerConfig + 2;
  // By output index, rebuilt whenever calibration is read.
  std::vector<std::shared_ptr<OutputCalibrator>> outputCalibrators_;
};

// Adds a counter and two current sources to the four-range behaviour. It has no output streaming,
// so the inherited write methods throw.
class QuiloMid1x : public DualRangeModel {
 public:
  QuiloMid1x(std::shared_ptr<core::Device> transport, std::string identifier);
  // Static because the constructor needs the result before the base class exists.
  static ModelLayout MakeLayout();

  float GetReferenceCurrent(int id) override;
  void ResetCounter(int counterId) override;
  void SetCounterEnable(int counterId, bool on) override;
  bool GetCounterEnable(int counterId) override;

 protected:
  void ResetSoftwareState() override;
  void ReadCalibration(const CalibrationBlock& block) override;

 private:
  // Remembers the last SetCounterEnable call so that the state can be reported without asking the
  // device.
  bool counterEnabled_ = false;
  // Taken from the calibration block, so both are 0 until Open.
  std::array<float, 2> referenceCurrents_{};
};

// Offers streaming from the output buffer but has no counter: resetting or reading one throws, and
// switching it does nothing.
class QuiloCore1x : public DualRangeModel {
 public:
  QuiloCore1x(std::shared_ptr<core::Device> transport, std::string identifier);
  static ModelLayout MakeLayout();

  void ResetCounter(int counterId) override;
  void SetCounterEnable(int counterId, bool on) override;
  bool GetCounterEnable(int counterId) override;
  int WriteNonBlocking(const float* floats, const int* ints, int frameCount) override;
  void WriteBlocking(const float* floats, const int* ints, int frameCount, Pacer& pacer) override;
  using QuiloMsrDevice::WriteBlocking;
};

// Derives from QuiloModel directly and so shares ids, frames and acquisition with the other
// models, but not their four ranges. It overrides the trigger switch and the counter
// configuration, which the other two leave refused.
class QuiloPen1x : public QuiloModel {
 public:
  QuiloPen1x(std::shared_ptr<core::Device> transport, std::string identifier);
  static ModelLayout MakeLayout();

  void Open() override;
  void ResetDevice() override;
  int EnumerateRanges(int ioId, int index) override;
  std::pair<float, float> GetRangeMinMax(int ioId, int rangeId) override;
  int GetDefaultAnalogInputInterChannelDelay(int inputId, int rangeId) override;
  int GetMinAnalogInputInterChannelDelay(int inputId) override;
  void GetTemperature(float* temperature) override;
  void SetLed(int ledId, bool on) override;
  int SetAnalogInputParameters(int inputId, int rangeId, int delay) override;
  int GetAnalogInputRange(int inputId) override;
  int GetAnalogInputInterChannelDelay(int inputId) override;
  void SetTriggerConfig(int triggerId, int configId) override;
  int GetTriggerConfig(int triggerId) override;
  void SetTriggerEnable(int triggerId, bool on) override;
  bool GetTriggerEnable(int triggerId) override;
  void ResetCounter(int counterId) override;
  void SetCounterConfig(int counterId, int configId) override;
  int GetCounterConfig(int counterId) override;
  void SetCounterEnable(int counterId, bool on) override;
  bool GetCounterEnable(int counterId) override;
  void WriteAnalogOutput(int outputId, float volts) override;

 protected:
  void ResetSoftwareState() override;
  bool TriggerIsOutput() const override;
  // With a single range the first calibrator of each input is used, so inputCalibrators_ needs one
  // entry per input.
  int RangeIndex(int) const override { return 0; }

 private:
  void CheckTrigger(int triggerId) const;
  void ApplyCounter();
  void ApplyTrigger();

  bool triggerEnabled_ = false;
  int triggerConfig_ = ids::kTriggerConfig + 2;
  bool counterEnabled_ = false;
  int counterConfig_ = ids::kCounterConfig;
};

}  // namespace quilomsr
