// Number texts of files and protocols and the case of names stay the same whatever
// locale the process runs under.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/LocaleFree.h"
#include "platform/StringList.h"
#include "testsupport/MissingPeer.h"
#include "testsupport/platform/ProcessLocale.h"

namespace {

struct TFormatCase {
  std::string text;
  std::string expected;
};

// The formats the program writes into files and logs.
std::vector<TFormatCase> FormatCases() {
  // The rows are formatted anew at each call, so the test has to call this after the locale is
  // switched. The last row makes 202 characters, a one, a point and 200 zeros, and compares just
  // the first five: long output has to come through as well.
  return {{numtext::Format("%.14e", 1.0), "1.00000000000000e+00"},
          {numtext::Format("%.14e", 1234.5), "1.23450000000000e+03"},
          {numtext::Format("%g", 2.5), "2.5"},
          {numtext::Format("%.3Lf", -0.25L), "-0.250"},
          {numtext::Format("%.15G", 1e-7), "1E-07"},
          {numtext::Format("%s %.2f%c", "range", 10.0, 'V'), "range 10.00V"},
          {numtext::Format("%.200f", 1.0).substr(0, 5), "1.000"}};
}

// Where ok is false, value is a mere filler: the tests then expect the output variable to keep
// what it held before the call.
struct TParseCase {
  const char* text;
  bool ok;
  double value;
};

// Whole-text decimal numbers with ".", as files and protocols hold them.
const TParseCase kParseCases[] = {
    {"2.5", true, 2.5}, {" -0.25\t", true, -0.25}, {"+1.5E+3", true, 1500}, {".5", true, 0.5},
    {"7.", true, 7},    {"1e-2", true, 0.01},      {"2,5", false, 0},       {"1.2.3", false, 0},
    {"1e", false, 0},   {"0x10", false, 0},        {"inf", false, 0},       {"nan", false, 0},
    {"", false, 0},     {"  ", false, 0},          {"-", false, 0},         {"12 5", false, 0},
};

// What a user types: "," and "." alike.
const TParseCase kTypedCases[] = {
    {"12,5", true, 12.5}, {"12.5", true, 12.5}, {"-0,25", true, -0.25}, {"2.75e3", true, 2750}, {" 3 ", true, 3},
    {"abc", false, 0},    {"", false, 0},       {"1e9999", false, 0},   {"1,2,3", false, 0},
};

class NumberTextUnderLocale : public ::testing::TestWithParam<std::string> {};

TEST_P(NumberTextUnderLocale, FormatsAndScansWithAPoint) {
  TProcessLocale locale(GetParam());
  if (!locale.Active()) SKIP_FOR_MISSING_PEER() << GetParam() << " is not installed";
  if (GetParam().starts_with("de_") || GetParam().starts_with("fr_")) {
    // The locale bites: the C library's own conversion writes a comma here.
    char plain[16];
    std::snprintf(plain, sizeof plain, "%g", 2.5);  // locale-bound on purpose
    ASSERT_STREQ(plain, "2,5");
  }
  for (const TFormatCase& c : FormatCases()) EXPECT_EQ(c.text, c.expected);
  char buffer[8];
  EXPECT_EQ(numtext::FormatTo(buffer, sizeof buffer, "%.3f", 12.5), 6);
  EXPECT_STREQ(buffer, "12.500");

  for (const TParseCase& c : kParseCases) {
    // No row has -99 as its value, so finding it afterwards shows that a failed parse left the
    // output untouched.
    double d = -99;
    EXPECT_EQ(numtext::ParseNumber(c.text, d), c.ok) << c.text;
    EXPECT_EQ(d, c.ok ? c.value : -99) << c.text;
    Extended x = -99;
    EXPECT_EQ(numtext::ParseNumber(c.text, x), c.ok) << c.text;
    if (c.ok) {
      // Narrowing an extended 0.01 need not give the very double of the table, hence the small
      // tolerance.
      EXPECT_NEAR(static_cast<double>(x), c.value, 1e-15) << c.text;
    }
  }
  for (const TParseCase& c : kTypedCases) {
    Extended x = -99;
    EXPECT_EQ(numtext::ParseTypedNumber(c.text, x), c.ok) << c.text;
    EXPECT_EQ(static_cast<double>(x), c.ok ? c.value : -99) << c.text;
  }

  // The scan stops where the number ends and reports it.
  const char* text = "  -2.5e1,75 V";
  char* end = nullptr;
  EXPECT_EQ(numtext::ScanDouble(text, &end), -25.0);
  // Two spaces and the six characters of -2.5e1 put the end at offset 8, on the comma, which is no
  // decimal sign here even under a German locale.
  EXPECT_EQ(end, text + 8);
  EXPECT_EQ(numtext::ScanExtended("1.25x"), 1.25L);
  // Without a number the result is 0 and the end is the start of the text, which tells this case
  // from a scanned zero.
  EXPECT_EQ(numtext::ScanDouble("x", &end), 0.0);
  EXPECT_STREQ(end, "x");
}

TEST_P(NumberTextUnderLocale, NamesFoldOnlyAsciiLetters) {
  TProcessLocale locale(GetParam());
  if (!locale.Active()) SKIP_FOR_MISSING_PEER() << GetParam() << " is not installed";
  const struct {
    const char* text;
    const char* lower;
    const char* upper;
  } cases[] = {
      {"IOWKIT.DLL", "iowkit.dll", "IOWKIT.DLL"},
      {"Korvix40.exe", "korvix40.exe", "KORVIX40.EXE"},
      {"+Inf", "+inf", "+INF"},
      {"Grösse \xC4", "grösse \xC4", "GRöSSE \xC4"},  // other bytes as they are
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LowerCase(c.text), c.lower);
    EXPECT_EQ(UpperCase(c.text), c.upper);
    EXPECT_TRUE(SameText(c.lower, c.upper)) << c.text;
  }
}

// Test names may hold letters, digits and underscores, so de_DE.UTF-8 is cut to de_DE; C has no
// dot, find gives npos and the whole name stays.
INSTANTIATE_TEST_SUITE_P(Locales, NumberTextUnderLocale,
                         ::testing::Values("C", "de_DE.UTF-8", "fr_FR.UTF-8", "tr_TR.UTF-8"),
                         [](const auto& info) { return info.param.substr(0, info.param.find('.')); });

}  // namespace
