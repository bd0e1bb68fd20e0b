// Records of the digital classes: what is stored comes back, settings and pin
// counts outside their ranges are brought back into them. (Every class also runs
// the every-class record suites of families_tests.)
#include "DigitalFixtures.h"
#include "components/digital/BT_Clocks.h"
#include "platform/Streams.h"
#include "testsupport/classes/Records.h"

namespace {

// Checks what a component's record brings back when it is read into another instance. Settings are
// written with RecordOf and read by ReadInto, or a record with chosen pin counts and fields is
// built by ComponentRecord to reach values outside the permitted ranges. The remaining tests read
// an old record version under another language and a record that ends too early.
TEST(Records, StoredSettingsComeBackAndWriteTheSameBytes) {
  TBTTaktgeber slow;
  slow.AfterConstruction();
  slow.Interval = 37;
  TBTHiTakt fast;
  fast.AfterConstruction();
  fast.Frequency = 250;
  auto gate = Create("TBTNor");
  gate->SetInputCount(7);
  gate->Inputs[3]->Inverted = true;
  gate->Outputs[0]->Inverted = true;
  gate->SetCaption("Alarm");
  const std::pair<TIOBauteil*, const char*> stored[] = {{&slow, "TBTTaktgeber"}, {&fast, "TBTHiTakt"},
                                                        {gate.get(), "TBTNor"}};
  for (const auto& [c, cls] : stored) {
    const TBytes bytes = RecordOf(*c);
    std::unique_ptr<TIOBauteil> back = Create(cls);
    ReadInto(*back, bytes);
    EXPECT_EQ(RecordOf(*back), bytes) << cls;
  }
  // Equal bytes alone would not reveal a setting absent from both records, so the values are also
  // checked one by one.
  TBTTaktgeber slowBack;
  slowBack.AfterConstruction();
  ReadInto(slowBack, RecordOf(slow));
  EXPECT_EQ(slowBack.Interval, 37);
  auto gateBack = Create("TBTNor");
  ReadInto(*gateBack, RecordOf(*gate));
  EXPECT_EQ(gateBack->InputCount, 7);
  EXPECT_TRUE(gateBack->Inputs[3]->Inverted);
  EXPECT_EQ(gateBack->Caption, "Alarm");
}

TEST(Records, ClockSettingsOutsideTheDialogRangeAreClamped) {
  struct Case {
    std::int32_t stored;
    int interval, frequency;
  };
  // The interval is kept within 1 to 9999 and the frequency within 1 to 1000, so a stored 5000
  // stays as an interval but becomes 1000 as a frequency.
  for (const Case& c : {Case{0, 1, 1}, Case{-20, 1, 1}, Case{5000, 5000, 1000}, Case{20000, 9999, 1000}}) {
    TBTTaktgeber slow;
    slow.AfterConstruction();
    ReadInto(slow, ComponentRecord(0, 1, IntegerField(c.stored)));
    EXPECT_EQ(slow.Interval, c.interval) << c.stored;
    TBTHiTakt fast;
    fast.AfterConstruction();
    ReadInto(fast, ComponentRecord(0, 1, IntegerField(c.stored)));
    EXPECT_EQ(fast.Frequency, c.frequency) << c.stored;
  }
}

TEST(Records, GateInputsAreClampedAndKeepTheirInversion) {
  auto wide = Create("TBTAnd");
  ReadInto(*wide, ComponentRecord(40, 1, {}));
  ASSERT_EQ(wide->InputCount, 16);
  EXPECT_EQ(wide->GetBodyWidth(), 160);
  // The odd-numbered pins come back inverted, which shows that cutting 40 inputs down to 16 does
  // not shift the flags of those that remain.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(wide->Inputs[static_cast<std::size_t>(i)]->Inverted, i % 2 == 1) << i;
  auto narrow = Create("TBTExor");
  ReadInto(*narrow, ComponentRecord(1, 3, {}));
  EXPECT_EQ(narrow->InputCount, 2);
  EXPECT_EQ(narrow->OutputCount, 1);
  EXPECT_FALSE(narrow->Inputs[0]->Inverted);
}

TEST(Records, OldRecordsAndThePrefixOfTheLanguageInUse) {
  std::unique_ptr<TIOBauteil> rs;
  {
    // The scope ends before the English one begins, while the component outlives it and still
    // carries the German prefix when the record is read.
    TLanguageScope german(0);
    rs = Create("TBTRSFFZ");
    EXPECT_EQ(rs->Prefix, "RSZ");
  }
  TLanguageScope english(1);
  ReadInto(*rs, ComponentRecord(3, 2, {}, 2), 2);
  EXPECT_EQ(rs->Prefix, "RSC");
  EXPECT_EQ(rs->Caption, "RS-FF\rwith clock");
  EXPECT_FALSE(rs->Outputs[1]->Inverted);
}

TEST(Records, TruncatedRecordRaisesAStreamError) {
  TBTHiTakt fast;
  fast.AfterConstruction();
  TBytes stored = RecordOf(fast);
  stored.pop_back();
  EXPECT_THROW(ReadInto(fast, stored), EStreamError);
}

}  // namespace
