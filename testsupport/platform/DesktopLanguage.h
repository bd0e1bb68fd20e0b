// The desktop's language settings for one test: the four variables that name the
// language of messages, and no stand-in in front of them. Everything comes back at
// the end of the test's scope.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/Locale.h"

class TDesktopLanguage {
 public:
  // Each variable as given; those not given are unset.
  explicit TDesktopLanguage(const std::map<std::string, std::string>& variables)
      : override_(userlocale::MessagesLocaleOverride()) {
    for (const char* name : kNames) {
      if (const char* v = std::getenv(name)) saved_[name] = v;
      const auto given = variables.find(name);
      if (given != variables.end()) setenv(name, given->second.c_str(), 1);
      else unsetenv(name);
    }
    userlocale::SetMessagesLocaleOverride(std::nullopt);
  }
  ~TDesktopLanguage() {
    for (const char* name : kNames) {
      const auto saved = saved_.find(name);
      if (saved != saved_.end()) setenv(name, saved->second.c_str(), 1);
      else unsetenv(name);
    }
    userlocale::SetMessagesLocaleOverride(override_);
  }
  TDesktopLanguage(const TDesktopLanguage&) = delete;
  TDesktopLanguage& operator=(const TDesktopLanguage&) = delete;

 private:
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::map<std::string, std::string> saved_;
  std::optional<std::string> override_;
};
