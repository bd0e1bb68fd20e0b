// The entry points of the extended USB board's library, one function type each:
// the binding takes the type of each from here and the test fake declares its C
// functions with the same types, so a parameter that differs fails the fake's
// build instead of making every call through the binding a call of the wrong
// function type. The USB experiment board's and the HYGROSENS modules' libraries
// export OpenDevice and other names of this one with other types, and one batch of
// the unity build may hold all their bindings: so the C declarations are made only
// in the fake, which asks for them with FAKEVENDOR_DEFINES_EXPORTS.
#pragma once

#include <cstdint>

namespace k8061 {

using Int = std::int32_t;

// Named as the library exports them.
namespace exports {
using OpenDevice = Int();
using CloseDevices = void();
// Eight values in the buffer.
using ReadAllAnalog = void(Int, Int*);
using ReadAllDigital = Int(Int);
using OutputAllAnalog = void(Int, Int*);
using OutputAllDigital = void(Int, Int);
using OutputPWM = void(Int, Int);
}  // namespace exports

}  // namespace k8061

#ifdef FAKEVENDOR_DEFINES_EXPORTS
extern "C" {
k8061::exports::OpenDevice OpenDevice;
k8061::exports::CloseDevices CloseDevices;
k8061::exports::ReadAllAnalog ReadAllAnalog;
k8061::exports::ReadAllDigital ReadAllDigital;
k8061::exports::OutputAllAnalog OutputAllAnalog;
k8061::exports::OutputAllDigital OutputAllDigital;
k8061::exports::OutputPWM OutputPWM;
}
#endif
