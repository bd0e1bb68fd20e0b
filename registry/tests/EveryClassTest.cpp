// The every-class suites themselves: they take a class registered by a test with
// no test code of their own, fail a class that breaks their rules, and build the
// hostile fields of a record in the shapes its writer gave them.
#include <gtest/gtest-spi.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "TestOnlyClass.h"
#include "platform/Streams.h"
#include "testsupport/classes/EveryClass.h"
#include "testsupport/classes/Records.h"
#include "testsupport/platform/PeakMemory.h"

namespace {

using ::testing::HasSubstr;

TEST(EveryClassSuites, TakeATestOnlyClassWithNoTestCodeOfItsOwn) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  std::vector<std::string> suites;
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
    // The element suite takes panel elements, no components.
    if (std::string(suite.name()).rfind("EveryClass/", 0) != 0 || std::string(suite.name()).ends_with("ElementRecords"))
      continue;
    suites.push_back(suite.name());
    bool found = false;
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const std::string name = suite.GetTestInfo(t)->name();
      found = found || name.ends_with("/TBTTestOnly");
    }
    EXPECT_TRUE(found) << suite.name();
  }
  EXPECT_THAT(suites, ::testing::IsSupersetOf({"EveryClass/OwnRecords", "EveryClass/DamagedRecords"}));
}

// Forgets to bring the stored output count back to its member's (and so must not
// write its outputs, which may not be there).
class TBTForgetful : public TBTTestOnly {
 public:
  void Calculate() override {}

 protected:
  void ValidateRecord() override { ClampInputCount(*this, Member.MinInputs, Member.MaxInputs); }
};

// Runs the damaged-record suite over the one class `T` registered as `name`, and
// keeps the failures it reports instead of failing the test.
template <class T>
void DamagedRecordFailures(const std::string& name, ::testing::TestPartResultArray& failures) {
  TClassRegistry registry;
  registry.RegisterClass<T>(name);
  ::testing::ScopedFakeTestPartResultReporter reporter(
      ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
  ExpectDamagedRecordsStayWithinThePins(name, registry);
}

TEST(EveryClassSuites, FailAClassThatKeepsADamagedPinCount) {
  ::testing::TestPartResultArray failures;
  DamagedRecordFailures<TBTForgetful>("TBTForgetful", failures);
  ASSERT_GT(failures.size(), 0);
  for (int i = 0; i < failures.size(); ++i)
    EXPECT_THAT(failures.GetTestPartResult(i).message(), HasSubstr("c.OutputCount")) << i;
}

// Takes the tap number it read for the size of a scratch buffer before the number
// is checked: a damaged record asks for twice the memory a record may take.
class TBTGreedy : public TBTTestOnly {
 protected:
  void ReadFields(TReader& r, std::uint8_t version) override {
    TBTTestOnly::ReadFields(r, version);
    const int most = static_cast<int>(2 * kRecordMemoryBytes);
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(std::clamp(Tap, 0, most)), 1);
    Label += static_cast<char>(scratch.empty() ? 0 : scratch.back());
  }
};

TEST(EveryClassSuites, FailAClassWhoseReaderTrustsASize) {
  if (!TPeakMemoryScope().Known()) GTEST_SKIP() << "the system keeps no peak of the resident memory";
  ::testing::TestPartResultArray failures;
  DamagedRecordFailures<TBTGreedy>("TBTGreedy", failures);
  // Filling the greedy buffer may also overrun the time limit on a busy machine:
  // that failure names the same record, and no other record may fail.
  int memory = 0;
  for (int i = 0; i < failures.size(); ++i) {
    const std::string message = failures.GetTestPartResult(i).message();
    EXPECT_THAT(message, HasSubstr("field 0 (Integer) 2147483647")) << i;
    memory += message.find("bytes for one record") != std::string::npos;
  }
  EXPECT_EQ(memory, 1);
}

TEST(RecordFields, ShapesFollowTheWriter) {
  TMemoryStream m;
  {
    TWriter w(m);
    w.WriteInteger(300);
    w.WriteBoolean(true);
    w.WriteFloat(1.5L);
    w.WriteString("abc");
    // A raw block no typed value of the writer's starts in.
    w.WriteRawUInt32(0x0A0B0C00u);
    w.WriteInteger(-1);
  }
  const TBytes fields(m.Memory(), m.Memory() + m.Size());
  using K = TFieldShape::TKind;
  const std::vector<std::pair<K, std::size_t>> expected = {{K::Integer, 3}, {K::Boolean, 1}, {K::Float, 11},
                                                           {K::String, 5},  {K::Raw, 4},     {K::Integer, 2}};
  const std::vector<TFieldShape> shapes = FieldShapes(fields);
  ASSERT_EQ(shapes.size(), expected.size());
  std::size_t offset = 0;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    EXPECT_EQ(shapes[i].Kind, expected[i].first) << i;
    EXPECT_EQ(shapes[i].Size, expected[i].second) << i;
    EXPECT_EQ(shapes[i].Offset, offset) << i;
    offset += shapes[i].Size;
  }
}

TEST(RecordFields, HostileTailsKeepEveryOtherFieldAndCutShort) {
  TBTTestOnly c;
  c.AfterConstruction();
  const TBytes own = OwnFieldsOf(c);
  const std::vector<THostileTail> tails = HostileTails(own);
  // Each variant reads as far as the class's reader gets: a NaN level is mended, a
  // huge table is refused, a record cut short is a read error.
  auto read = [&](const std::string& what) -> std::unique_ptr<TBTTestOnly> {
    for (const THostileTail& t : tails)
      if (t.What == what) {
        auto back = std::make_unique<TBTTestOnly>();
        back->AfterConstruction();
        ReadInto(*back, ComponentRecord(2, 2, t.Bytes));
        return back;
      }
    ADD_FAILURE() << "no variant " << what;
    return nullptr;
  };
  auto nan = read("field 2 (Float) NaN");
  ASSERT_NE(nan, nullptr);
  EXPECT_EQ(nan->Level, 0);
  EXPECT_EQ(nan->Label, "T");
  EXPECT_EQ(nan->Table, c.Table);
  auto tap = read("field 0 (Integer) 2147483647");
  ASSERT_NE(tap, nullptr);
  EXPECT_EQ(tap->Tap, 1);
  auto label = read("field 3 (String) 64 KiB");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Label.size(), 65536u);
  EXPECT_THROW(read("field 3 (String) length 2^31-1"), EReadError);
  EXPECT_THROW(read("field 4 (raw block) one bits"), EReadError);
  EXPECT_THROW(read("cut before field 0 (Integer)"), EReadError);
  EXPECT_THROW(read("cut inside the last field"), EReadError);
}

// The damaged-record suite reads the variants in place: each must be byte for
// byte the built tail behind the same component record, however it is read.
TEST(RecordFields, SplicesReadAsTheBuiltTails) {
  TBTTestOnly c;
  c.AfterConstruction();
  const TBytes own = OwnFieldsOf(c);
  const std::vector<THostileTail> tails = HostileTails(own);
  const TBytes head = ComponentRecord(2, 2, {});
  std::size_t k = 0;
  ForEachHostileSplice(own, [&](const THostileSplice& s) {
    ASSERT_LT(k, tails.size());
    const THostileTail& t = tails[k++];
    EXPECT_EQ(s.What, t.What);
    const TBytes expected = ComponentRecord(2, 2, t.Bytes);
    TSplicedStream stream(head, own, s);
    ASSERT_EQ(stream.Size(), static_cast<std::int64_t>(expected.size())) << t.What;
    // Read in odd-sized steps so pieces are crossed mid-read, then again after a seek back.
    TBytes got(expected.size());
    for (std::size_t at = 0; at < got.size(); at += 7)
      stream.ReadBuffer(got.data() + at, static_cast<std::int64_t>(std::min<std::size_t>(7, got.size() - at)));
    EXPECT_EQ(got, expected) << t.What;
    std::uint8_t extra;
    EXPECT_EQ(stream.Read(&extra, 1), 0);
    const std::int64_t back = std::min<std::int64_t>(13, stream.Size());
    stream.Seek(-back, soFromEnd);
    TBytes last(static_cast<std::size_t>(back));
    stream.ReadBuffer(last.data(), back);
    EXPECT_TRUE(std::equal(last.begin(), last.end(), expected.end() - back)) << t.What;
    EXPECT_THROW(stream.Seek(-1, soFromBeginning), EStreamError);
  });
  EXPECT_EQ(k, tails.size());
}

}  // namespace
