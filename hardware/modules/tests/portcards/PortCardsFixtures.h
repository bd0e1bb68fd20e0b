// What the port-card tests share: a simulated port space installed as both
// port paths, the virtual clock, the program-wide ADA8 control image put back,
// and drivers started at an address.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Translate.h"
#include "hardware/modules/IO_ELVCards.h"
#include "hardware/modules/IO_KolterCards.h"
#include "hardware/modules/IO_PortCards.h"
#include "hardware/modules/Modules.h"
#include "platform/Clock.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/hardware/PortSpace.h"

namespace portcards_test {

class PortCardTest : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    RegisterModuleDrivers(ClassRegistry());
    ADA8ControlImage = 0;
    globals::LanguageIndex = 0;
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  void TearDown() override {
    ADA8ControlImage = 0;
    HwTest::TearDown();
  }

  // A driver of the class at the address, its ports told, started; the log then cleared.
  template <class T>
  std::unique_ptr<T> Started(std::uint16_t base) {
    auto d = std::make_unique<T>();
    d->BaseAddress = base;
    d->UpdatePorts();
    d->SimStart();
    Space.ClearLogs();
    return d;
  }
  // The log of what the call did.
  template <class F>
  std::vector<std::string> Traffic(F&& f) {
    Space.ClearLogs();
    f();
    return Space.Text();
  }

  TVirtualClockScope VirtualClock{100'000};
  TPortSpace Space;
  TPortSpaceScope Installed{Space};
};

inline std::vector<Extended> PinValues(const TIOPort& port) {
  std::vector<Extended> v;
  for (const auto& p : port.Pins) v.push_back(p->GetValue());
  return v;
}

// A driver's record written and read back into a new driver of the class.
template <class T>
std::unique_ptr<T> ReadBack(const TBytes& bytes) {
  auto d = std::make_unique<T>();
  ReadBytes(bytes, [&](TStream& s, TReader& r) { d->readFromStream(s, r); });
  return d;
}

template <class T>
TBytes RecordOf(T& d) {
  return Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); });
}

}  // namespace portcards_test
