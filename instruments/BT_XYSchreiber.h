// The circuit component of the X/Y recorder: a point from "Xin" and "Yin" on a
// falling edge of "|Add", the plot cleared on a falling edge of "|RST", and the
// marker moved to the inputs' position on every timer tick.
#pragma once

#include "instruments/BT_PlotFront.h"

class IXyRecorder;

// Records of older versions have no "|RST"; it stays open and reads high.
class TBTXY : public TBTPlotFront {
 public:
  TBTXY();
  ~TBTXY() override;

  bool LastAdd = false;
  bool LastRst = false;

  // A point from the current "Xin" and "Yin".
  void AddPoint();

  void Calculate() override;
  void SimStart() override;
  void TimerTick() override;
  void NameInputs() override;
  std::string GetTypeName() const override;
  void Paint(TCanvas& canvas) override;

  // The element, when it is an X/Y recorder.
  IXyRecorder* Recorder() const;
};
