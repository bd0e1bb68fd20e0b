// The IDS driver system library as the generic driver calls it: every entry
// point logs its call; the queries answer from the scripted model, and
// meIOSingle executes its requests on it (inputs take the channel's value,
// outputs store theirs). Unit conversions are linear over the range's full scale.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "hardware/boards/MeIDSExports.h"
#include "testsupport/fakevendor/FakeMeIDSModel.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

using fakevendor::Log;
using namespace fakeids;

namespace {

// Shared by all entry points below. Being static it starts zeroed, so until a script arrives the
// fake answers zero devices. After that only a reset, a new script or an output request in
// meIOSingle changes it.
TModel gModel;
// Sub returns a reference to this for a bad device or subdevice number, so it has to outlive the
// call; queries then answer 0 instead of failing.
const TSubdevice kEmpty{};

// The bound is the array size, not DeviceCount: a device past the scripted count still answers
// with whatever its record holds.
const TDevice* Dev(int d) { return d >= 0 && d < 3 ? &gModel.Devices[d] : nullptr; }
const TSubdevice& Sub(int d, int s) {
  const TDevice* dev = Dev(d);
  return dev && s >= 0 && s < 4 ? dev->Subdevices[s] : kEmpty;
}
// The place of a channel's value, for reading or writing, or null when a number lies outside the
// arrays. Callers must test for null. The subdevice's Channels is not consulted.
std::int32_t* Value(int d, int s, int ch) {
  if (!Dev(d) || s < 0 || s >= 4 || ch < 0 || ch >= 64) return nullptr;
  return &gModel.Devices[d].Subdevices[s].Values[ch];
}

}  // namespace

void FakeModelReset() { gModel = TModel{}; }

int FakeModelScript(const char* key, const void* data, int length) {
  if (std::strcmp(key, "model") != 0) return 0;
  // Cleared first, so that a record shorter than the model leaves zeros in the rest and nothing of
  // the previous script. Bytes beyond the model's size are ignored.
  gModel = TModel{};
  std::memcpy(&gModel, data,
              static_cast<std::size_t>(length) < sizeof gModel ? static_cast<std::size_t>(length) : sizeof gModel);
  // A script may fill all 32 bytes of a name; meQueryNameDevice prints it as a C string, so the
  // last byte is forced to end it.
  for (TDevice& d : gModel.Devices) d.Name[sizeof d.Name - 1] = 0;
  return 1;
}

extern "C" {
int meOpen(int flags) {
  Log("meOpen %d\n", flags);
  return 0;
}
// Always 0; the product merely uses the parameter. This call leaves no line in the log.
int meClose(int flags) { return flags * 0; }
int meQueryNumberDevices(int* n) {
  Log("meQueryNumberDevices\n");
  if (n) *n = gModel.DeviceCount;
  return 0;
}
int meQueryNameDevice(int d, char* name, int count, int extra) {
  Log("meQueryNameDevice %d %d %d\n", d, count, extra);
  // snprintf cuts a long name to the caller's buffer and still terminates it. An unknown device
  // gives an empty name, and the call returns 0 all the same.
  if (name && count > 0) std::snprintf(name, static_cast<std::size_t>(count), "%s", Dev(d) ? Dev(d)->Name : "");
  return 0;
}
int meQueryNumberSubdevices(int d, int* n) {
  Log("meQueryNumberSubdevices %d\n", d);
  if (n) *n = Dev(d) ? Dev(d)->SubdeviceCount : 0;
  return 0;
}
int meQuerySubdeviceType(int d, int s, int* type, int* subtype) {
  Log("meQuerySubdeviceType %d %d\n", d, s);
  if (type) *type = Sub(d, s).Type;
  if (subtype) *subtype = Sub(d, s).SubType;
  return 0;
}
int meQueryNumberChannels(int d, int s, int* n) {
  Log("meQueryNumberChannels %d %d\n", d, s);
  if (n) *n = Sub(d, s).Channels;
  return 0;
}
int meQuerySubdeviceCaps(int d, int s, int* caps) {
  Log("meQuerySubdeviceCaps %d %d\n", d, s);
  if (caps) *caps = Sub(d, s).Caps;
  return 0;
}
int meQueryNumberRanges(int d, int s, int unit, int* n) {
  Log("meQueryNumberRanges %d %d %X\n", d, s, unit);
  if (n) *n = Sub(d, s).RangeCount;
  return 0;
}
int meQueryRangeInfo(int d, int s, int r, int* unit, double* min, double* max, int* maxData) {
  Log("meQueryRangeInfo %d %d %d\n", d, s, r);
  const TRange none{};
  // Checked against the four array places, not RangeCount; a range outside them reads as all
  // zeros.
  const TRange& range = r >= 0 && r < 4 ? Sub(d, s).Ranges[r] : none;
  if (unit) *unit = range.Unit;
  if (min) *min = range.Min;
  if (max) *max = range.Max;
  if (maxData) *maxData = range.MaxData;
  return 0;
}
int meQueryInfoDevice(int d, int* vendor, int* device, int* serial, int* bus, int* busNo, int* devNo, int* funcNo,
                      int* plugged) {
  Log("meQueryInfoDevice %d\n", d);
  // The bus type is left out here because it comes from the model below. Each pointer may be null.
  for (int* p : {vendor, device, serial, busNo, devNo, funcNo, plugged})
    if (p) *p = 0;
  if (bus) *bus = Dev(d) ? Dev(d)->BusType : 0;
  return 0;
}
int meIOSingleConfig(int d, int s, int ch, int config, int ref, int trigChan, int trigType, int trigEdge, int flags) {
  Log("meIOSingleConfig %d %d %d %X %X %X %X %d %d\n", d, s, ch, config, ref, trigChan, trigType, trigEdge, flags);
  return 0;
}
int meIOSingle(meids::TSingle* list, int count, int flags) {
  Log("meIOSingle %d %d\n", count, flags);
  // Requests run in list order on the shared model, so an input placed after an output to the same
  // channel already reads the new value.
  for (int i = 0; list && i < count; ++i) {
    meids::TSingle& r = list[i];
    std::int32_t* v = Value(r.Device, r.Subdevice, r.Channel);
    Log(" request %d %d %d %X %d %d %d\n", r.Device, r.Subdevice, r.Channel, r.Dir, r.Value, r.TimeOut, r.Flags);
    // This one direction code stores into the model; every other code is treated as an input.
    if (r.Dir == 0x000F0002) {
      if (v) *v = r.Value;
    } else {
      // An input from a channel outside the arrays reads 0, just as an output to one is dropped;
      // neither changes the return value.
      r.Value = v ? *v : 0;
    }
  }
  return 0;
}
int meIOResetSubdevice(int d, int s, int flags) {
  Log("meIOResetSubdevice %d %d %d\n", d, s, flags);
  return 0;
}
int meUtilityPhysicalToDigital(double min, double max, int maxData, double physical, int* data) {
  Log("meUtilityPhysicalToDigital %.2f %.2f %d %.3f\n", min, max, maxData, physical);
  // Adding 0.5 before the cast rounds to the nearest count for results from 0 up: with -10 to 10
  // and maxData 65535, 0 V gives 0.5 * 65535 + 0.5 = 32768. An empty or reversed range gives 0,
  // which also avoids dividing by zero. Values outside the range are not clamped.
  if (data) *data = max > min ? static_cast<int>((physical - min) / (max - min) * maxData + 0.5) : 0;
  return 0;
}
int meUtilityDigitalToPhysical(double min, double max, int maxData, int data, int module, double ref,
                               double* physical) {
  Log("meUtilityDigitalToPhysical %.2f %.2f %d %d %d %.1f\n", min, max, maxData, data, module, ref);
  // The product is formed in double before the division, so no integer truncation occurs: 32768 of
  // 65535 over -10 to 10 gives about 0.00015. module and ref are only logged.
  if (physical) *physical = maxData > 0 ? min + (max - min) * data / maxData : 0.0;
  return 0;
}
}
