// A recording fake of the front panel for tests of sheets whose components
// carry panel elements: designs that log every call and store their elements
// as class and data, the hooks the main window installs on its sheets, and the
// window as a log of the pages shown and printed.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Makro.h"
#include "core/PanelServices.h"
#include "core/Platine.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

class TFakeDesign;

class TFakeElement : public TFP_Element {
 public:
  std::string ClassName;
  std::string Data;
};

// Records every call; its block is a count, then per element its class and data.
class TFakeDesign : public IPanelDesign {
 public:
  explicit TFakeDesign(std::vector<std::string>* log = nullptr) : Log(log) {}
  std::vector<std::string>* Log;
  std::vector<std::unique_ptr<TFP_Element>> Elements;
  std::vector<const TFP_Element*> Selection;

  void Note(const std::string& s) {
    if (Log) Log->push_back(s);
  }
  template <class T>
  T* Add(std::unique_ptr<T> e) {
    T* raw = e.get();
    e->ParentDesign = this;
    Elements.push_back(std::move(e));
    return raw;
  }
  void SelectElement(int index) override {
    Note("SelectElement " + std::to_string(index));
    if (index >= 0 && index < static_cast<int>(Elements.size())) Selection.push_back(Elements[index].get());
  }
  int IndexOfElement(const TFP_Element* e) const override {
    for (std::size_t i = 0; i < Elements.size(); ++i)
      if (Elements[i].get() == e) return static_cast<int>(i);
    return -1;
  }
  bool IsSelected(const TFP_Element* e) const override {
    return std::find(Selection.begin(), Selection.end(), e) != Selection.end();
  }
  void Deselect(int index) override {
    Note("Deselect " + std::to_string(index));
    if (index < 0) Selection.clear();
  }
  void DeselectElement(TFP_Element* e) override {
    Note("DeselectElement");
    std::erase(Selection, e);
  }
  void RenumberElements() override {
    Note("RenumberElements");
    for (std::size_t i = 0; i < Elements.size(); ++i) Elements[i]->Id = static_cast<int>(i + 1);
  }
  void RestoreZOrder() override { Note("RestoreZOrder"); }
  void RefreshTransparentElements() override { Note("RefreshTransparentElements"); }
  void WriteToStream(TStream&, TWriter& w) override {
    w.WriteInteger(static_cast<std::int32_t>(Elements.size()));
    for (auto& e : Elements) {
      auto* f = dynamic_cast<TFakeElement*>(e.get());
      w.WriteString(f ? f->ClassName : "TDesign");
      w.WriteString(f ? f->Data : "");
    }
  }
  void ReadFromStream(TStream&, TReader& r, std::uint8_t) override {
    const int n = r.ReadCount();
    for (int i = 0; i < n; ++i) {
      auto e = std::make_unique<TFakeElement>();
      e->ClassName = r.ReadString();
      e->Data = r.ReadString();
      Add(std::move(e));
    }
  }
};

// What the main window installs on its sheets: panel elements of components
// and the macros' inner sheets with their panel areas.
class TFakePanelHost {
 public:
  TFakeDesign Root{&Log};
  std::vector<std::string> Log;
  std::vector<std::unique_ptr<TFakeDesign>> Areas;

  void Install(TPlatine& sheet) {
    sheet.OnWritePanelPart = [this](TPlatine*, TIOBauteil* c, TWriter& w, TStream&) {
      auto* e = static_cast<TFakeElement*>(c->PanelElement);
      w.WriteInteger(e->Left);
      w.WriteInteger(e->Top);
      w.WriteString(e->Data);
    };
    sheet.OnReadPanelPart = [this](TPlatine*, TIOBauteil* c, std::uint8_t, TReader& r, TStream&) {
      Log.push_back("ReadPanelPart " + c->Prefix + std::to_string(c->Number));
      TFakeElement* e = nullptr;
      if (!c->PanelElementClass.empty()) {
        auto made = std::make_unique<TFakeElement>();
        made->ClassName = c->PanelElementClass;
        made->Component = c;
        e = Root.Add(std::move(made));
        c->SetPanelElement(e);
      }
      if (!r.ReadBoolean() || !e) return;
      e->Left = r.ReadInteger();
      e->Top = r.ReadInteger();
      e->Data = r.ReadString();
    };
    sheet.OnReadMacroSheet = [this](TMakro* m, TStream& s, TPlatine* parent, TReader& r, std::uint8_t version) {
      Log.push_back("ReadMacroSheet");
      auto area = std::make_unique<TFakeDesign>(&Log);
      m->PanelArea = area.get();
      m->ParentPanel = &Root;
      Areas.push_back(std::move(area));
      ReadMacroSheetContents(*m, *parent, s, r, version);
    };
  }

  // A panel area for a macro built in code.
  void GiveArea(TMakro& m) {
    auto area = std::make_unique<TFakeDesign>(&Log);
    m.PanelArea = area.get();
    m.ParentPanel = &Root;
    Areas.push_back(std::move(area));
  }

  TFakeElement* AttachElement(TIOBauteil& c, const std::string& data) {
    auto e = std::make_unique<TFakeElement>();
    e->ClassName = c.PanelElementClass;
    e->Data = data;
    e->Component = &c;
    TFakeElement* raw = Root.Add(std::move(e));
    c.SetPanelElement(raw);
    return raw;
  }
};

// The front-panel window as a log of the panels (tabs) it was asked to show and of
// its prints; panel::FrontPanel while it lives.
class TRecordingFrontPanel final : public IFrontPanel {
 public:
  TRecordingFrontPanel() : previous_(panel::FrontPanel) { panel::FrontPanel = this; }
  ~TRecordingFrontPanel() override { panel::FrontPanel = previous_; }
  TRecordingFrontPanel(const TRecordingFrontPanel&) = delete;
  TRecordingFrontPanel& operator=(const TRecordingFrontPanel&) = delete;

  std::vector<int> TabsShown;
  // For each print, the tab last shown when its picture was taken (-1: none yet).
  std::vector<int> PrintedTabs;

  void ShowPanelTab(int tab) override { TabsShown.push_back(tab); }
  void PrintShownPanel() override { PrintedTabs.push_back(TabsShown.empty() ? -1 : TabsShown.back()); }
  void ConnectWebServer() override {}
  void DisconnectWebServer() override {}

 private:
  IFrontPanel* previous_;
};
