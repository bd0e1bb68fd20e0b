// Sending one e-mail through an SMTP server. The dialogue switches to TLS before
// anything else when the server offers STARTTLS, or speaks TLS from the first byte
// (port 465); the server's certificate is checked against the system's authorities
// and its name. Every message gets a connection of its own that is closed
// afterwards, whatever happened, and nothing waits longer than its time limit.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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
  // UTF-8; lines end in CR LF.
  std::string Body;
  // Existing files, sent under their file names.
  std::vector<std::filesystem::path> Attachments;
};

struct TSmtpLimits {
  int ConnectMs = 5000;
  // For each reply of the server.
  int ReplyMs = 10000;
};

enum class TMailResult {
  Sent,
  Failed,
  // The server's certificate failed verification: nothing was sent after the greeting.
  Untrusted,
};

// Sent when the server accepted the message; else the reason is in `error`.
TMailResult SendMail(const TSmtpServer& server, const TMailMessage& message, std::string& error,
                     TSmtpLimits limits = {});

namespace testing {
// A certificate (PEM) trusted besides the system's authorities, for tests' own
// servers; empty: none.
void SetExtraTrustedCertificate(const std::string& pem);
}  // namespace testing

}  // namespace mail
