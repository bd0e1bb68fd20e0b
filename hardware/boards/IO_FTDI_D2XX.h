// USB modules on an FTDI bridge driven through the D2XX library: the family's
// base (devices found by their FTDI description, opened by location) and its
// drivers, the Super-4 relay board, the Top16 multi-function board (one
// function and channel per component, the components of one board sharing its
// handle and taking turns) and the ELV CSI 8 eight-in/eight-out module.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/boards/DLL_FTDI_D2XX.h"
#include "hardware/boards/DeviceSettings.h"
#include "hardware/framework/IO_FrameEscape.h"
#include "hardware/framework/IO_Framework.h"

class TFTDIPort : public TIOPort {
 public:
  TFTDIPort() = default;
  TFTDIPort(const std::string& name, bool input);
  d2xx::Handle Handle = nullptr;
};

class TFTDIDevice : public TIOInterface {
 public:
  TFTDIDevice();

  // A device must report this description to be offered; empty offers every one.
  std::string FTDIDescription;
  d2xx::Handle Handle = nullptr;

  void getKonfigData() override;
  void setKonfigData() override;
  void SimStart() override;
  void SimStop() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  std::string Praefix() const override { return "LPT"; }
  std::string BiboName() const override { return "FTDI"; }
  std::string Beschriftung() const override { return "FTDI"; }

  // The FTDI list indexes of the offered devices, in list order; `shown` gets the
  // dialog's texts ("Kein" first). A failing count shows its error box.
  std::vector<d2xx::Dword> OfferedDevices(std::vector<std::string>* shown = nullptr);
  // The FTDI index of the device number's offered device; -1 when there is none
  // or the library is missing.
  int FindDevice();

 protected:
  // The device of FTDI index `index` opened; nullptr when it failed.
  virtual d2xx::Handle AcquireHandle(d2xx::Dword index);
  virtual void ReleaseHandle();
  // The driver's name as the caption of the driver-required box.
  bool BindLibrary();

 private:
  TDeviceChoice devices_;
};

class TSuper4Rel : public TFTDIDevice {
 public:
  TSuper4Rel();
  void MachEsJetzt() override;
  void SimStart() override;
  std::string Praefix() const override { return "SUP4"; }
  std::string BiboName() const override { return "Super-4"; }
  std::string Beschriftung() const override { return "Super-4"; }

 private:
  std::uint8_t sent_ = 0xFF;
  std::uint32_t interval_ = 1000;
};

class TTop16 : public TFTDIDevice {
 public:
  static constexpr int FunctionCount = 5;
  static constexpr int AnswerWait = 1000;

  TTop16();
  ~TTop16() override;

  int Channel = 1;   // 1..8
  int Function = 0;  // index into Top16FunctionNames()

  void MachEsJetzt() override;
  void SimStart() override;
  void SimStop() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "TOP-"; }
  std::string BiboName() const override { return "Top16"; }
  std::string Beschriftung() const override { return "Top16"; }

  // The port and its pins for the current function and channel.
  void RebuildPort();
  std::uint32_t CounterTotal() const { return total_; }

 protected:
  d2xx::Handle AcquireHandle(d2xx::Dword index) override;
  void ReleaseHandle() override;

 private:
  void SendRequest();
  void ReadAnswer();
  TPin& Pin(int i) const { return *Ports[0]->Pins[static_cast<std::size_t>(i)]; }

  std::uint8_t pwmSent_ = 0;
  std::uint32_t total_ = 0;
  bool resetPending_ = false;
  bool resetLevel_ = false;
  bool doutSent_ = false;
  std::uint32_t interval_ = 200;
  int dlgFunction_ = 0;
  int dlgChannel_ = 1;
};

class TELV_CSI8 : public TFTDIDevice {
 public:
  TELV_CSI8();
  void MachEsJetzt() override;
  void SimStart() override;
  std::string Praefix() const override { return "CSI8"; }
  std::string BiboName() const override { return "ELV-CSI 8"; }
  std::string Beschriftung() const override { return "ELV-CSI 8"; }

 private:
  void Send(std::uint8_t byte);
  void OutputPhase();
  void InputPhase();

  bool inputPhase_ = true;
  bool ackAwaited_ = false;
  bool answerAwaited_ = false;
  int lastOut_ = -1;
  std::array<std::uint8_t, 16> text_{};
  std::size_t textLength_ = 0;
  TAnswerWait wait_;
};

// The texts of the Top16's function list.
const std::vector<std::string>& Top16FunctionNames();
// The handles and outstanding requests of the Top16 boards back to none (tests).
void ResetTop16Boards();
// How many components hold the board of a device number open (tests).
int Top16BoardUsers(int device);
