// The libusb calls of the device library, answered by simulated devices.
#include "deviceapi/sim/UsbStandIn.h"

#include <libusb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

struct libusb_context {
  int unused = 0;
};

namespace quilosim {
struct UsbNode;
}

struct libusb_device {
  quilosim::UsbNode* node;
};

struct libusb_device_handle {
  libusb_device* device;
};

namespace quilosim {

// One place on the simulated bus: a root hub, an ordinary hub, a foreign device or a Quilo device.
// Only nodes with a sim answer bulk transfers. The references counted in refs come from device
// lists, libusb_ref_device and open handles.
struct UsbNode {
  int bus = 0;
  std::vector<int> ports;  // empty for the root hub
  UsbNode* parent = nullptr;
  int vendorId = 0x1d6b;
  int productId = 0x0002;
  bool hub = true;
  std::unique_ptr<QuiloSim> sim;
  UsbFaults faults;
  int refs = 0;
  bool unplugged = false;  // removed from the bus, kept while referenced
  // The handle that holds interface 0, or null. Bulk transfers are accepted from this handle only.
  libusb_device_handle* claimedBy = nullptr;
  // Points back to the enclosing node, so a node must stay at its address for life; that is why
  // the lists hold unique_ptr.
  libusb_device device{this};
};

StandIn& StandIn::Get() {
  // Never destroyed: the library may still release devices while the
  // process exits, after other static objects are gone.
  static StandIn* standIn = new StandIn;
  return *standIn;
}

// Runs inside the static initialisation in Get, so nothing called from here may call Get again.
// The result of Configure is not looked at: a malformed description leaves the devices parsed
// before the error.
StandIn::StandIn() {
  if (const char* tick = std::getenv("QUILOSIM_TICK_NS")) tickPerTransfer = std::atoll(tick);
  if (const char* description = std::getenv("QUILOSIM")) Configure(description);
}

void StandIn::Clear() {
  auto lock = Lock();
  // As with a real bus, a device the library still references stays valid
  // after it was unplugged; it is freed with its last reference.
  for (auto& node : nodes_) {
    if (node->refs <= 0) continue;
    node->unplugged = true;
    // The parent may be freed a few lines below if nobody references it, so the link is cut to
    // keep libusb_get_parent from returning a dangling pointer.
    node->parent = nullptr;
    unplugged_.push_back(std::move(node));
  }
  // Frees the nodes without references along with their simulators, so a QuiloSim reference
  // obtained from Add must not be used after this.
  nodes_.clear();
  initError = listError = 0;
}

// Drops one reference. A node still on the bus stays at zero references, while an unplugged one is
// destroyed with its last, so callers must not touch the node afterwards.
void StandIn::Release(UsbNode* node) {
  if (--node->refs > 0 || !node->unplugged) return;
  std::erase_if(unplugged_, [&](const std::unique_ptr<UsbNode>& n) { return n.get() == node; });
}

// Finds the node or creates it as a hub, together with any missing hubs above it. Asking for ports
// 2.3 on an empty bus creates the root hub, then hub 2, then 2.3, so parents come before their
// children in the list.
UsbNode& StandIn::Node(int bus, const std::vector<int>& ports) {
  for (auto& node : nodes_)
    if (node->bus == bus && node->ports == ports) return *node;
  UsbNode* parent = nullptr;
  if (!ports.empty()) parent = &Node(bus, std::vector<int>(ports.begin(), ports.end() - 1));
  auto node = std::make_unique<UsbNode>();
  node->bus = bus;
  node->ports = ports;
  node->parent = parent;
  if (!ports.empty()) node->productId = 0x0608;  // an ordinary hub
  nodes_.push_back(std::move(node));
  return *nodes_.back();
}

// Unlike Node, this never creates anything, so asking about an empty place leaves the bus
// unchanged.
const UsbNode* StandIn::Find(int bus, const std::vector<int>& ports) const {
  for (const auto& node : nodes_)
    if (node->bus == bus && node->ports == ports) return node.get();
  return nullptr;
}

// Turns the node at this place into a Quilo device. Faults set for the place beforehand stay in
// force, since only the simulator, the hub flag and the ids are replaced.
QuiloSim& StandIn::Add(Model model, int bus, const std::vector<int>& ports) {
  auto lock = Lock();
  UsbNode& node = Node(bus, ports);
  node.sim = std::make_unique<QuiloSim>(model);
  node.hub = false;
  node.vendorId = 0x1fc9;
  node.productId = node.sim->ProductId();
  return *node.sim;
}

void StandIn::AddForeign(int bus, const std::vector<int>& ports, int vendorId, int productId) {
  auto lock = Lock();
  UsbNode& node = Node(bus, ports);
  node.hub = false;
  node.vendorId = vendorId;
  node.productId = productId;
}

// Creates the place as a hub if it does not exist yet, so faults can be prepared before the device
// is added.
UsbFaults& StandIn::Faults(int bus, const std::vector<int>& ports) {
  auto lock = Lock();
  return Node(bus, ports).faults;
}

int StandIn::References(int bus, const std::vector<int>& ports) const {
  const UsbNode* node = Find(bus, ports);
  return node ? node->refs : 0;
}

int StandIn::AllReferences() const {
  int refs = 0;
  // Unplugged nodes count too, otherwise references leaked across a Clear would go unnoticed.
  for (const auto* list : {&nodes_, &unplugged_})
    for (const auto& node : *list) refs += node->refs;
  return refs;
}

bool StandIn::Claimed(int bus, const std::vector<int>& ports) const {
  const UsbNode* node = Find(bus, ports);
  return node && node->claimedBy;
}

std::vector<UsbNode*> StandIn::Nodes() {
  std::vector<UsbNode*> nodes;
  for (auto& node : nodes_) nodes.push_back(node.get());
  return nodes;
}

// Time passes for every simulated device with each transfer, not just for the one addressed, so
// acquisitions on other devices go on meanwhile.
void StandIn::Advance() {
  for (auto& node : nodes_)
    if (node->sim) node->sim->Advance(tickPerTransfer);
}

// Parses items of the form model@bus:port.port,option=value, for example
// "mid@1:2.3,version=0x10300;pen@1:4". Returns false at the first malformed item; devices added up
// to then remain, including the one whose option was rejected.
bool StandIn::Configure(const std::string& description) {
  // Add and AddForeign lock again while this lock is held, so Lock has to allow nesting within a
  // thread.
  auto lock = Lock();
  std::string items = description;
  std::replace(items.begin(), items.end(), ' ', ';');  // a list in a CMake property needs spaces
  std::stringstream list(items);
  std::string item;
  while (std::getline(list, item, ';')) {
    if (item.empty()) continue;
    std::stringstream fields(item);
    std::string place;
    std::getline(fields, place, ',');
    const size_t at = place.find('@');
    // If the '@' is missing, this search starts at npos and fails as well, so the one test below
    // covers both cases.
    const size_t colon = place.find(':', at);
    if (at == std::string::npos || colon == std::string::npos) return false;
    const std::string model = place.substr(0, at);
    const int bus = std::atoi(place.substr(at + 1, colon - at - 1).c_str());
    std::vector<int> ports;
    std::stringstream path(place.substr(colon + 1));
    std::string port;
    while (std::getline(path, port, '.')) ports.push_back(std::atoi(port.c_str()));
    if (ports.empty()) return false;
    QuiloSim* sim = nullptr;
    if (model == "mid") sim = &Add(Model::Mid, bus, ports);
    else if (model == "pen") sim = &Add(Model::Pen, bus, ports);
    else if (model == "core") sim = &Add(Model::Core, bus, ports);
    else if (model == "other") AddForeign(bus, ports, 0x046d, 0xc077);
    else return false;
    std::string option;
    while (std::getline(fields, option, ',')) {
      const size_t eq = option.find('=');
      const std::string key = option.substr(0, eq);
      const std::string value = eq == std::string::npos ? "" : option.substr(eq + 1);
      // Base 0 lets the value be written in decimal or with a 0x prefix. For a foreign device sim
      // is null, so such options fall through to the error return; only pid applies to both kinds.
      if (key == "version" && sim) sim->versionRegister = uint32_t(std::strtoul(value.c_str(), nullptr, 0));
      else if (key == "serial" && sim) sim->serial = value;
      else if (key == "mute" && sim) sim->mute = true;
      else if (key == "pid") Node(bus, ports).productId = int(std::strtol(value.c_str(), nullptr, 0));
      else return false;
    }
  }
  return true;
}

}  // namespace quilosim

using quilosim::StandIn;
using quilosim::UsbNode;

extern "C" {

// Lets a client check that it runs on the stand-in and not on the real libusb.
int quilosim_usb_standin(void) { return 1; }

int LIBUSB_CALL libusb_init(libusb_context** context) {
  StandIn& s = StandIn::Get();
  auto lock = s.Lock();
  // Failed attempts count as well, since the counter goes up before the injected error is
  // returned.
  ++s.initCalls_;
  if (s.initError) return s.initError;
  *context = new libusb_context;
  return LIBUSB_SUCCESS;
}

// What the library still held of libusb when it ended the context, summed over
// every exit, for a client that loads the library itself and sees the stand-in
// only through C.
void LIBUSB_CALL libusb_exit(libusb_context* context) {
  StandIn& s = StandIn::Get();
  auto lock = s.Lock();
  ++s.exitCalls_;
  s.handlesOpenAtExit_ += s.openHandles_;
  s.referencesAtExit_ += s.AllReferences();
  delete context;
}

void quilosim_usb_exit_report(int* exits, int* handlesOpen, int* references) {
  StandIn& s = StandIn::Get();
  auto lock = s.Lock();
  *exits = s.exitCalls_;
  *handlesOpen = s.handlesOpenAtExit_;
  *references = s.referencesAtExit_;
}

ssize_t LIBUSB_CALL libusb_get_device_list(libusb_context*, libusb_device*** list) {
  StandIn& s = StandIn::Get();
  auto lock = s.Lock();
  if (s.listError) return s.listError;
  const auto nodes = s.Nodes();
  // One extra zeroed entry serves as the null terminator that libusb_free_device_list walks to.
  auto** devices = static_cast<libusb_device**>(std::calloc(nodes.size() + 1, sizeof(libusb_device*)));
  if (!devices) return LIBUSB_ERROR_NO_MEM;
  for (size_t i = 0; i < nodes.size(); ++i) {
    devices[i] = &nodes[i]->device;
    // Each entry carries its own reference, which keeps the device valid even if the bus is
    // cleared while the list is out.
    ++nodes[i]->refs;
  }
  *list = devices;
  ++s.listsOutstanding_;
  return ssize_t(nodes.size());
}

void LIBUSB_CALL libusb_free_device_list(libusb_device** list, int unrefDevices) {
  if (!list) return;
  StandIn& s = StandIn::Get();
  auto lock = s.Lock();
  // With unrefDevices at 0 only the array is freed, and the caller still owns one reference per
  // entry.
  if (unrefDevices)
    for (libusb_device** d = list; *d; ++d) s.Release((*d)->node);
  std::free(list);
  --s.listsOutstanding_;
}

libusb_device* LIBUSB_CALL libusb_ref_device(libusb_device* device) {
  auto lock = StandIn::Get().Lock();
  ++device->node->refs;
  return device;
}

void LIBUSB_CALL libusb_unref_device(libusb_device* device) {
  if (!device) return;
  StandIn& s = StandIn::Get();
  auto lock = s.Lock();
  s.Release(device->node);
}

// Fields not set here read as zero. A device that is not a hub reports class 0, which in USB means
// the class is given per interface.
int LIBUSB_CALL libusb_get_device_descriptor(libusb_device* device,
                                             struct libusb_device_descriptor* descriptor) {
  auto lock = StandIn::Get().Lock();
  const UsbNode& node = *device->node;
  if (node.faults.descriptorError) return node.faults.descriptorError;
  std::memset(descriptor, 0, sizeof *descriptor);
  descriptor->bLength = LIBUSB_DT_DEVICE_SIZE;
  descriptor->bDescriptorType = LIBUSB_DT_DEVICE;
  descriptor->bcdUSB = 0x0200;
  descriptor->bDeviceClass = node.hub ? LIBUSB_CLASS_HUB : 0;
  descriptor->bMaxPacketSize0 = 64;
  descriptor->idVendor = uint16_t(node.vendorId);
  descriptor->idProduct = uint16_t(node.productId);
  descriptor->bNumConfigurations = 1;
  return LIBUSB_SUCCESS;
}

uint8_t LIBUSB_CALL libusb_get_bus_number(libusb_device* device) {
  return uint8_t(device->node->bus);
}

// The last element of the path is the port on the parent hub; a root hub has no path and reports
// 0.
uint8_t LIBUSB_CALL libusb_get_port_number(libusb_device* device) {
  const UsbNode& node = *device->node;
  return node.ports.empty() ? 0 : uint8_t(node.ports.back());
}

// Takes no reference for the caller. Null for a root hub and for a device that has been unplugged.
libusb_device* LIBUSB_CALL libusb_get_parent(libusb_device* device) {
  UsbNode* parent = device->node->parent;
  return parent ? &parent->device : nullptr;
}

// The handle holds a reference of its own, so the node outlives a Clear until libusb_close. An
// injected open error wins over the unplugged state.
int LIBUSB_CALL libusb_open(libusb_device* device, libusb_device_handle** handle) {
  StandIn& s = StandIn::Get();
  auto lock = s.Lock();
  if (device->node->faults.openError) return device->node->faults.openError;
  if (device->node->unplugged) return LIBUSB_ERROR_NO_DEVICE;
  *handle = new libusb_device_handle{device};
  ++device->node->refs;
  ++s.openHandles_;
  return LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_close(libusb_device_handle* handle) {
  if (!handle) return;
  StandIn& s = StandIn::Get();
  auto lock = s.Lock();
  // The node is fetched before the handle is deleted, and Release comes last because it may
  // destroy the node. A claim still held is given up on the way, so the next handle can claim the
  // interface.
  UsbNode* node = handle->device->node;
  if (node->claimedBy == handle) node->claimedBy = nullptr;
  delete handle;
  --s.openHandles_;
  s.Release(node);
}

int LIBUSB_CALL libusb_claim_interface(libusb_device_handle* handle, int interfaceNumber) {
  auto lock = StandIn::Get().Lock();
  UsbNode& node = *handle->device->node;
  if (interfaceNumber != 0) return LIBUSB_ERROR_NOT_FOUND;
  if (node.faults.claimError) return node.faults.claimError;
  // Claiming again through the same handle succeeds; a second handle gets BUSY until the first
  // releases or closes.
  if (node.claimedBy && node.claimedBy != handle) return LIBUSB_ERROR_BUSY;
  node.claimedBy = handle;
  return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_release_interface(libusb_device_handle* handle, int interfaceNumber) {
  auto lock = StandIn::Get().Lock();
  UsbNode& node = *handle->device->node;
  if (interfaceNumber != 0 || node.claimedBy != handle) return LIBUSB_ERROR_NOT_FOUND;
  node.claimedBy = nullptr;
  return LIBUSB_SUCCESS;
}

// Checks run from handle to bus to claim, and virtual time moves only once all have passed.
// Endpoint 0x02 feeds a request to the simulator and 0x81 collects its answer; other endpoints
// report a pipe error.
int LIBUSB_CALL libusb_bulk_transfer(libusb_device_handle* handle, unsigned char endpoint,
                                     unsigned char* data, int length, int* transferred,
                                     unsigned int) {
  StandIn& s = StandIn::Get();
  auto lock = s.Lock();
  *transferred = 0;
  if (!handle) return LIBUSB_ERROR_INVALID_PARAM;
  UsbNode& node = *handle->device->node;
  if (node.unplugged) return LIBUSB_ERROR_NO_DEVICE;
  if (node.claimedBy != handle) return LIBUSB_ERROR_NOT_FOUND;
  // Comes before the endpoint is served, so even a transfer that then times out lets time pass,
  // and a status read already sees the frames of this tick.
  s.Advance();
  if (endpoint == 0x02) {
    // An injected OUT timeout swallows the request before the simulator sees it, so no answer is
    // queued for it.
    if (node.faults.outTimeouts > 0) {
      --node.faults.outTimeouts;
      return LIBUSB_ERROR_TIMEOUT;
    }
    // A device without a simulator accepts the data and then times out on every IN transfer.
    if (node.sim) node.sim->ReceiveOut(data, length);
    *transferred = length;
    return LIBUSB_SUCCESS;
  }
  if (endpoint == 0x81) {
    if (node.faults.inTimeouts > 0) {
      --node.faults.inTimeouts;
      return LIBUSB_ERROR_TIMEOUT;
    }
    // A chunk limit splits an answer over several transfers: with 16, a 64-byte answer takes four
    // reads, the rest waiting in the simulator.
    const int wanted = node.faults.inChunk > 0 ? std::min(length, node.faults.inChunk) : length;
    const int n = node.sim ? node.sim->SendIn(data, wanted) : -1;
    // No waiting answer shows up as an immediate timeout; the timeout argument is ignored and the
    // call never sleeps.
    if (n < 0) return LIBUSB_ERROR_TIMEOUT;
    *transferred = n + node.faults.overReport;
    return LIBUSB_SUCCESS;
  }
  return LIBUSB_ERROR_PIPE;
}

// Takes error codes, which are negative, as well as transfer status values, which are positive, so
// the two sets share one switch. Only 0 belongs to both, hence the double name for it.
const char* LIBUSB_CALL libusb_error_name(int code) {
  switch (code) {
    case LIBUSB_SUCCESS: return "LIBUSB_SUCCESS / LIBUSB_TRANSFER_COMPLETED";
    case LIBUSB_ERROR_IO: return "LIBUSB_ERROR_IO";
    case LIBUSB_ERROR_INVALID_PARAM: return "LIBUSB_ERROR_INVALID_PARAM";
    case LIBUSB_ERROR_ACCESS: return "LIBUSB_ERROR_ACCESS";
    case LIBUSB_ERROR_NO_DEVICE: return "LIBUSB_ERROR_NO_DEVICE";
    case LIBUSB_ERROR_NOT_FOUND: return "LIBUSB_ERROR_NOT_FOUND";
    case LIBUSB_ERROR_BUSY: return "LIBUSB_ERROR_BUSY";
    case LIBUSB_ERROR_TIMEOUT: return "LIBUSB_ERROR_TIMEOUT";
    case LIBUSB_ERROR_OVERFLOW: return "LIBUSB_ERROR_OVERFLOW";
    case LIBUSB_ERROR_PIPE: return "LIBUSB_ERROR_PIPE";
    case LIBUSB_ERROR_INTERRUPTED: return "LIBUSB_ERROR_INTERRUPTED";
    case LIBUSB_ERROR_NO_MEM: return "LIBUSB_ERROR_NO_MEM";
    case LIBUSB_ERROR_NOT_SUPPORTED: return "LIBUSB_ERROR_NOT_SUPPORTED";
    case LIBUSB_ERROR_OTHER: return "LIBUSB_ERROR_OTHER";
    case LIBUSB_TRANSFER_ERROR: return "LIBUSB_TRANSFER_ERROR";
    case LIBUSB_TRANSFER_TIMED_OUT: return "LIBUSB_TRANSFER_TIMED_OUT";
    case LIBUSB_TRANSFER_CANCELLED: return "LIBUSB_TRANSFER_CANCELLED";
    case LIBUSB_TRANSFER_STALL: return "LIBUSB_TRANSFER_STALL";
    case LIBUSB_TRANSFER_NO_DEVICE: return "LIBUSB_TRANSFER_NO_DEVICE";
    case LIBUSB_TRANSFER_OVERFLOW: return "LIBUSB_TRANSFER_OVERFLOW";
    default: return "**UNKNOWN**";
  }
}

}  // extern "C"
