// Printouts of the plot widget: the print scale, DrawTo on a recording canvas as
// a printer, black and white, the preview run, a page printed to PDF, the
// clipboard copy, and the screenshots of the widget and its dialogs.
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <filesystem>

#include "GrafFixture.h"
#include "PrintOutputs.h"
#include "TestPaths.h"
#include "core/ui/DLG_Preview.h"
#include "instruments/DLG_Kommentar.h"
#include "platform/Clipboard.h"
#include "platform/Numeric.h"
#include "testsupport/MissingPeer.h"
#include "testsupport/platform/TempDir.h"

namespace {

// Checks what the plot widget prints by working out the expected layout a second time: widget
// pixels are multiplied by a scale s taken from the page size, rounded with R, and compared with
// the calls and pixels of a recording canvas or with a rasterised PDF. The fixture gives each test
// the same range, three curves, a headline and one comment line, and the expected numbers depend
// on these. Tests that open a dialog queue a script first; it runs while the dialog is open, and
// its return value becomes the dialog's result.
int R(double v) { return static_cast<int>(DelphiRound(v)); }

class GrafPrintTest : public GrafTest {
 protected:
  // The base SetUp makes graf, so it has to run first. The range holds all three curves: times run
  // from 0 to 10, values from the constant -1 up to the ramp's 10. The single comment line is the
  // n = 1 in the scale formulas of the tests.
  void SetUp() override {
    GrafTest::SetUp();
    graf->SetTimeMode(tmNone);
    graf->SetRange(0, 10, -2, 10);
    AddThreeCurves();
    graf->PrintSettings.Headline = "Messung";
    graf->PrintSettings.Comments = {"Zeile eins"};
  }
  // A comment anchored inside the range and one anchored outside it.
  void AddTwoComments() {
    // Both comments are placed inside the grid by pixel. Moving only the anchor of the second to x
    // = 20, beyond the range's end at 10, makes it the one a printout leaves out.
    inside = graf->Raster->AddComment(100, 100);
    outside = graf->Raster->AddComment(200, 150);
    outside->AnchorX = 20;
    outside->SetCaption("draussen");
  }
  // Null until AddTwoComments has run.
  TKommentar* inside = nullptr;
  TKommentar* outside = nullptr;
  TTempDir dir;
};

// The scale is logarithmic in the bar's position, a factor of 10 for each 100 steps: position 150
// gives 10 to the power of -0.5, about 0.316, which is sqrt(10) / 10.
TEST_F(GrafPrintTest, PrintScaleFollowsTheSizeBar) {
  const struct {
    int position;
    double scale;
  } cases[] = {{0, 10}, {100, 1}, {200, 0.1}, {150, std::sqrt(10.0) / 10}};
  FileOutput out(dir.Path() / "unused.pdf");
  for (const auto& c : cases) {
    EXPECT_NEAR(PrintScaleOf(c.position), c.scale, 1e-12);
    // Queued before ShowPrintPreview, which does not return until the dialog is closed. Ending
    // with mrOk stores the settings without printing.
    TModalScript modal;
    modal.Then([&](QDialog& d) {
      static_cast<TPreviewDlg&>(d).ZoomScroller->setValue(c.position);
      return mrOk;
    });
    graf->ShowPrintPreview();
    EXPECT_NEAR(graf->PrintSettings.Scale, c.scale, 1e-12);
    EXPECT_EQ(graf->PrintSettings.ZoomPosition, c.position);
  }
}

TEST_F(GrafPrintTest, DrawToAPrinterPlacesEveryPart) {
  AddTwoComments();
  const int pw = 2000, ph = 1500;
  TRecordingCanvas canvas(pw, ph);
  graf->DrawTo(canvas, false, false, {TDrawTarget::Printer, pw, ph});
  // 2000 / 430 >= 1500 / 325: s = page height / (widget height + e), e = n * f * 2 div 3 + f.
  const int f = graf->UnitLabel->Font.Height;
  // The room for one comment line and the headline. The division is a whole-number one: with f =
  // 13 it gives 26 / 3 = 8, so e = 21 and s = 1500 / 346, about 4.34.
  const int e = 1 * f * 2 / 3 + f;
  const double s = 1500.0 / (325 + e);
  // The grid's outline, last of the grid, at (plot panel Left + 2, plot panel Top + 2) * s.
  const auto rects = canvas.CallsNamed("Rectangle");
  ASSERT_FALSE(rects.empty());
  // The outline starts at 0, 0 because recorded arguments are relative to the grid's own origin;
  // the pixel checks below use page coordinates and so add gx and gy.
  EXPECT_EQ(rects.back().Args, (std::vector<int>{0, 0, R(400 * s), R(300 * s)}));
  TBitmap& page = canvas.Bitmap();
  const int gx = R(32 * s), gy = R(2 * s);
  EXPECT_EQ(page.Canvas().Pixels(gx, gy), 0xC0C0C0);
  // Right and bottom edges are exclusive, so the last outlined pixel lies one before the scaled
  // size.
  EXPECT_EQ(page.Canvas().Pixels(gx + R(400 * s) - 1, gy + R(300 * s) - 1), 0xC0C0C0);
  EXPECT_EQ(page.Canvas().Pixels(gx - 2, gy + 20), clr::White);
  // An x tick of the scale below the grid, at (plot panel Left + 2, strip Top + 2) * s.
  const int tick = R((2 * 399 / 10.0 - 1) * s);
  // The tick of x = 2: 400 pixels span 399 steps, so it lies at 2 * 399 / 10 - 1 = 78.8 widget
  // pixels from the grid's left edge before scaling.
  EXPECT_EQ(page.Canvas().Pixels(R(32 * s) + tick, R(302 * s)), clr::Black);
  // Headline centred over the plot panel, 1.5 text heights above the grid; the
  // comment lines below it at 2/3 of the label's height.
  bool headline = false, line = false, in = false, out = false;
  for (const TCanvasCall& c : canvas.CallsNamed("TextOut")) {
    // Widths are measured with the font recorded for this very call, since the expected positions
    // depend on the scaled text size.
    TRecordingCanvas measure(1, 1);
    measure.Font = c.Font;
    const int tw = measure.TextWidth(c.Text), th = measure.TextHeight(c.Text);
    if (c.Text == "Messung") {
      headline = true;
      EXPECT_EQ(c.Font.Style, fsBold);
      EXPECT_EQ(c.Font.Height, R(f * s));
      // The y is negative because the origin is the grid's top left corner and the headline stands
      // above it.
      EXPECT_EQ(c.Args, (std::vector<int>{R((400 * s - tw) / 2), R(-1.5 * th)}));
    } else if (c.Text == "Zeile eins") {
      line = true;
      EXPECT_EQ(c.Font.Height, R(2.0 / 3 * f * s));
      // Unlike in e, 2 / 3 is taken in floating point here: f = 13 and s = 4.335 give a text
      // height of 38 and a y of 1447, which still fits on the 1500 high page.
      EXPECT_EQ(c.Args, (std::vector<int>{0, R(2.0 / 3 * f * s + s * 325)}));
    } else if (c.Text == inside->Caption) {
      in = true;
      EXPECT_EQ(c.Font.Height, R(12 * s));
    } else if (c.Text == "draussen") {
      out = true;
    }
  }
  EXPECT_TRUE(headline);
  EXPECT_TRUE(line);
  EXPECT_TRUE(in);
  EXPECT_FALSE(out);  // anchored outside the range: not printed
  // Curves with pen width round((width + 1) * s) in their colours.
  int red = 0;
  for (const TCanvasCall& c : canvas.CallsNamed("LineTo"))
    if (c.Pen.Color == clr::Red) {
      ++red;
      // The curves have PenWidth 1, hence the factor 2.
      EXPECT_EQ(c.Pen.Width, R(2 * s));
    }
  // 101 samples are joined by 100 segments.
  EXPECT_EQ(red, 100);
  // On screen the outside comment is there, with its connector.
  EXPECT_TRUE(outside->isVisibleTo(graf.get()));
  TRecordingCanvas screen(400, 300);
  graf->Raster->Paint(screen, TRect(0, 0, 400, 300));
  const auto connectors = screen.CallsNamed("LineTo");
  // The outside comment was added second and its connector is the last line painted, ending at the
  // middle of the comment's box.
  EXPECT_EQ(connectors.back().Args,
            (std::vector<int>{outside->x() + outside->width() / 2, outside->y() + outside->height() / 2}));
}

TEST_F(GrafPrintTest, WideHeadlineShrinksToThePlotPanel) {
  graf->PrintSettings.Headline = std::string(40, 'W');
  TRecordingCanvas canvas(2000, 1500);
  graf->DrawTo(canvas, false, false, {TDrawTarget::Printer, 2000, 1500});
  const int f = graf->UnitLabel->Font.Height;
  const double s = 1500.0 / (325 + f * 2 / 3 + f);
  for (const TCanvasCall& c : canvas.CallsNamed("TextOut"))
    if (c.Text == graf->PrintSettings.Headline) {
      // R(f * s) is the height a headline gets when it fits, as in the test before.
      EXPECT_LT(c.Font.Height, R(f * s));
      TRecordingCanvas measure(1, 1);
      measure.Font = c.Font;
      // Allows an overshoot of up to 40 pixels, one for each letter, so the test does not demand
      // an exact fit.
      EXPECT_LE(measure.TextWidth(c.Text), R(400 * s) + 40);
      // Leaves at the first match, so the failure below is reached only when no headline was
      // written.
      return;
    }
  ADD_FAILURE() << "no headline";
}

TEST_F(GrafPrintTest, BlackAndWhiteTurnsEveryLineAndTextBlack) {
  AddTwoComments();
  // Colours the zero line and a label as well, so that more than the curves has to be turned
  // black.
  graf->Raster->ZeroLineColor = clr::Blue;
  graf->AxisLabel->Font.Color = clr::Red;
  TRecordingCanvas canvas(2000, 1500);
  graf->DrawTo(canvas, true, true, {TDrawTarget::Printer, 2000, 1500});
  int lines = 0, texts = 0;
  for (const TCanvasCall& c : canvas.Calls()) {
    if (c.Name == "LineTo" || c.Name == "Rectangle" || c.Name == "Polyline") {
      ++lines;
      EXPECT_EQ(c.Pen.Color, clr::Black) << c.Name;
    }
    if (c.Name == "TextOut") {
      ++texts;
      EXPECT_EQ(c.Font.Color, clr::Black) << c.Text;
    }
    if (c.Name == "FillRect") {
      EXPECT_EQ(c.Brush.Color, clr::White);  // no background in black and white
    }
  }
  // The three curves alone give 300 segments, so more than that shows that grid or scale lines
  // were checked too. Both bounds keep the loop from passing on an empty recording.
  EXPECT_GT(lines, 300);
  EXPECT_GT(texts, 10);
}

TEST_F(GrafPrintTest, PreviewRunStoresByItsResult) {
  FileOutput out(dir.Path() / "preview.pdf");
  // Cancel keeps the old settings, OK stores the new ones, and Yes stores them and prints.
  const struct {
    int result;
    bool stores;
    bool prints;
  } cases[] = {{mrCancel, false, false}, {mrOk, true, false}, {mrYes, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    // Clears the output and the settings left by the pass before, so that each check sees this
    // pass alone; removing an absent file is no error.
    std::filesystem::remove(out.Pdf());
    graf->PrintSettings.BlackAndWhite = false;
    graf->PrintSettings.Headline = "alt";
    TModalScript modal;
    modal.Then([&](QDialog& d) {
      auto& dlg = static_cast<TPreviewDlg&>(d);
      EXPECT_EQ(dlg.TextDlg->HeadlineEdit->text().toStdString(), "alt");
      dlg.CB_SW->setChecked(true);
      dlg.TextDlg->HeadlineEdit->setText("neu");
      return c.result;
    });
    EXPECT_EQ(graf->ShowPrintPreview(), c.result);
    // The pointer is set only while the dialog is open; the drag test checks it from inside the
    // script.
    EXPECT_EQ(graf->Preview, nullptr);
    EXPECT_EQ(graf->PrintSettings.BlackAndWhite, c.stores);
    EXPECT_EQ(graf->PrintSettings.Headline, c.stores ? "neu" : "alt");
    EXPECT_EQ(std::filesystem::exists(out.Pdf()), c.prints);
  }
}

TEST_F(GrafPrintTest, PreviewShowsThePrinterAndItsPageAndDragsThePaper) {
  FileOutput out(dir.Path() / "drag.pdf");
  graf->PrintSettings.Orientation = 1;
  TModalScript modal;
  modal.Then([&](QDialog& d) {
    auto& dlg = static_cast<TPreviewDlg&>(d);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Testdrucker");
    dlg.resize(900, 700);
    dlg.PlacePaper();
    EXPECT_GT(dlg.Paper->width(), dlg.Paper->height());  // landscape
    EXPECT_EQ(graf->Preview, &dlg);
    EXPECT_TRUE(dlg.CB_Mitte->isChecked());
    // grab paints the box at once, so the offsets are read after a finished paint. The same is
    // done after each change below.
    dlg.pvPaintBox->grab();
    const int cx = dlg.PreviewOffsetX, cy = dlg.PreviewOffsetY;
    EXPECT_GT(cx, 0);
    dlg.PaperMouseDown({10, 10});
    EXPECT_FALSE(dlg.CB_Mitte->isChecked());
    dlg.PaperMouseMove({40, 30});
    dlg.PaperMouseUp();
    dlg.pvPaintBox->grab();
    // The drag from (10, 10) to (40, 30) moves the offsets by 30 and 20; pressing the mouse has
    // already switched centring off.
    EXPECT_EQ(dlg.PreviewOffsetX, cx + 30);
    EXPECT_EQ(dlg.PreviewOffsetY, cy + 20);
    dlg.CB_Mitte->click();
    dlg.pvPaintBox->grab();
    EXPECT_EQ(dlg.PreviewOffsetX, cx);
    EXPECT_EQ(dlg.PreviewOffsetY, cy);
    return mrOk;
  });
  graf->ShowPrintPreview();
  EXPECT_EQ(graf->PrintSettings.Orientation, 1);
  // True because the script clicked the box on again after the drag.
  EXPECT_TRUE(graf->PrintSettings.Centre);
}

TEST_F(GrafPrintTest, PageToPdfShowsTheGridWhereItWasDrawn) {
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) SKIP_FOR_MISSING_PEER() << "pdftoppm is not installed";
  FileOutput out(dir.Path() / "page.pdf");
  graf->PrintSettings.Background = true;
  graf->PlotPanel->SetColor(RGBColor(200, 220, 255));
  graf->Print();
  ASSERT_TRUE(std::filesystem::exists(out.Pdf()));
  // Where the page's drawing starts and how large it is, in the printer's pixels.
  std::unique_ptr<QPrinter> printer = printing::SelectPrinter(-1, 0);
  const QRect paint = printer->pageLayout().paintRectPixels(printer->resolution());
  const double dpi = printer->resolution();
  const int f = graf->UnitLabel->Font.Height;
  // The choice DrawTo makes: a page relatively wider than the widget is limited by its height,
  // less the room for texts, any other by its width. A paint area of 4700 x 6700 gives 10.9
  // against 20.6, so s = 4700 / 430.
  const double s = paint.width() / 430.0 >= paint.height() / 325.0 ? paint.height() / (325.0 + f * 2 / 3 + f)
                                                                    : paint.width() / 430.0;
  ASSERT_EQ(QProcess::execute("pdftoppm", {"-r", "50", "-png", "-singlefile", QString::fromStdString(out.Pdf().string()),
                                           QString::fromStdString((dir.Path() / "page").string())}),
            0);
  QImage png(QString::fromStdString((dir.Path() / "page.png").string()));
  ASSERT_FALSE(png.isNull());
  // Turns a position in the paint area into a pixel of the 50 dpi image. The margin is added
  // because the image shows the whole sheet: at 600 dpi, device pixel 1200 from the sheet's edge
  // becomes 100.
  const auto at = [&](double deviceX, double deviceY) {
    return png.pixelColor(static_cast<int>((paint.left() + deviceX) * 50 / dpi),
                          static_cast<int>((paint.top() + deviceY) * 50 / dpi));
  };
  // Between the grid lines and away from the curves the grid carries its background;
  // far below it the page is white.
  int background = 0;
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy) {
      const QColor c = at((32 + 350 + dx) * s, (2 + 245 + dy) * s);
      background += std::abs(c.red() - 200) < 8 && std::abs(c.green() - 220) < 8 && c.blue() > 245;
    }
  // More than half of the 25 probes must match, which leaves room for a grid line or blended
  // pixels among them.
  EXPECT_GT(background, 12);
  EXPECT_EQ(at((32 + 350) * s, (2 + 320) * s), QColor(Qt::white));  // below the x scale's labels
  EXPECT_EQ(at(100, paint.height() - 100), QColor(Qt::white));
}

TEST_F(GrafPrintTest, WithoutAPrinterPrintingSaysSo) {
  // The message appears only on a machine without printers, so elsewhere the test is skipped.
  if (!printing::PrinterNames().empty()) GTEST_SKIP() << "a printer is installed";
  graf->Print();
  ASSERT_FALSE(dialogs.Requests.empty());
  EXPECT_EQ(dialogs.Last().Text, "Kein Drucker installiert.");
}

TEST_F(GrafPrintTest, CopyToClipboardGivesAnImageOfTheWidgetsSize) {
  RecordingClipboard clipboard;
  SetClipboard(&clipboard);
  graf->CopyToClipboard();
  // The recorder is a local of this test, so it is taken out before it goes out of scope.
  SetClipboard(nullptr);
  EXPECT_EQ(clipboard.width, 430);
  EXPECT_EQ(clipboard.height, 325);
}

// ---- screenshots, to be looked at ----

TEST_F(GrafPrintTest, ScreenshotsOfTheWidget) {
  graf->PlotPanel->SetColor(clr::White);
  graf->SetStartZeit(45000.5);
  graf->Raster->AddComment(120, 80);
  graf->Raster->AddComment(260, 200);
  const struct {
    TTimeMode mode;
    double lo, hi;
    const char* file;
  } shots[] = {{tmNone, -1, 10, "PlotNone.png"}, {tmZeit, -60, 600, "PlotElapsed.png"},
               {tmUhrzeit, -60, 600, "PlotClock.png"}};
  // i % 101 restarts the time for each curve: sample 151 is point 50 of the second curve and, with
  // hi = 600, gets time 300. The curves point at this vector, so changing it in place is enough.
  for (const auto& shot : shots) {
    graf->SetTimeMode(shot.mode);
    // The curves follow their owner's samples: stretch their times over the range.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i].Time = (i % 101) * shot.hi / 100;
    graf->SetRange(shot.lo, shot.hi, -2, 10);
    const QImage picture = graf->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(picture.size(), QSize(430, 325));
    EXPECT_TRUE(picture.save(ShotPath(shot.file)));
  }
}

TEST_F(GrafPrintTest, ScreenshotsOfTheDialogs) {
  FileOutput out(dir.Path() / "shot.pdf");
  TModalScript modal;
  modal.Then([&](QDialog& d) {
    d.resize(900, 650);
    static_cast<TPreviewDlg&>(d).PlacePaper();
    EXPECT_TRUE(d.grab().toImage().convertToFormat(QImage::Format_RGB32).save(ShotPath("PrintPreview.png")));
    // Cancelling leaves the print settings as they were.
    return mrCancel;
  });
  graf->ShowPrintPreview();
  TKommentar* k = graf->Raster->AddComment(100, 100);
  TModalScript edit;
  // Needs its own script, as Edit opens a second dialog after the preview has closed.
  edit.Then([&](QDialog& d) {
    d.adjustSize();
    EXPECT_TRUE(d.grab().toImage().convertToFormat(QImage::Format_RGB32).save(ShotPath("CommentDialog.png")));
    return mrCancel;
  });
  k->Edit();
}

}  // namespace
