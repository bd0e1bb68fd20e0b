// The signs drawn over the standard symbol, checked as drawing calls.
#include "DigitalFixtures.h"
#include "platform/Graphics.h"

namespace {

// Paints components onto a recording canvas and compares the recorded calls with expected texts,
// strokes and polylines. Positions are taken relative to the body or an input pin, so the
// expectations do not depend on where the component lies. Parameterised cases cover the gate
// signs; the other tests cover clock marks, waveforms, pulse signs and the body texts in several
// languages. Tests that must tell a sign from other drawing select the component first and then
// filter by red.
struct SignCase {
  const char* cls;
  // Texts with their top-left relative to the body centre and their height.
  std::vector<std::tuple<std::string, int, int, int>> texts;
  bool negation;
};

void PrintTo(const SignCase& c, std::ostream* os) { *os << c.cls; }

class Signs : public ::testing::TestWithParam<SignCase> {};

TEST_P(Signs, TextsAndNegationStroke) {
  const SignCase& c = GetParam();
  auto gate = Create(c.cls);
  // A selected component draws its sign in red, which the filter below relies on to recognise it.
  gate->Selected = true;
  TRecordingCanvas canvas(2000, 2000);
  gate->Paint(canvas);
  const int cx = (gate->Body.Left + gate->Body.Right) / 2, cy = (gate->Body.Top + gate->Body.Bottom) / 2;
  std::vector<std::tuple<std::string, int, int, int>> texts;
  for (const TCanvasCall& call : canvas.CallsNamed("TextOut")) {
    if (call.Font.Color != clr::Red || call.Font.Height < 40) continue;  // the sign, not pin names or designator
    texts.emplace_back(call.Text, call.Args[0] - cx, call.Args[1] - cy, call.Font.Height);
    // The sign needs a clear brush, otherwise its text background would cover what lies beneath
    // it.
    EXPECT_EQ(call.Brush.Style, bsClear);
  }
  EXPECT_EQ(texts, c.texts);
  bool stroke = false;
  // The negation stroke is recognised by its end point, on the right body edge 16 above the
  // centre, and by its pen width of 3.
  for (const TCanvasCall& call : canvas.CallsNamed("LineTo"))
    stroke = stroke || (call.Args[0] == gate->Body.Right && call.Args[1] == cy - 16 && call.Pen.Width == 3);
  EXPECT_EQ(stroke, c.negation);
  // Painting must set the brush back to solid after the transparent text, so that later drawing on
  // the same canvas still fills.
  EXPECT_EQ(canvas.Brush.Style, bsSolid);
}

INSTANTIATE_TEST_SUITE_P(
    Gates, Signs,
    ::testing::Values(SignCase{"TBTInverter", {{"1", -10, -34, 48}}, true},
                      SignCase{"TBTAnd", {{"&", -20, -30, 60}}, false},
                      SignCase{"TBTNand", {{"&", -20, -30, 60}}, true},
                      SignCase{"TBTOr", {{"1", -5, -30, 60}, {">", -28, -28, 40}, {"=", -28, -10, 40}}, false},
                      SignCase{"TBTNor", {{"1", -5, -30, 60}, {">", -28, -28, 40}, {"=", -28, -10, 40}}, true},
                      SignCase{"TBTExor", {{"1", -5, -30, 60}, {"=", -28, -20, 40}}, false},
                      SignCase{"TBTVcc", {{"+", -22, -38, 80}}, false},
                      SignCase{"TBTPowerOnReset", {{"R", -14, -32, 40}}, false},
                      SignCase{"TBTVerzoegerung", {{"...", -22, -54, 60}}, false}),
    [](const auto& info) { return std::string(info.param.cls); });

TEST(Symbols, EdgeTriggeredClassesDrawTheClockMark) {
  struct Row {
    const char* cls;
    // Index of the clock pin, beside which the mark is expected.
    int input;
  };
  for (const Row& r : {Row{"TBTJKFF", 2}, Row{"TBTDFFF", 2}, Row{"TBTRSFFF", 2}, Row{"TBTCNT4", 0}}) {
    auto c = Create(r.cls);
    TRecordingCanvas canvas(2000, 2000);
    c->Paint(canvas);
    const int y = c->Inputs[static_cast<std::size_t>(r.input)]->Y;
    // The mark is a polyline of three points, hence six coordinates. Args[1] is the y of the first
    // point, 10 above the pin, and Args[2] the x of the tip, 20 inside the left body edge.
    bool mark = false;
    for (const TCanvasCall& call : canvas.CallsNamed("Polyline"))
      mark = mark || (call.Args.size() == 6 && call.Args[1] == y - 10 && call.Args[2] == c->Body.Left + 20);
    EXPECT_TRUE(mark) << r.cls;
  }
}

TEST(Symbols, ClocksDrawTwoPeriodsOfASquareWave) {
  auto g = Create("TBTTaktgeber");
  TRecordingCanvas canvas(2000, 2000);
  g->Paint(canvas);
  const int cx = (g->Body.Left + g->Body.Right) / 2;
  // Coordinates are flattened to x, y, x, y as the canvas records them. One period is 20 wide, so
  // the two run from -20 to 0 and from 0 to 20 around the centre, with a lead of 5 at either end.
  std::vector<int> expected;
  for (auto [x, y] : std::initializer_list<std::pair<int, int>>{
           {-25, 20}, {-20, 20}, {-20, 40}, {-10, 40}, {-10, 20}, {0, 20}, {0, 40}, {10, 40}, {10, 20}, {20, 20},
           {20, 40}, {25, 40}}) {
    expected.push_back(cx + x);
    expected.push_back(g->Body.Top + y);
  }
  const auto lines = canvas.CallsNamed("Polyline");
  // back() on an empty list is undefined, so the test has to stop here when nothing was drawn.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().Args, expected);
  EXPECT_EQ(lines.back().Pen.Width, 2);
}

// Pulse signs as polylines of points relative to (body centre x, `base`), base
// being the body top or, for the adjustable monoflop, the vertical centre.
struct PulseSignCase {
  const char* cls;
  bool fromCentre;
  std::vector<std::vector<std::pair<int, int>>> lines;
};

TEST(Symbols, PulseSignsAndTheEdgeWedge) {
  const std::vector<std::pair<int, int>> pulse = {{-15, 40}, {-8, 40}, {-8, 24}, {8, 24}, {8, 40}, {15, 40}};
  std::vector<std::pair<int, int>> dynPulse;
  // The same pulse measured from the vertical centre lies 80 higher: its base moves from 40 to -40
  // and its top from 24 to -56.
  for (auto [x, y] : pulse) dynPulse.emplace_back(x, y - 80);
  const PulseSignCase cases[] = {
      {"TBTMonoFlop", false, {pulse}},
      {"TBTMonoFlopDyn", true, {dynPulse}},
      {"TBTOnOffDelay",
       false,
       {{{-25, 40}, {-20, 40}, {-20, 20}, {20, 20}, {20, 40}, {25, 40}},
        {{-20, 40}, {-10, 40}, {-10, 20}},
        {{10, 20}, {10, 40}, {20, 40}}}},
  };
  for (const PulseSignCase& c : cases) {
    // The pulse keeps its shape when mirrored, since the same points are expected both times; only
    // the wedge changes sides.
    for (bool mirrored : {false, true}) {
      auto comp = Create(c.cls);
      comp->SetMirrored(mirrored);
      comp->Selected = true;
      TRecordingCanvas canvas(2000, 2000);
      comp->Paint(canvas);
      const int cx = (comp->Body.Left + comp->Body.Right) / 2;
      const int base = c.fromCentre ? (comp->Body.Top + comp->Body.Bottom) / 2 : comp->Body.Top;
      std::vector<std::vector<int>> expected;
      for (const auto& line : c.lines) {
        expected.emplace_back();
        for (auto [x, y] : line) {
          expected.back().push_back(cx + x);
          expected.back().push_back(base + y);
        }
      }
      // The on/off delay has no wedge at its input, so only its three sign lines are expected.
      const bool edge = std::string(c.cls) != "TBTOnOffDelay";
      if (edge) {
        const int x = mirrored ? comp->Body.Right : comp->Body.Left, y = comp->Inputs[0]->Y;
        // The tip points into the body from whichever edge carries the input: with the right edge
        // at 100 a mirrored wedge has its tip at 84, and its ends lie 12 above and below the pin.
        const int in = mirrored ? -16 : 16;
        expected.push_back({x, y - 12, x + in, y, x, y + 12});
      }
      std::vector<std::vector<int>> drawn;
      for (const TCanvasCall& call : canvas.CallsNamed("Polyline")) {
        // Red with width 2 leaves just the sign and the wedge. The comparison below also fixes
        // their order, sign lines first and wedge last.
        if (call.Pen.Color != clr::Red || call.Pen.Width != 2) continue;
        drawn.push_back(call.Args);
      }
      EXPECT_EQ(drawn, expected) << c.cls << (mirrored ? " mirrored" : "");
    }
  }
}

struct BodyTextCase {
  const char* cls;
  int language;
  std::string text;
};

TEST(Symbols, BodyTextsUpright) {
  const BodyTextCase cases[] = {
      {"TBTMUX2", 0, "Mux (2)"},
      {"TBTMUX16", 1, "Mux (16)"},
      {"TBTDMUX2", 2, "DMux"},
      {"TBTDMUX8", 0, "DMux (8)"},
      {"TBTBustreiber", 1, "DBus"},
      {"TBTAdressdekoder", 2, "ADEC"},
      {"TBTADD2", 1, "Full Adder"},
      {"TBTADD4", 2, "Additionneur (4)"},
      {"TBTADD8", 0, "Addierer (8)"},
      {"TBTVGL4", 1, "Comparator (4)"},
      {"TBTVGL8", 2, "Comparateur (8)"},
      {"TBTBCDDekoder", 0, "BCD-Dekoder"},
      {"TBTSeg7Decoder", 2, "D\u00e9codeur 7 seg."},
  };
  for (const BodyTextCase& c : cases) {
    // The language is set before the component is created and stays in force while it paints, then
    // ends with the row.
    TLanguageScope language(c.language);
    auto comp = Create(c.cls);
    TRecordingCanvas canvas(2000, 2000);
    comp->Paint(canvas);
    // The component is not selected here, so its text is expected in black; the turn of 90 degrees
    // tells it from level text with the same wording.
    bool found = false;
    for (const TCanvasCall& call : canvas.CallsNamed("TextOut"))
      found = found || (call.Text == c.text && call.Font.Orientation == 900 && call.Font.Color == clr::Black);
    EXPECT_TRUE(found) << c.cls << " " << c.language;
  }
}

}  // namespace
