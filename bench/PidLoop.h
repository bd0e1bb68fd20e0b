// Closed loops of a PID controller and a PT2 plant on one sheet, in object order PID then
// PT2, so the controller reads the plant's output of the cycle before. By default PID: KP 2,
// KI 1, KD 0.2, set point 1, filter off; PT2: P 1, 1/T 2, D 0.3; both at "Max". The constant
// inputs read pins of their own; the loop's two wires are linked after the start.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "core/Platine.h"
#include "core/Registration.h"

struct TPidLoops {
  TPlatine Sheet;
  std::vector<TIOBauteil*> Pid;
  std::vector<TIOBauteil*> Pt2;

  // Set point, KP, KI, KD, then P, 1/T and D.
  using TValues = std::array<Extended, 7>;
  static constexpr TValues kValues = {1.0L, 2.0L, 1.0L, 0.2L, 1.0L, 2.0L, 0.3L};

  TPidLoops(int loops, const TClassRegistry& registry, const TValues& values = kValues) {
    for (Extended v : values) constants_.emplace_back().Value = v;
    Sheet.BeginUpdate();
    for (int i = 0; i < loops; ++i) {
      Pid.push_back(Place("TBT_PID_Regler", 300, 300 + 600 * i, registry));
      Pt2.push_back(Place("TBTPT2", 1500, 300 + 600 * i, registry));
    }
    Sheet.EndUpdate();
  }

  // Starts the sheet (the components take the clock's time) and links the pins.
  void Start() {
    Sheet.StartSimulation();
    for (std::size_t i = 0; i < Pid.size(); ++i) {
      TIOBauteil& pid = *Pid[i];
      TIOBauteil& pt2 = *Pt2[i];
      pid.Inputs[0]->LinkSource(&Constant(0));
      pid.Inputs[1]->LinkSource(pt2.Outputs[0].get());
      pid.Inputs[2]->LinkSource(&Constant(1));
      pid.Inputs[3]->LinkSource(&Constant(2));
      pid.Inputs[4]->LinkSource(&Constant(3));
      pt2.Inputs[0]->LinkSource(pid.Outputs[0].get());
      pt2.Inputs[1]->LinkSource(&Constant(4));
      pt2.Inputs[2]->LinkSource(&Constant(5));
      pt2.Inputs[3]->LinkSource(&Constant(6));
    }
  }

  Extended Plant(std::size_t i) const { return Pt2[i]->Outputs[0]->Value; }

 private:
  TIOBauteil* Place(const char* cls, int x, int y, const TClassRegistry& registry) {
    std::unique_ptr<TBauteil> o = CreateObjectByName(cls, registry);
    auto* c = static_cast<TIOBauteil*>(o.release());
    c->X = x;
    c->Y = y;
    c->LayoutPins();
    Sheet.AddObject(std::unique_ptr<TBauteil>(c));
    return c;
  }
  TBauteilPin& Constant(std::size_t i) { return constants_[i]; }
  std::deque<TBauteilPin> constants_;
};
