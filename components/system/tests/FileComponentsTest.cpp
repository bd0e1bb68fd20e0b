// The byte reader, byte writer and line reader on a program folder of their own,
// whose "data" folder is spelled in lower case as a file copied from elsewhere may be.
#include <cmath>
#include <limits>

#include "NoFileAtName.h"
#include "components/system/BT_Files.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/SystemFixtures.h"

namespace {

// One cycle of the byte reader: what CLK and RST carry, then what "/EOF" and the byte
// read show (-1: not checked).
struct TReadStep {
  TIn Clk, Rst;
  int Eof = -1;
  int Byte = -1;
};

// The sentence in What is what a failing parameterised run prints, through PrintTo below. Steps
// are fed in order to one reader, so a later step depends on the edges before it.
struct TReadCase {
  const char* What;
  std::vector<TReadStep> Steps;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as TReadCase; otherwise a failure prints the raw bytes of the struct.
void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.What; }

// Output 0 is /EOF and outputs 1 to 8 carry the byte with the highest bit first: bit k sits on
// output 8 - k. The byte 3 therefore shows as outputs 8 and 7 high.
int DataByte(const TIOBauteil& c) {
  int byte = 0;
  for (int k = 0; k < 8; ++k)
    if (OutHigh(c, 8 - k)) byte |= 1 << k;
  return byte;
}

class FileComponents : public TProgramFolderTest {};
class FileReadSteps : public TProgramFolderTest, public ::testing::WithParamInterface<TReadCase> {};

TEST_P(FileReadSteps, ByteAndEndOfFile) {
  // FileName is left as the new reader has it, so this run also checks that the default name finds
  // the file in the lower-case folder.
  Put("data/bytes.TXT", "\x01\x02\x03");
  auto reader = Create("TBTFileRead");
  TFeed feed(*reader);
  reader->SimStart();
  int cycle = 0;
  for (const TReadStep& s : GetParam().Steps) {
    // CLK and RST are both set before the one Step, so a case can change them in the same cycle
    // and show which level an edge sees.
    feed.Set(0, s.Clk).Set(1, s.Rst).Step();
    ++cycle;
    if (s.Eof >= 0) {
      EXPECT_EQ(OutHigh(*reader, 0), s.Eof == 1) << "/EOF in cycle " << cycle;
    }
    if (s.Byte >= 0) {
      EXPECT_EQ(DataByte(*reader), s.Byte) << "byte in cycle " << cycle;
    }
  }
}

// A rising and a falling clock edge with RST at `rst`; the falling one shows eof and byte.
std::vector<TReadStep> Clock(TIn rst, int eof, int byte) { return {{High(), rst}, {Low(), rst, eof, byte}}; }

// Flattens the parts into one list, so that the cycle number in a failure counts through the whole
// case: the second step of the third Clock is cycle 6.
std::vector<TReadStep> Join(std::initializer_list<std::vector<TReadStep>> parts) {
  std::vector<TReadStep> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// /EOF is active low, and it falls only when a read finds nothing more: the third falling edge
// delivers byte 3 with /EOF still high, the fourth gives 0 and low. RST counts as it stood at the
// last rising edge. In the last case the open CLK rises with RST low, so the fall in cycle 2 reads
// nothing although RST is high by then.
INSTANTIATE_TEST_SUITE_P(
    Table, FileReadSteps,
    ::testing::Values(
        TReadCase{"four falling edges: the bytes, then 0 with /EOF low",
                  Join({Clock(High(), 1, 1), Clock(High(), 1, 2), Clock(High(), 1, 3), Clock(High(), 0, 0)})},
        TReadCase{"a reset seen at a rising edge rewinds",
                  Join({Clock(High(), 1, 1), Clock(High(), 1, 2), {{High(), Low(), -1, 0}, {Low(), Low(), 1, 0}},
                        Clock(High(), 1, 1)})},
        TReadCase{"a reset between rising edges is not seen",
                  Join({Clock(High(), 1, 1), {{Low(), Low()}, {High(), High()}, {Low(), High(), 1, 2}}})},
        TReadCase{"RST held low reads nothing; /EOF still follows every falling edge",
                  Join({Clock(Low(), 1, 0), Clock(Low(), 1, 0), Clock(High(), 1, 1)})},
        TReadCase{"an open CLK is a rising edge in the first cycle",
                  {{Open(), Low()}, {Low(), High(), 1, 0}, {High(), High()}, {Low(), High(), 1, 1}}}));

TEST_F(FileComponents, AMissingFileReadsZeroWithEndOfFileLow) {
  auto reader = CreateAs<TBTFileRead>("TBTFileRead");
  reader->FileName = "C:\\Nowhere\\none.bin";
  TFeed feed(*reader);
  reader->SimStart();
  feed.Set(1, High()).Set(0, High()).Step().Set(0, Low()).Step();
  EXPECT_FALSE(OutHigh(*reader, 0));
  EXPECT_EQ(DataByte(*reader), 0);
  EXPECT_EQ(reader->Position(), 0u);
}

TEST_F(FileComponents, AfterAReadTheStoredNameIsTheResolvedPathAndTheProjectSavesIt) {
  const std::filesystem::path file = Put("data/bytes.TXT", "\x07");
  auto reader = CreateAs<TBTFileRead>("TBTFileRead");
  // Neither this folder nor this spelling is on disk. The reader falls back to the file name in
  // the program's data folder and matches it without regard to case, so BYTES.TXT finds bytes.TXT.
  reader->FileName = "C:\\Projekte\\Alt\\BYTES.TXT";
  TFeed feed(*reader);
  reader->SimStart();
  EXPECT_EQ(reader->FileName, "C:\\Projekte\\Alt\\BYTES.TXT") << "unchanged until a byte is read";
  feed.Set(1, High()).Set(0, High()).Step().Set(0, Low()).Step();
  EXPECT_EQ(DataByte(*reader), 7);
  EXPECT_EQ(reader->FileName, file.string());
  auto copy = CreateAs<TBTFileRead>("TBTFileRead");
  // The copy is filled from the saved record, which proves that the resolved path, not the one
  // typed in, goes through saving and loading.
  ReadInto(*copy, RecordOf(*reader));
  EXPECT_EQ(copy->FileName, file.string());
  EXPECT_EQ(reader->NamedFiles().front().Name, file.string()) << "what a compiled program takes along";
}

// The writer appends on rising edges; D = 0x41 is "A".
void WriteA(TFeed& feed, int count) {
  // Input k carries bit k, the reverse of the reader's output order. 0x41 is 0100 0001, so inputs
  // 0 and 6 are high.
  for (int k = 0; k < 8; ++k) feed.Set(k, (0x41 >> k) & 1 ? High() : Low());
  // The clock on input 8 ends low, so the next call begins with a rising edge again.
  for (int i = 0; i < count; ++i) feed.Set(8, High()).Step().Set(8, Low()).Step();
}

TEST_F(FileComponents, WriterAppendsAcrossRunsAndAFallingResetEmptiesTheFile) {
  std::filesystem::create_directories(Folder() / "data");
  auto writer = CreateAs<TBTFileWrite>("TBTFileWrite");
  // The folder is matched to the existing "data", while the new file keeps the spelling given
  // here, hence data/OUT.BIN below.
  writer->FileName = "DATA\\OUT.BIN";
  const std::filesystem::path file = Folder() / "data" / "OUT.BIN";
  TFeed feed(*writer);
  feed.Set(9, High());
  writer->SimStart();
  WriteA(feed, 2);
  EXPECT_EQ(Bytes(file), "AA") << "a missing file is made in the folder that exists";
  writer->SimStop();
  writer->SimStart();
  WriteA(feed, 1);
  EXPECT_EQ(Bytes(file), "AAA");
  feed.Set(9, Low()).Set(8, High()).Step();
  EXPECT_EQ(Bytes(file), "AAAA") << "RST is sampled at falling edges only: this rising edge still writes";
  // This falling edge is the first to sample the low RST, and it empties the four bytes written so
  // far.
  feed.Set(8, Low()).Step();
  EXPECT_EQ(Bytes(file), "");
  WriteA(feed, 1);
  EXPECT_EQ(Bytes(file), "") << "while RST is low nothing is written";
  EXPECT_EQ(writer->FileName, "DATA\\OUT.BIN") << "the folder exists: the name stays";
}

TEST_F(FileComponents, WriterDefaultIsTheReadersFileInTheProgramFolderAndAnOpenClockWritesAtOnce) {
  const std::filesystem::path file = Put("data/bytes.TXT", "");
  auto writer = Create("TBTFileWrite");
  TFeed feed(*writer);
  // Only the data inputs are set. CLK stays open, which the first cycle takes as a rising edge, so
  // the single Step below is enough to write one byte.
  for (int k = 0; k < 8; ++k) feed.Set(k, (0x41 >> k) & 1 ? High() : Low());
  writer->SimStart();
  feed.Step();
  EXPECT_EQ(Bytes(file), "A");
}

// A pipe, a folder or a serial port where the data file belongs counts as a file that
// cannot be opened: the reader reads as from a missing file, and the writer sends nothing.
TEST_F(FileComponents, WhatIsNoFileReadsAsMissingAndGetsNoByte) {
  std::filesystem::create_directories(Folder() / "data");
  for (const TNoFileAtName::TKind kind : TNoFileAtName::kKinds) {
    // Declared inside the loop and before the components, so it outlives them and frees the name
    // for the next kind.
    TNoFileAtName noFile(kind, Folder() / "data" / "bytes.TXT");
    SCOPED_TRACE(noFile.What());
    // Without this stop the reader checks would pass for the wrong reason, because a name that was
    // never made is simply a missing file.
    ASSERT_TRUE(noFile.Made());

    auto reader = CreateAs<TBTFileRead>("TBTFileRead");
    TFeed in(*reader);
    reader->SimStart();
    in.Set(1, High()).Set(0, High()).Step().Set(0, Low()).Step();
    EXPECT_FALSE(OutHigh(*reader, 0));
    EXPECT_EQ(DataByte(*reader), 0);
    EXPECT_EQ(reader->Position(), 0u);

    auto writer = Create("TBTFileWrite");
    TFeed out(*writer);
    out.Set(9, High());
    writer->SimStart();
    WriteA(out, 2);
    out.Set(9, Low()).Set(8, High()).Step().Set(8, Low()).Step();  // a falling reset empties
    // A folder has no descriptor to read from, so this check can only fail for the pipe and the
    // terminal.
    EXPECT_EQ(noFile.Arrived(), "");
  }
}

TEST(SplitTextLines, LineEndsEncodingsAndTheLastLine) {
  // "\r\n", "\n" and a lone "\r" each end a line, and a line end at the very end adds no empty
  // line. The encoding is chosen for the whole text: in the last row \x80 is not valid UTF-8, so
  // \xC3\xB6 is also read as two Windows-1252 characters. Literals are split before "e" because a
  // hex escape would take it as another digit.
  const std::pair<std::string, std::vector<std::string>> rows[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb\n", {"a", "", "b"}},
      {"a\r", {"a"}},
      {"\n", {""}},
      {"", {}},
      {"Gr\xF6\xDF" "e\r\n", {"Gr\u00f6\u00dfe"}},
      {"Gr\xC3\xB6\xC3\x9F" "e", {"Gr\u00f6\u00dfe"}},
      {"\xEF\xBB\xBFGr\xC3\xB6\xC3\x9F" "e", {"Gr\u00f6\u00dfe"}},
      {"\x80 5\n\xC3\xB6", {"\u20ac 5", "\u00c3\u00b6"}},
  };
  for (const auto& [bytes, lines] : rows) EXPECT_EQ(SplitTextLines(bytes), lines) << bytes;
}

class LineReader : public TProgramFolderTest {
 protected:
  void SetUp() override {
    TProgramFolderTest::SetUp();
    Put("Data/Lines.txt", "zero\r\none\ntwo\rthree\r\nfour");
    reader = Create("TBTFileReadLine");
    feed = std::make_unique<TFeed>(*reader);
    feed->Set(1, High());
    reader->SimStart();
  }
  // Outputs are marked, so that a cycle that sets nothing shows.
  void Mark() {
    reader->Outputs[0]->Value = 2;
    reader->Outputs[1]->SetText("mark");
  }
  // The feed is built on the reader and is declared after it, so it is destroyed first.
  std::unique_ptr<TIOBauteil> reader;
  std::unique_ptr<TFeed> feed;
};

TEST_F(LineReader, IndexRoundsHalfToEvenAndOutsideTheLinesGivesEndOfFile) {
  constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
  constexpr Extended kInf = std::numeric_limits<Extended>::infinity();
  const struct {
    Extended Index;
    bool Eof;
    const char* Text;
  } rows[] = {{2.5, false, "two"},  {3.5, false, "four"}, {0, false, "zero"}, {-1, true, ""},
              {5, true, ""},        {4.4, false, "four"}, {kNaN, true, ""},   {1, false, "one"},
              {kInf, true, ""},     {1, false, "one"},    {-kInf, true, ""},  {1, false, "one"},
              {4294967296.0 + 2, true, ""}};
  for (const auto& r : rows) {
    feed->Set(0, N(r.Index)).Step();
    EXPECT_EQ(OutHigh(*reader, 0), r.Eof) << static_cast<double>(r.Index);
    EXPECT_EQ(OutText(*reader, 1), r.Text) << static_cast<double>(r.Index);
  }
}

TEST_F(LineReader, AnUnchangedIndexAndMinusOneAfterAStartSetNothing) {
  Mark();
  feed->Set(0, N(-1)).Step();
  EXPECT_EQ(OutText(*reader, 1), "mark") << "-1 is the last index after a start";
  feed->Set(0, N(1.2)).Step();
  EXPECT_EQ(OutText(*reader, 1), "one");
  Mark();
  feed->Set(0, N(0.8)).Step();
  EXPECT_EQ(OutText(*reader, 1), "mark") << "0.8 rounds to the same line";
  EXPECT_EQ(OutValue(*reader, 0), 2);
}

TEST_F(LineReader, AWindowsFileAndAUtf8FileGiveTheSameText) {
  // Windows-1252, UTF-8, and UTF-8 with a byte-order mark and no line end (octal escapes).
  for (const char* bytes : {"Gr\366\337e\r\n", "Gr\303\266\303\237e\r\n", "\357\273\277Gr\303\266\303\237e"}) {
    Put("Data/Lines.txt", bytes);
    reader->SimStart();
    feed->Set(0, N(0)).Step();
    EXPECT_EQ(OutText(*reader, 1), "Gr\u00f6\u00dfe") << bytes;
    feed->Set(0, N(1)).Step();
    EXPECT_TRUE(OutHigh(*reader, 0)) << "one line";
  }
}

TEST_F(LineReader, AnEditedFileShowsAfterAFallingResetOrANewStart) {
  feed->Set(0, N(0)).Step();
  // The file changes during the run, but the reader goes on serving the lines it loaded at the
  // start.
  Put("Data/Lines.txt", "new\nlines");
  feed->Set(0, N(1)).Step();
  EXPECT_EQ(OutText(*reader, 1), "one");
  feed->Set(1, Low()).Step();
  EXPECT_EQ(OutText(*reader, 1), "lines") << "reloaded, and index 1 differs from -1";
  Put("Data/Lines.txt", "third");
  feed->Set(1, High()).Step();
  feed->Set(0, N(0)).Step();
  EXPECT_EQ(OutText(*reader, 1), "new") << "a rising reset does not reload";
  reader->SimStop();
  reader->SimStart();
  // Index 0 has not changed since the last cycle; the text is still set because a start puts the
  // remembered index back to -1.
  feed->Step();
  EXPECT_EQ(OutText(*reader, 1), "third");
}

}  // namespace
