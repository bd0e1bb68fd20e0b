// The circuit component of the pen plotter: every cycle it hands the pen's
// position, range, colour, width, fading and cursor to its element and moves
// the pen; a falling edge of "|RST" clears the sheet, and each timer tick fades it.
#pragma once

#include "instruments/BT_PlotFront.h"

class IStiftplotter;

class TBTStiftplotter : public TBTPlotFront {
 public:
  TBTStiftplotter();

  bool LastRst = true;

  void Calculate() override;
  void SimStart() override;
  // The drawing stays after a stop, to be saved, copied or printed.
  void SimStop() override {}
  void TimerTick() override;
  void NameInputs() override;
  std::string GetTypeName() const override;
  void Paint(TCanvas& canvas) override;

  // The element, when it is a pen plotter.
  IStiftplotter* Plotter() const;
};
