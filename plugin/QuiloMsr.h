// The plug-in's object layer over the device API: device types, enumeration, a
// device that reads its whole description when opened, the peripherals with the
// few operations the plug-in needs, input and output frames, and CheckError,
// which turns every failed call into a standard exception.
#pragma once

#include <string>
#include <vector>

namespace QuiloMsr {

// A failed result code as an exception of its category carrying the library's message:
// invalid argument, out of range, logic error or runtime error; any other category is
// reported on standard error and thrown as std::bad_exception.
void CheckError(int code);

class DeviceType {
 public:
  int Id;
  std::string Name;

  static const DeviceType All;
  static const DeviceType Usb;
  static const DeviceType QuiloMid;
  static const DeviceType QuiloPen;
  static const DeviceType QuiloCORE;
  // One of the five; any other identifier throws std::out_of_range("Invalid id.").
  static const DeviceType& FromId(int id);
};

struct Range {
  int Id = 0;
  float Min = 0;
  float Max = 0;
  int DefaultDelay = 0;  // 0 for analog outputs
};

// A peripheral as a frame lists it: its identifier alone.
class Input {
 public:
  explicit Input(int id) : Id(id) {}
  virtual ~Input() = default;
  int Id;
};

class Output {
 public:
  explicit Output(int id) : Id(id) {}
  virtual ~Output() = default;
  int Id;
};

class AnalogInput : public Input {
 public:
  enum class Kind { SingleEnded, Differential };
  AnalogInput(int handle, Kind kind, int id);
  int Handle;
  Kind InputKind;
  std::vector<Range> Ranges;
  int MinDelay = 0;
  std::string Name;
  // The inter-channel delay the device took.
  int SetParameters(const Range& range, int delay);
};

class AnalogOutput : public Output {
 public:
  AnalogOutput(int handle, int id);
  int Handle;
  std::vector<Range> Ranges;
  std::string Name;
};

class DigitalPort : public Input, public Output {
 public:
  DigitalPort(int handle, int id);
  int Handle;
  int IoCount = 0;
  std::string Name;
  std::vector<std::string> IoNames;
  void SetOutputEnableMask(int mask);
};

class Counter : public Input {
 public:
  Counter(int handle, int id);
  int Handle;
  std::string Name;
  void SetEnable(bool on);
  void Reset();
};

class Trigger : public Input {
 public:
  Trigger(int handle, int id);
  int Handle;
  std::string Name;
};

class Peripheral {
 public:
  Peripheral(int handle, int id);
  int Handle;
  int Id;
  std::string Name;
};

struct InputFrame {
  std::vector<float> SingleEnded;
  std::vector<float> Differential;
  std::vector<int> Ports;
  std::vector<int> Counters;
  std::vector<int> Triggers;
};

struct OutputFrame {
  std::vector<float> Analog;
  std::vector<int> Ports;
};

// Copies share the handle; destroying one never closes the device, only Close does.
class Device {
 public:
  Device() : Type(DeviceType::All) {}
  Device(std::string identifier, std::string version, const DeviceType& type)
      : Identifier(std::move(identifier)), Version(std::move(version)), Type(type) {}

  std::string Identifier;
  std::string Version;
  DeviceType Type;
  int Handle = -1;
  int MaxSamplesPerTransfer = -1;  // device parameter 6
  std::vector<AnalogInput> SingleEndedInputs;
  std::vector<AnalogInput> DifferentialInputs;
  std::vector<AnalogOutput> AnalogOutputs;
  std::vector<DigitalPort> DigitalPorts;
  std::vector<Counter> Counters;
  std::vector<Trigger> Triggers;
  std::vector<Peripheral> Leds;
  std::vector<Peripheral> CurrentSources;

  // Opens the device and reads its description. A failure after the open closes the
  // device again, so that a later open of it does not find it held.
  void Open();
  void Close();
  std::string GetSerialNumber() const;
  void SetupInputFrame(const std::vector<Input>& inputs);
  void SetupOutputFrame(const std::vector<Output>& outputs);
  OutputFrame CreateOutputFrame() const;
  void WriteFrame(const OutputFrame& frame);
  InputFrame ReadFrame();
  // The same into a frame kept by the caller (sized on first use, reused after).
  void ReadFrame(InputFrame& frame);

 private:
  void Describe();
};

// The attached devices of the type, not open.
std::vector<Device> Enumerate(const DeviceType& type);

}  // namespace QuiloMsr
