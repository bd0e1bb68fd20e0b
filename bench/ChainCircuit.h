// Generated circuits for the benchmarks and the engine's allocation test:
// chains of increment components, each output wired to the next input, and a
// star of wires that all meet at one point. Built with the circuit builder.
#pragma once

#include <string>

#include "core/Bauteil.h"
#include "core/CircuitBuilder.h"
#include "core/Platine.h"

// A chain element: output := input + 1.
class TChainLink : public TGrundBT {
 public:
  void Init() override {
    TGrundBT::Init();
    SetInputCount(1);
    SetOutputCount(1);
    Prefix = "INC";
  }
  std::string GetTypeName() const override { return "Increment"; }
  void Calculate() override { SetOutputValue(0, GetInputValue(0) + 1); }
};

// The hub of the star: writes 0 every cycle.
class TChainSource : public TGrundBT {
 public:
  void Init() override {
    TGrundBT::Init();
    SetOutputCount(1);
    Prefix = "SRC";
  }
  std::string GetTypeName() const override { return "Source"; }
  void Calculate() override { SetOutputValue(0, 0); }
};

inline void BuildChains(TPlatine& sheet, int components, int chainLength = 10) {
  sheet.BeginUpdate();
  for (int i = 0; i < components; ++i) {
    const int row = i / chainLength, col = i % chainLength;
    auto* link = PlaceComponent(sheet, MakeObject<TChainLink>(), 300 + col * 300, 300 + row * 200);
    if (col > 0) {
      // Previous output (X - 160) to this input (X - 40), on one line.
      const TPoint in = PinEnd(*link->Inputs[0]);
      LaySegments(sheet, {in.X - 120, in.Y}, in);
    }
  }
  sheet.EndUpdate();
  sheet.SetAllSelected(false);
}

// One source whose output is the hub of `fanout` wires, each running down to
// a corner and across to the input of a chain link: every wire end of the net
// but the corners meets at the source's pin end.
inline void BuildStar(TPlatine& sheet, int fanout) {
  sheet.BeginUpdate();
  auto* source = PlaceComponent(sheet, MakeObject<TChainSource>(), 0, 0);
  const TPoint hub = PinEnd(*source->Outputs[0]);
  for (int i = 0; i < fanout; ++i) {
    auto* link = PlaceComponent(sheet, MakeObject<TChainLink>(), hub.X + 400, 300 + i * 200);
    const TPoint in = PinEnd(*link->Inputs[0]);
    const TPoint corner(hub.X, in.Y);
    LaySegments(sheet, hub, corner);
    LaySegments(sheet, corner, in);
  }
  sheet.EndUpdate();
  sheet.SetAllSelected(false);
}
