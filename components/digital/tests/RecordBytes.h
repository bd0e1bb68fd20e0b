// Records as bytes for the record tests: what a component writes, a component
// record of any version and pin counts followed by hand-made fields, and reading
// bytes back into a component.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/Bauteil.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

using TBytes = std::vector<std::uint8_t>;

inline TBytes BytesOf(const std::function<void(TWriter&)>& write) {
  TMemoryStream m;
  {
    TWriter w(m);
    write(w);
  }
  return {m.Memory(), m.Memory() + m.Size()};
}

inline TBytes RecordOf(TIOBauteil& c) {
  TMemoryStream m;
  return BytesOf([&](TWriter& w) { c.WriteToStream(m, w); });
}

// A component record of `version` (no pin inverted), then the fields `tail` writes.
inline TBytes RecordWith(int inputs, int outputs, std::uint8_t version, const std::function<void(TWriter&)>& tail) {
  return BytesOf([&](TWriter& w) {
    for (int v : {0, 400, 500, inputs, outputs}) w.WriteInteger(v);
    w.WriteBoolean(false);
    if (version >= 3)
      for (int i = 0; i < inputs + outputs; ++i) w.WriteBoolean(false);
    if (version >= 40) {
      w.WriteBoolean(false);
      w.WriteString("Stored");
    }
    tail(w);
  });
}

inline void ReadInto(TIOBauteil& c, const TBytes& bytes, std::uint8_t version = 44) {
  TMemoryStream m;
  m.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  m.Seek(0, soFromBeginning);
  TReader r(m);
  c.ReadFromStream(m, r, version);
}
