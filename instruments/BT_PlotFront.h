// What the components of the plotting panel elements share: a fixed number of
// inputs and no outputs, whatever an older record holds, and a timer tick for the
// element's own upkeep.
#pragma once

#include "core/BT_Front.h"
#include "core/Validation.h"

class TBTPlotFront : public TBTFront {
 public:
  TBTPlotFront(int inputs, const char* prefix, const char* elementClass, int help)
      : FixedInputs(inputs), FixedPrefix(prefix), ElementClass(elementClass), Help(help) {}

  void Init() override {
    TBTFront::Init();
    SetInputCount(FixedInputs);
    SetOutputCount(0);
    Prefix = FixedPrefix;
    PanelElementClass = ElementClass;
    HelpContext = Help;
    TimerService = true;
  }
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override {
    TBTFront::ReadFromStream(stream, reader, version);
    ForceInputsOnly(*this, FixedInputs);
  }
  void NameOutputs() override {}

 private:
  const int FixedInputs;
  const char* const FixedPrefix;
  const char* const ElementClass;
  const int Help;
};
