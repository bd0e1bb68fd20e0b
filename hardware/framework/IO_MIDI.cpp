/*
 * Connects drivers to the backend's MIDI devices through one administrator. At simulation start a
 * driver asks the administrator for its device, which is opened for its first client and closed
 * with its last. A received message runs from the backend's reader through MidiInCallback and
 * Dispatch to the ports of the clients on that device. The client lists are shared with that
 * reader under one mutex, so opening and closing a device for a driver calls the backend only
 * after letting go of the mutex. Drivers store a device one higher than the backend counts it, so
 * 0 stands for no device.
 */
#include "hardware/framework/IO_MIDI.h"

#include <algorithm>
#include <atomic>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/IniFiles.h"
#include "platform/Midi.h"
#include "platform/ObjectStream.h"

namespace {

// Atomic because the reader thread loads it for every message while another thread may create or
// free the administrator.
std::atomic<TMidiAdministrator*> gAdministrator{nullptr};
// Entry 0 is "Kein", so entry n stands for the backend's device n - 1; the drivers subtract the 1
// when they open.
std::vector<std::string> gInDevices;
std::vector<std::string> gOutDevices;

int Uses(const std::vector<TMidiClient>& clients, int deviceId) {
  return static_cast<int>(std::count_if(clients.begin(), clients.end(), [deviceId](const TMidiClient& c) {
    return c.DeviceId == deviceId;
  }));
}

// Takes the driver's first client out; the handle to close when it was the device's last.
int Remove(std::vector<TMidiClient>& clients, TMIDIInterface* driver) {
  auto it = std::find_if(clients.begin(), clients.end(), [driver](const TMidiClient& c) { return c.Driver == driver; });
  if (it == clients.end()) return 0;
  // Copied before the erase, which invalidates the iterator. The count below has to run after it:
  // with two clients on device 3 the first removal still finds one and returns 0, the second finds
  // none and returns the handle to close.
  const TMidiClient gone = *it;
  clients.erase(it);
  return Uses(clients, gone.DeviceId) == 0 ? gone.Handle : 0;
}

// Returns -1 when no client has the device, because 0 is a result of its own: a client recorded
// with nothing open. A later client of that device shares the 0 and the backend is not asked
// again.
int SharedHandle(const std::vector<TMidiClient>& clients, int deviceId) {
  for (const auto& c : clients)
    if (c.DeviceId == deviceId) return c.Handle;
  return -1;
}

}  // namespace

// ---- administrator ----

TMidiAdministrator::~TMidiAdministrator() {
  // Comes before the lock: a reader inside Dispatch needs the mutex to finish.
  MidiBackend().SetReceiver({});
  std::lock_guard lock(mu_);
  for (const auto& c : in_)
    if (c.Handle) MidiBackend().CloseIn(c.Handle);
  for (const auto& c : out_)
    if (c.Handle) MidiBackend().CloseOut(c.Handle);
}

int TMidiAdministrator::OpenIn(TMIDIInterface* driver, int deviceId, TMidiPort* port) {
  bool first = false;
  int handle = 0;
  {
    std::lock_guard lock(mu_);
    handle = SharedHandle(in_, deviceId);
    first = in_.empty();
  }
  // The backend is asked outside the lock: its reader may be waiting for it in Dispatch.
  if (handle < 0) handle = MidiBackend().OpenIn(deviceId);
  {
    std::lock_guard lock(mu_);
    in_.push_back({driver, deviceId, handle, port});
  }
  // Only the first input installs the receiver, and only after its client is in the list, so the
  // first message already finds its port.
  if (first) MidiBackend().SetReceiver(MidiInCallback);
  return handle;
}

// Taking the client out under the lock waits for a Dispatch that is still inside the port's
// ReceiveMessage. A later Dispatch no longer finds the client, so the caller may free the port
// after this call.
void TMidiAdministrator::CloseIn(TMIDIInterface* driver) {
  int handle = 0;
  bool last = false;
  {
    std::lock_guard lock(mu_);
    const std::size_t before = in_.size();
    handle = Remove(in_, driver);
    // The destructor of every driver comes through here, also of one that has no input. Without
    // this return an unknown driver and an empty list would look like the last client leaving.
    if (in_.size() == before) return;
    last = in_.empty();
  }
  if (last) MidiBackend().SetReceiver({});
  if (handle) MidiBackend().CloseIn(handle);
}

int TMidiAdministrator::OpenOut(TMIDIInterface* driver, int deviceId) {
  // A driver set to "Kein" arrives here as 0 - 1 = -1 and leaves no client behind.
  if (deviceId < 0) return 0;
  int handle = 0;
  {
    std::lock_guard lock(mu_);
    handle = SharedHandle(out_, deviceId);
  }
  if (handle < 0) handle = MidiBackend().OpenOut(deviceId);
  std::lock_guard lock(mu_);
  out_.push_back({driver, deviceId, handle, nullptr});
  return handle;
}

void TMidiAdministrator::CloseOut(TMIDIInterface* driver) {
  int handle = 0;
  {
    std::lock_guard lock(mu_);
    handle = Remove(out_, driver);
  }
  if (handle) MidiBackend().CloseOut(handle);
}

// The lock is held while the ports receive, which is what CloseIn relies on. ReceiveMessage must
// therefore not call the administrator's locking methods: the mutex is not recursive and the
// reader would block itself.
void TMidiAdministrator::Dispatch(int deviceId, std::uint32_t message) {
  std::lock_guard lock(mu_);
  for (const auto& c : in_)
    if (c.DeviceId == deviceId && c.Port) c.Port->ReceiveMessage(message);
}

// A copy taken under the lock, so the caller can walk it while drivers come and go. The driver and
// port pointers in it are not owned and may outlive their objects.
std::vector<TMidiClient> TMidiAdministrator::InputClients() const {
  std::lock_guard lock(mu_);
  return in_;
}

std::vector<TMidiClient> TMidiAdministrator::OutputClients() const {
  std::lock_guard lock(mu_);
  return out_;
}

TMidiAdministrator* MidiAdministrator() { return gAdministrator.load(); }

void CreateMidiAdministrator() {
  FreeMidiAdministrator();
  gAdministrator.store(new TMidiAdministrator);
}

void FreeMidiAdministrator() {
  // The reader stops in the destructor before the pointer could dangle.
  TMidiAdministrator* a = gAdministrator.load();
  delete a;
  gAdministrator.store(nullptr);
}

void MidiInCallback(int deviceId, std::uint32_t message) {
  if (TMidiAdministrator* a = gAdministrator.load()) a->Dispatch(deviceId, message);
}

void RefreshMidiDeviceLists() {
  IMidiBackend& backend = MidiBackend();
  gInDevices = {Translate("Kein")};
  gOutDevices = {Translate("Kein")};
  for (auto& n : backend.InputNames()) gInDevices.push_back(std::move(n));
  for (auto& n : backend.OutputNames()) gOutDevices.push_back(std::move(n));
}

const std::vector<std::string>& MidiInDeviceList() { return gInDevices; }
const std::vector<std::string>& MidiOutDeviceList() { return gOutDevices; }

namespace {

// A device row's entries: a stored device this machine does not list (a project
// from another one) gets an entry of its own after the list; shown is the
// stored device's entry.
std::vector<std::string> DeviceRowItems(const std::vector<std::string>& devices, int stored, int& shown) {
  std::vector<std::string> items = devices;
  shown = stored;
  // With three entries in the list and device 5 stored, a fourth entry is added and shown becomes
  // 3. PickedDevice turns entry 3 back into 5, while picking entry 1 gives device 1.
  if (stored >= static_cast<int>(items.size())) {
    items.push_back("MIDI #" + std::to_string(stored) + NotPresentHere());
    shown = static_cast<int>(items.size()) - 1;
  }
  return items;
}

// The device a row's entry stands for: its own entry keeps the stored device.
int PickedDevice(int entry, int shown, int stored) { return entry == shown ? stored : entry; }

}  // namespace

// ---- send driver ----

TMIDIInterface::TMIDIInterface() {
  Name = "MIDI OUT message";
  MessageType = 1;
  TMIDIInterface::SetMessageType(0);
  BaseAddress = 0;
  HelpContext = 35991;
}

TMIDIInterface::~TMIDIInterface() {
  // A driver freed while running lets go of its devices before its port goes
  // (no virtual call reaches the descendant's own closing here).
  if (DeviceHandle && OutHandle) MidiBackend().Disconnect(DeviceHandle, OutHandle);
  if (TMidiAdministrator* a = MidiAdministrator()) {
    a->CloseIn(this);
    a->CloseOut(this);
  }
}

void TMIDIInterface::SetMessageType(int type) {
  type = std::clamp(type, 0, 14);
  // An unchanged type keeps its port, and with it the pins and filters already set.
  if (type == MessageType && !Ports.empty()) return;
  MessageType = type;
  // The administrator's input client holds the address of the port freed here, so the type must
  // not change while the devices are open. The dialog's methods ask Editable() first.
  FreePorts();
  Ports.push_back(CreatePort(type));
  UpdatePorts();
  RebuildPinList();
}

void TMIDIInterface::OpenDevices() {
  TMidiAdministrator* a = MidiAdministrator();
  DeviceHandle = a ? a->OpenOut(this, BaseAddress - 1) : 0;
}

void TMIDIInterface::CloseDevices() {
  if (TMidiAdministrator* a = MidiAdministrator()) a->CloseOut(this);
  DeviceHandle = 0;
}

void TMIDIInterface::SimStart() {
  UpdatePorts();
  OpenDevices();
  // The port gets its handle before the base class starts, so anything sent from then on has its
  // device. SimStop goes the other way round: base class first, then the device, then the port's
  // handle.
  if (TMidiPort* p = MidiPort()) p->Handle = DeviceHandle;
  TIOInterface::SimStart();
}

void TMIDIInterface::SimStop() {
  TIOInterface::SimStop();
  CloseDevices();
  if (TMidiPort* p = MidiPort()) p->Handle = 0;
}

IPropertySink* TMIDIInterface::AddDeviceRows(const std::string& caption, const std::vector<std::string>& devices) {
  TIOInterface::getKonfigData();
  RefreshMidiDeviceLists();
  if (!KonfigDlg) return nullptr;
  KonfigDlg->ShowPinBtn(true);
  SetPinPanelPorts(Ports);
  IPropertySink& rows = KonfigDlg->Rows();
  rows.AddEdit(Translate("Name"), Name, 0, 200);
  rows.AddCaption("MIDI");
  const std::vector<std::string> items = DeviceRowItems(devices, BaseAddress, shownDevice_);
  // While the dialog is open AddressValue holds an entry of the row, not a device number;
  // setKonfigData converts it back with PickedDevice.
  AddressValue = shownDevice_;
  rows.AddCombo(caption, AddressValue, items, 200);
  typeChoice_ = MessageType;
  return &rows;
}

void TMIDIInterface::getKonfigData() {
  IPropertySink* rows = AddDeviceRows(Translate("Ausgang"), MidiOutDeviceList());
  if (rows && Editable()) rows->AddCombo("MSG", typeChoice_, MidiMessageTypeNames(), 200);
}

void TMIDIInterface::setKonfigData() {
  if (AddressValue >= 0) BaseAddress = static_cast<std::uint16_t>(PickedDevice(AddressValue, shownDevice_, BaseAddress));
  if (Editable()) {
    // The type goes first: a changed type makes a new port, and filters set before it would go
    // with the old one.
    SetMessageType(typeChoice_);
    if (TMidiPort* p = MidiPort()) {
      p->SetChannelFilter(channelFilterChoice_);
      p->SetDataFilter(dataFilterChoice_);
    }
  }
  UpdatePorts();
  TIOInterface::setKonfigData();
  RebuildPinList();
}

void TMIDIInterface::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteInteger(MessageType);
  w.WriteInteger(SecondDevice);
  // The thru driver has no port and writes no filter values. readFromStream asks for the port in
  // the same way, so both sides agree on the length of the record.
  if (TMidiPort* p = MidiPort()) {
    w.WriteBoolean(p->ChannelFilter);
    w.WriteBoolean(p->DataFilter);
  }
}

void TMIDIInterface::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  const int type = r.ReadInteger();
  SecondDevice = r.ReadInteger();
  // A port whose pins do not fit its kind (a damaged record) is made anew.
  const std::size_t stored = Ports.empty() ? 0 : Ports[0]->Pins.size();
  // No clamped type equals -1, so SetMessageType cannot return early and builds a port of the
  // stored type.
  MessageType = -1;
  const std::uint16_t address = BaseAddress;
  std::vector<std::unique_ptr<TPin>> pins;
  // The pins are moved out first, because SetMessageType frees the port that owns them.
  if (!Ports.empty()) pins = std::move(Ports[0]->Pins);
  SetMessageType(type);
  if (TMidiPort* p = MidiPort()) {
    if (pins.size() == p->Pins.size() && stored == pins.size()) {
      // Same kind: the stored pin descriptions stay, with the kind's directions.
      for (std::size_t i = 0; i < pins.size(); ++i) pins[i]->Direction = p->Pins[i]->Direction;
      p->Pins = std::move(pins);
    }
    const bool channel = r.ReadBoolean();
    const bool data = r.ReadBoolean();
    p->SetChannelFilter(channel);
    p->SetDataFilter(data);
  }
  BaseAddress = address;
  UpdatePorts();
  RebuildPinList();
}

void TMIDIInterface::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteInteger(section, SettingsKey(), BaseAddress);
}

void TMIDIInterface::ReadSettings(TIniFile& ini, const std::string& section) {
  // Clamped before the cast to 16 bits: a stored -1 becomes 0, no device, instead of wrapping to
  // 65535.
  BaseAddress = static_cast<std::uint16_t>(std::clamp(ini.ReadInteger(section, SettingsKey(), 0), 0, 0xFFFF));
  UpdatePorts();
}

// ---- receive driver ----

TMIDIReceiveInterface::TMIDIReceiveInterface() {
  Name = "MIDI IN message";
  // The base constructor has already made a send port of type 0. With MessageType still 0 the next
  // call would return early and keep it; 1 forces the receive port.
  MessageType = 1;
  SetMessageType(0);
}

void TMIDIReceiveInterface::OpenDevices() {
  TMidiAdministrator* a = MidiAdministrator();
  // Device 0 is tested here because OpenIn, unlike OpenOut, does not turn away a negative
  // identifier.
  DeviceHandle = a && BaseAddress != 0 ? a->OpenIn(this, BaseAddress - 1, MidiPort()) : 0;
}

void TMIDIReceiveInterface::CloseDevices() {
  if (TMidiAdministrator* a = MidiAdministrator()) a->CloseIn(this);
  DeviceHandle = 0;
}

void TMIDIReceiveInterface::getKonfigData() {
  // The rows belong to one opening of the dialog. Cleared pointers make MessageTypeChanged return
  // early when no rows are made this time.
  TypeRow = nullptr;
  FilterHeader = nullptr;
  ChannelFilterRow = DataFilterRow = nullptr;
  IPropertySink* sheet = AddDeviceRows(Translate("Eingang"), MidiInDeviceList());
  if (!sheet || !Editable()) return;
  IPropertySink& rows = *sheet;
  TMidiPort* p = MidiPort();
  channelFilterChoice_ = p && p->ChannelFilter;
  dataFilterChoice_ = p && p->DataFilter;
  TypeRow = rows.AddCombo("MSG", typeChoice_, MidiMessageTypeNames(), 200);
  FilterHeader = rows.AddCaption(Translate("Filter"));
  ChannelFilterRow = rows.AddCheck("Channel", channelFilterChoice_);
  DataFilterRow = rows.AddCheck("Note", dataFilterChoice_);
  TypeRow->OnChange = [this] { MessageTypeChanged(); };
  // Called once by hand, so the filter rows fit the initial type before the user changes anything.
  MessageTypeChanged();
}

void TMIDIReceiveInterface::MessageTypeChanged() {
  if (!Editable() || !TypeRow) return;
  const int type = TypeRow->ItemIndex();
  // The port changes with the selection, not on OK, so the pin panel can show the new type's pins.
  SetMessageType(type);
  SetPinPanelPorts(Ports);
  // Type 3 shows both filters, the second one named "Program"; type 5 shows the channel filter
  // only; from type 6 on the header goes as well.
  FilterHeader->SetVisible(type < 6);
  ChannelFilterRow->SetVisible(type < 6);
  DataFilterRow->SetVisible(type < 4);
  DataFilterRow->SetCaption(type == 2 ? "Control" : type == 3 ? "Program" : "Note");
  if (KonfigDlg) KonfigDlg->FitToRows();
}

// ---- thru driver ----

TMIDIThruInterface::TMIDIThruInterface() {
  Name = "MIDI THRU";
  SetMessageType(0);
}

void TMIDIThruInterface::SetMessageType(int type) {
  MessageType = std::clamp(type, 0, 14);
  // Frees the send port the base constructor made: a thru driver has no pins, and its type is only
  // stored.
  FreePorts();
  RebuildPinList();
}

void TMIDIThruInterface::OpenDevices() {
  TMidiAdministrator* a = MidiAdministrator();
  DeviceHandle = OutHandle = 0;
  if (!a || BaseAddress == 0) return;
  // Without a port Dispatch passes this client over; the messages travel over the backend's
  // connection made below.
  DeviceHandle = a->OpenIn(this, BaseAddress - 1, nullptr);
  OutHandle = a->OpenOut(this, SecondDevice - 1);
  if (DeviceHandle && OutHandle) MidiBackend().Connect(DeviceHandle, OutHandle);
}

void TMIDIThruInterface::CloseDevices() {
  // Disconnected while both handles are still open. Setting them to 0 afterwards keeps the
  // destructor from disconnecting a second time.
  if (DeviceHandle && OutHandle) MidiBackend().Disconnect(DeviceHandle, OutHandle);
  if (TMidiAdministrator* a = MidiAdministrator()) {
    a->CloseIn(this);
    a->CloseOut(this);
  }
  DeviceHandle = OutHandle = 0;
}

void TMIDIThruInterface::getKonfigData() {
  TIOInterface::getKonfigData();
  RefreshMidiDeviceLists();
  if (!KonfigDlg) return;
  KonfigDlg->ShowPinBtn(false);
  IPropertySink& rows = KonfigDlg->Rows();
  rows.AddCaption("MIDI");
  const std::vector<std::string> inputs = DeviceRowItems(MidiInDeviceList(), BaseAddress, shownDevice_);
  const std::vector<std::string> outputs = DeviceRowItems(MidiOutDeviceList(), SecondDevice, shownSecond_);
  AddressValue = shownDevice_;
  secondChoice_ = shownSecond_;
  rows.AddCombo(Translate("Eingang"), AddressValue, inputs, 200);
  rows.AddCombo("Thru to", secondChoice_, outputs, 200);
}

void TMIDIThruInterface::setKonfigData() {
  if (AddressValue >= 0) BaseAddress = static_cast<std::uint16_t>(PickedDevice(AddressValue, shownDevice_, BaseAddress));
  if (secondChoice_ >= 0) SecondDevice = PickedDevice(secondChoice_, shownSecond_, SecondDevice);
  UpdatePorts();
  TIOInterface::setKonfigData();
}

void TMIDIThruInterface::WriteSettings(TIniFile& ini, const std::string& section) {
  TMIDIInterface::WriteSettings(ini, section);
  // The base method has stored the input under "MIDIIN", the key SettingsKey() returns here, which
  // leaves "MIDIOUT" free for the output.
  ini.WriteInteger(section, "MIDIOUT", SecondDevice);
}

void TMIDIThruInterface::ReadSettings(TIniFile& ini, const std::string& section) {
  TMIDIInterface::ReadSettings(ini, section);
  SecondDevice = std::clamp(ini.ReadInteger(section, "MIDIOUT", 0), 0, 0xFFFF);
}
