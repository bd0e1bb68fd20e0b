#include "platform/SystemReasons.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <typeinfo>

#include "platform/Files.h"
#include "platform/RegularFile.h"

namespace fs = std::filesystem;

namespace files {
namespace {

// The C library's catalogue is read as a file rather than through a locale: the
// desktop's LANGUAGE would steer gettext to its own language, and a language the
// program is set to need have no locale generated on the machine.
std::mutex g_catalogMutex;
fs::path g_catalogFolder;
std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> g_catalogs;

// Far more than any catalogue of the C library holds (about 150 KB).
constexpr std::uint64_t kMaxCatalogBytes = std::uint64_t{8} << 20;

const std::set<std::string, std::less<>>& ErrnoTexts() {
  static const std::set<std::string, std::less<>> texts = [] {
    std::set<std::string, std::less<>> out;
    for (int err = 1; err < 256; ++err)
      if (std::string text = ErrnoText(err); !text.starts_with("Unknown error")) out.insert(std::move(text));
    return out;
  }();
  return texts;
}

bool Utf8Header(std::string_view header) {
  const std::size_t at = header.find("charset=");
  if (at == std::string_view::npos) return false;
  std::string charset;
  for (char c : header.substr(at + 8)) {
    if (c == '\n' || c == ';' || c == ' ') break;
    charset += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return charset == "UTF-8" || charset == "UTF8";
}

// The translations of the errno texts in a GNU message catalogue; empty for a file that is
// no such catalogue, is not in UTF-8 or points outside itself.
std::map<std::string, std::string, std::less<>> ParseCatalog(std::string_view file) {
  std::map<std::string, std::string, std::less<>> out;
  if (file.size() < 28) return out;
  const auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(file[at])); };
  const std::uint32_t magic = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  const bool little = magic == 0x950412deu;
  if (!little && magic != 0xde120495u) return out;
  // Callers check that at + 4 <= size.
  const auto word = [&](std::uint64_t at) {
    const auto i = static_cast<std::size_t>(at);
    return little ? byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24
                  : byte(i + 3) | byte(i + 2) << 8 | byte(i + 1) << 16 | byte(i) << 24;
  };
  if ((word(4) >> 16) > 1) return out;
  const std::uint64_t count = word(8);
  const std::uint64_t originals = word(12);
  const std::uint64_t translations = word(16);
  if (originals + count * 8 > file.size() || translations + count * 8 > file.size()) return out;
  // A string's length and offset; nullopt when it lies outside the file.
  const auto text = [&](std::uint64_t table, std::uint64_t i) -> std::optional<std::string_view> {
    const std::uint64_t length = word(table + i * 8);
    const std::uint64_t offset = word(table + i * 8 + 4);
    if (offset + length > file.size()) return std::nullopt;
    return file.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  };
  bool utf8 = false;
  const auto& wanted = ErrnoTexts();
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto original = text(originals, i);
    const auto translation = text(translations, i);
    if (!original || !translation) return {};
    if (original->empty()) utf8 = Utf8Header(*translation);
    if (wanted.contains(*original) && !translation->empty() && translation->find('\0') == std::string_view::npos)
      out.emplace(*original, *translation);
  }
  if (!utf8) out.clear();
  return out;
}

// The program's French texts elide with "´"; the catalogue's words stand beside them in one
// message, so they take the same sign instead of its straight or curved apostrophe.
void FrenchApostrophes(std::string& text) {
  constexpr std::string_view kAcute = "\u00B4";
  for (const std::string_view apostrophe : {"'", "\u2019"})
    for (std::size_t at = text.find(apostrophe); at != std::string::npos; at = text.find(apostrophe, at))
      text.replace(at, apostrophe.size(), kAcute);
}

std::map<std::string, std::string, std::less<>> LoadCatalog(const std::string& language) {
  std::vector<fs::path> folders{g_catalogFolder};
  if (g_catalogFolder.empty()) folders = {"/usr/share/locale", "/usr/share/locale-langpack"};
  for (const fs::path& folder : folders) {
    try {
      auto catalog = ParseCatalog(ReadFileBytes(folder / language / "LC_MESSAGES" / "libc.mo", kMaxCatalogBytes));
      if (language == "fr")
        for (auto& [english, words] : catalog) FrenchApostrophes(words);
      if (!catalog.empty()) return catalog;
    } catch (const EFileError&) {
      // Not there or unreadable: the next folder, else the message table's words alone.
    }
  }
  return {};
}

}  // namespace

std::optional<std::string> ErrnoTextIn(std::string_view english, std::string_view language) {
  if (!ErrnoTexts().contains(english)) return std::nullopt;
  const std::lock_guard lock(g_catalogMutex);
  auto catalog = g_catalogs.find(language);
  if (catalog == g_catalogs.end())
    catalog = g_catalogs.emplace(std::string(language), LoadCatalog(std::string(language))).first;
  const auto text = catalog->second.find(english);
  if (text == catalog->second.end()) return std::nullopt;
  return text->second;
}

namespace testing {
void SetCatalogFolder(const fs::path& folder) {
  const std::lock_guard lock(g_catalogMutex);
  g_catalogFolder = folder;
  g_catalogs.clear();
}
}  // namespace testing

}  // namespace files

std::string PocoReason(const Poco::Exception& e) {
  // The socket layer raises these with the errno value as the code; its own text is English
  // (or, for codes it does not know, the desktop's words or a bare number).
  if (dynamic_cast<const Poco::Net::ConnectionRefusedException*>(&e)) return files::ErrnoText(ECONNREFUSED);
  if (dynamic_cast<const Poco::Net::ConnectionResetException*>(&e)) return files::ErrnoText(ECONNRESET);
  if (dynamic_cast<const Poco::Net::ConnectionAbortedException*>(&e)) return files::ErrnoText(ECONNABORTED);
  if (dynamic_cast<const Poco::TimeoutException*>(&e)) return files::ErrnoText(ETIMEDOUT);
  // The name a lookup found nothing for is the exception's message.
  if (dynamic_cast<const Poco::Net::HostNotFoundException*>(&e) ||
      dynamic_cast<const Poco::Net::NoAddressFoundException*>(&e))
    return "Unknown host " + e.message();
  // A lookup that may succeed later (the resolver's EAI_AGAIN): the library puts the name
  // after its fixed English words.
  if (typeid(e) == typeid(Poco::Net::DNSException)) {
    constexpr std::string_view kTemporary = "Temporary DNS error while resolving";
    const std::string& message = e.message();
    if (message.starts_with(kTemporary)) {
      std::string_view host = std::string_view(message).substr(kTemporary.size());
      if (host.starts_with(": ")) host.remove_prefix(2);
      return "Temporary failure in name resolution for " + std::string(host);
    }
  }
  const std::type_info& type = typeid(e);
  const bool socketError = type == typeid(Poco::Net::NetException) || type == typeid(Poco::IOException) ||
                           type == typeid(Poco::InvalidArgumentException);
  if (socketError && e.code() > 0 && e.code() < 4096) return files::ErrnoText(e.code());
  return e.displayText();
}
