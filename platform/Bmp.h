// Our own BMP codec: uncompressed files of 1, 4, 8 and 24 bits per pixel read and
// written with their palette and bit depth kept, 16 and 32 bits read as well
// (BI_RGB, and BI_BITFIELDS for 16 and 32). Headers are checked before anything is
// allocated, so a damaged file never asks for more than the bytes it has.
// TBmpPicture is a bitmap as a BMP file keeps it (Qt writes no 4-bit files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Graphics.h"
#include "platform/ReadReasons.h"

class QImage;
class TReader;
class TWriter;

namespace bmp {

class EBmpError : public std::runtime_error {
 public:
  explicit EBmpError(const readreason::TReason& reason) : std::runtime_error(reason.Str()), Reason(reason) {}
  readreason::TReason Reason;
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

// A picture with what its BMP file says: the bitmap that is drawn (pixels and
// transparency), its bit depth and palette, and the bytes it was loaded from,
// which it writes again exactly while the bitmap shows the pixels it was loaded with.
class TBmpPicture {
 public:
  TBmpPicture();
  ~TBmpPicture();
  TBmpPicture(const TBmpPicture&) = delete;
  TBmpPicture& operator=(const TBmpPicture&) = delete;
  void Assign(const TBmpPicture& source);

  TBitmap Bitmap;

  bool Empty() const { return Bitmap.Empty(); }
  int Width() const { return Bitmap.Width(); }
  int Height() const { return Bitmap.Height(); }
  void Clear();
  // Reads without beginning to draw; ClrInvalid outside the picture.
  TColor Pixel(int x, int y) const;
  // The colour of the top-left pixel is left out when drawn.
  void SetTransparent(bool on);

  // Bits per pixel of saved files: 1, 4, 8, 24 or 32. Pictures of 8 bits or fewer
  // map their pixels to the palette (0x00BBGGRR each; empty: a grey ramp).
  int BitCount() const { return bitCount_; }
  void SetBitCount(int bits, const std::vector<TColor>& palette = {});

  // Raises EInvalidGraphic. A file that is no BMP is read through the bitmap, at 24 bits.
  void LoadFromFile(const std::filesystem::path& path);
  void LoadFromBmp(std::string_view file);
  // The bytes loaded while the pixels are unchanged, else the pixels encoded afresh.
  std::string SaveToBmp() const;
  std::string EncodeBmp() const;
  // Exactly one BMP file straight from the object stream at the reader's position,
  // bounded by the bytes left: a file that does not fit raises EReadError before
  // anything is allocated. An empty picture writes a white pixel.
  void ReadBmp(TReader& reader);
  void WriteBmp(TWriter& writer) const;

 private:
  // LoadFromBmp that raises EBmpError.
  void TakeBmp(std::string_view file);
  struct TKept;
  int bitCount_ = 24;
  std::vector<std::uint32_t> palette_;
  std::shared_ptr<const TKept> kept_;
};
