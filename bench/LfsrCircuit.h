// The benchmark circuit: banks of 16-bit linear feedback shift registers built
// from master-slave D flip-flops and one 4-input EXOR with its output inverted,
// clocked by a self-oscillating inverter divided by a JK flip-flop. Every part
// is created through the class registry. One register step takes four cycles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/CircuitBuilder.h"
#include "core/Platine.h"
#include "platform/ClassRegistry.h"

struct TLfsrCircuit {
  static constexpr int kBits = 16;
  static constexpr int kCyclesPerStep = 4;
  // Flip-flops whose Q feed the EXOR (1-based, FF1 is fed by the EXOR).
  static constexpr int kTaps[] = {16, 15, 13, 4};
  // Banks lie this far apart; below each one run the lanes of its taps and feedback.
  static constexpr int kBankPitch = 320;

  TPlatine Sheet;
  std::vector<std::array<TIOBauteil*, kBits>> Banks;
  int Components = 0;

  TLfsrCircuit(int banks, const TClassRegistry& registry) {
    // Pin counts are set before the component joins the sheet, where a change would rebuild its pins.
    auto place = [&](const char* cls, int x, int y, int inputs = 0) {
      std::unique_ptr<TIOBauteil> made = CreateComponent(cls, registry);
      if (inputs) made->SetInputCount(inputs);
      TIOBauteil* c = PlaceComponent(Sheet, std::move(made), x, y);
      ++Components;
      return c;
    };
    // Wires are laid after every component is in place. Neighbours are wired
    // orthogonally through the corner (a.X, b.Y); the taps and the feedback run
    // in lanes of their own below each bank. No wire passes a pin end or runs
    // along a wire of another net, so the circuit stays what it is when the
    // program puts the wires in their normal form (as it does on opening).
    std::vector<std::pair<TPoint, TPoint>> wires, straight;
    auto wire = [&](const TBauteilPin& a, const TBauteilPin& b) { wires.emplace_back(PinEnd(a), PinEnd(b)); };
    auto path = [&](std::initializer_list<TPoint> points) {
      for (auto p = points.begin(); p + 1 != points.end(); ++p) straight.emplace_back(p[0], p[1]);
    };
    Sheet.BeginUpdate();
    TIOBauteil* inverter = place("TBTInverter", 300, 300);
    wire(*inverter->Outputs[0], *inverter->Inputs[0]);
    TIOBauteil* divider = place("TBTJKFF", 700, 300);
    wire(*inverter->Outputs[0], *divider->Inputs[2]);
    // The clock runs down a bus from the divider's Q and along each bank from pin to
    // pin, so no point of the net gathers more than a few wire ends.
    const TBauteilPin& clock = *divider->Outputs[1];
    TPoint bus(clock.X + 120, clock.Y);  // clear of the divider's /Q below
    straight.emplace_back(TPoint(clock.X, clock.Y), bus);
    for (int b = 0; b < banks; ++b) {
      std::array<TIOBauteil*, kBits> ffs{};
      const int y = 800 + b * kBankPitch;
      TPoint along = bus;
      for (int i = 0; i < kBits; ++i) {
        TIOBauteil* ff = place("TBTDFFF", 1200 + i * 300, y);
        ff->Inputs[2]->Inverted = true;
        const TPoint pin(ff->Inputs[2]->X, ff->Inputs[2]->Y);
        if (i == 0) {
          along = {bus.X, pin.Y};
          straight.emplace_back(bus, along);
          bus = along;
        }
        straight.emplace_back(along, pin);
        along = pin;
        if (i > 0) wire(*ffs[static_cast<std::size_t>(i - 1)]->Outputs[1], *ff->Inputs[1]);
        ffs[static_cast<std::size_t>(i)] = ff;
      }
      TIOBauteil* exor = place("TBTExor", 1200 + kBits * 300, y, 4);
      exor->Outputs[0]->Inverted = true;
      // Tap t leaves its Q to the right, drops to lane t below the bank, and
      // rises to its EXOR input in a column of its own.
      for (int t = 0; t < 4; ++t) {
        const TBauteilPin& q = *ffs[static_cast<std::size_t>(kTaps[t] - 1)]->Outputs[1];
        const TBauteilPin& in = *exor->Inputs[static_cast<std::size_t>(t)];
        const int down = q.X + 20 * (t + 1), lane = y + 220 + 20 * t, up = in.X - 20 * (t + 1);
        path({{q.X, q.Y}, {down, q.Y}, {down, lane}, {up, lane}, {up, in.Y}, {in.X, in.Y}});
      }
      // The feedback goes round the bank in the lowest lane to the first D input.
      const TBauteilPin& out = *exor->Outputs[0];
      const TBauteilPin& d = *ffs[0]->Inputs[1];
      const int lane = y + 300;
      path({{out.X, out.Y}, {out.X + 20, out.Y}, {out.X + 20, lane}, {d.X - 40, lane}, {d.X - 40, d.Y}, {d.X, d.Y}});
      Banks.push_back(ffs);
    }
    Sheet.EndUpdate();
    for (const auto& [a, b] : straight) Sheet.AddSegment(a, b);
    for (const auto& [a, b] : wires) LaySegments(Sheet, a, b);
    Sheet.SetAllSelected(false);
  }

  // Bit i is the level of FF(i+1).
  std::uint16_t BankState(std::size_t bank) const {
    std::uint16_t v = 0;
    for (int i = 0; i < kBits; ++i)
      if (Banks[bank][static_cast<std::size_t>(i)]->Outputs[1]->Value >= 2.5L) v |= static_cast<std::uint16_t>(1u << i);
    return v;
  }

  // The index of the first bank that differs from `expected`, or -1.
  int FirstBankOtherThan(std::uint16_t expected) const {
    for (std::size_t b = 0; b < Banks.size(); ++b)
      if (BankState(b) != expected) return static_cast<int>(b);
    return -1;
  }
};

// The register as the Verilog model states it: q <= {q[14:0], ~(q[15] ^ q[14] ^ q[12] ^ q[3])}, from 0.
inline std::uint16_t LfsrModel(std::uint64_t steps) {
  std::uint16_t q = 0;
  for (std::uint64_t n = 0; n < steps; ++n) {
    const unsigned fb = ~((q >> 15) ^ (q >> 14) ^ (q >> 12) ^ (q >> 3)) & 1u;
    q = static_cast<std::uint16_t>((q << 1) | fb);
  }
  return q;
}
