// Messages composed below the windows, in the program's three languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "core/Globals.h"
#include "core/Messages.h"
#include "platform/Bmp.h"
#include "platform/Files.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"
#include "platform/Streams.h"
#include "testsupport/platform/DesktopLanguage.h"
#include "testsupport/platform/ProcessLocale.h"
#include "testsupport/platform/TempDir.h"

namespace {

std::size_t Parts(const char* text) {
  return static_cast<std::size_t>(std::count(text, text + std::strlen(text), '%'));
}

// A message with no German or French text fails here.
TEST(Messages, EveryRowHasItsOwnTextInEachLanguageWithTheSameParts) {
  for (const TMessageRow& row : MessageRows()) {
    SCOPED_TRACE(row.Source);
    const char* english = row.English ? row.English : row.Source;
    for (const char* text : {row.German, row.French, english}) {
      ASSERT_NE(text, nullptr);
      EXPECT_STRNE(text, "");
      EXPECT_EQ(Parts(text), Parts(row.Source));
    }
    EXPECT_STRNE(row.German, english);
    EXPECT_STRNE(row.French, english);
  }
}

// A reason a reader gives without its row would reach a German or French user in English.
// The list holds every reason a reader can give: a read error takes none other (ReadReasons.h).
TEST(Messages, EveryReadErrorReasonIsShownInEachLanguage) {
  for (const char* reason : readreason::kAll) {
    SCOPED_TRACE(reason);
    // Each part a number, as positions and counts are: no row translates it.
    std::string line = reason;
    std::replace(line.begin(), line.end(), '%', '7');
    EXPECT_EQ(LocalizedLine(line, 1), line);
    const std::string german = LocalizedLine(line, 0);
    const std::string french = LocalizedLine(line, 2);
    EXPECT_NE(german, line);
    EXPECT_NE(french, line);
    EXPECT_NE(german, french);
  }
}

// What the readers themselves say of damaged data, framed as the windows show it.
TEST(Messages, TheReadersReasonsAreShownInEachLanguage) {
  // A 1x1 picture of 24 bits, 58 bytes, with bytes changed (at, value) and cut to `size`.
  const auto picture = [](std::initializer_list<std::pair<std::size_t, char>> changes, std::size_t size = 58) {
    std::string file = TBmpPicture().EncodeBmp();
    for (const auto& [at, value] : changes) file[at] = value;
    file.resize(size);
    return file;
  };
  const auto readPicture = [](TReader& r) { TBmpPicture().ReadBmp(r); };
  const struct {
    std::string bytes;
    std::function<void(TReader&)> read;
    const char* german;
    const char* english;
    const char* french;
  } cases[] = {
      {"\x63", [](TReader& r) { r.ReadString(); }, "String erwartet, Werttyp 99 gefunden",
       "expected String, found value type 99", "String attendu, type de valeur 99 trouvé"},
      {picture({{0, 'X'}}), readPicture, "Ungültige Bitmap: keine BM-Signatur", "Invalid bitmap: no BM signature",
       "Bitmap invalide : pas de signature BM"},
      {picture({}, 30), readPicture, "Ungültige Bitmap: zu kurz", "Invalid bitmap: too short",
       "Bitmap invalide : trop court"},
      {picture({{14, 12}}), readPicture, "Ungültige Bitmap: unbekannter Infoblock",
       "Invalid bitmap: unknown information header", "Bitmap invalide : bloc d´information inconnu"},
      {picture({{18, 0}}), readPicture, "Ungültige Bitmap: unzulässige Größe", "Invalid bitmap: size not allowed",
       "Bitmap invalide : taille non admise"},
      {picture({{26, 2}}), readPicture, "Ungültige Bitmap: mehr als eine Ebene", "Invalid bitmap: more than one plane",
       "Bitmap invalide : plus d´un plan"},
      {picture({{28, 7}}), readPicture, "Ungültige Bitmap: Format nicht unterstützt",
       "Invalid bitmap: format not supported", "Bitmap invalide : format non pris en charge"},
      {picture({{28, 8}, {46, 0x2C}, {47, 1}}), readPicture,
       "Ungültige Bitmap: zu viele Farben", "Invalid bitmap: too many colours", "Bitmap invalide : trop de couleurs"},
      {picture({{2, 10}}), readPicture, "Ungültige Bitmap: Größe passt nicht zu den Daten",
       "Invalid bitmap: size does not match the data", "Bitmap invalide : la taille ne correspond pas aux données"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    TMemoryStream stream;
    stream.WriteBuffer(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size()));
    stream.SetPosition(0);
    TReader reader(stream);
    std::string line;
    try {
      c.read(reader);
    } catch (const EReadError& e) {
      line = e.what();
    }
    EXPECT_EQ(LocalizedLine(line, 0), std::string("Lesefehler an Position 0: ") + c.german);
    EXPECT_EQ(LocalizedLine(line, 1), std::string("Stream read error at position 0: ") + c.english);
    EXPECT_EQ(LocalizedLine(line, 2), std::string("Erreur de lecture à la position 0 : ") + c.french);
  }
}

// A name that is no regular file, as the file readers report it, and the picture readers'
// and writers' German texts, in each language.
TEST(Messages, NamesThatAreNoFilesAreReportedInEachLanguage) {
  const struct {
    const char* line;
    const char* german;
    const char* english;
    const char* french;
  } cases[] = {
      {"Cannot open file \"/p/a.prj\". Not a regular file", "Datei \"/p/a.prj\" kann nicht geöffnet werden. Keine gewöhnliche Datei",
       "Cannot open file \"/p/a.prj\". Not a regular file",
       "Impossible d´ouvrir le fichier \"/p/a.prj\". Pas un fichier ordinaire"},
      {"Cannot open file: It is a folder (\"/p/x. y\")", "Datei kann nicht geöffnet werden: Es ist ein Ordner („/p/x. y“)",
       "Cannot open file: It is a folder (\"/p/x. y\")",
       "Impossible d´ouvrir le fichier : C´est un dossier (« /p/x. y »)"},
      {"Bilddatei \"/p/b.bmp\" kann nicht gelesen werden: Cannot open file: Not a regular file (\"/p/b.bmp\")",
       "Bilddatei \"/p/b.bmp\" kann nicht gelesen werden: Datei kann nicht geöffnet werden: Keine gewöhnliche Datei "
       "(„/p/b.bmp“)",
       "Cannot read picture file \"/p/b.bmp\": Cannot open file: Not a regular file (\"/p/b.bmp\")",
       "Impossible de lire le fichier image \"/p/b.bmp\" : Impossible d´ouvrir le fichier : Pas un fichier ordinaire "
       "(« /p/b.bmp »)"},
      {"Bilddatei \"/p/c.jpg\" kann nicht geschrieben werden: Cannot create file: Permission denied (\"/p/c.jpg\")",
       "Bilddatei \"/p/c.jpg\" kann nicht geschrieben werden: Datei kann nicht angelegt werden: Zugriff verweigert "
       "(„/p/c.jpg“)",
       "Cannot write picture file \"/p/c.jpg\": Cannot create file: Permission denied (\"/p/c.jpg\")",
       "Impossible d´écrire le fichier image \"/p/c.jpg\" : Impossible de créer le fichier : Permission refusée "
       "(« /p/c.jpg »)"},
      {"Bilddatei \"/p/c.bmp\" kann nicht geschrieben werden", "Bilddatei \"/p/c.bmp\" kann nicht geschrieben werden",
       "Cannot write picture file \"/p/c.bmp\"", "Impossible d´écrire le fichier image \"/p/c.bmp\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(LocalizedLine(c.line, 0), c.german);
    EXPECT_EQ(LocalizedLine(c.line, 1), c.english);
    EXPECT_EQ(LocalizedLine(c.line, 2), c.french);
  }
}

struct LineCase {
  const char* English;
  int Language;
  const char* Shown;
};

class MessageLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(MessageLine, IsShownInTheLanguage) {
  EXPECT_EQ(LocalizedLine(GetParam().English, GetParam().Language), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageLine,
    ::testing::Values(LineCase{"Stream read error at position 907: unexpected end of stream", 0,
                               "Lesefehler an Position 907: unerwartetes Ende der Daten"},
                      LineCase{"Stream read error at position 907: unexpected end of stream", 2,
                               "Erreur de lecture à la position 907 : fin inattendue des données"},
                      LineCase{"Stream read error at position 907: unexpected end of stream", 1,
                               "Stream read error at position 907: unexpected end of stream"},
                      // The reason inside the frame is translated too.
                      LineCase{"Stream read error at position 59: panel number 9999 out of range", 0,
                               "Lesefehler an Position 59: Frontplattennummer 9999 außerhalb des "
                               "gültigen Bereichs"},
                      LineCase{"Stream read error at position 59: panel number 9999 out of range", 2,
                               "Erreur de lecture à la position 59 : numéro de panneau de "
                               "contrôle 9999 hors limites"},
                      LineCase{"RAM record: 40 inputs give no memory size", 0,
                               "Datensatz von RAM: 40 Eingänge ergeben keine Speichergröße"},
                      LineCase{"Cannot open file: No such file or directory", 0,
                               "Datei kann nicht geöffnet werden: Datei oder Ordner nicht gefunden"},
                      LineCase{"Cannot open file", 2, "Impossible d´ouvrir le fichier"},
                      // A part no row knows is taken over as it stands.
                      LineCase{"Class TNoSuch cannot be placed on a sheet", 0,
                               "Die Klasse TNoSuch kann nicht in eine Schaltung gesetzt werden"},
                      LineCase{"Cannot read file: Input/output error", 0,
                               "Datei kann nicht gelesen werden: Input/output error"},
                      // A line no row matches whole stays as it is; so does a German text.
                      LineCase{"Cannot open file now", 0, "Cannot open file now"},
                      LineCase{"Möchten Sie speichern?", 0, "Möchten Sie speichern?"},
                      // Any other language index is German, as the windows' texts.
                      LineCase{"not found", 7, "nicht gefunden"},
                      // The class lookup speaks German; English and French get their own text.
                      LineCase{"Klasse TNoSuch nicht gefunden", 1, "Class TNoSuch not found"},
                      LineCase{"Klasse TNoSuch nicht gefunden", 2, "Classe TNoSuch introuvable"}));

TEST(Messages, EveryLineOfAMessageIsTranslatedOnItsOwn) {
  globals::LanguageIndex = 0;
  EXPECT_EQ(LocalizedMessage("/home/u/Regelkreis.prj:\rStream read error: negative byte count\nnot found"),
            "/home/u/Regelkreis.prj:\rLesefehler: negative Anzahl von Bytes\nnicht gefunden");
  globals::LanguageIndex = 1;
  EXPECT_EQ(LocalizedMessage("a:\rnot found"), "a:\rnot found");
  globals::LanguageIndex = 2;
  EXPECT_EQ(LocalizedMessage("a:\rnot found"), "a:\rintrouvable");
  globals::LanguageIndex = 0;
}

// A desktop in one language may run the program in another: the system's words for why a
// file failed come in the program's language, as the rest of the message does.
TEST(Messages, TheSystemsWordsForAFileErrorFollowTheProgramNotTheDesktop) {
  const TTempDir dir;
  const std::filesystem::path folder = dir / "Fehlt" / "Plot.plt";
  const std::filesystem::path file = dir / "fehlt.prj";
  const struct {
    const char* desktop;
    int language;
    std::string cannotCreate;
    std::string cannotOpen;
  } cases[] = {
      {"fr_FR.UTF-8", 0,
       "Datei kann nicht angelegt werden: Datei oder Ordner nicht gefunden („" + folder.string() + "“)",
       "Datei kann nicht geöffnet werden: Datei oder Ordner nicht gefunden („" + file.string() + "“)"},
      {"de_DE.UTF-8", 2,
       "Impossible de créer le fichier : Fichier ou dossier introuvable (« " + folder.string() + " »)",
       "Impossible d´ouvrir le fichier : Fichier ou dossier introuvable (« " + file.string() + " »)"},
  };
  for (const auto& c : cases)
    if (const TProcessLocale probe(c.desktop); !probe.Active()) GTEST_SKIP() << "this machine lacks " << c.desktop;
  const int language = globals::LanguageIndex;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desktop);
    const TDesktopLanguage desktop(std::map<std::string, std::string>{{"LC_ALL", c.desktop}});
    const TProcessLocale locale(c.desktop);
    globals::LanguageIndex = c.language;
    const auto message = [](const std::function<void()>& failing) {
      try {
        failing();
      } catch (const files::EFileError& e) {
        return LocalizedMessage(e.what());
      }
      return std::string("no error");
    };
    EXPECT_EQ(message([&] { files::AtomicWriteFile(folder, "x"); }), c.cannotCreate);
    EXPECT_EQ(message([&] { files::ReadFileBytes(file); }), c.cannotOpen);
  }
  globals::LanguageIndex = language;
}

}  // namespace
