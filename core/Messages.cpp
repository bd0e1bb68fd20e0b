/*
 * Turns composed messages into German, French or English by matching each line against a table of
 * patterns with "%" gaps. LocalizedMessage cuts a text into lines and hands each one to
 * LocalizedLine, which tries the rows from the top through Match and rebuilds the line from the
 * chosen text through Fill. Fill passes every captured part back to LocalizedLine, so a reason
 * nested in a frame is translated by its own row. Lines and parts that no row knows go to the
 * system's error texts, except in English, and otherwise come back as they were. The table is
 * constant, and the only other shared state read here is the language index.
 */
#include "core/Messages.h"

#include <optional>

#include "core/Globals.h"
#include "platform/SystemReasons.h"

namespace {

// More specific patterns come before the general ones they would also match.
const std::vector<TMessageRow> kRows = {
    {"Stream read error at position %: %", "Lesefehler an Position %: %", "Erreur de lecture à la position % : %"},
    {"Stream read error: %", "Lesefehler: %", "Erreur de lecture : %"},
    {"Stream write error: %", "Schreibfehler: %", "Erreur d´écriture : %"},
    {"unexpected end of stream", "unerwartetes Ende der Daten", "fin inattendue des données"},
    {"negative byte count", "negative Anzahl von Bytes", "nombre d´octets négatif"},
    {"text too long", "Text zu lang", "texte trop long"},
    {"expected %, found %", "% erwartet, % gefunden", "% attendu, % trouvé"},
    {"negative text length %", "negative Textlänge %", "longueur de texte négative %"},
    {"text length % exceeds the % bytes left", "Textlänge % größer als die restlichen % Bytes",
     "longueur de texte % supérieure aux % octets restants"},
    {"negative count %", "negative Anzahl %", "nombre négatif %"},
    {"value type %", "Werttyp %", "type de valeur %"},
    {"count % exceeds the % bytes left", "Anzahl % größer als die restlichen % Bytes",
     "nombre % supérieur aux % octets restants"},
    {"macros nested deeper than %", "Makros tiefer als % verschachtelt", "macros imbriquées sur plus de % niveaux"},
    {"panel designs nested deeper than %", "Frontplatten tiefer als % verschachtelt",
     "panneaux imbriqués sur plus de % niveaux"},
    {"a panel element follows, but %", "ein Frontplattenelement folgt, aber %", "un élément de panneau suit, mais %"},
    {"% has no panel element", "% hat kein Frontplattenelement", "% n´a pas d´élément de panneau"},
    {"the front panel made no %", "die Frontplatte hat kein % erzeugt", "le panneau de contrôle n´a pas créé de %"},
    {"there is no front panel to take it", "es gibt keine Frontplatte dafür", "aucun panneau de contrôle ne le reçoit"},
    // Reasons of the readers that bound what a damaged record may ask for.
    {"panel number % out of range", "Frontplattennummer % außerhalb des gültigen Bereichs",
     "numéro de panneau de contrôle % hors limites"},
    {"% front panels, at most %", "% Frontplatten, höchstens %", "% panneaux de contrôle, au plus %"},
    {"% record: % inputs give no memory size", "Datensatz von %: % Eingänge ergeben keine Speichergröße",
     "enregistrement de % : % entrées ne donnent pas de taille de mémoire"},
    {"% record: % bytes of memory expected, % left", "Datensatz von %: % Bytes Speicher erwartet, % übrig",
     "enregistrement de % : % octets de mémoire attendus, % restants"},
    {"recorder: % channel formats cannot follow", "Rekorder: % Kanalformate können nicht folgen",
     "enregistreur : % formats de canal ne peuvent pas suivre"},
    {"negative number of switching times", "negative Anzahl von Schaltzeiten",
     "nombre négatif d´heures de commutation"},
    {"Invalid item count % of a selection list", "Ungültige Anzahl % der Einträge einer Auswahlliste",
     "Nombre d´entrées % invalide d´une liste de sélection"},
    {"Table with % channels", "Tabelle mit % Kanälen", "Tableau à % canaux"},
    {"Class % is no hardware driver", "Die Klasse % ist kein Hardware-Treiber",
     "La classe % n´est pas un pilote de matériel"},
    {"'%' is not a valid integer value", "'%' ist kein gültiger Integerwert",
     "'%' n´est pas une valeur entière valide"},
    {"Pin count % out of range", "Anzahl der Pins % außerhalb des gültigen Bereichs",
     "Nombre de broches % hors limites"},
    {"COM component kind % out of range", "Art % des COM-Bauteils außerhalb des gültigen Bereichs",
     "Type % du composant COM hors limites"},
    {"PCI analog card type % out of range", "Typ % der PCI-Analogkarte außerhalb des gültigen Bereichs",
     "Type % de la carte analogique PCI hors limites"},
    {"PCI digital card type % out of range", "Typ % der PCI-Digitalkarte außerhalb des gültigen Bereichs",
     "Type % de la carte numérique PCI hors limites"},
    {"Insert count beyond the stream", "Anzahl der Einfügungen über das Ende der Daten hinaus",
     "Nombre d´insertions au-delà de la fin des données"},
    {"%: stored pins do not match the module", "%: die gespeicherten Pins passen nicht zum Modul",
     "% : les broches enregistrées ne correspondent pas au module"},
    {"Sendra channel index out of range", "Sendra-Kanalnummer außerhalb des gültigen Bereichs",
     "Numéro de canal Sendra hors limites"},
    {"Sendra channel: mode out of range", "Sendra-Kanal: Modus außerhalb des gültigen Bereichs",
     "Canal Sendra : mode hors limites"},
    {"Sendra channel: condition out of range", "Sendra-Kanal: Bedingung außerhalb des gültigen Bereichs",
     "Canal Sendra : condition hors limites"},
    {"Sendra channel: alarm mode out of range", "Sendra-Kanal: Alarmmodus außerhalb des gültigen Bereichs",
     "Canal Sendra : mode d´alarme hors limites"},
    {"Sendra channel: VREF source out of range", "Sendra-Kanal: VREF-Quelle außerhalb des gültigen Bereichs",
     "Canal Sendra : source VREF hors limites"},
    // The picture reader's.
    {"Invalid bitmap: %", "Ungültige Bitmap: %", "Bitmap invalide : %"},
    {"no BM signature", "keine BM-Signatur", "pas de signature BM"},
    {"too short", "zu kurz", "trop court"},
    {"unknown information header", "unbekannter Infoblock", "bloc d´information inconnu"},
    {"size not allowed", "unzulässige Größe", "taille non admise"},
    {"more than one plane", "mehr als eine Ebene", "plus d´un plan"},
    {"format not supported", "Format nicht unterstützt", "format non pris en charge"},
    {"too many colours", "zu viele Farben", "trop de couleurs"},
    {"size does not match the data", "Größe passt nicht zu den Daten", "la taille ne correspond pas aux données"},
    {"Invalid input count % at position %", "Ungültige Anzahl der Eingänge % an Position %",
     "Nombre d´entrées % invalide à la position %"},
    {"Invalid output count % at position %", "Ungültige Anzahl der Ausgänge % an Position %",
     "Nombre de sorties % invalide à la position %"},
    {"Class % cannot be placed on a sheet", "Die Klasse % kann nicht in eine Schaltung gesetzt werden",
     "La classe % ne peut pas être placée dans un circuit"},
    {"Class % is no component", "Die Klasse % ist kein Bauteil", "La classe % n´est pas un composant"},
    {"no project file of this program (format %, version %)",
     "keine Projektdatei dieses Programms (Format %, Version %)",
     "pas un fichier de projet de ce programme (format %, version %)"},
    {"no library file of this program (format %, version %)",
     "keine Bibliotheksdatei dieses Programms (Format %, Version %)",
     "pas un fichier de bibliothèque de ce programme (format %, version %)"},
    {"Cannot write file: %", "Datei kann nicht geschrieben werden: %", "Impossible d´écrire le fichier : %"},
    {"Cannot create file: %", "Datei kann nicht angelegt werden: %", "Impossible de créer le fichier : %"},
    {"Cannot replace file: %", "Datei kann nicht ersetzt werden: %", "Impossible de remplacer le fichier : %"},
    {"Cannot open file: %", "Datei kann nicht geöffnet werden: %", "Impossible d´ouvrir le fichier : %"},
    {"Cannot read file: %", "Datei kann nicht gelesen werden: %", "Impossible de lire le fichier : %"},
    {"Cannot create a temporary file", "Temporäre Datei kann nicht angelegt werden",
     "Impossible de créer un fichier temporaire"},
    {"Cannot open file", "Datei kann nicht geöffnet werden", "Impossible d´ouvrir le fichier"},
    {"Cannot read file", "Datei kann nicht gelesen werden", "Impossible de lire le fichier"},
    {"Not a regular file", "Keine gewöhnliche Datei", "Pas un fichier ordinaire"},
    {"File larger than % bytes", "Datei größer als % Bytes", "Fichier de plus de % octets"},
    {"Not a file name", "Kein Dateiname", "Pas un nom de fichier"},
    {"A folder has this name", "Ein Ordner hat diesen Namen", "Un dossier porte ce nom"},
    {"not found", "nicht gefunden", "introuvable"},
    {"Klasse % nicht gefunden", "Klasse % nicht gefunden", "Classe % introuvable", "Class % not found"},
    // Files that cannot be opened at all: a folder, a pipe or a device named as a file,
    // and the picture readers' own texts. Last of all a file error's path after its reason.
    {"Cannot open file \"%\". %", "Datei \"%\" kann nicht geöffnet werden. %",
     "Impossible d´ouvrir le fichier \"%\". %"},
    {"Cannot create file \"%\". %", "Datei \"%\" kann nicht angelegt werden. %",
     "Impossible de créer le fichier \"%\". %"},
    {"It is a folder", "Es ist ein Ordner", "C´est un dossier"},
    {"Bilddatei \"%\" kann nicht gelesen werden: %", "Bilddatei \"%\" kann nicht gelesen werden: %",
     "Impossible de lire le fichier image \"%\" : %", "Cannot read picture file \"%\": %"},
    {"Bilddatei \"%\" kann nicht gelesen werden", "Bilddatei \"%\" kann nicht gelesen werden",
     "Impossible de lire le fichier image \"%\"", "Cannot read picture file \"%\""},
    {"Bilddatei \"%\" kann nicht geschrieben werden: %", "Bilddatei \"%\" kann nicht geschrieben werden: %",
     "Impossible d´écrire le fichier image \"%\" : %", "Cannot write picture file \"%\": %"},
    {"Bilddatei \"%\" kann nicht geschrieben werden", "Bilddatei \"%\" kann nicht geschrieben werden",
     "Impossible d´écrire le fichier image \"%\"", "Cannot write picture file \"%\""},
    {"% (\"%\")", "% („%“)", "% (« % »)"},
    // Why the e-mail transport gave up on a server (platform/Mail.h).
    {"no complete reply within %", "keine vollständige Antwort innerhalb von %", "pas de réponse complète en %"},
    {"the exchange did not end within %", "der Austausch endete nicht innerhalb von %",
     "l´échange n´a pas pris fin en %"},
    // A whole sentence of the status line: no server was reached.
    {"the name % could not be looked up within %", "Der Name % konnte nicht innerhalb von % aufgelöst werden",
     "le nom % n´a pas pu être résolu en %"},
    {"a reply of more than % lines", "eine Antwort mit mehr als % Zeilen", "une réponse de plus de % lignes"},
    {"a reply of more than % bytes", "eine Antwort mit mehr als % Bytes", "une réponse de plus de % octets"},
    {"self-signed certificate", "selbst signiertes Zertifikat", "certificat auto-signé"},
    {"expired certificate", "abgelaufenes Zertifikat", "certificat expiré"},
    {"certificate for another host name", "Zertifikat für einen anderen Hostnamen",
     "certificat pour un autre nom d´hôte"},
    {"certificate of an unknown issuer", "Zertifikat eines unbekannten Ausstellers",
     "certificat d´un émetteur inconnu"},
    // The system's own words for why a file, stream or socket operation failed (files::ErrnoText).
    // The commonest have rows, so that they read the same whether or not the system has its
    // catalogue for the language; any other takes the system's catalogue (LocalizedLine).
    {"No such file or directory", "Datei oder Ordner nicht gefunden", "Fichier ou dossier introuvable"},
    {"Permission denied", "Zugriff verweigert", "Permission refusée"},
    {"Operation not permitted", "Vorgang nicht erlaubt", "Opération non autorisée"},
    {"File exists", "Die Datei ist schon vorhanden", "Le fichier existe déjà"},
    {"Not a directory", "Ist kein Ordner", "N´est pas un dossier"},
    {"Is a directory", "Ist ein Ordner", "Est un dossier"},
    {"Directory not empty", "Der Ordner ist nicht leer", "Le dossier n´est pas vide"},
    {"No space left on device", "Kein Platz mehr auf dem Datenträger", "Plus de place sur le support"},
    {"Disk quota exceeded", "Speicherkontingent überschritten", "Quota de disque dépassé"},
    {"File too large", "Datei zu groß", "Fichier trop volumineux"},
    {"Read-only file system", "Schreibgeschütztes Dateisystem", "Système de fichiers en lecture seule"},
    {"Device or resource busy", "Gerät oder Ressource belegt", "Périphérique ou ressource occupé"},
    {"Text file busy", "Die Programmdatei wird gerade ausgeführt", "Le fichier programme est en cours d´exécution"},
    {"Too many open files", "Zu viele offene Dateien", "Trop de fichiers ouverts"},
    {"Too many open files in system", "Zu viele offene Dateien im System", "Trop de fichiers ouverts sur le système"},
    {"File name too long", "Dateiname zu lang", "Nom de fichier trop long"},
    {"Too many levels of symbolic links", "Zu viele Ebenen symbolischer Verknüpfungen",
     "Trop de niveaux de liens symboliques"},
    {"Invalid cross-device link", "Verschieben auf einen anderen Datenträger nicht möglich",
     "Déplacement vers un autre support impossible"},
    {"Input/output error", "Ein-/Ausgabefehler", "Erreur d´entrée/sortie"},
    {"No such device", "Gerät nicht gefunden", "Périphérique introuvable"},
    {"No such device or address", "Gerät oder Adresse nicht gefunden", "Périphérique ou adresse introuvable"},
    {"Invalid argument", "Ungültiges Argument", "Argument invalide"},
    {"Cannot allocate memory", "Nicht genügend Arbeitsspeicher", "Mémoire insuffisante"},
    {"Operation not supported", "Vorgang nicht unterstützt", "Opération non prise en charge"},
    {"Connection refused", "Verbindung abgelehnt", "Connexion refusée"},
    {"Connection reset by peer", "Verbindung von der Gegenstelle zurückgesetzt",
     "Connexion réinitialisée par le correspondant"},
    {"Software caused connection abort", "Verbindung vom System abgebrochen", "Connexion interrompue par le système"},
    {"Connection timed out", "Zeitüberschreitung der Verbindung", "Délai de connexion dépassé"},
    {"Transport endpoint is not connected", "Nicht verbunden", "Non connecté"},
    {"No route to host", "Keine Route zum Rechner", "Aucune route vers l´hôte"},
    {"Host is down", "Der Rechner ist nicht in Betrieb", "L´hôte est hors service"},
    {"Network is unreachable", "Netzwerk nicht erreichbar", "Réseau inaccessible"},
    {"Network is down", "Das Netzwerk ist nicht in Betrieb", "Le réseau est hors service"},
    {"Address already in use", "Die Adresse wird schon verwendet", "Adresse déjà utilisée"},
    {"Cannot assign requested address", "Die Adresse kann nicht zugewiesen werden",
     "Impossible d´attribuer l´adresse demandée"},
    {"Broken pipe", "Die Gegenstelle hat die Verbindung beendet", "Le correspondant a mis fin à la connexion"},
    {"Unknown host %", "Unbekannter Rechner %", "Hôte % inconnu"},
    {"Temporary failure in name resolution for %", "Vorübergehender Fehler bei der Namensauflösung für %",
     "Échec temporaire de la résolution du nom %"},
    // The frames of the stream and socket errors around these words.
    {"Stream seek error in \"%\". %", "Positionierfehler in \"%\". %", "Erreur de positionnement dans \"%\". %"},
    {"Stream error in \"%\". %", "Datenfehler in \"%\". %", "Erreur de données dans \"%\". %"},
    {"Cannot set the size of \"%\". %", "Die Größe von \"%\" kann nicht gesetzt werden. %",
     "Impossible de fixer la taille de \"%\". %"},
    {"Stream seek error: position before the beginning", "Positionierfehler: Position vor dem Anfang",
     "Erreur de positionnement : position avant le début"},
    {"Stream error: negative size", "Datenfehler: negative Größe", "Erreur de données : taille négative"},
    {"Stream write error", "Schreibfehler", "Erreur d´écriture"},
    {"TCP port %: %", "TCP-Port %: %", "Port TCP % : %"},
    {"Cannot write the temporary file %", "Die temporäre Datei % kann nicht geschrieben werden",
     "Impossible d´écrire le fichier temporaire %"},
    // The sound input's words for what its library reported by code.
    {"The audio device could not be opened.", "Das Audiogerät kann nicht geöffnet werden.",
     "Impossible d´ouvrir le périphérique audio."},
    {"The audio device could not be read.", "Das Audiogerät kann nicht gelesen werden.",
     "Impossible de lire le périphérique audio."},
    {"The audio device was not served in time.", "Das Audiogerät wurde nicht rechtzeitig bedient.",
     "Le périphérique audio n´a pas été servi à temps."},
    {"The audio device is not available.", "Das Audiogerät ist nicht verfügbar.",
     "Le périphérique audio n´est pas disponible."},
    {"The audio input device is no longer there.", "Das Audio-Eingabegerät ist nicht mehr vorhanden.",
     "Le périphérique d´entrée audio n´est plus là."},
    {"The audio input device cannot record 44100 Hz stereo 16-bit.",
     "Das Audio-Eingabegerät kann nicht mit 44100 Hz, Stereo, 16 Bit aufnehmen.",
     "Le périphérique d´entrée audio ne peut pas enregistrer en 44100 Hz stéréo 16 bits."},
    {"no audio input device", "kein Audio-Eingabegerät", "aucun périphérique d´entrée audio"},
};

// The parts of `line` that stand for the pattern's "%"s; none when it does not match.
std::optional<std::vector<std::string_view>> Match(std::string_view pattern, std::string_view line) {
  // The fixed texts between the "%"s. A pattern with n of them gives n + 1 literals, and those at
  // the edges may be empty: "negative count %" gives "negative count " and "".
  std::vector<std::string_view> literals;
  // No end condition is needed, as the last literal breaks the loop. When the pattern ends in "%",
  // from equals its size; find then reports nothing and substr still accepts that position, giving
  // the empty last literal.
  for (std::size_t from = 0;;) {
    const std::size_t at = pattern.find('%', from);
    // The literals are views into the pattern, which the caller must keep alive during the match.
    // The table's string literals live as long as the program.
    literals.push_back(pattern.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  // Without a "%" the whole line has to be equal. The general path below would take one literal as
  // both front and back and ask for its length twice.
  if (literals.size() == 1) {
    if (line != pattern) return std::nullopt;
    // An empty list is still a match: the caller tests the optional, not the number of parts.
    // Returning nullopt here would leave every row without a "%" untranslated.
    return std::vector<std::string_view>{};
  }
  // The outer literals are tied to the two ends of the line, so text before or after the pattern
  // prevents a match. An empty one, from a "%" at the edge, fits any line.
  const std::string_view first = literals.front();
  const std::string_view last = literals.back();
  // The length test keeps both ends from sharing characters. "Class is no component" starts with
  // "Class " and ends with " is no component", but the two use the same space: 21 characters are
  // fewer than 6 + 16, so it is no match. Without the test, end would lie before pos below.
  if (line.size() < first.size() + last.size() || !line.starts_with(first) || !line.ends_with(last))
    return std::nullopt;
  // These are views into the line, not copies, so they are valid only while the caller's line is.
  std::vector<std::string_view> parts;
  // From here on pos is the start of the part being collected, just behind the last literal found.
  std::size_t pos = first.size();
  // The closing literal begins here; no part or middle literal may reach beyond it.
  const std::size_t end = line.size() - last.size();
  // Only the middle literals are searched for; first and last are already placed. A pattern with a
  // single "%" has none, so the loop does not run.
  for (std::size_t i = 1; i + 1 < literals.size(); ++i) {
    // The leftmost place is taken, so each part before a middle literal is as short as possible
    // and the last part gets the rest. For "expected %, found %" the line "expected a, found b,
    // found c" gives "a" and "b, found c". Taking the leftmost place loses no match, because it
    // leaves the most room for the literals that follow.
    const std::size_t at = line.find(literals[i], pos);
    // A find may run into the closing literal, which must not be used twice. With the pattern %
    // ("%") the line a (") has its closing literal at 3, while the middle one found at 1 would end
    // at 4, so it is refused.
    if (at == std::string_view::npos || at + literals[i].size() > end) return std::nullopt;
    parts.push_back(line.substr(pos, at - pos));
    // For "Stream read error at position 12: text too long" the first literal ends at 30 and ": "
    // is found at 32. That gives the part "12" and moves pos to 34, where "text too long" begins.
    pos = at + literals[i].size();
  }
  // The last "%" takes all up to the closing literal. It may be empty, as for "Stream write error:
  // " with nothing behind the colon. There is now one part for each "%".
  parts.push_back(line.substr(pos, end - pos));
  return parts;
}

// Builds the text by putting the parts into its "%"s from left to right. There is no numbering, so
// a translation may move the words around the gaps but not swap the gaps: "expected 3, found 5"
// becomes "3 erwartet, 5 gefunden". A new row must keep to this in all its languages.
std::string Fill(std::string_view pattern, const std::vector<std::string_view>& parts, int language) {
  std::string out;
  std::size_t next = 0;
  // The pattern is walked byte by byte, which suits accented texts too, since in UTF-8 no byte of
  // a longer character equals "%". Inserted parts go straight to the output and are not scanned
  // again, so a "%" inside a file name takes no part away.
  for (const char c : pattern) {
    // A "%" beyond the number of parts is copied as a plain character, so the list is not read
    // past its end.
    if (c == '%' && next < parts.size()) {
      // Here the lookup calls itself, for names and numbers as well as for nested reasons. It
      // comes to an end because every source pattern has some fixed text, which makes each part
      // shorter than the line it was cut from. A row consisting of "%" alone would match any line
      // with itself as the part and never return.
      out += LocalizedLine(parts[next++], language);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// Hands out the table itself, not a copy. It is built when the program's statics are initialised,
// so another file's static initialiser must not rely on it being filled.
const std::vector<TMessageRow>& MessageRows() { return kRows; }

// Works from the outside in. Cannot read file: No such file or directory ("a.txt") first meets the
// row "Cannot read file: %"; its part then meets the row % ("%"), and the reason inside meets a
// row of its own. In German this gives Datei kann nicht gelesen werden: Datei oder Ordner nicht
// gefunden, followed by the name in German quotation marks. The line must be a single one, since
// line ends are not treated here.
std::string LocalizedLine(std::string_view line, int language) {
  // The search stops at the first match, so a new row that overlaps another takes its lines if it
  // is placed above it. The rows are tried one after another for the line and again for each of
  // its parts.
  for (const TMessageRow& row : kRows) {
    // Only the source is compared. A line that is already translated is not recognised by its
    // German or French text, unless that text is also the source of a row.
    if (auto parts = Match(row.Source, line)) {
      // English needs no text of its own when the source is English, hence the fallback for null.
      // German and French have no such fallback and must be set in every row, because Fill makes a
      // string_view of the pointer.
      const char* text = language == 1   ? (row.English ? row.English : row.Source)
                         : language == 2 ? row.French
                                         : row.German;
      // English goes through Fill as well, although the frame often stays the same: a German
      // source nested in an English frame, such as "Klasse X nicht gefunden", has to become "Class
      // X not found".
      return Fill(text, *parts, language);
    }
  }
  // Asked only after the table, so a row's wording wins over the system's. English skips it, as
  // the line is left in its own words. Every index but 1 and 2 asks for "de", which agrees with
  // the choice of the row's text above. Parts reach this step too, so a system reason inside a
  // translated frame is looked up by itself.
  if (language != 1)
    if (auto words = files::ErrnoTextIn(line, language == 2 ? "fr" : "de")) return *std::move(words);
  // A copy, because the line may be a view into a text that does not outlive the caller's result.
  // File names and numbers usually end here.
  return std::string(line);
}

// Splits before matching because a pattern has to fit a whole line; a message of two lines would
// seldom match any row as one piece.
std::string LocalizedMessage(const std::string& text) {
  // Read once, so that all lines of a message come out in the same language.
  const int language = globals::LanguageIndex;
  std::string out;
  std::size_t from = 0;
  // Position size() is allowed, so an empty text, or the empty line behind a final line end, still
  // gets its round. The loop is left by the break below, once no further line end is found.
  while (from <= text.size()) {
    const std::size_t at = text.find_first_of("\r\n", from);
    // The view leaves out the line end, which would otherwise stop patterns without a closing "%"
    // from matching and be carried along in the last part of the others.
    out += LocalizedLine(std::string_view(text).substr(from, at == std::string::npos ? std::string::npos : at - from),
                         language);
    if (at == std::string::npos) break;
    // The line end is copied as it was found, so the message keeps its own kind. "\r\n" counts as
    // two ends with an empty line between them: "a\r\nb" is looked up as "a", "" and "b", and both
    // characters are put back in order.
    out += text[at];
    from = at + 1;
  }
  return out;
}
