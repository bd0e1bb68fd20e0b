// An e-mail per falling edge: recipients from a stored list and a text input, the
// subject from a text input, a stored text whose placeholders "$P1".. take the texts
// of their inputs, and stored files as attachments, sent through an SMTP server
// (platform/Mail.h), over TLS where the server offers it. Sending waits for the
// server, within the transport's limits; failures are swallowed and the next edge
// tries again, except that a server certificate that fails verification, a server
// too slow or too talkative for the transport's limits, and a server name whose
// lookup did not end within the exchange's limit, are shown in the status line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/FamilyMember.h"
#include "platform/Mail.h"
#include "platform/StringList.h"

// "|SND", "$TO", "$SUB", "$P1" .. "$P20" in.
class TBTEmailSenden final : public TBTFamily {
 public:
  TBTEmailSenden();

  std::string Host;
  int Port = 25;
  std::string User;
  // Stored in the project as plain text.
  std::string Password;
  std::string SenderAddress;
  TStringList Recipients;
  TStringList Text;
  TStringList Attachments;
  // Of the transport: each sending blocks the run, at most this long.
  mail::TSmtpLimits Limits;

  void NameInputs() override;
  void SimStart() override {}
  void Calculate() override;
  int EditProperties() override;
  void Paint(TCanvas& canvas) override;

  int PlaceholderCount() const { return InputCount - 3; }
  // The recipients of a message as they are collected: the stored lines trimmed, empty
  // ones skipped, then "$TO" trimmed and split at ";" with its parts as they stand.
  std::vector<std::string> MessageRecipients() const;
  // The template with every placeholder replaced, highest number first, lines joined by CR LF.
  std::string MessageText() const;
  // The reason the last message was not sent, in the user's language where the user
  // has to act (an untrusted certificate, a server beyond the limits); empty after
  // one was sent.
  const std::string& LastError() const { return lastError_; }

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;

 private:
  void Send();

  bool previousSend_ = false;
  std::string lastError_;
};
