#include "platform/Mail.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QSysInfo>
#include <QUrl>

#include <netdb.h>
#include <sys/socket.h>

#include <Poco/Base64Encoder.h>
#include <Poco/Exception.h>
#include <Poco/Net/FilePartSource.h>
#include <Poco/Net/MailMessage.h>
#include <Poco/Net/MailRecipient.h>
#include <Poco/Net/MailStream.h>
#include <Poco/Net/StringPartSource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "platform/ReadReasons.h"

namespace mail {

namespace {

using Poco::Net::MailMessage;

std::string& ExtraTrustedPem() {
  static std::string pem;
  return pem;
}

testing::TResolver& Resolver() {
  static testing::TResolver resolver;
  return resolver;
}

bool IsAscii(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// A text that goes into a header line as it stands: a line break in it would end the
// header there and start one, or the body, of the sender's choosing.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (const auto u = static_cast<unsigned char>(c); u < 0x20 || u == 0x7F) c = ' ';
  return text;
}

std::string Base64(const std::string& text) {
  std::ostringstream out;
  Poco::Base64Encoder encoder(out);
  encoder.rdbuf()->setLineLength(0);
  encoder << text;
  encoder.close();
  return out.str();
}

// A line of the message holds at most 998 octets before its CR LF, a header line its
// name included.
constexpr std::size_t kMaxLine = 998;

// A caption or subject longer than this goes in encoded words, each on a folded line of
// its own, so that the line it starts leaves room for the header's name.
constexpr std::size_t kLongHeaderText = 900;

// The longest address that fits on each header line it goes on: a sender's without a
// name follows "From: ", the most any of them puts beside an address. A server has to
// take only 254.
constexpr std::size_t kLongestAddress = kMaxLine - 6;

// `text` as RFC 2047 encoded words of at most 75 characters (45 bytes in base64), never
// splitting a character, each on a folded line of its own.
std::string EncodedWords(const std::string& text) {
  constexpr std::size_t kWordBytes = 45;
  std::string encoded;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.size(), at + kWordBytes);
    while (end < text.size() && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    if (!encoded.empty()) encoded += "\r\n ";
    encoded += "=?UTF-8?B?" + Base64(text.substr(at, end - at)) + "?=";
    at = end;
  }
  return encoded;
}

// The display name of "From" as mail readers parse it: a quoted string ("@mail", a comma
// or a colon would otherwise read as addresses of their own), or, for text beyond printable
// ASCII or too long for one line, encoded words. Control characters become blanks, so a
// caption never starts a header line of its own. A name with "<" or ">" is encoded too:
// some readers take the address from the first "<" of the header.
std::string DisplayName(const std::string& caption) {
  const std::string name = OneLine(caption);
  const bool plain = std::none_of(name.begin(), name.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '<' || c == '>'; });
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return plain && quoted.size() <= kLongHeaderText ? quoted : EncodedWords(name);
}

// "From" with the caption as its display name: the address follows the name's last line
// where that line has room for it, and goes on a folded line of its own where not.
std::string Sender(const std::string& caption, const std::string& address) {
  if (caption.empty()) return address;
  const std::string name = DisplayName(caption);
  const std::size_t lastLineStart = name.rfind("\r\n");
  const std::size_t lastLine = lastLineStart == std::string::npos ? std::string_view("From: ").size() + name.size()
                                                                  : name.size() - lastLineStart - 2;
  const std::string angle = "<" + address + ">";
  return name + (lastLine + 1 + angle.size() <= kMaxLine ? " " : "\r\n ") + angle;
}

// The subject as the library encodes it where it needs to, which leaves ASCII as it
// stands, however long.
std::string SubjectText(const std::string& subject) {
  const std::string line = OneLine(subject);
  return line.size() > kLongHeaderText ? EncodedWords(line) : MailMessage::encodeWord(line, "UTF-8");
}

// Every line end as CR LF. The transmission doubles a leading dot only on lines that end
// so, and a server that takes a lone LF or CR for a line end would read a line "." after
// it as the message's end, and the lines after that as commands of the session.
std::string CrLfLines(const std::string& text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      lines += c;
      continue;
    }
    lines += "\r\n";
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return lines;
}

// Whether `lines` (line ends as CR LF) can go as 7bit: ASCII without control bytes
// other than tab and the line ends, in lines of at most 998 octets. A strict server
// refuses anything else declared so; quoted-printable keeps every byte and breaks long
// lines where a reader joins them again.
bool SevenBit(const std::string& lines) {
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto u = static_cast<unsigned char>(lines[i]);
    if (u == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n') {
      if (i - lineStart > kMaxLine) return false;
      lineStart = ++i + 1;
      continue;
    }
    if (u >= 0x7F || (u < 0x20 && u != '\t')) return false;
  }
  return lines.size() - lineStart <= kMaxLine;
}

// An attachment's name as it goes into quoted parameters of its part's headers ("name",
// "filename"), which the library writes as they stand: a '"' would end the parameter
// there and start one of the sender's choosing. A name beyond ASCII goes in encoded
// words, inside which readers take a quoted pair as it stands: there the two are
// encoded too.
std::string AttachmentName(const std::filesystem::path& file) {
  const std::string name = OneLine(file.filename().string());
  std::string quoted;
  if (IsAscii(name)) {
    for (const char c : name) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return quoted;
  }
  for (const char c : MailMessage::encodeWord(name, "UTF-8")) {
    if (c == '"') quoted += "=22";
    else if (c == '\\') quoted += "=5C";
    else quoted += c;
  }
  return quoted;
}

void Compose(MailMessage& m, const TMailMessage& message) {
  m.setSender(Sender(message.SenderName, message.SenderAddress));
  for (const std::string& to : message.Recipients)
    m.addRecipient(Poco::Net::MailRecipient(Poco::Net::MailRecipient::PRIMARY_RECIPIENT, to));
  m.setSubject(SubjectText(message.Subject));
  const std::string body = CrLfLines(message.Body);
  const auto encoding = SevenBit(body) ? MailMessage::ENCODING_7BIT : MailMessage::ENCODING_QUOTED_PRINTABLE;
  const std::string textType = "text/plain; charset=UTF-8";
  if (message.Attachments.empty()) {
    m.setContentType(textType);
    m.setContent(body, encoding);
    return;
  }
  m.addContent(new Poco::Net::StringPartSource(body, textType), encoding);
  for (const std::filesystem::path& file : message.Attachments) {
    const std::string fileName = AttachmentName(file);
    m.addAttachment(fileName, new Poco::Net::FilePartSource(file.string(), fileName, "application/octet-stream"));
  }
}

// A failure of the dialogue and the result it gives.
struct TSmtpError : std::runtime_error {
  TSmtpError(const std::string& what, TMailResult result = TMailResult::Failed)
      : std::runtime_error(what), Result(result) {}
  TMailResult Result;
};

// "10 s", or "300 ms" for a limit that is no whole number of seconds.
std::string Duration(int ms) { return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms"; }

using TClock = std::chrono::steady_clock;

// The system's resolver, as the socket would ask it for a name of its own.
std::vector<std::string> SystemLookup(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (result == EAI_BADFLAGS) {
    hints.ai_flags = 0;
    result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  }
  std::vector<std::string> addresses;
  if (result != 0) return addresses;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    std::string text = QHostAddress(a->ai_addr).toString().toStdString();
    if (!text.empty() && std::find(addresses.begin(), addresses.end(), text) == addresses.end())
      addresses.push_back(std::move(text));
  }
  ::freeaddrinfo(found);
  return addresses;
}

// An address goes into a command line of its own: a line break in it would start a
// command the user never wrote. One too long for a header line makes a message that a
// strict server refuses.
void CheckAddress(const std::string& address) {
  if (address.size() > kLongestAddress) throw TSmtpError("invalid address: " + address);
  for (const char c : address) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '<' || c == '>') throw TSmtpError("invalid address: " + address);
  }
}

// One SMTP dialogue over a socket that turns to TLS when asked. Blocking calls with
// limits, so it needs no event loop and never waits longer than they allow.
class TSmtpDialogue {
 public:
  TSmtpDialogue(const TSmtpServer& server, TSmtpLimits limits)
      : server_(server), limits_(limits), exchangeEnd_(TClock::now() + std::chrono::milliseconds(limits.ExchangeMs)) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!ExtraTrustedPem().empty())
      config.addCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(ExtraTrustedPem())));
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket_.setSslConfiguration(config);
    // What the socket reads ahead of the dialogue stays within one reply's bound.
    socket_.setReadBufferSize(std::max(limits_.ReplyBytes, 1));
  }
  ~TSmtpDialogue() { socket_.abort(); }

  void Open() {
    if (server_.ImplicitTls) RequireTls();
    Connect(Lookup());
    // The certificate is the name's, not the address's the lookup gave.
    socket_.setPeerVerifyName(QString::fromStdString(server_.Host));
    if (server_.ImplicitTls) {
      socket_.startClientEncryption();
      AwaitEncrypted();
    }
    Expect(Reply(), 220, "greeting");
    Hello();
    if (!socket_.isEncrypted() && offersStartTls_) {
      RequireTls();
      Expect(Command("STARTTLS"), 220, "STARTTLS");
      // Whatever came in clear after that reply was not said by the server we verify.
      buffer_.clear();
      socket_.startClientEncryption();
      AwaitEncrypted();
      // What the server said before TLS counts no more.
      Hello();
    }
  }

  void AuthLogin() {
    Expect(Command("AUTH LOGIN"), 334, "AUTH LOGIN");
    Expect(Command(Base64(server_.User)), 334, "user name");
    Expect(Command(Base64(server_.Password)), 235, "login");
  }

  void Send(const std::string& sender, const std::vector<std::string>& recipients, const std::string& data) {
    Expect(Command("MAIL FROM:<" + sender + ">"), 250, "sender");
    for (const std::string& to : recipients) {
      const int code = Command("RCPT TO:<" + to + ">");
      if (code != 250 && code != 251) Expect(code, 250, "recipient " + to);
    }
    Expect(Command("DATA"), 354, "DATA");
    Write(data);
    Expect(Reply(), 250, "message");
  }

  void Quit() {
    // The message is accepted already: whatever the server says to QUIT changes nothing.
    try {
      Command("QUIT");
    } catch (const TSmtpError&) {
    }
  }

 private:
  // The name's addresses, within the exchange's deadline. A name server that never
  // answers holds the system's resolver as long as it retries (a minute with three
  // servers and a search domain), and a lookup cannot be called off: it runs on a
  // thread of its own, which a sending whose time is up leaves to end by itself.
  std::vector<std::string> Lookup() {
    // The resolver and the address parser read a name only up to a NUL: a host text holding
    // one names no server, and the mail and the login must not go to the one its start names.
    if (server_.Host.find('\0') != std::string::npos) throw TSmtpError("no connection: host not found");
    if (QHostAddress(QString::fromStdString(server_.Host)).protocol() != QAbstractSocket::UnknownNetworkLayerProtocol)
      return {server_.Host};
    struct TLookup {
      std::mutex Mutex;
      std::condition_variable Done;
      std::optional<std::vector<std::string>> Addresses;
    };
    const auto lookup = std::make_shared<TLookup>();
    // The resolver gets the name as the name servers know it (an internationalised one in its ASCII form).
    std::string name = QUrl::toAce(QString::fromStdString(server_.Host)).toStdString();
    if (name.empty()) name = server_.Host;
    std::thread([lookup, resolver = Resolver(), name = std::move(name)] {
      std::vector<std::string> addresses = resolver ? resolver(name) : SystemLookup(name);
      const std::lock_guard lock(lookup->Mutex);
      lookup->Addresses = std::move(addresses);
      lookup->Done.notify_all();
    }).detach();
    std::unique_lock lock(lookup->Mutex);
    if (!lookup->Done.wait_until(lock, exchangeEnd_, [&] { return lookup->Addresses.has_value(); }))
      throw TSmtpError(readreason::Fill(reason::kLookupTime, {server_.Host, Duration(limits_.ExchangeMs)}),
                       TMailResult::NotLookedUp);
    if (lookup->Addresses->empty()) throw TSmtpError("no connection: host " + server_.Host + " not found");
    return *lookup->Addresses;
  }

  // Each address in turn until one takes the connection, all within one limit, as the
  // socket does with a name it looks up itself.
  void Connect(const std::vector<std::string>& addresses) {
    const TClock::time_point end = TClock::now() + std::chrono::milliseconds(limits_.ConnectMs);
    for (const std::string& address : addresses) {
      socket_.connectToHost(QString::fromStdString(address), static_cast<quint16>(server_.Port));
      if (Wait(MsUntil(end), [this](int ms) { return socket_.waitForConnected(ms); })) return;
      if (TimedOut(end)) throw TooSlow(limits_.ConnectMs);
      if (&address != &addresses.back()) socket_.abort();
    }
    throw TSmtpError(SocketError("no connection"));
  }

  // Whether a wait that failed ran out of time, by its limit or by the socket's word.
  bool TimedOut(TClock::time_point end) const {
    return TClock::now() >= end || socket_.error() == QAbstractSocket::SocketTimeoutError;
  }

  // A server that holds a step of the dialogue beyond its limit: the user learns of it,
  // as of a slow reply.
  TSmtpError TooSlow(int limitMs) const {
    return TSmtpError(readreason::Fill(reason::kReplyTime, {Duration(limitMs)}), TMailResult::TooSlow);
  }

  TSmtpError ExchangeTimeUp() const {
    return TSmtpError(readreason::Fill(reason::kExchangeTime, {Duration(limits_.ExchangeMs)}), TMailResult::TooSlow);
  }

  void RequireTls() {
    if (!QSslSocket::supportsSsl()) throw TSmtpError("TLS is not available on this system");
  }

  void AwaitEncrypted() {
    const TClock::time_point end = TClock::now() + std::chrono::milliseconds(limits_.ConnectMs);
    if (Wait(limits_.ConnectMs, [this](int ms) { return socket_.waitForEncrypted(ms); })) return;
    const QList<QSslError> errors = socket_.sslHandshakeErrors();
    if (errors.isEmpty() && TimedOut(end)) throw TooSlow(limits_.ConnectMs);
    if (errors.isEmpty()) throw TSmtpError(SocketError("no TLS connection"));
    // Failures of one kind (an issuer unknown at more than one link) say so once.
    std::vector<std::string> reasons;
    for (const QSslError& e : errors)
      if (std::string one = CertificateReason(e); std::find(reasons.begin(), reasons.end(), one) == reasons.end())
        reasons.push_back(std::move(one));
    std::string text;
    for (const std::string& one : reasons) text += (text.empty() ? "" : reason::kSeparator) + one;
    throw TSmtpError(text, TMailResult::Untrusted);
  }

  // Milliseconds until `end`, rounded up so that a wait does not end before it; 0 after it.
  static int MsUntil(TClock::time_point end) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - TClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
  }

  // One of the socket's waits, for `ms` or until the exchange ends, whichever comes
  // first: false when it failed or timed out, an error when the exchange's time is up.
  template <class TWait>
  bool Wait(int ms, TWait wait) {
    const int exchangeLeft = MsUntil(exchangeEnd_);
    const int limit = std::min(ms, exchangeLeft);
    if (limit > 0 && wait(limit)) return true;
    if (exchangeLeft <= ms && (limit == 0 || socket_.error() == QAbstractSocket::SocketTimeoutError))
      throw ExchangeTimeUp();
    return false;
  }

  void Hello() {
    std::string name = QSysInfo::machineHostName().toStdString();
    if (name.empty()) name = "localhost";
    lines_.clear();
    if (Command("EHLO " + name) != 250) {
      Expect(Command("HELO " + name), 250, "HELO");
      lines_.clear();
    }
    offersStartTls_ = false;
    for (const std::string& line : lines_) {
      if (line.size() <= 4) continue;
      std::string keyword = line.substr(4, line.find(' ', 4) - 4);
      for (char& c : keyword)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      offersStartTls_ = offersStartTls_ || keyword == "STARTTLS";
    }
  }

  std::string SocketError(const char* what) const {
    return std::string(what) + ": " + socket_.errorString().toStdString();
  }

  // A server that stops taking what is sent holds the dialogue as one that does not
  // reply: its reply cannot come before it has taken the command.
  void Write(const std::string& bytes) {
    socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    while (socket_.bytesToWrite() > 0 || socket_.encryptedBytesToWrite() > 0) {
      const TClock::time_point end = TClock::now() + std::chrono::milliseconds(limits_.ReplyMs);
      if (Wait(limits_.ReplyMs, [this](int ms) { return socket_.waitForBytesWritten(ms); })) continue;
      if (TimedOut(end)) throw TooSlow(limits_.ReplyMs);
      throw TSmtpError(SocketError("not sent"));
    }
  }

  int Command(const std::string& line) {
    Write(line + "\r\n");
    return Reply();
  }

  // One reply, all its lines ("250-..." up to "250 ..."), within its deadline and
  // bounds; the lines kept for EHLO.
  int Reply() {
    lines_.clear();
    const TClock::time_point end = TClock::now() + std::chrono::milliseconds(limits_.ReplyMs);
    qsizetype bytes = 0;
    for (;;) {
      const std::string line = ReadLine(end, bytes);
      if (line.size() < 3 || !std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
        throw TSmtpError("not an SMTP reply: " + line);
      if (line.size() == 3 || line[3] != '-') {
        lines_.push_back(line);
        return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
      }
      if (static_cast<int>(lines_.size()) + 1 >= limits_.ReplyLines)
        throw TSmtpError(readreason::Fill(reason::kReplyLines, {std::to_string(limits_.ReplyLines)}),
                         TMailResult::TooLong);
      lines_.push_back(line);
    }
  }

  // The next line of a reply that has taken `bytes` so far and ends at `end`.
  std::string ReadLine(TClock::time_point end, qsizetype& bytes) {
    for (;;) {
      const qsizetype lineEnd = buffer_.indexOf('\n');
      // Bytes beyond the reply's bound, in a line or waiting for its end, are not kept.
      if ((lineEnd >= 0 ? lineEnd + 1 : buffer_.size()) > limits_.ReplyBytes - bytes)
        throw TSmtpError(readreason::Fill(reason::kReplyBytes, {std::to_string(limits_.ReplyBytes)}),
                         TMailResult::TooLong);
      if (lineEnd >= 0) {
        std::string line = buffer_.left(lineEnd).toStdString();
        buffer_.remove(0, lineEnd + 1);
        bytes += lineEnd + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      if (socket_.bytesAvailable() == 0 &&
          !Wait(MsUntil(end), [this](int ms) { return socket_.waitForReadyRead(ms); })) {
        if (TimedOut(end)) throw TooSlow(limits_.ReplyMs);
        throw TSmtpError(SocketError("no reply"));
      }
      buffer_ += socket_.read(limits_.ReplyBytes - bytes - buffer_.size() + 1);
    }
  }

  void Expect(int code, int expected, const std::string& step) const {
    if (code == expected) return;
    std::string said;
    for (const std::string& line : lines_) said += (said.empty() ? "" : " ") + line;
    throw TSmtpError(step + " refused: " + said);
  }

  const TSmtpServer& server_;
  TSmtpLimits limits_;
  const TClock::time_point exchangeEnd_;
  QSslSocket socket_;
  QByteArray buffer_;
  std::vector<std::string> lines_;
  bool offersStartTls_ = false;
};

}  // namespace

TMailResult SendMail(const TSmtpServer& server, const TMailMessage& message, std::string& error, TSmtpLimits limits) {
  try {
    CheckAddress(message.SenderAddress);
    for (const std::string& to : message.Recipients) CheckAddress(to);
    MailMessage composed;
    Compose(composed, message);
    // The message as it goes after DATA: line ends as CR LF, lines that begin with a
    // dot doubled, and the closing dot.
    std::ostringstream data;
    {
      Poco::Net::MailOutputStream out(data);
      composed.write(out);
      out.close();
    }
    TSmtpDialogue dialogue(server, limits);
    dialogue.Open();
    if (!server.User.empty()) dialogue.AuthLogin();
    dialogue.Send(message.SenderAddress, message.Recipients, data.str());
    dialogue.Quit();
    return TMailResult::Sent;
  } catch (const TSmtpError& e) {
    error = e.what();
    return e.Result;
  } catch (const Poco::Exception& e) {
    error = e.displayText();
  } catch (const std::exception& e) {
    error = e.what();
  }
  return TMailResult::Failed;
}

std::string CertificateReason(const QSslError& error) {
  switch (error.error()) {
    case QSslError::SelfSignedCertificate:
      return reason::kSelfSigned;
    case QSslError::CertificateExpired:
      return reason::kExpired;
    case QSslError::HostNameMismatch:
      return reason::kOtherHost;
    // The chain ends in no authority this system trusts.
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::SelfSignedCertificateInChain:
      return reason::kUnknownIssuer;
    default:
      return error.errorString().toStdString();
  }
}

namespace testing {
void SetExtraTrustedCertificate(const std::string& pem) { ExtraTrustedPem() = pem; }
void SetResolver(TResolver resolver) { Resolver() = std::move(resolver); }
}  // namespace testing

}  // namespace mail
