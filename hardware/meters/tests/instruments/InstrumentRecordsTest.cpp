// What the instrument drivers keep: their records (the driver record, then the
// COM number as one byte; the weather sensor's code before it) read back bit
// for bit, damaged records, and each driver's line settings and texts.
#include "InstrumentFixtures.h"

#include "platform/ObjectStream.h"
#include "platform/Streams.h"

namespace {

// Checks the drivers without a device: objects are created by class name, their state goes through
// a memory stream to bytes and back into a second object, and the two are compared. RecordOf and
// ReadInto are the two directions of that path. The later cases use no records: they set a COM
// port or the language index, create the driver and compare what it reports with a table row. The
// language index is global, so it is set before each construction and ends at 0.
class InstrumentRecords : public InstrumentTest {};

// Written supplies the stream and the writer and returns the bytes put out; the driver is handed
// both because writeToStream takes the raw stream as well as the writer.
TBytes RecordOf(TIOInterface& d) {
  return Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); });
}
void ReadInto(TIOInterface& d, const TBytes& bytes) {
  TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position at the end of the data; without the step back to 0 the reader
  // would find nothing.
  s.SetPosition(0);
  TReader r(s);
  d.readFromStream(s, r);
}

const char* const kClasses[] = {
    "TLCR4080",      "TAN80", "THT_Feuchte",    "THT_Wetter",          "THT_Temp16",
    "TWettersensor", "TP500", "TMotech_LPS305", "TVoltcraft_MXG9810A", "TVoltcraft_Digi35CPU"};

TEST_F(InstrumentRecords, RecordsEndWithTheComByteAndReadBackBitForBit) {
  for (const char* cls : kClasses) {
    SCOPED_TRACE(cls);
    auto d = CreateObjectAs<TSerialInterface>(cls);
    ASSERT_TRUE(d);
    d->SetComPort(7);
    const TBytes bytes = RecordOf(*d);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), 7) << "the COM number as one byte";
    auto back = CreateObjectAs<TSerialInterface>(cls);
    // This object was never given a COM number here, so the 7 can only come from the record.
    // Writing it out again also covers fields that are not queried: one that read back differently
    // would change the bytes.
    ReadInto(*back, bytes);
    EXPECT_EQ(back->ComNumber(), 7);
    EXPECT_EQ(RecordOf(*back), bytes);
  }
}

TEST_F(InstrumentRecords, SensorIdentitiesAndPinCountTravelWithTheRecord) {
  THT_Temp16 d;
  d.SensorPort()->SetPinCount(5);
  d.Ports[0]->Pins[3]->Name = "?28AB3C0D1E2F";
  // Count and name were changed on the port and its pin, so the driver's own list is brought up to
  // date before writing. The object read back must report 5 input pins without this call.
  d.RebuildPinList();
  THT_Temp16 back;
  ReadInto(back, RecordOf(d));
  ASSERT_EQ(back.Ports[0]->Pins.size(), 5u);
  EXPECT_EQ(back.Ports[0]->Pins[3]->Name, "?28AB3C0D1E2F");
  EXPECT_EQ(back.InputPinCount(), 5);
}

TEST_F(InstrumentRecords, WeatherCodeComesFirstAndUnknownCodesAreTheRemoteControl) {
  TWettersensor d;
  d.SetCode(50);
  const TBytes bytes = RecordOf(d);
  EXPECT_EQ(TBytes(bytes.begin(), bytes.begin() + 2), Int(50));
  struct TCase {
    std::int32_t Stored;
    int Code;
    std::size_t Pins;
  } cases[] = {{50, 50, 3}, {255, 127, 5}, {80, 127, 5}, {-1, 127, 5}, {1000, 127, 5}, {127, 127, 5}};
  // Each row pairs a stored number with the code reading must settle on: 50 stays 50 with three
  // pins, while 255, 80, -1 and 1000 become 127 with five. The source is built with the resulting
  // code, so the pin records fit the kind chosen.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    TWettersensor source;
    source.SetCode(c.Code);
    TBytes stored = RecordOf(source);
    // The stored code replaced, the pin records left as the kind wrote them.
    TBytes rest(stored.begin() + static_cast<long>(Int(c.Code).size()), stored.end());
    // Encoded integers can differ in length, so the old code is cut off by its own encoded size
    // and the new one put in front instead of being written over it.
    TBytes damaged = Int(c.Stored);
    Append(damaged, rest);
    TWettersensor back;
    // Starting from code 1, which has a single pin, shows that reading replaces the pins along
    // with the code.
    back.SetCode(1);
    ReadInto(back, damaged);
    EXPECT_EQ(back.Code(), c.Code);
    EXPECT_EQ(back.Ports[0]->Pins.size(), c.Pins);
  }
}

TEST_F(InstrumentRecords, LineSettings) {
  struct TCase {
    const char* Class;
    int Baud;
    int Data;
    TParity Parity;
    TStopBits Stop;
    bool Dtr;
  } cases[] = {
      {"TLCR4080", 1200, 7, TParity::Even, TStopBits::_1, false},
      {"TAN80", 9600, 8, TParity::None, TStopBits::_1, false},
      {"TWettersensor", 19200, 8, TParity::Odd, TStopBits::_2, false},
      {"THT_Temp16", 4800, 8, TParity::None, TStopBits::_1, false},
      {"THT_Feuchte", 4800, 8, TParity::None, TStopBits::_1, false},
      {"THT_Wetter", 4800, 8, TParity::None, TStopBits::_1, false},
      {"TP500", 2400, 8, TParity::None, TStopBits::_2, false},
      {"TMotech_LPS305", 2400, 8, TParity::None, TStopBits::_1, false},
      {"TVoltcraft_Digi35CPU", 9600, 8, TParity::None, TStopBits::_1, false},
      {"TVoltcraft_MXG9810A", 9600, 8, TParity::None, TStopBits::_1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class);
    // Every row uses COM 4, so the table is emptied first to keep one driver's port entry from
    // being there for the next.
    ClearComPortTable();
    auto d = CreateObjectAs<TSerialInterface>(c.Class);
    d->SetComPort(4);
    const TCate& comm = d->GetComm();
    EXPECT_EQ(comm.BaudRateValue(), c.Baud);
    // The enumerators count from four data bits: value 4 means 8 bits, value 3 means 7.
    EXPECT_EQ(static_cast<int>(comm.Databits()) + 4, c.Data);
    EXPECT_EQ(comm.Parity(), c.Parity);
    EXPECT_EQ(comm.Stopbits(), c.Stop);
    EXPECT_EQ(comm.Multimeter, c.Dtr);
    EXPECT_FALSE(comm.BisteGDM);
  }
}

TEST_F(InstrumentRecords, NamesAndPaletteTexts) {
  struct TCase {
    const char* Class;
    int Language;
    const char* Name;
    const char* Bibo;
    const char* Prefix;
    const char* Label;
    bool Grey;
    int Help;
  } cases[] = {
      {"TLCR4080", 0, "Voltcraft LCR 4080", "Voltcraft\rLCR 4080", "LCR4080-", "Voltcraft LCR 4080", false, 35500},
      {"TAN80", 1, "Voltcraft AN-80", "Voltcraft AN-80\rAnemometer", "AN80-", "Voltcraft AN-80", true, 35500},
      {"TWettersensor", 2, "Capteur météo ELV", "ELV\rCapteur météo", "W-", "W", true, 35500},
      {"THT_Temp16", 1, "HYGROSENS\rtemperature system", "HYGROSENS\rtemperature system", "Tmp", "HYGROSENS Temp.",
       false, 18830},
      {"THT_Feuchte", 0, "HYGROSENS", "HYGROSENS Feuchte-\rTemperatursensor", "HTF", "HTF", false, 18830},
      {"THT_Wetter", 0, "HYGROSENS Wetter", "HYGROSENS\rWetter", "HSW", "HYGROSENS Wetter", true, 35500},
      {"TP500", 2, "Thermomètre Dostmann", "Thermomètre\rDostmann", "TMP-", "TMP", true, 35500},
      {"TMotech_LPS305", 1, "MOTECH LPS-300 Series", "MOTECH LPS\r300 Series", "LPS", "MOTECH LPS-300 Series", true,
       35500},
      {"TVoltcraft_Digi35CPU", 0, "Voltcraft DIGI 35 CPU", "Voltcraft\rDIGI 35 CPU", "PS", "DIGI 35", true, 35500},
      {"TVoltcraft_MXG9810A", 0, "Voltcraft MXG-9810A", "Voltcraft\rMXG-9810A", "MXG", "MXG-9810A", false, 35500},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class);
    // Set before the object exists, so that a text fixed at construction and one looked up on call
    // both see the row's language.
    globals::LanguageIndex = c.Language;
    auto d = CreateObjectAs<TSerialInterface>(c.Class);
    EXPECT_EQ(d->Name, c.Name);
    EXPECT_EQ(d->BiboName(), c.Bibo);
    EXPECT_EQ(d->Praefix(), c.Prefix);
    EXPECT_EQ(d->Beschriftung(), c.Label);
    EXPECT_EQ(d->GreyInPalette, c.Grey);
    EXPECT_EQ(d->HelpContext, c.Help);
  }
  globals::LanguageIndex = 0;
  TMotech_LPS305 german;
  EXPECT_EQ(german.Ports[0]->Pins[0]->High, 30);
  EXPECT_EQ(german.NumOutputs, 11);
  EXPECT_EQ(german.InputPinCount(), 13);
  globals::LanguageIndex = 1;
  TMotech_LPS305 english;
  EXPECT_EQ(english.Ports[1]->Pins[1]->High, 32);
  globals::LanguageIndex = 0;
}

}  // namespace
