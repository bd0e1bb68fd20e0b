// The word-level components: bus driver (alone and sharing a bus), address
// decoder, adders, comparators, BCD and seven-segment decoders, their pin names
// and the records of the two with a width.
#include <climits>

#include "DigitalFixtures.h"
#include "RecordBytes.h"
#include "components/digital/BT_Decoders.h"

namespace {

std::vector<std::string> Names(const TIOBauteil::PinList& pins) {
  std::vector<std::string> out;
  for (const auto& p : pins) out.push_back(p->Name);
  return out;
}

// Counts up or down with both ends included: ("D", 7, 5) gives D7, D6, D5, and equal ends give a
// single name.
std::vector<std::string> Numbered(const char* stem, int from, int to) {
  std::vector<std::string> out;
  for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1) out.push_back(stem + std::to_string(i));
  return out;
}

// Joins two name lists so that the expected pins can be written in pieces. The left list is taken
// by value, so appending leaves the caller's list as it was.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct NamesCase {
  const char* cls;
  std::vector<std::string> inputs, outputs;
};

// Inputs run from the lowest bit up, while outputs run from the highest bit down with a carry in
// front. The comparators likewise name their outputs in the reverse order of their cascade inputs.
// Tests that turn outputs back into numbers depend on this order.
TEST(Words, PinNamesInPinOrder) {
  using V = std::vector<std::string>;
  const NamesCase cases[] = {
      {"TBTBustreiber", Numbered("D", 0, 7) + V{"EN"}, Numbered("D", 7, 0)},
      {"TBTAdressdekoder", Numbered("A", 0, 7), {"CS"}},
      {"TBTADD2", {"A0", "A1", "B0", "B1", "C0"}, {"C2", "S1", "S0"}},
      {"TBTADD4", Numbered("A", 0, 3) + Numbered("B", 0, 3) + V{"C0"}, V{"C4"} + Numbered("S", 3, 0)},
      {"TBTADD8", Numbered("A", 0, 7) + Numbered("B", 0, 7) + V{"C0"}, V{"C8"} + Numbered("S", 7, 0)},
      {"TBTVGL4", Numbered("A", 0, 3) + Numbered("B", 0, 3) + V{"A<B", "A>B", "A=B"}, {"A=B", "A>B", "A<B"}},
      {"TBTVGL8", Numbered("A", 0, 7) + Numbered("B", 0, 7) + V{"A<B", "A>B", "A=B"}, {"A=B", "A>B", "A<B"}},
      {"TBTBCDDekoder", Numbered("B", 0, 3), Numbered("D", 9, 0)},
      {"TBTSeg7Decoder", Numbered("S", 0, 3), {"g", "f", "e", "d", "c", "b", "a"}},
  };
  for (const NamesCase& c : cases) {
    auto w = Create(c.cls);
    EXPECT_EQ(Names(w->Inputs), c.inputs) << c.cls;
    EXPECT_EQ(Names(w->Outputs), c.outputs) << c.cls;
  }
}

TEST(Words, ComparatorPrefixFollowsTheLanguage) {
  for (auto [language, prefix] : {std::pair{0, "VGL"}, std::pair{1, "CMP"}, std::pair{2, "CMP"}}) {
    // The components are created inside the scope because the prefix depends on the language in
    // force.
    TLanguageScope scope(language);
    EXPECT_EQ(Create("TBTVGL4")->Prefix, prefix);
    EXPECT_EQ(Create("TBTVGL8")->Prefix, prefix);
  }
}

// Puts `value` on `bits` inputs from `first` on, bit 0 first.
void SetWord(TDrive& drive, int first, int bits, unsigned value) {
  for (int b = 0; b < bits; ++b) drive.Bit(first + b, ((value >> b) & 1u) != 0);
}

// Output i becomes bit i, by position and not by the weight in its name. For outputs that run from
// the top bit down the result is mirrored: a bus driver's D7 lands in bit 0. Any level other than
// exactly 5.0 counts as low.
unsigned HighBits(const TIOBauteil& c) {
  unsigned v = 0;
  for (int i = 0; i < c.OutputCount; ++i)
    if (Out(c, i) == 5.0L) v |= 1u << i;
  return v;
}

// ---- bus driver ----

TEST(Bustreiber, PassesWhenEnabledAndReleasesToZeroOtherwise) {
  auto bus = Create("TBTBustreiber");
  bus->Outputs[2]->Inverted = true;
  TDrive drive(*bus);
  // 0xA5 is 1010 0101 and reads the same from both ends, so the mirrored order of HighBits leaves
  // it unchanged. The inverted output 2 then clears bit 2, which gives 1010 0001.
  SetWord(drive, 0, 8, 0xA5);
  drive.Open(8);
  bus->SimStart();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Out(*bus, i), 0.0L) << "released at start, inverted or not: " << i;
  drive.Step();
  EXPECT_EQ(bus->Inputs[8]->Name, "EN");
  // Output 0 is D7; output 2 (D5) is inverted.
  EXPECT_EQ(HighBits(*bus), 0b10100101u ^ 0b100u) << "EN open passes D7..D0 = 1010 0101";
  // An open input reads 1; inverting EN makes it read 0, which releases the outputs.
  bus->Inputs[8]->Inverted = true;
  drive.Step();
  EXPECT_EQ(HighBits(*bus), 0u);
  EXPECT_EQ(Out(*bus, 2), 0.0L) << "an inverted released output is 0.0 too";
}

TEST(Bustreiber, TwoDriversOnOneBusShowTheEnabledOne) {
  TPlatine sheet;
  TIOBauteil* a = PlaceClass(sheet, "TBTBustreiber", 300, 300);
  TIOBauteil* b = PlaceClass(sheet, "TBTBustreiber", 300, 1300);
  // Open inputs read 1, inverted open ones 0: A holds 0xA5, B 0x3C; only A is enabled.
  for (int bit = 0; bit < 8; ++bit) {
    a->Inputs[static_cast<std::size_t>(bit)]->Inverted = ((0xA5 >> bit) & 1) == 0;
    b->Inputs[static_cast<std::size_t>(bit)]->Inverted = ((0x3C >> bit) & 1) == 0;
  }
  b->Inputs[8]->Inverted = true;
  // Joins outputs of equal position, so D7 meets D7 and so on down to D0. Both drivers must then
  // show the same word, whichever of them is enabled.
  for (std::size_t i = 0; i < 8; ++i) Wire(sheet, *a->Outputs[i], *b->Outputs[i]);
  // Output 7 is D0, the lowest bus line. It is 1 in 0xA5 and 0 in 0x3C, so the probe tells the two
  // drivers apart.
  const TBauteilPin& d0 = *b->Outputs[7];
  auto* probe = Place<TTestProbe>(sheet, 1040, d0.Y - 40);
  Wire(sheet, d0, *probe->Inputs[0]);
  // The bus lines D7..D0 as read from either driver's pins.
  auto bus = [&](const TIOBauteil& c) {
    unsigned v = 0;
    // 7 - i undoes the descending pin order, so the result compares directly with the word driven.
    for (int i = 0; i < 8; ++i)
      if (Out(c, i) == 5.0L) v |= 1u << (7 - i);
    return v;
  };
  sheet.StartSimulation();
  sheet.SimulationStep();
  EXPECT_EQ(bus(*a), 0xA5u);
  EXPECT_EQ(bus(*b), 0xA5u);
  EXPECT_TRUE(probe->Bit) << "D0 of 0xA5";
  // Pins are inverted while stopped, as the editor does it.
  sheet.StopSimulation();
  a->Inputs[8]->Inverted = true;
  b->Inputs[8]->Inverted = false;
  sheet.StartSimulation();
  sheet.SimulationStep();
  EXPECT_EQ(bus(*a), 0x3Cu);
  EXPECT_EQ(bus(*b), 0x3Cu);
  EXPECT_FALSE(probe->Bit) << "D0 of 0x3C";
  sheet.StopSimulation();
}

TEST(Bustreiber, WidthsAndTheirIndex) {
  auto bus = Create("TBTBustreiber");
  auto& driver = dynamic_cast<TBTBustreiber&>(*bus);
  EXPECT_EQ(driver.WidthIndex(), 2);
  // Index 3 means 16 bits and index 0 means 2. The driver has one input more than its width, as EN
  // follows the data: 17 inputs to 16 outputs.
  driver.SetWidth(3);
  EXPECT_EQ(bus->InputCount, 17);
  EXPECT_EQ(bus->OutputCount, 16);
  EXPECT_EQ(Names(bus->Inputs), Numbered("D", 0, 15) + std::vector<std::string>{"EN"});
  EXPECT_EQ(Names(bus->Outputs), Numbered("D", 15, 0));
  EXPECT_EQ(driver.WidthIndex(), 3);
  driver.SetWidth(0);
  EXPECT_EQ(Names(bus->Inputs), (std::vector<std::string>{"D0", "D1", "EN"}));
  TDrive drive(*bus);
  drive.Bit(0, true).Bit(1, false).Bit(2, true).Step();
  // With two bits the outputs are D1, D0, so a high D0 appears at position 1.
  EXPECT_EQ(HighBits(*bus), 0b10u) << "output 1 is D0";
}

// ---- address decoder ----

struct AddressCase {
  int bits;
  std::uint32_t low, high;
  int address;  // -1: every input open
  bool cs;
};

// Both ends of the range belong to it, and a low address above the high one selects nothing. Open
// inputs read 1, so 16 of them form 0xFFFF: outside 0x0100 to 0x01FF, but inside 0x0100 to 0xFFFF.
TEST(Adressdekoder, ChipSelectInsideTheRange) {
  const AddressCase cases[] = {
      {16, 0x0100, 0x01FF, 0x0180, true}, {16, 0x0100, 0x01FF, 0x0200, false}, {16, 0x0100, 0x01FF, 0x0100, true},
      {16, 0x0100, 0x01FF, 0x01FF, true}, {16, 0x0100, 0x01FF, 0x00FF, false}, {16, 0x0100, 0x01FF, -1, false},
      {16, 0x0100, 0xFFFF, -1, true},     {16, 0x0200, 0x0100, 0x0180, false}, {8, 0, 0, 0, true},
      {8, 0, 0, 1, false},                {2, 3, 3, -1, true},                 {4, 0, 7, 8, false},
  };
  for (const AddressCase& c : cases) {
    TBTAdressdekoder dec;
    dec.AfterConstruction();
    // Turns the number of bits into the width index: 2, 4, 8 and 16 become 0, 1, 2 and 3. The
    // width has to be set before the inputs are driven, since it decides how many there are.
    dec.SetWidth(c.bits == 2 ? 0 : c.bits == 4 ? 1 : c.bits == 8 ? 2 : 3);
    ASSERT_EQ(dec.InputCount, c.bits);
    dec.Low = c.low;
    dec.High = c.high;
    TDrive drive(dec);
    if (c.address < 0)
      for (int i = 0; i < c.bits; ++i) drive.Open(i);
    else
      SetWord(drive, 0, c.bits, static_cast<unsigned>(c.address));
    drive.Step();
    EXPECT_EQ(Out(dec, 0), c.cs ? 5.0L : 0.0L) << c.bits << " " << std::hex << c.low << "-" << c.high << " "
                                               << c.address;
  }
}

TEST(Adressdekoder, HintShowsTheRange) {
  TLanguageScope english(1);
  TBTAdressdekoder dec;
  dec.AfterConstruction();
  dec.Low = 0x100;
  dec.High = 0x1FF;
  // Addresses are shown with four hexadecimal digits, so 0x100 appears as h0100. The 0 after the
  // prefix is the number of a component that has not been given one.
  EXPECT_EQ(dec.GetHint(), "ADEC 0\rAddress decoder\rh0100 - h01FF");
}

// ---- records of the two with a width ----

TEST(WordRecords, AddressesAreFourRawBytesEach) {
  TBTAdressdekoder dec;
  dec.AfterConstruction();
  dec.SetWidth(3);
  // A pin beyond the two and four bit widths, marked to show that the inversion flags come back
  // along with the pin count.
  dec.Inputs[5]->Inverted = true;
  dec.Low = 0x0100;
  dec.High = 0x01FF;
  const TBytes bytes = RecordOf(dec);
  // Low comes first, then High, each with its lowest byte in front: 0x01FF is stored as FF 01 00
  // 00.
  const TBytes tail = {0x00, 0x01, 0x00, 0x00, 0xFF, 0x01, 0x00, 0x00};
  ASSERT_GT(bytes.size(), tail.size());
  EXPECT_EQ(TBytes(bytes.end() - 8, bytes.end()), tail);
  TBTAdressdekoder back;
  back.AfterConstruction();
  ReadInto(back, bytes);
  EXPECT_EQ(back.InputCount, 16);
  EXPECT_TRUE(back.Inputs[5]->Inverted);
  EXPECT_EQ(back.Low, 0x0100u);
  EXPECT_EQ(back.High, 0x01FFu);
  // Writing the restored component again must give identical bytes, which also covers the fields
  // not compared one by one.
  EXPECT_EQ(RecordOf(back), bytes);
}

TEST(WordRecords, CountsOfNoWidthFallBackToEightBitsAndAddressesToTheirRange) {
  struct Case {
    const char* cls;
    int inputs, outputs;
    int wantInputs, wantOutputs;
  };
  // The input count alone decides the width. A bus driver with 17 inputs and 3 outputs gets 16
  // outputs, while 8 inputs match no width plus EN and fall back to eight bits with 9 inputs. The
  // address decoder has no EN, so its input count is the width itself.
  const Case cases[] = {
      {"TBTBustreiber", 40, 40, 9, 8},      {"TBTBustreiber", 0, 0, 9, 8},       {"TBTBustreiber", 8, 8, 9, 8},
      {"TBTBustreiber", 17, 3, 17, 16},     {"TBTBustreiber", 3, 2, 3, 2},       {"TBTAdressdekoder", 40, 3, 8, 1},
      {"TBTAdressdekoder", 1, 1, 8, 1},     {"TBTAdressdekoder", 16, 0, 16, 1},  {"TBTAdressdekoder", 2, 1, 2, 1},
  };
  for (const Case& c : cases) {
    auto w = Create(c.cls);
    const bool decoder = std::string(c.cls) == "TBTAdressdekoder";
    ReadInto(*w, RecordWith(c.inputs, c.outputs, 44, [&](TWriter& wr) {
               // Only the address decoder's record goes on with two addresses.
               if (!decoder) return;
               wr.WriteRawUInt32(0xFFFFFFFFu);
               // One above the largest 16-bit address. It is limited to 0xFFFF, whereas cutting
               // off the upper bits would give 0. The limit is the same at each width, even with
               // two inputs.
               wr.WriteRawUInt32(0x00010000u);
             }));
    EXPECT_EQ(w->InputCount, c.wantInputs) << c.cls << " " << c.inputs << "/" << c.outputs;
    EXPECT_EQ(w->OutputCount, c.wantOutputs) << c.cls << " " << c.inputs << "/" << c.outputs;
    EXPECT_EQ(w->Inputs.back()->Name, decoder ? "A" + std::to_string(c.wantInputs - 1) : "EN");
    if (decoder) {
      auto& dec = dynamic_cast<TBTAdressdekoder&>(*w);
      EXPECT_EQ(dec.Low, 0xFFFFu);
      EXPECT_EQ(dec.High, 0xFFFFu);
    }
    // Runs a cycle on the rebuilt pins, which would fail if the component still relied on the
    // counts in the record.
    TDrive(*w).Step();
  }
}

// ---- adders ----

struct AddCase {
  const char* cls;
  int m;
  int a, b, c;  // a = -1: every input open
  unsigned sum;
};

TEST(Adders, SumAndCarryBitByBit) {
  // With every input open both words and the carry read 1: four bits give 15 + 15 + 1 = 31. The
  // sum includes the carry out as bit m, so 200 + 100 in eight bits is 300, made of a carry worth
  // 256 and 44 in the sum outputs.
  const AddCase cases[] = {
      {"TBTADD4", 4, 15, 1, 0, 16}, {"TBTADD4", 4, -1, 0, 0, 31},    {"TBTADD4", 4, 5, 9, 1, 15},
      {"TBTADD2", 2, 3, 3, 1, 7},   {"TBTADD2", 2, 1, 2, 0, 3},      {"TBTADD2", 2, -1, 0, 0, 7},
      {"TBTADD8", 8, 200, 100, 0, 300}, {"TBTADD8", 8, 255, 255, 1, 511}, {"TBTADD8", 8, 0, 0, 0, 0},
  };
  for (const AddCase& c : cases) {
    auto add = Create(c.cls);
    TDrive drive(*add);
    if (c.a < 0) {
      for (int i = 0; i < add->InputCount; ++i) drive.Open(i);
    } else {
      SetWord(drive, 0, c.m, static_cast<unsigned>(c.a));
      // Word B starts right after the m bits of A, and the carry input follows at 2 * m.
      SetWord(drive, c.m, c.m, static_cast<unsigned>(c.b));
      drive.Bit(2 * c.m, c.c != 0);
    }
    add->SimStart();
    // Starting puts the outputs at 0 whatever the inputs hold; the sum appears with the first
    // cycle.
    EXPECT_EQ(HighBits(*add), 0u);
    drive.Step();
    // Output 0 is the carry (bit m), output k the sum bit m - k.
    unsigned sum = 0;
    for (int i = 0; i <= c.m; ++i)
      if (Out(*add, i) == 5.0L) sum |= 1u << (c.m - i);
    EXPECT_EQ(sum, c.sum) << c.cls << " " << c.a << "+" << c.b << "+" << c.c;
  }
}

// ---- comparators ----

struct CompareCase {
  const char* cls;
  int m;
  unsigned a, b;
  const char* cascade;  // "A<B", "A>B", "A=B" inputs; '-' open
  const char* out;      // "A<B", "A>B", "A=B" outputs
};

// Unequal words decide the result whatever the cascade says. For equal words the A=B input wins
// over the other two, and A>B wins over A<B, so 110 gives 010. With no cascade input high the
// result is A=B. Open cascade inputs read 1 and therefore give A=B too.
TEST(Comparators, MagnitudeAndCascade) {
  const CompareCase cases[] = {
      {"TBTVGL4", 4, 3, 5, "111", "100"},  {"TBTVGL4", 4, 9, 2, "111", "010"},  {"TBTVGL4", 4, 7, 7, "100", "100"},
      {"TBTVGL4", 4, 7, 7, "111", "001"},  {"TBTVGL4", 4, 7, 7, "110", "010"},  {"TBTVGL4", 4, 7, 7, "000", "001"},
      {"TBTVGL4", 4, 7, 7, "010", "010"},  {"TBTVGL4", 4, 7, 7, "001", "001"},  {"TBTVGL4", 4, 7, 7, "011", "001"},
      {"TBTVGL4", 4, 7, 7, "101", "001"},  {"TBTVGL4", 4, 0, 0, "---", "001"},  {"TBTVGL8", 8, 200, 199, "100", "010"},
      {"TBTVGL8", 8, 1, 128, "001", "100"}, {"TBTVGL8", 8, 77, 77, "100", "100"},
  };
  for (const CompareCase& c : cases) {
    auto cmp = Create(c.cls);
    TDrive drive(*cmp);
    SetWord(drive, 0, c.m, c.a);
    SetWord(drive, c.m, c.m, c.b);
    for (int i = 0; i < 3; ++i) {
      if (c.cascade[i] == '-') drive.Open(2 * c.m + i);
      else drive.Bit(2 * c.m + i, c.cascade[i] == '1');
    }
    cmp->SimStart();
    drive.Step();
    // The outputs run A=B, A>B, A<B, so they are read from the last to the first to match the
    // order used in the table.
    const std::string out = {Out(*cmp, 2) == 5.0L ? '1' : '0', Out(*cmp, 1) == 5.0L ? '1' : '0',
                             Out(*cmp, 0) == 5.0L ? '1' : '0'};
    EXPECT_EQ(out, c.out) << c.cls << " " << c.a << " vs " << c.b << " cascade " << c.cascade;
  }
}

// ---- BCD and seven-segment decoders ----

TEST(BCDDekoder, OneOfTenAndNoneAboveNine) {
  auto bcd = Create("TBTBCDDekoder");
  TDrive drive(*bcd);
  bcd->SimStart();
  EXPECT_EQ(HighBits(*bcd), 0x3FFu) << "all high before the first cycle";
  for (unsigned v = 0; v < 16; ++v) {
    SetWord(drive, 0, 4, v);
    drive.Step();
    // Output 0 is D9, output 9 D0.
    EXPECT_EQ(HighBits(*bcd), v < 10 ? 1u << (9 - v) : 0u) << v;
  }
  auto open = Create("TBTBCDDekoder");
  // Four open inputs read 15, which is above nine, so the first cycle takes all ten outputs low.
  open->Calculate();
  EXPECT_EQ(HighBits(*open), 0u) << "open inputs read 15";
}

TEST(Seg7Decoder, SegmentTable) {
  // Segments a..g per value, as on the display.
  const char* const table[16] = {"1111110", "0110000", "1101101", "1111001", "0110011", "1011011",
                                 "1011111", "1110000", "1111111", "1111011", "0000000", "0000000",
                                 "0000000", "0000000", "0000000", "0000000"};
  auto seg = Create("TBTSeg7Decoder");
  TDrive drive(*seg);
  seg->SimStart();
  EXPECT_EQ(HighBits(*seg), 0x7Fu) << "all segments lit until the first cycle";
  for (unsigned v = 0; v < 16; ++v) {
    SetWord(drive, 0, 4, v);
    drive.Step();
    std::string lit;
    // Reading from output 6 down puts segment a first, as in the table. The value 1 gives 0110000,
    // segments b and c.
    for (int i = 6; i >= 0; --i) lit += Out(*seg, i) == 5.0L ? '1' : '0';  // a is the last output
    EXPECT_EQ(lit, table[v]) << v;
  }
}

TEST(Seg7Decoder, WritesOnlyWhenTheValueChanges) {
  auto seg = Create("TBTSeg7Decoder");
  TDrive drive(*seg);
  SetWord(drive, 0, 4, 8);
  seg->SimStart();
  drive.Step();
  ASSERT_EQ(HighBits(*seg), 0x7Fu);
  // 3.0 is a level the decoder does not write, so it survives the next cycle only if the outputs
  // are left alone. The input is still 8 there; the change to 1 afterwards makes all seven outputs
  // be written again.
  for (auto& pin : seg->Outputs) pin->Value = 3;
  drive.Step();
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Out(*seg, i), 3.0L) << i;
  SetWord(drive, 0, 4, 1);
  drive.Step();
  EXPECT_EQ(HighBits(*seg), 0b0110000u) << "b and c";
  seg->SimStop();
  EXPECT_EQ(HighBits(*seg), 0x7Fu);
  // The input is still 1, the value decoded last. Stopping has lit every segment, so a remembered
  // value would leave the display at 1111111.
  drive.Step();
  EXPECT_EQ(HighBits(*seg), 0b0110000u) << "the restart forgot the last value";
}

}  // namespace
