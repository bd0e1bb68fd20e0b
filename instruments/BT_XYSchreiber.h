// The circuit component of the X/Y recorder: a point from "Xin" and "Yin" on a
// falling edge of "|Add", the plot cleared on a falling edge of "|RST", and the
// marker moved to the inputs' position on every timer tick.
#pragma once

#include "core/BT_Front.h"

class IXyRecorder;

class TBTXY : public TBTFront {
 public:
  ~TBTXY() override;
  void Init() override;

  bool LastAdd = false;
  bool LastRst = false;

  // A point from the current "Xin" and "Yin".
  void AddPoint();

  void Calculate() override;
  void SimStart() override;
  void TimerTick() override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void NameInputs() override;
  void NameOutputs() override {}
  std::string GetTypeName() const override;
  void Paint(TCanvas& canvas) override;

  // The element, when it is an X/Y recorder.
  IXyRecorder* Recorder() const;
};
