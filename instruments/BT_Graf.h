// The circuit component of the Y(t) chart recorder: edge inputs that start a
// recording, stop it or play it back, four channel inputs sampled in the tick
// of its element's timer, the played-back values on its outputs, the automatic
// save of a recording when it stops, and the import file loaded at start.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/BT_Front.h"

class IYtRecorder;

class TBTGraf : public TBTFront {
 public:
  ~TBTGraf() override;
  void Init() override;

  bool AllowPlayback = false;
  int SampleCounter = 0;
  Extended SamplePeriod = 0.1L;
  int MinuteCounter = 0;
  std::uint16_t UpdateCounter = 0;
  std::uint8_t UpdateStep = 1;
  bool Running = false;
  bool Playing = false;
  bool LastRec = false, LastStp = false, LastPly = false;
  std::array<bool, 4> Connected{};
  int PlaybackIndex = 0;

  void SetAllowPlayback(bool allow);
  void Record();
  void Play();
  void Stop();
  void Tick();
  void SamplePeriodChanged();
  // The timer interval for the current period, in ms.
  int TimerInterval() const;

  void Calculate() override;
  void SimStart() override;
  void PrepareStart() override;
  int EditProperties() override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void NameInputs() override;
  void NameOutputs() override;
  std::string GetTypeName() const override;
  void Paint(TCanvas& canvas) override;
  void BindElementEvents(TFP_Element& element) override;

  // The element, when it is a recorder.
  IYtRecorder* Recorder() const;

 private:
  void StartTimer();
  // The automatic file name of a stopped recording in the "Data" folder.
  std::string ExportFileName() const;

  // Inside a tick, a stop asked for by a full channel waits until every channel has its sample.
  bool inTick_ = false;
  bool stopPending_ = false;
};
