/*
 * Writes components and wire segments to memory streams and compares the bytes, then reads bytes
 * back and compares the fields. Two helpers carry this: one turns an object into bytes, the other
 * fills an object from bytes as a given format version. The tests cover older versions, library
 * loading, damaged counts and places far off the sheet. The last test saves run-time states to an
 * INI file and loads them into the same components.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "core/Globals.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"
#include "platform/StringList.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"

namespace {

std::vector<std::uint8_t> Bytes(TBauteil& o) {
  TMemoryStream ms;
  {
    // The writer's block ends before the bytes are copied, so whatever it holds back until its end
    // is in the stream.
    TWriter w(ms);
    o.WriteToStream(ms, w);
  }
  return {ms.Memory(), ms.Memory() + ms.Size()};
}

void ReadInto(TBauteil& o, const std::vector<std::uint8_t>& bytes, std::uint8_t version) {
  TMemoryStream ms;
  ms.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position at the end, so the reader would find nothing without going back to
  // the start.
  ms.Seek(0, soFromBeginning);
  TReader r(ms);
  o.ReadFromStream(ms, r, version);
}


}  // namespace

TEST(ComponentRecord, BytesOfAPlainGate) {
  auto gate = MakeObject<TTestAnd>();
  const std::vector<std::uint8_t> expected = {0x02, 0x00, 0x03, 0x2C, 0x01, 0x03, 0x2C, 0x01, 0x02, 0x02, 0x02,
                                              0x01, 0x08, 0x08, 0x08, 0x08, 0x08, 0x06, 0x03, 0x41, 0x4E, 0x44};
  EXPECT_EQ(Bytes(*gate), expected);
}

TEST(ComponentRecord, RoundTripKeepsEveryField) {
  auto gate = MakeObject<TTestAnd>();
  gate->Tag = 7;
  gate->X = -40;
  gate->Y = 100000;
  // The count comes first, because the input inverted below exists only once there are four.
  gate->SetInputCount(4);
  gate->SetMirrored(true);
  gate->Inputs[3]->Inverted = true;
  gate->Outputs[0]->Inverted = true;
  gate->RuntimeEditable = true;
  gate->Caption = "Tür";
  const auto bytes = Bytes(*gate);

  auto copy = MakeObject<TTestAnd>();
  ReadInto(*copy, bytes, 44);
  EXPECT_EQ(copy->Tag, 7);
  EXPECT_EQ(copy->X, -40);
  EXPECT_EQ(copy->Y, 100000);
  EXPECT_EQ(copy->InputCount, 4);
  EXPECT_TRUE(copy->Mirrored);
  // A neighbour that stays plain shows that the inversion landed on the right pin.
  EXPECT_FALSE(copy->Inputs[2]->Inverted);
  EXPECT_TRUE(copy->Inputs[3]->Inverted);
  EXPECT_TRUE(copy->Outputs[0]->Inverted);
  EXPECT_TRUE(copy->RuntimeEditable);
  EXPECT_EQ(copy->Caption, "Tür");
  // The gate is mirrored, so its inputs stand to the right of the body; unmirrored they stand at
  // Body.Left - 40.
  EXPECT_EQ(copy->Inputs[0]->X, copy->Body.Right + 40) << "laid out after reading";
  // Writing the copy again also catches a stored field that the checks above leave out.
  EXPECT_EQ(Bytes(*copy), bytes);
}

TEST(ComponentRecord, OldVersionsLeaveNewerFieldsAtDefaults) {
  // Version 2: Tag, X, Y, counts, mirrored, then the class's own fields.
  const std::vector<std::uint8_t> v2 = {0x02, 0x00, 0x02, 0x10, 0x02, 0x20, 0x02, 0x02, 0x02, 0x01, 0x08};
  auto gate = MakeObject<TTestAnd>();
  // Caption and inversion are set beforehand, so the test shows that reading resets fields the old
  // record lacks instead of leaving them as they were.
  gate->Caption = "old";
  gate->Inputs[0]->Inverted = true;
  ReadInto(*gate, v2, 2);
  EXPECT_FALSE(gate->Inputs[0]->Inverted);
  EXPECT_EQ(gate->Caption, "AND");
  EXPECT_FALSE(gate->RuntimeEditable);
}

TEST(ComponentRecord, LibraryReadKeepsTheTypeName) {
  auto gate = MakeObject<TTestAnd>();
  gate->Caption = "Mine";
  const auto bytes = Bytes(*gate);
  auto copy = MakeObject<TTestAnd>();
  // While this global flag is set, the stored caption "Mine" gives way to the type name. It is
  // cleared right after the read so that later reads keep their captions.
  globals::LoadingLibrary = true;
  ReadInto(*copy, bytes, 44);
  globals::LoadingLibrary = false;
  EXPECT_EQ(copy->Caption, "AND");
}

TEST(ComponentRecord, DamagedCountsAreReadErrors) {
  const std::vector<std::uint8_t> cases[] = {
      {0x02, 0x00, 0x02, 0x10, 0x02, 0x20, 0x04, 0x00, 0x00, 0x00, 0x40, 0x02, 0x01, 0x08},  // 2^30 inputs
      {0x02, 0x00, 0x02, 0x10, 0x02, 0x20, 0x02, 0x01, 0x02, 0xFF, 0x08},                    // -1 outputs
      {0x02, 0x00, 0x02, 0x10, 0x02, 0x20, 0x02, 0x02, 0x02, 0x01, 0x08, 0x08},              // cut short
  };
  for (const auto& bytes : cases) {
    auto gate = MakeObject<TTestAnd>();
    // A bad count has to end in the stream's own read error, not in a huge allocation or a
    // half-built gate that passes for a good one.
    EXPECT_THROW(ReadInto(*gate, bytes, 44), EReadError);
  }
}

// A place far off the sheet is damage: clamped a million units out, the pins laid out
// around it stay where their sums fit; places a program wrote keep their bytes.
TEST(ComponentRecord, PlacesFarOffTheSheetAreClamped) {
  // The limit itself passes unchanged: 1'000'000 stays, while INT32_MAX comes back as 1'000'000
  // and INT32_MIN as -1'000'000.
  const struct {
    std::int32_t stored, read;
  } cases[] = {{-40, -40}, {19980, 19980}, {1'000'000, 1'000'000}, {INT32_MAX, 1'000'000}, {INT32_MIN, -1'000'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    auto gate = MakeObject<TTestAnd>();
    gate->X = c.stored;
    gate->Y = c.stored;
    auto copy = MakeObject<TTestAnd>();
    ReadInto(*copy, Bytes(*gate), 44);
    EXPECT_EQ(copy->X, c.read);
    EXPECT_EQ(copy->Y, c.read);
    EXPECT_EQ(copy->Inputs[0]->X, copy->Body.Left - 40);
    // A sum that wrapped around would put the bottom edge above the top.
    EXPECT_GT(copy->Body.Bottom, copy->Body.Top);
  }
}

TEST(SegmentRecord, BytesAndRoundTrip) {
  TSegment s;
  s.SetEnds({20, 40}, {200, 40});
  s.DotAtEnd = true;
  const std::vector<std::uint8_t> expected = {0x02, 0x00, 0x02, 0x14, 0x02, 0x28, 0x03, 0xC8, 0x00, 0x02, 0x28, 0x08, 0x09};
  EXPECT_EQ(Bytes(s), expected);
  TSegment copy;
  // The copy is read from the fixed bytes and not from what was just written, so a change made
  // alike to writing and reading still shows.
  ReadInto(copy, expected, 44);
  EXPECT_EQ(copy.Start(), TPoint(20, 40));
  EXPECT_EQ(copy.End(), TPoint(200, 40));
  EXPECT_FALSE(copy.DotAtStart);
  EXPECT_TRUE(copy.DotAtEnd);
}

TEST(RunTimeStates, SectionsNamedAfterSheetAndDesignator) {
  TPlatine top;
  auto* ff1 = Place<TStateful>(top, 300, 300);
  auto* ff2 = Place<TStateful>(top, 300, 700);
  TMacroSetup m(top, 1000, 300, 1, 0);
  auto* inner = Place<TStateful>(*m.inner, 1000, 300);
  ff1->Count = 11;
  ff2->Count = 12;
  // The inner component is FF1 on its own sheet, just as the first one is on the top sheet; only
  // the sheet name in the section keeps 21 apart from 11.
  inner->Count = 21;
  const auto path = files::ProgramDir() / "states.ini";
  {
    // Each INI object lives in its own block, so saving is finished before the file is opened
    // again.
    TIniFile ini(path);
    top.SaveStates(ini);
  }
  {
    TIniFile ini(path);
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_TRUE(ini.SectionExists("MAIN.FF1"));
    EXPECT_TRUE(ini.SectionExists("MAIN.FF2"));
    EXPECT_TRUE(ini.SectionExists("MAIN_MCR1.FF1"));
    EXPECT_EQ(ini.ReadInteger("MAIN_MCR1.FF1", "Count", 0), 21);
  }
  // Zeroing the counts first means the values below can come only from the file.
  ff1->Count = ff2->Count = inner->Count = 0;
  TIniFile ini(path);
  top.LoadStates(ini, 0);
  EXPECT_EQ(ff1->Count, 11);
  EXPECT_EQ(ff2->Count, 12);
  EXPECT_EQ(inner->Count, 21);
}
