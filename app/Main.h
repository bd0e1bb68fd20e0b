// The main window: menus, tool bar, sheet area with its tabs, the palette
// area; the program's start-up, settings and shutdown; project and macro
// files; the simulation run in "Fast" and "Slow" mode.
#pragma once

#include <QMainWindow>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainTexts.h"
#include "app/UpdateCheck.h"
#include "core/PanelServices.h"
#include "platform/Streams.h"
#include "platform/Timer.h"

class QAction;
class QComboBox;
class QIcon;
class QKeyEvent;
class QListWidget;
class QScrollArea;
class TBibo;
class QLabel;
class QLineEdit;
class QProgressBar;
class QMenu;
class QTabBar;
class QToolBar;
class QWidget;
class TIniFile;
class TMakro;
class TPlatine;
class TIOBauteil;
class TBauteil;
class TBauteilPin;
class QPaintDevice;
class TCanvas;
class TPreviewDlg;
class TReader;
class TWriter;
class TSheetView;
class TStatusProgress;
class TCompiler;
class TSList;
class TObjektliste;
class TInfoDlg;
class TFormat_Dlg;

constexpr std::uint8_t kProjectFileVersion = 44;

class TForm1 final : public QMainWindow {
 public:
  struct TStartOptions {
    // The program's own file name; empty: the running executable's.
    std::string ProgramFileName;
    // Command-line parameters after the program name.
    std::vector<std::string> Arguments;
  };

  explicit TForm1(TStartOptions options = {});
  ~TForm1() override;

  // ---- start-up, settings, shutdown ----
  void FormShow();
  bool FormCloseQuery();
  // The main window's normal bounds from the settings, on the screen; its current ones
  // where none are stored.
  void PlaceAtStoredBounds();
  // SIGTERM / SIGINT: closes through the normal path without asking anything.
  void Terminate();
  void UpdateCaption(const std::string& name);
  // Runs while the program is idle: the mouse off the sheet takes the sheet's
  // cross-hair, temporary wire line and component hint away.
  void ApplicationIdle();
  void ReadHistory();
  void UpdateHistoryMenu();
  void AddToHistory(const std::string& fileName);
  void HistoryClick(int tag);
  void Datei1Click();
  void ApplyLanguageTexts();
  // The caption, hint or tab text a named control shows now.
  std::string ControlText(const std::string& control, TTextProp prop) const;
  QAction* Action(const std::string& control) const;

  // ---- project and macro files ----
  void DateiNeuBtnClick();
  bool AskSaveChanges();
  void NewProject();
  bool Speichern1Click();
  bool Speichernals1Click();
  void ffnen2Click();
  void Beispiele1Click();
  // False when the file could not be written (the message was shown, the old file kept).
  bool SaveProjectFile(const std::string& fileName);
  bool OpenProjectFile(const std::string& fileName);
  void WriteFileHeader(TWriter& writer);
  bool ReadFileHeader(TReader& reader);
  void MakroSpeichern1Click();
  void Makroimportieren1Click();
  void ImportMacroFile(const std::string& fileName, bool throughCopyBuffer, TPlatine* target);
  // Returns the macro (the new one when none was given).
  TMakro* LoadMacro(TMakro* macro, TStream& stream, const std::string& fileName, std::uint8_t version, TPlatine* target,
                 TReader& reader);
  void ReadMacroSheet(TMakro* macro, TStream& stream, TPlatine* sheet, TReader& reader, std::uint8_t version);
  void ReadPanelElementPart(TPlatine* sheet, TIOBauteil* c, std::uint8_t version, TReader& reader, TStream& stream);
  void WritePanelElementPart(TPlatine* sheet, TIOBauteil* c, TWriter& writer, TStream& stream);
  void ObjectRemoved(TPlatine* sheet, TIOBauteil* c);
  // The element of a component that names an element class: created, named, linked, wired, read.
  void ReadBoundElement(TPlatine* sheet, TIOBauteil* c, std::uint8_t version, TReader& reader, TStream& stream);

  // ---- simulation ----
  void SB_StartClick();
  void StartSimulation();
  // The Fast loop lets the event queue run once every this many cycles: often
  // enough for the stop button, the timers and the panel to answer at once, and
  // rarely enough that computing, not the queue, takes the time.
  static constexpr int kFastLoopCyclesPerEventPump = 17;
  void RunFastLoop();
  void SimTimerTimer();
  void LMDHiTimer1Timer();
  void SB_StopClick();
  void cbSpeedChange(int index);
  std::filesystem::path RuntimeStateFile(const std::string& projectName) const;
  void SaveRuntimeStates(const std::string& projectName);
  void LoadRuntimeStates(const std::string& projectName);
  void PanelStopRequest();
  void PanelStartRequest();
  void PanelHardwareDialog();
  void PanelConfigDialog();
  void SB_Hilo1Click();
  void SetEditingEnabled(bool enabled);
  void Timer10SecTimer();
  void CloseTimerTimer();

  // ---- program compiler and hardware settings (MainCompile.cpp) ----
  void CompilierenClick();
  // Sender: the dialog's start button also starts the result.
  void CompileButtonClick(QObject* sender);
  void CompileAndStartClick(QObject* sender);
  bool PrepareTargetFolder(const std::string& path);
  void CompileProgram(const std::string& targetExe);
  // mode: the copy's permission bits, -1 for the source's.
  bool CopyFileReported(const std::string& source, const std::string& dest, int mode = -1);
  // One line of the compile report: the file's name, then "OK" or the error mark when `step` throws.
  bool ReportedStep(const std::string& dest, const std::function<void()>& step);
  // The language file into the compile folder: this program's own, else one naming the language it
  // runs in where the folder has none and is not this program's own.
  void CarryLanguage(const std::filesystem::path& folder);
  void CopyComponentFiles(TPlatine& sheet, const std::filesystem::path& folder);
  void CopyPanelFiles(IPanelDesign* design, const std::filesystem::path& folder);
  // Section "<sheet number>.<prefix><number>" per hardware component; macros numbered depth first.
  void WriteHardwareSettings(TPlatine& sheet, TIniFile& ini, int& sheetNumber);
  void ReadHardwareSettings(TPlatine& sheet, TIniFile& ini, int& sheetNumber);
  // The file written fresh from the drivers; none (and an old one deleted) without hardware.
  // False when it could not be written (the reason in StatusMessage).
  bool SaveHardwareSettingsFile(const std::filesystem::path& file);
  void Hardwareverbindungen1Click();
  TCompiler& CompilerDialog();

  // ---- sheets, tabs, modes ----
  TPlatine* CreateSheet();
  void UpdateEditButtons();
  // The mode buttons of the tool bar, by their tags.
  enum class TSpeedButton { Standard = 1, Zoom = 2, Line = 3 };
  void SpeedBtnClick(TSpeedButton tag);
  void SyncToolButtons();
  void ShowMacroSheet(TMakro* macro);
  void TabSetChange(int index);
  void SwitchToSheet(int index);
  void MacroRenamed(TMakro* macro);
  void Makrofensterschliessen1Click();
  void naechstes1Click();
  void Fenster1Click();
  void Bearbeiten1Click();
  void OptionClick();
  void HinweistexteClick();
  void FPAnzeigenClick();
  void ZoomAllObjects();
  void ZoomSelectedObjects();
  void ZoomInCentre();
  void ZoomOutCentre();
  void Aufrumen1Click();
  void SetPrintScale(int position);
  // Before the component menu pops up.
  void PrepareComponentMenu();
  void ShowComponentMenu(QPoint globalPos);

  // ---- editing commands (MainEdit.cpp) ----
  void Lschen1Click();
  // Deletes the shown sheet's selection, or queues that while a driver waits.
  void DeleteSelection();
  void Ausschneiden1Click();
  void Kopieren1Click();
  void Einfgen1Click();
  void Duplizieren1Click();
  void Allesauswhlen1Click();
  void EigenschaftenClick();
  void TauschenClick();
  void NachVornClick();
  void NachHintenClick();
  void Bearbeiten2Click();
  void SB_TextClick();
  void SB_RasterClick();
  void SB_StatusClick();
  // Every object of the circuit, macro sheets included, shows its states as the tool button says.
  void ApplyComponentStatesButton();
  void HintBtnClick();
  void tb_ZoomAllClick();
  void Drucken1Click();
  void Frontplatte1Click();
  void Eigenschaften1Click();
  void NeueFrontplatteerzeugen1Click();
  void Lschen3Click();
  void Hilfe2Click();
  void IndexClick();
  void UntersttzeHardware1Click();
  void InternetForum1Click();
  void PushUndoSnapshot();
  void ConnectWebServer();
  void DisconnectWebServer();
  void UpdateMacroPanelAreas(TPlatine* sheet);
  // Empty text: hides the hint box.
  void ShowComponentHint(const std::string& text);
  // Builds the index anew and lists it in the quick find; every use builds it first
  // when it has not been (reading every library file takes a good part of a start).
  void BuildQuickFindIndex();
  // The quick find's component type names and their class names (parallel lists).
  const std::vector<std::string>& QuickFindNames();
  const std::vector<std::string>& QuickFindClasses();
  // The index rule for the prototypes of one library file.
  // `group`: the palette group the prototypes come from (a driver is listed with its caption), or -1.
  void AddToQuickFindIndex(const std::vector<TBauteil*>& prototypes, int group = -1);
  // The keys the window handles before its controls; true when the key was taken.
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void FormKeyUp();
  // Draws the sheet as the print command does, on a page of that device.
  void PrintSheetOn(TPlatine& sheet, QPaintDevice& page, bool blackAndWhite);
  // A page of the given size in device pixels; the preview's paint box with its boxes.
  void PrintSheetOnCanvas(TPlatine& sheet, TCanvas& canvas, int pageWidth, int pageHeight, bool blackAndWhite);
  void PreviewSheetOn(TPlatine& sheet, TCanvas& canvas, TPreviewDlg& preview);
  void PaintSheetScaled(TPlatine& sheet, TCanvas& canvas, double scale, bool blackAndWhite);
  // Device pixels per sheet pixel on a page of that size at the sheet's print scale.
  double SheetPageScale(TPlatine& sheet, int pageWidth, int pageHeight);
  // The probed wire's hint box follows HintBoxText and HintBoxVisible.
  void UpdateHintBox();

  // ---- library palette (MainPalette.cpp) ----
  void BuildPaletteGroups();
  // At the first show: the quick-find index, its names listed, the default group shown.
  void PreparePalette();
  // None: the default group.
  void ShowPaletteGroup(QAction* item);
  void SB_BiboPlusClick();
  void SB_BiboMinusClick();
  void MakroClick();
  void MakroPathEditChange();
  void PopupBiboPopup();
  void Del1Click();
  void CloseBiboClick();
  void CB_NurTextClick();
  void PaletteDrop(TBibo* palette);
  void PaletteDropDrag(QPoint globalPixel, bool released);
  void PaletteInsertMacro(TBibo* palette);
  void SearchBtnClick();
  void SearchEditChange();
  void SearchResultListboxDblClick();
  void SearchResultListboxMouseUp();
  void SearchAddClick();
  void SearchPopupPopup();
  // Hidden maintenance commands: a class created by name, library files saved and loaded.
  void Button1Click();
  void SaveBibo1Click();
  void LoadBibo1Click();
  // The palette group items under a top-level item of the palette menu, in menu order.
  std::vector<QAction*> PaletteGroupItems(int topLevel) const;
  // The palette wheel: with the middle button pages, without it scrolls.
  void PaletteWheel(int delta, bool middleButton);

  // ---- auxiliary windows (MainAux.cpp) ----
  // Fills the parts list from the shown sheet and shows it.
  void SB_SListClick();
  // Appends the parts-list lines of a sheet, indented by `indent` blanks, going through
  // every library file of the palette; the palette shows its group again afterwards.
  void BuildPartsList(TPlatine& sheet, int indent, std::vector<std::string>& lines);
  // The configuration tree of the shown sheet, modal.
  void Bauteileinstellungenbersicht1Click();
  void InfoClick();
  void InternetUpdate1Click();
  void CheckForUpdateAtStart();

  // ---- the front-panel window, by the role a command uses of it ----
  IPanelDesignEditing& PanelDesigns() const { return *FrontPanel; }
  IPanelPages& PanelPages() const { return *FrontPanel; }
  IPanelMenu& PanelMenu() const { return *FrontPanel; }
  IPanelPersistence& PanelFiles() const { return *FrontPanel; }
  IPanelWindow& PanelWindow() const { return *FrontPanel; }
  IPanelRunState& PanelRun() const { return *FrontPanel; }

  // ---- state (public for the tests, as the form's fields are) ----
  // The whole window only where it is made and wired (its requests to this
  // form); everything else takes one of the roles above.
  std::unique_ptr<IFrontPanel> FrontPanel;
  std::unique_ptr<TPlatine> RootSheet;
  TPlatine* ShownSheet = nullptr;
  std::vector<TPlatine*> SheetList;
  IPanelDesign* CurrentDesign = nullptr;
  TMemoryStream CopyBuffer;
  std::string FileName;  // mirrors globals::ProjectFileName
  std::array<std::uint8_t, 5> FileHeader{2, 0, 0, kProjectFileVersion, 0};
  std::uint8_t FileVersion = kProjectFileVersion;
  bool CompiledModule = false;
  bool Loading = false;
  // The last open stopped at a damage and kept the part before it: neither the
  // damaged file (the project has no name) nor the backup is written over with it.
  bool ReadIncomplete = false;
  bool StartRequest = false;
  bool StartWithRun = false;
  bool UpdateCheck = false;
  bool HintsOn = true;
  bool ComponentHints = true;
  bool TextOnly = false;
  std::string MacroFolder;
  std::string LibraryFolder;
  std::array<std::string, 4> History;
  double PrintScale = 1.0;
  // Set by a Ctrl command, cleared by the next key release: one command per press.
  bool KeyGuard = false;
  // The prototypes of each library file by group entry, read into `into`; none until the palette exists.
  std::function<std::vector<TBauteil*>(int entry, TBibo& into)> PaletteGroupPrototypes;
  // Printing goes into this PDF file when set (tests; no printer needed).
  std::string PrintFileName;
  QLabel* HintBox = nullptr;
  // The probed wire and the hint box that shows it.
  TBauteilPin* ProbedSignal = nullptr;
  std::string HintBoxText;
  bool HintBoxVisible = false;
  // Set while a start is in progress; start requests are ignored, a stop or close waits.
  bool Starting = false;
  bool StopDeferred = false;
  bool CloseDeferred = false;
  bool CloseQueued = false;
  bool Terminating = false;
  // The last message of a step that failed without stopping (the backup save).
  std::string StatusMessage;
  // Opening and starting report their progress in the status line.
  std::unique_ptr<TStatusProgress> Progress;
  // The project's hardware dialog, opened from the menu, the tool bar and the front panel
  // with the components paused: the hardware layer's connections dialog unless a test puts
  // its own in. It edits the INI file it is given; true when the user confirmed and the
  // file holds the new settings.
  std::function<bool(const std::filesystem::path& iniFile)> HardwareDialogHook;
  // The window is shown only by the first show event; run-time mode keeps it hidden.
  bool Hidden = false;
  bool ShowDone = false;
  bool ShutDown = false;
  // Run-time mode: comp.mod was read at start; only then does the close write it back.
  bool CompModLoaded = false;
  // Created at the first compile command.
  TCompiler* Compiler = nullptr;
  // The windows that live for the whole run: parts list, configuration tree, number format.
  TSList* SList = nullptr;
  TObjektliste* Objektliste = nullptr;
  TFormat_Dlg* Format_Dlg = nullptr;
  // The splash window from the window's creation until its first show.
  TInfoDlg* SplashWindow = nullptr;
  // The server the update check asks; tests point it at their own.
  TUpdateServer UpdateServer = BuiltInUpdateServer();

  TTimer LMDHiTimer1;
  TTimer SimTimer;
  TTimer CloseTimer;
  TTimer Timer10Sec;
  TTimer IdleTimer;
  // The project's bytes as last opened or saved (a hash): closing right after asks nothing.
  std::optional<std::size_t> SavedProjectHash;
  int TickCounter = 0;
  bool SimReentry = false;

  std::unique_ptr<TIniFile> Settings;
  std::unique_ptr<TIniFile> HardwareLinks;

  TSheetView* SheetView = nullptr;
  QTabBar* TabSet = nullptr;
  QComboBox* cbSpeed = nullptr;
  QLabel* Status = nullptr;
  QLineEdit* MacroFolderEdit = nullptr;
  // Shown in the palette's place while the macro palette reads the macro folder.
  QProgressBar* MacroProgress = nullptr;
  QWidget* P_Bibo = nullptr;
  QMenu* ComponentMenu = nullptr;
  QMenu* PopupBibo = nullptr;
  QScrollArea* SB_Bibliothek = nullptr;
  TBibo* Bibo = nullptr;
  // The shown palette group; -1 for the macro palette.
  int PaletteGroupShown = 16;
  // The five top-level items of the palette menu that hold groups.
  std::array<QMenu*, 5> PaletteMenus{};
  // Per macro prototype of the macro palette, its file.
  std::vector<std::string> MacroFiles;
  // Set when the palette menu opens on a right-clicked macro.
  std::string MacroToDeleteName;
  std::string MacroToDeleteFile;
  // A double click in the result list places on the button's release.
  bool SearchWait = false;
  QWidget* SearchPanel = nullptr;
  QLineEdit* SearchEdit = nullptr;
  QListWidget* SearchList = nullptr;
  QComboBox* CreateCombo = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Whether the key is one of this window's shortcuts: a command's key or a menu's Alt key.
  bool OwnsKey(const QKeyEvent& key) const;

 private:
  void FormCreate();
  void CreateAuxWindows();
  void ShowSplash();
  void CloseSplash();
  void BuildMenus();
  void BuildToolBar();
  void BuildCentralArea();
  // Its buttons, the quick find, the macro folder, the palette, and the hidden maintenance commands.
  void BuildPaletteArea(QWidget* parent);
  QAction* AddAction(QMenu* menu, const char* control, const char* shortcut = nullptr);
  QAction* AddToolAction(QToolBar* bar, const char* control, const char* bitmap);
  void SetControlText(const std::string& control, TTextProp prop, const std::string& text);
  void SetupSheet(TPlatine* sheet);
  void RemoveSheetTabs(TPlatine* sheet);
  void StoreTabScroll(TPlatine* sheet);
  TPlatine* SheetOfTab(int index) const;
  IPanelDesign* DesignOf(TPlatine* sheet) const;
  void ShowError(const std::string& text);
  // The file dialog of the file commands; the chosen name, or empty when cancelled.
  std::string AskFileName(bool save, const std::string& filter, const std::string& title,
                          const std::string& defaultExt, const std::string& initialDir, int filterIndex = 1);
  // The project file's bytes: prefix, header, objects, design block, window block.
  std::string ProjectBytes(bool macroMode);
  // A hash of the project's bytes as a save of the project writes them.
  std::size_t ProjectHash();
  // A failure is kept in StatusMessage and, with showError, shown.
  bool WriteProjectBytes(const std::filesystem::path& path, bool macroMode, bool showError);
  void ShutDownNow();
  void WriteSettings();
  void EnsureQuickFindIndex();
  std::vector<std::string> quickFindNames_;
  std::vector<std::string> quickFindClasses_;
  bool quickFindBuilt_ = false;
  void ClearTabs();
  // Save, Save as and the save button: only while the main circuit's tab is selected.
  void EnableSaveCommands();

  // The running program's file, as the start options give it.
  std::string OwnProgramFile() const;
  // A file of the program folder that the copy list names for every system ("gwiopm.sys",
  // vendor libraries under their Linux names), copied when present, else reported as skipped.
  void CopyProgramFolderFile(const std::string& name, const std::filesystem::path& folder, bool withNeeded);
  // A file a component or element names, found as it finds it, copied under its own name.
  void CopyNamedFile(const std::string& storedName, const std::filesystem::path& folder, bool withNeeded);

  TStartOptions options_;
  std::map<std::string, QAction*> actions_;
  std::vector<QAction*> historyActions_;
  QAction* historySeparator_ = nullptr;
  QToolBar* toolBar_ = nullptr;
};

// A named bitmap of the tool bar or palette menu, transparent in its mask colour.
QIcon ToolbarIcon(const char* name);

// The program file name decides run-time mode: anything but "korvix40" (without ".exe", any case).
bool IsRuntimeProgramName(const std::string& programFileName);
// Parameters joined with single blanks; " /RUN" (any case) removed and reported.
std::string JoinCommandLine(const std::vector<std::string>& args, bool& run);
