// Where wire segments lie, for the wire upkeep: each segment's ends by point,
// every end along its row and its column, and the inside of every segment
// along its line. The upkeep asks which segments meet a point or a segment and
// gets them without looking at every segment of the sheet.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Types.h"

class TSegment;

class TWireIndex {
 public:
  void Clear();
  void Reserve(std::size_t segments);
  // A segment is found with the ends it had when it was inserted: whoever
  // moves an indexed segment removes it first and inserts it again after.
  void Insert(TSegment* s);
  void Remove(TSegment* s);
  bool Contains(const TSegment* s) const { return FGeometry.count(s) != 0; }

  // Segments with their start or their end at p, each once.
  int CountEndsAt(TPoint p) const;
  void AppendEndsAt(TPoint p, std::vector<TSegment*>& out) const;
  // Segments on whose line p lies strictly between the ends (as TSegment::ContainsInnerPoint).
  void AppendContaining(TPoint p, std::vector<TSegment*>& out) const;
  // Every segment that may touch s: one with an end at an end of s, one with
  // an end strictly inside s, one with an end of s strictly inside it. The
  // list may hold s itself and a segment more than once.
  void AppendNear(const TSegment& s, std::vector<TSegment*>& out) const;

 private:
  struct TEnds {
    int X1, Y1, X2, Y2;
    TPoint Start() const { return {X1, Y1}; }
    TPoint End() const { return {X2, Y2}; }
  };
  // An end along a row (pos = X) or a column (pos = Y).
  struct TMark {
    int Pos;
    TSegment* S;
  };
  // The open inside of a segment along its line.
  struct TSpan {
    int Lo, Hi;
    TSegment* S;
  };
  template <class T>
  struct TLine {
    // Until its first use a line is filled in any order and then sorted once;
    // later items go straight to their place.
    std::vector<T> Items;
    bool Sorted = true;
    bool Used = false;
    // The longest span the line ever held: a span holding a point starts less than this before it.
    long long MaxLength = 0;
  };
  using TMarkLines = std::unordered_map<int, TLine<TMark>>;
  using TSpanLines = std::unordered_map<int, TLine<TSpan>>;

  static std::uint64_t Key(TPoint p);
  template <class T>
  static void Sort(TLine<T>& line);
  template <class T>
  static void Add(TLine<T>& line, const T& item);
  template <class T>
  static void Drop(TLine<T>& line, const T& item);
  void Marks(const TEnds& e, TSegment* s, bool add);
  void Span(const TEnds& e, TSegment* s, bool add);
  static void AppendMarksBetween(TMarkLines& lines, int line, int lo, int hi, std::vector<TSegment*>& out);
  static void AppendSpansOver(TSpanLines& lines, int line, int at, std::vector<TSegment*>& out);

  std::unordered_map<const TSegment*, TEnds> FGeometry;
  std::unordered_map<std::uint64_t, std::vector<TSegment*>> FPoints;
  mutable TMarkLines FRows, FColumns;
  mutable TSpanLines FHorizontal, FVertical;
};
