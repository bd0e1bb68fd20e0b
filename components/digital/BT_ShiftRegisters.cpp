/*
 * Simulates bidirectional shift registers of 4, 8 and 16 bits, with or without parallel load. Two
 * tables indexed by ShiftRegisterKind describe each component: one its pins and texts, the other
 * its width and load option. Step samples the serial and parallel inputs while there is no falling
 * clock edge and uses those samples on the edge, so it relies on PrevClock and the Sampled fields
 * left by earlier calls. State holds the register value, which SaveState and LoadState carry
 * through the INI file.
 */
#include "components/digital/BT_ShiftRegisters.h"

#include "platform/IniFiles.h"

namespace {

constexpr int kShiftRegistersHelp = 26000;
// Input positions. A register without load ends before kShiftRegistersLoad, so that constant, 5,
// also serves as its input count.
constexpr int kShiftRegistersClock = 0, kShiftRegistersReset = 1, kShiftRegistersDirection = 2, kDL = 3, kDR = 4,
              kShiftRegistersLoad = 5, kShiftRegistersData = 6;

// The enum value is the index, so the rows must keep the order of ShiftRegisterKind; the same
// holds for kShiftRegistersMembers.
constexpr TShiftRegisterSpec kShiftRegistersSpecs[] = {
    {4, false, "Shift (4)"}, {8, false, "Shift (8)"}, {16, false, "Shift (16)"},
    {4, true, "Shift (4)"},  {8, true, "Shift (8)"},  {16, true, "Shift (16)"},
};

constexpr TDigitalMember ShiftRegistersMember(const char* prefix, std::array<const char*, 3> typeName, int bits,
                                              bool loadable) {
  // The input count depends on the load option: 6 + 8 = 14 for the loadable 8-bit register, 5 for
  // the plain one.
  return FixedMember({prefix, prefix, prefix}, typeName, loadable ? kShiftRegistersData + bits : kShiftRegistersLoad,
                     bits, kShiftRegistersHelp);
}

const TDigitalMember kShiftRegistersMembers[] = {
    ShiftRegistersMember(
        "SR-", {"Schieberegister\r(4 bit)", "Shift register\r(4 bit)", "Reg. \u00e0 d\u00e9calage\r(4)"}, 4, false),
    ShiftRegistersMember(
        "SR8-", {"Schieberegister\r(8 bit)", "Shift register\r(8 bit)", "Reg. \u00e0 d\u00e9calage\r(8)"}, 8, false),
    ShiftRegistersMember("SR16-",
                         {"Schieberegister\r(16 bit)", "Shift register\r(16 bit)", "Reg. \u00e0 d\u00e9calage\r(16)"},
                         16, false),
    ShiftRegistersMember("SRL-",
                         {"Schieberegister\r(4 bit, ladbar)", "Shift register\rwith load (4 bit)",
                          "Reg. \u00e0 d\u00e9calage\ravec charg. (4)"},
                         4, true),
    ShiftRegistersMember("SRL8-",
                         {"Schieberegister\r(8 bit, ladbar)", "Shift register\rwith load (8 bit)",
                          "Reg. \u00e0 d\u00e9calage\ravec charg.(8)"},
                         8, true),
    ShiftRegistersMember("SRL16-",
                         {"Schieberegister\r(16 Bit, ladbar)", "Shift register\rwith load (16 bit)",
                          "Reg. \u00e0 d\u00e9calage\ravec charg. (16)"},
                         16, true),
};

}  // namespace

const TDigitalMember& ShiftRegisterMember(ShiftRegisterKind kind) {
  return kShiftRegistersMembers[static_cast<int>(kind)];
}
const TShiftRegisterSpec& ShiftRegisterSpec(ShiftRegisterKind kind) {
  return kShiftRegistersSpecs[static_cast<int>(kind)];
}

void TBTShiftRegisterBase::NameInputs() {
  static constexpr const char* kNames[] = {"|CK", "/RST", "L/R", "DL", "DR", "/LD"};
  // Inputs past the six named ones are data bits: input 6 becomes D0, input 13 becomes D7.
  for (std::size_t i = 0; i < Inputs.size(); ++i)
    Inputs[i]->Name = i < std::size(kNames) ? kNames[i] : "D" + std::to_string(i - kShiftRegistersData);
}

void TBTShiftRegisterBase::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawClockMark(canvas, kShiftRegistersClock);
  DrawVerticalCaption(canvas, Spec.Symbol, clr::Black);
}

void TBTShiftRegisterBase::SimStart() {
  TBTWordFamily::SimStart();
  State = 0;
  SampledDL = false;
  SampledDR = false;
  SampledParallel = 0;
}

template <ShiftRegisterKind K>
void TBTShiftRegisterBase::Step() {
  static constexpr TShiftRegisterSpec S = kShiftRegistersSpecs[static_cast<int>(K)];
  // For 4 bits, mask is 15 and top is 8, the bit where DR enters.
  constexpr std::int32_t mask = (1 << S.Bits) - 1;
  constexpr std::int32_t top = 1 << (S.Bits - 1);
  const bool clock = GetInputBit(kShiftRegistersClock);
  const bool reset = GetInputBit(kShiftRegistersReset);
  const bool toTop = GetInputBit(kShiftRegistersDirection);
  const bool dl = GetInputBit(kDL);
  const bool dr = GetInputBit(kDR);
  // A low reset input leaves this at 0, whatever the clock does.
  std::int32_t value = 0;
  if (reset) {
    value = State;
    if (clock || !PrevClock) {
      // The levels of a cycle without a falling edge are what the next edge shifts in or loads.
      SampledDL = dl;
      SampledDR = dr;
      if constexpr (S.Loadable) {
        SampledParallel = static_cast<std::int32_t>(ReadWord(kShiftRegistersData, S.Bits));
      }
    } else if (toTop) {
      // With 4 bits and State 9: 18 & 15 = 2, and a high DL adds 1 to give 3.
      value = ((State * 2) & mask) + (SampledDL ? 1 : 0);
    } else {
      // With 4 bits and State 9: 9 / 2 = 4, and a high DR adds 8 to give 12.
      value = ((State / 2) & mask) + (SampledDR ? top : 0);
    }
  }
  // Loading acts on the level and wins over reset and shift.
  if constexpr (S.Loadable)
    if (!GetInputBit(kShiftRegistersLoad)) value = SampledParallel;
  // The outputs are written only when the value changes, so LoadState, which sets State directly,
  // has to call WriteQ itself.
  if (value != State) {
    WriteQ(value);
    State = value;
  }
  // Has to run in every cycle, also during reset; otherwise a clock that fell in the meantime
  // would count as an edge later.
  PrevClock = clock;
}

void TBTShiftRegisterBase::SaveState(TIniFile& ini, const std::string& sheetName) {
  ini.WriteInteger(StateSection(sheetName), "State", State);
}

void TBTShiftRegisterBase::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  State = ReadKept(ini, StateSection(sheetName), "State");
  WriteQ(State);
}

// Step is defined in this source file, so code that sees only the header needs an explicit
// instantiation for each kind.
template void TBTShiftRegisterBase::Step<ShiftRegisterKind::SREG>();
template void TBTShiftRegisterBase::Step<ShiftRegisterKind::SREG8>();
template void TBTShiftRegisterBase::Step<ShiftRegisterKind::SREG16>();
template void TBTShiftRegisterBase::Step<ShiftRegisterKind::SREGL>();
template void TBTShiftRegisterBase::Step<ShiftRegisterKind::SREGL8>();
template void TBTShiftRegisterBase::Step<ShiftRegisterKind::SREGL16>();
