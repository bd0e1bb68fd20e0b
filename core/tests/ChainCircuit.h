// Generated circuits for benchmarks and the allocation test: chains of
// increment components, each output wired to the next input, and a star of
// wires that all meet at one point.
#pragma once

#include "TestComponents.h"

inline void BuildChains(TPlatine& sheet, int components, int chainLength = 10) {
  sheet.BeginUpdate();
  for (int i = 0; i < components; ++i) {
    const int row = i / chainLength, col = i % chainLength;
    auto c = MakeObject<TTestIncrement>();
    c->X = 300 + col * 300;
    c->Y = 300 + row * 200;
    c->LayoutPins();
    auto* inc = sheet.Add(std::move(c));
    if (col > 0) {
      // Previous output (X - 160) to this input (X - 40), on one line.
      const TBauteilPin& in = *inc->Inputs[0];
      sheet.AddSegment({in.X - 120, in.Y}, {in.X, in.Y});
    }
  }
  sheet.EndUpdate();
  sheet.SetAllSelected(false);
}

// One source whose output is the hub of `fanout` wires, each running down to
// a corner and across to the input of an increment component: every wire end
// of the net but the corners meets at the source's pin end.
inline void BuildStar(TPlatine& sheet, int fanout) {
  sheet.BeginUpdate();
  auto src = MakeObject<TTestSource>();
  src->LayoutPins();
  auto* source = sheet.Add(std::move(src));
  const TPoint hub(source->Outputs[0]->X, source->Outputs[0]->Y);
  for (int i = 0; i < fanout; ++i) {
    auto c = MakeObject<TTestIncrement>();
    c->X = hub.X + 400;
    c->Y = 300 + i * 200;
    c->LayoutPins();
    auto* inc = sheet.Add(std::move(c));
    const TPoint in(inc->Inputs[0]->X, inc->Inputs[0]->Y);
    const TPoint corner(hub.X, in.Y);
    sheet.AddSegment(hub, corner);
    sheet.AddSegment(corner, in);
  }
  sheet.EndUpdate();
  sheet.SetAllSelected(false);
}
