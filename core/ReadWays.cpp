#include "core/ReadWays.h"

#include <algorithm>
#include <exception>

namespace {

// Reads of one file in a row that come no farther than the farthest read before
// them: a few records in more than one way each. A read that comes farther starts
// the count again, so that a file with many records whose likeliest way is not
// theirs (each found by one more read) still opens whole.
constexpr int kMaxReadsWithoutProgress = 64;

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

void TReadWays::Reach(std::int64_t position) { reached_ = std::max(reached_, position); }

bool TReadWays::Next() {
  while (!points_.empty() && points_.back().Taken + 1 >= points_.back().Ways) points_.pop_back();
  if (points_.empty()) return false;
  ++points_.back().Taken;
  return true;
}

bool TReadWays::ReadWith(const std::function<void()>& attempt, const std::vector<TPoint>& points) {
  points_ = points;
  try {
    attempt();
  } catch (const std::exception&) {
    return false;
  }
  points_.resize(next_);
  return true;
}

void TReadWays::CheckTies(const std::function<void()>& attempt, const std::vector<TPoint>& found,
                          std::vector<std::size_t> group, std::vector<TPoint>& result) {
  while (!group.empty()) {
    std::vector<TPoint> trial = found;
    for (const std::size_t i : group) trial[i].Taken = 1 - found[i].Taken;
    if (ReadWith(attempt, trial)) {
      // A record that one before it moved elsewhere was not read the other way:
      // it is tried again without those before it.
      std::vector<std::size_t> untried;
      for (const std::size_t i : group) {
        const auto met = std::find_if(points_.begin(), points_.end(), [&](const TPoint& p) {
          return p.At == found[i].At && p.Taken == 1 - found[i].Taken;
        });
        if (met != points_.end()) result[i].Doubtful = true;
        else untried.push_back(i);
      }
      if (untried.size() == group.size()) return;
      group = std::move(untried);
      continue;
    }
    if (group.size() == 1) return;
    const auto half = group.begin() + static_cast<std::ptrdiff_t>(group.size() / 2);
    CheckTies(attempt, found, std::vector<std::size_t>(group.begin(), half), result);
    group.erase(group.begin(), half);
  }
}

void TReadWays::Read(const std::function<void()>& read) {
  const std::function<void()> attempt = [&] {
    next_ = 0;
    reached_ = -1;
    read();
  };
  std::vector<TPoint> farthest;
  std::int64_t farthestReach = -1;
  int stalled = 0;
  bool failed = false;
  for (;;) {
    try {
      attempt();
      break;
    } catch (const std::exception&) {
      // Only what this read met has a next way.
      points_.resize(next_);
      if (!failed || reached_ > farthestReach) {
        farthest = points_;
        farthestReach = reached_;
        stalled = 0;
        failed = true;
      }
      if (++stalled >= kMaxReadsWithoutProgress || !Next()) {
        // The ways that came farthest keep everything before the damage, and their
        // error names its place.
        points_ = std::move(farthest);
        attempt();
        break;
      }
    }
  }
  // Only what the last read met counts.
  points_.resize(next_);
  const std::vector<TPoint> found = points_;
  std::vector<std::size_t> tied;
  for (std::size_t i = 0; i < found.size(); ++i)
    if (found[i].Tied) tied.push_back(i);
  if (tied.empty()) return;
  std::vector<TPoint> result = found;
  CheckTies(attempt, found, std::move(tied), result);
  points_ = std::move(result);
  attempt();
}
