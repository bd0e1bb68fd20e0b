// The 54 exported functions. Each one checks its pointers in parameter order,
// looks its handle up, calls one device operation and stores the results.
#include <boost/format.hpp>

#include <cstring>
#include <string>

#include "deviceapi/ApiFrame.h"
#include "deviceapi/TextBuffer.h"
#include "deviceapi/include/quilomsr.h"

using namespace quilomsr;

namespace {

constexpr int kApiMajor = 1;
constexpr int kApiMinor = 4;

// The common shape of a device export: checks, then the operation on the
// device of the handle.
template <class Body>
int OnDevice(int handle, Body&& body) noexcept {
  // The temporary share returned by Get lives until body has returned, so the reference stays
  // valid throughout, and the lock is held all the while. An unknown handle throws before body
  // runs. Clients must compare the result with 0, not test its sign: an invalid argument gives a
  // negative code such as 0x80000001, while an out-of-range failure gives a positive one such as
  // 0x40000001.
  return Guarded([&](ApiGuard&) { body(*Handles().Get(handle)); });
}

}  // namespace

// ---------------------------------------------------------------------------
// Version, errors, open and close

int QuiloMsrGetApiVersion(char* version) {
  // Not an error the client is told of, but no reason to crash either.
  if (!version) return 0;
  CopyText(version, (boost::format("%i.%i") % kApiMajor % kApiMinor).str());
  return 0;
}

// Gives the number of characters without a terminating zero. The result is 0 for a code that is
// unknown, already fetched or whose message could not be stored. The message stays in the table,
// so QuiloMsrGetError can follow with a buffer of this size.
int QuiloMsrGetErrorLength(int errorCode) {
  try {
    ApiGuard lock(ApiLock());
    return int(Errors().Find(errorCode).size());
  } catch (...) {
    return 0;
  }
}

// Does not go through Guarded, which would store a new message for a failure met while fetching an
// old one.
void QuiloMsrGetError(int errorCode, char* buffer) {
  try {
    ApiGuard lock(ApiLock());
    const std::string message = Errors().Find(errorCode);
    // Without a buffer the message stays for a later fetch.
    if (message.empty() || !buffer) return;
    // Exactly the characters counted by QuiloMsrGetErrorLength are written, with no zero after
    // them; a client that wants a C string adds it.
    std::memcpy(buffer, message.data(), message.size());
    // A message is handed out once: a second fetch of the same code finds nothing and leaves the
    // buffer alone. Messages nobody fetches stay in the table.
    Errors().Erase(errorCode);
  } catch (...) {
  }
}

// The identifier must come from the latest enumeration, as CreateDevice searches only that list.
// The handle is written last, so on failure the client's variable keeps its old value.
int QuiloMsrOpen(const char* ident, int* handle) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(ident, "ident");
    CheckPointer(handle, "handle");
    // Needs the pointer check before it, because ident is turned into a std::string here. Testing
    // for an open device first also keeps a second model from being made on the same transport.
    if (Handles().IsOpen(ident)) throw std::logic_error("Device already opened.");
    auto device = Devices().CreateDevice(ident);
    try {
      // Opened before it enters the handle table, so a device that fails to open never gets a
      // handle.
      device->Open();
    } catch (...) {
      // A half-done open must not leave the interface claimed.
      try {
        device->Close();
      } catch (...) {
      }
      // Passes on the failure of Open, not one from the clean-up, so the client reads the real
      // cause.
      throw;
    }
    *handle = Handles().Insert(std::move(device));
  });
}

int QuiloMsrClose(int handle) {
  // Failures are swallowed without a stored message: no code reports them.
  try {
    ApiGuard lock(ApiLock());
    // An unknown handle is no error here, so closing a device twice returns 0 both times.
    if (!Handles().Contains(handle)) return 0;
    Handles().Get(handle)->Close();
    // Once the handle is gone, a blocking read or write waiting on it in another thread throws
    // from Pause as soon as it has the lock again.
    Handles().Erase(handle);
  } catch (...) {
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Enumeration

int QuiloMsrBeginEnumerate(int* count, int deviceClass) {
  // Each call replaces the list, so indexes from an earlier enumeration no longer count. After
  // success, 0 to count - 1 are valid for QuiloMsrGetIdentifier.
  return Guarded([&](ApiGuard&) {
    CheckPointer(count, "count");
    *count = Devices().Enumerate(deviceClass);
  });
}

// The unnamed parameters are ignored. The count is 0 on success, and the entries of an earlier USB
// enumeration are dropped.
int QuiloMsrBeginEnumerateNetwork(int, int, int* count, int) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(count, "count");
    *count = Devices().EnumerateNetwork();
  });
}

// ident and version must each have room for 1024 bytes. A bad index is reported as a runtime
// error, not as an invalid argument, and is found before anything is written.
int QuiloMsrGetIdentifier(int index, char* ident, int* type, char* version) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(ident, "ident");
    CheckPointer(type, "type");
    CheckPointer(version, "version");
    Devices().GetEntry(index, ident, type, version);
  });
}

// ---------------------------------------------------------------------------
// Device control

int QuiloMsrResetDevice(int handle) {
  return OnDevice(handle, [&](QuiloMsrDevice& d) { d.ResetDevice(); });
}

int QuiloMsrResetPeripherals(int handle, int mask) {
  return OnDevice(handle, [&](QuiloMsrDevice& d) { d.ResetPeripherals(mask); });
}

int QuiloMsrSetLed(int handle, int ledId, int enable) {
  // Any value but 0 switches on, so 1 and -1 do the same.
  return OnDevice(handle, [&](QuiloMsrDevice& d) { d.SetLed(ledId, enable != 0); });
}

// ---------------------------------------------------------------------------
// Identity and parameters

int QuiloMsrGetDeviceParameter(int handle, int parameterId, int* value) {
  // The pattern of the exports that return one value: the device call finishes before the
  // assignment, so if it throws, the client's variable is unchanged. With both a null pointer and
  // a bad handle, the pointer is the one reported.
  return Guarded([&](ApiGuard&) {
    CheckPointer(value, "value");
    *value = Handles().Get(handle)->GetDeviceParameter(parameterId);
  });
}

int QuiloMsrGetSerialNumber(int handle, char* buffer) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(buffer, "buffer");
    // The device method writes straight into the client's buffer, with no local copy between them.
    Handles().Get(handle)->GetSerialNumber(buffer);
  });
}

int QuiloMsrGetPeripheralName(int handle, int peripheralId, char* name) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(name, "name");
    // The name is complete before copying starts, so a failed lookup leaves the buffer untouched.
    CopyText(name, Handles().Get(handle)->GetPeripheralName(peripheralId));
  });
}

int QuiloMsrGetTemperature(int handle, float* temperature) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(temperature, "temperature");
    Handles().Get(handle)->GetTemperature(temperature);
  });
}

int QuiloMsrGetReferenceCurrent(int handle, int id, float* current) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(current, "current");
    *current = Handles().Get(handle)->GetReferenceCurrent(id);
  });
}

// ---------------------------------------------------------------------------
// Analog inputs and ranges

int QuiloMsrEnumerateRanges(int handle, int inputId, int index, int* rangeId) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(rangeId, "rangeId");
    *rangeId = Handles().Get(handle)->EnumerateRanges(inputId, index);
  });
}

int QuiloMsrGetRangeMinMax(int handle, int inputId, int rangeId, float* minValue, float* maxValue) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(minValue, "minValue");
    CheckPointer(maxValue, "maxValue");
    // Both limits arrive together before either is stored, so the client gets the pair or nothing.
    const auto [minimum, maximum] = Handles().Get(handle)->GetRangeMinMax(inputId, rangeId);
    *minValue = minimum;
    *maxValue = maximum;
  });
}

int QuiloMsrGetDefaultAnalogInputInterChannelDelay(int handle, int inputId, int rangeId,
                                                   int* defaultInterChannelDelay) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(defaultInterChannelDelay, "defaultInterChannelDelay");
    *defaultInterChannelDelay =
        Handles().Get(handle)->GetDefaultAnalogInputInterChannelDelay(inputId, rangeId);
  });
}

int QuiloMsrGetMinAnalogInputInterChannelDelay(int handle, int inputId, int* minInterChannelDelay) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(minInterChannelDelay, "minInterChannelDelay");
    *minInterChannelDelay = Handles().Get(handle)->GetMinAnalogInputInterChannelDelay(inputId);
  });
}

int QuiloMsrSetAnalogInputParameters(int handle, int inputId, int rangeId, int interChannelDelay,
                                     int* correctedInterChannelDelay) {
  // The delay that the device call returns is handed back separately from the requested one; the
  // client should go on with the returned value.
  return Guarded([&](ApiGuard&) {
    CheckPointer(correctedInterChannelDelay, "correctedInterChannelDelay");
    *correctedInterChannelDelay =
        Handles().Get(handle)->SetAnalogInputParameters(inputId, rangeId, interChannelDelay);
  });
}

int QuiloMsrGetAnalogInputParameters(int handle, int inputId, int* rangeId, int* interChannelDelay) {
  // Both queries run under one lock, so no other export can change the input between them and the
  // two values belong together. If the second query throws, rangeId has already been written.
  return Guarded([&](ApiGuard&) {
    CheckPointer(rangeId, "rangeId");
    CheckPointer(interChannelDelay, "interChannelDelay");
    *rangeId = Handles().Get(handle)->GetAnalogInputRange(inputId);
    *interChannelDelay = Handles().Get(handle)->GetAnalogInputInterChannelDelay(inputId);
  });
}

int QuiloMsrReadAnalogInput(int handle, int inputId, float* value) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(value, "value");
    *value = Handles().Get(handle)->ReadAnalogInput(inputId);
  });
}

// ---------------------------------------------------------------------------
// Analog outputs and digital ports

int QuiloMsrWriteAnalogOutput(int handle, int outputId, float value) {
  // With no result pointer to check, the handle lookup in OnDevice is the first thing that can
  // fail.
  return OnDevice(handle, [&](QuiloMsrDevice& d) { d.WriteAnalogOutput(outputId, value); });
}

int QuiloMsrGetDigitalPortIoCount(int handle, int portId, int* ioCount) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(ioCount, "ioCount");
    *ioCount = Handles().Get(handle)->GetDigitalPortIoCount(portId);
  });
}

int QuiloMsrGetDigitalPortIoName(int handle, int portId, int ioIndex, char* name) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(name, "name");
    CopyText(name, Handles().Get(handle)->GetDigitalPortIoName(portId, ioIndex));
  });
}

int QuiloMsrSetDigitalPortOutputEnableMask(int handle, int portId, int mask) {
  // The mask goes on unchanged; no bit is checked or cut off at this level.
  return OnDevice(handle, [&](QuiloMsrDevice& d) { d.SetDigitalPortOutputEnableMask(portId, mask); });
}

int QuiloMsrReadDigitalPort(int handle, int portId, int* value) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(value, "value");
    *value = Handles().Get(handle)->ReadDigitalPort(portId);
  });
}

int QuiloMsrWriteDigitalPort(int handle, int portId, int value) {
  return OnDevice(handle, [&](QuiloMsrDevice& d) { d.WriteDigitalPort(portId, value); });
}

// ---------------------------------------------------------------------------
// Counters and triggers

int QuiloMsrResetCounter(int handle, int counterId) {
  return OnDevice(handle, [&](QuiloMsrDevice& d) { d.ResetCounter(counterId); });
}

int QuiloMsrSetCounterEnable(int handle, int counterId, int enable) {
  return OnDevice(handle, [&](QuiloMsrDevice& d) { d.SetCounterEnable(counterId, enable != 0); });
}

int QuiloMsrGetCounterEnable(int handle, int counterId, int* enable) {
  // The answer is exactly 1 or 0, even if the counter was enabled with another non-zero number.
  return Guarded([&](ApiGuard&) {
    CheckPointer(enable, "enable");
    *enable = Handles().Get(handle)->GetCounterEnable(counterId) ? 1 : 0;
  });
}

int QuiloMsrSetCounterConfig(int handle, int counterId, int counterConfigId) {
  return OnDevice(handle, [&](QuiloMsrDevice& d) { d.SetCounterConfig(counterId, counterConfigId); });
}

int QuiloMsrGetCounterConfig(int handle, int counterId, int* counterConfigId) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(counterConfigId, "counterConfigId");
    *counterConfigId = Handles().Get(handle)->GetCounterConfig(counterId);
  });
}

int QuiloMsrReadCounter(int handle, int counterId, int64_t* counter) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(counter, "counter");
    *counter = static_cast<int64_t>(Handles().Get(handle)->ReadCounter(counterId));
  });
}

int QuiloMsrSetTriggerEnable(int handle, int triggerId, int enable) {
  // Same rule as for counters: 0 disables, everything else enables.
  return OnDevice(handle, [&](QuiloMsrDevice& d) { d.SetTriggerEnable(triggerId, enable != 0); });
}

int QuiloMsrGetTriggerEnable(int handle, int triggerId, int* enable) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(enable, "enable");
    *enable = Handles().Get(handle)->GetTriggerEnable(triggerId) ? 1 : 0;
  });
}

int QuiloMsrSetTriggerConfig(int handle, int triggerId, int triggerConfigId) {
  return OnDevice(handle, [&](QuiloMsrDevice& d) { d.SetTriggerConfig(triggerId, triggerConfigId); });
}

int QuiloMsrGetTriggerConfig(int handle, int triggerId, int* triggerConfigId) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(triggerConfigId, "triggerConfigId");
    *triggerConfigId = Handles().Get(handle)->GetTriggerConfig(triggerId);
  });
}

// ---------------------------------------------------------------------------
// Frames and acquisition

int QuiloMsrSetupInputFrame(int handle, const int* ios, int count) {
  // A null ios is refused even with a count of 0. The count itself goes on as given, so the array
  // must really hold that many entries.
  return Guarded([&](ApiGuard&) {
    CheckPointer(ios, "ios");
    Handles().Get(handle)->SetupInputFrame(ios, count);
  });
}

int QuiloMsrSetupOutputFrame(int handle, const int* ios, int count) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(ios, "ios");
    Handles().Get(handle)->SetupOutputFrame(ios, count);
  });
}

int QuiloMsrReadFrame(int handle, float* vbuffer, int* buffer) {
  // Both buffers are required, whatever the frame contains. No sizes are passed, so the client
  // must provide room for the frame it has set up.
  return Guarded([&](ApiGuard&) {
    CheckPointer(vbuffer, "vbuffer");
    CheckPointer(buffer, "buffer");
    Handles().Get(handle)->ReadFrame(vbuffer, buffer);
  });
}

int QuiloMsrWriteFrame(int handle, const float* vbuffer, const int* buffer) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(vbuffer, "vbuffer");
    CheckPointer(buffer, "buffer");
    Handles().Get(handle)->WriteFrame(vbuffer, buffer);
  });
}

int QuiloMsrCalculateMaxBufferedInputFrames(int handle, int* frameCount) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(frameCount, "frameCount");
    *frameCount = Handles().Get(handle)->CalculateMaxBufferedInputFrames();
  });
}

int QuiloMsrStartDataAcquisition(int handle, int external, float frameRate, int frameCount,
                                 float* correctedFrameRate) {
  // external counts as true for any value but 0. The rate returned by the device goes to
  // correctedFrameRate, which is untouched when the start fails.
  return Guarded([&](ApiGuard&) {
    CheckPointer(correctedFrameRate, "correctedFrameRate");
    *correctedFrameRate =
        Handles().Get(handle)->StartDataAcquisition(external != 0, frameRate, frameCount);
  });
}

int QuiloMsrStopDataAcquisition(int handle) {
  // Can get in while another thread sits in a blocking read, since the pacer gives up the lock
  // between polls. The handle stays valid, so Pause itself does not end that wait.
  return OnDevice(handle, [&](QuiloMsrDevice& d) { d.StopDataAcquisition(); });
}

int QuiloMsrReadBlocking(int handle, float* vbuffer, int* buffer, int frameCount) {
  // Takes the held lock by name, unlike the other reads, because the pacer must release and retake
  // this very lock.
  return Guarded([&](ApiGuard& lock) {
    CheckPointer(vbuffer, "vbuffer");
    CheckPointer(buffer, "buffer");
    // Our share keeps the device alive while the lock is let go between polls.
    const auto device = Handles().Get(handle);
    // The pacer keeps a reference to the lock and a bare device pointer, so it must not outlive
    // this body. Declared after device, it is destroyed first.
    UnlockedPacer pacer(lock, handle, device.get());
    // During each Pause other exports may run, even on this device. If one closes it, Pause throws
    // and the client gets a code of the runtime error category, 0x10000000 plus the message
    // number.
    device->ReadBlocking(vbuffer, buffer, frameCount, pacer);
  });
}

int QuiloMsrReadNonBlocking(int handle, float* vbuffer, int* buffer, int* transferred) {
  // The client gives no frame count, so a fixed -1 goes in its place. The lock is kept for the
  // whole call, as no pacer is involved.
  return Guarded([&](ApiGuard&) {
    CheckPointer(vbuffer, "vbuffer");
    CheckPointer(buffer, "buffer");
    CheckPointer(transferred, "transferred");
    *transferred = Handles().Get(handle)->ReadNonBlocking(vbuffer, buffer, -1);
  });
}

int QuiloMsrWriteBlocking(int handle, const float* vbuffer, const int* buffer, int frameCount) {
  return Guarded([&](ApiGuard& lock) {
    CheckPointer(vbuffer, "vbuffer");
    CheckPointer(buffer, "buffer");
    // Held by value for the same reason as in QuiloMsrReadBlocking: QuiloMsrClose may drop the
    // table's share during a pause, and the running write still needs the object.
    const auto device = Handles().Get(handle);
    UnlockedPacer pacer(lock, handle, device.get());
    device->WriteBlocking(vbuffer, buffer, frameCount, pacer);
  });
}

int QuiloMsrWriteNonBlocking(int handle, const float* vbuffer, const int* buffer, int frameCount,
                             int* transferred) {
  // A result of 0 only says that nothing was thrown; how much was taken over is told by
  // transferred.
  return Guarded([&](ApiGuard&) {
    CheckPointer(vbuffer, "vbuffer");
    CheckPointer(buffer, "buffer");
    CheckPointer(transferred, "transferred");
    *transferred = Handles().Get(handle)->WriteNonBlocking(vbuffer, buffer, frameCount);
  });
}

// ---------------------------------------------------------------------------
// Raw register and block access

int __QuiloMsrReadRegister(int handle, int address, int* value) {
  // Addresses from 0x80000000 up reach this function as negative ints; the cast restores them, so
  // -4 becomes 0xFFFFFFFC.
  return Guarded([&](ApiGuard&) {
    CheckPointer(value, "value");
    *value = Handles().Get(handle)->ReadRegister(static_cast<uint32_t>(address));
  });
}

int __QuiloMsrWriteRegister(int handle, int address, int value) {
  return OnDevice(handle,
                  [&](QuiloMsrDevice& d) { d.WriteRegister(static_cast<uint32_t>(address), value); });
}

// size is passed on unchecked, so buffer must have room for that many bytes.
int __QuiloMsrReadBlock(int handle, int address, unsigned char* buffer, int size) {
  return Guarded([&](ApiGuard&) {
    CheckPointer(buffer, "buffer");
    Handles().Get(handle)->ReadBlock(static_cast<uint32_t>(address), buffer, size);
  });
}

int __QuiloMsrWriteBlock(int handle, int address, const unsigned char* buffer, int size) {
  // The device only reads from buffer, which must hold size bytes until the call returns.
  return Guarded([&](ApiGuard&) {
    CheckPointer(buffer, "buffer");
    Handles().Get(handle)->WriteBlock(static_cast<uint32_t>(address), buffer, size);
  });
}
