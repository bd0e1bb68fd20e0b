#include "core/WireIndex.h"

#include <algorithm>
#include <functional>

#include "core/Segment.h"

namespace {

// Ordered by place along the line, then by segment, so that a removal finds its item.
template <class T>
auto Order(const T& item) {
  if constexpr (requires { item.Pos; })
    return std::pair(item.Pos, reinterpret_cast<std::uintptr_t>(item.S));
  else
    return std::pair(item.Lo, reinterpret_cast<std::uintptr_t>(item.S));
}

template <class T>
bool Before(const T& a, const T& b) {
  return Order(a) < Order(b);
}

}  // namespace

std::uint64_t TWireIndex::Key(TPoint p) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.X)) << 32) | static_cast<std::uint32_t>(p.Y);
}

void TWireIndex::Clear() {
  FGeometry.clear();
  FPoints.clear();
  FRows.clear();
  FColumns.clear();
  FHorizontal.clear();
  FVertical.clear();
}

void TWireIndex::Reserve(std::size_t segments) {
  FGeometry.reserve(segments);
  FPoints.reserve(segments * 2);
}

template <class T>
void TWireIndex::Sort(TLine<T>& line) {
  if (!line.Sorted) std::sort(line.Items.begin(), line.Items.end(), Before<T>);
  line.Sorted = line.Used = true;
}

template <class T>
void TWireIndex::Add(TLine<T>& line, const T& item) {
  if (line.Used) {
    line.Items.insert(std::upper_bound(line.Items.begin(), line.Items.end(), item, Before<T>), item);
    return;
  }
  if (!line.Items.empty() && Before(item, line.Items.back())) line.Sorted = false;
  line.Items.push_back(item);
}

template <class T>
void TWireIndex::Drop(TLine<T>& line, const T& item) {
  Sort(line);
  auto it = std::lower_bound(line.Items.begin(), line.Items.end(), item, Before<T>);
  if (it != line.Items.end() && it->S == item.S) line.Items.erase(it);
}

void TWireIndex::Marks(const TEnds& e, TSegment* s, bool add) {
  auto one = [&](TPoint p) {
    if (add) {
      Add(FRows[p.Y], TMark{p.X, s});
      Add(FColumns[p.X], TMark{p.Y, s});
    } else {
      Drop(FRows[p.Y], TMark{p.X, s});
      Drop(FColumns[p.X], TMark{p.Y, s});
    }
  };
  one(e.Start());
  if (!(e.End() == e.Start())) one(e.End());
}

// The same cases as TSegment::ContainsInnerPoint: X1 = X2 is vertical, anything else lies on the row of Y1.
void TWireIndex::Span(const TEnds& e, TSegment* s, bool add) {
  const bool vertical = e.X1 == e.X2;
  const int lo = vertical ? e.Y1 : e.X1, hi = vertical ? e.Y2 : e.X2;
  if (static_cast<long long>(hi) - lo < 2) return;  // nothing lies strictly inside
  TLine<TSpan>& line = vertical ? FVertical[e.X1] : FHorizontal[e.Y1];
  const TSpan span{lo, hi, s};
  if (add) {
    Add(line, span);
    line.MaxLength = std::max(line.MaxLength, static_cast<long long>(hi) - lo);
  } else {
    Drop(line, span);
  }
}

void TWireIndex::Insert(TSegment* s) {
  const TEnds e{s->X1, s->Y1, s->X2, s->Y2};
  if (!FGeometry.emplace(s, e).second) return;
  FPoints[Key(e.Start())].push_back(s);
  if (!(e.End() == e.Start())) FPoints[Key(e.End())].push_back(s);
  Marks(e, s, true);
  Span(e, s, true);
}

void TWireIndex::Remove(TSegment* s) {
  auto it = FGeometry.find(s);
  if (it == FGeometry.end()) return;
  const TEnds e = it->second;
  FGeometry.erase(it);
  auto drop = [&](TPoint p) {
    auto at = FPoints.find(Key(p));
    if (at == FPoints.end()) return;
    std::erase(at->second, s);
    if (at->second.empty()) FPoints.erase(at);
  };
  drop(e.Start());
  if (!(e.End() == e.Start())) drop(e.End());
  Marks(e, s, false);
  Span(e, s, false);
}

int TWireIndex::CountEndsAt(TPoint p) const {
  auto it = FPoints.find(Key(p));
  return it == FPoints.end() ? 0 : static_cast<int>(it->second.size());
}

void TWireIndex::AppendEndsAt(TPoint p, std::vector<TSegment*>& out) const {
  auto it = FPoints.find(Key(p));
  if (it != FPoints.end()) out.insert(out.end(), it->second.begin(), it->second.end());
}

void TWireIndex::AppendMarksBetween(TMarkLines& lines, int line, int lo, int hi, std::vector<TSegment*>& out) {
  if (static_cast<long long>(hi) - lo < 2) return;
  auto it = lines.find(line);
  if (it == lines.end()) return;
  TLine<TMark>& l = it->second;
  Sort(l);
  auto from = std::upper_bound(l.Items.begin(), l.Items.end(), lo, [](int v, const TMark& m) { return v < m.Pos; });
  for (; from != l.Items.end() && from->Pos < hi; ++from) out.push_back(from->S);
}

void TWireIndex::AppendSpansOver(TSpanLines& lines, int line, int at, std::vector<TSegment*>& out) {
  auto it = lines.find(line);
  if (it == lines.end()) return;
  TLine<TSpan>& l = it->second;
  Sort(l);
  // Spans starting before `at`, back to the longest span's reach.
  auto end = std::lower_bound(l.Items.begin(), l.Items.end(), at, [](const TSpan& s, int v) { return s.Lo < v; });
  const long long reach = static_cast<long long>(at) - l.MaxLength;
  for (auto i = end; i != l.Items.begin();) {
    --i;
    if (i->Lo <= reach) break;
    if (i->Hi > at) out.push_back(i->S);
  }
}

void TWireIndex::AppendContaining(TPoint p, std::vector<TSegment*>& out) const {
  AppendSpansOver(FHorizontal, p.Y, p.X, out);
  AppendSpansOver(FVertical, p.X, p.Y, out);
}

void TWireIndex::AppendNear(const TSegment& s, std::vector<TSegment*>& out) const {
  const TPoint a = s.Start(), b = s.End();
  AppendEndsAt(a, out);
  if (!(b == a)) AppendEndsAt(b, out);
  if (s.IsVertical())
    AppendMarksBetween(FColumns, s.X1, s.Y1, s.Y2, out);
  else
    AppendMarksBetween(FRows, s.Y1, s.X1, s.X2, out);
  AppendContaining(a, out);
  if (!(b == a)) AppendContaining(b, out);
}
