/*
 * Holds the state that exported calls share: one error table, one handle table and one device
 * list, with the lock that guards them. The accessors hand out plain references without locking,
 * so the caller must already hold ApiLock. ErrorTable keeps the message of a result code until it
 * is erased, while HandleTable keeps a share of each open device.
 */
#include "deviceapi/ApiFrame.h"

#include <thread>

namespace quilomsr {

int ErrorTable::Add(int category, const char* message) noexcept {
  // Where the running number wraps to 0, a failure without category would
  // read as success: number 0 is never given out.
  if ((counter_ & 0xFFFFFF) == 0) counter_ = int32_t(uint32_t(counter_) + 1);
  // A counter of 0x01000000 has become 0x01000001 by now, so the number is 1 again; a message
  // still stored under that code is replaced.
  const int code = category | (counter_ & 0xFFFFFF);
  counter_ = int32_t(uint32_t(counter_) + 1);
  try {
    messages_[code] = message;
  } catch (...) {
    // Out of memory: the caller still gets its code, with an empty message.
  }
  return code;
}

std::string ErrorTable::Find(int code) const {
  auto it = messages_.find(code);
  return it == messages_.end() ? std::string() : it->second;
}

void ErrorTable::Erase(int code) { messages_.erase(code); }

int HandleTable::Insert(std::shared_ptr<QuiloMsrDevice> device) {
  const int handle = nextHandle_;
  devices_[handle] = std::move(device);
  // Counted up only after the insertion, so a failed one uses up no number.
  ++nextHandle_;
  return handle;
}

std::shared_ptr<QuiloMsrDevice> HandleTable::Get(int handle) const {
  auto it = devices_.find(handle);
  if (it == devices_.end()) throw std::invalid_argument("Invalid handle for object.");
  return it->second;
}

void HandleTable::Erase(int handle) {
  if (devices_.erase(handle) == 0) throw std::invalid_argument("Invalid handle for object.");
}

bool HandleTable::IsOpen(const std::string& identifier) const {
  for (const auto& [handle, device] : devices_)
    if (device->GetIdentifier() == identifier) return true;
  return false;
}

boost::mutex& ApiLock() {
  static boost::mutex lock;
  return lock;
}

ErrorTable& Errors() {
  static ErrorTable table;
  return table;
}

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

DeviceList& Devices() {
  static DeviceList list;
  return list;
}

void ResetApiFrame() {
  ApiGuard lock(ApiLock());
  Handles() = HandleTable();
  Errors() = ErrorTable();
  Devices() = DeviceList();
}

void UnlockedPacer::Pause() {
  lock_.unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  lock_.lock();
  // ResetApiFrame starts the handles over, so the same number may mean another device: the pointer
  // is compared too.
  if (!Handles().Contains(handle_) || Handles().Get(handle_).get() != device_)
    throw std::runtime_error("The device was closed while waiting.");
}

}  // namespace quilomsr
