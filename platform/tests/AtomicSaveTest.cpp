// The one promise of every save in the program: if anything fails before the save is done,
// the previous file stays byte-identical and no temporary file is left behind; one that a
// killed process left is taken away by the next save.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <thread>

#include "FileTestSupport.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"
#include "testsupport/platform/GonePid.h"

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
// takes the mode asked for, else the source's, or as a save the target's own.
TEST_F(AtomicSaveTest, CopyReplacesTheTargetWithTheModeAsked) {
  struct TCase {
    const char* name;
    std::string bytes;
    fs::perms sourceMode;
    int mode;
    fs::perms expected;
    fs::perms destMode = fs::perms::unknown;  // unknown: the usual bits
  };
  const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
  const fs::perms rw_r = rw | fs::perms::group_read;
  const fs::perms rwxr_xr_x = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
  const TCase cases[] = {
      {"program", "\x7f" "ELF program", rw, 0755, rwxr_xr_x},
      {"data keeps the source's mode", "data", rw, -1, rw},
      {"empty file", "", rwxr_xr_x, -1, rwxr_xr_x},
      {"a recording saved over one's private file", "data", rw, files::kModeOfSave, rw, rw},
      {"a recording saved over one's file for the group", "data", rw, files::kModeOfSave, rw_r, rw_r},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = dir_ / "src" / "file", dest = dir_ / "dest";
    WriteBytes(source, c.bytes);
    fs::permissions(source, c.sourceMode);
    WriteBytes(dest, "old contents");
    if (c.destMode != fs::perms::unknown) fs::permissions(dest, c.destMode);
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

namespace {
// Runs `save` in a child process and kills it: after `delay`, or from inside the save
// once the temporary file holds every byte (delay < 0).
void SaveInAChildAndKillIt(const std::function<void()>& save, std::chrono::microseconds delay) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (delay.count() < 0) files::testing::SetAtomicSaveHook([](const fs::path&) { ::raise(SIGKILL); });
    save();
    ::_exit(0);
  }
  if (delay.count() >= 0) {
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
}
}  // namespace

// A save killed at any moment leaves the old or the new file, byte for byte; the next
// save of the file takes away the temporary file the killed one left.
TEST_F(AtomicSaveTest, AKilledSaveLeavesTheOldOrTheNewFileAndTheNextSaveClearsUp) {
  const fs::path file = dir_ / "Anlage.prj";
  std::string oldBytes(3 << 20, '\0'), newBytes((3 << 20) + 4711, '\0');
  for (std::size_t i = 0; i < oldBytes.size(); ++i) oldBytes[i] = static_cast<char>(i * 7);
  for (std::size_t i = 0; i < newBytes.size(); ++i) newBytes[i] = static_cast<char>(i * 13 + 1);
  const auto t0 = std::chrono::steady_clock::now();
  files::AtomicWriteFile(file, oldBytes);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);

  std::mt19937 rng(4711);
  std::uniform_int_distribution<long> spread(0, 2 * took.count() + 2000);
  int leftTemp = 0;
  for (int i = 0; i < 30; ++i) {
    // The first kill lands with every byte written, just before the rename.
    const std::chrono::microseconds delay(i == 0 ? -1 : spread(rng));
    SaveInAChildAndKillIt([&] { files::AtomicWriteFile(file, newBytes); }, delay);
    const std::string bytes = FileBytes(file);
    ASSERT_TRUE(bytes == oldBytes || bytes == newBytes) << "kill " << i << " after " << delay.count() << " us";
    if (Listing().size() > 1) ++leftTemp;
    files::AtomicWriteFile(file, oldBytes);
    ASSERT_EQ(Listing(), std::vector<std::string>{"Anlage.prj"}) << "kill " << i;
  }
  EXPECT_GE(leftTemp, 1);
}

// Only files of our own naming whose process is gone are taken away: a save that may
// still be going on keeps its file, and so does everything else in the folder.
TEST_F(AtomicSaveTest, StaleTemporaryFilesOfGoneProcessesAreRemoved) {
  const std::string gone = std::to_string(GonePid()), alive = std::to_string(::getppid());
  const std::vector<std::string> stale = {".Anlage.prj.tmp" + gone + "-0-17", ".Regelkreis.prj.tmp" + gone + "-3-99999"};
  const std::vector<std::string> kept = {".Anlage.prj.tmp" + alive + "-0-17",  // its save may still run
                                         ".Anlage.prj.tmp" + std::to_string(::getpid()) + "-9-1",
                                         ".Anlage.prj.tmp" + gone + "-0",  // not of our naming
                                         ".Anlage.prj.tmp" + gone + "-0-17x", "Anlage.prj.tmp" + gone + "-0-17",
                                         ".Anlage.prj.tmpX-0-17", "Notizen.txt"};
  for (const auto& name : stale) WriteBytes(dir_ / name, "halb");
  for (const auto& name : kept) WriteBytes(dir_ / name, "bleibt");

  // The next save of a file removes its own stale files only.
  files::AtomicWriteFile(dir_ / "Anlage.prj", "neu");
  std::vector<std::string> expected = kept;
  expected.push_back("Anlage.prj");
  expected.push_back(stale[1]);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(), expected);

  // A look at the folder removes every stale one.
  files::RemoveStaleSaveFiles(dir_.Path());
  expected.erase(std::find(expected.begin(), expected.end(), stale[1]));
  EXPECT_EQ(Listing(), expected);
}
