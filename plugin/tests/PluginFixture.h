// The plug-in library loaded as the DLL-import component loads it, its entry
// points, and host-side arrays of 101 doubles whose first bytes hold a block.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "components/system/include/korvix_dllimport.h"
#include "platform/DynLib.h"
#include "plugin/ConfigBlock.h"
#include "testsupport/deviceapi/SimFixture.h"

namespace plugintest {

struct TPlugin {
  TPlugin() : module(LoadLibrary(QUILOMID_PLUGIN_PATH)) {
    EXPECT_NE(module, nullptr) << DynLibError();
    NumInputs = Fn<KorvixCNumInputsEx>("CNumInputsEx");
    NumOutputs = Fn<KorvixCNumOutputsEx>("CNumOutputsEx");
    InputName = Fn<KorvixGetInputName>("GetInputName");
    OutputName = Fn<KorvixGetOutputName>("GetOutputName");
    Start = Fn<KorvixCSimStart>("CSimStart");
    Calculate = Fn<KorvixCCalculate>("CCalculate");
    Stop = Fn<KorvixCSimStop>("CSimStop");
  }
  ~TPlugin() { FreeLibrary(module); }
  template <class F>
  F Fn(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(module, name));
  }
  HMODULE module;
  KorvixCNumInputsEx NumInputs;
  KorvixCNumOutputsEx NumOutputs;
  KorvixGetInputName InputName;
  KorvixGetOutputName OutputName;
  KorvixCSimStart Start;
  KorvixCCalculate Calculate;
  KorvixCSimStop Stop;
};

// One component's arrays as the host keeps them.
struct THostArrays {
  std::array<double, KORVIX_DLL_VALUES> in{}, out{}, user{};
  quilomid::Block Block() { return quilomid::Block(reinterpret_cast<std::uint8_t*>(user.data())); }
  // A block of the built-in values, then whatever `configure` sets.
  template <class F>
  THostArrays& Configure(F configure) {
    Block().Reset();
    configure(Block());
    return *this;
  }
};

// The names a count function announces, as the host asks for them: count first.
template <class Count, class Name>
std::vector<std::string> PinNames(Count count, Name name, double* user) {
  std::vector<std::string> names;
  const int n = count(user);
  for (int i = 0; i < n; ++i) {
    char buffer[KORVIX_DLL_NAME_SIZE] = {};
    name(i, buffer);
    names.push_back(buffer);
  }
  return names;
}
inline std::vector<std::string> InputNames(TPlugin& p, double* user) {
  return PinNames(p.NumInputs, p.InputName, user);
}
inline std::vector<std::string> OutputNames(TPlugin& p, double* user) {
  return PinNames(p.NumOutputs, p.OutputName, user);
}

// "IO-a" .. "IO-b" and the like.
inline std::vector<std::string> Series(const std::string& stem, int from, int to) {
  std::vector<std::string> names;
  for (int n = from; n <= to; ++n) names.push_back(stem + std::to_string(n));
  return names;
}

inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace plugintest
