// What the program and the companion web server that publishes its front panels
// agree on besides the data folder (WebServerDataDir in core/Format.h, which takes
// $XDG_DATA_HOME only when it is an absolute path): the lock file that tells the
// server runs, the password file, the link port it uses when it names none, and how form fields arrive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The file the running web server holds locked, naming its link port.
std::filesystem::path WebServerLockFile();
// The file of one line "user:password" the web server makes private to the user:
// browsers give it, and a program opens its link with it.
std::filesystem::path WebServerPasswordFile();
// The link port of a web server that names none.
inline constexpr std::uint16_t kWebServerLinkPort = 31234;
// A form field's name or value as a browser sends it: "+" is a blank, then %XX are
// bytes (UTF-8); a "%" not followed by two hex digits stays as it is.
std::string FormDecode(std::string_view text);
