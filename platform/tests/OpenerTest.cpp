// The opener of named files against the kernel's own open(2): the same verdict for every
// flag and owner, whether the opener reaches the judged file through /proc or not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "FileTestSupport.h"
#include "platform/ByteFiles.h"
#include "platform/RegularFile.h"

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

// Runs `body` in a child whose mount namespace has no /proc, as on a system without it, and
// gives what it reported (empty: all well); nothing where such a namespace cannot be made
// here, which takes root.
std::optional<std::string> WithoutProc(const std::function<std::string()>& body) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    std::string report = "\x01";
    if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::umount2("/proc", MNT_DETACH) == 0 && !fs::exists("/proc/self/fd"))
      report = body();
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
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child without /proc died";
  return report;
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

// Another program makes and removes the name now and then, as a logger rotating its file:
// a creating append still gets its bytes into a file every time.
std::string AppendsWhileTheNameComesAndGoes(const fs::path& dir) {
  const fs::path name = dir / "rotiert.log";
  std::atomic<bool> stop{false};
  std::thread rotator([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
      ::unlink(name.c_str());
    }
  });
  constexpr int kAppends = 10000;
  int failed = 0;
  for (int i = 0; i < kAppends; ++i)
    if (!files::AppendToFile(name.c_str(), "A", true)) ++failed;
  stop = true;
  rotator.join();
  return failed == 0 ? "" : std::to_string(failed) + " of " + std::to_string(kAppends) + " appends failed";
}

TEST_F(FileTest, ACreatingAppendOutlastsANameThatComesAndGoes) {
  EXPECT_EQ(AppendsWhileTheNameComesAndGoes(dir_.Path()), "");
  const auto withoutProc = WithoutProc([&] { return AppendsWhileTheNameComesAndGoes(dir_.Path()); });
  if (!withoutProc) GTEST_SKIP() << "a system without /proc is tried in a mount namespace of its own, which takes root";
  EXPECT_EQ(*withoutProc, "") << "without /proc";
}

// Without /proc the judged file is opened by its name once more: a name swapped to another
// file at that moment must not empty that one.
TEST_F(FileTest, WithoutProcOnlyTheFileOpenedIsEmptied) {
  const fs::path dir = dir_.Path();
  const auto report = WithoutProc([&] {
    const fs::path name = dir / "wechsel.bin";
    const fs::path files[] = {dir / "eins.bin", dir / "zwei.bin"};
    int held[2];
    for (int i = 0; i < 2; ++i) {
      WriteBytes(files[i], "F");
      held[i] = ::open(files[i].c_str(), O_WRONLY | O_CLOEXEC);
    }
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      const fs::path next = dir / "wechsel.neu";
      for (unsigned step = 0; !stop.load(std::memory_order_relaxed); ++step) {
        ::link(files[step % 2].c_str(), next.c_str());
        ::rename(next.c_str(), name.c_str());
      }
    });
    std::ostringstream wrong;
    for (int round = 0; round < 5000 && wrong.tellp() == 0; ++round) {
      for (const int fd : held) (void)!::pwrite(fd, "F", 1, 0);
      std::string reason;
      const int fd = files::OpenRegularFile(name, O_WRONLY | O_TRUNC, reason);
      struct stat opened {};
      if (fd >= 0) ::fstat(fd, &opened);
      for (int i = 0; i < 2; ++i) {
        struct stat st {};
        ::fstat(held[i], &st);
        const bool isOpened = fd >= 0 && st.st_ino == opened.st_ino;
        if (st.st_size == 0 && !isOpened)
          wrong << "round " << round << ": " << files[i].filename() << " emptied by an open that "
                << (fd >= 0 ? "opened the other file" : "failed: " + reason);
      }
      if (fd >= 0) ::close(fd);
    }
    stop = true;
    swapper.join();
    for (const int fd : held) ::close(fd);
    return wrong.str();
  });
  if (!report) GTEST_SKIP() << "a system without /proc is tried in a mount namespace of its own, which takes root";
  EXPECT_EQ(*report, "");
}

// fs.protected_regular for the few calls of a test, put back afterwards.
class TProtectedRegular {
 public:
  TProtectedRegular() : old_(Read()) {}
  ~TProtectedRegular() {
    if (old_) Write(*old_);
  }
  static std::optional<int> Read() {
    const std::string text = FileBytes(kSetting);
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    return text[0] - '0';
  }
  // Whether the setting could be changed.
  static bool Write(int value) {
    const int fd = ::open(kSetting, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const char text[] = {static_cast<char>('0' + value), '\n'};
    const bool written = ::write(fd, text, sizeof text) == static_cast<ssize_t>(sizeof text);
    ::close(fd);
    return written && Read() == value;
  }

 private:
  static constexpr const char* kSetting = "/proc/sys/fs/protected_regular";
  std::optional<int> old_;
};

// Another local user plants a file where this user's circuit writes, in a shared sticky
// folder: the kernel refuses the creating open there (fs.protected_regular), and so must the
// opener, which reaches the file through its descriptor where that check does not run.
TEST_F(FileTest, AFilePlantedInASharedStickyFolderIsRefusedAsTheKernelRefusesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user can only be planted by root";
  constexpr uid_t kStranger = 65534, kFolderOwner = 65533, kMe = 0;
  const fs::path dir = dir_.Path();
  const struct {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner, fileOwner;
    bool throughLink;
    bool refusedAt[3];  // by the setting 0, 1, 2
  } rows[] = {
      {"a stranger's file, sticky folder everyone writes into", 01777, kMe, kStranger, false, {false, true, true}},
      {"a stranger's file, sticky folder its group writes into", 01770, kMe, kStranger, false, {false, false, true}},
      {"a stranger's file, reached through a link of one's own", 01777, kMe, kStranger, true, {false, true, true}},
      {"the folder owner's file", 01777, kFolderOwner, kFolderOwner, false, {false, false, false}},
      {"one's own file in another's sticky folder", 01777, kFolderOwner, kMe, false, {false, false, false}},
      {"a stranger's file, sticky folder only its owner writes into", 01755, kMe, kStranger, false, {false, false, false}},
      {"a stranger's file, folder without the sticky bit", 0777, kMe, kStranger, false, {false, false, false}},
  };
  const TProtectedRegular restore;
  for (int setting = 0; setting <= 2; ++setting) {
    if (!TProtectedRegular::Write(setting)) {
      if (TProtectedRegular::Read() != setting) continue;
    }
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      const auto& row = rows[i];
      SCOPED_TRACE(std::string(row.what) + ", setting " + std::to_string(setting));
      const fs::path folder = dir / ("geteilt" + std::to_string(i));
      fs::create_directory(folder);
      const fs::path planted = folder / "messung.log";
      WriteBytes(planted, "fremd");
      ASSERT_EQ(::chown(planted.c_str(), row.fileOwner, row.fileOwner), 0);
      ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
      ASSERT_EQ(::chown(folder.c_str(), row.folderOwner, row.folderOwner), 0);
      ASSERT_EQ(::chmod(folder.c_str(), row.folderMode), 0);
      fs::path name = planted;
      if (row.throughLink) {
        name = dir / ("verweis" + std::to_string(i));
        fs::create_symlink(planted, name);
      }
      const int kernel = KernelOpen(name, O_WRONLY | O_CREAT | O_APPEND);
      EXPECT_EQ(OurOpen(name, O_WRONLY | O_CREAT | O_APPEND), kernel) << "the kernel " << Describe(kernel);
      EXPECT_EQ(files::AppendToFile(name.c_str(), "X", true), kernel == 0);
      EXPECT_EQ(files::EmptyFile(name.c_str()), kernel == 0);
      if (kernel != 0) {
        EXPECT_EQ(FileBytes(planted), "fremd") << "written into although refused";
      }
      // What the rule is, so that the comparison with the kernel cannot pass for nothing.
      EXPECT_EQ(kernel != 0, row.refusedAt[setting]) << "the kernel " << Describe(kernel);
      // Opening without creating is no matter of the rule.
      Refill(planted, "fremd");
      EXPECT_TRUE(files::AppendToFile(name.c_str(), "X", false));
      EXPECT_EQ(FileBytes(planted), "fremdX");
      fs::remove(name);
      fs::remove_all(folder);
    }
  }
}

}  // namespace
