// JPEG pictures are decoded by libjpeg rather than an image plugin, so a
// picture reads the same wherever the program runs.
#pragma once

#include <QImage>
#include <string_view>

namespace jpeg {

// The file starts like a JPEG stream (start-of-image marker).
bool LooksLikeJpeg(std::string_view bytes);
// The picture in RGB32; a null image when the data is damaged or no JPEG.
QImage Decode(std::string_view bytes);

}  // namespace jpeg
