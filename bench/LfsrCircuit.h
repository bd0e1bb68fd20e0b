// The benchmark circuit: banks of 16-bit linear feedback shift registers built
// from master-slave D flip-flops and one 4-input EXOR with its output inverted,
// clocked by a self-oscillating inverter divided by a JK flip-flop. Every part
// is created through the class registry, bank by bank or in a shuffled order.
// One register step takes four cycles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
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

  // `shuffleSeed` 0 creates the components bank by bank (a tidy sheet); another
  // value creates the same components at the same places in an order shuffled
  // by it, as a user drawing the circuit piece by piece would: the sheet's
  // order, and so the cycle's, mixes the kinds of component.
  TLfsrCircuit(int banks, const TClassRegistry& registry, std::uint32_t shuffleSeed = 0) {
    struct TPlace {
      const char* Class;
      int X, Y, Inputs;
      TIOBauteil* Made = nullptr;
    };
    std::vector<TPlace> plan;
    auto plan_at = [&](const char* cls, int x, int y, int inputs = 0) {
      plan.push_back({cls, x, y, inputs});
      return plan.size() - 1;
    };
    const std::size_t inverterAt = plan_at("TBTInverter", 300, 300);
    const std::size_t dividerAt = plan_at("TBTJKFF", 700, 300);
    std::vector<std::array<std::size_t, kBits>> ffsAt(static_cast<std::size_t>(banks));
    std::vector<std::size_t> exorAt(static_cast<std::size_t>(banks));
    for (int b = 0; b < banks; ++b) {
      const int y = 800 + b * kBankPitch;
      for (int i = 0; i < kBits; ++i)
        ffsAt[static_cast<std::size_t>(b)][static_cast<std::size_t>(i)] = plan_at("TBTDFFF", 1200 + i * 300, y);
      exorAt[static_cast<std::size_t>(b)] = plan_at("TBTExor", 1200 + kBits * 300, y, 4);
    }
    std::vector<std::size_t> order(plan.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (shuffleSeed) {
      // A fixed generator of its own, so that every run and machine builds the same sheet.
      std::uint32_t x = shuffleSeed;
      for (std::size_t i = order.size() - 1; i > 0; --i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        std::swap(order[i], order[x % (i + 1)]);
      }
    }
    // Pin counts are set before the component joins the sheet, where a change would rebuild its pins.
    Sheet.BeginUpdate();
    for (std::size_t k : order) {
      TPlace& p = plan[k];
      std::unique_ptr<TIOBauteil> made = CreateComponent(p.Class, registry);
      if (p.Inputs) made->SetInputCount(p.Inputs);
      p.Made = PlaceComponent(Sheet, std::move(made), p.X, p.Y);
      ++Components;
    }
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
    TIOBauteil* inverter = plan[inverterAt].Made;
    wire(*inverter->Outputs[0], *inverter->Inputs[0]);
    TIOBauteil* divider = plan[dividerAt].Made;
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
        TIOBauteil* ff = plan[ffsAt[static_cast<std::size_t>(b)][static_cast<std::size_t>(i)]].Made;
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
      TIOBauteil* exor = plan[exorAt[static_cast<std::size_t>(b)]].Made;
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
