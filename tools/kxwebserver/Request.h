// What the companion makes of a browser's request before anything reaches a
// program: the route, its fields checked one by one, the query and the redirect
// built from checked parts only. Pure functions of the request target, so the
// fuzz target and the tests reach them without sockets.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kxweb {

// %XX as bytes; a "%" without two hex digits after it makes the text invalid.
std::optional<std::string> PercentDecode(std::string_view text);
// Everything but unreserved characters as %XX, so the result is one query value.
std::string PercentEncode(std::string_view text);
// A form field's name or value: "+" is a blank, then %XX.
std::optional<std::string> FormDecode(std::string_view text);
// Plain decimal digits only, at most maxDigits of them, within [0, high].
std::optional<std::int64_t> Digits(std::string_view text, std::size_t maxDigits, std::int64_t high);
bool HasControl(std::string_view text);

enum class TRouteKind { Index, Front, Details, Action, Submit, File, Error };

struct TRoute {
  TRouteKind Kind = TRouteKind::Error;
  // Error: the HTTP status (400, 404) and a short reason for the error page.
  int Status = 0;
  std::string Reason;
  int Client = 0;
  int Panel = 0;
  std::string Control;  // decoded web name
  std::int64_t Action = 0;
  // Action and Submit: the query line the program gets, and the code.
  std::string Query;
  int Code = 0;
  // Action and Submit: where the browser goes next.
  std::string Location;
  // File: the plain name below TempFiles, as asked (looked up without case).
  std::string FileName;
};

// target: the request target as received (path and query, still encoded).
// clientKnown tells whether a client number is connected.
TRoute ParseRoute(std::string_view target, const std::function<bool(int)>& clientKnown);

// Bounds of what a browser may send.
inline constexpr std::size_t kMaxControlBytes = 1000;
inline constexpr std::int64_t kMaxPanel = 9999;
inline constexpr std::int64_t kMaxAction = 999999999;
inline constexpr int kSubmitCode = 12;

}  // namespace kxweb
