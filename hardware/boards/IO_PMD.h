// The PMD modules on the Universal Library: PMD-1008, the PMD-1208 family,
// PMD-1608FS and PMD-1024, addressed by board number. The port steps the
// modules share (8-bit ports, nibble port C, control, counter, single bits,
// analog inputs and outputs) are written once here and configured per module;
// the RedLab drivers reuse the module base and the counter ports.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/boards/DeviceSettings.h"
#include "hardware/framework/IO_Framework.h"

// Pin fields the modules keep their settings in.
namespace pmd {
constexpr int kRangeField = 1;   // reserved 1: range index, or the temperature unit
constexpr int kOptionField = 2;  // reserved 2: option value, or the output mode
enum TPinKind : std::uint8_t { Analog = 0, Digital = 1, Temperature = 2 };

struct TRange {
  const char* Text;
  Extended Span;
  std::int32_t Gain;
};
// The differential ranges of the PMD-1008 and the 1208 family, and the PMD-1608FS ranges.
const std::vector<TRange>& DiffRanges();
const std::vector<TRange>& Ranges1608();
// A value the library takes as single precision: NaN and infinities as they are,
// the rest kept within float.
float ToFloat(Extended x);
}  // namespace pmd

// Base of every port on the Universal Library: its steps do nothing while the
// library is not bound, and each library call is followed by a 2 ms wait that
// keeps the circuit running.
class TPMD1008Port : public TIOPort {
 public:
  // Back to the pins the port is created with (a record with another count).
  virtual void RestorePins() {}
  // How many pins the port has when its record is sound.
  virtual std::size_t ExpectedPins() const { return Pins.size(); }
  // Field values within what the dialogs allow.
  virtual void ClampPins() {}
  // The ports whose direction the user chooses take it from the record.
  virtual bool DirectionFromRecord() const { return false; }

 protected:
  std::int32_t Board() const { return BaseAddress; }
  void Wait() { Delay(2); }
};

// Analog inputs: 8 single-ended or 4 differential pins with a range per pin.
class TPMDAnalogIn : public TPMD1008Port {
 public:
  enum class TConvert { Raw12, Library, Raw16 };
  TPMDAnalogIn(TConvert convert, bool fixedEight);
  void MachEsJetzt() override;
  // Recreates the pins when their count does not fit the mode.
  void SetDiffInputs(bool differential);
  void RestorePins() override;
  std::size_t ExpectedPins() const override;
  void ClampPins() override;
  const std::vector<pmd::TRange>& Ranges() const;

 private:
  void MakePins(bool differential);
  std::int32_t Gain(const TPin& pin) const;
  TConvert convert_;
  bool fixedEight_;
  bool differential_ = false;
};

class TPMDAnalogOut : public TPMD1008Port {
 public:
  // rangeCode 0: the raw value of the pin, written with range code 101.
  TPMDAnalogOut(bool library, std::int32_t rangeCode);
  void MachEsJetzt() override;
  void RestorePins() override;
  std::size_t ExpectedPins() const override { return 2; }

 private:
  bool library_;
  std::int32_t code_;
};

// An 8-bit port (A or B) or port C in two nibbles; a word is written only when it changed.
class TPMDBytePort : public TPMD1008Port {
 public:
  TPMDBytePort(char letter, std::int32_t code, bool nibbles);
  void MachEsJetzt() override;
  void SimStart() override;
  void RestorePins() override;
  std::size_t ExpectedPins() const override { return 8; }
  // The code of the whole port, or of the low nibble of port C.
  std::int32_t Code() const { return code_; }
  bool Nibbles() const { return nibbles_; }
  // Directs the port and the module's lines (when bound).
  void SetDirection(bool output);
  void Configure() const;
  bool DirectionFromRecord() const override { return true; }

 private:
  char letter_;
  std::int32_t code_;
  bool nibbles_;
  static constexpr std::uint16_t kNeverWritten = 0xFFFF;
  std::uint16_t last_ = kNeverWritten;
  std::uint16_t lastHigh_ = kNeverWritten;
};

// The active-low counter reset: the counter is reset on a change to active.
class TPMDControl : public TPMD1008Port {
 public:
  explicit TPMDControl(bool digitalKind = false);
  void MachEsJetzt() override;
  void SimStart() override;
  void RestorePins() override;
  std::size_t ExpectedPins() const override { return 1; }

 private:
  bool kind_;
  bool active_ = true;
};

class TPMDCounter : public TPMD1008Port {
 public:
  TPMDCounter();
  void MachEsJetzt() override;
  void RestorePins() override;
  std::size_t ExpectedPins() const override { return 1; }
};

// Single bits on the auxiliary port of the PMD-1008.
class TPMDBitPort : public TPMD1008Port {
 public:
  enum class TKind { In, Out, Direction };
  explicit TPMDBitPort(TKind kind);
  void MachEsJetzt() override;
  void RestorePins() override;
  std::size_t ExpectedPins() const override { return 4; }

 private:
  TKind kind_;
  std::uint8_t mask_ = 0x0F;
  std::array<std::uint8_t, 4> direction_{1, 1, 1, 1};  // 1 input, as the module starts
};

class TPMD1008_AInPort : public TPMDAnalogIn {
 public:
  TPMD1008_AInPort() : TPMDAnalogIn(TConvert::Raw12, false) {}
};
class TPMD1008_AOutPort : public TPMDAnalogOut {
 public:
  TPMD1008_AOutPort() : TPMDAnalogOut(false, 101) {}
};
class TPMD1008_IO_IN0bis3 : public TPMDBitPort {
 public:
  TPMD1008_IO_IN0bis3() : TPMDBitPort(TKind::In) {}
};
class TPMD1008_IO_OUT0bis3 : public TPMDBitPort {
 public:
  TPMD1008_IO_OUT0bis3() : TPMDBitPort(TKind::Out) {}
};
class TPMD1008_DIR0bis3 : public TPMDBitPort {
 public:
  TPMD1008_DIR0bis3() : TPMDBitPort(TKind::Direction) {}
};
class TPMD1008_PortA : public TPMDBytePort {
 public:
  TPMD1008_PortA() : TPMDBytePort('A', 10, false) {}
};
class TPMD1008_PortB : public TPMDBytePort {
 public:
  TPMD1008_PortB() : TPMDBytePort('B', 11, false) {}
};
class TPMD1008_PortC : public TPMDBytePort {
 public:
  TPMD1008_PortC() : TPMDBytePort('C', 12, true) {}
};
class TPMD1008_Control : public TPMDControl {};
class TPMD1008_Counter : public TPMDCounter {};

class TPMD1208LS_AInPort : public TPMDAnalogIn {
 public:
  TPMD1208LS_AInPort() : TPMDAnalogIn(TConvert::Library, false) {}
};
class TPMD1208LS_AOutPort : public TPMDAnalogOut {
 public:
  TPMD1208LS_AOutPort() : TPMDAnalogOut(true, 101) {}
};
class TPMD1208FS_AOutPort : public TPMDAnalogOut {
 public:
  TPMD1208FS_AOutPort() : TPMDAnalogOut(true, 114) {}
};
class TPMD1208LS_PortA : public TPMDBytePort {
 public:
  TPMD1208LS_PortA() : TPMDBytePort('A', 10, false) {}
};
class TPMD1208LS_PortB : public TPMDBytePort {
 public:
  TPMD1208LS_PortB() : TPMDBytePort('B', 11, false) {}
};
class TPMD1208LS_Control : public TPMDControl {};
class TPMD1208LS_Counter : public TPMDCounter {};

class TPMD1608_AInPort : public TPMDAnalogIn {
 public:
  TPMD1608_AInPort() : TPMDAnalogIn(TConvert::Raw16, true) {}
};
class TPMD1608_Control : public TPMDControl {
 public:
  TPMD1608_Control() : TPMDControl(true) {}
};
class TPMD1608_Counter : public TPMDCounter {};
// Eight bits, each an input or an output of its own.
class TPMDDirectedBits : public TPMD1008Port {
 public:
  std::size_t ExpectedPins() const override { return 8; }
  void ClampPins() override;
  bool DirectionFromRecord() const override { return true; }
  // Directs the module's bits as the pins are (when bound).
  void SetConfig() const;
};
class TPMD1608_DPort : public TPMDDirectedBits {
 public:
  TPMD1608_DPort(const std::string& caption = "Digital I/O", const std::string& name = "DIO ",
                 const std::string& shortName = "DIO");
  void MachEsJetzt() override;
  void RestorePins() override;

 private:
  std::string caption_, name_, short_;
};

class TPMD1024_PortA : public TPMDBytePort {
 public:
  TPMD1024_PortA() : TPMDBytePort('A', 10, false) {}
};
class TPMD1024_PortB : public TPMDBytePort {
 public:
  TPMD1024_PortB() : TPMDBytePort('B', 11, false) {}
};
class TPMD1024_PortC : public TPMDBytePort {
 public:
  TPMD1024_PortC() : TPMDBytePort('C', 12, true) {}
};
class TPMD1024_Control : public TPMDControl {};
class TPMD1024_Counter : public TPMDCounter {};

// What every driver on the Universal Library shares: the board number, the
// binding, the settings keys, the board row and the pin dialog hook.
class TPMDModule : public TDeviceNumberDriver {
 public:
  explicit TPMDModule(std::string caption);
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void setKonfigData() override;
  void getKonfigData() override;
  int ExecuteKonfigDialog() override;
  void UpdatePorts() override;
  std::string BiboName() const override { return "Meilhaus\r" + caption_; }
  std::string Beschriftung() const override { return caption_; }

  // Configures the module and rebuilds the pin list.
  virtual void Apply();
  // The per-pin dialog the pins panel's configure button opens.
  virtual void PinDialog(TPin& pin);
  virtual bool HasPinDialog() const { return true; }
  // The dialog rows after the board row.
  virtual void AddRows() {}
  // The dialog's values into the driver, before the apply step.
  virtual void TakeRows() {}

 protected:
  // Runs the ports in `order` unless one of them is inside a wait.
  void RunPorts(std::initializer_list<int> order);
  bool AnyPortWaits() const;
  // The stream's own fields before the base record.
  virtual void WriteOwn(TWriter&) {}
  virtual void ReadOwn(TReader&) {}
  // Pin counts, fixed directions (`inputs`, as before the read) and fields as the ports allow.
  void ValidatePorts(const std::vector<bool>& inputs);

  std::string caption_;
  int board_ = 0;
};

class TPMD1008 : public TPMDModule {
 public:
  TPMD1008();
  bool Differential = false;
  void MachEsJetzt() override;
  std::string Praefix() const override;
  void Apply() override;
  void AddRows() override;
  void TakeRows() override;
  void PinDialog(TPin& pin) override;
  // The busy flag every PMD-1008 shares; the tests clear it between cases.
  static void ResetBusy();

 protected:
  TPMD1008(std::string caption, int byteports);
  void WriteOwn(TWriter& writer) override;
  void ReadOwn(TReader& reader) override;
  TPMDAnalogIn& AIn() const;
  TPMDBytePort& Byte(int i) const;

  int bytePorts_;
  int firstByte_;
  std::array<int, 3> dirs_{};
  int mode_ = 0;
};

class TPMD1208LS : public TPMD1008 {
 public:
  TPMD1208LS();
  void MachEsJetzt() override;
  std::string Praefix() const override { return "1208LS-"; }
  std::vector<std::string> BaseClassNames() const override { return {"TIOInterface", "TIOPort"}; }

 protected:
  TPMD1208LS(std::string caption, bool fs);
};
class TPMD1208FS : public TPMD1208LS {
 public:
  TPMD1208FS();
  std::string Praefix() const override { return "1208FS-"; }
  std::vector<std::string> BaseClassNames() const override { return {"TPMD1208LS", "TIOInterface", "TIOPort"}; }

 protected:
  explicit TPMD1208FS(std::string caption);
};
class TPMD1408FS : public TPMD1208FS {
 public:
  TPMD1408FS();
  std::string Praefix() const override { return "1408FS-"; }
  std::vector<std::string> BaseClassNames() const override {
    return {"TPMD1208FS", "TPMD1208LS", "TIOInterface", "TIOPort"};
  }
};

class TPMD1608 : public TPMDModule {
 public:
  TPMD1608();
  void MachEsJetzt() override;
  std::string Praefix() const override { return "1608FS-"; }
  void Apply() override;
  void PinDialog(TPin& pin) override;
};

class TPMD1024 : public TPMDModule {
 public:
  TPMD1024();
  void MachEsJetzt() override;
  std::string Praefix() const override { return "1024-"; }
  bool HasPinDialog() const override { return false; }
  void Apply() override;
  void AddRows() override;
  void TakeRows() override;

 private:
  std::array<int, 3> dirs_{};
};
