/*
 * Checks how TIniFile keeps settings: reads and writes work on data in memory, shared by the
 * objects open on one path, and changes reach the disk on UpdateFile or when the last object is
 * destroyed. Tests that compare saved bytes therefore close an inner scope or call UpdateFile
 * first. Paths, sections and keys are found in any letter case, and an entry that is overwritten
 * keeps its first spelling. The files live in dir_, which comes from the FileTest fixture.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "FileTestSupport.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"

namespace fs = std::filesystem;

namespace {
std::vector<std::string> Lines(const TStringList& l) { return {l.begin(), l.end()}; }
}  // namespace

using IniFileTest = FileTest;

TEST_F(IniFileTest, TwoObjectsOnOnePathSeeEachOthersWrites) {
  fs::path file = dir_ / "Anlage_Default.set";
  {
    TIniFile a(file);
    // On a case-sensitive disk this is another file name, yet the object must attach to the data
    // of the first. Two separate copies would let each side read stale values, and the later save
    // would overwrite the earlier one.
    TIniFile b((dir_ / "ANLAGE_DEFAULT.SET").string());
    a.WriteInteger("MAIN.FF1", "Q", 1);
    EXPECT_EQ(b.ReadInteger("main.ff1", "q", 0), 1);
    b.WriteString("MAIN.FF1", "Q", "0");
    EXPECT_EQ(a.ReadInteger("MAIN.FF1", "Q", 7), 0);
    // Nothing reaches the disk key by key.
    EXPECT_FALSE(fs::exists(file));
  }
  EXPECT_EQ(FileBytes(file), "[MAIN.FF1]\r\nQ=0\r\n");
}

TEST_F(IniFileTest, RoundTripKeepsTheSpellingAndFindsNamesInAnyCase) {
  fs::path file = dir_ / "TAVKOR.INI";
  {
    TIniFile ini(file);
    ini.WriteString("Optionen", "ProjektOrdner", "/home/Anwender/Projekte");
    ini.WriteBool("Optionen", "Raster", true);
    ini.WriteInteger("Fenster", "Links", -12);
    ini.WriteFloat("Fenster", "Zoom", 2.5L);
    ini.WriteString("optionen", "RASTER", "0");  // same key, other case: replaced in place
  }
  EXPECT_EQ(FileBytes(file),
            "[Optionen]\r\nProjektOrdner=/home/Anwender/Projekte\r\nRaster=0\r\n"
            "[Fenster]\r\nLinks=-12\r\nZoom=2.5\r\n");
  TIniFile ini((dir_ / "tavkor.ini").string());
  EXPECT_EQ(ini.ReadString("OPTIONEN", "projektordner", ""), "/home/Anwender/Projekte");
  EXPECT_FALSE(ini.ReadBool("OPTIONEN", "raster", true));
  EXPECT_EQ(ini.ReadInteger("fenster", "LINKS", 0), -12);
  EXPECT_EQ(ini.ReadFloat("FENSTER", "zoom", 0), 2.5L);
}

TEST_F(IniFileTest, OrderCommentsAndForeignLinesSurviveARewrite) {
  fs::path file = dir_ / "HARDWARE.INI";
  WriteBytes(file,
             "; Kopf\n[B]\nz=1\n  a = two words  \nm=3\n\n[A]\nk=\"quoted\"\nk=second\nohne Gleich\n\n[C]\n");
  TIniFile ini(file);
  TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"B", "A", "C"}));
  ini.ReadSection("b", list);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"z", "a", "m"}));
  EXPECT_EQ(ini.ReadString("B", "A", ""), "two words");
  EXPECT_EQ(ini.ReadString("A", "k", ""), "quoted");  // the first of two, without its quotes
  // Only the first k counts for reading. The second k and the line without an equals sign are left
  // out of the list, though both stay in the file.
  ini.ReadSectionValues("A", list);
  EXPECT_EQ(Lines(list), std::vector<std::string>{"k=quoted"});
  EXPECT_FALSE(ini.SectionExists("C"));  // no keys
  EXPECT_TRUE(ini.SectionExists("a"));

  // The new key goes after the last key of B, ahead of the blank line that separates the sections;
  // D is appended after C. The rewrite turns LF into CR LF and trims the blanks around a and its
  // value, but leaves the quotes of k in place.
  ini.WriteString("B", "neu", "4");
  ini.WriteString("D", "x", "5");
  ini.UpdateFile();
  EXPECT_EQ(FileBytes(file),
            "; Kopf\r\n[B]\r\nz=1\r\na=two words\r\nm=3\r\nneu=4\r\n\r\n[A]\r\nk=\"quoted\"\r\nk=second\r\n"
            "ohne Gleich\r\n\r\n[C]\r\n[D]\r\nx=5\r\n");
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
  fs::path file = dir_ / "x.ini";
  WriteBytes(file, "[S1]\r\na=1\r\nb=2\r\n[S2]\r\nc=3\r\n");
  {
    TIniFile ini(file);
    ini.DeleteKey("s1", "A");
    ini.EraseSection("s2");
    // Deleting from a section that does not exist does nothing; in particular it must not create
    // the section, as the bytes at the end show.
    ini.DeleteKey("fehlt", "a");
    EXPECT_FALSE(ini.ValueExists("S1", "a"));
    EXPECT_TRUE(ini.ValueExists("S1", "B"));
    EXPECT_FALSE(ini.SectionExists("S2"));
    EXPECT_EQ(ini.ReadString("S2", "c", "def"), "def");
    // An erased section that is written again comes back at the end.
    ini.WriteString("S0", "n", "0");
    ini.WriteString("s2", "c", "9");
  }
  EXPECT_EQ(FileBytes(file), "[S1]\r\nb=2\r\n[S0]\r\nn=0\r\n[s2]\r\nc=9\r\n");
}

TEST_F(IniFileTest, NumbersAndBooleansReadAsTheDesktopLibraryReadsThem) {
  // Hex text with $ or 0x is taken as a 32-bit pattern, so $FFFFFFFF is -1, while decimal text has
  // to fit a signed int: 2147483648 is one too large and gives the default 42. A boolean is that
  // number tested against zero; text that is no number, such as 12abc, gives the default.
  struct Row {
    const char* text;
    int integer;  // default 42
    bool boolean;  // default true
  } rows[] = {
      {"12", 12, true},        {" -7 ", -7, true},         {"$FF", 255, true},      {"0x1f", 31, true},
      {"$FFFFFFFF", -1, true}, {"2147483647", 2147483647, true}, {"-2147483648", -2147483647 - 1, true},
      {"2147483648", 42, true}, {"0", 0, false},           {"12abc", 42, true},     {"true", 42, true},
      {"", 42, true},          {"0x", 42, true},           {"$", 42, true},         {"1.5", 42, true},
  };
  TIniFile ini(dir_ / "n.ini");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    ini.WriteString("N", "v", r.text);
    EXPECT_EQ(ini.ReadInteger("N", "v", 42), r.integer);
    EXPECT_EQ(ini.ReadBool("N", "v", true), r.boolean);
  }
  // A point or a comma serves as the decimal separator, but just one may occur, so 1.2.3 gives the
  // default. Unlike ReadInteger, ReadFloat does not take hex.
  struct FloatRow {
    const char* text;
    Extended value;  // default -1
  } floats[] = {{"2.5", 2.5L}, {"2,5", 2.5L}, {"-1E20", -1e20L}, {"1e-5", 1e-5L}, {"+3", 3},
                {"abc", -1},   {"1.2.3", -1}, {"", -1},          {"0x10", -1}};
  for (const auto& f : floats) {
    ini.WriteString("F", "v", f.text);
    EXPECT_EQ(ini.ReadFloat("F", "v", -1), f.value) << f.text;
  }
  // At most 15 significant digits are written: 1/3 stops after fifteen threes, and
  // -123456789012345678 is rounded to -1.23456789012346E17.
  struct WriteRow {
    Extended value;
    const char* text;
  } written[] = {{2.5L, "2.5"}, {1e20L, "1E20"}, {1e-5L, "1E-5"}, {0.1L, "0.1"},
                 {1.0L / 3, "0.333333333333333"}, {-123456789012345678.0L, "-1.23456789012346E17"}, {0, "0"}};
  for (const auto& w : written) {
    ini.WriteFloat("W", "v", w.value);
    EXPECT_EQ(ini.ReadString("W", "v", ""), w.text);
  }
  ini.WriteBool("B", "t", true);
  ini.WriteBool("B", "f", false);
  EXPECT_EQ(ini.ReadString("B", "t", ""), "1");
  EXPECT_EQ(ini.ReadString("B", "f", ""), "0");
  // Reading first trims the blanks outside the quotes, then takes off the one pair of quotes. The
  // blanks inside stay, which is how a value can begin or end with them.
  ini.WriteString("S", "s", "  \"  a b  \"  ");
  EXPECT_EQ(ini.ReadString("S", "s", ""), "  a b  ");
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndIsNotCreatedByReading) {
  fs::path file = dir_ / "SPEED.INI";
  {
    TIniFile ini(file);
    EXPECT_TRUE(ini.ReadBool("Speed", "Fast", true));
    EXPECT_EQ(ini.ReadString("Speed", "x", "d"), "d");
    TStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(list.Count(), 0);
  }
  EXPECT_FALSE(fs::exists(file));
}

// A settings name a project or a folder gives may be a pipe, which would wait for a
// writer for ever, or a file far larger than any settings: both read as missing.
TEST_F(IniFileTest, APipeOrAHugeFileGivesDefaultsAtOnce) {
  const fs::path pipe = dir_ / "Anlage_Default.set";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path huge = dir_ / "Riesig.EST";
  files::AtomicWriteFile(huge, "[Korvix]\r\nProject=RIESIG\r\n");
  // Grows the file to 2^30 bytes, 1 GiB, behind a valid start. The section and key are really
  // there, so it is the size that must turn the answer into the default.
  fs::resize_file(huge, std::uintmax_t{1} << 30);
  for (const fs::path& file : {pipe, huge}) {
    SCOPED_TRACE(file.filename().string());
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Korvix", "Project", "ERROR"), "ERROR");
    EXPECT_FALSE(ini.SectionExists("Korvix"));
  }
}

TEST_F(IniFileTest, ChangedFileIsReadAgainWhenNobodyHoldsChanges) {
  fs::path file = dir_ / "HARDWARE.INI";
  WriteBytes(file, "[D]\r\nName=alt\r\n");
  TIniFile kept(file);
  EXPECT_EQ(kept.ReadString("D", "Name", ""), "alt");
  WriteBytes(file, "[D]\r\nName=neu, laenger\r\n");
  // Opening another object is when the changed file is noticed. The reload goes into the shared
  // data, so kept, opened before the change, sees the new text as well.
  TIniFile other(file);
  EXPECT_EQ(other.ReadString("D", "Name", ""), "neu, laenger");
  EXPECT_EQ(kept.ReadString("D", "Name", ""), "neu, laenger");

  // Deleted and opened anew, as the compile step does with HARDWARE.INI.
  fs::remove(file);
  kept.UpdateFile();
  EXPECT_FALSE(kept.ValueExists("D", "Name"));
  kept.WriteString("D", "Name", "dirty");
  WriteBytes(file, "[D]\r\nName=fremd\r\n");
  // An unsaved change is held by kept, so this open must not reload: taking in the text from disk
  // would silently discard it.
  TIniFile third(file);
  EXPECT_EQ(third.ReadString("D", "Name", ""), "dirty");  // pending changes win
}

TEST_F(IniFileTest, LastObjectGoneDropsTheCache) {
  // The unnamed objects below live to the end of their statement. The first has therefore saved
  // and gone before WriteBytes runs, and the last starts without cached data.
  fs::path file = dir_ / "a.ini";
  { TIniFile(file).WriteString("S", "k", "1"); }
  // Same size and, on coarse clocks, the same time stamp: only a fresh load can see it.
  WriteBytes(file, "[S]\r\nk=2\r\n");
  EXPECT_EQ(TIniFile(file).ReadString("S", "k", ""), "2");
}

// A section name is read back as it was written, brackets in it included; a file
// written by hand with a plain name reads as before.
TEST_F(IniFileTest, SectionNamesWithBracketsReadBackAsWritten) {
  const char* names[] = {"MainModul.Pumpstation [Nord].S1", "Pumpe]", "[Kessel]", "A]]B", "]", "Ventil [2] [alt]"};
  fs::path file = dir_ / "ANLAGE_Default.set";
  {
    TIniFile ini(file);
    for (const char* name : names) ini.WriteString(name, "Status", name);
  }
  TIniFile ini(file);
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(Lines(sections), std::vector<std::string>(std::begin(names), std::end(names)));
  for (const char* name : names) EXPECT_EQ(ini.ReadString(name, "Status", "missing"), name);

  WriteBytes(dir_ / "fremd.ini", "[Plain]\nk=1\n  [Spaced]  \nk=2\n");
  TIniFile foreign(dir_ / "fremd.ini");
  foreign.ReadSections(sections);
  EXPECT_EQ(Lines(sections), (std::vector<std::string>{"Plain", "Spaced"}));
  EXPECT_EQ(foreign.ReadInteger("spaced", "K", 0), 2);
}

TEST_F(IniFileTest, BytesPassThroughUnchanged) {
  fs::path file = dir_ / "bytes.ini";
  // The text mixes UTF-8 with single bytes such as E4 that are not valid UTF-8, so decoding and
  // encoding it again would damage it. The literal is split after B0 because the C would otherwise
  // be read as a further hex digit.
  const std::string original = "\xEF\xBB\xBF[Kan\xC3\xA4le]\r\nW\xE4rme=\xB0" "C \xC3\xBC\r\n";
  WriteBytes(file, original);
  {
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Kan\xC3\xA4le", "W\xE4rme", ""), "\xB0" "C \xC3\xBC");
    ini.WriteString("Kan\xC3\xA4le", "x", "1");
    ini.DeleteKey("Kan\xC3\xA4le", "x");
  }
  EXPECT_EQ(FileBytes(file), original);
}

TEST_F(IniFileTest, TenThousandKeysInOneSection) {
  fs::path file = dir_ / "many.set";
  {
    TIniFile ini(file);
    for (int i = 0; i < 10000; ++i) ini.WriteInteger("MAIN", "Key" + std::to_string(i), i);
  }
  TIniFile ini(file);
  TStringList keys;
  ini.ReadSection("MAIN", keys);
  ASSERT_EQ(keys.Count(), 10000);
  EXPECT_EQ(keys[9999], "Key9999");
  EXPECT_EQ(ini.ReadInteger("main", "KEY5000", -1), 5000);
}

TEST_F(IniFileTest, FailedSaveIsReportedByUpdateFileAndNotByTheDestructor) {
  fs::path file = dir_ / "Fehlt" / "x.ini";
  auto ini = std::make_unique<TIniFile>(file);
  ini->WriteString("S", "k", "v");
  EXPECT_THROW(ini->UpdateFile(), files::EFileError);
  EXPECT_EQ(ini->ReadString("S", "k", ""), "v");
  // An exception that leaves a destructor normally ends the program, so a failed save has to be
  // swallowed here. A caller who must know calls UpdateFile first.
  EXPECT_NO_THROW(ini.reset());
}

// A settings file whose name is a link is written as any save writes: through a link of the
// user's own to the file it names, which keeps its bits; a link that another user planted
// is replaced itself, and what it leads to stays as it was (the stranger's row needs root).
TEST_F(IniFileTest, ASettingsFileIsWrittenThroughTheUsersOwnLinkOnly) {
  const struct {
    const char* What;
    uid_t LinkOwner;
    bool Through;
  } rows[] = {
      {"one's own link", ::geteuid(), true},
      {"a stranger's link", 65533, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    const fs::path target = dir_ / "Privat.ini", link = dir_ / "Anlage_Default.set";
    WriteBytes(target, "[A]\r\nB=1\r\n");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    fs::create_symlink(target, link);
    // Giving a link to another user takes root. Where lchown fails, the row is passed over without
    // a failure.
    if (row.LinkOwner == ::geteuid() || ::lchown(link.c_str(), row.LinkOwner, row.LinkOwner) == 0) {
      {
        TIniFile ini(link);
        EXPECT_EQ(ini.ReadInteger("A", "B", 0), 1);
        ini.WriteInteger("A", "B", 2);
        ini.UpdateFile();
      }
      EXPECT_EQ(fs::is_symlink(link), row.Through);
      EXPECT_EQ(FileBytes(target), row.Through ? "[A]\r\nB=2\r\n" : "[A]\r\nB=1\r\n");
      EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(FileBytes(link), "[A]\r\nB=2\r\n");
    }
    fs::remove(link);
    fs::remove(target);
  }
}
