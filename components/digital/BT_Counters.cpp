/*
 * Implements up/down counters of 4, 8 and 16 bits, binary or decade, with or without parallel
 * load, through one step routine. Two tables indexed by the counter kind give the pins and the
 * counting rules, and Step is instantiated per kind so that its rules are compile-time constants.
 * A step reads the pins, works out the next count, writes the word if it changed and puts out the
 * carry found in the step before. Count, Carry and PrevClock link one step to the next, and
 * SaveState and LoadState keep the count in an ini file for the kinds that ask for it.
 */
#include "components/digital/BT_Counters.h"

#include "platform/IniFiles.h"

namespace {

constexpr int kHelp = 24000;
constexpr int kFixedInputs = 5;  // |CK, /RST, U/D, /ENT, /ENP
// Pin positions, which NameInputs and Step share. The data bits start after the load pin.
constexpr int kClock = 0, kReset = 1, kDirection = 2, kEnableT = 3, kEnableP = 4, kLoad = 5, kData = 6;

// A loadable counter adds the load pin and one pin per data bit: 4 bits give 5 + 1 + 4 = 10
// inputs.
constexpr int InputsOf(int bits, bool loadable) { return kFixedInputs + (loadable ? 1 + bits : 0); }

// Must follow the order of CounterKind, as must the member table below; a kind takes its pins from
// one and its rules from the other.
constexpr TCounterSpec kSpecs[] = {
    {4, 15, false, true, {"Z\u00e4hler (4)", "Counter (4)", "Compteur (4)"}},
    {8, 255, false, true, {"Z\u00e4hler (8)", "Counter (8)", "Compteur (8)"}},
    {16, 65535, false, true, {"Z\u00e4hler (16)", "Counter (16)", "Compteur (16)"}},
    {4, 9, false, true, {"Z\u00e4hler (Dez)", "D-counter", "Compteur-D"}},
    {4, 9, true, true, {"Z\u00e4hler, ladbar (Dez)", "Decade counter", "Compteur d\u00e9cade"}},
    // The only counter that starts every run at 0.
    {4, 15, true, false, {"Z\u00e4hler, ladbar (4)", "Counter (4)", "Compteur (4)"}},
    {8, 255, true, true, {"Z\u00e4hler, ladbar (8)", "Counter (8)", "Compteur (8)"}},
    {16, 65535, true, true, {"Z\u00e4hler, ladbar (16)", "Counter (16)", "Compteur (16)"}},
};

const TDigitalMember kCountersMembers[] = {
    FixedMember({"ZBIN", "ZBIN", "ZBIN"}, {"4-bit Z\u00e4hler", "Counter\r(4 bit)", "Compteur\r4 bits"},
                InputsOf(4, false), 5, kHelp),
    FixedMember({"Z8BIN", "Z8BIN", "Z8BIN"}, {"8-bit Z\u00e4hler", "Counter\r(8 bit)", "Compteur\r8 bits"},
                InputsOf(8, false), 9, kHelp),
    FixedMember({"Z16BIN", "Z16BIN", "Z16BIN"}, {"16-bit Z\u00e4hler", "Counter\r(16 bit)", "Compteur\r16 bits"},
                InputsOf(16, false), 17, kHelp),
    FixedMember({"ZDEK", "ZDEK", "ZDEK"},
                {"4-bit Z\u00e4hler\r(dekade)", "Decade counter\r(4 bit)", "Compteur d\u00e9cade\r4 bits"},
                InputsOf(4, false), 5, kHelp),
    FixedMember(
        {"ZDEKL", "ZDEKL", "ZDEKL"},
        {"4-bit Z\u00e4hler\r(dekade, ladbar)", "Decade counter\rwith load", "Compteur d\u00e9cade\ravec chargement"},
        InputsOf(4, true), 5, kHelp),
    FixedMember({"ZBINL", "ZBINL", "ZBINL"},
                {"4-bit Z\u00e4hler\r(ladbar)", "Counter\rwith load (4 bit)", "Compteur avec\rchargement 4 bits"},
                InputsOf(4, true), 5, kHelp),
    FixedMember({"Z8BINL", "Z8BINL", "Z8BINL"},
                {"8-bit Z\u00e4hler\r(ladbar)", "Counter (8 bit)\rwith load", "Compteur avec\rchargement 8 bits"},
                InputsOf(8, true), 9, kHelp),
    FixedMember({"Z16BINL", "Z16BINL", "Z16BINL"},
                {"16-bit Z\u00e4hler\r(ladbar)", "Counter (16 bit)\rwith load", "Coumpteur 16 bits\ravec chargement"},
                InputsOf(16, true), 17, kHelp),
};

}  // namespace

const TDigitalMember& CounterMember(CounterKind kind) { return kCountersMembers[static_cast<int>(kind)]; }
const TCounterSpec& CounterSpec(CounterKind kind) { return kSpecs[static_cast<int>(kind)]; }

void TBTCounterBase::NameInputs() {
  static constexpr const char* kNames[] = {"|CK", "/RST", "U/D", "/ENT", "/ENP", "/LD"};
  // Inputs past the fixed names are data bits, so input 6 becomes D0. Counters without load have
  // five inputs and stop before "/LD".
  for (std::size_t i = 0; i < Inputs.size(); ++i)
    Inputs[i]->Name = i < std::size(kNames) ? kNames[i] : "D" + std::to_string(i - kData);
}

void TBTCounterBase::NameOutputs() {
  TBTWordFamily::NameOutputs();
  // Replaces the name the base class gave output 0, which carries the carry; the count word
  // follows it.
  if (!Outputs.empty()) Outputs[0]->Name = "/RCO";
}

void TBTCounterBase::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawClockMark(canvas, kClock);
  const int l = LanguageColumn();
  if (l >= 0) DrawVerticalCaption(canvas, Spec.Symbol[static_cast<std::size_t>(l)], clr::Black);
}

void TBTCounterBase::SimStart() {
  TBTWordFamily::SimStart();
  Count = 0;
  Carry = false;
}

// Priority runs from reset over load to counting. Reset and load act on their level in any step,
// while counting needs a falling clock edge with both enables and the load pin reading true.
template <CounterKind K>
void TBTCounterBase::Step() {
  static constexpr TCounterSpec S = kSpecs[static_cast<int>(K)];
  const bool clock = GetInputBit(kClock);
  const bool reset = GetInputBit(kReset);
  const bool up = GetInputBit(kDirection);
  const bool ent = GetInputBit(kEnableT);
  const bool enp = GetInputBit(kEnableP);
  // Without a load pin this is constantly true, so the load branch is never taken and counting is
  // not blocked.
  const bool load = S.Loadable ? GetInputBit(kLoad) : true;
  // Stays 0 while reset reads false, whatever the other pins do.
  std::int32_t next = 0;
  if (reset) {
    next = Count;
    if (!clock && PrevClock && enp && ent && load) {
      next = up ? Count + 1 : Count - 1;
      // Wraps at the top of the kind and not at its word size: a decade counter goes from 9 to 0
      // and, downwards, from 0 to 9. A loaded value is not limited, so a decade counter loaded
      // with 12 goes to 0 on the next count up.
      if (next > S.Top) next = 0;
      if (next < 0) next = S.Top;
    }
    if (!load) {
      next = static_cast<std::int32_t>(ReadWord(kData, S.Bits));
    }
  }
  if (next != Count) {
    WriteQ(next);
    Count = next;
  }
  // The carry of the last cycle: "/RCO" follows the terminal count one cycle late.
  SetOutputBit(0, Carry);
  // Top marks the end when counting up, 0 when counting down. Only the first enable gates the
  // carry; the second affects counting alone.
  Carry = ent && (up ? next == S.Top : next == 0);
  // Stored in each step, also during reset or load, so an edge that falls there is not counted
  // afterwards.
  PrevClock = clock;
}

void TBTCounterBase::SaveState(TIniFile& ini, const std::string& sheetName) {
  if (Spec.KeepsCount) ini.WriteInteger(StateSection(sheetName), "Z", Count);
}

void TBTCounterBase::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  if (!Spec.KeepsCount) return;
  Count = ReadKept(ini, StateSection(sheetName), "Z");
  // Step writes the word only when the count changes, so the restored value has to be put out
  // here.
  WriteQ(Count);
}

// The template body is in this source file, so a kind used from elsewhere needs its instantiation
// here, besides its entry in both tables.
template void TBTCounterBase::Step<CounterKind::CNT4>();
template void TBTCounterBase::Step<CounterKind::CNT8>();
template void TBTCounterBase::Step<CounterKind::CNT16>();
template void TBTCounterBase::Step<CounterKind::CNT4D>();
template void TBTCounterBase::Step<CounterKind::CNTLD>();
template void TBTCounterBase::Step<CounterKind::CNTL>();
template void TBTCounterBase::Step<CounterKind::CNTL8>();
template void TBTCounterBase::Step<CounterKind::CNTL16>();
