// Sending one e-mail through an SMTP server, plain SMTP without TLS. Every message
// gets a connection of its own that is closed afterwards, whatever happened, and
// nothing waits longer than its time limit.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mail {

struct TSmtpServer {
  std::string Host;
  int Port = 25;
  // Empty: no authentication; else AUTH LOGIN.
  std::string User;
  std::string Password;
};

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

// True when the server accepted the message; else false with the reason in `error`.
bool SendMail(const TSmtpServer& server, const TMailMessage& message, std::string& error, TSmtpLimits limits = {});

}  // namespace mail
