// Random answers of the generic vendor libraries, given by their fakes: board
// counts and names, register values, input bits, counts and analog readings
// (any float, NaN included), and random pin values fed to the output kinds.
// Board lists beyond the handle table and odd values never index or convert
// out of range.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "FuzzInput.h"
#include "hardware/boards/IO_DEDITEC.h"
#include "hardware/boards/IO_ETDL.h"
#include "hardware/boards/IO_OpenLayers.h"
#include "hardware/boards/IO_Quancom.h"
#include "hardware/boards/IO_Wasco.h"
#include "hardware/boards/VendorLibraries.h"
#include "platform/Clock.h"
#include "testsupport/fakevendor/FakeVendor.h"

namespace {

struct TRig {
  TRig() {
    UseFreshProgramDir();
    for (const char* fake : {FAKE_QLIB32, FAKE_DELIB, FAKE_ETDL, FAKE_WASCO, FAKE_OLDAAPI32}) StageFakeVendor(fake);
    LoadQLIB32Library();
    LoadDelibLibrary();
    LoadETDLLibrary();
    LoadWascoLibrary();
    LoadOpenLayersLibrary();
    Qlib = std::make_unique<TFakeVendor>(qlib::Binding().Module());
    Delib = std::make_unique<TFakeVendor>(delib::Binding().Module());
    Etdl = std::make_unique<TFakeVendor>(ETDLBinding().Module());
    Wasco = std::make_unique<TFakeVendor>(WascoBinding().Module());
    Oldaapi = std::make_unique<TFakeVendor>(oldaapi::Binding().Module());
  }
  TVirtualClockScope Clock{0};
  std::unique_ptr<TFakeVendor> Qlib, Delib, Etdl, Wasco, Oldaapi;
};

Extended AnyValue(const std::uint8_t*& data, std::size_t& size) {
  const std::uint32_t bits = TakeBytes(data, size, 4);
  float f = 0;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void Cycles(TIOInterface& d, int n) {
  d.SimStart();
  for (int i = 0; i < n; ++i) {
    if (!d.Ports[0]->Pins.empty()) d.Ports[0]->Pins.back()->SetLogic(i % 2 == 0);
    d.MachEsJetzt();
  }
  d.SimStop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TRig rig;
  for (const auto* f : {rig.Qlib.get(), rig.Delib.get(), rig.Etdl.get(), rig.Wasco.get(), rig.Oldaapi.get()})
    f->Reset();
  ResetDEDITECRoundRobin();
  etdl::ResetRequestLock();
  wasco::ResetHandles();

  // Wasco: up to 65,535 boards, some with names that fill the record, any register value.
  rig.Wasco->Script("boards", static_cast<std::int32_t>(TakeBytes(data, size, 2)));
  rig.Wasco->Script("longname", static_cast<std::int32_t>(TakeBytes(data, size, 1) & 1));
  const std::int32_t reg[2] = {static_cast<std::int32_t>(TakeBytes(data, size, 1)),
                               static_cast<std::int32_t>(TakeBytes(data, size, 4))};
  rig.Wasco->Script("register", reg, 8);
  TWasco wasco;
  (void)wasco.BoardList();
  wasco.BaseAddress = static_cast<std::uint16_t>(TakeBytes(data, size, 2));
  wasco.Port().SetFunction(static_cast<int>(TakeBytes(data, size, 1)));
  wasco.Port().RegisterIndex = static_cast<int>(TakeBytes(data, size, 1));
  Cycles(wasco, 4);

  // Quancom: any input bits and count; any pin value on the D/A kind.
  const std::int64_t inputs = static_cast<std::int64_t>(TakeBytes(data, size, 4)) << 32 | TakeBytes(data, size, 4);
  rig.Qlib->Script("inputs", &inputs, 8);
  rig.Qlib->Script("count", static_cast<std::int32_t>(TakeBytes(data, size, 4)));
  TQuancom_ReadDI di;
  di.SetFunction(static_cast<int>(TakeBytes(data, size, 1)));
  Cycles(di, 2);
  TQuancom_WriteDA da;
  da.Ports[0]->Pins[0]->SetValue(AnyValue(data, size));
  Cycles(da, 2);

  // DEDITEC: any function index and range on the analog output, any value.
  rig.Delib->Script("inputs", static_cast<std::int32_t>(TakeBytes(data, size, 4)));
  TDEDITEC_WriteDA dda;
  dda.ModuleId = 1;
  dda.SetFunction(static_cast<int>(TakeBytes(data, size, 1)));
  static_cast<TDEDITEC_DAPort&>(dda.DPort()).Range = static_cast<int>(TakeBytes(data, size, 1));
  dda.Ports[0]->Pins[0]->SetValue(AnyValue(data, size));
  Cycles(dda, 2);

  // Open Layers: any board count, resolution 0..64, encoding, reading, range and channel count.
  rig.Oldaapi->Script("boards", static_cast<std::int32_t>(TakeBytes(data, size, 2) & 0x3FF));
  rig.Oldaapi->Script("resolution", static_cast<std::int32_t>(TakeBytes(data, size, 1) % 65));
  rig.Oldaapi->Script("encoding", static_cast<std::int32_t>(TakeBytes(data, size, 1) & 1) + 200);
  rig.Oldaapi->Script("value", static_cast<std::int32_t>(TakeBytes(data, size, 4)));
  rig.Oldaapi->Script("channelrangefails", static_cast<std::int32_t>(TakeBytes(data, size, 1) & 1));
  const double range[2] = {static_cast<double>(AnyValue(data, size)), static_cast<double>(AnyValue(data, size))};
  rig.Oldaapi->Script("range", range, 16);
  TOpenLayer_AD oad;
  TOpenLayer_DA oda;
  for (TOpenLayerDevice* d : std::initializer_list<TOpenLayerDevice*>{&oad, &oda}) {
    d->BaseAddress = 1;
    d->BoardName = "DT9800";
    d->Port().SetPinCount(static_cast<int>(TakeBytes(data, size, 1) % 33));
    d->RebuildPinList();
    for (auto& p : d->Ports[0]->Pins) p->Factor = AnyValue(data, size);
    if (!d->Ports[0]->Pins.empty()) d->Ports[0]->Pins[0]->SetValue(AnyValue(data, size));
    Cycles(*d, 2);
  }

  // ETDL: any analog reading, any address text.
  const std::uint32_t value = TakeBytes(data, size, 4);
  rig.Etdl->Script("value", &value, 4);
  rig.Etdl->Script("inputs", static_cast<std::int32_t>(TakeBytes(data, size, 4)));
  TETDL_ReadAI ai;
  ai.Port().IpText.assign(reinterpret_cast<const char*>(data), size);
  ai.setKonfigData();
  Cycles(ai, 2);
  return 0;
}
