// The e-mail component: how it collects recipients and fills its text, its record,
// its dialog, and whole messages against local SMTP servers (aiosmtpd on
// 127.0.0.1) that report what they received: one plain, one offering STARTTLS and
// one speaking TLS from the first byte; and against servers of its own that
// dribble or flood.
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSslError>
#include <QStyle>
#include <QValidator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <Poco/DigestStream.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/QuotedPrintableDecoder.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/SHA2Engine.h>

#include "ChildProcess.h"
#include "TestPaths.h"
#include "components/system/BT_Email.h"
#include "core/Messages.h"
#include "core/Services.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Mail.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"
#include "testsupport/MissingPeer.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/SystemFixtures.h"
#include "testsupport/core/ComponentFixtures.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/platform/PeakMemory.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace {

// How long a test waits for its local peer to start or to report.
constexpr int kPeerWaitMs = static_cast<int>(std::chrono::milliseconds(kWaitCap).count());

std::unique_ptr<TBTEmailSenden> Email(int placeholders = 1) {
  auto c = CreateAs<TBTEmailSenden>("TBTEmailSenden");
  c->SetInputCount(placeholders + 3);
  return c;
}

TEST(Email, PinsFollowThePlaceholders) {
  auto c = Email(12);
  ASSERT_EQ(c->InputCount, 15);
  EXPECT_EQ(c->Inputs[0]->Name, "|SND");
  EXPECT_EQ(c->Inputs[1]->Name, "$TO");
  EXPECT_EQ(c->Inputs[2]->Name, "$SUB");
  EXPECT_EQ(c->Inputs[3]->Name, "$P1");
  EXPECT_EQ(c->Inputs[14]->Name, "$P12");
  EXPECT_EQ(c->GetTypeName(), "@mail");
  EXPECT_EQ(c->Prefix, "@mail");
  EXPECT_EQ(c->HelpContext, 18567);
}

TEST(Email, RecipientsAreCollectedAsStoredAndGiven) {
  struct TCase {
    std::vector<std::string> Stored;
    TIn To;
    std::vector<std::string> Expected;
  };
  const TCase cases[] = {
      {{}, T(" a@x.de;b@y.de "), {"a@x.de", "b@y.de"}},
      {{}, T(";a@x.de"), {"", "a@x.de"}},
      {{}, T("a@x.de;"), {"a@x.de"}},
      {{}, T("a@x.de; b@y.de ;c@z.de"), {"a@x.de", " b@y.de ", "c@z.de"}},
      {{" list@x.de ", ""}, Open(), {"list@x.de"}},
      {{"\tlist@x.de", "  "}, T("a@x.de"), {"list@x.de", "a@x.de"}},
      {{}, Open(), {}},
  };
  for (const TCase& c : cases) {
    auto mail = Email();
    for (const std::string& line : c.Stored) mail->Recipients.Add(line);
    TFeed feed(*mail);
    feed.Set(1, c.To);
    EXPECT_EQ(mail->MessageRecipients(), c.Expected) << c.To.Text;
  }
}

TEST(Email, PlaceholdersAreFilledHighestFirst) {
  auto mail = Email(12);
  TFeed feed(*mail);
  for (int p = 1; p <= 12; ++p) feed.Set(p + 2, T("<" + std::to_string(p) + ">"));
  feed.Set(14, T("Z")).Set(3, T("\u00e4"));
  mail->Text.Add("v=$P12;w=$P1");
  EXPECT_EQ(mail->MessageText(), "v=Z;w=\u00e4");
  mail->Text.Add("$P10$P11 $P2$P2");
  // A number beyond the inputs is no placeholder of its own: its "$P1" is.
  mail->Text.Add("$P13");
  EXPECT_EQ(mail->MessageText(), "v=Z;w=\u00e4\r\n<10><11> <2><2>\r\n\u00e43");
}

// Written field by field as the record lays them out.
TBytes EmailFields(const std::vector<std::string>& recipients, int port = 2525, int textCount = 2) {
  TMemoryStream m;
  {
    TWriter w(m);
    w.WriteString("mail.example.org");
    w.WriteInteger(port);
    w.WriteString("user");
    w.WriteString("geheim");
    w.WriteString("anlage@example.org");
    w.WriteInteger(textCount);
    for (int i = 0; i < textCount; ++i) w.WriteString(i == 0 ? "Messwert $P1" : "Ende");
    w.WriteInteger(1);
    w.WriteString("C:\\Daten\\log.csv");
    w.WriteInteger(static_cast<int>(recipients.size()));
    for (const std::string& r : recipients) w.WriteString(r);
  }
  return TBytes(m.Memory(), m.Memory() + m.Size());
}

TEST(EmailRecord, RoundTripsByteExactly) {
  // The golden bytes of the first fields, as the object stream types them.
  const TBytes head = {0x06, 16,  'm', 'a', 'i', 'l', '.', 'e', 'x', 'a', 'm', 'p', 'l', 'e',
                       '.',  'o', 'r', 'g', 0x03, 0xDD, 0x09, 0x06, 4, 'u', 's', 'e', 'r'};
  const TBytes golden = EmailFields({"a@x.de", ""});
  ASSERT_TRUE(std::equal(head.begin(), head.end(), golden.begin()));
  auto mail = Email();
  ReadInto(*mail, ComponentRecord(4, 0, golden));
  EXPECT_EQ(mail->Host, "mail.example.org");
  EXPECT_EQ(mail->Port, 2525);
  EXPECT_EQ(mail->Password, "geheim");
  EXPECT_EQ(mail->Text.Count(), 2);
  EXPECT_EQ(mail->Attachments[0], "C:\\Daten\\log.csv");
  ASSERT_EQ(mail->Recipients.Count(), 2);
  EXPECT_EQ(mail->Recipients[1], "");
  EXPECT_EQ(OwnFieldsOf(*mail), golden);
}

TEST(EmailRecord, OldFilesPortsAndCounts) {
  struct TCase {
    const char* What;
    TBytes Fields;
    std::uint8_t Version;
    int Port;  // -1: a read error
    int Recipients;
  };
  const TBytes withoutRecipients = [] {
    TBytes b = EmailFields({});
    b.resize(b.size() - 2);  // the recipients' count
    return b;
  }();
  const TCase cases[] = {
      {"version 41 has no recipients", withoutRecipients, 41, 2525, 0},
      {"version 42 has them", EmailFields({"a@x.de"}), 42, 2525, 1},
      {"port 0", EmailFields({}, 0), 44, 25, 0},
      {"port 65536", EmailFields({}, 65536), 44, 25, 0},
      {"port 65535", EmailFields({}, 65535), 44, 65535, 0},
      {"negative count", EmailFields({}, 25, -1), 44, -1, 0},
  };
  for (const TCase& c : cases) {
    auto mail = Email();
    try {
      ReadInto(*mail, ComponentRecord(4, 0, c.Fields, c.Version), c.Version);
    } catch (const EStreamError&) {
      EXPECT_EQ(c.Port, -1) << c.What;
      continue;
    }
    EXPECT_EQ(mail->Port, c.Port) << c.What;
    EXPECT_EQ(mail->Recipients.Count(), c.Recipients) << c.What;
  }
}

class EmailDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  TModalScript modal;
};

TEST_F(EmailDialog, RowsPasswordMaskAndWhatOkWritesBack) {
  auto mail = Email();
  mail->SetCaption("Pr\u00fcfstand");
  mail->Port = 587;
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Pr\u00fcfstand");
    const std::vector<std::string> expected = {Translate("Eing\u00e4nge"), "SMTP", "Server", "Login name", "Password",
                                               "Port", "Email address", "Message", Translate("Empf\u00e4nger"),
                                               Translate("Text"), "Attachments", Translate("Optionen"),
                                               Translate("Name"), Translate("Zur Laufzeit einstellbar")};
    EXPECT_EQ(DialogRowCaptions(), expected);
    QLineEdit* password = DialogRow<TEditPropEditor>(4)->Edit;
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password), 164);
    EXPECT_NE(DialogRow<TEditPropEditor>(3)->Edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                                    DialogRow<TEditPropEditor>(3)->Edit),
              164)
        << "only the password row is masked";
    QLineEdit* port = DialogRow<TEditPropEditor>(5)->Edit;
    EXPECT_EQ(port->text().toStdString(), "587");
    QString letters = QStringLiteral("25a");
    int at = 0;
    EXPECT_EQ(port->validator()->validate(letters, at), QValidator::Invalid);
    DialogRow<TSpinPropEditor>(0)->SetValue(5);
    DialogRow<TEditPropEditor>(2)->SetText("smtp.local");
    DialogRow<TEditPropEditor>(4)->SetText("s3cret");
    port->setText(QStringLiteral("2525"));
    return mrOk;
  });
  EXPECT_EQ(mail->EditProperties(), mrOk);
  EXPECT_EQ(mail->InputCount, 8);
  EXPECT_EQ(mail->Inputs[7]->Name, "$P5");
  EXPECT_EQ(mail->Host, "smtp.local");
  EXPECT_EQ(mail->Password, "s3cret");
  EXPECT_EQ(mail->Port, 2525);

  modal.Then([&](QDialog&) {
    DialogRow<TSpinPropEditor>(0)->SetValue(2);
    DialogRow<TEditPropEditor>(5)->Edit->setText(QStringLiteral("99"));
    return mrCancel;
  });
  EXPECT_EQ(mail->EditProperties(), mrCancel);
  EXPECT_EQ(mail->InputCount, 8);
  EXPECT_EQ(mail->Port, 2525);
}

// A dialog confirmed without a change writes the record back as it was read, the
// empty lines of its lists too.
TEST_F(EmailDialog, OkWithoutAChangeKeepsTheRecordByteForByte) {
  const std::vector<std::vector<std::string>> recipientLists = {
      {"  a@x.de  ", ""}, {"", "b@y.de", "", ""}, {""}, {}, {"a@x.de", "b@y.de"}};
  for (const auto& recipients : recipientLists) {
    const TBytes golden = EmailFields(recipients);
    auto mail = Email();
    ReadInto(*mail, ComponentRecord(4, 0, golden));
    modal.Then([](QDialog&) { return mrOk; });
    ASSERT_EQ(mail->EditProperties(), mrOk);
    EXPECT_EQ(mail->Recipients.Count(), static_cast<int>(recipients.size()));
    EXPECT_EQ(OwnFieldsOf(*mail), golden) << recipients.size() << " recipient lines";
  }
}

TEST_F(EmailDialog, APortTextThatIsNoPortKeepsTheOldOne) {
  for (const char* text : {"", "0", "65536", "99999999999999999999"}) {
    auto mail = Email();
    mail->Port = 465;
    modal.Then([&](QDialog&) {
      DialogRow<TEditPropEditor>(1 + 4)->Edit->setText(QString::fromUtf8(text));
      DialogRow<TEditPropEditor>(2)->SetText("written");
      return mrOk;
    });
    mail->EditProperties();
    EXPECT_EQ(mail->Port, 465) << '"' << text << '"';
    EXPECT_EQ(mail->Host, "written");
  }
}

// ---------------------------------------------------------------------------------------------
// Against a local SMTP server.

constexpr const char* kUser = "pruefer";
constexpr const char* kPassword = "K\u00e4se-42";

struct TReceived {
  std::string MailFrom;
  std::vector<std::string> Recipients;
  std::string Subject;
  // The names of the message's headers, in their order.
  std::vector<std::string> Headers;
  std::string From;
  // As the parser reads the sender header: display name and address of each address.
  std::vector<std::pair<std::string, std::string>> FromAddresses;
  int FromDefects = 0;
  // Display name and address of the sender header, its encoded words decoded as RFC 2047
  // says (the parser above keeps a blank between adjacent ones).
  std::pair<std::string, std::string> FromByRfc2047;
  // The longest line of the message, without its CR LF.
  std::size_t LongestLine = 0;
  std::string Body;
  std::vector<std::pair<std::string, std::string>> Attachments;  // name, SHA-256
};

std::string Sha256Of(const std::filesystem::path& file) {
  Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
  Poco::DigestOutputStream out(engine);
  std::ifstream in(file, std::ios::binary);
  out << in.rdbuf();
  out.flush();
  return Poco::DigestEngine::digestToHex(engine.digest());
}

// An address of `size` octets, of parts no longer than a server takes (a local part of at
// most 64, domain labels of at most 63), its local part of `letter`s.
std::string AddressOf(std::size_t size, char letter = 'a') {
  const std::string domain = "example.org";
  const std::size_t rest = size - domain.size() - 1;
  const std::size_t labels = (rest - 1) / 64;
  std::string address(rest - 64 * labels, letter);
  address += '@';
  for (std::size_t i = 0; i < labels; ++i) address += std::string(63, 'h') + '.';
  return address + domain;
}

class EmailAiosmtpd : public TProgramFolderTest {
 protected:
  static void SetUpTestSuite() {
    if (access("/usr/bin/python3", X_OK) != 0) return;
    server_ = new TChildProcess({"/usr/bin/python3", KORVIX_TEST_DATA_DIR "/smtp_server.py", kUser, kPassword});
    if (const std::optional<std::string> line = server_->ReadLine(kPeerWaitMs)) port_ = std::stoi(*line);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    port_ = 0;
  }

  void SetUp() override {
    TProgramFolderTest::SetUp();
    if (port_ == 0)
      SKIP_FOR_MISSING_PEER() << "the local SMTP server did not start (Debian's python3-aiosmtpd is needed)";
    // Whatever an earlier test left unread.
    while (server_->ReadLine(0)) {
    }
  }

  std::unique_ptr<TBTEmailSenden> Mailer(int placeholders = 1) {
    auto mail = Email(placeholders);
    mail->Host = "127.0.0.1";
    mail->Port = port_;
    mail->User = kUser;
    mail->Password = kPassword;
    mail->SenderAddress = "anlage@example.org";
    mail->SetCaption("Anlage");
    return mail;
  }

  // A falling edge on "|SND".
  static void Edge(TFeed& feed) {
    feed.Set(0, High()).Step();
    feed.Set(0, Low()).Step();
  }

  static std::optional<TReceived> Received(int ms = kPeerWaitMs) {
    const std::optional<std::string> line = server_->ReadLine(ms);
    if (!line) return std::nullopt;
    Poco::JSON::Parser parser;
    const auto object = parser.parse(*line).extract<Poco::JSON::Object::Ptr>();
    TReceived r;
    r.MailFrom = object->getValue<std::string>("mail_from");
    for (const auto& to : *object->getArray("rcpt")) r.Recipients.push_back(to.toString());
    r.Subject = object->getValue<std::string>("subject");
    for (const auto& h : *object->getArray("headers")) r.Headers.push_back(h.toString());
    r.From = object->getValue<std::string>("from");
    for (const auto& a : *object->getArray("from_addresses")) {
      const auto pair = a.extract<Poco::JSON::Array::Ptr>();
      r.FromAddresses.emplace_back(pair->getElement<std::string>(0), pair->getElement<std::string>(1));
    }
    r.FromDefects = object->getValue<int>("from_defects");
    if (const auto sender = object->getArray("from_rfc2047"))
      r.FromByRfc2047 = {sender->getElement<std::string>(0), sender->getElement<std::string>(1)};
    r.LongestLine = object->getValue<std::size_t>("longest_line");
    r.Body = object->isNull("body") ? std::string() : object->getValue<std::string>("body");
    for (const auto& a : *object->getArray("attachments")) {
      const auto att = a.extract<Poco::JSON::Object::Ptr>();
      r.Attachments.emplace_back(att->getValue<std::string>("name"), att->getValue<std::string>("sha256"));
    }
    return r;
  }

  static TChildProcess* server_;
  static int port_;
};

TChildProcess* EmailAiosmtpd::server_ = nullptr;
int EmailAiosmtpd::port_ = 0;

TEST_F(EmailAiosmtpd, AWholeMessageArrivesAsComposed) {
  const std::filesystem::path existing = Put("Data/messwerte.bin", std::string("\x00\x01\xff binary\r\n.\r\n", 16));
  auto mail = Mailer(12);
  mail->SetCaption("Pr\u00fcfstand 1");
  mail->Recipients.Add(" list@x.de ");
  mail->Recipients.Add("");
  mail->Text.Add("v=$P12;w=$P1");
  mail->Attachments.Add("Data\\messwerte.bin");
  mail->Attachments.Add((Folder() / "fehlt.bin").string());
  TFeed feed(*mail);
  feed.Set(1, T(";a@x.de; b@y.de ;")).Set(2, T("Temperatur 25 \u00b0C"));
  feed.Set(14, T("Z")).Set(3, T("\u00e4"));
  Edge(feed);

  const std::optional<TReceived> r = Received();
  ASSERT_TRUE(r) << mail->LastError();
  EXPECT_EQ(r->MailFrom, "anlage@example.org");
  EXPECT_EQ(r->Recipients, (std::vector<std::string>{"list@x.de", "a@x.de", "b@y.de"}));
  EXPECT_EQ(r->Subject, "Temperatur 25 \u00b0C");
  EXPECT_EQ(r->From, "Pr\u00fcfstand 1 <anlage@example.org>");
  EXPECT_EQ(r->Body.substr(0, r->Body.find_last_not_of("\r\n") + 1), "v=Z;w=\u00e4");
  ASSERT_EQ(r->Attachments.size(), 1u);
  EXPECT_EQ(r->Attachments[0].first, "messwerte.bin");
  EXPECT_EQ(r->Attachments[0].second, Sha256Of(existing));
  EXPECT_EQ(mail->LastError(), "");
}

TEST_F(EmailAiosmtpd, TheSenderHeaderReadsAsOneAddressWithTheCaptionAsItsName) {
  const std::string filler(40, 'x');
  struct TCase {
    std::string Caption;
    std::string Name;  // as a mail reader shows it
  } cases[] = {
      {"@mail", "@mail"},
      {"Anlage, Halle 2", "Anlage, Halle 2"},
      {"Sag \"Hallo\" \\ Welt: ok;", "Sag \"Hallo\" \\ Welt: ok;"},
      {"Pr\u00fcfstand S\u00fcd", "Pr\u00fcfstand S\u00fcd"},
      {"Kessel <1>", "Kessel <1>"},
      {"Tabelle\rZeile", "Tabelle Zeile"},
      // Longer than one encoded word: the words end before a character that would not fit
      // whole. (Python's parser, unlike RFC 2047, keeps the folding blank between words.)
      {filler + "\u00e4\u00f6\u00fc\u00df" + filler + "\u20ac",
       filler + "\u00e4\u00f6 \u00fc\u00df" + filler + " \u20ac"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Caption);
    auto mail = Mailer();
    mail->SetCaption(c.Caption);
    mail->Recipients.Add("a@x.de");
    TFeed feed(*mail);
    Edge(feed);
    const std::optional<TReceived> r = Received();
    ASSERT_TRUE(r) << mail->LastError();
    EXPECT_EQ(r->MailFrom, "anlage@example.org");
    EXPECT_EQ(r->FromAddresses, (std::vector<std::pair<std::string, std::string>>{{c.Name, "anlage@example.org"}}));
    EXPECT_EQ(r->FromDefects, 0);
  }
}

// A strict server refuses a line over 998 octets, and a header line holds the header's
// name and, for the sender, the address besides the text: every header line fits
// whatever the caption, the subject, the addresses and the attachment's name, and the
// reader gets each whole.
TEST_F(EmailAiosmtpd, EveryHeaderLineFitsWhateverItsTextsAndAddresses) {
  // `size` characters of `words` over and over, as a caption or a subject a user types.
  const auto words = [](const std::string& words, std::size_t size) {
    std::string text;
    while (text.size() < size) text += words;
    return text.substr(0, size);
  };
  struct TCase {
    std::string Caption;
    std::size_t Sender;
    std::vector<std::string> Recipients;
    std::string Subject;
    std::string Attachment;
  };
  const std::vector<std::string> one{"a@x.de"};
  const std::vector<std::string> three{AddressOf(254, 'b'), AddressOf(254, 'c'), AddressOf(254, 'd')};
  const TCase cases[] = {
      {words("Halle 2, Kessel 14 ", 880), 196, one, "Hi", ""},
      {words("Kessel ", 750), 254, one, "Hi", ""},
      // The longest name that goes quoted, every character doubled.
      {std::string(449, '"'), 254, one, "Hi", ""},
      {words("Pr\u00fcfstand ", 1200), 254, one, "Hi", ""},
      // Attachments' names are at most 255 bytes long.
      {"Anlage", 254, three, words("Wort ", 900), std::string(251, '"') + ".csv"},
      {"Anlage", 254, one, words("Gr\u00fc\u00dfe ", 1000), "\u00e4" + std::string(249, '"') + ".csv"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Caption.substr(0, 20) + "... (" + std::to_string(c.Caption.size()) + " bytes), sender of " +
                 std::to_string(c.Sender) + ", subject of " + std::to_string(c.Subject.size()));
    auto mail = Mailer();
    mail->SetCaption(c.Caption);
    mail->SenderAddress = AddressOf(c.Sender);
    for (const std::string& to : c.Recipients) mail->Recipients.Add(to);
    if (!c.Attachment.empty()) mail->Attachments.Add(Put(c.Attachment, "1;2").string());
    TFeed feed(*mail);
    feed.Set(2, T(c.Subject));
    Edge(feed);
    // The sending has ended: a message the server refused is not waited for.
    EXPECT_EQ(mail->LastError(), "");
    if (!mail->LastError().empty()) continue;
    const std::optional<TReceived> r = Received();
    ASSERT_TRUE(r);
    EXPECT_LE(r->LongestLine, 998u);
    EXPECT_EQ(r->FromByRfc2047, std::make_pair(c.Caption, mail->SenderAddress));
    EXPECT_EQ(r->FromDefects, 0);
    EXPECT_EQ(r->Recipients, c.Recipients);
    EXPECT_EQ(r->Subject, c.Subject);
    if (!c.Attachment.empty()) {
      ASSERT_EQ(r->Attachments.size(), 1u);
      EXPECT_EQ(r->Attachments[0].first, c.Attachment);
    }
  }
}

// The subject comes from a text input that a circuit may fill from the network: no
// text of a header, nor an attachment's name, starts a header, a parameter or the body
// of its own.
TEST_F(EmailAiosmtpd, LineBreaksInHeaderTextsAddNoHeaders) {
  struct TCase {
    std::string Caption, Subject, FileName;
    // As the server reads them.
    std::string Name, ShownSubject, ShownFileName;
  };
  const std::string plain = "log.csv";
  const TCase reference{"Anlage", "Hi", plain, "Anlage", "Hi", plain};
  const TCase cases[] = {
      {"Anlage", "Hi\r\nBcc: victim@evil.example\r\nX-Injected: yes\r\n\r\nforged body", plain, "Anlage",
       "Hi  Bcc: victim@evil.example  X-Injected: yes    forged body", plain},
      {"Anlage", "Hi\nBcc: victim@evil.example", plain, "Anlage", "Hi Bcc: victim@evil.example", plain},
      {"Anlage", "Hi\rX-Injected: yes", plain, "Anlage", "Hi X-Injected: yes", plain},
      {"Anlage", "Gr\u00fc\u00dfe\r\nBcc: victim@evil.example", plain, "Anlage",
       "Gr\u00fc\u00dfe  Bcc: victim@evil.example", plain},
      {"Anlage",
       "Tab\there\x7f"
       "end",
       plain, "Anlage", "Tab here end", plain},
      {"Anlage\r\nBcc: victim@evil.example", "Hi", plain, "Anlage  Bcc: victim@evil.example", "Hi", plain},
      {"Anlage", "Hi", "log\nX-Injected: yes.csv", "Anlage", "Hi", "log X-Injected: yes.csv"},
      {"Anlage", "Hi", "e\"; name=\"evil.exe", "Anlage", "Hi", "e\"; name=\"evil.exe"},
      {"Anlage", "Hi", "Gr\u00fc\u00dfe \"1\".csv", "Anlage", "Hi", "Gr\u00fc\u00dfe \"1\".csv"},
      // Longer than a header line may be.
      {"Anlage", std::string(5000, 'S'), plain, "Anlage", std::string(5000, 'S'), plain},
      {"Anlage", "Gr\u00fc\u00dfe " + std::string(2000, '"'), plain, "Anlage",
       "Gr\u00fc\u00dfe " + std::string(2000, '"'), plain},
  };
  const auto send = [&](const TCase& c) {
    auto mail = Mailer();
    mail->SetCaption(c.Caption);
    mail->Recipients.Add("a@x.de");
    mail->Text.Add("Wert");
    mail->Attachments.Add(Put(c.FileName, "1;2").string());
    TFeed feed(*mail);
    feed.Set(2, T(c.Subject));
    Edge(feed);
    std::optional<TReceived> r = Received();
    EXPECT_TRUE(r) << mail->LastError();
    return r;
  };
  const std::optional<TReceived> plainMessage = send(reference);
  ASSERT_TRUE(plainMessage);
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Caption + " | " + c.Subject + " | " + c.FileName));
    const std::optional<TReceived> r = send(c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Headers, plainMessage->Headers);
    EXPECT_EQ(r->Subject, c.ShownSubject);
    EXPECT_EQ(r->FromAddresses, (std::vector<std::pair<std::string, std::string>>{{c.Name, "anlage@example.org"}}));
    EXPECT_EQ(r->Recipients, std::vector<std::string>{"a@x.de"});
    EXPECT_EQ(r->Body.substr(0, r->Body.find_last_not_of("\r\n") + 1), "Wert");
    ASSERT_EQ(r->Attachments.size(), 1u);
    EXPECT_EQ(r->Attachments[0].first, c.ShownFileName);
  }
}

TEST_F(EmailAiosmtpd, TwoEdgesSendTwoMessagesWithOneAttachmentEach) {
  const std::filesystem::path file = Put("a.bin", "abc");
  auto mail = Mailer();
  mail->Recipients.Add("a@x.de");
  mail->Text.Add("Wert $P1");
  mail->Attachments.Add(file.string());
  TFeed feed(*mail);
  for (const char* value : {"1", "2"}) {
    feed.Set(3, T(value));
    Edge(feed);
    const std::optional<TReceived> r = Received();
    ASSERT_TRUE(r) << mail->LastError();
    EXPECT_EQ(r->Body.substr(0, r->Body.find_last_not_of("\r\n") + 1), std::string("Wert ") + value);
    ASSERT_EQ(r->Attachments.size(), 1u) << value;
    EXPECT_EQ(r->Attachments[0].second, Sha256Of(file));
  }
  // Held low, nothing more is sent.
  feed.Step().Step();
  EXPECT_FALSE(Received(200));
}

TEST_F(EmailAiosmtpd, NothingIsSentWithoutAnAddressOrWithAWrongPassword) {
  struct TCase {
    const char* What;
    std::string Password;
    std::vector<std::string> Stored;
    const char* To;
  };
  const TCase cases[] = {
      {"only blank addresses", kPassword, {" ", ""}, " ; ;"},
      {"a wrong password", "falsch", {"a@x.de"}, ""},
  };
  for (const TCase& c : cases) {
    auto mail = Mailer();
    mail->Password = c.Password;
    for (const std::string& line : c.Stored) mail->Recipients.Add(line);
    TFeed feed(*mail);
    feed.Set(1, T(c.To));
    Edge(feed);
    EXPECT_FALSE(Received(300)) << c.What;
  }
  // The server still takes the next message: no connection was left in a broken state.
  auto mail = Mailer();
  mail->Recipients.Add("a@x.de");
  TFeed feed(*mail);
  Edge(feed);
  EXPECT_TRUE(Received()) << mail->LastError();
}

TEST_F(EmailAiosmtpd, AServerThatIsDownCostsNothingAndTheNextEdgeSends) {
  // A port nobody listens on: bound and closed again.
  int closedPort = 0;
  {
    Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
    closedPort = probe.address().port();
  }
  auto mail = Mailer();
  mail->Port = closedPort;
  mail->Recipients.Add("a@x.de");
  TFeed feed(*mail);
  feed.Set(0, High()).Step();
  feed.Set(0, Low());
  EXPECT_NO_THROW(feed.Step());
  EXPECT_NE(mail->LastError(), "");
  EXPECT_EQ(mail->OutputCount, 0);
  mail->Port = port_;
  Edge(feed);
  EXPECT_TRUE(Received()) << mail->LastError();
}

// ---------------------------------------------------------------------------------------------
// Against servers that offer TLS, with a certificate the server makes for 127.0.0.1.

class EmailTls : public EmailAiosmtpd {
 protected:
  struct TServer {
    TChildProcess* Process = nullptr;
    int Port = 0;
  };

  static void SetUpTestSuite() {
    if (access("/usr/bin/python3", X_OK) != 0 || access("/usr/bin/openssl", X_OK) != 0) return;
    char folder[] = "/tmp/korvix-smtp-tls-XXXXXX";
    if (!mkdtemp(folder)) return;
    folder_ = folder;
    for (const char* mode : {"starttls", "tls"}) {
      const std::filesystem::path dir = folder_ / mode;
      std::filesystem::create_directory(dir);
      TServer& s = std::string(mode) == "tls" ? implicit_ : starttls_;
      s.Process = new TChildProcess(
          {"/usr/bin/python3", KORVIX_TEST_DATA_DIR "/smtp_server.py", kUser, kPassword, mode, dir.string()});
      if (const std::optional<std::string> line = s.Process->ReadLine(kPeerWaitMs)) s.Port = std::stoi(*line);
    }
    certificate_ = Bytes(folder_ / "starttls" / "cert.pem");
    implicitCertificate_ = Bytes(folder_ / "tls" / "cert.pem");
  }
  static void TearDownTestSuite() {
    for (TServer* s : {&starttls_, &implicit_}) {
      delete s->Process;
      *s = {};
    }
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
    folder_.clear();
  }

  void SetUp() override {
    TProgramFolderTest::SetUp();
    if (starttls_.Port == 0 || implicit_.Port == 0)
      SKIP_FOR_MISSING_PEER()
          << "the local TLS SMTP servers did not start (Debian's python3-aiosmtpd and openssl are needed)";
    for (TServer* s : {&starttls_, &implicit_})
      while (s->Process->ReadLine(0)) {
      }
  }

  std::unique_ptr<TBTEmailSenden> TlsMailer() {
    auto mail = Mailer();
    mail->Port = starttls_.Port;
    mail->Recipients.Add("a@x.de");
    mail->Text.Add("Wert $P1");
    return mail;
  }

  // What a server reported after a sending, which has ended by then: "starttls",
  // "auth in TLS", "auth in clear", "message".
  static std::vector<std::string> Reported(TServer& server) {
    std::vector<std::string> seen;
    while (const std::optional<std::string> line = server.Process->ReadLine(300)) {
      const auto object = Poco::JSON::Parser().parse(*line).extract<Poco::JSON::Object::Ptr>();
      if (!object->has("event")) seen.push_back("message");
      else if (object->getValue<std::string>("event") == "starttls") seen.push_back("starttls");
      else seen.push_back(object->getValue<bool>("tls") ? "auth in TLS" : "auth in clear");
    }
    return seen;
  }

  static std::filesystem::path folder_;
  static TServer starttls_, implicit_;
  static std::string certificate_, implicitCertificate_;
};

std::filesystem::path EmailTls::folder_;
EmailTls::TServer EmailTls::starttls_, EmailTls::implicit_;
std::string EmailTls::certificate_, EmailTls::implicitCertificate_;

TEST_F(EmailTls, TheLoginWaitsForStartTls) {
  mail::testing::SetExtraTrustedCertificate(certificate_);
  auto mail = TlsMailer();
  TFeed feed(*mail);
  Edge(feed);
  EXPECT_EQ(mail->LastError(), "");
  EXPECT_EQ(Reported(starttls_), (std::vector<std::string>{"starttls", "auth in TLS", "message"}));
}

TEST_F(EmailTls, AnUntrustedCertificateEndsTheSendingBeforeTheLoginInTheUsersLanguage) {
  struct TCase {
    int Language;
    const char* Text;
  } cases[] = {
      {0,
       "E-Mail nicht gesendet: Das Zertifikat des Servers 127.0.0.1 ist nicht vertrauensw\u00fcrdig (selbst "
       "signiertes Zertifikat)"},
      {1, "E-mail not sent: the certificate of the server 127.0.0.1 is not trusted (self-signed certificate)"},
      {2,
       "E-mail non envoy\u00e9 : le certificat du serveur 127.0.0.1 n\u00b4est pas digne de confiance (certificat "
       "auto-sign\u00e9)"},
  };
  std::vector<std::string> status;
  services::StatusMessage = [&](const std::string& text) { status.push_back(text); };
  // Trusting another server's certificate does not make this one's trusted.
  mail::testing::SetExtraTrustedCertificate(implicitCertificate_);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Language);
    TLanguageScope language(c.Language);
    status.clear();
    auto mail = TlsMailer();
    TFeed feed(*mail);
    Edge(feed);
    EXPECT_EQ(Reported(starttls_), std::vector<std::string>{"starttls"});
    EXPECT_EQ(mail->LastError(), c.Text);
    EXPECT_EQ(status, std::vector<std::string>{mail->LastError()});
  }
}

TEST_F(EmailTls, TlsFromTheFirstByte) {
  mail::TMailMessage message;
  message.SenderAddress = "anlage@example.org";
  message.Recipients = {"a@x.de"};
  message.Body = "Wert";
  mail::TSmtpServer server{"127.0.0.1", implicit_.Port, kUser, kPassword, true};
  std::string error;
  EXPECT_EQ(mail::SendMail(server, message, error), mail::TMailResult::Untrusted) << error;
  EXPECT_EQ(Reported(implicit_), std::vector<std::string>{});

  mail::testing::SetExtraTrustedCertificate(implicitCertificate_);
  error.clear();
  EXPECT_EQ(mail::SendMail(server, message, error), mail::TMailResult::Sent) << error;
  EXPECT_EQ(Reported(implicit_), (std::vector<std::string>{"auth in TLS", "message"}));
}

// A name that the lookup gives an address for is still what the certificate must be for.
TEST_F(EmailTls, TheCertificateIsCheckedForTheNameNotItsAddress) {
  mail::testing::SetExtraTrustedCertificate(certificate_);
  mail::testing::SetResolver([](const std::string&) { return std::vector<std::string>{"127.0.0.1"}; });
  struct TCase {
    const char* Host;
    const char* Error;
    std::vector<std::string> Reported;
  } cases[] = {
      {"localhost", "", {"starttls", "auth in TLS", "message"}},
      {"mail.example.org",
       "E-mail not sent: the certificate of the server mail.example.org is not trusted (certificate for another "
       "host name)",
       {"starttls"}},
  };
  TLanguageScope language(1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Host);
    auto mail = TlsMailer();
    mail->Host = c.Host;
    TFeed feed(*mail);
    Edge(feed);
    EXPECT_EQ(mail->LastError(), c.Error);
    EXPECT_EQ(Reported(starttls_), c.Reported);
  }
}

TEST(EmailCertificate, TheCommonFailuresAreNamedInEachLanguage) {
  struct TCase {
    QSslError::SslError Error;
    std::array<const char*, 3> Texts;  // German, English, French
  };
  const std::array<const char*, 3> unknownIssuer = {"Zertifikat eines unbekannten Ausstellers",
                                                    "certificate of an unknown issuer",
                                                    "certificat d\u00b4un \u00e9metteur inconnu"};
  const TCase cases[] = {
      {QSslError::SelfSignedCertificate,
       {"selbst signiertes Zertifikat", "self-signed certificate", "certificat auto-sign\u00e9"}},
      {QSslError::CertificateExpired, {"abgelaufenes Zertifikat", "expired certificate", "certificat expir\u00e9"}},
      {QSslError::HostNameMismatch,
       {"Zertifikat f\u00fcr einen anderen Hostnamen", "certificate for another host name",
        "certificat pour un autre nom d\u00b4h\u00f4te"}},
      {QSslError::UnableToGetLocalIssuerCertificate, unknownIssuer},
      {QSslError::UnableToGetIssuerCertificate, unknownIssuer},
      {QSslError::UnableToVerifyFirstCertificate, unknownIssuer},
      {QSslError::SelfSignedCertificateInChain, unknownIssuer},
  };
  for (const TCase& c : cases) {
    const std::string reason = mail::CertificateReason(QSslError(c.Error));
    for (int language = 0; language < 3; ++language)
      EXPECT_EQ(LocalizedLine(reason, language), c.Texts[static_cast<std::size_t>(language)])
          << "error " << c.Error << ", language " << language;
  }
  // A rarer failure keeps the TLS library's own text.
  const QSslError revoked(QSslError::CertificateRevoked);
  EXPECT_EQ(mail::CertificateReason(revoked), revoked.errorString().toStdString());
}

// ---------------------------------------------------------------------------------------------
// Against servers that hold the sending: they answer too slowly or too much.

// A server of the test's own on 127.0.0.1, serving one client on a thread.
class TLoopbackPeer {
 public:
  TLoopbackPeer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  virtual ~TLoopbackPeer() {
    Stop();
    if (listener_ >= 0) ::close(listener_);
  }
  TLoopbackPeer(const TLoopbackPeer&) = delete;
  TLoopbackPeer& operator=(const TLoopbackPeer&) = delete;

  int Port() const { return port_; }

 protected:
  // The last step of a peer's constructor.
  void Start() {
    if (port_ != 0) thread_ = std::thread([this] { Serve(); });
  }
  // The first step of a peer's destructor, before its members go.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  virtual void Serve() = 0;

  // The client's connection, or -1.
  int Accept() const { return Ready(listener_, POLLIN) ? ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC) : -1; }

  // Waits in short steps, so that the test's end ends it too.
  bool Ready(int fd, short events) const {
    pollfd p{fd, events, 0};
    while (!stop_)
      if (::poll(&p, 1, 20) != 0) return (p.revents & (POLLERR | POLLNVAL)) == 0;
    return false;
  }

  // `bytes` in pieces of `step` bytes, each after `pauseMs`.
  bool Send(int fd, const std::string& bytes, std::size_t step = 0, int pauseMs = 0) const {
    if (step == 0) step = bytes.size();
    for (std::size_t at = 0; at < bytes.size();) {
      if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      if (!Ready(fd, POLLOUT)) return false;
      const ssize_t n = ::send(fd, bytes.data() + at, std::min(step, bytes.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (n > 0) at += static_cast<std::size_t>(n);
    }
    return true;
  }

  std::atomic<bool> stop_{false};

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A server that holds an SMTP client as a hostile one would: its greeting, `GreetingRepeat`
// times over, then to each line the client sends one reply, `Repeat` times over; each
// sent whole or one byte each `PauseMs`, and each repetition after `LinePauseMs`, until
// the client hangs up or the test ends.
class THostilePeer : public TLoopbackPeer {
 public:
  struct TScript {
    std::string Greeting;
    std::string Reply;
    std::size_t Repeat = 1;
    int PauseMs = 0;
    std::size_t GreetingRepeat = 1;
    int LinePauseMs = 0;
  };

  explicit THostilePeer(TScript script) : script_(std::move(script)) { Start(); }
  ~THostilePeer() override { Stop(); }

 private:
  bool SendRepeated(int fd, const std::string& text, std::size_t times) const {
    for (std::size_t i = 0; i < times; ++i) {
      if (script_.LinePauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(script_.LinePauseMs));
      if (!Send(fd, text, script_.PauseMs > 0 ? 1 : 0, script_.PauseMs)) return false;
    }
    return true;
  }

  void Serve() override {
    const int fd = Accept();
    if (fd < 0) return;
    bool open = SendRepeated(fd, script_.Greeting, script_.GreetingRepeat);
    while (open && Ready(fd, POLLIN)) {
      char c = 0;
      if (::recv(fd, &c, 1, 0) != 1) break;
      if (c == '\n') open = SendRepeated(fd, script_.Reply, script_.Repeat);
    }
    ::close(fd);
  }

  TScript script_;
};

// A server that takes one message as a strict one does: commands, and the message's end,
// only at CR LF. It keeps every byte the client sends after DATA; one that does not
// `TakeData` reads none of them.
class TRecordingPeer : public TLoopbackPeer {
 public:
  explicit TRecordingPeer(bool takeData = true) : takeData_(takeData) { Start(); }
  ~TRecordingPeer() override { Stop(); }

  // What came after DATA, once the client has hung up.
  std::string AfterData() {
    if (afterData_.wait_for(kWaitCap) != std::future_status::ready) return "(the client did not hang up)";
    return afterData_.get();
  }

 private:
  void Serve() override {
    std::string kept;
    const int fd = Accept();
    if (fd >= 0) {
      Converse(fd, kept);
      ::close(fd);
    }
    kept_.set_value(kept);
  }

  void Converse(int fd, std::string& kept) {
    if (!Send(fd, "220 ok\r\n")) return;
    std::string pending;
    bool afterData = false, inData = false;
    while (Ready(fd, POLLIN)) {
      char chunk[4096];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      pending.append(chunk, static_cast<std::size_t>(n));
      if (afterData) kept.append(chunk, static_cast<std::size_t>(n));
      for (;;) {
        if (inData) {
          // The DATA line's CR LF begins the first line of the message.
          const std::size_t end = ("\r\n" + pending).find("\r\n.\r\n");
          if (end == std::string::npos) break;
          pending.erase(0, end + 3);
          inData = false;
          if (!Send(fd, "250 ok\r\n")) return;
          continue;
        }
        const std::size_t lineEnd = pending.find("\r\n");
        if (lineEnd == std::string::npos) break;
        const std::string command = pending.substr(0, 4);
        pending.erase(0, lineEnd + 2);
        if (command == "QUIT") {
          Send(fd, "221 bye\r\n");
          // Whatever the client sends after it, until it hangs up, is kept too.
          continue;
        }
        if (command != "DATA") {
          if (!Send(fd, "250 ok\r\n")) return;
          continue;
        }
        if (!Send(fd, "354 go on\r\n")) return;
        afterData = inData = true;
        kept += pending;
        if (!takeData_) {
          while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
          return;
        }
      }
    }
  }

  const bool takeData_;
  std::promise<std::string> kept_;
  std::future<std::string> afterData_ = kept_.get_future();
};

// Each ends the sending by the limit it passes, the memory it took stays small, and the
// status line tells the user in the user's language.
TEST(EmailHostileServer, EndsWithinItsLimitsAndSaysWhy) {
  const std::string line1000 = "250-" + std::string(994, 'x') + "\r\n";
  mail::TSmtpLimits shortLimits;
  shortLimits.ReplyMs = 400;
  shortLimits.ExchangeMs = 5000;
  mail::TSmtpLimits shortExchange;
  shortExchange.ReplyMs = 2000;
  shortExchange.ExchangeMs = 1000;
  mail::TSmtpLimits secondReply;
  secondReply.ReplyMs = 1000;
  secondReply.ExchangeMs = 5000;
  struct TCase {
    const char* What;
    THostilePeer::TScript Script;
    mail::TSmtpLimits Limits;
    int Language;
    std::string Status;
  };
  const TCase cases[] = {
      {"a greeting one byte at a time, without end",
       {"220 " + std::string(200, 'x') + "\r\n", "250 ok\r\n", 1, 50},
       shortLimits,
       0,
       "E-Mail nicht gesendet: Der Server 127.0.0.1 antwortet zu langsam (keine vollst\u00e4ndige Antwort innerhalb "
       "von 400 ms)"},
      // Each line well within the reply's limit, the reply never.
      {"a greeting of endless lines, one each 0.3 s",
       {"220-wait\r\n", "250 ok\r\n", 1, 0, 1'000'000, 300},
       secondReply,
       1,
       "E-mail not sent: the server 127.0.0.1 answers too slowly (no complete reply within 1 s)"},
      {"each reply in time, but slowly",
       {"220 ok\r\n", "250 ok\r\n", 1, 50},
       shortExchange,
       2,
       "E-mail non envoy\u00e9 : le serveur 127.0.0.1 r\u00e9pond trop lentement (l\u00b4\u00e9change n\u00b4a pas pris "
       "fin en 1 s)"},
      // The transport's own limits.
      {"an extended greeting of endless long lines",
       {"220 ok\r\n", line1000, 256 * 1024, 0},
       {},
       1,
       "E-mail not sent: the server 127.0.0.1 answers at too great a length (a reply of more than 16384 bytes)"},
      {"an extended greeting of endless short lines",
       {"220 ok\r\n", "250-x\r\n", 1024 * 1024, 0},
       {},
       0,
       "E-Mail nicht gesendet: Der Server 127.0.0.1 antwortet zu ausf\u00fchrlich (eine Antwort mit mehr als 100 "
       "Zeilen)"},
  };
  // The first sending of the program loads the TLS library and the system's
  // authorities, which is no memory of the exchange: one to a server that is down does.
  {
    int closedPort = 0;
    {
      const THostilePeer gone({});
      closedPort = gone.Port();
    }
    std::string error;
    EXPECT_EQ(mail::SendMail({"127.0.0.1", closedPort, "", "", false}, {"a@x.de", "", {"b@x.de"}, "", "", {}}, error),
              mail::TMailResult::Failed);
  }
  std::vector<std::string> status;
  services::StatusMessage = [&](const std::string& text) { status.push_back(text); };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TLanguageScope language(c.Language);
    status.clear();
    THostilePeer peer(c.Script);
    ASSERT_NE(peer.Port(), 0);
    auto mail = Email();
    mail->Host = "127.0.0.1";
    mail->Port = peer.Port();
    mail->SenderAddress = "anlage@example.org";
    mail->Recipients.Add("a@x.de");
    mail->Limits = c.Limits;
    TFeed feed(*mail);
    feed.Set(0, High()).Step();
    const TPeakMemoryScope memory;
    feed.Set(0, Low()).Step();
    EXPECT_LT(memory.GrowthBytes(), 8 << 20);
    EXPECT_EQ(mail->LastError(), c.Status);
    EXPECT_EQ(status, std::vector<std::string>{c.Status});
  }
}

// A name server that never answers: each lookup returns, with nothing, when the test
// ends (or at the wait cap).
class TSilentResolver {
 public:
  TSilentResolver() {
    mail::testing::SetResolver([gate = gate_](const std::string& host) {
      std::unique_lock lock(gate->Mutex);
      gate->Asked.push_back(host);
      gate->Opened.wait_for(lock, kWaitCap, [&] { return gate->Open; });
      return std::vector<std::string>{};
    });
  }
  ~TSilentResolver() {
    {
      const std::lock_guard lock(gate_->Mutex);
      gate_->Open = true;
    }
    gate_->Opened.notify_all();
    mail::testing::SetResolver(nullptr);
  }
  TSilentResolver(const TSilentResolver&) = delete;
  TSilentResolver& operator=(const TSilentResolver&) = delete;

  std::vector<std::string> Asked() const {
    const std::lock_guard lock(gate_->Mutex);
    return gate_->Asked;
  }

 private:
  struct TGate {
    std::mutex Mutex;
    std::condition_variable Opened;
    bool Open = false;
    std::vector<std::string> Asked;
  };
  std::shared_ptr<TGate> gate_ = std::make_shared<TGate>();
};

class EmailPeer : public TProgramFolderTest {
 protected:
  void SetUp() override {
    TProgramFolderTest::SetUp();
    services::StatusMessage = [this](const std::string& text) { status_.push_back(text); };
  }

  static std::unique_ptr<TBTEmailSenden> Mailer(const std::string& host, int port) {
    auto mail = Email();
    mail->Host = host;
    mail->Port = port;
    mail->SenderAddress = "anlage@example.org";
    mail->Recipients.Add("a@x.de");
    mail->Text.Add("$P1");
    return mail;
  }

  // A falling edge on "|SND" with `text` on "$P1".
  static void Send(TBTEmailSenden& mail, const std::string& text = "Wert") {
    TFeed feed(mail);
    feed.Set(3, T(text)).Set(0, High()).Step();
    feed.Set(0, Low()).Step();
  }

  std::vector<std::string> status_;
};

// Where `bytes` has a CR or LF that is no part of a CR LF; npos where it has none.
std::size_t LoneLineEnd(const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes.compare(at, 2, "\r\n") == 0) ++at;
    else if (bytes[at] == '\r' || bytes[at] == '\n') return at;
  }
  return std::string::npos;
}

// What follows the empty line after a message's headers; all of it without one.
std::string AfterTheHeaders(const std::string& sent) {
  const std::size_t end = sent.find("\r\n\r\n");
  return end == std::string::npos ? sent : sent.substr(end + 4);
}

// The lines of `bytes` that are longer than a line may be (998 octets before its CR LF).
std::vector<std::size_t> LongLines(const std::string& bytes) {
  std::vector<std::size_t> lengths;
  for (std::size_t from = 0; from <= bytes.size();) {
    const std::size_t end = std::min(bytes.find("\r\n", from), bytes.size());
    if (end - from > 998) lengths.push_back(end - from);
    from = end + 2;
  }
  return lengths;
}

// Where `bytes` has a control byte other than tab and the line ends (a NUL among them);
// npos where it has none.
std::size_t ControlByte(const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at)
    if (const auto u = static_cast<unsigned char>(bytes[at]);
        (u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F)
      return at;
  return std::string::npos;
}

// The message's text as its reader gets it from what followed DATA: up to the line
// ".", a doubled leading dot undone, and quoted-printable decoded where the headers
// declare it.
std::string ReadBack(const std::string& sent) {
  const std::size_t headersEnd = sent.find("\r\n\r\n");
  if (headersEnd == std::string::npos) return "(no end of the headers)";
  const std::string headers = sent.substr(0, headersEnd + 2);
  const std::string wire = "\r\n" + sent.substr(headersEnd + 4);
  const std::size_t end = wire.find("\r\n.\r\n");
  if (end == std::string::npos) return "(no end of the message)";
  std::string text;
  for (std::size_t from = 2; from <= end;) {
    const std::size_t lineEnd = std::min(wire.find("\r\n", from), end);
    if (from > 2) text += "\r\n";
    text += wire.substr(wire[from] == '.' ? from + 1 : from, lineEnd - from - (wire[from] == '.' ? 1 : 0));
    from = lineEnd + 2;
  }
  if (headers.find("\r\nContent-Transfer-Encoding: quoted-printable\r\n") == std::string::npos) return text;
  std::istringstream in(text);
  Poco::Net::QuotedPrintableDecoder decoder(in);
  return std::string(std::istreambuf_iterator<char>(decoder), std::istreambuf_iterator<char>());
}

// `text` with every line end (CR LF, LF or CR) as CR LF, and none at its end.
std::string CrLfText(const std::string& text) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      lines += text[i];
      continue;
    }
    if (text.compare(i, 2, "\r\n") == 0) ++i;
    lines += "\r\n";
  }
  if (lines.ends_with("\r\n")) lines.resize(lines.size() - 2);
  return lines;
}

// What follows DATA, as a server that takes a lone LF or CR for a line end would read it
// too: every line ends in CR LF, a line that begins with a dot has it doubled, and the
// one message ends before QUIT. A strict server also refuses a line over 998 octets and
// a NUL, so a text that holds them goes in a form that does not. Whatever form it takes,
// the reader gets the text whole. A text input can come from the network.
TEST_F(EmailPeer, EveryLineOfTheTextEndsInCrLfWithItsDotDoubled) {
  struct TCase {
    std::string Text;
    // From the line after the headers on; not compared where empty.
    std::string Sent;
  };
  const std::string longest(998, 'B');
  const TCase cases[] = {
      {"a\n.\nMAIL FROM:<x@y>\nend", "a\r\n..\r\nMAIL FROM:<x@y>\r\nend\r\n.\r\nQUIT\r\n"},
      {"a\r.\rMAIL FROM:<x@y>\rend", "a\r\n..\r\nMAIL FROM:<x@y>\r\nend\r\n.\r\nQUIT\r\n"},
      {"a\n.\r\nend", "a\r\n..\r\nend\r\n.\r\nQUIT\r\n"},
      {"Wert: 1 \u00b0C\n.\nRCPT TO:<other@example.net>\r\rDATA",
       "Wert: 1 =C2=B0C\r\n..\r\nRCPT TO:<other@example.net>\r\n\r\nDATA\r\n.\r\nQUIT\r\n"},
      {".", "..\r\n.\r\nQUIT\r\n"},
      {"Ende\n", "Ende\r\n.\r\nQUIT\r\n"},
      // The longest line that goes as it stands, and a tab.
      {longest + "\n\tx", longest + "\r\n\tx\r\n.\r\nQUIT\r\n"},
      {std::string(5000, 'A'), ""},
      {"kurz\n" + longest + "C\nkurz", ""},
      {"." + std::string(3000, '.') + "\n.\n" + std::string(1200, ' ') + "\n", ""},
      {std::string("a\0b", 3), ""},
      {std::string("\0\n.\0\n\0", 6), ""},
      {"Ton\a, Escape\x1b[0m, Entf\x7f, Seite\f", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Text.substr(0, 40)) + ", " + std::to_string(c.Text.size()) + " bytes");
    TRecordingPeer peer;
    ASSERT_NE(peer.Port(), 0);
    auto mail = Mailer("127.0.0.1", peer.Port());
    Send(*mail, c.Text);
    EXPECT_EQ(mail->LastError(), "");
    const std::string sent = peer.AfterData();
    EXPECT_EQ(LoneLineEnd(sent), std::string::npos) << ::testing::PrintToString(sent);
    EXPECT_EQ(LongLines(sent), std::vector<std::size_t>{});
    EXPECT_EQ(ControlByte(sent), std::string::npos) << ::testing::PrintToString(sent.substr(0, 400));
    if (!c.Sent.empty()) {
      EXPECT_EQ(AfterTheHeaders(sent), c.Sent);
    }
    EXPECT_EQ(ReadBack(sent), CrLfText(c.Text));
  }
}

// A header line holds at most 998 octets too, however long the caption, the subject and
// the addresses, even those longer than a strict server takes in a command.
TEST_F(EmailPeer, NoHeaderLineIsLongerThanALineMayBe) {
  struct TCase {
    std::string Caption, Subject;
    std::string Sender = "anlage@example.org";
    std::vector<std::string> Recipients = {"a@x.de"};
  } cases[] = {
      {std::string(1500, 'K'), std::string(5000, 'S')},
      {std::string(600, '"'), std::string(1000, '\\')},
      {"Anlage " + std::string(990, 'k'), "Wort " + std::string(995, 's')},
      // The longest addresses a message takes.
      {"Anlage " + std::string(880, 'k'), "Hi", AddressOf(992), {AddressOf(992, 'b'), AddressOf(992, 'c')}},
      {"Pr\u00fcfstand", "Hi", AddressOf(992)},
      {"", "Hi", AddressOf(992)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Caption.substr(0, 20) + " | " + c.Subject.substr(0, 20) + " | sender of " +
                 std::to_string(c.Sender.size()));
    TRecordingPeer peer;
    ASSERT_NE(peer.Port(), 0);
    auto mail = Mailer("127.0.0.1", peer.Port());
    mail->SetCaption(c.Caption);
    mail->SenderAddress = c.Sender;
    mail->Recipients.Clear();
    for (const std::string& to : c.Recipients) mail->Recipients.Add(to);
    TFeed feed(*mail);
    feed.Set(2, T(c.Subject)).Set(3, T("Wert")).Set(0, High()).Step();
    feed.Set(0, Low()).Step();
    EXPECT_EQ(mail->LastError(), "");
    const std::string sent = peer.AfterData();
    EXPECT_EQ(LongLines(sent), std::vector<std::size_t>{});
    EXPECT_EQ(AfterTheHeaders(sent), "Wert\r\n.\r\nQUIT\r\n");
  }
  // A longer address does not fit on its header line: the message is not composed.
  for (const bool sender : {true, false}) {
    SCOPED_TRACE(sender ? "sender" : "recipient");
    TRecordingPeer peer;
    ASSERT_NE(peer.Port(), 0);
    auto mail = Mailer("127.0.0.1", peer.Port());
    mail->SetCaption("");
    if (sender) mail->SenderAddress = AddressOf(993);
    else mail->Recipients.Insert(0, AddressOf(994, 'b'));
    Send(*mail);
    EXPECT_TRUE(mail->LastError().starts_with("invalid address: ")) << mail->LastError().substr(0, 200);
  }
}

TEST_F(EmailPeer, ANameIsTriedAtEachOfItsAddressesInTurn) {
  // A lookup the sending stopped waiting for ends after the test: what it writes
  // lives as long as the lookup.
  struct TAsked {
    std::mutex Mutex;
    std::vector<std::string> Names;
  };
  const auto asked = std::make_shared<TAsked>();
  mail::testing::SetResolver([asked](const std::string& host) {
    const std::lock_guard lock(asked->Mutex);
    asked->Names.push_back(host);
    // Nobody listens on the first.
    return std::vector<std::string>{"127.0.0.2", "127.0.0.1"};
  });
  TRecordingPeer peer;
  ASSERT_NE(peer.Port(), 0);
  auto mail = Mailer("mail.example.org", peer.Port());
  Send(*mail);
  EXPECT_EQ(mail->LastError(), "");
  EXPECT_EQ(AfterTheHeaders(peer.AfterData()), "Wert\r\n.\r\nQUIT\r\n");
  const std::lock_guard lock(asked->Mutex);
  EXPECT_EQ(asked->Names, std::vector<std::string>{"mail.example.org"});
}

// A host text is a counted text of the project: one holding a NUL names no server, and
// neither the message nor a login goes to the one named by its part before the NUL.
TEST_F(EmailPeer, AHostTextWithANulNamesNoServer) {
  using namespace std::string_literals;
  for (const std::string& host : {"127.0.0.1\0.example.org"s, "localhost\0.example.org"s}) {
    SCOPED_TRACE(::testing::PrintToString(host));
    TRecordingPeer peer;
    ASSERT_NE(peer.Port(), 0);
    auto mail = Mailer(host, peer.Port());
    Send(*mail);
    EXPECT_EQ(mail->LastError(), "no connection: host not found");
  }
}

// The name's lookup and a server that stops taking the message count in the limits
// too; the status line says which of them held the sending: a lookup that did not
// end is no slow server, none was reached.
TEST_F(EmailPeer, ASilentNameServerEndsAtTheExchangesLimit) {
  struct TCase {
    int Language;
    const char* Status;
  } cases[] = {
      {0, "E-Mail nicht gesendet: Der Name mail.example.org konnte nicht innerhalb von 1 s aufgel\u00f6st werden"},
      {2, "E-mail non envoy\u00e9 : le nom mail.example.org n\u00b4a pas pu \u00eatre r\u00e9solu en 1 s"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Language);
    const TSilentResolver resolver;
    auto mail = Mailer("mail.example.org", 25);
    mail->Limits.ExchangeMs = 1000;
    TLanguageScope language(c.Language);
    status_.clear();
    Send(*mail);
    EXPECT_EQ(resolver.Asked(), std::vector<std::string>{"mail.example.org"});
    EXPECT_EQ(mail->LastError(), c.Status);
    EXPECT_EQ(status_, std::vector<std::string>{c.Status});
  }
}

TEST_F(EmailPeer, AServerThatStopsReadingTheMessageEndsAtTheReplysLimit) {
  // More than the connection's buffers on both sides take.
  std::string bytes(16 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7919 >> 3);
  TRecordingPeer peer(false);
  ASSERT_NE(peer.Port(), 0);
  auto mail = Mailer("127.0.0.1", peer.Port());
  mail->Attachments.Add(Put("gross.bin", bytes).string());
  bytes.clear();
  mail->Limits.ReplyMs = 500;
  TLanguageScope language(1);
  Send(*mail);
  const std::string status =
      "E-mail not sent: the server 127.0.0.1 answers too slowly (no complete reply within 500 ms)";
  EXPECT_EQ(mail->LastError(), status);
  EXPECT_EQ(status_, std::vector<std::string>{status});
}

TEST(EmailTlsHandshake, AServerThatNeverAnswersItEndsAtTheConnectionsLimit) {
  THostilePeer peer({});
  ASSERT_NE(peer.Port(), 0);
  mail::TSmtpLimits limits;
  limits.ConnectMs = 500;
  std::string error;
  EXPECT_EQ(
      mail::SendMail({"127.0.0.1", peer.Port(), "", "", true}, {"a@x.de", "", {"b@x.de"}, "", "", {}}, error, limits),
      mail::TMailResult::TooSlow);
  EXPECT_EQ(error, "no complete reply within 500 ms");
}

}  // namespace
