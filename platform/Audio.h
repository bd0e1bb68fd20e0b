// Sound out and sound in for the circuit: a player that starts a WAV file without
// waiting, and a capture service that lists the input devices and records one of
// them in quarter-second blocks of 44100 Hz stereo 16-bit. With nothing installed
// sounds stay silent and no input device exists, as on a machine without sound
// hardware; the program installs the Qt Multimedia backends (platform/audio/).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio {

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
// A quarter second.
constexpr int kBlockFrames = 11025;
// Blocks that may wait unread; what arrives while they all wait is dropped.
constexpr int kWaitingBlocks = 4;

struct TAudioBlock {
  // Interleaved: left, right, left, right ...
  std::array<std::int16_t, static_cast<std::size_t>(kBlockFrames) * kChannels> Samples{};
};

// Finished blocks from the thread that records to the simulation cycle, oldest first.
// One writer and one reader on any two threads, without locks: the cycle never waits.
class TAudioBlockQueue {
 public:
  // Writer: appends interleaved frames; a block is handed over when it is full. While
  // kWaitingBlocks wait unread, frames are dropped, and a block starts afresh when one is taken.
  void Write(const std::int16_t* interleaved, std::size_t frames);
  // Reader: copies the oldest finished block into `into` and frees its place; false when none waits.
  bool TakeOldest(TAudioBlock& into);
  int Waiting() const;
  std::uint64_t DroppedFrames() const { return dropped_.load(std::memory_order_relaxed); }
  // Only while nobody writes (before a recording starts, after it ended).
  void Clear();

 private:
  std::array<TAudioBlock, kWaitingBlocks> slots_{};
  std::atomic<std::uint64_t> handedOver_{0};
  std::atomic<std::uint64_t> taken_{0};
  std::atomic<std::uint64_t> dropped_{0};
  // Writer's own: frames already in the block being filled.
  std::size_t filled_ = 0;
};

// One opened input device. Destroying it stops the recording and closes the device.
class IAudioRecording {
 public:
  virtual ~IAudioRecording() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
};

class IAudioCapture {
 public:
  virtual ~IAudioCapture() = default;
  // The input devices' descriptions, in the system's order.
  virtual std::vector<std::string> InputDevices() = 0;
  // Opens input `device` (an index into InputDevices) for 44100 Hz, 2 channels, 16-bit
  // signed, recording into `queue` once started; nullptr and the reason in `error` when
  // it cannot.
  virtual std::unique_ptr<IAudioRecording> Open(int device, TAudioBlockQueue& queue, std::string& error) = 0;
};

class IAudioPlayer {
 public:
  virtual ~IAudioPlayer() = default;
  // Starts the WAV file and returns at once; a sound still playing stops. A file that
  // is missing or cannot be played stays silent, reported nowhere.
  virtual void Play(const std::string& path) = 0;
};

// Install a service and return the one it replaces; nullptr: the silent stand-in.
IAudioPlayer* SetAudioPlayer(IAudioPlayer* player);
IAudioPlayer& AudioPlayer();
IAudioCapture* SetAudioCapture(IAudioCapture* capture);
IAudioCapture& AudioCapture();

}  // namespace audio
