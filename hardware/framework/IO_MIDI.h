// The MIDI drivers: send one kind of message to an output device, receive one
// kind from an input device, or route an input to an output inside the system
// (no pins). One program-wide administrator opens each device once, shares it
// among the drivers that use it, and hands each received message to the
// drivers of the device it came from.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hardware/framework/IO_Framework.h"
#include "hardware/framework/MIDI_Ports.h"

class IPropertySink;
class TMIDIInterface;
class TPropRow;

struct TMidiClient {
  TMIDIInterface* Driver = nullptr;
  int DeviceId = -1;
  int Handle = 0;
  // The receive port messages go to (none for the thru driver).
  TMidiPort* Port = nullptr;
};

class TMidiAdministrator {
 public:
  TMidiAdministrator() = default;
  // Closes what is still open; no message arrives after it.
  ~TMidiAdministrator();
  TMidiAdministrator(const TMidiAdministrator&) = delete;
  TMidiAdministrator& operator=(const TMidiAdministrator&) = delete;

  // The device's handle, shared with the clients already using the device.
  int OpenIn(TMIDIInterface* driver, int deviceId, TMidiPort* port);
  // Removes the driver's first input client; the device closes with its last
  // client, and the reader stops with the last input: once this returns, no
  // message reaches the driver's port.
  void CloseIn(TMIDIInterface* driver);
  // Nothing for a device identifier below 0.
  int OpenOut(TMIDIInterface* driver, int deviceId);
  void CloseOut(TMIDIInterface* driver);
  // Reader thread: the message goes to the ports of the device's clients.
  void Dispatch(int deviceId, std::uint32_t message);

  std::vector<TMidiClient> InputClients() const;
  std::vector<TMidiClient> OutputClients() const;

 private:
  mutable std::mutex mu_;
  std::vector<TMidiClient> in_;
  std::vector<TMidiClient> out_;
};

// The one administrator; nullptr before the main window made it: drivers then
// send and receive nothing.
TMidiAdministrator* MidiAdministrator();
void CreateMidiAdministrator();
void FreeMidiAdministrator();
// What the backend's reader calls for every message.
void MidiInCallback(int deviceId, std::uint32_t message);
// The device lists the dialogs show: "Kein", then the devices (index = device number).
void RefreshMidiDeviceLists();
const std::vector<std::string>& MidiInDeviceList();
const std::vector<std::string>& MidiOutDeviceList();

class TMIDIInterface : public TIOInterface {
 public:
  TMIDIInterface();
  ~TMIDIInterface() override;

  int MessageType = 1;
  int SecondDevice = 0;
  int DeviceHandle = 0;
  int OutHandle = 0;

  // Type 0..14: a new port of the type's kind.
  virtual void SetMessageType(int type);
  // The receive driver shows the filter rows of the chosen type.
  virtual void MessageTypeChanged() {}
  TMidiPort* MidiPort() const { return dynamic_cast<TMidiPort*>(Port(0)); }

  std::string Praefix() const override { return "MIDI-"; }
  std::string BiboName() const override { return "MIDI OUT"; }
  std::string Beschriftung() const override { return "MIDI"; }
  void SimStart() override;
  void SimStop() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  std::vector<std::string> BaseClassNames() const override { return {"TIOInterface", "TIOPort"}; }

 protected:
  virtual std::unique_ptr<TMidiPort> CreatePort(int type) const { return CreateMidiSendPort(type); }
  // The settings key of the device number.
  virtual const char* SettingsKey() const { return "MIDIOUT"; }
  // The dialog's rows every driver with a port has: name, device; nullptr without a dialog.
  IPropertySink* AddDeviceRows(const std::string& caption, const std::vector<std::string>& devices);
  virtual void OpenDevices();
  virtual void CloseDevices();
  // The dialog's copies, written back on OK.
  int typeChoice_ = 0;
  bool channelFilterChoice_ = false;
  bool dataFilterChoice_ = false;
  int secondChoice_ = 0;
  // The entries the device rows opened with: the stored devices'.
  int shownDevice_ = 0;
  int shownSecond_ = 0;
  bool Editable() const { return !InRuntimeMode && !InSimulation; }
};

class TMIDIReceiveInterface : public TMIDIInterface {
 public:
  TMIDIReceiveInterface();
  std::string BiboName() const override { return "MIDI IN"; }
  void MessageTypeChanged() override;
  void getKonfigData() override;
  std::vector<std::string> BaseClassNames() const override { return {"TMIDIInterface", "TIOInterface", "TIOPort"}; }

  TPropRow* TypeRow = nullptr;
  TPropRow* FilterHeader = nullptr;
  TPropRow* ChannelFilterRow = nullptr;
  TPropRow* DataFilterRow = nullptr;

 protected:
  std::unique_ptr<TMidiPort> CreatePort(int type) const override { return CreateMidiReceivePort(type); }
  const char* SettingsKey() const override { return "MIDIIN"; }
  void OpenDevices() override;
  void CloseDevices() override;
};

class TMIDIThruInterface : public TMIDIInterface {
 public:
  TMIDIThruInterface();
  std::string BiboName() const override { return "MIDI THRU"; }
  void SetMessageType(int type) override;
  void getKonfigData() override;
  void setKonfigData() override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  std::vector<std::string> BaseClassNames() const override { return {"TMIDIInterface", "TIOInterface", "TIOPort"}; }

 protected:
  const char* SettingsKey() const override { return "MIDIIN"; }
  void OpenDevices() override;
  void CloseDevices() override;
};
