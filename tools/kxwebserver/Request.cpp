/*
 * Turns the raw target of a browser's request into a TRoute, which says what to serve or forward,
 * or carries an error status and reason. ParseRoute splits off the query and hands paths it does
 * not know to FileRoute. For the form pages Fields cuts and decodes the query, then SplitFieldName
 * (Submit) or Parameters and Digits (Front, Details) check the pieces. There the form is checked
 * before the client is looked up, so malformed input yields 400 and an unlinked number 404. No
 * state is kept between calls.
 */
#include "Request.h"

#include <map>
#include <vector>

namespace kxweb {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes once: "%252F" becomes "%2F", not "/". The plus is judged on the raw text, so "%2B" gives
// a plus even when plusIsBlank turns "+" into a blank.
std::optional<std::string> Decode(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: "%4" has size 2, and 0 + 2 >= 2 refuses it, while
      // "%41" with size 3 passes and gives 'A'.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += plusIsBlank && c == '+' ? ' ' : c;
    }
  }
  return out;
}

TRoute RequestFail(int status, std::string reason) {
  TRoute r;
  r.Status = status;
  r.Reason = std::move(reason);
  return r;
}

struct TField {
  std::string Name, Value;
};

// The query's fields in their order; none when a field does not decode.
std::optional<std::vector<TField>> Fields(std::string_view query) {
  std::vector<TField> fields;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    // Without a further '&' the rest becomes empty and ends the loop. "a=1&&b=2" has an empty
    // piece in the middle, which is skipped.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    // Split first, decoded after, so an encoded "%26" or "%3D" stays inside its name or value. A
    // piece without '=' gets an empty value, and "a=b=c" has the value "b=c".
    auto name = FormDecode(piece.substr(0, eq));
    auto value = FormDecode(eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1));
    if (!name || !value) return std::nullopt;
    fields.push_back({std::move(*name), std::move(*value)});
  }
  return fields;
}

// The fields by name, each at most once and each one of the allowed names.
std::optional<std::map<std::string, std::string>> Parameters(const std::vector<TField>& fields,
                                                             std::initializer_list<std::string_view> allowed,
                                                             std::string& bad) {
  std::map<std::string, std::string> out;
  for (const TField& f : fields) {
    bool known = false;
    for (const std::string_view a : allowed) known = known || f.Name == a;
    // emplace does not overwrite, so a second ClientNo fails here and is reported through bad
    // instead of one of the two silently winning.
    if (!known || !out.emplace(f.Name, f.Value).second) {
      bad = f.Name;
      return std::nullopt;
    }
  }
  return out;
}

std::string DetailsQuery(const TRoute& r) {
  return "ClientNo=" + std::to_string(r.Client) + "&FPLNo=" + std::to_string(r.Panel) +
         "&Control=" + PercentEncode(r.Control);
}

// "Client<n>.FPL<k>.<web name>" of a form field.
bool SplitFieldName(std::string_view name, std::int64_t& client, std::int64_t& panel, std::string_view& webName) {
  // "Client1.FPL0.MainModul.N1" gives client 1, panel 0 and webName "MainModul.N1": the first two
  // dots separate, later ones belong to the web name. webName points into the caller's text, which
  // must outlive it. client and panel are written on success only.
  if (name.substr(0, 6) != "Client") return false;
  name.remove_prefix(6);
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  const auto n = Digits(name.substr(0, dot), 9, 999999999);
  name.remove_prefix(dot + 1);
  if (!n || name.substr(0, 3) != "FPL") return false;
  name.remove_prefix(3);
  const std::size_t dot2 = name.find('.');
  if (dot2 == std::string_view::npos) return false;
  const auto k = Digits(name.substr(0, dot2), 4, kMaxPanel);
  webName = name.substr(dot2 + 1);
  if (!k || webName.empty() || webName.size() > kMaxControlBytes || HasControl(webName)) return false;
  client = *n;
  panel = *k;
  return true;
}

TRoute FileRoute(std::string_view path) {
  // Decoding and turning backslashes come before the checks, so "/TempFiles%5Cx.jpg" names x.jpg,
  // while "/TempFiles/a%5Cb" is refused for the slash it then holds.
  auto decoded = PercentDecode(path);
  if (!decoded) return RequestFail(404, "Not found");
  for (char& c : *decoded)
    if (c == '\\') c = '/';
  const std::string_view prefix = "/TempFiles/";
  if (decoded->compare(0, prefix.size(), prefix) != 0) return RequestFail(404, "Not found");
  const std::string name = decoded->substr(prefix.size());
  if (name.empty() || name.size() > 255 || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos || HasControl(name))
    return RequestFail(404, "Not found");
  TRoute r;
  r.Kind = TRouteKind::File;
  r.FileName = name;
  return r;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text) { return Decode(text, false); }
std::optional<std::string> FormDecode(std::string_view text) { return Decode(text, true); }

std::string PercentEncode(std::string_view text) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // char may be signed; without the cast a byte such as 0xC3 could be negative and index outside
    // hex. As 195 it gives "%C3".
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
        u == '_' || u == '~') {
      out += c;
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

std::optional<std::int64_t> Digits(std::string_view text, std::size_t maxDigits, std::int64_t high) {
  // The length is checked before the arithmetic, which keeps value from overflowing with the 9
  // digits at most that callers here allow. Leading zeros count, so "00001" fails a limit of 4.
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > high) return std::nullopt;
  return value;
}

bool HasControl(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return true;
  }
  return false;
}

TRoute ParseRoute(std::string_view target, const std::function<bool(int)>& clientKnown) {
  // Blanks and control bytes never belong to a target a browser sends; rejected
  // here, nothing of them can end a protocol line early.
  for (const char c : target) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return RequestFail(400, "Bad request");
  }
  const std::size_t mark = target.find('?');
  const std::string_view path = target.substr(0, mark);
  const std::string_view query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);

  if (path == "/") {
    TRoute r;
    r.Kind = TRouteKind::Index;
    return r;
  }
  const bool front = path == "/Front", details = path == "/Details", submit = path == "/Submit";
  // Paths are compared with case and still encoded, so "/front" or "/%46ront" is taken for a file
  // path and ends as 404.
  if (!front && !details && !submit) return FileRoute(path);

  const auto fields = Fields(query);
  if (!fields) return RequestFail(400, "Bad encoding");
  std::string bad;
  if (submit) {
    if (fields->empty()) return RequestFail(400, "Empty form");
    // One name may come several times: a form can hold several lists of one element.
    TRoute r;
    // The first field sets client, panel and control. Later ones must agree on client and panel
    // but may name other controls; the redirect goes to the first one's.
    for (std::size_t i = 0; i < fields->size(); ++i) {
      std::int64_t client = 0, panel = 0;
      std::string_view webName;
      const std::string& name = (*fields)[i].Name;
      if (!SplitFieldName(name, client, panel, webName)) return RequestFail(400, "Bad field " + name);
      if (i == 0) {
        r.Client = static_cast<int>(client);
        r.Panel = static_cast<int>(panel);
        r.Control = std::string(webName);
      } else if (client != r.Client || panel != r.Panel) {
        return RequestFail(400, "Fields of several panels");
      }
    }
    if (!clientKnown(r.Client)) return RequestFail(404, "Unknown client");
    r.Kind = TRouteKind::Submit;
    // Forwarded as received, still encoded. The loop at the top has refused blanks and control
    // bytes, so it stays one line.
    r.Query = std::string(query);
    r.Code = kSubmitCode;
    r.Location = "/Details?" + DetailsQuery(r);
    return r;
  }

  const auto params = front ? Parameters(*fields, {"ClientNo", "FPLNo"}, bad)
                            : Parameters(*fields, {"ClientNo", "FPLNo", "Control", "Action"}, bad);
  if (!params) return RequestFail(400, "Bad parameter " + bad);
  auto get = [&](const char* key) -> const std::string* {
    const auto it = params->find(key);
    return it == params->end() ? nullptr : &it->second;
  };
  const std::string* clientText = get("ClientNo");
  const std::string* panelText = get("FPLNo");
  if (!clientText || !panelText) return RequestFail(400, "Missing parameter");
  const auto client = Digits(*clientText, 9, 999999999);
  const auto panel = Digits(*panelText, 4, kMaxPanel);
  if (!client) return RequestFail(400, "Bad parameter ClientNo");
  if (!panel) return RequestFail(400, "Bad parameter FPLNo");
  TRoute r;
  r.Client = static_cast<int>(*client);
  r.Panel = static_cast<int>(*panel);
  if (details) {
    const std::string* control = get("Control");
    if (!control || control->empty() || control->size() > kMaxControlBytes || HasControl(*control))
      return RequestFail(400, "Bad parameter Control");
    r.Control = *control;
    if (const std::string* action = get("Action")) {
      const auto a = Digits(*action, 9, kMaxAction);
      if (!a) return RequestFail(400, "Bad parameter Action");
      r.Action = *a;
    }
  }
  if (!clientKnown(r.Client)) return RequestFail(404, "Unknown client");
  if (front) {
    r.Kind = TRouteKind::Front;
  } else if (get("Action")) {
    r.Kind = TRouteKind::Action;
    // Rebuilt from the checked values, not copied: Control=A%26B+C becomes Control=A%26B%20C, and
    // Action=007 becomes Action=7. Location leaves the action out, so reloading the page it leads
    // to does not repeat it.
    r.Location = "/Details?" + DetailsQuery(r);
    r.Query = DetailsQuery(r) + "&Action=" + std::to_string(r.Action);
    r.Code = static_cast<int>(r.Action);
  } else {
    r.Kind = TRouteKind::Details;
  }
  return r;
}

}  // namespace kxweb
