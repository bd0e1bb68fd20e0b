// Records of the digital classes: what is stored comes back, and a damaged or
// hostile record never lets a component work outside its pins or ranges.
#include <climits>
#include <filesystem>

#include "DigitalFixtures.h"
#include "components/digital/BT_Clocks.h"
#include "components/digital/BT_Digital.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

namespace {

using TBytes = std::vector<std::uint8_t>;
constexpr std::uint8_t kVersion = 44;

TBytes Bytes(TMemoryStream& m) { return {m.Memory(), m.Memory() + m.Size()}; }

TBytes RecordOf(TIOBauteil& c) {
  TMemoryStream m;
  {
    TWriter w(m);
    c.WriteToStream(m, w);
  }
  return Bytes(m);
}

// The class's own fields: its record after the component record.
TBytes OwnFieldsOf(TIOBauteil& c) {
  TMemoryStream m;
  {
    TWriter w(m);
    c.TIOBauteil::WriteToStream(m, w);
  }
  TBytes all = RecordOf(c);
  return TBytes(all.begin() + m.Size(), all.end());
}

// A component record with the given pin counts (every other pin inverted), then `tail`.
TBytes ComponentRecord(int inputs, int outputs, const TBytes& tail, std::uint8_t version = kVersion) {
  TMemoryStream m;
  {
    TWriter w(m);
    w.WriteInteger(0);
    w.WriteInteger(400);
    w.WriteInteger(500);
    w.WriteInteger(inputs);
    w.WriteInteger(outputs);
    w.WriteBoolean(false);
    if (version >= 3)
      for (int i = 0; i < inputs + outputs; ++i) w.WriteBoolean(i % 2 == 1);
    if (version >= 40) {
      w.WriteBoolean(true);
      w.WriteString("Stored");
    }
    w.FlushBuffer();
    m.Write(tail.data(), static_cast<std::int64_t>(tail.size()));
  }
  return Bytes(m);
}

TBytes IntegerField(std::int32_t v) {
  TMemoryStream m;
  {
    TWriter w(m);
    w.WriteInteger(v);
  }
  return Bytes(m);
}

void ReadInto(TIOBauteil& c, const TBytes& bytes, std::uint8_t version = kVersion) {
  TMemoryStream m;
  m.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  m.Seek(0, soFromBeginning);
  TReader r(m);
  c.ReadFromStream(m, r, version);
}

std::vector<std::string> DigitalClassNames() {
  TClassRegistry r;
  RegisterDigitalClasses(r);
  return r.Names();
}

class DamagedRecords : public ::testing::TestWithParam<std::string> {
 protected:
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("korvix-rec-" + std::to_string(::getpid()));
};

// Pin counts 0, 1 and 40 on either side, and hostile values in the class's own
// fields: read, started, ten cycles with timer ticks, states saved and loaded,
// painted, stopped.
TEST_P(DamagedRecords, ReadRunAndPaintWithinThePins) {
  const std::string cls = GetParam();
  const TBytes ownFields = OwnFieldsOf(*Create(cls));
  std::vector<TBytes> tails = {ownFields};
  if (!ownFields.empty())
    for (std::int32_t v : {0, -1, INT_MIN, INT_MAX}) tails.push_back(IntegerField(v));
  std::filesystem::create_directories(dir_);
  TVirtualClockScope clock(1'000'000);
  for (int inputs : {0, 1, 40}) {
    for (int outputs : {0, 1, 40}) {
      for (const TBytes& tail : tails) {
        SCOPED_TRACE(cls + " " + std::to_string(inputs) + "/" + std::to_string(outputs));
        TPlatine sheet;
        std::unique_ptr<TIOBauteil> c = Create(cls);
        ReadInto(*c, ComponentRecord(inputs, outputs, tail));
        const auto& member = dynamic_cast<TBTDigital&>(*c).Member;
        EXPECT_GE(c->InputCount, member.MinInputs);
        EXPECT_LE(c->InputCount, member.MaxInputs);
        EXPECT_EQ(c->OutputCount, member.Outputs);
        EXPECT_EQ(c->Inputs.size(), static_cast<std::size_t>(c->InputCount));
        EXPECT_EQ(c->Outputs.size(), static_cast<std::size_t>(c->OutputCount));
        TIOBauteil* placed = sheet.Add(std::move(c));
        auto* probe = Place<TTestProbe>(sheet, 2000, 300);
        if (placed->OutputCount > 0) Wire(sheet, *placed->Outputs[0], *probe->Inputs[0]);
        sheet.StartSimulation();
        for (int cycle = 0; cycle < 10; ++cycle) {
          sheet.SimulationStep();
          sheet.TimerService();
        }
        {
          TIniFile ini(dir_ / "state.set");
          sheet.SaveStates(ini);
          sheet.LoadStates(ini, 0);
        }
        TRecordingCanvas canvas(400, 400);
        placed->Paint(canvas);
        placed->GetHint();
        sheet.StopSimulation();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDigitalClass, DamagedRecords, ::testing::ValuesIn(DigitalClassNames()),
                         [](const auto& info) { return info.param; });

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
