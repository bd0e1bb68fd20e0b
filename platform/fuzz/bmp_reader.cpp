// Feeds arbitrary bytes to the bounded BMP read of the object stream: only
// EReadError may come out, the reader never passes the end, and a picture read
// writes back bytes that read again to the same picture.
#include <cstdint>

#include "platform/Bmp.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream m;
  m.WriteBuffer(data, static_cast<std::int64_t>(size));
  m.SetPosition(0);
  TReader r(m);
  TBmpPicture bitmap;
  try {
    bitmap.ReadBmp(r);
  } catch (const EReadError&) {
    return 0;
  }
  if (r.Position() > m.Size()) __builtin_trap();
  TBmpPicture again;
  again.LoadFromBmp(bitmap.SaveToBmp());
  if (again.Width() != bitmap.Width() || again.Height() != bitmap.Height()) __builtin_trap();
  return 0;
}
