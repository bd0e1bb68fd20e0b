// The model lists: every name's protocol type and class, names from older
// projects, the stored type recomputed from the name, and the record byte by
// byte.
#include "testsupport/hardware/MeterFixtures.h"
#include "testsupport/hardware/RecordCopy.h"

namespace {

// Pins down which protocol type and class each model name leads to, and how a driver is stored and
// read back. The name decides: reading a record works out the type from the name again, so a
// stored type that disagrees is replaced. A name missing from the list is kept as text and gets
// the driver's default type, 0 for the multimeters, 10 for the handheld meters and 12 for the
// balance. Layout tests build the expected bytes by hand and compare whole records.
class MeterModels : public MeterTest {};

// The protocol class a driver's meter runs ("" for the plain protocol base).
std::string ClassOf(TDMMInterface& d) {
  // Meters driven by a table row name their class in that row; for the others it is derived from
  // the driver's type.
  if (auto* row = dynamic_cast<TRowMeter*>(d.Meter())) return row->Row().ClassName;
  return ProtocolClassOfType(d.Type());
}

TEST_F(MeterModels, EveryModelGivesItsTypeAndClass) {
  struct TModel {
    const char* Name;
    int Type;
    const char* Class;
  } models[] = {
      {"M 3610 D", 0, "TMetex"},        {"M 3640 D", 0, "TMetex"},         {"M 3650 D", 0, "TMetex"},
      {"M 3830", 0, "TMetex"},          {"M 3850", 0, "TMetex"},           {"M 4650 CR", 0, "TMetex"},
      {"MS 9150", 0, "TMetex"},         {"MS 9160", 0, "TMetex"},          {"Protek 506", 2, "TPR506"},
      {"M 3860 M", 1, "TMetex"},        {"M 4660", 1, "TMetex"},           {"GDM 703", 3, "TGDM70x"},
      {"GDM 705", 3, "TGDM70x"},        {"ME-22", 4, "TME32"},             {"ME-32", 5, "TME32"},
      {"VC 350 (alt)", 6, "TVC350"},    {"VC 630", 7, "TVC6x0"},           {"VC 650", 7, "TVC6x0"},
      {"VC 670", 7, "TVC6x0"},          {"VC 350 (neu)", 8, "TVC350"},     {"MXD 4660A", 1, "TMetex"},
      {"M 3850 M", 1, "TMetex"},        {"ME-42", 11, "TME32"},            {"VC 635", 13, "TVC6x5"},
      {"VC 655", 13, "TVC6x5"},         {"VC 675", 13, "TVC6x5"},          {"GDM 704", 3, "TGDM70x"},
      {"VC 820", 14, "TVC8x0"},         {"VC 840", 14, "TVC8x0"},          {"VC 608", 15, "THC608"},
      {"DMM 750", 19, "TGDM70x"},       {"DT 4000 ZC", 20, "TDT_4000ZC"},  {"MAS-345", 11, "TME32"},
      {"DVM 345 DI", 11, "TME32"},      {"UT60E", 14, "TVC8x0"},           {"VC 920", 21, "TVC9x0"},
      {"VC 960", 21, "TVC9x0"},         {"LX 1108", 22, "TLX1108"},        {"MS-1280", 23, "TMetexMS1280"},
      {"VC 940", 21, "TVC9x0"},         {"VA18B", 24, "TVA18B"},           {"Benning MM10", 26, "TBenningMM10"},
      {"UT803", 27, "TUT803"},          {"UT70D", 28, "TUT70D"},           {"UT70B", 29, "TUT70B"},
      {"VC 870", 30, "TVC870"},         {"VC 850", 31, "TVC850"},          {"VC 830", 31, "TVC850"},
      {"UT803-V2", 32, "TUT803II"},     {"UT61E", 33, "TUT61E"},
  };
  TDMMInterface d;
  // Stops the test on a different length, since the loop below indexes both lists with the same k.
  ASSERT_EQ(d.Models().size(), std::size(models));
  for (std::size_t k = 0; k < std::size(models); ++k) {
    const TModel& m = models[k];
    SCOPED_TRACE(m.Name);
    EXPECT_EQ(d.Models()[k], m.Name) << "list order";
    EXPECT_EQ(d.ModelType(m.Name), m.Type);
    // ClassOf looks at the driver's current meter, so the type has to be set before it is asked.
    d.SetType(d.ModelType(m.Name));
    EXPECT_EQ(ClassOf(d), m.Class);
  }
  EXPECT_EQ(d.ModelType("XYZ"), 0);
}

TEST_F(MeterModels, UnknownNameReadsAsTheFirstMetexAndKeepsItsName) {
  TDMMInterface writer;
  writer.Name = "XYZ";
  // Type 22 is stored on purpose with a name that does not lead to it; after reading, the type
  // must be 0.
  writer.SetType(22);
  writer.SetComPort(3);
  TDMMInterface d;
  CopyRecord(writer, d);
  EXPECT_EQ(d.Name, "XYZ");
  EXPECT_EQ(d.Type(), 0);
  EXPECT_EQ(ClassOf(d), "TMetex");
  EXPECT_EQ(d.ComNumber(), 3);
  Line();
  d.SimStart();
  const TSerialLineConfig line = Line().With([](TFakeSerialLine& l) { return l.Config; });
  EXPECT_EQ(line.BaudRate, 1200u);
  EXPECT_EQ(line.DataBits, 7);
  EXPECT_EQ(line.Parity, 0);
  EXPECT_EQ(line.StopBits, 2);
  EXPECT_EQ(Written(), "DD") << "twice on opening";
  d.SimStop();
}

// A pin as the record holds it.
TBytes PinRecord(const std::string& name, const std::string& shortName, int port, int pin) {
  // Names are stored with "^1" at the end, which is gone again once the record is read: "VC 820^1"
  // comes back as "VC 820". The order and width of the fields are the format itself, so a change
  // here means that stored projects read differently.
  TBytes b = Concat({Str(name + "^1"), Str(shortName), Int(port), Int(pin), Flt(0), Flt(5), Bool(true), Flt(0),
                     Int(0), Int(255), Flt(1), Flt(0), Int(0), Int(0), Int(0), Int(0)});
  // Eleven more zero integers after the four above. One too many or too few would shift everything
  // behind this pin.
  for (int k = 0; k < 11; ++k) Append(b, Int(0));
  return b;
}

TEST_F(MeterModels, RecordIsLaidOutAndTheStoredTypeFollowsTheName) {
  // "VC 820" on COM 4 with type 5 stored: the type comes from the name (14).
  globals::LanguageIndex = 1;
  // The driver's list numbers its pins; the port's own pins carry no numbers.
  const TBytes listed = Concat({PinRecord("Channel 1", "CH1", 0, 0), PinRecord("Error", "ERR", 0, 1)});
  // Differs from the list above in a single field: the last number of "Error" is 0 here and 1
  // there.
  const TBytes own = Concat({PinRecord("Channel 1", "CH1", 0, 0), PinRecord("Error", "ERR", 0, 0)});
  // Only the type varies, so a record read with 5 and written back must equal the same record with
  // 14, byte for byte.
  const auto record = [&](int type) {
    return Concat({Str("VC 820^1"), Int(4), Bool(false), Int(2), listed, Str("DMM channels^1"), Int(4), Bool(true),
                   Int(2), own, Int(type), Int(4)});
  };
  TDMMInterface d;
  ReadBytes(record(5), [&](TStream& s, TReader& r) { d.readFromStream(s, r); });
  EXPECT_EQ(d.Name, "VC 820");
  EXPECT_EQ(d.Type(), 14);
  EXPECT_EQ(d.ComNumber(), 4);
  d.UpdatePorts();
  // The leading :: is needed because the fixture's own Written() hides the free function of that
  // name inside a test body.
  EXPECT_EQ(::Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); }), record(14));
}

TEST_F(MeterModels, HandheldAndBalanceDriversKeepTheirOwnTypes) {
  THygrotecInterface hygro;
  EXPECT_EQ(hygro.Type(), 10);
  EXPECT_EQ(hygro.Name, "Hygrometer 8711");
  // "M 3610 D" is type 0 for the multimeter driver, but this driver does not know it and answers
  // with its default, 10.
  const std::pair<const char*, int> hygroNames[] = {{"Anemometer 8903", 9},   {"Thermometer 8851", 16},
                                                    {"Manometer 82...", 17},  {"Thermometer 8856", 18},
                                                    {"pH/mV-Meter 86...", 17}, {"M 3610 D", 10}, {"XYZ", 10}};
  for (const auto& [name, type] : hygroNames) EXPECT_EQ(hygro.ModelType(name), type) << name;
  hygro.Name = "XYZ";
  // Type 9 is stored with an unknown name, so the copy has to come back as 10.
  hygro.SetType(9);
  THygrotecInterface back;
  CopyRecord(hygro, back);
  EXPECT_EQ(back.Name, "XYZ");
  EXPECT_EQ(back.Type(), 10);
  EXPECT_TRUE(back.GreyInPalette);

  TSartoriusInterface scale;
  EXPECT_EQ(scale.Type(), 12);
  EXPECT_EQ(scale.HelpContext, 18765);
  // The balance has a single model, so any name gives 12, even an empty one.
  for (const char* name : {"Sartorius-Waage", "M 3610 D", ""}) EXPECT_EQ(scale.ModelType(name), 12) << name;
  EXPECT_EQ(scale.Models(), std::vector<std::string>{"Sartorius-Waage"});
}

}  // namespace
