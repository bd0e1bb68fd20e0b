#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <map>
#include <set>
#include <span>
#include <thread>

#include "FileTestSupport.h"
#include "platform/ByteFiles.h"
#include "platform/Files.h"
#include "platform/RegularFile.h"

namespace fs = std::filesystem;

TEST(FilesTest, StoredNamesBecomeNativePaths) {
  struct Row {
    const char* stored;
    const char* native;
  } rows[] = {
      {"Settings\\HARDWARE.INI", "Settings/HARDWARE.INI"},
      {"C:\\Projekte\\Anlage.prj", "/Projekte/Anlage.prj"},
      {"d:Anlage.prj", "/Anlage.prj"},
      {"\\\\server\\share\\x.dat", "//server/share/x.dat"},
      {"Data/Log.txt", "Data/Log.txt"},
      {"Sprache.ini", "Sprache.ini"},
  };
  for (const auto& r : rows) EXPECT_EQ(files::NativePath(r.stored), fs::path(r.native)) << r.stored;
}

TEST(FilesTest, NameHelpersSplitAtBothSeparatorsAndDrives) {
  struct Row {
    const char* name;
    const char* file;
    const char* path;
    const char* dir;
    const char* ext;
    const char* title;
  } rows[] = {
      {"C:\\Projekte\\Anlage.prj", "Anlage.prj", "C:\\Projekte\\", "C:\\Projekte", ".prj", "Anlage"},
      {"C:\\Anlage.prj", "Anlage.prj", "C:\\", "C:\\", ".prj", "Anlage"},
      {"C:Anlage.prj", "Anlage.prj", "C:", "C:", ".prj", "Anlage"},
      {"Settings\\HARDWARE.INI", "HARDWARE.INI", "Settings\\", "Settings", ".INI", "HARDWARE"},
      {"/home/u/x.tar.gz", "x.tar.gz", "/home/u/", "/home/u", ".gz", "x.tar"},
      {"C:\\Mixed/Ordner.d\\Datei", "Datei", "C:\\Mixed/Ordner.d\\", "C:\\Mixed/Ordner.d", "", "Datei"},
      {"Anlage", "Anlage", "", "", "", "Anlage"},
      {"", "", "", "", "", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(files::ExtractFileName(r.name), r.file);
    EXPECT_EQ(files::ExtractFilePath(r.name), r.path);
    EXPECT_EQ(files::ExtractFileDir(r.name), r.dir);
    EXPECT_EQ(files::ExtractFileExt(r.name), r.ext);
    EXPECT_EQ(files::ExtractFileTitle(r.name), r.title);
  }
  EXPECT_EQ(files::ChangeFileExt("C:\\a\\Anlage.prj", ".set"), "C:\\a\\Anlage.set");
  EXPECT_EQ(files::ChangeFileExt("Ordner.d\\Datei", ".ini"), "Ordner.d\\Datei.ini");
  EXPECT_EQ(files::ChangeFileExt("x.prj", ""), "x");
}

using FilesLookupTest = FileTest;

TEST_F(FilesLookupTest, ExistingFilesAndFoldersAreFoundIgnoringCase) {
  WriteBytes(dir_ / "Sprache.ini", "x");
  WriteBytes(dir_ / "Settings" / "HardWare.Ini", "y");

  EXPECT_EQ(files::ResolvePath(dir_ / "SPRACHE.INI"), dir_ / "Sprache.ini");
  EXPECT_EQ(files::ResolvePath((dir_ / "settings\\HARDWARE.INI").string()), dir_ / "Settings" / "HardWare.Ini");
  EXPECT_TRUE(files::FileExists(dir_ / "sprache.INI"));
  EXPECT_TRUE(files::FileExists((dir_ / "SETTINGS\\hardware.ini").string()));
  EXPECT_FALSE(files::FileExists(dir_ / "SETTINGS"));
  EXPECT_TRUE(files::DirectoryExists(dir_ / "SETTINGS"));
  EXPECT_FALSE(files::DirectoryExists(dir_ / "Sprache.ini"));
  EXPECT_EQ(files::ReadFileBytes(dir_ / "SETTINGS" / "HARDWARE.INI"), "y");

  // What does not exist keeps the spelling given, after the folders that do exist.
  EXPECT_EQ(files::ResolvePath(dir_ / "SETTINGS" / "Neu.INI"), dir_ / "Settings" / "Neu.INI");
  EXPECT_EQ(files::ResolvePath(dir_ / "Neu" / "Datei.txt"), dir_ / "Neu" / "Datei.txt");

  // Names inside the program folder, as the program names its settings files.
  std::string sub = dir_.Path().filename().string();
  EXPECT_EQ(files::ProgramFile(sub + "\\SETTINGS\\HARDWARE.INI"), dir_ / "Settings" / "HardWare.Ini");
}

TEST_F(FilesLookupTest, ForceDirectoriesReusesFoldersSpelledOtherwise) {
  fs::create_directories(dir_ / "Data");
  ASSERT_TRUE(files::ForceDirectories((dir_ / "DATA\\Logs\\2024").string()));
  EXPECT_TRUE(fs::is_directory(dir_ / "Data" / "Logs" / "2024"));
  EXPECT_EQ(Listing(), std::vector<std::string>{"Data"});
}

TEST_F(FilesLookupTest, DeleteFileFindsTheFileIgnoringCase) {
  WriteBytes(dir_ / "Backup.prj", "x");
  EXPECT_TRUE(files::DeleteFile(dir_ / "BACKUP.PRJ"));
  EXPECT_FALSE(files::DeleteFile(dir_ / "BACKUP.PRJ"));
  EXPECT_TRUE(Listing().empty());
}

using AtomicWriteTest = FileTest;

TEST_F(AtomicWriteTest, ReplacesTheExistingFileKeepingItsSpellingAndMode) {
  WriteBytes(dir_ / "Anlage.prj", "old");
  ASSERT_EQ(::chmod((dir_ / "Anlage.prj").c_str(), 0640), 0);
  files::AtomicWriteFile(dir_ / "ANLAGE.PRJ", std::string("new\0bytes", 9));
  EXPECT_EQ(FileBytes(dir_ / "Anlage.prj"), std::string("new\0bytes", 9));
  EXPECT_EQ(Listing(), std::vector<std::string>{"Anlage.prj"});
  EXPECT_EQ(fs::status(dir_ / "Anlage.prj").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A save keeps the bits of the saving user's own file only. Over a file that another user put
// there (a name planted in a shared folder), the new file gets the usual bits, so that this
// user's project is no one else's to rewrite; and never does a save keep the set-user-ID or
// set-group-ID bit.
namespace {
std::string Octal(mode_t mode) {
  char text[16] = "0";
  std::to_chars(text + 1, text + sizeof text - 1, mode, 8);
  return text;
}
}  // namespace

// A link under the name that is replaced itself (one to what is no regular file) keeps
// nothing of what it leads to: root saving over a link to the null device, which everyone
// may write, would make its file everyone's; and that stays untouched.
TEST_F(AtomicWriteTest, AReplacedFileKeepsOnlyItsOwnersBits) {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const mode_t usual = 0666 & ~mask;
  constexpr uid_t kStranger = 65533;
  const uid_t me = ::geteuid();
  const struct {
    const char* what;
    uid_t owner;
    mode_t mode, saved;
    const char* linkTo;  // nullptr: the file itself is under the name; else a link to it
  } rows[] = {
      {"one's own project, for the group", me, 0640, 0640, nullptr},
      {"one's own program", me, 04755, 0755, nullptr},
      {"one's own file, every bit", me, 07777, 01777, nullptr},
      {"a stranger's file everyone may write", kStranger, 0666, usual, nullptr},
      {"a stranger's file with every bit", kStranger, 06777, usual, nullptr},
      {"a stranger's file for nobody but him", kStranger, 0600, usual, nullptr},
      {"a link to the null device", 0, 0666, usual, "/dev/null"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path file = dir_ / "Anlage.prj";
    const fs::path planted = row.linkTo ? fs::path(row.linkTo) : file;
    if (!row.linkTo) {
      WriteBytes(planted, "alt");
      if (row.owner != me && ::chown(planted.c_str(), row.owner, row.owner) != 0) {
        fs::remove(planted);
        continue;  // another user's file can only be planted by root
      }
      ASSERT_EQ(::chmod(planted.c_str(), row.mode), 0);
    }
    if (row.linkTo) fs::create_symlink(planted, file);
    files::AtomicWriteFile(file, "neu");
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(Octal(st.st_mode & 07777), Octal(row.saved));
    EXPECT_EQ(st.st_uid, me);
    EXPECT_EQ(FileBytes(file), "neu");
    if (row.linkTo) {
      struct stat target {};
      ASSERT_EQ(::stat(planted.c_str(), &target), 0);
      EXPECT_EQ(Octal(target.st_mode & 07777), Octal(row.mode)) << "what the link led to";
    }
    fs::remove(file);
  }
}

// A save through a link: a link of the saving user's own (and each link after it) leads the
// save to the file it names, which keeps its bits as its own file would, while the link
// stays; a stranger's file there keeps none of its bits. A link another user planted, or a
// chain with one in it, is replaced itself and gives nothing away: what it leads to stays as
// it was. The rows with a stranger's name need root to plant it.
TEST_F(AtomicWriteTest, ASaveGoesThroughTheUsersOwnLinksOnly) {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const mode_t usual = 0666 & ~mask;
  constexpr uid_t kStranger = 65533;
  const uid_t me = ::geteuid();
  struct TLink {
    const char* Name;
    const char* To;
    uid_t Owner;
  };
  const struct {
    const char* What;
    std::vector<TLink> Links;  // the first under the saved name "Anlage.prj"
    uid_t FileOwner;           // of "Ziel/Projekt.prj", the file the last link names
    mode_t Mode;               // 0: no file there yet
    bool Through;              // the save writes that file, all links stay
    mode_t Saved;              // the bits of the file written
  } rows[] = {
      {"one's own link to one's private project", {{"Anlage.prj", "Ziel/Projekt.prj", me}}, me, 0600, true, 0600},
      {"one's own link to one's project for the group", {{"Anlage.prj", "Ziel/Projekt.prj", me}}, me, 0640, true, 0640},
      {"one's own link by its full name", {{"Anlage.prj", "", me}}, me, 0600, true, 0600},
      {"two links of one's own", {{"Anlage.prj", "Weiter.prj", me}, {"Weiter.prj", "Ziel/Projekt.prj", me}}, me, 0600,
       true, 0600},
      {"one's own link to no file yet", {{"Anlage.prj", "Ziel/Projekt.prj", me}}, me, 0, true, usual},
      {"one's own link to a stranger's file for all", {{"Anlage.prj", "Ziel/Projekt.prj", me}}, kStranger, 0666, true,
       usual},
      {"a stranger's link to one's private project", {{"Anlage.prj", "Ziel/Projekt.prj", kStranger}}, me, 0600, false,
       usual},
      {"one's own link to a stranger's link", {{"Anlage.prj", "Weiter.prj", me}, {"Weiter.prj", "Ziel/Projekt.prj", kStranger}},
       me, 0600, false, usual},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    fs::create_directories(dir_ / "Ziel");
    const fs::path target = dir_ / "Ziel" / "Projekt.prj";
    bool planted = true;
    if (row.Mode != 0) {
      WriteBytes(target, "alt");
      ASSERT_EQ(::chmod(target.c_str(), row.Mode), 0);
      planted = row.FileOwner == me || ::chown(target.c_str(), row.FileOwner, row.FileOwner) == 0;
    }
    for (const TLink& link : row.Links) {
      const fs::path at = dir_ / link.Name;
      fs::create_symlink(*link.To ? fs::path(link.To) : target, at);
      planted = planted && (link.Owner == me || ::lchown(at.c_str(), link.Owner, link.Owner) == 0);
    }
    if (planted) {
      files::AtomicWriteFile(dir_ / "Anlage.prj", "neu");
      for (const TLink& link : row.Links) {
        std::error_code ec;
        EXPECT_EQ(fs::is_symlink(dir_ / link.Name, ec), row.Through || &link != &row.Links.front())
            << link.Name << " is still a link";
      }
      const fs::path written = row.Through ? target : dir_ / "Anlage.prj";
      struct stat st {};
      ASSERT_EQ(::lstat(written.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(FileBytes(written), "neu");
      EXPECT_EQ(Octal(st.st_mode & 07777), Octal(row.Saved));
      EXPECT_EQ(st.st_uid, me);
      if (!row.Through) {
        EXPECT_EQ(FileBytes(target), "alt") << "what the link led to";
        struct stat led {};
        ASSERT_EQ(::stat(target.c_str(), &led), 0);
        EXPECT_EQ(Octal(led.st_mode & 07777), Octal(row.Mode));
      }
    }
    for (const TLink& link : row.Links) fs::remove(dir_ / link.Name);
    fs::remove_all(dir_ / "Ziel");
  }
}

TEST_F(AtomicWriteTest, MissingFolderRaisesAnErrorNamingThePath) {
  try {
    files::AtomicWriteFile(dir_ / "Fehlt" / "x.ini", "abc");
    FAIL() << "no error";
  } catch (const files::EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("Fehlt/x.ini"), std::string::npos) << e.what();
  }
  EXPECT_THROW(files::ReadFileBytes(dir_ / "none.txt"), files::EFileError);
}

namespace {

// Readers of files a project names: only regular files, read in pieces or up to a bound.
TEST_F(FileTest, BoundedReadsTakeRegularFilesOnly) {
  const std::string piece(64 * 1024, 'p');
  files::AtomicWriteFile(dir_ / "drei.txt", piece + piece + "end");
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  fs::create_directories(dir_ / "Ordner");
  const std::uint64_t size = 2 * piece.size() + 3;
  const struct {
    const char* name;
    fs::path file;
    std::uint64_t max;
    const char* error;  // nullptr: the file's bytes
  } cases[] = {
      {"exactly the bound", dir_ / "DREI.TXT", size, nullptr},
      {"one byte over", dir_ / "drei.txt", size - 1, "too large"},
      {"a pipe, without waiting for a writer", dir_ / "pipe", size, "unreadable"},
      {"a folder", dir_ / "Ordner", size, "unreadable"},
      {"missing", dir_ / "fehlt.txt", size, "unreadable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      EXPECT_EQ(files::ReadFileBytes(c.file, c.max).size(), size);
      EXPECT_EQ(c.error, nullptr);
    } catch (const files::EFileTooLarge&) {
      EXPECT_STREQ(c.error, "too large");
    } catch (const files::EFileError& e) {
      EXPECT_STREQ(c.error, "unreadable") << e.what();
    }
  }
  // The pieces stop where the reader has enough.
  std::vector<std::size_t> pieces;
  files::ReadFilePieces(dir_ / "drei.txt", [&](std::string_view p) {
    pieces.push_back(p.size());
    return pieces.size() < 2;
  });
  EXPECT_EQ(pieces, (std::vector<std::size_t>{piece.size(), piece.size()}));
  pieces.clear();
  files::ReadFilePieces(dir_ / "drei.txt", [&](std::string_view p) {
    pieces.push_back(p.size());
    return true;
  });
  EXPECT_EQ(pieces, (std::vector<std::size_t>{piece.size(), piece.size(), 3}));
}

// How often each of `watched` was opened since the last call, as the kernel saw it; opens
// lost to a full queue count under "lost".
std::map<std::string, int> OpensSince(int inotifyFd, const std::map<int, std::string>& watched) {
  std::map<std::string, int> opens;
  for (const auto& [wd, count] : OpensByWatch(inotifyFd)) opens[wd < 0 ? "lost" : watched.at(wd)] += count;
  return opens;
}

struct TNoFile {
  const char* what;
  fs::path path;
  const char* reason;
};

// A pipe, a folder and a terminal nobody else uses (standing for a serial port), each
// watched for being opened.
class NoFileTest : public FileTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkfifo((dir_ / "pipe.prj").c_str(), 0600), 0);
    fs::create_directories(dir_ / "ordner.prj");
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    cases_ = {
        {"a pipe", dir_ / "pipe.prj", "Not a regular file"},
        {"a folder", dir_ / "ordner.prj", "It is a folder"},
        {"a terminal", ::ptsname(master_), "Not a regular file"},
    };
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch_, 0);
    for (const auto& c : cases_) {
      const int wd = ::inotify_add_watch(watch_, c.path.c_str(), IN_OPEN);
      ASSERT_GE(wd, 0) << c.what;
      watched_[wd] = c.what;
    }
  }
  void TearDown() override {
    if (watch_ >= 0) ::close(watch_);
    if (master_ >= 0) ::close(master_);
  }
  std::map<std::string, int> Opens() { return OpensSince(watch_, watched_); }
  std::set<std::string> Opened() {
    std::set<std::string> opened;
    for (const auto& [what, count] : Opens()) opened.insert(what);
    return opened;
  }

  std::vector<TNoFile> cases_;
  int master_ = -1;

 private:
  int watch_ = -1;
  std::map<int, std::string> watched_;
};

struct TOpenWay {
  const char* way;
  bool (*call)(const char* path);
  bool creates;  // makes the file when the name is free
};

bool ClosedAfterOpening(int fd) { return fd >= 0 && ::close(fd) == 0; }

// The byte reader and writer, which open their name at every clock edge.
const TOpenWay kByteFileWays[] = {
    {"ReadByteAt", [](const char* path) { return files::ReadByteAt(path, 0, true).Opened; }, false},
    {"ReadByteAt without reading", [](const char* path) { return files::ReadByteAt(path, 0, false).Opened; }, false},
    {"AppendToFile", [](const char* path) { return files::AppendToFile(path, "A", false); }, false},
    {"AppendToFile creating", [](const char* path) { return files::AppendToFile(path, "A", true); }, true},
    {"EmptyFile", [](const char* path) { return files::EmptyFile(path); }, true},
};

// The way of the program's other readers and writers: projects, streams, copies, libraries.
const TOpenWay kNamedFileWays[] = {
    {"OpenRegularFile reading",
     [](const char* path) {
       std::string reason;
       return ClosedAfterOpening(files::OpenRegularFile(path, O_RDONLY, reason));
     },
     false},
    {"OpenRegularFile writing",
     [](const char* path) {
       std::string reason;
       return ClosedAfterOpening(files::OpenRegularFile(path, O_WRONLY, reason));
     },
     false},
    {"OpenRegularFile creating",
     [](const char* path) {
       std::string reason;
       return ClosedAfterOpening(files::OpenRegularFile(path, O_RDWR | O_CREAT | O_TRUNC, reason));
     },
     true},
};

const std::span<const TOpenWay> kAllWays[] = {kByteFileWays, kNamedFileWays};

// Opening a serial port raises its control lines and resets many a board behind it; so
// what names no regular file is turned away before it is ever opened, with the same reason.
TEST_F(NoFileTest, WhatIsNoFileIsRefusedWithoutBeingOpened) {
  for (const auto& c : cases_) {
    SCOPED_TRACE(c.what);
    for (const int flags : {O_RDONLY, O_WRONLY, O_RDWR | O_CREAT | O_TRUNC}) {
      std::string reason;
      EXPECT_EQ(files::OpenRegularFile(c.path, flags, reason), -1);
      EXPECT_EQ(reason, c.reason);
    }
    EXPECT_FALSE(files::IsRegularFile(c.path));
    EXPECT_THROW(files::ReadFileBytes(c.path), files::EFileError);
    EXPECT_THROW(files::AtomicCopyFile(c.path, dir_ / "kopie"), files::EFileError);
  }
  EXPECT_EQ(Opened(), std::set<std::string>{});

  // The watch does see an open.
  for (const auto& c : cases_) {
    const int fd = ::open(c.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << c.what;
    ::close(fd);
  }
  EXPECT_EQ(Opened(), (std::set<std::string>{"a pipe", "a folder", "a terminal"}));
}

// The byte reader and writer open their file at every clock edge: a serial port named there
// would reset its board each time. Such a name is a file that cannot be opened, and not a
// byte reaches the terminal.
TEST_F(NoFileTest, ByteFilesLeaveWhatIsNoFileUnopened) {
  for (const auto& w : kByteFileWays) {
    for (const auto& c : cases_) EXPECT_FALSE(w.call(c.path.c_str())) << w.way << " on " << c.what;
    EXPECT_EQ(Opened(), std::set<std::string>{}) << w.way;
  }
  char byte;
  EXPECT_EQ(::read(master_, &byte, 1), -1) << "the terminal got a byte";
}

// Another local user who may write into the project's folder swaps a name between a regular
// file, a pipe, a link to a terminal and nothing while the program opens it again and again:
// whatever the moment, neither the pipe nor the terminal is ever opened.
TEST_F(NoFileTest, ANameSwappedWhileItIsOpenedNeverOpensWhatIsNoFile) {
  if (!fs::is_directory("/proc/self/fd")) GTEST_SKIP() << "without /proc a judged file is opened by its name";
  const fs::path name = dir_ / "wechsel.bin";
  const fs::path regular = dir_ / "echt.bin";
  const fs::path next = dir_ / "wechsel.neu";
  const fs::path pipe = cases_[0].path;
  const fs::path terminal = cases_[2].path;
  WriteBytes(regular, "R");
  // With a reader on the pipe, a writer's open of it goes through rather than failing.
  const int pipeReader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(pipeReader, 0);
  Opens();

  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    for (unsigned step = 0; !stop.load(std::memory_order_relaxed); ++step) {
      switch (step % 4) {
        case 0: ::link(regular.c_str(), next.c_str()); break;
        case 1: ::symlink(terminal.c_str(), next.c_str()); break;
        case 2: ::unlink(name.c_str()); continue;  // free: a writer that creates makes it anew
        default: ::link(pipe.c_str(), next.c_str()); break;
      }
      ::rename(next.c_str(), name.c_str());
      swaps.fetch_add(1, std::memory_order_relaxed);
    }
  });
  constexpr int kRounds = 20000;
  // Only what the race swaps in: the folder is never named, and another program listing the
  // temporary folder (a cleanup, an indexer) opens it.
  const std::set<std::string> swappedIn = {cases_[0].what, cases_[2].what, "lost"};
  std::map<std::string, int> opens;
  for (int round = 0; round < kRounds; ++round) {
    for (const auto ways : kAllWays)
      for (const auto& w : ways) w.call(name.c_str());
    for (const auto& [what, count] : Opens())
      if (swappedIn.count(what)) opens[what] += count;
  }
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 0);
  EXPECT_EQ(opens, (std::map<std::string, int>{}))
      << kRounds << " rounds of every way, " << swaps.load() << " swaps of the name";
  char byte;
  EXPECT_NE(::read(master_, &byte, 1), 1) << "the terminal got a byte";
  EXPECT_NE(::read(pipeReader, &byte, 1), 1) << "the pipe got a byte";
  ::close(pipeReader);

  // A regular file is still read and written there, and made where the name is free; but not
  // where a link that leads nowhere points, which could be anywhere.
  const fs::path target = dir_ / "ziel.bin";
  for (const auto ways : kAllWays) {
    for (const auto& w : ways) {
      fs::remove(name);
      fs::create_hard_link(regular, name);
      EXPECT_TRUE(w.call(name.c_str())) << w.way;
      fs::remove(name);
      EXPECT_EQ(w.call(name.c_str()), w.creates) << w.way << " where the name is free";
      EXPECT_EQ(fs::is_regular_file(fs::symlink_status(name)), w.creates) << w.way;
      fs::remove(name);
      fs::create_symlink(target, name);
      EXPECT_FALSE(w.call(name.c_str())) << w.way << " through a link that leads nowhere";
      EXPECT_FALSE(fs::exists(target)) << w.way;
      fs::remove(target);
    }
  }
}

// A regular file is read, appended to, emptied and made as ever.
TEST_F(FileTest, ByteFilesReadAppendAndEmptyARegularFile) {
  const fs::path file = dir_ / "bytes.bin";
  const std::string name = file.string();
  WriteBytes(file, "\x07\x08");
  const files::TByteRead second = files::ReadByteAt(name.c_str(), 1, true);
  EXPECT_TRUE(second.Opened);
  EXPECT_EQ(second.Size, 2);
  EXPECT_EQ(second.Byte, 8);
  EXPECT_EQ(files::ReadByteAt(name.c_str(), 2, true).Byte, -1) << "past the end";
  EXPECT_EQ(files::ReadByteAt(name.c_str(), 0, false).Byte, -1) << "not asked for";

  EXPECT_TRUE(files::AppendToFile(name.c_str(), std::string_view("\0A", 2), false));
  EXPECT_EQ(files::ReadFileBytes(file), std::string("\x07\x08\0A", 4));
  EXPECT_TRUE(files::EmptyFile(name.c_str()));
  EXPECT_EQ(files::ReadFileBytes(file), "");

  const fs::path missing = dir_ / "neu.bin";
  EXPECT_FALSE(files::ReadByteAt(missing.c_str(), 0, true).Opened);
  EXPECT_FALSE(files::AppendToFile(missing.c_str(), "A", false));
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(files::AppendToFile(missing.c_str(), "A", true));
  EXPECT_EQ(files::ReadFileBytes(missing), "A");
  fs::remove(missing);
  EXPECT_TRUE(files::EmptyFile(missing.c_str()));
  EXPECT_EQ(files::ReadFileBytes(missing), "");
  // Made for the user, readable by others as ever, writable by nobody else.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(fs::status(missing).permissions(), fs::perms(0644 & ~mask));
}

}  // namespace
