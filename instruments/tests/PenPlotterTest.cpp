// The pen plotter element and its circuit component: the inputs as range,
// colour, fading and width, drawing on the sheet pixel by pixel, the sheet
// erased and kept, fading step by step, grid and labels on a recording canvas,
// hot keys, snapshots, the element block, printouts and a screenshot.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPrinter>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>

#include "BoundElementTest.h"
#include "PrintOutputs.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Translate.h"
#include "core/ui/DLG_Preview.h"
#include "instruments/BT_Stiftplotter.h"
#include "instruments/FP_Stiftplotter.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/ObjectStream.h"
#include "testsupport/MissingPeer.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

constexpr long double kNaNL = std::numeric_limits<long double>::quiet_NaN();
// Positions of the inputs on the component, in the order of the names checked in
// ANewPlotterAndItsComponent. They are used as indexes, so an input put in between has to be added
// here at the same place.
enum : int { inX, inY, inOX, inOY, inRX, inRY, inDU, inPW, inR, inG, inB, inFAD, inCRS, inRST };

// Binds a plotter element to its circuit component: the tests set inputs through drive, let the
// component take a step and then look at the element's sheet. The pen set in SetUp is the common
// start, and a test changes just the inputs it is about.
class PenPlotterTest : public TBoundElementTest<TStiftplotter, TBTStiftplotter> {
 protected:
  void SetUp() override {
    TBoundElementTest::SetUp();
    // A red pen, one pixel wide, down, no fading; "|RST" open as on a new sheet.
    drive->Value(inR, 5).Value(inG, 0).Value(inB, 0).Value(inPW, 0).Value(inFAD, 0).Bit(inDU, true).Open(inRST);
  }
  // Snapshots go into a Data folder below ProgramDir, so it points at the temporary folder. It is
  // a global and is therefore emptied again after the element.
  void BeforeElement() override { globals::ProgramDir = temp.Path(); }
  void AfterElement() override { globals::ProgramDir.clear(); }
  // Both coordinates are set before the one step, so the pen sees a single new position and no
  // corner between the old and the new one.
  void At(long double x, long double y) { drive->Value(inX, x).Value(inY, y).Step(); }
  // Three positions: the first after a reset only sets where the line starts.
  void Stroke() {
    At(-3, -3);
    At(0, 0);
    At(3, 3);
  }
  // Compares the exact colour, so a pixel that has begun to fade no longer counts.
  int Count(TColor color) const {
    int n = 0;
    for (int y = 0; y < plotter->SheetHeight(); ++y)
      for (int x = 0; x < plotter->SheetWidth(); ++x) n += plotter->SheetPixel(x, y) == color;
    return n;
  }
  // Neither grid nor labels: only the frame and what the pen draws.
  void PlainSheet() {
    // The switches come before ResetSheet, which builds the sheet anew from them. Grid lines or
    // labels left on could cover pixels that the tests count.
    plotter->GridKind = 0;
    plotter->CentreLineX = plotter->CentreLineY = false;
    plotter->LabelTop = plotter->LabelBottom = plotter->LabelLeft = plotter->LabelRight = false;
    plotter->ResetSheet();
  }

  // Sets the wall clock to 2 June 2024, 13:05:07, the time that the snapshot test expects in the
  // file name.
  TVirtualClockScope clock{1'000'000, {.WallClockMs = WallClockMsOfLocal(2024, 6, 2, 13, 5, 7)}};
  // A second name for the base's pointer. It is a reference, so it also sees an element that is
  // created after the fixture's members.
  std::unique_ptr<TStiftplotter>& plotter = element;
};

TEST_F(PenPlotterTest, ANewPlotterAndItsComponent) {
  EXPECT_EQ(plotter->Width, 192);
  EXPECT_EQ(plotter->Height, 192);
  // The sheet is the element without a frame of one pixel on each side: 192 - 2 = 190.
  EXPECT_EQ(plotter->SheetWidth(), 190);
  EXPECT_EQ(plotter->SheetHeight(), 190);
  EXPECT_EQ(plotter->Sheet().format(), QImage::Format_ARGB32);
  EXPECT_EQ(plotter->Hint, "Stiftplotter");
  EXPECT_EQ(plotter->HotkeyActionNames, (std::vector<std::string>{" ---", "= RST", "= SAV", "= PRT", "= CPY"}));
  EXPECT_EQ(component->InputCount, 14);
  EXPECT_EQ(component->OutputCount, 0);
  const char* names[] = {"X", "Y", "OX", "OY", "RX", "RY", "D/U", "PW", "R", "G", "B", "FAD", "CRS", "|RST"};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(component->Inputs[static_cast<std::size_t>(i)]->Name, names[i]);
  EXPECT_EQ(component->Prefix, "PLOT");
  EXPECT_EQ(component->HelpContext, 18081);
  EXPECT_TRUE(component->TimerService);
  EXPECT_EQ(component->GetTypeName(), "Stiftplotter");
}

TEST_F(PenPlotterTest, RangeFactorsAndOffsetsSetTheRange) {
  // The range is -10 * factor - offset to 10 * factor - offset, and a factor of 0 counts as 1.
  // With factor 2 and offset 5 that is -20 - 5 = -25 to 20 - 5 = 15; with 0.5 and 2 it is -7 to 3.
  const struct {
    long double rx, ox, ry, oy;
    long double xmin, xmax, ymin, ymax;
  } cases[] = {
      {0, 0, 0, 0, -10, 10, -10, 10},
      {2, 5, 1, 0, -25, 15, -10, 10},
      {1, -3, 0.5L, 2, -7, 13, -7, 3},
  };
  for (const auto& k : cases) {
    drive->Value(inRX, k.rx).Value(inOX, k.ox).Value(inRY, k.ry).Value(inOY, k.oy).Step();
    EXPECT_EQ(plotter->XMin, k.xmin);
    EXPECT_EQ(plotter->XMax, k.xmax);
    EXPECT_EQ(plotter->YMin, k.ymin);
    EXPECT_EQ(plotter->YMax, k.ymax);
  }
}

TEST_F(PenPlotterTest, ColourFadingAndWidthAreKeptToTheirRanges) {
  // An input of 5 is full intensity: 1 gives 1 / 5 * 255 = 51, and 0.01 gives 0.51, rounded to 1.
  // Negative values and NaN become 0, larger ones stay at 255. Fading uses the same scale but ends
  // at 254; the width ends at 50, and 3.5 rounds to the even 4.
  const struct {
    long double r, g, b, fad, pw;
    int red, green, blue, fade, width;
  } cases[] = {
      {5, 2.5L, 0, 5, 80, 255, 128, 0, 254, 50},  // 127.5 rounds to the even 128
      {7, -1, kNaNL, -2, kNaNL, 255, 0, 0, 0, 0},
      {1, 0.01L, 4.99L, 2.5L, 3.5L, 51, 1, 254, 128, 4},
      {kNaNL, 5, 5, kNaNL, -3, 0, 255, 255, 0, 0},
  };
  for (const auto& k : cases) {
    drive->Value(inR, k.r).Value(inG, k.g).Value(inB, k.b).Value(inFAD, k.fad).Value(inPW, k.pw).Step();
    EXPECT_EQ(plotter->Red, k.red);
    EXPECT_EQ(plotter->Green, k.green);
    EXPECT_EQ(plotter->Blue, k.blue);
    EXPECT_EQ(plotter->FadeValue, k.fade);
    EXPECT_EQ(plotter->PenWidth, k.width);
  }
}

TEST_F(PenPlotterTest, APenOutsideTheRangeIsLifted) {
  PlainSheet();
  component->SimStart();
  // A reset forgets the last position: the first move after it draws nothing.
  At(-5, 0);
  EXPECT_EQ(Count(clr::Red), 0);
  // From pixel 48 to 142 (142.5 to the even neighbour) on row 95; the end point stays.
  At(5, 0);
  // The 20 units of the range lie on 190 pixels, so x = -5 is 5 / 20 * 190 = 47.5, rounded to the
  // even 48. Without the end point the line has 142 - 48 = 94 pixels.
  EXPECT_EQ(Count(clr::Red), 94);
  EXPECT_EQ(plotter->SheetPixel(48, 95), clr::Red);
  EXPECT_EQ(plotter->SheetPixel(141, 95), clr::Red);
  EXPECT_NE(plotter->SheetPixel(142, 95), clr::Red);
  // 15 lies beyond XMax, 10. The last position becomes invalid with it, so the next valid one
  // starts a new line instead of joining across the gap.
  At(15, 0);
  EXPECT_FALSE(plotter->LastValid);
  At(5, 5);
  // Neither the way out nor the way back in draws.
  EXPECT_EQ(Count(clr::Red), 94);
  At(kNaNL, 5);
  EXPECT_FALSE(plotter->LastValid);
  At(5, -5);
  EXPECT_EQ(Count(clr::Red), 94);
  At(-5, -5);
  EXPECT_EQ(Count(clr::Red), 2 * 94);
  // Y grows upwards: -5 lies 15 of the 20 units below the top edge, at 142.5, so on row 142. This
  // second line does not touch the one on row 95, which is why the count is exactly doubled.
  EXPECT_EQ(plotter->SheetPixel(100, 142), clr::Red);
  // A range that is no number lifts the pen too.
  drive->Value(inOX, kNaNL);
  At(5, 5);
  EXPECT_FALSE(plotter->LastValid);
}

TEST_F(PenPlotterTest, WithoutFadingANewRangeErasesTheDrawing) {
  // Both rounds move the range to -11 to 9 by an offset of 1. Without fading the red line must go,
  // while with fading it stays on the sheet.
  for (const long double fade : {0.0L, 1.0L}) {
    SCOPED_TRACE(static_cast<double>(fade));
    component->SimStart();
    PlainSheet();
    drive->Value(inFAD, fade).Value(inOX, 0);
    Stroke();
    ASSERT_GT(Count(clr::Red), 0);
    // The pen is lifted together with the change of range; a line drawn by At(5, 5) would
    // otherwise pass for the old drawing.
    drive->Bit(inDU, false).Value(inOX, 1);
    At(5, 5);
    // The label's text follows the range even though PlainSheet has switched the labels off.
    EXPECT_EQ(plotter->Labels[0], "-11V");
    EXPECT_EQ(Count(clr::Red) > 0, fade > 0);
    drive->Bit(inDU, true);
  }
}

TEST_F(PenPlotterTest, OnlyAFallingResetClears) {
  component->SimStart();
  PlainSheet();
  // Stroke takes three steps, so drawing while |RST is held low also shows that the level clears
  // nothing; it takes the change from high to low.
  const auto drawn = [&] {
    Stroke();
    return Count(clr::Red) > 0;
  };
  // Open: reads high, never an edge.
  ASSERT_TRUE(drawn());
  drive->Step().Step();
  EXPECT_GT(Count(clr::Red), 0);
  drive->Bit(inRST, false).Step();  // high to low: cleared
  EXPECT_EQ(Count(clr::Red), 0);
  ASSERT_TRUE(drawn());
  drive->Bit(inRST, true).Step();  // rising: kept
  EXPECT_GT(Count(clr::Red), 0);
  drive->Bit(inRST, false).Step();
  EXPECT_EQ(Count(clr::Red), 0);
}

TEST_F(PenPlotterTest, AStartErasesTheSheetAndAStopKeepsIt) {
  component->SimStart();
  PlainSheet();
  Stroke();
  const int line = Count(clr::Red);
  component->SimStop();
  EXPECT_EQ(Count(clr::Red), line);
  component->SimStart();
  EXPECT_EQ(Count(clr::Red), 0);
  EXPECT_FALSE(plotter->PenDown);
}

TEST_F(PenPlotterTest, EachFadeStepMovesEveryPixelTowardsTheBackground) {
  // a is the share of 255 by which each colour channel moves towards the background, rounded.
  // Green 0 on white with 128 becomes 128, then 128 + 127 * 128 / 255 = 191.75, so 192. Red 255 on
  // the dark blue becomes 127, then 63. After ten steps the background must be reached exactly,
  // not missed by one through rounding.
  const struct {
    TColor background;
    int a;
    TColor after1, after2, after10;
  } cases[] = {
      {clr::White, 128, RGBColor(255, 128, 128), RGBColor(255, 192, 192), RGBColor(255, 255, 255)},
      {clr::White, 254, RGBColor(255, 254, 254), RGBColor(255, 255, 255), RGBColor(255, 255, 255)},
      {RGBColor(0, 0, 128), 128, RGBColor(127, 0, 64), RGBColor(63, 0, 96), RGBColor(0, 0, 128)},
      {RGBColor(0, 0, 128), 254, RGBColor(1, 0, 127), RGBColor(0, 0, 128), RGBColor(0, 0, 128)},
  };
  for (const auto& k : cases) {
    plotter->SetHintergrundFarbe(k.background);
    PlainSheet();
    // Set straight into the image, so neither the pen nor a step takes part. The background has to
    // be chosen before PlainSheet, which fills the sheet with it.
    plotter->Sheet().setPixel(60, 70, qRgba(255, 0, 0, 255));
    plotter->FadeValue = k.a;
    for (int step = 1; step <= 10; ++step) {
      plotter->Fade();
      // Steps 1 and 2 have fixed values, for the steps after them the pixel stands for itself, and
      // the end value is checked after the loop.
      const TColor expected = step == 1 ? k.after1 : step == 2 ? k.after2 : plotter->SheetPixel(60, 70);
      EXPECT_EQ(plotter->SheetPixel(60, 70), expected) << "step " << step;
    }
    EXPECT_EQ(plotter->SheetPixel(60, 70), k.after10);
    EXPECT_EQ(qAlpha(plotter->Sheet().pixel(60, 70)), 255);
  }
  // Without fading nothing changes.
  plotter->Sheet().setPixel(60, 70, qRgba(255, 0, 0, 255));
  plotter->FadeValue = 0;
  plotter->Fade();
  EXPECT_EQ(plotter->SheetPixel(60, 70), clr::Red);
}

TEST_F(PenPlotterTest, TheGridLinesOfBothKinds) {
  plotter->CentreLineX = plotter->CentreLineY = false;
  const int w = plotter->SheetWidth() - 1, h = plotter->SheetHeight() - 1;
  const auto r = [](double v) { return static_cast<int>(std::nearbyint(v)); };
  {
    plotter->GridKind = 1;
    TRecordingCanvas canvas(plotter->SheetWidth(), plotter->SheetHeight());
    plotter->DrawGrid(canvas);
    std::vector<std::vector<int>> moves;
    for (const TCanvasCall& c : canvas.CallsNamed("MoveTo")) {
      moves.push_back(c.Args);
      EXPECT_EQ(c.Pen.Width, 0);
      EXPECT_EQ(c.Pen.Color, 0xC0C0C0);
    }
    std::vector<std::vector<int>> expected;
    for (int i = 0; i <= 20; ++i) {
      expected.push_back({r(w * i / 20.0), 0});
      expected.push_back({0, r(h * i / 20.0)});
    }
    EXPECT_EQ(moves, expected);
  }
  {
    plotter->GridKind = 2;
    TRecordingCanvas canvas(plotter->SheetWidth(), plotter->SheetHeight());
    plotter->DrawGrid(canvas);
    std::vector<std::vector<int>> ellipses;
    for (const TCanvasCall& c : canvas.CallsNamed("Ellipse")) {
      ellipses.push_back(c.Args);
      // A filled ellipse would paint over what already stands on the sheet.
      EXPECT_EQ(c.Brush.Style, bsClear);
    }
    std::vector<std::vector<int>> expected;
    // Eleven ellipses from the outside in: i = 1 spans 9 to 180, and i = 10 shrinks to the point
    // at 94, as 94.5 rounds to the even neighbour.
    for (int i = 0; i <= 10; ++i)
      expected.push_back({r(w * i / 20.0), r(h * i / 20.0), r(w - w * i / 20.0), r(h - h * i / 20.0)});
    EXPECT_EQ(ellipses, expected);
    EXPECT_TRUE(canvas.CallsNamed("MoveTo").empty());
  }
  // The centre lines are two pixels wide.
  plotter->GridKind = 0;
  plotter->CentreLineX = plotter->CentreLineY = true;
  TRecordingCanvas canvas(plotter->SheetWidth(), plotter->SheetHeight());
  plotter->DrawGrid(canvas);
  const auto moves = canvas.CallsNamed("MoveTo");
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].Args, (std::vector<int>{r(w / 2.0), 0}));
  EXPECT_EQ(moves[1].Args, (std::vector<int>{0, r(h / 2.0)}));
  EXPECT_EQ(moves[0].Pen.Width, 2);
}

TEST_F(PenPlotterTest, LabelsStandAtTheFourEdgesInTheTextColour) {
  plotter->TextColor = 0x008000;
  drive->Value(inRX, 2).Value(inOX, 5).Value(inRY, 1).Value(inOY, 0).Value(inX, 0).Value(inY, 0).Step();
  plotter->XUnit = "ms";
  // The unit was changed after the step before, so another step is needed for the labels to be put
  // together with it.
  At(0, 0);
  TRecordingCanvas canvas(plotter->SheetWidth(), plotter->SheetHeight());
  plotter->DrawGrid(canvas);
  const auto texts = canvas.CallsNamed("TextOut");
  ASSERT_EQ(texts.size(), 4u);
  const int W = plotter->SheetWidth(), H = plotter->SheetHeight();
  // Width and height of a text depend on the font, so the canvas must measure in the one the
  // labels were drawn with. The right and the bottom label end 3 pixels before the edge.
  canvas.Font = texts[0].Font;
  EXPECT_EQ(texts[0].Text, "-25ms");
  EXPECT_EQ(texts[0].Args, (std::vector<int>{3, H / 2 + 3}));
  EXPECT_EQ(texts[1].Text, "15ms");
  EXPECT_EQ(texts[1].Args, (std::vector<int>{W - canvas.TextWidth("15ms") - 3, H / 2 + 3}));
  EXPECT_EQ(texts[2].Text, "10V");
  EXPECT_EQ(texts[2].Args, (std::vector<int>{W / 2 + 3, 3}));
  EXPECT_EQ(texts[3].Text, "-10V");
  EXPECT_EQ(texts[3].Args, (std::vector<int>{W / 2 + 3, H - canvas.TextHeight("-10V") - 3}));
  for (const TCanvasCall& t : texts) {
    EXPECT_EQ(t.Font.Color, 0x008000);
    EXPECT_EQ(t.Font.Name, "Arial");
    EXPECT_EQ(t.Font.Size(), 12);
    EXPECT_EQ(t.Brush.Color, clr::White);
  }
}

TEST_F(PenPlotterTest, PrintActsOnKeyUpTheOthersOnKeyDown) {
  FileOutput out(temp / "plot.pdf");
  RecordingClipboard clipboard;
  SetClipboard(&clipboard);
  const struct {
    int action;
    bool onDown;
  } cases[] = {{1, true}, {2, true}, {3, false}, {4, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.action);
    // Each round starts with none of the four effects present: the red pixel stands, the Data
    // folder and the PDF are gone, and the clipboard's width is 0. Only then can done() tell which
    // key event brought the effect.
    PlainSheet();
    plotter->Sheet().setPixel(10, 10, qRgba(255, 0, 0, 255));
    std::filesystem::remove_all(temp / "Data");
    std::filesystem::remove(out.Pdf());
    clipboard.width = 0;
    const auto done = [&] {
      switch (k.action) {
        case 1: return plotter->SheetPixel(10, 10) != clr::Red;
        case 2: return std::filesystem::exists(temp / "Data") && !std::filesystem::is_empty(temp / "Data");
        case 3: return std::filesystem::exists(out.Pdf());
        default: return clipboard.width == plotter->SheetWidth();
      }
    };
    THotkey& key = *plotter->Hotkeys[0];
    key.KeyCode = 'K';
    key.ActionIndex = k.action;
    plotter->KeyDown('K', 0);
    // For printing this expects that nothing has happened yet; its effect must come with KeyUp.
    EXPECT_EQ(done(), k.onDown);
    plotter->KeyUp('K', 0);
    EXPECT_TRUE(done());
  }
  // The recording clipboard is a local object, so it is taken out before it goes out of scope.
  SetClipboard(nullptr);
}

TEST_F(PenPlotterTest, SnapshotNamesHoldNoColonNorSlash) {
  // The hint becomes part of the file name, where a slash would name a folder and Windows allows
  // no colon. Both turn into underscores, as do the colons of the time.
  plotter->Hint = "Plot/Nr:1";
  const std::string name = plotter->SnapshotFileName();
  EXPECT_EQ(name, (temp / "Data" / "Plot_Nr_1 02.06.2024 13_05_07.JPG").string());
  ASSERT_TRUE(plotter->SaveSnapshot());
  // Within the same second of the clock the next snapshot overwrites the first.
  PlainSheet();
  ASSERT_TRUE(plotter->SaveSnapshot());
  EXPECT_EQ(temp.Listing(), std::vector<std::string>{"Data"});
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(temp / "Data"), {}), 1);
  QImage saved(QString::fromStdString(name));
  ASSERT_FALSE(saved.isNull());
  // JPEG loses detail, so for it the size has to do. The bitmap further down is compared by pixel,
  // with the alpha bits set because it is read back as opaque.
  EXPECT_EQ(saved.size(), QSize(190, 190));
  plotter->ExportFormat = 1;
  ASSERT_TRUE(plotter->SaveSnapshot());
  const std::string bmp = plotter->SnapshotFileName();
  EXPECT_EQ(bmp.substr(bmp.size() - 4), ".BMP");
  const QImage bitmap(QString::fromStdString(bmp), "BMP");
  ASSERT_FALSE(bitmap.isNull());
  EXPECT_EQ(bitmap.pixel(60, 60), plotter->Sheet().pixel(60, 60) | 0xFF000000u);
}

TEST_F(PenPlotterTest, ASaveThatFailsSaysSoAndLeavesNoFile) {
  EXPECT_FALSE(plotter->SaveToFile((temp / "no folder" / "x.JPG").string()));
  ASSERT_FALSE(dialogs.Requests.empty());
  EXPECT_FALSE(std::filesystem::exists(temp / "no folder"));
}

TEST_F(PenPlotterTest, SaveAsWritesTheChosenFileInTheExportFormat) {
  const struct {
    // magic holds the first two bytes of each format, so the content is checked and not just the
    // extension. If the file is missing, head keeps its two zero characters and the comparison
    // fails.
    std::uint8_t format;
    const char *filter, *pattern, *file, *magic;
  } cases[] = {{0, "JPEG (*.JPG)|*.JPG", "*.JPG", "a.JPG", "\xFF\xD8"}, {1, "Bitmap (*.BMP)|*.BMP", "*.BMP", "b.BMP", "BM"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.file);
    plotter->ExportFormat = k.format;
    dialogs.AnswerValue((temp / k.file).string());
    plotter->Command(3);
    EXPECT_EQ(dialogs.Last().Kind, TDialogKind::SaveFile);
    EXPECT_EQ(dialogs.Last().Filter, k.filter);
    EXPECT_EQ(dialogs.Last().Value, k.pattern);
    std::ifstream in(temp / k.file, std::ios::binary);
    std::string head(2, '\0');
    in.read(head.data(), 2);
    EXPECT_EQ(head, k.magic);
  }
}

// ---- element block ----

std::string WrittenFloat(Extended v) {
  return Written([&](TStream&, TWriter& w) { w.WriteFloat(v); });
}

// Gives the bytes of the print settings in the order they are stored. The number of comment lines
// stands before the lines, so a reader knows how many strings follow.
TElementBytes PrintItems(int zoom, Extended scale, const std::string& headline, std::vector<std::string> lines) {
  TElementBytes b;
  b.Int(0).Int(0).Int(0).Int(0).Int(zoom).Raw(WrittenFloat(scale)).Str(headline);
  b.Bool(false).Bool(true).Bool(false).Int(-1).Int(0).Int(static_cast<int>(lines.size()));
  for (const std::string& l : lines) b.Str(l);
  return b;
}

TEST_F(PenPlotterTest, TheBlockOfANewPlotter) {
  // Pins the defaults together with the order and the width of the fields, on which the reading of
  // stored elements depends.
  TElementBytes b;
  b.I16(192).I16(192).Bool(false).Bool(true).Bool(true).U32(0).U32(0xFFFFFF).U32(0xC0C0C0);
  b.Str("-10V").Str("10V").Str("-10V").Str("10V").Str("V").Str("V").Int(1).Int(0);
  b.Bool(true).Bool(true).Bool(true).Bool(true);
  b.Raw(PrintItems(120, 0.5L, "", {}).s);
  EXPECT_EQ(ElementTail(*plotter), b.s);
}

TEST_F(PenPlotterTest, ABlockReadsByteForByteAndResetsTheSheet) {
  TElementBytes items;
  items.I16(300).I16(200).Bool(true).Bool(false).Bool(true).U32(0x800000).U32(0x00FFFF).U32(0x808080);
  items.Str("-1mm").Str("1mm").Str("-2mm").Str("2mm").Str("mm").Str("mm").Int(2).Int(1);
  items.Bool(false).Bool(true).Bool(false).Bool(true);
  items.Raw(PrintItems(100, 1, "Spur", {"eins", "zwei"}).s);
  TElementBytes b;
  // A whole block is the base element's part followed by the plotter's own. The base part is
  // written from this same plotter, so reading it back brings in no foreign values.
  b.Raw(Written([&](TStream& s, TWriter& w) { plotter->TFP_Element::WriteToStream(s, w); })).Raw(items.s);
  PlainSheet();
  plotter->Sheet().setPixel(20, 20, qRgba(255, 0, 0, 255));
  ReadBytes(b.s, [&](TStream& s, TReader& r) {
    plotter->ReadFromStream(s, r, 44);
    // Nothing may be left over: a field read too few or too many would shift everything that is
    // read after it.
    EXPECT_EQ(r.BytesLeft(), 0);
  });
  EXPECT_EQ(plotter->Width, 300);
  EXPECT_EQ(plotter->SheetWidth(), 298);
  EXPECT_TRUE(plotter->GridInFront);
  EXPECT_EQ(plotter->HintergrundFarbe, 0x00FFFF);
  EXPECT_EQ(plotter->GridKind, 2);
  EXPECT_EQ(plotter->ExportFormat, 1);
  EXPECT_FALSE(plotter->LabelTop);
  EXPECT_TRUE(plotter->LabelBottom);
  EXPECT_EQ(plotter->PrintSettings.Headline, "Spur");
  EXPECT_EQ(plotter->PrintSettings.Comments, (std::vector<std::string>{"eins", "zwei"}));
  EXPECT_EQ(Count(clr::Red), 0);
  EXPECT_EQ(plotter->SheetPixel(20, 20), 0x00FFFF);
  // Writing again gives the bytes that were read, which also covers the fields not checked one by
  // one, such as the label texts.
  EXPECT_EQ(ElementTail(*plotter), items.s);
}

TEST_F(PenPlotterTest, StoredValuesOutsideWhatTheDialogAllowsAreMended) {
  TElementBytes items;
  items.I16(10000).I16(3).Bool(false).Bool(false).Bool(false).U32(0).U32(0xFFFFFF).U32(0);
  items.Str("").Str("").Str("").Str("").Str("V").Str("V").Int(7).Int(-3);
  items.Bool(true).Bool(true).Bool(true).Bool(true);
  items.Raw(PrintItems(500, -1, "", {}).s);
  TElementBytes b;
  b.Raw(Written([&](TStream& s, TWriter& w) { plotter->TFP_Element::WriteToStream(s, w); })).Raw(items.s);
  ReadBytes(b.s, [&](TStream& s, TReader& r) { plotter->ReadFromStream(s, r, 44); });
  // Unknown kinds fall back to the defaults: 7 to grid kind 1 and -3 to export format 0. The width
  // of 10000 stays with the element, while its sheet stops at kMaxSheet; the height of 3 is raised
  // to kMinSize. A zoom of 500 comes down to 200, and the negative scale becomes positive.
  EXPECT_EQ(plotter->GridKind, 1);
  EXPECT_EQ(plotter->ExportFormat, 0);
  EXPECT_EQ(plotter->Width, 10000);
  EXPECT_EQ(plotter->Height, TStiftplotter::kMinSize);
  EXPECT_EQ(plotter->SheetWidth(), TStiftplotter::kMaxSheet);
  EXPECT_EQ(plotter->PrintSettings.ZoomPosition, 200);
  EXPECT_GT(plotter->PrintSettings.Scale, 0);
}

// ---- printouts ----

TEST_F(PenPlotterTest, ThePageHoldsHeadlineCommentsAndTheStretchedSheet) {
  plotter->PrintSettings.Headline = "Spur";
  plotter->PrintSettings.Comments = {"eins", "zwei"};
  TRecordingCanvas canvas(1000, 1400);
  plotter->DrawPage(canvas, TStiftplotter::TPageTarget::Printer, 1000, 1400);
  const auto texts = canvas.CallsNamed("TextOut");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].Text, "Spur");
  // Positions are in the element's units from the sheet's corner. The headline stands above it at
  // -18, the comments start right below the element's height at 192 and go on by 10, and the sheet
  // of 190 pixels is stretched to 192.
  EXPECT_EQ(texts[0].Args[1], -18);
  EXPECT_EQ(texts[0].Font.Style, fsBold);
  EXPECT_EQ(texts[1].Text, "eins");
  EXPECT_EQ(texts[1].Args, (std::vector<int>{0, 192}));
  EXPECT_EQ(texts[2].Args, (std::vector<int>{0, 202}));
  EXPECT_EQ(texts[2].Font.Height, 10);
  const auto stretch = canvas.CallsNamed("StretchDraw");
  ASSERT_EQ(stretch.size(), 1u);
  EXPECT_EQ(stretch[0].Args, (std::vector<int>{0, 0, 192, 192}));
}

TEST_F(PenPlotterTest, APrintedPageShowsTheSheetWhereItWasDrawn) {
  if (!HavePdfToPpm()) SKIP_FOR_MISSING_PEER() << "pdftoppm is not installed";
  FileOutput out(temp / "plot.pdf");
  plotter->SetHintergrundFarbe(clr::Blue);
  plotter->ResetSheet();
  plotter->Print();
  ASSERT_TRUE(std::filesystem::exists(out.Pdf()));
  std::unique_ptr<QPrinter> printer = printing::SelectPrinter(-1, 0);
  const QRect paint = printer->pageLayout().paintRectPixels(printer->resolution());
  const double dpi = printer->resolution();
  // Where the page puts the sheet: the element's size at the page's scale, from the corner.
  const double factor = paint.width() / 192.0 >= paint.height() / 192.0 ? paint.height() / 192.0 : paint.width() / 192.0;
  // The smaller of the two ratios makes the whole element fit the paint area, and the scale
  // reduces it further: at a new plotter's 0.5 it takes half of the tighter side.
  const double p = factor * plotter->PrintSettings.Scale;
  const QImage page = RenderPdfPage(out.Pdf(), 50);
  ASSERT_FALSE(page.isNull());
  // Goes from the element's units to printer pixels by p and the margin, then from the printer's
  // resolution to the 50 dpi of the rendered page.
  const auto at = [&](double logicalX, double logicalY) {
    return page.pixelColor(static_cast<int>((paint.left() + logicalX * p) * 50 / dpi),
                           static_cast<int>((paint.top() + logicalY * p) * 50 / dpi));
  };
  const QColor inside = at(50, 50);
  EXPECT_LT(inside.red(), 60);
  EXPECT_GT(inside.blue(), 200);
  // 260 lies below the sheet, which ends at 192, so bare paper is expected there.
  EXPECT_EQ(at(96, 260), QColor(Qt::white));
}

TEST_F(PenPlotterTest, ThePreviewCentresThePageAndKeepsTheOptionsItCannotApply) {
  FileOutput out(temp / "preview.pdf");
  plotter->PrintSettings.BlackAndWhite = true;
  plotter->PrintSettings.Background = true;
  int pw = 0, ph = 0;
  TModalScript modal;
  modal.Then([&](QDialog& d) {
    auto& dlg = static_cast<TPreviewDlg&>(d);
    EXPECT_FALSE(dlg.CB_SW->isEnabled());
    EXPECT_FALSE(dlg.cb_Hintergrund->isEnabled());
    EXPECT_TRUE(dlg.CB_SW->isChecked());
    EXPECT_TRUE(dlg.cb_Hintergrund->isChecked());
    // grab() makes the box paint itself at once. Its size is noted here, because the preview is
    // gone when ShowPrintPreview returns.
    dlg.pvPaintBox->grab();
    pw = dlg.pvPaintBox->width();
    ph = dlg.pvPaintBox->height();
    return mrYes;
  });
  EXPECT_EQ(plotter->ShowPrintPreview(), mrYes);
  EXPECT_EQ(plotter->Preview, nullptr);
  EXPECT_TRUE(plotter->PrintSettings.BlackAndWhite);
  EXPECT_TRUE(plotter->PrintSettings.Background);
  EXPECT_TRUE(std::filesystem::exists(out.Pdf()));
  // Centred at the page's scale: the element's middle on the paper's middle.
  ASSERT_GT(pw, 0);
  const double factor = ph / 192.0 > pw / 192.0 ? pw / 192.0 : ph / (192.0 + 12);
  const double p = factor * plotter->PrintSettings.Scale;
  // Half the paper in the element's units, less half the element, 192 / 2 = 96. If the width is
  // the tighter side and the scale is 0.5, the paper is 192 / 0.5 = 384 units wide and the offset
  // is 192 - 96 = 96.
  EXPECT_EQ(plotter->PrintSettings.PrintOffsetX, static_cast<int>(std::nearbyint(pw / 2.0 / p - 96)));
  EXPECT_EQ(plotter->PrintSettings.PrintOffsetY, static_cast<int>(std::nearbyint(ph / 2.0 / p - 96)));
}

TEST_F(PenPlotterTest, CopyGivesAnImageOfTheSheetsSize) {
  RecordingClipboard clipboard;
  SetClipboard(&clipboard);
  plotter->Command(1);
  SetClipboard(nullptr);
  EXPECT_EQ(clipboard.width, 190);
  EXPECT_EQ(clipboard.height, 190);
}

TEST_F(PenPlotterTest, ScreenshotOfThreeColoursOverAHalfFadedDrawing) {
  plotter->SetSize(322, 322);
  plotter->GridKind = 2;
  component->SimStart();
  drive->Value(inPW, 2).Value(inR, 0).Value(inB, 5);
  // The 73 positions lie 5 degrees apart: the first sets the start after SimStart, and the last
  // closes the circle. The radius of 8 stays inside the range of -10 to 10.
  for (int i = 0; i <= 72; ++i) At(8 * std::cos(i * M_PI / 36), 8 * std::sin(i * M_PI / 36));
  // The step takes over the fade value, 128 for an input of 2.5, and the timer tick then fades the
  // circle about half way. Below, fading goes back to 0 so that the three curves keep their full
  // colour.
  drive->Value(inFAD, 2.5L).Step();
  component->TimerTick();
  const struct {
    long double r, g, b;
  } pens[] = {{5, 0, 0}, {0, 4, 0}, {0, 0, 5}};
  for (int k = 0; k < 3; ++k) {
    drive->Value(inR, pens[k].r).Value(inG, pens[k].g).Value(inB, pens[k].b).Value(inFAD, 0).Bit(inDU, false);
    // Moves to the start with the pen up; otherwise a line would join it to the end of the curve
    // before.
    At(-8 + 2 * k, -8);
    drive->Bit(inDU, true);
    // The curves swing by 4 around -8 and so reach down to -12, below the range's -10. There the
    // pen is lifted, which leaves gaps in them.
    for (int i = 0; i <= 40; ++i) At(-8 + 2 * k + i * 0.3L, -8 + 4 * std::sin(i * 0.3 + k));
  }
  const QImage shot = RenderElement(*plotter);
  EXPECT_EQ(shot.size(), QSize(322, 322));
  // The picture is saved for looking at; the test itself checks its size and that it could be
  // written.
  EXPECT_TRUE(shot.save(ShotPath("PenPlotter.png")));
}

}  // namespace
