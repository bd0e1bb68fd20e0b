// The formula component's evaluator. It works on text alone: functions and operators are
// found by searching the text, their operands evaluated recursively and every result written
// back as a 15-digit number text, so stored formulas keep computing exactly what they always
// computed (6*2/3 divides first, -2^2 is -4, 1/3*3 is 0.999999999999999). Errors give "#".
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

// Exactly 23 characters: " d.ddddddddddddddE+dddd" (the first character "-" for a negative
// value); NaN is "Nan" and the infinities "+Inf"/"-Inf", right-aligned.
constexpr std::size_t kFormulaNumberLength = 23;
void AppendFormulaNumber(std::string& out, Extended value);
std::string FormulaNumberText(Extended value);

// Lenient reading: blanks, sign, digits, ".", digits, exponent, then the end of the text.
// Anything else reads as the whole number of the mantissa digits before it, unsigned and
// unscaled ("12.5X" is 125, "-3Q" is 3, "PI" is 0).
Extended ReadFormulaNumber(std::string_view text);

// The text steps.
// Returns whether `oldText` occurred.
bool ReplaceFirstText(std::string& text, std::string_view oldText, std::string_view newText);
// "E+"/"E-" become "EP"/"EM", out of sight of the search for "+" and "-" operators, and back.
void ProtectExponentSigns(std::string& text);
void RestoreExponentSigns(std::string& text);
// Blanks removed, then "++", "+-", "-+", "--" folded once each, in that order, and a leading "+" dropped.
void NormalizeFormulaSigns(std::string& text);
// The argument of the first call of `name` ("SIN(", or "(" for a group), "#" without its ")".
std::string FormulaFunctionArgument(std::string_view name, std::string_view text);
// The operands on either side of the first `op`, "#" for unbalanced parentheses or no `op`.
std::string FormulaLeftOperand(char op, std::string_view text);
std::string FormulaRightOperand(char op, std::string_view text);

// Keeps its working texts from one evaluation to the next: evaluating a text of the same
// shape again (the same formula with other input values) allocates nothing.
class TFormulaEvaluator {
 public:
  // Every evaluation ends: a rewriting step that leaves the text as it was, operands nested
  // deeper than kDepthLimit or steps that pass over more than kWorkLimit characters in all
  // give "#". The last keeps a long text from holding the cycle (a step costs what it scans
  // of the text): the heaviest texts of 4 KiB use less than a third of it, a text of a
  // million characters is cut within hundredths of a second.
  static constexpr int kDepthLimit = 64;
  static constexpr std::size_t kWorkLimit = 100'000'000;
  // Taking up a text copies it and searches it for every name and operator before a step
  // is made: what one character costs.
  static constexpr std::size_t kTakeUpCost = 32;

  // The formula component's working text of a cycle, as SubstituteFormulaInputs writes it.
  // The characters written count against the work bound of the evaluation that follows. A
  // text longer than an evaluation could take up is not written: "#" stands for it, and
  // the evaluation that follows gives "#" at once.
  void SubstituteInputs(std::string_view formula, const Extended* values, int count, std::string& out);

  // A number text or "#"; valid until the next call.
  const std::string& Evaluate(std::string_view text);

  // The characters the last evaluation counted, with those of the substitution before it.
  std::size_t Work() const { return work_; }

 private:
  struct Frame {
    std::string s, arg, l, r, a, b, t, old;
  };
  bool Eval(std::string_view text, int depth, std::string& out);
  // The replacement and sign folding every step ends with.
  bool Rewrite(std::string& s, bool& settled, std::string_view oldText, std::string_view newText);
  bool Charge(std::size_t characters);
  bool ReadDouble(std::string_view text, double& value);
  Frame& FrameAt(int depth);

  std::deque<Frame> frames_;
  std::string scratch_;
  std::string digits_;
  std::string result_;
  std::vector<std::size_t> border_;
  std::size_t work_ = 0;
  // What the substitution counted, for the evaluation that follows it.
  std::size_t substituted_ = 0;
};

std::string EvaluateFormulaText(std::string_view text);

// The working text of a cycle: every "E" followed by the decimal index of an input is
// replaced by that input's number text, from the highest index down (so E12 is not E1 and 2).
void SubstituteFormulaInputs(std::string_view formula, const Extended* values, int count, std::string& out);
