// The plot widget on screen: the common range, zoom, labels, the mouse on the
// grid and the scales, comments and soft scrolling.
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <limits>

#include "GrafFixture.h"
#include "core/Format.h"
#include "instruments/DLG_Kommentar.h"

namespace {

// Exercises one plot widget, held by the fixture as graf, through direct calls and simulated Qt
// mouse events, then reads back the ranges held by its scales, grid and curves. Drawn text and
// lines are checked by painting into a recording canvas and inspecting the logged calls. Modal
// dialogs are answered by a script set up before the call that opens them. Tests usually start
// with SetRange, since tick labels, pixel positions and drag distances depend on the current
// range. With a grid of 400 x 300 pixels, the expected values follow from simple pixel arithmetic.
struct RangeCase {
  const char* what;
  double x1, x2, y1, y2;
  bool fires;
  double xmin, xmax, ymin, ymax;  // the widget's range afterwards
  double gridYMax;                // the grid's own upper y end
};

TEST_F(GrafTest, SetRangeTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const RangeCase cases[] = {
      {"plain", 0, 10, 0, 5, true, 0, 10, 0, 5, 5},
      {"equal x ends", 0, 0, 0, 5, false, -1.2, 11.2, -1.5, 11.2, 11.2},
      // Swapped, then the high end raised to low + |low| / 10000 (the grid: / 1000).
      {"y -20 .. -20.0001", 0, 10, -20, -20.0001, true, 0, 10, -20.0001, -20.0001 + 20.0001 / 10000,
       -20.0001 + 20.0001 / 1000},
      {"swapped x", 10, 0, 0, 5, true, 0, 10, 0, 5, 5},
      {"too large", 0, 1e16, 0, 5, false, -1.2, 11.2, -1.5, 11.2, 11.2},
      {"too small", 0, 1e-16, 0, 5, false, -1.2, 11.2, -1.5, 11.2, 11.2},
      {"NaN", nan, 10, 0, 5, false, -1.2, 11.2, -1.5, 11.2, 11.2},
      {"infinite", 0, 10, -inf, 5, false, -1.2, 11.2, -1.5, 11.2, 11.2},
      {"infinite high", 0, inf, 0, 5, false, -1.2, 11.2, -1.5, 11.2, 11.2},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The widget of the previous row is dropped and the fixture set up again, because the rejected
    // rows expect the default range. A reused widget would still hold the range of the row before.
    graf = nullptr;
    SetUp();
    graf->AddCurve();
    // Reset directly before the call under test, so that only events raised by this SetRange are
    // counted.
    zoomEvents = 0;
    graf->SetRange(c.x1, c.x2, c.y1, c.y2);
    EXPECT_EQ(zoomEvents, c.fires ? 1 : 0);
    EXPECT_DOUBLE_EQ(graf->XScale->XMin, c.xmin);
    EXPECT_DOUBLE_EQ(graf->XScale->XMax, c.xmax);
    EXPECT_DOUBLE_EQ(graf->YScale->YMin, c.ymin);
    EXPECT_DOUBLE_EQ(graf->YScale->YMax, c.ymax);
    EXPECT_DOUBLE_EQ(graf->Curves[0]->YMax, c.ymax);
    // The grid's end is compared apart from the others because its minimum span is ten times
    // larger. It is cast to double first, hence a tolerance instead of an exact match.
    EXPECT_NEAR(static_cast<double>(graf->Raster->YMax), c.gridYMax, 1e-9);
  }
}

// Limits apply to each end separately: -50 is raised to MinX = -5 and 500 is lowered to MaxY =
// 100. The range is cut to the limits, not rejected.
TEST_F(GrafTest, SetRangeKeepsWithinTheZoomLimits) {
  graf->MaxY = 100;
  graf->MinX = -5;
  graf->SetRange(-50, 10, 0, 500);
  EXPECT_DOUBLE_EQ(graf->XScale->XMin, -5);
  EXPECT_DOUBLE_EQ(graf->YScale->YMax, 100);
}

// Each end moves by a quarter of the current span. Zooming in turns 0..10 into 2.5..7.5 and
// zooming out gives -2.5..12.5, so the span is multiplied by 0.5 or 1.5 and one step out does not
// undo one step in. The other axis must stay as it was.
TEST_F(GrafTest, ZoomButtonsMoveBothEndsByHalf) {
  struct Case {
    void (TGraf::*zoom)();
    double xmin, xmax, ymin, ymax;
  } cases[] = {{&TGraf::ZoomYIn, 0, 10, 2.5, 7.5},
               {&TGraf::ZoomYOut, 0, 10, -2.5, 12.5},
               {&TGraf::ZoomXIn, 2.5, 7.5, 0, 10},
               {&TGraf::ZoomXOut, -2.5, 12.5, 0, 10}};
  for (const Case& c : cases) {
    // Zooming works from the current range, so each row starts again at 0..10. SetRange raises a
    // zoom event itself, which is why the counter is cleared after it.
    graf->SetRange(0, 10, 0, 10);
    zoomEvents = 0;
    (graf.get()->*c.zoom)();
    EXPECT_EQ(zoomEvents, 1);
    EXPECT_DOUBLE_EQ(graf->XScale->XMin, c.xmin);
    EXPECT_DOUBLE_EQ(graf->XScale->XMax, c.xmax);
    EXPECT_DOUBLE_EQ(graf->YScale->YMin, c.ymin);
    EXPECT_DOUBLE_EQ(graf->YScale->YMax, c.ymax);
  }
}

// Checks a widget built without the fixture first, then the fixture's own, which has no bevels or
// border. The two differ in size and frame, so their expected rectangles are not interchangeable.
TEST_F(GrafTest, DefaultsAndLayout) {
  TGraf fresh;
  EXPECT_EQ(fresh.geometry(), QRect(5, 5, 200, 100));
  EXPECT_EQ(fresh.TimeMode(), tmZeit);
  EXPECT_EQ(fresh.UnitLabel->Caption, "mAh");
  EXPECT_EQ(fresh.AxisLabel->Caption, "t");
  EXPECT_EQ(fresh.UnitLabel->Font.Color, 8421504);
  EXPECT_EQ(fresh.UnitLabel->Font.Style, fsBold);
  EXPECT_EQ(fresh.Raster->GridColor, 0xC0C0C0);
  EXPECT_DOUBLE_EQ(static_cast<double>(fresh.Raster->XMin), -1.2);
  EXPECT_EQ(fresh.PrintSettings.ZoomPosition, 100);
  // Bevels and border take 6 pixels on each side.
  EXPECT_EQ(fresh.YScale->geometry(), QRect(6, 6, 30, 88));
  // Of the 200 x 100 widget, 188 x 88 remain inside the frame. The y scale takes 30 pixels of the
  // width, leaving 158, and the x strip takes the bottom 25 of the plot panel, so it starts at 88
  // - 25 = 63.
  EXPECT_EQ(fresh.PlotPanel->geometry(), QRect(36, 6, 158, 88));
  EXPECT_EQ(fresh.XStrip->geometry(), QRect(0, 63, 158, 25));
  // Without them, as the recorders use it: grid 400 x 300, labels H div 30 + 9.
  EXPECT_EQ(graf->Raster->geometry(), QRect(0, 0, 400, 300));
  // The height of 325 is the 300 pixel grid plus the 25 pixel strip. The division is an integer
  // one: 325 / 30 = 10, plus 9 gives 19.
  EXPECT_EQ(graf->UnitLabel->Font.Height, 325 / 30 + 9);
  EXPECT_EQ(graf->UnitLabel->pos(), QPoint(3, 3));
  // This label is anchored by its right and bottom edges, 5 pixels inside the grid, so the test
  // adds its size to its position instead of expecting a fixed corner.
  EXPECT_EQ(graf->AxisLabel->x() + graf->AxisLabel->width(), 400 - 5);
  EXPECT_EQ(graf->AxisLabel->y() + graf->AxisLabel->height(), 300 - 5);
}

TEST_F(GrafTest, XLabelsFollowTheTimeMode) {
  struct Case {
    TTimeMode mode;
    double lo, hi;
    const char* present;
    const char* absent;
  } cases[] = {
      {tmNone, -30, 90, "60", ":"},
      {tmZeit, -30, 30, "20", ":"},      // both ends within 60: plain numbers
      {tmZeit, -30, 90, "1:00", nullptr},  // else durations
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.lo << ".." << c.hi);
    graf->SetTimeMode(c.mode);
    graf->SetRange(c.lo, c.hi, 0, 10);
    bool found = false;
    // A label that would start left of the strip must not be written, so no x may be negative. The
    // colon tells the formats apart: durations contain one and plain numbers do not.
    for (const Written& w : TextsOf(*graf->XScale)) {
      EXPECT_GE(w.x, 0) << w.text;
      EXPECT_EQ(w.y, 2);
      if (w.text == c.present) found = true;
      if (c.absent) {
        EXPECT_EQ(w.text.find(c.absent), std::string::npos) << w.text;
      }
    }
    EXPECT_TRUE(found) << c.present;
  }
}

// Times are the start time plus the tick in seconds. The start 45000.5 is a day number whose
// fraction .5 means noon, so tick 0 reads 12:00:00, and with at most 240 seconds added the date is
// the same under each tick.
TEST_F(GrafTest, ClockTimeWritesTheDateUnderTicksAboveZero) {
  graf->SetTimeMode(tmUhrzeit);
  graf->SetStartZeit(45000.5);  // 15.03.2023 12:00
  graf->SetRange(-60, 240, 0, 10);
  // The ticks are recomputed with the step the scale has chosen and with the upper end included,
  // as the scale does it. With the end excluded, a tick falling on 240 would be missing from the
  // expected count.
  const std::vector<double> ticks = grafsteps::Ticks(-60, 240, graf->XScale->Step, true);
  ASSERT_GE(ticks.size(), 3u);
  int dates = 0, zeroLabels = 0;
  for (const Written& w : TextsOf(*graf->XScale)) {
    // Times and dates are told apart by their row alone: times are written at y = 2 and dates
    // below them at y = 12.
    if (w.y == 12) {
      ++dates;
      EXPECT_EQ(w.text, "15.03.2023");
    }
    if (w.text == "12:00:00") ++zeroLabels;
  }
  int above = 0;
  for (double t : ticks) above += t > 0;
  EXPECT_EQ(zeroLabels, 1);  // tick 0 has its time but no date
  EXPECT_EQ(dates, above);
}

TEST_F(GrafTest, YLabelsRightAlignedAboveTheirTicks) {
  graf->SetRange(0, 10, 0, 100);
  TYScale& y = *graf->YScale;
  TRecordingCanvas canvas(y.width(), y.height());
  y.Paint(canvas, TRect(0, 0, y.width(), y.height()));
  const auto texts = canvas.CallsNamed("TextOut");
  ASSERT_FALSE(texts.empty());
  std::vector<std::string> labels;
  for (const TCanvasCall& c : texts) {
    // The text width depends on the font, so the font recorded with the call is restored before
    // measuring. Otherwise the right edge would be computed for a different font.
    canvas.Font = c.Font;
    EXPECT_EQ(c.Args[0] + canvas.TextWidth(c.Text), y.width() - 1) << c.Text;
    // The label is parsed back into its value and mapped to a pixel again, which ties the text to
    // the place where it was drawn. Labels whose tick lies within the top 8 pixels are left out,
    // as their text would start 10 pixels above the tick.
    const int tick = y.YToPixel(static_cast<double>(StrToValue(c.Text)));
    EXPECT_EQ(c.Args[1], tick - 10) << c.Text;
    EXPECT_GT(tick, 8) << c.Text;
    labels.push_back(c.Text);
  }
  // 100 lies at the top (5 pixels down): not written.
  EXPECT_EQ(std::find(labels.begin(), labels.end(), "100"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "0"), labels.end());
}

TEST_F(GrafTest, RubberBandZoomsAndAClickLeavesTheRange) {
  graf->SetRange(0, 10, 0, 10);
  TRaster& r = *graf->Raster;
  QTest::mouseClick(&r, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_DOUBLE_EQ(graf->XScale->XMin, 0);
  EXPECT_DOUBLE_EQ(graf->XScale->XMax, 10);
  EXPECT_DOUBLE_EQ(graf->YScale->YMax, 10);
  // The expected ends are taken before the drag, because the pixel mapping changes with the zoom.
  // Pixel 100 is 101 / 399 * 10, about 2.53. Pixels count downwards, so the lower y end comes from
  // pixel 150, which is (300 - 150) / 300 * 10 = 5.
  const double x1 = static_cast<double>(r.PixelToX(100)), x2 = static_cast<double>(r.PixelToX(200));
  const double y1 = static_cast<double>(r.PixelToY(150)), y2 = static_cast<double>(r.PixelToY(50));
  QTest::mousePress(&r, Qt::LeftButton, {}, QPoint(100, 50));
  QTest::mouseMove(&r, QPoint(150, 100));
  EXPECT_FALSE(graf->PlotPanel->Overlay.Shapes().empty());  // the band is drawn while it moves
  QTest::mouseMove(&r, QPoint(200, 150));
  QTest::mouseRelease(&r, Qt::LeftButton, {}, QPoint(200, 150));
  EXPECT_TRUE(graf->PlotPanel->Overlay.Shapes().empty());
  EXPECT_DOUBLE_EQ(graf->XScale->XMin, x1);
  EXPECT_DOUBLE_EQ(graf->XScale->XMax, x2);
  EXPECT_DOUBLE_EQ(graf->YScale->YMin, y1);
  EXPECT_DOUBLE_EQ(graf->YScale->YMax, y2);
  // Locked (recording) or with selection disabled, no band.
  for (bool locked : {true, false}) {
    // Exactly one of the two flags is set in each pass, so each has to suppress the band without
    // help from the other.
    r.Locked = locked;
    r.SelectionDisabled = !locked;
    QTest::mousePress(&r, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&r, QPoint(300, 200));
    QTest::mouseRelease(&r, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_DOUBLE_EQ(graf->XScale->XMin, x1);
  }
}

// Drives the scale handlers directly in the order down, move, up. Dragging the y scale down by 30
// pixels shifts both ends up by 1, or with Shift moves them apart by 1 each. Dragging the x scale
// right by 40 shifts both ends down by 1, or with Shift moves them together. The recording lock
// alone stops x, while y is held only if Auto-zoom is on as well.
TEST_F(GrafTest, DraggingTheScales) {
  struct Case {
    const char* what;
    bool xAxis, shift, lock, autoZoom;
    int delta;
    double lo, hi;  // the dragged axis afterwards
  } cases[] = {
      // 30 pixels of 300 are a tenth of the range 0..10.
      {"y pans", false, false, false, false, 30, 1, 11},
      {"y zooms with Shift", false, true, false, false, 30, -1, 11},
      {"y under the lock alone", false, false, true, false, 30, 1, 11},
      {"y under the lock with Auto-zoom", false, false, true, true, 30, 0, 10},
      // 40 pixels of 400 are a tenth; x moves against the mouse.
      {"x pans", true, false, false, false, 40, -1, 9},
      {"x zooms with Shift", true, true, false, false, 40, 1, 9},
      {"x under the lock", true, false, true, false, 40, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    graf->SetRange(0, 10, 0, 10);
    graf->RecordingLock = c.lock;
    graf->AutoZoom = c.autoZoom;
    if (c.xAxis) {
      graf->XScaleMouseDown({100, 10}, true);
      graf->XScaleMouseMove({100 + c.delta, 10}, c.shift);
    } else {
      graf->YScaleMouseDown({10, 100}, true);
      graf->YScaleMouseMove({10, 100 + c.delta}, c.shift);
    }
    graf->ScaleMouseUp();
    const double lo = c.xAxis ? graf->XScale->XMin : graf->YScale->YMin;
    const double hi = c.xAxis ? graf->XScale->XMax : graf->YScale->YMax;
    EXPECT_NEAR(lo, c.lo, 1e-12);
    EXPECT_NEAR(hi, c.hi, 1e-12);
  }
}

// Repeats the first row of the drag table with real mouse events, so that the path from the scale
// widget to the handlers is covered too.
TEST_F(GrafTest, PlainDragOfTheYScaleWithTheMouse) {
  graf->SetRange(0, 10, 0, 10);
  QTest::mousePress(graf->YScale, Qt::LeftButton, {}, QPoint(10, 100));
  QTest::mouseMove(graf->YScale, QPoint(10, 130));
  QTest::mouseRelease(graf->YScale, Qt::LeftButton, {}, QPoint(10, 130));
  EXPECT_NEAR(graf->YScale->YMin, 1, 1e-12);
  EXPECT_NEAR(graf->YScale->YMax, 11, 1e-12);
}

// With 0..3990 the pointer is at 3990 * 100 / 399 = 1000 seconds, which reads 16:40 as a duration
// and 12:16:40 as a clock time counted from noon. The y value is (300 - 180) / 300 * 10 = 4.
TEST_F(GrafTest, ReadoutsAndCommentTextsFollowTheModes) {
  struct Case {
    TTimeMode mode;
    double lo, hi;
    const char* x;
    const char* comment;
  } cases[] = {
      {tmNone, 0, 399, "x = 100", "x=100 ; y=4"},
      {tmZeit, 0, 39.9, "t = 10", "x=10 ; y=4"},           // within 60: plain
      {tmZeit, 0, 3990, "t = 16:40", "16:40 ; y=4"},        // durations
      {tmUhrzeit, 0, 3990, "t = 12:16:40,000", "12:16:40,000 ; y=4"},
  };
  // Counts the position callbacks. The four mouse moves raise one each and the double clicks none,
  // so the total must be 4, and it must stay there once the grid is locked.
  int positions = 0;
  graf->Raster->OnPosition = [&] { ++positions; };
  graf->SetStartZeit(45000.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    graf->SetTimeMode(c.mode);
    graf->SetRange(c.lo, c.hi, 0, 10);
    TRaster& r = *graf->Raster;
    // Pixel 99 is x = range * 100 / 399; pixel 180 of 300 is y = 4.
    r.MouseMove({99, 180});
    EXPECT_EQ(r.XReadout, c.x);
    EXPECT_EQ(r.YReadout, "y = 4");
    r.DblClick({99, 180});
    ASSERT_FALSE(r.Comments.empty());
    EXPECT_EQ(r.Comments.back()->Caption, c.comment);
    EXPECT_DOUBLE_EQ(static_cast<double>(r.Comments.back()->AnchorY), 4);
  }
  EXPECT_EQ(positions, 4);
  // Locked: no read-out, no comment.
  graf->Raster->Locked = true;
  graf->Raster->MouseMove({10, 10});
  graf->Raster->DblClick({10, 10});
  EXPECT_EQ(positions, 4);
  EXPECT_EQ(graf->Raster->Comments.size(), 4u);
}

TEST_F(GrafTest, CommentIsPlacedTenPixelsOffAndFollowsTheRange) {
  graf->SetTimeMode(tmNone);
  graf->SetRange(0, 399, 0, 300);
  TKommentar* k = graf->Raster->AddComment(100, 100);
  // The label stores its place as plot values, not pixels, so the expected position is mapped from
  // LabelX and LabelY. That is what lets it follow a change of range.
  EXPECT_EQ(k->pos(), QPoint(graf->Raster->XToPixel(k->LabelX), graf->Raster->YToPixel(k->LabelY)));
  EXPECT_NEAR(static_cast<double>(k->LabelX), static_cast<double>(graf->Raster->PixelToX(110)), 1e-12);
  const QPoint before = k->pos();
  graf->SetRange(0, 798, 0, 300);  // twice the range: the label moves halfway left
  EXPECT_LT(k->x(), before.x());
  EXPECT_EQ(k->x(), graf->Raster->XToPixel(k->LabelX));
  // The grid draws the connector from the anchor to the label's centre.
  TRecordingCanvas canvas(400, 300);
  graf->Raster->Paint(canvas, TRect(0, 0, 400, 300));
  const auto lines = canvas.CallsNamed("LineTo");
  ASSERT_FALSE(lines.empty());
  // The connector is the last line drawn in the grid's paint, so only the final LineTo is
  // compared.
  EXPECT_EQ(lines.back().Args, (std::vector<int>{k->x() + k->width() / 2, k->y() + k->height() / 2}));
}

// Far from zero, four digits of a time are seconds apart: a comment confirmed without an
// edit keeps its anchor where the connector points, and an edited value still moves it.
TEST_F(GrafTest, CommentDialogConfirmedKeepsTheAnchorsThatWereNotEdited) {
  graf->SetTimeMode(tmNone);
  // Pixel 101 lies about 2.5564 above 10000, a value that a short text in the dialog cannot carry.
  // Reading the unedited text back would therefore shift the anchor visibly.
  graf->SetRange(10000, 10010, -1, 1);
  const struct {
    const char* what;
    const char* x;  // nullptr: not edited
    const char* y;
  } cases[] = {
      {"nothing edited", nullptr, nullptr},
      {"x typed", "10002.5", nullptr},
      {"y typed", nullptr, "0.5"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TKommentar* c = graf->Raster->AddComment(101, 37);
    const Extended ax = c->AnchorX, ay = c->AnchorY;
    TModalScript modal;
    modal.Then([&](QDialog& d) {
      // The cast is unchecked and relies on Edit opening a TKommentarDlg as the next modal dialog.
      // The value returned by the script is the dialog's result.
      auto& dlg = static_cast<TKommentarDlg&>(d);
      if (k.x) dlg.xEdit->setText(k.x);
      if (k.y) dlg.yEdit->setText(k.y);
      return mrOk;
    });
    c->Edit();
    // Compared exactly, since a trip through text would show up as a small difference. The typed
    // values 10002.5 and 0.5 have exact binary forms, so equality holds for them as well.
    EXPECT_EQ(c->AnchorX, k.x ? 10002.5L : ax);
    EXPECT_EQ(c->AnchorY, k.y ? 0.5L : ay);
  }
}

// Runs one label through a refused edit, an accepted edit, a drag and a deletion, in that order.
// Each stage builds on the state left by the one before.
TEST_F(GrafTest, CommentDialogEditsDeletesAndRejectsNonNumbers) {
  graf->SetTimeMode(tmNone);
  graf->SetRange(0, 10, 0, 10);
  TKommentar* k = graf->Raster->AddComment(100, 100);
  const std::string text = k->Caption;
  const Extended ax = k->AnchorX;
  {
    // A non-numeric x: the error is shown when the dialog closes, nothing changes.
    TModalScript modal;
    modal.Then([](QDialog& d) {
      auto& dlg = static_cast<TKommentarDlg&>(d);
      // A valid new text is entered together with the bad x, to show that the edit is refused as a
      // whole and the caption is not taken over on its own.
      dlg.KommentarEdit->setText("neu");
      dlg.xEdit->setText("abc");
      return mrOk;
    });
    k->Edit();
    ASSERT_FALSE(dialogs.Requests.empty());
    EXPECT_EQ(dialogs.Last().Text, "'abc' ist kein gültiger Gleitkommawert");
    EXPECT_EQ(k->Caption, text);
    EXPECT_EQ(k->AnchorX, ax);
  }
  {
    // OK takes text and anchor; the default text rebuilds from the edits.
    TModalScript modal;
    modal.Then([](QDialog& d) {
      auto& dlg = static_cast<TKommentarDlg&>(d);
      EXPECT_EQ(dlg.windowTitle().toStdString(), "Beschriftung bearbeiten");
      dlg.xEdit->setText("2.5");
      dlg.yEdit->setText("7");
      // Must come after both edits are filled in, because it builds the text from their current
      // contents.
      dlg.DefaultBtnClick();
      EXPECT_EQ(dlg.KommentarEdit->text().toStdString(), "x=2.5 ; y=7");
      return mrOk;
    });
    k->Edit();
    EXPECT_EQ(k->Caption, "x=2.5 ; y=7");
    EXPECT_DOUBLE_EQ(static_cast<double>(k->AnchorX), 2.5);
  }
  // The mouse move that follows the double click does not drag the label.
  const QPoint at = k->pos();
  // The label is grabbed at (5, 5). The first move after the dialog is swallowed, otherwise the
  // label would jump by 20 pixels. The next one, to x = 30, moves it by 30 - 5 = 25.
  k->MouseDown({5, 5});
  k->MouseMove({25, 5});
  EXPECT_EQ(k->pos(), at);
  k->MouseMove({30, 5});
  EXPECT_EQ(k->pos(), at + QPoint(25, 0));
  k->MouseUp();
  {
    // Delete: the label stays until the grid's timer fires.
    TModalScript modal;
    modal.Answer(kDeleteComment);
    k->Edit();
    // Deletion has two stages: Edit marks the label and starts the timer, and the grid removes it
    // on the tick. The label has to outlive its own Edit call, and k is still read here.
    EXPECT_TRUE(k->MarkedForDeletion);
    EXPECT_TRUE(graf->Raster->DeletionTimer.Enabled());
    ASSERT_EQ(graf->Raster->Comments.size(), 1u);
    // The tick is called directly instead of waiting for the timer. Treat k as gone after this
    // line.
    graf->Raster->DeletionTimerTick();
    EXPECT_TRUE(graf->Raster->Comments.empty());
    EXPECT_FALSE(graf->Raster->DeletionTimer.Enabled());
  }
}

TEST_F(GrafTest, DoubleClickWithTheMouseAddsAComment) {
  graf->SetTimeMode(tmNone);
  graf->SetRange(0, 10, 0, 10);
  // A simulated double click also sends presses and releases, which could be taken for a rubber
  // band. The test therefore checks for a single comment and an unchanged range.
  QTest::mouseDClick(graf->Raster, Qt::LeftButton, {}, QPoint(50, 60));
  ASSERT_EQ(graf->Raster->Comments.size(), 1u);
  EXPECT_DOUBLE_EQ(graf->XScale->XMax, 10);
}

TEST_F(GrafTest, SoftScrollPaintsOnlyTheNewestSegments) {
  AddThreeCurves();
  graf->SetRange(0, 10, -2, 10);
  TKurve& k = *graf->Curves[0];
  // The last n segments need n + 1 points.
  {
    TRecordingCanvas canvas(400, 300);
    k.DrawLastSegments(canvas, 3);
    const auto lines = canvas.CallsNamed("Polyline");
    ASSERT_EQ(lines.size(), 1u);
    // Three segments join 4 points, and each point takes two arguments, giving 8. The last pair,
    // at indexes 6 and 7, must be the newest sample.
    EXPECT_EQ(lines[0].Args.size(), 8u);
    const TPoint last = k.Map(samples[100]);
    EXPECT_EQ(lines[0].Args[6], last.X);
    EXPECT_EQ(lines[0].Args[7], last.Y);
    TRecordingCanvas none(400, 300);
    // The curve has 101 points and so only 100 segments. Asking for 101 draws nothing at all
    // instead of falling back to what there is.
    k.DrawLastSegments(none, 101);
    EXPECT_TRUE(none.CallsNamed("Polyline").empty());
  }
  // Soft scroll on: the next paint of the strip draws the newest segments only.
  graf->ScrollBy(4);
  EXPECT_EQ(k.PendingSegments, 4);
  EXPECT_EQ(graf->Raster->StripWidth, 4);
  {
    TRecordingCanvas canvas(400, 300);
    // Four pending segments need 5 points, hence 10 arguments. Painting uses up the pending count,
    // so a later paint does not repeat the short drawing.
    k.Paint(canvas, TRect(393, 0, 400, 300));
    ASSERT_EQ(canvas.CallsNamed("Polyline").size(), 1u);
    EXPECT_EQ(canvas.CallsNamed("Polyline")[0].Args.size(), 10u);
    EXPECT_EQ(k.PendingSegments, 0);
    TRecordingCanvas grid(400, 300);
    // The grid keeps its own strip width, which its own paint clears. Painting the curve alone
    // does not stand in for this step.
    graf->Raster->Paint(grid, TRect(393, 0, 400, 300));
    EXPECT_EQ(graf->Raster->StripWidth, 0);
  }
  // A full paint draws every point.
  {
    TRecordingCanvas canvas(400, 300);
    k.Paint(canvas, TRect(0, 0, 400, 300));
    // All 101 points with two coordinates each make 202 arguments. This works as a full paint
    // because the pending count is back at 0.
    EXPECT_EQ(canvas.CallsNamed("Polyline")[0].Args.size(), 202u);
  }
  // Soft scroll off: plain repaint, nothing pending.
  graf->SoftScroll = false;
  graf->ScrollBy(4);
  EXPECT_EQ(k.PendingSegments, 0);
}

}  // namespace
