// A driver's record carried over to another driver as a sheet file would.
#pragma once

#include "hardware/framework/IO_Framework.h"
#include "testsupport/hardware/HwFixtures.h"

// Writes `from`'s record and reads it into `to` (which may be `from` itself).
inline void CopyRecord(TIOInterface& from, TIOInterface& to) {
  ReadBytes(Written([&](TStream& s, TWriter& w) { from.writeToStream(s, w); }),
            [&](TStream& s, TReader& r) { to.readFromStream(s, r); });
}
