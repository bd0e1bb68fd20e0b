#include <gtest/gtest.h>

#include "core/Globals.h"
#include "platform/FlagScope.h"
#include "platform/Graphics.h"
#include "testsupport/core/TestComponents.h"
#include "testsupport/platform/CanvasCalls.h"

// The 2-input gate at (300, 300): body (300, 300)-(400, 420); inputs "/R" at y 340 and
// "|C" at y 380 with ends at x 260; output "Q" at y 360 with its end at x 440.
TEST(Drawing, StandardSymbolOfATwoInputGate) {
  auto gate = MakeObject<TTestAnd>();
  gate->SetNumber(3);
  gate->Inputs[0]->Wired = true;
  gate->Outputs[0]->Inverted = true;
  ASSERT_EQ(gate->Body, TRect(300, 300, 400, 420));
  TRecordingCanvas canvas(600, 600);
  gate->Paint(canvas);
  const auto& calls = canvas.Calls();

  // Stubs from each pin end 40 units towards the body, 3 units wide.
  EXPECT_TRUE(HasCall(calls, "MoveTo", {260, 340}));
  EXPECT_TRUE(HasCall(calls, "LineTo", {300, 340}));
  EXPECT_TRUE(HasCall(calls, "LineTo", {300, 380}));
  EXPECT_TRUE(HasCall(calls, "MoveTo", {440, 360}));
  EXPECT_TRUE(HasCall(calls, "LineTo", {400, 360}));
  for (const auto& c : calls) {
    if (c.Name == "LineTo" && c.Args == std::vector<int>{300, 340}) {
      EXPECT_EQ(c.Pen.Color, clr::Black) << "a wired pin";
      EXPECT_EQ(c.Pen.Width, 3);
    }
    if (c.Name == "LineTo" && c.Args == std::vector<int>{300, 380}) {
      EXPECT_EQ(c.Pen.Color, clr::Silver);
    }
  }

  // "/R": the mark is dropped, the rest stays right-aligned 6 left of the body, with an overbar.
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 26;
  canvas.Font.Style = fsItalic;
  const int wSlashR = canvas.TextWidth("/R"), wSlash = canvas.TextWidth("/"), wR = canvas.TextWidth("R");
  const TCanvasCall* r = TextCall(calls, "R");
  ASSERT_NE(r, nullptr);
  const int rx = 300 - 6 - wSlashR + wSlash;
  EXPECT_EQ(r->Args, (std::vector<int>{rx, 340 - 26}));
  EXPECT_EQ(r->Font.Color, 0x000080) << "wired";
  EXPECT_TRUE(r->Font.Style & fsItalic);
  EXPECT_TRUE(HasCall(calls, "MoveTo", {rx + 3, 313}));
  EXPECT_TRUE(HasCall(calls, "LineTo", {rx + wR - 1, 313}));

  // "|C": an edge arrow beside it.
  const int wBarC = canvas.TextWidth("|C"), wC = canvas.TextWidth("C"), h = canvas.TextHeight("C") - 16;
  const int x0 = 300 - 6 - wBarC;
  const int ax = x0 + wSlash + wC - 7;
  const TCanvasCall* c = TextCall(calls, "C");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Args, (std::vector<int>{x0 + wSlash - 12, 380 - 26}));
  EXPECT_EQ(c->Font.Color, clr::Silver);
  EXPECT_TRUE(HasCall(calls, "MoveTo", {ax + 3, 354 + 7}));
  EXPECT_TRUE(HasCall(calls, "LineTo", {ax + 3, 354 + h + 7}));
  EXPECT_TRUE(HasCall(calls, "Polygon", {ax - 1, 354 + h + 5, ax + 3, 354 + h + 9, ax + 7, 354 + h + 5}));

  // "Q" 6 units right of the body.
  const TCanvasCall* q = TextCall(calls, "Q");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Args, (std::vector<int>{406, 334}));

  // Body frame, designator centred with its top 30 above the bottom, inversion circle.
  EXPECT_TRUE(HasCall(calls, "Rectangle", {300, 300, 400, 420}));
  const TCanvasCall* des = TextCall(calls, "AND3");
  ASSERT_NE(des, nullptr);
  EXPECT_EQ(des->Args, (std::vector<int>{300 + (100 - canvas.TextWidth("AND3")) / 2, 390}));
  EXPECT_EQ(des->Font.Color, clr::Gray);
  EXPECT_TRUE(HasCall(calls, "Ellipse", {390, 350, 410, 370}));
  for (const auto& e : calls)
    if (e.Name == "Ellipse") {
      EXPECT_EQ(e.Pen.Color, clr::Red);
      EXPECT_EQ(e.Brush.Color, clr::White);
    }
}

TEST(Drawing, SelectedAndMonochrome) {
  auto gate = MakeObject<TTestAnd>();
  gate->Selected = true;
  TRecordingCanvas canvas(600, 600);
  gate->Paint(canvas);
  for (const auto& c : canvas.Calls()) {
    if (c.Name == "Rectangle") {
      EXPECT_EQ(c.Pen.Color, clr::Red);
    }
  }
  gate->Selected = false;
  gate->Monochrome = true;
  canvas.ClearCalls();
  gate->Paint(canvas);
  for (const auto& c : canvas.Calls()) {
    if (c.Name == "LineTo") {
      EXPECT_EQ(c.Pen.Color, clr::Black);
    }
    if (c.Name == "TextOut") {
      EXPECT_EQ(c.Font.Color, clr::Black);
    }
  }
}

TEST(Drawing, StateArrowsAndLines) {
  auto gate = MakeObject<TTestAnd>();
  auto src = MakeObject<TTestSource>();
  src->Outputs[0]->Value = 5;
  gate->Inputs[0]->Source = src->Outputs[0].get();
  gate->ShowLineStates = true;
  gate->ShowComponentStates = true;
  globals::SimulationRunning = true;
  TRecordingCanvas canvas(600, 600);
  gate->Paint(canvas);
  globals::SimulationRunning = false;
  std::vector<TCanvasCall> arrows;
  for (const auto& c : canvas.Calls())
    if (c.Name == "Polygon" && c.Pen.Width == 1) arrows.push_back(c);
  ASSERT_EQ(arrows.size(), 3u);
  EXPECT_EQ(arrows[0].Args, (std::vector<int>{293, 333, 307, 340, 293, 347}));
  EXPECT_EQ(arrows[0].Brush.Color, clr::Lime);
  EXPECT_EQ(arrows[1].Brush.Color, clr::Lime) << "an open input counts as high";
  EXPECT_EQ(arrows[2].Brush.Color, clr::Silver);
  EXPECT_EQ(arrows[2].Args, (std::vector<int>{393, 353, 407, 360, 393, 367}));
}

// A display draws its whole symbol again when its value changes, also while the
// state displays refresh a picture they keep; the stubs it draws cover the pin lines.
class TRedrawnProbe : public TTestProbe {
 public:
  void PaintComponentStates(TCanvas& canvas) override {
    if (ValueChanged) {
      ValueChanged = false;
      Paint(canvas);
    }
    TTestProbe::PaintComponentStates(canvas);
  }
  bool ValueChanged = false;
};

TEST(Drawing, ASymbolDrawnAgainWhileTheStatesRefreshShowsItsPinLinesInTheirLevel) {
  auto probe = MakeObject<TRedrawnProbe>();
  auto src = MakeObject<TTestSource>();
  src->Outputs[0]->Value = 5;
  probe->Inputs[0]->Source = src->Outputs[0].get();
  probe->ShowLineStates = probe->ShowComponentStates = true;
  TFlagScope running(globals::SimulationRunning, true);
  TFlagScope refreshing(TGrundBT::RefreshingStates, true);
  TRecordingCanvas canvas(600, 600);
  // The input's net went high: its line turns red.
  probe->PaintLineStates(canvas);
  // Its value changed as well: the symbol is drawn again, stubs first.
  probe->ValueChanged = true;
  canvas.ClearCalls();
  probe->PaintComponentStates(canvas);
  const TPoint body = {probe->Body.Left, probe->Inputs[0]->Y};
  std::vector<TCanvasCall> toBody;
  for (const auto& c : canvas.CallsNamed("LineTo"))
    if (c.Args == std::vector<int>{body.X, body.Y}) toBody.push_back(c);
  ASSERT_FALSE(toBody.empty());
  EXPECT_EQ(toBody.back().Pen.Color, clr::Red) << "the stub drawn last hides the high level";
}

TEST(Drawing, SegmentLineAndDots) {
  TSegment s;
  s.SetEnds({20, 40}, {200, 40});
  s.DotAtEnd = true;
  TRecordingCanvas canvas(300, 300);
  s.Paint(canvas);
  EXPECT_TRUE(HasCall(canvas.Calls(), "LineTo", {200, 40}));
  EXPECT_TRUE(HasCall(canvas.Calls(), "Ellipse", {194, 34, 207, 47}));
  s.ShowLineStates = s.High = true;
  canvas.ClearCalls();
  s.Paint(canvas);
  EXPECT_EQ(canvas.CallsNamed("LineTo")[0].Pen.Color, clr::Red);

  auto gate = MakeObject<TTestAnd>();
  TSegment pinSegment;
  pinSegment.Owner = gate.get();
  pinSegment.Selected = true;
  canvas.ClearCalls();
  pinSegment.Paint(canvas);
  EXPECT_TRUE(canvas.Calls().empty());
}

TEST(Drawing, HitTestInPixelsOfTheCanvas) {
  auto gate = MakeObject<TTestAnd>();
  TRecordingCanvas canvas(100, 100);
  canvas.SetMapMode(mmAnisotropic);
  canvas.SetWindowExt(254, 254);
  canvas.SetViewportExt(16, 16);  // zoom 1
  // Bounds (232, 292)-(468, 428) in units; the right and bottom pixel edges lie outside.
  ASSERT_EQ(gate->GetBounds(), TRect(232, 292, 468, 428));
  const TPoint tl = canvas.LPtoDP({232, 292}), br = canvas.LPtoDP({468, 428});
  EXPECT_TRUE(gate->HitTest(tl, canvas));
  EXPECT_TRUE(gate->HitTest({br.X - 1, br.Y - 1}, canvas));
  EXPECT_FALSE(gate->HitTest({br.X, tl.Y}, canvas));
  EXPECT_FALSE(gate->HitTest({tl.X - 1, tl.Y}, canvas));
}
