// Vendor libraries bound at run time: a missing library shows the
// driver-required box where the driver binds and leaves it inert, a library put
// in place later binds without a restart, a missing export is a failing call,
// the program folder is searched however it is spelled, and the main window
// frees the libraries in its fixed order.
#include "testsupport/hardware/VendorFixtures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "TestPaths.h"
#include "core/Services.h"
#include "hardware/boards/DLL_CH341A.h"
#include "hardware/boards/IO_CH341A.h"
#include "hardware/boards/VendorLibraries.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "testsupport/platform/TestModal.h"

namespace {

class VendorBinding : public VendorDriverTest {};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

TEST_F(VendorBinding, MissingLibraryShowsTheBoxWhereTheDriverBindsAndStagingItLaterBinds) {
  std::vector<std::string> opened;
  dynlib::SetOpenHook([&opened](const std::string& path) { opened.push_back(path); });
  TModalScript modal;
  TCH341A driver;  // binds silently
  EXPECT_TRUE(Boxes().empty());
  driver.KonfigDlg = driver.CreateKonfigDialog();
  driver.getKonfigData();
  driver.ExecuteKonfigDialog();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"CH341A", "CH341A"}));
  EXPECT_EQ(modal.Shown.size(), 1u);  // the dialog is shown all the same
  driver.KonfigDlg.reset();

  driver.SimStart();
  EXPECT_EQ(Boxes().size(), 3u);
  EXPECT_FALSE(driver.Running);
  driver.MachEsJetzt();
  driver.SimStop();

  // Only the program folder was searched.
  ASSERT_FALSE(opened.empty());
  for (const std::string& path : opened)
    EXPECT_EQ(std::filesystem::path(path).parent_path(), files::ProgramDir()) << path;

  StageFakeVendor(FAKE_CH341);
  driver.SimStart();
  EXPECT_EQ(Boxes().size(), 3u);
  EXPECT_TRUE(driver.Running);
  const TFakeVendor fake(ch341::Binding().Module());
  EXPECT_EQ(fake.Calls("OpenDevice"), std::vector<std::string>{"OpenDevice 0"});
  driver.SimStop();
  EXPECT_EQ(fake.Calls("CloseDevice"), std::vector<std::string>{"CloseDevice 0"});
}

TEST_F(VendorBinding, MissingExportLeavesTheLibraryBoundAndTheCallFailing) {
  StageFakeVendor(FAKE_CH341_NOSTATUS);
  TCH341A driver;
  ASSERT_TRUE(ch341::Binding().Loaded());
  EXPECT_FALSE(ch341::GetStatus.Bound());
  EXPECT_TRUE(ch341::GetInput.Bound());
  driver.Function = 9;
  driver.SimStart();
  driver.Execute();
  auto& pins = driver.Ports[0]->Pins;
  EXPECT_EQ(pins[TCH341APort::ERROR]->GetValue(), 5.0L);
  EXPECT_EQ(pins[TCH341APort::R_TEXT]->Text, "00000000");
  EXPECT_TRUE(Boxes().empty());
  driver.SimStop();
}

// An entry the binding's list lacks is a mistake of the program, not a library
// without the export: it is refused where it is made, with both names.
TEST_F(VendorBinding, AnEntryMissingFromItsBindingsListIsRefusedWhereItIsMade) {
  TVendorBinding binding(TVendorLibraryOptions("lister.dll"), {"Open", {"Close", {"CloseEx", "Close"}}});
  EXPECT_NO_THROW(TVendorEntry<int(int)>(binding, "Open"));
  EXPECT_NO_THROW(TVendorEntry<void()>(binding, "Close"));
  try {
    TVendorEntry<int(int)>(binding, "Read");
    ADD_FAILURE() << "an entry missing from the list was made";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "vendor entry Read is not in the entry list of lister.dll");
  }
}

TEST_F(VendorBinding, ProgramFolderLibrariesLoadWhateverTheFolderEndsIn) {
  const std::filesystem::path folder = files::ProgramDir();
  std::string usb8io;
  for (const std::string& path : Split(FAKE_MINIMAL_LIBRARIES, ':'))
    if (std::filesystem::path(path).filename() == "libusb8io.so") usb8io = path;
  ASSERT_FALSE(usb8io.empty());
  StageFakeVendor(usb8io);
  for (const std::string& spelled : {folder.string(), folder.string() + "/"}) {
    SCOPED_TRACE(spelled);
    files::SetProgramDirOverride(spelled);
    EXPECT_TRUE(LoadUSB8IOLibrary());
    UnloadUSB8IOLibrary();
    EXPECT_FALSE(USB8IOBinding().Loaded());
  }
  files::SetProgramDirOverride(folder);
}

TEST_F(VendorBinding, MainWindowFreesTheLibrariesInItsOrder) {
  for (const std::string& path : Split(FAKE_MINIMAL_LIBRARIES, ':')) StageFakeVendor(path);
  InstallVendorUnloaders();
  const std::filesystem::path logFile = files::ProgramDir() / "fakevendor-order.log";
  // The port library is no file of its own here: its unloader notes itself in the same log.
  SetVendorUnload(TVendorUnload::Port, [logFile] { std::ofstream(logFile, std::ios::app) << "unload port\n"; });
  // Loaded in another order than they are freed in.
  for (bool (*load)() : {LoadFTD2XXLibrary, LoadETDLLibrary, LoadWascoLibrary, LoadUSB32IOLibrary,
                         LoadUSB8IOLibrary, LoadME8100Library, LoadME1400Library, LoadIowKitLibrary,
                         LoadME9xLibrary, LoadME630Library, LoadME4000Library, LoadCbw32Library})
    EXPECT_TRUE(load());
  UnloadVendorLibraries();
  std::vector<std::string> order;
  std::ifstream log(logFile);
  for (std::string line; std::getline(log, line);)
    if (line.rfind("unload ", 0) == 0) order.push_back(line.substr(7));
  EXPECT_EQ(order, (std::vector<std::string>{"cbw32", "me4000", "me630", "me9x_32", "iowkit", "me1400", "me8100",
                                             "usb8io", "usb32io", "wasco", "etdl", "port", "ftd2xx"}));
  // A second release frees nothing more.
  UnloadVendorLibraries();
}

TEST_F(VendorBinding, EveryLibraryOfTheTableHasItsLinuxNames) {
  for (const TVendorLibraryRow& row : VendorLibraryTable())
    for (const std::string& file : Split(row.File, ' ')) {
      const auto& table = LinuxLibraryTable();
      const bool named = std::any_of(table.begin(), table.end(),
                                     [&](const TLinuxLibraryNames& n) { return SameText(file, n.Windows); });
      EXPECT_TRUE(named) << file;
    }
}

}  // namespace
