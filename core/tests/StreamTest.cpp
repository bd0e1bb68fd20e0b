// The sheet's object stream, byte for byte, and how reading fails.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "core/Globals.h"
#include "core/Messages.h"
#include "platform/Clipboard.h"
#include "testsupport/core/StreamFixtures.h"

namespace {

// Gives each test the registered classes and puts back the globals afterwards. GoogleTest runs
// TearDown after a failed ASSERT too, so a test that stops early does not leave library loading
// switched on for the next one.
class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterStreamTestClasses(); }
  void TearDown() override {
    globals::LoadingLibrary = false;
    globals::LanguageIndex = 0;
  }
};

// The record of a gate fresh from MakeObject, without the class name before it and the panel flag
// behind it. Tests expect it when writing and also splice it into streams built by hand.
const TBytes kAndRecord = {0x02, 0x00, 0x03, 0x2C, 0x01, 0x03, 0x2C, 0x01, 0x02, 0x02, 0x02,
                           0x01, 0x08, 0x08, 0x08, 0x08, 0x08, 0x06, 0x03, 0x41, 0x4E, 0x44};

TEST_F(StreamTest, OneAndGateInMemory) {
  TPlatine sheet;
  sheet.Add(MakeObject<TTestAnd>());
  // Count 1, the class name, the record and a false panel flag (08). The name is spelled out byte
  // by byte, so this test also pins the layout that NameBytes builds for the others.
  const TBytes expected = Concat({{0x02, 0x01, 0x06, 0x06, 0x54, 0x42, 0x54, 0x41, 0x6E, 0x64}, kAndRecord, {0x08}});
  EXPECT_EQ(WriteSheet(sheet), expected);
}

TEST_F(StreamTest, OneAndGateInAFileEndsWithThePrintSettings) {
  TPlatine sheet;
  sheet.Add(MakeObject<TTestAnd>());
  TTempFile file;
  // The same bytes as in memory, followed by the print settings, which only a file stream gets.
  const TBytes expected = Concat({{0x02, 0x01}, NameBytes("TBTAnd"), kAndRecord, {0x08}, kDefaultPrintSettings});
  EXPECT_EQ(WriteSheetToFile(sheet, file), expected);
}

TEST_F(StreamTest, FreeWireSegmentRecordWithoutPanelFlag) {
  TPlatine sheet;
  auto seg = MakeObject<TSegment>();
  seg->SetEnds({100, 200}, {400, 200});
  seg->DotAtEnd = true;
  sheet.Add(std::move(seg));
  // Integers take the smallest size that holds them: 100 is 02 64, while 200 is above 127 and
  // needs two bytes, low byte first, as 03 C8 00. 400 is 0x190 and becomes 03 90 01. The final 09
  // is the true DotAtEnd, and no panel flag follows it.
  const TBytes expected = Concat({{0x02, 0x01},
                                  NameBytes("TSegment"),
                                  {0x02, 0x00, 0x02, 0x64, 0x03, 0xC8, 0x00, 0x03, 0x90, 0x01, 0x03, 0xC8, 0x00, 0x08,
                                   0x09}});
  EXPECT_EQ(WriteSheet(sheet), expected);
}

TEST_F(StreamTest, PinSegmentsAreLeftOutAndRecreated) {
  TPlatine sheet;
  Place<TTestAnd>(sheet, 300, 300);
  const std::size_t withPins = sheet.Objects.size();
  // Without pin segments on the sheet the comparison below would prove nothing.
  ASSERT_GT(withPins, 1u);
  const TBytes bytes = WriteSheet(sheet);
  TPlatine copy;
  ReadSheet(copy, bytes);
  // The copy has as many objects as the source although the pin segments are not in the stream:
  // reading the gate makes them again.
  EXPECT_EQ(copy.Objects.size(), withPins);
  EXPECT_EQ(WriteSheet(copy), bytes);
}

TEST_F(StreamTest, PrintSettingsRoundTripThroughFilesOnly) {
  TPlatine sheet;
  sheet.PrintSettings.Headline = "Anlage";
  sheet.PrintSettings.Comments = {"eins", "zwei"};
  sheet.PrintSettings.Zoom = 90;
  TTempFile file;
  WriteSheetToFile(sheet, file);

  TPlatine read;
  // This old entry must be gone after the read, which shows that the stored comments replace the
  // list and are not appended to it.
  read.PrintSettings.Comments = {"alt"};
  ReadSheetFromFile(read, file, 44);
  EXPECT_EQ(read.PrintSettings.Headline, "Anlage");
  EXPECT_EQ(read.PrintSettings.Comments, (std::vector<std::string>{"eins", "zwei"}));
  EXPECT_EQ(read.PrintSettings.Zoom, 90);

  // A memory stream holds no trailer, and a file of version 39 is read without one.
  sheet.Add(MakeObject<TTestAnd>());
  const TBytes memory = WriteSheet(sheet);
  // 2 bytes for the count, 8 for the name, 22 for the record and 1 for the panel flag: 33 bytes
  // with nothing behind them.
  EXPECT_EQ(memory.size(), 2 + NameBytes("TBTAnd").size() + kAndRecord.size() + 1);
  TTempFile old;
  old.Store(memory);
  TPlatine fromOld;
  // Version 39 makes the reader stop after the objects. With the default 44 it would look for
  // print settings that this file does not have.
  ReadSheetFromFile(fromOld, old, 39);
  EXPECT_EQ(fromOld.PrintSettings.Headline, "");
}

TEST_F(StreamTest, ReadingAppendsAndSelectsEverything) {
  TPlatine source;
  Place<TTestAnd>(source, 300, 300);
  const TBytes bytes = WriteSheet(source);
  TPlatine sheet;
  // Takes number 1 on this sheet, so the gate that is read in has to move on to number 2.
  auto* kept = Place<TTestAnd>(sheet, 900, 900);
  ReadSheet(sheet, bytes);
  EXPECT_FALSE(kept->Selected);
  TTestAnd* read = nullptr;
  for (TBauteil* o : sheet.Objects)
    if (auto* g = dynamic_cast<TTestAnd*>(o); g && g != kept) read = g;
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->Selected);
  EXPECT_EQ(read->Number, 2);
}

TEST_F(StreamTest, UnknownClassStopsTheReadAndKeepsWhatWasRead) {
  using namespace std::string_literals;
  const struct {
    // A std::string, since one of the names holds a NUL. The s suffix on that literal keeps the
    // full length, where a plain literal would end at the NUL.
    std::string Name;
    const char* Shown;
  } cases[] = {
      {"TNoSuch", "Klasse TNoSuch nicht gefunden"},
      // A damaged file: the message is read as a C string and would end at the NUL.
      {"TBTExo\0rest"s, "Klasse TBTExo<NUL>rest nicht gefunden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown);
    TPlatine source;
    Place<TTestAnd>(source, 300, 300);
    TBytes bytes = WriteSheet(source);
    // Byte 0 is the type of the count and byte 1 its value, so raising it makes the reader go on
    // to the bytes appended below.
    bytes[1] = 2;  // two objects: the gate, then one of an unknown class
    const TBytes unknown = NameBytes(c.Name);
    bytes.insert(bytes.end(), unknown.begin(), unknown.end());
    bytes.insert(bytes.end(), kAndRecord.begin(), kAndRecord.end());
    TPlatine sheet;
    try {
      ReadSheet(sheet, bytes);
      ADD_FAILURE() << "no error";
    } catch (const EClassNotFound& e) {
      EXPECT_STREQ(e.what(), c.Shown);
    }
    // Objects read before the error stay on the sheet; the read is not rolled back.
    ASSERT_FALSE(sheet.Objects.empty());
    EXPECT_NE(dynamic_cast<TTestAnd*>(sheet.Objects.front()), nullptr);
  }
}

TEST_F(StreamTest, ClassNamesIgnoreCase) {
  const TBytes bytes = Concat({{0x02, 0x01}, NameBytes("tbtand"), kAndRecord, {0x08}});
  TPlatine sheet;
  ReadSheet(sheet, bytes);
  ASSERT_NE(dynamic_cast<TTestAnd*>(sheet.Objects.front()), nullptr);
  // The object reports the name as it was registered, not as the stream spelled it.
  EXPECT_STREQ(sheet.Objects.front()->ClassName(), "TBTAnd");
}

TEST_F(StreamTest, ShortStreamsReadAsEmpty) {
  TPlatine sheet;
  // A stream too short for a two-byte count is taken as a sheet without objects and raises
  // nothing. The truncation tests therefore start at two bytes.
  ReadSheet(sheet, {});
  ReadSheet(sheet, {0x02});
  EXPECT_TRUE(sheet.Objects.empty());
}

// Legacy hardware names go to the hardware framework, not the registry.
class TFakeHardwareClasses : public IHardwareClasses {
 public:
  std::vector<std::string> Created;
  bool IsHardwareClass(std::string_view name) const override { return name == "TBTHardware" || name == "TOldCard"; }
  // Returns a TTestAnd so that the kAndRecord bytes behind the name can be read by the object it
  // creates.
  std::unique_ptr<TIOBauteil> CreateHardware(std::string_view name) override {
    Created.emplace_back(name);
    return MakeObject<TTestAnd>();
  }
  std::unique_ptr<TIOBauteil> WrapDriver(std::unique_ptr<TObject>) override { return nullptr; }
};

TEST_F(StreamTest, HardwareNamesGoThroughTheHardwareClasses) {
  const TBytes bytes = Concat({{0x02, 0x01}, NameBytes("TOldCard"), kAndRecord, {0x08}});
  {
    TPlatine sheet;
    // As long as no hardware classes are installed, the legacy name is unknown like any other.
    EXPECT_THROW(ReadSheet(sheet, bytes), EClassNotFound);
  }
  TFakeHardwareClasses fake;
  // The global holds a bare pointer to a local object, so it is set back to null as soon as the
  // read is done.
  hardware::Classes = &fake;
  TPlatine sheet;
  ReadSheet(sheet, bytes);
  hardware::Classes = nullptr;
  EXPECT_EQ(fake.Created, std::vector<std::string>{"TOldCard"});
  EXPECT_EQ(sheet.CountSelected(), 1);
}

TEST_F(StreamTest, LibraryModeWritesNoPanelFlags) {
  TPlatine sheet;
  sheet.Add(MakeObject<TTestAnd>());
  // In this mode the 08 behind the record is left out, as the expected bytes below show.
  sheet.LibraryMode = true;
  const TBytes bytes = WriteSheet(sheet);
  EXPECT_EQ(bytes, Concat({{0x02, 0x01}, NameBytes("TBTAnd"), kAndRecord}));
  // The stream does not say that it lacks panel flags. This global has to be set before the read,
  // or the reader would look for a flag behind the record. TearDown resets it.
  globals::LoadingLibrary = true;
  TPlatine read;
  ReadSheet(read, bytes);
  EXPECT_EQ(read.CountSelected(), 1);
}

TEST_F(StreamTest, PanelElementBlocksGoThroughTheMainWindowEvents) {
  TFakePanelHost host;
  TPlatine sheet;
  host.Install(sheet);
  auto* led = Place<TStreamLed>(sheet, 300, 300);
  TFakeElement* e = host.AttachElement(*led, "rot");
  e->Left = 17;
  // A negative position checks that the sign survives the stream.
  e->Top = -3;
  const TBytes bytes = WriteSheet(sheet);

  // A second host, so the element found after reading can only have come from the stream.
  TFakePanelHost host2;
  TPlatine read;
  host2.Install(read);
  ReadSheet(read, bytes);
  auto* readLed = dynamic_cast<TStreamLed*>(read.Objects.front());
  ASSERT_NE(readLed, nullptr);
  auto* element = dynamic_cast<TFakeElement*>(readLed->PanelElement);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->Data, "rot");
  EXPECT_EQ(element->Left, 17);
  EXPECT_EQ(element->Top, -3);
  // Writing the sheet again covers the whole panel block at once, flag included.
  EXPECT_EQ(WriteSheet(read), bytes);

  // Without a front panel the element cannot be taken: a clear error, not a misread.
  TPlatine headless;
  EXPECT_THROW(ReadSheet(headless, bytes), EReadError);
}

// Logs what reading does to it, in order.
std::vector<std::string>* gOrder = nullptr;

// Reports only while gOrder points to a vector, so building the source sheet logs nothing.
// SetNumber and SetSelected run the inherited code first and log afterwards.
class TOrderProbe : public TGrundBT, public IDdeServerComponent {
 public:
  void Init() override {
    TGrundBT::Init();
    SetInputCount(1);
    Prefix = "OP";
  }
  std::string GetTypeName() const override { return "Order probe"; }
  void SetNumber(int n) override {
    TGrundBT::SetNumber(n);
    // Number 0 is not logged.
    if (!gOrder || n == 0) return;
    // Looks whether the first input already has its segment at the moment the number is given.
    // This entry can only appear if the pin segments were made before the renumbering.
    if (!Inputs.empty() && Inputs[0]->Segment) gOrder->push_back("pin segments");
    gOrder->push_back("renumber");
  }
  void CreateItems() override {
    if (gOrder) gOrder->push_back("dde items");
  }
  void ClearItems() override {
    // Logs the sheet name as it stands during this call, so the entry "sheet name MAIN" proves
    // that the name was set by then.
    if (gOrder) gOrder->push_back("sheet name " + SheetName);
  }
  void SetSelected(bool value) override {
    TGrundBT::SetSelected(value);
    // Only selecting is logged; deselecting leaves no entry.
    if (gOrder && value) gOrder->push_back("select");
  }
};

TEST_F(StreamTest, EventsAfterReadingAComponentComeInOrder) {
  ClassRegistry().RegisterClass<TOrderProbe>("TOrderProbe");
  TPlatine source;
  Place<TOrderProbe>(source, 300, 300);
  const TBytes bytes = WriteSheet(source);

  std::vector<std::string> order;
  TPlatine sheet;
  sheet.Name = "MAIN";
  sheet.OnReadPanelPart = [&](TPlatine*, TIOBauteil*, std::uint8_t, TReader& r, TStream&) {
    order.push_back("panel part");
    // The handler must consume the panel flag itself, as it stands in the stream right behind the
    // record.
    r.ReadBoolean();
  };
  gOrder = &order;
  ReadSheet(sheet, bytes);
  // The vector is a local, so the global must let go of it before the test ends.
  gOrder = nullptr;
  const std::vector<std::string> expected = {"pin segments", "renumber",   "sheet name MAIN",
                                             "dde items",    "panel part", "select"};
  EXPECT_EQ(order, expected);
}

TEST_F(StreamTest, SelectingAPanelBoundComponentSelectsItsElement) {
  TFakePanelHost host;
  TPlatine sheet;
  auto* other = Place<TStreamLed>(sheet, 300, 900);
  auto* led = Place<TStreamLed>(sheet, 300, 300);
  // Attached first, so this element has index 0 and the one of led has index 1. That is the number
  // expected in the log.
  host.AttachElement(*other, "");
  host.AttachElement(*led, "");
  host.Log.clear();
  sheet.SetObjectSelected(led, true);
  sheet.SetObjectSelected(led, false);
  EXPECT_EQ(host.Log, (std::vector<std::string>{"SelectElement 1", "DeselectElement"}));

  // An element its design does not list: everything on the design is deselected.
  auto* stray = Place<TStreamLed>(sheet, 900, 900);
  TFakeElement loose;
  // The element names Root as its design but is never added to it, so IndexOfElement gives -1.
  loose.ParentDesign = &host.Root;
  stray->SetPanelElement(&loose);
  sheet.SetObjectSelected(stray, true);
  // Drops what selecting has logged, so that only the deselection is compared.
  host.Log.clear();
  sheet.SetObjectSelected(stray, false);
  EXPECT_EQ(host.Log, std::vector<std::string>{"Deselect -1"});
  // loose is destroyed before the sheet; the component must not keep a pointer to it.
  stray->SetPanelElement(nullptr);
}

// ---- damaged streams ----

TBytes RichStream() {
  // One sheet with the different kinds of blocks the readers meet: gates, a component with a panel
  // element, a wire, a text label, a macro with an inner sheet and panel area, and the print
  // settings at the end. A cut at some byte thus lands in each of them.
  TFakePanelHost host;
  TPlatine sheet;
  host.Install(sheet);
  auto* a = Place<TTestAnd>(sheet, 300, 300);
  auto* led = Place<TStreamLed>(sheet, 900, 300);
  host.AttachElement(*led, "gelb");
  Connect(sheet, End(*a->Outputs[0]), End(*led->Inputs[0]), 600);
  auto label = std::make_unique<TText>();
  label->SetText("Beschriftung");
  sheet.Add(std::move(label));
  TMakro* m = PlaceMacro(sheet, 300, 1200, "Zähler");
  host.GiveArea(*m);
  Place<TBTPin>(*m->Sheet, 300, 300);
  Place<TTestAnd>(*m->Sheet, 600, 300);
  FinishMacro(*m);
  TTempFile file;
  return WriteSheetToFile(sheet, file);
}

void ReadDamaged(const TBytes& bytes) {
  // Goes through a file, as only then the print settings are read too. Host and sheet are fresh
  // for each call, so one damaged read cannot affect the next, and errors pass on to the caller.
  TTempFile file;
  file.Store(bytes);
  TFakePanelHost host;
  TPlatine sheet;
  host.Install(sheet);
  ReadSheetFromFile(sheet, file);
}

TEST_F(StreamTest, EveryTruncatedPrefixRaisesTheReadError) {
  const TBytes full = RichStream();
  // The complete stream has to load; otherwise the errors below could have some other cause than
  // the cut.
  ASSERT_NO_THROW(ReadDamaged(full));
  // Starts at 2 because shorter streams read as empty without an error. A cut right behind the
  // last object must raise as well, since the print settings are then missing.
  for (std::size_t n = 2; n < full.size(); ++n) {
    const TBytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(ReadDamaged(prefix), EStreamError) << "prefix of " << n << " bytes";
  }
}

struct TCorruption {
  const char* name;
  TBytes bytes;
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores only, as GoogleTest demands.
std::string CorruptionName(const ::testing::TestParamInfo<TCorruption>& info) { return info.param.name; }

// Derives from StreamTest to get its SetUp; without the registered classes the reads would fail on
// the class name and not on the damage.
class DamagedStream : public StreamTest, public ::testing::WithParamInterface<TCorruption> {};

TEST_P(DamagedStream, RaisesTheReadError) { EXPECT_THROW(ReadDamaged(GetParam().bytes), EStreamError); }

// Builds from the inside out: depth 0 is just the empty count 02 00, and each round wraps what is
// there in one more macro. The result has no print settings behind it, so as an intact sheet it
// can only be read from memory.
TBytes NestedMacros(int depth) {
  // Each level: a macro whose block holds one further macro; the innermost is empty.
  TBytes tail = {0x02, 0x00};
  for (int i = 0; i < depth; ++i) {
    TBytes level = Concat({{0x02, 0x01}, NameBytes("TMakro"),
                           {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x08, 0x08, 0x06, 0x00},
                           {0x06, 0x00},                                            // name
                           {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00},        // oldest block: bounds only
                           tail,
                           {0x08}});                                                // panel flag
    tail = std::move(level);
  }
  return tail;
}

// n must not exceed the size, or the subtraction wraps round. NestedMacros(1) less 4 bytes loses
// the panel flag, the inner count 02 00 and the last byte of the macro's bounds.
TBytes DropLast(TBytes bytes, std::size_t n) {
  bytes.resize(bytes.size() - n);
  return bytes;
}

std::vector<TCorruption> Corruptions() {
  // Counts and lengths are signed with the low byte first: 02 FF is -1, FF FF FF 7F is 2147483647,
  // 00 00 00 80 is -2147483648 and 00 00 00 40 is 1073741824. Each must end in a stream error and
  // not in an attempt to allocate or loop that far.
  return {TCorruption{"NegativeCount", {0x02, 0xFF}},
          TCorruption{"CountBeyondTheBytesLeft", {0x04, 0xFF, 0xFF, 0xFF, 0x7F, 0x06, 0x00}},
          TCorruption{"HugeClassNameLength", {0x02, 0x01, 0x0C, 0xFF, 0xFF, 0xFF, 0x7F, 0x41}},
          TCorruption{"NegativeClassNameLength", {0x02, 0x01, 0x14, 0x00, 0x00, 0x00, 0x80, 0x41}},
          TCorruption{"ClassNameOfWrongType", {0x02, 0x01, 0x02, 0x05}},
          TCorruption{"UnknownClass", Concat({{0x02, 0x01}, NameBytes("TNoSuch")})},
          TCorruption{"HugePinCount", Concat({{0x02, 0x01},
                                              NameBytes("TBTAnd"),
                                              {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0x7F}})},
          TCorruption{"HugeCommentCount",
                      Concat({{0x02, 0x00}, DropLast(kDefaultPrintSettings, 2), {0x04, 0x00, 0x00, 0x00, 0x40}})},
          TCorruption{"MacroBlockCut", DropLast(NestedMacros(1), 4)}};
}

INSTANTIATE_TEST_SUITE_P(Corruptions, DamagedStream, ::testing::ValuesIn(Corruptions()), CorruptionName);

// The words of an English message that are all lower case (no names, no numbers).
std::vector<std::string> EnglishWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool lower = true;
  // The added space ends the last word, which would otherwise never be stored.
  for (const char c : text + " ") {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter) {
      word += c;
      lower = lower && c >= 'a';
      continue;
    }
    // "Invalid count -1 in TMakro" gives only "count": the first and last word contain capitals,
    // and "in" is shorter than three letters.
    if (lower && word.size() >= 3) words.push_back(word);
    word.clear();
    lower = true;
  }
  return words;
}

bool HasWord(const std::string& text, const std::string& word) {
  // The search goes on one character behind each hit, so a hit inside a longer word does not hide
  // a whole word further on.
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const auto letter = [&](std::size_t i) { return std::isalpha(static_cast<unsigned char>(text[i])) != 0; };
    // Counts only whole words: "count" is not found in "counter". The ends of the text serve as
    // word borders too, and they are tested first so that no index runs outside it.
    if ((at == 0 || !letter(at - 1)) && (at + word.size() == text.size() || !letter(at + word.size()))) return true;
  }
  return false;
}

// What a user reads when a damaged circuit does not load: every error the readers raise
// has German and French text, nested parts included.
TEST_F(StreamTest, EveryReadErrorReadsInGermanAndFrench) {
  std::vector<TBytes> damaged;
  const TBytes full = RichStream();
  for (std::size_t n = 2; n < full.size(); ++n)
    damaged.emplace_back(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
  for (const TCorruption& c : Corruptions()) damaged.push_back(c.bytes);
  // Forty levels exceed the nesting limit, which adds that error to the collection.
  damaged.push_back(NestedMacros(40));
  // A set, because many cuts raise the same text and each text needs checking once.
  std::set<std::string> errors;
  for (const TBytes& bytes : damaged) {
    try {
      ReadDamaged(bytes);
    } catch (const std::exception& e) {
      errors.insert(e.what());
    }
  }
  // Makes sure that there is something to check; with an empty set the loop below would pass
  // without testing anything.
  ASSERT_GE(errors.size(), 5u);
  for (const std::string& source : errors) {
    const std::string english = LocalizedLine(source, 1);
    const std::string german = LocalizedLine(source, 0);
    const std::string french = LocalizedLine(source, 2);
    // Equal texts would mean that the French line is still the English one.
    EXPECT_NE(french, english);
    // Words German spells as English does.
    const std::set<std::string> same = {"negative"};
    for (const std::string& word : EnglishWords(english))
      if (!same.count(word)) {
        EXPECT_FALSE(HasWord(german, word)) << "\"" << word << "\" untranslated in: " << german;
      }
  }
}

TEST_F(StreamTest, MacroNestingIsLimited) {
  TPlatine sheet;
  // Read from memory, so the missing print settings do not matter and ten levels load without an
  // error.
  EXPECT_NO_THROW(ReadSheet(sheet, NestedMacros(10)));
  TPlatine deep;
  try {
    ReadSheet(deep, NestedMacros(40));
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("nested deeper"), std::string::npos) << e.what();
  }
}

// ---- copy buffer ----

class TRecordingClipboard : public IClipboard {
 public:
  // Installs itself for as long as it lives. The tests declare it before the sheet, so it is still
  // there while the sheet copies.
  TRecordingClipboard() { SetClipboard(this); }
  ~TRecordingClipboard() override { SetClipboard(nullptr); }
  void SetPicture(TMetafile& picture) override {
    ++Pictures;
    MMWidth = picture.MMWidth();
    MMHeight = picture.MMHeight();
    Png = picture.Png();
    Svg = picture.Svg();
  }
  int Pictures = 0;
  int MMWidth = 0;
  int MMHeight = 0;
  std::vector<std::uint8_t> Png;
  std::string Svg;
};

TEST_F(StreamTest, CopyAndPasteGiveTheSameObjectsWithNewNumbers) {
  TRecordingClipboard clipboard;
  TMemoryStream buffer;
  TPlatine sheet;
  // The sheet gets a bare pointer, so the buffer is declared first and outlives it.
  sheet.CopyBuffer = &buffer;
  auto* a = Place<TTestAnd>(sheet, 300, 300);
  auto* b = Place<TTestAnd>(sheet, 900, 300);
  Connect(sheet, End(*a->Outputs[0]), End(*b->Inputs[0]), 700);
  TMakro* m = PlaceMacro(sheet, 300, 1200, "M");
  Place<TBTPin>(*m->Sheet, 300, 300);
  Place<TTestAnd>(*m->Sheet, 600, 300);
  FinishMacro(*m);
  const std::size_t before = sheet.Objects.size();
  sheet.SetAllSelected(true);
  const TRect bounds = sheet.GetObjectsBounds(true);
  int changes = 0;
  sheet.OnChanged = [&](TPlatine*) { ++changes; };

  sheet.CopySelection();
  // Copying leaves the buffer at its start, so it can be pasted without being rewound.
  EXPECT_EQ(buffer.Position(), 0);
  EXPECT_TRUE(sheet.HasCopyData());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(clipboard.Pictures, 1);
  EXPECT_EQ(clipboard.MMWidth, bounds.Width() * 20);
  EXPECT_EQ(clipboard.MMHeight, bounds.Height() * 20);
  EXPECT_GT(clipboard.Png.size(), 8u);
  EXPECT_NE(clipboard.Svg.find("<svg"), std::string::npos);
  // The selection is drawn unselected and stays selected.
  EXPECT_TRUE(a->Selected);

  // Kept before pasting, to be compared with the pasted selection further down.
  const TBytes copied = BytesOf(buffer);
  sheet.PasteFromStream(buffer, 44);
  EXPECT_EQ(sheet.EditMode, TEditMode::Paste);
  EXPECT_EQ(sheet.SavedEditMode, TEditMode::Standard);
  EXPECT_TRUE(sheet.Dragging);
  EXPECT_TRUE(globals::ProjectModified);
  EXPECT_EQ(buffer.Position(), 0);
  // The pasted half includes the pin segments, which the read makes again.
  EXPECT_EQ(sheet.Objects.size(), 2 * before);
  EXPECT_FALSE(a->Selected);
  std::vector<int> numbers;
  for (TBauteil* o : sheet.Objects)
    if (auto* g = dynamic_cast<TTestAnd*>(o); g && g->Selected) numbers.push_back(g->Number);
  // The originals have the numbers 1 and 2, so the pasted gates go on with 3 and 4. The gate
  // inside the macro is not in this list because it belongs to the inner sheet.
  EXPECT_EQ(numbers, (std::vector<int>{3, 4}));
  TMakro* pasted = nullptr;
  for (TBauteil* o : sheet.Objects)
    if (auto* x = dynamic_cast<TMakro*>(o); x && x->Selected) pasted = x;
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->Number, 2);
  // The inner sheet's name follows the macro's new number, 2, and does not keep that of the macro
  // it was copied from.
  EXPECT_EQ(pasted->Sheet->Name, "MAIN_MCR2");
  EXPECT_EQ(pasted->InputCount, 1);

  // The pasted selection written again gives the copied bytes.
  EXPECT_EQ(WriteSheet(sheet, true), copied);

  // Already in paste mode: nothing more is pasted.
  sheet.PasteFromStream(buffer, 44);
  EXPECT_EQ(sheet.Objects.size(), 2 * before);
  // TearDown does not reset this global, so the test does it.
  globals::ProjectModified = false;
}

TEST_F(StreamTest, CopyingNothingLeavesTheEmptyCount) {
  TRecordingClipboard clipboard;
  TMemoryStream buffer;
  TPlatine sheet;
  sheet.CopyBuffer = &buffer;
  Place<TTestAnd>(sheet, 300, 300);
  sheet.CopySelection();
  EXPECT_EQ(BytesOf(buffer), (TBytes{0x02, 0x00}));
  // The two bytes of a zero count are enough to be taken as copy data, though there is nothing to
  // paste.
  EXPECT_TRUE(sheet.HasCopyData());
  sheet.PasteFromStream(buffer, 44);
  // Pasting zero objects does not enter paste mode, and the sheet keeps just the placed gate with
  // its pin segments.
  EXPECT_EQ(sheet.EditMode, TEditMode::Standard);
  EXPECT_EQ(sheet.Objects.size(), 4u);
}

TEST_F(StreamTest, UndoAndRedoChangeNothing) {
  TPlatine sheet;
  Place<TTestAnd>(sheet, 300, 300);
  const TBytes before = WriteSheet(sheet);
  sheet.SaveUndoStep();
  sheet.SetAllSelected(true);
  sheet.DeleteSelected();
  sheet.Undo();
  EXPECT_TRUE(sheet.Objects.empty());
  sheet.Redo();
  EXPECT_TRUE(sheet.Objects.empty());
}

}  // namespace
