// Opening and starting large projects through the program's own reader: the
// shift-register circuit of LfsrBench with 64, 256 and 1,024 banks is written
// to project files by the main window, then each file is opened and started
// in a fresh main window (offscreen) up to its first cycle. A time counts only
// when the opened circuit then computes what the register model computes.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "DigitalRegistry.h"
#include "LfsrCircuit.h"
#include "app/Main.h"
#include "core/Platine.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

namespace {

namespace fs = std::filesystem;

// A program folder of its own, in "Slow" mode so that a start returns.
fs::path ProgramFolder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("korvix-openstart-" + std::to_string(::getpid()));
    fs::create_directories(d / "Settings");
    TIniFile speed(d / "Settings" / "SPEED.INI");
    speed.WriteBool("Speed", "Fast", false);
    speed.UpdateFile();
    files::SetProgramDirOverride(d);
    return d;
  }();
  return dir;
}

std::unique_ptr<TForm1> NewWindow() {
  TForm1::TStartOptions o;
  o.ProgramFileName = (ProgramFolder() / "korvix40").string();
  return std::make_unique<TForm1>(o);
}

struct TProject {
  fs::path File;
  // Where each register bit's flip-flop stands among the components of the sheet.
  std::vector<std::array<std::size_t, TLfsrCircuit::kBits>> Bits;
  std::size_t Components = 0;
};

std::vector<TIOBauteil*> ComponentsOf(const TPlatine& sheet) {
  std::vector<TIOBauteil*> out;
  for (TBauteil* o : sheet.Objects)
    if (auto* c = dynamic_cast<TIOBauteil*>(o)) out.push_back(c);
  return out;
}

// The circuit goes into a main window as a paste would bring it, its wires
// put in their normal form, and is saved as a project.
const TProject& Project(int banks) {
  static std::map<int, TProject> made;
  auto it = made.find(banks);
  if (it != made.end()) return it->second;
  // The window registers the base classes by whose names the circuit is written.
  auto form = NewWindow();
  TLfsrCircuit c(banks, DigitalRegistry());
  TProject p;
  p.File = ProgramFolder() / ("lfsr" + std::to_string(banks) + ".prj");
  const auto components = ComponentsOf(c.Sheet);
  p.Components = components.size();
  for (const auto& bank : c.Banks) {
    std::array<std::size_t, TLfsrCircuit::kBits> bits{};
    for (int i = 0; i < TLfsrCircuit::kBits; ++i)
      bits[static_cast<std::size_t>(i)] =
          static_cast<std::size_t>(std::find(components.begin(), components.end(), bank[static_cast<std::size_t>(i)]) -
                                   components.begin());
    p.Bits.push_back(bits);
  }
  TMemoryStream m;
  {
    TWriter w(m);
    c.Sheet.WriteObjects(m, w, false);
    w.FlushBuffer();
  }
  m.SetPosition(0);
  TPlatine& sheet = *form->RootSheet;
  sheet.BeginUpdate();
  {
    TReader r(m);
    sheet.ReadObjects(m, r, kProjectFileVersion);
  }
  sheet.EndUpdate();
  sheet.NormalizeWires();
  sheet.SetAllSelected(false);
  if (!form->SaveProjectFile(p.File.string())) std::fprintf(stderr, "cannot write %s\n", p.File.c_str());
  return made.emplace(banks, std::move(p)).first->second;
}

// The first bank whose register differs from the model after `steps`, or -1.
int FirstWrongBank(const TProject& p, const TPlatine& sheet, std::uint64_t steps) {
  const auto components = ComponentsOf(sheet);
  const std::uint16_t expected = LfsrModel(steps);
  for (std::size_t b = 0; b < p.Bits.size(); ++b) {
    std::uint16_t v = 0;
    for (int i = 0; i < TLfsrCircuit::kBits; ++i)
      if (components.at(p.Bits[b][static_cast<std::size_t>(i)])->Outputs[1]->Value >= 2.5L)
        v |= static_cast<std::uint16_t>(1u << i);
    if (v != expected) return static_cast<int>(b);
  }
  return -1;
}

std::map<int, double> gMeanMs;

void BM_OpenStart(benchmark::State& state) {
  const int banks = static_cast<int>(state.range(0));
  const TProject& p = Project(banks);
  double totalMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each start begins where a first start begins: no states kept from the last run.
    std::error_code ec;
    fs::remove(p.File.parent_path() / ("LFSR" + std::to_string(banks) + "_Default.set"), ec);
    auto form = NewWindow();
    const auto t0 = std::chrono::steady_clock::now();
    state.ResumeTiming();
    const bool opened = form->OpenProjectFile(p.File.string());
    form->StartSimulation();
    form->RootSheet->SimulationStep();
    state.PauseTiming();
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::uint64_t cycles = 1;
    for (; cycles < 1000 * TLfsrCircuit::kCyclesPerStep; ++cycles) form->RootSheet->SimulationStep();
    const int wrong = opened ? FirstWrongBank(p, *form->RootSheet, cycles / TLfsrCircuit::kCyclesPerStep) : 0;
    form->SB_StopClick();
    form.reset();
    state.ResumeTiming();
    if (wrong >= 0) {
      state.SkipWithError(opened ? ("bank " + std::to_string(wrong) + " differs from the model").c_str()
                                 : "the project did not open");
      return;
    }
  }
  gMeanMs[banks] = totalMs / static_cast<double>(state.iterations());
  state.counters["ms"] = gMeanMs[banks];
  state.counters["components"] = static_cast<double>(p.Components);
  state.counters["file KB"] = static_cast<double>(fs::file_size(p.File)) / 1024.0;
}
BENCHMARK(BM_OpenStart)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InstallDigitalClasses();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gMeanMs.count(64) && gMeanMs.count(1024))
    std::printf("open + start: 64 banks %.0f ms, 1024 banks %.0f ms: %.1f times the time for 16 times the size\n",
                gMeanMs[64], gMeanMs[1024], gMeanMs[1024] / gMeanMs[64]);
  std::error_code ec;
  fs::remove_all(ProgramFolder(), ec);
  return 0;
}
