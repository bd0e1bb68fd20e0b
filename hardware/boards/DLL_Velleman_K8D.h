// The printer-port I/O card's library: it drives the cards' I2C bus through a
// printer port of its own choosing; channels and chips count across up to
// four cards on one bus.
#pragma once

#include "hardware/boards/K8DExports.h"
#include "hardware/boards/VendorLibrary.h"

namespace k8d {

TVendorBinding& Binding();

extern const TVendorEntry<decltype(::ReadADchannel)> ReadADchannel;
extern const TVendorEntry<decltype(::OutputDACchannel)> OutputDACchannel;
extern const TVendorEntry<decltype(::OutputDAchannel)> OutputDAchannel;
extern const TVendorEntry<decltype(::ReadIOchip)> ReadIOchip;
extern const TVendorEntry<decltype(::IOoutput)> IOoutput;
extern const TVendorEntry<decltype(::ConfigAllIOasOutput)> ConfigAllIOasOutput;
extern const TVendorEntry<decltype(::Start_K8000)> Start_K8000;
extern const TVendorEntry<decltype(::Stop_K8000)> Stop_K8000;
extern const TVendorEntry<decltype(::SelectI2CprinterPort)> SelectI2CprinterPort;
extern const TVendorEntry<decltype(::SetI2CprinterPortAddress)> SetI2CprinterPortAddress;

}  // namespace k8d

bool LoadK8DLibrary();
