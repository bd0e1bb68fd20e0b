/*
 * Turns the socket's bytes into calls of OnLine, and checks lock files and private files with
 * plain POSIX calls. Incoming bytes gather in pending_, DataArrived cuts them into lines, and the
 * single-shot timer reports a silent peer through the same callback with an empty line. Close
 * bumps generation_, and Connect closes first, so either one called from inside OnLine ends the
 * loop that is handing out lines. The free functions share no state with the client.
 */
#include "platform/LineClient.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <charconv>

TLineClient::TLineClient() : socket_(std::make_unique<QTcpSocket>()), timer_(std::make_unique<QTimer>()) {
  timer_->setSingleShot(true);
  QObject::connect(socket_.get(), &QTcpSocket::readyRead, [this] { DataArrived(); });
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { TimedOut(); });
}

TLineClient::~TLineClient() {
  // The signals are cut first: abort can raise them, and their handlers use members of this
  // object.
  socket_->disconnect();
  socket_->abort();
}

void TLineClient::Connect(const std::string& host, std::uint16_t port) {
  Close();
  // QHostAddress parses a numeric address and looks up no name, so host has to be one.
  socket_->connectToHost(QHostAddress(QString::fromStdString(host)), port);
}

bool TLineClient::Active() const { return socket_->state() != QAbstractSocket::UnconnectedState; }

bool TLineClient::Connected() const { return socket_->state() == QAbstractSocket::ConnectedState; }

void TLineClient::Close() {
  ++generation_;
  timer_->stop();
  pending_.clear();
  // Lines written just before (answers to the last request) still go out.
  if (Connected()) socket_->flush();
  // Drops what flush could not hand over at once, so closing does not wait for the peer.
  socket_->abort();
}

void TLineClient::WriteLine(std::string_view line) {
  if (!Active()) return;
  std::string bytes(line);
  bytes += "\r\n";
  socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void TLineClient::SetReadTimeout(int ms) {
  if (ms > 0)
    timer_->start(ms);
  else
    timer_->stop();
}

void TLineClient::DataArrived() {
  const QByteArray bytes = socket_->readAll();
  pending_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  const unsigned generation = generation_;
  std::size_t start = 0;
  while (generation == generation_) {
    const std::size_t lf = pending_.find('\n', start);
    std::string line;
    // A line of up to kMaxLine bytes, its CR counted, goes out whole. Of 250000 bytes without an
    // LF, two pieces of 100000 go out and 50000 wait in pending_.
    if (lf != std::string::npos && lf - start <= kMaxLine) {
      line = pending_.substr(start, lf - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      start = lf + 1;
    } else if (pending_.size() - start >= kMaxLine) {
      line = pending_.substr(start, kMaxLine);
      start += kMaxLine;
    } else {
      break;
    }
    // Stopped before the call, so that a timeout OnLine sets for the next line stays armed.
    timer_->stop();
    if (OnLine) OnLine(line);
  }
  // A close inside OnLine has emptied the buffer already.
  if (generation == generation_) pending_.erase(0, start);
}

void TLineClient::TimedOut() {
  if (Active() && OnLine) OnLine(std::string());
}

bool LockHolderRuns(const std::filesystem::path& lockFile, std::uint16_t* port) {
  const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool held = false;
  // Probes running at the same time share this lock; an exclusive lock held elsewhere refuses it.
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    ::flock(fd, LOCK_UN);
  } else if (errno == EWOULDBLOCK) {
    held = true;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    if (port && n > 0) {
      // "<pid> <port> <address>": the port is the second word.
      std::string_view text(buffer, static_cast<std::size_t>(n));
      const auto blank = text.find(' ');
      if (blank != std::string_view::npos) {
        text.remove_prefix(blank + 1);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        const bool ended = end == text.data() + text.size() || *end == ' ' || *end == '\n';
        if (ec == std::errc() && ended && value > 0 && value <= 65535) *port = static_cast<std::uint16_t>(value);
      }
    }
  }
  ::close(fd);
  return held;
}

bool OwnDirectory(const std::filesystem::path& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

std::optional<std::string> PrivateFileLine(const std::filesystem::path& file) {
  constexpr std::size_t kMaxLine = 1000;
  // O_NOFOLLOW makes a link fail here, and O_NONBLOCK keeps a named pipe without a writer from
  // holding up the call.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  // Judged on what was opened, not on the name, which may change meanwhile.
  struct stat st {};
  std::string bytes;
  // A file that fails one of these checks is not read: bytes stays empty, and the last test below
  // returns none.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
    char buffer[kMaxLine + 2];
    // One byte more than a line may hold is enough to tell it is too long.
    while (bytes.size() < sizeof buffer) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer - bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  bytes = bytes.substr(0, bytes.find('\n'));
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  if (bytes.empty() || bytes.size() > kMaxLine) return std::nullopt;
  return bytes;
}
