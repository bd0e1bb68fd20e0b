// The circuit's sound: a WAV file played without waiting on a falling edge, and an
// audio input that puts out the waveform of a recording device, left and right, in
// percent of full scale at the cycle rate. Both reach the sound system through
// platform/Audio.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/FamilyMember.h"
#include "core/Text.h"
#include "platform/Audio.h"

// The loudspeaker of the sound symbols (and of the window-message component),
// centred on the body.
void PaintLoudspeaker(TCanvas& canvas, const TRect& body, TColor color);

// "|E" in. Plays its file when the input falls; an open input reads high and never plays.
class TBTSound final : public TBTFamily {
 public:
  TBTSound();

  // A short string of the record: at most 255 bytes of Windows-1252.
  TRawShortString<255> FileName;

  void NameInputs() override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;
  std::string GetHint() const override;
  void Paint(TCanvas& canvas) override;
  std::vector<TNamedFile> NamedFiles() const override { return {{FileName.Text()}}; }

  // Whether the record can hold `name` as given.
  static bool FitsRecord(std::string_view name);

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;

 private:
  // The file as the player takes it, made at start.
  std::string playName_;
  bool previousInput_ = false;
};

// The device list and the one device a component records from, open from start to stop.
class TAudioInput {
 public:
  TAudioInput();

  // Entry 0 is the no-device entry, entry k stands for device k - 1.
  const std::vector<std::string>& DeviceNames() const { return names_; }
  int DeviceCount() const { return deviceCount_; }
  int DeviceID() const { return deviceId_; }
  // A device outside the list closes and stores the index; else a device that was open
  // is opened again on the new one.
  void SetDevice(int index);
  bool IsOpen() const { return recording_ != nullptr; }
  // Nothing when open or without a device; a failure shows the "Audio Device" message.
  void OpenDevice();
  void CloseDevice();
  void StartRecording();
  void StopRecording();
  audio::TAudioBlockQueue& Blocks() { return *blocks_; }

 private:
  void ListDevices();

  int deviceCount_ = 0;
  int deviceId_ = 0;
  std::vector<std::string> names_;
  std::unique_ptr<audio::TAudioBlockQueue> blocks_ = std::make_unique<audio::TAudioBlockQueue>();
  std::unique_ptr<audio::IAudioRecording> recording_;
};

// "R", "L" out: the sample of the quarter second being replayed that belongs to this
// moment, as value / 32767 x 100.
class TBTAudioTrigger final : public TBTFamily {
 public:
  TBTAudioTrigger();

  // The entry of the device list; 0: none.
  int InputEntry = 0;

  void NameOutputs() override;
  void PrepareStart() override;
  void SimStart() override {}
  void SimStop() override;
  void Calculate() override;
  int EditProperties() override;
  void Paint(TCanvas& canvas) override;

  TAudioInput& AudioInput() { return *input_; }

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  void ValidateRecord() override;

 private:
  std::unique_ptr<TAudioInput> input_ = std::make_unique<TAudioInput>();
  // The quarter second being put out; it stays from the run before until a new one is taken.
  std::unique_ptr<audio::TAudioBlock> current_ = std::make_unique<audio::TAudioBlock>();
  Extended left_ = 0;
  Extended right_ = 0;
  // Performance-counter reading when the current block was taken.
  std::int64_t bufferStart_ = 0;
};
