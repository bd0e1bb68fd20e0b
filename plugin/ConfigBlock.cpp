/*
 * Fills in the default settings and works out the component's pin names from the block. The cycle
 * code in Plugin.cpp walks its value arrays by the same mask, pair and range fields, so the order
 * of names here must stay the order of values there.
 */
#include "plugin/ConfigBlock.h"

#include <algorithm>

namespace quilomid {

void Block::Reset() {
  std::memset(b_, 0, 203);
  SetU32(0, kMagic);
  b_[4] = 1;
}

std::vector<std::string> Block::InputNames() const {
  std::vector<std::string> names;
  if (CounterEnabled()) names.push_back("CNT-RST");
  // A set mask bit drives the line from the host, which makes it an input pin; OutputNames takes
  // the clear bits.
  for (int n = 0; n < kIoLines; ++n)
    if (IoMask() & (1u << n)) names.push_back("IO-" + std::to_string(n));
  names.push_back("AO-0");
  names.push_back("AO-1");
  // With External chosen, pair 1 gives "RN/A-2/3" when combined, else "RN/A-2" or "RN/A-3".
  for (int k = 0; k < kPairs; ++k) {
    const std::string first = std::to_string(2 * k), second = std::to_string(2 * k + 1);
    if (Combined(k)) {
      if (PairRange(k) == kExternalRange) names.push_back("RN/A-" + first + "/" + second);
    } else {
      if (InputRange(2 * k) == kExternalRange) names.push_back("RN/A-" + first);
      if (InputRange(2 * k + 1) == kExternalRange) names.push_back("RN/A-" + second);
    }
  }
  return names;
}

std::vector<std::string> Block::OutputNames() const {
  std::vector<std::string> names{"ERROR"};
  if (CounterEnabled()) names.push_back("CNT");
  names.push_back("TRG");
  for (int n = 0; n < kIoLines; ++n)
    if (!(IoMask() & (1u << n))) names.push_back("IO-" + std::to_string(n));
  for (int k = 0; k < kPairs; ++k) {
    const std::string first = std::to_string(2 * k), second = std::to_string(2 * k + 1);
    if (Combined(k)) {
      names.push_back("AI-" + first + "/" + second);
    } else {
      names.push_back("AI-" + first);
      names.push_back("AI-" + second);
    }
  }
  return names;
}

}  // namespace quilomid
