// Byte-exact framing over a fake pipe that records every OUT transfer and
// serves IN data in the pieces a device would send.
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <vector>

#include "deviceapi/Transport.h"

using core_impl::CreateProtocol;

namespace {

// Each Write becomes one entry in outs, so a test can check the number of transfers as well as
// their bytes. Read notes the requested size, then serves the queue and gives zeros once it is
// empty, so a read with no prepared data still completes.
class FakePipe : public core_impl::DirectInOutDevice {
 public:
  void Write(const uint8_t* data, int size) override { outs.emplace_back(data, data + size); }
  void Read(uint8_t* data, int size) override {
    inSizes.push_back(size);
    for (int i = 0; i < size; ++i) {
      data[i] = in.empty() ? 0 : in.front();
      if (!in.empty()) in.pop_front();
    }
  }
  std::vector<std::vector<uint8_t>> outs;
  std::vector<int> inSizes;
  std::deque<uint8_t> in;
};

// Assembles a little-endian word. Each byte is widened before its shift, because a promoted int
// would overflow at 24 bits for bytes from 0x80 up. The caller must keep at + 3 inside the vector,
// as the indexing is unchecked.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

constexpr uint32_t kA = 0x08001000;

}  // namespace

TEST(Framing, Version2WriteSplitsIntoPaddedChunks) {
  FakePipe pipe;
  std::vector<uint8_t> data(10000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 1);
  CreateProtocol(2)->WriteBlock(pipe, kA, data.data(), int(data.size()), false);

  // 10000 bytes split into 8192 and 1808. The first transfer is 64 + 8192 = 8256 bytes; the second
  // is 64 + 1808 = 1872, padded to the next multiple of 64, which is 1920.
  ASSERT_EQ(pipe.outs.size(), 2u);
  EXPECT_EQ(pipe.outs[0].size(), 8256u);
  EXPECT_EQ(pipe.outs[1].size(), 1920u);
  EXPECT_EQ(Word(pipe.outs[0], 0), 0xC0002000u);
  EXPECT_EQ(Word(pipe.outs[0], 4), kA);
  // The length in the header is the unpadded one, 0x710 = 1808, not the 1856 bytes that follow the
  // header.
  EXPECT_EQ(Word(pipe.outs[1], 0), 0xC0000710u);
  EXPECT_EQ(Word(pipe.outs[1], 4), kA + 8192);
  // Header areas are zero beyond the two words; data follow them unchanged.
  for (const auto& out : pipe.outs)
    for (size_t i = 8; i < 64; ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 8192, pipe.outs[0].begin() + 64));
  EXPECT_TRUE(std::equal(data.begin() + 8192, data.end(), pipe.outs[1].begin() + 64));
  for (size_t i = 64 + 1808; i < 1920; ++i) ASSERT_EQ(pipe.outs[1][i], 0) << "padding " << i;
}

TEST(Framing, FixedAddressWriteKeepsAddressAndClearsIncrementBit) {
  FakePipe pipe;
  std::vector<uint8_t> data(10000, 0x55);
  CreateProtocol(2)->WriteBlock(pipe, kA, data.data(), int(data.size()), true);
  ASSERT_EQ(pipe.outs.size(), 2u);
  // Against 0xC0002000 of the incrementing write, bit 0x40000000 is gone and the length is
  // unchanged.
  EXPECT_EQ(Word(pipe.outs[0], 0), 0x80002000u);
  EXPECT_EQ(Word(pipe.outs[1], 0), 0x80000710u);
  EXPECT_EQ(Word(pipe.outs[0], 4), kA);
  EXPECT_EQ(Word(pipe.outs[1], 4), kA);
}

TEST(Framing, Version4ReadSendsEightByteHeaderAndReadsAlignedLength) {
  FakePipe pipe;
  pipe.in = {0x78, 0x56, 0x34, 0x12};
  const uint32_t value = CreateProtocol(4)->ReadRegister(pipe, 0x08);
  ASSERT_EQ(pipe.outs.size(), 1u);
  EXPECT_EQ(pipe.outs[0].size(), 8u);
  EXPECT_EQ(Word(pipe.outs[0], 0), 0x40000004u);
  EXPECT_EQ(Word(pipe.outs[0], 4), 0x08u);
  // The header asks for 4 bytes, but the IN request is rounded up to the alignment of 64.
  EXPECT_EQ(pipe.inSizes, std::vector<int>{64});
  EXPECT_EQ(value, 0x12345678u);
}

TEST(Framing, Version2RegisterAccessSizes) {
  FakePipe pipe;
  auto protocol = CreateProtocol(2);
  protocol->WriteRegister(pipe, 0x58, 1);
  protocol->ReadRegister(pipe, 0x08);
  ASSERT_EQ(pipe.outs.size(), 2u);
  // A 64-byte header and 4 value bytes are padded to 128, while a read sends the header alone.
  EXPECT_EQ(pipe.outs[0].size(), 128u);
  EXPECT_EQ(Word(pipe.outs[0], 0), 0xC0000004u);
  EXPECT_EQ(Word(pipe.outs[0], 64), 1u);
  EXPECT_EQ(pipe.outs[1].size(), 64u);
  EXPECT_EQ(pipe.inSizes, std::vector<int>{64});
}

TEST(Framing, LongReadIsChunkedAndOnlyChunkBytesReachTheCaller) {
  FakePipe pipe;
  for (int i = 0; i < 8192 + 64; ++i) pipe.in.push_back(uint8_t(i));
  std::vector<uint8_t> data(8200, 0xEE);
  CreateProtocol(2)->ReadBlock(pipe, kA, data.data(), 8200, false);
  ASSERT_EQ(pipe.outs.size(), 2u);
  EXPECT_EQ(Word(pipe.outs[0], 0), 0x40002000u);
  EXPECT_EQ(Word(pipe.outs[1], 0), 0x40000008u);
  EXPECT_EQ(Word(pipe.outs[1], 4), kA + 8192);
  // 8200 is 8192 + 8, and the tail of 8 is fetched as 64. The other 56 bytes must be dropped,
  // since the caller's buffer ends at 8200.
  EXPECT_EQ(pipe.inSizes, (std::vector<int>{8192, 64}));
  // 8199 is 32 * 256 + 7, so the last byte must be 7 and no longer the 0xEE fill.
  EXPECT_EQ(data[8199], uint8_t(8199));
}

TEST(Framing, SizeZeroSendsNothing) {
  FakePipe pipe;
  uint8_t byte = 0;
  for (int version = 1; version <= 4; ++version) {
    CreateProtocol(version)->WriteBlock(pipe, kA, &byte, 0, false);
    CreateProtocol(version)->ReadBlock(pipe, kA, &byte, 0, false);
  }
  EXPECT_TRUE(pipe.outs.empty());
  EXPECT_TRUE(pipe.inSizes.empty());
}

TEST(Framing, ProtocolTable) {
  struct Row {
    int version, header, alignment, maxChunk;
  };
  for (Row row : {Row{1, 512, 512, 0x1000000}, Row{2, 64, 64, 8192}, Row{3, 8192, 8192, 0x1000000},
                  Row{4, 8, 64, 8192}}) {
    auto protocol = CreateProtocol(row.version);
    auto* aligned = dynamic_cast<core_impl::ProtocolAligned*>(protocol.get());
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(aligned->HeaderArea(), row.header) << row.version;
    EXPECT_EQ(aligned->Alignment(), row.alignment) << row.version;
    EXPECT_EQ(aligned->GetMaxTransferSize(), row.maxChunk) << row.version;
  }
  for (int bad : {0, 5, -1}) {
    try {
      CreateProtocol(bad);
      // FAIL returns from the test at once, so the remaining bad versions are not tried after a
      // miss.
      FAIL() << bad;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Invalid protocol version.");
    }
  }
}
