// RAM and ROM: the data-file format, the cycle, the records of both versions and
// the memory editor, driven offscreen through the dialog seam.
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <random>

#include <sys/stat.h>

#include "DigitalFixtures.h"
#include "TestPaths.h"
#include "components/digital/BT_Memory.h"
#include "components/digital/DLG_HexEditor.h"
#include "core/Translate.h"
#include "platform/Files.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"
#include "testsupport/platform/ShellWord.h"
#include "testsupport/platform/PeakMemory.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes Image(std::initializer_list<int> bytes) { return TBytes(bytes.begin(), bytes.end()); }

// The first `n` bytes after parsing `text` into a memory of `size` bytes prefilled with 0x55.
std::pair<int, TBytes> Parse(const std::string& text, int size, std::size_t n) {
  // Four spare bytes behind the memory keep the prefill, so a write past the size shows up. Within
  // the size the prefill tells cleared bytes from untouched ones.
  TBytes image(static_cast<std::size_t>(size) + 4, 0x55);
  const int taken = ParseDataFile(text, image.data(), size);
  EXPECT_EQ(image[static_cast<std::size_t>(size)], 0x55) << "nothing written past the size";
  return {taken, TBytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n))};
}

TEST(DataFile, PairsOfUpperCaseHexDigitsWithinALine) {
  struct Case {
    std::string text;
    int size;
    int taken;
    TBytes first;
  };
  // Two digits must stand side by side to make a byte: "123" gives 12 and drops the 3, and "1 2 3"
  // gives nothing. Other characters only separate, so "0000: DEAD-BEEF;x7F" gives seven bytes.
  // Lower-case digits are not taken. The expected zeros behind the data show that parsing clears
  // the memory.
  const Case cases[] = {
      {"12 34 AB", 256, 3, Image({0x12, 0x34, 0xAB, 0})},
      {"ab", 256, 0, Image({0, 0})},
      {"123", 256, 1, Image({0x12, 0})},
      {"1 2 3", 256, 0, Image({0})},
      {"12\r\n34\r\nFF\r\n", 256, 3, Image({0x12, 0x34, 0xFF, 0})},
      {"1\n2", 256, 0, Image({0})},
      {"0000: DEAD-BEEF;x7F", 256, 7, Image({0x00, 0x00, 0xDE, 0xAD, 0xBE, 0xEF, 0x7F, 0})},
      {"", 256, 0, Image({0})},
  };
  for (const Case& c : cases) {
    const auto [taken, first] = Parse(c.text, c.size, c.first.size());
    EXPECT_EQ(taken, c.taken) << c.text;
    EXPECT_EQ(first, c.first) << c.text;
  }
  std::string long_;
  for (int i = 0; i < 300; ++i) long_ += "A5\n";
  const auto [taken, all] = Parse(long_, 256, 256);
  EXPECT_EQ(taken, 256) << "a longer file fills the memory and the rest is ignored";
  EXPECT_EQ(all, TBytes(256, 0xA5));
}

TEST(DataFile, SavedTextLoadsBackAndIsWhatAHexDumpToolReadsAndWrites) {
  TBytes image(1024);
  // A fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (auto& b : image) b = static_cast<std::uint8_t>(random());
  const std::string text = DataFileText(image.data(), 1024);
  // A byte takes four characters, two digits with CR and LF, so the first eight cover two bytes.
  EXPECT_EQ(text.substr(0, 8), [&] {
    char head[9];
    std::snprintf(head, sizeof head, "%02X\r\n%02X\r\n", image[0], image[1]);
    return std::string(head);
  }());
  TBytes back(1024, 0x55);
  EXPECT_EQ(ParseDataFile(text, back.data(), 1024), 1024);
  EXPECT_EQ(back, image);

  // An independent reader and writer of the same format: xxd's plain hex dump.
  const TTempDir dir;
  files::AtomicWriteFile(dir / "saved.txt", text);
  files::AtomicWriteFile(dir / "image.bin", std::string(image.begin(), image.end()));
  const std::string rebuild = "xxd -r -p " + ShellWord(dir / "saved.txt") + " > " + ShellWord(dir / "from-saved.bin");
  // xxd prints one byte to a line in lower case with a bare LF; tr and sed turn that into the
  // upper-case digits and CR LF that DataFileText writes.
  const std::string dump = "xxd -p -c1 " + ShellWord(dir / "image.bin") + " | tr a-f A-F | sed 's/$/\\r/' > " +
                           ShellWord(dir / "dumped.txt");
  ASSERT_EQ(std::system(rebuild.c_str()), 0) << "xxd missing? scripts/bootstrap installs it";
  ASSERT_EQ(std::system(dump.c_str()), 0);
  EXPECT_EQ(files::ReadFileBytes(dir / "from-saved.bin"), std::string(image.begin(), image.end()));
  EXPECT_EQ(files::ReadFileBytes(dir / "dumped.txt"), text);
}

// ---- the components ----

int ShownByte(const TIOBauteil& c) {
  int v = 0;
  // Output 0 is "D7", so the top bit is shifted in first.
  for (int i = 0; i < 8; ++i) v = v * 2 + (Out(c, i) >= 2.5L ? 1 : 0);
  return v;
}

// The cast to a reference throws std::bad_cast for a component that is not a memory, so a wrong
// class name fails the test at once.
TBTMemory& Mem(TIOBauteil& c) { return dynamic_cast<TBTMemory&>(c); }

TEST(Memories, MembersPinsAndHint) {
  auto ram = Create("TBTRAM");
  // A RAM has its address inputs first, then eight data inputs and "|R/W": 17 inputs leave 8
  // address lines and 256 bytes, 25 leave 16 lines and 65536 bytes.
  EXPECT_EQ(ram->InputCount, 17);
  EXPECT_EQ(Mem(*ram).Size(), 256);
  EXPECT_EQ(Mem(*ram).MaxAddress(), 255);
  EXPECT_EQ(ram->Inputs[7]->Name, "A7");
  EXPECT_EQ(ram->Inputs[8]->Name, "Di0");
  EXPECT_EQ(ram->Inputs[15]->Name, "Di7");
  EXPECT_EQ(ram->Inputs[16]->Name, "|R/W");
  EXPECT_EQ(ram->Outputs[0]->Name, "D7");
  EXPECT_EQ(ram->Outputs[7]->Name, "D0");
  EXPECT_EQ(ram->HelpContext, 18385);
  EXPECT_TRUE(ram->HasProperties);
  auto rom = Create("TBTROM");
  EXPECT_EQ(rom->InputCount, 10);
  EXPECT_EQ(rom->Inputs[9]->Name, "A9");
  EXPECT_EQ(rom->HelpContext, 18390);
  EXPECT_EQ(rom->GetTypeName(), "ROM");
  const std::string hint = rom->GetHint();
  // The last line of the hint is a carriage return and ten characters, eleven in all.
  EXPECT_EQ(hint.substr(hint.size() - 11), "\r1024 Bytes");
  Mem(*rom).DataFile = "C:\\Daten\\rom.txt";
  EXPECT_EQ(rom->GetHint(), hint) << "the file is named only with auto-load on";
  Mem(*rom).AutoLoad = true;
  // Only the file name is shown; the stored path uses backslashes, which have to be split here
  // whatever the platform's own separator is.
  EXPECT_EQ(rom->GetHint(), hint + "\rrom.txt");
  // Changing the input count renames the pins as well, since the data and "|R/W" inputs move up
  // behind the new address lines.
  ram->SetInputCount(25);
  EXPECT_EQ(Mem(*ram).MaxAddress(), 65535);
  EXPECT_EQ(ram->Inputs[15]->Name, "A15");
  EXPECT_EQ(ram->Inputs[24]->Name, "|R/W");
}

TEST(Memories, AllOpenRamReadsItsLastAddressAndTheFirstCycleWritesEveryOutput) {
  auto ram = Create("TBTRAM");
  // Open address inputs read high and give address 255. The other value at address 0 would show up
  // if they read low.
  Mem(*ram).Memory[255] = 0xC3;
  Mem(*ram).Memory[0] = 0x11;
  ram->SimStart();
  ram->Calculate();
  EXPECT_EQ(ShownByte(*ram), 0xC3);

  auto rom = Create("TBTROM");
  // A fresh memory holds 0 at address 0, so the byte read does not differ from an initial zero.
  // Inverting the top output makes it visible whether the first cycle wrote it.
  rom->Outputs[0]->Inverted = true;
  TDrive drive(*rom);
  for (int i = 0; i < 10; ++i) drive.Bit(i, false);
  rom->SimStart();
  drive.Step();
  EXPECT_EQ(Out(*rom, 0), 5.0L) << "byte 0 is written too: the inverted top bit shows 5";
}

TEST(Memories, RamWritesOnceAtTheFallingEdgeOfReadWrite) {
  auto ram = Create("TBTRAM");
  TDrive drive(*ram);
  // Spreads a number over the pins, lowest bit first: 0x10 sets "A4" alone.
  const auto address = [&](int a) {
    for (int b = 0; b < 8; ++b) drive.Bit(b, (a >> b) & 1);
  };
  const auto data = [&](int d) {
    for (int b = 0; b < 8; ++b) drive.Bit(8 + b, (d >> b) & 1);
  };
  ram->SimStart();
  address(0x10);
  data(0x5A);
  // This step with "|R/W" high is needed before the write, because the fall from it is the edge
  // that stores the byte.
  drive.Bit(16, true).Step();
  EXPECT_EQ(ShownByte(*ram), 0) << "read";
  drive.Bit(16, false).Step();
  EXPECT_EQ(Mem(*ram).Memory[0x10], 0x5A) << "written at the edge";
  EXPECT_EQ(ShownByte(*ram), 0) << "the outputs keep the byte last read";
  data(0x77);
  address(0x11);
  // Address and data are both new while "|R/W" stays low, so a RAM that wrote by level would
  // change cell 0x11.
  drive.Step().Step();
  EXPECT_EQ(Mem(*ram).Memory[0x11], 0) << "held at 0: no further write";
  EXPECT_EQ(Mem(*ram).Memory[0x10], 0x5A);
  address(0x10);
  drive.Bit(16, true).Step();
  EXPECT_EQ(ShownByte(*ram), 0x5A);
  auto rom = Create("TBTROM");
  Mem(*rom).Memory[1023] = 0x81;
  rom->SimStart();
  rom->Calculate();
  EXPECT_EQ(ShownByte(*rom), 0x81) << "ten open address inputs: the last byte of 1 KB";
}

// A data file in a folder of its own.
class MemoryFiles : public ::testing::Test {
 protected:
  // Both globals outlive a test and would change the dialogs and texts of the next one.
  void TearDown() override {
    globals::SimulationRunning = false;
    globals::LanguageIndex = 0;
  }
  std::string Write(const std::string& name, const std::string& text) {
    // Binary mode keeps the line ends as given, and the temporary stream is closed at the end of
    // the statement, so the file is complete when the path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  TTempDir dir_;
};

TEST_F(MemoryFiles, AutoLoadAtStartAndAgainAtStop) {
  const std::string file = Write("ram.txt", "01 02 03 04");
  TPlatine sheet;
  auto* rw = Place<TTestSource>(sheet, 300, 300);
  rw->WriteAs = TTestSource::Kind::Bit;
  rw->Bit = true;
  TIOBauteil* ram = PlaceClass(sheet, "TBTRAM", 1000, 300);
  Wire(sheet, *rw->Outputs[0], *ram->Inputs[16]);
  TBTMemory& memory = Mem(*ram);
  // The value lies beyond the four bytes of the file, so it shows whether loading clears the rest.
  memory.Memory[200] = 0x99;
  memory.AutoLoad = true;
  memory.DataFile = file;
  sheet.StartSimulation();
  EXPECT_EQ(memory.Memory[2], 0x03);
  EXPECT_EQ(memory.Memory[200], 0) << "the rest of the memory is cleared";
  // Open address and data inputs: address 255 is written with 0xFF.
  sheet.SimulationStep();
  // The cycle before ran with "|R/W" high, so this makes a falling edge. The second step lets the
  // new level reach the RAM whichever of the two components is calculated first.
  rw->Bit = false;
  sheet.SimulationStep();
  sheet.SimulationStep();
  EXPECT_EQ(memory.Memory[255], 0xFF);
  sheet.StopSimulation();
  EXPECT_EQ(memory.Memory[255], 0) << "the file's contents again after the stop";
  EXPECT_EQ(memory.Memory[3], 0x04);

  // A path that does not exist must not keep the old contents: the bytes of the previous file are
  // gone after the start.
  memory.DataFile = (dir_ / "missing.txt").string();
  sheet.StartSimulation();
  EXPECT_EQ(memory.Memory[0], 0) << "a missing file leaves the memory zero";
  sheet.StopSimulation();
}

TEST_F(MemoryFiles, TheDataFolderOfTheProgramWinsOverTheStoredPath) {
  Write("rom.txt", "11");
  // Falls back to the real program folder when no global one is set, as the data folder is looked
  // up beside it.
  const std::filesystem::path data = (globals::ProgramDir.empty() ? files::ProgramDir() : globals::ProgramDir) / "Data";
  std::filesystem::create_directories(data);
  // Same file name but other contents, so the byte loaded tells which of the two files was read.
  std::ofstream(data / "rom.txt") << "22";
  TBytes image(256);
  EXPECT_EQ(LoadDataFile((dir_ / "rom.txt").string(), image.data(), 256), 1);
  EXPECT_EQ(image[0], 0x22);
  // The folder has to go before the second load, which then falls back to the stored path, and so
  // that it does not shadow the files of other tests.
  std::filesystem::remove_all(data);
  EXPECT_EQ(LoadDataFile((dir_ / "rom.txt").string(), image.data(), 256), 1);
  EXPECT_EQ(image[0], 0x11);
}

// A data file is read only as far as the memory needs, so neither a file far larger
// than the memory nor one that never ends (a pipe, a device) holds up the start.
TEST_F(MemoryFiles, HostileDataFilesReadOnlyWhatTheMemoryNeeds) {
  // One character short of 64 KiB, so the first digit appended is the last character of a 64 KiB
  // piece and the next begins the following piece. The "C3" must still be joined, while the "1"
  // before a line break must be dropped and not paired with the B.
  const std::string onePiece(64 * 1024 - 1, 'x');
  std::string filled;
  for (int i = 0; i < kMemoryCapacity; ++i) filled += "A5\n";
  // Eight GiB, nearly all of it a hole behind a full memory's worth of pairs.
  const std::filesystem::path huge = dir_ / "huge.txt";
  Write("huge.txt", filled);
  // Growing the file this way writes no data, so where the file system supports holes it takes
  // hardly any disk space.
  std::filesystem::resize_file(huge, std::uintmax_t{8} << 30);
  const std::filesystem::path pipe = dir_ / "pipe.txt";
  // Nothing ever writes to this pipe, so an ordinary blocking open for reading would wait forever.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_directories(dir_ / "folder.txt");
  const struct {
    const char* name;
    std::string file;
    int taken;
    int first, last;  // the first byte and the last one taken
  } cases[] = {
      {"eight GiB", huge.string(), kMemoryCapacity, 0xA5, 0xA5},
      {"a pipe", pipe.string(), 0, 0, 0},
      {"a folder", (dir_ / "folder.txt").string(), 0, 0, 0},
      {"a pair across the pieces it is read in", Write("across.txt", onePiece + "C3"), 1, 0xC3, 0xC3},
      {"a line break after the last digit of a piece", Write("lone.txt", onePiece + "1\nBC"), 1, 0xBC, 0xBC},
      {"cut after the first digit of a pair", Write("cut.txt", "12 3"), 1, 0x12, 0x12},
  };
  // The peak is reset first so that earlier tests do not hide what the loads below use.
  ResetPeakMemory();
  const std::size_t before = PeakMemoryBytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBytes image(kMemoryCapacity, 0x55);
    EXPECT_EQ(LoadDataFile(c.file, image.data(), kMemoryCapacity), c.taken);
    EXPECT_EQ(image[0], c.first);
    if (c.taken > 0) {
      // taken is also the index of the first byte not taken, so the last one stored lies just
      // below it.
      EXPECT_EQ(image[static_cast<std::size_t>(c.taken - 1)], c.last);
    }
    if (c.taken < kMemoryCapacity) {
      EXPECT_EQ(image[static_cast<std::size_t>(c.taken)], 0) << "the rest is cleared";
    }
  }
  // The limit is 256 MiB above the start, far below the 8 GiB that reading the whole file would
  // need.
  EXPECT_LT(PeakMemoryBytes(), before + (std::size_t{256} << 20));
}

// ---- records ----

// The component record as versions before 3 wrote it (no pin inversions, no caption), or
// with a caption when `version` is 40 or later, then `tail`.
TBytes Record(int inputs, const std::function<void(TWriter&)>& tail, std::uint8_t version) {
  TMemoryStream m;
  {
    TWriter w(m);
    // The last two numbers are the input and output counts. inputs is written as given, so a test
    // can also build records with counts that no memory has.
    for (int v : {0, 400, 500, inputs, 8}) w.WriteInteger(v);
    w.WriteBoolean(false);
    // One inversion flag follows for each pin, inputs and eight outputs alike.
    if (version >= 3)
      for (int i = 0; i < inputs + 8; ++i) w.WriteBoolean(false);
    if (version >= 40) {
      w.WriteBoolean(false);
      w.WriteString("RAM");
    }
    // The fields that RAM and ROM add come last, and their order depends on class and version, so
    // the caller writes them.
    tail(w);
  }
  return TBytes(m.Memory(), m.Memory() + m.Size());
}

// Reads `bytes`; returns the bytes left unread.
std::int64_t BytesLeftAfterReading(TIOBauteil& c, const TBytes& bytes, std::uint8_t version) {
  TMemoryStream m;
  m.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  m.Seek(0, soFromBeginning);
  TReader r(m);
  c.ReadFromStream(m, r, version);
  // Zero left means that the reader took the whole record; a field skipped or read in the wrong
  // form would leave bytes over or run out.
  return r.BytesLeft();
}

TBytes Pattern(int size) {
  TBytes p(static_cast<std::size_t>(size));
  // The factor 7 is odd, so 256 neighbouring bytes are all different: 3, 10, 17 and so on, with
  // 255 at index 36 and 6 after it. A block read one byte too early or too late cannot match.
  for (int i = 0; i < size; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 3);
  return p;
}

TEST(MemoryRecords, FieldOrdersOfBothVersions) {
  const TBytes ram256 = Pattern(256), rom1k = Pattern(1024);
  const auto memoryBlock = [](const TBytes& bytes) {
    // The bytes are captured by value because the inner function is called after this one has
    // returned.
    return [bytes](TWriter& w) { w.Write(bytes.data(), bytes.size()); };
  };
  const auto fileFields = [](TWriter& w) {
    w.WriteBoolean(true);
    w.WriteString("C:\\Daten\\speicher.txt");
  };
  struct Case {
    const char* cls;
    std::uint8_t version;
    TBytes record;
    bool contents, file;
  };
  // In version 2 a RAM has the file fields before its contents and a ROM has them behind. In
  // version 1 a RAM stores neither, and a ROM stores its contents alone.
  const Case cases[] = {
      {"TBTRAM", 1, Record(17, [](TWriter&) {}, 1), false, false},
      {"TBTRAM", 2, Record(17, [&](TWriter& w) {
                     fileFields(w);
                     memoryBlock(ram256)(w);
                   }, 2), true, true},
      {"TBTROM", 1, Record(10, memoryBlock(rom1k), 1), true, false},
      {"TBTROM", 2, Record(10, [&](TWriter& w) {
                     memoryBlock(rom1k)(w);
                     fileFields(w);
                   }, 2), true, true},
  };
  for (const Case& c : cases) {
    auto m = Create(c.cls);
    EXPECT_EQ(BytesLeftAfterReading(*m, c.record, c.version), 0) << c.cls << c.version << ": the whole record is read";
    // 17 inputs mark the RAM here; the ROM has 10.
    const TBytes& expected = m->InputCount == 17 ? ram256 : rom1k;
    EXPECT_EQ(TBytes(Mem(*m).Memory.begin(), Mem(*m).Memory.begin() + Mem(*m).Size()),
              c.contents ? expected : TBytes(static_cast<std::size_t>(Mem(*m).Size()), 0))
        << c.cls << c.version;
    EXPECT_EQ(Mem(*m).AutoLoad, c.file);
    EXPECT_EQ(Mem(*m).DataFile, c.file ? "C:\\Daten\\speicher.txt" : "");
  }
  // Written in the newest form, read back the same.
  for (const char* cls : {"TBTRAM", "TBTROM"}) {
    auto m = Create(cls);
    // The whole capacity is filled, far beyond the size in use, so the check at index Size() can
    // tell whether more than the size was stored.
    Mem(*m).Memory = TBytes(kMemoryCapacity, 0x3C);
    Mem(*m).AutoLoad = true;
    Mem(*m).DataFile = "speicher.txt";
    TMemoryStream s;
    {
      TWriter w(s);
      m->WriteToStream(s, w);
    }
    const TBytes written(s.Memory(), s.Memory() + s.Size());
    auto back = Create(cls);
    EXPECT_EQ(BytesLeftAfterReading(*back, written, 44), 0);
    EXPECT_EQ(back->InputCount, m->InputCount);
    EXPECT_EQ(Mem(*back).Memory[Mem(*back).MaxAddress()], 0x3C);
    EXPECT_EQ(Mem(*back).Memory[Mem(*back).Size()], 0) << "only the size is stored";
    EXPECT_EQ(Mem(*back).DataFile, "speicher.txt");
  }
}

TEST(MemoryRecords, ASizeTheInputsDoNotGiveOrAShortBlockIsAReadError) {
  struct Case {
    const char* cls;
    int inputs;
    int bytes;
  };
  // Sizes run from 256 to 65536 bytes, which allows 17 to 25 inputs for a RAM and 8 to 16 for a
  // ROM. The first five cases lie outside; the last two have a valid count but a block that is too
  // short, 1000 bytes and 65535 where 65536 belong.
  for (const Case& c : {Case{"TBTRAM", 40, 65536}, Case{"TBTRAM", 0, 256}, Case{"TBTRAM", 16, 128},
                        Case{"TBTROM", 17, 65536}, Case{"TBTROM", 7, 128}, Case{"TBTROM", 16, 1000},
                        Case{"TBTRAM", 25, 65535}}) {
    auto m = Create(c.cls);
    const TBytes block(static_cast<std::size_t>(c.bytes), 0xEE);
    const bool ram = std::string(c.cls) == "TBTRAM";
    const TBytes record = Record(
        c.inputs,
        [&](TWriter& w) {
          // In this version the RAM's file fields come before the block. Without them the reader
          // would take the first bytes of the block for them and fail for another reason.
          if (ram) {
            w.WriteBoolean(false);
            w.WriteString("");
          }
          w.Write(block.data(), block.size());
        },
        44);
    EXPECT_THROW(BytesLeftAfterReading(*m, record, 44), EReadError) << c.cls << " " << c.inputs;
    // 0xEE occurs only in the block, so a count of zero shows that a failed read leaves no part of
    // it in the memory.
    EXPECT_EQ(std::count(Mem(*m).Memory.begin(), Mem(*m).Memory.end(), 0xEE), 0) << "nothing of the block was taken";
  }
}

// ---- the memory editor ----

TEST(MemoryCells, EntriesAreNormalisedOrRefused) {
  struct Case {
    int format;
    const char* entry;
    const char* kept;  // nullptr: refused
  };
  // Hex entries have up to two digits and are padded to two, binary ones are a single 0 or 1, and
  // decimal ones run to 255 and lose leading zeros. An empty entry means zero, and signs and
  // blanks are refused.
  const Case cases[] = {
      {hexview::Hex, "f", "0F"},       {hexview::Hex, "a1", "A1"},   {hexview::Hex, "", "00"},
      {hexview::Hex, "100", nullptr},  {hexview::Hex, "G", nullptr}, {hexview::Hex, " 1", nullptr},
      {hexview::Binary, "", "0"},      {hexview::Binary, "1", "1"},  {hexview::Binary, "2", nullptr},
      {hexview::Binary, "10", nullptr}, {hexview::Decimal, "007", "7"}, {hexview::Decimal, "255", "255"},
      {hexview::Decimal, "256", nullptr}, {hexview::Decimal, "", "0"}, {hexview::Decimal, "-1", nullptr},
      {hexview::Decimal, "1000", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> kept = ValidateCellText(c.format, c.entry);
    if (c.kept) {
      EXPECT_EQ(kept, std::optional<std::string>(c.kept)) << c.format << " '" << c.entry << "'";
    } else {
      EXPECT_FALSE(kept.has_value()) << c.format << " '" << c.entry << "'";
    }
  }
}

class MemoryEditor : public MemoryFiles {
 protected:
  void SetUp() override {
    MemoryFiles::SetUp();
    // Building is skipped when an earlier test has already made the table.
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  // Rows and columns are numbered as in CellText, where row 0 and column 0 are the headings; the
  // model has no headings and counts from 0.
  static QModelIndex Cell(THexEditor& e, int row, int col) { return e.HexGrid->model()->index(row - 1, col - 1); }
  TModalScript modal;
  TRecordingDialogs dialogs;
};

TEST_F(MemoryEditor, GridRowsAndCellsInEachView) {
  THexEditor e;
  // With eight bytes to a row, address 10 lies in row 10 / 8 + 1 = 2 and column 10 % 8 + 1 = 3.
  e.Image[0x0A] = 0xF5;
  e.SetDisplayFormat(hexview::Hex);
  EXPECT_EQ(e.RowCount(), 1024 / 8 + 1);
  EXPECT_EQ(e.CellText(0, 1), "+0");
  EXPECT_EQ(e.CellText(0, 8), "+7");
  EXPECT_EQ(e.CellText(2, 0), "$0008");
  EXPECT_EQ(e.CellText(2, 3), "F5");
  EXPECT_TRUE(e.L_Bin->isHidden());
  e.SetDisplayFormat(hexview::Decimal);
  EXPECT_EQ(e.CellText(2, 0), "8");
  EXPECT_EQ(e.CellText(2, 3), "245");
  e.SetDisplayFormat(hexview::Binary);
  EXPECT_TRUE(e.RB_Bin->isChecked());
  EXPECT_FALSE(e.L_Bin->isHidden());
  EXPECT_EQ(e.RowCount(), 1025);
  EXPECT_EQ(e.CellText(0, 1), "bit 0");
  EXPECT_EQ(e.CellText(11, 0), "$000A");
  std::string bits;
  for (int col = 1; col <= 8; ++col) bits += e.CellText(11, col);
  // 0xF5 is 11110101 with the top bit first, so reading from bit 0 gives it reversed.
  EXPECT_EQ(bits, "10101111") << "bit 0 on the left";
  // The list doubles the size from 256 with each entry, so index 8 gives 256 * 2^8 = 65536.
  e.cb_Groesse->setCurrentIndex(8);
  EXPECT_EQ(e.Size, 65536);
  EXPECT_EQ(e.HexGrid->model()->rowCount(), 65536);
  EXPECT_EQ(e.CellText(65536, 0), "$FFFF");
}

TEST_F(MemoryEditor, EntriesAreStoredWhenValidAndRefusedWithAWarningOtherwise) {
  THexEditor e;
  QAbstractItemModel& model = *e.HexGrid->model();
  // Row 3, column 2 is address (3 - 1) * 8 + (2 - 1) = 17.
  EXPECT_TRUE(model.setData(Cell(e, 3, 2), "c"));
  EXPECT_EQ(e.Image[17], 0x0C);
  EXPECT_EQ(model.data(Cell(e, 3, 2)).toString(), "0C");
  // The focus is first moved elsewhere, so that its return to the refused cell can be seen.
  e.HexGrid->setCurrentIndex(Cell(e, 1, 1));
  EXPECT_FALSE(model.setData(Cell(e, 3, 2), "100"));
  EXPECT_EQ(e.Image[17], 0x0C);
  ASSERT_EQ(dialogs.Requests.size(), 1u);
  EXPECT_EQ(dialogs.Last().Text, "Kein g\u00fcltiger HEX-Wert");
  EXPECT_EQ(dialogs.Last().Caption, "Fehleingabe");
  // The focus comes back through the event queue, so the events have to run before the check.
  QCoreApplication::processEvents();
  EXPECT_EQ(e.HexGrid->currentIndex(), Cell(e, 3, 2)) << "the cell keeps the focus";
  EXPECT_EQ(model.data(Cell(e, 3, 2), Qt::EditRole).toString(), "100") << "with what was typed";
  EXPECT_TRUE(model.setData(Cell(e, 3, 2), "7F"));
  EXPECT_EQ(model.data(Cell(e, 3, 2), Qt::EditRole).toString(), "7F");

  globals::LanguageIndex = 1;
  // The editor already exists when the language changes, so the warning must look up its text when
  // it is shown.
  e.SetDisplayFormat(hexview::Decimal);
  EXPECT_FALSE(model.setData(Cell(e, 1, 1), "256"));
  EXPECT_EQ(dialogs.Last().Text, "Invalid decimal value");
  EXPECT_EQ(dialogs.Last().Caption, "Invalid entry");
  EXPECT_TRUE(model.setData(Cell(e, 1, 1), "007"));
  EXPECT_EQ(e.Image[0], 7);
  e.SetDisplayFormat(hexview::Binary);
  // In the binary view row 18 is address 17 and column 8 is bit 7. That bit is already 0 in 0x7F,
  // so this entry changes nothing; the next one sets it and gives 0xFF.
  EXPECT_TRUE(model.setData(Cell(e, 18, 8), "0"));
  EXPECT_EQ(e.Image[17], 0x7F & ~0x80);
  EXPECT_TRUE(model.setData(Cell(e, 18, 8), "1"));
  EXPECT_EQ(e.Image[17], 0xFF);
  e.HexGrid->setCurrentIndex(Cell(e, 18, 1));
  e.HexGridDblClick();
  EXPECT_EQ(e.Image[17], 0xFE) << "a double click inverts the bit";
  e.HexGridDblClick();
  EXPECT_EQ(e.Image[17], 0xFF);
}

TEST_F(MemoryEditor, SizeChangesWithinTheDialogLoseNothingAndTheViewKeepsItsRegion) {
  modal.Then([&](QDialog& d) {
    auto& e = static_cast<THexEditor&>(d);
    // Row 33 begins at address (33 - 1) * 8 = 256, which is row 257 in the binary view with its
    // one byte to a row.
    e.HexGrid->scrollTo(Cell(e, 33, 1), QAbstractItemView::PositionAtTop);
    EXPECT_EQ(e.TopRow(), 33);
    e.RB_Bin->setChecked(true);
    EXPECT_EQ(e.TopAddress, 256);
    EXPECT_EQ(e.TopRow(), 257) << "the same address at the top in binary";
    e.RB_Hex->setChecked(true);
    EXPECT_EQ(e.TopRow(), 33);
    // Index 0 is 256 bytes and index 2 is 1024. Address 1000 is out of view in between, but the
    // dialog's image keeps it.
    e.cb_Groesse->setCurrentIndex(0);
    e.cb_Groesse->setCurrentIndex(2);
    EXPECT_EQ(e.Image[1000], 0x42) << "changing the size back and forth loses nothing";
    return mrOk;
  });
  auto rom = Create("TBTROM");
  Mem(*rom).Memory[1000] = 0x42;
  EXPECT_EQ(rom->EditProperties(), mrOk);
  EXPECT_EQ(Mem(*rom).Memory[1000], 0x42);
}

TEST_F(MemoryEditor, OkTakesSizeContentsFileAndViewAndCancelNothing) {
  auto ram = Create("TBTRAM");
  ram->SetCaption("Puffer");
  Mem(*ram).Memory[3] = 0x33;
  Mem(*ram).Memory[255] = 0xFF;
  modal.Then([&](QDialog& d) {
    auto& e = static_cast<THexEditor&>(d);
    EXPECT_EQ(d.windowTitle().toStdString(), "Puffer");
    EXPECT_EQ(e.HelpContext, 18385);
    EXPECT_EQ(e.cb_Groesse->currentIndex(), 0);
    EXPECT_EQ(e.CellText(1, 4), "33");
    EXPECT_TRUE(e.cb_RuntimeEdit->isVisibleTo(&e));
    EXPECT_TRUE(e.cb_Groesse->isEnabled());
    // Index 3 is 2048 bytes, which takes 11 address lines; with eight data inputs and "|R/W" the
    // RAM then has 20 inputs.
    e.cb_Groesse->setCurrentIndex(3);
    // Row 128, column 8 is address 127 * 8 + 7 = 1023, which exists only after the size has been
    // raised.
    e.HexGrid->model()->setData(Cell(e, 128, 8), "AA");
    e.CB_AutoLoad->setChecked(true);
    e.E_Datei->setText("C:\\Daten\\puffer.txt");
    e.cb_RuntimeEdit->setChecked(true);
    e.RB_Dez->setChecked(true);
    return mrOk;
  });
  EXPECT_EQ(ram->EditProperties(), mrOk);
  EXPECT_EQ(ram->InputCount, 11 + 9);
  EXPECT_EQ(Mem(*ram).Size(), 2048);
  EXPECT_EQ(Mem(*ram).Memory[1023], 0xAA);
  EXPECT_TRUE(Mem(*ram).AutoLoad);
  EXPECT_EQ(Mem(*ram).DataFile, "C:\\Daten\\puffer.txt");
  EXPECT_TRUE(ram->RuntimeEditable);
  EXPECT_EQ(Mem(*ram).DisplayFormat, hexview::Decimal);

  modal.Then([&](QDialog& d) {
    auto& e = static_cast<THexEditor&>(d);
    EXPECT_TRUE(e.RB_Dez->isChecked());
    e.cb_Groesse->setCurrentIndex(0);
    e.CB_AutoLoad->setChecked(false);
    return mrCancel;
  });
  EXPECT_EQ(ram->EditProperties(), mrCancel);
  EXPECT_EQ(ram->InputCount, 20);
  EXPECT_TRUE(Mem(*ram).AutoLoad);

  // Reduced to 256 with OK, enlarged in a later dialog: zeros above address 255.
  modal.Then([&](QDialog& d) {
    // OK gives the RAM 256 bytes and drops what lay above, unlike a change of size within one
    // dialog.
    static_cast<THexEditor&>(d).cb_Groesse->setCurrentIndex(0);
    return mrOk;
  });
  ram->EditProperties();
  modal.Then([&](QDialog& d) {
    auto& e = static_cast<THexEditor&>(d);
    e.cb_Groesse->setCurrentIndex(2);
    // The expected text is "0" and not "00", because the decimal view chosen earlier is still kept
    // by the component.
    EXPECT_EQ(e.CellText(128, 8), "0");
    return mrOk;
  });
  ram->EditProperties();
  EXPECT_EQ(Mem(*ram).Memory[1023], 0);
  EXPECT_EQ(Mem(*ram).Memory[3], 0x33);

  // While the simulation runs the size is locked, since changing it would change the number of
  // pins.
  globals::SimulationRunning = true;
  modal.Then([&](QDialog& d) {
    auto& e = static_cast<THexEditor&>(d);
    EXPECT_FALSE(e.cb_RuntimeEdit->isVisibleTo(&e));
    EXPECT_FALSE(e.cb_Groesse->isEnabled());
    return mrOk;
  });
  ram->EditProperties();
}

TEST_F(MemoryEditor, AnEntryBeingEditedIsTakenWhenTheDialogCloses) {
  auto rom = Create("TBTROM");
  modal.Then([&](QDialog& d) {
    auto& e = static_cast<THexEditor&>(d);
    e.HexGrid->setCurrentIndex(Cell(e, 2, 2));
    e.HexGrid->edit(Cell(e, 2, 2));
    // The open cell editor is a child of the grid's viewport. Its text is set but not committed,
    // so the click on the button below has to take it over before the dialog closes.
    auto* editor = e.HexGrid->viewport()->findChild<QLineEdit*>();
    EXPECT_NE(editor, nullptr);
    if (editor) editor->setText("e4");
    e.Button1->click();
    // The result set by the button is returned, so a click that did not close the dialog with OK
    // would fail the check below.
    return e.result();
  });
  EXPECT_EQ(rom->EditProperties(), mrOk);
  EXPECT_EQ(Mem(*rom).Memory[9], 0xE4);
}

TEST_F(MemoryEditor, FillLoadAndSave) {
  const std::string file = Write("daten.txt", "DE AD BE EF");
  THexEditor e;
  e.SE_Fill->setValue(0x5A);
  // Filling asks for confirmation first, and the cancelled question has to leave the image as it
  // was.
  dialogs.AnswerCancel();
  e.Button5Click();
  EXPECT_EQ(e.Image[0], 0) << "not confirmed";
  EXPECT_EQ(dialogs.Last().Caption, "F\u00fcllen");
  dialogs.Answer(mrOk);
  e.Button5Click();
  EXPECT_EQ(std::count(e.Image.begin(), e.Image.begin() + 1024, 0x5A), 1024);
  // The fill ends at the current size of 1024 bytes, although the image behind it is larger.
  EXPECT_EQ(e.Image[1024], 0);

  dialogs.AnswerValue(file);
  e.Button3Click();
  EXPECT_EQ(e.Image[3], 0xEF);
  EXPECT_EQ(e.Image[4], 0) << "loading clears the rest";
  // The message with the number of bytes comes last, so the file dialog is the request before it.
  const TDialogRequest& open = dialogs.Requests[dialogs.Requests.size() - 2];
  EXPECT_EQ(open.Kind, TDialogKind::OpenFile);
  EXPECT_TRUE(open.FileMustExist);
  EXPECT_EQ(open.Filter, "Alle Dateien|*.*");
  EXPECT_EQ(dialogs.Last().Text, "Es wurden 4 Bytes eingelesen.");
  EXPECT_EQ(dialogs.Last().Caption, "Korvix");

  const std::string saved = (dir_ / "gespeichert.txt").string();
  // A value in the last byte shows that the file is written to its end and not only as far as the
  // loaded data.
  e.Image[1023] = 0x0B;
  dialogs.AnswerValue(saved);
  e.Button4Click();
  EXPECT_TRUE(dialogs.Last().OverwritePrompt);
  // A second editor starts with an empty image, so a match can come only from the saved file.
  THexEditor other;
  EXPECT_EQ(other.LoadFromFile(saved), 1024);
  EXPECT_TRUE(std::equal(other.Image.begin(), other.Image.begin() + 1024, e.Image.begin())) << "save, then load";

  globals::LanguageIndex = 2;
  dialogs.AnswerValue(file);
  e.Button3Click();
  EXPECT_EQ(dialogs.Last().Text, "4 octets import\u00e9s.");
}

TEST_F(MemoryEditor, ScreenshotWithALoadedFile) {
  std::string text;
  const char* words = "Korvix 4.0 Speicherabbild. ";
  for (int i = 0; i < 1024; ++i) {
    char pair[4];
    // The text repeats after 27 characters, and the XOR with the number of the pass makes the
    // repeats differ. The buffer holds two digits, a blank and the closing zero.
    std::snprintf(pair, sizeof pair, "%02X ", static_cast<unsigned char>(words[i % 27]) ^ (i / 27));
    text += pair;
  }
  const std::string file = Write("abbild.txt", text);
  auto ram = Create("TBTRAM");
  // 19 inputs leave 10 address lines, so the 1024 bytes of the file fill the memory exactly.
  ram->SetInputCount(19);
  Mem(*ram).AutoLoad = true;
  Mem(*ram).DataFile = file;
  // The start of the simulation loads the file, as auto-load is on, so the dialog opens with its
  // contents.
  ram->SimStart();
  modal.Then([&](QDialog& d) {
    d.resize(d.sizeHint().width(), 520);
    QCoreApplication::processEvents();
    const QPixmap picture = d.grab();
    EXPECT_FALSE(picture.isNull());
    QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
    EXPECT_TRUE(picture.save(KORVIX_BUILD_DIR "/screenshots/memory-editor.png"));
    return mrCancel;
  });
  ram->EditProperties();
}

}  // namespace
