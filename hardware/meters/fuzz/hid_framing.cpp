// Feeds arbitrary input reports to the HID devices' decoding: the first byte
// picks a multimeter row, the rest is cut into reports (each led by its
// length byte) that a device hands out one per read; every row polls them,
// then the same reports go through the USB-BAT's input handler and every Oak
// kind's conversions. Nothing may crash, read out of bounds or let a buffer
// grow without bound.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "hardware/boards/IO_ELV_BAT.h"
#include "hardware/boards/IO_Toradex_Oak_Sensors.h"
#include "hardware/meters/IO_HidDmm.h"
#include "testsupport/platform/ManualTimers.h"

namespace {

using TReport = std::vector<std::uint8_t>;

class TScriptedHid : public IHidDevice {
 public:
  explicit TScriptedHid(std::deque<TReport> reports) : reports_(std::move(reports)) {}
  int Read(std::uint8_t* buffer, int size, int) override {
    if (reports_.empty()) return 0;
    const TReport r = std::move(reports_.front());
    reports_.pop_front();
    const int n = std::min(size, static_cast<int>(r.size()));
    std::copy_n(r.begin(), n, buffer);
    return n;
  }
  int Write(const std::uint8_t*, int size) override { return size; }
  int GetFeature(std::uint8_t*, int) override { return -1; }
  int SetFeature(const std::uint8_t*, int size) override { return size; }
  bool Empty() const { return reports_.empty(); }

 private:
  std::deque<TReport> reports_;
};

std::deque<TReport> Reports(const std::uint8_t* data, std::size_t size) {
  std::deque<TReport> out;
  std::size_t at = 0;
  while (at < size) {
    const std::size_t n = std::min<std::size_t>(data[at] % 40, size - at - 1);
    out.emplace_back(data + at + 1, data + at + 1 + n);
    at += 1 + n;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static TManualTimers timers;
  const std::deque<TReport> reports = Reports(data + 1, size - 1);

  const THidMeterRow* row = HidMeterRow(data[0] % 10);
  if (!row) __builtin_trap();
  THIDFrameMeter meter(*row);
  TScriptedHid device(reports);
  meter.SetHandle(&device);
  meter.InitBridge();
  for (int poll = 0; poll < 4000 && !device.Empty(); ++poll) {
    meter.Poll();
    if (meter.ReportBuffer().size() > THIDFrameMeter::kReadSize + 9) __builtin_trap();
    if (meter.Frame.size() > THIDFrameMeter::kMaxFrame + 20) __builtin_trap();
    if (meter.Countdown() < 0 || meter.Countdown() > 30) __builtin_trap();
  }

  TBatHandOver handOver;
  for (const TReport& r : reports) BatInputReport(r.data(), static_cast<int>(r.size()), handOver);

  for (const TOakKind& kind : OakKinds()) {
    if (kind.Port == TOakPortKind::None || kind.Port == TOakPortKind::Dio) continue;
    THID_OAK_Port port(kind);
    for (const TReport& r : reports) port.TakeReport(r.data(), static_cast<int>(std::min<std::size_t>(r.size(), 32)));
  }
  return 0;
}
