// The program compiler: the compile folder and its report, the hardware settings file
// and the hardware dialog's round trip, and a compiled example run as a program of its own.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <fstream>
#include <sstream>

#include <sys/inotify.h>

#include "TestPaths.h"
#include "app/DLG_Compiler.h"
#include "app/FrontPanelStandIn.h"
#include "components/digital/BT_Clocks.h"
#include "components/digital/BT_Counters.h"
#include "components/digital/BT_Memory.h"
#include "components/digital/Digital.h"
#include "core/CircuitBuilder.h"
#include "core/Registration.h"
#include "core/Services.h"
#include "core/Translate.h"
#include "frontpanel/FP_Media.h"
#include "frontpanel/bound/BT_Media.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/DLG_Hardware.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/Browser.h"
#include "platform/Locale.h"
#include "platform/ObjectStream.h"
#include "platform/StringList.h"
#include "registry/Families.h"
#include "testsupport/app/AppFixture.h"
#include "testsupport/core/ServiceFakes.h"
#include "testsupport/platform/TestModal.h"

namespace fs = std::filesystem;

namespace {

// Records the run-time state saves asked of the panel, and whether it was running then.
class TRecordingPanel : public TFrontPanelStandIn {
 public:
  struct TSave {
    std::string Project;
    bool Running;
    bool operator==(const TSave&) const = default;
  };
  void SaveDefaultSettings(const std::string& project) override { Saves.push_back({project, Running}); }
  std::vector<TSave> Saves;
};

// An element that names files, as a picture or a recorder's data file.
class TFileElement : public TFP_Element {
 public:
  explicit TFileElement(std::vector<std::string> names) : Names(std::move(names)) {}
  std::vector<std::string> NamedFiles() const override { return Names; }
  std::vector<std::string> Names;
};

std::vector<std::string> Sections(const fs::path& ini) {
  TIniFile file(ini);
  TStringList list;
  file.ReadSections(list);
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class CompilerTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    RegisterDigitalClasses(ClassRegistry());
    ClassRegistry().RegisterClass<TFakeHardware>("TFakeHardware");
    panel::FrontPanelFactory = [] { return std::unique_ptr<IFrontPanel>(new TRecordingPanel); };
    // The program the window runs as; the end-to-end case puts the real one there.
    WriteBytes(Dir / "korvix40", "program");
  }
  void TearDown() override {
    AppTest::TearDown();
    panel::FrontPanelFactory = nullptr;
  }

  TRecordingPanel& Panel() { return static_cast<TRecordingPanel&>(*Form->FrontPanel); }

  // A project saved as `name` in the program folder and opened again, as a user has it.
  void SaveAndOpen(const fs::path& project) {
    fs::create_directories(project.parent_path());
    ASSERT_TRUE(Form->SaveProjectFile(project.string()));
    ASSERT_TRUE(Form->OpenProjectFile(project.string())) << Dialogs.Last().Text;
  }

  // The compile command, the dialog's fields changed by `edit`, one press of the compile
  // (or the start) button: the report.
  std::vector<std::string> Compile(bool start = false, const std::function<void(TCompiler&)>& edit = {}) {
    TModalScript script;
    script.Then([&](QDialog& d) {
      auto& dlg = static_cast<TCompiler&>(d);
      if (edit) edit(dlg);
      (start ? dlg.StartBtn : dlg.CompileBtn)->click();
      return mrCancel;
    });
    Form->CompilierenClick();
    return Form->CompilerDialog().Lines();
  }

  // The fields the compile command sets.
  std::pair<std::string, std::string> Fields() {
    std::pair<std::string, std::string> fields;
    TModalScript script;
    script.Then([&](QDialog& d) {
      auto& dlg = static_cast<TCompiler&>(d);
      fields = {dlg.CompilePath->text().toStdString(), dlg.FileEdit->text().toStdString()};
      return mrCancel;
    });
    Form->CompilierenClick();
    return fields;
  }

  const std::string Skipped = compilertexts::Skipped[0];
  TRecordingShell Shell;
};

// ---- folder and program names ----

TEST_F(CompilerTest, FolderAndProgramAreNamedAfterTheProject) {
  Make();
  // Never saved: "Compilation_" with nothing after it, in the project folder.
  EXPECT_EQ(Fields(), std::make_pair((Dir / "compilation_/").string(), std::string("compilation")));
  // No project folder known: the program folder, which the project folder then stays.
  globals::ProjectDir.clear();
  EXPECT_EQ(Fields().first, (Dir / "compilation_/").string());
  EXPECT_EQ(globals::ProjectDir, Dir.Path());
  // Only the new folder's name is lower-cased: the parent is spelled as it exists.
  BuildCircuit(*Form->RootSheet);
  SaveAndOpen(Dir / "MixedCase" / "Proj.prj");
  EXPECT_EQ(Fields(), std::make_pair((Dir / "MixedCase" / "compilation_proj/").string(), std::string("proj")));
  Compile();
  EXPECT_TRUE(fs::exists(Dir / "MixedCase" / "compilation_proj" / "proj"));
  EXPECT_TRUE(fs::exists(Dir / "MixedCase" / "compilation_proj" / "comp.mod"));
}

// The folder button browses from the folder in the path field, or from the nearest
// folder of it that exists: the compile folder is mostly not made yet.
TEST_F(CompilerTest, BrowseStartsAtTheFolderOfThePathField) {
  Make();
  BuildCircuit(*Form->RootSheet);
  SaveAndOpen(Dir / "Anlage B" / "Proj.prj");
  fs::create_directories(Dir / "made" / "compilation_proj");
  const struct {
    const char* Case;
    std::string Field;
    fs::path Start;
  } rows[] = {
      {"the compile folder not made yet", (Dir / "Anlage B" / "compilation_proj/").string(), Dir / "Anlage B"},
      {"two folders missing", (Dir / "neu" / "unter" / "compilation_proj/").string(), Dir.Path()},
      {"the compile folder there", (Dir / "made" / "compilation_proj/").string(), Dir / "made" / "compilation_proj"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Case);
    Dialogs.Requests.clear();
    std::string after;
    TModalScript script;
    script.Then([&](QDialog& d) {
      auto& dlg = static_cast<TCompiler&>(d);
      dlg.CompilePath->setText(QString::fromStdString(row.Field));
      dlg.SpeedButton1->click();
      after = dlg.CompilePath->text().toStdString();
      return mrCancel;
    });
    Form->CompilierenClick();
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_EQ(Dialogs.Last().Kind, TDialogKind::SelectFolder);
    // A trailing separator names the same folder.
    std::string start = Dialogs.Last().Value;
    if (start.size() > 1 && start.back() == '/') start.pop_back();
    EXPECT_EQ(fs::path(start), row.Start);
    // Cancelled, the field stays as it was.
    EXPECT_EQ(after, row.Field);
  }
  // A chosen folder takes the compile folder's name.
  Dialogs.AnswerValue((Dir / "Ziel").string());
  std::string after;
  TModalScript script;
  script.Then([&](QDialog& d) {
    auto& dlg = static_cast<TCompiler&>(d);
    dlg.SpeedButton1->click();
    after = dlg.CompilePath->text().toStdString();
    return mrCancel;
  });
  Form->CompilierenClick();
  EXPECT_EQ(after, (Dir / "Ziel" / "compilation_proj/").string());
}

TEST_F(CompilerTest, RefusedOrUncreatableTargetWritesAndStartsNothing) {
  Make();
  BuildCircuit(*Form->RootSheet);
  SaveAndOpen(Dir / "anlage.prj");
  const fs::path folder = Dir / "compilation_anlage";
  fs::create_directories(folder);
  Dialogs.Answer(mrNo);
  EXPECT_EQ(Compile(true), std::vector<std::string>{folder.string() + "/ ... *** NICHT ERSTELLT ***"});
  EXPECT_EQ(Dialogs.Last().Caption, "Compiler");
  EXPECT_NE(Dialogs.Last().Text.find("Möchten Sie das Projekt trotzdem compilieren?"), std::string::npos);
  EXPECT_TRUE(Listing(folder).empty());

  // A file where a parent folder should be.
  WriteBytes(Dir / "datei", "x");
  const std::string blocked = (Dir / "datei" / "compilation_anlage/").string();
  EXPECT_EQ(Compile(true, [&](TCompiler& dlg) { dlg.CompilePath->setText(QString::fromStdString(blocked)); }),
            std::vector<std::string>{blocked + " ... *** NICHT ERSTELLT ***"});
  EXPECT_EQ(Dialogs.Last().Text, "Zielverzeichnis konnte nicht angelegt werden.");
  EXPECT_TRUE(Shell.Calls.empty());

  // Yes: compiled over the old folder and started from it, in it.
  Dialogs.Answer(mrYes);
  Compile(true);
  ASSERT_EQ(Shell.Calls.size(), 1u);
  EXPECT_EQ(Shell.Calls[0].Target, (folder / "anlage").string());
  EXPECT_TRUE(Shell.Calls[0].Args.empty());
  EXPECT_EQ(fs::path(Shell.Calls[0].WorkingDir), folder);
}

// ---- the report ----

TEST_F(CompilerTest, ReportListsEveryFileInOrderAndGoesOnAfterFailures) {
  Make();
  const fs::path folder = Dir / "compilation_anlage";
  fs::create_directories(folder);
  WriteBytes(Dir / "Sprache.ini", "[Sprache]\nSprache=0\n");
  WriteBytes(Dir / "Settings" / "Colors.dat", "farben");
  WriteBytes(Dir / "Settings" / "ComPorts.ini", "[Ports]\r\nCOM5=/dev/pts/9\r\n");
  WriteBytes(Dir / "rom.hex", "00 01\n");
  WriteBytes(folder / "kept.hex", "02\n");
  WriteBytes(Dir / "bild.png", "png");
  WriteBytes(Dir / "hilfe.chm", "hilfe");
  // A vendor library present under its Linux name, with the library it needs beside it.
  fs::copy_file(KORVIX_TESTLIB_PATH, Dir / "libusb8io.so");
  fs::copy_file(KORVIX_TESTDEP_PATH, Dir / fs::path(KORVIX_TESTDEP_PATH).filename());

  TPlatine& top = *Form->RootSheet;
  auto* rom = Place<TBTROM>(top, 300, 300);
  rom->AutoLoad = true;
  rom->DataFile = "rom.hex";
  auto* ram = Place<TBTRAM>(top, 900, 300);
  ram->AutoLoad = true;
  ram->DataFile = "fehlt.hex";
  auto* notRead = Place<TBTROM>(top, 1500, 300);
  notRead->DataFile = "rom.hex";
  TMacroSetup macro(top, 300, 1500, 0, 0);
  auto* kept = Place<TBTROM>(*macro.inner, 300, 300);
  kept->AutoLoad = true;
  kept->DataFile = (folder / "kept.hex").string();
  Place<TFakeHardware>(top, 900, 1500)->Drivers = {"TRelaisKarte", "THT_USB_REL"};
  Place<TFakeHardware>(top, 1500, 1500)->Drivers = {"TK8061"};
  Form->UpdateCaption((Dir / "anlage.prj").string());
  // A logo without picture, and a nested design with a picture.
  auto& root = static_cast<TDesignStandIn&>(*Panel().RootDesign());
  root.Elements.push_back(std::make_unique<TFileElement>(std::vector<std::string>{""}));
  auto nested = std::make_unique<TDesignStandIn>(false);
  nested->Elements.push_back(std::make_unique<TFileElement>(std::vector<std::string>{"bild.png"}));
  root.Elements.push_back(std::move(nested));
  Panel().HelpFile = "hilfe.chm";
  Panel().IconFile = "fehlt.ico";

  Dialogs.Answer(mrYes);
  const std::vector<std::string> expected = {
      folder.string() + "/ ... OK",
      "anlage ... OK",
      "sprache.ini ... OK",
      "colors.dat ... OK",
      "comports.ini ... OK",
      "rom.hex ... OK",
      "fehlt.hex ... *** FEHLER ***",
      "kept.hex ... OK",
      "libusb8io.so ... OK",
      fs::path(KORVIX_TESTDEP_PATH).filename().string() + " ... OK",
      "k8061.dll ... " + Skipped,
      "mpusbapi.dll ... " + Skipped,
      " ... *** FEHLER ***",
      "bild.png ... OK",
      "gwiopm.sys ... " + Skipped,
      "hilfe.chm ... OK",
      "",
      "Fertig.",
  };
  EXPECT_EQ(Compile(), expected);
  EXPECT_EQ(Messages(), 1u);
  EXPECT_EQ(FileBytes(folder / "rom.hex"), "00 01\n");
  EXPECT_EQ(FileBytes(folder / "kept.hex"), "02\n");
  EXPECT_TRUE(FileBytes(folder / "libusb8io.so") == FileBytes(KORVIX_TESTLIB_PATH));
  EXPECT_EQ(FileBytes(folder / "Settings" / "Colors.dat"), "farben");
  EXPECT_EQ(FileBytes(folder / "Settings" / "ComPorts.ini"), "[Ports]\r\nCOM5=/dev/pts/9\r\n");
  EXPECT_EQ(Sections(folder / "Settings" / "HARDWARE.INI"), (std::vector<std::string>{"1.HW1", "1.HW2"}));
  EXPECT_TRUE(Listing(folder / "Data").empty());
}

// A compiled program starts in the language of the program that compiled it, whatever
// its user's desktop speaks: the compiler's own language file goes along, else one
// naming the language the compiler ran in, where the folder has none of its own. This
// program's own folder never gets one: the program would no longer follow its desktop.
TEST_F(CompilerTest, CompiledProgramSpeaksItsCompilersLanguageOnAnyDesktop) {
  const struct {
    const char* name;
    const char* compilerDesktop;
    const char* ownFile;     // none: nullptr
    const char* folderFile;  // "SPRACHE.INI" the user put into the compile folder; none: nullptr
    bool intoOwnFolder;      // compiled into this program's own folder
    const char* userDesktop;
    int language;
    bool reported;  // the report has the line of the language file
  } cases[] = {
      {"German desktop", "de_DE.UTF-8", nullptr, nullptr, false, "fr_FR.UTF-8", 0, true},
      {"French desktop", "fr_FR.UTF-8", nullptr, nullptr, false, "de_DE.UTF-8", 2, true},
      {"English desktop", "C", nullptr, nullptr, false, "fr_FR.UTF-8", 1, true},
      {"a language file of its own", "de_DE.UTF-8", "[Sprache]\nSprache=1\n", nullptr, false, "fr_FR.UTF-8", 1, true},
      {"the user's file in the folder", "de_DE.UTF-8", nullptr, "[Sprache]\nSprache=2\n", false, "C", 2, false},
      {"into its own folder", "fr_FR.UTF-8", nullptr, nullptr, true, "de_DE.UTF-8", 0, false},
      {"into its own folder, English desktop", "C", nullptr, nullptr, true, "fr_FR.UTF-8", 2, false},
      {"into its own folder with a file of its own", "de_DE.UTF-8", "[Sprache]\nSprache=1\n", nullptr, true,
       "fr_FR.UTF-8", 1, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    userlocale::SetMessagesLocaleOverride(c.compilerDesktop);
    fs::remove(Dir / "Sprache.ini");
    if (c.ownFile) WriteBytes(Dir / "Sprache.ini", c.ownFile);
    Make();
    const std::string title = "anlage" + std::to_string(++n);
    Form->UpdateCaption((Dir / (title + ".prj")).string());
    const fs::path folder = c.intoOwnFolder ? Dir.Path() : Dir / ("compilation_" + title);
    if (c.folderFile) WriteBytes(folder / "SPRACHE.INI", c.folderFile);
    if (c.intoOwnFolder || c.folderFile) Dialogs.Answer(mrYes);  // the folder exists: compile all the same
    const std::vector<std::string> lines = Compile(false, [&](TCompiler& dlg) {
      dlg.CompilePath->setText(QString::fromStdString(folder.string() + "/"));
    });
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2] == "sprache.ini ... OK", c.reported) << lines[2];
    if (c.ownFile) {
      EXPECT_EQ(FileBytes(folder / "Sprache.ini"), c.ownFile);
    }
    if (c.folderFile) {
      EXPECT_EQ(FileBytes(folder / "SPRACHE.INI"), c.folderFile);
      EXPECT_FALSE(fs::exists(folder / "Sprache.ini"));
    }
    if (c.intoOwnFolder && !c.ownFile) {
      EXPECT_FALSE(files::FileExists(Dir / "Sprache.ini"));
    }
    // The compiled program on its user's desktop.
    userlocale::SetMessagesLocaleOverride(c.userDesktop);
    files::SetProgramDirOverride(folder);
    EXPECT_EQ(LanguageFromIndex(ReadLanguageIndex()), c.language);
    files::SetProgramDirOverride(Dir.Path());
  }
}

// Publishing panels compile with the companion web server of the program folder; a
// compiled program starts only the one beside it.
TEST_F(CompilerTest, PublishingTakesTheWebServerAlong) {
  Make();
  WriteBytes(Dir / "KXWebServer" / "kxwebserver", "#!/bin/sh\n");
  Form->UpdateCaption((Dir / "anlage.prj").string());
  const fs::path copy = Dir / "compilation_anlage" / "KXWebServer" / "kxwebserver";
  for (int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    fs::remove_all(Dir / "compilation_anlage");
    Panel().PublishMode = mode;
    const auto report = Compile();
    EXPECT_EQ(std::count(report.begin(), report.end(), "kxwebserver ... OK"), mode ? 1 : 0);
    EXPECT_EQ(fs::exists(copy), mode != 0);
  }
  EXPECT_EQ(FileBytes(copy), "#!/bin/sh\n");
  EXPECT_NE(fs::status(copy).permissions() & fs::perms::owner_exec, fs::perms::none);
}

// A compiled program loads the web engine's library from its own folder.
TEST_F(CompilerTest, TheBrowserLibraryGoesAlong) {
  Make();
  WriteBytes(Dir / "engine" / "korvix_webengine.so", "engine");
  browser::SetBrowserModule(Dir / "engine" / "korvix_webengine.so");
  Form->UpdateCaption((Dir / "anlage.prj").string());
  const auto report = Compile();
  browser::SetBrowserModule({});
  EXPECT_EQ(std::count(report.begin(), report.end(), "korvix_webengine.so ... OK"), 1);
  EXPECT_EQ(FileBytes(Dir / "compilation_anlage" / "korvix_webengine.so"), "engine");
}

// The projector's slides and the media player's medium go beside the program.
TEST_F(CompilerTest, SlidesAndMediumGoBesideTheProgram) {
  Make();
  WriteBytes(Dir / "Dias" / "eins.bmp", "bmp");
  WriteBytes(Dir / "Dias" / "zwei.jpg", "jpg");
  WriteBytes(Dir / "Film" / "clip.mp4", "mp4");
  Form->UpdateCaption((Dir / "anlage.prj").string());
  auto projector = std::make_unique<TProjektor>();
  projector->Slides = {(Dir / "Dias" / "eins.bmp").string(), (Dir / "Dias" / "zwei.jpg").string()};
  static_cast<TDesignStandIn&>(*Panel().RootDesign()).Elements.push_back(std::move(projector));
  TMediPlayer element;
  element.Player.FileName = (Dir / "Film" / "clip.mp4").string();
  auto* player = Place<TBTMediaPlayer>(*Form->RootSheet, 300, 300);
  player->SetPanelElement(&element);
  const auto report = Compile();
  player->SetPanelElement(nullptr);
  for (const char* line : {"eins.bmp ... OK", "zwei.jpg ... OK", "clip.mp4 ... OK"})
    EXPECT_EQ(std::count(report.begin(), report.end(), line), 1) << line;
  const fs::path folder = Dir / "compilation_anlage";
  EXPECT_EQ(FileBytes(folder / "eins.bmp"), "bmp");
  EXPECT_EQ(FileBytes(folder / "zwei.jpg"), "jpg");
  EXPECT_EQ(FileBytes(folder / "clip.mp4"), "mp4");
}

// ---- hardware settings ----

class HardwareSettings : public CompilerTest {
 protected:
  // A compiled program with one hardware component, started where its settings file
  // names COM4 for it.
  void StartCompiledWithCom4() {
  SetSlow();
  Make();
  Place<TFakeHardware>(*Form->RootSheet, 300, 300);
  Form->CompiledModule = true;
  ASSERT_TRUE(Form->SaveProjectFile((Dir / "comp.mod").string()));
  Form->CompiledModule = false;
  Form.reset();
  WriteBytes(Dir / "Settings" / "HARDWARE.INI", "[1.HW1]\nCOM=COM4\n");

  TForm1& form = Make({}, "anlage");
  form.FormShow();
  ASSERT_TRUE(globals::SimulationRunning);
  }
  // Hardware on the top sheet (after the macros), macro A holding macro A1, then macro B.
  void BuildNestedHardware() {
    TPlatine& top = *Form->RootSheet;
    TMacroSetup a(top, 300, 300, 0, 0);
    InA = Place<TFakeHardware>(*a.inner, 300, 300);
    TMacroSetup a1(*a.inner, 900, 300, 0, 0);
    InA1 = Place<TFakeHardware>(*a1.inner, 300, 300);
    TMacroSetup b(top, 900, 300, 0, 0);
    InB = Place<TFakeHardware>(*b.inner, 300, 300);
    OnTop = Place<TFakeHardware>(top, 1500, 300);
  }
  TFakeHardware *OnTop = nullptr, *InA = nullptr, *InA1 = nullptr, *InB = nullptr;
};

TEST_F(HardwareSettings, SectionsNumberTheSheetsDepthFirst) {
  Make();
  BuildNestedHardware();
  Compile();
  const fs::path ini = Dir / "compilation_" / "Settings" / "HARDWARE.INI";
  EXPECT_EQ(Sections(ini), (std::vector<std::string>{"1.HW1", "2.HW1", "3.HW1", "4.HW1"}));
  TIniFile file(ini);
  EXPECT_EQ(file.ReadString("3.HW1", "COM", ""), "COM1");
  EXPECT_EQ(file.ReadString("3.HW1", "Name", ""), "Fake hardware");
}

TEST_F(HardwareSettings, WithoutHardwareAnOldFileIsDeletedAndNoneWritten) {
  Make();
  BuildCircuit(*Form->RootSheet);
  SaveAndOpen(Dir / "anlage.prj");
  const fs::path ini = Dir / "compilation_anlage" / "Settings" / "HARDWARE.INI";
  fs::create_directories(ini.parent_path());
  WriteBytes(ini, "[1.HW1]\nCOM=COM3\n");
  Dialogs.Answer(mrYes);
  Compile();
  EXPECT_FALSE(fs::exists(ini));
}

TEST_F(HardwareSettings, DialogEditsAFileOfItsOwnAndOnlyOkReadsItBack) {
  Make();
  BuildNestedHardware();
  fs::path edited;
  bool confirm = true;
  Form->HardwareDialogHook = [&](const fs::path& file) {
    edited = file;
    EXPECT_EQ(Sections(file), (std::vector<std::string>{"1.HW1", "2.HW1", "3.HW1", "4.HW1"}));
    TIniFile ini(file);
    ini.WriteString("3.HW1", "COM", "COM7");
    ini.UpdateFile();
    return confirm;
  };
  Form->PanelHardwareDialog();
  EXPECT_EQ(InA1->Port, "COM7");
  EXPECT_EQ(InA1->ReadSections, std::vector<std::string>{"3.HW1"});
  EXPECT_EQ(OnTop->Port, "COM1");
  EXPECT_FALSE(fs::exists(edited));
  EXPECT_NE(edited.filename(), "TEMP.INI");

  confirm = false;
  InA1->Port = "COM2";
  Form->PanelHardwareDialog();
  EXPECT_EQ(InA1->Port, "COM2");
  EXPECT_EQ(InA1->ReadSections.size(), 1u);
  EXPECT_FALSE(fs::exists(edited));
}

// The drivers' own sections: the printer port on the top sheet, a COM line
// driver in the first macro; the connections dialog lists them and OK
// lets each driver read its section back.
TEST_F(HardwareSettings, ConnectionsDialogOfTheDriversOfTheSheets) {
  InstallComponentFamilies();
  Make();
  TPlatine& top = *Form->RootSheet;
  PlaceComponent(top, hardware::Classes->WrapDriver(ClassRegistry().CreateObject("TLPTInterface")), 300, 300);
  TMacroSetup a(top, 900, 300, 0, 0);
  TIOBauteil* com =
      PlaceComponent(*a.inner, hardware::Classes->WrapDriver(ClassRegistry().CreateObject("TCOM_D")), 300, 300);
  std::vector<std::string> rows;
  TModalScript script;
  script.Then([&](QDialog& d) {
    auto& grid = *static_cast<THardware_Dlg&>(d).NewGrid;
    for (int i = 0; i < grid.topLevelItemCount(); ++i)
      rows.push_back(grid.topLevelItem(i)->text(0).toStdString() + " " + grid.topLevelItem(i)->text(2).toStdString());
    static_cast<THardware_Dlg&>(d).Grid->item(2, 3)->setText("3");
    return mrOk;
  });
  Form->PanelHardwareDialog();
  EXPECT_EQ(rows, (std::vector<std::string>{"1.LPT1 PORT", "2.COMD1 COM"}));
  EXPECT_EQ(static_cast<TBTHardware&>(*com).Driver->BaseAddress, 3);
}

// ---- the compiled example as a program ----

// Seconds of processor time the process has used so far.
double CpuSeconds(qint64 pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t name = stat.rfind(')');
  if (name == std::string::npos) return 0;
  // After the name: field 3 (state) on; user time is field 14, system time field 15.
  std::istringstream fields(stat.substr(name + 1));
  std::string field;
  long long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stoll(field);
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

TEST_F(CompilerTest, CompiledExampleRunsAsAProgramOfItsOwn) {
  fs::copy_file(KORVIX_PROGRAM_FILE, Dir / "korvix40", fs::copy_options::overwrite_existing);
  const fs::path project = Dir / "Beispiele" / "Counter.prj";
  fs::create_directories(project.parent_path());
  fs::copy_file(fs::path(KORVIX_PROGRAM_FILE).parent_path() / "Beispiele" / "Counter.prj", project);
  Make();
  ASSERT_TRUE(Form->OpenProjectFile(project.string()));
  // The example's 4-bit counter comes round to 0 every 16 clocks, so its count cannot
  // tell a run from none; a 16-bit one on the same clock can, however long the run.
  ASSERT_EQ(All<TBTTaktgeber>().size(), 1u);
  auto* wide = Place<TBTCNT16>(*Form->RootSheet, 1000, 900);
  Wire(*Form->RootSheet, *All<TBTTaktgeber>().front()->Outputs[0], *wide->Inputs[0]);
  SaveAndOpen(project);
  ASSERT_TRUE(Panel().RememberLastSetting());

  const fs::path folder = Dir / "Beispiele" / "compilation_counter";
  const std::vector<std::string> expected = {folder.string() + "/ ... OK", "counter ... OK", "sprache.ini ... OK",
                                             "gwiopm.sys ... " + Skipped, "", "Fertig."};
  EXPECT_EQ(Compile(), expected);
  // The program as it is, runnable.
  EXPECT_TRUE(FileBytes(folder / "counter") == FileBytes(KORVIX_PROGRAM_FILE));
  EXPECT_EQ(fs::status(folder / "counter").permissions() & fs::perms::mask, static_cast<fs::perms>(0755));
  EXPECT_TRUE(fs::is_directory(folder / "Settings"));
  EXPECT_TRUE(Listing(folder / "Data").empty());
  // The panel's settings for comp.mod, saved as in a run.
  EXPECT_EQ(Panel().Saves, (std::vector<TRecordingPanel::TSave>{{(folder / "comp.mod").string(), true}}));
  EXPECT_FALSE(Panel().Running);
  // The project keeps its name; comp.mod enters no history.
  EXPECT_EQ(Form->FileName, project.string());
  EXPECT_FALSE(Form->CompiledModule);
  for (const std::string& entry : Form->History) EXPECT_EQ(entry.find("comp.mod"), std::string::npos) << entry;

  // comp.mod: 59 typed integers in 0..29999, then the bytes of a normal save.
  const std::string compMod = FileBytes(folder / "comp.mod");
  TMemoryStream stream;
  stream.WriteBuffer(compMod.data(), static_cast<std::int64_t>(compMod.size()));
  stream.SetPosition(0);
  std::int64_t prefix = 0;
  {
    TReader reader(stream);
    for (int i = 0; i < 59; ++i) {
      const std::int32_t value = reader.ReadInteger();
      EXPECT_TRUE(value >= 0 && value <= 29999) << value;
    }
    prefix = reader.Position();
  }
  ASSERT_TRUE(Form->SaveProjectFile((Dir / "normal.prj").string()));
  EXPECT_TRUE(compMod.substr(static_cast<std::size_t>(prefix)) == FileBytes(Dir / "normal.prj"));

  // Without the project, from another folder: it runs the circuit until it is ended.
  Form.reset();
  fs::remove(project);
  fs::create_directories(Dir / "anderswo");
  // The program reads comp.mod and then starts the circuit at once; from then on its fast
  // loop keeps a processor busy, so a second of its processor time is a second of running.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, (folder / "comp.mod").c_str(), IN_CLOSE_NOWRITE), 0);
  double startedAt = -1;
  const auto ranASecond = [&](qint64 pid) {
    if (startedAt >= 0) return CpuSeconds(pid) >= startedAt + 1.0;
    char events[4096];
    if (::read(watch, events, sizeof events) > 0) startedAt = CpuSeconds(pid);
    return false;
  };
  QByteArray errors;
  EXPECT_EQ(RunProgram(folder / "counter", Dir / "anderswo", {}, ranASecond, &errors), 0) << errors.toStdString();
  ::close(watch);
  EXPECT_GE(startedAt, 0);
  TIniFile states(folder / "COMP_Default.set");
  TStringList sections;
  states.ReadSections(sections);
  int count = 0;
  for (int i = 0; i < sections.Count(); ++i) count = std::max(count, states.ReadInteger(sections[i], "Z", 0));
  EXPECT_GT(count, 0);
  for (const auto& e : fs::recursive_directory_iterator(Dir.Path())) EXPECT_NE(e.path().filename(), "Backup.prj") << e.path();
}

}  // namespace

namespace {

TEST_F(CompilerTest, FailedCompModWriteLeavesNoModeBehind) {
  Make();
  BuildCircuit(*Form->RootSheet);
  Form->UpdateCaption((Dir / "anlage.prj").string());
  files::testing::SetAtomicSaveHook([](const fs::path& temp) {
    if (temp.filename().string().find("comp.mod") != std::string::npos) throw std::runtime_error("Datenträger voll");
  });
  const std::vector<std::string> lines = Compile();
  files::testing::SetAtomicSaveHook({});
  EXPECT_EQ(lines.back(), "Fertig.");
  EXPECT_EQ(Messages(), 1u);
  EXPECT_NE(Dialogs.Last().Text.find("Datenträger voll"), std::string::npos);
  EXPECT_FALSE(Form->CompiledModule);
  EXPECT_EQ(Form->FileName, (Dir / "anlage.prj").string());
  // The next save is a project file again.
  ASSERT_TRUE(Form->SaveProjectFile((Dir / "anlage.prj").string()));
  EXPECT_EQ(FileBytes(Dir / "anlage.prj").substr(0, 5), std::string("\x02\x00\x00\x2c\x00", 5));
}

// A compiled program reads its hardware settings before the start and writes them at the end.
TEST_F(HardwareSettings, CompiledProgramReadsThemAtTheStartAndWritesThemAtTheEnd) {
  StartCompiledWithCom4();
  if (HasFatalFailure()) return;
  TForm1& form = *Form;
  auto* hardware = All<TFakeHardware>().at(0);
  EXPECT_EQ(hardware->Port, "COM4");
  hardware->Port = "COM9";
  form.SB_StopClick();
  form.close();
  EXPECT_TRUE(form.ShutDown);
  TIniFile ini(Dir / "Settings" / "HARDWARE.INI");
  EXPECT_EQ(ini.ReadString("1.HW1", "COM", ""), "COM9");
}

// What the user of a compiled program sets in its hardware dialog is what the
// next start and the settings file hold, not the file's older value.
TEST_F(HardwareSettings, CompiledProgramKeepsWhatItsHardwareDialogSet) {
  StartCompiledWithCom4();
  if (HasFatalFailure()) return;
  TForm1& form = *Form;
  auto* hardware = All<TFakeHardware>().at(0);
  ASSERT_EQ(hardware->Port, "COM4");
  form.HardwareDialogHook = [](const fs::path& file) {
    TIniFile ini(file);
    ini.WriteString("1.HW1", "COM", "COM7");
    ini.UpdateFile();
    return true;
  };
  form.PanelHardwareDialog();
  EXPECT_EQ(hardware->Port, "COM7");
  EXPECT_EQ(TIniFile(Dir / "Settings" / "HARDWARE.INI").ReadString("1.HW1", "COM", ""), "COM7");
  form.SB_StopClick();
  form.StartSimulation();
  ASSERT_TRUE(globals::SimulationRunning);
  EXPECT_EQ(hardware->Port, "COM7") << "after a stop and a start";
  form.SB_StopClick();
  form.close();
  EXPECT_TRUE(form.ShutDown);
  EXPECT_EQ(TIniFile(Dir / "Settings" / "HARDWARE.INI").ReadString("1.HW1", "COM", ""), "COM7");
}

}  // namespace
