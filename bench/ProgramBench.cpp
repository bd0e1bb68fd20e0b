// The program's main window (offscreen) with the shift-register circuit of
// LfsrBench, written to project files by the window itself:
// - BM_OpenStart: each file of 64, 256 and 1,024 banks opened and started in a
//   fresh window up to its first cycle; the growth from 64 to 1,024 is printed.
//   First each file is read and written again, which must give its bytes.
// - BM_RunInProgram: the 64 banks in "Fast" mode, the cycle rate the status
//   line shows, without state displays, with line states, with line and
//   component states; each against the same circuit (tidy) run headless for
//   as long, half right before it and half right after, all in processor
//   time; with the windows' paints paced to the display and not. The third
//   argument 1 runs the circuit with its components created in a shuffled
//   order, as a user draws them.
// - BM_PlaceDisplays: 128 and 512 displays placed one by one from the palette
//   onto the 64 banks, up to the panel showing them; the growth is printed.
// - BM_PanelOnRunningCircuit: the 64 banks with 512 displays on the front panel
//   (pointer instruments, LEDs, numeric displays and LED bar graphs in turn, one
//   on each flip-flop of the first 32 banks), against the same circuit with an
//   empty panel, paced and not; and the 512 without bar graphs (the three other
//   kinds in turn): a bar takes every value its input passes, the others show
//   what it holds at each frame.
// - BM_OpenPanels: a project whose LED lies on its last panel, with 1 and with
//   4,094 panels (one short of what a window can have), opened in a fresh
//   window up to the panel window painted, in processor time; the second
//   against the first.
// A time or rate counts only when the circuit then holds what the register
// model holds.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>

#include <unistd.h>

#include <QComboBox>
#include <QWidget>

#include "app/Main.h"
#include "bench/CircuitProject.h"
#include "bench/LfsrCircuit.h"
#include "bench/Print.h"
#include "components/digital/Digital.h"
#include "core/DataFiles.h"
#include "core/Globals.h"
#include "core/PanelServices.h"
#include "core/Platine.h"
#include "core/Registration.h"
#include "frontpanel/FrontPanel.h"
#include "frontpanel/bound/PanelBound.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/LocaleFree.h"
#include "platform/ObjectStream.h"
#include "platform/PaintPacing.h"
#include "platform/Streams.h"

namespace {

namespace fs = std::filesystem;

// A program folder of its own.
fs::path BenchFolder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("korvix-programbench-" + std::to_string(::getpid()));
    fs::create_directories(d / "Settings");
    files::SetProgramDirOverride(d);
    return d;
  }();
  return dir;
}

// "Slow" lets a start return at once; "Fast" runs the loop inside the start.
void SetFast(bool fast) {
  TIniFile speed(BenchFolder() / "Settings" / "SPEED.INI");
  speed.WriteBool("Speed", "Fast", fast);
  speed.UpdateFile();
}

// Each start begins where a first start begins: no states kept from the last run.
void ForgetStates(const fs::path& project) {
  std::error_code ec;
  const std::string title = UpperCase(project.stem().string());
  fs::remove(project.parent_path() / (title + "_Default.set"), ec);
}

std::unique_ptr<TForm1> NewWindow() {
  TForm1::TStartOptions o;
  o.ProgramFileName = (BenchFolder() / "korvix40").string();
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
const TProject& Project(int banks, std::uint32_t shuffleSeed = 0) {
  static std::map<std::pair<int, std::uint32_t>, TProject> made;
  auto it = made.find({banks, shuffleSeed});
  if (it != made.end()) return it->second;
  // The window registers the base classes by whose names the circuit is written.
  auto form = NewWindow();
  TLfsrCircuit c(banks, DigitalRegistry(), shuffleSeed);
  TProject p;
  p.File = BenchFolder() / ("lfsr" + std::to_string(banks) + (shuffleSeed ? "-shuffled" : "") + ".prj");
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
  if (!SaveCircuitAsProject(c.Sheet, *form, p.File)) std::fprintf(stderr, "cannot write %s\n", p.File.c_str());
  return made.emplace(std::pair(banks, shuffleSeed), std::move(p)).first->second;
}

std::uint16_t BankValue(const TProject& p, const std::vector<TIOBauteil*>& components, std::size_t b) {
  std::uint16_t v = 0;
  for (int i = 0; i < TLfsrCircuit::kBits; ++i)
    if (components.at(p.Bits[b][static_cast<std::size_t>(i)])->Outputs[1]->Value >= 2.5L)
      v |= static_cast<std::uint16_t>(1u << i);
  return v;
}

// The first bank whose register differs from the model after `steps`, or -1.
int FirstWrongBank(const TProject& p, const TPlatine& sheet, std::uint64_t steps) {
  const auto components = ComponentsOf(sheet);
  const std::uint16_t expected = LfsrModel(steps);
  for (std::size_t b = 0; b < p.Bits.size(); ++b)
    if (BankValue(p, components, b) != expected) return static_cast<int>(b);
  return -1;
}

// Whether every bank holds the model's state after one and the same number of
// steps. A shuffled circuit may stop in the cycle where its registers shift,
// some flip-flops already at the next step's level and some not: then every
// bit of every bank is one of the two steps' bits.
bool InStep(const TProject& p, const TPlatine& sheet, bool shuffled) {
  const auto components = ComponentsOf(sheet);
  std::vector<std::uint16_t> values;
  for (std::size_t b = 0; b < p.Bits.size(); ++b) values.push_back(BankValue(p, components, b));
  auto next = [](std::uint16_t q) {
    const unsigned fb = ~((q >> 15) ^ (q >> 14) ^ (q >> 12) ^ (q >> 3)) & 1u;
    return static_cast<std::uint16_t>((q << 1) | fb);
  };
  std::uint16_t q = 0;
  for (std::uint64_t steps = 0; steps <= 65536; ++steps) {
    const std::uint16_t after = next(q);
    const std::uint16_t fixed = shuffled ? static_cast<std::uint16_t>(~(q ^ after)) : 0xFFFF;
    if (std::all_of(values.begin(), values.end(), [&](std::uint16_t v) { return ((v ^ q) & fixed) == 0; })) return true;
    q = after;
  }
  return false;
}

std::map<int, double> gMeanMs;

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Read and written again, a project is the file it was read from, byte for byte.
bool WrittenAsRead(const TProject& p) {
  const fs::path again = p.File.parent_path() / (p.File.stem().string() + "-again.prj");
  auto form = NewWindow();
  const bool same = form->OpenProjectFile(p.File.string()) && form->SaveProjectFile(again.string()) &&
                    FileBytes(again) == FileBytes(p.File);
  std::error_code ec;
  fs::remove(again, ec);
  return same;
}

void BM_OpenStart(benchmark::State& state) {
  const int banks = static_cast<int>(state.range(0));
  const TProject& p = Project(banks);
  SetFast(false);
  if (!WrittenAsRead(p)) {
    state.SkipWithError("read and written again, the project differs from its file");
    return;
  }
  double totalMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ForgetStates(p.File);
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

constexpr int kRunBanks = 64;
// Any seed but 0 shuffles the creation order; the same as LfsrBench's.
constexpr std::uint32_t kShuffleSeed = 20261213;
constexpr int kRunSeconds = 6;

// The same circuit without a window, as BM_Lfsr runs it.
void BM_Headless(benchmark::State& state) {
  TLfsrCircuit c(kRunBanks, DigitalRegistry());
  c.Sheet.StartSimulation();
  std::uint64_t cycles = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    c.Sheet.SimulationStep();
    ++cycles;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const bool right = c.FirstBankOtherThan(LfsrModel(cycles / TLfsrCircuit::kCyclesPerStep)) < 0;
  c.Sheet.StopSimulation();
  if (!right) {
    state.SkipWithError("a bank differs from the model");
    return;
  }
  state.counters["cycles/s"] = static_cast<double>(cycles) / seconds;
}
BENCHMARK(BM_Headless)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Processor time of this process: on a shared machine the share of a core it
// gets changes by the second, which the wall clock would count against it.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The headless rate around a run in the program, over the same time: the
// machine's speed drifts, and a figure taken a minute earlier would compare
// the program with another machine. 0 when a bank differs from the model.
double HeadlessRateNow(double seconds) {
  TLfsrCircuit c(kRunBanks, DigitalRegistry());
  c.Sheet.StartSimulation();
  std::uint64_t cycles = 0;
  const double t0 = CpuSeconds();
  double elapsed = 0;
  while (elapsed < seconds) {
    for (int i = 0; i < 1000; ++i) c.Sheet.SimulationStep();
    cycles += 1000;
    elapsed = CpuSeconds() - t0;
  }
  const bool right = c.FirstBankOtherThan(LfsrModel(cycles / TLfsrCircuit::kCyclesPerStep)) < 0;
  c.Sheet.StopSimulation();
  return right ? static_cast<double>(cycles) / elapsed : 0;
}

// The real clock, counting the cycles and timing them from the first one in processor time.
class TCountingClock final : public IClock {
 public:
  std::int64_t PerformanceCounter() const override { return real_.PerformanceCounter(); }
  std::int64_t PerformanceFrequency() const override { return real_.PerformanceFrequency(); }
  std::uint32_t TickCount() const override { return real_.TickCount(); }
  std::uint64_t TimerTicks() const override { return real_.TimerTicks(); }
  std::int64_t WallClockMs() const override { return real_.WallClockMs(); }
  void Sleep(std::uint32_t ms) override { real_.Sleep(ms); }
  void AdvanceCycle() override {
    if (cycles_++ == 0) first_ = CpuSeconds();
  }
  std::uint64_t Cycles() const { return cycles_; }
  double Seconds() const { return cycles_ ? CpuSeconds() - first_ : 0; }

 private:
  TRealClock real_;
  std::uint64_t cycles_ = 0;
  double first_ = 0;
};

// The rate of a project in "Fast" mode in a window of its own over kRunSeconds,
// the window set up by `prepare` once the project is open; 0 when it did not
// open or did not run. Unpaced, the windows paint whenever the queue runs.
double RateInProgram(const fs::path& file, bool paced, const std::function<void(TForm1&)>& prepare,
                     std::unique_ptr<TForm1>& form, const std::function<void(TForm1&)>& beforeStop = {}) {
  SetFast(true);
  ForgetStates(file);
  form = NewWindow();
  if (!form->OpenProjectFile(file.string())) return 0;
  form->show();
  prepare(*form);
  TCountingClock clock;
  double rate = 0;
  IClock* previous = SetClock(&clock);
  QTimer stop;
  QObject::connect(&stop, &QTimer::timeout, [&] {
    if (rate > 0 || clock.Seconds() < kRunSeconds) return;
    rate = static_cast<double>(clock.Cycles()) / clock.Seconds();
    if (beforeStop) beforeStop(*form);
    form->SB_StopClick();
  });
  QEventLoop loop;
  QTimer::singleShot(0, [&] {
    stop.start(100);
    // The start turns pacing on; this runs at the first look at the queue.
    if (!paced) QTimer::singleShot(0, [] { paintpacing::SetActive(false); });
    form->StartSimulation();
    loop.quit();
  });
  loop.exec();
  SetClock(previous);
  return rate;
}

std::map<std::tuple<int, bool, bool>, double> gOfHeadless;

// 0: no state display, 1: line states, 2: line and component states; paced; shuffled.
void BM_RunInProgram(benchmark::State& state) {
  const int display = static_cast<int>(state.range(0));
  const bool paced = state.range(1) != 0;
  const bool shuffled = state.range(2) != 0;
  const TProject& p = Project(kRunBanks, shuffled ? kShuffleSeed : 0);
  // Half the headless time before the run and half after it, so that a drift
  // of the machine's speed during the run weighs on both sides alike.
  const double headlessBefore = HeadlessRateNow(kRunSeconds / 2.0);
  std::unique_ptr<TForm1> form;
  double rate = 0;
  for (auto _ : state)
    rate = RateInProgram(
        p.File, paced,
        [display](TForm1& f) {
          f.Action("SB_HILO")->setChecked(display >= 1);
          f.SB_Hilo1Click();
          f.Action("SB_Status")->setChecked(display >= 2);
          f.SB_StatusClick();
        },
        form);
  const double headlessAfter = HeadlessRateNow(kRunSeconds / 2.0);
  const double headless = headlessBefore > 0 && headlessAfter > 0 ? (headlessBefore + headlessAfter) / 2 : 0;
  if (rate == 0) {
    state.SkipWithError("the project did not open or did not run");
    return;
  }
  // The banks must agree with each other and with the model at some step.
  if (!InStep(p, *form->RootSheet, shuffled)) {
    state.SkipWithError("the banks do not hold one state of the register model");
    return;
  }
  state.counters["cycles/s"] = rate;
  if (headless > 0) {
    state.counters["of headless"] = rate / headless;
    gOfHeadless[{display, paced, shuffled}] = rate / headless;
  }
}
BENCHMARK(BM_RunInProgram)
    ->Args({0, 1, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({2, 0, 0})
    ->Args({2, 1, 0})
    ->Args({0, 1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The real front panel, for the life of a benchmark.
struct TRealFrontPanel {
  TFrontPanelFactory previous = panel::FrontPanelFactory;
  TRealFrontPanel() {
    panel::FrontPanelFactory = &panel::MakeFrontPanel;
    InstallPanelBoundClasses();
  }
  ~TRealFrontPanel() { panel::FrontPanelFactory = previous; }
};

// One display on each flip-flop of the first 32 banks.
constexpr int kDisplayBanks = 32, kDisplaysPerBank = TLfsrCircuit::kBits;
constexpr int kPanelColumns = 32;
constexpr int kCellWidth = 50, kCellHeight = 62;

QWidget* PanelWindow(TForm1& form) { return dynamic_cast<QWidget*>(form.FrontPanel.get()); }

constexpr std::array<const char*, 4> kDisplayKinds{"TBTZeiger", "TBTLed", "TBTNumDisplay", "TBTLedBar"};
// The same without the bar graph.
constexpr std::array<const char*, 3> kFrameKinds{"TBTZeiger", "TBTLed", "TBTNumDisplay"};

// Displays placed as the user places them from the palette, each dropped with
// its input on a flip-flop's output (the first `count` in bank order, kinds in
// turn), and laid out on the panel in a grid. False when one did not land.
bool PlaceDisplays(TForm1& form, const TProject& p, int count, std::span<const char* const> kinds = kDisplayKinds) {
  TPlatine& sheet = *form.RootSheet;
  for (int n = 0; n < count; ++n) {
    const auto components = ComponentsOf(sheet);
    const auto& bank = p.Bits[static_cast<std::size_t>(n / kDisplaysPerBank)];
    const TBauteilPin& q = *components.at(bank[static_cast<std::size_t>(n % kDisplaysPerBank)])->Outputs[1];
    const TPoint at(q.X, q.Y);
    const QString kind = QString::fromLatin1(kinds[static_cast<std::size_t>(n) % kinds.size()]);
    form.CreateCombo->addItem(kind);
    form.CreateCombo->setCurrentText(kind);
    form.Button1Click();
    TIOBauteil* display = ComponentsOf(sheet).back();
    const TBauteilPin& in = *display->Inputs[0];
    sheet.DragSelectionBy({at.X - in.X, at.Y - in.Y});
    sheet.EndDrag(true);
    if (!display->PanelElement || in.X != at.X || in.Y != at.Y) return false;
    display->PanelElement->SetBounds((n % kPanelColumns) * kCellWidth, (n / kPanelColumns) * kCellHeight,
                                     kCellWidth - 4, kCellHeight - 4);
  }
  sheet.SetAllSelected(false);
  return true;
}

// The 64 banks with a display on each flip-flop of the first 32.
fs::path MakePanelProject(const char* name, std::span<const char* const> kinds) {
  const TProject& p = Project(kRunBanks);
  const fs::path out = BenchFolder() / name;
  auto form = NewWindow();
  if (!form->OpenProjectFile(p.File.string())) return fs::path();
  if (!PlaceDisplays(*form, p, kDisplayBanks * kDisplaysPerBank, kinds)) return fs::path();
  if (!form->SaveProjectFile(out.string())) return fs::path();
  return out;
}

const fs::path& PanelProject() {
  static const fs::path file = MakePanelProject("lfsr64-panel.prj", kDisplayKinds);
  return file;
}

const fs::path& FramePanelProject() {
  static const fs::path file = MakePanelProject("lfsr64-panel-nobars.prj", kFrameKinds);
  return file;
}

std::map<int, double> gPlaceMs;

// Placing n displays one by one onto the 64 banks, up to the panel showing them
// all refreshed; each should cost what the first did, whatever lies on the panel.
void BM_PlaceDisplays(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TRealFrontPanel real;
  const TProject& p = Project(kRunBanks);
  double totalMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto form = NewWindow();
    const bool opened = form->OpenProjectFile(p.File.string());
    QApplication::processEvents();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const bool placed = opened && PlaceDisplays(*form, p, count);
    QApplication::processEvents();
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!placed) {
      state.SkipWithError("the displays could not be placed on the flip-flops' outputs");
      return;
    }
    state.PauseTiming();
    form.reset();
    state.ResumeTiming();
  }
  gPlaceMs[count] = totalMs / static_cast<double>(state.iterations());
  state.counters["ms"] = gPlaceMs[count];
}
BENCHMARK(BM_PlaceDisplays)->Arg(128)->Arg(512)->Iterations(1)->Unit(benchmark::kMillisecond);

// An LED placed from the palette on the last of `panels` panels, saved as a project.
fs::path PanelsProject(int panels) {
  TRealFrontPanel real;
  const fs::path file = BenchFolder() / ("panels" + std::to_string(panels) + ".prj");
  auto form = NewWindow();
  form->NewProject();
  auto& window = dynamic_cast<panel::TFrontplatte&>(*PanelWindow(*form));
  for (int i = 1; i < panels; ++i) window.Tabs.push_back("Seite " + std::to_string(i + 1));
  window.ShowPanelTab(panels - 1);
  form->CreateCombo->addItem("TBTLed");
  form->CreateCombo->setCurrentText("TBTLed");
  form->Button1Click();
  const auto components = ComponentsOf(*form->RootSheet);
  if (components.size() != 1 || !components[0]->PanelElement ||
      components[0]->PanelElement->FrontplattenNR != panels - 1 || !form->SaveProjectFile(file.string()))
    return fs::path();
  return file;
}

std::map<int, double> gOpenPanelsMs;

void BM_OpenPanels(benchmark::State& state) {
  const int panels = static_cast<int>(state.range(0));
  TRealFrontPanel real;
  const fs::path file = PanelsProject(panels);
  if (file.empty()) {
    state.SkipWithError("the LED could not be placed on the last panel");
    return;
  }
  double totalMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto form = NewWindow();
    QApplication::processEvents();
    state.ResumeTiming();
    const double t0 = CpuSeconds();
    const bool opened = form->OpenProjectFile(file.string());
    QApplication::processEvents();
    totalMs += 1000 * (CpuSeconds() - t0);
    state.PauseTiming();
    const bool right =
        opened && form->PanelPages().TabCount() == panels && form->PanelWindow().ActivePanel() == panels - 1;
    form.reset();
    state.ResumeTiming();
    if (!right) {
      state.SkipWithError("the project did not open with its panels and the LED's panel shown");
      return;
    }
  }
  gOpenPanelsMs[panels] = totalMs / static_cast<double>(state.iterations());
  state.counters["ms"] = gOpenPanelsMs[panels];
}
BENCHMARK(BM_OpenPanels)->Arg(1)->Arg(4094)->Iterations(20)->Unit(benchmark::kMillisecond);

std::map<std::pair<bool, bool>, double> gPanelRate;
double gHiddenPanelRate = 0, gNoBarsRate = 0;

// 0: an empty panel, 1: 512 displays, 2: 512 displays without bar graphs;
// unpaced or paced; the panel window shown, or hidden once the circuit runs
// (what the display components and their elements cost without painting).
void BM_PanelOnRunningCircuit(benchmark::State& state) {
  const bool displays = state.range(0) != 0;
  const bool noBars = state.range(0) == 2;
  const bool paced = state.range(1) != 0;
  const bool shown = state.range(2) != 0;
  TRealFrontPanel real;
  const fs::path file = noBars ? FramePanelProject() : displays ? PanelProject() : Project(kRunBanks).File;
  if (file.empty()) {
    state.SkipWithError("the displays could not be placed on the flip-flops' outputs");
    return;
  }
  std::unique_ptr<TForm1> form;
  double rate = 0;
  // Displays whose input reads what their flip-flop's output holds, while running.
  int connected = 0;
  auto count = [&](TForm1& f) {
    const auto components = ComponentsOf(*f.RootSheet);
    for (TIOBauteil* d : components) {
      if (!d->PanelElement || d->Inputs.empty()) continue;
      for (TIOBauteil* ff : components)
        if (ff->Outputs.size() > 1 && ff->Outputs[1]->X == d->Inputs[0]->X && ff->Outputs[1]->Y == d->Inputs[0]->Y) {
          if (d->GetInputValue(0) == ff->Outputs[1]->Value) ++connected;
          break;
        }
    }
  };
  for (auto _ : state)
    rate = RateInProgram(
        file, paced,
        [shown](TForm1& f) {
          QWidget* panel = PanelWindow(f);
          if (!panel) return;
          panel->resize(kPanelColumns * kCellWidth + 20, 17 * kCellHeight + 60);
          if (!shown) QTimer::singleShot(50, panel, [panel] { panel->hide(); });
        },
        form, count);
  if (rate == 0) {
    state.SkipWithError("the project did not open or did not run");
    return;
  }
  if (!InStep(Project(kRunBanks), *form->RootSheet, false)) {
    state.SkipWithError("the banks do not hold one state of the register model");
    return;
  }
  if (displays && connected != kDisplayBanks * kDisplaysPerBank) {
    state.SkipWithError(("only " + std::to_string(connected) + " displays read their flip-flop").c_str());
    return;
  }
  state.counters["cycles/s"] = rate;
  if (noBars) gNoBarsRate = rate;
  else if (shown) gPanelRate[{displays, paced}] = rate;
  else gHiddenPanelRate = rate;
}
BENCHMARK(BM_PanelOnRunningCircuit)
    ->Args({0, 1, 1})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Args({1, 1, 0})
    ->Args({2, 1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InstallDigitalClasses();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gMeanMs.count(64) && gMeanMs.count(1024))
    PrintFigures("open + start: 64 banks %.0f ms, 1024 banks %.0f ms: %.1f times the time for 16 times the size\n",
                gMeanMs[64], gMeanMs[1024], gMeanMs[1024] / gMeanMs[64]);
  const char* states[] = {"no state display", "line states", "line and component states"};
  for (const auto& [key, ratio] : gOfHeadless) {
    const auto [display, paced, shuffled] = key;
    PrintFigures("%s%s, paints %s: %.2f of the tidy circuit headless\n", states[display],
                shuffled ? ", components in a shuffled order" : "", paced ? "paced" : "unpaced", ratio);
  }
  if (gPanelRate.count({false, true}))
    for (bool paced : {false, true})
      if (gPanelRate.count({true, paced}))
        PrintFigures(
            "512 displays on the running circuit, paints %s: %.2f of the rate with an empty panel (costs %.0f %%)\n",
            paced ? "paced" : "unpaced", gPanelRate[{true, paced}] / gPanelRate[{false, true}],
            100.0 * (1 - gPanelRate[{true, paced}] / gPanelRate[{false, true}]));
  if (gPanelRate.count({false, true}) && gHiddenPanelRate > 0) {
    PrintFigures("512 displays with their panel hidden: %.2f of the rate with an empty panel\n",
                gHiddenPanelRate / gPanelRate[{false, true}]);
    if (gPanelRate.count({true, true}))
      PrintFigures("the shown panel's paced painting: %.2f of the rate with the panel hidden (costs %.0f %%)\n",
                  gPanelRate[{true, true}] / gHiddenPanelRate,
                  100.0 * (1 - gPanelRate[{true, true}] / gHiddenPanelRate));
  }
  if (gPanelRate.count({false, true}) && gNoBarsRate > 0)
    PrintFigures(
        "512 displays without bar graphs, paints paced: %.2f of the rate with an empty panel (costs %.0f %%)\n",
        gNoBarsRate / gPanelRate[{false, true}], 100.0 * (1 - gNoBarsRate / gPanelRate[{false, true}]));
  if (gPlaceMs.count(128) && gPlaceMs.count(512))
    PrintFigures(
        "placing displays one by one: 128 in %.0f ms, 512 in %.0f ms: %.1f times the time for 4 times as many\n",
        gPlaceMs[128], gPlaceMs[512], gPlaceMs[512] / gPlaceMs[128]);
  if (gOpenPanelsMs.count(1) && gOpenPanelsMs.count(4094))
    PrintFigures("opening a project: 4094 panels %.1f ms, 1 panel %.1f ms: %.2f times the time\n", gOpenPanelsMs[4094],
                 gOpenPanelsMs[1], gOpenPanelsMs[4094] / gOpenPanelsMs[1]);
  std::error_code ec;
  fs::remove_all(BenchFolder(), ec);
  return 0;
}
