// Quarter turns of a bitmap, as the switch element turns its pictures and its look
// dialog the previews and the user's pictures. Left and right turns move the pixel
// rows of the BMP file and keep its bit depth; the half turn redraws the picture
// at 24 bits per pixel.
#pragma once

class TBmpPicture;

// 90 degrees counter-clockwise: the top-right pixel goes to the top left.
void RotateBitmapLeft(TBmpPicture& bitmap);
// 90 degrees clockwise (a left turn, then a half turn).
void RotateBitmapRight(TBmpPicture& bitmap);
void RotateBitmap180(TBmpPicture& bitmap);
