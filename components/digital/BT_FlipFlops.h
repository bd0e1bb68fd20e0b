// The six flip-flops: level-controlled RS, clocked RS and D latch, and the
// master-slave RS, JK and D types with asynchronous set and reset. One class
// template over the member table; they keep their levels in the run-time state file.
#pragma once

#include <cstddef>

#include "components/digital/BT_Digital.h"

enum class FlipFlopKind { RSFF, RSFFZ, RSFFF, JKFF, DFFZ, DFFF };

const TDigitalMember& FlipFlopMember(FlipFlopKind kind);

template <FlipFlopKind K>
class TBTFlipFlop final : public TBTDigital {
 public:
  static constexpr bool MasterSlave = K == FlipFlopKind::RSFFF || K == FlipFlopKind::JKFF || K == FlipFlopKind::DFFF;

  TBTFlipFlop() : TBTDigital(FlipFlopMember(K)) {}
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  TCycleTraits CycleTraits() const override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  // The levels a cycle reads and writes, in the component's first cache line.
  struct TLevels {
    // Not reset at start: a clock already high in the first cycle after creation is a rising edge.
    bool PrevClock;
    bool Q;
    // The level taken in at the last rising edge (the J level on the JK type).
    bool Master;
    // The JK type's K level taken in at the last rising edge.
    bool KMaster;
  };
  TLevels& Levels() { return CycleState<TLevels>(); }
  const TLevels& Levels() const { return CycleState<TLevels>(); }

 private:
  // A master-slave type's step at these levels of set, clock and reset; with
  // kCells from the cycle's table, where the cells are in place and both
  // outputs are alone on their nets.
  template <bool kCells>
  [[gnu::always_inline]] void Clocked(bool set, bool clock, bool reset);
  // The cycle's other calls out of line, so that its call at an edge stays small.
  [[gnu::noinline]] void CalculateApart(unsigned clock);
  void WriteQ(bool q) {
    SetOutputBit(1, q);
    SetOutputBit(0, !q);
  }
};

using TBTRSFF = TBTFlipFlop<FlipFlopKind::RSFF>;
using TBTRSFFZ = TBTFlipFlop<FlipFlopKind::RSFFZ>;
using TBTRSFFF = TBTFlipFlop<FlipFlopKind::RSFFF>;
using TBTJKFF = TBTFlipFlop<FlipFlopKind::JKFF>;
using TBTDFFZ = TBTFlipFlop<FlipFlopKind::DFFZ>;
using TBTDFFF = TBTFlipFlop<FlipFlopKind::DFFF>;

extern template class TBTFlipFlop<FlipFlopKind::RSFF>;
extern template class TBTFlipFlop<FlipFlopKind::RSFFZ>;
extern template class TBTFlipFlop<FlipFlopKind::RSFFF>;
extern template class TBTFlipFlop<FlipFlopKind::JKFF>;
extern template class TBTFlipFlop<FlipFlopKind::DFFZ>;
extern template class TBTFlipFlop<FlipFlopKind::DFFF>;
