/*
 * Drives a serial port and reports its events on the main thread. Opening creates the device and
 * an event thread, which polls the queues, modem lines and error counters, turns changes into a
 * mask, posts it and waits until DoCommEvent has run the handlers. Reads, writes and purges go
 * through the port's lock and tell the thread through shared atomics what they took or sent. The
 * thread itself never takes that lock, so Close can hold it while joining. Closing drains the
 * output, stops the thread and only then releases the device.
 */
#include "hardware/framework/DRV_Com.h"

#include <algorithm>
#include <climits>

#include "platform/Application.h"
#include "platform/Clock.h"

namespace {

// Indexed by TBaudRate, so the order must match the enumeration and not the size: _230400 has
// value 15 and stands after _256000.
constexpr int kBaudRates[kBaudRateCount] = {110,   300,   600,   1200,   2400,   4800,   9600,   14400,  19200,
                                            38400, 56000, 57600, 115200, 128000, 256000, 230400, 460800, 921600};
// Indexed by TCommEventType, whose order differs from that of the mask bits: evRxChar has value 6
// but maps to bit 0x01.
constexpr std::uint32_t kEventBits[9] = {ev::Break, ev::Cts, ev::Dsr, ev::Err, ev::Ring,
                                         ev::Rlsd,  ev::RxChar, ev::RxFlag, ev::TxEmpty};
// How often the thread looks at the modem lines and the output queue.
constexpr int kPollMs = 10;

// Error flags of the port as its users know them.
constexpr int kRxOver = 0x01, kOverrun = 0x02, kRxParity = 0x04, kFrame = 0x08, kBreak = 0x10;

}  // namespace

void RaiseCommError(const std::string& text, int code) {
  throw ECommError(text + " (Error: " + std::to_string(code) + ") ", code);
}

std::uint32_t EventMaskBit(TCommEventType e) { return kEventBits[static_cast<int>(e)]; }

int BaudRateValue(TBaudRate rate) {
  const int i = static_cast<int>(rate);
  return i >= 0 && i < kBaudRateCount ? kBaudRates[i] : 9600;
}

// ---- event characters ----

void TCommEventChars::Store(std::uint8_t& field, std::uint8_t c) {
  // Stored first, because UpdateDCB reads the characters back from the owner.
  field = c;
  if (owner_) owner_->UpdateDCB();
}
void TCommEventChars::SetXonChar(std::uint8_t c) { Store(XonChar, c); }
void TCommEventChars::SetXoffChar(std::uint8_t c) { Store(XoffChar, c); }
void TCommEventChars::SetErrorChar(std::uint8_t c) { Store(ErrorChar, c); }
void TCommEventChars::SetEofChar(std::uint8_t c) { Store(EofChar, c); }
void TCommEventChars::SetEvtChar(std::uint8_t c) { Store(EvtChar, c); }
// Copies the characters alone: owner_ stays, and an open device sees them at the next UpdateDCB.
void TCommEventChars::Assign(const TCommEventChars& source) {
  XonChar = source.XonChar;
  XoffChar = source.XoffChar;
  ErrorChar = source.ErrorChar;
  EofChar = source.EofChar;
  EvtChar = source.EvtChar;
}

// ---- event thread ----

TCommEventThread::TCommEventThread(TCustomComm& owner, ISerialDevice& device, TCommEvents events)
    : shared_(std::make_shared<TShared>()), device_(device), mask_(0) {
  shared_->Owner = &owner;
  for (int i = 0; i < 9; ++i)
    if (events & (1u << i)) mask_ |= kEventBits[i];
  // Started last, since Execute uses the mask and the shared state at once.
  thread_ = std::thread([this] { Execute(); });
}

TCommEventThread::~TCommEventThread() { Stop(); }

// Sets Terminated first, then wakes the two places where the thread can block: the wait for a
// dispatch and the wait on the device. A second call is harmless, as the thread is then no longer
// joinable.
void TCommEventThread::Stop() {
  {
    std::lock_guard lock(shared_->Mutex);
    shared_->Terminated = true;
    shared_->Owner = nullptr;
  }
  shared_->Done.notify_all();
  device_.Wake();
  if (thread_.joinable()) thread_.join();
}

void TCommEventThread::DispatchEvent(const std::shared_ptr<TShared>& shared, std::uint32_t mask) {
  TCustomComm* owner = nullptr;
  {
    // The mutex is released before the handlers run. One that closes the port ends up in Stop,
    // which locks the same mutex and would deadlock.
    std::lock_guard lock(shared->Mutex);
    if (!shared->Terminated) owner = shared->Owner;
  }
  // The handlers may close or destroy the port: that stops the thread, which
  // no longer waits for this dispatch, and leaves shared alive.
  if (owner) owner->DoCommEvent(mask);
  {
    std::lock_guard lock(shared->Mutex);
    shared->Pending = false;
  }
  shared->Done.notify_all();
}

void TCommEventThread::Execute() {
  TShared& sh = *shared_;
  const auto terminated = [&] {
    std::lock_guard lock(sh.Mutex);
    return sh.Terminated;
  };
  // The unread bytes already reported: they give no second event.
  int known = 0;
  bool hangup = false;
  // The state at the start is the baseline, so lines already on and errors already counted raise
  // no event.
  std::uint32_t modem = 0;
  bool hasModem = device_.ModemStatus(modem);
  TSerialCounters counters;
  bool hasCounters = device_.Counters(counters);
  int lastOut = 0;
  // What the handlers and other threads took from the input queue counts off
  // the bytes already reported.
  const auto settle = [&] { known = static_cast<int>(std::max<std::int64_t>(0, known - sh.Consumed.exchange(0))); };
  while (!terminated()) {
    settle();
    // Bytes that stay unread would end every wait at once: then only the
    // queue count is watched, at the poll interval.
    const TSerialWait w = device_.WaitEvent(known == 0 && !hangup, kPollMs);
    // Stop may have ended the wait, and nothing should be posted after it.
    if (terminated()) break;
    if (w == TSerialWait::Hangup) hangup = true;
    std::uint32_t mask = 0;

    const int in = device_.InQueue();
    // Bytes may have been read since the settle above. With 10 known, all 10 read and 3 new ones
    // waiting, 3 > 10 would miss the event; after settling it is 3 > 0. A byte read just after the
    // count can cause a needless event instead, which DoCommEvent drops when the queue is empty.
    settle();
    if (in > known) mask |= ev::RxChar;
    known = std::max(0, in);

    std::uint32_t m = 0;
    if (hasModem && device_.ModemStatus(m)) {
      // XOR leaves the bits that differ from the last look, so a line going off is reported as
      // well as one going on.
      const std::uint32_t changed = m ^ modem;
      if (changed & serial::kCts) mask |= ev::Cts;
      if (changed & serial::kDsr) mask |= ev::Dsr;
      if (changed & serial::kRing) mask |= ev::Ring;
      if (changed & serial::kDcd) mask |= ev::Rlsd;
      modem = m;
    }
    TSerialCounters c;
    if (hasCounters && device_.Counters(c)) {
      if (c.Break != counters.Break) mask |= ev::Break;
      if (c.Frame != counters.Frame || c.Overrun != counters.Overrun || c.Parity != counters.Parity ||
          c.BufferOverrun != counters.BufferOverrun)
        mask |= ev::Err;
      counters = c;
    }
    const int out = device_.OutQueue();
    // A short write can leave entirely between two looks, with the queue count 0 both times; the
    // flag still gives it a TxEmpty.
    const bool wrote = sh.Wrote.exchange(false);
    if (out == 0 && (lastOut > 0 || wrote)) mask |= ev::TxEmpty;
    // A negative count means no reading, so the last known one stays.
    if (out >= 0) lastOut = out;

    mask &= mask_;
    if (mask == 0) continue;
    {
      std::lock_guard lock(sh.Mutex);
      // Set before posting: the dispatch may run at once, and setting it afterwards would undo its
      // clearing and leave the wait below hanging.
      sh.Pending = true;
    }
    // The lambda holds its own reference to the shared state, so a dispatch that runs after the
    // thread is gone still finds it.
    PostToMainThread([shared = shared_, mask] { DispatchEvent(shared, mask); });
    std::unique_lock lock(sh.Mutex);
    sh.Done.wait(lock, [&] { return !sh.Pending || sh.Terminated; });
  }
  // Input only: what was written still goes out after the close.
  device_.Purge(true, false);
}

// ---- port object ----

TCustomComm::TCustomComm() = default;

TCustomComm::~TCustomComm() { Close(); }

// Bit 7 of the number is ignored: 0x89 gives COM9. Windows needs the longer device prefix from
// COM10 up.
std::string TCustomComm::PortName(int port) {
  if (port == 0) return "NoPort";
  const int n = port & 0x7F;
  return n <= 9 ? "COM" + std::to_string(n) : "\\\\.\\COM" + std::to_string(n);
}

void TCustomComm::SetPort(int port) {
  PurgeIn();
  Close();
  // Only the low byte is kept, so 256 becomes 0 and opens nothing.
  port_ = port & 0xFF;
  if (port_ != 0) Open();
}

std::unique_ptr<ISerialDevice> TCustomComm::CreateHandle() {
  if (port_ == 0) return nullptr;
  const std::string path = ComDevicePath(port_ & 0x7F);
  if (path.empty()) return nullptr;
  int error = 0;
  return SerialBackend().Open(path, error);
}

// The lock is not recursive, so it is released before UpdateDCB takes it again.
void TCustomComm::Open() {
  if (Connected()) return;
  std::unique_ptr<ISerialDevice> device = CreateHandle();
  if (!device) return;
  {
    std::lock_guard lock(lock_);
    device_ = std::move(device);
    connected_ = true;
    counters_ = {};
    // Takes the counters' present values, so that ReadErrors reports only errors from this opening
    // on.
    device_->Counters(counters_);
    thread_ = std::make_unique<TCommEventThread>(*this, *device_, events_);
  }
  ApplyTimeouts();
  UpdateDCB();
  // The queue sizes are the terminal's own; they stay as requested.
}

void TCustomComm::Close() {
  std::lock_guard lock(lock_);
  if (!device_) return;
  // What a driver wrote just before a reset or close (its start commands) still
  // reaches the device.
  DrainLocked();
  // The thread's last purge and every wait reach only this open device.
  thread_->Stop();
  // The thread holds a reference to the device and so must go before it.
  thread_.reset();
  connected_ = false;
  device_.reset();
}

int TCustomComm::Read(void* buffer, int count) {
  std::lock_guard lock(lock_);
  if (!device_ || count <= 0) return 0;
  const int n = device_->ReadSome(static_cast<std::uint8_t*>(buffer), count);
  if (n < 0) RaiseCommError("Read error", -n);
  // Lets the event thread lower its count of reported bytes, or it would take new bytes for old
  // ones.
  if (thread_) thread_->Shared().Consumed += n;
  return n;
}

int TCustomComm::Write(const void* data, int count) {
  std::lock_guard lock(lock_);
  if (!device_ || count <= 0) return 0;
  const int n = serial::WriteWithin(*device_, static_cast<const std::uint8_t*>(data), count, WriteTimeout);
  // -1 is the timeout and goes back to the caller; lower values are negated error codes, so -5
  // raises code 5.
  if (n < -1) RaiseCommError("Write error", -n);
  if (n > 0 && thread_) thread_->Shared().Wrote = true;
  if (n > 0) lastWrite_ = Clock().TickCount();
  return n;
}

std::optional<std::uint32_t> TCustomComm::LastWriteTick() const {
  std::lock_guard lock(lock_);
  return lastWrite_;
}

// Compares the counters with this object's own snapshot, separate from the event thread's, and
// then moves the snapshot on. The count is -1 while closed.
int TCustomComm::ReadErrors(int& inCount) {
  std::lock_guard lock(lock_);
  inCount = -1;
  if (!device_) return 0;
  inCount = device_->InQueue();
  TSerialCounters c;
  if (!device_->Counters(c)) return 0;
  int errors = 0;
  if (c.BufferOverrun != counters_.BufferOverrun) errors |= kRxOver;
  if (c.Overrun != counters_.Overrun) errors |= kOverrun;
  if (c.Parity != counters_.Parity) errors |= kRxParity;
  if (c.Frame != counters_.Frame) errors |= kFrame;
  if (c.Break != counters_.Break) errors |= kBreak;
  counters_ = c;
  return errors;
}

// Asking for the count also consumes the error flags gathered so far.
int TCustomComm::InQueCount() {
  int in = -1;
  ReadErrors(in);
  return in;
}

int TCustomComm::OutQueCount() {
  int in = -1;
  ReadErrors(in);
  // Locked only now, because ReadErrors takes the same lock itself.
  std::lock_guard lock(lock_);
  return device_ ? device_->OutQueue() : -1;
}

void TCustomComm::PurgeIn() {
  std::lock_guard lock(lock_);
  if (!device_) return;
  device_->Purge(true, false);
  // More than the queue can hold, so the thread's count of reported bytes drops to 0. The field
  // has 64 bits, so later reads can still add to it.
  if (thread_) thread_->Shared().Consumed = INT_MAX;
}

void TCustomComm::DrainLocked() {
  if (!device_) return;
  const int queued = device_->OutQueue();
  if (queued <= 0) return;
  // The time the queued bytes take on the line (start, 8 data, parity and stop
  // bits), with room for the driver's own latency; never longer than two seconds.
  const int baud = std::max(::BaudRateValue(baudRate_), 1);
  // For 96 bytes at 9600 baud this gives 96 * 11 * 1000 / 9600 + 100 = 210 ms; 2048 bytes would
  // give 2446 and are cut to 2000.
  const long long ms = static_cast<long long>(queued) * 11 * 1000 / baud + 100;
  serial::DrainWithin(*device_, static_cast<int>(std::min<long long>(ms, 2000)));
}

void TCustomComm::PurgeOut() {
  std::lock_guard lock(lock_);
  if (device_) device_->Purge(false, true);
}

void TCustomComm::CheckClosed() const {
  if (Connected()) RaiseCommError("Port already assigned (open)", -1);
}

void TCustomComm::SetReadBufferSize(int size) {
  if (size == readBufferSize_) return;
  CheckClosed();
  readBufferSize_ = size;
}
void TCustomComm::SetWriteBufferSize(int size) {
  if (size == writeBufferSize_) return;
  CheckClosed();
  writeBufferSize_ = size;
}
// The event thread copies the set when it starts, so a change is accepted only while closed.
void TCustomComm::SetEvents(TCommEvents events) {
  if (events == events_) return;
  CheckClosed();
  events_ = events;
}

// Like the setters below, stores first and applies second: if the device refuses the setting, the
// error leaves the new value stored.
void TCustomComm::SetBaudRate(TBaudRate rate) {
  baudRate_ = rate;
  UpdateDCB();
}
void TCustomComm::SetParity(TParity parity) {
  parity_ = parity;
  UpdateDCB();
}
void TCustomComm::SetStopbits(TStopBits stopBits) {
  stopBits_ = stopBits;
  UpdateDCB();
}
void TCustomComm::SetDatabits(TDataBits dataBits) {
  dataBits_ = dataBits;
  UpdateDCB();
}
void TCustomComm::SetOptions(TCommOptions options) {
  options_ = options;
  UpdateDCB();
}
void TCustomComm::SetFlowControl(TFlowControl flow) {
  flowControl_ = flow;
  UpdateDCB();
}

void TCustomComm::UpdateDCB() {
  std::lock_guard lock(lock_);
  if (!device_) return;
  TSerialLineConfig c;
  c.BaudRate = static_cast<std::uint32_t>(::BaudRateValue(baudRate_));
  // The enumeration starts at four bits, so _8 with value 4 gives 8.
  c.DataBits = 4 + std::clamp(static_cast<int>(dataBits_), 0, 4);
  c.Parity = std::clamp(static_cast<int>(parity_), 0, 4);
  c.StopBits = std::clamp(static_cast<int>(stopBits_), 0, 2);
  c.XonChar = EventChars.XonChar;
  c.XoffChar = EventChars.XoffChar;
  // A quarter of the buffer size for both limits: 4096 gives 1024.
  c.XonLim = c.XoffLim = static_cast<std::uint16_t>(readBufferSize_ / 4);
  // BisteGDM wins when both flags are set; with neither, the lines stay as they are.
  c.Lines = BisteGDM ? TSerialLineConfig::RtsOnDtrOff
            : Multimeter ? TSerialLineConfig::DtrOnRtsOff
                         : TSerialLineConfig::KeepLines;
  // Recorded before the device is asked, so Dcb() also shows a configuration that was refused.
  dcb_ = c;
  if (const int e = device_->Configure(c)) RaiseCommError("Error updating DataControlBlock", e);
}

void TCustomComm::Escape(TSerialLine line, bool on) {
  std::lock_guard lock(lock_);
  // The callers skip a closed port quietly; this is reached when it closes between their test and
  // the lock.
  if (!device_) RaiseCommError("Port not open, unable to complete operation", -1);
  if (const int e = device_->SetLine(line, on)) RaiseCommError("EscapeCommFunction failure", e);
}

void TCustomComm::SetDTR(bool on) {
  if (Connected()) Escape(TSerialLine::Dtr, on);
}
void TCustomComm::SetRTS(bool on) {
  if (Connected()) Escape(TSerialLine::Rts, on);
}
void TCustomComm::SetBreak(bool on) {
  if (!Connected()) return;
  Escape(TSerialLine::Break, on);
  // Escape has released the lock, so the port may have closed meanwhile and is tested again.
  std::lock_guard lock(lock_);
  if (!device_) return;
  device_->Purge(true, true);
  if (thread_) thread_->Shared().Consumed = INT_MAX;
}

bool TCustomComm::ModemStatus(std::uint32_t& status) {
  std::lock_guard lock(lock_);
  return device_ && device_->ModemStatus(status);
}

// Errors and the input count are read once, before any handler runs, so OnRxChar gets the count
// from the start of the dispatch even if an earlier handler read some bytes.
void TCustomComm::DoCommEvent(std::uint32_t mask) {
  int inCount = 0;
  const int errors = ReadErrors(inCount);
  // Once the object is destroyed its alive_ is gone and this weak pointer expires, which can be
  // tested without touching the object.
  const std::weak_ptr<const bool> alive = alive_;
  // A handler may destroy this object: each runs from a copy, and nothing of
  // the object is touched once it is gone.
  const auto call = [&](std::uint32_t bit, const std::function<void(TCustomComm&)>& handler) {
    if (!(mask & bit) || !handler) return true;
    const auto fn = handler;
    fn(*this);
    return !alive.expired();
  };
  if (!call(ev::Break, OnBreak) || !call(ev::Cts, OnCts) || !call(ev::Dsr, OnDsr)) return;
  if ((mask & ev::Err) && OnErr) {
    const auto fn = OnErr;
    fn(*this, errors);
    if (alive.expired()) return;
  }
  if (!call(ev::Ring, OnRing) || !call(ev::Rlsd, OnRlsd)) return;
  if ((mask & ev::RxChar) && OnRxChar && inCount > 0) {
    const auto fn = OnRxChar;
    fn(*this, inCount);
    if (alive.expired()) return;
  }
  if (!call(ev::RxFlag, OnReceive) || !call(ev::RxFlag, OnRxFlag)) return;
  call(ev::TxEmpty, OnTxEmpty);
}

bool TCustomComm::HasEventThread() const {
  std::lock_guard lock(lock_);
  return thread_ != nullptr;
}

bool TCustomComm::DispatchPending() const {
  std::lock_guard lock(lock_);
  if (!thread_) return false;
  // Takes the port's lock before the shared one, as Close does through Stop; the reverse order
  // could deadlock.
  std::lock_guard shared(thread_->Shared().Mutex);
  return thread_->Shared().Pending;
}

bool ReadModemLine(TCustomComm& comm, int line) {
  static constexpr std::uint32_t kBits[4] = {serial::kCts, serial::kDsr, serial::kRing, serial::kDcd};
  if (line < 1 || line > 4) return false;
  std::uint32_t status = 0;
  return comm.ModemStatus(status) && (status & kBits[line - 1]);
}
