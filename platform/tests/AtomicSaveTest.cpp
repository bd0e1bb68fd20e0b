// The one promise of every save in the program: if anything fails before the save is done,
// the previous file stays byte-identical and no temporary file is left behind.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>

#include "FileTestSupport.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"

namespace fs = std::filesystem;

namespace {
struct SaveCase {
  const char* name;
  // Saves over `file`; the failure comes either from inside the save or from the hook.
  std::function<void(const fs::path& file)> save;
  bool failViaHook;
};

const std::string kBig(200 * 1024, 'x');  // larger than the write buffer, so bytes reach the disk

const SaveCase kCases[] = {
    {"AtomicSave writer throws half-way",
     [](const fs::path& file) {
       files::AtomicSave(file, [&](std::ostream& os) {
         os << kBig;
         os.flush();
         ASSERT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 2);
         throw std::runtime_error("writer failed");
       });
     },
     false},
    {"AtomicWriteFile", [](const fs::path& file) { files::AtomicWriteFile(file, kBig); }, true},
    {"TIniFile flush",
     [](const fs::path& file) {
       TIniFile ini(file);
       ini.WriteString("Neu", "Key", kBig);
       // The destructor's own try fails the same way and must not throw either.
       ini.UpdateFile();
     },
     true},
    {"TStringList::SaveToFile",
     [](const fs::path& file) {
       TStringList list;
       list.Add(kBig);
       list.SaveToFile(file);
     },
     true},
};
}  // namespace

using AtomicSaveTest = FileTest;

TEST_F(AtomicSaveTest, FailureLeavesOldFileAndNoTemporaryFile) {
  const std::string old = "[Alt]\r\nWert=1\r\n\xE4\xFC\r\n";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::path file = dir_ / "State.ini";
    WriteBytes(file, old);
    bool hookSawTemp = false;
    if (c.failViaHook) {
      files::testing::SetAtomicSaveHook([&](const fs::path& temp) {
        hookSawTemp = fs::file_size(temp) >= kBig.size() && temp.parent_path() == file.parent_path();
        throw std::runtime_error("disk failed");
      });
    }
    EXPECT_THROW(c.save(file), std::runtime_error);
    files::testing::SetAtomicSaveHook(nullptr);
    if (c.failViaHook) {
      EXPECT_TRUE(hookSawTemp);
    }
    EXPECT_EQ(FileBytes(file), old);
    EXPECT_EQ(Listing(), std::vector<std::string>{"State.ini"});
  }
}
