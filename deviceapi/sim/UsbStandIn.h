// Control of the test-only libusb stand-in (libusb-1.0.so.0 in its own build
// folder): the simulated USB buses, the Quilo devices on them and the faults
// the libusb calls report. The stand-in implements the libusb calls the device
// library makes, so the production library runs unchanged on top of it.
//
// Devices can also be described by the environment variable QUILOSIM, read
// when the stand-in is first used, for example
//     QUILOSIM="mid@1:2;pen@1:1.3;core@2:1.3,version=0x00020000,serial=C-7"
// (model@bus:hub ports from the root down, then options; items are separated
// by ";" or spaces), and the virtual
// time one bulk transfer takes by QUILOSIM_TICK_NS.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "deviceapi/sim/QuiloSim.h"

namespace quilosim {

// What the libusb calls of one device answer; 0 means success.
struct UsbFaults {
  int openError = 0;
  int claimError = 0;
  int descriptorError = 0;
  int inTimeouts = 0;    // the next n IN transfers time out
  int outTimeouts = 0;   // the next n OUT transfers time out
  int inChunk = 0;       // at most this many bytes per IN transfer (0: all)
  int overReport = 0;    // bytes added to what an IN transfer reports
};

struct UsbNode;

class StandIn {
 public:
  static StandIn& Get();

  // Removes every device; keeps nothing of earlier faults.
  void Clear();
  // A Quilo device at the port path (ports from the root hub down).
  QuiloSim& Add(Model model, int bus, const std::vector<int>& ports);
  // Any other USB device; productId may be a Quilo one (a device of another
  // maker that does not speak the protocol: opened fine, never answers).
  void AddForeign(int bus, const std::vector<int>& ports, int vendorId, int productId);
  UsbFaults& Faults(int bus, const std::vector<int>& ports);
  // Parses the QUILOSIM text; returns false on a malformed description.
  bool Configure(const std::string& description);

  int initError = 0;
  int listError = 0;
  long long tickPerTransfer = 500000;  // virtual ns each bulk transfer advances the devices

  int OpenHandles() const { return openHandles_; }
  int InitCalls() const { return initCalls_; }
  int ListsOutstanding() const { return listsOutstanding_; }
  // References the library holds on the device (lists and its own).
  int References(int bus, const std::vector<int>& ports) const;
  bool Claimed(int bus, const std::vector<int>& ports) const;

  // The stand-in's lock: take it while touching a device another thread drives.
  std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(mutex_); }

  // --- used by the libusb entry points
  std::vector<UsbNode*> Nodes();
  void Advance();
  void Release(UsbNode* node);  // drops one reference
  int AllReferences() const;
  int openHandles_ = 0;
  int initCalls_ = 0;
  int exitCalls_ = 0;
  int handlesOpenAtExit_ = 0;
  int referencesAtExit_ = 0;
  int listsOutstanding_ = 0;

 private:
  StandIn();
  UsbNode& Node(int bus, const std::vector<int>& ports);  // created when missing
  const UsbNode* Find(int bus, const std::vector<int>& ports) const;

  std::recursive_mutex mutex_;
  std::vector<std::unique_ptr<UsbNode>> nodes_;
  std::vector<std::unique_ptr<UsbNode>> unplugged_;
};

}  // namespace quilosim
