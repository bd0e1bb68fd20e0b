/*
 * Reads and checks the one-line credential file, creates it when nothing is in its place, and
 * compares a given credential with an expected one. OwnSecretFile builds a new line from LoginName
 * and NewPassword, puts it in place by a rename, and then passes it through ReadSecretFile just
 * like a file that was there before. Failures come back as text in Error with Line left empty.
 */
#include "Secret.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kxweb {

namespace {

constexpr std::size_t kMaxLine = 1000;
constexpr std::size_t kPasswordLength = 24;

std::string NewPassword() {
  static const char kAlphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  constexpr unsigned kSize = sizeof kAlphabet - 1;
  // Bytes at or above the last whole multiple of the alphabet are thrown away, so
  // every character is equally likely.
  constexpr unsigned kLimit = 256 - 256 % kSize;
  // The alphabet has 57 characters, so kLimit is 256 - 28 = 228 and each character stands for four
  // byte values. An empty result means getrandom failed.
  std::string password;
  while (password.size() < kPasswordLength) {
    unsigned char bytes[64];
    const ssize_t n = ::getrandom(bytes, sizeof bytes, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    for (ssize_t i = 0; i < n && password.size() < kPasswordLength; ++i)
      if (bytes[i] < kLimit) password += kAlphabet[bytes[i] % kSize];
  }
  return password;
}

std::string LoginName() {
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name && *entry->pw_name) {
    const std::string name = entry->pw_name;
    // The colon ends the user part of the line, so a name holding one cannot be used.
    if (name.find(':') == std::string::npos && name.size() < 100) return name;
  }
  return "korvix";
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TSecretFile ReadSecretFile(const std::filesystem::path& file, bool followLinks) {
  const std::string name = file.string();
  // O_NONBLOCK keeps open from waiting for a writer when the name is a FIFO; the fstat check then
  // refuses it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    if (errno == ELOOP) return {{}, name + " is a link; a regular file is wanted"};
    return {{}, "cannot read " + name};
  }
  // Judged on what was opened, not on the name, which may change meanwhile.
  struct stat st {};
  std::string error;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    error = name + " is not a regular file";
  else if (st.st_uid != ::getuid())
    error = name + " belongs to another user";
  else if (st.st_mode & (S_IRWXG | S_IRWXO))
    error = name + " is readable or writable by others; chmod 600 it";
  std::string line;
  if (error.empty()) {
    // The two extra bytes leave room for CR LF after a line of 1000 characters. A longer line
    // fails the length check below.
    char buffer[kMaxLine + 2];
    std::size_t got = 0;
    for (;;) {
      const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      if (got == sizeof buffer) break;
    }
    line.assign(buffer, got);
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLine || line.find(':') == std::string::npos || line.find('\0') != std::string::npos)
      error = name + " must hold one line user:password";
  }
  ::close(fd);
  if (!error.empty()) return {{}, error};
  return {line, {}};
}

TSecretFile OwnSecretFile(const std::filesystem::path& file) {
  struct stat st {};
  // lstat also finds a dangling link, which is then refused rather than replaced. Errors other
  // than ENOENT go to the reader too, so a file is made only where the name is known to be free.
  if (::lstat(file.c_str(), &st) == 0 || errno != ENOENT) return ReadSecretFile(file, false);
  const std::string password = NewPassword();
  if (password.size() != kPasswordLength) return {{}, "no random numbers for a password"};
  const std::string line = LoginName() + ":" + password;
  // Written whole under another name first: a program reading the file never
  // finds half a line.
  const std::filesystem::path fresh = file.string() + ".new";
  ::unlink(fresh.c_str());
  // O_EXCL wants the name free, hence the unlink of a leftover before it. The umask may take bits
  // from the mode given here; fchmod sets exactly 0600.
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {{}, "cannot make " + fresh.string()};
  const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, line + "\n");
  if (::close(fd) != 0 || !written || ::rename(fresh.c_str(), file.c_str()) != 0) {
    ::unlink(fresh.c_str());
    return {{}, "cannot make " + file.string()};
  }
  return ReadSecretFile(file, false);
}

bool SameSecret(const std::string& given, const std::string& expected) {
  // The loop runs over expected whatever given holds: positions missing in given count as
  // different, and surplus ones are caught by this size comparison.
  unsigned differ = given.size() != expected.size();
  for (std::size_t i = 0; i < expected.size(); ++i)
    differ |= static_cast<unsigned>(i < given.size() ? given[i] ^ expected[i] : 1);
  return differ == 0;
}

}  // namespace kxweb
