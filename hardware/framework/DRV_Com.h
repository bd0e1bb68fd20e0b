// The serial port object: a COM port opened exclusively with its line
// settings, reads and writes from any thread under one lock, the handshake
// lines and break, and an event thread per open port that hands each event
// mask to the main thread and waits until it was dispatched. The device
// itself comes from platform/Serial (COM numbers map to device paths there).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Serial.h"

class TCustomComm;

class ECommError : public std::runtime_error {
 public:
  ECommError(const std::string& message, int code) : std::runtime_error(message), ErrorCode(code) {}
  int ErrorCode;
};

// Raises ECommError with "<text> (Error: <code>) ".
[[noreturn]] void RaiseCommError(const std::string& text, int code);

enum class TBaudRate : std::uint8_t {
  ____110, ____300, ____600, ___1200, ___2400, ___4800, ___9600, __14400, __19200,
  __38400, __56000, __57600, _115200, _128000, _256000, _230400, _460800, _921600
};
enum class TParity : std::uint8_t { None, Odd, Even, Mark, Space };
enum class TDataBits : std::uint8_t { _4, _5, _6, _7, _8 };
enum class TStopBits : std::uint8_t { _1, _1_5, _2 };
enum class TFlowControl : std::uint8_t { fcNone, fcCTS, fcDTR, fcSoftware, fcDefault };
enum class TCommOption : std::uint8_t { coParityCheck, coDsrSensitivity, coIgnoreXOff, coErrorChar, coNullStrip };
enum class TCommEventType : std::uint8_t { evBreak, evCts, evDsr, evError, evRing, evRlsd, evRxChar, evRxFlag, evTxEmpty };

constexpr int kBaudRateCount = 18;
// Sets of the enumerations above: bit i for the member of value i.
using TCommEvents = std::uint16_t;
using TCommOptions = std::uint8_t;
constexpr TCommEvents AllCommEvents = 0x1FF;
constexpr TCommEvents CommEvent(TCommEventType e) { return static_cast<TCommEvents>(1u << static_cast<int>(e)); }

// The event-mask bits of the port's events.
namespace ev {
constexpr std::uint32_t RxChar = 0x01, RxFlag = 0x02, TxEmpty = 0x04, Cts = 0x08, Dsr = 0x10, Rlsd = 0x20,
                        Break = 0x40, Err = 0x80, Ring = 0x100;
}  // namespace ev
// The mask bit of each TCommEventType, in the enumeration's order.
std::uint32_t EventMaskBit(TCommEventType e);

// The bits per second of a TBaudRate value (9600 outside the enumeration).
int BaudRateValue(TBaudRate rate);

class TCommEventChars {
 public:
  explicit TCommEventChars(TCustomComm* owner) : owner_(owner) {}
  std::uint8_t XonChar = 17, XoffChar = 19, ErrorChar = 0, EofChar = 0, EvtChar = 0;
  // Each stores the character and re-applies the owner's control block.
  void SetXonChar(std::uint8_t c);
  void SetXoffChar(std::uint8_t c);
  void SetErrorChar(std::uint8_t c);
  void SetEofChar(std::uint8_t c);
  void SetEvtChar(std::uint8_t c);
  void Assign(const TCommEventChars& source);

 private:
  void Store(std::uint8_t& field, std::uint8_t c);
  TCustomComm* owner_;
};

// Waits for port events on its own thread; one per open port. Created and
// stopped by the port object only.
class TCommEventThread {
 public:
  TCommEventThread(TCustomComm& owner, ISerialDevice& device, TCommEvents events);
  ~TCommEventThread();
  TCommEventThread(const TCommEventThread&) = delete;
  TCommEventThread& operator=(const TCommEventThread&) = delete;
  // Ends the thread and waits for it; a dispatch still queued for the main
  // thread does nothing. Never waits for the main thread.
  void Stop();

  // What the thread and the dispatches it posted share; outlives both.
  struct TShared {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Terminated = false;
    bool Pending = false;
    TCustomComm* Owner = nullptr;
    // Bytes taken from the input queue since the thread last looked (reads, purges).
    std::atomic<std::int64_t> Consumed{0};
    std::atomic<bool> Wrote{false};
  };
  TShared& Shared() { return *shared_; }

 private:
  void Execute();
  // Main thread: hands the mask to the owner unless the thread was stopped.
  static void DispatchEvent(const std::shared_ptr<TShared>& shared, std::uint32_t mask);

  std::shared_ptr<TShared> shared_;
  ISerialDevice& device_;
  std::uint32_t mask_;
  std::thread thread_;
};

class TCustomComm {
 public:
  TCustomComm();
  virtual ~TCustomComm();
  TCustomComm(const TCustomComm&) = delete;
  TCustomComm& operator=(const TCustomComm&) = delete;

  int ReadTimeout = 1000;
  int WriteTimeout = 1000;
  bool Multimeter = true;
  bool BisteGDM = false;
  TCommEventChars EventChars{this};

  std::function<void(TCustomComm&)> OnBreak, OnCts, OnDsr, OnRing, OnRlsd, OnRxFlag, OnTxEmpty, OnReceive;
  std::function<void(TCustomComm&, int Errors)> OnErr;
  std::function<void(TCustomComm&, int Count)> OnRxChar;

  // The device name of a port number: "NoPort", "COM9", "\\.\COM10".
  static std::string PortName(int port);

  int Port() const { return port_; }
  // Purges the input, closes, stores the number and opens it unless 0 (the same
  // number re-opens).
  void SetPort(int port);
  // Opens the port's device; a port that does not open stays closed without
  // an error. Raises when the opened port refuses its configuration (the
  // port then stays open for the caller to close).
  void Open();
  // Lets what was written leave first, then closes.
  void Close();
  bool Connected() const { return connected_.load(); }

  // Bytes read (what is waiting, never waiting itself); 0 when closed.
  int Read(void* buffer, int count);
  // Bytes written, -1 when WriteTimeout passed first, 0 when closed.
  int Write(const void* data, int count);
  // The clock's tick count at the last write that the line took whole; none before one.
  std::optional<std::uint32_t> LastWriteTick() const;
  int InQueCount();
  int OutQueCount();
  void PurgeIn();
  void PurgeOut();

  int ReadBufferSize() const { return readBufferSize_; }
  int WriteBufferSize() const { return writeBufferSize_; }
  TCommEvents Events() const { return events_; }
  // Only while closed (raising "Port already assigned (open)" when open and changed).
  void SetReadBufferSize(int size);
  void SetWriteBufferSize(int size);
  void SetEvents(TCommEvents events);
  void CheckClosed() const;

  TBaudRate BaudRate() const { return baudRate_; }
  TParity Parity() const { return parity_; }
  TStopBits Stopbits() const { return stopBits_; }
  TDataBits Databits() const { return dataBits_; }
  TCommOptions Options() const { return options_; }
  TFlowControl FlowControl() const { return flowControl_; }
  // Store and apply at once while open.
  void SetBaudRate(TBaudRate rate);
  void SetParity(TParity parity);
  void SetStopbits(TStopBits stopBits);
  void SetDatabits(TDataBits dataBits);
  void SetOptions(TCommOptions options);
  void SetFlowControl(TFlowControl flow);
  int BaudRateValue() const { return ::BaudRateValue(baudRate_); }

  // Apply the line settings to the open device (nothing while closed).
  void UpdateDCB();
  void ApplyTimeouts() {}
  // What the last UpdateDCB gave the device.
  const TSerialLineConfig& Dcb() const { return dcb_; }

  void SetDTR(bool on);
  void SetRTS(bool on);
  // Also purges both queues.
  void SetBreak(bool on);
  // The modem status bits; false when closed or the device has none.
  bool ModemStatus(std::uint32_t& status);

  // Main thread: the handlers of the events in mask, in their fixed order.
  void DoCommEvent(std::uint32_t mask);
  bool HasEventThread() const;
  // The event thread waits for the main thread to dispatch a mask.
  bool DispatchPending() const;

 protected:
  // Opens the device of Port(); nullptr when it does not open.
  virtual std::unique_ptr<ISerialDevice> CreateHandle();

 private:
  void Escape(TSerialLine line, bool on);
  // Waits, with a deadline from the line's rate, until what was written has left;
  // with lock_ held.
  void DrainLocked();
  // The error flags since the last call (cleared by reading) and the input queue count.
  int ReadErrors(int& inCount);

  int port_ = 0;
  int readBufferSize_ = 4096;
  int writeBufferSize_ = 2048;
  TCommEvents events_ = AllCommEvents;
  TBaudRate baudRate_ = TBaudRate::___9600;
  TParity parity_ = TParity::None;
  TStopBits stopBits_ = TStopBits::_1;
  TDataBits dataBits_ = TDataBits::_8;
  TCommOptions options_ = 0;
  TFlowControl flowControl_ = TFlowControl::fcDefault;
  TSerialLineConfig dcb_;

  // Guards device_ against Close while another thread reads or writes.
  mutable std::mutex lock_;
  std::unique_ptr<ISerialDevice> device_;
  std::atomic<bool> connected_{false};
  std::unique_ptr<TCommEventThread> thread_;
  TSerialCounters counters_;
  std::optional<std::uint32_t> lastWrite_;
  // Expires with the object: a handler may destroy it.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

class TCate : public TCustomComm {};

// True when the port is open, its status can be read and line (1 CTS, 2 DSR,
// 3 RI, 4 DCD) is on.
bool ReadModemLine(TCustomComm& comm, int line);
