// Texts from circuits, users and peers put into the HTML of published pages: the
// four characters that could start markup or end an attribute become entities, so
// a value shown on one viewer's page never becomes markup on another's. Header-only
// and standard C++ only: the companion web server, which links none of our
// libraries, escapes with this same function.
#pragma once

#include <string>
#include <string_view>

// "&", "<", ">" and the double quote as entities; everything else unchanged.
inline std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c; break;
    }
  }
  return out;
}
