/*
 * Checks the translation table, the lookup that reads it, and how the language is chosen from a
 * settings file or the desktop. TranslateTest builds the table before each of its tests, then
 * frees it and restores the global language index, so the plain tests can count on finding no
 * table. The table tests compare the row list with a key fixture and with texts that must stay
 * word for word. LanguageFile writes real settings files into the program folder and removes them
 * afterwards, because one of its tests needs that folder to have none.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "TestPaths.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/Files.h"
#include "platform/Locale.h"

namespace {

class TranslateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildTranslationTable();
    // TearDown puts this value back, so a language picked through In does not leak into later
    // tests.
    saved_ = globals::LanguageIndex;
  }
  void TearDown() override {
    FreeTranslationTable();
    globals::LanguageIndex = saved_;
  }
  // Translate takes no language argument but depends on the global index, so the index has to be
  // set first. Returning std::string makes EXPECT_EQ compare characters, not pointers.
  std::string In(int language, const char* german) {
    globals::LanguageIndex = language;
    return Translate(german);
  }
  int saved_ = 0;
};

// Some German keys occur in two rows with different translations. The lookup must return the
// earlier row, so reordering the table would change what users see.
TEST_F(TranslateTest, LooksUpTheFirstRowInTheLanguage) {
  EXPECT_EQ(In(1, "Knopf"), "Knob");  // not the later "Button"
  EXPECT_EQ(In(2, "Datei überschreiben"), "Ré-écriture fichier");  // not the later row
  EXPECT_EQ(In(0, "Eingänge"), "Eingänge");
  EXPECT_EQ(In(1, "Eingänge"), "Inputs");
  EXPECT_EQ(In(2, "Eingänge"), "Entrées");
  EXPECT_EQ(In(2, "Abtastrate"), "Taux d\u00B4echantillonage");  // the apostrophe is U+00B4
}

TEST_F(TranslateTest, MendedTexts) {
  EXPECT_EQ(In(2, "Oben"), "Haut");
  EXPECT_EQ(In(2, "Unten"), "Bas");
  EXPECT_EQ(In(2, "A/D"), "A/N");
  EXPECT_EQ(In(1, "Im Kompilat unsichtbar"), "Invisible in compilation");
}

TEST_F(TranslateTest, UnknownKeysAndLanguagesGiveQuestionMarks) {
  for (int language : {0, 1, 2}) {
    EXPECT_EQ(In(language, "Print"), "???");
    // Keys match exactly: a lower-case first letter here, or a trailing space in the next check,
    // is enough to miss the row.
    EXPECT_EQ(In(language, "eingänge"), "???");
    EXPECT_EQ(In(language, "Eingänge "), "???");
    EXPECT_EQ(In(language, ""), "???");
  }
  // A key that exists still gives question marks when the index is outside 0 to 2; Translate does
  // not fall back to German here.
  EXPECT_EQ(In(3, "Eingänge"), "???");
  EXPECT_EQ(In(255, "Knopf"), "???");
}

TEST_F(TranslateTest, TextsByLanguageKeepGermanOrTheirOwnTextForOtherLanguages) {
  const TLanguageTexts names = {"Masse", "Ground", "Terre"};
  // Pairs of language index and expected column, where -1 means no column. Spelling out the first
  // pair fixes the element type that the other braces convert to.
  for (auto [language, column] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, -1}, {-1, -1}, {255, -1}}) {
    globals::LanguageIndex = language;
    EXPECT_EQ(LanguageColumn(), column) << language;
    // The sign is tested before the cast, since -1 as std::size_t would index far outside the
    // three names.
    const std::string want = column < 0 ? "" : names[static_cast<std::size_t>(column)];
    EXPECT_EQ(ByLanguage(names, ""), want) << language;
    // The two forms differ for an unknown language: with index 255 the array form gives its second
    // argument, while the form with three texts gives the German one.
    EXPECT_EQ(std::string(ByLanguage("Öffnen... ", "Reading... ", "Lecture... ")),
              column == 1 ? "Reading... " : column == 2 ? "Lecture... " : "Öffnen... ")
        << language;
  }
}

// A plain TEST, so no fixture builds the table. The assertion holds only if the tests that ran
// earlier in this process have freed theirs.
TEST(TranslateWithoutTable, GivesQuestionMarks) {
  ASSERT_FALSE(TranslationTableExists());
  EXPECT_EQ(Translate("Knopf"), "???");
}

TEST(TranslationTable, GermanKeysInOrder) {
  std::ifstream in(std::filesystem::path(KORVIX_TEST_DATA_DIR) / "translation-keys.txt");
  ASSERT_TRUE(in) << "fixture missing";
  std::vector<std::string> keys;
  // Blank lines in the fixture are skipped and do not count towards the 296 keys.
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) keys.push_back(line);
  ASSERT_EQ(keys.size(), 296u);
  const auto& rows = TranslationRows();
  // Must be an ASSERT: the loop below indexes rows by the key count and would run past the end of
  // a shorter list.
  ASSERT_EQ(rows.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(rows[i].German, keys[i]) << "row " << i + 1;
  // The row list above is readable without this call; the built table is checked separately and
  // must keep all the rows.
  BuildTranslationTable();
  ASSERT_EQ(TranslationTable().size(), 296u);
  EXPECT_EQ(TranslationTable()[39].French, "Fichier recouvrir");  // the unreachable duplicate stays
  FreeTranslationTable();
}

TEST(TranslationTable, EveryTextIsWritten) {
  // Words that are the same in English and German.
  const std::set<std::string> same = {"Normal", "Text", "Server", "Ellipse", "Start", "Linear", "Polar",
                                      "Export", "Import", "Format", "Name", "Alarm", "Filter", "Unipolar",
                                      "Bipolar", "Sensor", "Signal", "Panel", "Hardware", "Hotkey",
                                      "Hotkeys", "String", "Position", "Horizontal", "Digital"};
  for (const TranslationRow& r : TranslationRows()) {
    for (std::string t : {r.English, r.French}) {
      EXPECT_FALSE(t.empty()) << r.German;
      EXPECT_NE(t, "???") << r.German;
      // Applies to the English texts as well as the French ones, so an English contraction with a
      // plain apostrophe fails too.
      EXPECT_EQ(t.find('\''), std::string::npos) << r.German << ": French apostrophes are \u00B4";
    }
    // A word outside the set whose English equals its German is taken as untranslated. A new row
    // with such a word needs an entry in the set.
    if (!same.count(r.German)) {
      EXPECT_NE(std::string(r.English), r.German) << r.German;
    }
  }
}

// Texts the rest of the system already shows for these words; they must stay exactly so.
TEST(TranslationTable, GivenTextsAreKeptExactly) {
  // A null english or french means that language is not checked for this row.
  struct Quote {
    const char* german;
    const char* english;
    const char* french;
  };
  const Quote quotes[] = {
      {"Abfolgen", "Sequences", "Séquences"},
      {"Adressbereich", "Address range", "Gamme d\u00B4adress"},
      {"Abtastrate", "Sample rate", "Taux d\u00B4echantillonage"},
      {"Anzahl der Messwerte zur Bildung des Mittelwertes", "Number of samples for mean value",
       "Nombre d\u00B4échantillons pour valeur moyenne"},
      {"Datei überschreiben", "Overwrite file", "Ré-écriture fichier"},
      {"Frontplatte", "Front panel", "Panneau de contrôle"},
      {"Oben", "Top", nullptr},
      {"Unten", "Bottom", nullptr},
      {"Zur Laufzeit einstellbar", "Configurable at run-time", "Configurable en mode-RUN"},
      {"Optionen", "Options", "Options"},
      {"Knopf", "Knob", "Bouton"},
      {"A/D", "ADC", nullptr},
      {"Sämtliche Eigenschaften für gewählte Objekte übernehmen?", "Assign all properties to selected objects?",
       "Assignez toutes les propriétés aux objets choisis?"},
      {"Letzte Einstellung merken", "Remember last setting", "Reprendre dernier réglages"},
      {"Konfiguration", "Configuration", "Configuration"},
      {"Hinweistexte ein-/ausschaltbar", "Hints o&n/off", "Commentaires on/off"},
      {"Anwendung", "Application", "Application"},
      {"Hardware", "Hardware", "Matériel"},
      {"Im Kompilat unsichtbar", nullptr, "Invisible en compilation"},
      {"Eingänge", "Inputs", "Entrées"},
      {"Ausgang", "Output", "Sortie"},
      {"Analog", "Analogue", "Analogique"},
      {"Digital", "Digital", "Digitale"},
      {"Verstärkung", "Gain", "Gain"},
      {"Systemtakte", "System clocks", "Horloge système"},
      {"Name", "Name", "Nom"},
      {"Kein", "None", "Aucun"},
      {"Gerät", "Device", nullptr},
      {"Karte", "Card", nullptr},
      {"Einheit", "Unit", nullptr},
      {"Drehen", "Flip", "Rotation"},  // as the component menu says it
  };
  for (const Quote& q : quotes) {
    const TranslationRow* row = nullptr;
    for (const TranslationRow& r : TranslationRows())
      if (std::string(r.German) == q.german) {
        row = &r;
        // Stopping at the first match picks the same row that the lookup would use when a key
        // occurs twice.
        break;
      }
    // ASSERT ends the test here, before the null row would be dereferenced below.
    ASSERT_NE(row, nullptr) << q.german;
    if (q.english) {
      EXPECT_EQ(std::string(row->English), q.english);
      // The text alone is not enough: the row must also be marked as given.
      EXPECT_EQ(row->englishSource, TextSource::given) << q.german;
    }
    if (q.french) {
      EXPECT_EQ(std::string(row->French), q.french);
      EXPECT_EQ(row->frenchSource, TextSource::given) << q.german;
    }
  }
  // The second "Knopf" row keeps its own texts.
  int seen = 0;
  // The counter goes up only on "Knopf" rows, because && skips ++seen for other keys. The final
  // count of 2 therefore also proves that there is no third such row.
  for (const TranslationRow& r : TranslationRows())
    if (std::string(r.German) == "Knopf" && ++seen == 2) {
      EXPECT_EQ(std::string(r.English), "Button");
    }
  EXPECT_EQ(seen, 2);
}

class LanguageFile : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next read. Opening truncates, so a second Write replaces the first.
    std::ofstream(files::ProgramDir() / name) << text;
  }
  void TearDown() override {
    // On a case-sensitive file system the two spellings are separate files, so both are removed.
    // Removing a file that does not exist is no error.
    for (const char* n : {"SPRACHE.INI", "Sprache.ini"}) std::filesystem::remove(files::ProgramDir() / n);
  }
};

TEST_F(LanguageFile, ReadsTheLowByte) {
  Write("SPRACHE.INI", "[Sprache]\nSprache=2\n");
  EXPECT_EQ(ReadLanguageIndex(), 2);
  // 257 is 0x101, whose low byte is 1.
  Write("SPRACHE.INI", "[Sprache]\nSprache=257\n");
  EXPECT_EQ(LanguageFromIndex(ReadLanguageIndex()), 1);
  // 3 fits in a byte and comes through unchanged, although no language column belongs to it.
  Write("SPRACHE.INI", "[Sprache]\nSprache=3\n");
  EXPECT_EQ(LanguageFromIndex(ReadLanguageIndex()), 3);
}

TEST_F(LanguageFile, FileNameCaseDoesNotMatter) {
  // The section and key are also written in a different case from the other tests, and must still
  // be found.
  Write("Sprache.ini", "[SPRACHE]\nsprache=1\n");
  EXPECT_EQ(ReadLanguageIndex(), 1);
}

// The file decides, whatever the desktop speaks.
TEST_F(LanguageFile, BadGivesGerman) {
  // With a French desktop, asking the desktop would give 2, so each 0 below shows that the file
  // was used.
  userlocale::SetMessagesLocaleOverride("fr_FR.UTF-8");
  Write("SPRACHE.INI", "");
  EXPECT_EQ(ReadLanguageIndex(), 0);
  Write("SPRACHE.INI", "[Sprache]\nSprache=abc\n");
  EXPECT_EQ(ReadLanguageIndex(), 0);
  Write("SPRACHE.INI", "[Andere]\nSprache=1\n");
  EXPECT_EQ(ReadLanguageIndex(), 0);
}

TEST_F(LanguageFile, WithoutTheFileTheDesktopsLanguageForThisRun) {
  // The language part decides, in any letter case: "DE_at" gives German and "fr_CA" French. The
  // other locales listed, including the incomplete "d", give English.
  const std::pair<const char*, int> cases[] = {
      {"de_DE.UTF-8", 0}, {"de", 0},  {"DE_at", 0},       {"fr_FR.UTF-8", 2}, {"fr_CA", 2}, {"en_US.UTF-8", 1},
      {"C", 1},           {"POSIX", 1}, {"C.UTF-8", 1}, {"", 1},            {"d", 1},
  };
  for (const auto& [desktop, language] : cases) {
    userlocale::SetMessagesLocaleOverride(desktop);
    EXPECT_EQ(ReadLanguageIndex(), language) << desktop;
  }
  // Reading the language must not create the file, or the desktop's language would become a stored
  // choice.
  EXPECT_FALSE(files::FileExists(files::ProgramFile("SPRACHE.INI")));
}

TEST_F(LanguageFile, AFileWinsOverTheDesktop) {
  userlocale::SetMessagesLocaleOverride("fr_FR.UTF-8");
  // The desktop would give 2, so the 1 can only come from the file.
  Write("Sprache.ini", "[Sprache]\nSprache=1\n");
  EXPECT_EQ(ReadLanguageIndex(), 1);
}

}  // namespace
