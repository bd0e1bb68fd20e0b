/*
 * Supplies display strings by language number: 1 selects English, 2 French and, except for the
 * speed names, other numbers German. MainWindowTexts hands out the rows of a fixed table, and
 * MainTextFor picks the text of one row. The remaining functions build their strings on the spot,
 * PhraseTexts through Translate instead of a language number.
 */
#include "app/MainTexts.h"

#include "core/Translate.h"
#include "platform/Locale.h"

namespace {

constexpr TMainText kTexts[] = {
#include "app/MainTexts.inc"
};

}  // namespace

// The span points into a static table, so it stays valid for the whole program run.
std::span<const TMainText> MainWindowTexts() { return kTexts; }

std::string MainTextFor(const TMainText& row, int language) {
  const char* text = language == 1 ? row.English : language == 2 ? row.French : row.German;
  // German must be filled in for each row: it replaces a null translation, and a std::string
  // cannot be built from a null pointer.
  return text ? text : row.German;
}

TPhraseTexts PhraseTexts() {
  const std::string config = Translate("Konfiguration") + ": ";
  // The values fill TPhraseTexts by position, and as all five are strings, a swapped pair would
  // still compile.
  return {config + Translate("Anwendung") + "...", config + Translate("Hardware") + "...",
          config + Translate("Frontplatte") + "...", "&" + Translate("Hardware") + "...",
          "&" + Translate("Anwendung") + "..."};
}

std::string SpeedItem(int index, int language) {
  // German has no branch here, so language 0 gets the English words; an index other than 0 counts
  // as slow.
  if (language == 2) return index == 0 ? "Rapide" : "Lente";
  return index == 0 ? "Fast" : "Slow";
}

TFileDialogTexts FileDialogTexts(int language) {
  switch (language) {
    case 1: return {"Project|*.prj|Macro|*.mak", "Project|*.prj", "Save project", "Macro|*.mak", "Save macro"};
    case 2:
      return {"Projet|*.prj|Macro|*.mak", "Projet|*.prj", "Sauvegarder projet", "Macro|*.mak", "Sauvegarder macro"};
    default:
      return {"Projektdatei|*.prj|Makro|*.mak", "Projektdatei|*.prj", "Projekt speichern", "Makro|*.mak",
              "Makro speichern"};
  }
}

std::string CycleRateText(int cps) {
  if (cps < 10000) return std::to_string(cps) + " Hz";
  // Tenths of kHz, rounded half up as the fixed-point format does.
  const long long tenths = (static_cast<long long>(cps) + 50) / 100;
  // 12345 gives 123 tenths and so 12.3 kHz, 12350 gives 124 and 12.4 kHz. The rounding runs in
  // long long because adding 50 to an int near its maximum would overflow.
  return std::to_string(tenths / 10) + userlocale::DecimalSeparator() + std::to_string(tenths % 10) + " kHz";
}

std::string SaveQuestionText(int language) {
  switch (language) {
    case 1: return "Save changes?";
    case 2: return "Sauvegarder modifications ?";
    default: return "Möchten Sie die aktuelle Schaltung speichern?";
  }
}

std::string PartlyReadText(int language) {
  switch (language) {
    case 1: return "The circuit up to the error has been loaded. Save asks for a new file name.";
    case 2: return "Le circuit jusqu´à l´erreur a été chargé. Enregistrer demande un nouveau nom de fichier.";
    default: return "Die Schaltung bis zum Fehler wurde geladen. Speichern fragt nach einem neuen Dateinamen.";
  }
}

std::string ReadDoubtsText(int language) {
  switch (language) {
    case 1: return "Please check the settings of these components:";
    case 2: return "Veuillez vérifier les réglages de ces composants :";
    default: return "Bitte die Einstellungen dieser Bauteile prüfen:";
  }
}

std::string NoBackupText(int language) {
  switch (language) {
    case 1: return "Backup.prj: not written, the project was loaded only in part";
    case 2: return "Backup.prj : non écrit, le projet n´a été chargé qu´en partie";
    default: return "Backup.prj: nicht geschrieben, das Projekt wurde nur teilweise geladen";
  }
}

// Ends in a colon and a space so that the reason can be appended directly.
std::string HistoryNotSavedText(int language) {
  switch (language) {
    case 1: return "The list of recent projects could not be saved: ";
    case 2: return "La liste des derniers projets n´a pas pu être enregistrée : ";
    default: return "Die Liste der letzten Projekte konnte nicht gespeichert werden: ";
  }
}

std::string ExamplesFolder(int language) {
  switch (language) {
    case 1: return "Examples";
    case 2: return "Exemples";
    default: return "Beispiele";
  }
}

std::string FrontPanelTitle(int language) {
  switch (language) {
    case 1: return "Front panel";
    case 2: return "Panneau de contrôle";
    default: return "Frontplatte";
  }
}
