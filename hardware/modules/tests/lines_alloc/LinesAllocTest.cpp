// The handshake-line drivers' cycles allocate nothing and wait no longer than
// their own Delays: operator new is counted while each driver runs 1,000
// cycles after ten warm-up cycles against lines that answer (CTS and DSR
// toggling on every look), and against silent lines (CTS and DSR never set,
// nothing read) the virtual time waited in 1,000 cycles stays within the
// waits the drivers' sequences prescribe.
#include "testsupport/platform/CountingNew.h"

#include <atomic>
#include <thread>

#include "LinesFixtures.h"
#include "testsupport/core/ComponentFixtures.h"
#include "testsupport/platform/QuietSerialDevice.h"

namespace lines_test {
namespace {

// Lines that answer: every modem-status look of the main thread gives the
// other level. The port's event thread sees steady lines, so it posts nothing
// (what is counted is the main thread's cycle).
class TTogglingDevice : public TQuietSerialDevice {
 public:
  explicit TTogglingDevice(bool silent) : silent_(silent), main_(std::this_thread::get_id()) {}
  int ReadSome(std::uint8_t*, int) override { return 0; }
  int WriteSome(const std::uint8_t*, int count) override { return count; }
  int InQueue() override { return 0; }
  void Purge(bool, bool) override {}
  int SetLine(TSerialLine, bool) override {
    ++Lines;
    return 0;
  }
  bool ModemStatus(std::uint32_t& status) override {
    if (std::this_thread::get_id() != main_) {
      status = 0;
      return true;
    }
    status = silent_ ? 0 : (flip_ = !flip_) ? 0x30 : 0;
    return true;
  }
  std::atomic<long> Lines{0};

 private:
  bool silent_;
  std::thread::id main_;
  bool flip_ = false;
};

class TTogglingBackend : public ISerialBackend {
 public:
  explicit TTogglingBackend(bool silent) : silent_(silent) {}
  std::unique_ptr<ISerialDevice> Open(const std::string&, int& error) override {
    error = 0;
    auto d = std::make_unique<TTogglingDevice>(silent_);
    Last = d.get();
    return d;
  }
  TTogglingDevice* Last = nullptr;

 private:
  bool silent_;
};

// A UART whose status register toggles (or stays 0 when silent).
class TTogglingUart : public TPortDevice {
 public:
  TTogglingUart(std::uint16_t base, bool silent) : TPortDevice(base, 8), silent_(silent) {}
  std::uint8_t In(unsigned offset) override {
    ++Reads;
    if (offset != 6 || silent_) return 0;
    return (flip_ = !flip_) ? 0x30 : 0;
  }
  void Out(unsigned, std::uint8_t) override { ++Writes; }
  long Reads = 0, Writes = 0;

 private:
  bool silent_;
  bool flip_ = false;
};

struct TDriverRow {
  const char* Class;
  bool Registers;
  // Milliseconds a silent step may wait at most (the Delays of its sequence,
  // each ending within one spin of the clock past its time).
  double SilentWaitPerStep;
};

// Silent lines: SERAI 6-10 waits for DSR, the twins of SERAI 1-8 and 8-12, the
// ADS12, the V-Modul boards and the mini modules clock through their Delays.
const TDriverRow kDrivers[] = {
    {"TSerai18", true, 0},
    {"TSerai610", true, 0},
    {"TSerai812", true, 0},
    {"T8KanalInterface", true, 0},
    {"TADS12", true, 8 * (2.1 + 32 * 0.101)},
    {"TSerai18_API", false, 8 * 2.1 + 5.1},
    {"TSerai610_API", false, 0},
    {"TSerai812_API", false, 24 * 0.11 + 0.11 + 32 * 0.11 + 1.1},
    {"T8KanalInterface_API", false, 0},
    {"TADS12_API", false, 8 * (2.1 + 32 * 0.101)},
    {"TLTC2400", false, 0},
    {"TVModul", false, 1.1 + 16 * (3.1 + 0)},
    {"TVModulUSB", false, 7.1 + 1.1},
    {"TxcomUSB", false, 7.1 + 1.1},
    {"TVModulAD", false, 2.1 + 8 * 2.2 + 1.1},
    {"TVModulADUSB", false, 1.1 + 16 * 2.1},
    {"TMini_AD", false, 1.1 + 16 * 2.1},
    {"TMini_Counter", false, 4 * (2.2 + 16 * 7.2)},
    {"TMini_DAC", false, 2.2 + 16 * 7.2},
    {"TMini_IO", false, 2.2 + 2 * 7.2},
    {"TMini_Proto", false, 16 * 6.1},
    {"TOpto4Out", false, 2.2 + 4 * 7.2},
    {"TOpto4In", false, 4 * 6.1},
};

class LinesAlloc : public LinesTest {
 protected:
  std::unique_ptr<TIOInterface> Make(const TDriverRow& row) {
    auto d =
        std::unique_ptr<TIOInterface>(static_cast<TIOInterface*>(ClassRegistry().CreateObject(row.Class).release()));
    if (auto* serial = dynamic_cast<TSerialInterface*>(d.get())) serial->SetComPort(3);
    else if (!row.Registers) d->BaseAddress = 3;
    d->UpdatePorts();
    // The waits spin the virtual clock without a window-message pass: no
    // window exists here, and the spins stay cheap.
    for (auto& p : d->Ports) p->NoMessagePump = true;
    return d;
  }
  // Each driver of the table started behind COM 3 and a UART at the base
  // address whose lines toggle (or stay silent), handed to check, and all put
  // back after it.
  template <class Check>
  void ForEachDriver(bool silent, Check check) {
    for (const TDriverRow& row : kDrivers) {
      SCOPED_TRACE(row.Class);
      TVirtualClockScope clock(1'000'000);
      TTogglingBackend backend(silent);
      ISerialBackend* previous = SetSerialBackend(&backend);
      MapCom(3, silent ? "silent" : "toggling");
      Space.Reset();
      Space.Recording = false;
      TTogglingUart& uart = Space.Add<TTogglingUart>(kBase, silent);
      auto d = Make(row);
      d->SimStart();
      check(row, *d, clock, backend, uart);
      d->SimStop();
      d.reset();
      ClearComPortTable();
      SetSerialBackend(previous);
      Space.Recording = true;
    }
  }

 private:
  TFastModeScope fast_;
};

TEST_F(LinesAlloc, ThousandAnsweredCyclesAllocateNothing) {
  ForEachDriver(false, [](const TDriverRow& row, TIOInterface& d, TVirtualClockScope& clock, TTogglingBackend& backend,
                          TTogglingUart& uart) {
    const auto cycle = [&](int i) {
      // Outputs that change now and then, so the output ports send too.
      if (d.NumOutputs > 0) d.SetPinValue(0, (i / 7) % 2 ? 5.0L : 0.0L);
      d.MachEsJetzt();
      clock->AdvanceCycle();
    };
    for (int i = 0; i < 10; ++i) cycle(i);
    const long lines = backend.Last ? backend.Last->Lines.load() : 0;
    const long writes = uart.Writes;
    const long before = gNews.load();
    for (int i = 10; i < 1010; ++i) cycle(i);
    EXPECT_EQ(gNews.load() - before, 0);
    if (row.Registers) EXPECT_GT(uart.Writes - writes, 100);
    else EXPECT_GT(backend.Last->Lines - lines, 10);
  });
}

TEST_F(LinesAlloc, SilentLinesWaitOnlyWhatTheSequencesPrescribe) {
  ForEachDriver(
      true, [](const TDriverRow& row, TIOInterface& d, TVirtualClockScope& clock, TTogglingBackend&, TTogglingUart&) {
        const std::uint64_t sleptAtStart = clock->SleptMs();
        const std::int64_t start = clock->ElapsedNs();
        for (int i = 0; i < 1000; ++i) {
          d.MachEsJetzt();
          clock->AdvanceCycle();
        }
        const double waitedMs = static_cast<double>(clock->ElapsedNs() - start) / 1e6 - 1000.0;
        EXPECT_LE(waitedMs, 1000 * row.SilentWaitPerStep + 1e-6);
        EXPECT_EQ(clock->SleptMs(), sleptAtStart);
      });
}

}  // namespace
}  // namespace lines_test
