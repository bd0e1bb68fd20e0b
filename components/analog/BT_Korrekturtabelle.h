// The correction table: its input mapped through a characteristic of points, linear
// between neighbouring points and beyond the first and the last; the points sorted by
// input, edited in its own dialog and imported from "input;output" text files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "components/analog/BT_Analog.h"

class TReader;
class TStringList;
class TWriter;

struct TKorrekturwert {
  Extended Input = 0;
  Extended Output = 0;
  friend bool operator==(const TKorrekturwert&, const TKorrekturwert&) = default;
};

class TKorrekturwerte {
 public:
  // (0, 0) and (1, 1).
  TKorrekturwerte();

  const std::vector<TKorrekturwert>& Points() const { return points_; }
  int Count() const { return static_cast<int>(points_.size()); }
  const TKorrekturwert& operator[](int i) const { return points_[static_cast<std::size_t>(i)]; }

  // Appended, then the list sorted by input with an exchange sort (not a stable one: of
  // equal inputs a later point can come first).
  void AddPoint(Extended input, Extended output);
  // Keeps the place of the point (nothing outside the list).
  void ChangePoint(int index, Extended input, Extended output);
  void DeletePoint(int index);
  void Clear() { points_.clear(); }
  // Back to (0, 0) and (1, 1).
  void ResetPoints();
  // The first point whose input is at least x; the last one when there is none.
  int FindInput(Extended x) const;
  void CopyFrom(const TKorrekturwerte& other) { points_ = other.points_; }
  // The characteristic at x. With fewer than two points the output follows the input;
  // two points of one input give the first one's output.
  Extended Interpolate(Extended x) const;

  void WriteToStream(TWriter& writer) const;
  void ReadFromStream(TReader& reader);

  // The points of an import file's lines: "input;output" each, read as numbers with "," or
  // "." alike; of equal inputs the first stays; at least two points remain.
  void Import(const TStringList& lines);

 private:
  void SortByInput();
  // Each point added in turn to the emptied list.
  void AddPoints(const std::vector<TKorrekturwert>& added);
  // At least (0, 0) and then (1, 1).
  void FillUp();
  std::vector<TKorrekturwert> points_;
};

class TBTKorrekturtabelle final : public TBTAnalog {
 public:
  TBTKorrekturtabelle();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  // A window of its own in the family's dialog library.
  int EditProperties() override;
  int EditInWindow();

  TKorrekturwerte Points;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
};
