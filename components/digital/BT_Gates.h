// Inverter, the gates with 2 to 16 inputs and the two constant sources: one
// class template over the member table, one instance per class.
#pragma once

#include "components/digital/BT_Digital.h"

enum class GateKind { Inverter, And, Nand, Or, Nor, Exor, Ground, Vcc };

const TDigitalMember& GateMember(GateKind kind);

template <GateKind K>
class TBTGate final : public TBTDigital {
 public:
  TBTGate() : TBTDigital(GateMember(K)) {}
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  TCycleTraits CycleTraits() const override;
  void SimStart() override;
  int EditProperties() override;

 private:
  // Calculate; with kCells from the cycle's table, where the cells are in place.
  template <bool kCells>
  void Compute();
};

using TBTInverter = TBTGate<GateKind::Inverter>;
using TBTAnd = TBTGate<GateKind::And>;
using TBTNand = TBTGate<GateKind::Nand>;
using TBTOr = TBTGate<GateKind::Or>;
using TBTNor = TBTGate<GateKind::Nor>;
using TBTExor = TBTGate<GateKind::Exor>;
using TBTMasse = TBTGate<GateKind::Ground>;
using TBTVcc = TBTGate<GateKind::Vcc>;

extern template class TBTGate<GateKind::Inverter>;
extern template class TBTGate<GateKind::And>;
extern template class TBTGate<GateKind::Nand>;
extern template class TBTGate<GateKind::Or>;
extern template class TBTGate<GateKind::Nor>;
extern template class TBTGate<GateKind::Exor>;
extern template class TBTGate<GateKind::Ground>;
extern template class TBTGate<GateKind::Vcc>;
