// ADAPTER: stand-ins for core/Format.h (StrToLogicValue, ValueToStr), which
// is being built on another branch. Remove when it is merged; nothing else in
// core defines these names, so a merge shows every leftover use.
#pragma once

#include <string>

namespace core_adapter {

long double StrToLogicValue(const std::string& text);
std::string ValueToStr(long double v);

}  // namespace core_adapter
