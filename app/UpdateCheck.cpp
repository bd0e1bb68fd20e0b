#include "app/UpdateCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <Poco/Net/DialogSocket.h>
#include <Poco/Net/FTPClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>

#include "platform/ByteFiles.h"
#include "platform/Numeric.h"
#include "platform/RegularFile.h"
#include "platform/StringList.h"
#include "platform/SystemReasons.h"

namespace {

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") + 1 - a);
}

std::optional<int> TwoDigits(const std::string& s, std::size_t at) {
  if (at + 2 > s.size() || !std::isdigit(static_cast<unsigned char>(s[at])) ||
      !std::isdigit(static_cast<unsigned char>(s[at + 1])))
    return std::nullopt;
  return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// POCO's own exceptions name only their kind in what(); the caller shows the reason, a
// system error in the words the message table knows.
template <class F>
auto Reported(F&& step) {
  try {
    return step();
  } catch (const Poco::Exception& e) {
    throw std::runtime_error(PocoReason(e));
  }
}

// Why the file stream failed, in the words the message table knows; the stream keeps the
// system's errno, which says nothing only where the stream itself gave up.
std::string SystemReason() { return files::ErrnoText(errno != 0 ? errno : EIO); }

// The downloaded file, written whole piece by piece and closed on every way out.
class TDownloadFile {
 public:
  explicit TDownloadFile(int fd) : fd_(fd) {}
  TDownloadFile(const TDownloadFile&) = delete;
  TDownloadFile& operator=(const TDownloadFile&) = delete;
  ~TDownloadFile() { Close(); }
  bool Open() const { return fd_ >= 0; }
  bool Write(const char* data, std::size_t size) { return files::WriteAll(fd_, data, size); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The size field starts at column 25 (counted from 1).
constexpr std::size_t kSizeColumn = 24;

// A session whose data connections go to the server it logged in to, never to an
// address the server names: a server behind an address translation names one that
// leads nowhere or to another machine, and a hostile one could send the program
// anywhere. Only the port of a passive reply is taken.
class TPinnedFtpSession final : public Poco::Net::FTPClientSession {
 public:
  using FTPClientSession::FTPClientSession;

 protected:
  Poco::Net::StreamSocket establishDataConnection(const std::string& command, const std::string& arg) override {
    const Poco::Net::SocketAddress named = sendPassiveCommand();
    const Poco::Net::SocketAddress server(_pControlSocket->peerAddress().host(), named.port());
    Poco::Net::StreamSocket data;
    data.connect(server, getTimeout());
    data.setReceiveTimeout(getTimeout());
    data.setSendTimeout(getTimeout());
    std::string response;
    const int status = sendCommand(command, arg, response);
    if (!isPositivePreliminary(status)) throw Poco::Net::FTPException(command + " command failed", response, status);
    return data;
  }
};

class TFtpTransport final : public IUpdateTransport {
 public:
  explicit TFtpTransport(TUpdateServer server) : server_(std::move(server)) {}
  ~TFtpTransport() override { Disconnect(); }

  bool Connected() const override { return session_ && session_->isOpen(); }

  void Connect() override {
    Disconnect();
    Reported([this] { Open(); });
  }

  std::vector<std::string> List() override {
    return Reported([this] { return ReadListing(); });
  }

  bool Download(const std::string& name, const std::filesystem::path& target,
                const std::function<bool(std::int64_t)>& progress) override {
    return Reported([&] { return Fetch(name, target, progress); });
  }

  void Disconnect() override {
    if (!session_) return;
    try {
      if (session_->isOpen()) session_->close();
    } catch (const std::exception&) {
      // A session that cannot even say goodbye is dropped all the same.
    }
    session_.reset();
  }

 private:
  void Open() {
    // The time-out holds from the connection on, the server's greeting included, which
    // is therefore read here rather than by the session.
    const Poco::Timespan timeout(static_cast<Poco::Timespan::TimeDiff>(server_.TimeoutMs) * 1000);
    Poco::Net::StreamSocket socket;
    socket.connect(Poco::Net::SocketAddress(server_.Host, server_.Port), timeout);
    {
      Poco::Net::DialogSocket greeting(socket);
      greeting.setReceiveTimeout(timeout);
      std::string text;
      if (greeting.receiveStatusMessage(text) / 100 != 2) throw std::runtime_error(text);
    }
    auto session = std::make_unique<TPinnedFtpSession>(socket, false);
    session->setTimeout(timeout);
    session->login(server_.User, server_.Password);
    session->setWorkingDirectory(server_.Folder);
    session_ = std::move(session);
  }

  std::vector<std::string> ReadListing() {
    std::vector<std::string> lines;
    std::istream& in = session_->beginList("*.*", true);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    session_->endList();
    return lines;
  }

  bool Fetch(const std::string& name, const std::filesystem::path& target,
             const std::function<bool(std::int64_t)>& progress) {
    // The program folder may be shared: a name planted there as a link or a pipe is
    // never written through, only a regular file of that name or a new one.
    std::string reason;
    TDownloadFile out(files::OpenRegularFile(target, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, reason));
    if (!out.Open()) throw std::runtime_error("Cannot create file \"" + target.string() + "\". " + reason);
    std::istream& in = session_->beginDownload(name);
    std::vector<char> piece(32 * 1024);
    std::int64_t bytes = 0;
    while (in) {
      in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
      const std::streamsize got = in.gcount();
      if (got <= 0) break;
      if (!out.Write(piece.data(), static_cast<std::size_t>(got)))
        throw std::runtime_error("Cannot write file: " + SystemReason() + " (\"" + target.string() + "\")");
      bytes += got;
      if (!progress(bytes)) {
        out.Close();
        Abort();
        return false;
      }
    }
    out.Close();
    session_->endDownload();
    return true;
  }

  // Closing the data connection ends the transfer on both sides; the server's answer
  // (transfer broken off, or complete when it had sent everything already) is read,
  // so the session stays usable. A session that fails even here is given up.
  void Abort() {
    try {
      session_->endDownload();
    } catch (const Poco::Net::FTPException&) {
      // The expected answer to a transfer broken off.
    } catch (const std::exception&) {
      session_.reset();
    }
  }

  TUpdateServer server_;
  std::unique_ptr<Poco::Net::FTPClientSession> session_;
};

}  // namespace

TUpdateServer BuiltInUpdateServer() { return {}; }

std::optional<TUpdateListing> ParseUpdateListingLine(const std::string& line, const std::string& fileName) {
  if (fileName.empty()) return std::nullopt;
  const std::size_t at = LowerCase(line).find(LowerCase(fileName));
  if (at == std::string::npos || at < kSizeColumn) return std::nullopt;
  const auto month = TwoDigits(line, 0), day = TwoDigits(line, 3), year = TwoDigits(line, 6);
  if (!month || !day || !year || line[2] != '-' || line[5] != '-') return std::nullopt;
  TUpdateListing r;
  r.Year = 2000 + *year;
  r.Month = *month;
  r.Day = *day;
  if (r.Month < 1 || r.Month > 12 || r.Day < 1 || r.Day > DaysInMonth(r.Year, r.Month)) return std::nullopt;
  const std::string size = Trim(line.substr(kSizeColumn, at - kSizeColumn));
  if (size.empty()) return std::nullopt;
  const auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), r.Size);
  if (ec != std::errc() || end != size.data() + size.size() || r.Size < 0) return std::nullopt;
  return r;
}

std::optional<TUpdateListing> FindUpdateInListing(const std::vector<std::string>& lines, const std::string& fileName) {
  const std::string name = LowerCase(fileName);
  for (const std::string& line : lines)
    if (!name.empty() && LowerCase(line).find(name) != std::string::npos) return ParseUpdateListingLine(line, fileName);
  return std::nullopt;
}

std::string UpdateSizeText(std::int64_t bytes) {
  return std::to_string(DelphiRound(static_cast<Extended>(bytes) / 1024)) + " kB";
}

std::unique_ptr<IUpdateTransport> MakeFtpTransport(const TUpdateServer& server) {
  return std::make_unique<TFtpTransport>(server);
}
