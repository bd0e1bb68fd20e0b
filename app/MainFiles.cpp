// Project and macro files of the main window.
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabBar>

#include <random>
#include <utility>

#include "app/Main.h"
#include "app/SheetView.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Messages.h"
#include "core/PanelServices.h"
#include "core/ReadWays.h"
#include "core/Platine.h"
#include "core/Text.h"
#include "core/WindowedComponent.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/FlagScope.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"
#include "platform/StringList.h"

namespace {

// Each component, on the sheet and inside its macros, whose record the file
// leaves in doubt: its name on the sheet and what to check, a line each.
void CollectReadDoubts(const TPlatine& sheet, std::string& text) {
  for (TBauteil* o : sheet.Objects) {
    auto* c = dynamic_cast<TIOBauteil*>(o);
    if (!c) continue;
    if (!c->ReadDoubt.empty())
      text += "\r\r" + c->Prefix + " " + std::to_string(c->Number) + " (" + c->GetCaption() + "): " + c->ReadDoubt;
    if (auto* m = dynamic_cast<TMakro*>(c); m && m->InnerSheet) CollectReadDoubts(*m->InnerSheet, text);
  }
}

// The bytes of a file kept in memory until they go to disk as a whole; the
// records see a file stream (a file's trailers are written).
class TFileImage final : public TMemoryStream {
 public:
  bool IsFileStream() const override { return true; }
};

// Restores a flag on every path out of a scope.

std::string FolderOf(const std::string& name) { return files::ExtractFileDir(name); }

// A name from outside (command line, file dialog, history) taken against the current
// folder now, as the user meant it: opening a project changes the current folder.
// Absolute names, stored ones too ("C:\Projekte\a.prj"), stay as they are.
std::string AbsoluteName(const std::string& name) {
  const std::filesystem::path native = files::NativePath(name);
  if (name.empty() || native.is_absolute()) return name;
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? name : (here / native).lexically_normal().string();
}

// A macro's design goes with every design and element nested in it: the
// objects of its inner sheets must not reach them any more.
void ForgetPanelParts(TPlatine& sheet) {
  for (TBauteil* o : sheet.Objects) {
    if (auto* m = dynamic_cast<TMakro*>(o)) {
      m->PanelArea = m->ParentPanel = nullptr;
      if (m->InnerSheet) ForgetPanelParts(*m->InnerSheet);
    } else if (auto* c = dynamic_cast<TIOBauteil*>(o)) {
      c->PanelElement = nullptr;
    }
  }
}

}  // namespace

void TForm1::DateiNeuBtnClick() {
  if (AskSaveChanges()) NewProject();
}

bool TForm1::AskSaveChanges() {
  if (!RootSheet || RootSheet->Objects.empty() || globals::RuntimeMode) return true;
  if (Terminating) {
    // Nothing asked while the program is being ended: the circuit goes to the backup,
    // unless it is only the readable part of a damaged file.
    if (!ReadIncomplete) WriteProjectBytes(globals::ProgramDir / "Backup.prj", false, false);
    return true;
  }
  // A project just opened or saved and not changed since has nothing to lose.
  if (SavedProjectHash && *SavedProjectHash == ProjectHash()) return true;
  const int answer = MessageBox(SaveQuestionText(globals::LanguageIndex), "Korvix",
                                MB_YESNOCANCEL | MB_ICONQUESTION | MB_TASKMODAL);
  if (answer == IDCANCEL) return false;
  // Yes and then no save (cancelled or failed) keeps the circuit.
  if (answer == IDYES) return Speichern1Click();
  return true;
}

void TForm1::NewProject() {
  ReadIncomplete = false;
  CurrentDesign = PanelDesigns().RootDesign();
  ClearTabs();
  ShownSheet = RootSheet.get();
  SheetView->Show(ShownSheet);
  RootSheet->Destroying = true;
  RootSheet->BeginUpdate();
  RootSheet->SetAllSelected(true, false);
  RootSheet->DeleteSelected();
  RootSheet->EndUpdate();
  RootSheet->Destroying = false;
  SheetView->viewport()->update();
  PanelFiles().NewProject();
  UpdateCaption("");
  SavedProjectHash.reset();
  EnableSaveCommands();
  PanelPages().ShowDesign(PanelDesigns().RootDesign());
  PanelRun().SetPublishMode(0);
  UpdateEditButtons();
}

bool TForm1::Speichern1Click() {
  if (FileName.empty()) return Speichernals1Click();
  if (!SaveProjectFile(FileName)) return false;
  // What a dialog confirmed since the last stop is saved now; the state remembered at that
  // stop must not bring the older settings back at the next start.
  if (PanelFiles().RememberLastSetting()) {
    try {
      PanelFiles().SaveConfirmedStates(FileName);
    } catch (const std::exception& e) {
      statusBar()->showMessage(QString::fromStdString(LocalizedMessage(e.what())));
    }
  }
  return true;
}

bool TForm1::Speichernals1Click() {
  const TFileDialogTexts texts = FileDialogTexts(globals::LanguageIndex);
  const std::string name = AskFileName(true, texts.SaveFilter, texts.SaveTitle, "prj", globals::ProjectDir.string());
  if (name.empty() || !SaveProjectFile(name)) return false;
  globals::ProjectDir = FolderOf(name);
  if (PanelFiles().RememberLastSetting()) PanelFiles().SaveDefaultSettings(name);
  SaveRuntimeStates(name);
  return true;
}

std::string TForm1::AskFileName(bool save, const std::string& filter, const std::string& title,
                                const std::string& defaultExt, const std::string& initialDir, int filterIndex) {
  TSaveDialog saveDialog;
  TOpenDialog openDialog;
  TFileDialog& dlg = save ? static_cast<TFileDialog&>(saveDialog) : openDialog;
  dlg.Owner = this;
  dlg.Filter = filter;
  dlg.FilterIndex = filterIndex;
  dlg.Title = title;
  dlg.OverwritePrompt = save;
  dlg.PathMustExist = save;
  dlg.DefaultExt = defaultExt;
  dlg.FileName = "*." + defaultExt;
  dlg.InitialDir = initialDir;
  const bool ok = save ? saveDialog.Execute() : openDialog.Execute();
  return ok ? AbsoluteName(dlg.FileName) : std::string();
}

void TForm1::ffnen2Click() {
  const std::string name = AskFileName(false, FileDialogTexts(globals::LanguageIndex).OpenFilter, {}, "prj",
                                       globals::ProjectDir.string());
  if (!name.empty()) OpenProjectFile(name);
}

void TForm1::Beispiele1Click() {
  const std::string name =
      AskFileName(false, FileDialogTexts(globals::LanguageIndex).OpenFilter, {}, "prj",
                  (globals::ProgramDir / ExamplesFolder(globals::LanguageIndex)).string());
  if (!name.empty()) OpenProjectFile(name);
}

void TForm1::WriteFileHeader(TWriter& writer) {
  if (CompiledModule) {
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> value(0, 29999);
    for (int i = 0; i < 59; ++i) writer.WriteInteger(value(random));
  }
  writer.Write(FileHeader.data(), FileHeader.size());
}

bool TForm1::ReadFileHeader(TReader& reader) {
  if (CompiledModule)
    for (int i = 0; i < 59; ++i) reader.ReadInteger();
  std::array<std::uint8_t, 5> header{};
  reader.Read(header.data(), header.size());
  if (header[0] != 2 || header[3] > kProjectFileVersion)
    throw EReadError(
        readreason::Text(readreason::kNoProjectFile, {std::to_string(header[0]), std::to_string(header[3])}));
  FileVersion = header[3];
  return true;
}

std::string TForm1::ProjectBytes(bool macroMode) {
  TFileImage image;
  {
    TWriter writer(image);
    WriteFileHeader(writer);
    if (macroMode) {
      ShownSheet->WriteObjects(image, writer, false);
      CurrentDesign->WriteToStream(image, writer);
    } else {
      PanelDesigns().RootDesign()->RenumberElements();
      RootSheet->WriteObjects(image, writer, false);
      PanelDesigns().RootDesign()->WriteToStream(image, writer);
    }
    PanelFiles().WriteToStream(image, writer);
    writer.FlushBuffer();
  }
  return std::string(reinterpret_cast<const char*>(image.Memory()), static_cast<std::size_t>(image.Size()));
}

std::size_t TForm1::ProjectHash() {
  PanelPages().ShowDesign(PanelDesigns().RootDesign());
  const std::size_t hash = std::hash<std::string>{}(ProjectBytes(false));
  PanelPages().ShowDesign(CurrentDesign);
  return hash;
}

bool TForm1::WriteProjectBytes(const std::filesystem::path& path, bool macroMode, bool showError) {
  try {
    files::AtomicWriteFile(path, ProjectBytes(macroMode));
    return true;
  } catch (const std::exception& e) {
    StatusMessage = e.what();
    if (showError) ShowError(path.string() + ":\r" + e.what());
    return false;
  }
}

bool TForm1::SaveProjectFile(const std::string& fileName) {
  const bool macroMode = UpperCase(files::ExtractFileExt(fileName)) == ".MAK";
  const bool project = UpperCase(files::ExtractFileExt(fileName)) == ".PRJ";
  if (!macroMode) PanelPages().ShowDesign(PanelDesigns().RootDesign());
  const bool ok = WriteProjectBytes(files::NativePath(fileName), macroMode, true);
  PanelPages().ShowDesign(CurrentDesign);
  if (!ok) return false;
  // Only a project file becomes the project's name; a macro file never takes its place.
  if (project) {
    UpdateCaption(fileName);
    SavedProjectHash = ProjectHash();
    ReadIncomplete = false;
  }
  AddToHistory(fileName);
  if (macroMode) {
    MacroFolder = files::ExtractFilePath(fileName);
    MacroFolderEdit->setText(QString::fromStdString(MacroFolder));
    // The palette shows the macros, the new one among them.
    MakroClick();
  }
  return true;
}

bool TForm1::OpenProjectFile(const std::string& fileNameIn) {
  // What the panel shows is refreshed once, as it stands when the project is open.
  PanelDesigns().HoldTransparencyRefreshes();
  struct TResumeRefreshes {
    IPanelDesignEditing& designs;
    ~TResumeRefreshes() { designs.ResumeTransparencyRefreshes(); }
  } resumeRefreshes{PanelDesigns()};
  if (!AskSaveChanges()) return false;
  PanelWindow().HideWindow();
  SheetView->setVisible(false);
  std::error_code cwdError;
  const std::filesystem::path previousDir = std::filesystem::current_path(cwdError);
  const std::string fileName = AbsoluteName(fileNameIn);
  const std::string folder = files::ExtractFileDir(fileName);
  bool ok = false;
  bool partial = false;
  try {
    std::error_code ec;
    std::filesystem::current_path(files::NativePath(folder), ec);
    files::RemoveStaleSaveFiles(files::NativePath(folder));
    // A record the stream alone cannot tell how to read is read the way under
    // which the whole file reads to its end: the file is read again from a new
    // project for each way tried.
    TReadWays ways;
    TReadWays* const outerWays = std::exchange(globals::ReadWays, &ways);
    struct TRestoreWays {
      TReadWays* outer;
      ~TRestoreWays() { globals::ReadWays = outer; }
    } restoreWays{outerWays};
    ways.Read([&] {
      NewProject();
      TFlagScope loading(Loading, true);
      if (!globals::LoadingLibrary) globals::ProjectDir = files::NativePath(folder);
      TFileStream stream(files::ResolvePath(files::NativePath(fileName)), fmOpenRead);
      TReader reader(stream);
      ReadFileHeader(reader);
      const TSheetUpdate update(*RootSheet);
      RootSheet->ReadObjects(stream, reader, FileVersion);
      if (!globals::LoadingLibrary) {
        PanelDesigns().RootDesign()->ReadFromStream(stream, reader, FileVersion);
        PanelDesigns().RootDesign()->RestoreZOrder();
        PanelFiles().ReadFromStream(stream, reader, FileVersion);
        PanelWindow().ClampToScreen();
        if (globals::RuntimeMode)
          QGuiApplication::setApplicationDisplayName(QString::fromStdString(PanelWindow().Caption()));
      }
    });
    ok = true;
  } catch (const std::exception& e) {
    // What was read before the error stays. The project keeps no name, so a save
    // asks for one instead of writing the part over the whole file, and no backup
    // replaces the last one with it.
    partial = !RootSheet->Objects.empty();
    ReadIncomplete = partial;
    UpdateCaption("");
    if (!globals::RuntimeMode)
      ShowError(fileName + ":\r" + e.what() + (partial ? "\r\r" + PartlyReadText(globals::LanguageIndex) : ""));
  }
  if ((ok || partial) && !globals::RuntimeMode) {
    std::string doubts;
    CollectReadDoubts(*RootSheet, doubts);
    if (!doubts.empty())
      MessageBox(fileName + ":\r" + ReadDoubtsText(globals::LanguageIndex) + doubts, "Korvix",
                 MB_OK | MB_ICONWARNING | MB_TASKMODAL);
  }
  if (ok || partial) {
    RootSheet->NormalizeWires();
    RootSheet->SetAllSelected(false);
    // What was read shows its states as the tool button, still pressed or not, says.
    ApplyComponentStatesButton();
    SheetView->ZoomToObjects(RootSheet.get(), false);
  }
  if (ok) {
    // Only a project (or the compiled module) becomes the project's name.
    if (UpperCase(files::ExtractFileExt(fileName)) == ".PRJ" || CompiledModule) {
      UpdateCaption(fileName);
      SavedProjectHash = ProjectHash();
    }
    AddToHistory(fileName);
  }
  if (globals::LoadingLibrary) {
    std::error_code ec;
    std::filesystem::current_path(previousDir, ec);
  } else if (!globals::RuntimeMode) {
    PanelWindow().ShowWindow();
  }
  SheetView->setVisible(true);
  UpdateEditButtons();
  return ok;
}

void TForm1::MakroSpeichern1Click() {
  const int lang = globals::LanguageIndex;
  const std::string tab = TabSet->tabText(TabSet->currentIndex()).toStdString();
  const std::string caption =
      (lang == 1 ? "Save as macro (" : lang == 2 ? "Sauvegarder comme une macro (" : "Als Makro speichern (") + tab + ")";
  if (!ShownSheet || ShownSheet->CountMacroPins() == 0) {
    const char* text =
        lang == 1 ? "Missing macro pins!\rActivate a macro circuit or add macro pins\rbefore saving as macro."
        : lang == 2
            ? "Aucune broche macro n´est présente !\rActivez un circuit macro ou ajoutez des broches macro\ravant de "
              "sauvegarder comme une macro."
            : "Diese Schaltung hat keine Pins für Makros definiert.\rWechseln Sie evt. in das Innenleben eines "
              "Makros\rum dieses zu ändern und zu speichern.";
    MessageBox(text, caption, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
    return;
  }
  if (PanelPages().ShownDesign() == PanelDesigns().RootDesign() && PanelPages().TabCount() >= 2) {
    const char* text =
        lang == 1 ? "This circuit contains more than one front panel.\rMove all macro controls to a single front "
                    "panel\rbefore saving as macro."
        : lang == 2 ? "Ce circuit dispose de plusieurs panneaux de contrôle.\rDéplacez toutes les commandes de macro "
                      "sur un seul panneau de contrôle\ravant de sauvegarder comme une macro."
                    : "Diese Schaltung verwendet mehr als eine Frontplatte.\rDies ist für Makros nicht erlaubt. Setzen "
                      "Sie alle Bedienungs-\relemente des Makros nur auf eine Frontplatte.";
    MessageBox(text, caption, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
    return;
  }
  const TFileDialogTexts texts = FileDialogTexts(lang);
  const std::string name = AskFileName(true, texts.MacroFilter, texts.MacroTitle, "mak", MacroFolder);
  if (!name.empty()) SaveProjectFile(name);
}

void TForm1::Makroimportieren1Click() {
  const std::string name =
      AskFileName(false, FileDialogTexts(globals::LanguageIndex).OpenFilter, {}, "mak", MacroFolder, 2);
  if (!name.empty()) ImportMacroFile(name, true, ShownSheet);
}

void TForm1::ImportMacroFile(const std::string& fileName, bool throughCopyBuffer, TPlatine* target) {
  if (!target) return;
  try {
    TFileStream stream(files::ResolvePath(files::NativePath(fileName)), fmOpenRead);
    TReader reader(stream);
    ReadFileHeader(reader);
    TMakro* macro = LoadMacro(nullptr, stream, fileName, FileVersion, target, reader);
    target->SetAllSelected(false);
    target->SetObjectSelected(macro, true);
    if (throughCopyBuffer && target == ShownSheet) {
      // Cut and pasted again, the new macro hangs at the mouse to be placed.
      Ausschneiden1Click();
      FileVersion = kProjectFileVersion;
      Einfgen1Click();
    }
  } catch (const std::exception& e) {
    ShowError(fileName + ":\r" + e.what());
  }
  SheetView->viewport()->update();
  UpdateEditButtons();
}

TMakro* TForm1::LoadMacro(TMakro* macro, TStream& stream, const std::string& fileName, std::uint8_t version,
                          TPlatine* target, TReader& reader) {
  StoreTabScroll(target);
  IPanelDesignEditing& designs = PanelDesigns();
  std::unique_ptr<TMakro> created;
  if (!macro) {
    created = MakeObject<TMakro>();
    macro = created.get();
    if (!fileName.empty()) {
      // The name is a ShortString[10]: ten characters, never a letter cut in two.
      macro->Name = ShortStringValue(files::ExtractFileTitle(fileName), 10);
    }
  }
  IPanelDesign* containing = CurrentDesign;
  auto* design = dynamic_cast<IPanelDesign*>(designs.AddElement(*containing, "TDesign"));
  macro->PanelArea = design;
  macro->ParentPanel = containing;
  if (design) {
    design->ParentDesign = containing;
    design->FrontplattenNR = designs.RootDesign()->AktiveFrontplatte();
  }
  macro->OnNameChanged = [this](TMakro* m) { MacroRenamed(m); };
  try {
    TPlatine* inner = CreateMacroSheet(*macro, *target);
    SetupSheet(inner);
    {
      struct TDesignScope {
        IPanelDesign*& current;
        IPanelDesign* saved;
        ~TDesignScope() { current = saved; }
      } scope{CurrentDesign, CurrentDesign};
      if (design) CurrentDesign = design;
      const TSheetUpdate update(*inner);
      inner->ReadObjects(stream, reader, version);
      if (design) {
        design->ReadFromStream(stream, reader, version);
        designs.SizeToElements(*design);
        design->RestoreZOrder();
      }
    }
    inner->NormalizeWires();
    UpdateMacroPins(*macro);
    if (created) {
      created->X = 300;
      created->Y = 300;
      created->LayoutPins();
      target->AddObject(std::move(created));
    }
    if (design) designs.UpdateDesignVisibility(*design);
  } catch (...) {
    // A macro that could not be read leaves no empty panel area behind; the
    // macro and its sheet go first, as their objects point into that area.
    if (created) {
      created.reset();
      if (design) designs.DeleteElement(*containing, design);
    }
    throw;
  }
  return macro;
}

void TForm1::ReadMacroSheet(TMakro* macro, TStream& stream, TPlatine* sheet, TReader& reader, std::uint8_t version) {
  LoadMacro(macro, stream, {}, stream.IsFileStream() ? version : kProjectFileVersion, sheet, reader);
}

void TForm1::ReadPanelElementPart(TPlatine* sheet, TIOBauteil* c, std::uint8_t version, TReader& reader,
                                  TStream& stream) {
  auto* windowed = dynamic_cast<IWindowedComponent*>(c);
  // Library prototypes get no element and their streams carry no flag; an
  // instrument's window is made all the same.
  if (globals::LoadingLibrary) {
    if (windowed) windowed->BindWindow(nullptr);
    return;
  }
  if (!c->PanelElementClass.empty()) ReadBoundElement(sheet, c, version, reader, stream);
  else ReadNoPanelElement(reader, readreason::Text(readreason::kNoElement, {c->ClassName()}));
  if (windowed) windowed->BindWindow(c->PanelElement);
}

void TForm1::ReadBoundElement(TPlatine* sheet, TIOBauteil* c, std::uint8_t version, TReader& reader,
                              TStream& stream) {
  IPanelDesignEditing& designs = PanelDesigns();
  // A component inside a macro puts its element on the macro's nested design.
  IPanelDesign* design = DesignOf(sheet);
  TFP_Element* element = designs.AddElement(*design, c->PanelElementClass);
  if (!element) {
    ReadNoPanelElement(reader, readreason::Text(readreason::kPanelMadeNo, {c->PanelElementClass}));
    return;
  }
  element->SetDesignation(c->Prefix + std::to_string(c->Number));
  element->ParentDesign = design;
  c->SetPanelElement(element);
  element->Component = c;
  // Modes such as a push button's are set before the block, which reads what depends on them.
  if (panel::ElementWiring) panel::ElementWiring(*c, *element);
  if (reader.ReadBoolean()) {
    // A paste or an undo step lands on the panel shown; a file keeps the panel it stored.
    design->FrontplattenNR = designs.RootDesign()->AktiveFrontplatte();
    designs.ReadElement(*design, element, stream, reader, version);
  } else {
    designs.PlaceNewElement(*design, element);
  }
  // A nested design that only held designs before is shown now.
  UpdateMacroPanelAreas(sheet);
  panel::CheckPanelNumbersAfterRead(designs);
}

void TForm1::WritePanelElementPart(TPlatine*, TIOBauteil* c, TWriter& writer, TStream& stream) {
  TFP_Element* e = c->PanelElement;
  if (e && e->ParentDesign) PanelDesigns().WriteElement(*e->ParentDesign, e, stream, writer);
}

void TForm1::ObjectRemoved(TPlatine* sheet, TIOBauteil* c) {
  IPanelDesignEditing& designs = PanelDesigns();
  if (auto* m = dynamic_cast<TMakro*>(c)) {
    if (m->InnerSheet) {
      RemoveSheetTabs(m->InnerSheet.get());
      ForgetPanelParts(*m->InnerSheet);
    }
    if (m->PanelArea && m->ParentPanel) designs.DeleteElement(*m->ParentPanel, m->PanelArea);
    m->PanelArea = nullptr;
    return;
  }
  if (IsMacroPin(c) && sheet->DeletingMacroPin && sheet->OwnerMacro) {
    if (auto* m = dynamic_cast<TMakro*>(sheet->OwnerMacro)) {
      m->SetPinCount(sheet->CountMacroPins() - 1);
      int n = 0;
      for (TBauteil* o : sheet->Objects)
        if (IsMacroPin(o) && o != c) {
          auto* pin = static_cast<TBTPin*>(o);
          m->SetPinName(++n, pin->Name);
        }
    }
  }
  // An instrument's window lives in its element: it goes first.
  if (auto* windowed = dynamic_cast<IWindowedComponent*>(c)) windowed->FreeWindow();
  if (c->PanelElement && c->PanelElement->ParentDesign) {
    designs.DeleteElement(*c->PanelElement->ParentDesign, c->PanelElement);
    c->PanelElement = nullptr;
  }
}
