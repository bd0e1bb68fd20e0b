// The printer-port I/O card's library: it drives the cards' I2C bus through a
// printer port of its own choosing; channels and chips count across up to
// four cards on one bus.
#pragma once

#include <cstdint>

#include "hardware/boards/VendorLibrary.h"

namespace k8d {

using Int = std::int32_t;

TVendorBinding& Binding();

extern const TVendorEntry<Int(Int)> ReadADchannel;
extern const TVendorEntry<void(Int, Int)> OutputDACchannel;
extern const TVendorEntry<void(Int, Int)> OutputDAchannel;
extern const TVendorEntry<Int(Int)> ReadIOchip;
extern const TVendorEntry<void(Int, Int)> IOoutput;
extern const TVendorEntry<void()> ConfigAllIOasOutput;
extern const TVendorEntry<void()> Start_K8000;
extern const TVendorEntry<void()> Stop_K8000;
extern const TVendorEntry<void(Int)> SelectI2CprinterPort;
extern const TVendorEntry<void(Int)> SetI2CprinterPortAddress;

}  // namespace k8d

bool LoadK8DLibrary();
