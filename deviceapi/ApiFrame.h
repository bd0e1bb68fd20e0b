// The frame around every export: one lock, the handle and error tables, the
// pointer checks and the turning of failures into result codes.
#pragma once

#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "deviceapi/DeviceList.h"
#include "deviceapi/QuiloMsrDevice.h"

namespace quilomsr {

constexpr int kCategoryInvalidArgument = int(0x80000000u);
constexpr int kCategoryOutOfRange = 0x40000000;
constexpr int kCategoryLogicError = 0x20000000;
constexpr int kCategoryRuntimeError = 0x10000000;

class ErrorTable {
 public:
  // counter: the running number of the next message (tests start near the wrap).
  explicit ErrorTable(int32_t counter = 1) : counter_(counter) {}
  // Never fails: when the message cannot be stored, the code still counts.
  int Add(int category, const char* message) noexcept;
  std::string Find(int code) const;
  void Erase(int code);

 private:
  int32_t counter_;
  std::map<int, std::string> messages_;
};

class HandleTable {
 public:
  static constexpr int kFirstHandle = 0x4A2D1000;

  int Insert(std::shared_ptr<QuiloMsrDevice> device);
  std::shared_ptr<QuiloMsrDevice> Get(int handle) const;
  bool Contains(int handle) const { return devices_.count(handle) != 0; }
  void Erase(int handle);
  bool IsOpen(const std::string& identifier) const;

 private:
  int nextHandle_ = kFirstHandle;
  std::map<int, std::shared_ptr<QuiloMsrDevice>> devices_;
};

using ApiGuard = std::unique_lock<boost::mutex>;

// The process-wide state, created on first use.
boost::mutex& ApiLock();
ErrorTable& Errors();
HandleTable& Handles();
DeviceList& Devices();
// Empty tables as in a fresh process: the next handle and message number are the
// first again. For test programs, which run many tests in one process.
void ResetApiFrame();

// A null pointer parameter is an invalid argument naming the parameter.
inline void CheckPointer(const void* pointer, const char* name) {
  if (!pointer) throw std::invalid_argument(std::string("Invalid pointer for parameter <") + name + ">.");
}

// Runs body under the API lock and turns whatever it raises into a code.
// body receives the held lock so a blocking wait can let go of it.
template <class Body>
int Guarded(Body&& body) noexcept {
  try {
    ApiGuard lock(ApiLock());
    try {
      body(lock);
      return 0;
    } catch (const std::out_of_range& e) {
      return Errors().Add(kCategoryOutOfRange, e.what());
    } catch (const std::invalid_argument& e) {
      return Errors().Add(kCategoryInvalidArgument, e.what());
    } catch (const std::logic_error& e) {
      return Errors().Add(kCategoryLogicError, e.what());
    } catch (const std::runtime_error& e) {
      return Errors().Add(kCategoryRuntimeError, e.what());
    } catch (const std::exception& e) {
      return Errors().Add(0, e.what());
    } catch (...) {
      return Errors().Add(0, "Unknown failure.");
    }
  } catch (...) {
    // The lock itself failed: nothing may be stored without it.
    return kCategoryRuntimeError;
  }
}

// The wait of a blocking read or write: lets go of the API lock meanwhile and
// ends the wait when the device was closed by another thread.
class UnlockedPacer : public Pacer {
 public:
  UnlockedPacer(ApiGuard& lock, int handle, const QuiloMsrDevice* device)
      : lock_(lock), handle_(handle), device_(device) {}
  void Pause() override;

 private:
  ApiGuard& lock_;
  int handle_;
  const QuiloMsrDevice* device_;
};

}  // namespace quilomsr
