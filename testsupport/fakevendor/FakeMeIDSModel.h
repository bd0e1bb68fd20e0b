// The model behind the fake of the IDS driver system library, as one plain
// record a test or fuzz target scripts whole ("model"): devices with their
// name and bus type, subdevices with type, subtype, channel count, capability
// bits, ranges and one value per channel. Counts are answered as given, so a
// script may claim more than the arrays hold; what lies beyond reads as 0.
#pragma once

#include <cstdint>

namespace fakeids {

struct TRange {
  std::int32_t Unit;
  double Min;
  double Max;
  std::int32_t MaxData;
};

struct TSubdevice {
  std::int32_t Type;
  std::int32_t SubType;
  std::int32_t Channels;
  std::int32_t Caps;
  std::int32_t RangeCount;
  TRange Ranges[4];
  std::int32_t Values[64];
};

struct TDevice {
  char Name[32];
  std::int32_t BusType;
  std::int32_t SubdeviceCount;
  TSubdevice Subdevices[4];
};

struct TModel {
  std::int32_t DeviceCount;
  TDevice Devices[3];
};

}  // namespace fakeids
