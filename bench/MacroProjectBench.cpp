// A project whose many macros each bring their area onto the front panel, after
// as many components whose panel elements are transparent, opened in the main window (offscreen)
// as a user opens a file, then all of it deleted (select all, Del) and a new
// project made over it (what quitting does): processor time per macro at 400
// macros against 50 in the same run (the "growth" counters and the lines
// printed at the end). Near 1 when the work grows with the project; near 8 when
// every macro read or deleted makes another pass over the whole panel or sheet.
//
// BM_PanelProjectGrowth does the same for a project of many panel-bound
// components (switches, LEDs, knobs, numeric displays, a macro every eighth):
// quitting the opened project, compiling it, and starting the compiled program
// from its folder, at 2,400 components against 300.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/Main.h"
#include "bench/Print.h"
#include "components/digital/Digital.h"
#include "core/CircuitBuilder.h"
#include "core/FP_Element.h"
#include "core/Makro.h"
#include "frontpanel/FrontPanel.h"
#include "frontpanel/bound/PanelBound.h"
#include "platform/Files.h"
#include "core/Globals.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("korvix-macrobench-" + std::to_string(::getpid()));
    fs::create_directories(d / "Settings");
    files::SetProgramDirOverride(d);
    return d;
  }();
  return dir;
}

std::unique_ptr<TForm1> NewWindow() {
  TForm1::TStartOptions o;
  o.ProgramFileName = (BenchFolder() / "korvix40").string();
  return std::make_unique<TForm1>(o);
}

// The project with `macros` copies of one small macro, after as many LEDs;
// written once per size.
fs::path Project(int macros) {
  const fs::path file = BenchFolder() / ("macros" + std::to_string(macros) + ".prj");
  if (fs::exists(file)) return file;
  auto form = NewWindow();
  TPlatine& sheet = *form->RootSheet;
  const fs::path macro = BenchFolder() / "Part.mak";
  if (!fs::exists(macro)) {
    form->NewProject();
    PlaceComponent(sheet, "TBTPin", 200, 300);
    PlaceComponent(sheet, "TBTPin", 200, 700);
    PlaceComponent(sheet, "TBTAnd", 800, 400);
    form->SaveProjectFile(macro.string());
  }
  form->NewProject();
  // LEDs placed from the palette, their panel elements made transparent: read
  // with their components, before the macros that follow them on the sheet.
  form->CreateCombo->addItem("TBTLed");
  form->CreateCombo->setCurrentText("TBTLed");
  for (int i = 0; i < macros; ++i) {
    form->Button1Click();
    sheet.EndDrag(true);
    for (auto it = sheet.Objects.rbegin(); it != sheet.Objects.rend(); ++it)
      if (auto* c = dynamic_cast<TIOBauteil*>(*it)) {
        if (c->PanelElement) c->PanelElement->SetBisteTransparent(true);
        break;
      }
  }
  for (int i = 0; i < macros; ++i) form->ImportMacroFile(macro.string(), false, &sheet);
  form->SaveProjectFile(file.string());
  return file;
}

double ProcessorSeconds(std::clock_t since) { return static_cast<double>(std::clock() - since) / CLOCKS_PER_SEC; }

struct TMacroFigures {
  double Open = 0;       // open in a window that holds an empty project, up to its queued work done
  double DeleteAll = 0;  // select all, Del
  double New = 0;        // a new project over the reopened one
};

// Processor seconds of each step with the project of `macros` macros.
TMacroFigures MacroFigures(int macros) {
  const fs::path file = Project(macros);
  auto form = NewWindow();
  form->NewProject();
  QCoreApplication::processEvents();
  TMacroFigures f;
  std::clock_t start = std::clock();
  form->OpenProjectFile(file.string());
  QCoreApplication::processEvents();
  f.Open = ProcessorSeconds(start);
  benchmark::DoNotOptimize(form->RootSheet->Objects.size());

  start = std::clock();
  form->RootSheet->SetAllSelected(true);
  form->DeleteSelection();
  QCoreApplication::processEvents();
  f.DeleteAll = ProcessorSeconds(start);
  benchmark::DoNotOptimize(form->RootSheet->Objects.size());

  form->OpenProjectFile(file.string());
  QCoreApplication::processEvents();
  start = std::clock();
  form->NewProject();
  QCoreApplication::processEvents();
  f.New = ProcessorSeconds(start);
  return f;
}

double OpenSeconds(int macros) { return MacroFigures(macros).Open; }

void BM_OpenMacros(benchmark::State& state) {
  const int macros = static_cast<int>(state.range(0));
  double total = 0;
  for (auto _ : state) {
    const double s = OpenSeconds(macros);
    state.SetIterationTime(s);
    total += s;
  }
  state.counters["ms/macro"] = total * 1e3 / static_cast<double>(state.iterations() * macros);
}
BENCHMARK(BM_OpenMacros)->Arg(50)->Arg(400)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_MacrosGrowth(benchmark::State& state) {
  constexpr int kSmall = 50, kLarge = 400;
  TMacroFigures growth;
  for (auto _ : state) {
    const TMacroFigures small = MacroFigures(kSmall), large = MacroFigures(kLarge);
    const auto report = [&](const char* step, double TMacroFigures::*figure) {
      const double a = small.*figure / kSmall, b = large.*figure / kLarge;
      growth.*figure = b / a;
      PrintFigures("%s: %.3f ms per macro at %d, %.3f ms at %d, growth %.2f\n", step, a * 1e3, kSmall, b * 1e3, kLarge,
                   b / a);
    };
    report("open", &TMacroFigures::Open);
    report("delete all", &TMacroFigures::DeleteAll);
    report("new project", &TMacroFigures::New);
  }
  state.counters["growth"] = growth.Open;
  state.counters["growth delete all"] = growth.DeleteAll;
  state.counters["growth new"] = growth.New;
}
BENCHMARK(BM_MacrosGrowth)->Iterations(1)->Unit(benchmark::kSecond);

// ---- a large panel: quit, compile, the compiled program's start ----

fs::path PanelProject(int components) {
  const fs::path file = BenchFolder() / ("panel" + std::to_string(components) + ".prj");
  if (fs::exists(file)) return file;
  Project(1);  // writes the macro file
  auto form = NewWindow();
  form->NewProject();
  TPlatine& sheet = *form->RootSheet;
  const char* kinds[] = {"TBTSchalter", "TBTLed", "TBTPoti", "TBTNumDisplay"};
  for (const char* k : kinds) form->CreateCombo->addItem(k);
  for (int i = 0; i < components; ++i) {
    form->CreateCombo->setCurrentText(kinds[i % 4]);
    form->Button1Click();
    sheet.EndDrag(true);
    sheet.SetAllSelected(false);
    if (i % 8 == 7) form->ImportMacroFile((BenchFolder() / "Part.mak").string(), false, &sheet);
  }
  sheet.SetAllSelected(false);
  form->SaveProjectFile(file.string());
  return file;
}

struct TPanelFigures {
  double Quit = 0;           // the close of the window over the opened, unchanged project
  double Compile = 0;        // the compile into a folder of its own
  double CompiledStart = 0;  // the compiled program: its module read and its run started
};

TPanelFigures PanelFigures(int components) {
  const fs::path file = PanelProject(components);
  TPanelFigures f;
  const fs::path folder = BenchFolder() / ("compilation" + std::to_string(components));
  {
    // Shown, with its panel, as a user sees them: what the compile changes is painted.
    auto form = NewWindow();
    form->show();
    QCoreApplication::processEvents();
    form->OpenProjectFile(file.string());
    QCoreApplication::processEvents();
    fs::create_directories(folder / "Settings");
    std::clock_t start = std::clock();
    form->CompileProgram((folder / "compiled").string());
    QCoreApplication::processEvents();
    f.Compile = ProcessorSeconds(start);

    form->OpenProjectFile(file.string());
    QCoreApplication::processEvents();
    start = std::clock();
    form->FormCloseQuery();
    QCoreApplication::processEvents();
    f.Quit = ProcessorSeconds(start);
  }
  {
    // The compiled program: its own name, its own folder; a cycle per timer tick, so the
    // start returns.
    files::SetProgramDirOverride(folder);
    TForm1::TStartOptions o;
    o.ProgramFileName = (folder / "compiled").string();
    auto form = std::make_unique<TForm1>(o);
    form->cbSpeed->setCurrentIndex(1);
    const std::clock_t start = std::clock();
    form->FormShow();
    QCoreApplication::processEvents();
    f.CompiledStart = ProcessorSeconds(start);
    form->SB_StopClick();
    QCoreApplication::processEvents();
    form->Terminate();
    form.reset();
    files::SetProgramDirOverride(BenchFolder());
    globals::RuntimeMode = false;
  }
  return f;
}

void BM_PanelProjectGrowth(benchmark::State& state) {
  constexpr int kSmall = 300, kLarge = 2400;
  TPanelFigures growth;
  for (auto _ : state) {
    const TPanelFigures small = PanelFigures(kSmall), large = PanelFigures(kLarge);
    const auto report = [&](const char* step, double TPanelFigures::*figure) {
      const double a = small.*figure / kSmall, b = large.*figure / kLarge;
      growth.*figure = b / a;
      PrintFigures("%s: %.4f ms per component at %d, %.4f ms at %d, growth %.2f\n", step, a * 1e3, kSmall, b * 1e3,
                   kLarge, b / a);
    };
    report("quit", &TPanelFigures::Quit);
    report("compile", &TPanelFigures::Compile);
    report("compiled start", &TPanelFigures::CompiledStart);
  }
  state.counters["growth quit"] = growth.Quit;
  state.counters["growth compile"] = growth.Compile;
  state.counters["growth compiled start"] = growth.CompiledStart;
}
BENCHMARK(BM_PanelProjectGrowth)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InstallDigitalClasses();
  InstallPanelBoundClasses();
  panel::FrontPanelFactory = &panel::MakeFrontPanel;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(BenchFolder(), ec);
}
