/*
 * Brings a component's pin counts to a fixed number or into a range. The inversion flags are saved
 * before the count is set and put back afterwards, by pin index.
 */
#include "core/Validation.h"

#include <vector>

#include "core/Bauteil.h"

namespace {

std::vector<bool> InversionOf(const TIOBauteil::PinList& pins) {
  std::vector<bool> flags;
  flags.reserve(pins.size());
  for (const auto& p : pins) flags.push_back(p->Inverted);
  return flags;
}

void Restore(TIOBauteil::PinList& pins, const std::vector<bool>& flags) {
  // The shorter list ends the loop: from 4 pins to 2, two flags return; from 2 to 4, the new pins
  // keep what SetInputCount or SetOutputCount gave them.
  for (std::size_t i = 0; i < pins.size() && i < flags.size(); ++i) pins[i]->Inverted = flags[i];
}

}  // namespace

void ForceInputCount(TIOBauteil& c, int n) {
  if (c.InputCount == n) return;
  const std::vector<bool> flags = InversionOf(c.Inputs);
  c.SetInputCount(n);
  Restore(c.Inputs, flags);
}

void ForceOutputCount(TIOBauteil& c, int n) {
  if (c.OutputCount == n) return;
  const std::vector<bool> flags = InversionOf(c.Outputs);
  c.SetOutputCount(n);
  Restore(c.Outputs, flags);
}

void ForceInputsOnly(TIOBauteil& c, int inputs) {
  ForceInputCount(c, inputs);
  ForceOutputCount(c, 0);
  c.NameInputs();
}

// std::clamp requires lo <= hi.
void ClampInputCount(TIOBauteil& c, int lo, int hi) { ForceInputCount(c, std::clamp(c.InputCount, lo, hi)); }

void ClampOutputCount(TIOBauteil& c, int lo, int hi) { ForceOutputCount(c, std::clamp(c.OutputCount, lo, hi)); }
