// The stored form of ports and pins, byte for byte, and the settings snapshot.
#include "testsupport/hardware/HwFixtures.h"

namespace {

// Expected bytes of one pin, built independently of the writer. A negative version leaves out the
// caret and number, as in the oldest records; below version 1 the record ends after the raw
// maximum. The values must match those set in OnePinPort.
TBytes PinBytes(const std::string& name, int version, std::uint8_t direction) {
  TBytes b = Concat({Str(name + (version < 0 ? "" : "^" + std::to_string(version))), Str("A0"), Int(0), Int(0), Flt(0),
                     Flt(10), Bool(true), Flt(0), Int(0), Int(1023)});
  if (version < 1) return b;
  Append(b, Concat({Flt(1), Flt(0), Int(direction), Int(0), Int(0), Int(1)}));
  // One nonzero entry among the eleven makes a shifted or reordered array show up in the
  // comparison.
  for (int k = 0; k < 11; ++k) Append(b, Int(k == 3 ? 7 : 0));
  return b;
}

// The counterpart of PinBytes("U", 1, 1). A change to a stored value here needs the same change
// there; the address 0x378 appears in the records as 888.
std::unique_ptr<TAOutPort> OnePinPort() {
  auto port = std::make_unique<TAOutPort>();
  TPin& p = port->AddPin("U", "A0", 0, 10, true);
  p.RawMax = 1023;
  p.Direction = 1;
  p.Mode3 = 1;
  p.Extra[3] = 7;
  port->BaseAddress = 0x378;
  return port;
}

// The caret separates the name from the version in the record, so one inside the name would be
// taken for the separator on reading. The writer therefore replaces it before adding its own "^1".
TEST_F(HwTest, PortRecordIsWrittenAsLaidOut) {
  auto port = OnePinPort();
  port->Name = "Out^A";
  const TBytes written = Written([&](TStream& s, TWriter& w) { port->writeToStream(s, w); });
  EXPECT_EQ(written, Concat({Str("Out A^1"), Int(888), Bool(false), Int(1), PinBytes("U", 1, 1)}));
  // The caret becomes a blank in the object too.
  EXPECT_EQ(port->Name, "Out A");
}

// Port and pin carry separate versions. A version 0 pin has no direction field and stays at 0
// under a versioned port; only a port without a caret hands its own direction, 1, to its pins. The
// raw maximum sits in the part common to all versions, so it is 1023 throughout.
TEST_F(HwTest, PortRecordsOfEveryVersionRead) {
  struct TCase {
    const char* What;
    TBytes Record;
    int StoredVersion;
    std::uint8_t Direction;
    std::uint16_t RawMax;
  } cases[] = {
      {"current", Concat({Str("X^1"), Int(888), Bool(false), Int(1), PinBytes("U", 1, 0)}), 1, 0, 1023},
      {"pin version 0", Concat({Str("X^1"), Int(888), Bool(false), Int(1), PinBytes("U", 0, 0)}), 1, 0, 1023},
      {"no caret: directions from the port", Concat({Str("X"), Int(888), Bool(false), Int(1), PinBytes("U", -1, 0)}), 0,
       1, 1023},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TAOutPort port;
    ReadBytes(c.Record, [&](TStream& s, TReader& r) { port.readFromStream(s, r); });
    EXPECT_EQ(port.StoredVersion, c.StoredVersion);
    ASSERT_EQ(port.Pins.size(), 1u);
    EXPECT_EQ(port.Pins[0]->Direction, c.Direction);
    EXPECT_EQ(port.Pins[0]->RawMax, c.RawMax);
    EXPECT_EQ(port.Pins[0]->Name, "U");
    EXPECT_EQ(port.BaseAddress, 888);
  }
}

// Every record holds the bytes of a single pin. A count of 40 must therefore fail on the data
// running out, while 5000 and -1 are wrong in themselves. All of them have to surface as
// EStreamError, not as another exception.
TEST_F(HwTest, DamagedPortRecordsAreStreamErrors) {
  const TBytes pin = PinBytes("U", 1, 0);
  const std::pair<const char*, TBytes> cases[] = {
      {"version no number", Concat({Str("X^a1"), Int(0), Bool(false), Int(1), pin})},
      {"empty version", Concat({Str("X^"), Int(0), Bool(false), Int(1), pin})},
      {"pin count above the limit", Concat({Str("X^1"), Int(0), Bool(false), Int(5000), pin})},
      {"pin count above the bytes", Concat({Str("X^1"), Int(0), Bool(false), Int(40), pin})},
      {"negative pin count", Concat({Str("X^1"), Int(0), Bool(false), Int(-1), pin})},
  };
  for (const auto& [what, bytes] : cases) {
    TAOutPort port;
    EXPECT_THROW(ReadBytes(bytes, [&](TStream& s, TReader& r) { port.readFromStream(s, r); }), EStreamError) << what;
  }
}

class TUserNamedDriver : public TTestDriver {};

// The same record is read twice. The stock port keeps its own name in the current language and
// ignores the stored one; the object registered as TDMMInterface takes it.
TEST_F(HwTest, OnlyUserNamedClassesTakeTheStoredName) {
  ClassRegistry().RegisterClass<TUserNamedDriver>("TDMMInterface");
  const TBytes record = Concat({Str("Digital outputs^1"), Int(0), Bool(false), Int(0)});
  globals::LanguageIndex = 0;
  auto stock = std::make_unique<TDOutPort>();
  ReadBytes(record, [&](TStream& s, TReader& r) { stock->readFromStream(s, r); });
  EXPECT_EQ(stock->Name, "Digitalausgänge");
  std::unique_ptr<TObject> o = ClassRegistry().CreateObject("TDMMInterface");
  auto* user = dynamic_cast<TIOPort*>(o.get());
  ASSERT_NE(user, nullptr);
  // The qualified call skips the virtual override, since the record holds only the port part and
  // nothing a driver would read after it.
  ReadBytes(record, [&](TStream& s, TReader& r) { user->TIOPort::readFromStream(s, r); });
  EXPECT_EQ(user->Name, "Digital outputs");
}

// With KeepPortPins set, the pin keeps the name it was built with; without it, the same record
// overwrites the name. The port is created before the lambda switches the language to 0, which
// then stays in force for both reads.
TEST_F(HwTest, PaletteReadKeepsTranslatedPinNames) {
  globals::LanguageIndex = 1;
  TDOutPort port;
  const TBytes record = Written([](TStream& s, TWriter& w) {
    globals::LanguageIndex = 0;
    TDOutPort german;
    german.Pins[0]->Name = "Stored";
    german.writeToStream(s, w);
  });
  globals::KeepPortPins = true;
  ReadBytes(record, [&](TStream& s, TReader& r) { port.readFromStream(s, r); });
  EXPECT_EQ(port.Pins[0]->Name, "Bit 0");
  globals::KeepPortPins = false;
  ReadBytes(record, [&](TStream& s, TReader& r) { port.readFromStream(s, r); });
  EXPECT_EQ(port.Pins[0]->Name, "Stored");
}

// Keeping the pin names must not shorten the read. The number written behind the record comes back
// as 4711 only if the reader consumed exactly the record's bytes, even with the pin copies cleared
// beforehand.
TEST_F(HwTest, PaletteReadOfADriverWithoutItsPinCopiesReadsTheWholeRecord) {
  TTestDriver written;
  written.Ports[0]->Pins[0]->Name = "Stored";
  const TBytes record = Written([&](TStream& s, TWriter& w) {
    written.writeToStream(s, w);
    w.WriteInteger(4711);  // what follows the record
  });
  // A driver that builds its ports anew before reading has no pin copies yet.
  TTestDriver d;
  d.ClearPins();
  globals::KeepPortPins = true;
  ReadBytes(record, [&](TStream& s, TReader& r) {
    d.readFromStream(s, r);
    EXPECT_EQ(r.ReadInteger(), 4711);
  });
  globals::KeepPortPins = false;
  EXPECT_EQ(d.Ports[0]->Pins[0]->Name, "Bit 0");
  EXPECT_EQ(d.InputPinCount(), 5);
}

// getKonfigData takes the snapshot and fills the dialog fields, the address as four hex digits.
// The edits cover a plain value, a pin's name and a removed pin, so restoring has to rebuild the
// pins and not just overwrite them. Comparing the written bytes covers every stored field, and the
// snapshot is used up by the first restore.
TEST_F(HwTest, CancelRestoresTheWholeRecord) {
  TTestDriver d;
  d.BaseAddress = 0x300;
  d.getKonfigData();
  EXPECT_EQ(d.AddressText, "0300");
  EXPECT_EQ(d.AddressValue, 0x300);
  const TBytes before = Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); });
  d.BaseAddress = 0x378;
  d.Ports[0]->Pins[3]->Name = "Motor";
  d.Ports[1]->Pins.pop_back();
  d.RestoreKonfigData();
  EXPECT_EQ(Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); }), before);
  EXPECT_EQ(d.Ports[0]->Pins[3]->Name, "Bit 3");
  EXPECT_FALSE(d.HasSnapshot());
  d.RestoreKonfigData();  // no snapshot: only the list is rebuilt
  EXPECT_EQ(d.InputPinCount(), 5);
}

}  // namespace
