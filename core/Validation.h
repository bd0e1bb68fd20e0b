// Records read from files are brought back into the ranges the classes work
// with: a damaged or hostile project must never make a component index outside
// a pin list or divide by a stored zero.
#pragma once

#include <algorithm>

class TIOBauteil;

// A class with a fixed number of pins gets it back; the inversion of the pins
// that remain is kept.
void ForceInputCount(TIOBauteil& c, int n);
void ForceOutputCount(TIOBauteil& c, int n);
// A class whose pins are `inputs` inputs and no outputs gets them back, named again.
void ForceInputsOnly(TIOBauteil& c, int inputs);
// A variable count is brought into the range its dialog offers.
void ClampInputCount(TIOBauteil& c, int lo, int hi);
void ClampOutputCount(TIOBauteil& c, int lo, int hi);

template <class T>
T ClampToRange(T value, T lo, T hi) {
  return std::clamp(value, lo, hi);
}
