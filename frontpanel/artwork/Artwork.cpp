/*
 * Collects the pictures of the artwork families and turns each into the bytes of a BMP file. A
 * TPicture carries its own drawing function, which Render runs on a filled image; RenderBmp then
 * encodes the result on a fixed palette chosen by bit depth.
 */
#include "frontpanel/artwork/Artwork.h"

#include <QImage>
#include <QPainter>

#include "platform/Bmp.h"

namespace artwork {

const std::vector<std::uint32_t>& Palette16() {
  static const std::vector<std::uint32_t> palette = {
      0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
      0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
  return palette;
}

const std::vector<std::uint32_t>& Palette256() {
  static const std::vector<std::uint32_t> palette = [] {
    std::vector<std::uint32_t> p;
    // Six steps of 51 run from 0 to 255, so cube colour (r, g, b) has index 36r + 6g + b; 216 cube
    // colours, 24 greys and the sixteen make 256.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) p.push_back(qRgb(r * 51, g * 51, b * 51));
    for (int i = 1; i <= 24; ++i) p.push_back(qRgb(i * 10, i * 10, i * 10));
    p.insert(p.end(), Palette16().begin(), Palette16().end());
    return p;
  }();
  return palette;
}

std::vector<TPicture> ArtworkPictures() {
  std::vector<TPicture> all = SwitchPictures();
  for (TPicture& p : KnobArtwork()) all.push_back(std::move(p));
  for (TPicture& p : GlyphArtwork()) all.push_back(std::move(p));
  return all;
}

std::string FileName(const TPicture& picture) {
  return (picture.Name.empty() ? std::to_string(picture.Resource) : picture.Name) + ".bmp";
}

QImage Render(const TPicture& picture) {
  QImage image(picture.Width, picture.Height, QImage::Format_RGB32);
  image.fill(picture.Transparent ? kBackground : 0xFFC0C0C0u);
  QPainter painter(&image);
  // Smoothing would blend edges with the background into colours that are neither the shape's nor
  // the key.
  painter.setRenderHint(QPainter::Antialiasing, false);
  picture.Draw(painter, picture.Width, picture.Height);
  painter.end();
  // The key colour belongs to the background alone, whatever a shape covers.
  if (picture.Transparent) image.setPixel(0, 0, kBackground);
  return image;
}

std::string RenderBmp(const TPicture& picture) {
  return bmp::Encode(Render(picture), picture.BitCount, picture.BitCount <= 4 ? Palette16() : Palette256());
}

}  // namespace artwork
