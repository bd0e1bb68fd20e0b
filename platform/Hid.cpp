/*
 * Reaches HID devices through hidapi and gives every input report the same layout, with the report
 * number in byte 0. Callers get a backend from HidBackend, list or open devices there, and read
 * through the handle returned. On opening, the node's report descriptor decides once whether its
 * reports are numbered; each later read relies on that answer to place a leading 0 or not.
 * ReadQueued and Flush are built on the virtual Read alone, so a replacement backend's devices
 * inherit them.
 */
#include "platform/Hid.h"

#include <hidapi/hidapi.h>

#include <QString>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

// Packs reports back to back with no separator: two 8-byte reports give 16, the second starting at
// offset 8.
int IHidDevice::ReadQueued(std::uint8_t* buffer, int size) {
  int total = 0;
  while (total < size) {
    const int n = Read(buffer + total, size - total, 0);
    // Bytes already placed outrank a later error, so the caller still gets them.
    if (n < 0) return total == 0 ? -1 : total;
    if (n == 0) break;
    total += n;
  }
  return total;
}

void IHidDevice::Flush() {
  // Bounded: a device that reports faster than it is drained cannot hold the caller.
  std::uint8_t scratch[256];
  for (int k = 0; k < 4096; ++k)
    if (Read(scratch, static_cast<int>(sizeof scratch), 0) <= 0) return;
}

bool HidDescriptorNumbersReports(const std::uint8_t* descriptor, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t prefix = descriptor[i];
    if (prefix == 0xFE) {  // long item: size byte, tag byte, data
      if (i + 1 >= size) return false;
      // The size byte counts the data only; the 3 covers prefix, size and tag.
      i += 3 + descriptor[i + 1];
      continue;
    }
    // The mask drops the two size bits, so 0x85 (one data byte) matches as 0x84.
    if ((prefix & 0xFC) == 0x84) return true;  // global item Report ID
    // Size code 3 means four bytes. For 0x75 the code is 1, so the walk moves on by 2.
    const std::size_t data = (prefix & 3) == 3 ? 4 : (prefix & 3);
    i += 1 + data;
  }
  return false;
}

int HidReportLayout(bool numbered, const std::uint8_t* raw, int length, std::uint8_t* out, int size) {
  if (length <= 0 || size <= 0) return 0;
  if (numbered) {
    const int n = std::min(length, size);
    std::memmove(out, raw, static_cast<std::size_t>(n));
    return n;
  }
  // One byte is kept for the leading 0: length 8 into size 8 places 7 bytes and returns 8.
  const int n = std::min(length, size - 1);
  // The shift must come before the 0 is written, because raw may be out itself; memmove allows the
  // overlap.
  if (n > 0) std::memmove(out + 1, raw, static_cast<std::size_t>(n));
  out[0] = 0;
  return n + 1;
}

namespace {

// The descriptor of a hidraw node as the kernel shows it; hidapi of this
// system offers no call for it. Unknown: taken as unnumbered.
bool NodeNumbersReports(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string node = slash == std::string::npos ? path : path.substr(slash + 1);
  // "/dev/hidraw3" becomes "hidraw3", the name sysfs uses.
  if (node.rfind("hidraw", 0) != 0) return false;
  std::ifstream f("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
  if (!f) return false;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return HidDescriptorNumbersReports(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string Utf8(const wchar_t* w) { return w ? QString::fromWCharArray(w).toStdString() : std::string(); }

// Owns the hidapi handle and closes it on destruction, hence no copying.
class THidapiDevice : public IHidDevice {
 public:
  THidapiDevice(hid_device* d, bool numbered) : d_(d), numbered_(numbered) {}
  ~THidapiDevice() override { hid_close(d_); }
  THidapiDevice(const THidapiDevice&) = delete;
  THidapiDevice& operator=(const THidapiDevice&) = delete;

  int Read(std::uint8_t* buffer, int size, int timeoutMs) override {
    if (size <= 0) return 0;
    if (numbered_) return hid_read_timeout(d_, buffer, static_cast<std::size_t>(size), timeoutMs);
    // With no room for a data byte after the 0, nothing is read and the report stays queued;
    // ReadQueued then stops.
    if (size < 2) return 0;
    // Reading at buffer + 1 puts the data in its final place, leaving HidReportLayout just the 0
    // to add.
    const int n = hid_read_timeout(d_, buffer + 1, static_cast<std::size_t>(size - 1), timeoutMs);
    return n <= 0 ? n : HidReportLayout(false, buffer + 1, n, buffer, size);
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
  bool numbered_;
};

class THidapiBackend : public IHidBackend {
 public:
  bool Available() override {
    // 0 is untried, 1 usable, -1 failed; a failure is remembered and not retried.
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
    return d ? std::make_unique<THidapiDevice>(d, NodeNumbersReports(path)) : nullptr;
  }

 private:
  int state_ = 0;
};

IHidBackend* gHidBackend = nullptr;

}  // namespace

IHidBackend& HidrawBackend() {
  static THidapiBackend backend;
  return backend;
}

IHidBackend& HidBackend() { return gHidBackend ? *gHidBackend : HidrawBackend(); }

// Ownership stays with the caller, so the backend must outlive its use here. A nullptr result
// means the default was active, and passing it back restores that.
IHidBackend* SetHidBackend(IHidBackend* backend) {
  IHidBackend* old = gHidBackend;
  gHidBackend = backend;
  return old;
}
