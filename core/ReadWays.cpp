#include "core/ReadWays.h"

#include <exception>

namespace {

// Reads of one file, at most: a few records in more than one way each.
constexpr int kMaxReads = 64;

}  // namespace

int TReadWays::Take(std::int64_t at, int ways, bool tied, bool& doubtful) {
  doubtful = false;
  if (ways < 2) return 0;
  if (next_ < points_.size() && points_[next_].At == at) {
    const TPoint& p = points_[next_++];
    doubtful = p.Doubtful;
    return p.Taken;
  }
  // A record not met before in this order: what follows it is new too.
  points_.resize(next_);
  points_.push_back({at, 2, 0, tied, false});
  ++next_;
  return 0;
}

bool TReadWays::Next() {
  while (!points_.empty() && points_.back().Taken + 1 >= points_.back().Ways) points_.pop_back();
  if (points_.empty()) return false;
  ++points_.back().Taken;
  return true;
}

void TReadWays::Read(const std::function<void()>& read) {
  const auto attempt = [&] {
    next_ = 0;
    read();
  };
  int reads = 0;
  for (;;) {
    try {
      ++reads;
      attempt();
      break;
    } catch (const std::exception&) {
      if (reads >= kMaxReads || !Next()) {
        points_.clear();
        attempt();
        throw;
      }
    }
  }
  // Only what the last read met counts.
  points_.resize(next_);
  const std::vector<TPoint> found = points_;
  std::vector<TPoint> result = found;
  bool again = false;
  for (std::size_t i = 0; i < found.size() && reads < kMaxReads; ++i) {
    if (!found[i].Tied) continue;
    points_.assign(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    points_[i].Taken = 1 - found[i].Taken;
    again = true;
    try {
      ++reads;
      attempt();
      result[i].Doubtful = true;
    } catch (const std::exception&) {
    }
  }
  if (!again) return;
  points_ = result;
  attempt();
}
