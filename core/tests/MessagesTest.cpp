// Messages composed below the windows, in the program's three languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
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
#include "platform/RegularFile.h"
#include "platform/Streams.h"
#include "platform/SystemReasons.h"
#include "testsupport/platform/DesktopLanguage.h"
#include "testsupport/platform/ProcessLocale.h"
#include "testsupport/platform/TempDir.h"

namespace {

// Counts the "%" places of a text, where a message takes in values such as positions or names. A
// translation with fewer or more of them than its source would lose a value or have none to show.
std::size_t Parts(const char* text) {
  return static_cast<std::size_t>(std::count(text, text + std::strlen(text), '%'));
}

// A message with no German or French text fails here.
TEST(Messages, EveryRowHasItsOwnTextInEachLanguageWithTheSameParts) {
  for (const TMessageRow& row : MessageRows()) {
    SCOPED_TRACE(row.Source);
    // A row without an English text uses its Source as English. A row whose Source is German needs
    // an English text of its own.
    const char* english = row.English ? row.English : row.Source;
    for (const char* text : {row.German, row.French, english}) {
      // This stops the test at a null text, because Parts below would pass it to strlen.
      ASSERT_NE(text, nullptr);
      EXPECT_STRNE(text, "");
      EXPECT_EQ(Parts(text), Parts(row.Source));
    }
    // A translation copied unchanged from the English fails here. German and French are not
    // compared with each other in this test.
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
    // The readers compose their reasons in English, so language 1 must give the line back
    // unchanged.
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
    // The 58 bytes are 14 of file header, 40 of information header and one row of 3 bytes padded
    // to 4. The changes are made before the cut, while the whole picture is still there to index.
    std::string file = TBmpPicture().EncodeBmp();
    for (const auto& [at, value] : changes) file[at] = value;
    file.resize(size);
    return file;
  };
  const auto readPicture = [](TReader& r) { TBmpPicture().ReadBmp(r); };
  // Byte 0x63 is 99, the value type named in the first message. The picture cases damage header
  // fields by their offset: 18 is the width, 26 the planes, 28 the bits per pixel. At 46 the bytes
  // 0x2C and 1 make 0x012C = 300 colours, more than the 256 that 8 bits can tell apart, and at 2
  // the file size says 10 instead of 58.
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
    // Writing leaves the position at the end, so the stream is rewound before the reader starts.
    stream.SetPosition(0);
    TReader reader(stream);
    // If nothing is thrown the line stays empty, and the three comparisons below fail.
    std::string line;
    try {
      c.read(reader);
    } catch (const EReadError& e) {
      line = e.what();
    }
    // All cases expect position 0, where the value or picture begins, even when the damaged field
    // lies further in. The frame with the position and the reason after it are translated
    // separately and joined again.
    EXPECT_EQ(LocalizedLine(line, 0), std::string("Lesefehler an Position 0: ") + c.german);
    EXPECT_EQ(LocalizedLine(line, 1), std::string("Stream read error at position 0: ") + c.english);
    EXPECT_EQ(LocalizedLine(line, 2), std::string("Erreur de lecture à la position 0 : ") + c.french);
  }
}

// A name that is no regular file, as the file readers report it, and the picture readers'
// and writers' German texts, in each language.
TEST(Messages, NamesThatAreNoFilesAreReportedInEachLanguage) {
  // The line is the text as composed, partly from German and partly from English pieces. Frames
  // can be nested: for the picture file, the outer text, the one about opening and the reason are
  // three parts, each translated by itself. A name in brackets also changes its quotes, to „ “ in
  // German and « » in French. The folder name "x. y" contains the ". " that separates a reason
  // elsewhere and must come through whole.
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

// English is the line handed in, which in a few cases is a German text; Language is the index and
// Shown the expected result.
struct LineCase {
  const char* English;
  int Language;
  const char* Shown;
};

class MessageLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(MessageLine, IsShownInTheLanguage) {
  EXPECT_EQ(LocalizedLine(GetParam().English, GetParam().Language), GetParam().Shown);
}

// In the first case the frame takes 907 as its first part and "unexpected end of stream" as its
// second; the number is copied and the second part is looked up as a line of its own. A frame must
// fit from start to end, which is why "Cannot open file" is translated but "Cannot open file now"
// is not.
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
                               "Datei kann nicht gelesen werden: Ein-/Ausgabefehler"},
                      LineCase{"Cannot read file: No such user", 0, "Datei kann nicht gelesen werden: No such user"},
                      // A line no row matches whole stays as it is; so does a German text.
                      LineCase{"Cannot open file now", 0, "Cannot open file now"},
                      LineCase{"Möchten Sie speichern?", 0, "Möchten Sie speichern?"},
                      // Any other language index is German, as the windows' texts.
                      LineCase{"not found", 7, "nicht gefunden"},
                      // The class lookup speaks German; English and French get their own text.
                      LineCase{"Klasse TNoSuch nicht gefunden", 1, "Class TNoSuch not found"},
                      LineCase{"Klasse TNoSuch nicht gefunden", 2, "Classe TNoSuch introuvable"},
                      LineCase{"Temporary failure in name resolution for mail.example.org", 0,
                               "Vorübergehender Fehler bei der Namensauflösung für mail.example.org"},
                      LineCase{"Temporary failure in name resolution for mail.example.org", 2,
                               "Échec temporaire de la résolution du nom mail.example.org"}));

TEST(Messages, EveryLineOfAMessageIsTranslatedOnItsOwn) {
  // LocalizedMessage takes the language from this global, where LocalizedLine is given it as an
  // argument.
  globals::LanguageIndex = 0;
  // The text is split at both "\r" and "\n", and each separator stays where it was. The path
  // matches no row and is kept, the second line is translated as a frame with its reason, and the
  // third as a plain line.
  EXPECT_EQ(LocalizedMessage("/home/u/Regelkreis.prj:\rStream read error: negative byte count\nnot found"),
            "/home/u/Regelkreis.prj:\rLesefehler: negative Anzahl von Bytes\nnicht gefunden");
  globals::LanguageIndex = 1;
  EXPECT_EQ(LocalizedMessage("a:\rnot found"), "a:\rnot found");
  globals::LanguageIndex = 2;
  EXPECT_EQ(LocalizedMessage("a:\rnot found"), "a:\rintrouvable");
  // The global outlives the test, so it is set back to German.
  globals::LanguageIndex = 0;
}

// A desktop in one language may run the program in another: the system's words for why a
// file failed come in the program's language, as the rest of the message does.
TEST(Messages, TheSystemsWordsForAFileErrorFollowTheProgramNotTheDesktop) {
  // Nothing is created below the temporary folder: the first name lacks its folder "Fehlt", the
  // second its file. Writing and reading therefore both fail for the same reason, inside two
  // different frames.
  const TTempDir dir;
  const std::filesystem::path folder = dir / "Fehlt" / "Plot.plt";
  const std::filesystem::path file = dir / "fehlt.prj";
  // Desktop and program language are crossed, French with German and German with French, so words
  // taken from the desktop's locale would be in the wrong language.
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
  // The locales are tried before anything global is changed, since GTEST_SKIP leaves the test at
  // once and would pass over the line that restores the language.
  for (const auto& c : cases)
    if (const TProcessLocale probe(c.desktop); !probe.Active()) GTEST_SKIP() << "this machine lacks " << c.desktop;
  // Kept to be put back after the loop, because the cases change it.
  const int language = globals::LanguageIndex;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desktop);
    // Both the environment and the locale of the process are switched, as either could decide the
    // language of the system's words. They are declared inside the loop, so the scope ends before
    // the next desktop is set.
    const TDesktopLanguage desktop(std::map<std::string, std::string>{{"LC_ALL", c.desktop}});
    const TProcessLocale locale(c.desktop);
    globals::LanguageIndex = c.language;
    // Runs an operation that should fail and translates its message in the handler, while the
    // desktop and the language of the case are still in force. An operation that succeeds gives
    // "no error", which matches no expected text.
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

// The desktops users run, as the environment names them: the C library's locale of the
// process follows where the machine has it, as the application sets it from the desktop.
struct TDesktop {
  // A locale name such as "de_DE.UTF-8", used for LC_ALL, LANG and the process.
  const char* Locale;
  // The list for the LANGUAGE variable, in order of preference and separated by colons: "de_DE:de"
  // asks for the regional German first, then for German in general.
  const char* Language;
};
constexpr TDesktop kDesktops[] = {{"de_DE.UTF-8", "de_DE:de"}, {"fr_FR.UTF-8", "fr_FR:fr"}};

// Puts the process on one desktop for as long as the object lives. Members are built in the order
// of their declaration, so the environment is set before the locale, and they are destroyed in
// reverse. Nothing here checks that the locale exists, so the tests using it also run on machines
// that lack it.
class TDesktopScope {
 public:
  explicit TDesktopScope(const TDesktop& d)
      : environment_(
            std::map<std::string, std::string>{{"LANGUAGE", d.Language}, {"LC_ALL", d.Locale}, {"LANG", d.Locale}}),
        locale_(d.Locale) {}

 private:
  TDesktopLanguage environment_;
  TProcessLocale locale_;
};

// Why a file, stream or socket operation failed, in the program's language whatever the
// desktop's: its own words, never the English ones or the desktop's.
TEST(Messages, EverySystemReasonFollowsTheProgramNotTheDesktop) {
  // Each error number with the English words that files::ErrnoText must give for it and the
  // program's own translations. The English column is checked as well: if ErrnoText followed the
  // desktop's locale, the line composed from it would no longer match.
  const struct {
    int Err;
    const char* English;
    const char* German;
    const char* French;
  } reasons[] = {
      {ENOENT, "No such file or directory", "Datei oder Ordner nicht gefunden", "Fichier ou dossier introuvable"},
      {EACCES, "Permission denied", "Zugriff verweigert", "Permission refusée"},
      {EPERM, "Operation not permitted", "Vorgang nicht erlaubt", "Opération non autorisée"},
      {EEXIST, "File exists", "Die Datei ist schon vorhanden", "Le fichier existe déjà"},
      {ENOTDIR, "Not a directory", "Ist kein Ordner", "N´est pas un dossier"},
      {EISDIR, "Is a directory", "Ist ein Ordner", "Est un dossier"},
      {ENOSPC, "No space left on device", "Kein Platz mehr auf dem Datenträger", "Plus de place sur le support"},
      {EROFS, "Read-only file system", "Schreibgeschütztes Dateisystem", "Système de fichiers en lecture seule"},
      {EBUSY, "Device or resource busy", "Gerät oder Ressource belegt", "Périphérique ou ressource occupé"},
      {ETXTBSY, "Text file busy", "Die Programmdatei wird gerade ausgeführt",
       "Le fichier programme est en cours d´exécution"},
      {EMFILE, "Too many open files", "Zu viele offene Dateien", "Trop de fichiers ouverts"},
      {ENAMETOOLONG, "File name too long", "Dateiname zu lang", "Nom de fichier trop long"},
      {ELOOP, "Too many levels of symbolic links", "Zu viele Ebenen symbolischer Verknüpfungen",
       "Trop de niveaux de liens symboliques"},
      {EIO, "Input/output error", "Ein-/Ausgabefehler", "Erreur d´entrée/sortie"},
      {ENODEV, "No such device", "Gerät nicht gefunden", "Périphérique introuvable"},
      {ENXIO, "No such device or address", "Gerät oder Adresse nicht gefunden", "Périphérique ou adresse introuvable"},
      {EINVAL, "Invalid argument", "Ungültiges Argument", "Argument invalide"},
      {ECONNREFUSED, "Connection refused", "Verbindung abgelehnt", "Connexion refusée"},
      {ECONNRESET, "Connection reset by peer", "Verbindung von der Gegenstelle zurückgesetzt",
       "Connexion réinitialisée par le correspondant"},
      {ETIMEDOUT, "Connection timed out", "Zeitüberschreitung der Verbindung", "Délai de connexion dépassé"},
      {EHOSTUNREACH, "No route to host", "Keine Route zum Rechner", "Aucune route vers l´hôte"},
      {ENETUNREACH, "Network is unreachable", "Netzwerk nicht erreichbar", "Réseau inaccessible"},
      {EADDRINUSE, "Address already in use", "Die Adresse wird schon verwendet", "Adresse déjà utilisée"},
      {EADDRNOTAVAIL, "Cannot assign requested address", "Die Adresse kann nicht zugewiesen werden",
       "Impossible d´attribuer l´adresse demandée"},
      {EPIPE, "Broken pipe", "Die Gegenstelle hat die Verbindung beendet", "Le correspondant a mis fin à la connexion"},
      {EDQUOT, "Disk quota exceeded", "Speicherkontingent überschritten", "Quota de disque dépassé"},
  };
  const int language = globals::LanguageIndex;
  for (const TDesktop& desktop : kDesktops) {
    // Built anew for each desktop and kept for the whole pass, so the errors are both composed and
    // translated under it.
    const TDesktopScope scope(desktop);
    for (const auto& r : reasons) {
      SCOPED_TRACE(std::string(desktop.Locale) + ": " + r.English);
      // Composed as the file and stream errors are, under the desktop's locale.
      const std::string line = "Cannot open file \"/p/a.prj\". " + files::ErrnoText(r.Err);
      // With language 1 the line must come out in English although the process runs under a German
      // or French locale.
      EXPECT_EQ(LocalizedLine(line, 1), std::string("Cannot open file \"/p/a.prj\". ") + r.English);
      EXPECT_EQ(LocalizedLine(line, 0), std::string("Datei \"/p/a.prj\" kann nicht geöffnet werden. ") + r.German);
      EXPECT_EQ(LocalizedLine(line, 2), std::string("Impossible d´ouvrir le fichier \"/p/a.prj\". ") + r.French);
      // LocalizedMessage reads the global, so it has to be set here; the LocalizedLine calls above
      // do not depend on it.
      globals::LanguageIndex = 0;
      EXPECT_EQ(LocalizedMessage("TCP port 30555: " + files::ErrnoText(r.Err)),
                std::string("TCP-Port 30555: ") + r.German);
    }
    // A name below a file, opened for real.
    const TTempDir dir;
    // "hostname" is written as an ordinary file and then used as a folder. Opening a name below it
    // fails because it is no directory, not because something is missing.
    files::AtomicWriteFile(dir / "hostname", "x");
    const std::filesystem::path name = dir / "hostname" / "Anlage.prj";
    // Stays empty if the open succeeds, and then none of the expected texts matches.
    std::string what;
    try {
      TFileStream stream(name, fmOpenRead);
    } catch (const EFOpenError& e) {
      what = e.what();
    }
    // The order follows the language index: 0 German, 1 English, 2 French. The loop below uses the
    // index for both the language and the expected text.
    const std::string shown[] = {"Datei \"" + name.string() + "\" kann nicht geöffnet werden. Ist kein Ordner",
                                 "Cannot open file \"" + name.string() + "\". Not a directory",
                                 "Impossible d´ouvrir le fichier \"" + name.string() + "\". N´est pas un dossier"};
    for (int chosen : {0, 1, 2}) {
      // The error was caught once and is translated three times, so its text must not depend on
      // the language that was set when it was thrown.
      globals::LanguageIndex = chosen;
      EXPECT_EQ(LocalizedMessage(what), shown[chosen]) << desktop.Locale << ", language " << chosen;
    }
  }
  globals::LanguageIndex = language;
}

// A reason without a row of its own comes in the system's words for the program's language,
// from its catalogue, whatever the desktop's language and whether or not its locale exists.
TEST(Messages, AReasonWithoutARowTakesTheSystemsWordsInTheProgramsLanguage) {
  // The translations come from the C library's installed catalogues. Without both of them there is
  // nothing to compare, so the test is skipped before any state changes.
  for (const char* language : {"de", "fr"})
    if (!std::filesystem::exists(std::filesystem::path("/usr/share/locale") / language / "LC_MESSAGES/libc.mo"))
      GTEST_SKIP() << "the C library's catalogue for " << language << " is not installed";
  // Holds the German words for each error as the first desktop gave them, to compare the second
  // desktop with.
  std::map<int, std::string> firstGerman;
  for (const TDesktop& desktop : kDesktops) {
    const TDesktopScope scope(desktop);
    // Error numbers that are not in the table of the test before, so that their words have to come
    // from the catalogue.
    for (const int err : {ENOMEDIUM, EREMOTEIO, EPROTO}) {
      const std::string english = files::ErrnoText(err);
      SCOPED_TRACE(std::string(desktop.Locale) + ": " + english);
      const std::string line = "Cannot read file: " + english;
      // In English the line is returned as composed, without a look into a catalogue changing it.
      EXPECT_EQ(LocalizedLine(line, 1), line);
      const std::string germanFrame = "Datei kann nicht gelesen werden: ";
      const std::string frenchFrame = "Impossible de lire le fichier : ";
      const std::string german = LocalizedLine(line, 0);
      const std::string french = LocalizedLine(line, 2);
      // The frames are asserted because the reasons are cut off behind them: on a line shorter
      // than its frame, substr would throw.
      ASSERT_TRUE(german.starts_with(germanFrame)) << german;
      ASSERT_TRUE(french.starts_with(frenchFrame)) << french;
      const std::string germanReason = german.substr(germanFrame.size());
      const std::string frenchReason = french.substr(frenchFrame.size());
      // The exact words depend on the installed catalogue, so the check is only that a translation
      // took place and that the two languages differ.
      EXPECT_NE(germanReason, english);
      EXPECT_NE(frenchReason, english);
      EXPECT_NE(germanReason, frenchReason);
      // The same words on either desktop.
      EXPECT_EQ(firstGerman.try_emplace(err, germanReason).first->second, germanReason);
    }
  }
}

// Rows of the installed catalogues word for word: each reason takes its own translation, not
// another's, and French words elide with "´" as the program's own French texts do. A row is
// left out where the installed catalogue does not hold its words.
TEST(Messages, AReasonWithoutARowIsTheCataloguesOwnTranslation) {
  // Catalogued is the text as the catalogue holds it, Shown the text expected from LocalizedLine.
  // They differ in the apostrophe alone: "Trop d'usagers" is shown as "Trop d´usagers", and a text
  // with two of them has both replaced. The German row has none and stays the same.
  const struct {
    int Err;
    int Language;
    const char* Catalogued;
    const char* Shown;
  } rows[] = {
      {ENOMEDIUM, 0, "Kein Medium gefunden", "Kein Medium gefunden"},
      {ENOMEDIUM, 2, "Aucun médium trouvé", "Aucun médium trouvé"},
      {E2BIG, 2, "Liste d'arguments trop longue", "Liste d´arguments trop longue"},
      {EUSERS, 2, "Trop d'usagers", "Trop d´usagers"},
      {ESTALE, 2, "Panne d'accès au fichier", "Panne d´accès au fichier"},
      {EREMOTEIO, 2, "Erreur d'entrée/sortie sur l'hôte cible", "Erreur d´entrée/sortie sur l´hôte cible"},
  };
  // Collects the rows left out, so that the message at the end can name them.
  std::string missing;
  for (const auto& row : rows) {
    const std::string english = files::ErrnoText(row.Err);
    SCOPED_TRACE(english);
    // A catalogue stores its texts with a zero byte after each. Searching with a zero byte on both
    // sides finds the whole text and not a piece of a longer one.
    const std::filesystem::path catalogue = std::filesystem::path("/usr/share/locale") /
                                            (row.Language == 2 ? "fr" : "de") / "LC_MESSAGES/libc.mo";
    // Looked for in the file's bytes, apart from the reader under test.
    if (!std::filesystem::exists(catalogue) ||
        files::ReadFileBytes(catalogue).find('\0' + std::string(row.Catalogued) + '\0') == std::string::npos) {
      missing += std::string(" \"") + row.Catalogued + '"';
      // A catalogue with other words says nothing about the reader, so the row is passed over and
      // the next one is still checked.
      continue;
    }
    EXPECT_EQ(LocalizedLine(english, row.Language), row.Shown);
  }
  // The skip comes last, after the rows that were found have been compared; a mismatch among them
  // still fails the test.
  if (!missing.empty()) GTEST_SKIP() << "the installed catalogues lack" << missing;
}

}  // namespace
