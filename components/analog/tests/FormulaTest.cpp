// The text-rewriting evaluator: its number texts, its lenient reading, the rewriting steps
// and the formulas whose results users rely on, odd ones included.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "components/analog/Formula.h"
#include "testsupport/platform/ThreadTime.h"

namespace {

constexpr Extended kError = 1E33L;

// What the formula component outputs for `formula` with these input values.
Extended Output(const std::string& formula, std::vector<Extended> inputs = {0}) {
  std::string s;
  TFormulaEvaluator evaluator;
  evaluator.SubstituteInputs(formula, inputs.data(), static_cast<int>(inputs.size()), s);
  NormalizeFormulaSigns(s);
  const std::string& r = evaluator.Evaluate(s);
  return r.starts_with("#") ? kError : ReadFormulaNumber(r);
}

TEST(FormulaNumberText, TwentyThreeCharacters) {
  const Extended inf = std::numeric_limits<Extended>::infinity();
  const struct {
    Extended value;
    const char* text;
  } rows[] = {
      {2, " 2.00000000000000E+0000"},
      {-0.5L, "-5.00000000000000E-0001"},
      {0, " 0.00000000000000E+0000"},
      {-0.0L, " 0.00000000000000E+0000"},
      {1.0L / 3, " 3.33333333333333E-0001"},
      {999999999999999.5L, " 1.00000000000000E+0015"},
      {1E4000L, " 1.00000000000000E+4000"},
      {-1E-4000L, "-1.00000000000000E-4000"},
      {std::numeric_limits<Extended>::quiet_NaN(), "                    Nan"},
      {inf, "                   +Inf"},
      {-inf, "                   -Inf"},
  };
  for (const auto& row : rows) EXPECT_EQ(FormulaNumberText(row.value), row.text) << row.text;
}

TEST(FormulaNumberText, LenientReading) {
  const struct {
    const char* text;
    Extended value;
  } rows[] = {
      {" 2.00000000000000E+0000", 2},
      {"-1.5E+0002", -150},
      {"  +.5", 0.5L},
      {"7.", 7},
      {"1e3", 1000},
      // Not a number: the mantissa digits as one whole number, unsigned and unscaled.
      {"12.5X", 125},
      {"-3Q", 3},
      {"PI", 0},
      {"", 0},
      {"-", 0},
      {"1E", 1},
      {"1E+", 1},
      {"1.2.3", 12},
      {"12E3X", 12},
      {"6.00000000000000E+0000)", 600000000000000},
      {"Nan", 0},
      {"+Inf", 0},
      {"2 ", 2},
  };
  for (const auto& row : rows) EXPECT_EQ(ReadFormulaNumber(row.text), row.value) << row.text;
  EXPECT_EQ(ReadFormulaNumber("1E99999"), std::numeric_limits<Extended>::infinity());
  EXPECT_EQ(ReadFormulaNumber("1E-99999"), 0);
  EXPECT_EQ(ReadFormulaNumber("0.1"), 0.1L);
}

TEST(FormulaText, RewritingSteps) {
  const struct {
    const char* text;
    const char* normalized;
  } signs[] = {
      {" 1 + 2 ", "1+2"}, {"1++2", "1+2"}, {"1+++2", "1+2"}, {"1+-2", "1-2"},
      {"1-+2", "1-2"},    {"1--2", "1+2"}, {"1---2", "1+-2"}, {"+-2", "-2"},
      {"++2", "2"},       {"", ""},
  };
  for (const auto& row : signs) {
    std::string s = row.text;
    NormalizeFormulaSigns(s);
    EXPECT_EQ(s, row.normalized) << row.text;
  }

  std::string s = "1E+5-2E-3";
  ProtectExponentSigns(s);
  EXPECT_EQ(s, "1EP5-2EM3");
  RestoreExponentSigns(s);
  EXPECT_EQ(s, "1E+5-2E-3");

  EXPECT_TRUE(ReplaceFirstText(s, "E", "x"));
  EXPECT_EQ(s, "1x+5-2E-3");
  EXPECT_FALSE(ReplaceFirstText(s, "Q", "x"));
}

// The folding as it is told: for each pair in turn, the leftmost such pair becomes its one
// sign until none is left; then a leading "+" goes.
std::string FoldedAsTold(std::string s) {
  std::erase(s, ' ');
  for (const auto& [pair, sign] : {std::pair{"++", '+'}, std::pair{"+-", '-'}, std::pair{"-+", '-'}, std::pair{"--", '+'}})
    for (std::size_t p; (p = s.find(pair)) != std::string::npos;) s.replace(p, 2, 1, sign);
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  return s;
}

TEST(FormulaText, EverySignSequenceFoldsAsTold) {
  // "--" folds last, and the "+" it leaves folds no further.
  const struct {
    const char* text;
    const char* normalized;
  } rows[] = {{"1----2", "1++2"}, {"1-----2", "1++-2"}, {"----2", "+2"}, {"1-+-+-2", "1+-2"}, {"1+ + -2", "1-2"}};
  for (const auto& row : rows) {
    EXPECT_EQ(FoldedAsTold(row.text), row.normalized) << row.text;
    std::string s = row.text;
    NormalizeFormulaSigns(s);
    EXPECT_EQ(s, row.normalized) << row.text;
  }
  for (int length = 0; length <= 6; ++length) {
    for (int bits = 0; bits < 1 << length; ++bits) {
      std::string signs, spaced;
      for (int i = 0; i < length; ++i) {
        signs += (bits >> i & 1) ? '-' : '+';
        spaced += std::string(" ") + signs.back();
      }
      const std::string reversed(signs.rbegin(), signs.rend());
      // Alone, between operands, after an exponent's "E", in parentheses, blanks between
      // the signs, and two runs in one text.
      for (const std::string& text : {signs, "1" + signs + "2", signs + "1", "2E" + signs + "3", "(" + signs + ")",
                                      "1" + spaced + " 2", signs + "1" + reversed + "X" + signs}) {
        std::string s = text;
        NormalizeFormulaSigns(s);
        EXPECT_EQ(s, FoldedAsTold(text)) << '"' << text << '"';
      }
    }
  }
}

// A damaged project's formula of a million signs still gives its result at once: it takes
// hundredths of a second, folding pair by pair took twenty seconds and more.
TEST(FormulaText, AMillionSignsFoldWithoutHoldingTheCycle) {
  TThreadTimer timer;
  const struct {
    std::size_t minus;
    const char* end;
    // A short formula whose signs fold to the same kind of run, so to the same result.
    std::size_t alike;
  } rows[] = {{1'000'000, "1", 6}, {1'000'001, "-1", 7}};
  for (const auto& row : rows) {
    const std::string formula = std::string(row.minus, '-') + "1";
    std::string s = formula;
    NormalizeFormulaSigns(s);
    EXPECT_TRUE(s == std::string(499'999, '+') + row.end) << row.minus << " signs";
    EXPECT_EQ(Output(formula), Output(std::string(row.alike, '-') + "1")) << row.minus << " signs";
  }
  EXPECT_LT(timer.Seconds(), 2.0);
}

// The inputs written in as told: from the highest down, each reference replaced where it is
// found first, again and again.
std::string SubstitutedAsTold(std::string s, const std::vector<Extended>& inputs) {
  for (int i = static_cast<int>(inputs.size()) - 1; i >= 0; --i) {
    const std::string name = "E" + std::to_string(i);
    while (ReplaceFirstText(s, name, FormulaNumberText(inputs[static_cast<std::size_t>(i)]))) {
    }
  }
  return s;
}

TEST(FormulaText, InputsWrittenInAsToldInOnePass) {
  std::vector<Extended> sixteen(16);
  for (std::size_t i = 0; i < sixteen.size(); ++i) sixteen[i] = (static_cast<Extended>(i) - 7) / 4;
  const struct {
    const char* formula;
    std::size_t inputs;
  } rows[] = {
      {"E12+E1", 13}, {"E12+E1", 12}, {"E1E12E123", 16}, {"E05+E50", 6}, {"EE1E", 2}, {"E15E14E1", 16},
      {"E16", 16},    {"1E3", 4},     {"1E3", 3},        {"E0E0E0", 1},  {"", 1},     {"SIN(E2)*E10", 11},
  };
  for (const auto& row : rows) {
    const std::vector<Extended> inputs(sixteen.begin(), sixteen.begin() + static_cast<std::ptrdiff_t>(row.inputs));
    std::string s;
    SubstituteFormulaInputs(row.formula, inputs.data(), static_cast<int>(inputs.size()), s);
    EXPECT_EQ(s, SubstitutedAsTold(row.formula, inputs)) << row.formula << " with " << row.inputs << " inputs";
  }
}

TEST(FormulaText, OperandScans) {
  EXPECT_EQ(FormulaFunctionArgument("SIN(", "2*SIN(1+(2))*3"), "1+(2)");
  EXPECT_EQ(FormulaFunctionArgument("(", "2*(3+4)"), "3+4");
  EXPECT_EQ(FormulaFunctionArgument("SIN(", "SIN(1"), "#");
  EXPECT_EQ(FormulaFunctionArgument("SIN(", "1EP2+SIN(1EM2)"), "1E-2");

  const struct {
    char op;
    const char* text;
    const char* left;
    const char* right;
  } rows[] = {
      {'*', "2+3*4", "3", "4"},
      {'^', "2*3^2^2", "3", "2^2"},
      {'*', "(1+2)*(3-4)+5", "(1+2)", "(3-4)"},
      {'/', "8/-2*3", "8", "-2"},
      {'*', "-5*3", "5", "3"},
      {'-', "M5-3", "M5", "3"},
      {'-', "-5-3", "", "5"},
      {'-', "1E-2-3", "1EM2", "3"},
      {'+', "2*1EM2+3", "1EM2", "3"},
      {'*', "2)*3", "#", "3"},
      {'*', "(2*3", "2", "3"},
      {'*', "2*(3", "2", "#"},
      {'*', "2*3)", "2", "3"},
      {'*', "12", "#", "#"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(FormulaLeftOperand(row.op, row.text), row.left) << row.text;
    EXPECT_EQ(FormulaRightOperand(row.op, row.text), row.right) << row.text;
  }
}

struct FormulaRow {
  const char* formula;
  std::vector<Extended> inputs;
  Extended value;
};

void ExpectRows(const std::vector<FormulaRow>& rows) {
  for (const auto& row : rows) {
    EXPECT_EQ(Output(row.formula, row.inputs), row.value) << row.formula;
  }
}

TEST(FormulaEvaluator, DocumentedResults) {
  ExpectRows({
      {"2+3*4", {0}, 14},
      {"(2+3)*4", {0}, 20},
      {"2^3^2", {0}, 512},
      {"8/4/2", {0}, 1},
      {"1-2-3", {0}, -4},
      {"1-2+3", {0}, 2},
      {"1+2-3", {0}, 0},
      {"-2^2", {0}, -4},
      {"2^-2", {0}, 0.25},
      {"6*2/3", {0}, 4},
      {"E0^2", {-3}, -9},
      {"(E0)^2", {-3}, 9},
      {"ABS(E0)^2", {-3}, 9},
      {"(-8)^(1/3)", {0}, kError},
      {"(-2)^3", {0}, -8},
      {"(-2)^-2", {0}, 0.25},
      {"(-2)^0", {0}, 1},
      {"0^0", {0}, 0},
      {"0^-1", {0}, 0},
      {"1/0", {0}, kError},
      {"E0/E1", {1, 0}, kError},
      {"LOG(0)", {0}, kError},
      {"LN(-1)", {0}, kError},
      {"LOG(1000)", {0}, 3},
      {"INT(-2.5)", {0}, -3},
      {"INT(-2)", {0}, -2},
      {"INT(2.7)", {0}, 2},
      {"SIN(0)", {0}, 0},
      {"COS(0)", {0}, 1},
      {"SIN(COS(0))", {0}, 0.841470984807897L},
      {"SIN(1", {0}, kError},
      {"2*3)", {0}, 6E14},
      {"1E3", {0, 0, 0, 7}, 17},
      {"1/3*3", {0}, 0.999999999999999L},
      {"PI*2", {0}, 0},
      {"2X", {0}, 2},
      {"2E-3*1000", {0}, 2},
      {"E5", {1, 2}, 0},
      {"SIN(E0)*2+E1^2", {0, 3}, 9},
      {"E12+E1", {1, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100}, 110},
      {"ASIN(0)", {0}, 0},
  });
}

// Texts that would rewrite forever, leave an operand empty or leave the double range.
TEST(FormulaEvaluator, EndsWithAnErrorWhereNoResultExists) {
  ExpectRows({
      {"TIME(E0)", {-3}, kError},
      {"SINE(E0)", {-3}, kError},
      {"2*SCALE(E0)", {-3}, kError},
      {"VALUE(E0-E1)", {1, 2}, kError},
      {"4+M4-", {0}, kError},
      {"*5", {0}, kError},
      {"5*", {0}, kError},
      {"5-", {0}, kError},
      {"2^", {0}, kError},
      {"()", {0}, kError},
      {"SIN()", {0}, kError},
      {"   ", {0}, kError},
      {"10^400", {0}, kError},
      {"1E300*1E300", {0}, kError},
      {"9^E0", {1000}, kError},
      {"(-2)^1025", {0}, kError},
      {"(-0.5)^-2000", {0}, kError},
  });
}

// Folding leaves three signs in a row as "+-", which the operand scans fold once more: the
// replacement of the operands finds nothing, and the folding after it moves on.
TEST(FormulaEvaluator, ThreeSignsInARowFoldOnAfterTheReplacementFindsNothing) {
  ExpectRows({
      {"1---2", {0}, -1},
      {"(1---2)*2", {0}, -2},
      {"E0--E1", {5, 3}, 8},
      {"E0--E1", {5, -3}, 2},
      {"E0- -E1", {5, 3}, 8},
      {"E0- -E1", {5, -3}, 2},
      {"E0---E1", {5, 3}, 2},
      {"E0---E1", {5, -3}, 8},
  });
}

// An "M" of the formula's own stands where a leading minus hides while the differences are
// formed: when it shows as "-" again, the signs after it fold as everywhere else.
TEST(FormulaEvaluator, SignsAfterALeadingMinusShownAgainFold) {
  ExpectRows({
      {"M--(1)+2-8", {0}, -7},
      {"M--(M(1))/-8+2-8", {0}, -6.125L},
      {"M+(2)+(7)-4", {0}, 1},
      {"(M+(2)+(7)-4)*2", {0}, 2},
      {"2*(M+(E0)+(7)-4)", {5}, -4},
      {"M+(2)+7", {0}, 5},
  });
}

TEST(FormulaEvaluator, NegativeBaseWithLargeWholeExponent) {
  ExpectRows({
      {"(-1)^1000001", {0}, -1},
      {"(-2)^64", {0}, ReadFormulaNumber("1.84467440737096E+19")},
      {"(-2)^1000", {0}, ReadFormulaNumber("1.07150860718627E+301")},
      {"(-0.5)^2000", {0}, 0},
  });
}

TEST(FormulaEvaluator, DepthLimitEndsDeepNesting) {
  std::string nested = std::string(TFormulaEvaluator::kDepthLimit + 1, '(') + "1" +
                       std::string(TFormulaEvaluator::kDepthLimit + 1, ')');
  EXPECT_EQ(Output(nested), kError);
  EXPECT_EQ(Output("((((((((((1))))))))))"), 1);
}

std::string RepeatedText(const std::string& first, const std::string& next, std::size_t length) {
  std::string s = first;
  while (s.size() + next.size() <= length) s += next;
  return s;
}

// A damaged or hostile project's formula is evaluated in every cycle: however long, it ends
// at once, with "#" where its work is cut, while formulas of a few thousand characters of the
// same shapes, the heaviest among them, still compute.
TEST(FormulaEvaluator, LongTextsEndWithoutHoldingTheCycle) {
  const struct {
    const char* first;
    const char* next;
    std::size_t length;
    const char* result;
  } rows[] = {
      {"1", "-1", 100'000, "#"},
      {"1", "-1", 1'000'000, "#"},
      {"(-1)", "-(-1)", 100'000, "#"},
      {"(-1)", "-(-1)", 1'000'000, "#"},
      {"1", "*1", 100'000, "#"},
      {"1", "*1", 2'000'000, "#"},
      {"1", "-1", 4096, "-2.04600000000000E+0003"},
      {"(-1)", "-(-1)", 4096, " 8.17000000000000E+0002"},
      {"1*1", "+1*1", 4096, " 1.02400000000000E+0003"},
      {"(1)", "+(1)", 4096, " 1.02400000000000E+0003"},
  };
  for (const auto& row : rows) {
    const std::string text = RepeatedText(row.first, row.next, row.length);
    TFormulaEvaluator evaluator;
    const TThreadTimer timer;
    EXPECT_EQ(evaluator.Evaluate(text), row.result) << row.first << row.next << "... " << text.size();
    // A hang guard: each ends within hundredths of a second (a second under the sanitizers),
    // the long ones took five to twenty seconds and more without the bound.
    EXPECT_LT(timer.Seconds(), 5.0) << row.first << row.next << "... " << text.size();
  }
  // Few steps, each over a million characters: cut as well.
  const std::string steps = RepeatedText("1", "-1", 4001) + "-";
  TFormulaEvaluator evaluator;
  EXPECT_EQ(evaluator.Evaluate(steps + std::string(1000, '0')), "-1.99900000000000E+0003");
  EXPECT_EQ(evaluator.Evaluate(steps + std::string(1'000'000, '0')), "#");
}

// However many steps an evaluation takes, the characters they pass over alone end it: chains
// of thousands of factors compute, one too long for the bound is ended by it.
TEST(FormulaEvaluator, OnlyTheWorkBoundEndsLongChainsOfSteps) {
  const struct {
    const char* next;
    std::size_t factors;
    const char* result;
  } rows[] = {
      {"*1", 2500, " 1.00000000000000E+0000"},
      {"/1", 2500, " 1.00000000000000E+0000"},
      {"*1", 10'000, " 1.00000000000000E+0000"},
      {"*1", 50'000, "#"},
      {"/1", 50'000, "#"},
  };
  for (const auto& row : rows) {
    const std::string text = RepeatedText("1", row.next, 2 * row.factors - 1);
    TFormulaEvaluator evaluator;
    const TThreadTimer timer;
    EXPECT_EQ(evaluator.Evaluate(text), row.result) << row.factors << " factors " << row.next;
    if (row.result == std::string_view("#")) {
      EXPECT_GT(evaluator.Work(), TFormulaEvaluator::kWorkLimit) << row.factors << " factors " << row.next;
    }
    EXPECT_LT(timer.Seconds(), 5.0) << row.factors << " factors " << row.next;
  }
}

// The shapes of long stored formulas whose inputs the component writes in every cycle.
struct LongFormula {
  const char* first;
  const char* next;
};
constexpr LongFormula kLongFormulas[] = {{"E0", "-E0"}, {"E1", "-E0"},      {"E15", "E14"},
                                         {"E0", "E0"},  {"E3", "+(E2-E1)"}, {"E0", "+E0"}};

// What the substitution writes counts against the bound of the evaluation that follows it,
// and a text longer than an evaluation could take up is not written at all.
TEST(FormulaEvaluator, ACycleCountsTheTextItsInputsAreWrittenInto) {
  std::vector<Extended> inputs(16);
  for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i] = static_cast<Extended>(i) - 2.5L;
  TFormulaEvaluator evaluator;
  std::string s;
  for (const LongFormula& shape : kLongFormulas) {
    for (const std::size_t length : {100'000, 1'000'000}) {
      const std::string formula = RepeatedText(shape.first, shape.next, length);
      evaluator.SubstituteInputs(formula, inputs.data(), 16, s);
      const std::size_t written = s.size();
      NormalizeFormulaSigns(s);
      const std::string& r = evaluator.Evaluate(s);
      if (length > 100'000) {
        EXPECT_TRUE(s == "#") << shape.first << shape.next << "... " << length << ": " << s.size()
                              << " characters written";
        EXPECT_EQ(r, "#") << shape.first << shape.next << "... " << length;
        EXPECT_GT(evaluator.Work(), TFormulaEvaluator::kWorkLimit) << shape.first << shape.next << "... " << length;
      } else {
        EXPECT_GT(written, length) << shape.first << shape.next << "... " << length;
        EXPECT_GE(evaluator.Work(), written + TFormulaEvaluator::kTakeUpCost * s.size())
            << shape.first << shape.next << "... " << length;
      }
    }
  }
}

TEST(FormulaEvaluator, ReusedEvaluatorGivesTheSameResults) {
  TFormulaEvaluator evaluator;
  EXPECT_EQ(evaluator.Evaluate("SIN(COS(0))"), " 8.41470984807897E-0001");
  EXPECT_EQ(evaluator.Evaluate("1/0"), "#");
  EXPECT_EQ(evaluator.Evaluate("SIN(COS(0))"), " 8.41470984807897E-0001");
  EXPECT_EQ(EvaluateFormulaText("2+3*4"), " 1.40000000000000E+0001");
}

}  // namespace
