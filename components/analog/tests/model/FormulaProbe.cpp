// Reads lines "v0 v1 ...;formula" (input values as shortest double texts) and prints for each
// the evaluator's result text as the formula component computes it: inputs substituted,
// signs normalised, then evaluated.
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "components/analog/Formula.h"

int main() {
  std::string line, text;
  std::vector<Extended> inputs;
  TFormulaEvaluator evaluator;
  while (std::getline(std::cin, line)) {
    const std::size_t semi = line.find(';');
    if (semi == std::string::npos) return 2;
    inputs.clear();
    for (std::size_t p = 0; p < semi;) {
      const std::size_t end = std::min(line.find(' ', p), semi);
      double v = 0;
      std::from_chars(line.data() + p, line.data() + end, v);
      inputs.push_back(v);
      p = end + 1;
    }
    evaluator.SubstituteInputs(line.substr(semi + 1), inputs.data(), static_cast<int>(inputs.size()), text);
    NormalizeFormulaSigns(text);
    std::cout << evaluator.Evaluate(text) << '\n';
  }
  return 0;
}
