// Our own BMP codec: uncompressed files of 1, 4, 8 and 24 bits per pixel read and
// written with their palette and bit depth kept, 16 and 32 bits read as well
// (BI_RGB, and BI_BITFIELDS for 16 and 32). Headers are checked before anything is
// allocated, so a damaged file never asks for more than the bytes it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QImage;

namespace bmp {

class EBmpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// The most that headers, masks and palette of a supported file take.
constexpr std::size_t kMaxHeaderBytes = kFileHeaderSize + 124 + 12 + 256 * 4;
constexpr int kMaxSide = 16384;

struct THeader {
  int Width = 0;
  int Height = 0;  // rows, always positive
  bool TopDown = false;
  int BitCount = 0;
  std::uint32_t Compression = 0;
  std::uint32_t InfoSize = 0;
  std::uint32_t OffBits = 0;
  // Bytes the file takes: bfSize, or what the headers need when it is 0.
  std::uint32_t FileSize = 0;
  int PaletteSize = 0;
  std::uint32_t Masks[3] = {0, 0, 0};
  std::size_t Stride() const { return ((static_cast<std::size_t>(Width) * BitCount + 31) / 32) * 4; }
};

// Reads and checks the headers of `data`, which holds `available` bytes of a file
// that may take at most `limit` bytes. The headers must be wholly in `data`; the
// file's size lies between what headers, palette and rows need and `limit`.
// Raises EBmpError on anything else.
THeader ReadHeader(const std::uint8_t* data, std::size_t available, std::size_t limit);

// The picture as RGB32 (palette pictures too), its bit depth and palette (0xAARRGGBB).
void Decode(std::string_view file, QImage& image, int& bitCount, std::vector<std::uint32_t>& palette);
// A bottom-up BI_RGB file of `bitCount` bits (1, 4, 8, 24 or 32); pictures of 8 bits
// or fewer map every pixel to the nearest colour of `palette` (a grey ramp when empty).
std::string Encode(const QImage& image, int bitCount, const std::vector<std::uint32_t>& palette);

}  // namespace bmp
