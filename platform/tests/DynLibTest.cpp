/*
 * Checks how a Windows library name becomes a list of Linux file names, how loading, symbol lookup
 * and release behave on top of it, and how the needed libraries are read from an ELF image. Two
 * small libraries serve as material: the one at `KORVIX_TESTLIB_PATH` needs the one at
 * `KORVIX_TESTDEP_PATH`, which lies in the same folder. The open hook and the program-folder
 * switch are shared by the whole process, so a test that changes either must put it back before
 * the next one runs.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "TestPaths.h"
#include "platform/DynLib.h"
#include "platform/Files.h"
#include "testsupport/platform/SwappedPipe.h"
#include "testsupport/platform/TempDir.h"

using Names = std::vector<std::string>;

namespace {
// Binary, so that no byte of an image is changed; a file that cannot be opened gives an empty
// string.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

struct CandidateCase {
  std::string name;
  Names expected;
  friend void PrintTo(const CandidateCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }
};

class DynLibCandidatesTest : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(DynLibCandidatesTest, MapsWindowsNamesToTheLinuxNamesVendorsShip) {
  // Whole lists are compared because the order is the order of trial: a name in the wrong place
  // could load another library.
  EXPECT_EQ(DynLibCandidates(GetParam().name), GetParam().expected);
}

// `FTD2XX.DLL` loses its extension, is lowercased and gets `lib` in front, then `.so`, `.so.1` and
// `.so.0` are tried, and last the name as given. A name that starts with `lib` gets no second
// prefix, and the dots in `quilomsr-1.4-x86` are not taken for an extension. Names ending in `.so`
// or `.so.6` stay alone. With a folder, the given path comes first and the others stay in that
// folder, backslashes turned to slashes. Vendor names such as `libk8055.so` precede the default
// ones.
INSTANTIATE_TEST_SUITE_P(
    Table, DynLibCandidatesTest,
    ::testing::Values(
        CandidateCase{"FTD2XX.DLL", {"libftd2xx.so", "libftd2xx.so.1", "libftd2xx.so.0", "FTD2XX.DLL"}},
        CandidateCase{"ftd2xx", {"libftd2xx.so", "libftd2xx.so.1", "libftd2xx.so.0", "ftd2xx"}},
        CandidateCase{"LibUsb0.dll", {"libusb0.so", "libusb0.so.1", "libusb0.so.0", "LibUsb0.dll"}},
        CandidateCase{"quilomsr-1.4-x86",
                      {"libquilomsr-1.4-x86.so", "libquilomsr-1.4-x86.so.1", "libquilomsr-1.4-x86.so.0",
                       "quilomsr-1.4-x86"}},
        CandidateCase{"libm.so.6", {"libm.so.6"}},
        CandidateCase{"libfoo.so", {"libfoo.so"}},
        CandidateCase{"/opt/vendor/K8055D.DLL",
                      {"/opt/vendor/K8055D.DLL", "/opt/vendor/libk8055.so", "/opt/vendor/libk8055d.so",
                       "/opt/vendor/libk8055d.so.1", "/opt/vendor/libk8055d.so.0"}},
        CandidateCase{"Treiber\\K8055D.dll",
                      {"Treiber/K8055D.dll", "Treiber/libk8055.so", "Treiber/libk8055d.so", "Treiber/libk8055d.so.1",
                       "Treiber/libk8055d.so.0"}},
        CandidateCase{"B32E.drv", {"libb32e.so", "libb32e.so.1", "libb32e.so.0", "B32E.drv"}},
        CandidateCase{"UIO88.DLL", {"libuio88.so", "libftd2xx.so", "libuio88.so.1", "libuio88.so.0", "UIO88.DLL"}},
        CandidateCase{"FTLib.dll", {"libroboint.so", "libftlib.so", "libftlib.so.1", "libftlib.so.0", "FTLib.dll"}},
        CandidateCase{"meidsmain.DLL",
                      {"libMEiDS.so", "libmedriver.so", "libmeidsmain.so", "libmeidsmain.so.1", "libmeidsmain.so.0",
                       "meidsmain.DLL"}},
        CandidateCase{"./plugin.so", {"./plugin.so"}},
        CandidateCase{"", {}}));

// Every library of the vendor table: its own Linux names first and in order, the
// default rule's names after them, the Windows name last.
TEST(DynLib, EveryVendorLibraryTriesItsLinuxNamesFirst) {
  for (const TLinuxLibraryNames& row : LinuxLibraryTable()) {
    const Names got = DynLibCandidates(row.Windows);
    // Strictly more, since at least the Windows name has to follow the vendor's own names.
    ASSERT_GT(got.size(), row.Linux.size()) << row.Windows;
    EXPECT_EQ(Names(got.begin(), got.begin() + static_cast<long>(row.Linux.size())),
              Names(row.Linux.begin(), row.Linux.end()))
        << row.Windows;
    EXPECT_EQ(got.back(), row.Windows);
    // A set drops repeats, so equal sizes mean that no name is tried twice, even where a vendor
    // name equals one of the default rule.
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), got.size()) << row.Windows;
  }
}

class DynLibProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook captures this fixture, so `TearDown` has to clear it; a later load would otherwise
    // write into a destroyed object.
    dynlib::SetOpenHook([this](const std::string& path) { Opened.push_back(path); });
  }
  void TearDown() override { dynlib::SetOpenHook(nullptr); }
  // Puts the dependency library into the program folder under a vendor's file name. Without
  // `overwrite_existing`, a copy left by an earlier run would make `copy_file` throw.
  void Stage(const std::string& file) {
    std::filesystem::copy_file(KORVIX_TESTDEP_PATH, files::ProgramDir() / file,
                               std::filesystem::copy_options::overwrite_existing);
  }
  Names Opened;
};

TEST_F(DynLibProgramFolder, BareNameIsFoundInTheProgramFolderUnderItsLinuxName) {
  Stage("libch341dll.so");
  HMODULE lib = LoadLibrary("CH341DLL.DLL");
  ASSERT_NE(lib, nullptr) << DynLibError();
  EXPECT_EQ(std::filesystem::path(DynLibPath(lib)).parent_path(), files::ProgramDir());
  // The symbol belongs to the staged copy, so finding it rules out a real driver of that name.
  EXPECT_NE(GetProcAddress(lib, "korvix_testdep_value"), nullptr);
  EXPECT_TRUE(FreeLibrary(lib));
  // One entry means that the path that loaded was also the first one handed to the loader.
  ASSERT_EQ(Opened.size(), 1u);
}

// The test programs run with the switch on: nothing outside the program folder is tried.
TEST_F(DynLibProgramFolder, WithTheSwitchOnlyProgramFolderPathsReachTheLoader) {
  ASSERT_TRUE(dynlib::ProgramFolderOnly());
  EXPECT_EQ(LoadLibrary("libm.so.6"), nullptr);
  EXPECT_EQ(LoadLibrary("PRV9DLL.dll"), nullptr);
  // Without this, the loop below would pass with nothing recorded.
  ASSERT_FALSE(Opened.empty());
  for (const std::string& path : Opened)
    EXPECT_EQ(std::filesystem::path(path).parent_path(), files::ProgramDir()) << path;
  dynlib::SetProgramFolderOnly(false);
  Opened.clear();
  HMODULE libm = LoadLibrary("libm.so.6");
  // Switched back on before the assertion, which may leave the test early and would carry the open
  // setting into later tests.
  dynlib::SetProgramFolderOnly(true);
  ASSERT_NE(libm, nullptr) << DynLibError();
  // Even with the switch off the program folder comes first; only then does the bare name go to
  // the system's own search.
  EXPECT_EQ(Opened, (Names{(files::ProgramDir() / "libm.so.6").string(), "libm.so.6"}));
  EXPECT_TRUE(FreeLibrary(libm));
}

TEST(DynLib, EmptyNameIsRefusedRatherThanOpeningTheProgram) {
  EXPECT_EQ(LoadLibrary(""), nullptr);
  EXPECT_NE(DynLibError().find("empty"), std::string::npos);
}

TEST(DynLib, MissingLibraryReturnsNullWithAReason) {
  EXPECT_EQ(LoadLibrary("KORVIX_NO_SUCH_DRIVER.DLL"), nullptr);
  // The reason names the library as the caller spelled it, so the user can recognise it among the
  // Linux names tried.
  EXPECT_NE(DynLibError().find("KORVIX_NO_SUCH_DRIVER.DLL"), std::string::npos);
  EXPECT_EQ(LoadLibrary("/nonexistent/folder/ftd2xx.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
}

TEST(DynLib, BindsOwnSymbolsButNotThoseOfItsDependencies) {
  HMODULE lib = LoadLibrary(KORVIX_TESTLIB_PATH);
  ASSERT_NE(lib, nullptr) << DynLibError();

  // The lookup returns an untyped address; the cast must match the real signature, as nothing
  // checks it.
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(lib, "korvix_testlib_answer"));
  ASSERT_NE(answer, nullptr) << DynLibError();
  EXPECT_EQ(answer(), 42);

  // Reachable through dlsym on this handle, but defined by the dependency or by libc.
  EXPECT_EQ(GetProcAddress(lib, "korvix_testdep_value"), nullptr);
  // Read straight after the failed lookup, because the lookups below fail too and may replace the
  // text.
  EXPECT_NE(DynLibError().find("not defined"), std::string::npos);
  EXPECT_EQ(GetProcAddress(lib, "malloc"), nullptr);
  EXPECT_EQ(GetProcAddress(lib, "korvix_no_such_symbol"), nullptr);

  EXPECT_TRUE(FreeLibrary(lib));
}

TEST(DynLib, DependencyLoadedItselfBindsItsSymbol) {
  HMODULE dep = LoadLibrary(KORVIX_TESTDEP_PATH);
  ASSERT_NE(dep, nullptr) << DynLibError();
  // The same symbol that was refused through the other library binds here, so what counts is which
  // library defines it.
  auto value = reinterpret_cast<int (*)()>(GetProcAddress(dep, "korvix_testdep_value"));
  ASSERT_NE(value, nullptr) << DynLibError();
  EXPECT_EQ(value(), 2);
  EXPECT_TRUE(FreeLibrary(dep));
}

TEST(DynLib, WindowsNameInAFolderFindsTheLinuxFile) {
  const auto folder = std::filesystem::path(KORVIX_TESTLIB_PATH).parent_path();
  // No file has this spelling; the load succeeds through the lowercased `lib` name in the same
  // folder, which `DynLibPath` then reports.
  HMODULE lib = LoadLibrary((folder / "KORVIX_TESTLIB.DLL").string());
  ASSERT_NE(lib, nullptr) << DynLibError();
  EXPECT_EQ(std::filesystem::path(DynLibPath(lib)).filename(), "libkorvix_testlib.so");
  EXPECT_NE(GetProcAddress(lib, "korvix_testlib_answer"), nullptr);
  EXPECT_TRUE(FreeLibrary(lib));
}

TEST(DynLib, NeededLibrariesBesideAreThoseInItsOwnFolder) {
  const auto names = ElfNeededNames(ReadWhole(KORVIX_TESTLIB_PATH));
  EXPECT_NE(std::find(names.begin(), names.end(), "libkorvix_testdep.so"), names.end());
  // This test program needs several libraries, none of them beside it.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // Shows that the image can be read and does name libraries, so the empty list below comes from
  // the folder test and not from a failed read.
  EXPECT_GT(ElfNeededNames(ReadWhole(self)).size(), 1u);
  EXPECT_TRUE(NeededLibrariesBeside(self).empty());
  // The result holds full paths, not the bare names stored in the image.
  EXPECT_EQ(NeededLibrariesBeside(KORVIX_TESTLIB_PATH), std::vector<std::string>{KORVIX_TESTDEP_PATH});
  EXPECT_TRUE(NeededLibrariesBeside(KORVIX_TESTDEP_PATH).empty());
  EXPECT_TRUE(NeededLibrariesBeside("/nonexistent/libnothing.so").empty());
}

// The library a project names is read for what it needs through the opener: a pipe that
// stands under its name by the time the compiler looks (after the copy) is never opened.
TEST(DynLib, NeededLibrariesOfAPipeAreNone) {
  const TTempDir dir;
  const std::filesystem::path pipe = dir / "libvendor.so";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The preset entry makes the final check meaningful: the list is empty only if the call ran and
  // assigned its result.
  std::vector<std::string> needed{"?"};
  EXPECT_FALSE(PipeOpenedWhile(pipe, [&] { needed = NeededLibrariesBeside(pipe.string()); }));
  EXPECT_TRUE(needed.empty());
}

TEST(DynLib, NeededNamesOfDamagedImagesAreNoneOrFewer) {
  const std::string whole = ReadWhole(KORVIX_TESTLIB_PATH);
  // Upper bound for each cut below. The cut sizes grow by `1 + size / 7`: 0, 1, 2 up to 7, then 9,
  // 11, 13, 15, 18, so the header is covered densely and the rest in widening steps.
  const std::size_t all = ElfNeededNames(whole).size();
  // Cut anywhere, or with its section table pointing past the end, the image gives no name it lacks.
  for (std::size_t size = 0; size < whole.size(); size += 1 + size / 7)
    EXPECT_LE(ElfNeededNames(std::string_view(whole).substr(0, size)).size(), all) << size;
  std::string bent = whole;
  // Eight bytes of 0xff make the offset the largest 64-bit number; adding a table size to it wraps
  // round to a small value, so a bounds check must not rely on that sum.
  for (std::size_t at = 0x28; at < 0x30; ++at) bent[at] = '\xff';  // e_shoff of a 64-bit file
  EXPECT_TRUE(ElfNeededNames(bent).empty());
  EXPECT_TRUE(ElfNeededNames("not an ELF file").empty());
}
