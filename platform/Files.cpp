#include "platform/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <limits>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/RegularFile.h"
#include "platform/StringList.h"

namespace fs = std::filesystem;

namespace files {
namespace {
std::mutex g_dirMutex;
fs::path g_programDirOverride;

std::mutex g_hookMutex;
std::function<void(const fs::path&)> g_saveHook;

bool IsDelimiter(char c) { return c == '\\' || c == '/'; }

// Index just past the folder part: after the last separator, or after a drive "X:".
std::size_t NameStart(std::string_view name) {
  for (std::size_t i = name.size(); i > 0; --i)
    if (IsDelimiter(name[i - 1])) return i;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return 2;
  return 0;
}

bool Exists(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` spelled like `name` ignoring case; the smallest such name when several
// differ only in case, so the choice does not depend on directory order.
std::string FindNoCase(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
  std::string best;
  if (ec) return best;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string entry = it->path().filename().string();
    if (SameText(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  return best;
}

class FdBuf : public std::streambuf {
 public:
  FdBuf(int fd, fs::path path) : fd_(fd), path_(std::move(path)), buf_(64 * 1024) {
    setp(buf_.data(), buf_.data() + buf_.size());
  }
  void Flush() {
    const char* p = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    while (left > 0) {
      ssize_t n = ::write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw EFileError("Cannot write file: " + ErrnoText(errno), path_);
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    setp(buf_.data(), buf_.data() + buf_.size());
  }

 protected:
  int_type overflow(int_type ch) override {
    Flush();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    return traits_type::not_eof(ch);
  }
  int sync() override {
    Flush();
    return 0;
  }

 private:
  int fd_;
  fs::path path_;
  std::vector<char> buf_;
};

// A save writes ".<name>.tmp<pid>-<n>-<r>" beside <name>; the process id in a stale
// one's name tells whether its save may still be going on.
constexpr std::string_view kTempMark = ".tmp";

// The process of a temporary file's name when the name is of our making: ".<name>.tmp<pid>-<n>-<r>".
std::optional<pid_t> TempFileProcess(const std::string& file, std::string_view forName) {
  if (file.size() < 2 || file[0] != '.') return std::nullopt;
  const std::size_t mark = file.rfind(kTempMark);
  if (mark == std::string::npos || mark < 2) return std::nullopt;
  if (!forName.empty() && std::string_view(file).substr(1, mark - 1) != forName) return std::nullopt;
  const std::string_view rest = std::string_view(file).substr(mark + kTempMark.size());
  unsigned long pid = 0, n = 0, r = 0;
  const char* p = rest.data();
  const char* end = rest.data() + rest.size();
  for (unsigned long* part : {&pid, &n, &r}) {
    const auto [next, ec] = std::from_chars(p, end, *part);
    if (ec != std::errc() || next == p) return std::nullopt;
    p = next;
    if (part != &r) {
      if (p == end || *p != '-') return std::nullopt;
      ++p;
    }
  }
  if (p != end || pid == 0 || pid > static_cast<unsigned long>(std::numeric_limits<pid_t>::max())) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// Removes what saves of processes that are gone left in `folder` (of `forName` only, unless
// empty). A process that still runs may be saving: its files stay, as do our own.
void RemoveStaleTemps(const fs::path& folder, std::string_view forName) {
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::optional<pid_t> pid = TempFileProcess(it->path().filename().string(), forName);
    if (!pid || *pid == ::getpid()) continue;
    if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code typeError;
    if (it->is_regular_file(typeError)) ::unlink(it->path().c_str());
  }
}

// Creates a fresh temporary file beside `target` with the usual permissions (umask applies).
int CreateTemp(const fs::path& target, fs::path& temp) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = target;
    temp.replace_filename("." + target.filename().string() + std::string(kTempMark) + std::to_string(::getpid()) + "-" +
                          std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      int err = errno;
      throw EFileError("Cannot create file: " + ErrnoText(err), target);
    }
  }
  throw EFileError("Cannot create a temporary file", target);
}

// The permission bits a save gives the file that replaces `old`, the name it replaces as
// lstat shows it (SaveTarget: for a link of the saving user's own, the file it leads to).
// Only the saving user's own file keeps its bits: one that another user put there (a name
// planted in a shared folder, or the file a link leads to) must not hand its bits to a file
// of this user, which that user could then rewrite. A link that is replaced itself keeps
// nothing of what it leads to (a link to a device everyone may write would hand its bits
// on). The set-user-ID and set-group-ID bits never carry over to a file of other contents.
std::optional<mode_t> KeptMode(const struct stat& old) {
  if (!S_ISREG(old.st_mode) || old.st_uid != ::geteuid()) return std::nullopt;
  return old.st_mode & 07777 & ~(S_ISUID | S_ISGID);
}

// Links followed at most before a save gives up, as the kernel does.
constexpr int kMaxLinks = 40;

// The name a save replaces for `name`. A link the saving user made leads the save on to
// what it names (a link after it too, while each is that user's own), so that the link
// stays and the file keeps its bits, as KeptMode says of the file itself. A link that
// another user planted (a name in a shared folder), a chain with such a link in it, or
// one that leads to what is no regular file (a device, a pipe) is replaced itself, as
// any name is: nothing is kept through it, nor is a device ever written. A link that
// leads to nothing yet makes the file it names, where that file's folder is there.
fs::path SaveTarget(const fs::path& name) {
  fs::path at = name;
  for (int links = 0; links < kMaxLinks; ++links) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    if (st.st_uid != ::geteuid()) return name;
    std::error_code ec;
    fs::path next = fs::read_symlink(at, ec);
    if (ec || next.empty()) return name;
    if (next.is_relative()) next = at.parent_path() / next;
    struct stat led {};
    if (::lstat(next.c_str(), &led) != 0) {
      if (errno != ENOENT || next.filename().empty() || !fs::is_directory(next.parent_path(), ec)) return name;
      return next;
    }
    if (!S_ISLNK(led.st_mode) && !S_ISREG(led.st_mode)) return name;
    at = std::move(next);
  }
  throw EFileError("Cannot replace file: " + ErrnoText(ELOOP), name);
}

// mode < 0: a file that is replaced keeps its permission bits as KeptMode says, a new one
// gets the usual ones.
void SaveVia(const fs::path& name, const std::function<void(std::ostream&)>& writer, int mode = -1) {
  const fs::path given = ResolvePath(name);
  if (given.filename().empty()) throw EFileError("Not a file name", name);
  const fs::path target = SaveTarget(given);
  struct stat old;
  const bool hadOld = ::lstat(target.c_str(), &old) == 0;
  // A link to a folder is refused as the folder is, as it always was.
  if (std::error_code ec; fs::is_directory(target, ec)) throw EFileError("A folder has this name", target);

  fs::path temp;
  int fd = CreateTemp(target, temp);
  try {
    {
      FdBuf buf(fd, target);
      std::ostream os(&buf);
      os.exceptions(std::ios::badbit | std::ios::failbit);
      writer(os);
      buf.Flush();
    }
    if (mode >= 0)
      (void)::fchmod(fd, static_cast<mode_t>(mode) & 07777);
    else if (const std::optional<mode_t> kept = hadOld ? KeptMode(old) : std::nullopt)
      (void)::fchmod(fd, *kept);
    std::function<void(const fs::path&)> hook;
    {
      std::lock_guard lock(g_hookMutex);
      hook = g_saveHook;
    }
    if (hook) hook(temp);
    if (::fsync(fd) != 0) throw EFileError("Cannot write file: " + ErrnoText(errno), target);
    int rc = ::close(fd);
    fd = -1;
    if (rc != 0) throw EFileError("Cannot write file: " + ErrnoText(errno), target);
    if (::rename(temp.c_str(), target.c_str()) != 0)
      throw EFileError("Cannot replace file: " + ErrnoText(errno), target);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  // A save of this file that a crash or a kill interrupted left its temporary file behind.
  RemoveStaleTemps(target.parent_path(), target.filename().string());
  // The rename itself reaches the disk only with its folder.
  int dfd = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
}
}  // namespace

EFileError::EFileError(const std::string& what, const fs::path& path)
    : std::runtime_error(what + " (\"" + path.string() + "\")"), path_(path) {}

fs::path ProgramDir() {
  {
    std::lock_guard lock(g_dirMutex);
    if (!g_programDirOverride.empty()) return g_programDirOverride;
  }
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path();
  return exe.parent_path();
}

void SetProgramDirOverride(const fs::path& dir) {
  std::lock_guard lock(g_dirMutex);
  g_programDirOverride = dir;
}

fs::path NativePath(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  if (s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'))) {
    s.erase(0, 2);
    if (s.empty() || s[0] != '/') s.insert(s.begin(), '/');
  }
  return fs::path(s);
}

fs::path NearestFolder(const fs::path& folder) {
  fs::path nearest = folder;
  std::error_code error;
  while (!fs::is_directory(nearest, error) && nearest.has_relative_path()) nearest = nearest.parent_path();
  return nearest;
}

fs::path ResolvePath(const fs::path& name) {
  fs::path native = NativePath(name.native());
  fs::path result = native.root_path();
  bool exists = true;
  for (const fs::path& part : native.relative_path()) {
    std::string comp = part.string();
    if (!exists || comp.empty() || comp == "." || comp == "..") {
      result /= part;
      continue;
    }
    if (Exists(result / part)) {
      result /= part;
      continue;
    }
    std::string found = FindNoCase(result, comp);
    if (found.empty()) {
      exists = false;
      result /= part;
    } else {
      result /= found;
    }
  }
  // A trailing separator ("Settings\") names the folder itself.
  if (!native.empty() && native.filename().empty() && !result.filename().empty()) result /= "";
  return result;
}

fs::path ProgramFile(std::string_view name) { return ResolvePath(ProgramDir() / NativePath(name)); }

std::string ExtractFileName(std::string_view name) { return std::string(name.substr(NameStart(name))); }

std::string ExtractFilePath(std::string_view name) { return std::string(name.substr(0, NameStart(name))); }

std::string ExtractFileDir(std::string_view name) {
  std::size_t start = NameStart(name);
  // The root ("\") and a drive ("C:") stay as they are.
  if (start > 1 && IsDelimiter(name[start - 1]) && !(start == 3 && name[1] == ':')) --start;
  return std::string(name.substr(0, start));
}

std::string ExtractFileExt(std::string_view name) {
  std::size_t start = NameStart(name);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < start) return {};
  return std::string(name.substr(dot));
}

std::string ExtractFileTitle(std::string_view name) {
  std::string file = ExtractFileName(name);
  std::size_t dot = file.rfind('.');
  if (dot != std::string::npos) file.erase(dot);
  return file;
}

std::string ChangeFileExt(std::string_view name, std::string_view ext) {
  std::size_t start = NameStart(name);
  std::size_t dot = name.rfind('.');
  std::size_t end = (dot == std::string_view::npos || dot < start) ? name.size() : dot;
  std::string result(name.substr(0, end));
  result += ext;
  return result;
}

bool FileExists(const fs::path& name) {
  std::error_code ec;
  return fs::is_regular_file(ResolvePath(name), ec);
}

bool DirectoryExists(const fs::path& name) {
  std::error_code ec;
  return fs::is_directory(ResolvePath(name), ec);
}

bool ForceDirectories(const fs::path& name) {
  fs::path dir = ResolvePath(name);
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
  return fs::is_directory(dir, ec);
}

bool DeleteFile(const fs::path& name) {
  fs::path p = ResolvePath(name);
  std::error_code ec;
  if (fs::is_directory(p, ec)) return false;
  return ::unlink(p.c_str()) == 0;
}

namespace {

// `take` gets the pieces and `size` the file's size as the file system tells it.
void ReadRegularFilePieces(const fs::path& p, const std::function<bool(std::string_view)>& take,
                           const std::function<void(std::uint64_t)>& size = {}) {
  std::string reason;
  const int fd = OpenRegularFile(p, O_RDONLY, reason);
  if (fd < 0) throw EFileError("Cannot open file: " + reason, p);
  struct TClose {
    int fd;
    ~TClose() { ::close(fd); }
  } closing{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw EFileError("Cannot read file: " + ErrnoText(errno), p);
  if (size) size(static_cast<std::uint64_t>(st.st_size));
  std::vector<char> buf(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n == 0) return;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EFileError("Cannot read file: " + ErrnoText(errno), p);
    }
    if (!take(std::string_view(buf.data(), static_cast<std::size_t>(n)))) return;
  }
}

}  // namespace

void ReadFilePieces(const fs::path& name, const std::function<bool(std::string_view)>& take) {
  ReadRegularFilePieces(ResolvePath(name), take);
}

std::string ReadFileBytes(const fs::path& name) {
  std::string bytes;
  ReadRegularFilePieces(
      ResolvePath(name),
      [&](std::string_view piece) {
        bytes.append(piece);
        return true;
      });
  return bytes;
}

std::string ReadFileBytes(const fs::path& name, std::uint64_t maxBytes) {
  std::string bytes;
  const fs::path p = ResolvePath(name);
  const auto tooLarge = [&] { return EFileTooLarge("File larger than " + std::to_string(maxBytes) + " bytes", p); };
  ReadRegularFilePieces(
      p,
      [&](std::string_view piece) {
        // It may have grown since it was measured.
        if (piece.size() > maxBytes - bytes.size()) throw tooLarge();
        bytes.append(piece);
        return true;
      },
      [&](std::uint64_t size) {
        if (size > maxBytes) throw tooLarge();
        bytes.reserve(static_cast<std::size_t>(size));
      });
  return bytes;
}

void AtomicWriteFile(const fs::path& name, std::string_view bytes) {
  SaveVia(name, [bytes](std::ostream& os) { os.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); });
}

void AtomicSave(const fs::path& name, const std::function<void(std::ostream&)>& writer) { SaveVia(name, writer); }

void RemoveStaleSaveFiles(const fs::path& folder) { RemoveStaleTemps(ResolvePath(folder), {}); }

void AtomicCopyFile(const fs::path& source, const fs::path& dest, int mode) {
  const fs::path from = ResolvePath(source);
  std::string reason;
  const int fd = from.filename().empty() ? -1 : OpenRegularFile(from, O_RDONLY, reason);
  if (fd < 0) throw EFileError("Cannot open file", source);
  struct TClose {
    int fd;
    ~TClose() { ::close(fd); }
  } closing{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw EFileError("Cannot open file", source);
  SaveVia(
      dest,
      [&](std::ostream& os) {
        std::vector<char> block(1 << 16);
        for (;;) {
          const ssize_t n = ::read(fd, block.data(), block.size());
          if (n == 0) return;
          if (n < 0) {
            if (errno == EINTR) continue;
            throw EFileError("Cannot read file", source);
          }
          os.write(block.data(), n);
        }
      },
      mode == -1 ? static_cast<int>(st.st_mode & 07777) : mode);
}

namespace testing {
void SetAtomicSaveHook(std::function<void(const fs::path&)> hook) {
  std::lock_guard lock(g_hookMutex);
  g_saveHook = std::move(hook);
}
}  // namespace testing

}  // namespace files
