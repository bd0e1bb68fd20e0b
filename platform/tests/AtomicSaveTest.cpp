// The one promise of every save in the program: if anything fails before the save is done,
// the previous file stays byte-identical and no temporary file is left behind.
#include <gtest/gtest.h>

#include <fstream>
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
    {"AtomicCopyFile",
     [](const fs::path& file) {
       // The source lies outside the folder whose listing is checked.
       const TTempDir elsewhere;
       const fs::path source = elsewhere / "source";
       std::ofstream(source, std::ios::binary) << kBig;
       files::AtomicCopyFile(source, file);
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

// A copy replaces the target as a whole (a program running from it keeps its file) and
// takes the mode asked for, else the source's.
TEST_F(AtomicSaveTest, CopyReplacesTheTargetWithTheModeAsked) {
  struct TCase {
    const char* name;
    std::string bytes;
    fs::perms sourceMode;
    int mode;
    fs::perms expected;
  };
  const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
  const fs::perms rwxr_xr_x = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
  const TCase cases[] = {
      {"program", "\x7f" "ELF program", rw, 0755, rwxr_xr_x},
      {"data keeps the source's mode", "data", rw, -1, rw},
      {"empty file", "", rwxr_xr_x, -1, rwxr_xr_x},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = dir_ / "src" / "file", dest = dir_ / "dest";
    WriteBytes(source, c.bytes);
    fs::permissions(source, c.sourceMode);
    WriteBytes(dest, "old contents");
    std::ifstream running(dest, std::ios::binary);
    files::AtomicCopyFile(source, dest, c.mode);
    EXPECT_EQ(FileBytes(dest), c.bytes);
    EXPECT_EQ(fs::status(dest).permissions(), c.expected);
    // The file opened before the copy still reads its old bytes: it was replaced, not truncated.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(running), {}), "old contents");
    fs::remove_all(dir_ / "src");
    fs::remove(dest);
  }
}

TEST_F(AtomicSaveTest, CopyOfAMissingSourceThrowsAndKeepsTheTarget) {
  const fs::path dest = dir_ / "dest";
  WriteBytes(dest, "old");
  for (const fs::path& source : {dir_ / "missing", fs::path(), dir_ / "folder"}) {
    fs::create_directories(dir_ / "folder");
    EXPECT_THROW(files::AtomicCopyFile(source, dest), files::EFileError) << source;
    EXPECT_EQ(FileBytes(dest), "old");
  }
}
