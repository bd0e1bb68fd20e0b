// Why a file, stream or socket operation failed, in words the program can show in its own
// language: errors are composed with the system's English words (files::ErrnoText), which
// the message table translates; the words it has no row for come from the system's own
// German and French catalogue where that is installed. Libraries' error texts are taken
// back to the same words by their error codes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Poco {
class Exception;
}

namespace files {

// The system's words in a language ("de", "fr") for a text that ErrnoText gives, from the C
// library's message catalogue for that language; nullopt for any other text, and where the
// catalogue is missing or unreadable. Neither the desktop's language nor its locales matter.
// French words elide with "´", as the program's own French texts do.
std::optional<std::string> ErrnoTextIn(std::string_view english, std::string_view language);

namespace testing {
// Where the catalogues are looked for (<folder>/<language>/LC_MESSAGES/libc.mo); empty:
// the system's folders again. Forgets the catalogues read so far.
void SetCatalogFolder(const std::filesystem::path& folder);
}  // namespace testing

}  // namespace files

// What a POCO exception says in the words the message table knows: a system error by its
// code (ErrnoText), a name no server knows as "Unknown host %", a lookup that failed for now
// as "Temporary failure in name resolution for %"; the library's own text only
// for what carries a peer's words (an FTP server's reply) or has no code to go by.
std::string PocoReason(const Poco::Exception& e);
