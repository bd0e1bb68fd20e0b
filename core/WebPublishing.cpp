/*
 * Names the web server's lock and password files inside its data folder and decodes form fields
 * sent by a browser.
 */
#include "core/WebPublishing.h"

#include "core/DataFiles.h"

std::filesystem::path WebServerLockFile() { return WebServerDataDir() / "kxwebserver.lock"; }

std::filesystem::path WebServerPasswordFile() { return WebServerDataDir() / "password.txt"; }

std::string FormDecode(std::string_view text) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the letter A. The result is not decoded again, so "%2B" stays
      // a plus sign.
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}
