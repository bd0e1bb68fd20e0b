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

  // Runs `read` (the reading of the whole file, from its start) until it reads to
  // its end: after a failure, the records read in more than one way take their
  // next way, the last first. A record still tied after that is read the other
  // way once more; where that reads the file too, the record stays doubtful. When
  // no way reads the file, the file is read once more the likeliest way, with its
  // error.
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
  std::vector<TPoint> points_;
  std::size_t next_ = 0;
};

namespace globals {
// Set by the reader of a whole file while it reads it; null otherwise (a record
// then takes its likeliest way).
inline TReadWays* ReadWays = nullptr;
}  // namespace globals
