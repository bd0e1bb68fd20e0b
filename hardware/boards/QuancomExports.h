// The entry points of the Quancom card library, declared once for the binding and
// the fake: a fake export with other parameters fails the fake's build.
#pragma once

#include <cstdint>

namespace qlib {

using Handle = std::int32_t;
using Int = std::int32_t;

}  // namespace qlib

extern "C" {
qlib::Handle QAPIExtOpenCard(qlib::Int, qlib::Int);
qlib::Int QAPIExtCloseCard(qlib::Handle);
qlib::Int QAPIExtWriteDO1(qlib::Handle, qlib::Int, qlib::Int, qlib::Int);
qlib::Int QAPIExtWriteDO8(qlib::Handle, qlib::Int, qlib::Int, qlib::Int);
qlib::Int QAPIExtWriteDO16(qlib::Handle, qlib::Int, qlib::Int, qlib::Int);
qlib::Int QAPIExtWriteDO32(qlib::Handle, qlib::Int, qlib::Int, qlib::Int);
qlib::Int QAPIExtWriteDO64(qlib::Handle, qlib::Int, std::int64_t, qlib::Int);
qlib::Int QAPIExtReadDI1(qlib::Handle, qlib::Int, qlib::Int);
qlib::Int QAPIExtReadDI8(qlib::Handle, qlib::Int, qlib::Int);
qlib::Int QAPIExtReadDI16(qlib::Handle, qlib::Int, qlib::Int);
qlib::Int QAPIExtReadDI32(qlib::Handle, qlib::Int, qlib::Int);
std::int64_t QAPIExtReadDI64(qlib::Handle, qlib::Int, qlib::Int);
qlib::Int QAPIExtWriteDA(qlib::Handle, qlib::Int, qlib::Int, qlib::Int);
qlib::Int QAPIExtLatchDA(qlib::Handle);
qlib::Int QAPIExtReadAD(qlib::Handle, qlib::Int, qlib::Int);
}
