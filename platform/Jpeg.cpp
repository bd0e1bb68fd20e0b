/*
 * Decodes JPEG bytes held in memory with libjpeg. Decode checks the first bytes, lets DecodeInto
 * fill an RGB888 image row by row and converts that to RGB32; a libjpeg error jumps back into
 * DecodeInto and ends as a null image.
 */
#include "platform/Jpeg.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace jpeg {

namespace {

// libjpeg's default error handler ends the process; this one jumps back to Decode.
struct TErrorJump {
  // Must stay the first member: JumpBack casts the manager's address to the whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
  auto* err = reinterpret_cast<TErrorJump*>(info->err);
  std::longjmp(err->back, 1);
}

void Quiet(j_common_ptr, int) {}

// Kept free of objects with destructors: a longjmp may leave it at any call.
bool DecodeInto(const unsigned char* data, unsigned long size, QImage* out) {
  jpeg_decompress_struct info;
  TErrorJump err;
  info.err = jpeg_std_error(&err.manager);
  err.manager.error_exit = JumpBack;
  err.manager.emit_message = Quiet;
  // Set before the first libjpeg call that can fail, since an error needs a place to jump to.
  if (setjmp(err.back)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, size);
  jpeg_read_header(&info, TRUE);
  // Set between reading the header, which chooses a default, and starting, which fixes the format;
  // grey pictures then also fill three bytes per pixel.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
  *out = QImage(width, height, QImage::Format_RGB888);
  if (out->isNull()) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    // Asked for row by row because QImage pads rows to 4 bytes: a width of 5 takes 16 bytes, not
    // 15.
    JSAMPROW row = out->scanLine(static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool LooksLikeJpeg(std::string_view bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

QImage Decode(std::string_view bytes) {
  if (!LooksLikeJpeg(bytes)) return {};
  QImage image;
  if (!DecodeInto(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()),
                  &image))
    return {};
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace jpeg
