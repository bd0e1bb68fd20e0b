// The UD library of the LabJack UE9, U3 and U6: requests are queued per device
// handle, executed together, and their results fetched one by one. Every call
// answers the library's error code, which the drivers leave unread.
#pragma once

#include <cstdint>

#include "hardware/boards/LabJackUDExports.h"
#include "hardware/boards/VendorLibrary.h"

namespace labjackud {

TVendorBinding& Binding();

extern const TVendorEntry<decltype(::OpenLabJack)> OpenLabJack;
extern const TVendorEntry<decltype(::AddRequest)> AddRequest;
extern const TVendorEntry<decltype(::GoOne)> GoOne;
extern const TVendorEntry<decltype(::GetResult)> GetResult;
extern const TVendorEntry<decltype(::ePut)> ePut;
extern const TVendorEntry<decltype(::eGet)> eGet;

// The library's own numbers, as the device expects them.
inline constexpr std::int32_t LJ_dtUE9 = 9;
inline constexpr std::int32_t LJ_dtU3 = 3;
inline constexpr std::int32_t LJ_dtU6 = 6;
inline constexpr std::int32_t LJ_ctUSB = 1;
inline constexpr std::int32_t LJ_ctETHERNET = 2;
inline constexpr std::int32_t LJ_ioGET_AIN = 10;
inline constexpr std::int32_t LJ_ioGET_AIN_DIFF = 15;
inline constexpr std::int32_t LJ_ioPUT_AIN_RANGE = 2000;
inline constexpr std::int32_t LJ_ioPUT_ANALOG_ENABLE_BIT = 2013;
inline constexpr std::int32_t LJ_ioPIN_CONFIGURATION_RESET = 2017;
inline constexpr std::int32_t LJ_ioPUT_CONFIG = 1000;
inline constexpr std::int32_t LJ_ioPUT_DAC = 20;
inline constexpr std::int32_t LJ_ioPUT_DAC_ENABLE = 2002;
inline constexpr std::int32_t LJ_ioGET_DIGITAL_BIT = 30;
inline constexpr std::int32_t LJ_ioPUT_DIGITAL_BIT = 40;
inline constexpr std::int32_t LJ_ioGET_COUNTER = 50;
inline constexpr std::int32_t LJ_ioPUT_COUNTER_ENABLE = 2008;
inline constexpr std::int32_t LJ_ioPUT_COUNTER_RESET = 2012;
inline constexpr std::int32_t LJ_ioGET_TIMER = 60;
inline constexpr std::int32_t LJ_ioPUT_TIMER_VALUE = 2006;
inline constexpr std::int32_t LJ_ioPUT_TIMER_MODE = 2004;
inline constexpr std::int32_t LJ_ioBUZZER = 300;
inline constexpr std::int32_t LJ_chNUMBER_TIMERS_ENABLED = 1000;
inline constexpr std::int32_t LJ_chTIMER_CLOCK_BASE = 1001;
inline constexpr std::int32_t LJ_chTIMER_CLOCK_DIVISOR = 1002;
inline constexpr std::int32_t LJ_chTIMER_COUNTER_PIN_OFFSET = 1003;
inline constexpr std::int32_t LJ_rgBIP5V = 3;
inline constexpr std::int32_t LJ_rgUNI5V = 103;
inline constexpr std::int32_t LJ_rgUNI2P5V = 105;
inline constexpr std::int32_t LJ_rgUNI1P25V = 107;
inline constexpr std::int32_t LJ_rgUNIP625V = 109;

}  // namespace labjackud

// The loader: true once the library is bound.
bool LoadLabJackUDLibrary();
