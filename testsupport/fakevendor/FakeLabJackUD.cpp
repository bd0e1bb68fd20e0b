// The UD library as the LabJack drivers call it: each address opened gets its own
// handle and request queue; an exchange answers the queued reads from the model
// (analog inputs, digital lines, timers, counters) and logs every call in order.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "hardware/boards/LabJackUDExports.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

using fakevendor::Log;

namespace {

using I32 = std::int32_t;

constexpr I32 kNoData = 1001;
constexpr int kDevices = 8;
constexpr int kQueue = 256;

struct TRequest {
  I32 Io = 0, Channel = 0;
  double Value = 0;
  bool Answered = false;
  double Answer = 0;
};

// What a device answers, and what it was told.
struct TInputs {
  double Ain[16] = {};
  I32 Digital = 0;  // bit n: line n reads high
  double Timers[6] = {};
  double Counters[2] = {};
};

struct TDevice {
  char Address[32] = {};
  I32 Type = 0;
  TInputs In;
  double Dac[2] = {};
  I32 Outputs = 0;     // bit n: line n driven high
  I32 OutputMask = 0;  // bit n: line n was written
  I32 Range[16] = {};  // the range code last set (0: none)
  I32 Modes[6] = {};
  I32 PinOffset = 0;
  TRequest Queue[kQueue];
  int Queued = 0;
  TRequest Done[kQueue];
  int DoneCount = 0;
};

struct TModel {
  TDevice Devices[kDevices];
  int Opened = 0;
  TInputs Defaults;     // every device opened later starts with these
  int Selected = 0;     // the device the input scripts reach (handle; 0: all)
  bool Silent = false;  // nothing answers
  bool Forced = false;  // every read answers Result
  double Result = 0;
};
TModel gModel;

// What a device keeps of a request that sets something.
void Apply(TDevice& d, const TRequest& r) {
  if (gModel.Silent) return;
  const I32 ch = r.Channel;
  switch (r.Io) {
    case 20:
      if (ch >= 0 && ch < 2) d.Dac[ch] = r.Value;
      break;
    case 40:
      if (ch >= 0 && ch < 31) {
        d.OutputMask |= 1 << ch;
        d.Outputs = r.Value > 0.5 ? d.Outputs | (1 << ch) : d.Outputs & ~(1 << ch);
      }
      break;
    case 2004:
      if (ch >= 0 && ch < 6) d.Modes[ch] = static_cast<I32>(r.Value);
      break;
    case 1000:
      if (ch == 1003) d.PinOffset = static_cast<I32>(r.Value);
      break;
    case 2012:
      if (ch >= 0 && ch < 2) d.In.Counters[ch] = 0;
      break;
    default: break;
  }
}

TDevice* DeviceOf(I32 handle) { return handle >= 1 && handle <= gModel.Opened ? &gModel.Devices[handle - 1] : nullptr; }

// The span of a range code: bipolar 5 V, or unipolar 5, 2.5, 1.25, 0.625 V.
void Clamp(I32 range, double& v) {
  double low = 0, high = 0;
  switch (range) {
    case 3:
      low = -5;
      high = 5;
      break;
    case 103: high = 5; break;
    case 105: high = 2.5; break;
    case 107: high = 1.25; break;
    case 109: high = 0.625; break;
    default: return;
  }
  if (v < low) v = low;
  if (v > high) v = high;
}

bool Read(const TDevice& d, I32 io, I32 ch, double& out) {
  if (gModel.Forced) {
    out = gModel.Result;
    return true;
  }
  switch (io) {
    case 10:
    case 15:
      if (ch < 0 || ch >= 16) return false;
      out = d.In.Ain[ch];
      Clamp(d.Range[ch], out);
      return true;
    case 30:
      if (ch < 0 || ch >= 32) return false;
      out = ((d.OutputMask >> ch) & 1 ? d.Outputs >> ch : d.In.Digital >> ch) & 1 ? 1.0 : 0.0;
      return true;
    case 60:
      if (ch < 0 || ch >= 6) return false;
      out = d.In.Timers[ch];
      return true;
    case 50:
      if (ch < 0 || ch >= 2) return false;
      out = d.In.Counters[ch];
      return true;
    default: return false;
  }
}

}  // namespace

void FakeModelReset() { gModel = TModel{}; }

// The inputs a script reaches: the selected device's, or the defaults and every device's.
template <class F>
void EachInputs(F f) {
  if (gModel.Selected >= 1 && gModel.Selected <= gModel.Opened) {
    f(gModel.Devices[gModel.Selected - 1].In);
    return;
  }
  f(gModel.Defaults);
  for (int i = 0; i < gModel.Opened; ++i) f(gModel.Devices[i].In);
}

int FakeModelScript(const char* key, const void* data, int length) {
  auto doubles = [&](double* out, int most) {
    if (length <= 0 || length % 8 != 0 || length / 8 > most) return 0;
    std::memcpy(out, data, static_cast<std::size_t>(length));
    return 1;
  };
  auto number = [&](auto& field) { return fakevendor::ScriptWord(data, length, field) ? 1 : 0; };
  int ok = 0;
  if (!std::strcmp(key, "ain")) EachInputs([&](TInputs& in) { ok = doubles(in.Ain, 16); });
  if (!std::strcmp(key, "timers")) EachInputs([&](TInputs& in) { ok = doubles(in.Timers, 6); });
  if (!std::strcmp(key, "counters")) EachInputs([&](TInputs& in) { ok = doubles(in.Counters, 2); });
  if (!std::strcmp(key, "digital")) EachInputs([&](TInputs& in) { ok = number(in.Digital); });
  if (ok) return ok;
  if (!std::strcmp(key, "device")) return number(gModel.Selected);
  if (!std::strcmp(key, "silent")) {
    I32 v = 0;
    const int ok = number(v);
    gModel.Silent = v != 0;
    return ok;
  }
  if (!std::strcmp(key, "result")) {
    gModel.Forced = doubles(&gModel.Result, 1) != 0;
    return gModel.Forced ? 1 : 0;
  }
  return 0;
}

extern "C" {

I32 OpenLabJack(I32 type, I32 connection, const char* address, I32 firstFound, I32* handle) {
  Log("OpenLabJack %d %d %s %d\n", type, connection, address ? address : "", firstFound);
  if (!handle) return 1;
  if (gModel.Silent || !address) {
    *handle = 0;
    return 1;
  }
  for (int i = 0; i < gModel.Opened; ++i) {
    TDevice& d = gModel.Devices[i];
    if (d.Type == type && !std::strncmp(d.Address, address, sizeof d.Address - 1)) {
      *handle = i + 1;
      return 0;
    }
  }
  if (gModel.Opened == kDevices) return 1;
  TDevice& d = gModel.Devices[gModel.Opened++];
  d = TDevice{};
  d.In = gModel.Defaults;
  std::strncpy(d.Address, address, sizeof d.Address - 1);
  d.Type = type;
  *handle = gModel.Opened;
  return 0;
}

I32 AddRequest(I32 handle, I32 io, I32 channel, double value, I32 x1, double) {
  Log("AddRequest %d %d %g %d\n", io, channel, value, x1);
  TDevice* d = DeviceOf(handle);
  if (!d || d->Queued == kQueue) return 1;
  d->Queue[d->Queued++] = TRequest{io, channel, value, false, 0};
  return 0;
}

I32 GoOne(I32 handle) {
  Log("GoOne\n");
  TDevice* d = DeviceOf(handle);
  if (!d) return 1;
  for (int i = 0; i < d->Queued; ++i) {
    TRequest& r = d->Queue[i];
    Apply(*d, r);
    r.Answered = !gModel.Silent && Read(*d, r.Io, r.Channel, r.Answer);
    d->Done[i] = r;
  }
  d->DoneCount = d->Queued;
  d->Queued = 0;
  return 0;
}

I32 GetResult(I32 handle, I32 io, I32 channel, double* value) {
  Log("GetResult %d %d\n", io, channel);
  TDevice* d = DeviceOf(handle);
  if (!d) return 1;
  for (int i = 0; i < d->DoneCount; ++i) {
    const TRequest& r = d->Done[i];
    if (r.Io != io || r.Channel != channel) continue;
    if (!r.Answered) return kNoData;
    if (value) *value = r.Answer;
    return 0;
  }
  return kNoData;
}

I32 ePut(I32, I32 io, I32 channel, double value, I32 x1) {
  Log("ePut %d %d %g %d\n", io, channel, value, x1);
  return 0;
}

I32 eGet(I32 handle, I32 io, I32 channel, double* value, I32 x1) {
  Log("eGet %d %d %g %d\n", io, channel, value ? *value : 0.0, x1);
  TDevice* d = DeviceOf(handle);
  if (d && value && io == 2000 && channel >= 0 && channel < 16) d->Range[channel] = static_cast<I32>(*value);
  return 0;
}

}  // extern "C"
