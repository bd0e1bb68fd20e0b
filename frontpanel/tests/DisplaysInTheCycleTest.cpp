// Displays in a running circuit: after every cycle each shows what its input
// holds then, whether the input changed or not, fed by a step that may do
// anything or by one that only writes its output, and again after a restart.
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "PanelFixture.h"
#include "core/Format.h"
#include "frontpanel/FP_Bars.h"
#include "frontpanel/FP_NumDisplay.h"
#include "frontpanel/FP_PanelLED.h"
#include "frontpanel/FP_Zeiger.h"
#include "frontpanel/bound/BT_Bars.h"
#include "frontpanel/bound/BT_Einsteller.h"
#include "frontpanel/bound/BT_LED.h"
#include "frontpanel/bound/BT_NumDisplay.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"

namespace {

using DisplaysInTheCycle = PanelTest;

// A source whose step the cycle may take among those that touch nothing else.
class TQuietSource : public TTestSource {
 public:
  TCycleTraits CycleTraits() const override {
    TCycleTraits t;
    t.OwnPinsOnly = true;
    return t;
  }
};

// The elements outlive the sheet, whose stop still shows on them.
using TElements = std::vector<std::unique_ptr<TFP_Element>>;

template <class C, class E>
E& PlaceBound(TPlatine& sheet, TElements& elements, const TBauteilPin& from) {
  C* c = Place<C>(sheet, 1000, 300);
  auto element = std::make_unique<E>();
  E& e = *element;
  c->SetPanelElement(&e);
  e.Component = c;
  elements.push_back(std::move(element));
  Connect(sheet, End(from), End(*c->Inputs[0]), 700);
  return e;
}

struct TDisplayCase {
  const char* Name;
  // Places the display fed from the pin; what its element shows.
  std::function<std::function<Extended()>(TPlatine&, TElements&, const TBauteilPin&)> Place;
  // What it shows for an input value.
  std::function<Extended(Extended)> Shows;
  // What a start shows.
  Extended Started;
  // It shows every value, however fast the circuit runs (the LED bar's peak is taken from each).
  bool EveryValue = false;
};

const TDisplayCase kDisplays[] = {
    {"pointer instrument",
     [](TPlatine& s, TElements& es, const TBauteilPin& from) -> std::function<Extended()> {
       TMeter& m = PlaceBound<TBTZeiger, TMeter>(s, es, from);
       return [&m] { return static_cast<Extended>(m.MWert()); };
     },
     // Its scale runs from 0 to 100.
     [](Extended v) { return std::max<Extended>(v, 0); }, 0},
    {"LED bar",
     [](TPlatine& s, TElements& es, const TBauteilPin& from) -> std::function<Extended()> {
       TLEDBAR& b = PlaceBound<TBTLedBar, TLEDBAR>(s, es, from);
       return [&b] { return b.Wert; };
     },
     [](Extended v) { return v; }, -1e8L, true},
    {"numeric display",
     [](TPlatine& s, TElements& es, const TBauteilPin& from) -> std::function<Extended()> {
       TNumDisplay& d = PlaceBound<TBTNumDisplay, TNumDisplay>(s, es, from);
       return [&d] { return static_cast<Extended>(d.NDValue()); };
     },
     [](Extended v) { return v; }, 0},
    {"LED",
     [](TPlatine& s, TElements& es, const TBauteilPin& from) -> std::function<Extended()> {
       TPLED& l = PlaceBound<TBTLed, TPLED>(s, es, from);
       return [&l] { return l.Eingeschaltet ? 5.0L : 0.0L; };
     },
     [](Extended v) { return v >= 2.5L ? 5.0L : 0.0L; }, 0},
};

// Runs `check` on each display fed by each kind of source, on a started sheet.
void ForEachDisplay(
    const std::function<void(const TDisplayCase&, TPlatine&, TTestSource&, const std::function<Extended()>&)>& check) {
  for (const TDisplayCase& d : kDisplays)
    for (const bool quiet : {false, true}) {
      SCOPED_TRACE(std::string(d.Name) + (quiet ? ", quiet source" : ", source that may do anything"));
      TElements elements;
      TPlatine sheet;
      TTestSource* src = quiet ? Place<TQuietSource>(sheet, 300, 300) : Place<TTestSource>(sheet, 300, 300);
      const auto shown = d.Place(sheet, elements, *src->Outputs[0]);
      sheet.StartSimulation();
      check(d, sheet, *src, shown);
    }
}

TEST_F(DisplaysInTheCycle, EachCycleShowsWhatTheInputHolds) {
  const Extended inputs[] = {1.5L, 1.5L, 3.25L, 0, 0, 5, 2.5L, 2.5L, -4, 5};
  ForEachDisplay([&](const TDisplayCase& d, TPlatine& sheet, TTestSource& source, const auto& shown) {
    EXPECT_EQ(shown(), d.Started);
    for (const Extended v : inputs) {
      source.Value = v;
      sheet.SimulationStep();
      EXPECT_EQ(shown(), d.Shows(v)) << "input " << static_cast<double>(v);
    }
    // The dialogs' restart, without new run lists, then a new run: the same input shows again.
    sheet.StopSimulation(true);
    sheet.SimStartAll();
    EXPECT_EQ(shown(), d.Started);
    sheet.SimulationStep();
    EXPECT_EQ(shown(), d.Shows(5));
    sheet.StopSimulation();
    sheet.StartSimulation();
    sheet.SimulationStep();
    sheet.SimulationStep();
    EXPECT_EQ(shown(), d.Shows(5));
    sheet.StopSimulation();
  });
}

// Shown at frames, a display shows what its input holds at each frame and
// nothing in between; turned off, at once what it holds then.
TEST_F(DisplaysInTheCycle, AtFramesEachFrameShowsWhatTheInputHoldsThen) {
  const Extended frames[][3] = {{1.5L, 3.25L, 1.5L}, {0, 5, 5}, {2.5L, -4, 2.5L}, {5, 0, 5}};
  ForEachDisplay([&](const TDisplayCase& d, TPlatine& sheet, TTestSource& source, const auto& shown) {
    sheet.ShowValuesAtFrames(true);
    Extended atFrame = d.Started;
    for (const auto& frame : frames) {
      for (const Extended v : frame) {
        source.Value = v;
        sheet.SimulationStep();
        EXPECT_EQ(shown(), d.EveryValue ? d.Shows(v) : atFrame) << "input " << static_cast<double>(v);
      }
      sheet.ShowValues();
      atFrame = d.Shows(frame[2]);
      EXPECT_EQ(shown(), atFrame);
    }
    source.Value = 3.25L;
    sheet.SimulationStep();
    sheet.ShowValuesAtFrames(false);
    EXPECT_EQ(shown(), d.Shows(3.25L));
    source.Value = 0;
    sheet.SimulationStep();
    EXPECT_EQ(shown(), d.Shows(0));
    sheet.StopSimulation();
  });
}

// The peak an LED bar holds is the same whether the values are shown at frames or not.
TEST_F(DisplaysInTheCycle, AnLedBarHoldsThePeakOfEveryValueAtFrames) {
  const Extended inputs[] = {90, 10, 50, 20, 95, 30, 60, 5};
  std::vector<int> peaks[2];
  for (const bool atFrames : {false, true}) {
    TElements elements;
    TPlatine sheet;
    TTestSource* src = Place<TQuietSource>(sheet, 300, 300);
    TLEDBAR& bar = PlaceBound<TBTLedBar, TLEDBAR>(sheet, elements, *src->Outputs[0]);
    sheet.StartSimulation();
    sheet.ShowValuesAtFrames(atFrames);
    for (const Extended v : inputs) {
      src->Value = v;
      sheet.SimulationStep();
      peaks[atFrames].push_back(bar.PeakIndex);
    }
    sheet.StopSimulation();
  }
  EXPECT_EQ(peaks[0], peaks[1]);
  EXPECT_NE(std::set<int>(peaks[0].begin(), peaks[0].end()).size(), 1u) << "the values never moved the peak";
}

// Switched to unformatted while running, the display shows the text of an input
// that does not change, and the value when switched back.
TEST_F(DisplaysInTheCycle, ANumericDisplaySwitchedWhileRunningShowsTheUnchangedInputAnew) {
  TElements elements;
  TPlatine sheet;
  TTestSource* src = Place<TQuietSource>(sheet, 300, 300);
  TNumDisplay& d = PlaceBound<TBTNumDisplay, TNumDisplay>(sheet, elements, *src->Outputs[0]);
  src->Value = 1.5L;
  sheet.StartSimulation();
  sheet.SimulationStep();
  EXPECT_EQ(d.NDValue(), 1.5);
  const std::uint8_t kind = d.Format.Kind;
  d.SetNDFormat(fk::Unformatted);
  sheet.SimulationStep();
  EXPECT_EQ(d.NDUserText(), ValueToStr(1.5L));
  src->Value = 2;
  sheet.SimulationStep();
  EXPECT_EQ(d.NDUserText(), ValueToStr(2));
  d.SetNDFormat(kind);
  sheet.SimulationStep();
  EXPECT_EQ(d.NDValue(), 2.0);
  sheet.StopSimulation();
}

}  // namespace
