/*
 * Sends an e-mail when the first input falls from 1 to 0. Calculate watches for that edge, and
 * Send builds the message from the stored settings and the texts at the inputs, then passes it to
 * mail::SendMail within the same cycle, so the simulation waits until that returns. The outcome is
 * kept in lastError_, and results the user has to act on also appear as a status message. The
 * settings are edited in EditProperties and stored by WriteFields and ReadFields, which must agree
 * on the order of the fields.
 */
#include "components/system/BT_Email.h"

#include <algorithm>

#include "core/DataFiles.h"
#include "core/Messages.h"
#include "core/PropertySink.h"
#include "core/Services.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Graphics.h"
#include "platform/ObjectStream.h"

namespace {

// Inputs 0 to 2 are the trigger, the recipients and the subject; placeholder inputs start at index
// 3, so 20 placeholders make 23 inputs.
constexpr int kFixedInputs = 3;
constexpr int kMaxPlaceholders = 20;
constexpr TFamilyMember kEmail{Untranslated("@mail"),
                               Untranslated("@mail"),
                               kFixedInputs + 1,
                               kFixedInputs + 1,
                               kFixedInputs + kMaxPlaceholders,
                               0,
                               18567,
                               true,
                               false};
// Used by ReadFields in place of a stored port outside 1 to 65535.
constexpr int kDefaultPort = 25;

// Blanks and control characters off both ends.
std::string Trimmed(std::string_view text) {
  // The unsigned casts matter: where char is signed, bytes of a multi-byte character are negative,
  // would compare as below a blank and be cut off. A text of blanks alone gives an empty one.
  std::size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not expanded again and the loop ends. The searched text must not be empty.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

void WriteLines(TWriter& writer, const TStringList& lines) {
  writer.WriteInteger(lines.Count());
  for (int i = 0; i < lines.Count(); ++i) writer.WriteString(lines[i]);
}

void ReadLines(TReader& reader, TStringList& lines) {
  // What is read replaces the list; nothing is appended to earlier lines.
  lines.Clear();
  for (int n = reader.ReadCount(); n > 0; --n) lines.Add(reader.ReadString());
}

bool ValidPort(long long port) { return port >= 1 && port <= 65535; }

// The transport's reason in the program's language; each reason of a certificate
// that failed more than one check on its own.
std::string LocalizedReason(const std::string& reason) {
  const std::string_view separator = mail::reason::kSeparator;
  std::string out;
  // Each turn translates the part up to the next separator and puts the separator back. A reason
  // without one is translated whole in the first turn.
  for (std::size_t from = 0;;) {
    const std::size_t at = reason.find(separator, from);
    out += LocalizedMessage(reason.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    out += separator;
    from = at + separator.size();
  }
}

}  // namespace

TBTEmailSenden::TBTEmailSenden() : TBTFamily(kEmail) {}

void TBTEmailSenden::NameInputs() {
  // The placeholders that follow count from 1: input 3 is "$P1", input 4 is "$P2".
  NamePins(Inputs, {"|SND", "$TO", "$SUB"});
  for (std::size_t i = kFixedInputs; i < Inputs.size(); ++i)
    Inputs[i]->Name = "$P" + std::to_string(i - kFixedInputs + 1);
}

void TBTEmailSenden::Calculate() {
  const bool send = GetInputBit(0);
  // Only a change of the input matters: the sequence 0, 1, 1, 0 sends one message, in the cycle of
  // the last 0. The new state is stored before sending, so a failed attempt is not repeated until
  // the next falling edge.
  if (send == previousSend_) return;
  previousSend_ = send;
  if (!send) Send();
}

std::vector<std::string> TBTEmailSenden::MessageRecipients() const {
  std::vector<std::string> to;
  // The stored list comes first, then the addresses from the "$TO" input.
  for (int i = 0; i < Recipients.Count(); ++i) {
    std::string line = Trimmed(Recipients[i]);
    if (!line.empty()) to.push_back(std::move(line));
  }
  std::string rest = Trimmed(GetInputString(1));
  // Parts before a semicolon are taken as they are: "a;;b" gives "a", an empty entry and "b",
  // while "a;" gives just "a". Send trims the entries and drops the empty ones.
  for (std::size_t semicolon = rest.find(';'); semicolon != std::string::npos; semicolon = rest.find(';')) {
    to.push_back(rest.substr(0, semicolon));
    rest.erase(0, semicolon + 1);
  }
  if (!rest.empty()) to.push_back(rest);
  return to;
}

std::string TBTEmailSenden::MessageText() const {
  std::string body;
  for (int i = 0; i < Text.Count(); ++i) {
    // Works on a copy, so the stored text keeps its placeholders for the next message.
    std::string line = Text[i];
    // The highest first, so that "$P12" is not taken for "$P1" followed by a 2.
    for (int p = PlaceholderCount(); p >= 1; --p) ReplaceAll(line, "$P" + std::to_string(p), GetInputString(p + 2));
    // The line break goes between lines, with none after the last.
    if (i > 0) body += "\r\n";
    body += line;
  }
  return body;
}

void TBTEmailSenden::Send() {
  // Without a server or anyone to send to there is nothing to connect for.
  if (Trimmed(Host).empty()) return;
  mail::TMailMessage message;
  // One empty or blank RCPT makes most servers refuse the whole message.
  for (const std::string& to : MessageRecipients())
    if (std::string address = Trimmed(to); !address.empty()) message.Recipients.push_back(std::move(address));
  if (message.Recipients.empty()) return;
  message.SenderAddress = SenderAddress;
  // The component's caption appears as the sender's name.
  message.SenderName = GetCaption();
  message.Subject = GetInputString(2);
  message.Body = MessageText();
  for (int i = 0; i < Attachments.Count(); ++i) {
    if (Trimmed(Attachments[i]).empty()) continue;
    // An attachment whose file does not exist is left out without a notice, and the message is
    // still sent.
    const std::filesystem::path file = StoredFilePath(Attachments[i]);
    if (files::FileExists(file)) message.Attachments.push_back(file);
  }
  // The port alone decides whether the connection is encrypted from its first byte.
  const mail::TSmtpServer server{Trimmed(Host), Port, User, Password, Port == mail::kImplicitTlsPort};
  // Cleared before each attempt, so after a successful one no old error remains.
  lastError_.clear();
  std::string reason;
  const mail::TMailResult result = mail::SendMail(server, message, reason, Limits);
  switch (result) {
    case mail::TMailResult::Sent:
      break;
    // Kept in lastError_ only; unlike the cases below, it puts nothing on the status line.
    case mail::TMailResult::Failed:
      lastError_ = reason;
      break;
    case mail::TMailResult::Untrusted:
      // Unlike a server that is down, this does not pass by itself: the user has to
      // learn of it, and a status line does not stop the run.
      lastError_ =
          ByLanguage("E-Mail nicht gesendet: Das Zertifikat des Servers ",
                     "E-mail not sent: the certificate of the server ",
                     "E-mail non envoy\u00e9 : le certificat du serveur ") +
          server.Host +
          ByLanguage(" ist nicht vertrauensw\u00fcrdig", " is not trusted", " n\u00b4est pas digne de confiance") +
          " (" + LocalizedReason(reason) + ")";
      services::ShowStatusMessage(lastError_);
      break;
    case mail::TMailResult::NotLookedUp:
      // No server was reached: the user has to look at the name and the name servers,
      // not at a server.
      lastError_ = ByLanguage("E-Mail nicht gesendet: ", "E-mail not sent: ", "E-mail non envoy\u00e9 : ") +
                   LocalizedMessage(reason);
      services::ShowStatusMessage(lastError_);
      break;
    // Both cases share one message and differ only in the middle part chosen by result.
    case mail::TMailResult::TooSlow:
    case mail::TMailResult::TooLong:
      // The run stood still while the server held the sending; without a word the
      // user would look for the fault in the circuit.
      lastError_ = ByLanguage("E-Mail nicht gesendet: Der Server ", "E-mail not sent: the server ",
                              "E-mail non envoy\u00e9 : le serveur ") +
                   server.Host +
                   (result == mail::TMailResult::TooSlow
                        ? ByLanguage(" antwortet zu langsam", " answers too slowly", " r\u00e9pond trop lentement")
                        : ByLanguage(" antwortet zu ausf\u00fchrlich", " answers at too great a length",
                                     " r\u00e9pond trop longuement")) +
                   " (" + LocalizedReason(reason) + ")";
      services::ShowStatusMessage(lastError_);
      break;
  }
}

int TBTEmailSenden::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(HelpContext);
  IPropertySink& sheet = dlg.Rows();
  // The number of placeholders is edited in a local variable, so cancelling the dialog leaves the
  // pins as they are.
  int placeholders = std::clamp(PlaceholderCount(), 1, kMaxPlaceholders);
  // Edited as text so that it can be checked before it is taken. At most five digits reach the
  // conversion, which keeps std::stoll within its range: "70000" passes that test but fails
  // ValidPort, and Port stays unchanged.
  std::string portText = std::to_string(Port);
  sheet.AddSpin(Translate("Eing\u00e4nge"), placeholders, 1, kMaxPlaceholders, 64);
  sheet.AddCaption("SMTP");
  sheet.AddEdit("Server", Host, 0, 220);
  sheet.AddEdit("Login name", User, 0, 220);
  sheet.AddEdit("Password", Password, 0, 220)->SetPasswordChar(U'\u00a4');
  sheet.AddEdit("Port", portText, 0, 64)->SetDigitsOnly();
  sheet.AddEdit("Email address", SenderAddress, 0, 220);
  sheet.AddCaption("Message");
  sheet.AddMemo(Translate("Empf\u00e4nger"), Recipients, 220, 50);
  sheet.AddMemo(Translate("Text"), Text, 220, 150);
  sheet.AddMemo("Attachments", Attachments, 220, 50);
  AddOptionRows(sheet, Caption, RuntimeEditable);
  const int result = dlg.ShowModal();
  if (result != mrOk) return result;
  // The fixed inputs are added again: 5 placeholders make 8 inputs.
  SetInputCount(std::clamp(placeholders, 1, kMaxPlaceholders) + kFixedInputs);
  // A port that is empty or out of range keeps the one before.
  if (!portText.empty() && portText.size() <= 5 &&
      std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
      ValidPort(std::stoll(portText)))
    Port = static_cast<int>(std::stoll(portText));
  return result;
}

void TBTEmailSenden::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  canvas.Font.Name = "Arial";
  canvas.Font.Height = 38;
  canvas.Font.Style = 0;
  canvas.Font.Color = SignColor();
  // The sign is written without a filled background, so the body behind it stays visible; the
  // solid brush is set again afterwards.
  canvas.Brush.Style = bsClear;
  const char* sign = "@mail";
  const int cx = (Body.Left + Body.Right) / 2, cy = (Body.Top + Body.Bottom) / 2;
  // Half the text width is taken off to centre the sign horizontally, while the vertical offset is
  // a fixed 24.
  canvas.TextOut(cx - canvas.TextWidth(sign) / 2, cy - 24, sign);
  canvas.Brush.Style = bsSolid;
}

void TBTEmailSenden::WriteFields(TWriter& writer) {
  // Recipients must stay last: ReadFields stops before them for older files, and a field moved or
  // inserted elsewhere would shift what follows it.
  writer.WriteString(Host);
  writer.WriteInteger(Port);
  writer.WriteString(User);
  writer.WriteString(Password);
  writer.WriteString(SenderAddress);
  WriteLines(writer, Text);
  WriteLines(writer, Attachments);
  WriteLines(writer, Recipients);
}

void TBTEmailSenden::ReadFields(TReader& reader, std::uint8_t version) {
  Host = reader.ReadString();
  const std::int32_t port = reader.ReadInteger();
  // The stored number is checked like one typed into the dialog, but a bad one gives the default,
  // as there is no earlier port to keep.
  Port = ValidPort(port) ? port : kDefaultPort;
  User = reader.ReadString();
  Password = reader.ReadString();
  SenderAddress = reader.ReadString();
  ReadLines(reader, Text);
  ReadLines(reader, Attachments);
  // Files before version 42 end here.
  if (version >= 42) ReadLines(reader, Recipients);
}
