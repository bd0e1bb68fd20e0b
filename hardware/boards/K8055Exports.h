// The entry points of the USB experiment board's library, one function type each:
// the binding takes the type of each from here and the test fake declares its C
// functions with the same types, so a parameter that differs fails the fake's
// build instead of making every call through the binding a call of the wrong
// function type. The extended board's and the HYGROSENS modules' libraries export
// OpenDevice and other names of this one with other types, and one batch of the
// unity build may hold all their bindings: so the C declarations are made only in
// the fake, which asks for them with FAKEVENDOR_DEFINES_EXPORTS.
#pragma once

#include <cstdint>

namespace k8055 {

// 32-bit integers (the Windows `long`), whatever a C `long` is here.
using Int = std::int32_t;

// Named as the library exports them.
namespace exports {
using OpenDevice = Int(Int);
using CloseDevice = void();
using ReadAllAnalog = void(Int*, Int*);
using ReadAllDigital = Int();
using OutputAllAnalog = void(Int, Int);
using WriteAllDigital = void(Int);
using ReadCounter = Int(Int);
using ResetCounter = void(Int);
using SetCounterDebounceTime = void(Int, Int);
}  // namespace exports

}  // namespace k8055

#ifdef FAKEVENDOR_DEFINES_EXPORTS
extern "C" {
k8055::exports::OpenDevice OpenDevice;
k8055::exports::CloseDevice CloseDevice;
k8055::exports::ReadAllAnalog ReadAllAnalog;
k8055::exports::ReadAllDigital ReadAllDigital;
k8055::exports::OutputAllAnalog OutputAllAnalog;
k8055::exports::WriteAllDigital WriteAllDigital;
k8055::exports::ReadCounter ReadCounter;
k8055::exports::ResetCounter ResetCounter;
k8055::exports::SetCounterDebounceTime SetCounterDebounceTime;
}
#endif
