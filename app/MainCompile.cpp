// The program compiler of the main window: a project becomes a folder with a copy of
// this program under the project's name beside "comp.mod" and every file the project
// needs; and the hardware settings file that compiled programs and the project
// hardware dialog read and write.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryFile>

#include <array>
#include <memory>
#include <string_view>

#include "app/DLG_Compiler.h"
#include "app/Main.h"
#include "core/DataFiles.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Platine.h"
#include "core/Registration.h"
#include "core/Services.h"
#include "platform/Browser.h"
#include "platform/Dialogs.h"
#include "platform/DynLib.h"
#include "platform/Files.h"
#include "platform/FlagScope.h"
#include "platform/IniFiles.h"
#include "platform/Shell.h"
#include "platform/ui/Modal.h"

namespace fs = std::filesystem;

namespace {

std::string Text(const TLanguageTexts& texts) { return ByLanguage(texts, texts[0]); }

// The vendor files a driver needs beside the program, by the driver's class.
struct TVendorFiles {
  std::string_view Driver;
  std::array<const char*, 4> Files;  // nullptr after the last
  // The vendor library loads a library of its own from beside it, which goes too.
  bool WithNeeded = false;
};

constexpr TVendorFiles kVendorFiles[] = {
    {"TRoboInterface", {"FTLIB.DLL"}},
    {"TK8055", {"K8055D.DLL"}},
    {"TK8061", {"K8061.DLL", "MPUSBAPI.DLL"}},
    {"TUIO88", {"UIO88.DLL"}},
    {"TEasyBus", {"B32E.drv"}},
    {"TETDLInterface", {"ETDL.dll"}},
    {"THT_USB_32In32Out", {"USB32IO.DLL"}, true},
    {"THT_USB_8841", {"USB8IOADD.DLL"}, true},
    {"TWarrior", {"IOWKIT.DLL"}},
    {"TWarrior56", {"IOWKIT.DLL"}},
    {"THT_USB_REL", {"USB8IO.DLL"}, true},
    {"TWasco", {"Wasco.DLL", "Wasco64.DLL"}},
    {"TK8000", {"K8D.DLL", "DLPORTIO.SYS", "DLPORTIO.DLL", "K8E.exe"}},
    {"TK8000N", {"K8D.DLL", "DLPORTIO.SYS", "DLPORTIO.DLL", "K8E.exe"}},
};

// The entry of the driver's own class or, failing that, of its nearest base class.
const TVendorFiles* VendorFilesOf(const IHardwareComponent& hardware) {
  for (const std::string& cls : hardware.DriverClasses())
    for (const TVendorFiles& entry : kVendorFiles)
      if (entry.Driver == cls) return &entry;
  return nullptr;
}

// Every hardware component of a sheet with its section, then the macros, each taking the
// next sheet number before its inner sheet is walked.
template <class Fn>
void ForEachHardware(TPlatine& sheet, int& sheetNumber, Fn&& fn) {
  const std::string number = std::to_string(sheetNumber);
  for (TBauteil* o : sheet.Objects)
    if (auto* hardware = dynamic_cast<IHardwareComponent*>(o))
      if (auto* c = dynamic_cast<TIOBauteil*>(o)) fn(*hardware, number + "." + c->Prefix + std::to_string(c->Number));
  for (TBauteil* o : sheet.Objects)
    if (auto* macro = dynamic_cast<TMakro*>(o); macro && macro->InnerSheet) {
      ++sheetNumber;
      ForEachHardware(*macro->InnerSheet, sheetNumber, fn);
    }
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

// The folder with one trailing separator.
std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string TForm1::OwnProgramFile() const {
  if (!options_.ProgramFileName.empty()) return options_.ProgramFileName;
  return QCoreApplication::applicationFilePath().toStdString();
}

TCompiler& TForm1::CompilerDialog() {
  if (!Compiler) Compiler = new TCompiler(this);
  return *Compiler;
}

void TForm1::CompilierenClick() {
  TCompiler& dlg = CompilerDialog();
  const std::string title = UpperFileTitle(FileName);
  dlg.TargetFolderName = "Compilation_" + title;
  if (globals::ProjectDir.empty()) globals::ProjectDir = globals::ProgramDir;
  // Only the folder the compile makes is lower-cased: the parent is spelled as it exists.
  dlg.CompilePath->setText(
      QString::fromStdString(WithSeparator(globals::ProjectDir.string()) + LowerName(dlg.TargetFolderName) + "/"));
  dlg.FileEdit->setText(QString::fromStdString(title.empty() ? "compilation" : LowerName(title)));
  dlg.OnCompileClick = [this, &dlg] { CompileButtonClick(dlg.CompileBtn); };
  dlg.OnStartClick = [this, &dlg] { CompileAndStartClick(dlg.StartBtn); };
  ExecModal(dlg);
}

void TForm1::CompileAndStartClick(QObject* sender) { CompileButtonClick(sender); }

void TForm1::CompileButtonClick(QObject* sender) {
  TCompiler& dlg = CompilerDialog();
  dlg.StatusLines->clear();
  const std::string path = dlg.CompilePath->text().toStdString();
  if (!PrepareTargetFolder(path)) {
    dlg.AddLine(path + Text(compilertexts::NotCreated));
    return;
  }
  dlg.AddLine(path + " ... OK");
  const fs::path folder = files::NativePath(WithSeparator(path));
  files::ForceDirectories(folder / "Settings");
  files::ForceDirectories(folder / "Data");
  // A program has no extension here.
  const fs::path program = folder / dlg.FileEdit->text().toStdString();
  CompileProgram(program.string());
  if (sender == dlg.StartBtn) ShellService().StartProgram(program.string(), {}, program.parent_path().string());
}

bool TForm1::PrepareTargetFolder(const std::string& path) {
  const fs::path folder = files::NativePath(path);
  if (files::DirectoryExists(folder))
    return MessageBox(&CompilerDialog(), Text(compilertexts::FolderExists), "Compiler",
                      MB_YESNO | MB_ICONQUESTION) == IDYES;
  if (!path.empty() && files::ForceDirectories(folder)) return true;
  MessageBox(&CompilerDialog(), Text(compilertexts::CreateFailed), Text(compilertexts::CreateFailedCaption),
             MB_OK | MB_ICONERROR);
  return false;
}

void TForm1::CompileProgram(const std::string& targetExe) {
  TCompiler& dlg = CompilerDialog();
  update();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Status->setText(QStringLiteral("Compilation..."));
  Status->repaint();
  struct TRestore {
    QLabel* status;
    ~TRestore() {
      status->setText(QStringLiteral("---"));
      QApplication::restoreOverrideCursor();
    }
  } restore{Status};

  const fs::path target = files::NativePath(targetExe);
  const fs::path folder = target.parent_path();
  CopyFileReported(OwnProgramFile(), target.string(), 0755);
  CarryLanguage(folder);
  // The port map goes along too: without it a compiled program opens COM n at its default
  // device, not the one its user named for it.
  for (const char* name : {"Settings\\Colors.dat", "Settings\\ComPorts.ini", "Settings\\Speed.ini"})
    if (files::FileExists(files::ProgramFile(name)))
      CopyFileReported(files::ProgramFile(name).string(), (folder / files::NativePath(name)).string());

  {
    // Every flag comes back on every path: a later save must never write a compiled module.
    const std::string projectName = FileName;
    TFlagScope compiled(CompiledModule, true);
    SaveProjectFile((folder / "comp.mod").string());
    UpdateCaption(projectName);
  }

  CopyComponentFiles(*RootSheet, folder);
  CopyPanelFiles(PanelDesigns().RootDesign(), folder);
  CopyProgramFolderFile("gwiopm.sys", folder, false);
  // The web engine's library, loaded by a compiled program as by this one at its first page.
  if (const fs::path module = browser::BrowserModule(); !module.empty() && files::FileExists(module))
    CopyFileReported(module.string(), (folder / module.filename()).string(), 0755);
  for (const std::string& name : {PanelFiles().HelpFileName(), PanelFiles().IconFileName()}) {
    const std::string source = ResolveDataFile(name);
    if (!source.empty() && files::FileExists(source))
      CopyFileReported(source, (folder / files::ExtractFileName(name)).string());
  }
  if (PanelRun().GetPublishMode() != 0) {
    // A compiled program starts only the web server of its own folder.
    files::ForceDirectories(folder / "KXWebServer");
    CopyFileReported((files::ProgramDir() / "KXWebServer" / "kxwebserver").string(),
                     (folder / "KXWebServer" / "kxwebserver").string(), 0755);
  }
  SaveHardwareSettingsFile(folder / "Settings" / "HARDWARE.INI");
  if (PanelFiles().RememberLastSetting()) {
    // The panel's settings and element states only, as a run would leave them.
    IPanelDesign* shown = PanelPages().ShownDesign();
    PanelRun().SetRunning(true);
    PanelFiles().SaveDefaultSettings((folder / "comp.mod").string());
    PanelRun().SetRunning(false);
    PanelPages().ShowDesign(shown);
  }
  dlg.AddLine("");
  dlg.AddLine(Text(compilertexts::Done));
}

bool TForm1::ReportedStep(const std::string& dest, const std::function<void()>& step) {
  TCompiler& dlg = CompilerDialog();
  dlg.AddLine(LowerName(files::ExtractFileName(dest)) + " ... ");
  bool ok = true;
  try {
    step();
  } catch (const std::exception&) {
    ok = false;
  }
  dlg.AppendToLastLine(ok ? "OK" : Text(compilertexts::Error));
  return ok;
}

bool TForm1::CopyFileReported(const std::string& source, const std::string& dest, int mode) {
  return ReportedStep(dest, [&] {
    // A file that is already where it belongs (a data file kept in the compile folder) stays.
    if (source.empty() || !SameFile(files::ResolvePath(source), files::NativePath(dest)))
      files::AtomicCopyFile(source, files::NativePath(dest), mode);
  });
}

void TForm1::CarryLanguage(const fs::path& folder) {
  // One language file in the folder whatever its letter case, so the program reads this one.
  const fs::path dest = files::ResolvePath(folder / "Sprache.ini");
  const fs::path own = files::ProgramFile("Sprache.ini");
  if (files::FileExists(own)) {
    CopyFileReported(own.string(), dest.string());
    return;
  }
  // Without a file this program speaks its desktop's language; the compiled program's
  // users may have another desktop, and it is to speak the language it was made in. A file
  // the user put into the folder says what they want, and this program's own folder gets
  // none: this program would then no longer follow its desktop.
  if (files::FileExists(dest) || SameFile(folder, files::ProgramDir())) return;
  ReportedStep(dest.string(), [&] {
    files::AtomicWriteFile(dest, "[Sprache]\r\nSprache=" + std::to_string(globals::LanguageIndex) + "\r\n");
  });
}

void TForm1::CopyNamedFile(const std::string& storedName, const fs::path& folder, bool withNeeded) {
  const std::string source = ResolveDataFile(storedName);
  if (!CopyFileReported(source, (folder / files::ExtractFileName(storedName)).string()) || !withNeeded) return;
  for (const std::string& needed : NeededLibrariesBeside(source))
    CopyFileReported(needed, (folder / fs::path(needed).filename()).string());
}

void TForm1::CopyProgramFolderFile(const std::string& name, const fs::path& folder, bool withNeeded) {
  // A vendor library is looked for under the names its Linux build ships with, then as named.
  const bool library = LowerName(files::ExtractFileExt(name)) == ".dll";
  for (const std::string& candidate : library ? DynLibCandidates(name) : std::vector<std::string>{name}) {
    const fs::path source = files::ProgramFile(candidate);
    if (!files::FileExists(source)) continue;
    if (!CopyFileReported(source.string(), (folder / source.filename()).string()) || !withNeeded) return;
    for (const std::string& needed : NeededLibrariesBeside(source.string()))
      CopyFileReported(needed, (folder / fs::path(needed).filename()).string());
    return;
  }
  CompilerDialog().AddLine(LowerName(name) + " ... " + Text(compilertexts::Skipped));
}

void TForm1::CopyComponentFiles(TPlatine& sheet, const fs::path& folder) {
  for (TBauteil* o : sheet.Objects) {
    if (auto* macro = dynamic_cast<TMakro*>(o)) {
      if (macro->InnerSheet) CopyComponentFiles(*macro->InnerSheet, folder);
      continue;
    }
    auto* c = dynamic_cast<TIOBauteil*>(o);
    if (!c) continue;
    for (const TIOBauteil::TNamedFile& file : c->NamedFiles()) CopyNamedFile(file.Name, folder, file.Library);
    if (auto* hardware = dynamic_cast<IHardwareComponent*>(o))
      if (const TVendorFiles* vendor = VendorFilesOf(*hardware))
        for (const char* name : vendor->Files)
          if (name) CopyProgramFolderFile(name, folder, vendor->WithNeeded);
  }
}

void TForm1::CopyPanelFiles(IPanelDesign* design, const fs::path& folder) {
  if (!design) return;
  for (int i = 0; i < design->ElementCount(); ++i) {
    TFP_Element* element = design->Element(i);
    if (auto* nested = dynamic_cast<IPanelDesign*>(element)) {
      CopyPanelFiles(nested, folder);
      continue;
    }
    if (element)
      for (const std::string& name : element->NamedFiles()) CopyNamedFile(name, folder, false);
  }
}

void TForm1::WriteHardwareSettings(TPlatine& sheet, TIniFile& ini, int& sheetNumber) {
  ForEachHardware(sheet, sheetNumber,
                  [&ini](IHardwareComponent& hardware, const std::string& section) { hardware.WriteSettings(ini, section); });
}

void TForm1::ReadHardwareSettings(TPlatine& sheet, TIniFile& ini, int& sheetNumber) {
  ForEachHardware(sheet, sheetNumber,
                  [&ini](IHardwareComponent& hardware, const std::string& section) { hardware.ReadSettings(ini, section); });
}

bool TForm1::SaveHardwareSettingsFile(const fs::path& file) {
  files::DeleteFile(file);
  if (!RootSheet) return false;
  // Nothing written, nothing saved: a project without hardware leaves no file.
  TIniFile ini(file);
  int sheetNumber = 1;
  WriteHardwareSettings(*RootSheet, ini, sheetNumber);
  try {
    ini.UpdateFile();
    return true;
  } catch (const std::exception& e) {
    StatusMessage = e.what();
    return false;
  }
}

void TForm1::Hardwareverbindungen1Click() {
  // A file of its own, so two programs never edit each other's settings; removed in every case.
  QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/korvix-hardware-XXXXXX.ini"));
  if (!temp.open()) return;
  temp.close();
  const fs::path file = temp.fileName().toStdString();
  if (!SaveHardwareSettingsFile(file)) return;
  const bool confirmed = HardwareDialogHook ? HardwareDialogHook(file)
                                            : hardware::Classes && hardware::Classes->EditHardwareSettings(file);
  if (!confirmed) return;
  // Read now (the file goes with this function); applied when no driver waits
  // inside a cycle, since a driver's settings rebuild its ports.
  auto ini = std::make_shared<TIniFile>(file);
  services::WhenNoDriverWaits([self = QPointer<TForm1>(this), sheet = RootSheet.get(), ini] {
    if (!self || self->RootSheet.get() != sheet) return;
    int sheetNumber = 1;
    self->ReadHardwareSettings(*sheet, *ini, sheetNumber);
    // A compiled program reads its settings file at every start and writes it
    // when it closes: what the user set here is what both keep.
    if (globals::RuntimeMode && self->CompModLoaded)
      self->SaveHardwareSettingsFile(files::ProgramFile("Settings\\HARDWARE.INI"));
  });
}
