/*
 * Passes recorded sound from one thread to another through a ring of blocks, and holds the
 * installed player and capture service. Write fills a block in place and publishes it by raising
 * handedOver_; TakeOldest copies it out and gives its place back by raising taken_. Between calls
 * to Clear both counts only grow, so their difference is the number of blocks waiting.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace audio {

void TAudioBlockQueue::Write(const std::int16_t* interleaved, std::size_t frames) {
  while (frames > 0) {
    const std::uint64_t handedOver = handedOver_.load(std::memory_order_relaxed);
    // Acquire: the reader has finished copying a block before its place is written again.
    if (handedOver - taken_.load(std::memory_order_acquire) >= kWaitingBlocks) {
      // Reached only at a block boundary: a block once begun had a free place, and the reader can
      // only free more, so filled_ is 0 here.
      dropped_.fetch_add(frames, std::memory_order_relaxed);
      return;
    }
    TAudioBlock& block = slots_[handedOver % kWaitingBlocks];
    const std::size_t n = std::min(frames, static_cast<std::size_t>(kBlockFrames) - filled_);
    std::memcpy(block.Samples.data() + filled_ * kChannels, interleaved, n * kChannels * sizeof(std::int16_t));
    filled_ += n;
    interleaved += n * kChannels;
    frames -= n;
    if (filled_ == static_cast<std::size_t>(kBlockFrames)) {
      filled_ = 0;
      // Release publishes the samples copied above; raising the count earlier would let the reader
      // copy a half-written block.
      handedOver_.store(handedOver + 1, std::memory_order_release);
    }
  }
}

bool TAudioBlockQueue::TakeOldest(TAudioBlock& into) {
  const std::uint64_t taken = taken_.load(std::memory_order_relaxed);
  if (taken == handedOver_.load(std::memory_order_acquire)) return false;
  into = slots_[taken % kWaitingBlocks];
  taken_.store(taken + 1, std::memory_order_release);
  return true;
}

int TAudioBlockQueue::Waiting() const {
  return static_cast<int>(handedOver_.load(std::memory_order_acquire) - taken_.load(std::memory_order_acquire));
}

void TAudioBlockQueue::Clear() {
  // The reader must rest here too: with handedOver_ at 0 and taken_ still at 5, TakeOldest would
  // see a block waiting.
  handedOver_.store(0);
  taken_.store(0);
  dropped_.store(0);
  filled_ = 0;
}

namespace {

class TSilentPlayer final : public IAudioPlayer {
 public:
  void Play(const std::string&) override {}
};

class TNoCapture final : public IAudioCapture {
 public:
  std::vector<std::string> InputDevices() override { return {}; }
  std::unique_ptr<IAudioRecording> Open(int, TAudioBlockQueue&, std::string& error) override {
    error = "no audio input device";
    return nullptr;
  }
};

IAudioPlayer* gPlayer = nullptr;
IAudioCapture* gCapture = nullptr;

}  // namespace

IAudioPlayer* SetAudioPlayer(IAudioPlayer* player) { return std::exchange(gPlayer, player); }

IAudioPlayer& AudioPlayer() {
  static TSilentPlayer silent;
  return gPlayer ? *gPlayer : silent;
}

IAudioCapture* SetAudioCapture(IAudioCapture* capture) { return std::exchange(gCapture, capture); }

IAudioCapture& AudioCapture() {
  static TNoCapture none;
  return gCapture ? *gCapture : none;
}

}  // namespace audio
