// Measured values kept in files: the data recorder appends one text line per
// trigger with each channel in its own number format, the time and the date; the
// sampler records analog channels at a fixed period as raw single-precision
// frames and plays them back, once or in a loop.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/FamilyMember.h"
#include "core/Format.h"
#include "platform/ByteFiles.h"

// "E1".."En", "|Add", "/RST" in. A line per falling "|Add" while "/RST" is high; a
// falling "/RST" empties the file or begins the next numbered one.
class TBTMesswertRecorder final : public TBTFamily {
 public:
  static constexpr int kMaxChannels = 64;

  TBTMesswertRecorder();

  int Channels = 1;
  std::string FilePrefix;
  bool RecordTime = true;
  bool RecordDate = false;
  bool Overwrite = true;
  // One more than channels, as projects have always held.
  std::array<TFormat, kMaxChannels + 1> Formats;

  // The file in use, chosen at start.
  const std::string& FilePath() const { return filePath_; }

  void NameInputs() override;
  void SimStart() override;
  void SimStop() override {}
  void Calculate() override;
  int EditProperties() override;
  std::string GetHint() const override;
  void Paint(TCanvas& canvas) override;

  // The apply-to-all of the format rows: every channel takes `format`.
  void ApplyFormatToAll(const TFormat& format);

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  void ValidateRecord() override;

 private:
  // "Data" in the program folder made when missing, the file chosen and emptied.
  void BeginFile();
  void WriteLine();
  // Once per run: a lost line on the status line and standard error.
  void ReportFailure();

  std::string filePath_;
  bool previousAdd_ = false;
  bool previousReset_ = false;
  bool reported_ = false;
  std::string line_;
};

// "RUN", "P/R", "E1".."En" in; "An".."A1", "PLY", "REC" out (channel k on output n - k).
class TBTSampler final : public TBTFamily {
 public:
  static constexpr int kMaxChannels = 16;

  TBTSampler();
  ~TBTSampler() override;

  int Channels = 4;
  int SamplePeriod = 1000;  // ms
  bool Loop = true;
  bool RecordToFile = false;
  std::string SampleFile;

  // Channel count and pins (count + 2 inputs and outputs).
  void SetChannels(int count);
  // The file every recording goes to first; made at construction, removed with the component.
  const std::string& TempFile() const { return tempFile_; }
  bool Active() const { return active_; }
  bool Recording() const { return recording_; }

  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void SimStop() override;
  void Calculate() override;
  int EditProperties() override;
  std::string GetHint() const override;
  void Paint(TCanvas& canvas) override;
  std::vector<TNamedFile> NamedFiles() const override;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  void ValidateRecord() override;

 private:
  void SaveRecording();
  void LoadRecording();
  void ShowState(bool record);
  void Sample(bool record);

  std::string tempFile_;
  files::TBufferedFile stream_;
  bool previousRun_ = false;
  bool active_ = false;
  bool recording_ = false;
  bool sampled_ = false;  // a sample was taken since RUN changed
  std::int64_t lastSample_ = 0;
};
