// Feeds arbitrary bytes to the typed reader. The first byte says how many of the
// following bytes choose read operations; the rest is the stream. Only EReadError
// may come out; a re-encoded value must decode to itself.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Cp1252.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

void CheckExtended(Extended v) {
  const Extended again = ExtendedFromBytes(ExtendedToBytes(v));
  if (!(again == v || (std::isnan(again) && std::isnan(v)))) __builtin_trap();
}

void CheckText(const std::string& s) {
  if (ValidUtf8(s) != s) __builtin_trap();  // the reader only hands out valid UTF-8
  const std::string single = Utf8ToCp1252(s);
  if (Utf8ToCp1252(Cp1252ToUtf8(single)) != single) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t nOps = std::min<std::size_t>(data[0], size - 1);
  const std::uint8_t* ops = data + 1;
  TMemoryStream m;
  m.WriteBuffer(data + 1 + nOps, static_cast<std::int64_t>(size - 1 - nOps));
  m.SetPosition(0);
  TReader r(m, 16 + (nOps % 64));
  try {
    for (std::size_t i = 0; i < nOps; ++i) {
      const std::uint8_t op = ops[i];
      switch (op % 18) {
        case 0: r.ReadInteger(); break;
        case 1: r.ReadBoolean(); break;
        case 2: CheckText(r.ReadString()); break;
        case 3: CheckExtended(r.ReadFloat()); break;
        case 4: r.ReadValue(); break;
        case 5: r.NextValue(); break;
        case 6: r.ReadCount(); break;
        case 7: r.ReadRawInt16(); break;
        case 8: r.ReadRawInt32(); break;
        case 9: r.ReadRawInt64(); break;
        case 10: CheckExtended(r.ReadRawExtended()); break;
        case 11: {
          const Extended v = r.ReadRawReal48();
          if (Real48FromBytes(Real48ToBytes(v)) != v) __builtin_trap();
          break;
        }
        case 12: CheckText(r.ReadShortString(op / 18 * 17)); break;
        case 13: r.ReadRawDouble(); break;
        case 14: r.ReadRawSingle(); break;
        case 15: r.FlushBuffer(); break;
        case 16: r.SetPosition(op % 8 <= r.Position() ? r.Position() - op % 8 : 0); break;
        case 17: if (r.BytesLeft() < 0) __builtin_trap(); break;
      }
      if (r.Position() > m.Size()) __builtin_trap();
    }
  } catch (const EReadError&) {
  }
  return 0;
}
