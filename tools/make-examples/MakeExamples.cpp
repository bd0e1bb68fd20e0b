// Writes the example projects below the program folder given as the only argument,
// once per language into the folder "&Examples..." opens in that language. The
// circuits are built through the class registry and saved by the main window's
// project writer in the language of their folder, so they are exactly what the
// program itself would save there: prefixes, panel title and tab, label.
#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/Main.h"
#include "app/MainTexts.h"
#include "components/digital/BT_Clocks.h"
#include "core/CircuitBuilder.h"
#include "core/Globals.h"
#include "core/PanelWindowBlock.h"
#include "core/Platine.h"
#include "core/Registration.h"
#include "core/Text.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "registry/Families.h"

namespace {

// Nobody answers at build time: every message is printed and cancelled.
class TPrintedDialogs : public IDialogService {
 public:
  TDialogAnswer Show(const TDialogRequest& request) override {
    std::fprintf(stderr, "make-examples: %s\n", request.Text.c_str());
    ++Shown;
    return {};
  }
  int Shown = 0;
};

// A straight wire, or one that turns at the column x = via.
void Route(TPlatine& sheet, const TBauteilPin& from, const TBauteilPin& to, int via = 0) {
  LayWire(sheet, PinEnd(from), PinEnd(to), via);
}

// A clock generator (0.5 s period) driving a 4-bit counter, with an AND on Q0 and
// Q1, an EXOR on Q2 and Q3 and an inverter on the carry.
void BuildCounter(TPlatine& sheet, int language) {
  auto* clock = static_cast<TBTTaktgeber*>(PlaceComponent(sheet, "TBTTaktgeber", 400, 300));
  clock->Interval = 5;
  TIOBauteil* counter = PlaceComponent(sheet, "TBTCNT4", 1000, 300);
  TIOBauteil* gate = PlaceComponent(sheet, "TBTAnd", 1500, 260);
  TIOBauteil* parity = PlaceComponent(sheet, "TBTExor", 1800, 380);
  TIOBauteil* carry = PlaceComponent(sheet, "TBTInverter", 1500, 520);
  Route(sheet, *clock->Outputs[0], *counter->Inputs[0]);
  // Outputs: 0 "/RCO", 1 "Q3" ... 4 "Q0".
  Route(sheet, *counter->Outputs[4], *gate->Inputs[0], 1400);
  Route(sheet, *counter->Outputs[3], *gate->Inputs[1], 1420);
  Route(sheet, *counter->Outputs[2], *parity->Inputs[0]);
  Route(sheet, *counter->Outputs[1], *parity->Inputs[1]);
  Route(sheet, *counter->Outputs[0], *carry->Inputs[0], 1300);
  auto label = MakeObject<TText>();
  label->X = 400;
  label->Y = 120;
  static constexpr const char* kTitle[] = {"Z\u00e4hler mit Taktgenerator", "Counter with clock generator",
                                           "Compteur avec g\u00e9n\u00e9rateur d\u00b4horloge"};
  label->SetText(kTitle[language]);
  sheet.Add(std::move(label));
  sheet.SetAllSelected(false);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_examples FOLDER\n");
    return 2;
  }
  const std::filesystem::path out = std::filesystem::absolute(argv[1]);
  QApplication app(argc, argv);
  // The window keeps its settings in a program folder of its own, not in the build's.
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("korvix-make-examples-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home / "Settings");
  files::SetProgramDirOverride(home);
  TPrintedDialogs dialogs;
  TDialogServiceScope scope(&dialogs);
  InstallComponentFamilies();
  bool ok = true;
  for (int language = 0; language < 3 && ok; ++language) {
    // The window takes its language from the folder it runs in, as the program does.
    TIniFile(home / "SPRACHE.INI").WriteInteger("Sprache", "Sprache", language);
    const std::filesystem::path folder = out / ExamplesFolder(language);
    std::filesystem::create_directories(folder);
    TForm1::TStartOptions options;
    options.ProgramFileName = (home / "korvix40").string();
    TForm1 form(options);
    BuildCounter(*form.RootSheet, language);
    // The panel keeps the web server's path in the file. The folder this tool works in
    // is a temporary one of the build machine and no user's: the path is written as the
    // program's default below its own folder, wherever that is installed.
    if (auto* panel = dynamic_cast<TPanelWindowBlock*>(form.FrontPanel.get()))
      panel->WebServerPath = (std::filesystem::path("KXWebServer") / "KXWebServer10.exe").string();
    ok = form.SaveProjectFile((folder / "Counter.prj").string());
    form.RootSheet->SetAllSelected(false);
    globals::ProjectModified = false;
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  if (!ok || dialogs.Shown) {
    std::fprintf(stderr, "make-examples: Counter.prj was not written\n");
    return 1;
  }
  return 0;
}
