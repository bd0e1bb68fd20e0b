// What the tests of the serial I/O module drivers share: the module drivers
// registered, a virtual clock, a driver of a class on COM 3 (a fake device)
// started with what its start sent taken, and the bytes it sends next.
#pragma once

#include <memory>
#include <string_view>

#include "core/Translate.h"
#include "hardware/modules/IO_CommandByte.h"
#include "hardware/modules/IO_ELVSerial.h"
#include "hardware/modules/Modules.h"
#include "platform/Clock.h"
#include "testsupport/hardware/SerialFixtures.h"

namespace {

class SerialIoTest : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    globals::LanguageIndex = 0;
    if (!TranslationTableExists()) BuildTranslationTable();
    RegisterModuleDrivers(ClassRegistry());
  }
  TFakeSerialLine& Line() { return FakeCom(3); }
  // A driver on COM 3, started; what its start sent is left on the line.
  template <class D>
  std::unique_ptr<D> Started() {
    Line();
    auto d = std::make_unique<D>();
    d->SetComPort(3);
    d->SimStart();
    return d;
  }
  TByteVec Out() { return Line().TakeOut(); }
  void Answer(const TByteVec& bytes) { Line().Push(bytes); }
  static void SetPins(TIOPort& port, unsigned bits) {
    for (std::size_t i = 0; i < port.Pins.size(); ++i) port.Pins[i]->SetLogic((bits >> i) & 1);
  }
  static TByteVec Text(std::string_view s) { return TByteVec(s.begin(), s.end()); }
};

}  // namespace
