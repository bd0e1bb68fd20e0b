/*
 * Holds a parallel word either on clock edges or transparently, with one Step serving both
 * behaviours. Step computes the next output word from reset, clock and data, and calls WriteQ only
 * when it differs from State. State therefore has to match the outputs at all times, which is why
 * SimStart clears it and LoadState writes the restored word out itself.
 */
#include "components/digital/BT_Registers.h"

#include "platform/IniFiles.h"

namespace {

constexpr int kRegistersHelp = 25000;
constexpr int kRegistersReset = 0, kRegistersClock = 1, kRegistersData = 2;

// Indexed by RegisterKind, like kRegistersMembers, so both tables must keep the order of the enum.
// It is constexpr because Step chooses its branch from it at compile time.
constexpr TRegisterSpec kRegistersSpecs[] = {
    {2, false, {"Regist.(2)", "Regist.(2)", "Regist.(2)"}, "Regist.(2)"},
    {4, false, {"Register (4)", "Register (4)", "Register (4)"}, "Register (4)"},
    {8, false, {"Register (8)", "Register (8)", "Registre (8)"}, nullptr},
    {16, false, {"Register (16)", "Register (16)", "Registre (16)"}, nullptr},
    {2, true, {"Latch (2)", "Latch (2)", "Latch (2)"}, "Latch (2)"},
    {4, true, {"Latch (4)", "Latch (4)", "Latch (4)"}, "Latch (4)"},
    {8, true, {"Latch (8)", "Latch (8)", "Latch (8)"}, "Latch (8)"},
    {16, true, {"Latch (16)", "Latch (16)", "Latch (16)"}, "Latch (16)"},
};

// Reset and clock come before the data, so 8REG has 2 + 8 = 10 inputs and 8 outputs. The bits
// given here must equal Bits in the spec table, since DataValue reads that many data pins.
constexpr TDigitalMember Member(const char* prefix, std::array<const char*, 3> typeName, int bits) {
  return FixedMember({prefix, prefix, prefix}, typeName, kRegistersData + bits, bits, kRegistersHelp);
}

const TDigitalMember kRegistersMembers[] = {
    Member("2REG", {"2-bit Register", "Register (2 bit)", "Registre (2 bits)"}, 2),
    Member("4REG", {"4-bit Register", "Register (4 bit)", "Registre (4 bits)"}, 4),
    Member("8REG", {"8-bit Register", "Register (8 bit)", "Registre 8 bits"}, 8),
    Member("16REG", {"16-bit Register", "Register (16 bit)", "Registre 16 bits"}, 16),
    Member("2LAT", {"2-bit Latch", "Latch (2-bit)", "Latch (2 bits)"}, 2),
    Member("4LAT", {"4-bit Latch", "Latch (4-bit)", "Latch 4 bits"}, 4),
    Member("8LAT", {"8-bit Latch", "Latch (8-bit)", "Latch 8 bits"}, 8),
    Member("16LAT", {"16-bit Latch", "Latch (16-bit)", "Latch (16 bits)"}, 16),
};

}  // namespace

const TDigitalMember& RegisterMember(RegisterKind kind) { return kRegistersMembers[static_cast<int>(kind)]; }
const TRegisterSpec& RegisterSpec(RegisterKind kind) { return kRegistersSpecs[static_cast<int>(kind)]; }

void TBTRegisterBase::NameInputs() {
  // The bar in "|CK" appears on the edge-triggered kinds only; a latch responds to the clock
  // level.
  for (std::size_t i = 0; i < Inputs.size(); ++i)
    Inputs[i]->Name = i == kRegistersReset   ? "/RST"
                      : i == kRegistersClock ? (Spec.Latch ? "CK" : "|CK")
                                             : "D" + std::to_string(i - kRegistersData);
}

void TBTRegisterBase::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  if (!Spec.Latch) DrawClockMark(canvas, kRegistersClock);
  const int l = LanguageColumn();
  // A negative column means a language outside the three. AnyLanguage is null for the 8 and 16 bit
  // registers, which then get no text.
  const char* text = l >= 0 ? Spec.Symbol[static_cast<std::size_t>(l)] : Spec.AnyLanguage;
  if (text) DrawVerticalCaption(canvas, text, clr::Black);
}

std::int32_t TBTRegisterBase::DataValue() const {
  // At most 16 bits are read, so the value fits the signed integer without turning negative.
  return static_cast<std::int32_t>(ReadWord(kRegistersData, Spec.Bits));
}

void TBTRegisterBase::SimStart() {
  TBTWordFamily::SimStart();
  State = 0;
  Internal = 0;
}

template <RegisterKind K>
void TBTRegisterBase::Step() {
  // The reset is active low: with "/RST" at 0, out keeps its initial 0 whatever the clock does.
  const bool reset = GetInputBit(kRegistersReset);
  const bool clock = GetInputBit(kRegistersClock);
  std::int32_t out = 0;
  if constexpr (kRegistersSpecs[static_cast<int>(K)].Latch) {
    // With the clock low the latch holds the word it last showed.
    if (reset) out = clock ? DataValue() : State;
  } else if (reset) {
    // A reset leaves the taken value alone: it comes back at the next falling edge.
    out = State;
    // With 5 on the data inputs at the rising edge, Internal becomes 5 while the outputs keep the
    // old word; the falling edge then shows 5, even if the data has changed since. A rising edge
    // during a reset takes nothing in.
    if (clock && !PrevClock) Internal = DataValue();
    if (PrevClock && !clock) out = Internal;
  }
  if (out != State) WriteQ(out);
  State = out;
  // Updated during a reset too, so releasing it while the clock is steady is not mistaken for an
  // edge.
  PrevClock = clock;
}

void TBTRegisterBase::SaveState(TIniFile& ini, const std::string& sheetName) {
  const std::string section = StateSection(sheetName);
  ini.WriteInteger(section, "State", State);
  // Kept as well because a register may stop between the two edges, with a value taken but not yet
  // shown. A latch never uses Internal.
  if (!Spec.Latch) ini.WriteInteger(section, "StateInternal", Internal);
}

void TBTRegisterBase::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  const std::string section = StateSection(sheetName);
  State = ReadKept(ini, section, "State");
  if (!Spec.Latch) Internal = ReadKept(ini, section, "StateInternal");
  // Written unconditionally: Step would see no change against the restored State and leave the
  // outputs as they were.
  WriteQ(State);
}

// The header only declares Step, so each kind is instantiated here; a new kind also needs an enum
// value and a row in both tables.
template void TBTRegisterBase::Step<RegisterKind::REG2>();
template void TBTRegisterBase::Step<RegisterKind::REG4>();
template void TBTRegisterBase::Step<RegisterKind::REG8>();
template void TBTRegisterBase::Step<RegisterKind::REG16>();
template void TBTRegisterBase::Step<RegisterKind::REG2_T>();
template void TBTRegisterBase::Step<RegisterKind::REG4_T>();
template void TBTRegisterBase::Step<RegisterKind::REG8_T>();
template void TBTRegisterBase::Step<RegisterKind::REG16_T>();
