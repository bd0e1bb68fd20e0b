// Fakes of the services the sheet gets from other subsystems: a view, a
// hardware component with a driver, DDE (backend, server and client
// components) and jumps. Each counts or records what the sheet asks of it.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/Bauteil.h"
#include "core/Platine.h"
#include "core/Services.h"
#include "platform/IniFiles.h"

class TFakeView : public ISheetView {
 public:
  bool Visible = true;
  int LineStatePaints = 0;
  int ComponentStatePaints = 0;
  int Repaints = 0;
  bool IsVisible() const override { return Visible; }
  void InvalidateObject(TBauteil*) override {}
  void RepaintObject(TBauteil*) override { ++Repaints; }
  void Update() override {}
  void Repaint() override {}
  void PaintLineStates(TIOBauteil*) override { ++LineStatePaints; }
  void PaintComponentStates(TIOBauteil*) override { ++ComponentStatePaints; }
};

// A hardware component whose driver has two ports; counts the calls the run makes.
class TFakeHardware : public TGrundBT, public IHardwareComponent {
 public:
  void Init() override {
    TGrundBT::Init();
    SetOutputCount(1);
    Prefix = "HW";
  }
  std::string GetTypeName() const override { return "Fake hardware"; }
  // The driver and both ports get the same callback, so each call replaces all three, and an empty
  // function switches all waiting off.
  void SetDriverWait(const std::function<void()>& onWait) override {
    DriverWait = onWait;
    for (auto& p : PortWaits) p = onWait;
  }
  void DriverSimPrepare() override { ++Prepares; }
  // Its connection is a serial port, as many drivers' is.
  void WriteSettings(TIniFile& ini, const std::string& section) override {
    ini.WriteString(section, "Name", GetTypeName());
    ini.WriteString(section, "COM", Port);
    WrittenSections.push_back(section);
  }
  void ReadSettings(TIniFile& ini, const std::string& section) override {
    // A section without a COM entry sets the port to COM1 instead of keeping the current one. The
    // written Name is not read back.
    Port = ini.ReadString(section, "COM", "COM1");
    ReadSections.push_back(section);
  }
  std::vector<std::string> DriverClasses() const override { return Drivers; }
  // One round of a driver's wait loop; the driver's own step is skipped meanwhile.
  void Delay() {
    // Set before the callback because that may run Calculate on this component again; the nested
    // call is then counted but starts no further wait. With WaitInCycle on and a callback that
    // calculates once, one outer Calculate adds 2 to Calculates.
    InDelay = true;
    if (DriverWait) DriverWait();
    InDelay = false;
  }
  void Calculate() override {
    ++Calculates;
    if (WaitInCycle && !InDelay) Delay();
  }
  std::function<void()> DriverWait;
  std::function<void()> PortWaits[2];
  int Prepares = 0;
  int Calculates = 0;
  bool InDelay = false;
  bool WaitInCycle = false;
  std::string Port = "COM1";
  std::vector<std::string> WrittenSections, ReadSections;
  std::vector<std::string> Drivers;
};

class TFakeDde : public IDdeBackend {
 public:
  std::set<std::pair<std::string, std::string>> Servers;
  std::map<std::string, std::string> Items;
  std::vector<TDdeClientConversation*> Open;
  int Links = 0;
  std::function<void(TDdeClientConversation&)> DuringLink;
  bool OpenLink(TDdeClientConversation& c, const std::string& service, const std::string& topic) override {
    ++Links;
    // A conversation is listed once and even when the link fails: opening the same one twice gives
    // Links 2 but one entry in Open.
    if (std::find(Open.begin(), Open.end(), &c) == Open.end()) Open.push_back(&c);
    // Runs before the lookup, so a hook that changes Servers still decides this call's result.
    if (DuringLink) DuringLink(c);
    return Servers.count({service, topic}) != 0;
  }
  void CloseLink(TDdeClientConversation& c) override { std::erase(Open, &c); }
  void AddServerItem(const std::string& name, const std::string& text) override { Items[name] = text; }
  void RemoveServerItem(const std::string& name) override { Items.erase(name); }
};

class TFakeDdeServer : public TGrundBT, public IDdeServerComponent {
 public:
  void Init() override {
    TGrundBT::Init();
    SetInputCount(2);
    Prefix = "DDES";
  }
  ~TFakeDdeServer() override { ClearItems(); }
  std::string GetTypeName() const override { return "DDE Server"; }
  void CreateItems() override {
    // A component without a positive number registers nothing.
    if (Number <= 0) return;
    for (int i = 0; i < InputCount; ++i) {
      ItemNames.push_back(DdeServerItemName(SheetName, Prefix, Number, i));
      DdeBackend().AddServerItem(ItemNames.back(), "0");
    }
  }
  void ClearItems() override {
    // Removal uses the stored names, so it still finds the items if the sheet name or number has
    // changed since they were created.
    for (const auto& n : ItemNames) DdeBackend().RemoveServerItem(n);
    ItemNames.clear();
  }
  std::vector<std::string> ItemNames;
};

class TFakeDdeClient : public TGrundBT, public IDdeClientComponent {
 public:
  void Init() override {
    TGrundBT::Init();
    SetOutputCount(1);
    Prefix = "DDEC";
  }
  std::string GetTypeName() const override { return "DDE Client"; }
  void SetItemConversation(TDdeClientConversation* c) override { ItemConversation = c; }
  TDdeClientConversation* ItemConversation = nullptr;
};

class TFakeJump : public TGrundBT, public IJumpComponent {
 public:
  void Init() override {
    TGrundBT::Init();
    SetInputCount(1);
    Prefix = "JMP";
  }
  std::string GetTypeName() const override { return "Jump"; }
};

// Pairs at its start with the last jump of its own sheet whose caption equals its own.
class TFakeJumpTarget : public TGrundBT {
 public:
  void Init() override {
    TGrundBT::Init();
    SetOutputCount(1);
    Prefix = "JT";
  }
  std::string GetTypeName() const override { return "Jump target"; }
  void SimStart() override {
    // Cleared first, so a start without a sheet or a matching jump leaves no pairing from an
    // earlier run.
    Paired = nullptr;
    if (!Sheet) return;
    Sheet->CollectJumps();
    for (TIOBauteil* j : Sheet->Jumps)
      if (j->Caption == Caption) Paired = j;
  }
  TIOBauteil* Paired = nullptr;
};
