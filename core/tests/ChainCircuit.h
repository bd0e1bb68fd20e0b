// A generated circuit for benchmarks and the allocation test: chains of
// increment components, each output wired to the next input.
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
