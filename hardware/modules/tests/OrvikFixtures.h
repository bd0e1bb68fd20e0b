// What the Orvik and SENDRA tests share: a driver on a fake COM 3 stepped on a
// virtual clock of 1 ms per cycle, and byte helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hardware/modules/IO_Orvik.h"
#include "hardware/modules/IO_Sendra.h"
#include "hardware/modules/Modules.h"
#include "platform/Clock.h"
#include "testsupport/hardware/SerialFixtures.h"

class OrvikRigTest : public SerialTest {
 protected:
  TVirtualClockScope clock_{1'000'000};
  void SetUp() override {
    SerialTest::SetUp();
    InstallModuleClasses();
  }
  // The driver on fake COM 3, started; what it wrote while starting is dropped.
  template <class D>
  TFakeSerialLine& Start(D& d) {
    TFakeSerialLine& line = FakeCom(3);
    d.SetComPort(3);
    d.SimStart();
    line.TakeOut();
    return line;
  }
  void Cycle(TIOInterface& d, int n = 1) {
    for (int i = 0; i < n; ++i) {
      Clock().AdvanceCycle();
      d.MachEsJetzt();
    }
  }
  static TPin& PinOf(TIOInterface& d, std::size_t port, std::size_t pin) { return *d.Ports[port]->Pins[pin]; }
  static void Set(TIOInterface& d, std::size_t port, std::size_t pin, Extended v) { PinOf(d, port, pin).SetValue(v); }
  static Extended Get(TIOInterface& d, std::size_t port, std::size_t pin) { return PinOf(d, port, pin).GetValue(); }
};

// Bytes from "00 1F ..." text.
inline std::vector<std::uint8_t> HexBytes(const std::string& text) {
  std::vector<std::uint8_t> out;
  for (std::size_t p = 0; p + 1 < text.size() + 1;) {
    while (p < text.size() && text[p] == ' ') ++p;
    if (p >= text.size()) break;
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}
