// What the tests of the serial I/O module drivers share: the module drivers
// registered, a virtual clock, a driver of a class on COM 3 (a fake device)
// started with what its start sent taken, and the bytes it sends next.
#pragma once

#include <memory>
#include <string_view>

#include "hardware/modules/IO_CommandByte.h"
#include "hardware/modules/IO_ELVSerial.h"
#include "hardware/modules/tests/ModuleSerialFixture.h"
#include "platform/Clock.h"

namespace {

class SerialIoTest : public ModuleSerialTest {
 protected:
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

// An answer awaited from a tick at Start for Ms: still awaited at 999 ms and
// at 1000 ms, given up after that; a tick that wraps meanwhile starts the
// interval again. Next: whether the next command goes out.
struct TGiveUpCase {
  std::uint32_t Start;
  std::int64_t Ms;
  bool Next;
};
constexpr TGiveUpCase GiveUpCases[] = {{0, 999, false}, {0, 1000, false}, {0, 1001, true}, {0xFFFFFF00u, 1001, false}};

}  // namespace
