// Keeps the sheet's wires in their normal form: pin segments at every pin,
// collinear pieces merged, T-junctions split into shared ends, junction dots
// where more than two ends meet, and each pin's Wired mark.
#include <algorithm>
#include <unordered_map>

#include "core/Platine.h"

namespace {

TSegment* AsSegment(TBauteil* o) { return dynamic_cast<TSegment*>(o); }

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

bool HasEndAt(const TSegment* s, TPoint p) { return s->Start() == p || s->End() == p; }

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
  if (View) View->RepaintObject(s);
  return s;
}

void TPlatine::AddToWorkList(TSegment* s) {
  if (FWorkSet.insert(s).second) WorkList.push_back(s);
}

void TPlatine::AddTouchingToWorkList(TSegment* s) {
  for (TBauteil* o : Objects) {
    TSegment* t = AsSegment(o);
    if (t && t != s && !t->Selected && Touch(t, s)) AddToWorkList(t);
  }
}

int TPlatine::CountEndsAt(TPoint p) const {
  int n = 0;
  for (const TSegment* s : WorkList)
    if (HasEndAt(s, p)) ++n;
  return n;
}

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
  if (a->IsVertical()) {
    const int lo = std::min(a->Y1, b->Y1), hi = std::max(a->Y2, b->Y2);
    a->Y1 = lo;
    a->Y2 = hi;
  } else {
    const int lo = std::min(a->X1, b->X1), hi = std::max(a->X2, b->X2);
    a->X1 = lo;
    a->X2 = hi;
  }
  // Removing b also takes it off the work list, before the dots are counted.
  RemoveObject(b);
}

void TPlatine::SplitSegmentAt(TSegment* s, TPoint p) {
  const TPoint oldEnd = s->End();
  if (s->IsVertical())
    s->Y2 = p.Y;
  else
    s->X2 = p.X;
  AddToWorkList(AddSegment(p, oldEnd));
}

void TPlatine::MergeWires() {
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < WorkList.size() && !again; ++i) {
      for (std::size_t j = i + 1; j < WorkList.size(); ++j) {
        if (!CanMerge(WorkList[i], WorkList[j])) continue;
        // The absorbed piece's ends still count in this dot pass: the longer
        // segment's end now lies where the piece ended, but still carries the
        // dot flag of the junction it left; the piece's end beside it makes
        // two ends there, which clears that flag.
        const TSegment* gone = WorkList[j];
        const TPoint goneStart = gone->Start(), goneEnd = gone->End();
        MergeSegments(WorkList[i], WorkList[j]);
        UpdateJunctionDots(goneStart, goneEnd);
        again = true;
        break;
      }
    }
  }
}

void TPlatine::SplitWires() {
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < WorkList.size() && !again; ++i) {
      for (std::size_t j = i + 1; j < WorkList.size(); ++j) {
        TSegment* r = WorkList[i];
        TSegment* s = WorkList[j];
        // Two selected pieces are checked too: a rubber band that absorbed a
        // staying wire is selected, and a moved wire or pin may end inside it.
        bool split = false;
        if (r->ContainsInnerPoint(s->Start())) { SplitSegmentAt(r, s->Start()); split = true; }
        if (r->ContainsInnerPoint(s->End())) { SplitSegmentAt(r, s->End()); split = true; }
        if (s->ContainsInnerPoint(r->Start())) { SplitSegmentAt(s, r->Start()); split = true; }
        if (s->ContainsInnerPoint(r->End())) { SplitSegmentAt(s, r->End()); split = true; }
        if (split) {
          again = true;
          break;
        }
      }
    }
  }
}

void TPlatine::UpdateJunctionDots(std::optional<TPoint> goneStart, std::optional<TPoint> goneEnd) {
  auto rule = [](int count, bool& dot) {
    if (count > 2) dot = true;
    else if (count == 2) dot = false;
  };
  // A removed segment's ends, counted like those of a segment still listed.
  auto count = [&](TPoint p) {
    const bool gone = (goneStart && *goneStart == p) || (goneEnd && *goneEnd == p);
    return CountEndsAt(p) + (gone ? 1 : 0);
  };
  for (TSegment* s : WorkList) {
    const bool startBefore = s->DotAtStart, endBefore = s->DotAtEnd;
    rule(count(s->Start()), s->DotAtStart);
    rule(count(s->End()), s->DotAtEnd);
    if (View && (startBefore != s->DotAtStart || endBefore != s->DotAtEnd)) View->InvalidateObject(s);
  }
}

void TPlatine::MarkPinsWired() {
  for (TSegment* s : WorkList) {
    TBauteilPin* pin = s->Pin();
    if (!pin || CountEndsAt(s->Start()) <= 1) continue;
    pin->Wired = true;
    if (View) View->InvalidateObject(s->Owner);
  }
}

void TPlatine::UnmarkPinsWired() {
  for (TSegment* s : WorkList) {
    TBauteilPin* pin = s->Pin();
    if (!pin || CountEndsAt(s->Start()) >= 2) continue;
    pin->Wired = false;
    if (View) View->InvalidateObject(s->Owner);
  }
}

void TPlatine::AddWire(TPoint a, TPoint b) {
  TSegment* s = AddSegment(a, b);
  AddToWorkList(s);
  AddTouchingToWorkList(s);
  MergeWires();
  SplitWires();
  UpdateJunctionDots();
  MarkPinsWired();
  FinishWorkList();
}

void TPlatine::JoinSelectedWires() {
  std::vector<TSegment*> selected;
  for (TBauteil* o : Objects) {
    TSegment* s = AsSegment(o);
    if (s && s->Selected) selected.push_back(s);
  }
  for (TSegment* s : selected) AddToWorkList(s);
  for (TSegment* s : selected) AddTouchingToWorkList(s);
  MergeWires();
  SplitWires();
  UpdateJunctionDots();
  MarkPinsWired();
  FinishWorkList();
}

void TPlatine::DetachSelectedWires() {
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
  for (TSegment* s : selected) AddTouchingToWorkList(s);
  MergeWires();
  SplitWires();
  UpdateJunctionDots();
  UnmarkPinsWired();
  FinishWorkList();
}

void TPlatine::NormalizeWires() {
  for (TBauteil* o : Objects)
    if (TSegment* s = AsSegment(o)) AddToWorkList(s);
  MergeWires();
  UpdateJunctionDots();
  SplitWires();
  MarkPinsWired();
  FinishWorkList();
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
  std::vector<TSegment*> selected, unselected;
  for (TBauteil* o : Objects) {
    if (TSegment* s = AsSegment(o)) (s->Selected ? selected : unselected).push_back(s);
  }
  for (TSegment* s : selected) {
    for (TSegment* u : unselected) {
      for (TPoint p : {s->Start(), s->End()}) {
        if (!HasEndAt(u, p)) continue;
        bool known = std::any_of(RubberBands.begin(), RubberBands.end(),
                                 [p](const auto& b) { return b->Anchor == p; });
        if (!known) RubberBands.push_back(std::make_unique<TGummibandPoint>(p));
      }
    }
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
