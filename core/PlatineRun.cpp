// The simulation run of a circuit: run lists, net numbering across macro
// boundaries, linking every input to the output that drives its net, the
// cycle, the timer tick, the state display and the stop.
#include <algorithm>
#include <array>
#include <map>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "core/FlatTable.h"
#include "core/Globals.h"
#include "core/Platine.h"
#include "core/Services.h"
#include "core/Translate.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/PaintPacing.h"

namespace {

int NetOf(const TBauteilPin& pin) { return pin.Segment ? pin.Segment->NetNumber : 0; }

// A start lets the message queue run every so many objects (and at the first):
// often enough for the user, rarely enough not to cost more than the start.
constexpr std::size_t kEventStride = 256;

std::uint64_t PlatineRunKey(TPoint p) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.X)) << 32) |
         static_cast<std::uint32_t>(p.Y);
}

const char* PreparingText() {
  return ByLanguage("Schaltung vorbereiten... ", "Preparing... ", "Pr\xc3\xa9paration... ");
}

template <class Fn>
void ForEachSheet(TPlatine* s, Fn&& fn);

}  // namespace

// Numbers the nets of a whole circuit and links pins to their drivers.
class TNetBuilder {
 public:
  explicit TNetBuilder(TPlatine* top) : FTop(top) {}

  void NumberNets(TPlatine* sheet) {
    for (TBauteil* o : sheet->Objects) {
      auto* s = AsSegment(o);
      if (s && s->NetNumber == 0) Flood(s, ++FCounter);
    }
    for (TBauteil* o : sheet->Objects) {
      if (TPlatine* inner = sheet->MacroSheetOf(o)) {
        services::Progress().SetCaption(dynamic_cast<IMacroInstance*>(o)->MacroName());
        NumberNets(inner);
      }
    }
  }

  // Every component of the circuit depth-first, macro instances replaced by
  // their inner components, macro pins left out.
  void CollectComponents(TPlatine* sheet) {
    for (TBauteil* o : sheet->Objects) {
      if (o->IsSegment()) continue;
      if (TPlatine* inner = sheet->MacroSheetOf(o)) {
        CollectComponents(inner);
        continue;
      }
      auto* c = dynamic_cast<TIOBauteil*>(o);
      if (c && !IsMacroInstance(c) && !IsMacroPin(c)) FComponents.push_back(c);
    }
  }

  void FindDrivers() {
    FDriverOfNet.assign(static_cast<std::size_t>(FCounter) + 1, nullptr);
    for (TIOBauteil* c : FComponents) {
      for (auto& out : c->Outputs) {
        const int k = NetOf(*out);
        if (k > 0 && !FDriverOfNet[static_cast<std::size_t>(k)]) FDriverOfNet[static_cast<std::size_t>(k)] = out.get();
      }
    }
  }

  TBauteilPin* DriverOf(int k) const {
    return k > 0 && k < static_cast<int>(FDriverOfNet.size()) ? FDriverOfNet[static_cast<std::size_t>(k)] : nullptr;
  }

  void ResolveNets(TPlatine* sheet) {
    std::string caption = PreparingText();
    if (sheet->OwnerMacro) {
      if (auto* m = dynamic_cast<IMacroInstance*>(sheet->OwnerMacro)) caption += m->MacroName();
    }
    IProgress& progress = services::Progress();
    progress.SetCaption(caption);
    for (TBauteil* o : sheet->Objects) {
      auto* c = o->IsSegment() ? nullptr : dynamic_cast<TIOBauteil*>(o);
      if (!c) continue;
      if (auto* m = dynamic_cast<IMacroInstance*>(c)) {
        m->InputSignals.resize(c->Inputs.size());
        m->OutputSignals.resize(c->Outputs.size());
        for (std::size_t i = 0; i < c->Inputs.size(); ++i) m->InputSignals[i] = DriverOf(NetOf(*c->Inputs[i]));
        for (std::size_t i = 0; i < c->Outputs.size(); ++i) m->OutputSignals[i] = DriverOf(NetOf(*c->Outputs[i]));
      } else if (IsMacroPin(c)) {
        // The pin's line state shows the net it joins.
        c->OuterSignal = c->Inputs.empty() ? nullptr : DriverOf(NetOf(*c->Inputs[0]));
      } else {
        for (auto& in : c->Inputs) in->LinkSource(DriverOf(NetOf(*in)));
      }
    }
    const std::size_t n = sheet->RunWires.size();
    for (std::size_t i = 0; i < sheet->RunWires.size(); ++i) {
      if (i % kEventStride == 0) {
        ProcessEvents(true);
        if (i >= sheet->RunWires.size()) break;
        progress.SetPosition(static_cast<int>(DelphiRound(static_cast<long double>(i) / n * 100)));
      }
      TSegment* s = sheet->RunWires[i];
      s->Signal = DriverOf(s->NetNumber);
    }
    for (TIOBauteil* m : sheet->MacroList) ResolveNets(m->Sheet);
  }

  void ClearDriverLists() {
    ForEachSheet(FTop, [](TPlatine* s) {
      for (TBauteil* o : s->Objects) {
        auto* c = o->IsSegment() ? nullptr : dynamic_cast<TIOBauteil*>(o);
        if (!c || IsMacroPin(c)) continue;
        for (auto& out : c->Outputs) {
          out->Drivers.clear();
          out->DriverValue = 0;
        }
      }
    });
  }

  void ConnectPins() {
    std::vector<std::vector<TBauteilPin*>> byNet(static_cast<std::size_t>(FCounter) + 1);
    for (TIOBauteil* c : FComponents)
      for (auto& out : c->Outputs)
        if (int k = NetOf(*out); k > 0) byNet[static_cast<std::size_t>(k)].push_back(out.get());
    // One list per net, shared by its outputs: k outputs on a net make k
    // references, not k copies of k pins.
    for (auto& group : byNet) {
      if (group.empty()) continue;
      TBauteilPin* first = group.front();
      first->Drivers = std::move(group);
      for (TBauteilPin* q : first->Drivers) q->Drivers = first->Drivers;
    }
  }

 private:
  // The segments of a sheet by the points where they end, in sheet order: a
  // point's segments lie together in one block, found through a flat table.
  struct TPointIndex {
    struct TEntry {
      std::uint64_t Key;
      std::uint32_t Point;
    };
    struct TTraits {
      static std::uint64_t Key(const TEntry& e) { return e.Key; }
      static std::uint64_t Hash(std::uint64_t k) { return flat::Mix(k); }
      static bool Empty(const TEntry& e) { return e.Point == UINT32_MAX; }
      static TEntry Vacant() { return {0, UINT32_MAX}; }
    };
    flat::TProbeTable<TEntry, TTraits> Points;
    // Point i's segments are Segments[Begin[i]] up to Segments[Begin[i + 1]].
    std::vector<std::uint32_t> Begin;
    std::vector<TSegment*> Segments;
    // Whether a point's segments were visited.
    std::vector<char> Visited;

    explicit TPointIndex(const TPlatine& sheet) {
      std::size_t ends = 0;
      for (const TBauteil* o : sheet.Objects)
        if (const TSegment* s = AsSegment(o)) ends += s->End() == s->Start() ? 1 : 2;
      Points.Reserve(ends);
      // Each end's point, counted, then each segment placed in its points' blocks.
      std::vector<std::uint32_t> pointOfEnd;
      pointOfEnd.reserve(ends);
      std::vector<std::uint32_t> count;
      auto eachEnd = [&sheet](auto&& fn) {
        for (TBauteil* o : sheet.Objects) {
          TSegment* s = AsSegment(o);
          if (!s) continue;
          fn(s, s->Start());
          if (!(s->End() == s->Start())) fn(s, s->End());
        }
      };
      eachEnd([&](TSegment*, TPoint p) {
        const std::uint64_t key = PlatineRunKey(p);
        std::uint32_t i;
        if (const TEntry* e = Points.Find(key)) {
          i = e->Point;
        } else {
          i = static_cast<std::uint32_t>(count.size());
          Points.Add({key, i});
          count.push_back(0);
        }
        ++count[i];
        pointOfEnd.push_back(i);
      });
      Begin.resize(count.size() + 1);
      for (std::size_t i = 0; i < count.size(); ++i) Begin[i + 1] = Begin[i] + count[i];
      Segments.resize(ends);
      std::vector<std::uint32_t> next(Begin.begin(), Begin.end() - 1);
      std::size_t k = 0;
      eachEnd([&](TSegment* s, TPoint) { Segments[next[pointOfEnd[k++]]++] = s; });
      Visited.assign(count.size(), 0);
    }
  };

  TPointIndex& IndexOf(TPlatine* sheet) {
    if (sheet == FLastSheet) return *FLastIndex;
    auto [it, fresh] = FIndex.try_emplace(sheet);
    if (fresh) it->second = std::make_unique<TPointIndex>(*sheet);
    FLastSheet = sheet;
    FLastIndex = it->second.get();
    return *FLastIndex;
  }

  TBauteil* MacroPin(TPlatine* inner, int number) {
    auto [it, fresh] = FMacroPins.try_emplace(inner);
    if (fresh) {
      for (TBauteil* o : inner->Objects)
        if (IsMacroPin(o)) it->second.try_emplace(static_cast<TIOBauteil*>(o)->Number, o);
    }
    auto found = it->second.find(number);
    return found == it->second.end() ? nullptr : found->second;
  }

  // The segment on the other side of a macro boundary, if s stands at one.
  TSegment* AcrossBoundary(const TSegment* s) {
    TIOBauteil* owner = s->Owner;
    if (!owner || !s->Sheet) return nullptr;
    if (TPlatine* inner = s->Sheet->MacroSheetOf(owner)) {
      const int n = s->Side ? s->PinIndex + 1 : owner->InputCount + s->PinIndex + 1;
      auto* pin = static_cast<TIOBauteil*>(MacroPin(inner, n));
      return pin && !pin->Inputs.empty() ? pin->Inputs[0]->Segment : nullptr;
    }
    TPlatine* sheet = s->Sheet;
    if (s->Side && sheet->OwnerMacro && sheet->ParentSheet && IsMacroPin(owner)) {
      TIOBauteil* macro = sheet->OwnerMacro;
      const int m = owner->Number;
      if (m >= 1 && m <= macro->InputCount) return macro->Inputs[static_cast<std::size_t>(m - 1)]->Segment;
      const int j = m - macro->InputCount;
      if (j >= 1 && j <= macro->OutputCount) return macro->Outputs[static_cast<std::size_t>(j - 1)]->Segment;
    }
    return nullptr;
  }

  // A work list instead of recursion: a net may run through any number of
  // segments and sheets. A point's ends are visited once per start: after the
  // first visit every segment ending there carries the net's number, so the
  // point is marked visited. Otherwise each of n wires meeting at one point
  // would walk all n ends again.
  void Flood(TSegment* start, int k) {
    start->NetNumber = k;
    FWork.assign(1, start);
    while (!FWork.empty()) {
      TSegment* s = FWork.back();
      FWork.pop_back();
      if (!s->Sheet) continue;
      TPointIndex& index = IndexOf(s->Sheet);
      for (TPoint p : {s->Start(), s->End()}) {
        const TPointIndex::TEntry* e = index.Points.Find(PlatineRunKey(p));
        if (!e || index.Visited[e->Point]) continue;
        index.Visited[e->Point] = 1;
        for (std::uint32_t i = index.Begin[e->Point]; i < index.Begin[e->Point + 1]; ++i) {
          TSegment* t = index.Segments[i];
          if (t->NetNumber != 0) continue;
          t->NetNumber = k;
          FWork.push_back(t);
        }
      }
      if (TSegment* t = AcrossBoundary(s); t && t->NetNumber == 0) {
        t->NetNumber = k;
        FWork.push_back(t);
      }
    }
  }

  TPlatine* FTop;
  int FCounter = 0;
  std::unordered_map<TPlatine*, std::unique_ptr<TPointIndex>> FIndex;
  TPlatine* FLastSheet = nullptr;
  TPointIndex* FLastIndex = nullptr;
  std::unordered_map<TPlatine*, std::unordered_map<int, TBauteil*>> FMacroPins;
  std::vector<TSegment*> FWork;
  std::vector<TIOBauteil*> FComponents;
  std::vector<TBauteilPin*> FDriverOfNet;
};

namespace {

template <class Fn>
void ForEachSheet(TPlatine* s, Fn&& fn) {
  fn(s);
  for (TBauteil* o : s->Objects) {
    if (o->Sheet && o->Sheet != s && IsMacroInstance(o)) ForEachSheet(o->Sheet, fn);
  }
}

// Resets the flag when the start returns, however it returns.
struct TFlagGuard {
  explicit TFlagGuard(bool& f) : flag(f) { flag = true; }
  ~TFlagGuard() { flag = false; }
  bool& flag;
};

}  // namespace

void TPlatine::StartSimulation() {
  if (FStarting) return;
  TFlagGuard guard(FStarting);
  IProgress& progress = services::Progress();
  progress.Reset();
  progress.SetCaption("Start...");
  progress.Show();
  SetAllSelected(false);
  if (FRunLinked) ReleaseRunLinks();
  BuildRunLists();
  TNetBuilder nets(this);
  nets.NumberNets(this);
  nets.CollectComponents(this);
  nets.FindDrivers();
  nets.ResolveNets(this);
  ConnectDdeClients();
  nets.ClearDriverLists();
  nets.ConnectPins();
  FRunCalc.clear();
  CollectRunSheets(FRunSheets);
  for (TPlatine* s : FRunSheets)
    for (TIOBauteil* c : s->CalcList)
      if (!IsMacroInstance(c) && !IsMacroPin(c)) FRunCalc.push_back(c);
  FRunLinked = true;
  SimStartAll();
  progress.Close();
}

// Sheets in cycle order: a sheet, then the sheets of its macro list.
void TPlatine::CollectRunSheets(std::vector<TPlatine*>& out) {
  if (IsTop()) out.clear();
  out.push_back(this);
  for (TIOBauteil* m : MacroList) m->Sheet->CollectRunSheets(out);
}

void TPlatine::BuildRunLists() {
  for (TBauteil* o : Objects)
    if (auto* s = AsSegment(o)) s->NetNumber = 0;
  TimerList.clear();
  CalcList.clear();
  MacroList.clear();
  RunWires.clear();
  TPlatine* top = Top();
  for (std::size_t i = 0; i < Objects.size(); ++i) {
    if (i % kEventStride == 0) {
      ProcessEvents(true);
      if (i >= Objects.size()) break;
    }
    TBauteil* o = Objects[i];
    // Most objects are wire segments, which are none of the kinds below.
    TSegment* s = AsSegment(o);
    if (auto* hw = s ? nullptr : dynamic_cast<IHardwareComponent*>(o))
      hw->SetDriverWait([top] { top->SimulationStep(); });
    auto* c = s ? nullptr : dynamic_cast<TIOBauteil*>(o);
    if (c) {
      CalcList.push_back(c);
      c->PrepareStart();
    }
    if (o->TimerService) TimerList.push_back(o);
    if (auto* m = s ? nullptr : dynamic_cast<IMacroInstance*>(o)) {
      auto* mc = static_cast<TIOBauteil*>(o);
      if (MacroSheetOf(o)) MacroList.push_back(mc);
      m->InputSignals.assign(mc->Inputs.size(), nullptr);
      m->OutputSignals.assign(mc->Outputs.size(), nullptr);
    }
    if (s) {
      RunWires.push_back(s);
      s->Signal = nullptr;
    }
    if (c && IsMacroPin(c)) c->OuterSignal = nullptr;
    o->ShowLineStates = top->LineStatesOn;
    o->LineStatesDirty = false;
  }
  for (TBauteil* o : Objects)
    if (auto* hw = o->IsSegment() ? nullptr : dynamic_cast<IHardwareComponent*>(o)) hw->DriverSimPrepare();
  for (TIOBauteil* m : MacroList) m->Sheet->BuildRunLists();
}

// ---- the run's pin cells ----

namespace {
constexpr std::align_val_t kCellAlignment{64};

// A component's input cells, rounded up so that its output cells start on the
// alignment of their values.
std::size_t InputCellBytes(const TIOBauteil& c) {
  const std::size_t bytes = c.Inputs.size() * sizeof(TInputCell);
  return (bytes + alignof(Extended) - 1) / alignof(Extended) * alignof(Extended);
}

}  // namespace

void TPlatine::TCellsFree::operator()(std::byte* p) const { ::operator delete(p, kCellAlignment); }

void TPlatine::BuildPinCells() {
  ReleasePinCells();
  FRunStepsBuilt = false;
  std::size_t bytes = 0;
  for (const TIOBauteil* c : FRunCalc) bytes += InputCellBytes(*c) + c->Outputs.size() * sizeof(Extended);
  if (bytes == 0) return;
  FPinCells.reset(static_cast<std::byte*>(::operator new(bytes, kCellAlignment)));
  std::byte* at = FPinCells.get();
  // The outputs move their values in first, so that every input finds its source's cell.
  for (TIOBauteil* c : FRunCalc) {
    at += InputCellBytes(*c);
    c->FRunCells = at;
    for (std::size_t i = 0; i < c->Inputs.size(); ++i)
      new (const_cast<TInputCell*>(&c->InCell(static_cast<int>(i)))) TInputCell();
    c->FRunOutputs = 0;
    for (std::size_t i = 0; i < c->Outputs.size(); ++i) {
      TBauteilPin& pin = *c->Outputs[i];
      Extended* cell = new (c->OutCell(static_cast<int>(i))) Extended();
      pin.Value.MoveTo(cell);
      if (i >= TIOBauteil::kRunOutputsInWord) continue;
      const std::uint64_t how = (pin.Inverted ? TIOBauteil::kRunOutputInverted : 0u) |
                                (pin.Drivers.size() > 1 ? TIOBauteil::kRunOutputShared : 0u);
      c->FRunOutputs |= how << (2 * i);
    }
    at += c->Outputs.size() * sizeof(Extended);
  }
  for (TIOBauteil* c : FRunCalc) {
    for (std::size_t i = 0; i < c->Inputs.size(); ++i) {
      TBauteilPin& pin = *c->Inputs[i];
      auto& cell = const_cast<TInputCell&>(c->InCell(static_cast<int>(i)));
      pin.FCell = &cell;
      cell.Set(pin.LinkedAddress(), pin.Inverted);
    }
  }
}

void TPlatine::ReleasePinCells() {
  FRunStepsBuilt = false;
  if (!FPinCells) return;
  for (TIOBauteil* c : FRunCalc) {
    for (auto& pin : c->Inputs) pin->FCell = nullptr;
    for (auto& pin : c->Outputs) pin->Value.Release();
    c->FRunCells = nullptr;
    c->FRunOutputs = 0;
  }
  FPinCells.reset();
}

void TPlatine::SimStartAll() {
  // The cells take the pins as they are now (a dialog may have inverted one).
  if (IsTop() && FRunLinked) BuildPinCells();
  // A class may have renamed its outputs while stopped for a dialog.
  for (TBauteil* o : Objects)
    if (auto* c = o->IsSegment() ? nullptr : dynamic_cast<TIOBauteil*>(o))
      for (auto& in : c->Inputs)
        if (in->Source) in->LinkSource(in->Source);
  for (std::size_t i = 0; i < Objects.size(); ++i)
    if (auto* c = Objects[i]->IsSegment() ? nullptr : dynamic_cast<TIOBauteil*>(Objects[i])) c->SimStart();
  for (std::size_t i = 0; i < MacroList.size(); ++i) MacroList[i]->Sheet->SimStartAll();
}

// ---- the cycle's step table ----

namespace {

// A Last no level equals, and a group byte no Last equals: a step without a
// test, or whose test does not hold in a cycle, is not idle. The group byte
// is what the step's call is told of its clock.
constexpr std::uint8_t kRunStepNever = 2;
constexpr std::uint8_t kRunGroupNever = TIOBauteil::kNoClockLevel;
// A group whose steps' Last levels may differ.
constexpr std::uint8_t kRunGroupUnsettled = 0xFF;
static_assert(kRunGroupNever > 1 && kRunGroupNever != kRunStepNever);

}  // namespace

void TPlatine::BuildRunSteps() {
  FRunSteps.clear();
  FRunStretches.clear();
  FRunLevelCells.clear();
  FRunTests.clear();
  FRunShown.clear();
  FRunFrameShown.clear();
  FRunAlways.clear();
  FRunOrder.clear();
  FRunStepsBuilt = true;
  FRunStepsLinks = TBauteilPin::FCellLinkChanges;
  // What the steps of each stretch may write, by the stretch that wrote it last.
  std::unordered_map<const void*, std::uint32_t> written;
  // The current stretch's levels by cell, and its test groups by what they read.
  std::unordered_map<const Extended*, std::uint16_t> levels;
  std::map<std::array<std::uint16_t, 4>, std::uint16_t> groups;
  std::uint32_t stretch = 0, begin = 0;
  // The current stretch holds a step that may write anything.
  bool open = false;
  std::size_t longest = 0, mostLevels = 0, mostGroups = 0;
  // Where the current stretch's steps without a test, displays and other steps begin.
  std::uint32_t alwaysBegin = 0, shownBegin = 0, orderBegin = 0;
  auto close = [&](std::uint32_t end) {
    if (end > begin) {
      const auto levelsEnd = static_cast<std::uint32_t>(FRunLevelCells.size());
      const auto testsEnd = static_cast<std::uint32_t>(FRunTests.size());
      const auto shownEnd = static_cast<std::uint32_t>(FRunShown.size());
      const auto alwaysEnd = static_cast<std::uint32_t>(FRunAlways.size());
      const auto orderEnd = static_cast<std::uint32_t>(FRunOrder.size());
      FRunStretches.push_back({begin, end, levelsEnd - static_cast<std::uint32_t>(levels.size()), levelsEnd,
                               testsEnd - static_cast<std::uint32_t>(groups.size()), testsEnd, shownBegin, shownEnd,
                               alwaysBegin, alwaysEnd, orderBegin, orderEnd});
      alwaysBegin = alwaysEnd;
      shownBegin = shownEnd;
      orderBegin = orderEnd;
      longest = std::max<std::size_t>(longest, end - begin);
      mostLevels = std::max(mostLevels, levels.size());
      mostGroups = std::max(mostGroups, groups.size());
    }
    begin = end;
    ++stretch;
    open = false;
    levels.clear();
    groups.clear();
  };
  auto writtenHere = [&](const Extended* v) {
    auto it = written.find(v);
    return v && it != written.end() && it->second == stretch;
  };
  FRunSteps.reserve(FRunCalc.size());
  for (TIOBauteil* c : FRunCalc) {
    const auto index = static_cast<std::uint32_t>(FRunSteps.size());
    TRunStep step{c, [](TIOBauteil& x, unsigned) { x.Calculate(); }, 0, kRunStepNever, 0, kRunStepNever, 0xFF, true};
    TRunTest test{{0, 0, 0}, 0};
    // A component without cells is read through its pins: its steps are always called.
    const TIOBauteil::TCycleTraits traits = c->FRunCells ? c->CycleTraits() : TIOBauteil::TCycleTraits{};
    if (traits.Calculate) step.Call = traits.Calculate;
    const int inputs = static_cast<int>(c->Inputs.size());
    auto inRange = [inputs](int i) { return i >= 0 && i < inputs; };
    step.Open = !traits.OwnPinsOnly;
    bool tested = traits.OwnPinsOnly && inRange(traits.Clock) && traits.ClockStateByte < TBauteil::kCycleStateBytes &&
                  std::all_of(std::begin(traits.Hold), std::end(traits.Hold),
                              [&](const auto& h) { return h.Input < 0 || inRange(h.Input); });
    // An open input held at the level the test asks needs no test; at the other, the step is never idle.
    for (const auto& h : traits.Hold)
      if (tested && h.Input >= 0 && !c->InCell(h.Input).From() && c->InCell(h.Input).Inverted() == h.Level)
        tested = false;
    const auto lastAt = [&](std::size_t stateByte) {
      return static_cast<std::uint8_t>(c->FCycleState + stateByte -
                                       reinterpret_cast<std::byte*>(static_cast<TBauteil*>(c)));
    };
    if (traits.OwnPinsOnly && traits.Shows && c->Outputs.empty()) {
      // A display: left out of the stretches' tests and lists (never due in
      // the pass over them), taken first in its stretch or at frames.
      TRunShown shown{index, kShowAlways, 0, 0, nullptr, nullptr};
      const TInputCell* watched =
          !tested && inRange(traits.Watch) &&
                  traits.WatchStateByte + sizeof(TIOBauteil::TKeptValue) <= TBauteil::kCycleStateBytes
              ? &c->InCell(traits.Watch)
              : nullptr;
      if (watched && watched->From() && !watched->Inverted()) {
        shown.Kind = kShowWatch;
        shown.Cell = watched->From();
        shown.Kept = reinterpret_cast<const TIOBauteil::TKeptValue*>(c->FCycleState + traits.WatchStateByte);
      } else if (tested && c->InCell(traits.Clock).From() &&
                 std::all_of(std::begin(traits.Hold), std::end(traits.Hold), [](const auto& h) { return h.Input < 0; })) {
        // Read as GetInputBit reads: the level, then the inversion.
        shown.Kind = kShowLevel;
        shown.Cell = c->InCell(traits.Clock).From();
        shown.Flip = c->InCell(traits.Clock).Inverted() ? 1 : 0;
        shown.LastAt = lastAt(traits.ClockStateByte);
      }
      step.Open = false;
      step.Group = 0;
      step.Last = kRunGroupNever;
      if (FShowAtFrames && !traits.EveryValue) {
        FRunFrameShown.push_back(shown);
      } else {
        // Taken before the stretch's other steps, so none before it there may write what it reads.
        bool writtenBefore = open;
        for (int i = 0; i < inputs; ++i) writtenBefore = writtenBefore || writtenHere(c->InCell(i).From());
        if (writtenBefore) close(index);
        FRunShown.push_back(shown);
      }
      FRunSteps.push_back(step);
      continue;
    }
    if (tested) {
      const auto& clockCell = c->InCell(traits.Clock);
      const bool writtenBefore = [&] {
        if (writtenHere(clockCell.From())) return true;
        for (const auto& h : traits.Hold)
          if (h.Input >= 0 && writtenHere(c->InCell(h.Input).From())) return true;
        return false;
      }();
      if (open || writtenBefore) close(index);
      // Read as GetInputBit reads: an open input is high, then the inversion.
      auto take = [&](const TInputCell& cell, int slot, bool flip) {
        if (const Extended* from = cell.From()) {
          auto [it, fresh] = levels.try_emplace(from, static_cast<std::uint16_t>(levels.size() + 1));
          if (fresh) FRunLevelCells.push_back(from);
          test.Level[slot] = it->second;
        }
        if (cell.Inverted() != flip) test.Flip |= static_cast<std::uint8_t>(1u << slot);
      };
      take(clockCell, 0, false);
      step.LastAt = lastAt(traits.ClockStateByte);
      step.Never = 0;
      step.Last = *(reinterpret_cast<const std::uint8_t*>(static_cast<TBauteil*>(c)) + step.LastAt);
      for (int h = 0; h < 2; ++h)
        if (traits.Hold[h].Input >= 0 && c->InCell(traits.Hold[h].Input).From())
          take(c->InCell(traits.Hold[h].Input), h + 1, !traits.Hold[h].Level);
      auto [it, fresh] = groups.try_emplace({test.Level[0], test.Level[1], test.Level[2], test.Flip},
                                            static_cast<std::uint16_t>(groups.size() + 1));
      if (fresh) FRunTests.push_back(test);
      step.Group = it->second;
    } else {
      FRunAlways.push_back(index);
    }
    FRunOrder.push_back(index);
    if (step.Open) {
      open = true;
    } else {
      // Outputs of a net with several drivers are written together.
      auto note = [&](const TBauteilPin& pin) {
        written[pin.Value.Address()] = stretch;
        written[&pin.FTextValue] = stretch;
      };
      for (const auto& out : c->Outputs) {
        note(*out);
        if (out->Drivers.size() > 1)
          for (const TBauteilPin* d : out->Drivers) note(*d);
      }
    }
    FRunSteps.push_back(step);
  }
  close(static_cast<std::uint32_t>(FRunSteps.size()));
  FRunDue.assign(longest, 0);
  FRunLevels.assign(mostLevels + 1, 1);
  FRunGroups.assign(mostGroups + 1, kRunGroupNever);
  FRunUnsettled.assign(mostGroups + 1, 0);
  FRunSettled.assign(FRunTests.size(), kRunGroupUnsettled);
}

void TPlatine::ShowValuesAtFrames(bool on) {
  if (!IsTop() || on == FShowAtFrames) return;
  if (!on) ShowValues();
  FShowAtFrames = on;
  FRunStepsBuilt = false;
}

void TPlatine::ShowValues() {
  // A table out of date may name components gone; the next cycle builds it anew.
  if (!IsTop() || !FRunStepsBuilt || FRunStepsLinks != TBauteilPin::FCellLinkChanges) return;
  for (const TRunShown& s : FRunFrameShown) {
    TRunStep& t = FRunSteps[s.Step];
    if (ShownDue(s, *t.Component)) t.Call(*t.Component, TIOBauteil::kNoClockLevel);
  }
}

// One cycle through the step table. Leaving out a step whose idle test holds
// changes nothing, and every test reads what its step would read when called:
// no step before it in its stretch writes that.
void TPlatine::RunSteps() {
  TRunStep* steps = FRunSteps.data();
  std::uint32_t* due = FRunDue.data();
  std::uint8_t* levels = FRunLevels.data();
  const Extended* const* cells = FRunLevelCells.data();
  std::uint8_t* groups = FRunGroups.data();
  std::uint8_t* unsettled = FRunUnsettled.data();
  std::uint8_t* settled = FRunSettled.data();
  const std::uint32_t* always = FRunAlways.data();
  const TRunTest* tests = FRunTests.data();
  const TRunShown* shown = FRunShown.data();
  for (std::size_t r = 0; r < FRunStretches.size(); ++r) {
    const TRunStretch stretch = FRunStretches[r];
    // The displays first: no step before them in the stretch writes what they
    // read, and no step reads what they write.
    for (std::uint32_t d = stretch.ShownBegin; d < stretch.ShownEnd; ++d) {
      TRunStep& t = steps[shown[d].Step];
      if (ShownDue(shown[d], *t.Component)) t.Call(*t.Component, TIOBauteil::kNoClockLevel);
    }
    for (std::uint32_t l = stretch.LevelsBegin; l < stretch.LevelsEnd; ++l)
      levels[l - stretch.LevelsBegin + 1] = level::High(cells[l]);
    // Whether every group's steps are idle (each group's byte is the level at
    // which all its steps' Last settled) or every group's steps are due (the
    // byte is the other level).
    bool idle = true, edge = true;
    for (std::uint32_t g = stretch.TestsBegin; g < stretch.TestsEnd; ++g) {
      const TRunTest& t = tests[g];
      const unsigned clock = levels[t.Level[0]] ^ (t.Flip & 1u);
      const unsigned held = (levels[t.Level[1]] ^ ((t.Flip >> 1) & 1u)) & (levels[t.Level[2]] ^ ((t.Flip >> 2) & 1u));
      const auto byte = static_cast<std::uint8_t>(held ? clock : kRunGroupNever);
      groups[g - stretch.TestsBegin + 1] = byte;
      unsettled[g - stretch.TestsBegin + 1] = 0;
      idle = idle && byte == settled[g];
      edge = edge && (byte ^ settled[g]) == 1;
    }
    const std::uint32_t* list = always + stretch.AlwaysBegin;
    std::uint32_t n = stretch.AlwaysEnd - stretch.AlwaysBegin;
    if (!idle && edge) {
      list = FRunOrder.data() + stretch.OrderBegin;
      n = stretch.OrderEnd - stretch.OrderBegin;
    } else if (!idle) {
      // Without branches: which flip-flops see an edge depends on where each
      // lies from its clock's driver, at random in a sheet drawn by hand.
      list = due;
      n = 0;
      for (std::uint32_t i = stretch.Begin; i < stretch.End; ++i) {
        due[n] = i;
        n += steps[i].Last != groups[steps[i].Group];
      }
    }
    for (std::uint32_t k = 0; k < n; ++k) {
      TRunStep& t = steps[list[k]];
      const std::uint8_t byte = groups[t.Group];
      t.Call(*t.Component, byte);
      if (!t.Open) {
        // Without a branch on whether the step has a test (Never), as the kinds of step mix in a drawn sheet.
        t.Last = static_cast<std::uint8_t>(
            (*(reinterpret_cast<const std::uint8_t*>(static_cast<TBauteil*>(t.Component)) + t.LastAt) & t.Keep) |
            t.Never);
        unsettled[t.Group] |= t.Last != byte;
        continue;
      }
      // A step that may do anything may have changed the run's links (a
      // component removed, a pin renamed) or stepped the circuit itself: the
      // rest of the cycle goes as the component list now stands, and the next
      // cycle builds the table anew.
      if (!FRunStepsBuilt || FRunStepsLinks != TBauteilPin::FCellLinkChanges) {
        FRunStepsBuilt = false;
        for (std::size_t i = list[k] + std::size_t{1}; i < FRunCalc.size(); ++i) FRunCalc[i]->Calculate();
        return;
      }
    }
    // A group whose steps were all idle or called at its clock level, and
    // left that level in their Last, is settled there.
    if (!idle)
      for (std::uint32_t g = stretch.TestsBegin; g < stretch.TestsEnd; ++g) {
        const std::uint8_t byte = groups[g - stretch.TestsBegin + 1];
        settled[g] = unsettled[g - stretch.TestsBegin + 1] || byte > 1 ? kRunGroupUnsettled : byte;
      }
  }
}

void TPlatine::SimulationStep() {
  if (!IsTop()) {
    // Its components' last levels change outside the top sheet's table.
    Top()->FRunStepsBuilt = false;
    StepSheet();
    return;
  }
  // What a waiting driver queued runs once the outermost step has returned.
  const services::TCycleStepScope step;
  ++CycleCount;
  Clock().AdvanceCycle();
  if (FStepDepth == 0) {
    if (!FRunStepsBuilt || FRunStepsLinks != TBauteilPin::FCellLinkChanges) BuildRunSteps();
    ++FStepDepth;
    RunSteps();
    --FStepDepth;
  } else {
    // A driver waiting inside Calculate steps the circuit again: every
    // component is called, and the outer cycle goes on without its table,
    // whose last levels this changes (see RunSteps). Index loop: the inner
    // step may step again.
    FRunStepsBuilt = false;
    for (std::size_t i = 0; i < FRunCalc.size(); ++i) FRunCalc[i]->Calculate();
  }
  RefreshAfterStep();
}

void TPlatine::StepSheet() {
  for (std::size_t i = 0; i < CalcList.size(); ++i) CalcList[i]->Calculate();
  for (std::size_t i = 0; i < MacroList.size(); ++i) MacroList[i]->Sheet->StepSheet();
  const TPlatine* top = Top();
  const int cps = globals::CyclesPerSecond;
  if (cps > 60 && Visible() && top->CycleCount % (cps / 57) == 0) {
    if (top->LineStatesOn) RefreshLineStates();
    if (top->ComponentStatesOn) RefreshComponentStates();
  }
}

namespace {

// While the program paces its windows, the state displays of the running sheets
// refresh no more often than a window paints, after a step and on the timer alike.
paintpacing::TFrameGate gStateDisplays;
// Whether the timer round that the top sheet began refreshes the state displays,
// and what their refreshes in it cost so far (microseconds).
bool gStatesInTimerRound = true;
std::int64_t gStatesCostInTimerRound = 0;

}  // namespace

void TPlatine::RefreshAfterStep() {
  const int cps = globals::CyclesPerSecond;
  if (cps <= 60 || !(LineStatesOn || ComponentStatesOn)) return;
  // Macro sheets follow the top sheet's count: their own stays 0.
  if (CycleCount % (cps / 57) != 0) return;
  gStateDisplays.RunIfOpen([this] {
    for (TPlatine* s : FRunSheets) {
      if (!s->Visible()) continue;
      if (LineStatesOn) s->RefreshLineStates();
      if (ComponentStatesOn) s->RefreshComponentStates();
    }
  });
}

void TPlatine::TimerService() {
  const bool round = IsTop();
  if (round) {
    gStatesInTimerRound = gStateDisplays.Open(paintpacing::Microseconds());
    gStatesCostInTimerRound = 0;
  }
  for (std::size_t i = 0; i < TimerList.size(); ++i) TimerList[i]->TimerTick();
  for (std::size_t i = 0; i < MacroList.size(); ++i) MacroList[i]->Sheet->TimerService();
  const TPlatine* top = Top();
  if (Visible() && gStatesInTimerRound && (top->LineStatesOn || top->ComponentStatesOn)) {
    const std::int64_t began = paintpacing::Microseconds();
    if (top->LineStatesOn) RefreshLineStates();
    if (top->ComponentStatesOn) RefreshComponentStates();
    gStatesCostInTimerRound += paintpacing::Microseconds() - began;
  }
  if (!round) return;
  if (gStatesInTimerRound && gStatesCostInTimerRound > 0) {
    const std::int64_t ended = paintpacing::Microseconds();
    gStateDisplays.Ran(ended - gStatesCostInTimerRound, ended);
  }
  gStatesInTimerRound = true;
}

void TPlatine::RefreshLineStates() {
  for (TSegment* s : RunWires) {
    const bool high = !s->Signal || level::High(s->Signal->Value.Address());
    if (high == s->High) continue;
    s->High = high;
    if (View) View->RepaintObject(s);
    if (s->Owner) s->Owner->LineStatesDirty = true;
  }
  if (View) View->Update();
  for (TIOBauteil* c : CalcList) {
    if (!c->LineStatesDirty) continue;
    if (View) View->PaintLineStates(c);
    c->LineStatesDirty = false;
  }
}

void TPlatine::RefreshComponentStates() {
  if (!View) return;
  for (TIOBauteil* c : CalcList) View->PaintComponentStates(c);
}

void TPlatine::ShowLineStates(bool on) {
  const bool visible = Visible();
  for (TBauteil* o : Objects) {
    o->ShowLineStates = on;
    o->LineStatesDirty = false;
    if (visible) View->RepaintObject(o);
  }
  for (TIOBauteil* m : MacroList) m->Sheet->ShowLineStates(on);
}

void TPlatine::ShowComponentStates(bool on) {
  const bool visible = Visible();
  for (TBauteil* o : Objects) {
    o->ShowComponentStates = on;
    if (visible) View->InvalidateObject(o);
  }
  for (TIOBauteil* m : MacroList) m->Sheet->ShowComponentStates(on);
}

void TPlatine::StopSimulation(bool keepRunLinks) {
  // The displays show where the circuit stopped before they stop themselves.
  if (FShowAtFrames) ShowValues();
  for (std::size_t i = 0; i < Objects.size(); ++i) {
    TBauteil* o = Objects[i];
    if (auto* c = dynamic_cast<TIOBauteil*>(o)) c->SimStop();
    if (auto* hw = dynamic_cast<IHardwareComponent*>(o)) hw->SetDriverWait({});
  }
  for (std::size_t i = 0; i < MacroList.size(); ++i) MacroList[i]->Sheet->StopSimulation(true);
  FreeDdeConversations();
  if (IsTop() && !keepRunLinks) ReleaseRunLinks();
}

// ---- DDE ----

void TPlatine::ConnectDdeClients() {
  TPlatine* top = Top();
  const bool outer = !top->FConnectingDde;
  top->FConnectingDde = true;
  for (TBauteil* o : Objects) {
    auto* client = o->IsSegment() ? nullptr : dynamic_cast<IDdeClientComponent*>(o);
    if (!client) continue;
    client->Conversation = nullptr;
    TDdeClientConversation* conv = nullptr;
    for (TDdeClientConversation* c : globals::DdeConversations) {
      if (c->Service == client->ServiceName && c->Topic == client->TopicName) {
        conv = c;
        break;
      }
    }
    if (!conv) {
      conv = new TDdeClientConversation();
      conv->Service = client->ServiceName;
      conv->Topic = client->TopicName;
      globals::DdeConversations.push_back(conv);
      conv->OnClose = [top](TDdeClientConversation* c) { top->DdeConversationClosed(c); };
    }
    client->Connected = conv->SetLink(client->ServiceName, client->TopicName);
    client->Conversation = conv;
    client->SetItemConversation(conv);
  }
  for (TIOBauteil* m : MacroList) m->Sheet->ConnectDdeClients();
  if (outer) top->FConnectingDde = false;
}

void TPlatine::DdeConversationClosed(TDdeClientConversation* conv) {
  TPlatine* top = Top();
  if (top->FConnectingDde) return;
  ForEachSheet(top, [conv](TPlatine* s) {
    for (TBauteil* o : s->Objects) {
      auto* client = dynamic_cast<IDdeClientComponent*>(o);
      if (client && client->Conversation == conv) client->Connected = false;
    }
  });
}

void TPlatine::FreeDdeConversations() {
  if (globals::DdeConversations.empty()) return;
  std::unordered_set<TDdeClientConversation*> freed(globals::DdeConversations.begin(),
                                                     globals::DdeConversations.end());
  // Clients keep no pointer to a freed conversation.
  ForEachSheet(Top(), [&freed](TPlatine* s) {
    for (TBauteil* o : s->Objects) {
      auto* client = dynamic_cast<IDdeClientComponent*>(o);
      if (!client || !freed.count(client->Conversation)) continue;
      client->Conversation = nullptr;
      client->Connected = false;
      client->SetItemConversation(nullptr);
    }
  });
  std::vector<TDdeClientConversation*> list;
  list.swap(globals::DdeConversations);
  for (TDdeClientConversation* c : list) delete c;
}

// ---- run links ----

void TPlatine::ReleaseRunLinks() {
  ReleasePinCells();
  ForEachSheet(this, [](TPlatine* s) {
    s->TimerList.clear();
    s->CalcList.clear();
    s->MacroList.clear();
    s->RunWires.clear();
    for (TBauteil* o : s->Objects) {
      if (auto* seg = AsSegment(o)) {
        seg->Signal = nullptr;
        continue;
      }
      auto* c = dynamic_cast<TIOBauteil*>(o);
      if (!c) continue;
      for (auto& in : c->Inputs) in->LinkSource(nullptr);
      for (auto& out : c->Outputs) out->Drivers.clear();
      c->OuterSignal = nullptr;
      if (auto* m = dynamic_cast<IMacroInstance*>(c)) {
        m->InputSignals.clear();
        m->OutputSignals.clear();
      }
    }
  });
  FRunCalc.clear();
  FRunSheets.clear();
  FRunStepsBuilt = false;
  FRunLinked = false;
}

namespace {

struct TForgetSet {
  std::unordered_set<const TBauteilPin*> pins;
  std::unordered_set<const TBauteil*> objects;
  std::unordered_set<const TPlatine*> sheets;

  void Gather(TBauteil* o, const TPlatine* on) {
    objects.insert(o);
    if (auto* c = dynamic_cast<TIOBauteil*>(o)) {
      for (auto& p : c->Inputs) pins.insert(p.get());
      for (auto& p : c->Outputs) pins.insert(p.get());
      if (IsMacroInstance(c) && c->Sheet && c->Sheet != on) {
        sheets.insert(c->Sheet);
        for (TBauteil* inner : c->Sheet->Objects) Gather(inner, c->Sheet);
      }
    }
  }

  void Apply(TPlatine* top, std::vector<TIOBauteil*>& runCalc, std::vector<TPlatine*>& runSheets) const {
    auto gone = [this](const TBauteil* o) { return objects.count(o) != 0; };
    auto pinGone = [this](const TBauteilPin* p) { return p && pins.count(p) != 0; };
    ForEachSheet(top, [&](TPlatine* s) {
      if (sheets.count(s)) return;
      std::erase_if(s->TimerList, gone);
      std::erase_if(s->CalcList, gone);
      std::erase_if(s->MacroList, gone);
      std::erase_if(s->RunWires, gone);
      for (TBauteil* o : s->Objects) {
        if (auto* seg = AsSegment(o)) {
          if (pinGone(seg->Signal)) seg->Signal = nullptr;
          continue;
        }
        auto* c = dynamic_cast<TIOBauteil*>(o);
        if (!c) continue;
        for (auto& in : c->Inputs)
          if (pinGone(in->Source)) in->LinkSource(nullptr);
        for (auto& out : c->Outputs) out->Drivers.EraseIf(pinGone);
        if (pinGone(c->OuterSignal)) c->OuterSignal = nullptr;
        if (auto* m = dynamic_cast<IMacroInstance*>(c)) {
          for (auto* list : {&m->InputSignals, &m->OutputSignals})
            for (auto& p : *list)
              if (pinGone(p)) p = nullptr;
        }
      }
    });
    std::erase_if(runCalc, gone);
    std::erase_if(runSheets, [this](const TPlatine* s) { return sheets.count(s) != 0; });
  }
};

}  // namespace

void TPlatine::ForgetRunLinks(TBauteil* removed, const TPlatine* from) {
  TForgetSet set;
  set.Gather(removed, from);
  set.Apply(this, FRunCalc, FRunSheets);
  FRunStepsBuilt = false;
}

void TPlatine::ForgetPins(TIOBauteil* c, bool inputs, bool outputs) {
  TForgetSet set;
  if (inputs)
    for (auto& p : c->Inputs) set.pins.insert(p.get());
  if (outputs)
    for (auto& p : c->Outputs) set.pins.insert(p.get());
  set.Apply(this, FRunCalc, FRunSheets);
  FRunStepsBuilt = false;
}
