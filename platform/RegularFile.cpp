#include "platform/RegularFile.h"

#include <fcntl.h>
#include <limits.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/RegularFileRules.h"

namespace fs = std::filesystem;

namespace files {

// The C library's English words whatever the desktop's language: the message table puts
// them into the program's language, which need not be the desktop's.
std::string ErrnoText(int err) {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c ? ::strerror_l(err, c) : std::strerror(err);
}

bool StickyFolderRefuses(const TStickyFolderOpen& open, int protectedRegular, std::optional<uid_t> unmapped) {
  if (!(open.folderMode & S_ISVTX)) return false;
  const auto same = [&](uid_t a, uid_t b) { return a == b && a != unmapped; };
  if (same(open.fileOwner, open.folderOwner) || same(open.fileOwner, open.opener)) return false;
  if (open.folderMode & S_IWOTH) return protectedRegular >= 1;
  return (open.folderMode & S_IWGRP) && protectedRegular >= 2;
}

std::optional<uid_t> UnmappedOwnerShown(std::string_view map, uid_t overflow) {
  const char* p = map.data();
  const char* const end = p + map.size();
  const auto blanks = [&] {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n')) ++p;
  };
  std::uint64_t mapped = 0;
  bool holdsOverflow = false;
  for (blanks(); p < end; blanks()) {
    std::uint64_t field[3];  // inside, outside, count
    for (std::uint64_t& value : field) {
      blanks();
      const auto [next, ec] = std::from_chars(p, end, value);
      if (ec != std::errc{}) return overflow;
      p = next;
    }
    mapped += field[2];
    if (overflow >= field[0] && overflow - field[0] < field[2]) holdsOverflow = true;
  }
  if (holdsOverflow || mapped >= std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return overflow;
}

namespace {

std::atomic<long> g_racesMet{0};

void RaceMet() { g_racesMet.fetch_add(1, std::memory_order_relaxed); }

std::atomic<void (*)(testing::TOpenerPause, const char*)> g_pause{nullptr};
void Pause(testing::TOpenerPause where, const char* path) {
  if (const auto pause = g_pause.load(std::memory_order_relaxed)) pause(where, path);
}

TNoRegularFile NoFileKind(const struct stat& st) {
  return S_ISDIR(st.st_mode) ? TNoRegularFile::Folder : TNoRegularFile::OtherKind;
}

int OpenUninterrupted(const char* path, int flags, mode_t mode) {
  int fd;
  do fd = ::open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenAtUninterrupted(int folder, const char* name, int flags, mode_t mode) {
  int fd;
  do fd = ::openat(folder, name, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Closed on every way out, with errno as the failure left it.
class TOpenerFd {
 public:
  TOpenerFd() = default;
  TOpenerFd(const TOpenerFd&) = delete;
  TOpenerFd& operator=(const TOpenerFd&) = delete;
  ~TOpenerFd() { Reset(); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) {
      const int err = errno;
      ::close(fd_);
      errno = err;
    }
    fd_ = fd;
  }
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The descriptor when it is a regular file that waits as ever on reads and writes (the
// flag only kept the open from waiting), else -1 with `why`. With `judged` it must also be
// that very file.
int KeptIfRegular(int fd, TNoRegularFile& why, const struct stat* judged = nullptr) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (judged && !SameInode(st, *judged))) {
    why = NoFileKind(st);
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// --- The machine's side of the sticky-folder rule, read where a creating open meets one ---

// The bytes of a small file of /proc, or -1; nothing allocated, as in a circuit's cycle.
ssize_t ReadSmallFile(const char* path, char* text, std::size_t size) {
  const int fd = OpenUninterrupted(path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return -1;
  ssize_t n;
  do n = ::read(fd, text, size);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  return n;
}

// fs.protected_regular. Where it cannot be read the strictest is taken, so that a file
// another user planted in a shared folder is never written into.
int ProtectedRegular() {
  char text[16];
  const ssize_t n = ReadSmallFile("/proc/sys/fs/protected_regular", text, sizeof text);
  int value = 2;
  if (n <= 0 || std::from_chars(text, text + n, value).ec != std::errc{}) return 2;
  return value;
}

// The id this process's user namespace shows for an owner it does not map. A map too long for
// the buffer is taken for one that holds nothing; where the overflow id cannot be read, the
// usual one is taken, so that an owner is never taken for another.
std::optional<uid_t> UnmappedOwner() {
  char map[4096];
  const ssize_t n = ReadSmallFile("/proc/self/uid_map", map, sizeof map);
  const std::size_t length = n > 0 && static_cast<std::size_t>(n) < sizeof map ? static_cast<std::size_t>(n) : 0;
  char text[16];
  const ssize_t m = ReadSmallFile("/proc/sys/kernel/overflowuid", text, sizeof text);
  uid_t overflow = 65534;
  if (m > 0) std::from_chars(text, text + m, overflow);
  return UnmappedOwnerShown(std::string_view(map, length), overflow);
}

// --- One attempt: each rule a step; On goes on to the next one ---

enum class TStep { On, Done, Raced };

// Where a creating open finds its name: the folder the last name stands in, after every
// link it leads through (the folder the kernel's rule for sticky folders looks at), and
// what stands there, looked up only.
struct TCreatingLookup {
  TOpenerFd folder;
  TOpenerFd found;  // -1: the last name is free in `folder`
  const char* name = nullptr;
  bool linked = false;
  char text[PATH_MAX];
};

// What an attempt found for the name, looked up only and never opened, and what it is.
struct TLookedUp {
  TCreatingLookup at;  // of a creating open
  TOpenerFd file;
  struct stat judged {};
};

// Opens the folder part of `text` (cut there) from `at`; `name` gets what follows it.
bool OpenFolderOf(char* text, int at, TOpenerFd& folder, const char*& name) {
  char* slash = std::strrchr(text, '/');
  const char* part = ".";
  name = text;
  if (slash) {
    name = slash + 1;
    *slash = '\0';
    part = slash == text ? "/" : text;
  }
  if (*name == '\0') name = ".";
  folder.Reset(OpenAtUninterrupted(at, part, O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
  return folder.Get() >= 0;
}

// Links, for a creating open: followed one by one, so that the folder the name ends in is
// known. false with errno where the name leads nowhere a file could be opened or made;
// EAGAIN where a link was changed meanwhile.
bool FollowCreatingLinks(const char* path, bool follow, TCreatingLookup& at) {
  constexpr int kMostLinks = 40;  // as many as the kernel follows
  const std::size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof at.text) {
    errno = length == 0 ? ENOENT : ENAMETOOLONG;
    return false;
  }
  std::memcpy(at.text, path, length + 1);
  if (!OpenFolderOf(at.text, AT_FDCWD, at.folder, at.name)) return false;
  for (int links = 0;; ++links) {
    at.found.Reset(OpenAtUninterrupted(at.folder.Get(), at.name, O_PATH | O_NOFOLLOW | O_CLOEXEC, 0));
    // A link that leads nowhere stays unfollowed, so no file is made wherever it points.
    if (at.found.Get() < 0) return errno == ENOENT && !at.linked;
    struct stat st {};
    if (::fstat(at.found.Get(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) break;
    if (!follow || links == kMostLinks) {
      errno = ELOOP;
      return false;
    }
    const ssize_t n = ::readlinkat(at.found.Get(), "", at.text, sizeof at.text);
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) >= sizeof at.text) {
      errno = ENAMETOOLONG;
      return false;
    }
    at.text[n] = '\0';
    TOpenerFd next;
    if (!OpenFolderOf(at.text, at.folder.Get(), next, at.name)) return false;
    at.folder.Reset(next.Release());
    at.linked = true;
  }
  if (!at.linked) return true;
  // Following links is the kernel's to allow (links in sticky folders, fs.protected_symlinks):
  // its own lookup must come to the same file.
  TOpenerFd kernels;
  kernels.Reset(OpenUninterrupted(path, O_PATH | O_CLOEXEC, 0));
  struct stat ours {}, theirs {};
  if (kernels.Get() < 0 || ::fstat(kernels.Get(), &theirs) != 0 || ::fstat(at.found.Get(), &ours) != 0) return false;
  if (SameInode(ours, theirs)) return true;
  errno = EAGAIN;
  return false;
}

// Another program that makes and removes a name now and then (a logger rotating its file)
// costs only a few more attempts.
constexpr int kOpenAttempts = 8;

// O_EXCL, for a creating open: a free name is made anew, and O_EXCL never follows a name into
// what was put there meanwhile. Done with `fd` where the file was made; On with `found.file`
// where something stands at the name.
TStep FindOrMake(const char* path, int flags, mode_t mode, TLookedUp& found, TNoRegularFile& why, int& fd) {
  TCreatingLookup& at = found.at;
  if (!FollowCreatingLinks(path, !(flags & O_NOFOLLOW), at)) return errno == EAGAIN ? TStep::Raced : TStep::Done;
  for (int turn = 1; at.found.Get() < 0; ++turn) {
    Pause(testing::TOpenerPause::BeforeMake, path);
    const int made = OpenAtUninterrupted(at.folder.Get(), at.name, flags | O_EXCL, mode);
    if (made >= 0) {
      fd = KeptIfRegular(made, why);
      return TStep::Done;
    }
    if (errno != EEXIST) return TStep::Done;
    RaceMet();
    if (turn == kOpenAttempts) return TStep::Raced;
    // Taken meanwhile: at once, before it may be gone again, what stands there is judged
    // like any other; a link is followed by a lookup of its own.
    Pause(testing::TOpenerPause::BeforeRelookup, path);
    at.found.Reset(OpenAtUninterrupted(at.folder.Get(), at.name, O_PATH | O_NOFOLLOW | O_CLOEXEC, 0));
    if (at.found.Get() < 0 && errno != ENOENT) return TStep::Done;
  }
  found.file.Reset(at.found.Release());
  return TStep::On;
}

// What the name leads to, and whether it is a regular file. A link here was put there after
// a creating lookup had followed the name, else the name was looked up with O_NOFOLLOW,
// which refuses a link so.
TStep JudgeKind(int flags, TLookedUp& found, TNoRegularFile& why) {
  if (::fstat(found.file.Get(), &found.judged) != 0) return TStep::Done;
  if (S_ISLNK(found.judged.st_mode)) {
    if ((flags & O_CREAT) && !(flags & O_NOFOLLOW)) return TStep::Raced;
    errno = ELOOP;
    return TStep::Done;
  }
  if (!S_ISREG(found.judged.st_mode)) {
    why = NoFileKind(found.judged);
    return TStep::Done;
  }
  return TStep::On;
}

// The sticky folder, for a creating open: a file looked up first and then opened through its
// descriptor escapes the kernel's own check (fs.protected_regular), so the same rule is kept
// here on the folder the name ends in.
TStep KeepStickyFolderRule(const TLookedUp& found) {
  struct stat folder {};
  if (::fstat(found.at.folder.Get(), &folder) != 0) return TStep::Done;
  if (!(folder.st_mode & S_ISVTX)) return TStep::On;
  const TStickyFolderOpen open{folder.st_mode, folder.st_uid, found.judged.st_uid, ::geteuid()};
  if (!StickyFolderRefuses(open, ProtectedRegular(), UnmappedOwner())) return TStep::On;
  errno = EACCES;
  return TStep::Done;
}

// The looked-up file itself, opened through the process's own descriptor table. That entry is
// a link of its own, which O_NOFOLLOW would refuse; the name's own link was judged already.
// On where there is no /proc.
TStep OpenThroughProc(int flags, const TLookedUp& found, TNoRegularFile& why, int& fd) {
  constexpr std::string_view kOwnDescriptors = "/proc/self/fd/";
  char through[kOwnDescriptors.size() + std::numeric_limits<int>::digits10 + 2] = {};
  std::memcpy(through, kOwnDescriptors.data(), kOwnDescriptors.size());
  std::to_chars(through + kOwnDescriptors.size(), through + sizeof through - 1, found.file.Get());
  const int opened = OpenUninterrupted(through, flags & ~(O_CREAT | O_NOFOLLOW), 0);
  if (opened < 0) return errno == ENOENT ? TStep::On : TStep::Done;
  fd = KeptIfRegular(opened, why, &found.judged);
  return TStep::Done;
}

// O_TRUNC once the file opened by name is known to be the one kept. A descriptor for reading
// cannot empty its file, so a writer of the same name is opened for it and used only where it
// reaches that file too: open(2) empties what it opens for reading with O_TRUNC. false with
// errno where the file cannot be emptied; `raced` where the name leads elsewhere by now.
bool EmptyKept(const char* path, int byName, int fd, bool& raced) {
  if ((byName & O_ACCMODE) != O_RDONLY) return ::ftruncate(fd, 0) == 0;
  TOpenerFd writer;
  writer.Reset(OpenUninterrupted(path, O_WRONLY | (byName & (O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW)), 0));
  struct stat kept {}, reached {};
  if (writer.Get() < 0 || ::fstat(fd, &kept) != 0 || ::fstat(writer.Get(), &reached) != 0) {
    raced = errno == ENOENT;
    return false;
  }
  if (SameInode(kept, reached)) return ::ftruncate(writer.Get(), 0) == 0;
  raced = true;
  return false;
}

// No /proc: nothing else opens what was judged, and refusing would leave the program without
// its files, so the name is opened as it used to be (a swap at that moment still reaches what
// it names). A creating open, as ever, makes the name where it is gone and takes whatever
// regular file stands there now, the kernel judging a sticky folder itself; but it makes
// nothing through a link. Any other open keeps only the file judged. Either empties the file
// only once it is kept.
TStep OpenByName(const char* path, int flags, mode_t mode, const TLookedUp& found, TNoRegularFile& why, int& fd) {
  const bool creating = flags & O_CREAT;
  const bool makes = creating && !found.at.linked;
  const int byName = (flags & ~(O_CREAT | O_TRUNC)) | (makes ? O_CREAT | O_NOFOLLOW : 0);
  Pause(testing::TOpenerPause::BeforeOpenByName, path);
  const int named = OpenUninterrupted(path, byName, mode);
  if (named < 0) {
    // A link put there meanwhile, or the file a link led to gone meanwhile.
    const bool raced = makes ? errno == ELOOP && !(flags & O_NOFOLLOW) : creating && errno == ENOENT;
    return raced ? TStep::Raced : TStep::Done;
  }
  struct stat now {};
  if (!makes && ::fstat(named, &now) == 0 && S_ISREG(now.st_mode) && !SameInode(now, found.judged)) {
    ::close(named);
    return TStep::Raced;
  }
  fd = KeptIfRegular(named, why, makes ? nullptr : &found.judged);
  bool raced = false;
  if (fd < 0 || !(flags & O_TRUNC) || EmptyKept(path, byName, fd, raced)) return TStep::Done;
  const int err = errno;
  ::close(fd);
  fd = -1;
  errno = err;
  return raced ? TStep::Raced : TStep::Done;
}

// One lookup and open; Raced where another process made, removed or swapped the name in
// between, so that a new attempt may well succeed.
TStep OpenOnce(const char* path, int flags, mode_t mode, TNoRegularFile& why, int& fd) {
  fd = -1;
  why = TNoRegularFile::SystemError;
  const bool creating = flags & O_CREAT;
  TLookedUp found;
  TStep step = TStep::On;
  if (creating) {
    step = FindOrMake(path, flags, mode, found, why, fd);
  } else {
    found.file.Reset(OpenUninterrupted(path, O_PATH | O_CLOEXEC | (flags & O_NOFOLLOW), 0));
    if (found.file.Get() < 0) step = TStep::Done;
  }
  if (step == TStep::On) step = JudgeKind(flags, found, why);
  if (step == TStep::On && creating) step = KeepStickyFolderRule(found);
  if (step == TStep::On) step = OpenThroughProc(flags, found, why, fd);
  if (step == TStep::On) step = OpenByName(path, flags, mode, found, why, fd);
  return step;
}

}  // namespace

int OpenRegularFile(const char* path, int flags, mode_t mode, TNoRegularFile& why) {
  // Opening a device already acts on it: a serial port raises its control lines, which
  // resets many a board on the other end. So the name is only looked up first (no device,
  // pipe or watcher sees an O_PATH open), what it leads to is judged, and only that is
  // opened: a name that someone who may write into the folder swaps meanwhile changes nothing.
  flags |= O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
    // Only a free name is taken, and what is made there can be nothing but a new file.
    const int made = OpenUninterrupted(path, flags, mode);
    if (made >= 0) return KeptIfRegular(made, why);
    why = TNoRegularFile::SystemError;
    return -1;
  }
  for (int attempt = 1;; ++attempt) {
    int fd;
    if (OpenOnce(path, flags, mode, why, fd) != TStep::Raced) return fd;
    RaceMet();
    if (attempt == kOpenAttempts) {
      why = TNoRegularFile::SystemError;
      errno = ENOENT;
      return -1;
    }
  }
}

int OpenRegularFile(const fs::path& path, int flags, std::string& reason) {
  TNoRegularFile why{};
  const int fd = OpenRegularFile(path.c_str(), flags, 0666, why);
  if (fd < 0) {
    switch (why) {
      case TNoRegularFile::Folder: reason = "It is a folder"; break;
      case TNoRegularFile::OtherKind: reason = "Not a regular file"; break;
      case TNoRegularFile::SystemError: reason = ErrnoText(errno); break;
    }
  }
  return fd;
}

bool IsRegularFile(const fs::path& path) {
  std::string reason;
  const int fd = OpenRegularFile(path, O_RDONLY, reason);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

namespace testing {
long OpenerRacesMet() { return g_racesMet.load(std::memory_order_relaxed); }
void SetOpenerPause(void (*pause)(TOpenerPause where, const char* path)) { g_pause.store(pause); }
}  // namespace testing

}  // namespace files
