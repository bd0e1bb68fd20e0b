// The screen programs of the text LCD without a display: every insert kind as
// text (samples while unbound, the bounds a stored record may break), rows
// built from overlapping inserts, and the program record.
#include <cmath>
#include <limits>

#include "PortCardsFixtures.h"
#include "hardware/modules/IO_LCD.h"
#include "hardware/modules/LCDScreens.h"
#include "platform/Locale.h"

namespace portcards_test {
namespace {

// Checks inserts at three levels: one insert rendered to text, several laid over each other into
// the rows of a program, and programs written to a record and read back. An insert takes its value
// through ValueSource or TextSource, pointers it doesn't own, and shows a fixed sample while they
// are null. Render works on that state and BuildRows places the results into rows of 50
// characters. Since records may hold numbers the editor would never produce, much of the checking
// concerns rendering that stays bounded and reading that fails cleanly. No driver has to run for
// any of it.
constexpr Extended kUnbound = -1e300L;  // the case leaves the insert on its samples
// NaN compares unequal to everything, kUnbound included, so a case with this value is bound and
// rendered as a real reading.
const Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();

class LcdInserts : public ::testing::Test {
 protected:
  // Fixes the decimal point and the time and date formats, so expected texts such as "1.50" don't
  // depend on the machine's settings. TearDown removes the override again for the tests that
  // follow.
  void SetUp() override { userlocale::SetOverride(userlocale::Override{".", "%H:%M:%S", "%d.%m.%Y"}); }
  void TearDown() override { userlocale::SetOverride(std::nullopt); }
};

// The members with defaults stand last so that a row of the table names decimals and the high and
// low texts only when its case depends on them.
struct TRenderCase {
  const char* What;
  std::uint8_t Kind;
  int Digits;
  bool Sign, ZeroFill, FlushRight;
  Extended Value;
  std::string Expected;
  int Decimals = 2;
  const char* High = "HIGH";
  const char* Low = "LOW";
};

std::string Blocks(int n) { return std::string(static_cast<std::size_t>(n), '\xFF'); }

TEST_F(LcdInserts, EveryKindRendersItsValueOrItsSample) {
  // A sign takes a column beyond the digits: -7.4 with three digits rounds to -7 and fills four
  // columns as "  -7". Ties round to even, so a ten-cell bar at 55 gives 5.5 and shows 6 blocks,
  // while 45 gives 4.5 and shows 4. A value that doesn't fit, or NaN, fills the digits with '>'.
  // BIN draws with the first character of the high and low texts, so 6 (binary 110) with "#x" and
  // ".y" gives "##.".
  const TRenderCase cases[] = {
      {"INT sign flush right", ikInt, 3, true, false, true, -7.4L, "  -7"},
      {"INT zero fill", ikInt, 3, false, true, true, 42.6L, "043"},
      {"INT too long", ikInt, 2, false, false, true, 123, ">>"},
      {"INT too long, sign column", ikInt, 2, true, false, true, 123, " >>"},
      {"INT negative without sign", ikInt, 3, false, false, true, -5, "  0"},
      {"INT half to even", ikInt, 3, false, false, false, 2.5L, "2"},
      {"INT sample", ikInt, 5, true, false, true, kUnbound, "-99999"},
      {"INT NaN", ikInt, 4, true, false, true, kNaN, ">>>>"},
      {"FIXED", ikFixed, 3, true, false, true, 1.5L, "   1.50"},
      {"FIXED zero fill", ikFixed, 3, false, true, false, 1.5L, "001.50"},
      {"FIXED minus dropped without sign", ikFixed, 3, false, false, false, -1.5L, "1.50"},
      {"FIXED sample", ikFixed, 2, true, false, true, kUnbound, "-99.99"},
      {"FLOAT sample", ikFloat, 5, true, false, true, kUnbound, "-9999.9"},
      {"FLOAT", ikFloat, 4, false, false, true, 3.25L, "3.250"},
      {"FLOAT flush right", ikFloat, 4, true, false, true, 3.5L, " 3.500"},
      {"EXP sample at five digits", ikExp, 5, true, false, true, kUnbound, "-1.2346E+12"},
      {"EXP minus dropped", ikExp, 3, false, false, false, -250, "2.50E+02"},
      {"HEX", ikHex, 4, true, false, true, 255, "00FF"},
      {"HEX too long", ikHex, 4, true, false, true, 70000, ">>>>"},
      {"BIN", ikBin, 4, true, false, true, 5, "0101", 2, "1", "0"},
      {"BIN too long", ikBin, 4, true, false, true, 16, ">>>>", 2, "1", "0"},
      {"BIN own characters", ikBin, 3, true, false, true, 6, "##.", 2, "#x", ".y"},
      {"%BAR half to even", ikBar, 10, true, false, true, 55, "    " + Blocks(6)},
      {"%BAR half to even, down", ikBar, 10, true, false, false, 45, Blocks(4)},
      {"%BAR beyond 100", ikBar, 4, true, false, true, 100.5L, ">>>>"},
      {"%BAR NaN", ikBar, 4, true, false, true, kNaN, ">>>>"},
      {"%BAR sample", ikBar, 3, true, false, true, kUnbound, Blocks(3)},
      {"BOOL at 2.5", ikBool, 5, true, false, true, 2.5L, "LOW"},
      {"BOOL above", ikBool, 5, true, false, true, 2.51L, "HIGH"},
      {"STRING sample", ikString, 8, true, false, true, kUnbound, "$ABBCCDD"},
      {"STRING sample cut", ikString, 5, true, false, true, kUnbound, "$ABBC"},
      {"TEXT", ikText, 5, true, false, true, kUnbound, "ABC"},
      {"unknown kind", 99, 5, true, false, true, 1, ""},
  };
  for (const TRenderCase& c : cases) {
    SCOPED_TRACE(c.What);
    TInsert insert;
    insert.Kind = c.Kind;
    insert.Digits = c.Digits;
    insert.Decimals = c.Decimals;
    insert.Sign = c.Sign;
    insert.ZeroFill = c.ZeroFill;
    insert.FlushRight = c.FlushRight;
    insert.HighText = c.High;
    insert.LowText = c.Low;
    // The insert keeps only a pointer, so the value needs a variable that is still alive when
    // Render runs.
    const Extended value = c.Value;
    // kUnbound is a marker and never shown; the source stays null and Render falls back to the
    // sample.
    if (c.Value != kUnbound) insert.ValueSource = &value;
    EXPECT_EQ(insert.Render(), c.Expected);
  }
}

TEST_F(LcdInserts, TextsGoToTheControllerAsWindows1252Bytes) {
  TInsert insert;
  insert.Text = "Ä°€";
  // The UTF-8 source text becomes one byte per character: C4, B0 and 80.
  EXPECT_EQ(insert.Render(), "\xC4\xB0\x80");
  insert.Kind = ikString;
  // Four characters of the bound text are "Grüß". A cut after four UTF-8 bytes would already end
  // behind the ü, which takes two of them.
  insert.Digits = 4;
  const std::string bound = "Grüße";
  insert.TextSource = &bound;
  EXPECT_EQ(insert.Render(), "Gr\xFC\xDF") << "characters, not bytes, are cut";
}

TEST_F(LcdInserts, BinAndBarWriteTheirDefaultCharactersBack) {
  TInsert bin;
  bin.Kind = ikBin;
  bin.HighText.clear();
  bin.LowText.clear();
  // Render may change the insert: empty texts are replaced by the defaults and stay that way, so a
  // program rendered once can differ from what was loaded.
  bin.Render();
  EXPECT_EQ(bin.HighText, "1");
  EXPECT_EQ(bin.LowText, "0");
  TInsert bar;
  bar.Kind = ikBar;
  bar.HighText.clear();
  bar.Render();
  EXPECT_EQ(bar.HighText, "=");
}

TEST_F(LcdInserts, StoredNumbersBeyondTheEditorsStayBounded) {
  for (std::uint8_t kind : {ikInt, ikFixed, ikFloat, ikExp, ikHex, ikBin, ikBar, ikString}) {
    SCOPED_TRACE(lcd::KindItems()[kind]);
    TInsert insert;
    insert.Kind = kind;
    // A record can hold any int here. Taken literally, the largest would ask for a text of about
    // two billion characters, so Render has to limit digits and decimals itself.
    insert.Digits = std::numeric_limits<int>::max();
    insert.Decimals = std::numeric_limits<int>::max();
    // Digits and decimals may each reach MaxDigits, with 8 more characters for whatever stands
    // around them.
    EXPECT_LE(insert.Render().size(), 2u * lcd::MaxDigits + 8);
    insert.Digits = std::numeric_limits<int>::min();
    insert.Decimals = std::numeric_limits<int>::min();
    EXPECT_LE(insert.Render().size(), 16u);
  }
}

TEST_F(LcdInserts, DescriptorsNameKindAndChannel) {
  const std::pair<std::uint8_t, const char*> cases[] = {{ikText, "TEXT(\"ABC\")"},
                                                        {ikInt, "INT(IN3)"},
                                                        {ikFixed, "FIXED(IN3)"},
                                                        {ikFloat, "FLOAT(IN3)"},
                                                        {ikExp, "EXP(IN3)"},
                                                        {ikHex, "HEX(IN3)"},
                                                        {ikBool, "BOOL(IN3)"},
                                                        {ikBin, "BIN(IN3)"},
                                                        {ikBar, "%BAR(IN3)"},
                                                        {ikTime, "TIME"},
                                                        {ikDate, "DATE"},
                                                        {ikString, "$STRING"},
                                                        {12, "???"}};
  for (const auto& [kind, text] : cases) {
    TInsert insert;
    insert.Kind = kind;
    insert.Channel = 3;
    EXPECT_EQ(insert.Descriptor(), text);
  }
}

TEST_F(LcdInserts, TimeAndDateFollowTheWallClockAndTheLocale) {
  TVirtualClockScope clock;
  TInsert time, date;
  time.Kind = ikTime;
  date.Kind = ikDate;
  const std::string t0 = time.Render(), d0 = date.Render();
  ASSERT_EQ(t0.size(), 8u);
  EXPECT_EQ(t0[2], ':');
  ASSERT_EQ(d0.size(), 10u);
  EXPECT_EQ(d0[2], '.');
  // One hour, in milliseconds, is certain to change the hour shown, whatever time the clock
  // started at.
  clock->ShiftWallClock(3'600'000);
  EXPECT_NE(time.Render(), t0);
  // The shifts add up to 25 hours, so the date differs from the first one at any starting time.
  clock->ShiftWallClock(24 * 3'600'000);
  EXPECT_NE(date.Render(), d0);
}

// ---- rows ----

std::unique_ptr<TInsert> Text(int row, int column, const char* text) {
  // Kind is left at its default, a text insert.
  auto i = std::make_unique<TInsert>();
  i->Row = row;
  i->Column = column;
  i->Text = text;
  return i;
}

TEST_F(LcdInserts, LaterInsertsOverwriteEarlierOnesAndRowsEndAtFifty) {
  struct TCase {
    const char* What;
    bool AbcLater;
    std::string Row2From5;
  } cases[] = {{"ABC listed later", true, "ABCZW"}, {"ABC listed first", false, "AXYZW"}};
  // Both cases use ABC at column 5 and XYZW at column 6 and differ only in list order. With ABC
  // later it covers X and Y and leaves "ABCZW"; with ABC first only its A remains, giving "AXYZW".
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TLCDScreen s;
    // A new program starts with a text insert of its own, which would otherwise show in the first
    // row.
    s.ClearInserts();
    s.Inserts.push_back(Text(2, c.AbcLater ? 6 : 5, c.AbcLater ? "XYZW" : "ABC"));
    s.Inserts.push_back(Text(2, c.AbcLater ? 5 : 6, c.AbcLater ? "ABC" : "XYZW"));
    s.BuildRows();
    EXPECT_EQ(s.Rows[1].substr(4, 5), c.Row2From5);
    EXPECT_EQ(s.Rows[1].substr(0, 4), "    ");
    EXPECT_EQ(s.Rows[0], std::string(50, ' '));
  }

  TLCDScreen s;
  s.ClearInserts();
  // Columns 48 to 50 take U, V and W, and the rest falls off the end of the row.
  s.Inserts.push_back(Text(3, 48, "UVWXYZ"));
  // Places the editor cannot make are kept but not drawn.
  for (auto [row, column] : {std::pair{0, 1}, {5, 1}, {1, 0}, {1, -3}, {1, 51}, {4, std::numeric_limits<int>::max()}})
    s.Inserts.push_back(Text(row, column, "!!"));
  // The out-of-range inserts were added last and would overwrite the others, so any '!' in a row
  // means a position was not checked before drawing.
  s.BuildRows();
  EXPECT_EQ(s.Rows[2].substr(44), "   UVW");
  for (const std::string& row : s.Rows) {
    EXPECT_EQ(row.size(), 50u);
    EXPECT_EQ(row.find('!'), std::string::npos);
  }
}

// ---- records ----

TEST_F(LcdInserts, ProgramsReadBackUnboundAndShowTheirSamples) {
  TLCD d;
  TLCDScreen& s = *d.Screens[7];
  auto insert = std::make_unique<TInsert>();
  insert->Kind = ikInt;
  insert->Digits = 5;
  insert->Row = 2;
  insert->Column = 3;
  insert->Channel = 6;
  insert->HighText = "an";
  insert->LowText = "aus";
  insert->ZeroFill = true;
  insert->Sign = true;
  insert->FlushRight = false;
  insert->Decimals = 4;
  s.Inserts.push_back(std::move(insert));
  // Row, column, digits and kind are all outside what the editor offers. They must pass through
  // the record unchanged, because correcting them on reading would make the second record differ
  // from the first.
  auto odd = Text(9, -2, "Grüße");
  odd->Digits = std::numeric_limits<int>::min();
  odd->Kind = 77;
  d.Screens[255]->Inserts.push_back(std::move(odd));
  d.Control().DisplayType = 12;
  d.ClearOnStop = true;
  d.Reserved = 42;
  const Extended v = 3;
  // Bound while the record is written, to show that the pointer is not stored and the insert reads
  // back with null sources.
  s.Inserts.back()->ValueSource = &v;

  const TBytes record = RecordOf(d);
  auto back = ReadBack<TLCD>(record);
  // Writing the program that was read must give the same bytes, which covers fields that are not
  // compared one by one.
  EXPECT_EQ(RecordOf(*back), record);
  EXPECT_EQ(back->Control().DisplayType, 12);
  EXPECT_TRUE(back->ClearOnStop);
  EXPECT_EQ(back->Reserved, 42);
  EXPECT_EQ(back->Screens[0]->Inserts.front()->Text, "[#0]");
  const TInsert& read = *back->Screens[7]->Inserts.back();
  EXPECT_EQ(read.ValueSource, nullptr);
  EXPECT_EQ(read.TextSource, nullptr);
  // A copy is changed because the insert read back is const and Render may write to its insert.
  TInsert sample = read;
  sample.ZeroFill = false;
  sample.FlushRight = true;
  EXPECT_EQ(sample.Render(), "-99999");
}

TEST_F(LcdInserts, AnInsertCountTheStreamCannotHoldIsAReadError) {
  // Only one integer follows the count. The large count must fail without room being made for a
  // million inserts, and 3 is a believable count that runs into the end of the stream.
  for (const std::int32_t count : {1'000'000, 3}) {
    SCOPED_TRACE(count);
    const TBytes bytes = Written([&](TStream&, TWriter& w) {
      w.WriteInteger(count);
      w.WriteInteger(1);
    });
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Writing leaves the position at the end, so reading has to start from 0 again.
    m.SetPosition(0);
    TReader r(m);
    TLCDScreen s;
    EXPECT_THROW(s.ReadInserts(r), EReadError);
  }
}

TEST_F(LcdInserts, DamagedRecordsReadOrFailAsStreamErrors) {
  // Valid records with some bytes changed: every outcome is a program or a stream error.
  TLCDScreen source;
  source.Inserts.push_back(std::make_unique<TInsert>());
  source.Inserts.back()->Kind = ikBin;
  const TBytes good = Written([&](TStream&, TWriter& w) { source.WriteInserts(w); });
  // A fixed seed makes each run damage the same bytes, so a failing round can be repeated. The
  // unsigned arithmetic wraps around by definition.
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 2000; ++round) {
    TBytes bytes = good;
    // Changes up to three bytes, fewer when the same position comes up twice or a byte receives
    // its old value.
    for (int k = 0; k < 3; ++k) bytes[next() % bytes.size()] = static_cast<std::uint8_t>(next() >> 24);
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    m.SetPosition(0);
    TLCDScreen s;
    try {
      TReader r(m);
      s.ReadInserts(r);
    } catch (const EStreamError&) {
      continue;
    }
    // Damage that still reads as a program may leave odd kinds, places or sizes in its inserts,
    // and these must still build into rows of exactly 50 characters.
    s.BuildRows();
    for (const std::string& row : s.Rows) ASSERT_EQ(row.size(), 50u);
  }
}

}  // namespace
}  // namespace portcards_test
