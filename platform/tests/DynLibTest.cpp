#include <gtest/gtest.h>

#include <filesystem>

#include "TestPaths.h"
#include "platform/DynLib.h"

using Names = std::vector<std::string>;

struct CandidateCase {
  std::string name;
  Names expected;
  friend void PrintTo(const CandidateCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }
};

class DynLibCandidatesTest : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(DynLibCandidatesTest, MapsWindowsNamesToTheLinuxNamesVendorsShip) {
  EXPECT_EQ(DynLibCandidates(GetParam().name), GetParam().expected);
}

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
                      {"/opt/vendor/K8055D.DLL", "/opt/vendor/libk8055d.so", "/opt/vendor/libk8055d.so.1",
                       "/opt/vendor/libk8055d.so.0"}},
        CandidateCase{"Treiber\\K8055D.dll",
                      {"Treiber/K8055D.dll", "Treiber/libk8055d.so", "Treiber/libk8055d.so.1",
                       "Treiber/libk8055d.so.0"}},
        CandidateCase{"./plugin.so", {"./plugin.so"}},
        CandidateCase{"", {}}));

TEST(DynLib, EmptyNameIsRefusedRatherThanOpeningTheProgram) {
  EXPECT_EQ(LoadLibrary(""), nullptr);
  EXPECT_NE(DynLibError().find("empty"), std::string::npos);
}

TEST(DynLib, MissingLibraryReturnsNullWithAReason) {
  EXPECT_EQ(LoadLibrary("KORVIX_NO_SUCH_DRIVER.DLL"), nullptr);
  EXPECT_NE(DynLibError().find("KORVIX_NO_SUCH_DRIVER.DLL"), std::string::npos);
  EXPECT_EQ(LoadLibrary("/nonexistent/folder/ftd2xx.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
}

TEST(DynLib, BindsOwnSymbolsButNotThoseOfItsDependencies) {
  HMODULE lib = LoadLibrary(KORVIX_TESTLIB_PATH);
  ASSERT_NE(lib, nullptr) << DynLibError();

  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(lib, "korvix_testlib_answer"));
  ASSERT_NE(answer, nullptr) << DynLibError();
  EXPECT_EQ(answer(), 42);

  // Reachable through dlsym on this handle, but defined by the dependency or by libc.
  EXPECT_EQ(GetProcAddress(lib, "korvix_testdep_value"), nullptr);
  EXPECT_NE(DynLibError().find("not defined"), std::string::npos);
  EXPECT_EQ(GetProcAddress(lib, "malloc"), nullptr);
  EXPECT_EQ(GetProcAddress(lib, "korvix_no_such_symbol"), nullptr);

  EXPECT_TRUE(FreeLibrary(lib));
}

TEST(DynLib, DependencyLoadedItselfBindsItsSymbol) {
  HMODULE dep = LoadLibrary(KORVIX_TESTDEP_PATH);
  ASSERT_NE(dep, nullptr) << DynLibError();
  auto value = reinterpret_cast<int (*)()>(GetProcAddress(dep, "korvix_testdep_value"));
  ASSERT_NE(value, nullptr) << DynLibError();
  EXPECT_EQ(value(), 2);
  EXPECT_TRUE(FreeLibrary(dep));
}

TEST(DynLib, WindowsNameInAFolderFindsTheLinuxFile) {
  const auto folder = std::filesystem::path(KORVIX_TESTLIB_PATH).parent_path();
  HMODULE lib = LoadLibrary((folder / "KORVIX_TESTLIB.DLL").string());
  ASSERT_NE(lib, nullptr) << DynLibError();
  EXPECT_EQ(std::filesystem::path(DynLibPath(lib)).filename(), "libkorvix_testlib.so");
  EXPECT_NE(GetProcAddress(lib, "korvix_testlib_answer"), nullptr);
  EXPECT_TRUE(FreeLibrary(lib));
}
