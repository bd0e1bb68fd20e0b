// A component class no family has, with a field of every shape a record can hold
// (Integer, Boolean, Float, String and a raw block), run-time state and a timer.
// Registered in a test program's registry, it gets every every-class suite there.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "core/FamilyMember.h"
#include "core/Validation.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

class TBTTestOnly : public TBTFamily {
 public:
  static constexpr TFamilyMember kMember = {
      {"TST", "TST", "TST"}, {"Testbauteil", "Test component", "Composant de test"}, 2, 1, 8, 2, 0, false, true};
  static constexpr std::size_t kMaxTable = 64;

  TBTTestOnly() : TBTFamily(kMember) {}

  // Output 0 follows the tapped input unless latched while input 0 is low; output 1
  // is the level plus the table entry of the cycle.
  void Calculate() override {
    if (!Latch || GetInputBit(0)) SetOutputBit(0, GetInputBit(Tap));
    const Extended entry = Table.empty() ? 0 : Table[static_cast<std::size_t>(Cycles) % Table.size()];
    SetOutputValue(1, Level + entry);
    ++Cycles;
  }
  void TimerTick() override { ++Ticks; }
  void SaveState(TIniFile& ini, const std::string& sheet) override {
    ini.WriteInteger(StateSection(sheet), "Cycles", Cycles);
  }
  void LoadState(TIniFile& ini, const std::string& sheet, int) override {
    Cycles = std::max(0, ini.ReadInteger(StateSection(sheet), "Cycles", 0));
  }
  void Paint(TCanvas& canvas) override {
    TGrundBT::Paint(canvas);
    SignText(canvas, X - 20, Y - 20, 20, Label.c_str());
  }

  int Tap = 1;
  bool Latch = false;
  Extended Level = 2.5L;
  std::string Label = "T";
  std::vector<std::uint8_t> Table{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                                  0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
  int Cycles = 0;
  int Ticks = 0;

 protected:
  void WriteFields(TWriter& w) override {
    w.WriteInteger(Tap);
    w.WriteBoolean(Latch);
    w.WriteFloat(Level);
    w.WriteString(Label);
    w.WriteRawUInt16(static_cast<std::uint16_t>(Table.size()));
    w.Write(Table.data(), Table.size());
  }
  void ReadFields(TReader& r, std::uint8_t) override {
    Tap = r.ReadInteger();
    Latch = r.ReadBoolean();
    Level = r.ReadFloat();
    Label = r.ReadString();
    const std::size_t n = r.ReadRawUInt16();
    if (n > kMaxTable) throw EReadError(readreason::Text(readreason::kTableChannels, {std::to_string(n)}));
    Table.resize(n);
    r.Read(Table.data(), n);
  }
  void ValidateRecord() override {
    TBTFamily::ValidateRecord();
    Tap = ClampToRange(Tap, 0, InputCount - 1);
    Level = std::isfinite(Level) ? ClampToRange(Level, -1e6L, 1e6L) : 0;
  }
};
