// Stand-ins for the sound services: a player that records what it is asked to play,
// and a capture backend whose devices deliver a generated signal on the simulation
// clock. Constructing one installs it; destroying it puts back what was installed.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Audio.h"
#include "platform/Clock.h"

class TRecordingAudioPlayer final : public audio::IAudioPlayer {
 public:
  TRecordingAudioPlayer() : previous_(audio::SetAudioPlayer(this)) {}
  ~TRecordingAudioPlayer() override { audio::SetAudioPlayer(previous_); }
  TRecordingAudioPlayer(const TRecordingAudioPlayer&) = delete;
  TRecordingAudioPlayer& operator=(const TRecordingAudioPlayer&) = delete;

  void Play(const std::string& path) override { Played.push_back(path); }

  std::vector<std::string> Played;

 private:
  audio::IAudioPlayer* previous_;
};

class TFakeAudioCapture final : public audio::IAudioCapture {
 public:
  // Left and right sample of a frame, counted from the start of the recording.
  using TSignal = std::function<std::pair<std::int16_t, std::int16_t>(std::uint64_t frame)>;

  TFakeAudioCapture() : previous_(audio::SetAudioCapture(this)) {}
  ~TFakeAudioCapture() override { audio::SetAudioCapture(previous_); }
  TFakeAudioCapture(const TFakeAudioCapture&) = delete;
  TFakeAudioCapture& operator=(const TFakeAudioCapture&) = delete;

  std::vector<std::string> Devices;
  // Not empty: every open fails with this text.
  std::string OpenError;
  TSignal Signal = [](std::uint64_t) { return std::pair<std::int16_t, std::int16_t>{0, 0}; };
  // The device of every open, in order.
  std::vector<int> Opened;

  std::vector<std::string> InputDevices() override { return Devices; }

  std::unique_ptr<audio::IAudioRecording> Open(int device, audio::TAudioBlockQueue& queue,
                                               std::string& error) override {
    Opened.push_back(device);
    if (!OpenError.empty()) {
      error = OpenError;
      return nullptr;
    }
    auto recording = std::make_unique<TRecording>(*this, queue);
    open_ = recording.get();
    return recording;
  }

  bool IsOpen() const { return open_ != nullptr; }
  bool IsRecording() const { return open_ && open_->Started; }

  // Hands over what the device recorded since the last call: the frames from the
  // start of the recording up to the clock's present moment.
  void Deliver() {
    if (!IsRecording()) return;
    const std::int64_t elapsed = Clock().PerformanceCounter() - open_->StartCounter;
    const std::int64_t frequency = Clock().PerformanceFrequency();
    const auto due = static_cast<std::uint64_t>(elapsed / frequency * audio::kSampleRate +
                                                elapsed % frequency * audio::kSampleRate / frequency);
    if (due > open_->Delivered) DeliverFrames(due - open_->Delivered);
  }

  // Hands over the next `frames` frames at once, whatever the clock says.
  void DeliverFrames(std::uint64_t frames) {
    if (!IsRecording()) return;
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(frames) * audio::kChannels);
    for (std::uint64_t f = 0; f < frames; ++f) {
      const auto [left, right] = Signal(open_->Delivered + f);
      samples.push_back(left);
      samples.push_back(right);
    }
    open_->Queue.Write(samples.data(), static_cast<std::size_t>(frames));
    open_->Delivered += frames;
  }

 private:
  struct TRecording final : audio::IAudioRecording {
    TRecording(TFakeAudioCapture& owner, audio::TAudioBlockQueue& queue) : Owner(owner), Queue(queue) {}
    ~TRecording() override { Owner.open_ = nullptr; }
    void Start() override {
      Started = true;
      StartCounter = Clock().PerformanceCounter();
    }
    void Stop() override { Started = false; }

    TFakeAudioCapture& Owner;
    audio::TAudioBlockQueue& Queue;
    bool Started = false;
    std::int64_t StartCounter = 0;
    std::uint64_t Delivered = 0;
  };

  TRecording* open_ = nullptr;
  audio::IAudioCapture* previous_;
};
