// The BMP codec and its pictures: depths kept and read back by Qt's own reader with the same
// pixels, the loaded bytes given back unchanged, and the bounded read of one file
// from the object stream refusing damaged headers before allocating anything.
#include <gtest/gtest.h>

#include <QImage>

#include <sys/stat.h>

#include <filesystem>

#include "platform/Bmp.h"
#include "platform/Files.h"
#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"
#include "testsupport/platform/TempDir.h"

namespace {

// A small picture in the colours of a palette (palette pictures) or free colours.
QImage Pattern(int w, int h, const std::vector<std::uint32_t>& colours) {
  // Format_RGB32 is what the comparisons convert to, since images of different formats compare
  // unequal. With colours given, a pixel takes entry (3x + y) modulo their number: of eight
  // colours, pixel (2, 3) takes 9 % 8 = 1, white.
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, colours.empty() ? qRgb(x * 9 % 256, y * 7 % 256, (x + y) % 256)
                                           : colours[static_cast<std::size_t>(x * 3 + y) % colours.size()]);
  return image;
}

// Alpha is 0xFF in each entry, as in an RGB32 pixel. Black and white come first because the
// one-bit case takes just the first two.
const std::vector<std::uint32_t> kPalette{0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00,
                                          0xFF0000FF, 0xFF808080, 0xFFFFFF00, 0xFF00FFFF};

// Reads a little-endian number from its highest byte down, so the bytes 10 02 00 00 give 0x210.
// The cast to an unsigned byte keeps values above 0x7F from spreading their sign.
std::uint32_t U32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
  return v;
}
// Overwrites four bytes in place, lowest first, and leaves the length alone; the caller must make
// sure that at + 3 lies inside the text.
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

TEST(Bmp, EveryDepthReadsBackInQtWithTheSamePixels) {
  for (const int bits : {1, 4, 8, 24, 32}) {
    SCOPED_TRACE(bits);
    // One bit can name two colours, so that depth gets a palette of two and a pattern drawn from
    // the same two; otherwise the pixels could not come back equal.
    const std::vector<std::uint32_t> palette(kPalette.begin(), kPalette.begin() + (bits == 1 ? 2 : 8));
    const QImage source = Pattern(13, 7, bits <= 8 ? palette : std::vector<std::uint32_t>{});
    const std::string file = bmp::Encode(source, bits, bits <= 8 ? palette : std::vector<std::uint32_t>{});
    QImage byQt;
    ASSERT_TRUE(byQt.loadFromData(reinterpret_cast<const uchar*>(file.data()), static_cast<int>(file.size()), "BMP"));
    EXPECT_EQ(byQt.convertToFormat(QImage::Format_RGB32), source);

    TBmpPicture bitmap;
    bitmap.LoadFromBmp(file);
    EXPECT_EQ(bitmap.BitCount(), bits);
    EXPECT_EQ(BitmapImage(static_cast<const TBitmap&>(bitmap.Bitmap)), source);
    EXPECT_EQ(bitmap.SaveToBmp(), file);
    EXPECT_EQ(bitmap.EncodeBmp(), file);
  }
}

TEST(Bmp, SixteenAndThirtyTwoBitFieldsAreRead) {
  // 2 x 1 pixels, 5-6-5 bit fields: pure red and pure blue.
  std::string file = bmp::Encode(Pattern(2, 1, {}), 24, {});
  // The first 54 bytes are the 14-byte file header and the 40-byte info header; the rows of the
  // encoded picture are thrown away and new ones are appended below.
  const std::string header = file.substr(0, 54);
  for (const int bits : {16, 32}) {
    std::string f = header;
    // The pixels now start at 66, behind three colour masks of four bytes each.
    Put32(f, 10, 54 + 12);
    f[28] = static_cast<char>(bits);
    // Compression 3 says that the masks give the place of red, green and blue in a pixel.
    Put32(f, 30, 3);
    // The size taken over from the 24-bit file no longer fits, and zero leaves it open.
    Put32(f, 2, 0);
    if (bits == 16) {
      for (const std::uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) f += std::string(reinterpret_cast<const char*>(&m), 4);
      // Low byte first, the pixels are 0xF800, all red bits, and 0x001F, all blue bits. Two pixels
      // of two bytes fill the four-byte row without padding.
      f += std::string("\x00\xF8\x1F\x00", 4);
    } else {
      for (const std::uint32_t m : {0xFF0000u, 0xFF00u, 0xFFu})
        f += std::string(reinterpret_cast<const char*>(&m), 4);
      f += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);
    }
    TBmpPicture bitmap;
    bitmap.LoadFromBmp(f);
    // A TColor holds red in its lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
    EXPECT_EQ(bitmap.Pixel(0, 0), 0x0000FF) << bits;
    EXPECT_EQ(bitmap.Pixel(1, 0), 0xFF0000) << bits;
  }
}

TEST(Bmp, DrawingDropsTheKeptBytes) {
  const std::string file = bmp::Encode(Pattern(5, 5, kPalette), 4, kPalette);
  TBmpPicture bitmap;
  bitmap.LoadFromBmp(file);
  // Pixel (0, 0) was black, the palette's first entry, so this is a real change. Red is in the
  // palette too, which lets the picture stay at 4 bits and the new file keep its length.
  bitmap.Bitmap.Canvas().SetPixels(0, 0, 0x0000FF);
  const std::string again = bitmap.SaveToBmp();
  EXPECT_NE(again, file);
  EXPECT_EQ(again.size(), file.size());
  TBmpPicture read;
  read.LoadFromBmp(again);
  EXPECT_EQ(read.Pixel(0, 0), 0x0000FF);
  EXPECT_EQ(read.BitCount(), 4);
}

// What follows the picture in the stream, to show the reader stops exactly after it.
std::string WithTail(const std::string& file) {
  TMemoryStream m;
  {
    // The writer ends with this block, before the stream's memory is read, so that bytes it may
    // still hold are written first. The 7 in front makes the picture start away from position 0.
    TWriter w(m);
    w.WriteInteger(7);
    w.Write(file.data(), file.size());
    w.WriteInteger(42);
  }
  return std::string(reinterpret_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size()));
}

// Expects the bytes of WithTail. Cases that should throw leave out the last argument; the others
// get the number behind the picture, which is 42 if the reader took neither too much nor too
// little.
void ReadPicture(const std::string& bytes, TBmpPicture& bitmap, int* after = nullptr) {
  TMemoryStream m;
  m.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  m.Seek(0, soFromBeginning);
  TReader r(m);
  EXPECT_EQ(r.ReadInteger(), 7);
  bitmap.ReadBmp(r);
  if (after) *after = r.ReadInteger();
}

TEST(Bmp, OneFileIsReadFromTheObjectStream) {
  const std::string file = bmp::Encode(Pattern(9, 4, kPalette), 4, kPalette);
  // With a size field of zero the reader has to work out the length itself: 9 pixels at 4 bits
  // take 5 bytes, padded to 8, so four rows take 32. Saving must give the zero back too.
  for (const bool zeroSize : {false, true}) {
    std::string f = file;
    if (zeroSize) Put32(f, 2, 0);
    TBmpPicture bitmap;
    int after = 0;
    ReadPicture(WithTail(f), bitmap, &after);
    EXPECT_EQ(after, 42);
    EXPECT_EQ(bitmap.Width(), 9);
    EXPECT_EQ(bitmap.SaveToBmp(), f);
  }
}

TEST(Bmp, DamagedFilesRaiseTheReadError) {
  const std::string file = bmp::Encode(Pattern(9, 4, kPalette), 4, kPalette);
  // Damages a copy of the bare file and wraps it afterwards, so the numbers around the picture
  // stay whole and the offsets are those of the BMP format.
  auto edit = [&](auto change) {
    std::string f = file;
    change(f);
    return WithTail(f);
  };
  // The offsets are 2 for the file size, 14 for the info header's size, 18 and 22 for width and
  // height, 28 for the bit count, 30 for the compression and 46 for the number of palette colours.
  // Seventeen colours are one more than 4 bits can name.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"truncated", WithTail(file).substr(0, 60)},
      {"size beyond the stream", edit([](std::string& f) { Put32(f, 2, 1u << 30); })},
      {"size below the rows", edit([](std::string& f) { Put32(f, 2, U32(f, 2) - 4); })},
      {"width 100000", edit([](std::string& f) { Put32(f, 18, 100000); })},
      {"height 0", edit([](std::string& f) { Put32(f, 22, 0); })},
      {"signature XX", edit([](std::string& f) { f[0] = 'X', f[1] = 'X'; })},
      {"bit count 7", edit([](std::string& f) { f[28] = 7; })},
      {"run-length compressed", edit([](std::string& f) { Put32(f, 30, 2); })},
      {"palette larger than the depth", edit([](std::string& f) { Put32(f, 46, 17); })},
      {"info header of 12 bytes", edit([](std::string& f) { Put32(f, 14, 12); })},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TBmpPicture bitmap;
    EXPECT_THROW(ReadPicture(k.bytes, bitmap), EReadError);
  }
  TBmpPicture bitmap;
  // Loading from a text reports damage with the picture's own error, not the stream's. Headers and
  // rows alone need 54 + 32 = 86 bytes, so 80 are too few.
  EXPECT_THROW(bitmap.LoadFromBmp(file.substr(0, 80)), EInvalidGraphic);
}

// A picture a project names may be a pipe (which would wait for a writer), a device
// that never ends or a file larger than any picture the decoder takes: each is an
// unreadable picture at once, for both readers.
TEST(Bmp, PicturesThatAreNoFilesOrTooLargeAreUnreadable) {
  TTempDir dir;
  const std::filesystem::path pipe = dir / "bild.bmp";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::filesystem::path huge = dir / "riesig.bmp";
  files::AtomicWriteFile(huge, bmp::Encode(Pattern(9, 4, kPalette), 4, kPalette));
  // The file still begins with a good picture and is just one byte over the limit, so the size
  // alone must be the reason for refusing it.
  std::filesystem::resize_file(huge, files::kMaxWholeFileBytes + 1);
  for (const std::filesystem::path& file : {pipe, huge, std::filesystem::path("/dev/zero")}) {
    SCOPED_TRACE(file.string());
    TBmpPicture picture;
    EXPECT_THROW(picture.LoadFromFile(file), EInvalidGraphic);
    TBitmap bitmap;
    EXPECT_THROW(bitmap.LoadFromFile(file), EInvalidGraphic);
  }
}

TEST(Bmp, AnEmptyBitmapWritesOneWhitePixel) {
  // A height of 0 is refused on reading, as the damaged files show, so an empty picture needs a
  // real pixel in the stream to be readable again.
  TBmpPicture empty;
  TMemoryStream m;
  {
    TWriter w(m);
    w.WriteInteger(7);
    empty.WriteBmp(w);
    w.WriteInteger(42);
  }
  const std::string bytes(reinterpret_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size()));
  TBmpPicture read;
  int after = 0;
  ReadPicture(bytes, read, &after);
  EXPECT_EQ(after, 42);
  EXPECT_EQ(read.Width(), 1);
  EXPECT_EQ(read.Pixel(0, 0), 0xFFFFFF);
}

}  // namespace
