/*
 * Looks up user-interface phrases by their German text and determines the program's language. The
 * built-in rows are copied into a live table, to which further phrases can be appended, and a
 * lookup walks that table from the front. The column it returns depends on globals::LanguageIndex
 * at the time of the call, so a language change needs no rebuild.
 */
#include "core/Translate.h"

#include "core/Globals.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Locale.h"
#include "platform/StringList.h"

namespace {

constexpr TextSource given = TextSource::given;
constexpr TextSource ours = TextSource::ours;

const std::vector<TranslationRow> kRows = {
#include "core/TranslationData.inc"
};

std::vector<TTranslation>& Table() {
  // Constructed at the first call, so code that runs during static initialisation also finds a
  // usable table.
  static std::vector<TTranslation> table;
  return table;
}
bool g_built = false;

}  // namespace

const std::vector<TranslationRow>& TranslationRows() { return kRows; }

const std::vector<TTranslation>& TranslationTable() { return Table(); }

bool TranslationTableExists() { return g_built; }

void BuildTranslationTable() {
  g_built = true;
  Table().reserve(Table().size() + kRows.size());
  for (const TranslationRow& r : kRows) AddTranslation(r.German, r.English, r.French);
}

void AddTranslation(std::string german, std::string english, std::string french) {
  g_built = true;
  // Duplicates are not checked. Since the lookup takes the first match, a row added later cannot
  // replace an earlier one with the same key.
  Table().push_back({std::move(german), std::move(english), std::move(french)});
}

void FreeTranslationTable() {
  Table().clear();
  // clear() alone keeps the capacity; this asks for the memory back.
  Table().shrink_to_fit();
  g_built = false;
}

int LanguageColumn() {
  const int l = globals::LanguageIndex;
  return l >= 0 && l <= 2 ? l : -1;
}

const char* ByLanguage(const TLanguageTexts& texts, const char* other) {
  const int l = LanguageColumn();
  return l < 0 ? other : texts[static_cast<std::size_t>(l)];
}

std::string Translate(std::string_view german) {
  // The pointers lead into the row, but the returned string is a copy and outlives the table.
  for (const TTranslation& t : Table())
    if (t.German == german) return ByLanguage({t.German.c_str(), t.English.c_str(), t.French.c_str()}, "???");
  return "???";
}

int DesktopLanguageIndex() {
  const std::string name = userlocale::MessagesLocaleName();
  // Two letters decide: "de_AT" gives "de" and so 0. An empty name matches neither test and ends
  // as English.
  const std::string language = LowerCase(std::string_view(name).substr(0, 2));
  if (language == "de") return 0;
  if (language == "fr") return 2;
  return 1;
}

int ReadLanguageIndex() {
  // A program folder where nobody chose a language yet (a fresh build, an unpacked
  // copy, a program compiled there) speaks the language of the user's desktop.
  const std::filesystem::path file = files::ProgramFile("SPRACHE.INI");
  if (!files::FileExists(file)) return DesktopLanguageIndex();
  TIniFile ini(file);
  // The integer is returned as stored, so 257 comes back as 257; LanguageFromIndex reduces it to
  // the byte.
  return ini.ReadInteger("Sprache", "Sprache", 0);
}

// A stored -1 becomes 255, which LanguageColumn answers with -1.
int LanguageFromIndex(int stored) { return stored & 0xFF; }
