/*
 * Looks for a test override first and then asks the environment; LocaleData and FormatTime go
 * straight to the locale. Separators and formats come from a locale object that UserLocale opens
 * once, so the process's own locale is never changed, while the name of the messages locale is
 * read from the environment variables at each call. One mutex guards the three overrides, and the
 * getters copy a value out while they hold it.
 */
#include "platform/Locale.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace userlocale {
namespace {

std::mutex g_mutex;
std::optional<Override> g_override;
std::optional<std::string> g_thousands;
std::optional<std::string> g_messages;

// The environment's locale, opened once; "C" when the environment names one that is not installed.
locale_t UserLocale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_ALL_MASK, "", locale_t(0));
    if (!l) l = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return l;
  }();
  return loc;
}

std::string Field(nl_item item, std::string Override::*field, const char* fallback) {
  {
    std::lock_guard lock(g_mutex);
    if (g_override && !((*g_override).*field).empty()) return (*g_override).*field;
  }
  locale_t loc = UserLocale();
  const char* v = loc ? nl_langinfo_l(item, loc) : nullptr;
  // An empty text from the locale gives way to the fallback. ThousandsSeparator, for which empty
  // is a valid answer, therefore does not go through here.
  return (v && *v) ? std::string(v) : std::string(fallback);
}

}  // namespace

std::string LocaleData(int item) {
  locale_t loc = UserLocale();
  const char* v = loc ? nl_langinfo_l(static_cast<nl_item>(item), loc) : nullptr;
  return v ? std::string(v) : std::string();
}

std::string DecimalSeparator() { return Field(RADIXCHAR, &Override::decimalSeparator, "."); }
std::string ThousandsSeparator() {
  {
    std::lock_guard lock(g_mutex);
    if (g_thousands) return *g_thousands;
  }
  return LocaleData(THOUSEP);
}
std::string LongTimeFormat() { return Field(T_FMT, &Override::longTimeFormat, "%H:%M:%S"); }
std::string ShortDateFormat() { return Field(D_FMT, &Override::shortDateFormat, "%d.%m.%Y"); }

std::string FormatTime(const std::string& format, const std::tm& tm) {
  if (format.empty()) return {};
  char buf[256];
  locale_t loc = UserLocale();
  // strftime returns 0 when the text and its NUL do not fit into the 256 bytes; the result is then
  // empty.
  size_t n = loc ? strftime_l(buf, sizeof buf, format.c_str(), &tm, loc) : strftime(buf, sizeof buf, format.c_str(), &tm);
  return std::string(buf, n);
}

std::string MessagesLocaleName() {
  {
    std::lock_guard lock(g_mutex);
    if (g_messages) return *g_messages;
  }
  // LANGUAGE lists languages by preference ("de_DE:en"); an empty entry says nothing.
  if (const char* list = std::getenv("LANGUAGE")) {
    const std::string_view all(list);
    for (std::size_t from = 0; from <= all.size();) {
      // The min turns a missing colon into the end of the list. For ":en" the first round has from
      // = 0 and to = 0, an empty entry; from moves to 1 and "en" is returned.
      const std::size_t to = std::min(all.find(':', from), all.size());
      if (to > from) return std::string(all.substr(from, to - from));
      from = to + 1;
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name); v && *v) return v;
  return {};
}

void SetMessagesLocaleOverride(std::optional<std::string> name) {
  std::lock_guard lock(g_mutex);
  g_messages = std::move(name);
}

std::optional<std::string> MessagesLocaleOverride() {
  std::lock_guard lock(g_mutex);
  return g_messages;
}

void SetThousandsOverride(std::optional<std::string> separator) {
  std::lock_guard lock(g_mutex);
  g_thousands = std::move(separator);
}

// Replaces the whole set: fields of an earlier override are not merged in.
void SetOverride(std::optional<Override> o) {
  std::lock_guard lock(g_mutex);
  g_override = std::move(o);
}

}  // namespace userlocale
