// Meters that send their display over a serial cable: the timer that completes
// a reading off the main thread, the protocol bases (channels, display text,
// the reception cycle with its completion and watchdog), the decoding helpers
// every protocol shares, and the driver "DMM (COM)" with its model and type
// tables, whose one port shows the channels and the "Error" pin.
//
// Threads: the completion tick (shared timer thread) owns the receive buffer
// while its timer runs and publishes channel values as 64-bit atomics and the
// display text through a sequence-counted double buffer; the watchdog and the
// receive event run on the main thread; pin reads take no lock and allocate
// nothing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/framework/DRV_Com.h"
#include "hardware/framework/IO_srial.h"
#include "platform/Timer.h"

class EMMTimer : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A periodic timer from the timer factory: on the shared timer thread by
// default, on the main thread for the watchdogs.
class TMMTimer {
 public:
  explicit TMMTimer(TTickThread thread = TTickThread::Shared);
  ~TMMTimer();
  TMMTimer(const TMMTimer&) = delete;
  TMMTimer& operator=(const TMMTimer&) = delete;

  bool Enabled() const { return enabled_.load(std::memory_order_acquire); }
  // Raises EMMTimer "Unable to start multimedia timer." when no timer can run.
  void SetEnabled(bool on);
  int Interval() const { return interval_; }
  // A running timer restarts with a changed interval or resolution.
  void SetInterval(int ms);
  int Resolution() const { return resolution_; }
  void SetResolution(int ms);

  std::function<void()> OnTimer;

 private:
  void Start();
  void Stop();
  std::unique_ptr<IPeriodicTimer> timer_;
  std::atomic<bool> enabled_{false};
  int interval_ = 100;
  int resolution_ = 10;
};

// A text of at most 64 bytes that one thread replaces while others copy it.
class TSharedText {
 public:
  static constexpr std::size_t kCapacity = 64;
  void Set(std::string_view bytes);
  // Copies the text into out and returns its length.
  std::size_t Get(std::array<char, kCapacity>& out) const;
  std::string Get() const;
  bool Contains(std::string_view what) const;

 private:
  static constexpr std::size_t kWords = kCapacity / 8;
  struct TSlot {
    std::array<std::atomic<std::uint64_t>, kWords> Words{};
    std::atomic<std::uint8_t> Length{0};
  };
  std::atomic<std::uint32_t> seq_{0};
  std::array<TSlot, 2> slots_{};
};

// Character positions as the meters' documents count them: from 1, inclusive,
// cut to the text.
std::string_view Chars(std::string_view s, std::size_t from, std::size_t to);
// The number a meter's text starts with (leading blanks and a sign allowed,
// "." only, whatever the locale); 0 without leading digits.
double MeterNumber(std::string_view text);

class TMultimeter {
 public:
  TMultimeter();
  virtual ~TMultimeter() = default;
  TMultimeter(const TMultimeter&) = delete;
  TMultimeter& operator=(const TMultimeter&) = delete;

  int KanalAnz() const { return kanalAnz_; }
  virtual void SetKanalAnz(int n);
  // Channel n from 1; 0 beyond the channels.
  virtual double GetValue(int n) const;
  virtual double UnitFactor(std::string_view unit) const;
  virtual std::string TrimText(std::string_view text) const;
  static std::string ExtractNumber(std::string_view text);
  void ZeroValues();
  // Channel n from 1; nothing beyond the channels.
  void SetValue(int n, double x);

  std::vector<std::string> ChannelNames;
  std::vector<std::string> ChannelShortNames;
  // Windows-1252 bytes, as the meter shows them.
  TSharedText DisplayText;
  std::atomic<bool> Reception{false};

 private:
  int kanalAnz_ = 0;
  std::unique_ptr<std::atomic<double>[]> values_;
};

class TSerialMultimeter : public TMultimeter {
 public:
  TSerialMultimeter();
  ~TSerialMultimeter() override;

  // Stops both timers (waiting for a running tick) and closes the port; the
  // owner calls it before the object goes, while the whole object still exists.
  virtual void Shutdown();

  virtual void SetPort(int n);
  virtual void Decode();
  virtual void Request();
  virtual void WatchdogTick();
  virtual void DoRxChar(int count);
  void ReceiveComplete();

  int ComNumber() const { return comNumber_; }
  const std::string& Buffer() const { return buffer_; }

  TCate Comm;
  TMMTimer Watchdog{TTickThread::Main};
  TMMTimer Completion;
  std::atomic<bool> FrameSeen{false};
  int Misses = 0;

 protected:
  // Reads and writes that a failing device turns into nothing.
  int ReadPort(std::uint8_t* buffer, int count);
  void WritePort(std::string_view bytes);
  // Enabling a timer that cannot run leaves it off.
  static bool TryEnable(TMMTimer& timer);
  // Sets the line; a device that refuses it is closed.
  void SetLine(TBaudRate baud, TDataBits data, TParity parity, TStopBits stop);

  std::string buffer_;
  int comNumber_ = 0;
};

// Deletes a protocol object after its Shutdown.
struct TMeterDeleter {
  void operator()(TSerialMultimeter* m) const;
};
using TMeterPtr = std::unique_ptr<TSerialMultimeter, TMeterDeleter>;

// The port of a meter, whatever carries its frames: a pin per channel, then
// "Error", high while nothing is received or the display shows an overload.
bool MeterErrorHigh(const TMultimeter* meter);
Extended MeterPinValue(const TMultimeter* meter, int i);
void SetMeterPins(TIOPort& port, const TMultimeter* meter);

class TDMMInPort : public TSerialPort {
 public:
  TDMMInPort();
  TSerialMultimeter* Meter = nullptr;
  Extended GetInputValue(int i) override;
  std::int64_t GetInputTime(int i) override;
  virtual void setKanalPins();
  bool ErrorHigh() const;
};

class TDMMStringPort : public TDMMInPort {
 public:
  void setKanalPins() override;
  std::string getStringInput(int i) override;
};

// The entry of a model row that shows `name`: its place in `models`; a name the
// list does not hold (the driver's own before a model was chosen) gets an entry
// of its own after them, which a dialog never applies.
int ShownModel(std::vector<std::string>& models, const std::string& name);

class TDMMInterface : public TSerialInterface {
 public:
  TDMMInterface();
  ~TDMMInterface() override;

  std::vector<std::string> BaseClassNames() const override {
    return {"TDMMInterface", "TSerialInterface", "TIOInterface", "TIOPort"};
  }

  int Type() const { return type_; }
  TSerialMultimeter* Meter() const { return meter_.get(); }
  TDMMInPort* DmmPort() const { return static_cast<TDMMInPort*>(Ports[0].get()); }
  const std::vector<std::string>& Models() const { return models_; }
  const std::vector<std::string>& SortedModels();
  int DlgModel = 0;

  virtual int ModelType(const std::string& name) const;
  virtual void ListModels(std::vector<std::string>& list) const;
  static TMeterPtr CreateMultimeter(int type);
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

 protected:
  // What the subclass constructors share: the protocol of the type, the names, the pins.
  void TakeType(int type, const std::string& name, const std::string& portCaption);
  // The dialog's caption after the inherited filling; empty: the palette text.
  std::string dialogCaption_;
  // The model entry the dialog showed.
  int shownModel_ = 0;
  std::vector<std::string> models_;

 private:
  void ReplaceMeter();
  std::vector<std::string> sorted_;
  TMeterPtr meter_;
  int type_ = 0;
  bool timerFailed_ = false;
};

// Its port adds the display text pin; a base of other drivers only.
class TDMMStringInterface : public TDMMInterface {
 public:
  TDMMStringInterface();
};

// The 50 models of the list, in list order, with their protocol types.
struct TMeterModel {
  const char* Name;
  int Type;
};
const std::vector<TMeterModel>& DmmModels();

// What the serial and the USB meter drivers share when the model changes.
// The type of a model's name in a model list (0 for a name not in it), and the
// names in list order.
template <class Model>
int ModelTypeIn(const std::vector<Model>& models, const std::string& name) {
  for (const Model& m : models)
    if (name == m.Name) return m.Type;
  return 0;
}
template <class Model>
void ListModelNames(const std::vector<Model>& models, std::vector<std::string>& list) {
  list.clear();
  for (const Model& m : models) list.emplace_back(m.Name);
}
// The port lets go of the old protocol object before that goes, takes the new
// one for type, and its pins then follow the new channels. prepare sees the new
// object before the pins are made.
template <class Driver, class MeterPtr, class Prepare>
void SwitchMeterModel(Driver& driver, MeterPtr& meter, int type, Prepare&& prepare) {
  auto* port = driver.DmmPort();
  port->Meter = nullptr;
  meter.reset();
  meter = Driver::CreateMultimeter(type);
  port->Meter = meter.get();
  prepare(*meter);
  port->setKanalPins();
  driver.RebuildPinList();
  driver.NumOutputs = 0;
}
// The protocol class a type stands for ("TSerialMultimeter" for types no class takes).
const char* ProtocolClassOfType(int type);
