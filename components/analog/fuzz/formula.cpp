// Feeds random formula texts and input values to the formula evaluator, as the formula
// component does every cycle. The first bytes choose up to four input values (raw doubles,
// NaN and infinities included); the rest is the formula. Every text must come to an end with
// a number text or "#", and evaluating it again with the same evaluator gives the same result.
#include <cstdint>
#include <cstring>
#include <string>

#include "components/analog/Formula.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int count = 1 + data[0] % 4;
  ++data;
  --size;
  Extended inputs[4] = {0, 0, 0, 0};
  for (int i = 0; i < count && size >= sizeof(double); ++i) {
    double v;
    std::memcpy(&v, data, sizeof v);
    inputs[i] = v;
    data += sizeof v;
    size -= sizeof v;
  }
  const std::string formula(reinterpret_cast<const char*>(data), size);
  static TFormulaEvaluator evaluator;
  std::string text;
  const auto cycle = [&]() -> std::string {
    evaluator.SubstituteInputs(formula, inputs, count, text);
    NormalizeFormulaSigns(text);
    return evaluator.Evaluate(text);
  };
  const std::string first = cycle();
  if (first != "#" && first.size() != kFormulaNumberLength) __builtin_trap();
  if (cycle() != first) __builtin_trap();
  return 0;
}
