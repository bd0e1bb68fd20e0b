// Feeds arbitrary bytes to the sheet's object reader with every hardware
// family registered: hardware components of today and of older projects with
// their drivers' records. The first byte chooses the format version, the rest
// is the stream. Only stream errors may come out; what was read runs ten
// cycles, stops, and writes and reads back to the same bytes. Ports, grants,
// serial, HID, joystick and MIDI devices are fakes: nothing here reaches a real device.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Platine.h"
#include "core/Registration.h"
#include "hardware/boards/Vendor.h"
#include "hardware/framework/Hardware.h"
#include "hardware/meters/Meters.h"
#include "hardware/modules/Modules.h"
#include "platform/Hid.h"
#include "platform/Joystick.h"
#include "platform/Midi.h"
#include "platform/ObjectStream.h"
#include "platform/Opc.h"
#include "platform/PortIo.h"
#include "platform/PrinterDevice.h"
#include "platform/Serial.h"
#include "platform/Snmp.h"

namespace {

class TNullPorts : public IPortIo {
 public:
  std::uint8_t InByte(std::uint16_t) override { return 0; }
  std::uint16_t InWord(std::uint16_t) override { return 0; }
  void OutByte(std::uint16_t, std::uint8_t) override {}
  void OutWord(std::uint16_t, std::uint16_t) override {}
};
class TYesGrant : public IPortGrant {
 public:
  bool Grant(std::uint16_t, std::uint16_t) override { return true; }
};
// No COM port exists: the serial drivers run without device.
class TNoSerial : public ISerialBackend {
 public:
  std::unique_ptr<ISerialDevice> Open(const std::string&, int& error) override {
    error = 2;
    return nullptr;
  }
};

std::vector<std::uint8_t> Write(TPlatine& sheet) {
  TMemoryStream m;
  {
    TWriter w(m);
    sheet.WriteObjects(m, w, false);
  }
  return {m.Memory(), m.Memory() + m.Size()};
}

bool Read(TPlatine& sheet, const std::uint8_t* data, std::size_t size, std::uint8_t version) {
  TMemoryStream m;
  m.WriteBuffer(data, static_cast<std::int64_t>(size));
  m.SetPosition(0);
  try {
    TReader r(m);
    sheet.ReadObjects(m, r, version);
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

// No SNMP session and no OPC server: the boards and clients run without peer.
class TNoSnmp : public ISnmpBackend {
 public:
  std::unique_ptr<ISnmpSession> Open(const std::string&, std::uint16_t, int) override { return nullptr; }
};
class TNoOpc : public IOpcBackend {
 public:
  std::vector<std::string> ListServers(const std::string&) override { return {}; }
  std::unique_ptr<IOpcServer> Connect(const std::string&, const std::string&) override {
    throw EOpcError("no server");
  }
};

// No HID device, no game controller, no MIDI device: the drivers run without device.
class TNoHid : public IHidBackend {
 public:
  bool Available() override { return false; }
  std::vector<THidDeviceEntry> Enumerate(std::uint16_t, std::uint16_t) override { return {}; }
  std::unique_ptr<IHidDevice> Open(const std::string&) override { return nullptr; }
};
class TNoJoystick : public IJoystickBackend {
 public:
  int DeviceCount() override { return 0; }
  std::unique_ptr<IJoystickDevice> Open(int) override { return nullptr; }
};
class TNoMidi : public IMidiBackend {
 public:
  std::vector<std::string> InputNames() override { return {}; }
  std::vector<std::string> OutputNames() override { return {}; }
  int OpenIn(int) override { return 0; }
  void CloseIn(int) override {}
  int OpenOut(int) override { return 0; }
  void CloseOut(int) override {}
  void Send(int, std::uint32_t) override {}
  void Connect(int, int) override {}
  void Disconnect(int, int) override {}
  void SetReceiver(TMidiReceiver) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TNullPorts ports;
  static TYesGrant grant;
  static TPortMap map;
  static TNoSerial serialPorts;
  static TNoSnmp snmp;
  static TNoOpc opc;
  static TNoHid hid;
  static TNoJoystick joystick;
  static TNoMidi midi;
  static const bool registered = [] {
    SetDirectPortIo(&ports);
    SetPortGrant(&grant);
    SetPortMapDevice(&map);
    portio::SetDevPortPath({});
    SetSerialBackend(&serialPorts);
    SetSnmpBackend(&snmp);
    SetOpcBackend(&opc);
    SetHidBackend(&hid);
    SetJoystickBackend(&joystick);
    SetMidiBackend(&midi);
    SetPrinterDevice(&NoPrinterDevice());
    // Each later hardware family installs its drivers here too.
    InstallHardwareClasses();
    InstallMeterClasses();
    InstallModuleClasses();
    InstallVendorClasses();
    RegisterBaseClasses(ClassRegistry());
    RegisterComponentClasses(ClassRegistry());
    return true;
  }();
  (void)registered;
  if (size < 1) return 0;
  TPlatine sheet;
  if (!Read(sheet, data + 1, size - 1, data[0])) return 0;
  sheet.StartSimulation();
  for (int cycle = 0; cycle < 10; ++cycle) sheet.SimulationStep();
  sheet.StopSimulation();
  const std::vector<std::uint8_t> first = Write(sheet);
  TPlatine again;
  if (!Read(again, first.data(), first.size(), 44)) __builtin_trap();
  if (Write(again) != first) __builtin_trap();
  return 0;
}
