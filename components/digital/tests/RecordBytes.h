// Records as bytes for the record tests: a component record of any version and pin
// counts followed by hand-made fields (what a component writes, and reading bytes
// back into it, are the every-class suites' RecordOf and ReadInto).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/Bauteil.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"
#include "testsupport/classes/Records.h"

inline TBytes BytesOf(const std::function<void(TWriter&)>& write) {
  TMemoryStream m;
  {
    TWriter w(m);
    write(w);
  }
  return {m.Memory(), m.Memory() + m.Size()};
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
