// The program's pictures drawn by code: each picture is a resource number, a size,
// a bit depth on a fixed palette and a drawing made of shapes only (no fonts, no
// smoothing), so every machine makes the same files. The generator writes them as
// BMP files with a resource list for the program; families of pictures add their
// rows to ArtworkPictures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPainter;
class QImage;

namespace artwork {

struct TPicture {
  int Resource = 0;
  // Pictures the program finds by name ("POTI0") rather than by number.
  std::string Name;
  int Width = 0;
  int Height = 0;
  int BitCount = 8;  // 4 or 8
  // Transparent pictures stand on kBackground, which no shape uses.
  bool Transparent = false;
  std::function<void(QPainter&, int width, int height)> Draw;
};

// Magenta: the background of transparent pictures, in the top-left pixel.
constexpr std::uint32_t kBackground = 0xFFFF00FFu;

// The fixed palettes (0xAARRGGBB): the sixteen standard colours, and 256 colours
// (a 6 x 6 x 6 cube, a grey ramp and the sixteen).
const std::vector<std::uint32_t>& Palette16();
const std::vector<std::uint32_t>& Palette256();

// The switch pictures: 11 kinds in 5 colours, off (base + 2 x kind) and on (+ 1),
// bases 12100, 12200, 12300, 12400, 12500.
std::vector<TPicture> SwitchPictures();
// The knob pictures "POTI0" .. "POTI9", square, seen from above: metallic silver,
// plastic grey, blue, green, red, yellow, metallic blue, green, red, yellow.
std::vector<TPicture> KnobArtwork();
// Button glyphs by name: "RETURN" (16 x 16, 16 colours).
std::vector<TPicture> GlyphArtwork();
// Every picture the generator writes.
std::vector<TPicture> ArtworkPictures();

// The picture painted on its background.
QImage Render(const TPicture& picture);
// "<Name>.bmp", or "<Resource>.bmp" for a picture without a name.
std::string FileName(const TPicture& picture);
// The picture as the BMP file the program reads.
std::string RenderBmp(const TPicture& picture);

}  // namespace artwork
