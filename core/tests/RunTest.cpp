/*
 * Runs small circuits and checks how a run links, steps, pauses and stops, and how edits, macros,
 * hardware drivers, DDE and jumps behave in it. A test places components, joins their pins with
 * wires and starts the simulation, which links each input to the outputs on its net; then it steps
 * the cycles by hand. Between steps it changes a source or the sheet and looks at the reading
 * component, the links or the paint counts of a fake view. The cycle rate, front panel and DDE
 * backend are globals, so a test that sets one puts it back.
 */
#include <gtest/gtest.h>

#include <map>

#include "bench/ChainCircuit.h"
#include "core/Globals.h"
#include "core/PanelServices.h"
#include "platform/Clock.h"
#include "platform/PaintPacing.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/ServiceFakes.h"
#include "testsupport/core/StreamFixtures.h"
#include "testsupport/core/TestComponents.h"

TEST(Run, EmptySheetStartsAndCounts) {
  TPlatine sheet;
  sheet.StartSimulation();
  sheet.SimulationStep();
  sheet.SimulationStep();
  EXPECT_EQ(sheet.CycleCount, 2);
  sheet.StopSimulation();
}

TEST(Sheet, ConstructionMarksTheProjectModified) {
  // Cleared first, so only the constructor can have set the flag.
  globals::ProjectModified = false;
  TPlatine sheet;
  EXPECT_TRUE(globals::ProjectModified);
  globals::ProjectModified = false;
}

TEST(Run, EveryCycleAdvancesTheSimulationClockOnce) {
  // Each cycle moves the virtual clock by 5'000'000 counts. Three cycles make 15'000'000; the
  // macro's inner sheet is calculated within the same cycles and must not move the clock a second
  // time.
  TVirtualClockScope clock(5'000'000);
  TPlatine top;
  TMacroSetup m(top, 300, 300, 1, 0);
  auto* hw = Place<TFakeHardware>(top, 300, 900);
  top.StartSimulation();
  top.SimulationStep();
  // From here the component waits for its driver while it is being calculated, and that wait runs
  // a whole further cycle: 1 + 2 = 3.
  hw->WaitInCycle = true;
  top.SimulationStep();  // and one more inside the driver's wait
  EXPECT_EQ(clock->Cycles(), 3u);
  EXPECT_EQ(QueryPerformanceCounter(), 15'000'000);
}

TEST(Run, OpenProbe) {
  TPlatine sheet;
  auto* probe = Place<TTestProbe>(sheet, 300, 300);
  sheet.StartSimulation();
  sheet.SimulationStep();
  EXPECT_EQ(probe->Cycles, 1);
  // An input without a source reads high as a bit and as a logic level, but 0 as a value and empty
  // as text.
  EXPECT_TRUE(probe->Bit);
  EXPECT_EQ(probe->Value, 0);
  EXPECT_EQ(probe->Logic, 5.0L);
  EXPECT_EQ(probe->Text, "");
}

TEST(Run, TwoSourcesOnOneProbeFormAWiredOr) {
  TPlatine sheet;
  auto [a, b, probe] = TTwoSourcesToProbe(sheet);
  a->WriteAs = b->WriteAs = TTestSource::Kind::Bit;
  a->Bit = true;
  b->Bit = false;

  sheet.StartSimulation();
  TBauteilPin* pa = a->Outputs[0].get();
  TBauteilPin* pb = b->Outputs[0].get();
  // Both outputs hold the same list, each including itself, in component order. Whichever of them
  // writes can therefore work out the level of the whole net.
  EXPECT_EQ(pa->Drivers, (std::vector<TBauteilPin*>{pa, pb}));
  EXPECT_EQ(pb->Drivers, (std::vector<TBauteilPin*>{pa, pb}));
  EXPECT_EQ(probe->Inputs[0]->Source, pa) << "the first driver in component order";
  sheet.SimulationStep();
  // One high driver is enough to make the net high, so the second source's low does not pull it
  // down.
  EXPECT_EQ(probe->Value, 5);
  // With both drivers low the net falls in the next cycle; no earlier high may linger.
  a->Bit = false;
  sheet.SimulationStep();
  EXPECT_EQ(probe->Value, 0);
}

TEST(Run, CalculationFollowsObjectOrder) {
  TPlatine sheet;
  // The probe is placed before its source on purpose, since the order of placing is the order of
  // calculation. A value written in one cycle reaches a reader that stands earlier only in the
  // next.
  auto* probe = Place<TTestProbe>(sheet, 1000, 300);
  auto* src = Place<TTestSource>(sheet, 300, 300);
  Connect(sheet, End(*src->Outputs[0]), End(*probe->Inputs[0]), 700);
  sheet.StartSimulation();
  src->Value = 7;
  sheet.SimulationStep();
  EXPECT_EQ(probe->Value, 0) << "the probe is calculated before the source writes";
  sheet.SimulationStep();
  EXPECT_EQ(probe->Value, 7);
}

TEST(Run, WireEndingInsideAnotherIsASeparateNet) {
  TPlatine sheet;
  auto* src = Place<TTestSource>(sheet, 300, 300);
  auto* probe = Place<TTestProbe>(sheet, 1000, 300);
  const TPoint out = End(*src->Outputs[0]);
  const TPoint in = End(*probe->Inputs[0]);
  // The wires below are laid by hand and count on both pins being at the same height.
  ASSERT_EQ(out.Y, in.Y);
  // No normalisation: the probe's stub wire ends on the middle of the long wire.
  sheet.AddSegment(out, {out.X + 300, out.Y});
  // This wire touches the long one 100 units along its 300, at neither of its ends. Nets join only
  // where ends meet, so the probe stays without a source.
  sheet.AddSegment({out.X + 100, out.Y - 200}, {out.X + 100, out.Y});
  sheet.AddSegment({out.X + 100, out.Y - 200}, {in.X, out.Y - 200});
  sheet.AddSegment({in.X, out.Y - 200}, in);
  sheet.StartSimulation();
  EXPECT_EQ(probe->Inputs[0]->Source, nullptr);
}

TEST(Run, DriverValuesStartFresh) {
  TPlatine sheet;
  auto [a, b, probe] = TTwoSourcesToProbe(sheet);
  a->Outputs[0]->DriverValue = 5;  // left over from an earlier run
  b->Outputs[0]->DriverValue = 5;
  a->WriteAs = TTestSource::Kind::Bit;
  b->WriteAs = TTestSource::Kind::Value;
  sheet.StartSimulation();
  // The start clears the value left in the second output before the components write again.
  EXPECT_EQ(b->Outputs[0]->DriverValue, 0);
  // b's SimStart wrote 0 after a's; a's stale 5 would have made the net high.
  a->Bit = false;
  // Writing directly, without a cycle, shows what the start alone left behind: the probe reads 0
  // only if both stale fives are gone.
  a->Write();
  EXPECT_EQ(probe->GetInputValue(0), 0);
}

TEST(Run, StopReleasesEveryRunLink) {
  TPlatine sheet;
  auto [src, probe] = TSourceToProbe(sheet);
  sheet.StartSimulation();
  ASSERT_NE(probe->Inputs[0]->Source, nullptr);
  sheet.StopSimulation();
  // One start comes from starting the run and the other from stopping it.
  EXPECT_EQ(src->Starts, 2) << "the stop restarts a class that does not override it";
  // After a stop no pin, list or segment may still point into the run, because the sheet can be
  // edited freely until the next start.
  EXPECT_EQ(probe->Inputs[0]->Source, nullptr);
  EXPECT_TRUE(src->Outputs[0]->Drivers.empty());
  EXPECT_TRUE(sheet.CalcList.empty());
  EXPECT_TRUE(sheet.RunWires.empty());
  for (TBauteil* o : sheet.Objects)
    if (auto* s = dynamic_cast<TSegment*>(o)) {
      EXPECT_EQ(s->Signal, nullptr);
    }
}

TEST(Run, PauseKeepsTheRunLinks) {
  TPlatine sheet;
  auto [src, probe] = TSourceToProbe(sheet);
  sheet.StartSimulation();
  // The argument makes this a pause: the components stop, but the links between pins stay.
  sheet.StopSimulation(true);
  // Restarting the components is enough here; the value below reaches the probe without a new
  // StartSimulation.
  sheet.SimStartAll();
  src->Value = 3;
  sheet.SimulationStep();
  EXPECT_EQ(probe->Value, 3);
}

// The net is a chain of 200000 segments of 20 units, 4'000'000 units long. A flood that called
// itself once per segment would go 200000 calls deep and could exhaust the stack.
TEST(Run, LongNetFloodsWithoutRecursion) {
  TPlatine sheet;
  auto* src = Place<TTestSource>(sheet, 300, 300);
  TPoint p = End(*src->Outputs[0]);
  // The additions are bracketed as one update, which EndUpdate closes before the run starts.
  sheet.BeginUpdate();
  for (int i = 0; i < 200000; ++i) {
    sheet.AddSegment(p, {p.X + 20, p.Y});
    p.X += 20;
  }
  auto probe = MakeObject<TTestProbe>();
  // The input's end lies 40 units left of the probe's X, so this offset puts it exactly on the end
  // of the chain. The assertion below checks that before anything relies on it.
  probe->X = p.X + 40;
  probe->Y = 300;
  probe->LayoutPins();
  auto* pr = sheet.Add(std::move(probe));
  sheet.EndUpdate();
  ASSERT_EQ(End(*pr->Inputs[0]), p);
  sheet.StartSimulation();
  EXPECT_EQ(pr->Inputs[0]->Source, src->Outputs[0].get());
  src->Value = 1;
  sheet.SimulationStep();
  EXPECT_EQ(pr->Value, 1);
}

// Each point's ends are visited once per start; every end at the hub must
// still join, in every start.
TEST(Run, WiresMeetingAtOnePointFormOneNet) {
  // Forty links take their input from one source at the hub. The second round shows that the marks
  // the first start left on visited points do not keep ends from joining again.
  TPlatine sheet;
  BuildStar(sheet, 40);
  // BuildStar puts the source first on the sheet, which this cast relies on.
  auto* src = static_cast<TIOBauteil*>(sheet.Objects[0]);
  for (int run = 0; run < 2; ++run) {
    sheet.StartSimulation();
    const int net = src->Outputs[0]->Segment->NetNumber;
    std::set<int> outputNets;
    for (TBauteil* o : sheet.Objects) {
      auto* inc = dynamic_cast<TChainLink*>(o);
      if (!inc) continue;
      EXPECT_EQ(inc->Inputs[0]->Source, src->Outputs[0].get());
      EXPECT_EQ(inc->Inputs[0]->Segment->NetNumber, net);
      outputNets.insert(inc->Outputs[0]->Segment->NetNumber);
    }
    // A set drops duplicates, so 40 entries mean that no two open outputs share a number.
    EXPECT_EQ(outputNets.size(), 40u) << "each open output is a net of its own";
    EXPECT_FALSE(outputNets.count(net));
    sheet.StopSimulation();
  }
}

// The run takes each source's text mark when it links and again when the
// components restart after a dialog.
TEST(Run, LinkedInputsFollowTheSourcesTextMark) {
  TPlatine sheet;
  auto [src, probe] = TSourceToProbe(sheet);
  // The leading $ marks the pin as text, so its readers take the text "true", which reads as 5,
  // and not the number written to the pin.
  src->Outputs[0]->Name = "$T";
  src->WriteAs = TTestSource::Kind::Text;
  src->Text = "true";
  sheet.StartSimulation();
  src->Outputs[0]->Value = 1;  // a numeric write into a text pin is not what its readers read
  EXPECT_EQ(probe->GetInputValue(0), 5.0L);
  sheet.StopSimulation(true);
  // Without the $ the same pin is numeric. The new name counts once the components restart, and
  // then the written 1 is what the reader gets.
  src->Outputs[0]->Name = "T";
  sheet.SimStartAll();
  src->Outputs[0]->Value = 1;
  EXPECT_EQ(probe->GetInputValue(0), 1.0L);
}

TEST(Run, StateRefreshEveryNthCycleAboveSixtyPerSecond) {
  TPlatine sheet;
  TFakeView view;
  sheet.View = &view;
  TSourceToProbe circuit(sheet);
  TMacroSetup m(sheet, 300, 1000, 1, 0);
  TFakeView innerView;
  m.inner->View = &innerView;
  sheet.ComponentStatesOn = true;
  // 120 div 57 gives 2, so four cycles refresh the states twice. The top sheet has three
  // components, source, probe and macro, which makes 6 paints; the inner sheet has only its macro
  // pin, which makes 2.
  globals::CyclesPerSecond = 120;  // 120 div 57 = 2
  sheet.StartSimulation();
  for (int i = 0; i < 4; ++i) sheet.SimulationStep();
  // With the rate back at 0 a step no longer refreshes the states by itself, which the second half
  // of the test needs.
  globals::CyclesPerSecond = 0;
  EXPECT_EQ(view.ComponentStatePaints, 2 * 3) << "every second cycle, three components";
  EXPECT_EQ(innerView.ComponentStatePaints, 2 * 1) << "the macro sheet follows the top sheet's count";

  view.ComponentStatePaints = 0;
  sheet.SimulationStep();
  EXPECT_EQ(view.ComponentStatePaints, 0) << "at 60 cycles per second or fewer only the timer refreshes";
  sheet.TimerService();
  EXPECT_EQ(view.ComponentStatePaints, 3);
}

// While the program paces its windows, the state displays refresh at most once per
// frame, after steps and on the timer alike, however fast the circuit runs.
TEST(Run, PacedStateDisplaysRefreshAtMostOncePerFrame) {
  TPlatine sheet;
  TFakeView view;
  sheet.View = &view;
  TSourceToProbe circuit(sheet);
  sheet.ComponentStatesOn = true;
  globals::CyclesPerSecond = 120;
  sheet.StartSimulation();
  // The destructor turns pacing off and resets the rate however the test ends, since both outlive
  // it.
  struct TPaced {
    TPaced() { paintpacing::SetActive(true); }
    ~TPaced() {
      paintpacing::SetActive(false);
      globals::CyclesPerSecond = 0;
    }
  } paced;
  const std::int64_t t0 = paintpacing::Microseconds();
  std::int64_t elapsed = 0;
  // The circuit runs for about 100 milliseconds of real time as fast as it can, with a timer call
  // after every fiftieth cycle, so both ways of refreshing compete for the same frames.
  for (int cycle = 1; elapsed < 100000; ++cycle) {
    sheet.SimulationStep();
    if (cycle % 50 == 0) sheet.TimerService();
    elapsed = paintpacing::Microseconds() - t0;
  }
  // One refresh paints all three components, so dividing by 3 turns paints into refreshes.
  const int rounds = view.ComponentStatePaints / 3;  // three components
  EXPECT_GE(rounds, 1);
  // A slow machine refreshes fewer times, never more.
  EXPECT_LE(rounds, elapsed / paintpacing::kFrameMicroseconds + 1);
}

TEST(Run, LineStateRefreshMarksPinsOfChangedWires) {
  TPlatine sheet;
  TFakeView view;
  sheet.View = &view;
  auto [src, probe] = TSourceToProbe(sheet);
  // Switched on before the start, which passes the setting on to the components.
  sheet.LineStatesOn = true;
  sheet.StartSimulation();
  EXPECT_TRUE(probe->ShowLineStates);
  src->Value = 5;
  sheet.SimulationStep();
  sheet.TimerService();
  // A step alone does not settle this count; the timer call compares the wires with their last
  // shown level and paints the components at their ends.
  EXPECT_EQ(view.LineStatePaints, 2) << "source and probe";
  for (TBauteil* o : sheet.Objects)
    if (auto* s = dynamic_cast<TSegment*>(o)) {
      EXPECT_TRUE(s->High);
    }
  // The wires are still high, so a second timer call finds no difference and must paint nothing.
  view.LineStatePaints = 0;
  sheet.TimerService();
  EXPECT_EQ(view.LineStatePaints, 0) << "nothing changed";
}

// The component asks for another start from within the start. Were that not refused, each start
// would prepare the component again and call itself without end; a count of 1 shows that the inner
// call did nothing.
TEST(Run, SecondStartDuringAStartIsRefused) {
  struct TRestarter : TTestProbe {
    void PrepareStart() override {
      ++Prepares;
      if (Sheet) Sheet->StartSimulation();
    }
    int Prepares = 0;
  };
  TPlatine sheet;
  auto* r = Place<TRestarter>(sheet, 300, 300);
  sheet.StartSimulation();
  EXPECT_EQ(r->Prepares, 1);
}

// ---- macros ----

TEST(Macro, OuterSourceReachesInnerProbe) {
  TPlatine top;
  auto* src = Place<TTestSource>(top, 300, 300);
  // The last two numbers are the macro's inputs and outputs. The inner sheet gets one macro pin
  // for each, inputs first, so pins[0] stands for the input and pins[1] for the output.
  TMacroSetup m(top, 1000, 200, 1, 1);
  Connect(top, End(*src->Outputs[0]), End(*m.macro->Inputs[0]), 700);
  auto* inner = Place<TTestProbe>(*m.inner, 1000, 300);
  Connect(*m.inner, End(*m.pins[0]->Inputs[0]), End(*inner->Inputs[0]), 700);

  src->Value = 4;
  top.StartSimulation();
  top.SimulationStep();
  // The link goes straight through the macro to the outer source's pin, so the value needs no
  // copying at the border and arrives in the same cycle.
  EXPECT_EQ(inner->Inputs[0]->Source, src->Outputs[0].get());
  EXPECT_EQ(inner->Value, 4);
  EXPECT_EQ(m.macro->InputSignals, (std::vector<TBauteilPin*>{src->Outputs[0].get()}));
  EXPECT_EQ(m.pins[0]->OuterSignal, src->Outputs[0].get());
  EXPECT_EQ(m.pins[0]->Inputs[0]->Source, nullptr) << "macro pins are never linked";
}

TEST(Macro, InnerSourceReachesOuterProbe) {
  TPlatine top;
  TMacroSetup m(top, 300, 200, 1, 1);
  auto* probe = Place<TTestProbe>(top, 1200, 300);
  Connect(top, End(*m.macro->Outputs[0]), End(*probe->Inputs[0]), 900);
  auto* src = Place<TTestSource>(*m.inner, 1000, 300);
  // Macro pin 2 stands for the instance's output 1.
  Connect(*m.inner, End(*src->Outputs[0]), End(*m.pins[1]->Inputs[0]), 1300);

  src->Value = 6;
  top.StartSimulation();
  top.SimulationStep();
  // The link works outwards as well: the outer reader is tied to the pin of the component inside,
  // and the macro records that pin as the signal of its output.
  EXPECT_EQ(probe->Inputs[0]->Source, src->Outputs[0].get());
  EXPECT_EQ(probe->Value, 6);
  EXPECT_EQ(m.macro->OutputSignals[0], src->Outputs[0].get());
}

TEST(Macro, NestedMacrosShareOneNet) {
  TPlatine top;
  auto* src = Place<TTestSource>(top, 300, 300);
  TMacroSetup outer(top, 1000, 200, 1, 0);
  // The net crosses two borders: from the source into the outer macro, through its macro pin into
  // the nested one, and on to the probe.
  Connect(top, End(*src->Outputs[0]), End(*outer.macro->Inputs[0]), 700);
  TMacroSetup nested(*outer.inner, 1000, 200, 1, 0);
  Connect(*outer.inner, End(*outer.pins[0]->Inputs[0]), End(*nested.macro->Inputs[0]), 700);
  auto* probe = Place<TTestProbe>(*nested.inner, 1000, 300);
  Connect(*nested.inner, End(*nested.pins[0]->Inputs[0]), End(*probe->Inputs[0]), 700);
  top.SetSheetName("MAIN");
  // Sheet names grow by one designator per level; both macros are number 1 because each sheet
  // counts its own.
  EXPECT_EQ(nested.inner->Name, "MAIN_MCR1_MCR1");

  src->Value = 2;
  top.StartSimulation();
  top.SimulationStep();
  EXPECT_EQ(probe->Value, 2);
}

TEST(Macro, SheetNamesFollowRenumbering) {
  TPlatine top;
  TMacroSetup a(top, 300, 300, 1, 0);
  TMacroSetup b(top, 300, 900, 1, 0);
  EXPECT_EQ(a.inner->Name, "MAIN_MCR1");
  EXPECT_EQ(b.inner->Name, "MAIN_MCR2");
  top.SetObjectSelected(a.macro, true);
  // The second macro becomes number 1, and its inner sheet has to take the new name, as sections
  // of saved states and DDE items are named after it.
  top.DeleteSelected();
  EXPECT_EQ(b.macro->Number, 1);
  EXPECT_EQ(b.inner->Name, "MAIN_MCR1");
  // Renaming the top sheet goes down to the macro sheets too.
  top.SetSheetName("TOP");
  EXPECT_EQ(b.inner->Name, "TOP_MCR1");
}

// ---- removal while linked ----

TEST(Removal, DeletingASourceWhileRunningOpensItsReaders) {
  TPlatine sheet;
  auto [src, other, probe] = TTwoSourcesToProbe(sheet);
  sheet.StartSimulation();
  sheet.SimulationStep();
  sheet.SetObjectSelected(src, true);
  sheet.DeleteSelected();
  // The probe was linked to the first driver, the deleted one. Its input now has no source; it is
  // not moved over to the remaining driver during the run.
  EXPECT_EQ(probe->Inputs[0]->Source, nullptr);
  // The remaining output must also drop the deleted pin from its driver list, or its next write
  // would combine a freed value.
  EXPECT_EQ(other->Outputs[0]->Drivers, (std::vector<TBauteilPin*>{other->Outputs[0].get()}));
  sheet.SimulationStep();  // ASan: nothing reads the freed pins
  sheet.TimerService();
  sheet.StopSimulation();
}

// The driver lies on the macro's inner sheet, which goes with the macro. The probe outside is
// linked directly to that inner pin, so removing only the macro's own pins from the run would
// leave the link dangling.
TEST(Removal, DeletingAMacroWhileRunningForgetsItsInnerDrivers) {
  TPlatine top;
  TFakeView view;
  top.View = &view;
  // Line states are on so that the timer call after the deletion also goes through the wires and
  // their signals.
  top.LineStatesOn = true;
  TMacroSetup m(top, 300, 200, 1, 1);
  auto* probe = Place<TTestProbe>(top, 1200, 300);
  Connect(top, End(*m.macro->Outputs[0]), End(*probe->Inputs[0]), 900);
  auto* src = Place<TTestSource>(*m.inner, 1000, 300);
  Connect(*m.inner, End(*src->Outputs[0]), End(*m.pins[1]->Inputs[0]), 1300);
  top.StartSimulation();
  top.SimulationStep();
  ASSERT_EQ(probe->Inputs[0]->Source, src->Outputs[0].get());
  top.SetObjectSelected(m.macro, true);
  top.DeleteSelected();
  EXPECT_EQ(probe->Inputs[0]->Source, nullptr);
  top.SimulationStep();
  top.TimerService();
  top.StopSimulation();
}

TEST(Removal, PinCountChangeWhileRunningDropsLinksToTheOldPins) {
  TPlatine sheet;
  auto [src, probe] = TSourceToProbe(sheet);
  sheet.StartSimulation();
  // Changing the count replaces output pins, so a reader may not keep its link to an old one even
  // though the component itself stays.
  src->SetOutputCount(2);
  EXPECT_EQ(probe->Inputs[0]->Source, nullptr);
  sheet.SimulationStep();
  sheet.StopSimulation();
}

// The deletion comes after a stop, when no run is there to clean up. The next run must start as if
// the source had never existed, and the open input reads high again.
TEST(Removal, EditsBetweenRunsLeaveNothingDangling) {
  TPlatine sheet;
  auto [src, probe] = TSourceToProbe(sheet);
  sheet.StartSimulation();
  sheet.StopSimulation();
  sheet.SetObjectSelected(src, true);
  sheet.DeleteSelected();
  EXPECT_EQ(probe->Inputs[0]->Source, nullptr);
  sheet.StartSimulation();
  sheet.SimulationStep();
  EXPECT_TRUE(probe->Bit);
}

// ---- designators ----

TEST(Designators, RenumberAfterDeletion) {
  TPlatine sheet;
  auto* a = Place<TTestAnd>(sheet, 300, 300);
  auto* b = Place<TTestAnd>(sheet, 300, 700);
  auto* c = Place<TTestAnd>(sheet, 300, 1100);
  auto* probe = Place<TTestProbe>(sheet, 900, 300);
  EXPECT_EQ(c->Number, 3);
  EXPECT_EQ(probe->Number, 1) << "numbers count per class";
  sheet.SetObjectSelected(a, true);
  EXPECT_TRUE(a->Inputs[0]->Segment->Selected) << "pin segments follow their component";
  sheet.DeleteSelected();
  EXPECT_EQ(b->Number, 1);
  EXPECT_EQ(c->Number, 2);
  // Each gate counts four objects, itself and the segments of two inputs and one output, and the
  // probe counts two: 2 * 4 + 2 = 10.
  EXPECT_EQ(sheet.Objects.size(), 2u * 4u + 2u) << "the deleted gate took its pin segments";
}

TEST(Designators, RenumberingRenamesPanelElementsAndMacroAreas) {
  TPlatine sheet;
  auto* a = Place<TTestAnd>(sheet, 300, 300);
  auto* b = Place<TTestAnd>(sheet, 300, 700);
  TFP_Element element;
  // The element on the panel shows the gate's designator, so it has to follow when the gate goes
  // from 2 to 1.
  b->SetPanelElement(&element);
  auto* m1 = Place<TMakro>(sheet, 900, 300);
  auto* m2 = Place<TMakro>(sheet, 900, 900);
  TFakeDesign area;
  m2->PanelArea = &area;
  m2->Name = "Motor";
  sheet.SetObjectSelected(a, true);
  sheet.SetObjectSelected(m1, true);
  sheet.DeleteSelected();
  EXPECT_EQ(element.Designation, "AND1");
  EXPECT_EQ(area.Designation, "Motor 1: Motor") << "the macro's type name is its name once it has one";
  // The element is declared after the sheet and is destroyed before it, so the gate lets go of it
  // here.
  b->SetPanelElement(nullptr);
}

TEST(Removal, DeletingKeepsThePinSegmentsOfAComponentThatStays) {
  TPlatine sheet;
  auto* gate = Place<TTestAnd>(sheet, 300, 300);
  auto* other = Place<TTestAnd>(sheet, 300, 900);
  // A pin-count change outside the selection leaves the new pin segments selected.
  gate->SetInputCount(3);
  ASSERT_FALSE(gate->Selected);
  // This is the trap: the segment is selected while its gate is not. Deleting everything marked as
  // selected would take the segment and leave the pin pointing at nothing.
  ASSERT_TRUE(gate->Inputs[2]->Segment->Selected);
  sheet.SetObjectSelected(other, true);
  sheet.DeleteSelected();
  for (auto* list : {&gate->Inputs, &gate->Outputs})
    for (auto& pin : *list) {
      ASSERT_NE(pin->Segment, nullptr);
      EXPECT_EQ(pin->Segment->Start(), End(*pin));
    }
  // What stays is the gate and four pin segments, for three inputs and one output.
  EXPECT_EQ(sheet.Objects.size(), 1u + 4u);
}

namespace {

// The log belongs to the test and is only borrowed, so it has to outlive this object.
struct TLoggingFrontPanel : IFrontPanel {
  std::vector<std::string>* log;
  explicit TLoggingFrontPanel(std::vector<std::string>* l) : log(l) {}
  void ConnectWebServer() override { log->push_back("connect"); }
  void DisconnectWebServer() override { log->push_back("disconnect"); }
};

}  // namespace

TEST(Removal, DeletionPausesThePanelPublishing) {
  std::vector<std::string> log;
  TLoggingFrontPanel panelWindow(&log);
  // The panel is reached through a global pointer to a local object, so it is cleared again once
  // the deletion is done.
  panel::FrontPanel = &panelWindow;
  TPlatine sheet;
  auto* a = Place<TTestAnd>(sheet, 300, 300);
  // Both callbacks are set after the gate is placed, so the log holds no change or removal from
  // building the sheet.
  sheet.OnChanged = [&log](TPlatine*) { log.push_back("changed"); };
  sheet.OnObjectRemoved = [&log](TPlatine*, TIOBauteil*) { log.push_back("removed"); };
  sheet.SetObjectSelected(a, true);
  sheet.DeleteSelected();
  panel::FrontPanel = nullptr;
  // Publishing stops before the first object goes and resumes after the change is reported, so the
  // web server never sees a half-deleted sheet.
  EXPECT_EQ(log, (std::vector<std::string>{"disconnect", "removed", "changed", "connect"}));
}

// Deleting everything costs a fixed number of passes over the object list,
// however many macros go with it; the window still sees each macro's inner
// sheet, and the macro pins left while it takes one away.
TEST(Removal, DeletingManyMacrosPassesOverTheSheetAFixedNumberOfTimes) {
  std::map<int, std::size_t> passesFor;
  // Two sizes are compared rather than one count fixed: the number of passes may change, but it
  // may not grow with the macros.
  for (const int macros : {5, 40}) {
    TPlatine top;
    for (int i = 0; i < macros; ++i) {
      const int y = 300 + 600 * i;
      auto* src = Place<TTestSource>(top, 300, y);
      TMacroSetup m(top, 1500, y, 1, 1);
      Place<TTestAnd>(*m.inner, 1000, 300);
      Connect(top, End(*src->Outputs[0]), End(*m.macro->Inputs[0]), 900);
    }
    int innerSheetsSeen = 0;
    top.OnObjectRemoved = [&innerSheetsSeen](TPlatine*, TIOBauteil* c) {
      // The inner sheet must still hold its objects when the removal is reported, not merely
      // exist.
      if (auto* m = dynamic_cast<TMakro*>(c); m && m->InnerSheet && !m->InnerSheet->Objects.empty()) ++innerSheetsSeen;
    };
    top.SetAllSelected(true);
    // The counter runs on over the sheet's life, so only the difference belongs to this deletion.
    const std::size_t before = top.RemovalListPasses();
    top.DeleteSelected();
    passesFor[macros] = top.RemovalListPasses() - before;
    EXPECT_TRUE(top.Objects.empty()) << macros << " macros";
    EXPECT_EQ(innerSheetsSeen, macros);
  }
  EXPECT_EQ(passesFor[40], passesFor[5]) << "passes over the sheet while 40 macros went, against 5";

  TPlatine top;
  TMacroSetup m(top, 300, 300, 2, 2);
  std::vector<int> pinsLeft;
  m.inner->OnObjectRemoved = [&pinsLeft](TPlatine* s, TIOBauteil* c) {
    if (IsMacroPin(c)) pinsLeft.push_back(s->CountMacroPins());
  };
  m.inner->SetAllSelected(true);
  m.inner->DeleteSelected();
  // Two inputs and two outputs make four macro pins. Each report comes while the pin is still
  // counted, so the numbers run from 4 down to 1 and not from 3 to 0.
  EXPECT_EQ(pinsLeft, (std::vector<int>{4, 3, 2, 1}));
}

TEST(Selection, Queries) {
  TPlatine sheet;
  auto* a = Place<TTestAnd>(sheet, 300, 300);
  auto* m = Place<TMakro>(sheet, 900, 300);
  sheet.AddWire({0, 0}, {100, 0});
  EXPECT_FALSE(sheet.HasSelection());
  sheet.SetObjectSelected(a, true);
  // The gate's pin segments are selected along with it but do not count; otherwise no component
  // could ever be the single selection.
  EXPECT_EQ(sheet.CountSelected(), 1);
  EXPECT_EQ(sheet.GetSingleSelected(), a);
  EXPECT_TRUE(sheet.IsSingleComponentSelected());
  EXPECT_FALSE(sheet.IsSingleMacroSelected());
  EXPECT_EQ(sheet.GetObjectsBounds(true), a->GetBounds());
  sheet.SetObjectSelected(m, true);
  // With two components selected there is no single one, and the query returns null instead of
  // picking the first.
  EXPECT_EQ(sheet.GetSingleSelected(), nullptr);
  sheet.SetObjectSelected(a, false);
  EXPECT_TRUE(sheet.IsSingleMacroSelected());
  sheet.SetAllSelected(false);
  // Without a selection the bounds are an empty rectangle.
  EXPECT_EQ(sheet.GetObjectsBounds(true), TRect());
}

// ---- hardware ----

TEST(Hardware, DriverWaitStepsTheCircuitUntilStop) {
  TPlatine sheet;
  auto* hw = Place<TFakeHardware>(sheet, 300, 300);
  sheet.StartSimulation();
  EXPECT_EQ(hw->Prepares, 1);
  // The start hands the component its wait callbacks; the driver calls them while it waits, so
  // that the circuit goes on running.
  ASSERT_TRUE(hw->DriverWait);
  ASSERT_TRUE(hw->PortWaits[1]);
  sheet.SimulationStep();
  const int before = sheet.CycleCount;
  hw->DriverWait();
  EXPECT_EQ(sheet.CycleCount, before + 1);

  hw->WaitInCycle = true;
  sheet.SimulationStep();
  // The count goes from 1 to 2 with the direct wait, then to 4: the step itself is one cycle and
  // the wait inside it another.
  EXPECT_EQ(sheet.CycleCount, before + 3) << "the wait inside the cycle ran one more";

  sheet.StopSimulation();
  // After the stop a late driver call must not step a sheet that no longer runs, so the callbacks
  // are taken back.
  EXPECT_FALSE(hw->DriverWait);
  EXPECT_FALSE(hw->PortWaits[0]);
}

TEST(Hardware, MacroSheetDriversStepTheTopSheet) {
  TPlatine top;
  TMacroSetup m(top, 300, 300, 1, 0);
  auto* hw = Place<TFakeHardware>(*m.inner, 300, 1000);
  top.StartSimulation();
  // A driver on an inner sheet has to advance the whole circuit from the top; stepping only its
  // own sheet would leave the outer components behind.
  hw->DriverWait();
  EXPECT_EQ(top.CycleCount, 1);
  EXPECT_EQ(hw->Calculates, 1);
}

// ---- DDE ----

class DdeTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDdeBackend(&dde); }
  // The test's sheets are gone by now, so they could still reach the backend while being
  // destroyed; the fake itself lives on until the fixture ends.
  void TearDown() override { SetDdeBackend(nullptr); }
  TFakeDde dde;
};

TEST_F(DdeTest, ServerItemsAreNamedAfterSheetAndDesignator) {
  TPlatine sheet;
  auto* first = Place<TFakeDdeServer>(sheet, 300, 300);
  Place<TFakeDdeServer>(sheet, 300, 700);
  EXPECT_EQ(dde.Items.count("MAIN_DDES1_S0"), 1u);
  EXPECT_EQ(dde.Items.count("MAIN_DDES1_S1"), 1u);
  EXPECT_EQ(dde.Items.count("MAIN_DDES2_S1"), 1u);
  EXPECT_EQ(dde.Items["MAIN_DDES1_S0"], "0");
  sheet.SetObjectSelected(first, true);
  sheet.DeleteSelected();
  // Each server has two items. The deleted one takes its pair along, and the survivor's pair is
  // created anew under number 1, which leaves two and no old name.
  EXPECT_EQ(dde.Items.size(), 2u);
  EXPECT_EQ(dde.Items.count("MAIN_DDES1_S0"), 1u) << "the survivor was renumbered";
  EXPECT_EQ(dde.Items.count("MAIN_DDES2_S0"), 0u);
}

TEST_F(DdeTest, UnnamedMacroSheetCreatesNoItems) {
  TPlatine top;
  auto* macro = Place<TMakro>(top, 300, 300);
  TPlatine* inner = CreateMacroSheet(*macro, top);
  // Forcing this name puts the inner sheet in the state before it has been named after its macro.
  // Items made now would carry the top sheet's name and could clash with its own.
  inner->Name = "MAIN";
  Place<TFakeDdeServer>(*inner, 300, 300);
  EXPECT_TRUE(dde.Items.empty()) << "a macro sheet still named MAIN";
  // Naming the top sheet gives the inner one its proper name, and only then can its items be
  // created.
  top.SetSheetName("MAIN");
  top.CreateDdeItems();
  EXPECT_EQ(dde.Items.count("MAIN_MCR1_DDES1_S0"), 1u);
}

TEST_F(DdeTest, ClientsShareConversationsAndAllLearnOfAClose) {
  // The fake knows just this one pair of service and topic, so a link to anything else fails.
  dde.Servers.insert({"srv", "tp"});
  TPlatine top;
  auto* c1 = Place<TFakeDdeClient>(top, 300, 300);
  TMacroSetup m(top, 300, 900, 1, 0);
  auto* c2 = Place<TFakeDdeClient>(*m.inner, 300, 1000);
  auto* c3 = Place<TFakeDdeClient>(top, 300, 1500);
  c1->ServiceName = c2->ServiceName = "srv";
  c1->TopicName = c2->TopicName = "tp";
  c3->ServiceName = "SRV";  // case matters
  c3->TopicName = "tp";
  // A close reported while linking is ignored.
  dde.DuringLink = [](TDdeClientConversation& c) { c.Closed(); };

  top.StartSimulation();
  // Three clients need two conversations: two clients name the same service and topic and share
  // one, though they are on different sheets, and the third gets its own, which does not connect.
  EXPECT_EQ(globals::DdeConversations.size(), 2u);
  EXPECT_TRUE(c1->Connected);
  EXPECT_TRUE(c2->Connected);
  EXPECT_FALSE(c3->Connected);
  EXPECT_EQ(c1->Conversation, c2->Conversation);
  EXPECT_EQ(c2->ItemConversation, c2->Conversation);

  // The close is reported once on the shared conversation and has to reach each client that uses
  // it.
  c1->Conversation->Closed();
  EXPECT_FALSE(c1->Connected);
  EXPECT_FALSE(c2->Connected) << "a client of a macro sheet uses the same conversation";

  top.StopSimulation();
  // The stop ends the conversations and clears the clients' pointers to them, so nothing refers to
  // one that is gone.
  EXPECT_TRUE(globals::DdeConversations.empty());
  EXPECT_TRUE(dde.Open.empty());
  EXPECT_EQ(c1->Conversation, nullptr);
  EXPECT_EQ(c2->ItemConversation, nullptr);
}

// ---- jumps ----

TEST(Jumps, TargetPairsWithTheLastJumpOfItsOwnSheet) {
  TPlatine top;
  auto* j1 = Place<TFakeJump>(top, 300, 300);
  auto* j2 = Place<TFakeJump>(top, 300, 700);
  auto* j3 = Place<TFakeJump>(top, 300, 1100);
  TMacroSetup m(top, 300, 1500, 1, 0);
  auto* inner = Place<TFakeJump>(*m.inner, 300, 1000);
  auto* target = Place<TFakeJumpTarget>(top, 900, 300);
  // Captions are set before the start, because the pairing happens there. Three jumps match "A":
  // two on the target's sheet, of which the later wins, and one inside the macro, which is passed
  // over.
  j1->Caption = j2->Caption = inner->Caption = target->Caption = "A";
  j3->Caption = "B";
  top.StartSimulation();
  EXPECT_EQ(target->Paired, j2);
  // The list holds the jumps of this sheet alone, whatever their captions; the inner one is not
  // among them.
  EXPECT_EQ(top.Jumps.size(), 3u);
}
