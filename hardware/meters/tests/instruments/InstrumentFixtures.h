// What the serial instrument tests share: the serial fixtures with the meter
// drivers registered and the weather receivers' records emptied around every
// test, a virtual clock of 1 ms per cycle, drivers started on fake COM ports,
// and the bytes a driver wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Translate.h"
#include "hardware/meters/IO_BenchSupplies.h"
#include "hardware/meters/IO_HygrosensSerial.h"
#include "hardware/meters/IO_Instruments.h"
#include "hardware/meters/Meters.h"
#include "platform/Clock.h"
#include "testsupport/hardware/SerialFixtures.h"
#include "testsupport/platform/ManualTimers.h"

// A registered class made by name, as the type asked for (nullptr when it is none).
template <class T>
std::unique_ptr<T> CreateObjectAs(std::string_view cls) {
  std::unique_ptr<TObject> o = ClassRegistry().CreateObject(cls);
  auto* t = dynamic_cast<T*>(o.get());
  if (!t) return nullptr;
  o.release();
  return std::unique_ptr<T>(t);
}

inline std::vector<std::uint8_t> InstrumentBytes(std::string_view s) { return {s.begin(), s.end()}; }

class InstrumentTest : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    globals::LanguageIndex = 0;
    if (!TranslationTableExists()) BuildTranslationTable();
    RegisterMeterDrivers(ClassRegistry());
    ResetWeatherRecordStates();
  }
  void TearDown() override {
    ResetWeatherRecordStates();
    SerialTest::TearDown();
  }
  // A driver of the class on fake COM com, started; what it sent at start is in Sent(com).
  template <class D>
  std::unique_ptr<D> Started(int com = 3) {
    FakeCom(com);
    auto d = std::make_unique<D>();
    d->SetComPort(com);
    d->SimStart();
    return d;
  }
  // One cycle: the driver's step, then the clock moves on.
  void Cycle(TIOInterface& d, int n = 1) {
    for (int i = 0; i < n; ++i) {
      d.MachEsJetzt();
      Clock->AdvanceCycle();
    }
  }
  static void Push(std::string_view bytes, int com = 3) { FakeCom(com).Push(InstrumentBytes(bytes)); }
  static std::string Sent(int com = 3) {
    const std::vector<std::uint8_t> out = FakeCom(com).TakeOut();
    return std::string(out.begin(), out.end());
  }
  static double Pin(TIOInterface& d, int port, int pin) {
    return static_cast<double>(
        d.Ports[static_cast<std::size_t>(port)]->Pins[static_cast<std::size_t>(pin)]->GetValue());
  }
  static void SetPin(TIOInterface& d, int port, int pin, Extended v) {
    d.Ports[static_cast<std::size_t>(port)]->Pins[static_cast<std::size_t>(pin)]->SetValue(v);
  }
  std::uint32_t Tick() const { return GetTickCount(); }

  TVirtualClockScope Clock{1'000'000};
  TManualTimers Timers;
};
