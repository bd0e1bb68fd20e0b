// USB transport of the Quilo devices: the abstract device, the framing
// protocol that turns block reads and writes into bulk transfers, and the
// libusb implementation with the bus scan.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct libusb_device;
struct libusb_device_handle;

namespace core {

// Everything a device model needs of its connection: block and register
// access at 32-bit device addresses.
class Device {
 public:
  virtual ~Device() = default;
  virtual bool IsEthernet() const = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void SetProtocol(int version, int writeEndpoint, int readEndpoint) = 0;
  virtual void WriteBlock(uint32_t address, const uint8_t* data, int size, bool fixedAddress) = 0;
  virtual void ReadBlock(uint32_t address, uint8_t* data, int size, bool fixedAddress) = 0;
  virtual void WriteRegister(uint32_t address, uint32_t value) = 0;
  virtual uint32_t ReadRegister(uint32_t address) = 0;
  virtual int GetProductId() const = 0;
  virtual std::string GetIdentifier() const = 0;
  virtual void SetTimeout(int milliseconds) = 0;
  virtual int GetTimeout() const = 0;
};

}  // namespace core

namespace core_impl {

// A raw byte pipe: one call is one bulk transfer in each direction.
class DirectInOutDevice {
 public:
  virtual ~DirectInOutDevice() = default;
  virtual void Write(const uint8_t* data, int size) = 0;
  virtual void Read(uint8_t* data, int size) = 0;
};

class ProtocolBase {
 public:
  virtual ~ProtocolBase() = default;
  virtual int GetMaxTransferSize() const = 0;
  virtual void WriteBlock(DirectInOutDevice& pipe, uint32_t address, const uint8_t* data, int size,
                          bool fixedAddress) = 0;
  virtual void ReadBlock(DirectInOutDevice& pipe, uint32_t address, uint8_t* data, int size,
                         bool fixedAddress) = 0;
  uint32_t ReadRegister(DirectInOutDevice& pipe, uint32_t address);
  void WriteRegister(DirectInOutDevice& pipe, uint32_t address, uint32_t value);
};

// Every chunk travels with a header area whose first 8 bytes are the chunk
// header (length | increment bit 30 | write bit 31, then the address); chunk
// data are padded with zeros to the alignment.
class ProtocolAligned : public ProtocolBase {
 public:
  ProtocolAligned(int headerArea, int alignment, int maxChunk);
  int GetMaxTransferSize() const override { return maxChunk_; }
  void WriteBlock(DirectInOutDevice& pipe, uint32_t address, const uint8_t* data, int size,
                  bool fixedAddress) override;
  void ReadBlock(DirectInOutDevice& pipe, uint32_t address, uint8_t* data, int size,
                 bool fixedAddress) override;

  int HeaderArea() const { return headerArea_; }
  int Alignment() const { return alignment_; }

 private:
  int Padded(int chunk) const;
  std::vector<uint8_t> Header(uint32_t word0, uint32_t address, int extra) const;

  int headerArea_;
  int alignment_;
  int maxChunk_;
};

// Protocol versions 1 to 4; any other is a runtime error.
std::shared_ptr<ProtocolBase> CreateProtocol(int version);

class UsbSession;

class LibUsbDevice : public core::Device, public DirectInOutDevice {
 public:
  // Takes its own reference to the libusb device, and a share of the session it
  // came from, which outlives the device's handle.
  LibUsbDevice(int vendorId, int productId, std::string identifier, libusb_device* usbDevice,
               std::shared_ptr<UsbSession> session);
  ~LibUsbDevice() override;
  LibUsbDevice(const LibUsbDevice&) = delete;
  LibUsbDevice& operator=(const LibUsbDevice&) = delete;

  bool IsEthernet() const override { return false; }
  void Open() override;
  void Close() override;
  void SetProtocol(int version, int writeEndpoint, int readEndpoint) override;
  void WriteBlock(uint32_t address, const uint8_t* data, int size, bool fixedAddress) override;
  void ReadBlock(uint32_t address, uint8_t* data, int size, bool fixedAddress) override;
  void WriteRegister(uint32_t address, uint32_t value) override;
  uint32_t ReadRegister(uint32_t address) override;
  int GetProductId() const override { return productId_; }
  std::string GetIdentifier() const override { return identifier_; }
  void SetTimeout(int milliseconds) override { timeout_ = milliseconds; }
  int GetTimeout() const override { return timeout_; }

  int GetVendorId() const { return vendorId_; }

  void Write(const uint8_t* data, int size) override;
  void Read(uint8_t* data, int size) override;

 private:
  ProtocolBase& Protocol();
  void BulkTransfer(bool read, int endpoint, uint8_t* data, int length);

  // First, so that it goes last: the session ends no sooner than the device's handle.
  std::shared_ptr<UsbSession> session_;
  int vendorId_;
  int productId_;
  std::string identifier_;
  libusb_device* usbDevice_;
  libusb_device_handle* usbHandle_ = nullptr;
  int timeout_ = 1000;
  int writeEndpoint_ = -1;
  int readEndpoint_ = -1;
  std::shared_ptr<ProtocolBase> protocol_;
};

// A negative libusb result becomes a runtime error "<context>: <error name>".
void CheckUsbResult(int result, const std::string& context);

// The USB devices with one of the product ids that can be opened and claimed,
// in libusb's order. Devices with other product ids are not touched, and a
// device for whose identifier inUse answers true is listed without being
// opened (its interface is claimed by whoever uses it).
std::vector<std::shared_ptr<LibUsbDevice>> GetUsbDevices(
    const std::vector<int>& productIds,
    const std::function<bool(const std::string&)>& inUse = nullptr);

}  // namespace core_impl
