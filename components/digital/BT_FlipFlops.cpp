#include "components/digital/BT_FlipFlops.h"

#include "platform/IniFiles.h"

namespace {

const TDigitalMember kFlipFlopsMembers[] = {
    FixedMember({"RS", "RS", "RS"}, {"RS-FlipFlop", "RS-FF", "RS-FF"}, 2, 2, 18300),
    FixedMember({"RSZ", "RSC", "RSC"}, {"RS-FF\r(zustandsgest.)", "RS-FF\rwith clock", "RS-FF\ravec horloge"}, 3, 2,
                18305),
    FixedMember({"RSF", "RS-MS", "RS-MS"},
                {"RS-FF\r(flankengest.)", "RS-FF\r(master-slave)", "RS-FF\r(ma\u00eetre-esclave)"}, 5, 2, 18310),
    FixedMember({"JK", "JK", "JK"},
                {"JK-FlipFlop\r(master-slave)", "JK-FF\r(master-slave)", "JK-FF\r(ma\u00eetre-esclave)"}, 5, 2, 18315),
    FixedMember({"DZ", "DL", "LT"}, {"D-FF\r(zustandsgest.)", "D-FF\r(transparent latch)", "Latch D-FF\r(transparent)"},
                2, 2, 18320),
    FixedMember({"DF", "D-MS", "D-MS"}, {"D-FF\r(flankengest.)", "D-FF\r(master-slave)", "D-FF\r(ma\u00eetre-esclave)"},
                4, 2, 18325),
};

// Start levels; a missing run-time state key reads the same value.
struct TStart {
  bool Q;
  bool Master;
};
constexpr TStart StartOf(FlipFlopKind k) {
  switch (k) {
    case FlipFlopKind::RSFF: return {false, false};
    case FlipFlopKind::RSFFF: return {true, true};
    case FlipFlopKind::DFFF: return {false, false};
    default: return {true, false};  // RSFFZ, JKFF (J and K masters low), DFFZ
  }
}

}  // namespace

const TDigitalMember& FlipFlopMember(FlipFlopKind kind) { return kFlipFlopsMembers[static_cast<int>(kind)]; }

template <FlipFlopKind K>
void TBTFlipFlop<K>::NameInputs() {
  static constexpr const char* kNames[][5] = {
      {"S", "R"}, {"1S", "C1", "1R"}, {"/S", "1S", "|C1", "1R", "/R"}, {"/S", "1J", "|C1", "1K", "/R"},
      {"1D", "C1"}, {"/S", "1D", "|C1", "/R"}};
  // A record being read may bring more pins than the class has names for, until it is checked.
  const auto& names = kNames[static_cast<int>(K)];
  for (std::size_t i = 0; i < Inputs.size() && i < std::size(names) && names[i]; ++i) Inputs[i]->Name = names[i];
}

template <FlipFlopKind K>
void TBTFlipFlop<K>::NameOutputs() {
  NamePins(Outputs, {"/Q", "Q"});
}

template <FlipFlopKind K>
void TBTFlipFlop<K>::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  if constexpr (MasterSlave) DrawClockMark(canvas, 2);
}

template <FlipFlopKind K>
void TBTFlipFlop<K>::SimStart() {
  TLevels& L = Levels();
  constexpr TStart s = StartOf(K);
  L.Q = s.Q;
  L.Master = s.Master;
  L.KMaster = false;
  WriteQ(L.Q);
}

template <FlipFlopKind K>
void TBTFlipFlop<K>::Calculate() {
  TLevels& L = Levels();
  if constexpr (K == FlipFlopKind::RSFF) {
    if (GetInputBit(0)) L.Q = true;
    if (GetInputBit(1)) L.Q = false;
    WriteQ(L.Q);
  } else if constexpr (K == FlipFlopKind::RSFFZ) {
    if (GetInputBit(1)) {
      const bool s = GetInputBit(0), r = GetInputBit(2);
      if (s && !r) L.Q = true;
      if (r && !s) L.Q = false;
    }
    WriteQ(L.Q);
  } else if constexpr (K == FlipFlopKind::DFFZ) {
    const bool d = GetInputBit(0);
    if (GetInputBit(1)) L.Q = d;
    WriteQ(L.Q);
  } else {
    constexpr int kReset = K == FlipFlopKind::DFFF ? 3 : 4;
    Clocked<false>(GetInputBit(0), GetInputBit(2), GetInputBit(kReset));
  }
}

// A read has no effect, so the synchronous inputs are read only at the rising
// edge that takes them. Levels are combined without branches where they change
// at random from one flip-flop to the next; the edges are tested, as a whole
// clock net sees one edge at once.
template <FlipFlopKind K>
template <bool kCells>
inline void TBTFlipFlop<K>::Clocked(bool set, bool clock, bool reset) {
  auto in = [this](int i) { return kCells ? CellInputBit(i) : GetInputBit(i); };
  auto out = [this](int i, bool bit, bool write) {
    if constexpr (kCells) {
      OwnCellOutputBitWhere(i, bit, write);
    } else {
      SetOutputBitWhere(i, bit, write);
    }
  };
  TLevels& L = Levels();
  bool a = L.Q;
  if (!set) {
    a = true;
    if constexpr (K == FlipFlopKind::RSFFF) L.Master = true;
  }
  if (!reset) {
    a = false;
    if constexpr (K == FlipFlopKind::RSFFF) L.Master = false;
  }
  if (set && reset) {
    if (!clock && L.PrevClock) {
      if constexpr (K == FlipFlopKind::JKFF) {
        // J alone sets, K alone resets, both toggle, neither keeps.
        const bool j = L.Master, k = L.KMaster, q = L.Q;
        a = ((!k) & (j | q)) | (j & k & (!q));
      } else {
        a = L.Master;
      }
    } else if (clock && !L.PrevClock) {
      if constexpr (K == FlipFlopKind::RSFFF) {
        L.Master = (L.Master | in(1)) & (!in(3));
      } else if constexpr (K == FlipFlopKind::JKFF) {
        L.Master = in(1);
        L.KMaster = in(3);
      } else {
        L.Master = in(1);
      }
      // Q keeps its level: nothing to write.
      L.PrevClock = clock;
      return;
    }
  }
  out(1, a, a != L.Q);
  out(0, !a, a != L.Q);
  L.Q = a;
  L.PrevClock = clock;
}

template <FlipFlopKind K>
void TBTFlipFlop<K>::CalculateApart(unsigned clock) {
  if (clock > 1) {
    TBTFlipFlop::Calculate();
  } else {
    Clocked<false>(true, clock != 0, true);
  }
}

template <FlipFlopKind K>
TIOBauteil::TCycleTraits TBTFlipFlop<K>::CycleTraits() const {
  TCycleTraits t;
  t.OwnPinsOnly = true;
  if constexpr (MasterSlave) {
    // Where the test found set and reset released, the cycle tells the clock's
    // level; with both outputs alone on their nets, the call is a path without calls.
    t.Calculate = [](TIOBauteil& c, unsigned clock) {
      auto& f = static_cast<TBTFlipFlop&>(c);
      if (clock > 1 || !f.CellOutputsOwn(2)) [[unlikely]] {
        f.CalculateApart(clock);
      } else {
        f.template Clocked<true>(true, clock != 0, true);
      }
    };
    // Set and reset released and no change at the clock: Calculate keeps every level.
    t.Clock = 2;
    t.ClockStateByte = offsetof(TLevels, PrevClock);
    t.Hold[0] = {0, true};
    t.Hold[1] = {K == FlipFlopKind::DFFF ? 3 : 4, true};
  } else {
    t.Calculate = [](TIOBauteil& c, unsigned) { static_cast<TBTFlipFlop&>(c).TBTFlipFlop::Calculate(); };
  }
  return t;
}

template <FlipFlopKind K>
void TBTFlipFlop<K>::SaveState(TIniFile& ini, const std::string& sheetName) {
  TLevels& L = Levels();
  const std::string section = StateSection(sheetName);
  ini.WriteBool(section, "Q", L.Q);
  if constexpr (K == FlipFlopKind::RSFFF || K == FlipFlopKind::DFFF) ini.WriteBool(section, "Qinternal", L.Master);
  if constexpr (K == FlipFlopKind::JKFF) {
    ini.WriteBool(section, "J1internal", L.Master);
    ini.WriteBool(section, "K1internal", L.KMaster);
  }
}

template <FlipFlopKind K>
void TBTFlipFlop<K>::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  TLevels& L = Levels();
  constexpr TStart s = StartOf(K);
  const std::string section = StateSection(sheetName);
  L.Q = ini.ReadBool(section, "Q", s.Q);
  if constexpr (K == FlipFlopKind::RSFFF || K == FlipFlopKind::DFFF)
    L.Master = ini.ReadBool(section, "Qinternal", s.Master);
  if constexpr (K == FlipFlopKind::JKFF) {
    L.Master = ini.ReadBool(section, "J1internal", false);
    L.KMaster = ini.ReadBool(section, "K1internal", false);
  }
  if constexpr (MasterSlave) WriteQ(L.Q);
}

template class TBTFlipFlop<FlipFlopKind::RSFF>;
template class TBTFlipFlop<FlipFlopKind::RSFFZ>;
template class TBTFlipFlop<FlipFlopKind::RSFFF>;
template class TBTFlipFlop<FlipFlopKind::JKFF>;
template class TBTFlipFlop<FlipFlopKind::DFFZ>;
template class TBTFlipFlop<FlipFlopKind::DFFF>;
