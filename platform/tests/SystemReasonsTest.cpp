// The system's words for why an operation failed: the C library's catalogue read as a file
// (whole, damaged and in either byte order), and POCO's exceptions taken back to them.
#include "platform/SystemReasons.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Files.h"
#include "platform/RegularFile.h"
#include "testsupport/platform/TempDir.h"

namespace {

using TEntries = std::vector<std::pair<std::string, std::string>>;

// A GNU message catalogue holding the entries, in the byte order asked for.
std::string Catalog(const TEntries& entries, bool bigEndian = false) {
  std::string file;
  // Appends one 32-bit word byte by byte, so the result does not depend on the byte order of the
  // machine running the test.
  const auto word = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      const int shift = bigEndian ? (3 - i) * 8 : i * 8;
      file += static_cast<char>((v >> shift) & 0xFF);
    }
  };
  const auto n = static_cast<std::uint32_t>(entries.size());
  // The header is seven words, 28 bytes; each table takes 8 bytes per entry, a length and an
  // offset. With three entries the originals' table starts at 28, the translations' at 52 and the
  // strings at 76.
  const std::uint32_t originals = 28;
  const std::uint32_t translations = originals + n * 8;
  std::uint32_t at = translations + n * 8;
  word(0x950412de);
  word(0);
  word(n);
  word(originals);
  word(translations);
  // The last two header words describe the optional hash table: size 0, so there is none.
  word(0);
  word(0);
  std::string strings;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> table[2];
  // All originals are laid out first, then all translations, in the same entry order, so index i
  // in one table belongs to index i in the other.
  for (int side = 0; side < 2; ++side)
    for (const auto& entry : entries) {
      const std::string& text = side == 0 ? entry.first : entry.second;
      // The length leaves out the closing NUL, but the offset steps over it: an empty string at 76
      // has length 0 and the next one starts at 77.
      table[side].emplace_back(static_cast<std::uint32_t>(text.size()), at);
      strings += text + '\0';
      at += static_cast<std::uint32_t>(text.size() + 1);
    }
  for (const auto& side : table)
    for (const auto& [length, offset] : side) {
      word(length);
      word(offset);
    }
  return file + strings;
}

// The translation of the empty original is the catalogue's header, which names the charset.
const std::string kUtf8Header = "Content-Type: text/plain; charset=UTF-8\n";
// Taken from the running system rather than spelt out, so the key equals the errno text that is
// looked up.
const std::string kNoMedium = files::ErrnoText(ENOMEDIUM);
const TEntries kEntries = {{"", kUtf8Header}, {kNoMedium, "Kein Medium (Prüfkatalog)"}, {"No errno text", "Kein Text"}};

class SystemReasons : public ::testing::Test {
 protected:
  // Writes the bytes as the language's libc.mo, replacing an earlier one, and points the lookup at
  // the temporary folder. Catalogues of different languages can stand side by side.
  void Install(const std::string& bytes, const char* language = "xx") {
    files::ForceDirectories(dir_ / language / "LC_MESSAGES");
    std::ofstream(dir_ / language / "LC_MESSAGES" / "libc.mo", std::ios::binary | std::ios::trunc) << bytes;
    files::testing::SetCatalogFolder(dir_.Path());
  }
  // The catalogue folder is set outside the fixture and would outlive it, pointing later tests at
  // a deleted folder.
  void TearDown() override { files::testing::SetCatalogFolder({}); }
  TTempDir dir_;
};

TEST_F(SystemReasons, TheCatalogueGivesItsWordsForErrnoTextsOnly) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    Install(Catalog(kEntries, bigEndian));
    EXPECT_EQ(files::ErrnoTextIn(kNoMedium, "xx"), "Kein Medium (Prüfkatalog)");
    // The catalogue does hold this entry; it is refused because the text belongs to no errno
    // value.
    EXPECT_EQ(files::ErrnoTextIn("No errno text", "xx"), std::nullopt);
    EXPECT_EQ(files::ErrnoTextIn(kNoMedium, "yy"), std::nullopt);
  }
}

TEST_F(SystemReasons, ACatalogueInAnotherCharsetOrDamagedGivesNothingWrong) {
  TEntries latin1 = kEntries;
  latin1[0].second = "Content-Type: text/plain; charset=ISO-8859-1\n";
  Install(Catalog(latin1));
  EXPECT_EQ(files::ErrnoTextIn(kNoMedium, "xx"), std::nullopt);

  // An offset far past the end.
  std::string far = Catalog(kEntries);
  // 28 + 3 * 8 = 52 is the start of the translations' table, + 8 its second entry, + 4 that
  // entry's offset word and + 3 the word's highest byte in little-endian order. The offset becomes
  // at least 0x7f000000.
  far[28 + 3 * 8 + 8 + 4 + 3] = '\x7f';
  Install(far);
  EXPECT_EQ(files::ErrnoTextIn(kNoMedium, "xx"), std::nullopt);

  // Cut anywhere: the entry's words or none, never other bytes.
  const std::string whole = Catalog(kEntries);
  // Each length from empty to one byte short, so the cut falls in the header, in both tables and
  // in the strings.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    Install(whole.substr(0, size));
    const auto words = files::ErrnoTextIn(kNoMedium, "xx");
    EXPECT_TRUE(!words || *words == "Kein Medium (Prüfkatalog)") << size << ": " << *words;
  }
}

// French words take the program's "´" for either apostrophe; other languages keep theirs.
TEST_F(SystemReasons, FrenchWordsElideAsTheProgramsOwnTexts) {
  Install(Catalog({{"", kUtf8Header}, {kNoMedium, "Pas d\u2019unité ni d'appareil"}}), "fr");
  Install(Catalog({{"", kUtf8Header}, {kNoMedium, "Kein 'Medium'"}}), "de");
  EXPECT_EQ(files::ErrnoTextIn(kNoMedium, "fr"), "Pas d´unité ni d´appareil");
  EXPECT_EQ(files::ErrnoTextIn(kNoMedium, "de"), "Kein 'Medium'");
}

// The socket layer's exceptions carry the errno value; their text is the library's.
TEST(PocoReasons, AreTheSystemsWordsByTheirCode) {
  // A code that is an errno value decides over the exception's own text, as "12345" with EHOSTDOWN
  // shows. Refused connections and timeouts raised without a code are known by their type. The FTP
  // reply's 530 is no errno value, so that text stays as it is.
  const struct {
    std::function<void()> raise;
    std::string reason;
  } cases[] = {
      {[] { throw Poco::Net::NetException("Address already in use", "0.0.0.0:30555", EADDRINUSE); },
       files::ErrnoText(EADDRINUSE)},
      {[] { throw Poco::Net::ConnectionRefusedException("127.0.0.1:1"); }, files::ErrnoText(ECONNREFUSED)},
      {[] { throw Poco::Net::ConnectionResetException(ECONNRESET); }, files::ErrnoText(ECONNRESET)},
      {[] { throw Poco::TimeoutException("connect timed out", "192.0.2.1:21"); }, files::ErrnoText(ETIMEDOUT)},
      {[] { throw Poco::IOException("Broken pipe", EPIPE); }, files::ErrnoText(EPIPE)},
      {[] { throw Poco::IOException("12345", "x", EHOSTDOWN); }, files::ErrnoText(EHOSTDOWN)},
      {[] { throw Poco::InvalidArgumentException(EINVAL); }, files::ErrnoText(EINVAL)},
      {[] { throw Poco::Net::HostNotFoundException("mail.example.org"); }, "Unknown host mail.example.org"},
      // As the resolver's EAI_AGAIN comes from the library.
      {[] { throw Poco::Net::DNSException("Temporary DNS error while resolving", "mail.example.org"); },
       "Temporary failure in name resolution for mail.example.org"},
      // A server's own reply is its words, not the system's.
      {[] { throw Poco::Net::FTPException("Cannot login to server", "530 Login incorrect.", 530); },
       "FTP Exception: Cannot login to server: 530 Login incorrect."},
  };
  // Caught by the base class, as PocoReason must recognise the kind from a Poco::Exception
  // reference.
  for (const auto& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << "nothing raised";
    } catch (const Poco::Exception& e) {
      EXPECT_EQ(PocoReason(e), c.reason) << e.displayText();
    }
  }
}

}  // namespace
