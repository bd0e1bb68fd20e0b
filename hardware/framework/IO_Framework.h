// The contract every hardware driver follows: a driver (TIOInterface) owns
// ports (TIOPort), a port owns its pins (TPin). A driver is created by class
// name, configured through its own property dialog with Cancel restoring its
// whole record, stored as PortRecords and PinRecords, stepped once per cycle,
// and may wait (Delay) while the circuit runs on.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ClassRegistry.h"
#include "platform/StringList.h"
#include "platform/Types.h"

class IPropertyDialog;
class TPropRow;
class TIniFile;
class TMemoryStream;
class TReader;
class TStream;
class TWriter;

class TPin {
 public:
  static constexpr int MaxFilterLength = 255;

  int FormatVersion = 1;
  std::string Name;
  std::string ShortName;
  std::string Text;
  int PortIndex = 0;
  int PinIndex = 0;
  Extended Low = 0;
  Extended High = 0;
  bool Analog = false;
  Extended Value = 0;
  std::uint16_t RawMin = 0;
  std::uint16_t RawMax = 0;
  Extended Factor = 1.0L;
  Extended Offset = 0.0L;
  std::uint8_t Direction = 0;
  std::uint8_t Mode1 = 0, Mode2 = 0, Mode3 = 0;
  std::array<std::int32_t, 11> Extra{};
  bool Used = false;
  std::int64_t UpdateTime = 0;

  // Median filter over the last n values (0: none); clamped to 255. The history
  // is sized here, so feeding values allocates nothing.
  void SetFilterLength(int n);
  int FilterLength() const { return filterLength_; }
  int HistoryCount() const { return count_; }

  void SetValue(Extended x);
  Extended GetValue() const;
  void SetLogic(bool b) { SetValue(b ? 5.0L : 0.0L); }
  bool GetLogic() const { return GetValue() > 2.5L; }
  std::int64_t GetRounded() const;
  Extended RawStep() const;
  void SetRaw(std::uint16_t r);
  int GetRaw() const;
  // The count that x would have on this pin's raw scale; the pin keeps its own value.
  int GetRaw(Extended x) const;
  // The description: not the value, text, history, filter, used flag or time.
  void AssignFrom(const TPin& p);
  void WriteRecord(TWriter& writer);
  void ReadRecord(TReader& reader, bool isNew);

 private:
  // Newest first: ring_[head_] is the newest of count_ cells.
  std::vector<Extended> ring_;
  int filterLength_ = 0;
  int head_ = 0;
  int count_ = 0;
};

class TIOPort : public TObject {
 public:
  TIOPort();
  ~TIOPort() override;
  TIOPort(const TIOPort&) = delete;
  TIOPort& operator=(const TIOPort&) = delete;

  bool IsInput = false;
  bool InRuntimeMode = false;
  bool InSimulation = false;
  TStringList InfoLines;
  std::vector<std::unique_ptr<TPin>> Pins;
  std::uint16_t BaseAddress = 0;
  std::string Name;
  std::unique_ptr<IPropertyDialog> KonfigDlg;
  bool Running = false;
  bool InDelay = false;
  std::function<void()> OnWait;
  bool NoMessagePump = false;
  int FormatVersion = 1;
  int StoredVersion = 0;
  std::int64_t LastIntervalTime = 0;
  int UsedPinCount = 0;

  virtual int PinCount() const;
  virtual void MachEsJetzt() {}
  virtual void SetPinValue(int i, Extended x);
  virtual void SetPinText(int i, const std::string& s);
  virtual Extended GetPinValue(int i);
  virtual Extended GetInputValue(int i);
  virtual std::string getStringInput(int i);
  virtual std::int64_t GetInputTime(int i);
  virtual void Reset();
  virtual void setKonfigData();
  virtual void getKonfigData() {}
  virtual void writeToStream(TStream& stream, TWriter& writer);
  virtual void readFromStream(TStream& stream, TReader& reader);
  virtual void ClearPins();
  virtual void SimStart();
  virtual void SimStop();
  virtual void SimPrepare() {}
  virtual void BuildInfo();
  virtual void Trigger() {}
  virtual int RequestPortAccess() { return 0; }
  virtual void SetPinUsed(int i, bool b);
  virtual void SetInputUsed(int i, bool b);

  void SetIsInput(bool b);
  TPin& AddPin(const std::string& name, const std::string& shortName, Extended low, Extended high, bool analog);
  // Adds count pins named name+n and shortName+n for n = first, first+1, ...:
  // the numbered rows most boards are made of.
  void AddNumberedPins(const std::string& name, const std::string& shortName, int first, int count, Extended low,
                       Extended high, bool analog);
  int CountUsedPins();
  // Waits |ms| milliseconds while the circuit keeps stepping (ms > 0), or busy
  // (ms < 0). Returns at once when Running drops. A driver checks Running after it.
  void Delay(double ms);
  // True when more than ms milliseconds passed since the last true answer.
  bool IntervalElapsed(std::uint32_t ms);
  void SetPortWord(std::uint16_t w);
  std::uint16_t GetPortWord() const;
  void SetPortBits(std::uint32_t v);
  std::uint32_t GetPortBits() const;

 protected:
  bool ValidPin(int i) const { return i >= 0 && i < static_cast<int>(Pins.size()); }
  // Stored names are user data only for these classes.
  bool TakesStoredName() const;
};

class TIOInterface : public TIOPort {
 public:
  TIOInterface();
  ~TIOInterface() override;

  std::string AddressText;
  int AddressValue = 0;
  std::uintptr_t DriverData = 0;
  std::vector<std::unique_ptr<TIOPort>> Ports;
  int NumOutputs = 8;
  int HelpContext = 35500;
  bool GreyInPalette = false;
  // Set by the last read of the record when the file leaves a setting in doubt:
  // what the user should check. Empty otherwise.
  std::string ReadDoubt;

  int PinCount() const override;
  void MachEsJetzt() override;
  void SetPinValue(int i, Extended x) override;
  void SetPinText(int i, const std::string& s) override;
  Extended GetPinValue(int i) override;
  Extended GetInputValue(int i) override;
  std::string getStringInput(int i) override;
  std::int64_t GetInputTime(int i) override;
  void Reset() override;
  void setKonfigData() override;
  void getKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  void BuildInfo() override;
  void Trigger() override;
  void SetPinUsed(int i, bool b) override;
  void SetInputUsed(int i, bool b) override;

  virtual std::string GetInputPinName(int i) const;
  virtual std::string GetOutputPinName(int i) const;
  virtual std::string GetInputPinShortName(int i) const;
  virtual std::string GetOutputPinShortName(int i) const;
  virtual void RebuildPinList();
  virtual int ExecuteKonfigDialog();
  virtual std::unique_ptr<IPropertyDialog> CreateKonfigDialog();
  virtual void RestoreKonfigData();
  virtual void UpdatePorts();
  virtual void FreePorts();
  virtual void WriteSettings(TIniFile& ini, const std::string& section);
  virtual void ReadSettings(TIniFile& ini, const std::string& section);
  virtual std::string Praefix() const { return "HW"; }
  virtual std::string BiboName() const { return "Hardware"; }
  virtual std::string Beschriftung() const { return "Interface"; }
  // The host names its inputs from the driver's output pins; a driver with an
  // input beyond them (a clock) names its index here (-1: none). Called after
  // PrepareHostInputs, which a driver uses to fix NumOutputs first.
  virtual int HostClockInput() const { return -1; }
  virtual void PrepareHostInputs() {}
  // The classes the driver's class derives from, nearest first.
  virtual std::vector<std::string> BaseClassNames() const { return {"TIOInterface", "TIOPort"}; }

  int InputPinCount();
  // Appends the ports in order, then rebuilds the flat pin list and hands the
  // base address on: the tail of a driver that builds its ports. The first form
  // makes the ports, the second takes ports already set up.
  template <class... P>
  void AdoptPorts() {
    (Ports.push_back(std::make_unique<P>()), ...);
    RebuildPinList();
    UpdatePorts();
  }
  template <class... P>
  void AdoptPorts(std::unique_ptr<P>... ports) {
    (Ports.push_back(std::move(ports)), ...);
    RebuildPinList();
    UpdatePorts();
  }
  TIOPort* Port(int i) const {
    return i >= 0 && i < static_cast<int>(Ports.size()) ? Ports[static_cast<std::size_t>(i)].get() : nullptr;
  }
  bool HasSnapshot() const { return snapshot_ != nullptr; }
  // Expires when the driver is destroyed: work queued behind a waiting driver
  // checks it before touching the driver.
  std::weak_ptr<const bool> Liveness() const { return liveness_; }

 private:
  std::shared_ptr<const bool> liveness_ = std::make_shared<const bool>(true);
  // The flat entry i, or none; the port it leads to must exist.
  const TPin* Flat(int i) const;
  TIOPort* PortOf(const TPin& copy) const { return Port(copy.PortIndex); }
  std::unique_ptr<TMemoryStream> snapshot_;
};

class TDOutPort : public TIOPort {
 public:
  TDOutPort();
};
class TDInPort : public TIOPort {
 public:
  TDInPort();
};
class TAOutPort : public TIOPort {
 public:
  TAOutPort();
};
class TAInPort : public TIOPort {
 public:
  TAInPort();
};

Extended RoundToDigits(int n, Extended x);
// A pin value as the integer a device is sent: clamped to lo..hi, then rounded half
// to even. NaN and the infinities have no integer (the conversion would fail as an
// invalid operation): the answer is empty and the caller makes no device write from
// it, taking the branch its cycle takes when a conversion fails.
std::optional<std::int64_t> DeviceInteger(Extended x, std::int64_t lo, std::int64_t hi);
// For the devices whose value is held to its range before it is rounded: an
// infinity lands on the range's end, and only NaN has no integer.
std::optional<std::int64_t> ClampedDeviceInteger(Extended x, std::int64_t lo, std::int64_t hi);
void ShowDriverRequired(const std::string& deviceName);
// "Board #0" .. "Board #127", built at the first call.
const std::vector<std::string>& BoardNumberList();
// Four upper-case hexadecimal digits of the low 16 bits ("03F8"): port addresses.
std::string Hex4(unsigned v);
// Gives the ports to the pins-and-ports dialog's panel (drivers call it in
// getKonfigData); nothing happens while that dialog does not exist.
void SetPinPanelPorts(std::vector<std::unique_ptr<TIOPort>>& ports);
// The pins panel as a driver's own pin settings see it: the selected pin, shown
// again after a change, and the panel's info line.
class IPinPanel {
 public:
  virtual ~IPinPanel() = default;
  virtual TPin* SelectedPin() const = 0;
  virtual void ShowPin(TPin* pin) = 0;
  virtual void SetInfoLine(const std::string& text) = 0;
};
// What the panel's configure button and a newly shown pin do while a driver's dialog
// is open; both are dropped as that dialog closes. Nothing happens without the panel.
void SetPinPanelConfigure(std::function<void(IPinPanel&)> configure);
void SetPinPanelChange(std::function<void(IPinPanel&)> change);
// A combo row of an open dialog offers new items, without firing its OnChange; index
// outside the list picks the first item. Nothing happens without the dialog library.
void SetComboRowItems(TPropRow& row, const std::vector<std::string>& items, int index);
// The names a user typed for a port's pins, kept over a rebuild of its pins (a
// function or type applied again, a record read): as it ends, each new pin takes
// the name of the old pin at its place when both have the same short name.
class TPinNamesKept {
 public:
  explicit TPinNamesKept(TIOPort& port);
  ~TPinNamesKept();
  TPinNamesKept(const TPinNamesKept&) = delete;
  TPinNamesKept& operator=(const TPinNamesKept&) = delete;

 private:
  TIOPort& port_;
  std::vector<std::pair<std::string, std::string>> names_;  // short name, name
};
// The largest pin count a record may carry.
constexpr int MaxStoredPins = 4096;
