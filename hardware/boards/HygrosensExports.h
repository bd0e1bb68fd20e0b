// The entry points of the three HYGROSENS module libraries (relay card, IN32-OUT32,
// OUT8-IN8-AD4-DA), one function type each: the calls they share have the same
// types in all three. The bindings take the type of each from here and the test
// fake, one source for the three, declares its C functions with the same types,
// so a parameter that differs fails the fake's build instead of making every call
// through a binding a call of the wrong function type. The Velleman USB boards'
// libraries export OpenDevice and CloseDevice with other types, and one batch of
// the unity build may hold all their bindings: so the C declarations are made only
// in the fake, which asks for them with FAKEVENDOR_DEFINES_EXPORTS.
#pragma once

#include <cstdint>

namespace hygrosens {

using Int = std::int32_t;

// Named as the libraries export them.
namespace exports {
// All three.
using OpenDevice = Int(Int, const char*, Int, Int);
using CloseDevice = Int(Int);
using SetDeviceEnabled = Int(Int, Int);
using SetDeviceDisabled = Int(Int);
using GetDeviceError = Int(Int);
// The relay card and the OUT8-IN8-AD4-DA: sends the output byte and answers the input byte.
using PB_ReadByte = Int(Int, Int);
// The IN32-OUT32.
using PB_WriteBlockInc = Int(Int, Int, std::uint8_t*, Int);
using PB_ReadBlockInc = Int(Int, Int, std::uint8_t*, Int);
// The OUT8-IN8-AD4-DA.
using I2C_ReadBlock = Int(Int, Int, std::uint8_t*, Int);
using I2C_WriteBlock = Int(Int, Int, std::uint8_t*, Int);
}  // namespace exports

}  // namespace hygrosens

#ifdef FAKEVENDOR_DEFINES_EXPORTS
extern "C" {
hygrosens::exports::OpenDevice OpenDevice;
hygrosens::exports::CloseDevice CloseDevice;
hygrosens::exports::SetDeviceEnabled SetDeviceEnabled;
hygrosens::exports::SetDeviceDisabled SetDeviceDisabled;
hygrosens::exports::GetDeviceError GetDeviceError;
hygrosens::exports::PB_ReadByte PB_ReadByte;
hygrosens::exports::PB_WriteBlockInc PB_WriteBlockInc;
hygrosens::exports::PB_ReadBlockInc PB_ReadBlockInc;
hygrosens::exports::I2C_ReadBlock I2C_ReadBlock;
hygrosens::exports::I2C_WriteBlock I2C_WriteBlock;
}
#endif
