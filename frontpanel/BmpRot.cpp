#include "frontpanel/BmpRot.h"

#include <QImage>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Bmp.h"
#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"

namespace {

std::uint32_t U32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A file whose rows can be moved as they are: plain info header, bottom-up rows
// of 1, 4, 8, 24 or 32 bits, no masks. Others are encoded afresh first.
bool Plain(const std::string& file) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
  const bmp::THeader h = bmp::ReadHeader(p, file.size(), file.size());
  return h.InfoSize == bmp::kInfoHeaderSize && h.Compression == 0 && !h.TopDown && h.BitCount != 16;
}

}  // namespace

void RotateBitmapLeft(TBmpPicture& bitmap) {
  if (bitmap.Empty()) return;
  std::string source = bitmap.SaveToBmp();
  if (!Plain(source)) source = bitmap.EncodeBmp();
  const std::size_t offset = U32(source, 10);
  const auto w = static_cast<std::size_t>(U32(source, 18)), h = static_cast<std::size_t>(U32(source, 22));
  const std::size_t bits = U32(source, 28) & 0xFFFF;
  const std::size_t stride = ((w * bits + 31) / 32) * 4;
  const std::size_t turnedStride = ((h * bits + 31) / 32) * 4;
  std::string turned(offset + turnedStride * w, '\0');
  std::memcpy(turned.data(), source.data(), offset);
  // Rows are stored bottom-up; (x, y) from the top goes to (y, w - 1 - x).
  auto at = [&](std::size_t x, std::size_t yTop, std::size_t rows, std::size_t rowBytes) {
    return offset + (rows - 1 - yTop) * rowBytes + x * bits / 8;
  };
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t from = at(x, y, h, stride), to = at(y, w - 1 - x, w, turnedStride);
      if (bits >= 8) {
        std::memcpy(turned.data() + to, source.data() + from, bits / 8);
      } else {
        const std::size_t perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        const unsigned fromShift = static_cast<unsigned>(8 - bits * (x % perByte + 1));
        const unsigned toShift = static_cast<unsigned>(8 - bits * (y % perByte + 1));
        const unsigned value = (static_cast<std::uint8_t>(source[from]) >> fromShift) & mask;
        turned[to] = static_cast<char>(static_cast<std::uint8_t>(turned[to]) | (value << toShift));
      }
    }
  Put32(turned, 18, static_cast<std::uint32_t>(h));
  Put32(turned, 22, static_cast<std::uint32_t>(w));
  Put32(turned, 34, 0);  // the image size, left to the reader
  // The file's size changes with the row padding; a stale size would make a
  // reader of the project take too many or too few bytes.
  Put32(turned, 2, static_cast<std::uint32_t>(turned.size()));
  const bool transparent = bitmap.Bitmap.Transparent();
  const TColor key = bitmap.Bitmap.TransparentColor();
  bitmap.LoadFromBmp(turned);
  bitmap.Bitmap.SetTransparent(transparent);
  bitmap.Bitmap.SetTransparentColor(key);
}

void RotateBitmap180(TBmpPicture& bitmap) {
  if (bitmap.Empty()) return;
  const QImage mirrored = BitmapImage(bitmap.Bitmap).mirrored(true, true);
  bitmap.SetBitCount(24);
  BitmapImage(bitmap.Bitmap) = mirrored.convertToFormat(QImage::Format_RGB32);
}

void RotateBitmapRight(TBmpPicture& bitmap) {
  RotateBitmapLeft(bitmap);
  RotateBitmap180(bitmap);
}
