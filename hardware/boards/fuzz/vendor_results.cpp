// Random results of the sensor-bus, HYGROSENS, Phidgets and Velleman libraries,
// given by their fakes: the bus's copy-back (any double, NaN and infinities
// among them), the modules' blocks and I2C bytes, the Phidgets counts (huge
// and negative ones too: ports stay within 0..64 pins) and values, and the
// boards' reading buffers. Each driver runs its cycles on them; nothing may
// read or write beyond a buffer or a pin list.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "hardware/boards/DLL_EasyBus.h"
#include "hardware/boards/DLL_HygroSens_USB_32In_32Out.h"
#include "hardware/boards/DLL_HygroSens_USB_8841.h"
#include "hardware/boards/DLL_Phidgets.h"
#include "hardware/boards/DLL_Velleman_K8055d.h"
#include "hardware/boards/DLL_Velleman_K8061.h"
#include "hardware/boards/IO_EasyBus.h"
#include "hardware/boards/IO_HygrosensUSB.h"
#include "hardware/boards/IO_Phidgets.h"
#include "hardware/boards/IO_Velleman.h"
#include "platform/Clock.h"
#include "testsupport/fakevendor/FakeVendor.h"

namespace {

struct TInput {
  const std::uint8_t* Data;
  std::size_t Size;
  std::vector<std::uint8_t> Bytes(std::size_t n) {
    std::vector<std::uint8_t> out(n, 0);
    for (std::size_t i = 0; i < n && Size > 0; ++i, --Size) out[i] = *Data++;
    return out;
  }
  std::int32_t Number() {
    const auto b = Bytes(4);
    std::int32_t v;
    std::memcpy(&v, b.data(), 4);
    return v;
  }
};

void Script(TVendorBinding& binding, const char* key, const std::vector<std::int32_t>& v) {
  TFakeVendor(binding.Module()).Script(key, v.data(), static_cast<int>(v.size() * 4));
}

struct TRig {
  TRig() {
    UseFreshProgramDir();
    for (const char* fake :
         {FAKE_B32E, FAKE_USB8IO, FAKE_USB32IO, FAKE_USB8IOADD, FAKE_PHIDGET20, FAKE_K8055, FAKE_K8061})
      StageFakeVendor(fake);
    for (bool (*load)() : {LoadEasyBusLibrary, LoadUSB8IOLibrary, LoadUSB32IOLibrary, LoadUSB8IOADDLibrary,
                           LoadPhidgetLibrary, LoadK8055Library, LoadK8061Library})
      load();
    Script(USB8IOBinding(), "device", {0, 0x100});
    Script(USB32IOBinding(), "device", {0, 0x200});
    Script(usb8ioadd::Binding(), "device", {0, 0x400});
    for (THygrosensUSB* m :
         {static_cast<THygrosensUSB*>(&Rel), static_cast<THygrosensUSB*>(&Io32), static_cast<THygrosensUSB*>(&Adda)}) {
      m->SimPrepare();
      m->SimStart();
    }
    Bus.SimPrepare();
    Bus.SimStart();
    K8055.SimStart();
    K8061.SimStart();
  }
  TVirtualClockScope Clock{200'000'000};
  TEasyBus Bus;
  THT_USB_REL Rel;
  THT_USB_32In32Out Io32;
  THT_USB_8841 Adda;
  TK8055 K8055;
  TK8061 K8061;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TRig rig;
  TInput in{data, size};

  // The bus's copy-back.
  TFakeVendor(easybus::Binding().Module()).Script("result", in.Bytes(16));
  TPin& trigger = *rig.Bus.Ports[0]->Pins[TEasyBusOutPort::TRG];
  for (bool level : {true, false, false, false}) {
    trigger.SetLogic(level);
    rig.Bus.MachEsJetzt();
    if (rig.Bus.Worker()) rig.Bus.Worker()->WaitForTransmission(std::chrono::milliseconds(1000));
  }

  // The modules' answers, blocks and converter bytes.
  for (TVendorBinding* b : {&USB8IOBinding(), &USB32IOBinding(), &usb8ioadd::Binding()}) {
    Script(*b, "answer", {in.Number()});
    TFakeVendor(b->Module()).Script("block", in.Bytes(8));
  }
  rig.Adda.AnalogInputs().SetMode(in.Bytes(1)[0] % 4);
  rig.Adda.RebuildPinList();
  for (int i = 0; i < 2; ++i) {
    (*rig.Clock).AdvanceCycle();
    rig.Rel.MachEsJetzt();
    rig.Io32.MachEsJetzt();
    rig.Adda.MachEsJetzt();
  }

  // Phidgets counts and values, through the sizing and one cycle of each port.
  const std::int32_t kind = static_cast<std::int32_t>(in.Bytes(1)[0] % 6);
  TFakeVendor(phidgets::Binding().Module()).Reset();
  Script(phidgets::Binding(), "device", {0, kind, 0, in.Number(), in.Number(), in.Number()});
  for (std::int32_t k = 0; k < 8; ++k) {
    Script(phidgets::Binding(), "value", {0, k, in.Number()});
    Script(phidgets::Binding(), "state", {0, k, in.Number()});
  }
  TPhidgets phidget(kind);
  phidget.SizePorts();
  for (const auto& port : phidget.Ports)
    if (port->Pins.size() > TPhidgets::MaxPins) __builtin_trap();
  phidget.SimStart();
  for (auto& port : phidget.Ports) port->MachEsJetzt();
  phidget.SimStop();

  // The boards' buffers.
  Script(k8055::Binding(), "analog", {in.Number(), in.Number()});
  Script(k8055::Binding(), "digital", {in.Number()});
  Script(k8055::Binding(), "counters", {in.Number(), in.Number()});
  std::vector<std::int32_t> analog(8);
  for (auto& v : analog) v = in.Number();
  Script(k8061::Binding(), "analog", analog);
  Script(k8061::Binding(), "digital", {in.Number()});
  rig.K8055.MachEsJetzt();
  rig.K8061.MachEsJetzt();
  return 0;
}
