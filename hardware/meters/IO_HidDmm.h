// Multimeters on USB-HID cables: a bridge in the cable forwards the meter's
// serial frames as input reports (one meter speaks HID itself). The driver
// "DMM (USB)" picks a model and a present device; its one port holds the
// protocol object, which polls every 200 ms on the main thread, unpacks the
// reports into frames and decodes them with the serial meters' decoders.
//
// The models are rows of one table; the cable families differ only in their
// bridge report, how the frames travel in the reports and which decoder they
// share, and three of them add a rule of their own (named hooks below).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/framework/IO_HID.h"
#include "hardware/meters/IO_DMM.h"
#include "hardware/meters/MM_DigitFrames.h"

// How a cable's reports carry the meter's bytes.
enum class THidFraming {
  Counted,  // 9-byte reports kept across polls: byte 1 = 0xF0 empty, else its low nibble counts the data bytes
  Line,     // one poll's bytes: a non-zero byte counts the data bytes after it; CR LF ends the frame
  Own,      // the meter's own 9-byte reports
};

// The rules a family adds to the common ones.
enum class THidHook {
  None,
  Vc1008,  // asks for every reading; its own text frame with "L" and point-change filters
  Ut61e,   // tries the other bridge setting after 6 s without data
  Metex,   // its own request and BCD frame
};

struct THidMeterRow {
  const char* ClassName;
  int SerialType;  // the serial twin whose decoder the frames go through; -1 none
  int Channels;
  std::array<std::uint8_t, 9> Bridge;  // feature report, byte 0 the report number
  int BridgeLength;                    // 0: none
  THidFraming Framing;
  std::string_view Ends;   // Counted: the bytes that end a frame
  std::size_t MoreThan;    // a frame must be longer than this
  std::size_t Exactly;     // Line: 0 or the one length that decodes
  bool Marker;             // Counted: the frame starts with 0x8A, which is removed
  bool SixBits;            // Line: only the low six bits of each byte count
  int Countdown;           // polls a reading stays valid
  THidHook Hook;
};

// The row of a protocol type (0..9); nullptr for other types.
const THidMeterRow* HidMeterRow(int type);

struct THidMeterModel {
  const char* Name;
  int Type;
};
const std::vector<THidMeterModel>& HidDmmModels();

// The protocol object: channels and display text as the serial meters keep
// them, polled by a main-thread timer.
class THIDMultimeter : public TMultimeter {
 public:
  THIDMultimeter();
  ~THIDMultimeter() override;

  // "Kanal n" / "Kn" in every language.
  void SetKanalAnz(int n) override;
  void SetHandle(IHidDevice* handle) { Handle = handle; }

  virtual void Poll();
  virtual void Decode() { SetValue(1, 0); }
  virtual void Request() {}
  virtual void Receive() {}
  virtual void InitBridge() {}

  IHidDevice* Handle = nullptr;
  TMMTimer PollTimer{TTickThread::Main};
  std::string Frame;  // the frame being collected
};

// One row of the table run on a device.
class THIDFrameMeter : public THIDMultimeter {
 public:
  explicit THIDFrameMeter(const THidMeterRow& row);
  const THidMeterRow& Row() const { return row_; }
  int Countdown() const { return countdown_; }
  int BridgeCode() const { return bridgeCode_; }
  const std::string& ReportBuffer() const { return reports_; }

  void Request() override;
  void Receive() override;
  void InitBridge() override;

  // Bounds that a device sending garbage cannot push buffers beyond.
  static constexpr int kReadSize = 900;
  static constexpr std::size_t kMaxFrame = 256;

 private:
  void ReceiveCounted();
  void ReceiveLine();
  void ReceiveOwn();
  void TakeCountedByte(std::uint8_t b);
  void Apply(const TFrameReading& r);
  void DecodeTwin(std::string_view frame);
  // The hooks.
  void Vc1008Frame();
  void Ut61eRetry();
  void MetexRequest();
  void MetexDecode();

  const THidMeterRow& row_;
  const TFrameRow* twin_;
  TFrameState state_;
  std::array<std::uint8_t, kReadSize> read_{};
  std::string reports_;
  std::string line_;
  int countdown_ = 0;
  int bridgeCode_ = 2;
  int retry_ = 0;
  int lCount_ = 0;
  std::size_t point_ = 0;
  int settle_ = 0;
};

class THIDDMMInPort : public THIDPort {
 public:
  THIDDMMInPort();
  THIDMultimeter* Meter = nullptr;
  void SetHandle(IHidDevice* handle) override;
  Extended GetInputValue(int i) override;
  std::int64_t GetInputTime(int i) override;
  void setKanalPins();
  bool ErrorHigh() const;
};

class THID_DMM : public THIDInterface {
 public:
  THID_DMM();
  ~THID_DMM() override;

  std::vector<std::string> BaseClassNames() const override {
    return {"THID_DMM", "THIDInterface", "TIOInterface", "TIOPort"};
  }

  int Type() const { return type_; }
  THIDMultimeter* Meter() const { return meter_.get(); }
  THIDDMMInPort* DmmPort() const { return static_cast<THIDDMMInPort*>(Ports[0].get()); }
  const std::vector<std::string>& Models() const { return models_; }
  int DlgModel = 0;
  int DlgDevice = 0;
  std::vector<std::string> DeviceNames;

  static int ModelType(const std::string& name);
  static void ListModels(std::vector<std::string>& list);
  static std::unique_ptr<THIDMultimeter> CreateMultimeter(int type);
  void SetType(int type);

  void Reset() override {}
  void setKonfigData() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  void UpdatePorts() override;
  std::string Praefix() const override { return "DMM"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "DMM"; }

 private:
  // The model row's entries and what it showed, and the device entry it showed.
  std::vector<std::string> modelItems_;
  int shownModel_ = 0;
  int shownDevice_ = 0;
  void ReplaceMeter();
  std::vector<std::string> models_;
  std::unique_ptr<THIDMultimeter> meter_;
  int type_ = 0;
};
