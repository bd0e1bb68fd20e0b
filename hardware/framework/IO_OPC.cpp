/*
 * Links the pins of a circuit component to items of an OPC DA server. SimStart connects, adds a
 * group and its items, MachEsJetzt calls Exchange when the update rate has elapsed, and SimStop
 * drops the connection. Server errors are caught on the way, so they don't reach the circuit. The
 * settings code fills the same item list and uses a short start and stop to learn the item types
 * before it finishes the pins.
 */
#include "hardware/framework/IO_OPC.h"

#include <algorithm>

#include "core/Format.h"
#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ObjectStream.h"

namespace {

constexpr char kGroupName[] = "RereDeva";

std::string UnavailableText(const std::string& progId) {
  return ByLanguage(
      ("OPC-DA-Server \"" + progId + "\" nicht verfügbar: OPC DA (COM) gibt es auf diesem System nicht.").c_str(),
      ("OPC DA server \"" + progId + "\" not available: OPC DA (COM) does not exist on this system.").c_str(),
      ("Serveur OPC DA \"" + progId + "\" non disponible : OPC DA (COM) n´existe pas sur ce système.").c_str());
}

}  // namespace

// ---- record ----

void OpcClientRecord::Write(TWriter& w) const {
  // Read takes the fields in this same order, with the item count ahead of the IDs; a change here
  // must be made there too.
  w.WriteString(Host);
  w.WriteString(ProgID);
  w.WriteInteger(UpdateRate);
  w.WriteInteger(static_cast<std::int32_t>(ItemIDs.size()));
  for (const std::string& id : ItemIDs) w.WriteString(id);
}

void OpcClientRecord::Read(TReader& r) {
  Host = r.ReadString();
  ProgID = r.ReadString();
  // A stored rate outside the range is pulled in: 5 becomes 10 and 200000 becomes 100000.
  UpdateRate = std::clamp(r.ReadInteger(), 10, 100000);
  const std::int32_t n = r.ReadCount();
  ItemIDs.clear();
  for (std::int32_t i = 0; i < n; ++i) ItemIDs.push_back(r.ReadString());
}

// ---- port ----

void TOPC_DA2_Client_Port::BuildPins(int n, bool read) {
  ClearPins();
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    if (read)
      AddPin("Read Item " + k, "$R" + k, 0, 5.0L, false);
    else
      AddPin("Write Item " + k, "W" + k, 0, 5.0L, false);
  }
  // The enable pin must stay last: Exchange finds it with Pins.back() and matches the pins before
  // it to the items by index. A write port for 3 items thus has 4 pins.
  if (!read) AddPin("Write Enable", "EN", 0, 5.0L, false);
  SetIsInput(read);
}

// ---- driver ----

TOPC_DA2_Client::TOPC_DA2_Client() = default;

TOPC_DA2_Client::~TOPC_DA2_Client() {
  ReleaseServer();
  Items.Clear();
}

// Asks the virtual IsRead, so it can't run in the base constructor, where the derived class's
// override is not yet in place.
void TOPC_DA2_Client::Init() {
  const bool read = IsRead();
  Name = read ? "OPC Data Access V2 Client (Read)" : "OPC Data Access V2 Client (Write)";
  auto port = std::make_unique<TOPC_DA2_Client_Port>();
  port->Name = read ? "Read items" : "Write items";
  port->BuildPins(0, read);
  AdoptPorts(std::move(port));
  HelpContext = 36006;
}

TOPC_DA2_Client_Port* TOPC_DA2_Client::ItemPort() const { return dynamic_cast<TOPC_DA2_Client_Port*>(Port(0)); }

// A failing RemoveGroup is swallowed because the connection is dropped anyway and because the
// destructor calls this, where an escaping exception would end the program.
void TOPC_DA2_Client::ReleaseServer() {
  if (server_ && hasGroup_) {
    try {
      server_->RemoveGroup(group_);
    } catch (const EOpcError&) {
    }
  }
  hasGroup_ = false;
  server_.reset();
}

void TOPC_DA2_Client::SimStart() {
  if (Running || Server.empty()) return;
  // A failing server leaves the driver unconnected: the circuit runs on and the pins keep their values.
  try {
    if (server_ && hasGroup_) {
      // Cleared before the call, so that a throwing RemoveGroup doesn't leave a group marked as
      // present.
      hasGroup_ = false;
      server_->RemoveGroup(group_);
    }
    if (!server_) server_ = OpcBackend().Connect(Host, Server);
    group_ = server_->AddGroup(kGroupName, UpdateRate);
    hasGroup_ = true;
    for (int i = 0; i < Items.Count(); ++i) {
      TItemData& item = Items[i];
      std::uint32_t handle = 0;
      std::uint16_t type = 0;
      if (server_->AddItem(group_, item.ItemID, handle, type)) {
        item.ServerHandle = handle;
        item.CanonicalType = type;
      }
    }
  } catch (const EOpcUnavailable&) {
    // Without OPC on the system the message appears once; SimStop allows it again for the next
    // run.
    server_.reset();
    if (!messageShown_) {
      messageShown_ = true;
      MessageDlg(UnavailableText(Server), mtError, {mbOK});
    }
  } catch (const EOpcError&) {
    // If the error came after the group was made, the connection is kept and the items added so
    // far can still be exchanged. Without a group it is of no use and is dropped.
    if (!hasGroup_) server_.reset();
  }
  TIOInterface::SimStart();
  LastUpdate = Clock().TickCount();
  // Starting from low makes an enable that is already high count as a change, so the first
  // exchange writes every item.
  lastEnable_ = false;
  lastValue_.assign(static_cast<std::size_t>(Items.Count()), 0);
  lastText_.assign(static_cast<std::size_t>(Items.Count()), std::string());
}

void TOPC_DA2_Client::SimStop() {
  if (!Running) return;
  TIOInterface::SimStop();
  ReleaseServer();
  messageShown_ = false;
}

void TOPC_DA2_Client::MachEsJetzt() {
  if (!Running) return;
  const std::uint32_t now = Clock().TickCount();
  // The tick count has gone back, as after a wrap of its 32 bits: the interval starts again from
  // now.
  if (now < LastUpdate) LastUpdate = now;
  // With a rate of 500 and a last update at 1000, calls up to tick 1499 return here and the one at
  // 1500 exchanges.
  if (now - LastUpdate < static_cast<std::uint32_t>(std::max(0, UpdateRate))) return;
  LastUpdate = now;
  if (server_ && hasGroup_) Exchange();
}

void TOPC_DA2_Client::Exchange() {
  TOPC_DA2_Client_Port* port = ItemPort();
  if (!port) return;
  const int pins = port->PinCount();
  try {
    if (IsRead()) {
      for (int i = 0; i < Items.Count() && i < pins; ++i) {
        TItemData& item = Items[i];
        std::string text;
        std::uint16_t quality = 0;
        // When the read gives nothing, ValueText keeps its last content and the pin shows that
        // again.
        if (server_->Read(group_, item.ServerHandle, text, quality)) {
          item.ValueText = text;
          item.Quality = quality;
        }
        TPin& pin = *port->Pins[static_cast<std::size_t>(i)];
        pin.SetValue(StrToValue(item.ValueText));
        pin.Text = item.ValueText;
      }
      return;
    }
    if (pins == 0) return;
    const bool enable = port->Pins.back()->GetLogic();
    bool force = false;
    // Both edges are remembered, but only the rising one has an effect: it forces all items out,
    // even those whose value equals the last one sent.
    if (enable != lastEnable_) {
      lastEnable_ = enable;
      force = true;
    }
    if (!enable) return;
    // One pin less for the enable input. The size of lastValue_ limits the loop too, since it was
    // set at start and the item list could have changed since.
    const int n = std::min({Items.Count(), pins - 1, static_cast<int>(lastValue_.size())});
    for (int i = 0; i < n; ++i) {
      TItemData& item = Items[i];
      const TPin& pin = *port->Pins[static_cast<std::size_t>(i)];
      const auto k = static_cast<std::size_t>(i);
      std::string text;
      // Text items are compared and sent as the pin's text; all other types go by the numeric
      // value, sent as text with up to 15 digits.
      if (item.CanonicalType == kVtBstr) {
        if (!force && pin.Text == lastText_[k]) continue;
        text = pin.Text;
        lastText_[k] = text;
      } else {
        const Extended v = pin.GetValue();
        if (!force && v == lastValue_[k]) continue;
        text = GeneralValueText(v, 15);
        lastValue_[k] = v;
      }
      item.ValueText = text;
      server_->Write(group_, item.ServerHandle, text);
    }
  } catch (const EOpcError&) {
    // A call the server fails changes nothing more in this exchange.
  }
}

namespace {

// A static inside the function is built on first use, so setting the factory works even during the
// start-up of other static objects.
std::function<std::unique_ptr<IOpcClientWindow>()>& OpcClientWindows() {
  static std::function<std::unique_ptr<IOpcClientWindow>()> make;
  return make;
}

}  // namespace

void SetOpcClientWindows(std::function<std::unique_ptr<IOpcClientWindow>()> make) {
  OpcClientWindows() = std::move(make);
}

// The window is not an IPropertyDialog, so it is kept in dialog_ and null is returned.
// getKonfigData then fills it, ExecuteKonfigDialog shows it and setKonfigData reads it back.
std::unique_ptr<IPropertyDialog> TOPC_DA2_Client::CreateKonfigDialog() {
  dialog_ = OpcClientWindows() ? OpcClientWindows()() : nullptr;
  return nullptr;
}

void TOPC_DA2_Client::getKonfigData() {
  TIOInterface::getKonfigData();
  if (!dialog_) return;
  std::vector<std::string> ids;
  for (const auto& item : Items.Items) ids.push_back(item->ItemID);
  dialog_->SetUsedItems(ids);
  dialog_->SetHostText(Host);
  dialog_->SetServerText(Server);
  dialog_->SetUpdateRate(UpdateRate);
}

int TOPC_DA2_Client::ExecuteKonfigDialog() {
  const int result = dialog_ ? dialog_->Execute() : mrCancel;
  // After OK the window stays alive, because setKonfigData still has to read it; otherwise it goes
  // here and the old settings come back.
  if (result != mrOk) {
    dialog_.reset();
    RestoreKonfigData();
  }
  return result;
}

void TOPC_DA2_Client::setKonfigData() {
  TIOInterface::setKonfigData();
  if (!dialog_) return;
  dialog_->SetCaption(Name);
  const std::string progId = dialog_->ServerText();
  // Must come before Server is overwritten: SimStart reuses an existing server_, so it would
  // otherwise stay with the previous server.
  if (Server != progId) ReleaseServer();
  Host = dialog_->HostText();
  Server = progId;
  if (!Server.empty()) Name = Server;
  UpdateRate = dialog_->UpdateRate();
  Items.Clear();
  for (const std::string& id : dialog_->UsedItems()) Items.Add(id);
  dialog_.reset();
  TOPC_DA2_Client_Port* port = ItemPort();
  const bool read = IsRead();
  if (port) port->BuildPins(Items.Count(), read);
  // Connecting once tells the item types, so text items get text pins.
  SimStart();
  if (port)
    for (int i = 0; i < Items.Count() && i < port->PinCount(); ++i) {
      TPin& pin = *port->Pins[static_cast<std::size_t>(i)];
      pin.Name = Items[i].ItemID;
      // Marks a text input by its short name, so W0 becomes $W0. Read pins have their $ from
      // BuildPins already.
      if (!read && Items[i].CanonicalType == kVtBstr) pin.ShortName = "$" + pin.ShortName;
    }
  // Ends the trial connection; the pin list is rebuilt afterwards because BuildPins replaced the
  // pins.
  SimStop();
  RebuildPinList();
}

void TOPC_DA2_Client::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  OpcClientRecord record{Host, Server, UpdateRate, {}};
  for (const auto& item : Items.Items) record.ItemIDs.push_back(item->ItemID);
  record.Write(w);
}

void TOPC_DA2_Client::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  OpcClientRecord record;
  record.Read(r);
  Host = record.Host;
  Server = record.ProgID;
  UpdateRate = record.UpdateRate;
  // The items are made anew from their IDs alone; handles and types stay 0 until SimStart asks the
  // server.
  Items.Clear();
  for (const std::string& id : record.ItemIDs) Items.Add(id);
}
