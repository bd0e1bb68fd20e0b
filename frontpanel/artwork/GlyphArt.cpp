// Small button glyphs found by name: "RETURN", the black return arrow on silver of
// the buttons that take a typed input over (the numeric input, the text input).
#include <QPainter>

#include "frontpanel/artwork/Artwork.h"

namespace artwork {

std::vector<TPicture> GlyphArtwork() {
  TPicture ret;
  ret.Name = "RETURN";
  ret.Width = 16;
  ret.Height = 16;
  ret.BitCount = 4;
  ret.Draw = [](QPainter& p, int, int) {
    // The stem down the right, the stroke back to the left and the arrow head.
    p.fillRect(11, 3, 2, 8, Qt::black);
    p.fillRect(5, 9, 8, 2, Qt::black);
    for (int i = 0; i < 4; ++i) p.fillRect(2 + i, 10 - i - 1, 1, 2 * i + 2, Qt::black);
  };
  return {ret};
}

}  // namespace artwork
