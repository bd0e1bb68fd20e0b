// Where wire segments lie, for the wire upkeep: each segment's ends by point,
// every end along its row and its column, and the inside of every segment
// along its line. The upkeep asks which segments meet a point or a segment and
// gets them without looking at every segment of the sheet.
//
// A pass fills the index with every segment of a large sheet and then asks it
// several times per segment, so it is made of a few flat blocks, sized for
// what it holds: no allocation per entry or per line, small entries, and a
// lookup mostly stays in one cache line. Segments are known by the numbers
// their owner gives them (their places in its list), which the answers give.
#pragma once

#include <cstdint>
#include <vector>

#include "core/FlatTable.h"
#include "platform/Types.h"

class TSegment;

class TWireIndex {
 public:
  using TId = std::uint32_t;

  void Clear();
  // An empty index takes each segments[i] as number i.
  void Build(const std::vector<TSegment*>& segments);
  // A segment is found with the ends it had when it was inserted: whoever
  // moves an indexed segment removes it first and inserts it again after.
  void Insert(const TSegment& s, TId id);
  void Remove(TId id);
  bool Contains(TId id) const { return id < FIndexed.size() && FIndexed[id]; }

  // Segments with their start or their end at p, each once.
  int CountEndsAt(TPoint p) const;
  void AppendEndsAt(TPoint p, std::vector<TId>& out) const;
  // Segments on whose line p lies strictly between the ends (as TSegment::ContainsInnerPoint).
  void AppendContaining(TPoint p, std::vector<TId>& out) const;
  // Every segment that may touch s: one with an end at an end of s, one with
  // an end strictly inside s, one with an end of s strictly inside it. The
  // list may hold s itself and a segment more than once.
  void AppendNear(const TSegment& s, std::vector<TId>& out) const;
  // Those of them that may split s or be split by it: the first kind left out.
  void AppendCrossing(const TSegment& s, std::vector<TId>& out) const;

 private:
  struct TEnds {
    int X1, Y1, X2, Y2;
    TPoint Start() const { return {X1, Y1}; }
    TPoint End() const { return {X2, Y2}; }
  };
  // An end along a row (pos = X) or a column (pos = Y).
  struct TMark {
    int Pos;
    TId Id;
  };
  // The open inside of a segment along its line.
  struct TSpan {
    int Lo, Hi;
    TId Id;
  };
  // A segment's end at a point; a point holds as many entries as segments end there.
  struct TEndAt {
    int X, Y;
    TId Id;
  };
  struct TEndAtTraits {
    static std::uint64_t Key(const TEndAt& e) { return PointKey({e.X, e.Y}); }
    static std::uint64_t Hash(std::uint64_t k) { return flat::Mix(k); }
    static bool Empty(const TEndAt& e) { return e.Id == UINT32_MAX; }
    static TEndAt Vacant() { return {0, 0, UINT32_MAX}; }
  };

  // The items of many lines (rows or columns) in one block: each line owns a
  // stretch of it. Built at once, each stretch is as long as its line; a line
  // that grows later moves to the end of the block, twice as long. The
  // stretches left behind are reclaimed by Clear.
  template <class T>
  class TLines {
   public:
    void Clear();
    // each(add) calls add(line, item) for every item, the same way both times it is called.
    template <class Each>
    void Build(Each&& each);
    void Add(int line, const T& item);
    void Drop(int line, const T& item);
    // The items of a line in order (sorted now if they were not), and the
    // longest item the line ever held; empty when the line holds nothing.
    struct TView {
      const T* Begin = nullptr;
      const T* End = nullptr;
      long long MaxLength = 0;
    };
    TView Sorted(int line);

   private:
    struct THead {
      std::uint32_t Begin = 0, Count = 0, Capacity = 0;
      // Until its first use a line is filled in any order and then sorted
      // once; later items go straight to their place.
      bool InOrder = true;
      bool Used = false;
      // A span holding a point starts less than this before it.
      long long MaxLength = 0;
    };
    struct TDirEntry {
      int Line;
      std::uint32_t Head;
    };
    struct TDirTraits {
      static int Key(const TDirEntry& e) { return e.Line; }
      static std::uint64_t Hash(int line) { return flat::Mix(static_cast<std::uint32_t>(line)); }
      static bool Empty(const TDirEntry& e) { return e.Head == UINT32_MAX; }
      static TDirEntry Vacant() { return {0, UINT32_MAX}; }
    };
    THead* Find(int line);
    THead& FindOrAdd(int line);
    void SortHead(THead& h);
    static void Note(THead& h, const T* at, const T& item);

    flat::TProbeTable<TDirEntry, TDirTraits> FDir;
    std::vector<THead> FHeads;
    std::vector<T> FItems;
  };

  static std::uint64_t PointKey(TPoint p);
  static TEnds EndsOf(const TSegment& s);
  // Calls fn(row, column, point) for each distinct end.
  template <class Fn>
  static void ForEachEnd(const TEnds& e, Fn&& fn);
  // The line and the inside of a segment; false when nothing lies strictly inside.
  static bool SpanOf(const TEnds& e, bool& vertical, int& line, TSpan& span, TId id);
  void Marks(const TEnds& e, TId id, bool add);
  void Span(const TEnds& e, TId id, bool add);
  static void AppendMarksBetween(TLines<TMark>& lines, int line, int lo, int hi, std::vector<TId>& out);
  static void AppendSpansOver(TLines<TSpan>& lines, int line, int at, std::vector<TId>& out);

  // The ends each indexed segment had when it was inserted.
  std::vector<TEnds> FEnds;
  std::vector<char> FIndexed;
  flat::TProbeTable<TEndAt, TEndAtTraits> FPoints;
  mutable TLines<TMark> FRows, FColumns;
  mutable TLines<TSpan> FHorizontal, FVertical;
};
