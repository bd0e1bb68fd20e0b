#include "platform/Mail.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QSysInfo>

#include <Poco/Base64Encoder.h>
#include <Poco/Exception.h>
#include <Poco/Net/FilePartSource.h>
#include <Poco/Net/MailMessage.h>
#include <Poco/Net/MailRecipient.h>
#include <Poco/Net/MailStream.h>
#include <Poco/Net/StringPartSource.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace mail {

namespace {

using Poco::Net::MailMessage;

std::string& ExtraTrustedPem() {
  static std::string pem;
  return pem;
}

bool IsAscii(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string Base64(const std::string& text) {
  std::ostringstream out;
  Poco::Base64Encoder encoder(out);
  encoder.rdbuf()->setLineLength(0);
  encoder << text;
  encoder.close();
  return out.str();
}

// The display name of "From" as mail readers parse it: a quoted string ("@mail", a comma
// or a colon would otherwise read as addresses of their own), or, for text beyond printable
// ASCII, RFC 2047 encoded words. Control characters become blanks, so a caption never
// starts a header line of its own. A name with "<" or ">" is encoded too: some readers
// take the address from the first "<" of the header.
std::string DisplayName(const std::string& caption) {
  std::string name = caption;
  bool plain = true;
  for (char& c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
    if (u >= 0x80 || c == '<' || c == '>') plain = false;
  }
  if (plain) {
    std::string quoted = "\"";
    for (const char c : name) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return quoted + '"';
  }
  // Words of at most 75 characters (45 bytes in base64), never splitting a character,
  // each on a folded line of its own.
  constexpr std::size_t kWordBytes = 45;
  std::string encoded;
  for (std::size_t at = 0; at < name.size();) {
    std::size_t end = std::min(name.size(), at + kWordBytes);
    while (end < name.size() && end > at + 1 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    if (!encoded.empty()) encoded += "\r\n ";
    encoded += "=?UTF-8?B?" + Base64(name.substr(at, end - at)) + "?=";
    at = end;
  }
  return encoded;
}

void Compose(MailMessage& m, const TMailMessage& message) {
  m.setSender(message.SenderName.empty() ? message.SenderAddress
                                         : DisplayName(message.SenderName) + " <" + message.SenderAddress + ">");
  for (const std::string& to : message.Recipients)
    m.addRecipient(Poco::Net::MailRecipient(Poco::Net::MailRecipient::PRIMARY_RECIPIENT, to));
  m.setSubject(MailMessage::encodeWord(message.Subject, "UTF-8"));
  const auto encoding = IsAscii(message.Body) ? MailMessage::ENCODING_7BIT : MailMessage::ENCODING_QUOTED_PRINTABLE;
  const std::string textType = "text/plain; charset=UTF-8";
  if (message.Attachments.empty()) {
    m.setContentType(textType);
    m.setContent(message.Body, encoding);
    return;
  }
  m.addContent(new Poco::Net::StringPartSource(message.Body, textType), encoding);
  for (const std::filesystem::path& file : message.Attachments) {
    const std::string fileName = MailMessage::encodeWord(file.filename().string(), "UTF-8");
    m.addAttachment(fileName, new Poco::Net::FilePartSource(file.string(), fileName, "application/octet-stream"));
  }
}

// A failure of the dialogue; `untrusted` when the server's certificate failed verification.
struct TSmtpError : std::runtime_error {
  TSmtpError(const std::string& what, bool untrusted = false) : std::runtime_error(what), Untrusted(untrusted) {}
  bool Untrusted;
};

// An address goes into a command line of its own: a line break in it would start a
// command the user never wrote.
void CheckAddress(const std::string& address) {
  for (const char c : address) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '<' || c == '>') throw TSmtpError("invalid address: " + address);
  }
}

// One SMTP dialogue over a socket that turns to TLS when asked. Blocking calls with
// limits, so it needs no event loop and never waits longer than they allow.
class TSmtpDialogue {
 public:
  TSmtpDialogue(const TSmtpServer& server, TSmtpLimits limits) : server_(server), limits_(limits) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!ExtraTrustedPem().empty())
      config.addCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(ExtraTrustedPem())));
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket_.setSslConfiguration(config);
  }
  ~TSmtpDialogue() { socket_.abort(); }

  void Open() {
    const QString host = QString::fromStdString(server_.Host);
    const auto port = static_cast<quint16>(server_.Port);
    if (server_.ImplicitTls) {
      RequireTls();
      socket_.connectToHostEncrypted(host, port);
      AwaitEncrypted();
    } else {
      socket_.connectToHost(host, port);
      if (!socket_.waitForConnected(limits_.ConnectMs)) throw TSmtpError(SocketError("no connection"));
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
  void RequireTls() {
    if (!QSslSocket::supportsSsl()) throw TSmtpError("TLS is not available on this system");
  }

  void AwaitEncrypted() {
    if (socket_.waitForEncrypted(limits_.ConnectMs)) return;
    const QList<QSslError> errors = socket_.sslHandshakeErrors();
    if (errors.isEmpty()) throw TSmtpError(SocketError("no TLS connection"));
    std::string text;
    for (const QSslError& e : errors) text += (text.empty() ? "" : "; ") + e.errorString().toStdString();
    throw TSmtpError(text, true);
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

  void Write(const std::string& bytes) {
    socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    while (socket_.bytesToWrite() > 0 || socket_.encryptedBytesToWrite() > 0)
      if (!socket_.waitForBytesWritten(limits_.ReplyMs)) throw TSmtpError(SocketError("not sent"));
  }

  int Command(const std::string& line) {
    Write(line + "\r\n");
    return Reply();
  }

  // One reply, all its lines ("250-..." up to "250 ..."); the lines kept for EHLO.
  int Reply() {
    lines_.clear();
    for (;;) {
      const std::string line = ReadLine();
      if (line.size() < 3 || !std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
        throw TSmtpError("not an SMTP reply: " + line);
      lines_.push_back(line);
      if (line.size() == 3 || line[3] != '-') return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    }
  }

  std::string ReadLine() {
    for (;;) {
      if (const qsizetype end = buffer_.indexOf('\n'); end >= 0) {
        std::string line = buffer_.left(end).toStdString();
        buffer_.remove(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      if (buffer_.size() > kMaxReply) throw TSmtpError("reply line too long");
      if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(limits_.ReplyMs))
        throw TSmtpError(SocketError("no reply"));
      buffer_ += socket_.readAll();
    }
  }

  void Expect(int code, int expected, const std::string& step) const {
    if (code == expected) return;
    std::string said;
    for (const std::string& line : lines_) said += (said.empty() ? "" : " ") + line;
    throw TSmtpError(step + " refused: " + said);
  }

  static constexpr qsizetype kMaxReply = 64 * 1024;
  const TSmtpServer& server_;
  TSmtpLimits limits_;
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
    return e.Untrusted ? TMailResult::Untrusted : TMailResult::Failed;
  } catch (const Poco::Exception& e) {
    error = e.displayText();
  } catch (const std::exception& e) {
    error = e.what();
  }
  return TMailResult::Failed;
}

namespace testing {
void SetExtraTrustedCertificate(const std::string& pem) { ExtraTrustedPem() = pem; }
}  // namespace testing

}  // namespace mail
