// The user's number, time and date conventions, read from the system locale (LANG, LC_ALL,
// LC_NUMERIC, LC_TIME) independently of whatever locale the process itself runs under.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace userlocale {

// The decimal separator numbers are shown with, e.g. "," in a German locale.
std::string DecimalSeparator();
// The separator between groups of thousands, e.g. "." in a German locale; empty when the
// locale groups no digits.
std::string ThousandsSeparator();
// strftime formats: the long time format (no time zone) and the short date format.
std::string LongTimeFormat();
std::string ShortDateFormat();

// The locale the desktop shows messages in, as the environment names it: the first entry
// of LANGUAGE, else LC_ALL, LC_MESSAGES, LANG, the first one set; empty when none is.
std::string MessagesLocaleName();
// Tests fix it; nullopt: the environment's again.
void SetMessagesLocaleOverride(std::optional<std::string> name);
std::optional<std::string> MessagesLocaleOverride();

// A field of the user's locale data (an nl_item of <langinfo.h>), empty when there is none.
std::string LocaleData(int item);

// Formats `tm` with one of the formats above, in the user's language (month names, AM/PM).
std::string FormatTime(const std::string& format, const std::tm& tm);

// Tests fix the conventions; fields left empty keep the system's value.
struct Override {
  std::string decimalSeparator;
  std::string longTimeFormat;
  std::string shortDateFormat;
};
void SetOverride(std::optional<Override> o);
// The thousands separator apart, since an empty one is a convention of its own
// (no grouping); nullopt: the system's again.
void SetThousandsOverride(std::optional<std::string> separator);

}  // namespace userlocale
