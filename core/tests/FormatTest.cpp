/*
 * Pins down how numbers, times, dates, colours and file names turn into text, and how text is read
 * back as a number. Larger sets of cases sit in tables that feed one parameterised test each, with
 * a PrintTo overload to name a failing row. Tests whose text depends on the locale derive from a
 * fixture that overrides it and clears the override afterwards. Others set process-wide state
 * themselves, such as the language, the program and project folders or an environment variable, so
 * a new test should set what it relies on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unistd.h>

#include "core/Colors.h"
#include "core/DataFiles.h"
#include "core/Format.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/Locale.h"
#include "testsupport/platform/FileBytes.h"
#include "testsupport/platform/TempDir.h"

namespace {

// Every number test runs with a comma locale and fixed time and date formats.
class CommaLocale : public ::testing::Test {
 protected:
  // The override holds the decimal separator, the time format and the date format, in that order.
  // It applies to the whole process, so TearDown must clear it, or later tests would depend on
  // which test ran before them.
  void SetUp() override { userlocale::SetOverride(userlocale::Override{",", "%H:%M:%S", "%d.%m.%Y"}); }
  void TearDown() override { userlocale::SetOverride(std::nullopt); }
};

// One row of the table: the kind bits, the digit and decimal counts, the value and the exact text
// expected, blanks included.
struct FormatCase {
  std::uint8_t kind;
  int digits;
  int decimals;
  double value;
  const char* text;
};

// GoogleTest finds this overload through the argument's namespace. Without it a failing row would
// be shown as raw bytes, so it must stay in the same namespace as the struct.
void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << "kind " << int(c.kind) << " D" << c.digits << " N" << c.decimals << " " << c.value;
}

// The locale fixture is a base class here, so the comma is in force around each row.
class FormatValueTest : public CommaLocale, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatValueTest, GivesText) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatValue(c.kind, c.digits, c.decimals, c.value), c.text)
      << "kind " << int(c.kind) << " D" << c.digits << " N" << c.decimals << " value " << c.value;
}

constexpr std::uint8_t kFix = fk::Fixed;
constexpr std::uint8_t kFixSup = fk::Fixed | fk::NoLeadingZeros;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A fixed-point field is sign column + digits + separator + decimals: 1 + 3 + 1 + 2 = 7 for D3 N2,
// but 1 + 2 = 3 for D2 N0, which has no separator. Overflow fills the field with ">" and keeps the
// sign. A floating field is one sign column plus D + 1 characters, so 123.4 at D3 ends in a blank
// where the separator would stand. Hexadecimal and binary drop the fraction first: 255.9 is FF.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FormatValueTest,
    ::testing::Values(
        // fixed point, D3 N2: field of 7 with the sign column
        FormatCase{kFix, 3, 2, 1.5, " 001,50"}, FormatCase{kFixSup, 3, 2, 1.5, "   1,50"},
        FormatCase{kFix, 3, 2, -1.5, "-001,50"}, FormatCase{kFixSup, 3, 2, -1.5, "  -1,50"},
        FormatCase{kFix, 3, 2, 999.99, " 999,99"}, FormatCase{kFix, 3, 2, -999.99, "-999,99"},
        FormatCase{kFix, 3, 2, 1000, " >>>>>>"}, FormatCase{kFix, 3, 2, -1000, "->>>>>>"},
        FormatCase{kFix, 3, 2, 999.995, " >>>>>>"},  // rounds up into a fourth digit
        FormatCase{kFix, 3, 2, 0, " 000,00"}, FormatCase{kFix, 3, 2, -0.0, " 000,00"},
        FormatCase{kFix, 3, 2, -0.001, " 000,00"},  // rounds to zero: no sign
        FormatCase{kFix, 3, 2, 0.125, " 000,13"},   // halves round away from zero
        FormatCase{kFix, 2, 0, 7, " 07"}, FormatCase{kFix, 2, 0, 100, " >>"},
        FormatCase{kFix, 3, 2, kNaN, " >>>>>>"}, FormatCase{kFix, 3, 2, kInf, " >>>>>>"},
        FormatCase{kFix, 3, 2, -kInf, "->>>>>>"},
        // floating, D3: D significant digits, cut without rounding again
        FormatCase{fk::Floating, 3, 2, 3.14159, " 3,14"}, FormatCase{fk::Floating, 3, 2, 123.4, " 123 "},
        FormatCase{fk::Floating, 3, 2, -1.5, "-1,50"}, FormatCase{fk::Floating, 3, 2, 1234.5, " >>>>"},
        FormatCase{fk::Floating, 3, 2, 2e12, " >>>>"}, FormatCase{fk::Floating, 3, 2, -2e12, "->>>>"},
        FormatCase{fk::Floating, 3, 2, 9.9994, " 9,99"},  // "9.999" cut, not rounded to "10.0"
        FormatCase{fk::Floating, 3, 2, 9.9996, " 10,0"},  // "10.000": one digit fewer after the point
        FormatCase{fk::Floating, 3, 2, kNaN, " >>>>"},
        FormatCase{fk::Floating, 3, 2, -0.00001, "-0,00"},  // the sign of the value, not of its rounded text
        FormatCase{fk::Floating, 3, 2, -0.0, " 0,00"},
        // exponential
        FormatCase{fk::Exponential, 3, 0, 1234.5, " 1,23E+03"}, FormatCase{fk::Exponential, 3, 0, -0.00012345, "-1,23E-04"},
        FormatCase{fk::Exponential, 3, 0, 9.996, " 1,00E+01"}, FormatCase{fk::Exponential, 3, 0, 0, " 0,00E+00"},
        FormatCase{fk::Exponential, 3, 0, kNaN, "NAN"}, FormatCase{fk::Exponential, 3, 0, -kInf, "-INF"},
        // hexadecimal and binary: fixed width, ">" when out of range
        FormatCase{fk::Hex, 4, 0, 255.9, "00FF"}, FormatCase{fk::Hex, 4, 0, 65536, ">>>>"},
        FormatCase{fk::Hex, 4, 0, -1, ">>>>"}, FormatCase{fk::Hex, 4, 0, 4294967296.0, ">>>>"},
        FormatCase{fk::Hex, 8, 0, 4294967295.0, "FFFFFFFF"}, FormatCase{fk::Hex, 4, 0, kNaN, ">>>>"},
        FormatCase{fk::Binary, 4, 0, 5, "0101"}, FormatCase{fk::Binary, 4, 0, 16, ">>>>"},
        FormatCase{fk::Binary, 4, 0, 15.7, "1111"}, FormatCase{fk::Binary, 4, 0, kNaN, ">>>>"},
        // unformatted: 15 significant digits, no exponent padding
        FormatCase{fk::Unformatted, 0, 0, 0.1, "0,1"}, FormatCase{fk::Unformatted, 0, 0, 1e20, "1E20"},
        FormatCase{fk::Unformatted, 0, 0, 123456789012345.0, "123456789012345"},
        FormatCase{fk::Unformatted, 0, 0, 1.5e-5, "1,5E-5"}, FormatCase{fk::Unformatted, 0, 0, -0.0, "0"},
        // no kind bit
        FormatCase{0, 3, 2, 1.5, ""}));

TEST_F(CommaLocale, KindBitsAreTestedInOrder) {
  // Unformatted wins over everything, exponential over fixed, fixed over floating.
  EXPECT_EQ(FormatValue(fk::Unformatted | fk::Fixed, 3, 2, 1.5), "1,5");
  // The same D3 N2 gives a different shape in each kind, so the text alone tells which branch was
  // taken.
  EXPECT_EQ(FormatValue(fk::Exponential | fk::Fixed, 3, 2, 1.5), " 1,50E+00");
  EXPECT_EQ(FormatValue(fk::Fixed | fk::Floating | fk::Hex, 3, 2, 1.5), " 001,50");
}

TEST_F(CommaLocale, HugeDigitCountsFromDamagedFilesStayBounded) {
  // The digit count becomes the length of the text, so an unbounded one would ask for a gigabyte
  // here.
  EXPECT_EQ(FormatValue(fk::Hex, 1 << 30, 0, 1).size(), 99u);
  EXPECT_EQ(FormatValue(fk::Fixed, -5, -5, 1), " ");  // a field of one column: only the sign column
}

TEST_F(CommaLocale, PlusSignPrefixAndSuffix) {
  TFormat f;
  f.Kind = fk::Fixed;
  f.Digits = 3;
  f.Decimals = 2;
  f.PlusSign = true;
  // The plus takes the place of the blank in the sign column, so the width stays at 7. An
  // overflowing field gets it too.
  EXPECT_EQ(f.ValueToText(1.5), "+001,50");
  EXPECT_EQ(f.ValueToText(-1.5), "-001,50");
  EXPECT_EQ(f.ValueToText(1000), "+>>>>>>");
  f.Kind = fk::Fixed | fk::NoLeadingZeros;
  // With leading zeros suppressed the sign moves up to the first digit, and the blanks stay in
  // front of it.
  EXPECT_EQ(f.ValueToText(1.5), "  +1,50");
  EXPECT_EQ(f.ValueToText(-1.5), "  -1,50");
  f.Kind = fk::Hex;
  f.Digits = 2;
  f.Prefix = "0x";
  f.Suffix = " h";
  EXPECT_EQ(f.ValueToText(255), "0xFF h");  // no plus sign for hexadecimal
  f.Kind = 0;
  // No kind bit gives an empty number, yet prefix and suffix are still put round it.
  EXPECT_EQ(f.ValueToText(255), "0x h");
  f.Kind = fk::Floating;
  // DecorateText takes a number that is already formatted, with its sign column in front: the
  // blank becomes a plus, a minus is kept, and the prefix goes before the sign. The kind still
  // matters, as it decides whether a plus is allowed.
  EXPECT_EQ(f.DecorateText(" 12"), "0x+12 h");
  EXPECT_EQ(f.DecorateText("-12"), "0x-12 h");
}

TEST(TFormatDefaults, NewFormatIsFloatingThreeDigits) {
  TFormat f;
  EXPECT_EQ(f.Kind, fk::Floating);
  EXPECT_EQ(f.Digits, 3);
  EXPECT_EQ(f.Decimals, 2);
  EXPECT_FALSE(f.PlusSign);
  EXPECT_TRUE(f.Prefix.empty() && f.Suffix.empty());
}

TEST_F(CommaLocale, LocalizeDecimalSeparatorReplacesBoth) {
  // Points and commas alike become the current separator, while other characters such as the
  // semicolon pass through. The text may therefore hold several numbers, but no thousands
  // separators.
  EXPECT_EQ(LocalizeDecimalSeparator("1.5;2,5"), "1,5;2,5");
  userlocale::SetOverride(userlocale::Override{".", "", ""});
  EXPECT_EQ(LocalizeDecimalSeparator("1.5;2,5"), "1.5;2.5");
}

TEST(FormatKindName, LastSetBitInItsOrderWins) {
  // The names come from the translation table, so it must be built before the first lookup and is
  // freed after the last. Language 1 gives the English names, 0 the German ones.
  BuildTranslationTable();
  globals::LanguageIndex = 1;
  EXPECT_EQ(FormatKindName(fk::Floating), "Floating point");
  EXPECT_EQ(FormatKindName(fk::Floating | fk::Fixed), "Fixed");
  EXPECT_EQ(FormatKindName(fk::Hex | fk::Binary), "Binary");
  EXPECT_EQ(FormatKindName(fk::Unformatted | fk::Exponential), "Unformatted/$String");
  EXPECT_EQ(FormatKindName(fk::NoLeadingZeros), "");
  globals::LanguageIndex = 0;
  EXPECT_EQ(FormatKindName(fk::Binary), "Binär");
  FreeTranslationTable();
}

struct ParseCase {
  const char* text;
  long double value;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// No locale fixture is needed: the rows hold both "1.2.3" and "1,5 V", so point and comma must
// each work as the decimal separator.
class StrToValueTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StrToValueTest, Reads) {
  EXPECT_EQ(StrToValue(GetParam().text), GetParam().value) << GetParam().text;
  // For these texts the logic reading must agree with the plain one, so each row is checked
  // against both.
  EXPECT_EQ(StrToLogicValue(GetParam().text), GetParam().value) << GetParam().text;
}

// Hexadecimal after "$" is a signed 32-bit value, so $FFFFFFFF is -1; nine digits are too many,
// and $123456789 is read as decimal. "true" counts as 5 anywhere in the text, in any case, and
// wins over "false". Otherwise the first number is taken, with blanks skipped: "1 000,5" is
// 1000.5. It starts at a digit or at a minus in front of one, so "-.5" gives 5. A second separator
// or a later minus ends it, and an exponent without digits is ignored.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToValueTest,
    ::testing::Values(ParseCase{"$1F", 31}, ParseCase{"$FFFFFFFF", -1}, ParseCase{"$80000000", -2147483648.0L},
                      ParseCase{"$1G", 1}, ParseCase{"$", 0}, ParseCase{"$123456789", 123456789},
                      ParseCase{"untrue", 5}, ParseCase{"False", 0}, ParseCase{"TRUE or FALSE", 5},
                      ParseCase{"", 0}, ParseCase{"abc", 0}, ParseCase{"1 000,5", 1000.5L},
                      ParseCase{"Temp: -3,2E1 K", -32}, ParseCase{".5", 5}, ParseCase{"-.5", 5},
                      ParseCase{"x-2", -2}, ParseCase{"1,5 V", 1.5L}, ParseCase{"- 7", -7},
                      ParseCase{"1.2.3", 1.2L}, ParseCase{"5-3", 5}, ParseCase{"2E", 2},
                      ParseCase{"1E5000", std::numeric_limits<long double>::infinity()},
                      ParseCase{"1E-5000", 0}));

struct ValueTextCase {
  long double value;
  const char* text;
};

void PrintTo(const ValueTextCase& c, std::ostream* os) { *os << c.text; }

class ValueToStrTest : public CommaLocale, public ::testing::WithParamInterface<ValueTextCase> {};

TEST_P(ValueToStrTest, Writes) { EXPECT_EQ(ValueToStr(GetParam().value), GetParam().text); }

// At most eight significant digits are written, and an exponent has at least four digits. Values
// from 0.0001 up to 99999999 stay plain. 99999999.5 would need a ninth digit, rounds to 100000000
// and so becomes 1E0008. The row 1e-4000 needs a long double with a wider range than double, where
// the literal would be zero.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueToStrTest,
    ::testing::Values(ValueTextCase{0, "0"}, ValueTextCase{-0.0L, "0"}, ValueTextCase{5, "5"},
                      ValueTextCase{-1.5L, "-1,5"}, ValueTextCase{0.1L, "0,1"},
                      ValueTextCase{1.0L / 3, "0,33333333"}, ValueTextCase{99999999, "99999999"},
                      ValueTextCase{99999999.5L, "1E0008"},  // the exponent is taken after rounding
                      ValueTextCase{123456789, "1,2345679E0008"}, ValueTextCase{0.0001L, "0,0001"},
                      ValueTextCase{0.00001L, "1E-0005"}, ValueTextCase{-1.5e-5L, "-1,5E-0005"},
                      ValueTextCase{1e100L, "1E0100"}, ValueTextCase{1e-4000L, "1E-4000"},
                      ValueTextCase{std::numeric_limits<long double>::quiet_NaN(), "NAN"},
                      ValueTextCase{std::numeric_limits<long double>::infinity(), "INF"},
                      ValueTextCase{-std::numeric_limits<long double>::infinity(), "-INF"}));

TEST_F(CommaLocale, ValueToStrReadsBack) {
  // Each value has at most eight significant digits, so its text loses nothing and the comparison
  // can be exact. 123456.78 uses up all eight.
  for (long double v : {1.25L, -7.5e-7L, 123456.78L, 4.5e12L}) EXPECT_EQ(StrToValue(ValueToStr(v)), v);
}

// Larger units appear only when needed: 3725.25 is 3600 + 2 * 60 + 5.25, hence "1h 02:05.250", and
// 90061 is 86400 + 3600 + 60 + 1. Zero seconds are left out after a full hour. The value is
// rounded to milliseconds before it is split, so 59.9996 carries into the minute. Milliseconds
// follow a point even in the comma locale.
TEST_F(CommaLocale, FormatElapsed) {
  EXPECT_EQ(FormatElapsed(5), "5");
  EXPECT_EQ(FormatElapsed(65), "1:05");
  EXPECT_EQ(FormatElapsed(3600), "1h 00");
  EXPECT_EQ(FormatElapsed(3725.25), "1h 02:05.250");
  EXPECT_EQ(FormatElapsed(90061), "1d 1h 01:01");
  EXPECT_EQ(FormatElapsed(-0.5), "-0.500");
  EXPECT_EQ(FormatElapsed(5.9996), "6");         // rounds to the next second, not "5.000"
  EXPECT_EQ(FormatElapsed(59.9996), "1:00");
  EXPECT_EQ(FormatElapsed(86399.9999), "1d 00");
  EXPECT_EQ(FormatElapsed(-0.0001), "0");        // nothing left to be negative
  EXPECT_EQ(FormatElapsed(std::nan("")), "");
}

// The seconds are added to the base day. With the flag set, trailing zeros of the milliseconds go,
// and the separator with them if nothing is left; without it there are always three digits. Time
// wraps at midnight, so 90000 - 86400 = 3600 shows as 01:00:00. Negative and NaN times give an
// empty text.
TEST_F(CommaLocale, FormatTimeOfDay) {
  const TDateTime base = 45000;  // 2023-03-15
  EXPECT_EQ(FormatTimeOfDay(false, 3725.25, base), "01:02:05,250");
  EXPECT_EQ(FormatTimeOfDay(true, 3725.25, base), "01:02:05,25");
  EXPECT_EQ(FormatTimeOfDay(true, 3725, base), "01:02:05");
  EXPECT_EQ(FormatTimeOfDay(false, 3725, base), "01:02:05,000");
  EXPECT_EQ(FormatTimeOfDay(true, 59.9996, base), "00:01:00");  // carries into the minute
  EXPECT_EQ(FormatTimeOfDay(true, 86399.9996, base), "00:00:00");
  EXPECT_EQ(FormatTimeOfDay(true, 90000, base), "01:00:00");
  EXPECT_EQ(FormatTimeOfDay(true, -1, base), "");
  EXPECT_EQ(FormatTimeOfDay(true, std::nan(""), base), "");
  // The fraction of the base counts as well: half a day is noon.
  EXPECT_EQ(FormatTimeOfDay(true, 0, base + 0.5), "12:00:00");
}

TEST_F(CommaLocale, FormatDateOfDay) {
  EXPECT_EQ(FormatDateOfDay(0, 45000), "15.03.2023");
  // The date is not rounded: a tenth of a second before midnight still belongs to the old day, and
  // 86400 is the first second of the next.
  EXPECT_EQ(FormatDateOfDay(86399.9, 45000), "15.03.2023");
  EXPECT_EQ(FormatDateOfDay(86400, 45000), "16.03.2023");
  EXPECT_EQ(FormatDateOfDay(0, 0), "30.12.1899");
  // Day 0 is 30 December 1899, so day 2 is 1 January 1900, day 33 is 1 February, and 28 days later
  // day 61 is 1 March.
  EXPECT_EQ(FormatDateOfDay(0, 61), "01.03.1900");  // 1900 is no leap year
  EXPECT_EQ(FormatDateOfDay(-1, 45000), "");
}

TEST(Colours, ColorToHtml) {
  EXPECT_EQ(ColorToHtml(clr::Red), "#FF0000");
  EXPECT_EQ(ColorToHtml(RGBColor(0x12, 0xAB, 0x0C)), "#12AB0C");
  EXPECT_EQ(ColorToHtml(clr::BtnFace), "#ECE9D8");
  EXPECT_EQ(ColorToHtml(clr::Highlight), "#ECE9D8");
}

TEST(Colours, ScaleColor) {
  // Each channel is limited to 255: 0x80 * 2.5 would be 320.
  EXPECT_EQ(ScaleColor(0x808080, 2.5), 0xFFFFFF);
  EXPECT_EQ(ScaleColor(0x808080, 0.5), 0x404040);
  // Halves go to the even neighbour here, not away from zero as in the fixed-point format.
  EXPECT_EQ(ScaleColor(RGBColor(5, 7, 1), 0.5), RGBColor(2, 4, 0));  // 2.5 -> 2, 3.5 -> 4, 0.5 -> 0
  // A negative product ends at 255, not at 0; only a channel that was 0 stays 0.
  EXPECT_EQ(ScaleColor(RGBColor(10, 0, 20), -1), RGBColor(255, 0, 255));
  // A system colour is not looked up before scaling. What remains of its code is 15 in the lowest
  // byte, which is the red channel.
  EXPECT_EQ(ScaleColor(clr::BtnFace, 1), RGBColor(15, 0, 0));  // the system flag is dropped
}

TEST(FileNames, MakeValidFileName) {
  // Nine characters are replaced, each by one underscore, so the length stays the same. Blanks and
  // umlauts are left alone.
  EXPECT_EQ(MakeValidFileName("a\"b*c/d:e<f>g?h\\i|j.txt"), "a_b_c_d_e_f_g_h_i_j.txt");
  EXPECT_EQ(MakeValidFileName("Messung ä 1.csv"), "Messung ä 1.csv");
}

class DataFiles : public ::testing::Test {
 protected:
  // Both folders are set again for each test, so no result depends on what an earlier test left in
  // the globals.
  void SetUp() override {
    std::filesystem::create_directories(root_ / "prog" / "Data");
    std::filesystem::create_directories(root_ / "proj");
    globals::ProgramDir = root_ / "prog";
    globals::ProjectDir = root_ / "proj";
  }
  void Touch(const std::filesystem::path& p) { WriteBytes(p, "x"); }
  TTempDir root_;
};

TEST_F(DataFiles, EmptyPathStaysEmpty) { EXPECT_EQ(ResolveDataFile(""), ""); }

TEST_F(DataFiles, UnknownFileGoesIntoData) {
  // The backslash separates folders in a stored path even where the system uses a slash; only the
  // last part is kept and looked for.
  EXPECT_EQ(ResolveDataFile("C:\\Messung\\log.csv"), (root_ / "prog" / "Data" / "log.csv").string());
}

TEST_F(DataFiles, ProjectFolderThenDataFolderWins) {
  Touch(root_ / "proj" / "Werte.csv");
  EXPECT_EQ(ResolveDataFile("D:\\alt\\Werte.csv"), (root_ / "proj" / "Werte.csv").string());
  // The project's copy is still there, so this step shows that the data folder has the last word.
  // Its name is returned as it is spelled on disk.
  Touch(root_ / "prog" / "Data" / "werte.CSV");  // found whatever its letter case
  EXPECT_EQ(ResolveDataFile("D:\\alt\\Werte.csv"), (root_ / "prog" / "Data" / "werte.CSV").string());
}

TEST_F(DataFiles, ExistingStoredPathIsKept) {
  Touch(root_ / "elsewhere.csv");
  EXPECT_EQ(ResolveDataFile((root_ / "elsewhere.csv").string()), (root_ / "elsewhere.csv").string());
}

TEST(FileNames, WebServerDataDir) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because the pointer from getenv may no longer be valid once setenv has changed the
  // variable.
  std::string saved = old ? old : "";
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  // Only an absolute folder counts; the program and its web server must agree.
  const struct {
    const char* xdg;
    std::string dir;
  } rows[] = {
      {"/tmp/kx-data", "/tmp/kx-data/KXWebServer10/"},
      {"kx-data", home + "/.local/share/KXWebServer10/"},
      {"", home + "/.local/share/KXWebServer10/"},
  };
  for (const auto& row : rows) {
    setenv("XDG_DATA_HOME", row.xdg, 1);
    // The trailing slash is part of the comparison, as two paths that differ only in it are not
    // equal. EXPECT rather than ASSERT lets the loop go on to the restoring lines below.
    EXPECT_EQ(WebServerDataDir(), std::filesystem::path(row.dir)) << row.xdg;
  }
  // The old pointer now only tells whether the variable was set at all, as unset and empty are
  // different states to restore.
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

}  // namespace
