/*
 * Hands out the device backend installed last, which is borrowed and not deleted here, or a
 * fallback that opens nothing and fails every control call.
 */
#include "platform/DeviceIo.h"

namespace {

class TNoDeviceIo : public IDeviceIo {
 public:
  int Open(const std::string&) override { return -1; }
  bool Control(int, std::uint32_t, const std::uint8_t*, int, std::uint8_t*, int, int& returned) override {
    // Set on failure too, so the caller's count is defined.
    returned = 0;
    return false;
  }
  void Close(int) override {}
};

IDeviceIo* gDeviceIo = nullptr;

}  // namespace

IDeviceIo& NoDeviceIo() {
  static TNoDeviceIo backend;
  return backend;
}

IDeviceIo& DeviceIo() { return gDeviceIo ? *gDeviceIo : NoDeviceIo(); }

IDeviceIo* SetDeviceIo(IDeviceIo* backend) {
  IDeviceIo* old = gDeviceIo;
  gDeviceIo = backend;
  return old;
}
