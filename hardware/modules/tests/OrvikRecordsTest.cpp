// The records of the SENDRA, HALVEK and ZIMTAK drivers hold the COM number as
// one byte. Earlier builds wrote an Integer there (02 and the number): those
// records open too, unless their bytes are a record of the one-byte layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hardware/modules/IO_Orvik.h"
#include "hardware/modules/IO_Sendra.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/hardware/SerialFixtures.h"

namespace {

void ReadInto(TIOInterface& d, const TBytes& bytes) {
  ReadBytes(bytes, [&](TStream& s, TReader& r) { d.readFromStream(s, r); });
}

// One driver kind: made fresh, its fields after the COM number written as an
// earlier build did, with the request delay given.
struct TKind {
  const char* Name;
  std::function<std::unique_ptr<TSerialInterface>()> Make;
  std::function<void(TSerialInterface&, TWriter&)> FieldsAfterCom;
};

const TKind kKinds[] = {
    {"SENDRA", [] { return std::make_unique<TNelmor_SENDRA>(); },
     [](TSerialInterface& d, TWriter& w) {
       auto& s = static_cast<TNelmor_SENDRA&>(d);
       w.WriteInteger(s.Link.RequestDelay);
       s.Config->WriteToStream(w);
       w.WriteBoolean(s.AutoUpload);
     }},
    {"HALVEK", [] { return std::make_unique<TNelmor_Multi>(); },
     [](TSerialInterface& d, TWriter& w) {
       auto& m = static_cast<TNelmor_Multi&>(d);
       w.WriteInteger(m.AdcSource);
       w.WriteInteger(m.Vref);
       w.WriteInteger(m.Link.RequestDelay);
     }},
    {"ZIMTAK", [] { return std::make_unique<TNelmor_Incr>(); },
     [](TSerialInterface& d, TWriter& w) { w.WriteInteger(static_cast<TNelmor_Incr&>(d).Link.RequestDelay); }},
};

int DelayOf(TSerialInterface& d) {
  if (auto* s = dynamic_cast<TNelmor_SENDRA*>(&d)) return s->Link.RequestDelay;
  if (auto* m = dynamic_cast<TNelmor_Multi*>(&d)) return m->Link.RequestDelay;
  return static_cast<TNelmor_Incr&>(d).Link.RequestDelay;
}
void SetDelay(TSerialInterface& d, int ms) {
  if (auto* s = dynamic_cast<TNelmor_SENDRA*>(&d)) s->Link.RequestDelay = ms;
  else if (auto* m = dynamic_cast<TNelmor_Multi*>(&d)) m->Link.RequestDelay = ms;
  else static_cast<TNelmor_Incr&>(d).Link.RequestDelay = ms;
}

class OrvikRecords : public SerialTest {};

TEST_F(OrvikRecords, TheComNumberIsOneByteBehindTheInterfaceRecord) {
  for (const TKind& kind : kKinds) {
    SCOPED_TRACE(kind.Name);
    std::unique_ptr<TSerialInterface> d = kind.Make();
    d->SetComPort(7);
    const TBytes base = Written([&](TStream& s, TWriter& w) { d->TIOInterface::writeToStream(s, w); });
    TBytes expected = base;
    expected.push_back(7);
    const TBytes rest = Written([&](TStream&, TWriter& w) { kind.FieldsAfterCom(*d, w); });
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(Written([&](TStream& s, TWriter& w) { d->writeToStream(s, w); }), expected);
  }
}

// Every COM number with delays whose bytes look like an earlier build's Integer
// reads back as written.
TEST_F(OrvikRecords, EveryRecordOfTheOneByteLayoutReadsAsWritten) {
  for (const TKind& kind : kKinds)
    for (int com = 0; com <= kMaxComNumber; ++com)
      for (int delay : {0, 2, 3, 4, 258, 1282, 5300}) {
        std::unique_ptr<TSerialInterface> d = kind.Make();
        d->SetComPort(com);
        SetDelay(*d, delay);
        const TBytes stored = Written([&](TStream& s, TWriter& w) { d->writeToStream(s, w); });
        std::unique_ptr<TSerialInterface> back = kind.Make();
        ReadInto(*back, stored);
        ASSERT_EQ(back->ComNumber(), com) << kind.Name << " delay " << delay;
        ASSERT_EQ(DelayOf(*back), delay) << kind.Name << " COM " << com;
      }
}

TEST_F(OrvikRecords, AnEarlierBuildsIntegerIsTakenWhereTheOneByteLayoutCannotBeRead) {
  struct TCase {
    int Kind;
    int Com, Delay;
    int ReadCom, ReadDelay;
  } cases[] = {
      {0, 7, 0, 7, 0},      {0, 3, 0, 3, 0},      {0, 2, 100, 2, 100}, {0, 4, 1000, 4, 1000},
      {0, 100, 5300, 100, 5300}, {0, 0, 0, 0, 0},
      {1, 3, 0, 3, 0},      {1, 2, 0, 2, 0},      {1, 7, 100, 7, 100}, {1, 4, 5300, 4, 5300},
      {2, 7, 0, 7, 0},      {2, 3, 0, 3, 0},      {2, 4, 50, 4, 50},   {2, 3, 1000, 3, 1000},
      // 02 03 02 05: COM 2 and the Integer 03 02 05 (1282) in the one-byte layout,
      // as a writer of it leaves them; so it reads.
      {0, 3, 5, 2, 1282},   {2, 3, 5, 2, 1282},
      // 02 02 02 00: as one byte, COM 2 and the Integer 02 02 would leave the 00
      // behind the record, where nothing of a record starts.
      {2, 2, 0, 2, 0},
  };
  for (const TCase& c : cases) {
    const TKind& kind = kKinds[c.Kind];
    SCOPED_TRACE(std::string(kind.Name) + " COM " + std::to_string(c.Com) + " delay " + std::to_string(c.Delay));
    std::unique_ptr<TSerialInterface> d = kind.Make();
    SetDelay(*d, c.Delay);
    const TBytes earlier = Written([&](TStream& s, TWriter& w) {
      d->TIOInterface::writeToStream(s, w);
      w.WriteInteger(c.Com);
      kind.FieldsAfterCom(*d, w);
    });
    std::unique_ptr<TSerialInterface> back = kind.Make();
    ReadInto(*back, earlier);
    EXPECT_EQ(back->ComNumber(), c.ReadCom);
    EXPECT_EQ(DelayOf(*back), c.ReadDelay);
  }
}

}  // namespace
