// The entry points of the Universal Library as C declarations: the binding takes the
// type of each from here and the test fake defines them against the same
// lines, so a parameter that differs fails the fake's build instead of making
// every call through the binding a call of the wrong function type.
#pragma once

#include <cstdint>

namespace cbw {

using Int = std::int32_t;
using Word = std::uint16_t;

}  // namespace cbw

extern "C" {
cbw::Int cbAIn(cbw::Int, cbw::Int, cbw::Int, cbw::Word*);
cbw::Int cbToEngUnits(cbw::Int, cbw::Int, cbw::Word, float*);
cbw::Int cbFromEngUnits(cbw::Int, cbw::Int, float, cbw::Word*);
cbw::Int cbAOut(cbw::Int, cbw::Int, cbw::Int, cbw::Word);
cbw::Int cbDBitIn(cbw::Int, cbw::Int, cbw::Int, cbw::Word*);
cbw::Int cbDBitOut(cbw::Int, cbw::Int, cbw::Int, cbw::Word);
cbw::Int cbDConfigBit(cbw::Int, cbw::Int, cbw::Int, cbw::Int);
cbw::Int cbDConfigPort(cbw::Int, cbw::Int, cbw::Int);
cbw::Int cbDIn(cbw::Int, cbw::Int, cbw::Word*);
cbw::Int cbDOut(cbw::Int, cbw::Int, cbw::Word);
cbw::Int cbCLoad32(cbw::Int, cbw::Int, std::uint32_t);
cbw::Int cbCIn32(cbw::Int, cbw::Int, std::uint32_t*);
cbw::Int cbSetConfig(cbw::Int, cbw::Int, cbw::Int, cbw::Int, cbw::Int);
cbw::Int cbTIn(cbw::Int, cbw::Int, cbw::Int, float*, cbw::Int);
cbw::Int cbVIn(cbw::Int, cbw::Int, cbw::Int, float*, cbw::Int);
}
