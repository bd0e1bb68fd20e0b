// The opener of named files against the kernel's own open(2): the same verdict for every
// flag and owner, whether the opener reaches the judged file through /proc or not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "FileTestSupport.h"
#include "platform/ByteFiles.h"
#include "platform/RegularFile.h"
#include "platform/RegularFileRules.h"

namespace {

namespace fs = std::filesystem;

// What an open came to: the errno of a refusal, 0 for an open.
int Outcome(int fd) {
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

int KernelOpen(const fs::path& path, int flags) { return Outcome(::open(path.c_str(), flags | O_CLOEXEC, 0644)); }

int OurOpen(const fs::path& path, int flags) {
  std::string reason;
  return Outcome(files::OpenRegularFile(path, flags, reason));
}

// Without O_CREAT, which a file planted in a sticky folder would refuse.
void Refill(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

std::string Describe(int outcome) { return outcome == 0 ? "opened" : files::ErrnoText(outcome); }

// Runs `body` in a child once `prepare` made its world, and gives what it reported (empty:
// all well); nothing where `prepare` could not make that world here.
std::optional<std::string> InAChild(bool (*prepare)(), const std::function<std::string()>& body) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    std::string report = "\x01";
    if (prepare()) report = body();
    for (std::size_t at = 0; at < report.size();) {
      const ssize_t n = ::write(pipe[1], report.data() + at, report.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    report.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (child < 0 || report == "\x01") return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child died";
  return report;
}

// A mount namespace without /proc, as on a system without it; that takes root.
std::optional<std::string> WithoutProc(const std::function<std::string()>& body) {
  return InAChild(
      [] {
        return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::umount2("/proc", MNT_DETACH) == 0 && !fs::exists("/proc/self/fd");
      },
      body);
}

// A user namespace of its own that maps this user and no other, as a rootless container or a
// sandbox does: every other owner shows as the overflow id.
std::optional<std::string> InAUserNamespace(const std::function<std::string()>& body) {
  return InAChild(
      [] {
        const auto write = [](const char* file, const std::string& text) {
          const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
          const bool done = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
          if (fd >= 0) ::close(fd);
          return done;
        };
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        return ::unshare(CLONE_NEWUSER) == 0 && write("/proc/self/setgroups", "deny") &&
               write("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
               write("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
      },
      body);
}

// Every flag a caller passes means what it means to open(2); each row starts from a file
// "datei" with one byte and a link "verweis" to it, and "frei" free.
std::string FlagsAgainstTheKernel(const fs::path& dir) {
  const struct {
    const char* what;
    const char* name;
    int flags;
  } rows[] = {
      {"reading, not following", "datei", O_RDONLY | O_NOFOLLOW},
      {"reading a link, not following", "verweis", O_RDONLY | O_NOFOLLOW},
      {"creating, not following", "datei", O_WRONLY | O_CREAT | O_NOFOLLOW},
      {"creating at a link, not following", "verweis", O_WRONLY | O_CREAT | O_NOFOLLOW},
      {"creating through a link", "verweis", O_WRONLY | O_CREAT | O_APPEND},
      {"only a new file, where one stands", "datei", O_WRONLY | O_CREAT | O_EXCL},
      {"only a new file, at a link", "verweis", O_WRONLY | O_CREAT | O_EXCL},
      {"only a new file, where the name is free", "frei", O_WRONLY | O_CREAT | O_EXCL},
      {"emptying", "datei", O_WRONLY | O_TRUNC},
      {"emptying for reading", "datei", O_RDONLY | O_TRUNC},
      {"emptying, creating", "verweis", O_RDWR | O_CREAT | O_TRUNC},
  };
  std::ostringstream report;
  for (const auto& row : rows) {
    int outcome[2];
    std::uintmax_t size[2];
    bool made[2];
    for (int who = 0; who < 2; ++who) {
      std::error_code ec;
      fs::remove(dir / "frei", ec);
      fs::remove(dir / "verweis", ec);
      WriteBytes(dir / "datei", "D");
      fs::create_symlink("datei", dir / "verweis");
      outcome[who] = who == 0 ? KernelOpen(dir / row.name, row.flags) : OurOpen(dir / row.name, row.flags);
      size[who] = fs::file_size(dir / "datei");
      made[who] = fs::exists(dir / "frei");
    }
    if (outcome[0] != outcome[1] || size[0] != size[1] || made[0] != made[1])
      report << row.what << ": the kernel " << Describe(outcome[0]) << " (size " << size[0] << "), we "
             << Describe(outcome[1]) << " (size " << size[1] << ")\n";
  }
  return report.str();
}

TEST_F(FileTest, EveryFlagMeansWhatItMeansToOpen) {
  EXPECT_EQ(FlagsAgainstTheKernel(dir_.Path()), "");
  const auto withoutProc = WithoutProc([&] { return FlagsAgainstTheKernel(dir_.Path()); });
  if (!withoutProc) GTEST_SKIP() << "a system without /proc is tried in a mount namespace of its own, which takes root";
  EXPECT_EQ(*withoutProc, "") << "without /proc";
}

// Rounds of a race test: each one changes the name at a moment between the opener's look-up
// and its open, through the opener's pause, so every round is a chance to go wrong.
constexpr int kChances = 50;

// What the pause does to the name in the round under way; a plain function, as the opener
// takes it, so its state is here.
struct TRaceScript {
  fs::path name;
  fs::path files[2];  // the swap's two files, linked to the name in turn
  int round = 0;
  int acted = 0;  // in this round
  bool Acted() const { return acted > 0; }
};
TRaceScript g_race;

// A name put in place of another at once, as another program's rename does. A rename onto
// a name of the same file does nothing and leaves the new name, hence the last unlink.
void PutName(const fs::path& file, const fs::path& name) {
  const fs::path next = name.parent_path() / "wechsel.neu";
  (void)!::link(file.c_str(), next.c_str());
  (void)!::rename(next.c_str(), name.c_str());
  ::unlink(next.c_str());
}

// A logger rotating its file: where the opener found the name free, it is made first; in
// every other round it goes again before the opener looks once more; where the opener opens
// by name, it is gone in between, or another file stands there.
void Rotate(files::testing::TOpenerPause where, const char* path) {
  using files::testing::TOpenerPause;
  if (g_race.acted > 0 && where == TOpenerPause::BeforeMake) return;
  switch (where) {
    case TOpenerPause::BeforeMake: {
      const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
      break;
    }
    case TOpenerPause::BeforeRelookup:
      if (g_race.round % 2 == 0) return;
      ::unlink(path);
      break;
    case TOpenerPause::BeforeOpenByName:
      if (g_race.acted > 0) return;
      if (g_race.round % 2 == 0) {
        ::unlink(path);
      } else {
        WriteBytes(g_race.files[0], "");
        PutName(g_race.files[0], path);
      }
      break;
  }
  ++g_race.acted;
}

// Another program makes and removes the name now and then, as a logger rotating its file:
// a creating append still gets its bytes into the file at the name every time.
std::string AppendsWhileTheNameComesAndGoes(const fs::path& dir) {
  g_race = {};
  g_race.name = dir / "rotiert.log";
  g_race.files[0] = dir / "neu.log";
  std::ostringstream report;
  int chances = 0;
  files::testing::SetOpenerPause(Rotate);
  for (; g_race.round < kChances; ++g_race.round) {
    ::unlink(g_race.name.c_str());
    g_race.acted = 0;
    const bool appended = files::AppendToFile(g_race.name.c_str(), "A", true);
    if (g_race.Acted()) ++chances;
    const std::string there = fs::exists(g_race.name) ? FileBytes(g_race.name) : "(gone)";
    if (!appended || there.empty() || there.back() != 'A')
      report << "round " << g_race.round << ": the append " << (appended ? "went elsewhere" : "failed")
             << ", the name holds \"" << there << "\"\n";
  }
  files::testing::SetOpenerPause(nullptr);
  if (chances < kChances) report << "the name changed in only " << chances << " of " << kChances << " appends";
  return report.str();
}

TEST_F(FileTest, ACreatingAppendOutlastsANameThatComesAndGoes) {
  EXPECT_EQ(AppendsWhileTheNameComesAndGoes(dir_.Path()), "");
  const auto withoutProc = WithoutProc([&] { return AppendsWhileTheNameComesAndGoes(dir_.Path()); });
  if (!withoutProc) GTEST_SKIP() << "a system without /proc is tried in a mount namespace of its own, which takes root";
  EXPECT_EQ(*withoutProc, "") << "without /proc";
}

// Swaps the name to the other file at the open by name, twice in a round: the first attempt
// finds the second file there, the next one the first file again, and only then it holds.
void Swap(files::testing::TOpenerPause where, const char*) {
  if (where != files::testing::TOpenerPause::BeforeOpenByName || g_race.acted == 2) return;
  PutName(g_race.files[(g_race.acted + 1) % 2], g_race.name);
  ++g_race.acted;
}

// Without /proc the judged file is opened by its name once more: a name swapped to another
// file at that moment must not empty that one. Every round swaps it there.
TEST_F(FileTest, WithoutProcOnlyTheFileOpenedIsEmptied) {
  const fs::path dir = dir_.Path();
  const auto report = WithoutProc([&] {
    g_race = {};
    g_race.name = dir / "wechsel.bin";
    g_race.files[0] = dir / "eins.bin";
    g_race.files[1] = dir / "zwei.bin";
    std::ostringstream wrong;
    int chances = 0;
    files::testing::SetOpenerPause(Swap);
    for (; g_race.round < kChances; ++g_race.round) {
      for (const fs::path& file : g_race.files) WriteBytes(file, "F");
      PutName(g_race.files[0], g_race.name);
      g_race.acted = 0;
      std::string reason;
      const int fd = files::OpenRegularFile(g_race.name, O_WRONLY | O_TRUNC, reason);
      struct stat kept {};
      if (fd >= 0) ::fstat(fd, &kept);
      if (g_race.acted == 2) ++chances;
      for (const fs::path& file : g_race.files) {
        struct stat st {};
        ::stat(file.c_str(), &st);
        const bool isKept = fd >= 0 && st.st_ino == kept.st_ino;
        if (st.st_size == 0 && !isKept)
          wrong << "round " << g_race.round << ": " << file.filename() << " emptied by an open that "
                << (fd >= 0 ? "kept the other file" : "failed: " + reason) << "\n";
      }
      if (fd >= 0) ::close(fd);
    }
    files::testing::SetOpenerPause(nullptr);
    if (chances < kChances) wrong << "the name was swapped twice in only " << chances << " of " << kChances << " opens";
    return wrong.str();
  });
  if (!report) GTEST_SKIP() << "a system without /proc is tried in a mount namespace of its own, which takes root";
  EXPECT_EQ(*report, "");
}

// The kernel's rule for a creating open that finds a regular file in a sticky folder, at each
// fs.protected_regular setting, handed in: the opener keeps it where it reaches a file through
// its descriptor, which the kernel's own check never sees.
TEST(StickyFolderRule, AFileIsWrittenOnlyByItsOwnerOrTheFoldersWhereOthersMayWrite) {
  constexpr uid_t kMe = 1000, kFolderOwner = 1001, kStranger = 1002, kShownUnmapped = 65534;
  const struct {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner, fileOwner, opener;
    bool everyIdMapped;  // else the namespace shows kShownUnmapped for an owner it does not map
    bool refusedAt[3];   // by the setting 0, 1, 2
  } rows[] = {
      {"a stranger's file, sticky folder everyone writes into", 01777, kMe, kStranger, kMe, true, {false, true, true}},
      {"a stranger's file, sticky folder its group writes into", 01770, kMe, kStranger, kMe, true, {false, false, true}},
      {"a stranger's file, another's sticky folder", 01777, kFolderOwner, kStranger, kMe, true, {false, true, true}},
      {"the folder owner's file", 01777, kFolderOwner, kFolderOwner, kMe, true, {false, false, false}},
      {"one's own file in another's sticky folder", 01777, kFolderOwner, kMe, kMe, true, {false, false, false}},
      {"a stranger's file, sticky folder only its owner writes into", 01755, kMe, kStranger, kMe, true, {false, false, false}},
      {"a stranger's file, folder without the sticky bit", 0777, kMe, kStranger, kMe, true, {false, false, false}},
      {"nobody's file in nobody's folder, every id mapped", 01777, kShownUnmapped, kShownUnmapped, kMe, true, {false, false, false}},
      {"an unmapped owner's file in an unmapped owner's folder", 01777, kShownUnmapped, kShownUnmapped, kMe, false, {false, true, true}},
      {"the same, the folder its group writes into", 01770, kShownUnmapped, kShownUnmapped, kMe, false, {false, false, true}},
      {"an unmapped owner's file, the opener unmapped too", 01777, kFolderOwner, kShownUnmapped, kShownUnmapped, false, {false, true, true}},
      {"one's own file in an unmapped owner's folder", 01777, kShownUnmapped, kMe, kMe, false, {false, false, false}},
      {"the folder owner's file, both mapped, in a namespace", 01777, kFolderOwner, kFolderOwner, kMe, false, {false, false, false}},
  };
  for (const auto& row : rows) {
    const std::optional<uid_t> unmapped = row.everyIdMapped ? std::nullopt : std::optional<uid_t>(kShownUnmapped);
    for (int setting = 0; setting <= 2; ++setting)
      EXPECT_EQ(files::StickyFolderRefuses({row.folderMode, row.folderOwner, row.fileOwner, row.opener}, setting, unmapped),
                row.refusedAt[setting])
          << row.what << ", setting " << setting;
  }
}

// Which owner is nobody's, from the user namespace's id map as /proc/self/uid_map shows it: an
// owner shown as the overflow id is unmapped only where no line of the map holds that id. A
// container that maps its own nobody among some ids keeps its files, as the kernel does.
TEST(StickyFolderRule, AnOwnerIsUnmappedOnlyWhereNoLineOfTheMapHoldsIt) {
  constexpr uid_t kNobody = 65534, kRoot = 0;
  const struct {
    const char* what;
    const char* map;
    uid_t overflow;
    std::optional<uid_t> unmapped;
    bool ownFileRefused;  // nobody's own file in root's sticky folder everyone writes into
  } rows[] = {
      {"the machine's own map", "         0          0 4294967295\n", kNobody, std::nullopt, false},
      {"every id in two lines", "0 0 65535\n65535 65535 4294901760\n", kNobody, std::nullopt, false},
      {"a container of 65536 ids", "         0     100000      65536\n", kNobody, std::nullopt, false},
      {"root and nobody only", "0 1000 1\n65534 165534 1\n", kNobody, std::nullopt, false},
      {"nobody in the last line's last id", "0 1000 1\n1 100001 65534\n", kNobody, std::nullopt, false},
      {"ids up to one below nobody", "0 100000 65534\n", kNobody, kNobody, true},
      {"root only", "0 1000 1\n", kNobody, kNobody, true},
      {"ids from one above nobody", "65535 200000 1000\n", kNobody, kNobody, true},
      {"another overflow id, held", "0 100000 65536\n", 1000, std::nullopt, false},
      {"another overflow id, not held", "0 100000 1000\n", 1000, 1000, true},
      {"an empty map", "", kNobody, kNobody, true},
      {"no map", "x 1 2\n", kNobody, kNobody, true},
      {"a line cut short", "0 100000 65536\n65536 300000", kNobody, kNobody, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::optional<uid_t> unmapped = files::UnmappedOwnerShown(row.map, row.overflow);
    EXPECT_EQ(unmapped, row.unmapped);
    for (int setting = 1; setting <= 2; ++setting)
      EXPECT_EQ(files::StickyFolderRefuses({01777, kRoot, row.overflow, row.overflow}, setting, unmapped),
                row.ownFileRefused)
          << "setting " << setting;
  }
}

// A number in a file of /proc/sys, read only.
std::optional<int> SystemSetting(const char* file) {
  const std::string text = FileBytes(file);
  int value = 0;
  if (text.empty() || std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc{}) return std::nullopt;
  return value;
}

constexpr uid_t kPlanter = 65533, kFolderOwner = 65532;

// Files that another local user planted where this user's circuit writes, by their real owners.
struct TPlanted {
  const char* what;
  mode_t folderMode;
  uid_t folderOwner, fileOwner;
  bool throughLink;
  bool refusedAt[3];             // by the kernel at the setting 0, 1, 2
  bool refusedUnmappedAt[3];     // by the opener where a namespace maps neither owner
};
constexpr uid_t kRoot = 0;
const TPlanted kPlanted[] = {
    {"a stranger's file, sticky folder of mine everyone writes into", 01777, kRoot, kPlanter, false, {false, true, true}, {false, true, true}},
    {"a stranger's file, sticky folder of mine its group writes into", 01771, kRoot, kPlanter, false, {false, false, true}, {false, false, true}},
    {"a stranger's file, reached through a link of one's own", 01777, kRoot, kPlanter, true, {false, true, true}, {false, true, true}},
    {"a stranger's file in another's sticky folder", 01777, kFolderOwner, kPlanter, false, {false, true, true}, {false, true, true}},
    {"the same, the folder its group writes into", 01771, kFolderOwner, kPlanter, false, {false, false, true}, {false, false, true}},
    // Both owners show as the overflow id in the namespace: nobody's, so refused there.
    {"the folder owner's file", 01777, kFolderOwner, kFolderOwner, false, {false, false, false}, {false, true, true}},
    {"one's own file in another's sticky folder", 01777, kFolderOwner, kRoot, false, {false, false, false}, {false, false, false}},
    {"a stranger's file, sticky folder only its owner writes into", 01755, kRoot, kPlanter, false, {false, false, false}, {false, false, false}},
    {"a stranger's file, folder without the sticky bit", 0777, kRoot, kPlanter, false, {false, false, false}, {false, false, false}},
};

void Plant(const fs::path& dir) {
  for (std::size_t i = 0; i < std::size(kPlanted); ++i) {
    const auto& row = kPlanted[i];
    const fs::path folder = dir / ("geteilt" + std::to_string(i));
    fs::create_directory(folder);
    const fs::path planted = folder / "messung.log";
    WriteBytes(planted, "fremd");
    ASSERT_EQ(::chown(planted.c_str(), row.fileOwner, row.fileOwner), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
    ASSERT_EQ(::chown(folder.c_str(), row.folderOwner, row.folderOwner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), row.folderMode), 0);
    if (row.throughLink) fs::create_symlink(planted, dir / ("verweis" + std::to_string(i)));
  }
}

// Each planted file opened to write with O_CREAT by the kernel, by the opener and by the byte
// writer, and judged by the rule on the owners as this process sees them; what disagrees with
// the kernel at `setting` (or with the opener's stricter word for unmapped owners).
std::string PlantedAgainstTheKernel(const fs::path& dir, int setting, std::optional<uid_t> unmapped) {
  std::ostringstream report;
  for (std::size_t i = 0; i < std::size(kPlanted); ++i) {
    const auto& row = kPlanted[i];
    const fs::path planted = dir / ("geteilt" + std::to_string(i)) / "messung.log";
    const fs::path name = row.throughLink ? dir / ("verweis" + std::to_string(i)) : planted;
    struct stat folder {}, file {};
    ::stat(planted.parent_path().c_str(), &folder);
    ::stat(planted.c_str(), &file);
    const bool unmappedAlike = unmapped && folder.st_uid == *unmapped && file.st_uid == *unmapped;
    const bool refused = unmappedAlike ? row.refusedUnmappedAt[setting] : row.refusedAt[setting];
    Refill(planted, "fremd");
    const int kernel = KernelOpen(name, O_WRONLY | O_CREAT | O_APPEND);
    const int ours = OurOpen(name, O_WRONLY | O_CREAT | O_APPEND);
    const bool rule = files::StickyFolderRefuses({folder.st_mode, folder.st_uid, file.st_uid, ::geteuid()}, setting, unmapped);
    const bool appended = files::AppendToFile(name.c_str(), "X", true);
    const bool emptied = files::EmptyFile(name.c_str());
    const std::string left = FileBytes(planted);
    Refill(planted, "fremd");
    const bool plainAppend = files::AppendToFile(name.c_str(), "X", false) && FileBytes(planted) == "fremdX";
    // The kernel's own word is checked too, so that the comparison cannot pass for nothing.
    if ((kernel != 0) != row.refusedAt[setting] || (ours != 0) != refused || (ours != 0 && ours != EACCES) ||
        (!refused && ours != kernel) || rule != refused || appended == refused || emptied == refused ||
        (refused && left != "fremd") || !plainAppend)
      report << row.what << ": the kernel " << Describe(kernel) << ", we " << Describe(ours) << ", the rule "
             << (rule ? "refuses" : "allows") << ", the byte writer " << (appended ? "appended" : "did not append")
             << " and " << (emptied ? "emptied" : "did not empty") << ", left \"" << left << "\"\n";
  }
  return report.str();
}

// Another local user plants a file where this user's circuit writes, in a shared sticky
// folder: the opener, which reaches the file through its descriptor where the kernel's check
// does not run, refuses it as the kernel does at the machine's own setting, which is only read.
// In a user namespace that maps neither owner, both show as the overflow id, where the kernel
// still compares the real owners.
TEST_F(FileTest, AFilePlantedInASharedStickyFolderIsRefusedAsTheKernelRefusesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user can only be planted by root";
  const std::optional<int> setting = SystemSetting("/proc/sys/fs/protected_regular");
  if (!setting || *setting < 0 || *setting > 2) GTEST_SKIP() << "fs.protected_regular cannot be read";
  const fs::path dir = dir_.Path();
  Plant(dir);
  EXPECT_EQ(PlantedAgainstTheKernel(dir, *setting, std::nullopt), "") << "setting " << *setting;
  const auto inNamespace = InAUserNamespace([&] {
    const std::optional<int> overflow = SystemSetting("/proc/sys/kernel/overflowuid");
    return PlantedAgainstTheKernel(dir, *setting, static_cast<uid_t>(overflow.value_or(65534)));
  });
  if (!inNamespace) GTEST_SKIP() << "no user namespace can be made here";
  EXPECT_EQ(*inNamespace, "") << "in a user namespace, setting " << *setting;
}

}  // namespace
