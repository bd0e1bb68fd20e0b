// Records that a stream alone cannot tell how to read: the reader of a whole
// file decides them by reading the file through to its end.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class TReadWays {
 public:
  // A record at `at` reads in `ways` ways (2 at most kept), the likeliest first;
  // `tied` when nothing in the record itself puts one before the other. Gives the
  // way to take; `doubtful` is set when the other way read the whole file as well.
  int Take(std::int64_t at, int ways, bool tied, bool& doubtful);

  // The read has come whole up to `position` of the file (the end of a record it
  // read): a read that fails is judged by the farthest point it came to.
  void Reach(std::int64_t position);

  // Runs `read` (the reading of the whole file, from its start) until it reads to
  // its end: after a failure, the records read in more than one way take their
  // next way, the last first. A record still tied after that is read the other
  // way once more; where that reads the file too, the record stays doubtful. When
  // no way reads the file, the file is read once more the ways that came
  // farthest, with the error they met there.
  void Read(const std::function<void()>& read);

 private:
  struct TPoint {
    std::int64_t At = 0;
    int Ways = 1;
    int Taken = 0;
    bool Tied = false;
    bool Doubtful = false;
  };
  bool Next();
  // Reads with `points` taken as given (a record not among them its likeliest
  // way); whether the file read to its end.
  bool ReadWith(const std::function<void()>& attempt, const std::vector<TPoint>& points);
  // Marks the records of `found` listed in `group` doubtful where their other
  // way reads the file too, trying them together and halving on a failure.
  void CheckTies(const std::function<void()>& attempt, const std::vector<TPoint>& found,
                 std::vector<std::size_t> group, std::vector<TPoint>& result);
  std::vector<TPoint> points_;
  std::size_t next_ = 0;
  std::int64_t reached_ = -1;
};

namespace globals {
// Set by the reader of a whole file while it reads it; null otherwise (a record
// then takes its likeliest way).
inline TReadWays* ReadWays = nullptr;
}  // namespace globals
