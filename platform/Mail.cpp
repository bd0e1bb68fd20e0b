#include "platform/Mail.h"

#include <Poco/Base64Encoder.h>
#include <Poco/Exception.h>
#include <Poco/Net/FilePartSource.h>
#include <Poco/Net/MailMessage.h>
#include <Poco/Net/MailRecipient.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SMTPClientSession.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StringPartSource.h>
#include <Poco/Timespan.h>

#include <algorithm>
#include <optional>
#include <sstream>

namespace mail {

namespace {

using Poco::Net::MailMessage;
using Poco::Net::SMTPClientSession;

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

Poco::Timespan Milliseconds(int ms) { return Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(ms) * 1000); }

// AUTH LOGIN as three commands of our own: the library's own exchange expects the
// prompts to read "Username:" and "Password:" and, when a server words them otherwise,
// carries on unauthenticated, so that the server takes the next command for the name.
void AuthLogin(SMTPClientSession& session, const TSmtpServer& server) {
  std::string response;
  if (session.sendCommand("AUTH LOGIN", response) != 334) throw Poco::Net::SMTPException("AUTH LOGIN refused", response);
  if (session.sendCommand(Base64(server.User), response) != 334)
    throw Poco::Net::SMTPException("user name refused", response);
  if (session.sendCommand(Base64(server.Password), response) != 235)
    throw Poco::Net::SMTPException("login refused", response);
}

// The display name of "From" as mail readers parse it: a quoted string ("@mail", a comma
// or a colon would otherwise read as addresses of their own), or, for text beyond printable
// ASCII, RFC 2047 encoded words. Control characters become blanks, so a caption never
// starts a header line of its own. A name with "<" or ">" is encoded too: the SMTP session
// takes the envelope sender from the first "<" of the header.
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

}  // namespace

bool SendMail(const TSmtpServer& server, const TMailMessage& message, std::string& error, TSmtpLimits limits) {
  Poco::Net::StreamSocket socket;
  // Ended after the socket is closed: its end would otherwise say QUIT to a server
  // out of step and wait for the answer.
  std::optional<SMTPClientSession> session;
  try {
    MailMessage composed;
    Compose(composed, message);
    socket.connect(Poco::Net::SocketAddress(server.Host, static_cast<Poco::UInt16>(server.Port)),
                   Milliseconds(limits.ConnectMs));
    socket.setSendTimeout(Milliseconds(limits.ReplyMs));
    session.emplace(socket);
    session->setTimeout(Milliseconds(limits.ReplyMs));
    session->login();
    if (!server.User.empty()) AuthLogin(*session, server);
    session->sendMessage(composed);
    session->close();
    return true;
  } catch (const Poco::Exception& e) {
    error = e.displayText();
  } catch (const std::exception& e) {
    error = e.what();
  }
  // No connection outlives an error: the dialogue may be out of step.
  try {
    socket.close();
  } catch (...) {
  }
  session.reset();
  return false;
}

}  // namespace mail
