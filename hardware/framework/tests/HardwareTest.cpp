// The hardware component: pin mapping, records of today and of older projects,
// the dialog, the names it takes from its driver.
#include "testsupport/hardware/HwFixtures.h"

#include <QLineEdit>

#include "core/Platine.h"
#include "core/Registration.h"
#include "testsupport/platform/TestModal.h"

namespace {

// As a sheet writes them: count, then class name, record and panel flag of each.
TBytes SheetRecord(const std::vector<TBauteil*>& objects) {
  // The tests hand these bytes to TPlatine::ReadObjects, so the fields must stay in the order it
  // reads them. The objects are only borrowed and remain with the caller.
  return Written([&](TStream& s, TWriter& w) {
    w.WriteInteger(static_cast<std::int32_t>(objects.size()));
    for (TBauteil* o : objects) {
      w.WriteString(o->ClassName());
      o->WriteToStream(s, w);
      w.WriteBoolean(false);
    }
  });
}

// The sheet keeps its objects. The returned pointers are good only as long as the sheet lives.
std::vector<TBTHardware*> HardwareOf(const TPlatine& sheet) {
  std::vector<TBTHardware*> found;
  for (TBauteil* o : sheet.Objects)
    if (auto* h = dynamic_cast<TBTHardware*>(o)) found.push_back(h);
  return found;
}

void ReplaceLast(TBytes& bytes, const TBytes& what, const TBytes& with) {
  // The last match is wanted, so that of two equal records the second is changed and the first
  // still reads.
  auto it = std::find_end(bytes.begin(), bytes.end(), what.begin(), what.end());
  ASSERT_NE(it, bytes.end());
  // The place is kept as an index because erase invalidates iterators. Erasing and then inserting
  // allows a replacement of another length than the original.
  const auto at = it - bytes.begin();
  bytes.erase(bytes.begin() + at, bytes.begin() + at + static_cast<std::ptrdiff_t>(what.size()));
  bytes.insert(bytes.begin() + at, with.begin(), with.end());
}

TEST_F(HwTest, LegacyPrinterPortRecordReadsAsHardwareComponent) {
  auto model = TBTHardware::CreateNamed("TBTLPT");
  TBytes bytes = Concat({Int(1), Str("tbtlpt")});
  // An old record has no driver class name between the component's part and the driver's part. The
  // qualified call writes just the base class part, and the driver's record follows directly. The
  // class name above is in lower case, so the lookup must ignore case as well.
  Append(bytes, Written([&](TStream& s, TWriter& w) {
    model->TIOBauteil::WriteToStream(s, w);
    model->Driver->writeToStream(s, w);
    w.WriteBoolean(false);
  }));
  TPlatine sheet;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { sheet.ReadObjects(s, r, 44); });
  ASSERT_EQ(HardwareOf(sheet).size(), 1u);
  TBTHardware* hw = HardwareOf(sheet)[0];
  EXPECT_STREQ(hw->ClassName(), "TBTHardware");
  ASSERT_NE(dynamic_cast<TLPTInterface*>(hw->Driver.get()), nullptr);
  EXPECT_EQ(hw->InputCount, 11);
  EXPECT_EQ(hw->OutputCount, 5);
  EXPECT_EQ(hw->Outputs[0]->Name, "BSY");
  EXPECT_EQ(hw->Outputs[4]->Name, "ERR");
  EXPECT_EQ(hw->Prefix, "LPT");
  EXPECT_EQ(hw->HelpContext, 18750);
}

// Every object read asks whether its class name is an old hardware name: any spelling
// of one finds its driver, and no other name does.
TEST_F(HwTest, OldHardwareNamesFoundInAnyCase) {
  for (std::string_view legacy : LegacyHardwareNames()) {
    const char* driver = HardwareClassOf(legacy);
    ASSERT_NE(driver, nullptr) << legacy;
    EXPECT_STREQ(HardwareClassOf(UpperCase(std::string(legacy))), driver) << legacy;
    EXPECT_STREQ(HardwareClassOf(LowerCase(std::string(legacy))), driver) << legacy;
    std::string other(legacy);
    // Makes a name of equal length that differs in its last character only: TBTLPT becomes TBTLP_.
    // A name already ending in an underscore gets a hyphen, as otherwise it would stay the same
    // and be found.
    other.back() = other.back() == '_' ? '-' : '_';
    EXPECT_EQ(HardwareClassOf(other), nullptr) << other;
  }
  for (const char* name : {"TSegment", "TBTDFFF", ""}) EXPECT_EQ(HardwareClassOf(name), nullptr) << name;
}

TEST_F(HwTest, HardwareRecordWithoutDriverClassFailsTheLoad) {
  auto a = MakeHost("TTestDriver");
  auto b = MakeHost("TTestDriver");
  // Two equal records, of which ReplaceLast damages the second. The first is read before the
  // failure, which is why one component is expected on the sheet after the exception.
  const TBytes good = SheetRecord({a.get(), b.get()});
  struct TCase {
    const char* What;
    // Two ways to fail: the first name is not registered at all, the second belongs to a class
    // that is not a driver.
    TBytes Name;
  } cases[] = {{"unregistered", Str("TNoSuchDrvr")}, {"no driver", Str("TGrundBT")}};
  for (const TCase& c : cases) {
    TBytes bytes = good;
    ReplaceLast(bytes, Str("TTestDriver"), c.Name);
    TPlatine sheet;
    EXPECT_THROW(ReadBytes(bytes, [&](TStream& s, TReader& r) { sheet.ReadObjects(s, r, 44); }), EStreamError) << c.What;
    EXPECT_EQ(HardwareOf(sheet).size(), 1u) << c.What;
  }
  // A legacy name whose driver is not built names that driver.
  try {
    TBTHardware::CreateNamed("TBTSIOS");
    ADD_FAILURE() << "created";
  } catch (const EClassNotFound& e) {
    // The message must carry the driver class that was looked for, not just the old component name
    // that led to it.
    EXPECT_NE(std::string(e.what()).find("TSios"), std::string::npos) << e.what();
  }
}

TEST_F(HwTest, ComponentRecordReadsBackByteForByte) {
  auto host = MakeHost("TwPort");
  host->Driver->BaseAddress = 0x300;
  host->Driver->UpdatePorts();
  const TBytes stored = SheetRecord({host.get()});
  TPlatine sheet;
  ReadBytes(stored, [&](TStream& s, TReader& r) { sheet.ReadObjects(s, r, 44); });
  ASSERT_EQ(HardwareOf(sheet).size(), 1u);
  TBTHardware* hw = HardwareOf(sheet)[0];
  // Comparing whole records also covers fields that the pin checks below would not notice. The
  // nine inputs are eight data bits and the clock, which comes last at index 8.
  EXPECT_EQ(SheetRecord({hw}), stored);
  EXPECT_EQ(hw->InputCount, 9);
  EXPECT_EQ(hw->Inputs[8]->Name, "|CK");
}

TEST_F(HwTest, PlacedRegisterDriverTakesItsNames) {
  struct TCase {
    const char* Driver;
    const char* Prefix;
    const char* Caption;
    int Inputs, Outputs;
    // Index of the clock among the inputs. It follows the data bits of the writing drivers, so it
    // is 8 or 16, and is the sole input of the reading ones, so it is 0.
    int Clock;
  } cases[] = {{"TwPort", "WPort8-", "Port-WRITE", 9, 0, 8},
               {"TrPort", "RPort8-", "Port-READ", 1, 8, 0},
               {"TwPort16", "WPort16-", "Port-WRITE (16)", 17, 0, 16},
               {"TrPort16", "RPort16-", "Port-READ (16)", 1, 16, 0}};
  // The expected captions are texts of language 0.
  globals::LanguageIndex = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Driver);
    std::unique_ptr<TBauteil> o = CreateObjectByName(c.Driver);
    auto* hw = dynamic_cast<TBTHardware*>(o.get());
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(hw->Prefix, c.Prefix);
    EXPECT_EQ(hw->DriverCaption, c.Caption);
    EXPECT_EQ(hw->InputCount, c.Inputs);
    EXPECT_EQ(hw->OutputCount, c.Outputs);
    EXPECT_EQ(hw->Inputs[static_cast<std::size_t>(c.Clock)]->Name, "|CK");
    EXPECT_EQ(hw->HelpContext, 42000);
    TPlatine sheet;
    // The sheet takes over the object, but hw still points to it. Adding it gives the number, 1
    // for the first of its kind, so the full name reads "WPort8-1", for example.
    sheet.Add(std::move(o));
    EXPECT_EQ(hw->Prefix + std::to_string(hw->Number), std::string(c.Prefix) + "1");
  }
}

// Supplies a prefix of 14 characters and a caption of 50, both too long for a component, so that
// the test below can see them cut to 10 and 40.
class TLongNamedDriver : public TTestDriver {
 public:
  std::string Praefix() const override { return "ABCDEFGHIJKLMN"; }
  std::string Beschriftung() const override { return std::string(50, 'c'); }
};

TEST_F(HwTest, HintPrefixAndCaptionLimits) {
  ClassRegistry().RegisterClass<TLongNamedDriver>("TLongNamedDriver");
  auto hw = MakeHost("TLongNamedDriver");
  EXPECT_EQ(hw->Prefix, "ABCDEFGHIJ");
  EXPECT_EQ(hw->DriverCaption, std::string(40, 'c'));
  hw->Driver->BaseAddress = 0x378;
  // The hint gives the address in both notations: 0x378 is 3*256 + 7*16 + 8 = 888.
  EXPECT_TRUE(hw->GetHint().ends_with("\rPort 0378h ( 888 )")) << hw->GetHint();
  // Without a driver there is nothing to take names from, so the general ones must appear.
  auto empty = TBTHardware::CreateNamed("TBTHardware");
  EXPECT_EQ(empty->GetTypeName(), "Hardware");
  EXPECT_EQ(empty->GetCaption(), "Hardware");
}

TEST_F(HwTest, CancelRestoresAddressAndKeepsPinCounts) {
  auto hw = MakeHost("TLPTInterface");
  hw->Driver->BaseAddress = 0x378;
  TModalScript script;
  script.Then([&](QDialog&) {
    // Changes the driver while its dialog is open, both the text and the number, so that Cancel
    // has something to undo.
    hw->Driver->AddressText = "03BC";
    hw->Driver->BaseAddress = 0x3BC;
    return mrCancel;
  });
  EXPECT_EQ(hw->EditProperties(), mrCancel);
  EXPECT_EQ(hw->Driver->BaseAddress, 0x378);
  EXPECT_EQ(hw->InputCount, 11);
  EXPECT_EQ(hw->OutputCount, 5);
  script.Then([&](QDialog& dialog) {
    // The address field is recognised by its content. This works only because the cancelled round
    // before has put 0378 back.
    for (QLineEdit* e : dialog.findChildren<QLineEdit*>())
      if (e->text() == "0378") e->setText("03BC");
    return mrOk;
  });
  EXPECT_EQ(hw->EditProperties(), mrOk);
  EXPECT_EQ(hw->Driver->BaseAddress, 0x3BC);
}

TEST_F(HwTest, CalculateMapsPinsBothWays) {
  TFakePortIo& io = TestPortIo();
  auto hw = MakeHost("TLPTInterface");
  hw->Driver->BaseAddress = 0x378;
  hw->Driver->UpdatePorts();
  hw->SimStart();
  // Port 0x379 is the status register, one above the data register at 0x378. Value 0x08 sets bit 3
  // alone: ERR follows it and gives 5 V, BSY is bit 7, which is clear but inverted and gives 5 V
  // too, and ACK is bit 6, clear and not inverted, so 0 V.
  io.Ports[0x379] = 0x08;  // ERR high, BSY (inverted) high
  hw->Calculate();
  EXPECT_EQ(static_cast<Extended>(hw->Outputs[4]->Value), 5.0L);  // ERR
  EXPECT_EQ(static_cast<Extended>(hw->Outputs[0]->Value), 5.0L);  // BSY
  EXPECT_EQ(static_cast<Extended>(hw->Outputs[1]->Value), 0.0L);  // ACK
  // Open inputs read high: every data bit set.
  EXPECT_EQ(io.Ports[0x378], 0xFF);
  hw->SimStop();
}

}  // namespace

namespace {

// Every generic driver with its own port record claiming 0, 1 or 5,000 pins:
// the read fails with a stream error, or the driver runs, stops and is written again.
TEST_F(HwTest, DriverRecordsWithAnyPinCountFailOrRun) {
  for (const char* cls : {"TLPTInterface", "TwPort", "TrPort", "TrPort16", "TwPort16"}) {
    for (std::int32_t pins : {0, 1, 5000}) {
      SCOPED_TRACE(std::string(cls) + " " + std::to_string(pins));
      auto model = MakeHost(cls);
      // A real record of the driver is taken and its pin count alone exchanged, so the fields
      // around it stay valid and a failure can be put down to the count.
      TBytes record = Written([&](TStream& s, TWriter& w) { model->Driver->writeToStream(s, w); });
      // Name string, base address integer, input flag, then the count.
      std::size_t at = 2 + record[1];
      // The type byte of an integer gives its size: type 2 has one value byte, 2 in total, type 3
      // has two, 3 in total, and otherwise 5 bytes are skipped. The new count may be of another
      // size than the old, hence erase and insert instead of overwriting.
      at += record[at] == 2 ? 2 : record[at] == 3 ? 3 : 5;
      at += 1;
      const std::size_t countSize = record[at] == 2 ? 2 : record[at] == 3 ? 3 : 5;
      record.erase(record.begin() + static_cast<std::ptrdiff_t>(at), record.begin() + static_cast<std::ptrdiff_t>(at + countSize));
      const TBytes count = Int(pins);
      record.insert(record.begin() + static_cast<std::ptrdiff_t>(at), count.begin(), count.end());
      std::unique_ptr<TObject> made = ClassRegistry().CreateObject(cls);
      // The registry hands out a TObject. Releasing it into a pointer of the driver type passes on
      // the ownership, and the cast holds because the names in the list are drivers.
      std::unique_ptr<TIOInterface> driver(static_cast<TIOInterface*>(made.release()));
      try {
        ReadBytes(record, [&](TStream& s, TReader& r) { driver->readFromStream(s, r); });
      } catch (const EStreamError&) {
        // Refusing the record is an accepted outcome, but only as a stream error. Another
        // exception isn't caught here and fails the test.
        continue;
      }
      TPlatine sheet;
      TBTHardware* host = sheet.Add(TBTHardware::CreateNamed("TBTHardware"));
      // The component starts empty and gets its driver afterwards, so its pins come from the
      // record just read and not from a default driver.
      host->AssignDriver(std::move(driver));
      sheet.StartSimulation();
      for (int cycle = 0; cycle < 10; ++cycle) sheet.SimulationStep();
      sheet.StopSimulation();
      EXPECT_NO_THROW(Written([&](TStream& s, TWriter& w) { host->WriteToStream(s, w); }));
    }
  }
}

}  // namespace
