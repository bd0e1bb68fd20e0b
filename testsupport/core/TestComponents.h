// Components that exist only to drive the engine in tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Bauteil.h"
#include "core/Platine.h"
#include "core/Services.h"
#include "platform/IniFiles.h"
#include "testsupport/core/Circuit.h"

// One output whose value the test sets; it writes it every cycle.
class TTestSource : public TGrundBT {
 public:
  enum class Kind { Bit, Value, Logic, Text };
  void Init() override {
    TGrundBT::Init();
    SetOutputCount(1);
    Prefix = "SRC";
  }
  std::string GetTypeName() const override { return "Test source"; }
  void Calculate() override { Write(); }
  void SimStart() override {
    ++Starts;
    Write();
  }
  void Write() {
    switch (WriteAs) {
      case Kind::Bit: SetOutputBit(0, Bit); break;
      case Kind::Value: SetOutputValue(0, Value); break;
      case Kind::Logic: SetOutputLogicValue(0, Value); break;
      case Kind::Text: SetOutputString(0, Text); break;
    }
  }
  Kind WriteAs = Kind::Value;
  bool Bit = false;
  Extended Value = 0;
  std::string Text;
  int Starts = 0;
};

// One input; records what every getter returns at each cycle.
class TTestProbe : public TGrundBT {
 public:
  void Init() override {
    TGrundBT::Init();
    SetInputCount(1);
    Prefix = "PRB";
  }
  std::string GetTypeName() const override { return "Test probe"; }
  void Calculate() override {
    ++Cycles;
    Read();
  }
  void Read() {
    Bit = GetInputBit(0);
    Value = GetInputValue(0);
    Word = GetInputWord(0);
    Logic = GetInputLogicValue(0);
    if (ReadsText) Text = GetInputString(0);
  }
  // A numeric source's text is formatted anew at every read.
  bool ReadsText = true;
  bool Bit = false;
  Extended Value = 0;
  std::uint16_t Word = 0;
  Extended Logic = 0;
  std::string Text;
  int Cycles = 0;
};

// A 2-input gate with renamed pins, for construction and drawing tests.
class TTestAnd : public TGrundBT {
 public:
  void Init() override {
    TGrundBT::Init();
    SetInputCount(2);
    SetOutputCount(1);
    Prefix = "AND";
  }
  std::string GetTypeName() const override { return "AND"; }
  // A damaged record may give it any number of pins.
  void NameInputs() override {
    const char* const names[] = {"/R", "|C"};
    for (std::size_t i = 0; i < Inputs.size() && i < 2; ++i) Inputs[i]->Name = names[i];
  }
  void NameOutputs() override {
    if (!Outputs.empty()) Outputs[0]->Name = "Q";
  }
  void Calculate() override { SetOutputBit(0, GetInputBit(0) && GetInputBit(1)); }
};

// A derived class: its own pin names must win over the parent's.
class TTestAnd3 : public TTestAnd {
 public:
  void Init() override {
    TTestAnd::Init();
    SetInputCount(3);
  }
  std::string GetTypeName() const override { return "AND3"; }
  void NameInputs() override {
    for (std::size_t i = 0; i < Inputs.size(); ++i) Inputs[i]->Name = "I" + std::to_string(i + 1);
  }
};

// Remembers a counter as its run-time state.
class TStateful : public TGrundBT {
 public:
  void Init() override {
    TGrundBT::Init();
    SetInputCount(1);
    Prefix = "FF";
  }
  std::string GetTypeName() const override { return "Stateful"; }
  void SaveState(TIniFile& ini, const std::string& sheet) override {
    ini.WriteInteger(sheet + "." + Prefix + std::to_string(Number), "Count", Count);
  }
  void LoadState(TIniFile& ini, const std::string& sheet, int) override {
    Count = ini.ReadInteger(sheet + "." + Prefix + std::to_string(Number), "Count", -1);
  }
  int Count = 0;
};

// A source at (300,300) wired to a probe at (1000,300): the smallest running circuit.
struct TSourceToProbe {
  TTestSource* src;
  TTestProbe* probe;
  explicit TSourceToProbe(TPlatine& sheet)
      : src(Place<TTestSource>(sheet, 300, 300)), probe(Place<TTestProbe>(sheet, 1000, 300)) {
    Connect(sheet, End(*src->Outputs[0]), End(*probe->Inputs[0]), 700);
  }
};

// Two sources at (300,300) and (300,700) both wired to one probe at (1000,500): a wired-or net.
struct TTwoSourcesToProbe {
  TTestSource* a;
  TTestSource* b;
  TTestProbe* probe;
  explicit TTwoSourcesToProbe(TPlatine& sheet)
      : a(Place<TTestSource>(sheet, 300, 300)),
        b(Place<TTestSource>(sheet, 300, 700)),
        probe(Place<TTestProbe>(sheet, 1000, 500)) {
    Connect(sheet, End(*a->Outputs[0]), End(*probe->Inputs[0]), 700);
    Connect(sheet, End(*b->Outputs[0]), End(*probe->Inputs[0]), 700);
  }
};
