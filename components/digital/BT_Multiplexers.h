// Multiplexers passing one of 2, 4, 8 or 16 data inputs to a complementary
// output pair, and demultiplexers driving one of 2, 4, 8 or 16 outputs high.
// One class template per family over the number of select inputs.
#pragma once

#include "components/digital/BT_Digital.h"

// What both families share: "EN", the select inputs "S0".."S(k-1)" and the body text.
class TBTSelector : public TBTDigital {
 public:
  TBTSelector(const TDigitalMember& member, int selects, int dataInputs, const char* text)
      : TBTDigital(member), Selects(selects), DataInputs(dataInputs), Text(text) {}
  void NameInputs() override;
  void Paint(TCanvas& canvas) override;

 protected:
  static constexpr int kEnable = 0, kFirstSelect = 1;

 private:
  const int Selects;
  // The multiplexers' data inputs follow the selects.
  const int DataInputs;
  const char* const Text;
};

template <int K>
class TBTMux final : public TBTSelector {
 public:
  static constexpr int Channels = 1 << K;
  TBTMux();
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;
};

template <int K>
class TBTDemux final : public TBTSelector {
 public:
  static constexpr int Channels = 1 << K;
  TBTDemux();
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;

  // The output number selected in the last cycle; -1 while disabled.
  int LastIndex = -1;
};

using TBTMUX2 = TBTMux<1>;
using TBTMUX4 = TBTMux<2>;
using TBTMUX8 = TBTMux<3>;
using TBTMUX16 = TBTMux<4>;
using TBTDMUX2 = TBTDemux<1>;
using TBTDMUX4 = TBTDemux<2>;
using TBTDMUX8 = TBTDemux<3>;
using TBTDMUX16 = TBTDemux<4>;

extern template class TBTMux<1>;
extern template class TBTMux<2>;
extern template class TBTMux<3>;
extern template class TBTMux<4>;
extern template class TBTDemux<1>;
extern template class TBTDemux<2>;
extern template class TBTDemux<3>;
extern template class TBTDemux<4>;
