// Keeps the sheet's wires in their normal form: pin segments at every pin,
// collinear pieces merged, T-junctions split into shared ends, junction dots
// where more than two ends meet, and each pin's Wired mark.
#include <algorithm>
#include <cassert>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "core/FlatTable.h"
#include "core/Platine.h"
#include "core/WireIndex.h"

namespace {

bool Touch(const TSegment* a, const TSegment* b) {
  const TPoint ae[2] = {a->Start(), a->End()};
  const TPoint be[2] = {b->Start(), b->End()};
  for (TPoint p : ae)
    for (TPoint q : be)
      if (p == q) return true;
  for (TPoint q : be)
    if (a->ContainsInnerPoint(q)) return true;
  for (TPoint p : ae)
    if (b->ContainsInnerPoint(p)) return true;
  return false;
}

std::uint64_t Key(TPoint p) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.X)) << 32) |
         static_cast<std::uint32_t>(p.Y);
}

}  // namespace

void TPlatine::AddPinSegments(TIOBauteil* c) {
  if (!IsMacroInstance(c) && !dynamic_cast<TGrundBT*>(c)) return;
  for (int side = 1; side >= 0; --side) {
    auto& pins = side ? c->Inputs : c->Outputs;
    for (std::size_t i = 0; i < pins.size(); ++i) {
      TBauteilPin& pin = *pins[i];
      TSegment* s = AddSegment({pin.X, pin.Y}, {pin.X, pin.Y});
      s->Owner = c;
      s->Side = static_cast<std::uint8_t>(side);
      s->PinIndex = static_cast<int>(i);
      s->Selected = true;
      pin.Segment = s;
    }
  }
}

void TPlatine::RemovePinSegments(TIOBauteil* c, bool inputs, bool outputs) {
  // Through the pins: scanning the whole sheet per component would make
  // clearing a large sheet quadratic. Pins about to be freed give up their
  // segments first (OnPinsFreeing), so every pin segment has its pin.
  for (auto* list : {&c->Inputs, &c->Outputs}) {
    if (list == &c->Inputs ? !inputs : !outputs) continue;
    for (auto& pin : *list) {
      TSegment* s = pin->Segment;
      if (!s || s->Owner != c) continue;
      const std::size_t i = IndexOf(s);
      if (i != static_cast<std::size_t>(-1)) RemoveObjectAt(i, true);
      pin->Segment = nullptr;
    }
  }
}

bool TPlatine::PinEndAt(TPoint p) const {
  for (TBauteil* o : Objects) {
    TSegment* s = AsSegment(o);
    if (s && s->IsPinSegment() && s->HitPinEnd(p)) return true;
  }
  return false;
}

TSegment* TPlatine::PinStubAt(TPoint p) const {
  for (TBauteil* o : Objects) {
    TSegment* s = AsSegment(o);
    if (s && s->IsPinSegment() && s->HitPinStub(p)) return s;
  }
  return nullptr;
}

TSegment* TPlatine::AddSegment(TPoint a, TPoint b) {
  auto* s = MakeObject<TSegment>().release();
  s->SetEnds(a, b);
  s->OrderEnds();
  s->Sheet = this;
  Objects.push_back(s);
  NoteAppended(s);
  if (View) View->RepaintObject(s);
  return s;
}

// ---- the work list ----
//
// Every pass below gives what the plain rule gives: take the first pair of the
// work list, in list order, that can be merged (or split), treat it, and
// start again from the front. The index finds a segment's partners without a
// look at every other segment, and a queue of the segments that may have a
// partner stands for the restart: a segment that had none gets one only when
// a segment near it changes, and is then queued again.

namespace {

// Ranks of work-list segments, the lowest first; each rank waits at most once.
// A pass sweeps the whole list forward once: a rank ahead of the sweep only
// waits for it, and only a rank behind it (smaller than any ahead) takes the heap.
class TRankQueue {
 public:
  explicit TRankQueue(std::size_t n) : FWaiting(n, 0) {}
  void Push(std::uint32_t r) {
    if (r >= FWaiting.size()) FWaiting.resize(r + 1, 0);
    if (FWaiting[r]) return;
    FWaiting[r] = 1;
    if (r < FSweep) {
      FHeap.push_back(r);
      std::push_heap(FHeap.begin(), FHeap.end(), std::greater<>());
    }
  }
  bool Pop(std::uint32_t& r) {
    if (!FHeap.empty()) {
      std::pop_heap(FHeap.begin(), FHeap.end(), std::greater<>());
      r = FHeap.back();
      FHeap.pop_back();
    } else {
      while (FSweep < FWaiting.size() && !FWaiting[FSweep]) ++FSweep;
      if (FSweep == FWaiting.size()) return false;
      r = static_cast<std::uint32_t>(FSweep++);
    }
    FWaiting[r] = 0;
    return true;
  }

 private:
  std::vector<char> FWaiting;
  std::vector<std::uint32_t> FHeap;
  std::size_t FSweep = 0;
};

bool Splits(const TSegment* r, const TSegment* s) {
  return r->ContainsInnerPoint(s->Start()) || r->ContainsInnerPoint(s->End()) || s->ContainsInnerPoint(r->Start()) ||
         s->ContainsInnerPoint(r->End());
}

}  // namespace

struct TPlatine::TWorkState {
  std::vector<char> Live;
  // Numbered by their ranks.
  TWireIndex Index;
  // The rank of each live segment by its address, made at the first question
  // (a pass over a sheet that needs no change asks none) and kept from then on.
  flat::TAddressMap<TSegment, std::uint32_t> Rank;
  bool Ranked = false;

  std::uint32_t* FindRank(const std::vector<TSegment*>& list, const TSegment* s) {
    if (!Ranked) {
      Rank.Reserve(list.size());
      for (std::uint32_t r = 0; r < list.size(); ++r)
        if (Live[r]) Rank.Add(list[r], r);
      Ranked = true;
    }
    return Rank.Find(s);
  }
};

void TPlatine::TWorkStateFree::operator()(TWorkState* w) const { delete w; }

void TPlatine::BeginWorkList() {
  if (!FWork) FWork.reset(new TWorkState);
  // Segments merged away leave Objects at the end, in one pass.
  BeginRemovalBatch();
}

void TPlatine::AddToWorkList(TSegment* s) {
  TWorkState& work = *FWork;
  if (work.FindRank(WorkList, s)) return;
  const auto r = static_cast<std::uint32_t>(WorkList.size());
  work.Rank.Add(s, r);
  WorkList.push_back(s);
  work.Live.push_back(1);
  work.Index.Insert(*s, r);
}

void TPlatine::ForgetWorkSegment(TSegment* s) {
  if (!FWork || WorkList.empty()) return;
  TWorkState& work = *FWork;
  std::uint32_t* found = work.FindRank(WorkList, s);
  if (!found) return;
  const std::uint32_t r = *found;
  work.Live[r] = 0;
  work.Rank.Erase(s);
  work.Index.Remove(r);
}

void TPlatine::FinishWorkList() {
  WorkList.clear();
  FWork->Live.clear();
  FWork->Index.Clear();
  FWork->Rank.Clear();
  FWork->Ranked = false;
  EndRemovalBatch();
}

void TPlatine::AddTouchingToWorkList(TSegment* s) {
  for (TBauteil* o : Objects) {
    TSegment* t = AsSegment(o);
    if (t && t != s && !t->Selected && Touch(t, s)) AddToWorkList(t);
  }
}

void TPlatine::AddTouchingToWorkList(const std::vector<TSegment*>& selected) {
  // A few segments look at the sheet each; many ask an index of the unselected ones.
  if (selected.size() <= 8) {
    for (TSegment* s : selected) AddTouchingToWorkList(s);
    return;
  }
  // Numbered in sheet order.
  std::vector<TSegment*> unselected;
  for (TBauteil* o : Objects) {
    TSegment* t = AsSegment(o);
    if (t && !t->Selected) unselected.push_back(t);
  }
  TWireIndex index;
  index.Build(unselected);
  std::vector<TWireIndex::TId> near;
  for (TSegment* s : selected) {
    near.clear();
    index.AppendNear(*s, near);
    // In sheet order, as a walk over the sheet finds them.
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    for (TWireIndex::TId i : near) {
      TSegment* t = unselected[i];
      if (t != s && Touch(t, s)) AddToWorkList(t);
    }
  }
}

int TPlatine::CountEndsAt(TPoint p) const { return FWork->Index.CountEndsAt(p); }

bool TPlatine::CanMerge(const TSegment* a, const TSegment* b) const {
  if (a->IsVertical() != b->IsVertical()) return false;
  if (a->IsPinSegment() || b->IsPinSegment()) return false;
  const TPoint ae[2] = {a->Start(), a->End()};
  const TPoint be[2] = {b->Start(), b->End()};
  auto freeAt = [this](TPoint p) { return CountEndsAt(p) < 3; };
  for (TPoint p : ae)
    for (TPoint q : be)
      if (p == q && freeAt(p)) return true;
  for (TPoint q : be)
    if (a->ContainsInnerPoint(q) && freeAt(q)) return true;
  for (TPoint p : ae)
    if (b->ContainsInnerPoint(p) && freeAt(p)) return true;
  return false;
}

void TPlatine::MergeSegments(TSegment* a, TSegment* b) {
  const std::uint32_t* rank = FWork && !WorkList.empty() ? FWork->FindRank(WorkList, a) : nullptr;
  const std::uint32_t r = rank ? *rank : 0;
  if (rank) FWork->Index.Remove(r);
  if (a->IsVertical()) {
    const int lo = std::min(a->Y1, b->Y1), hi = std::max(a->Y2, b->Y2);
    a->Y1 = lo;
    a->Y2 = hi;
  } else {
    const int lo = std::min(a->X1, b->X1), hi = std::max(a->X2, b->X2);
    a->X1 = lo;
    a->X2 = hi;
  }
  if (rank) FWork->Index.Insert(*a, r);
  // Removing b also takes it off the work list, before the dots are counted.
  RemoveObject(b);
}

void TPlatine::SplitSegmentAt(TSegment* s, TPoint p) {
  const TPoint oldEnd = s->End();
  const std::uint32_t* rank = FWork && !WorkList.empty() ? FWork->FindRank(WorkList, s) : nullptr;
  const std::uint32_t r = rank ? *rank : 0;
  if (rank) FWork->Index.Remove(r);
  if (s->IsVertical())
    s->Y2 = p.Y;
  else
    s->X2 = p.X;
  if (rank) FWork->Index.Insert(*s, r);
  AddToWorkList(AddSegment(p, oldEnd));
}

void TPlatine::TreatFirstPairs(
    bool merging, const std::function<void(std::uint32_t, std::uint32_t, std::vector<std::uint32_t>&)>& treat) {
  auto partners = [this, merging](const TSegment* a, const TSegment* b) {
    return merging ? CanMerge(a, b) : Splits(a, b);
  };
  TWorkState& work = *FWork;
  TRankQueue queue(WorkList.size());
  for (std::uint32_t r = 0; r < WorkList.size(); ++r)
    if (work.Live[r]) queue.Push(r);
  std::vector<std::uint32_t> near, again;
  constexpr std::uint32_t kNone = UINT32_MAX;
  for (std::uint32_t r; queue.Pop(r);) {
    if (!work.Live[r]) continue;
    TSegment* a = WorkList[r];
    // A pin segment merges with nothing.
    if (merging && a->IsPinSegment()) continue;
    near.clear();
    // Ends meeting ends matter only to a merge.
    std::invoke(merging ? &TWireIndex::AppendNear : &TWireIndex::AppendCrossing, work.Index, *a, near);
    // The index numbers segments by rank: the lowest partner is the first.
    std::uint32_t b = kNone;
    for (std::uint32_t t : near)
      if (t != r && t < b && partners(a, WorkList[t])) b = t;
    if (b == kNone) continue;
    assert(b > r && "no segment before a has a partner");
    again.clear();
    treat(r, b, again);
    for (std::uint32_t t : again) queue.Push(t);
  }
}

void TPlatine::MergeWires() {
  std::optional<TPoint> lastGoneStart, lastGoneEnd;
  TreatFirstPairs(true, [&](std::uint32_t ra, std::uint32_t rb, std::vector<std::uint32_t>& again) {
    TSegment* a = WorkList[ra];
    TSegment* b = WorkList[rb];
    // The absorbed piece's ends still count in this dot pass: the longer
    // segment's end now lies where the piece ended, but still carries the
    // dot flag of the junction it left; the piece's end beside it makes
    // two ends there, which clears that flag.
    const TPoint aStart = a->Start(), aEnd = a->End();
    const TPoint goneStart = b->Start(), goneEnd = b->End();
    MergeSegments(a, b);
    // Counts changed only at these points (and the last merge's gone ends
    // count no more), so only the segments ending there can change their dots.
    std::vector<TPoint> changed = {aStart, aEnd, a->Start(), a->End(), goneStart, goneEnd};
    if (!lastGoneStart) {
      UpdateJunctionDots(goneStart, goneEnd);
    } else {
      changed.push_back(*lastGoneStart);
      changed.push_back(*lastGoneEnd);
      UpdateJunctionDotsAt(changed, goneStart, goneEnd);
    }
    lastGoneStart = goneStart;
    lastGoneEnd = goneEnd;
    // Who may have a partner now: a and its neighbours, and every segment
    // meeting a point whose count changed.
    again.push_back(ra);
    FWork->Index.AppendNear(*a, again);
    for (TPoint p : changed) {
      FWork->Index.AppendEndsAt(p, again);
      FWork->Index.AppendContaining(p, again);
    }
  });
}

void TPlatine::SplitWires() {
  TreatFirstPairs(false, [this](std::uint32_t rr, std::uint32_t rs, std::vector<std::uint32_t>& again) {
    TSegment* r = WorkList[rr];
    TSegment* s = WorkList[rs];
    const auto before = static_cast<std::uint32_t>(WorkList.size());
    // Two selected pieces are checked too: a rubber band that absorbed a
    // staying wire is selected, and a moved wire or pin may end inside it.
    if (r->ContainsInnerPoint(s->Start())) SplitSegmentAt(r, s->Start());
    if (r->ContainsInnerPoint(s->End())) SplitSegmentAt(r, s->End());
    if (s->ContainsInnerPoint(r->Start())) SplitSegmentAt(s, r->Start());
    if (s->ContainsInnerPoint(r->End())) SplitSegmentAt(s, r->End());
    // Whatever changed, and whatever lies near it, may have a partner now.
    std::vector<std::uint32_t> changed = {rr, rs};
    for (std::uint32_t added = before; added < WorkList.size(); ++added) changed.push_back(added);
    for (std::uint32_t c : changed) {
      again.push_back(c);
      FWork->Index.AppendNear(*WorkList[c], again);
    }
  });
}

void TPlatine::ApplyDotRule(TSegment* s, std::optional<TPoint> goneStart, std::optional<TPoint> goneEnd) {
  auto rule = [](int count, bool& dot) {
    if (count > 2) dot = true;
    else if (count == 2) dot = false;
  };
  // A removed segment's ends, counted like those of a segment still listed.
  auto count = [&](TPoint p) {
    const bool gone = (goneStart && *goneStart == p) || (goneEnd && *goneEnd == p);
    return CountEndsAt(p) + (gone ? 1 : 0);
  };
  const bool startBefore = s->DotAtStart, endBefore = s->DotAtEnd;
  const int atStart = count(s->Start());
  rule(atStart, s->DotAtStart);
  // A pin segment's ends are one point.
  rule(s->End() == s->Start() ? atStart : count(s->End()), s->DotAtEnd);
  if (View && (startBefore != s->DotAtStart || endBefore != s->DotAtEnd)) View->InvalidateObject(s);
}

void TPlatine::UpdateJunctionDots(std::optional<TPoint> goneStart, std::optional<TPoint> goneEnd) {
  for (std::size_t r = 0; r < WorkList.size(); ++r)
    if (FWork->Live[r]) ApplyDotRule(WorkList[r], goneStart, goneEnd);
}

// The rule gives what it gave in the last pass wherever the counts are the
// same, so a pass after one merge needs only the segments ending at the
// points where counts changed.
void TPlatine::UpdateJunctionDotsAt(const std::vector<TPoint>& changed, TPoint goneStart, TPoint goneEnd) {
  std::vector<std::uint32_t> ranks;
  for (TPoint p : changed) FWork->Index.AppendEndsAt(p, ranks);
  std::sort(ranks.begin(), ranks.end());
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
  for (std::uint32_t r : ranks) ApplyDotRule(WorkList[r], goneStart, goneEnd);
}

void TPlatine::MarkPinsWired() {
  for (std::size_t r = 0; r < WorkList.size(); ++r) {
    TSegment* s = WorkList[r];
    if (!FWork->Live[r]) continue;
    TBauteilPin* pin = s->Pin();
    if (!pin || CountEndsAt(s->Start()) <= 1) continue;
    pin->Wired = true;
    if (View) View->InvalidateObject(s->Owner);
  }
}

void TPlatine::UnmarkPinsWired() {
  for (std::size_t r = 0; r < WorkList.size(); ++r) {
    TSegment* s = WorkList[r];
    if (!FWork->Live[r]) continue;
    TBauteilPin* pin = s->Pin();
    if (!pin || CountEndsAt(s->Start()) >= 2) continue;
    pin->Wired = false;
    if (View) View->InvalidateObject(s->Owner);
  }
}

void TPlatine::RunUpkeep(TUpkeepOrder order) {
  MergeWires();
  // Drawn and moved wires are split before the dots are counted, so a junction the
  // split makes has its dot at once. A sheet being read counts them first, on the
  // pieces as they were saved: pieces that only the split joins (from a file written
  // without the split) get their dot at the next reading.
  if (order == TUpkeepOrder::Reading) {
    UpdateJunctionDots();
    SplitWires();
  } else {
    SplitWires();
    UpdateJunctionDots();
  }
  // Pieces moved away leave pins their wires no longer reach; elsewhere wires only arrive.
  if (order == TUpkeepOrder::Detaching) UnmarkPinsWired();
  else MarkPinsWired();
  FinishWorkList();
}

void TPlatine::AddWire(TPoint a, TPoint b) {
  BeginWorkList();
  TSegment* s = AddSegment(a, b);
  AddToWorkList(s);
  AddTouchingToWorkList(s);
  RunUpkeep(TUpkeepOrder::Editing);
}

void TPlatine::JoinSelectedWires() {
  BeginWorkList();
  std::vector<TSegment*> selected;
  for (TBauteil* o : Objects) {
    TSegment* s = AsSegment(o);
    if (s && s->Selected) selected.push_back(s);
  }
  for (TSegment* s : selected) AddToWorkList(s);
  AddTouchingToWorkList(selected);
  RunUpkeep(TUpkeepOrder::Editing);
}

void TPlatine::DetachSelectedWires() {
  BeginWorkList();
  std::vector<TSegment*> selected;
  for (TBauteil* o : Objects) {
    TSegment* s = AsSegment(o);
    if (!s || !s->Selected) continue;
    selected.push_back(s);
    s->DotAtStart = false;
    s->DotAtEnd = false;
    if (TBauteilPin* pin = s->Pin()) {
      pin->Wired = false;
      if (View) View->InvalidateObject(s->Owner);
    }
  }
  AddTouchingToWorkList(selected);
  RunUpkeep(TUpkeepOrder::Detaching);
}

void TPlatine::NormalizeWires() {
  BeginWorkList();
  assert(WorkList.empty());
  // Every segment once: listed and indexed in one go.
  for (TBauteil* o : Objects)
    if (TSegment* s = AsSegment(o)) WorkList.push_back(s);
  FWork->Live.assign(WorkList.size(), 1);
  FWork->Index.Build(WorkList);
  RunUpkeep(TUpkeepOrder::Reading);
}

void TPlatine::RemoveZeroSegments() {
  std::vector<TBauteil*> keep;
  std::vector<TBauteil*> gone;
  keep.reserve(Objects.size());
  for (TBauteil* o : Objects) {
    TSegment* s = AsSegment(o);
    (s && !s->IsPinSegment() && s->Start() == s->End() ? gone : keep).push_back(o);
  }
  if (gone.empty()) return;
  TPlatine* top = Top();
  for (TBauteil* o : gone)
    if (top->FRunLinked) top->ForgetRunLinks(o, this);
  Objects.swap(keep);
  for (TBauteil* o : gone) delete o;
}

bool TPlatine::SelectOpenWire() {
  RemoveZeroSegments();
  std::unordered_map<std::uint64_t, int> ends;
  for (TBauteil* o : Objects) {
    TSegment* s = AsSegment(o);
    if (!s || s->Selected) continue;
    ++ends[Key(s->Start())];
    if (!(s->End() == s->Start())) ++ends[Key(s->End())];
  }
  for (std::size_t i = Objects.size(); i-- > 0;) {
    TSegment* p = AsSegment(Objects[i]);
    if (!p || p->IsPinSegment() || p->Selected) continue;
    // p's own end counts once at each of its points.
    if (ends[Key(p->Start())] < 2 || ends[Key(p->End())] < 2) {
      p->SetSelected(true);
      return true;
    }
  }
  return false;
}

void TPlatine::CollectRubberBands() {
  FreeRubberBands();
  // Where unselected segments end, with the sheet place of the first one ending there.
  std::unordered_map<std::uint64_t, std::size_t> firstEnd;
  std::vector<TSegment*> selected;
  for (std::size_t i = 0; i < Objects.size(); ++i) {
    TSegment* s = AsSegment(Objects[i]);
    if (!s) continue;
    if (s->Selected) {
      selected.push_back(s);
      continue;
    }
    firstEnd.try_emplace(Key(s->Start()), i);
    firstEnd.try_emplace(Key(s->End()), i);
  }
  std::unordered_set<std::uint64_t> anchors;
  auto add = [&](TPoint p) {
    if (anchors.insert(Key(p)).second) RubberBands.push_back(std::make_unique<TGummibandPoint>(p));
  };
  for (TSegment* s : selected) {
    // The bands of one selected segment come in the order of the unselected
    // segments that meet it, its start before its end at the same one.
    auto a = firstEnd.find(Key(s->Start())), b = firstEnd.find(Key(s->End()));
    const bool atStart = a != firstEnd.end(), atEnd = b != firstEnd.end();
    if (atStart && atEnd && b->second < a->second) {
      add(s->End());
      add(s->Start());
      continue;
    }
    if (atStart) add(s->Start());
    if (atEnd) add(s->End());
  }
}

void TPlatine::BeforePinsChange(TIOBauteil*) { DetachSelectedWires(); }

void TPlatine::PinsChanged(TIOBauteil* c) {
  RemovePinSegments(c);
  AddPinSegments(c);
  JoinSelectedWires();
  if (View) {
    if (IsMacroInstance(c))
      View->InvalidateObject(c);
    else
      View->Repaint();
  }
}
