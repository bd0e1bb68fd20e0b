// One sample of a recording: time, then value (16 bytes, as recorders keep
// them). Shared by the plot widget, the recorders and their data files.
#pragma once

struct TSamplePoint {
  double Time = 0;
  double Value = 0;
};
static_assert(sizeof(TSamplePoint) == 16);
