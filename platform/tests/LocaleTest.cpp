// The desktop's language of messages, as the environment names it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/Locale.h"
#include "testsupport/platform/DesktopLanguage.h"

namespace {

struct TMessagesCase {
  std::map<std::string, std::string> Variables;
  const char* Name;
};

TEST(MessagesLocale, TheFirstVariableSetNamesIt) {
  const TMessagesCase cases[] = {
      {{{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "fr_FR.UTF-8"},
      {{{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LC_ALL", "de_AT.UTF-8"}}, "de_AT.UTF-8"},
      // LANGUAGE lists by preference; its first non-empty entry wins over everything.
      {{{"LC_ALL", "en_GB.UTF-8"}, {"LANGUAGE", "fr_CA:de"}}, "fr_CA"},
      {{{"LANGUAGE", ":de_CH"}, {"LANG", "C"}}, "de_CH"},
      // Empty values say nothing.
      {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "fr_FR"}}, "fr_FR"},
      {{{"LANGUAGE", ":"}, {"LANG", "C"}}, "C"},
      {{}, ""},
  };
  for (const TMessagesCase& c : cases) {
    TDesktopLanguage desktop(c.Variables);
    EXPECT_EQ(userlocale::MessagesLocaleName(), c.Name) << c.Name;
  }
}

}  // namespace
