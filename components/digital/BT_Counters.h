// The eight up/down counters: binary of 4, 8 and 16 bits, decade, and their
// loadable versions. One class template over the member table.
#pragma once

#include <cstdint>

#include "components/digital/BT_Digital.h"

enum class CounterKind { CNT4, CNT8, CNT16, CNT4D, CNTLD, CNTL, CNTL8, CNTL16 };

struct TCounterSpec {
  int Bits;
  int Top;
  bool Loadable;
  // Saves and restores "Z" in the run-time state file.
  bool KeepsCount;
  std::array<const char*, 3> Symbol;
};

const TDigitalMember& CounterMember(CounterKind kind);
const TCounterSpec& CounterSpec(CounterKind kind);

// What the members share; a member only fixes its kind.
class TBTCounterBase : public TBTWordFamily<TCounterSpec, 1> {
 public:
  explicit TBTCounterBase(CounterKind kind) : TBTWordFamily(CounterMember(kind), CounterSpec(kind)) {}
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  bool Carry = false;
  std::int32_t Count = 0;

 protected:
  template <CounterKind K>
  void Step();
};

using TBTCNT4 = TBTKindMember<TBTCounterBase, CounterKind::CNT4>;
using TBTCNT8 = TBTKindMember<TBTCounterBase, CounterKind::CNT8>;
using TBTCNT16 = TBTKindMember<TBTCounterBase, CounterKind::CNT16>;
using TBTCNT4D = TBTKindMember<TBTCounterBase, CounterKind::CNT4D>;
using TBTCNTLD = TBTKindMember<TBTCounterBase, CounterKind::CNTLD>;
using TBTCNTL = TBTKindMember<TBTCounterBase, CounterKind::CNTL>;
using TBTCNTL8 = TBTKindMember<TBTCounterBase, CounterKind::CNTL8>;
using TBTCNTL16 = TBTKindMember<TBTCounterBase, CounterKind::CNTL16>;
