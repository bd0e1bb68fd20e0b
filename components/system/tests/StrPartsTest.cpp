// A text split at its separator character, and a number turned into text by a
// number format.
#include "components/system/BT_StringParts.h"
#include "platform/Locale.h"
#include "testsupport/components/SystemFixtures.h"

namespace {

// Checks two text components: one splits a text at a separator character, the other writes a
// number in a given format. For the split, a table row sets the number of outputs and the
// separator, feeds the text for one cycle and compares the parts, read from "$1" onwards. The
// separator is a Windows-1252 code, so 0x80 cuts at the euro sign. The format test changes format,
// input and locale in turn on a single component, so its steps depend on their order.
struct TPartsCase {
  const char* Text;
  int Outputs;
  int Separator;
  std::vector<std::string> Parts;  // "$1" first
};

void PrintTo(const TPartsCase& c, std::ostream* os) { *os << '"' << c.Text << "\" into " << c.Outputs; }

class StrParts : public ::testing::TestWithParam<TPartsCase> {};

TEST_P(StrParts, SplitAtTheSeparator) {
  const TPartsCase& c = GetParam();
  auto parts = CreateAs<TBTStrParts>("TBTStrParts");
  parts->SetOutputCount(c.Outputs);
  parts->Separator = c.Separator;
  TFeed(*parts).Set(0, T(c.Text)).Step();
  std::vector<std::string> got;
  // "$1" is the last output of the list.
  for (int k = 1; k <= c.Outputs; ++k) {
    // Outputs are listed backwards: with four of them "$1" is at index 3 and "$4" at index 0.
    const auto& pin = *parts->Outputs[static_cast<std::size_t>(c.Outputs - k)];
    EXPECT_EQ(pin.Name, "$" + std::to_string(k));
    got.push_back(pin.GetText());
  }
  EXPECT_EQ(got, c.Parts);
}

// With too few outputs the last part keeps the uncut remainder: "a;b;c" into 2 gives "a" and
// "b;c". With too many, the spare ones are empty.
INSTANTIATE_TEST_SUITE_P(
    Table, StrParts,
    ::testing::Values(TPartsCase{"a;b;c", 4, ';', {"a", "b", "c", ""}},
                      TPartsCase{"a;b;c", 2, ';', {"a", "b;c"}},
                      TPartsCase{";x", 2, ';', {"", "x"}},
                      // After the last cut the rest is empty: the trailing separator is not put back.
                      TPartsCase{"a;b;", 2, ';', {"a", "b"}},
                      TPartsCase{"abc", 3, ';', {"abc", "", ""}},
                      TPartsCase{"", 2, ';', {"", ""}},
                      TPartsCase{"a;;b", 3, ';', {"a", "", "b"}},
                      TPartsCase{"1\u20ac2\u20ac3\u20ac4", 3, 0x80, {"1", "2", "3\u20ac4"}},
                      TPartsCase{"\u00e4,\u00f6", 2, ',', {"\u00e4", "\u00f6"}},
                      // A character without a byte is not the separator "?" (63).
                      TPartsCase{"a\u03a9b?c", 2, '?', {"a\u03a9b", "c"}}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(StrParts, DefaultsAndPinNames) {
  auto parts = CreateAs<TBTStrParts>("TBTStrParts");
  EXPECT_EQ(parts->Separator, ';');
  EXPECT_EQ(parts->OutputCount, 4);
  EXPECT_EQ(parts->Inputs[0]->Name, "$");
  EXPECT_EQ(parts->Outputs[0]->Name, "$4");
  EXPECT_EQ(parts->Outputs[3]->Name, "$1");
}

TEST(StrParts, NulAsSeparator) {
  auto parts = CreateAs<TBTStrParts>("TBTStrParts");
  parts->SetOutputCount(2);
  parts->Separator = 0;
  // The length is given because a plain literal would end at the NUL. Code 0 is a separator like
  // the others, not a sign for none.
  TFeed(*parts).Set(0, T(std::string("ab\0cd", 5))).Step();
  EXPECT_EQ(OutText(*parts, 1), "ab");
  EXPECT_EQ(OutText(*parts, 0), "cd");
}

struct TFormatCase {
  Extended Value;
  std::uint8_t Kind;
  const char* Text;
};

TEST(StrFormat, TheNumberInTheFormatWithTheDecimalSeparatorOfTheSystem) {
  // The override is process-wide, so it is lifted at the end for the tests that follow.
  userlocale::SetOverride(userlocale::Override{",", "", ""});
  auto format = CreateAs<TBTStrFormat>("TBTStrFormat");
  EXPECT_EQ(format->Format, TFormat{}) << "floating point, 3 digits, 2 decimals";
  TFeed feed(*format);
  feed.Set(0, N(3.14159)).Step();
  EXPECT_EQ(OutText(*format, 0), " 3,14");
  format->Format.Kind = fk::Fixed;
  format->Format.Prefix = "U=";
  feed.Step();
  EXPECT_EQ(OutText(*format, 0), "U= 003,14") << "a changed format shows at once";
  feed.Set(0, Open()).Step();
  EXPECT_EQ(OutText(*format, 0), "U= 000,00") << "open reads 0";
  userlocale::SetOverride(userlocale::Override{".", "", ""});
  // The component is started again after the separator has changed to a point. The minus takes the
  // place of the blank that stood before the positive number.
  format->SimStart();
  feed.Set(0, N(-2.5)).Step();
  EXPECT_EQ(OutText(*format, 0), "U=-002.50");
  userlocale::SetOverride(std::nullopt);
}

}  // namespace
