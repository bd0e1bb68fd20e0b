// The formula component: 1 to 16 inputs E0 .. E15 and one output computed from a formula
// text by the text-rewriting evaluator (Formula.h). An evaluation that fails gives 1E33.
#pragma once

#include <string>

#include "components/analog/BT_Analog.h"
#include "components/analog/Formula.h"

class TBTFormel final : public TBTAnalog {
 public:
  TBTFormel();

  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SimStart() override;
  int EditProperties() override;
  std::string GetHint() const override;

  // As entered, upper-cased with "," turned into "." when the dialog closes. Stored.
  std::string FormulaText;
  // The formula with this cycle's input values written in, signs normalised.
  std::string SubstitutedText;
  // The text evaluated last; empty after start.
  std::string LastEvaluatedText;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;

 private:
  TFormulaEvaluator evaluator_;
};
