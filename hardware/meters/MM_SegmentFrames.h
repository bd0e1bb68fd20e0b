// Meters that send the state of their LCD (segment and annunciator bits) or
// BCD digits with flag bytes; the rows and their decoders. The shared frame
// types are in MM_DigitFrames.h.
#pragma once

#include <cstddef>
#include <string_view>

#include "hardware/meters/MM_DigitFrames.h"

// Bit n (from 1) of a frame whose bits count from the most significant bit of byte 0.
bool MsbBit(std::string_view b, int n);
// Bit n (from 1) of a frame whose bits count from the least significant bit of byte 0.
bool LsbBit(std::string_view b, int n);

// The reading of the 14-byte BCD-nibble meters as their display shows it:
// grouped thousands, three decimals, the user's separators.
std::string NibbleReadingText(double x);
