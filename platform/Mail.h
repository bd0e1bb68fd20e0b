// Sending one e-mail through an SMTP server. The dialogue switches to TLS before
// anything else when the server offers STARTTLS, or speaks TLS from the first byte
// (port 465); the server's certificate is checked against the system's authorities
// and its name. Every message gets a connection of its own that is closed
// afterwards, whatever happened. The sending blocks its caller, so each reply has
// one deadline and a size bound, and the whole exchange a deadline of its own: a
// server that dribbles or floods costs seconds and kilobytes, not the run.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QSslError;

namespace mail {

struct TSmtpServer {
  std::string Host;
  int Port = 25;
  // Empty: no authentication; else AUTH LOGIN, in clear only with a server that
  // offers no STARTTLS.
  std::string User;
  std::string Password;
  // TLS from the first byte instead of STARTTLS (the submission port 465).
  bool ImplicitTls = false;
};

// The port whose servers speak TLS from the first byte.
constexpr int kImplicitTlsPort = 465;

struct TMailMessage {
  std::string SenderAddress;
  // Shown before the address in "From"; may be empty.
  std::string SenderName;
  // Bare addresses, one RCPT each.
  std::vector<std::string> Recipients;
  std::string Subject;
  // UTF-8; lines end in CR LF, LF or CR: each goes as CR LF.
  std::string Body;
  // Existing files, sent under their file names.
  std::vector<std::filesystem::path> Attachments;
};

struct TSmtpLimits {
  // For the connection (to all addresses of the name in turn) and for the TLS
  // handshake, each. The name's lookup has only the exchange's deadline.
  int ConnectMs = 5000;
  // For the whole of each reply of the server, from the command to its last line.
  int ReplyMs = 10000;
  // For everything from connecting to the reply to QUIT, attachments included.
  int ExchangeMs = 30000;
  // The lines and bytes of one reply (line ends included); a server's extended
  // greeting has a few dozen lines of a few dozen bytes.
  int ReplyLines = 100;
  int ReplyBytes = 16 * 1024;
};

enum class TMailResult {
  Sent,
  Failed,
  // The server's certificate failed verification: nothing was sent after the greeting.
  Untrusted,
  // The connection, the TLS handshake, a command or a reply, or the whole exchange
  // took longer than its limit.
  TooSlow,
  // The name's lookup had not ended when the exchange's time was up: no server was
  // reached, the fault lies with the name or its name servers.
  NotLookedUp,
  // A reply had more lines or bytes than its limit.
  TooLong,
};

// The English reasons SendMail gives for the failures above that the user has to
// learn of; "%" stands for a number, a duration or the server's name. The message
// table (core/Messages.cpp) has a row for each, so that a window shows them in the
// program's language.
namespace reason {
inline constexpr const char* kReplyTime = "no complete reply within %";
inline constexpr const char* kExchangeTime = "the exchange did not end within %";
// The name, then the exchange's limit.
inline constexpr const char* kLookupTime = "the name % could not be looked up within %";
inline constexpr const char* kReplyLines = "a reply of more than % lines";
inline constexpr const char* kReplyBytes = "a reply of more than % bytes";
inline constexpr const char* kSelfSigned = "self-signed certificate";
inline constexpr const char* kExpired = "expired certificate";
inline constexpr const char* kOtherHost = "certificate for another host name";
inline constexpr const char* kUnknownIssuer = "certificate of an unknown issuer";
// Between the reasons of a certificate that failed more than one check.
inline constexpr const char* kSeparator = "; ";
}  // namespace reason

// Why a certificate failed verification: one of the reasons above for the common
// failures, else the TLS library's own English text.
std::string CertificateReason(const QSslError& error);

// Sent when the server accepted the message; else the reason is in `error`.
TMailResult SendMail(const TSmtpServer& server, const TMailMessage& message, std::string& error,
                     TSmtpLimits limits = {});

namespace testing {
// A certificate (PEM) trusted besides the system's authorities, for tests' own
// servers; empty: none.
void SetExtraTrustedCertificate(const std::string& pem);

// Looks up a host name instead of the system's resolver: the addresses (texts like
// "127.0.0.1") to try in turn, none when the name is unknown. It may take as long as
// it likes, as a name server that never answers does; a sending does not wait for it
// beyond its exchange's deadline. Empty: the system's resolver again.
using TResolver = std::function<std::vector<std::string>(const std::string& host)>;
void SetResolver(TResolver resolver);
}  // namespace testing

}  // namespace mail
