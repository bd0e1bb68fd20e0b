#include "components/analog/BT_Korrekturtabelle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>

#include "core/Format.h"
#include "core/PropertySink.h"
#include "platform/ObjectStream.h"
#include "platform/StringList.h"

namespace {

const TFamilyMember kTableMember = FixedMember(
    {"KT", "CT", "TC"}, {"Korrekturtabelle", "Correction table", "Table de\rcorrection"}, 1, 1, 18410, true);

// Ascending inputs; a damaged record's not-a-number inputs go last, so the order stays a
// strict weak one.
bool InputBefore(const TKorrekturwert& a, const TKorrekturwert& b) {
  if (std::isnan(a.Input)) return false;
  return std::isnan(b.Input) || a.Input < b.Input;
}

constexpr std::size_t kMaxOutputText = 1000;

}  // namespace

// ---- TKorrekturwerte ----

TKorrekturwerte::TKorrekturwerte() { ResetPoints(); }

void TKorrekturwerte::SortByInput() {
  // An exchange sort, not a stable one: which of two equal inputs comes first decides which
  // one an import keeps, so files read in the order this sort leaves them.
  for (std::size_t i = 0; i + 1 < points_.size(); ++i)
    for (std::size_t j = i + 1; j < points_.size(); ++j)
      if (InputBefore(points_[j], points_[i])) std::swap(points_[i], points_[j]);
}

void TKorrekturwerte::AddPoint(Extended input, Extended output) {
  const bool wasSorted = std::is_sorted(points_.begin(), points_.end(), InputBefore);
  points_.push_back({input, output});
  if (!wasSorted) {
    SortByInput();
    return;
  }
  // What the exchange sort does to a sorted list with one point appended, without its
  // quadratic walk: the new point goes behind every point of an input not above its own,
  // and of each run of equal inputs after it the first point moves to the run's end.
  const std::size_t last = points_.size() - 1;
  std::size_t i = 0;
  while (i < last && !InputBefore(points_[last], points_[i])) ++i;
  if (i == last) return;
  std::swap(points_[i], points_[last]);
  for (++i; i < last; ++i)
    if (InputBefore(points_[last], points_[i])) std::swap(points_[i], points_[last]);
}

void TKorrekturwerte::AddPoints(const std::vector<TKorrekturwert>& added) {
  // The same list as adding the points one by one to an empty list, in about n log n.
  // Points of one input form a run that only ever changes as a queue: a point of that input
  // joins at the end, and every later point of a smaller input moves the run's first point
  // to its end. So each run is kept as a queue, told how many smaller points came since it
  // last looked (counted in a Fenwick tree over the ranks of the inputs).
  std::vector<TKorrekturwert> keys = added;
  std::sort(keys.begin(), keys.end(), InputBefore);
  keys.erase(std::unique(keys.begin(), keys.end(),
                         [](const TKorrekturwert& a, const TKorrekturwert& b) {
                           return !InputBefore(a, b) && !InputBefore(b, a);
                         }),
             keys.end());
  struct TRun {
    std::deque<TKorrekturwert> Queue;
    std::uint64_t Seen = 0;  // smaller points that had come when the queue was last turned
    void Turn(std::uint64_t smaller) {
      const std::size_t size = Queue.size();
      if (size > 1) {
        std::size_t k = static_cast<std::size_t>((smaller - Seen) % size);
        if (k <= size / 2) {
          for (; k > 0; --k) {
            Queue.push_back(Queue.front());
            Queue.pop_front();
          }
        } else {
          for (k = size - k; k > 0; --k) {
            Queue.push_front(Queue.back());
            Queue.pop_back();
          }
        }
      }
      Seen = smaller;
    }
  };
  std::vector<TRun> runs(keys.size());
  std::vector<std::uint64_t> tree(keys.size() + 1, 0);
  const auto smallerThan = [&tree](std::size_t rank) {
    std::uint64_t n = 0;
    for (std::size_t k = rank; k > 0; k &= k - 1) n += tree[k];
    return n;
  };
  for (const TKorrekturwert& p : added) {
    const auto rank =
        static_cast<std::size_t>(std::lower_bound(keys.begin(), keys.end(), p, InputBefore) - keys.begin());
    TRun& run = runs[rank];
    run.Turn(smallerThan(rank));
    run.Queue.push_back(p);
    for (std::size_t k = rank + 1; k < tree.size(); k += k & (~k + 1)) ++tree[k];
  }
  points_.clear();
  points_.reserve(added.size());
  for (std::size_t rank = 0; rank < runs.size(); ++rank) {
    runs[rank].Turn(smallerThan(rank));
    points_.insert(points_.end(), runs[rank].Queue.begin(), runs[rank].Queue.end());
  }
}

void TKorrekturwerte::ChangePoint(int index, Extended input, Extended output) {
  if (index < 0 || index >= Count()) return;
  points_[static_cast<std::size_t>(index)] = {input, output};
}

void TKorrekturwerte::DeletePoint(int index) {
  if (index < 0 || index >= Count()) return;
  points_.erase(points_.begin() + index);
}

void TKorrekturwerte::ResetPoints() { points_ = {{0, 0}, {1, 1}}; }

int TKorrekturwerte::FindInput(Extended x) const {
  for (int i = 0; i < Count(); ++i)
    if (points_[static_cast<std::size_t>(i)].Input >= x) return i;
  return Count() - 1;
}

Extended TKorrekturwerte::Interpolate(Extended x) const {
  const int n = Count();
  if (n < 2) return x;
  int lo = 0;
  int hi = 1;
  if (x > points_.back().Input) {
    lo = n - 2;
    hi = n - 1;
  } else if (!(x < points_.front().Input)) {
    hi = n - 1;
    while (hi - lo > 1) {
      const int mid = lo + (hi - lo) / 2;
      if (!(x > points_[static_cast<std::size_t>(mid)].Input)) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
  }
  const TKorrekturwert& a = points_[static_cast<std::size_t>(lo)];
  const TKorrekturwert& b = points_[static_cast<std::size_t>(hi)];
  if (b.Input == a.Input) return a.Output;
  const Extended slope = (b.Output - a.Output) / (b.Input - a.Input);
  return slope * x + (b.Output - slope * b.Input);
}

void TKorrekturwerte::WriteToStream(TWriter& writer) const {
  writer.WriteInteger(Count());
  for (const TKorrekturwert& p : points_) {
    writer.WriteFloat(p.Input);
    writer.WriteFloat(p.Output);
  }
}

void TKorrekturwerte::ReadFromStream(TReader& reader) {
  const std::int32_t n = reader.ReadCount();
  std::vector<TKorrekturwert> read;
  for (std::int32_t i = 0; i < n; ++i) {
    TKorrekturwert p;
    p.Input = reader.ReadFloat();
    p.Output = reader.ReadFloat();
    read.push_back(p);
  }
  AddPoints(read);
}

void TKorrekturwerte::FillUp() {
  if (points_.empty()) AddPoint(0, 0);
  if (points_.size() == 1) AddPoint(1, 1);
}

void TKorrekturwerte::Import(const TStringList& lines) {
  std::vector<TKorrekturwert> read;
  for (const std::string& line : lines) {
    const std::string_view text(line);
    const std::size_t semicolon = text.find(';');
    TKorrekturwert p;
    if (semicolon == std::string_view::npos) {
      p.Output = StrToLogicValue(text.substr(0, kMaxOutputText));
    } else {
      p.Input = StrToLogicValue(text.substr(0, semicolon));
      p.Output = StrToLogicValue(text.substr(semicolon + 1, kMaxOutputText));
    }
    read.push_back(p);
  }
  AddPoints(read);
  FillUp();
  // Of equal inputs the first in sorted order stays.
  points_.erase(std::unique(points_.begin(), points_.end(),
                            [](const TKorrekturwert& a, const TKorrekturwert& b) { return a.Input == b.Input; }),
                points_.end());
  FillUp();
}

// ---- TBTKorrekturtabelle ----

TBTKorrekturtabelle::TBTKorrekturtabelle() : TBTAnalog(kTableMember) {}

void TBTKorrekturtabelle::NameInputs() { NamePins(Inputs, {"E"}); }

void TBTKorrekturtabelle::NameOutputs() { NamePins(Outputs, {"A"}); }

void TBTKorrekturtabelle::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SignText(canvas, CenterX() - 32, CenterY() - 34, 40, ByLanguage(Member.Prefix, ""));
}

void TBTKorrekturtabelle::SimStart() { SetOutputValue(0, 0); }

void TBTKorrekturtabelle::Calculate() { SetOutputValue(0, Points.Interpolate(GetInputValue(0))); }

void TBTKorrekturtabelle::WriteFields(TWriter& writer) { Points.WriteToStream(writer); }

void TBTKorrekturtabelle::ReadFields(TReader& reader, std::uint8_t) { Points.ReadFromStream(reader); }

int TBTKorrekturtabelle::EditProperties() { return dialogs::ShowOwnWindow(*this); }
