/*
 * Reads and writes uncompressed BMP files and keeps a picture together with the bytes it came
 * from. ReadHeader checks the headers and settles where the rows begin; Decode relies on that to
 * turn the rows into RGB32 pixels, and Encode goes the other way. TBmpPicture loads BMP files
 * through TakeBmp, which keeps the file's bytes beside its decoded image, so SaveToBmp can compare
 * the current pixels with that image and return the old bytes or encode afresh. Codec errors
 * travel as EBmpError and become EInvalidGraphic for files and EReadError for streams.
 */
#include "platform/Bmp.h"

#include <QImage>
#include <algorithm>
#include <bit>
#include <unordered_map>

#include "platform/Files.h"
#include "platform/GraphicsQt.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

namespace bmp {

namespace {

std::uint32_t U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
  // The top byte is widened first because shifting a value of 128 or more into bit 31 of an int
  // would overflow it.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

[[noreturn]] void Fail(readreason::TPattern what) {
  throw EBmpError(readreason::Text(readreason::kBitmap, {what.Text()}));
}

bool Supported(int bits, std::uint32_t compression) {
  if (compression == 0) return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  return compression == 3 && (bits == 16 || bits == 32);
}

// One channel of a bit-field pixel scaled to 0..255.
int Channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  // For the mask 0x7C00 the shift is 10 and the maximum 31, so a channel value of 16 becomes 16 *
  // 255 / 31 = 131.
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

// `limit` may exceed `available`: ReadBmp passes just the first bytes but the size of everything
// left, so the headers are checked against one and the pixel data against the other.
THeader ReadHeader(const std::uint8_t* p, std::size_t available, std::size_t limit) {
  if (available < 2 || p[0] != 'B' || p[1] != 'M') Fail(readreason::kBitmapSignature);
  if (available < kFileHeaderSize + kInfoHeaderSize) Fail(readreason::kBitmapShort);
  THeader h;
  h.InfoSize = U32(p + kFileHeaderSize);
  if (h.InfoSize < kInfoHeaderSize || h.InfoSize > 124) Fail(readreason::kBitmapInfo);
  const std::uint8_t* info = p + kFileHeaderSize;
  if (available < kFileHeaderSize + h.InfoSize) Fail(readreason::kBitmapShort);
  const auto width = static_cast<std::int32_t>(U32(info + 4));
  const auto height = static_cast<std::int32_t>(U32(info + 8));
  h.TopDown = height < 0;
  // Widened before negating, since the lowest 32-bit height has no positive counterpart.
  const std::int64_t rows = h.TopDown ? -static_cast<std::int64_t>(height) : height;
  if (width < 1 || width > kMaxSide || rows < 1 || rows > kMaxSide) Fail(readreason::kBitmapSize);
  h.Width = width;
  h.Height = static_cast<int>(rows);
  if (U16(info + 12) != 1) Fail(readreason::kBitmapPlanes);
  h.BitCount = static_cast<int>(U16(info + 14));
  h.Compression = U32(info + 16);
  if (!Supported(h.BitCount, h.Compression)) Fail(readreason::kBitmapFormat);
  // `end` moves past each table found behind the info header, so that it finally marks the first
  // byte the rows may use.
  std::size_t end = kFileHeaderSize + h.InfoSize;
  if (h.Compression == 3) {
    if (h.InfoSize == kInfoHeaderSize) {
      if (available < end + 12) Fail(readreason::kBitmapShort);
      for (int i = 0; i < 3; ++i) h.Masks[i] = U32(p + end + 4 * i);
      end += 12;
    } else {
      for (int i = 0; i < 3; ++i) h.Masks[i] = U32(info + 40 + 4 * i);
    }
  } else if (h.BitCount == 16) {
    h.Masks[0] = 0x7C00, h.Masks[1] = 0x03E0, h.Masks[2] = 0x001F;
  } else if (h.BitCount >= 24) {
    h.Masks[0] = 0xFF0000, h.Masks[1] = 0xFF00, h.Masks[2] = 0xFF;
  }
  if (h.BitCount <= 8) {
    // A count of 0 means a full palette: 256 entries at 8 bits, which puts `end` at 14 + 40 + 1024
    // = 1078 with the 40-byte info header.
    const std::uint32_t used = U32(info + 32);
    const std::uint32_t full = 1u << h.BitCount;
    if (used > full) Fail(readreason::kBitmapColours);
    h.PaletteSize = static_cast<int>(used == 0 ? full : used);
    end += static_cast<std::size_t>(h.PaletteSize) * 4;
    if (available < end) Fail(readreason::kBitmapShort);
  }
  h.OffBits = U32(p + 10);
  const std::uint64_t start = std::max<std::uint64_t>(h.OffBits, end);
  // A 24-bit picture of 3 by 2 has a stride of (72 + 31) / 32 * 4 = 12, so with `start` at 54 it
  // needs 78 bytes. The sum is 64-bit because OffBits may be any 32-bit value.
  const std::uint64_t need = start + static_cast<std::uint64_t>(h.Stride()) * h.Height;
  const std::uint32_t stored = U32(p + 2);
  const std::uint64_t size = stored == 0 ? need : stored;
  if (size < need || size > limit) Fail(readreason::kBitmapData);
  // An offset that points into the headers is moved behind them, matching the `start` the size was
  // checked with.
  if (h.OffBits < end) h.OffBits = static_cast<std::uint32_t>(end);
  h.FileSize = static_cast<std::uint32_t>(size);
  return h;
}

void Decode(std::string_view file, QImage& image, int& bitCount, std::vector<std::uint32_t>& palette) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
  // The whole file is both what is available and the limit, so every row read below lies within
  // it.
  const THeader h = ReadHeader(p, file.size(), file.size());
  palette.clear();
  // Palette pictures have compression 0, so no masks stand between the info header and this table.
  const std::uint8_t* table = p + kFileHeaderSize + h.InfoSize;
  for (int i = 0; i < h.PaletteSize; ++i)
    palette.push_back(0xFF000000u | (table[4 * i + 2] << 16) | (table[4 * i + 1] << 8) | table[4 * i]);
  QImage out(h.Width, h.Height, QImage::Format_RGB32);
  const std::size_t stride = h.Stride();
  for (int y = 0; y < h.Height; ++y) {
    const std::uint8_t* row = p + h.OffBits + stride * static_cast<std::size_t>(h.TopDown ? y : h.Height - 1 - y);
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < h.Width; ++x) {
      switch (h.BitCount) {
        case 1:
        case 4:
        case 8: {
          const int perByte = 8 / h.BitCount;
          // The leftmost pixel sits in the highest bits: at 4 bits x = 0 shifts by 4 and x = 1 by
          // 0.
          const int shift = 8 - h.BitCount * (x % perByte + 1);
          const int index = (row[x / perByte] >> shift) & ((1 << h.BitCount) - 1);
          // An index beyond a short palette shows black, as the desktop does.
          line[x] = index < h.PaletteSize ? palette[static_cast<std::size_t>(index)] : 0xFF000000u;
          break;
        }
        case 24: line[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
        default: {
          const std::uint32_t v = h.BitCount == 16 ? U16(row + 2 * x) : U32(row + 4 * x);
          line[x] = qRgb(Channel(v, h.Masks[0]), Channel(v, h.Masks[1]), Channel(v, h.Masks[2]));
        }
      }
    }
  }
  image = std::move(out);
  // Encode writes no 16-bit files, so such a picture continues at 24 bits.
  bitCount = h.BitCount == 16 ? 24 : h.BitCount;
}

namespace {

std::vector<std::uint32_t> GreyRamp(int bits) {
  std::vector<std::uint32_t> ramp;
  const int n = 1 << bits;
  for (int i = 0; i < n; ++i) {
    const int g = i * 255 / (n - 1);
    ramp.push_back(qRgb(g, g, g));
  }
  return ramp;
}

// Palette index of each colour, exact where the palette has it, else the nearest.
class TPaletteMap {
 public:
  // Keeps a reference, so the palette must outlive the map and stay unchanged, or cached answers
  // go stale.
  explicit TPaletteMap(const std::vector<std::uint32_t>& palette) : palette_(palette) {}
  int operator()(QRgb c) {
    c &= 0xFFFFFF;
    if (const auto it = cache_.find(c); it != cache_.end()) return it->second;
    int best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < palette_.size(); ++i) {
      const long dr = qRed(c) - qRed(palette_[i]), dg = qGreen(c) - qGreen(palette_[i]),
                 db = qBlue(c) - qBlue(palette_[i]);
      const long d = dr * dr + dg * dg + db * db;
      // Only a strictly nearer entry replaces the best, so the first of equal ones is kept.
      // Between black and white, grey 127 gives 3 * 127 * 127 = 48387 against 3 * 128 * 128 =
      // 49152 and maps to black.
      if (bestDistance < 0 || d < bestDistance) best = static_cast<int>(i), bestDistance = d;
      if (d == 0) break;
    }
    cache_.emplace(c, best);
    return best;
  }

 private:
  const std::vector<std::uint32_t>& palette_;
  std::unordered_map<QRgb, int> cache_;
};

}  // namespace

std::string Encode(const QImage& source, int bitCount, const std::vector<std::uint32_t>& givenPalette) {
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) bitCount = 24;
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  const int w = image.width(), h = image.height();
  std::vector<std::uint32_t> palette;
  if (bitCount <= 8) {
    palette = givenPalette.empty() ? GreyRamp(bitCount) : givenPalette;
    // A longer palette is cut to what a pixel can index, so that an index never spills into
    // neighbouring pixels; a shorter one stays short and its size goes into the header.
    palette.resize(std::min<std::size_t>(palette.size(), std::size_t{1} << bitCount));
  }
  const std::size_t stride = ((static_cast<std::size_t>(w) * bitCount + 31) / 32) * 4;
  const std::size_t offBits = kFileHeaderSize + kInfoHeaderSize + palette.size() * 4;
  const std::size_t imageSize = stride * static_cast<std::size_t>(h);
  std::string s;
  s.reserve(offBits + imageSize);
  s += "BM";
  Put32(s, static_cast<std::uint32_t>(offBits + imageSize));
  Put32(s, 0);
  Put32(s, static_cast<std::uint32_t>(offBits));
  Put32(s, kInfoHeaderSize);
  Put32(s, static_cast<std::uint32_t>(w));
  Put32(s, static_cast<std::uint32_t>(h));
  Put16(s, 1);
  Put16(s, static_cast<std::uint32_t>(bitCount));
  Put32(s, 0);
  Put32(s, static_cast<std::uint32_t>(imageSize));
  Put32(s, 3780);  // 96 dots per inch
  Put32(s, 3780);
  Put32(s, static_cast<std::uint32_t>(palette.size()));
  Put32(s, 0);
  for (const std::uint32_t c : palette) {
    s += static_cast<char>(qBlue(c));
    s += static_cast<char>(qGreen(c));
    s += static_cast<char>(qRed(c));
    s += '\0';
  }
  TPaletteMap map(palette);
  std::string row(stride, '\0');
  for (int y = h - 1; y >= 0; --y) {
    // Packed pixels are combined with OR, so the bits of the previous row must go; the padding and
    // the fourth byte at 32 bits stay 0 as well.
    std::fill(row.begin(), row.end(), '\0');
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      if (bitCount <= 8) {
        const int perByte = 8 / bitCount;
        const int shift = 8 - bitCount * (x % perByte + 1);
        row[static_cast<std::size_t>(x / perByte)] |= static_cast<char>(map(line[x]) << shift);
      } else {
        const std::size_t at = static_cast<std::size_t>(x) * (bitCount / 8);
        row[at] = static_cast<char>(qBlue(line[x]));
        row[at + 1] = static_cast<char>(qGreen(line[x]));
        row[at + 2] = static_cast<char>(qRed(line[x]));
      }
    }
    s += row;
  }
  return s;
}

}  // namespace bmp

// ---------------------------------------------------------------- TBmpPicture

struct TBmpPicture::TKept {
  std::string File;
  QImage Image;
};

TBmpPicture::TBmpPicture() = default;
TBmpPicture::~TBmpPicture() = default;

void TBmpPicture::Assign(const TBmpPicture& source) {
  if (&source == this) return;
  Bitmap.Assign(source.Bitmap);
  bitCount_ = source.bitCount_;
  palette_ = source.palette_;
  kept_ = source.kept_;
}

void TBmpPicture::Clear() {
  Bitmap.SetSize(0, 0);
  kept_.reset();
}

TColor TBmpPicture::Pixel(int x, int y) const {
  const QImage& image = BitmapImage(Bitmap);
  if (!image.rect().contains(x, y)) return ClrInvalid;
  return FromQColor(QColor::fromRgb(image.pixel(x, y)));
}

void TBmpPicture::SetTransparent(bool on) {
  Bitmap.SetTransparent(on);
  Bitmap.SetTransparentColor(Pixel(0, 0));
}

void TBmpPicture::SetBitCount(int bits, const std::vector<TColor>& palette) {
  if (bits != 1 && bits != 4 && bits != 8 && bits != 32) bits = 24;
  bitCount_ = bits;
  palette_.clear();
  if (bits <= 8)
    for (const TColor c : palette) palette_.push_back(ToQColor(c).rgb());
  // Dropped so that the next save encodes at the new depth instead of returning the loaded bytes.
  kept_.reset();
}

void TBmpPicture::LoadFromFile(const std::filesystem::path& path) {
  std::string bytes;
  try {
    bytes = files::ReadFileBytes(path, files::kMaxWholeFileBytes);
  } catch (const std::exception& e) {
    throw EInvalidGraphic("Bilddatei \"" + path.string() + "\" kann nicht gelesen werden: " + e.what());
  }
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
    Bitmap.LoadFromFile(path);
    bitCount_ = 24;
    palette_.clear();
    kept_.reset();
    return;
  }
  try {
    LoadFromBmp(bytes);
  } catch (const EInvalidGraphic& e) {
    throw EInvalidGraphic("Bilddatei \"" + path.string() + "\" kann nicht gelesen werden: " + e.what());
  }
}

void TBmpPicture::LoadFromBmp(std::string_view file) {
  try {
    TakeBmp(file);
  } catch (const bmp::EBmpError& e) {
    throw EInvalidGraphic(e.what());
  }
}

// Decodes into locals first, so a file that the codec refuses leaves the picture as it was.
void TBmpPicture::TakeBmp(std::string_view file) {
  auto kept = std::make_shared<TKept>();
  int bits = 24;
  std::vector<std::uint32_t> palette;
  bmp::Decode(file, kept->Image, bits, palette);
  const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
  // Bytes behind the size the header gives are cut off, so they are not written again.
  kept->File.assign(file.substr(0, bmp::ReadHeader(p, file.size(), file.size()).FileSize));
  // QImage shares pixel data until one side is written, so drawing on the bitmap leaves the kept
  // image as loaded.
  BitmapImage(Bitmap) = kept->Image;
  bitCount_ = bits;
  palette_ = std::move(palette);
  kept_ = std::move(kept);
}

// The comparison goes by content: an untouched 16-bit file comes back as 16-bit although bitCount_
// says 24, while a changed pixel leads to encoding at 24.
std::string TBmpPicture::SaveToBmp() const {
  // Images that share their data compare at once; drawn-on ones pixel by pixel.
  if (kept_ && BitmapImage(Bitmap) == kept_->Image) return kept_->File;
  return EncodeBmp();
}

std::string TBmpPicture::EncodeBmp() const {
  // A picture without pixels becomes one white pixel, because ReadHeader refuses a width or height
  // of 0.
  if (Empty()) {
    QImage white(1, 1, QImage::Format_RGB32);
    white.fill(Qt::white);
    return bmp::Encode(white, 24, {});
  }
  return bmp::Encode(BitmapImage(Bitmap), bitCount_, palette_);
}

// The stream holds no separate length: the header, read first from at most kMaxHeaderBytes (14 +
// 124 + 12 + 1024 = 1174) bytes, tells how much belongs to the file. Reading then goes back to
// `start` for the whole file.
void TBmpPicture::ReadBmp(TReader& reader) {
  reader.FlushBuffer();
  const std::int64_t start = reader.Position();
  const std::int64_t left = std::max<std::int64_t>(0, reader.BytesLeft());
  std::uint8_t head[bmp::kMaxHeaderBytes];
  const std::size_t headSize = static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof head));
  reader.Read(head, headSize);
  try {
    const bmp::THeader header = bmp::ReadHeader(head, headSize, static_cast<std::size_t>(left));
    reader.SetPosition(start);
    std::string file(header.FileSize, '\0');
    reader.Read(file.data(), file.size());
    reader.FlushBuffer();
    TakeBmp(file);
  } catch (const bmp::EBmpError& e) {
    throw EReadError(readreason::AtPosition(start, e.Reason));
  }
}

// The file is written bare, without a length in front, as ReadBmp expects.
void TBmpPicture::WriteBmp(TWriter& writer) const {
  const std::string file = SaveToBmp();
  writer.FlushBuffer();
  writer.Write(file.data(), file.size());
  writer.FlushBuffer();
}
