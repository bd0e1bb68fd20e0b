/*
 * Connects the hardware framework to the rest of the program. The window callbacks lie in one
 * shared set, and each user tests its callback before the call, so the program also runs with none
 * installed. InstallHardwareClasses publishes the lifecycle object and hooks up the driver
 * registration and the port library's unloader. ProgramStart then builds up the driver service,
 * port table, windows, MIDI and registries, and ProgramClose and ProgramEnd take them down. The
 * windows have to be set before ProgramStart, because Create is called only there.
 */
#include "hardware/framework/Hardware.h"

#include "core/Registration.h"
#include "core/Services.h"
#include "core/Translate.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/IO_Com.h"
#include "hardware/framework/IO_Com_D.h"
#include "hardware/framework/IO_Joyst.h"
#include "hardware/framework/IO_MIDI.h"
#include "hardware/framework/IO_Modbus.h"
#include "hardware/framework/IO_NetAVR.h"
#include "hardware/framework/IO_NetRegistries.h"
#include "hardware/framework/IO_OPC.h"
#include "hardware/framework/IO_PortAccess.h"
#include "hardware/framework/IO_Ports.h"
#include "hardware/framework/IO_PureTCP.h"
#include "hardware/framework/IO_SNMP.h"
#include "hardware/framework/IO_TCP.h"
#include "hardware/framework/IO_srial.h"

namespace {

// Built at first use, so a call during another file's static initialisation works too. Until
// SetHardwareWindows runs, every callback in it is empty.
THardwareWindows& Windows() {
  static THardwareWindows windows;
  return windows;
}

}  // namespace

// Replaces the whole set at once: a callback left empty in the new set also drops the one
// installed before.
void SetHardwareWindows(THardwareWindows windows) { Windows() = std::move(windows); }

// The caller's own list goes on by reference, not as a copy, so a window that keeps pointers to
// these ports must let go of them before the caller frees the ports.
void SetPinPanelPorts(std::vector<std::unique_ptr<TIOPort>>& ports) {
  if (Windows().ShowPorts) Windows().ShowPorts(ports);
}

void SetPinPanelConfigure(std::function<void(IPinPanel&)> configure) {
  if (Windows().PinConfigure) Windows().PinConfigure(std::move(configure));
}

void SetPinPanelChange(std::function<void(IPinPanel&)> change) {
  if (Windows().PinChange) Windows().PinChange(std::move(change));
}

void SetComboRowItems(TPropRow& row, const std::vector<std::string>& items, int index) {
  if (Windows().ComboItems) Windows().ComboItems(row, items, index);
}

// The name strings do not depend on the C++ types: renaming a class leaves its registered name as
// it was until the string is changed too.
void RegisterGenericDrivers(TClassRegistry& registry) {
  registry.RegisterClass<TLPTInterface>("TLPTInterface");
  registry.RegisterClass<TTCP>("TTCP");
  registry.RegisterClass<TPureTCP>("TPureTCP");
  registry.RegisterClass<TCW100>("TCW100");
  registry.RegisterClass<TCW110>("TCW110");
  registry.RegisterClass<TCW180>("TCW180");
  registry.RegisterClass<TCW121>("TCW121");
  registry.RegisterClass<TJoystick>("TJoystick");
  registry.RegisterClass<TGamePad>("TGamePad");
  registry.RegisterClass<TCOM_D>("TCOM_D");
  registry.RegisterClass<TOPC_DA2_ReadClient>("TOPC_DA2_ReadClient");
  registry.RegisterClass<TOPC_DA2_WriteClient>("TOPC_DA2_WriteClient");
  registry.RegisterClass<TModbusTCP>("TModbusTCP");
  registry.RegisterClass<TModbus_WriteSingleCoil>("TModbus_WriteSingleCoil");
  registry.RegisterClass<TModbus_ReadCoils>("TModbus_ReadCoils");
  registry.RegisterClass<TModbus_ReadDiscreteInputs>("TModbus_ReadDiscreteInputs");
  registry.RegisterClass<TModbus_ReadInputRegs>("TModbus_ReadInputRegs");
  registry.RegisterClass<TModbus_ReadRegs>("TModbus_ReadRegs");
  registry.RegisterClass<TModbus_WriteSingleReg>("TModbus_WriteSingleReg");
  registry.RegisterClass<TModbus_WriteRegs>("TModbus_WriteRegs");
  registry.RegisterClass<TModbus_WriteCoils>("TModbus_WriteCoils");
  registry.RegisterClass<TModbusRTU>("TModbusRTU");
  registry.RegisterClass<TModbusRTU_WriteSingleCoil>("TModbusRTU_WriteSingleCoil");
  registry.RegisterClass<TModbusRTU_ReadCoils>("TModbusRTU_ReadCoils");
  registry.RegisterClass<TModbusRTU_ReadDiscreteInputs>("TModbusRTU_ReadDiscreteInputs");
  registry.RegisterClass<TModbusRTU_ReadInputRegs>("TModbusRTU_ReadInputRegs");
  registry.RegisterClass<TModbusRTU_ReadRegs>("TModbusRTU_ReadRegs");
  registry.RegisterClass<TModbusRTU_WriteSingleReg>("TModbusRTU_WriteSingleReg");
  registry.RegisterClass<TModbusRTU_WriteRegs>("TModbusRTU_WriteRegs");
  registry.RegisterClass<TModbusRTU_WriteCoils>("TModbusRTU_WriteCoils");
  registry.RegisterClass<TMIDIInterface>("TMIDIInterface");
  registry.RegisterClass<TMIDIReceiveInterface>("TMIDIReceiveInterface");
  registry.RegisterClass<TMIDIThruInterface>("TMIDIThruInterface");
  registry.RegisterClass<TwPort>("TwPort");
  registry.RegisterClass<TrPort>("TrPort");
  registry.RegisterClass<TrPort16>("TrPort16");
  registry.RegisterClass<TwPort16>("TwPort16");
  // These eight share TComInterface and each set another kind; in the order listed here the kinds
  // are 0, 1, 2, 6, 7, 3, 4 and 5.
  registry.RegisterClass<TComByteSenden>("TComByteSenden");
  registry.RegisterClass<TComBytefolgeSenden>("TComBytefolgeSenden");
  registry.RegisterClass<TComZahlSenden>("TComZahlSenden");
  registry.RegisterClass<TComStringSenden>("TComStringSenden");
  registry.RegisterClass<TComStringEmpfangen>("TComStringEmpfangen");
  registry.RegisterClass<TComByteEmpfangen>("TComByteEmpfangen");
  registry.RegisterClass<TComZahlEmpfangen>("TComZahlEmpfangen");
  registry.RegisterClass<TComControl>("TComControl");
  registry.RegisterClass<TNetAVRTCP>("TNetAVRTCP");
}

void THardwareClasses::ProgramStart() {
  TNT40& service = NT40();
  // Stop and remove come before install, so a driver left over from an earlier run is taken out
  // first.
  service.StopDriver();
  service.RemoveDriver();
  service.InstallDriver();
  service.StartDriver();
  ClearComPortTable();
  if (Windows().Create) Windows().Create();
  CreateMidiAdministrator();
  netlinks::CreateRegistries();
}

// The driver service is taken down only here, not in ProgramEnd. The registries are freed in both,
// so FreeRegistries has to tolerate a second call.
void THardwareClasses::ProgramClose() {
  netlinks::FreeRegistries();
  TNT40& service = NT40();
  service.StopDriver();
  service.RemoveDriver();
}

// Runs in the reverse order of ProgramStart: registries, MIDI, port table and then the windows.
void THardwareClasses::ProgramEnd() {
  netlinks::FreeRegistries();
  FreeMidiAdministrator();
  // Every port object left closes its port with the program.
  ClearComPortTable();
  if (Windows().Free) Windows().Free();
}

// The cast gives null for a component that is not a TBTHardware, and then nothing is shown. The
// driver must exist because it is passed as a reference; HardwareLinks goes on as a bare pointer.
void THardwareClasses::ShowManufacturerInfo(TIOBauteil& hardware) {
  auto* host = dynamic_cast<TBTHardware*>(&hardware);
  if (host && host->Driver && Windows().ShowManufacturerInfo)
    Windows().ShowManufacturerInfo(*host->Driver, HardwareLinks);
}

// False comes back both without an installed editor and when the editor itself answers false; the
// caller cannot tell the two apart.
bool THardwareClasses::EditHardwareSettings(const std::filesystem::path& file) {
  return Windows().EditHardwareSettings && Windows().EditHardwareSettings(file);
}

// Needs the registries that ProgramStart creates, so a circuit may start only after it and has to
// stop before ProgramClose.
void THardwareClasses::CircuitStarted() { netlinks::ActivateServers(); }

void THardwareClasses::CircuitStopped() { netlinks::DeactivateAndClear(); }

void InstallHardwareClasses() {
  // Static, because hardware::Classes keeps only a pointer to it; a second call would store the
  // same address again.
  static THardwareClasses classes;
  hardware::Classes = &classes;
  SetGroupRegistration(TClassGroup::GenericDrivers, RegisterGenericDrivers);
  SetVendorUnload(TVendorUnload::Port, [] { UnloadPortLibrary(); });
}
