// Records of the text classes byte for byte against bytes built by hand, and
// damaged pin counts and settings brought back into range. (Every class also runs
// the every-class record suites of families_tests.)
#include "components/system/BT_StringInfo.h"
#include "components/system/BT_StringParts.h"
#include "components/system/BT_Strings.h"
#include "platform/ObjectStream.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/SystemFixtures.h"
#include "testsupport/platform/FieldLength.h"

namespace {

// A string of the object stream: ASCII as type 6 with a length byte, other text as type 20 with UTF-8.
TBytes ShortString(const std::string& ascii) {
  // The length has to fit the single byte after the type, hence the limit of 255. "Kessel 1"
  // becomes 6, 8 and then its eight characters; an empty text becomes 6, 0.
  TBytes b{6, FieldLength(ascii, 255)};
  for (char c : ascii) b.push_back(static_cast<std::uint8_t>(c));
  return b;
}

// Needed where a class stores strings after other fields: the tail of TBTStrFormat is its number
// and flag bytes followed by the prefix and then the suffix, each with its own type and length.
TBytes Concat(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const TBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The own fields of a fresh component: the class's defaults.
TEST(Records, DefaultFields) {
  // An empty list means that the class adds nothing of its own to the record of a component.
  const std::pair<const char*, TBytes> rows[] = {
      {"TBT_Str_Fest", {6, 0}},
      {"TBTStrInfo", {2, 0}},
      {"TBTStrFormat", {2, 1, 2, 3, 2, 2, 8, 8, 9, 8, 8, 8, 8, 8, 6, 0, 6, 0}},
      {"TBTStrParts", {2, ';'}},
      {"TBTStrPlus", {}},
      {"TBTStrCRC", {}},
  };
  for (const auto& [cls, fields] : rows) EXPECT_EQ(OwnFieldsOf(*Create(cls)), fields) << cls;
}

struct TGolden {
  const char* What;
  const char* Cls;
  int Inputs, Outputs;
  // The class's own fields, which ComponentRecord places in the record together with the given pin
  // counts.
  TBytes Tail;
  // Gets the base class and casts by reference, so a component of the wrong class throws instead
  // of yielding a null pointer.
  std::function<void(TIOBauteil&)> Check;
};

TEST(Records, GoldenBytesReadAndWriteByteForByte) {
  // Whole numbers take the narrowest type that holds them with their sign: 48 is type 2 with one
  // byte, 255 needs type 3 with two, 100000 type 4 with four, low byte first. The UTF-8 constant
  // has a four-byte length of 5: three bytes for the euro sign, one each for "x" and "!".
  const TGolden rows[] = {
      {"an ASCII constant", "TBT_Str_Fest", 0, 1, ShortString("Kessel 1"),
       [](TIOBauteil& c) { EXPECT_EQ(dynamic_cast<TBT_Str_Fest&>(c).ConstText, "Kessel 1"); }},
      {"a constant in UTF-8", "TBT_Str_Fest", 0, 1, {20, 5, 0, 0, 0, 0xE2, 0x82, 0xAC, 'x', '!'},
       [](TIOBauteil& c) { EXPECT_EQ(dynamic_cast<TBT_Str_Fest&>(c).ConstText, "\u20acx!"); }},
      {"item 48", "TBTStrInfo", 0, 2, {2, 48},
       [](TIOBauteil& c) { EXPECT_EQ(dynamic_cast<TBTStrInfo&>(c).InfoIndex, 48); }},
      {"item 85 is kept as it was", "TBTStrInfo", 0, 2, {2, 85},
       [](TIOBauteil& c) {
         EXPECT_EQ(dynamic_cast<TBTStrInfo&>(c).InfoIndex, 85);
         // An item that yields no text must leave both outputs empty, yet the number itself stays
         // 85 so that it is written back unchanged.
         c.Calculate();
         EXPECT_EQ(OutText(c, 0), "");
         EXPECT_EQ(OutText(c, 1), "");
       }},
      {"item 100000", "TBTStrInfo", 0, 2, {4, 0xA0, 0x86, 0x01, 0x00},
       [](TIOBauteil& c) { EXPECT_EQ(dynamic_cast<TBTStrInfo&>(c).InfoIndex, 100000); }},
      {"fixed, 4 digits, 1 decimal, plus sign, prefix and suffix", "TBTStrFormat", 1, 1,
       Concat({{2, 1, 2, 4, 2, 1, 9, 8, 8, 8, 8, 8, 8, 9}, ShortString("U="), ShortString(" V")}),
       [](TIOBauteil& c) {
         const TFormat& f = dynamic_cast<TBTStrFormat&>(c).Format;
         EXPECT_EQ(f.Kind, fk::Fixed);
         EXPECT_EQ(f.Digits, 4);
         EXPECT_EQ(f.Decimals, 1);
         EXPECT_TRUE(f.PlusSign);
         EXPECT_EQ(f.Prefix, "U=");
         EXPECT_EQ(f.Suffix, " V");
       }},
      {"a comma into 3 parts", "TBTStrParts", 1, 3, {2, ','},
       [](TIOBauteil& c) {
         EXPECT_EQ(dynamic_cast<TBTStrParts&>(c).Separator, ',');
         EXPECT_EQ(c.OutputCount, 3);
         // The outputs are numbered downwards: with three parts the first pin is the one for part
         // 3.
         EXPECT_EQ(c.Outputs[0]->Name, "$3");
       }},
      {"separator 255 into 16 parts", "TBTStrParts", 1, 16, {3, 0xFF, 0x00},
       [](TIOBauteil& c) { EXPECT_EQ(dynamic_cast<TBTStrParts&>(c).Separator, 255); }},
  };
  for (const TGolden& row : rows) {
    SCOPED_TRACE(row.What);
    const TBytes golden = ComponentRecord(row.Inputs, row.Outputs, row.Tail);
    auto c = Create(row.Cls);
    ReadInto(*c, golden);
    // Compared before the row's own check runs, because a check may calculate the component and so
    // change its state.
    EXPECT_EQ(RecordOf(*c), golden);
    EXPECT_EQ(c->Caption, "Stored");
    row.Check(*c);
  }
}

struct TCounts {
  const char* Cls;
  // The counts as they stand in the record; Inputs and Outputs below are those expected after
  // reading.
  int StoredInputs, StoredOutputs;
  TBytes Tail;
  int Inputs, Outputs;
};

// Two ways of repair show here. TBTStrPlus and TBTStrParts go to the nearest limit: 40 inputs
// become 16, 1 becomes 2, while 9 stays. TBTStrMux knows only certain counts, so 5, 40 and 0 all
// fall back to 12, while 4 and 21 stay.
TEST(Records, DamagedCountsAreBroughtBack) {
  const TCounts rows[] = {
      {"TBTStrPlus", 40, 1, {}, 16, 1},    {"TBTStrPlus", 1, 3, {}, 2, 1},
      {"TBTStrPlus", 9, 1, {}, 9, 1},      {"TBTStrMux", 5, 1, {}, 12, 1},
      {"TBTStrMux", 40, 1, {}, 12, 1},     {"TBTStrMux", 0, 0, {}, 12, 1},
      {"TBTStrMux", 21, 1, {}, 21, 1},     {"TBTStrMux", 4, 2, {}, 4, 1},
      {"TBTStrParts", 1, 40, {2, ';'}, 1, 16}, {"TBTStrParts", 3, 1, {2, ';'}, 1, 2},
      {"TBTStrCopy", 7, 0, {}, 3, 1},      {"TBTStrCompare", 2, 1, {}, 2, 3},
      {"TBTStrCRC", 1, 1, {}, 8, 1},       {"TBTStrInfo", 2, 0, {2, 0}, 0, 2},
      {"TBT_Str_Fest", 1, 4, {6, 0}, 0, 1},
  };
  for (const TCounts& r : rows) {
    SCOPED_TRACE(std::string(r.Cls) + " " + std::to_string(r.StoredInputs) + "/" + std::to_string(r.StoredOutputs));
    auto c = Create(r.Cls);
    ReadInto(*c, ComponentRecord(r.StoredInputs, r.StoredOutputs, r.Tail));
    EXPECT_EQ(c->InputCount, r.Inputs);
    EXPECT_EQ(c->OutputCount, r.Outputs);
    // The inversion of the pins that remain is kept: every other stored pin was inverted.
    if (c->InputCount > 1 && r.StoredInputs > 1) {
      // Pin 1 is the first inverted one. It can be checked only if the record held it and the
      // component still has it: TBTStrPlus stored with one input gets a new second pin, and
      // TBTStrInfo keeps no inputs.
      EXPECT_TRUE(c->Inputs[1]->Inverted);
    }
  }
}

// The value saturates and does not wrap: 300 becomes 255, not 44, and -5 becomes 0, not 251.
TEST(Records, SeparatorClampedToACode) {
  for (const auto& [stored, kept] : std::initializer_list<std::pair<std::int32_t, int>>{{300, 255}, {-5, 0}, {59, 59}}) {
    auto parts = CreateAs<TBTStrParts>("TBTStrParts");
    ReadInto(*parts, ComponentRecord(1, 4, IntegerField(stored)));
    EXPECT_EQ(parts->Separator, kept) << stored;
  }
}

TEST(Records, MuxCodeFollowsTheInputCount) {
  auto mux = CreateAs<TBTStrMux>("TBTStrMux");
  // A fresh component has code 2, the 12 inputs that damaged counts also fall back to.
  EXPECT_EQ(mux->GetChannelCode(), 2);
  // Code n means n+1 select pins, 2^(n+1) data pins and EN: code 1 gives 2 + 4 + 1 = 7, code 3
  // gives 4 + 16 + 1 = 21.
  const int inputs[] = {4, 7, 12, 21};
  for (int code = 0; code < 4; ++code) {
    mux->SetChannelCode(code);
    EXPECT_EQ(mux->GetChannelCode(), code);
    EXPECT_EQ(mux->InputCount, inputs[code]);
  }
  // Coming from the 21 pins of code 3, this also covers shrinking: the pins left over must carry
  // the names of the smaller form, in this order.
  mux->SetChannelCode(1);
  std::vector<std::string> names;
  for (const auto& p : mux->Inputs) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"EN", "S0", "S1", "$0", "$1", "$2", "$3"}));
}

}  // namespace
