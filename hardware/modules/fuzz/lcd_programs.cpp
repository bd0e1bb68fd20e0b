// Feeds arbitrary bytes to the text LCD's record readers: the first byte says
// whether the rest is a whole driver record (256 programs) or one insert
// record; what was read is rendered. Only stream errors may come out; the
// readers refuse counts the bytes cannot hold and rendering clamps stored
// digits, so memory stays bounded by the input.
#include <cstdint>
#include <memory>

#include "hardware/modules/IO_LCD.h"
#include "hardware/modules/LCDScreens.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // One driver for every run: building 256 programs each time would be the whole cost.
  static TLCD* driver = new TLCD;
  TMemoryStream m;
  m.WriteBuffer(data + 1, static_cast<std::int64_t>(size - 1));
  m.SetPosition(0);
  if (data[0] & 1) {
    try {
      TReader r(m);
      driver->readFromStream(m, r);
    } catch (const EStreamError&) {
    }
    for (auto& screen : driver->Screens) {
      screen->BuildRows();
      for (const std::string& row : screen->Rows)
        if (row.size() != lcd::RowLength) __builtin_trap();
    }
    return 0;
  }
  auto insert = std::make_unique<TInsert>();
  try {
    TReader r(m);
    insert->ReadRecord(r);
  } catch (const EStreamError&) {
    return 0;
  }
  if (insert->Render().size() > 2 * lcd::RowLength + 16 && insert->Kind != ikText && insert->Kind != ikBool)
    __builtin_trap();
  TLCDScreen screen;
  screen.ClearInserts();
  screen.Inserts.push_back(std::move(insert));
  screen.BuildRows();
  return 0;
}
