// The compile dialog: where a project is compiled to, under which program name, and
// the report of the last compile. The main window binds its two compile buttons and
// does the work; the dialog only holds the fields and the report lines.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Translate.h"
#include "core/ui/DLG_Form.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

// The compile's texts, German, English and French.
namespace compilertexts {
inline constexpr TLanguageTexts NotCreated = {" ... *** NICHT ERSTELLT ***", " ... *** NOT CREATED ***",
                                              " ... *** NON CREE ***"};
inline constexpr TLanguageTexts Error = {"*** FEHLER ***", "*** ERROR ***", "*** ERREUR ***"};
// A file of the copy list that has no meaning on this system and is not there.
inline constexpr TLanguageTexts Skipped = {"übersprungen (unter Linux ohne Bedeutung)",
                                           "skipped (no meaning on Linux)", "ignoré (sans objet sous Linux)"};
inline constexpr TLanguageTexts Done = {"Fertig.", "Completed.", "Terminé."};
inline constexpr TLanguageTexts FolderExists = {
    "Das Zielerzeichnis existiert schon. Darin enthaltene Dateien werden überschrieben.\r"
    "Möchten Sie das Projekt trotzdem compilieren?",
    "The destination directory already exists! Existing files will be overwritten.\rContinue compilation?",
    "Le dossier de destination existe déjà ! Les fichiers existants seront écrasés.\rContinuer la compilation?"};
inline constexpr TLanguageTexts CreateFailed = {"Zielverzeichnis konnte nicht angelegt werden.",
                                                "Error in creation of destination directory.",
                                                "Erreur dans la création du dossier de destination."};
inline constexpr TLanguageTexts CreateFailedCaption = {"Compiler", "Compiler", "Compilateur"};
}  // namespace compilertexts

class TCompiler : public TForm {
 public:
  explicit TCompiler(QWidget* parent = nullptr);

  QLabel* Label5;
  QLabel* Label1;
  QLineEdit* CompilePath;
  QToolButton* SpeedButton1;
  QLabel* Label2;
  QLineEdit* FileEdit;
  QLabel* Label3;
  QLabel* Label4;
  QListWidget* StatusLines;
  QPushButton* CancelBtn;
  QPushButton* StartBtn;
  QPushButton* CompileBtn;

  // "Compilation_" and the project's name; the browse button puts it below the chosen folder.
  std::string TargetFolderName;
  // Bound by the compile command to the main window's handlers.
  std::function<void()> OnCompileClick;
  std::function<void()> OnStartClick;

  void FormCreate();
  void SpeedButton1Click();

  // The report: a new line, or text added to the last one; shown at once.
  void AddLine(const std::string& text);
  void AppendToLastLine(const std::string& text);
  std::vector<std::string> Lines() const;

 protected:
  void showEvent(QShowEvent* event) override;
};

// Lower case of a name's letters, umlauts and accents too.
std::string LowerName(const std::string& text);
