#include "platform/Hid.h"

#include <hidapi/hidapi.h>

#include <QString>

namespace {

std::string Utf8(const wchar_t* w) { return w ? QString::fromWCharArray(w).toStdString() : std::string(); }

class THidapiDevice : public IHidDevice {
 public:
  explicit THidapiDevice(hid_device* d) : d_(d) {}
  ~THidapiDevice() override { hid_close(d_); }
  THidapiDevice(const THidapiDevice&) = delete;
  THidapiDevice& operator=(const THidapiDevice&) = delete;

  int Read(std::uint8_t* buffer, int size, int timeoutMs) override {
    if (size <= 0) return 0;
    return hid_read_timeout(d_, buffer, static_cast<std::size_t>(size), timeoutMs);
  }
  int Write(const std::uint8_t* data, int size) override {
    return size <= 0 ? 0 : hid_write(d_, data, static_cast<std::size_t>(size));
  }
  int GetFeature(std::uint8_t* buffer, int size) override {
    return size <= 0 ? -1 : hid_get_feature_report(d_, buffer, static_cast<std::size_t>(size));
  }
  int SetFeature(const std::uint8_t* data, int size) override {
    return size <= 0 ? -1 : hid_send_feature_report(d_, data, static_cast<std::size_t>(size));
  }

 private:
  hid_device* d_;
};

class THidapiBackend : public IHidBackend {
 public:
  bool Available() override {
    if (state_ == 0) state_ = hid_init() == 0 ? 1 : -1;
    return state_ > 0;
  }
  std::vector<THidDeviceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
    std::vector<THidDeviceEntry> list;
    if (!Available()) return list;
    hid_device_info* all = hid_enumerate(vendorId, productId);
    for (hid_device_info* i = all; i; i = i->next) {
      THidDeviceEntry e;
      e.Path = i->path ? i->path : "";
      e.VendorId = i->vendor_id;
      e.ProductId = i->product_id;
      e.Product = Utf8(i->product_string);
      e.Manufacturer = Utf8(i->manufacturer_string);
      e.Interface = i->interface_number;
      if (hid_device* d = hid_open_path(i->path)) {
        e.Opens = true;
        hid_close(d);
      }
      list.push_back(std::move(e));
    }
    hid_free_enumeration(all);
    return list;
  }
  std::unique_ptr<IHidDevice> Open(const std::string& path) override {
    if (!Available() || path.empty()) return nullptr;
    hid_device* d = hid_open_path(path.c_str());
    return d ? std::make_unique<THidapiDevice>(d) : nullptr;
  }

 private:
  int state_ = 0;
};

IHidBackend* gBackend = nullptr;

}  // namespace

IHidBackend& HidrawBackend() {
  static THidapiBackend backend;
  return backend;
}

IHidBackend& HidBackend() { return gBackend ? *gBackend : HidrawBackend(); }

IHidBackend* SetHidBackend(IHidBackend* backend) {
  IHidBackend* old = gBackend;
  gBackend = backend;
  return old;
}
