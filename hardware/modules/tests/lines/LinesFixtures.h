// What the tests of the handshake-line modules share: the virtual clock, a
// simulated port space with a UART at 0x03F8, fake COM devices, and drivers
// started on either side with a device model behind the lines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hardware/modules/tests/ModuleSerialFixture.h"
#include "platform/Clock.h"
#include "testsupport/hardware/LineModels.h"
#include "testsupport/hardware/PortSpace.h"

namespace lines_test {

constexpr std::uint16_t kBase = 0x03F8;

class LinesTest : public ModuleSerialTest {
 protected:
  // A register driver at 0x03F8 with the model behind its UART, started.
  template <class D>
  std::unique_ptr<D> OnRegisters(TLineModel& model) {
    Space.Add<TUart16550Model>(kBase, model);
    auto d = std::make_unique<D>();
    d->SimStart();
    Space.ClearLogs();
    model.Changes.clear();
    return d;
  }
  // A twin on COM 3 (a fake device) with the model behind its lines, started.
  template <class D>
  std::unique_ptr<D> OnCom(TLineModel& model) {
    AttachLineModel(Line(), model);
    auto d = std::make_unique<D>();
    d->SetComPort(3);
    d->SimStart();
    Line().ClearLog();
    model.Changes.clear();
    return d;
  }
  // The escape codes of the line calls made on COM 3 since the last look.
  std::vector<int> Escapes() {
    std::vector<int> codes;
    for (const auto& c : Line().Calls())
      if (c.What == "Escape") codes.push_back(c.Value);
    Line().ClearLog();
    return codes;
  }
  void Step(TIOInterface& d, std::int64_t msBefore = 0) {
    if (msBefore) VirtualClock->Advance(msBefore * 1'000'000);
    d.MachEsJetzt();
  }

  TVirtualClockScope VirtualClock{1'000'000};
  TPortSpace Space;
  TPortSpaceScope Installed{Space};
};

inline Extended PinValue(TIOInterface& d, std::size_t i) { return d.Ports[0]->Pins[i]->GetValue(); }
inline int PinRaw(TIOInterface& d, std::size_t i) { return d.Ports[0]->Pins[i]->GetRaw(); }
inline void PresetPins(TIOInterface& d, Extended v) {
  for (auto& p : d.Ports[0]->Pins) p->Value = v;
}

}  // namespace lines_test
