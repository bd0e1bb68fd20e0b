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

// What the members share; the class template only fixes the member.
class TBTCounterBase : public TBTClockedFamily<TCounterSpec> {
 public:
  using TBTClockedFamily::TBTClockedFamily;
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  bool Carry = false;
  std::int32_t Count = 0;

 protected:
  // Output 1 is the top bit, output n bit 0.
  void WriteCount(std::int32_t value) { WriteWord(1, Spec.Bits, static_cast<std::uint32_t>(value)); }
};

template <CounterKind K>
class TBTCounter final : public TBTCounterBase {
 public:
  TBTCounter() : TBTCounterBase(CounterMember(K), CounterSpec(K)) {}
  void Calculate() override;
};

using TBTCNT4 = TBTCounter<CounterKind::CNT4>;
using TBTCNT8 = TBTCounter<CounterKind::CNT8>;
using TBTCNT16 = TBTCounter<CounterKind::CNT16>;
using TBTCNT4D = TBTCounter<CounterKind::CNT4D>;
using TBTCNTLD = TBTCounter<CounterKind::CNTLD>;
using TBTCNTL = TBTCounter<CounterKind::CNTL>;
using TBTCNTL8 = TBTCounter<CounterKind::CNTL8>;
using TBTCNTL16 = TBTCounter<CounterKind::CNTL16>;

extern template class TBTCounter<CounterKind::CNT4>;
extern template class TBTCounter<CounterKind::CNT8>;
extern template class TBTCounter<CounterKind::CNT16>;
extern template class TBTCounter<CounterKind::CNT4D>;
extern template class TBTCounter<CounterKind::CNTLD>;
extern template class TBTCounter<CounterKind::CNTL>;
extern template class TBTCounter<CounterKind::CNTL8>;
extern template class TBTCounter<CounterKind::CNTL16>;
