// The wire upkeep against a plain model of its rules: every pass takes the
// first pair of the work list that can be merged or split, treats it and
// starts again from the front, and every count looks at every listed segment.
// The sheet must end with the same pieces, in the same order, with the same
// dots and pin marks, on a table of small layouts and on random ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <random>
#include <string>

#include "testsupport/core/Circuit.h"
#include "testsupport/core/ServiceFakes.h"
#include "testsupport/core/TestComponents.h"

namespace {

// A horizontal or vertical wire piece. Inner, Merge and SplitAt rely on its start having the
// smaller coordinate. A zero-length piece has equal X values and so passes as vertical.
struct TRefSeg {
  int X1, Y1, X2, Y2;
  bool DotAtStart = false, DotAtEnd = false;
  // The pin this pin segment stands for (an index into TRefSheet::Wired), or -1.
  int Pin = -1;
  bool Selected = false;
  TPoint Start() const { return {X1, Y1}; }
  TPoint End() const { return {X2, Y2}; }
  bool IsVertical() const { return X1 == X2; }
  // The ends are excluded: on (0,0)-(100,0) the point (50,0) is inner, (100,0) is not. A
  // zero-length piece has no inner point.
  bool Inner(TPoint p) const {
    if (IsVertical()) return p.X == X1 && Y1 < p.Y && p.Y < Y2;
    return p.Y == Y1 && X1 < p.X && p.X < X2;
  }
  bool HasEndAt(TPoint p) const { return Start() == p || End() == p; }
};

// Pieces touch when they share an end or an end of one lies inside the other. Wires that merely
// cross, such as (0,100)-(200,100) and (100,0)-(100,200), do not.
bool Touch(const TRefSeg* a, const TRefSeg* b) {
  for (TPoint p : {a->Start(), a->End()})
    for (TPoint q : {b->Start(), b->End()})
      if (p == q) return true;
  return a->Inner(b->Start()) || a->Inner(b->End()) || b->Inner(a->Start()) || b->Inner(a->End());
}

// The model sheet. An operation fills Work, merges, splits, recounts dots, marks pins and empties
// Work again. The counts see nothing outside Work, so what gets listed, and in which order,
// decides the result.
class TRefSheet {
 public:
  // A deque, because push_back leaves earlier elements where they are and Objects and Work point
  // into it. Pieces merged away stay here unreferenced. Moving the sheet keeps the pointers good;
  // a copy's pointers would still lead into the source's Store.
  std::deque<TRefSeg> Store;
  std::vector<TRefSeg*> Objects;
  std::vector<TRefSeg*> Work;
  std::vector<bool> Wired;

  TRefSeg* Add(TRefSeg s) {
    Store.push_back(s);
    Objects.push_back(&Store.back());
    return &Store.back();
  }
  // Drawing direction is dropped: (200,0) to (100,0) is stored as (100,0)-(200,0).
  TRefSeg* AddSegment(TPoint a, TPoint b) {
    TRefSeg s{a.X, a.Y, b.X, b.Y};
    if ((s.Y1 == s.Y2 && s.X2 < s.X1) || (s.X1 == s.X2 && s.Y2 < s.Y1)) {
      std::swap(s.X1, s.X2);
      std::swap(s.Y1, s.Y2);
    }
    return Add(s);
  }
  // A duplicate would pair a segment with itself in Merge and be counted twice by Count.
  void List(TRefSeg* s) {
    if (std::find(Work.begin(), Work.end(), s) == Work.end()) Work.push_back(s);
  }
  // Selected neighbours are left out: Join has already listed them, and Detach must not count
  // them.
  void ListTouching(TRefSeg* s) {
    for (TRefSeg* t : Objects)
      if (t != s && !t->Selected && Touch(t, s)) List(t);
  }
  // Counts segments, not ends, so a zero-length piece at p adds one rather than two.
  int Count(TPoint p) const {
    return static_cast<int>(std::count_if(Work.begin(), Work.end(), [p](const TRefSeg* s) { return s->HasEndAt(p); }));
  }
  // Parallel pieces merge where they meet unless three or more listed segments end at that point.
  // (0,0)-(100,0) and (100,0)-(200,0) count 2 at (100,0) and merge; a branch ending there makes it
  // 3 and keeps them apart. For overlaps, the end lying inside the other piece is counted instead.
  // Pin segments never merge.
  bool CanMerge(const TRefSeg* a, const TRefSeg* b) const {
    if (a->IsVertical() != b->IsVertical() || a->Pin >= 0 || b->Pin >= 0) return false;
    for (TPoint p : {a->Start(), a->End()})
      for (TPoint q : {b->Start(), b->End()})
        if (p == q && Count(p) < 3) return true;
    for (TPoint q : {b->Start(), b->End()})
      if (a->Inner(q) && Count(q) < 3) return true;
    for (TPoint p : {a->Start(), a->End()})
      if (b->Inner(p) && Count(p) < 3) return true;
    return false;
  }
  // More than two ends set a dot, exactly two clear it, and a single end leaves it as it was,
  // which spares far ends whose other segments are not listed. The gone points are the ends of a
  // piece just merged away, counted as if it were still there.
  void Dots(std::optional<TPoint> goneA = {}, std::optional<TPoint> goneB = {}) {
    auto rule = [](int c, bool& dot) {
      if (c > 2) dot = true;
      else if (c == 2) dot = false;
    };
    auto count = [&](TPoint p) { return Count(p) + ((goneA && *goneA == p) || (goneB && *goneB == p) ? 1 : 0); };
    for (TRefSeg* s : Work) {
      rule(count(s->Start()), s->DotAtStart);
      rule(count(s->End()), s->DotAtEnd);
    }
  }
  // The earlier piece of the pair survives, keeping its place in Objects, and takes over the whole
  // span. Restarting after a merge is needed because the lists and the counts have changed. Each
  // merge shortens Work by one, so the loop ends.
  void Merge() {
    for (bool again = true; again;) {
      again = false;
      for (std::size_t i = 0; i < Work.size() && !again; ++i)
        for (std::size_t j = i + 1; j < Work.size() && !again; ++j) {
          TRefSeg *a = Work[i], *b = Work[j];
          if (!CanMerge(a, b)) continue;
          // When (0,0)-(100,0) absorbs (100,0)-(200,0), its end moves to (200,0), but DotAtEnd
          // still describes (100,0). Counting the gone end makes 2 there and clears the dot; a
          // bare count of 1 would carry it along.
          const TPoint goneA = b->Start(), goneB = b->End();
          if (a->IsVertical()) {
            const int lo = std::min(a->Y1, b->Y1), hi = std::max(a->Y2, b->Y2);
            a->Y1 = lo;
            a->Y2 = hi;
          } else {
            const int lo = std::min(a->X1, b->X1), hi = std::max(a->X2, b->X2);
            a->X1 = lo;
            a->X2 = hi;
          }
          std::erase(Objects, b);
          std::erase(Work, b);
          Dots(goneA, goneB);
          again = true;
        }
    }
  }
  // Shortens s to end at p and appends the remainder to Objects and Work. The old piece keeps its
  // pin, selection and DotAtEnd, now at p; the remainder starts without them. p must be an inner
  // point of s.
  void SplitAt(TRefSeg* s, TPoint p) {
    const TPoint oldEnd = s->End();
    if (s->IsVertical())
      s->Y2 = p.Y;
    else
      s->X2 = p.X;
    List(AddSegment(p, oldEnd));
  }
  // The four checks run in turn on the pieces as already shortened. A remainder cut off here is
  // listed at the back and meets the others in a later pass.
  void Split() {
    for (bool again = true; again;) {
      again = false;
      for (std::size_t i = 0; i < Work.size() && !again; ++i)
        for (std::size_t j = i + 1; j < Work.size() && !again; ++j) {
          TRefSeg *r = Work[i], *s = Work[j];
          bool split = false;
          if (r->Inner(s->Start())) { SplitAt(r, s->Start()); split = true; }
          if (r->Inner(s->End())) { SplitAt(r, s->End()); split = true; }
          if (s->Inner(r->Start())) { SplitAt(s, r->Start()); split = true; }
          if (s->Inner(r->End())) { SplitAt(s, r->End()); split = true; }
          again = split;
        }
    }
  }
  // The pin segment itself counts as one at its start, so a count of 2 means that something is
  // connected. Marking never clears and unmarking never sets; pins whose segments are not listed
  // keep their state.
  void MarkPins(bool mark) {
    for (TRefSeg* s : Work) {
      if (s->Pin < 0) continue;
      const int c = Count(s->Start());
      if (mark && c > 1) Wired[static_cast<std::size_t>(s->Pin)] = true;
      if (!mark && c < 2) Wired[static_cast<std::size_t>(s->Pin)] = false;
    }
  }
  std::vector<TRefSeg*> Selection() const {
    std::vector<TRefSeg*> out;
    for (TRefSeg* s : Objects)
      if (s->Selected) out.push_back(s);
    return out;
  }

  // The new wire is listed first, so it survives a merge with a neighbour and the older piece
  // goes. Dots are counted after the split, when a wire cut at a junction has ends there.
  void AddWire(TPoint a, TPoint b) {
    TRefSeg* s = AddSegment(a, b);
    List(s);
    ListTouching(s);
    Merge();
    Split();
    Dots();
    MarkPins(true);
    Work.clear();
  }
  // Here the final dot count comes before the split, unlike in the other operations. A branch
  // ending on the middle of a wire counts 1 at that moment, so the junction gets no dot in this
  // run.
  void Normalize() {
    for (TRefSeg* s : Objects) List(s);
    Merge();
    Dots();
    Split();
    MarkPins(true);
    Work.clear();
  }
  // The whole selection is listed ahead of its neighbours, so selected pieces come first in the
  // pairing.
  void Join() {
    const auto selected = Selection();
    for (TRefSeg* s : selected) List(s);
    for (TRefSeg* s : selected) ListTouching(s);
    Merge();
    Split();
    Dots();
    MarkPins(true);
    Work.clear();
  }
  // The selected pieces lose their dots and wired marks but are not listed. The neighbours are
  // then counted as if the selection were gone: a point with three ends, one of them selected,
  // drops to 2 and loses its dot.
  void Detach() {
    const auto selected = Selection();
    for (TRefSeg* s : selected) {
      s->DotAtStart = s->DotAtEnd = false;
      if (s->Pin >= 0) Wired[static_cast<std::size_t>(s->Pin)] = false;
    }
    for (TRefSeg* s : selected) ListTouching(s);
    Merge();
    Split();
    Dots();
    MarkPins(false);
    Work.clear();
  }
};

// The sheet's pins in a fixed order: component by component, inputs then outputs.
std::vector<TBauteilPin*> PinsOf(const TPlatine& sheet) {
  std::vector<TBauteilPin*> out;
  for (TBauteil* o : sheet.Objects)
    if (auto* c = dynamic_cast<TIOBauteil*>(o)) {
      for (auto& p : c->Inputs) out.push_back(p.get());
      for (auto& p : c->Outputs) out.push_back(p.get());
    }
  return out;
}

// The model of a sheet's segments as they are now.
TRefSheet ModelOf(const TPlatine& sheet) {
  TRefSheet ref;
  const auto pins = PinsOf(sheet);
  // Wired follows the order of PinsOf, so a position in pins is also the index stored in
  // TRefSeg::Pin.
  for (TBauteilPin* p : pins) ref.Wired.push_back(p->Wired);
  for (TBauteil* o : sheet.Objects) {
    auto* s = dynamic_cast<TSegment*>(o);
    if (!s) continue;
    TRefSeg r{s->X1, s->Y1, s->X2, s->Y2, s->DotAtStart, s->DotAtEnd};
    r.Selected = s->Selected;
    if (TBauteilPin* pin = s->Pin())
      r.Pin = static_cast<int>(std::find(pins.begin(), pins.end(), pin) - pins.begin());
    ref.Add(r);
  }
  return ref;
}

// Text makes a failed comparison readable and includes the order of the pieces. Selection is not
// part of it.
std::string Describe(const TRefSheet& ref) {
  std::string out;
  for (const TRefSeg* s : ref.Objects) {
    out += "(" + std::to_string(s->X1) + "," + std::to_string(s->Y1) + ")-(" + std::to_string(s->X2) + "," +
           std::to_string(s->Y2) + ")";
    if (s->DotAtStart) out += " dotS";
    if (s->DotAtEnd) out += " dotE";
    if (s->Pin >= 0) out += " pin" + std::to_string(s->Pin);
    out += "\n";
  }
  out += "wired:";
  for (bool w : ref.Wired) out += w ? " 1" : " 0";
  return out;
}

// The real sheet is converted to a model first, so both sides are described by the same code. The
// upkeep must also leave its work list empty.
void ExpectSame(const TPlatine& sheet, const TRefSheet& ref, const std::string& what) {
  EXPECT_EQ(Describe(ModelOf(sheet)), Describe(ref)) << what;
  EXPECT_TRUE(sheet.WorkList.empty()) << what;
}

struct TWire {
  TPoint A, B;
};

struct TLayout {
  const char* Name;
  // Gates placed first, at these points.
  std::vector<TPoint> Gates;
  std::vector<TWire> Wires;
};

// A gate at (300,300) has its input pins end at (260,340) and (260,380), its output at (440,360).
const std::vector<TLayout> kLayouts = {
    {"continuation", {}, {{{0, 0}, {100, 0}}, {{100, 0}, {200, 0}}}},
    {"continuation drawn backwards", {}, {{{200, 0}, {100, 0}}, {{100, 0}, {0, 0}}}},
    {"T junction", {}, {{{100, -100}, {100, 100}}, {{0, 0}, {100, 0}}}},
    {"cross without junction", {}, {{{0, 100}, {200, 100}}, {{100, 0}, {100, 200}}}},
    {"star of four", {}, {{{0, 0}, {100, 0}}, {{100, 0}, {200, 0}}, {{100, -100}, {100, 0}}, {{100, 0}, {100, 100}}}},
    {"overlapping pieces", {}, {{{0, 0}, {200, 0}}, {{100, 0}, {300, 0}}, {{50, 0}, {150, 0}}}},
    {"piece inside a piece", {}, {{{0, 0}, {400, 0}}, {{100, 0}, {200, 0}}}},
    {"bus with taps", {}, {{{0, 0}, {600, 0}}, {{100, 0}, {100, 100}}, {{200, 0}, {200, 100}},
                            {{300, -100}, {300, 0}}, {{400, 0}, {400, 100}}, {{500, 0}, {500, -100}}}},
    {"wire ends on a wire's end and middle", {}, {{{0, 0}, {0, 200}}, {{0, 200}, {200, 200}}, {{0, 100}, {-100, 100}}}},
    {"ladder", {}, {{{0, 0}, {0, 300}}, {{200, 0}, {200, 300}}, {{0, 100}, {200, 100}}, {{0, 200}, {200, 200}},
                     {{0, 300}, {200, 300}}}},
    {"zero-length pieces", {}, {{{0, 0}, {0, 0}}, {{0, 0}, {100, 0}}, {{100, 0}, {100, 0}}, {{50, 0}, {50, 0}}}},
    {"wire to a pin", {{300, 300}}, {{{160, 340}, {260, 340}}}},
    {"two wires at a pin", {{300, 300}}, {{{160, 340}, {260, 340}}, {{260, 200}, {260, 340}}}},
    {"collinear wires at a pin", {{300, 300}}, {{{160, 340}, {260, 340}}, {{60, 340}, {160, 340}}}},
    {"wire through a pin", {{300, 300}}, {{{200, 340}, {320, 340}}}},
    {"wire along the pins", {{300, 300}}, {{{260, 200}, {260, 500}}}},
    {"gate to gate", {{300, 300}, {800, 300}}, {{{440, 360}, {600, 360}}, {{600, 360}, {600, 340}}, {{600, 340}, {760, 340}}}},
};

// A sheet with the layout's gates, and its wires as bare segments (as read from a file).
void Place(TPlatine& sheet, const TLayout& layout) {
  // The qualified name reaches the global template, which this function hides. Wires are left to
  // the callers, because drawing and reading bring them in differently.
  for (TPoint g : layout.Gates) ::Place<TTestAnd>(sheet, g.X, g.Y);
}

// The layout's gates placed and its wires drawn one by one, on the sheet and in the model.
TRefSheet Drawn(TPlatine& sheet, const TLayout& layout) {
  Place(sheet, layout);
  // Taken once, after the gates, so the pin segments are included. From here sheet and model go
  // their own ways, and a difference made by an early wire can carry through.
  TRefSheet ref = ModelOf(sheet);
  for (const TWire& w : layout.Wires) {
    sheet.AddWire(w.A, w.B);
    ref.AddWire(w.A, w.B);
  }
  return ref;
}

// The layout's wires read as they stand, then normalised.
void ExpectSameNormalised(const TLayout& layout, const std::string& what) {
  TPlatine sheet;
  Place(sheet, layout);
  for (const TWire& w : layout.Wires) sheet.AddSegment(w.A, w.B);
  TRefSheet ref = ModelOf(sheet);
  sheet.NormalizeWires();
  ref.Normalize();
  ExpectSame(sheet, ref, what);
}

// The selection detached (the first move of a drag) and joined again.
void ExpectSameDetachedAndJoined(TPlatine& sheet, const std::string& what) {
  TRefSheet ref = ModelOf(sheet);
  sheet.DetachSelectedWires();
  // Nothing moves between detaching and joining, so the join finds the selection where it was.
  ref.Detach();
  ExpectSame(sheet, ref, what + ", detached");
  sheet.JoinSelectedWires();
  ref.Join();
  ExpectSame(sheet, ref, what + ", joined");
}

class NetUpkeepReference : public ::testing::TestWithParam<TLayout> {};

TEST_P(NetUpkeepReference, DrawingWireByWire) {
  const TLayout& layout = GetParam();
  TPlatine sheet;
  const TRefSheet ref = Drawn(sheet, layout);
  ExpectSame(sheet, ref, layout.Name);
}

TEST_P(NetUpkeepReference, ReadingAndNormalising) { ExpectSameNormalised(GetParam(), GetParam().Name); }

// Every second object selected but the pin segments.
TEST_P(NetUpkeepReference, DetachingAndJoiningASelection) {
  const TLayout& layout = GetParam();
  TPlatine sheet;
  Drawn(sheet, layout);
  for (std::size_t i = 0; i < sheet.Objects.size(); i += 2)
    if (!dynamic_cast<TSegment*>(sheet.Objects[i]) || !static_cast<TSegment*>(sheet.Objects[i])->IsPinSegment())
      sheet.SetObjectSelected(sheet.Objects[i], true);
  ExpectSameDetachedAndJoined(sheet, layout.Name);
}

INSTANTIATE_TEST_SUITE_P(Layouts, NetUpkeepReference, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) {
                           std::string n = info.param.Name;
                           // Test names may hold only letters, digits and underscores: "T
                           // junction" becomes "T_junction".
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// Random wires on a small grid meet in every way: along each other, across,
// end to end, in the middle, several at one point, over pins.
std::vector<TWire> RandomWires(std::mt19937& rng, int n) {
  // Starts lie at X 100 to 340 in steps of 40 and Y 200 to 380 in steps of 20, which includes the
  // input pin ends (260,340) and (260,380). Length 0 gives zero-length wires.
  std::uniform_int_distribution<int> coordX(0, 6), coordY(0, 9), len(0, 4), dir(0, 3);
  std::vector<TWire> out;
  for (int i = 0; i < n; ++i) {
    // Braces evaluate left to right, so X is drawn before Y and the sequence for a seed does not
    // depend on argument order.
    const TPoint a{100 + 40 * coordX(rng), 200 + 20 * coordY(rng)};
    const int l = 40 * len(rng);
    const int d = dir(rng);
    const TPoint b = d == 0 ? TPoint(a.X + l, a.Y) : d == 1 ? TPoint(a.X - l, a.Y) : d == 2 ? TPoint(a.X, a.Y + l / 2) : TPoint(a.X, a.Y - l / 2);
    out.push_back({a, b});
  }
  return out;
}

TEST(NetUpkeepReferenceRandom, ManyLayoutsGiveWhatThePlainRulesGive) {
  std::mt19937 rng(20240514);
  for (int round = 0; round < 150; ++round) {
    // 4 to 15 wires. Rounds divisible by 3 have no gate: round 0 draws 4 wires on an empty sheet,
    // round 13 draws 5 beside a gate.
    const auto wires = RandomWires(rng, 4 + round % 12);
    const TLayout layout{"random", round % 3 ? std::vector<TPoint>{{300, 300}} : std::vector<TPoint>{}, wires};
    const std::string what = "round " + std::to_string(round);
    {
      TPlatine sheet;
      // The sheet is passed by reference and read inside ExpectSame, after Drawn has filled it.
      ExpectSame(sheet, Drawn(sheet, layout), what + ", drawn");
      // Many selected pieces take the index path of the selection's neighbours.
      for (std::size_t i = 0; i < sheet.Objects.size(); ++i)
        if (i % 3 != 1) sheet.SetObjectSelected(sheet.Objects[i], true);
      ExpectSameDetachedAndJoined(sheet, what);
    }
    ExpectSameNormalised(layout, what + ", normalised");
    // Stops at the first differing round, whose number is in the message.
    if (HasFailure()) return;
  }
}

}  // namespace
