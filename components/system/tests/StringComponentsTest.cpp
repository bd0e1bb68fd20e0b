// The text operations cycle by cycle: one table of edge cases, the character
// model's rows among them (lengths and positions in characters, codes in
// Windows-1252), then the classes that keep state between cycles.
#include <optional>

#include "components/system/BT_Strings.h"
#include "platform/IniFiles.h"
#include "platform/Locale.h"
#include "testsupport/components/SystemFixtures.h"

namespace {

// An expected output: a text or a number.
struct TOut {
  // Index into the component's outputs, counted from 0.
  int Pin;
  // One of the two is set, and that decides how the output is checked: a text is compared as text
  // and its pin must also be a text pin, a number is compared exactly as a value.
  std::optional<std::string> Text;
  std::optional<Extended> Value;
};
TOut OutT(int pin, std::string text) { return {pin, std::move(text), std::nullopt}; }
TOut OutV(int pin, Extended value) { return {pin, std::nullopt, value}; }

// The compare outputs "A>B", "A=B", "A<B".
std::vector<TOut> Order(int sign) { return {OutV(0, sign > 0 ? 5 : 0), OutV(1, sign == 0 ? 5 : 0), OutV(2, sign < 0 ? 5 : 0)}; }

// One component, its inputs and what they must give after a single cycle. What is not part of the
// test name, which is the row's index; PrintTo shows it together with the class when a row fails.
struct TCase {
  const char* What;
  const char* Cls;
  // By pin index from 0. Inputs beyond the end of the list are not connected, and some rows use
  // this on purpose, such as the replace row without All and CS.
  std::vector<TIn> In;
  std::vector<TOut> Out;
  int Inputs = 0;  // a count the class is set to first, for the variable ones
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Cls << ": " << c.What; }

class StringComponents : public ::testing::TestWithParam<TCase> {};

TEST_P(StringComponents, Cycle) {
  const TCase& c = GetParam();
  // The decimal comma matters for rows that turn numbers into text or back: 2.5 becomes "2,5", and
  // "12,5" is read as 12.5.
  userlocale::SetOverride(userlocale::Override{",", "", ""});
  auto component = Create(c.Cls);
  // The count comes first, so that the added pins exist before the feed sets them.
  if (c.Inputs) component->SetInputCount(c.Inputs);
  TFeed feed(*component);
  for (std::size_t i = 0; i < c.In.size(); ++i) feed.Set(static_cast<int>(i), c.In[i]);
  // The start follows the wiring and comes before the cycle, so the cycle under test is the first
  // one after a start.
  component->SimStart();
  feed.Step();
  for (const TOut& o : c.Out) {
    if (o.Text) {
      EXPECT_EQ(OutText(*component, o.Pin), *o.Text) << "output " << o.Pin;
      EXPECT_TRUE(component->Outputs[static_cast<std::size_t>(o.Pin)]->IsTextPin());
    } else {
      EXPECT_EQ(OutValue(*component, o.Pin), *o.Value) << "output " << o.Pin;
    }
  }
  userlocale::SetOverride(std::nullopt);
}

// Built by count, since a literal turned into a string would end at the NUL and give an empty
// text.
const std::string kNul(1, '\0');

// Positions count characters from 1. For the multiplexer the inputs are EN, the selects and then
// the channels, and an open select reads high. S0 and S2 high give 1 + 4 = 5, so "c5"; with 16
// channels S1, S2 and S3 give 2 + 4 + 8 = 14, and the input count is 1 + 4 + 16 = 21. Chr takes
// its code modulo 256: 321 - 256 = 65, the letter A. A number read through its text keeps the
// digits of that text, so 3.14159265 comes back as 3.1415927.
INSTANTIATE_TEST_SUITE_P(
    Table, StringComponents,
    ::testing::Values(
        TCase{"an open P counts as 1", "TBTStrCopy", {T("abcdef"), Open(), N(3)}, {OutT(0, "abc")}},
        TCase{"P beyond the length", "TBTStrCopy", {T("abcdef"), N(7), N(3)}, {OutT(0, "")}},
        TCase{"cut at the end", "TBTStrCopy", {T("abcdef"), N(5), N(10)}, {OutT(0, "ef")}},
        TCase{"P at the last character", "TBTStrCopy", {T("abcdef"), N(6), N(3)}, {OutT(0, "f")}},
        TCase{"N open copies nothing", "TBTStrCopy", {T("abcdef"), N(2), Open()}, {OutT(0, "")}},
        TCase{"characters, not bytes", "TBTStrCopy", {T("\u00e4\u20acx\u00f6"), N(2), N(2)}, {OutT(0, "\u20acx")}},
        TCase{"i = 2", "TBTStrIndex", {T("abc"), N(2)}, {OutT(0, "b")}},
        TCase{"i = 0", "TBTStrIndex", {T("abc"), N(0)}, {OutT(0, "")}},
        TCase{"i beyond the length", "TBTStrIndex", {T("abc"), N(4)}, {OutT(0, "")}},
        TCase{"a character of two bytes", "TBTStrIndex", {T("a\u00e4c"), N(2)}, {OutT(0, "\u00e4")}},
        TCase{"P = 0 leaves the text", "TBTStrDelete", {T("abcdef"), N(0), N(2)}, {OutT(0, "abcdef")}},
        TCase{"P 2, N 2", "TBTStrDelete", {T("abcdef"), N(2), N(2)}, {OutT(0, "adef")}},
        TCase{"N cut at the end", "TBTStrDelete", {T("abc"), N(2), N(10)}, {OutT(0, "a")}},
        TCase{"N = 0 leaves the text", "TBTStrDelete", {T("abc"), N(1), N(0)}, {OutT(0, "abc")}},
        TCase{"by characters", "TBTStrDelete", {T("\u00e4\u00f6\u00fc"), N(2), N(1)}, {OutT(0, "\u00e4\u00fc")}},
        TCase{"at Pos 0", "TBTStrInsert", {T("abc"), T("X"), N(0)}, {OutT(0, "Xabc")}},
        TCase{"beyond the end", "TBTStrInsert", {T("abc"), T("X"), N(9)}, {OutT(0, "abcX")}},
        TCase{"before position 2", "TBTStrInsert", {T("\u00e4bc"), T("\u20ac"), N(2)}, {OutT(0, "\u00e4\u20acbc")}},
        TCase{"nothing to insert", "TBTStrInsert", {T("abc"), T(""), N(2)}, {OutT(0, "abc")}},
        TCase{"321 modulo 256", "TBTStrChr", {N(321)}, {OutT(0, "A")}},
        TCase{"128 is the euro sign", "TBTStrChr", {N(128)}, {OutT(0, "\u20ac")}},
        TCase{"0 is one character", "TBTStrChr", {N(0)}, {OutT(0, kNul)}},
        TCase{"the euro sign is 128", "TBTStrASCII", {T("\u20ac")}, {OutV(0, 128)}},
        TCase{"no Windows-1252 byte gives 63", "TBTStrASCII", {T("\u03a9")}, {OutV(0, 63)}},
        TCase{"the first character", "TBTStrASCII", {T("\u00e4bc")}, {OutV(0, 0xE4)}},
        TCase{"empty gives 0", "TBTStrASCII", {T("")}, {OutV(0, 0)}},
        TCase{"CS low, All high", "TBTStrReplace", {T("xAByab"), T("ab"), T("Z"), High(), Low()}, {OutT(0, "xZyZ")}},
        TCase{"CS low, All low", "TBTStrReplace", {T("xAByab"), T("ab"), T("Z"), Low(), Low()}, {OutT(0, "xZyab")}},
        TCase{"CS high", "TBTStrReplace", {T("xAByab"), T("ab"), T("Z"), High(), High()}, {OutT(0, "xAByZ")}},
        TCase{"the Windows-1252 upper case", "TBTStrReplace", {T("x\u00e4bY"), T("\u00c4B"), T("z"), Low(), Low()},
              {OutT(0, "xzY")}},
        TCase{"upper case outside the code page", "TBTStrReplace", {T("\u03c9\u03a9"), T("\u03a9"), T("-"), High(), Low()},
              {OutT(0, "--")}},
        TCase{"ß and µ keep their case", "TBTStrReplace", {T("SS\u00df\u00b5M"), T("\u00df\u039c"), T("-"), High(), Low()},
              {OutT(0, "SS\u00df\u00b5M")}},
        TCase{"the text as it was is searched", "TBTStrReplace", {T("aaa"), T("aa"), T("a"), High(), High()},
              {OutT(0, "aa")}},
        TCase{"an empty $Old leaves the text", "TBTStrReplace", {T("abc"), T(""), T("x"), High(), High()},
              {OutT(0, "abc")}},
        TCase{"an empty text stays empty", "TBTStrReplace", {T(""), T("a"), T("x"), High(), High()}, {OutT(0, "")}},
        TCase{"open All and CS: the first, exactly", "TBTStrReplace", {T("abAB"), T("AB"), T("-")}, {OutT(0, "ab-")}},
        TCase{"abc < abd", "TBTStrCompare", {T("abc"), T("abd")}, Order(-1)},
        TCase{"the shorter one is smaller", "TBTStrCompare", {T("ab"), T("abc")}, Order(-1)},
        TCase{"two empty texts", "TBTStrCompare", {T(""), T("")}, Order(0)},
        TCase{"by Windows-1252 codes: \u20ac (0x80) < \u00e4 (0xE4)", "TBTStrCompare", {T("\u20ac"), T("\u00e4")}, Order(-1)},
        TCase{"no byte: by code point, never equal", "TBTStrCompare", {T("\u03a9"), T("\u0416")}, Order(-1)},
        TCase{"no byte sorts after every code", "TBTStrCompare", {T("\u03a9"), T("\u00ff")}, Order(1)},
        TCase{"a numeric net", "TBTStrCompare", {N(12), T("12")}, Order(0)},
        TCase{"\u00e4 is one character", "TBTStrLength", {T("\u00e4")}, {OutV(0, 1)}},
        TCase{"the text of a number", "TBTStrLength", {N(3.25)}, {OutV(0, 4)}},
        TCase{"open", "TBTStrLength", {Open()}, {OutV(0, 0)}},
        TCase{"in characters", "TBTStrPos", {T("x\u00e4\u00f6b\u00f6b"), T("\u00f6b")}, {OutV(0, 3)}},
        TCase{"not found", "TBTStrPos", {T("abc"), T("d")}, {OutV(0, 0)}},
        TCase{"case-sensitive", "TBTStrPos", {T("abc"), T("B")}, {OutV(0, 0)}},
        TCase{"an empty $S", "TBTStrPos", {T("abc"), T("")}, {OutV(0, 0)}},
        TCase{"U+0001 and tabs, not U+00A0", "TBTStrTrim", {T("\u0001\t a b\u00a0 \t"), High(), High()},
              {OutT(0, "a b\u00a0")}},
        TCase{"only the left", "TBTStrTrim", {T("  ab  "), High(), Low()}, {OutT(0, "ab  ")}},
        TCase{"only the right", "TBTStrTrim", {T("  ab  "), Low(), High()}, {OutT(0, "  ab")}},
        TCase{"U+0000 is trimmed", "TBTStrTrim", {T(kNul + "a" + kNul), High(), High()}, {OutT(0, "a")}},
        TCase{"nothing left", "TBTStrTrim", {T(" \t "), High(), High()}, {OutT(0, "")}},
        TCase{"upper: umlauts stay", "TBTStrUpper", {T("a\u00e4A\u00c4z"), High()}, {OutT(0, "A\u00e4A\u00c4Z")}},
        TCase{"lower: umlauts stay", "TBTStrUpper", {T("a\u00e4A\u00c4Z"), Low()}, {OutT(0, "a\u00e4a\u00c4z")}},
        TCase{"all selects open: the last channel", "TBTStrMux",
              {Open(), Open(), Open(), Open(), T("c0"), T("c1"), T("c2"), T("c3"), T("c4"), T("c5"), T("c6"),
               T("c7")},
              {OutT(0, "c7")}},
        TCase{"EN low", "TBTStrMux", {Low(), Open(), Open(), Open(), T("c0"), T("c1"), T("c2"), T("c3")},
              {OutT(0, "")}},
        TCase{"S0 + 4 x S2", "TBTStrMux",
              {High(), High(), Low(), High(), T("c0"), T("c1"), T("c2"), T("c3"), T("c4"), T("c5"), T("c6"),
               T("c7")},
              {OutT(0, "c5")}},
        TCase{"16 channels", "TBTStrMux",
              {High(), Low(), High(), High(), High(), T("0"), T("1"), T("2"), T("3"), T("4"), T("5"), T("6"), T("7"),
               T("8"), T("9"), T("10"), T("11"), T("12"), T("13"), T("14"), T("15")},
              {OutT(0, "14")},
              21},
        TCase{"in input order, open ones empty", "TBTStrPlus", {T("ab"), Open(), T("\u20ac")}, {OutT(0, "ab\u20ac")}, 3},
        TCase{"a number as its standard text", "TBTStrPlus", {T("U="), N(2.5)}, {OutT(0, "U=2,5")}},
        TCase{"text to number", "TBT_Str_Value", {T("Temp: 12,5 V")}, {OutV(0, 12.5)}},
        TCase{"True in any case", "TBT_Str_Value", {T("isTRUE")}, {OutV(0, 5)}},
        TCase{"a number through its text", "TBT_Str_Value", {N(3.14159265)}, {OutV(0, 3.1415927L)}}),
    [](const auto& info) { return std::to_string(info.index); });

// The round trip covers the codes to which Windows-1252 assigns no character, such as 0x81, and
// the NUL. The length check makes sure that a code above 127 is still one character, however many
// bytes hold it.
TEST(StringComponents, EveryCodeSurvivesChrThenAsc) {
  auto chr = Create("TBTStrChr");
  auto asc = Create("TBTStrASCII");
  TFeed in(*chr);
  // Wired output to input without a sheet, so nothing runs the two in order: chr has to step
  // before asc calculates, or asc would see the code of the round before.
  asc->Inputs[0]->Source = chr->Outputs[0].get();
  for (int code = 0; code < 256; ++code) {
    in.Set(0, N(code)).Step();
    asc->Calculate();
    EXPECT_EQ(OutValue(*asc, 0), code);
    auto length = Create("TBTStrLength");
    length->Inputs[0]->Source = chr->Outputs[0].get();
    length->Calculate();
    EXPECT_EQ(OutValue(*length, 0), 1) << code;
  }
}

TEST(StringComponents, TheConstantIsSetAtStartOnly) {
  auto c = CreateAs<TBT_Str_Fest>("TBT_Str_Fest");
  c->ConstText = "Kessel \u00e4";
  c->SimStart();
  EXPECT_EQ(OutText(*c, 0), "Kessel \u00e4");
  c->ConstText = "neu";
  c->Calculate();
  EXPECT_EQ(OutText(*c, 0), "Kessel \u00e4") << "a change shows at the next start";
  // The hint is built from the present ConstText, so it already shows "neu" while the output still
  // has the text of the last start. Its lines are separated by a carriage return.
  c->SetNumber(4);
  EXPECT_EQ(c->GetHint(), "$CNST 4\r$Const\r= \"neu\"");
}

// While /Hld is high the output follows the input, and while it is low the last text passed stays.
TEST(StringComponents, HoldPassesWhileHighAndHoldsWhileLow) {
  auto hold = CreateAs<TBTStrHold>("TBTStrHold");
  TFeed feed(*hold);
  hold->SimStart();
  feed.Set(0, T("a")).Set(1, High()).Step();
  EXPECT_EQ(OutText(*hold, 0), "a");
  // The new text and the low level arrive in the same cycle, and the level wins: "b" is not taken
  // over.
  feed.Set(1, Low()).Set(0, T("b")).Step();
  EXPECT_EQ(OutText(*hold, 0), "a");
  feed.Set(1, Open()).Step();
  EXPECT_EQ(OutText(*hold, 0), "b") << "an open /Hld reads high";
  // A stop clears the remembered text as well as the output, so nothing held is left over for the
  // next run.
  hold->SimStop();
  EXPECT_EQ(OutText(*hold, 0), "");
  EXPECT_EQ(hold->HeldText, "");
}

// A write appends "$" to the buffer, and a read moves the first N characters from the buffer to
// "$Data". Both react to a fall from high to low between two cycles, so an input has to be seen
// high in one step before a low one counts. /CLR stays open until the last part, and open does not
// clear.
TEST(StringComponents, BufferWritesAndReadsOnFallingEdges) {
  auto buffer = CreateAs<TBTStrBuffer>("TBTStrBuffer");
  TFeed feed(*buffer);
  buffer->SimStart();
  // Inputs "$", "|W", "|R", "/CLR", "N"; outputs "$Buf", "$Data".
  feed.Set(0, T("ab")).Set(1, High()).Set(2, High()).Set(4, N(3)).Step();
  EXPECT_EQ(OutText(*buffer, 0), "") << "a rising edge writes nothing";
  feed.Set(1, Low()).Step();
  EXPECT_EQ(OutText(*buffer, 0), "ab");
  feed.Step();
  EXPECT_EQ(OutText(*buffer, 0), "ab") << "a low level writes once";
  // Step returns the feed, so the high and the low cycle of a pulse can stand in one chain. The
  // high cycle is needed because |W was still low from the write before.
  feed.Set(0, T("c\u00e4")).Set(1, High()).Step().Set(1, Low()).Step();
  EXPECT_EQ(OutText(*buffer, 0), "abc\u00e4");
  feed.Set(2, Low()).Step();
  EXPECT_EQ(OutText(*buffer, 1), "abc");
  EXPECT_EQ(OutText(*buffer, 0), "\u00e4") << "N counts characters";
  // One character is left and N is still 3, so the read takes what there is. "$Data" is replaced
  // by it, not extended.
  feed.Set(2, High()).Step().Set(2, Low()).Step();
  EXPECT_EQ(OutText(*buffer, 1), "\u00e4") << "fewer than N";
  EXPECT_EQ(OutText(*buffer, 0), "");

  // /CLR low empties both and wins over a write in the same cycle.
  feed.Set(1, High()).Step().Set(1, Low()).Step();
  // The input still has the text of the last write, so this pulse has filled the buffer again. The
  // test stops here if it has not, since clearing an empty buffer would prove nothing.
  ASSERT_EQ(OutText(*buffer, 0), "c\u00e4");
  // |W goes high again so that the next step brings its falling edge together with the low /CLR.
  feed.Set(1, High()).Step();
  feed.Set(1, Low()).Set(3, Low()).Step();
  EXPECT_EQ(OutText(*buffer, 0), "");
  EXPECT_EQ(OutText(*buffer, 1), "");
  EXPECT_EQ(buffer->BufferText, "");
}

// Two texts written, "ab" and "cd", then three characters read.
TEST(StringComponents, BufferAbCdReadThree) {
  auto buffer = CreateAs<TBTStrBuffer>("TBTStrBuffer");
  TFeed feed(*buffer);
  buffer->SimStart();
  feed.Set(4, N(3));
  // Two full pulses on |W leave "abcd" in the buffer: texts are joined without a mark between
  // them, so a read can cross the border between two writes.
  for (const char* text : {"ab", "cd"}) feed.Set(0, T(text)).Set(1, High()).Step().Set(1, Low()).Step();
  feed.Set(2, High()).Step().Set(2, Low()).Step();
  EXPECT_EQ(OutText(*buffer, 1), "abc");
  EXPECT_EQ(OutText(*buffer, 0), "d");
}

// Gives the state tests a temporary folder for the file in which the states are saved.
class StringStates : public TTempFolderTest {};

// A stop and a start through the state file put the texts back on the outputs.
TEST_F(StringStates, BufferAndHoldComeBackAfterAStop) {
  TPlatine sheet;
  sheet.SetSheetName("MAIN");
  // Both parts are placed on a sheet, since starting, stopping, saving and loading go through the
  // sheet here. The pointers stay in use over the stop and the second start.
  auto* buffer = dynamic_cast<TBTStrBuffer*>(PlaceClass(sheet, "TBTStrBuffer", 1000, 300));
  auto* hold = dynamic_cast<TBTStrHold*>(PlaceClass(sheet, "TBTStrHold", 1000, 1300));
  const std::filesystem::path file = Folder() / "Project_Default.set";
  sheet.StartSimulation();
  // The texts are put straight into the fields, without pulses on the inputs. They are chosen to
  // strain an INI file: blanks at both ends, a semicolon, double and single quotes, and a line
  // break.
  buffer->BufferText = "  offen; \"x\"  ";
  buffer->DataText = "Zeile 1\r\nZeile 2";
  hold->HeldText = "'gehalten'";
  {
    // The INI object is confined to its block, so the later blocks read through new objects on the
    // same path and not from what this one holds in memory.
    TIniFile ini(file);
    sheet.SaveStates(ini);
  }
  // The states are saved before this, because the stop empties the texts.
  sheet.StopSimulation();
  EXPECT_EQ(OutText(*buffer, 0), "");
  EXPECT_EQ(OutText(*hold, 0), "");

  {
    TIniFile ini(file);
    // The section is made of the sheet name and the part's symbol with its number; the buffer
    // keeps two keys, one for each of its outputs.
    EXPECT_TRUE(ini.ValueExists("MAIN.$BUF1", "Buffer"));
    EXPECT_TRUE(ini.ValueExists("MAIN.$BUF1", "Data"));
    EXPECT_TRUE(ini.ValueExists("MAIN.$HLD1", "Hold"));
  }
  sheet.StartSimulation();
  {
    TIniFile ini(file);
    // Loading follows the start, and the restored texts are expected on the outputs at once, with
    // no cycle run in between.
    sheet.LoadStates(ini, 0);
  }
  EXPECT_EQ(OutText(*buffer, 0), "  offen; \"x\"  ") << "blanks at the ends kept";
  // The carriage return and the line feed each become a blank, hence the two blanks between the
  // lines.
  EXPECT_EQ(OutText(*buffer, 1), "Zeile 1  Zeile 2") << "a line break cannot stand in the file";
  EXPECT_EQ(OutText(*hold, 0), "'gehalten'");
  EXPECT_EQ(hold->HeldText, "'gehalten'");
  sheet.StopSimulation();
}

TEST_F(StringStates, MissingKeysGiveEmptyTexts) {
  auto hold = CreateAs<TBTStrHold>("TBTStrHold");
  // A text is set beforehand to show that a missing key empties the field and does not leave the
  // old value. The file named below has not been written, so no section or key exists.
  hold->HeldText = "alt";
  TIniFile ini(Folder() / "Leer_Default.set");
  hold->LoadState(ini, "MAIN", 0);
  EXPECT_EQ(hold->HeldText, "");
  EXPECT_EQ(OutText(*hold, 0), "");
}

}  // namespace
