#include "components/analog/BT_Korrekturtabelle.h"

#include <algorithm>
#include <cmath>

#include "core/Format.h"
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

void TKorrekturwerte::Sort() { std::stable_sort(points_.begin(), points_.end(), InputBefore); }

void TKorrekturwerte::AddPoint(Extended input, Extended output) {
  const TKorrekturwert p{input, output};
  points_.insert(std::upper_bound(points_.begin(), points_.end(), p, InputBefore), p);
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
  points_ = std::move(read);
  Sort();
}

void TKorrekturwerte::FillUp() {
  if (points_.empty()) AddPoint(0, 0);
  if (points_.size() == 1) AddPoint(1, 1);
}

void TKorrekturwerte::Import(const TStringList& lines) {
  points_.clear();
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
    points_.push_back(p);
  }
  // One sort for the whole file: every line sorted in as it came, with far less work.
  Sort();
  FillUp();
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
