/*
 * Finds the wires that end at a point, pass through it or touch another wire, without walking the
 * whole sheet. Ends are held by point and also as marks on their row and column; wires with an
 * inner point are held as spans on their line. Build fills an empty index in one go, and Insert
 * and Remove then keep it current. A line is sorted when it is first needed, so even a const query
 * may reorder stored items. Queries append to the caller's list and may name a wire more than
 * once.
 */
#include "core/WireIndex.h"

#include <algorithm>

#include "core/Segment.h"

namespace {

// Ordered by place along the line, then by number, so that a removal finds its item.
template <class T>
auto Order(const T& item) {
  // Marks are placed by Pos, spans by their lower end Lo.
  if constexpr (requires { item.Pos; })
    return std::pair(item.Pos, item.Id);
  else
    return std::pair(item.Lo, item.Id);
}

template <class T>
bool Before(const T& a, const T& b) {
  return Order(a) < Order(b);
}

template <class T>
long long Length(const T& item) {
  // Widened before subtracting, since the distance between two int coordinates may not fit an int.
  if constexpr (requires { item.Hi; })
    return static_cast<long long>(item.Hi) - item.Lo;
  else
    return 0;
}

}  // namespace

// ---- lines ----

template <class T>
void TWireIndex::TLines<T>::Clear() {
  FDir.Clear();
  // Swapping with an empty vector releases the memory, which clear() would keep.
  std::vector<THead>().swap(FHeads);
  std::vector<T>().swap(FItems);
}

template <class T>
typename TWireIndex::TLines<T>::THead* TWireIndex::TLines<T>::Find(int line) {
  const TDirEntry* e = FDir.Find(line);
  return e ? &FHeads[e->Head] : nullptr;
}

template <class T>
typename TWireIndex::TLines<T>::THead& TWireIndex::TLines<T>::FindOrAdd(int line) {
  if (THead* h = Find(line)) return *h;
  // The directory stores an index because FHeads may move when it grows. For the same reason a
  // THead pointer or reference must not be kept across a call that adds a line.
  FDir.Add({line, static_cast<std::uint32_t>(FHeads.size())});
  return FHeads.emplace_back();
}

// An item just written at `at`, the last of its line.
template <class T>
void TWireIndex::TLines<T>::Note(THead& h, const T* at, const T& item) {
  // The item before is looked at only when the line has one; otherwise at[-1] would belong to
  // another line or lie before the array.
  if (h.Count > 0 && Before(item, at[-1])) h.InOrder = false;
  ++h.Count;
  h.MaxLength = std::max(h.MaxLength, Length(item));
}

// Counted first, then placed: every line gets a stretch of its length.
template <class T>
template <class Each>
void TWireIndex::TLines<T>::Build(Each&& each) {
  std::size_t items = 0;
  // `each` runs twice and must deliver the same items both times, because the second pass writes
  // into room counted by the first. Lines with 3 and 2 items begin at 0 and 3.
  each([&](int line, const T&) {
    ++FindOrAdd(line).Capacity;
    ++items;
  });
  std::uint32_t begin = 0;
  for (THead& h : FHeads) {
    h.Begin = begin;
    begin += h.Capacity;
  }
  FItems.resize(items);
  each([&](int line, const T& item) {
    THead& h = *Find(line);
    T* at = FItems.data() + h.Begin + h.Count;
    *at = item;
    Note(h, at, item);
  });
}

template <class T>
void TWireIndex::TLines<T>::SortHead(THead& h) {
  if (!h.InOrder) {
    T* b = FItems.data() + h.Begin;
    std::sort(b, b + h.Count, Before<T>);
  }
  // Used makes later additions go to their sorted place, so a line that has been read stays in
  // order.
  h.InOrder = h.Used = true;
}

template <class T>
void TWireIndex::TLines<T>::Add(int line, const T& item) {
  THead* h = &FindOrAdd(line);
  // A full line moves to the end of FItems with twice the room, at least 4: 0 becomes 4, 6 becomes
  // 12. Its old stretch stays unused until Clear.
  if (h->Count == h->Capacity) {
    const std::uint32_t capacity = std::max<std::uint32_t>(4, h->Capacity * 2);
    const std::size_t begin = FItems.size();
    FItems.resize(begin + capacity);
    std::copy_n(FItems.begin() + h->Begin, h->Count, FItems.begin() + static_cast<std::ptrdiff_t>(begin));
    h->Begin = static_cast<std::uint32_t>(begin);
    h->Capacity = capacity;
  }
  // Taken after the growth, since the resize may have moved the items.
  T* b = FItems.data() + h->Begin;
  T* e = b + h->Count;
  if (h->Used) {
    T* at = std::upper_bound(b, e, item, Before<T>);
    // Shifts the tail up by one; the capacity check above guarantees the free place at e.
    std::move_backward(at, e, e + 1);
    *at = item;
    ++h->Count;
    h->MaxLength = std::max(h->MaxLength, Length(item));
  } else {
    *e = item;
    Note(*h, e, item);
  }
}

template <class T>
void TWireIndex::TLines<T>::Drop(int line, const T& item) {
  THead* h = Find(line);
  if (!h) return;
  // The binary search below needs a sorted line.
  SortHead(*h);
  T* b = FItems.data() + h->Begin;
  T* e = b + h->Count;
  T* it = std::lower_bound(b, e, item, Before<T>);
  if (it == e || it->Id != item.Id) return;
  std::move(it + 1, e, it);
  // MaxLength is left as it is. It may then be too large, which makes a span query look further
  // back but miss nothing.
  --h->Count;
}

template <class T>
typename TWireIndex::TLines<T>::TView TWireIndex::TLines<T>::Sorted(int line) {
  THead* h = Find(line);
  if (!h) return {};
  SortHead(*h);
  const T* b = FItems.data() + h->Begin;
  // The view points into FItems, so a later Add or Drop can invalidate it or shift what it shows.
  return {b, b + h->Count, h->MaxLength};
}

// ---- the index ----

std::uint64_t TWireIndex::PointKey(TPoint p) {
  // X fills the upper half and Y the lower. Going through 32 unsigned bits keeps a negative Y from
  // overwriting X: (1, -1) gives 0x00000001FFFFFFFF.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.X)) << 32) | static_cast<std::uint32_t>(p.Y);
}

TWireIndex::TEnds TWireIndex::EndsOf(const TSegment& s) { return {s.X1, s.Y1, s.X2, s.Y2}; }

template <class Fn>
void TWireIndex::ForEachEnd(const TEnds& e, Fn&& fn) {
  fn(e.Start());
  // A zero-length segment reports its point once, so it counts as one end there.
  if (!(e.End() == e.Start())) fn(e.End());
}

// The same cases as TSegment::ContainsInnerPoint: X1 = X2 is vertical, anything else lies on the row of Y1.
bool TWireIndex::SpanOf(const TEnds& e, bool& vertical, int& line, TSpan& span, TId id) {
  vertical = e.X1 == e.X2;
  const int lo = vertical ? e.Y1 : e.X1, hi = vertical ? e.Y2 : e.X2;
  line = vertical ? e.X1 : e.Y1;
  span = {lo, hi, id};
  // An inner point needs a distance of 2: from 5 to 7 there is 6, from 5 to 6 nothing. Ends in
  // descending order give no span either.
  return static_cast<long long>(hi) - lo >= 2;
}

void TWireIndex::Clear() {
  std::vector<TEnds>().swap(FEnds);
  std::vector<char>().swap(FIndexed);
  FPoints.Clear();
  FRows.Clear();
  FColumns.Clear();
  FHorizontal.Clear();
  FVertical.Clear();
}

void TWireIndex::Build(const std::vector<TSegment*>& segments) {
  const std::size_t n = segments.size();
  FEnds.resize(n);
  // A segment's id is its position in the vector.
  FIndexed.assign(n, 1);
  std::size_t ends = 0;
  for (std::size_t i = 0; i < n; ++i) {
    FEnds[i] = EndsOf(*segments[i]);
    ends += FEnds[i].End() == FEnds[i].Start() ? 1 : 2;
  }
  FPoints.Reserve(ends);
  for (TId i = 0; i < n; ++i) ForEachEnd(FEnds[i], [&](TPoint p) { FPoints.Add({p.X, p.Y, i}); });
  FRows.Build([&](auto add) {
    for (TId i = 0; i < n; ++i) ForEachEnd(FEnds[i], [&](TPoint p) { add(p.Y, TMark{p.X, i}); });
  });
  FColumns.Build([&](auto add) {
    for (TId i = 0; i < n; ++i) ForEachEnd(FEnds[i], [&](TPoint p) { add(p.X, TMark{p.Y, i}); });
  });
  auto spans = [&](bool ofVertical) {
    // ofVertical is captured by value because it is a parameter of the outer lambda and is gone
    // when Build calls the inner one.
    return [&, ofVertical](auto add) {
      bool vertical;
      int line;
      TSpan span;
      for (TId i = 0; i < n; ++i)
        if (SpanOf(FEnds[i], vertical, line, span, i) && vertical == ofVertical) add(line, span);
    };
  };
  FHorizontal.Build(spans(false));
  FVertical.Build(spans(true));
}

void TWireIndex::Marks(const TEnds& e, TId id, bool add) {
  ForEachEnd(e, [&](TPoint p) {
    if (add) {
      FRows.Add(p.Y, TMark{p.X, id});
      FColumns.Add(p.X, TMark{p.Y, id});
    } else {
      FRows.Drop(p.Y, TMark{p.X, id});
      FColumns.Drop(p.X, TMark{p.Y, id});
    }
  });
}

void TWireIndex::Span(const TEnds& e, TId id, bool add) {
  bool vertical;
  int line;
  TSpan span;
  // A wire without a span was not entered, so there is nothing to drop either.
  if (!SpanOf(e, vertical, line, span, id)) return;
  TLines<TSpan>& lines = vertical ? FVertical : FHorizontal;
  if (add)
    lines.Add(line, span);
  else
    lines.Drop(line, span);
}

void TWireIndex::Insert(const TSegment& s, TId id) {
  // An id already held keeps its old ends; a wire that changed has to be removed first and then
  // inserted.
  if (Contains(id)) return;
  if (id >= FEnds.size()) {
    // Ids skipped by the growth are marked as not indexed: with 3 slots and id 5, slots 3 and 4
    // get 0.
    FEnds.resize(id + 1);
    FIndexed.resize(id + 1, 0);
  }
  const TEnds e = EndsOf(s);
  FEnds[id] = e;
  FIndexed[id] = 1;
  ForEachEnd(e, [&](TPoint p) { FPoints.Add({p.X, p.Y, id}); });
  Marks(e, id, true);
  Span(e, id, true);
}

void TWireIndex::Remove(TId id) {
  if (!Contains(id)) return;
  FIndexed[id] = 0;
  // The ends noted at insertion tell where the entries lie, so removal works even after the wire
  // itself has moved.
  const TEnds e = FEnds[id];
  ForEachEnd(e, [&](TPoint p) {
    // Several wires may end at this point, so the entry is picked by id.
    if (TEndAt* at = FPoints.FindIf(PointKey(p), [id](const TEndAt& x) { return x.Id == id; })) FPoints.Erase(at);
  });
  Marks(e, id, false);
  Span(e, id, false);
}

int TWireIndex::CountEndsAt(TPoint p) const {
  int n = 0;
  FPoints.ForEach(PointKey(p), [&n](const TEndAt&) { ++n; });
  return n;
}

void TWireIndex::AppendEndsAt(TPoint p, std::vector<TId>& out) const {
  FPoints.ForEach(PointKey(p), [&out](const TEndAt& e) { out.push_back(e.Id); });
}

void TWireIndex::AppendMarksBetween(TLines<TMark>& lines, int line, int lo, int hi, std::vector<TId>& out) {
  if (static_cast<long long>(hi) - lo < 2) return;
  const auto l = lines.Sorted(line);
  // Both limits are excluded: between 10 and 40, marks at 10, 20 and 40 give only the one at 20.
  auto from = std::upper_bound(l.Begin, l.End, lo, [](int v, const TMark& m) { return v < m.Pos; });
  for (; from != l.End && from->Pos < hi; ++from) out.push_back(from->Id);
}

void TWireIndex::AppendSpansOver(TLines<TSpan>& lines, int line, int at, std::vector<TId>& out) {
  const auto l = lines.Sorted(line);
  // Spans starting before `at`, back to the longest span's reach.
  auto end = std::lower_bound(l.Begin, l.End, at, [](const TSpan& s, int v) { return s.Lo < v; });
  // A span over `at` must start after at - MaxLength. With at = 100 and a longest span of 30, one
  // starting at 70 ends at 100 at the latest and does not pass it, so the walk back can stop.
  const long long reach = static_cast<long long>(at) - l.MaxLength;
  for (auto i = end; i != l.Begin;) {
    --i;
    if (i->Lo <= reach) break;
    if (i->Hi > at) out.push_back(i->Id);
  }
}

void TWireIndex::AppendContaining(TPoint p, std::vector<TId>& out) const {
  AppendSpansOver(FHorizontal, p.Y, p.X, out);
  AppendSpansOver(FVertical, p.X, p.Y, out);
}

void TWireIndex::AppendNear(const TSegment& s, std::vector<TId>& out) const {
  const TPoint a = s.Start(), b = s.End();
  // If s itself is indexed, its own id is among the results.
  AppendEndsAt(a, out);
  if (!(b == a)) AppendEndsAt(b, out);
  AppendCrossing(s, out);
}

void TWireIndex::AppendCrossing(const TSegment& s, std::vector<TId>& out) const {
  const TPoint a = s.Start(), b = s.End();
  // First the wires that end inside s, which needs its ends in ascending order; then those that
  // hold an end of s inside them.
  if (s.IsVertical())
    AppendMarksBetween(FColumns, s.X1, s.Y1, s.Y2, out);
  else
    AppendMarksBetween(FRows, s.Y1, s.X1, s.X2, out);
  AppendContaining(a, out);
  if (!(b == a)) AppendContaining(b, out);
}
