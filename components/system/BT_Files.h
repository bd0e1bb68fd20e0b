// Sequential access to files from a circuit: a byte per clock read from a file
// or appended to one, and the lines of a text file chosen by an index. No file
// stays open between cycles: the byte components open it for every byte, the
// line reader reads it whole at start and on a reset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/FamilyMember.h"

// The file name, its row in the dialog, the hint and the sign the three share.
class TBTFileComponent : public TBTFamily {
 public:
  TBTFileComponent(const TFamilyMember& member, std::string fileName, const char* sign, bool saveRow);

  std::string FileName;

  int EditProperties() override;
  std::string GetHint() const override;
  void Paint(TCanvas& canvas) override;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;

 private:
  const char* sign_;
  bool saveRow_;
};

// "|CLK", "/RST" in; "/EOF", "D7".."D0" out. A byte per falling clock edge; the reset
// is sampled at rising edges and rewinds when it falls.
class TBTFileRead final : public TBTFileComponent {
 public:
  TBTFileRead();

  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void SimStop() override {}
  void Calculate() override;
  std::vector<TNamedFile> NamedFiles() const override { return {{FileName}}; }

  // Bytes consumed since the last rewind.
  std::uint32_t Position() const { return position_; }

 private:
  // The file the stored name stands for; the stored name becomes that path.
  const std::string& ResolvedName();

  bool resetLevel_ = true;
  bool previousReset_ = true;
  bool previousClock_ = false;
  std::uint32_t position_ = 0;
  // The resolved path and the stored name it was resolved from.
  std::string resolved_;
  std::string resolvedFrom_;
};

// "D0".."D7", "|CLK", "/RST" in. Appends a byte per rising clock edge; the reset is
// sampled at falling edges and empties the file when it falls.
class TBTFileWrite final : public TBTFileComponent {
 public:
  TBTFileWrite();

  void NameInputs() override;
  void SimStart() override;
  void SimStop() override {}
  void Calculate() override;

 private:
  // Where bytes go: the stored name when its folder exists, else the data file of
  // that name, which then becomes the stored name.
  const std::string& WritePath();
  void ChoosePath();

  bool resetLevel_ = true;
  bool previousReset_ = true;
  bool previousClock_ = false;
  std::string path_;
  std::string pathFrom_;
  bool renamed_ = false;
};

// "i", "|RST" in; "/EOF", "$LN" out. The line at the rounded index; "/EOF" high and
// no text when there is none.
class TBTFileReadLine final : public TBTFileComponent {
 public:
  TBTFileReadLine();

  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;
  std::vector<TNamedFile> NamedFiles() const override { return {{FileName}}; }

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  void Load();

  std::vector<std::string> lines_;
  std::int64_t lastIndex_ = -1;
  bool previousReset_ = false;
};

// A text file's bytes as lines: UTF-8 (a byte-order mark dropped), else Windows-1252;
// lines end at CR LF, LF or CR, and an end at the very end adds no empty line.
std::vector<std::string> SplitTextLines(const std::string& bytes);
