// The main window's texts in German (as designed), English and French, the
// file-dialog filters and titles, and the cycle-rate text of the status label.
#pragma once

#include <span>
#include <string>

enum class TTextProp { Caption, Hint, FirstTab };

struct TMainText {
  const char* Control;
  TTextProp Prop;
  const char* German;
  // nullptr: the German text stays in that language.
  const char* English;
  const char* French;
};

std::span<const TMainText> MainWindowTexts();
// The text of a row in a language (0 German; 1 English; 2 French; others German).
std::string MainTextFor(const TMainText& row, int language);

// The five texts built from phrases through Translate, in every language.
struct TPhraseTexts {
  std::string ConfigHint;       // tb_Config
  std::string ConfigHWHint;     // tb_ConfigHW
  std::string FrontplatteHint;  // tb_Frontplatte
  std::string Hardware2;        // caption
  std::string Anwendung1;       // caption
};
TPhraseTexts PhraseTexts();

// Speed box items 0 and 1.
std::string SpeedItem(int index, int language);

struct TFileDialogTexts {
  std::string OpenFilter;
  std::string SaveFilter;
  std::string SaveTitle;
  std::string MacroFilter;
  std::string MacroTitle;
};
TFileDialogTexts FileDialogTexts(int language);

// Cycles in the last second: "9999 Hz", from 10000 on "10.0 kHz" with the user's decimal separator.
std::string CycleRateText(int cyclesPerSecond);

// Texts of the main window's own messages, by language.
std::string SaveQuestionText(int language);
// Added to the error of a project that was read only up to a damage.
std::string PartlyReadText(int language);
// Heads the list of components whose settings a project file leaves in doubt.
std::string ReadDoubtsText(int language);
// The status line when the start writes no backup of a partly read project.
std::string NoBackupText(int language);
// The status line when the list of recent projects cannot be written, followed by the reason.
std::string HistoryNotSavedText(int language);
std::string ExamplesFolder(int language);
std::string FrontPanelTitle(int language);
