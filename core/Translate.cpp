#include "core/Translate.h"

#include "core/Globals.h"
#include "platform/Files.h"
// ADAPTER until the settings-file class lands on main: a minimal reader of one key.
#if __has_include("platform/IniFiles.h")
#include "platform/IniFiles.h"
#define KORVIX_HAVE_INIFILES 1
#else
#include <cctype>
#include <charconv>
#include <fstream>
#define KORVIX_HAVE_INIFILES 0
#endif

namespace {

constexpr TextSource given = TextSource::given;
constexpr TextSource ours = TextSource::ours;

const std::vector<TranslationRow> kRows = {
#include "core/TranslationData.inc"
};

std::vector<TTranslation>& Table() {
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
  Table().push_back({std::move(german), std::move(english), std::move(french)});
}

void FreeTranslationTable() {
  Table().clear();
  Table().shrink_to_fit();
  g_built = false;
}

std::string Translate(std::string_view german) {
  for (const TTranslation& t : Table()) {
    if (t.German != german) continue;
    switch (globals::LanguageIndex) {
      case 0: return t.German;
      case 1: return t.English;
      case 2: return t.French;
      default: return "???";
    }
  }
  return "???";
}

int ReadLanguageIndex() {
#if KORVIX_HAVE_INIFILES
  TIniFile ini(files::ProgramDir() / "SPRACHE.INI");
  return ini.ReadInteger("Sprache", "Sprache", 0);
#else
  // ADAPTER: exact-case file name, decimal values only.
  std::ifstream in(files::ProgramDir() / "SPRACHE.INI");
  std::string line;
  bool inSection = false;
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  auto trim = [](std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
  };
  while (std::getline(in, line)) {
    line = trim(line);
    if (!line.empty() && line.front() == '[') {
      inSection = lower(line) == "[sprache]";
      continue;
    }
    auto eq = line.find('=');
    if (!inSection || eq == std::string::npos || lower(trim(line.substr(0, eq))) != "sprache") continue;
    std::string v = trim(line.substr(eq + 1));
    int value = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), value);
    return (r.ec == std::errc() && r.ptr == v.data() + v.size()) ? value : 0;
  }
  return 0;
#endif
}

int LanguageFromIndex(int stored) { return stored & 0xFF; }
