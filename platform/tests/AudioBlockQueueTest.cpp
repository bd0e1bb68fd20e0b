// The hand-over of recorded quarter seconds: blocks come out whole and oldest first,
// at most four wait and what comes while they do is dropped, on one thread or two.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Audio.h"

namespace {

using audio::kBlockFrames;
using audio::TAudioBlock;
using audio::TAudioBlockQueue;

// Frame n of a counting signal: its number split over the two channels.
void WriteCounting(TAudioBlockQueue& queue, std::uint32_t& next, std::size_t frames) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < frames; ++i, ++next) {
    samples.push_back(static_cast<std::int16_t>(next & 0xFFFF));
    samples.push_back(static_cast<std::int16_t>(next >> 16));
  }
  queue.Write(samples.data(), frames);
}

std::uint32_t FrameAt(const TAudioBlock& block, std::size_t frame) {
  return static_cast<std::uint16_t>(block.Samples[frame * 2]) |
         static_cast<std::uint32_t>(static_cast<std::uint16_t>(block.Samples[frame * 2 + 1])) << 16;
}

// The first frame of the block, after checking that the rest follow it without a gap.
std::uint32_t ContiguousFrom(const TAudioBlock& block) {
  const std::uint32_t first = FrameAt(block, 0);
  for (std::size_t f = 1; f < kBlockFrames; ++f)
    if (FrameAt(block, f) != first + f) {
      ADD_FAILURE() << "gap at frame " << f << " of the block from " << first;
      break;
    }
  return first;
}

TEST(AudioBlockQueue, FourWaitOldestFirstAndTheRestIsDropped) {
  // Written in pieces that do not fit the blocks.
  for (const std::size_t piece : {std::size_t{kBlockFrames}, std::size_t{1000}, std::size_t{7}}) {
    TAudioBlockQueue queue;
    std::uint32_t next = 0;
    TAudioBlock block;
    EXPECT_FALSE(queue.TakeOldest(block));
    for (std::size_t written = 0; written < 6 * kBlockFrames; written += piece)
      WriteCounting(queue, next, std::min(piece, 6 * kBlockFrames - written));
    EXPECT_EQ(queue.Waiting(), 4) << piece;
    EXPECT_EQ(queue.DroppedFrames(), 2u * kBlockFrames) << piece;
    for (std::uint32_t b = 0; b < 2; ++b) {
      ASSERT_TRUE(queue.TakeOldest(block));
      EXPECT_EQ(ContiguousFrom(block), b * kBlockFrames) << piece;
    }
    // Two places free: what comes now fills them, after the two that still wait.
    WriteCounting(queue, next, 2 * kBlockFrames);
    std::vector<std::uint32_t> firsts;
    while (queue.TakeOldest(block)) firsts.push_back(ContiguousFrom(block));
    EXPECT_EQ(firsts, (std::vector<std::uint32_t>{2 * kBlockFrames, 3 * kBlockFrames, 6 * kBlockFrames,
                                                  7 * kBlockFrames}))
        << piece;
  }
}

TEST(AudioBlockQueue, AWriterOnAnotherThreadHandsOverWholeBlocksInOrder) {
  TAudioBlockQueue queue;
  constexpr std::uint32_t kFrames = 60 * kBlockFrames;
  std::atomic<bool> finished{false};
  std::thread writer([&] {
    std::uint32_t next = 0;
    while (next < kFrames) WriteCounting(queue, next, std::min<std::uint32_t>(441, kFrames - next));
    finished = true;
  });
  std::vector<std::uint32_t> firsts;
  TAudioBlock block;
  for (bool last = false; !last;) {
    last = finished.load();
    while (queue.TakeOldest(block)) firsts.push_back(ContiguousFrom(block));
  }
  writer.join();
  ASSERT_FALSE(firsts.empty());
  for (std::size_t i = 1; i < firsts.size(); ++i) EXPECT_GT(firsts[i], firsts[i - 1]) << i;
  // Every frame was handed over or dropped, but for a block the writer had begun at the end.
  const std::uint64_t accounted = firsts.size() * kBlockFrames + queue.DroppedFrames();
  EXPECT_LE(accounted, kFrames);
  EXPECT_GT(accounted + kBlockFrames, kFrames);
}

}  // namespace
