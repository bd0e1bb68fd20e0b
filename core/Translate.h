// The phrase table of short user-interface words in German, English and French, and the
// language the program runs in.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct TTranslation {
  std::string German;   // the key callers pass, compared byte for byte
  std::string English;
  std::string French;
};

// Whether a translation is a given text kept exactly or one written for this table.
enum class TextSource { given, ours };

struct TranslationRow {
  const char* German;
  const char* English;
  const char* French;
  TextSource englishSource;
  TextSource frenchSource;
};

// The built-in rows in table order, duplicates included.
const std::vector<TranslationRow>& TranslationRows();

// The live table; empty until BuildTranslationTable and after FreeTranslationTable.
const std::vector<TTranslation>& TranslationTable();
bool TranslationTableExists();
// Appends the built-in rows; callers that may find a table already built check first.
void BuildTranslationTable();
void AddTranslation(std::string german, std::string english, std::string french);
void FreeTranslationTable();

// The text of `german` in globals::LanguageIndex: the first row with exactly this key;
// "???" when no row has it or the language index is not 0, 1 or 2.
std::string Translate(std::string_view german);

// One text in German, English and French, in this order.
using TLanguageTexts = std::array<const char*, 3>;
// A text that reads the same in every language (a name, a symbol).
constexpr TLanguageTexts Untranslated(const char* text) { return {text, text, text}; }

// The column of the language in use in a TLanguageTexts; -1 for any other language index.
int LanguageColumn();
// The text of the language in use; `other` for any other language index (phrases give
// "???" there, type names nothing).
const char* ByLanguage(const TLanguageTexts& texts, const char* other);
// Windows and messages keep their designed German texts for any other language index.
inline const char* ByLanguage(const char* german, const char* english, const char* french) {
  return ByLanguage({german, english, french}, german);
}

// [Sprache] Sprache of "SPRACHE.INI" in the program folder (any letter case); 0 when the
// section or the key is missing or the value is no integer. Without the file, the
// desktop's language for this run (DesktopLanguageIndex); nothing writes the file.
int ReadLanguageIndex();
// The desktop's language of messages: 0 German (de*), 2 French (fr*), 1 English otherwise.
int DesktopLanguageIndex();
// The language byte: only the low byte of the stored integer counts (257 is English).
int LanguageFromIndex(int stored);
