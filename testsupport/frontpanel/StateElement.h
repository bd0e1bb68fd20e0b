// Test-only panel classes under names of their own: an element with run-time
// state keys ("Status", "Value") and a component whose panel element it is.
// Settings files, run-time state and binding tests share them.
#pragma once

#include <string>

#include "core/BT_Front.h"
#include "frontpanel/FP_Element.h"
#include "platform/ClassRegistry.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

class TStateTestElement : public TPanelElement {
 public:
  bool On = false;
  int Value = 0;
  int Resets = 0;

  std::string Section(const std::string& prefix) const { return prefix + "." + Designation; }
  void SaveState(TIniFile& ini, const std::string& prefix) override {
    ini.WriteBool(Section(prefix), "Status", On);
    ini.WriteInteger(Section(prefix), "Value", Value);
  }
  // Fails when a key is missing; checking reads nothing.
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override {
    const std::string s = Section(prefix);
    if (!ini.ValueExists(s, "Status") || !ini.ValueExists(s, "Value")) return false;
    if (!checkOnly) {
      On = ini.ReadBool(s, "Status", false);
      Value = ini.ReadInteger(s, "Value", 0);
    }
    return true;
  }
  void ResetToDefault() override {
    On = false;
    Value = 0;
    ++Resets;
  }
  void WriteToStream(TStream& stream, TWriter& w) override {
    TPanelElement::WriteToStream(stream, w);
    w.WriteInteger(Value);
  }
  void ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) override {
    TPanelElement::ReadFromStream(stream, r, version);
    Value = r.ReadInteger();
  }
};

// A component that asks the panel for a TStateTestElement.
class TStateTestBT : public TBTFront {
 public:
  void Init() override {
    TBTFront::Init();
    SetInputCount(1);
    Prefix = "STT";
    PanelElementClass = "TStateTestElement";
  }
  std::string GetTypeName() const override { return "State test"; }
};

inline void RegisterStateTestClasses() {
  TClassRegistry& r = ClassRegistry();
  r.RegisterClass<TStateTestElement>("TStateTestElement");
  r.RegisterClass<TStateTestBT>("TStateTestBT");
}
