// The Parvo-9 module's library: the bridge's three calls it offers, logged.
#include <cstdint>

#include "hardware/modules/PARVO9Exports.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

// There is no model behind this fake, so a reset has nothing to do and a script is refused with 0
// for every key.
void FakeModelReset() {}
int FakeModelScript(const char*, const void*, int) { return 0; }

extern "C" {
void* CH341OpenDevice(std::uint32_t index) {
  fakevendor::Log("OpenDevice %u\n", index);
  // One is added so that index 0 does not yield a null handle.
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(index + 1));
}
void CH341CloseDevice(std::uint32_t index) { fakevendor::Log("CloseDevice %u\n", index); }
std::int32_t CH341SetOutput(std::uint32_t index, std::uint32_t enable, std::uint32_t direction, std::uint32_t data) {
  fakevendor::Log("SetOutput %u %X %X %X\n", index, enable, direction, data);
  return 1;
}
}
