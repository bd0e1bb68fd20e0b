// The components of sliders, knobs and the pointer instrument, bound to their
// elements: what they drive and when, across runs, and their prefixes.
#include "PanelFixture.h"
#include "frontpanel/FP_Poti.h"
#include "frontpanel/FP_Slider.h"
#include "frontpanel/FP_Zeiger.h"
#include "frontpanel/bound/BT_Einsteller.h"
#include "frontpanel/bound/SymbolPaint.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/CanvasCalls.h"

namespace {

using AdjustorComponents = PanelTest;

// The outputs D7 .. D0 that are high.
std::vector<int> HighBits(const TIOBauteil& c) {
  std::vector<int> high;
  for (int i = 0; i < 8; ++i)
    if (Out(c, i) == 5.0L) high.push_back(7 - i);
    else EXPECT_EQ(Out(c, i), 0.0L) << i;
  return high;
}

TEST_F(AdjustorComponents, TheAnalogSliderSendsItsValueWhenItChanges) {
  TBound<TBTSlider, TSlider> b;
  b.element.SetWert(100);
  b.component->SimStart();
  TDrive drive(*b.component);
  drive.Step();
  EXPECT_EQ(Out(*b.component, 0), 100.0L);
  // Unchanged values are not sent again.
  b.component->Outputs[0]->Value = 7;
  drive.Step();
  EXPECT_EQ(Out(*b.component, 0), 7.0L);
  b.element.SetWert(120);
  drive.Step();
  EXPECT_EQ(Out(*b.component, 0), 120.0L);
}

TEST_F(AdjustorComponents, TheDigitalSliderSetsItsBitsD7First) {
  TBound<TBTDSlider, TDSlider> b;
  ASSERT_EQ(b.component->Outputs[0]->Name, "D7");
  ASSERT_EQ(b.component->Outputs[7]->Name, "D0");
  // 277 pixels high: 255 pixels of travel, one per value; 160 high: 138 pixels.
  const struct {
    int height;
    bool whole;
    int position;
    double value;
    std::vector<int> high;
  } cases[] = {
      {277, true, -1, 5, {2, 0}},
      {277, true, -1, 255, {7, 6, 5, 4, 3, 2, 1, 0}},
      {160, false, 80, 127.5, {7}},  // halves go to the even neighbour: 128
      {160, true, -1, 0, {}},
  };
  b.component->SimStart();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.value);
    b.element.SetSize(32, k.height);
    b.element.GanzWert = k.whole;
    if (k.position >= 0) b.element.SetStellung(k.position);
    else b.element.SetWert(k.value);
    ASSERT_EQ(static_cast<double>(b.element.GetWert()), k.value);
    TDrive(*b.component).Step();
    EXPECT_EQ(HighBits(*b.component), k.high);
  }
}

// The digital slider's and knob's symbol text is 25 units high as a whole cell,
// as the other symbol texts are: it fits below the body without touching it.
TEST_F(AdjustorComponents, TheDigitalSymbolsTextIsOfCellHeight25) {
  const struct {
    std::unique_ptr<TBTAdjustor> Component;
    int Y;
  } cases[] = {{MakeObject<TBTDSlider>(), 86}, {MakeObject<TBTDPoti>(), 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Component->PanelElementClass);
    TRecordingCanvas canvas(400, 400);
    c.Component->Paint(canvas);
    const TCanvasCall* text = TextCall(canvas.Calls(), "h00...hFF");
    ASSERT_NE(text, nullptr);
    const TPoint centre = BodyCentre(*c.Component);
    EXPECT_EQ(text->Args, (std::vector<int>{centre.X - 45, centre.Y + c.Y}));
    EXPECT_EQ(text->Font.Color, 0x808080);
    canvas.Font = text->Font;
    EXPECT_EQ(canvas.TextHeight(text->Text), 25) << "measured " << canvas.TextWidth(text->Text) << " x "
                                                 << canvas.TextHeight(text->Text);
  }
}

TEST_F(AdjustorComponents, TheAnalogKnobWritesInTheFirstCycleOfEveryRun) {
  TBound<TBTPoti, TPoti> b;
  for (int run = 0; run < 2; ++run) {
    b.component->Outputs[0]->Value = 7;
    b.component->SimStart();
    TDrive(*b.component).Step();
    EXPECT_EQ(Out(*b.component, 0), 0.0L) << run;
  }
  b.element.SetStep(20);
  TDrive(*b.component).Step();
  EXPECT_EQ(Out(*b.component, 0), 10.0L);
}

TEST_F(AdjustorComponents, TheDigitalKnobRemembersItsValueAcrossRuns) {
  TBound<TBTDPoti, TDPoti> b;
  b.element.SetStep(200);
  b.component->SimStart();
  TDrive(*b.component).Step();
  EXPECT_EQ(HighBits(*b.component), (std::vector<int>{7, 6, 3}));
  // A second run at the same value writes nothing until the knob moves.
  for (auto& out : b.component->Outputs) out->Value = 0;
  b.component->SimStart();
  TDrive(*b.component).Step();
  EXPECT_EQ(HighBits(*b.component), std::vector<int>{});
  b.element.SetStep(201);
  TDrive(*b.component).Step();
  EXPECT_EQ(HighBits(*b.component), (std::vector<int>{7, 6, 3, 0}));
}

TEST_F(AdjustorComponents, TheMeterStartsAtTheLowerEndAndFollowsItsInput) {
  TBound<TBTZeiger, TMeter> b;
  b.element.SetMTraegheit(0);
  b.element.SetMWert(70);
  b.component->SimStart();
  EXPECT_EQ(b.element.MWert(), 0);
  EXPECT_EQ(b.element.Messwerk().TargetAngle, tmesswerk::kLow);
  TDrive drive(*b.component);
  drive.Value(0, 50).Step();
  EXPECT_EQ(b.element.MWert(), 50);
  b.element.SetMWert(20);
  // The same input again is not passed on.
  drive.Step();
  EXPECT_EQ(b.element.MWert(), 20);
}

TEST_F(AdjustorComponents, PrefixesInEveryLanguage) {
  for (int language = 0; language < 3; ++language) {
    globals::LanguageIndex = language;
    EXPECT_EQ(MakeObject<TBTSlider>()->Prefix, "SR");
    EXPECT_EQ(MakeObject<TBTDSlider>()->Prefix, "DSR");
    EXPECT_EQ(MakeObject<TBTPoti>()->Prefix, "PT");
    EXPECT_EQ(MakeObject<TBTDPoti>()->Prefix, "DPT");
    EXPECT_EQ(MakeObject<TBTZeiger>()->Prefix, "M");
  }
  globals::LanguageIndex = 0;
}

}  // namespace
