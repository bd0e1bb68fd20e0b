// The plot widget as a whole: layout, the common range, zoom, drag, soft scroll,
// and its printouts (printer, preview, clipboard).
#include "instruments/Graf.h"

#include <QCheckBox>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

#include "core/ui/DLG_Preview.h"
#include "platform/Clipboard.h"
#include "platform/GraphicsQt.h"
#include "platform/Numeric.h"

namespace {
int Scaled(double v) { return static_cast<int>(DelphiRound(v)); }
}  // namespace

// Later children lie above earlier ones, so the labels cover the raster; the overlay is raised
// above them all. XStrip belongs to the plot panel and carries the x scale, which is why scale and
// raster share their horizontal origin.
TGraf::TGraf(QWidget* owner) : QWidget(owner) {
  YScale = new TYScale(*this, this);
  PlotPanel = new TPlotPanel(this);
  XStrip = new QWidget(PlotPanel);
  Raster = new TRaster(*this, PlotPanel);
  XScale = new TXScale(*this, XStrip);
  UnitLabel = new TGrafLabel(PlotPanel, "mAh");
  AxisLabel = new TGrafLabel(PlotPanel, "t");
  UnitLabel->Color = AxisLabel->Color = PlotPanel->Color;
  PlaybackCursor = new QWidget(PlotPanel);
  PlaybackCursor->setAutoFillBackground(true);
  QPalette green = PlaybackCursor->palette();
  green.setColor(QPalette::Window, ToQColor(0x008000));
  PlaybackCursor->setPalette(green);
  PlaybackCursor->setGeometry(10, 0, 1, 1);
  PlaybackCursor->hide();
  PlotPanel->OverlayWidget->raise();
  // The raster changes its own limits first; this callback then carries them to the scales and the
  // curves.
  Raster->OnZoom = [this] { ApplyRasterRange(); };
  setGeometry(5, 5, 200, 100);
  Relayout();
}

TGraf::~TGraf() = default;

// Scale and raster each keep a copy of the mode. Their steps are recomputed after both have it and
// before they are repainted, so that grid and scale agree.
void TGraf::SetTimeMode(TTimeMode mode) {
  timeMode_ = mode;
  XScale->TimeMode = mode;
  Raster->TimeMode = mode;
  XScale->RecomputeStep();
  Raster->RecomputeSteps();
  XScale->update();
  Raster->update();
}

void TGraf::SetStartZeit(TDateTime start) {
  startZeit_ = start;
  XScale->StartTime = start;
  Raster->StartTime = start;
  XScale->update();
}

// A bevel counts only if it is drawn. With BevelWidth 2, BorderWidth 3 and both bevels the inset
// is 2 + 3 + 2 = 7 pixels.
int TGraf::FrameInset() const {
  return (BevelOuter != bvNone ? BevelWidth : 0) + BorderWidth + (BevelInner != bvNone ? BevelWidth : 0);
}

void TGraf::ApplyFrame() {
  Relayout();
  update();
}

// Places the children from the outside in, as each size depends on the one before. A widget of 200
// x 100 without a frame gets a y scale 30 wide, a plot panel of 170 x 100, a raster of 170 x 75
// and an x strip of 25 below it. In a very small widget sizes stop at 0 instead of going negative.
void TGraf::Relayout() {
  const int inset = FrameInset();
  const int iw = std::max(0, width() - 2 * inset), ih = std::max(0, height() - 2 * inset);
  YScale->setGeometry(inset, inset, std::min(30, iw), ih);
  PlotPanel->setGeometry(inset + YScale->width(), inset, std::max(0, iw - YScale->width()), ih);
  const int pw = PlotPanel->width(), ph = PlotPanel->height();
  const int gh = std::max(0, ph - 25);
  XStrip->setGeometry(0, gh, pw, ph - gh);
  XScale->setGeometry(0, 0, pw, XStrip->height());
  Raster->setGeometry(0, 0, pw, gh);
  // A curve must cover exactly the raster's area, or its points would not lie on the grid.
  for (TKurve* k : Curves) k->setGeometry(Raster->geometry());
  PlotPanel->OverlayWidget->setGeometry(0, 0, pw, ph);
  PlaybackCursor->setGeometry(PlaybackCursor->x(), Raster->y(), 1, std::max(1, gh));
  // The limits stay the same; only the size they are spread over is new, and the steps of both
  // scales depend on it too.
  Raster->SetRange(Raster->XMin, Raster->XMax, Raster->YMin, Raster->YMax);
  XScale->RecomputeStep();
  YScale->RecomputeStep();
  for (TGrafLabel* l : {UnitLabel, AxisLabel}) {
    // The labels grow with the widget: a height of 100 gives 100 / 30 + 9 = 12. AutoSize has to
    // run before the axis label is placed, because its position is counted back from the right and
    // lower edges.
    l->Font.Height = height() / 30 + 9;
    l->AutoSize();
  }
  UnitLabel->move(3, 3);
  AxisLabel->move(Raster->x() + Raster->width() - AxisLabel->width() - 5,
                  Raster->y() + Raster->height() - AxisLabel->height() - 5);
}

void TGraf::resizeEvent(QResizeEvent*) { Relayout(); }

// The labels and the y scale just take the colour here; TFPXY::SetHintergrundFarbe repaints
// afterwards.
void TGraf::SetBackground(TColor color) {
  PlotPanel->SetColor(color);
  UnitLabel->Color = AxisLabel->Color = color;
  YScale->Color = color;
}

void TGraf::SetTextColor(TColor color) {
  for (TGrafLabel* l : {UnitLabel, AxisLabel}) {
    // The font is changed in a copy and handed back through SetFont, so the label learns of the
    // change.
    TFont f = l->Font;
    f.Color = color;
    l->SetFont(f);
  }
  XScale->TextColor = YScale->TextColor = color;
}

void TGraf::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  TCanvas canvas(&painter);
  canvas.Brush = {clr::BtnFace, bsSolid};
  canvas.FillRect(TRect(0, 0, width(), height()));
  // Raised: light top-left, dark bottom-right; lowered the other way round.
  const auto bevel = [&](TBevelCut cut, int at) {
    if (cut == bvNone) return;
    const TColor light = clr::BtnHighlight, dark = clr::BtnShadow;
    const TColor tl = cut == bvRaised ? light : dark, br = cut == bvRaised ? dark : light;
    // Each pass draws one ring a pixel further in. At 0 with BevelWidth 2 and a width of 200, the
    // vertical lines lie at 0 and 199, then at 1 and 198.
    for (int i = 0; i < BevelWidth; ++i) {
      const int l = at + i, t = at + i, r = width() - 1 - at - i, b = height() - 1 - at - i;
      canvas.Pen = {tl, 1};
      canvas.MoveTo(l, b);
      canvas.LineTo(l, t);
      canvas.LineTo(r, t);
      canvas.Pen = {br, 1};
      canvas.LineTo(r, b);
      canvas.LineTo(l - 1, b);
    }
  };
  bevel(BevelOuter, 0);
  bevel(BevelInner, (BevelOuter != bvNone ? BevelWidth : 0) + BorderWidth);
}

// The common way to a new range: raster, both scales and every curve get the same four values.
// Limits that are not finite are ignored, the rest are clipped to the permitted bounds and put in
// order. OnZoomChanged comes last, when all parts agree, and is not called for a refused range.
void TGraf::SetRange(double xLow, double xHigh, double yLow, double yHigh) {
  if (!std::isfinite(xLow) || !std::isfinite(xHigh) || !std::isfinite(yLow) || !std::isfinite(yHigh)) return;
  yHigh = std::min(yHigh, MaxY);
  yLow = std::max(yLow, MinY);
  xHigh = std::min(xHigh, MaxX);
  xLow = std::max(xLow, MinX);
  if (xLow > xHigh) std::swap(xLow, xHigh);
  if (yLow > yHigh) std::swap(yLow, yHigh);
  const auto bad = [](double d) { return d < 1e-15 || d > 1e15; };
  // A span below 1e-15, which includes equal limits, or above 1e15 keeps the previous range.
  if (bad(std::fabs(xHigh - xLow)) || bad(std::fabs(yHigh - yLow))) return;
  // Holds the span to at least a ten-thousandth of the lower limit's magnitude: 1000 to 1000.01
  // becomes 1000 to 1000.1.
  xHigh = std::max(xHigh, xLow + std::fabs(xLow) / 10000);
  yHigh = std::max(yHigh, yLow + std::fabs(yLow) / 10000);
  Raster->SetRange(xLow, xHigh, yLow, yHigh);
  YScale->SetRange(yLow, yHigh);
  XScale->SetRange(xLow, xHigh);
  for (TKurve* k : Curves) k->SetRange(xLow, xHigh, yLow, yHigh);
  if (OnZoomChanged) OnZoomChanged();
}

// The plot panel owns the curve as its Qt parent, and Curves only refers to it. Range and geometry
// are copied from the existing parts, so a curve added late fits at once.
TKurve* TGraf::AddCurve() {
  auto* k = new TKurve(PlotPanel);
  k->setGeometry(Raster->geometry());
  k->SetRange(XScale->XMin, XScale->XMax, YScale->YMin, YScale->YMax);
  // Puts the curve above the raster but below the labels.
  k->stackUnder(UnitLabel);
  // Qt does not show a child by itself when it is added to a parent that is already visible.
  k->show();
  Curves.push_back(k);
  return k;
}

void TGraf::ApplyRasterRange() {
  SetRange(static_cast<double>(Raster->XMin), static_cast<double>(Raster->XMax), static_cast<double>(Raster->YMin),
           static_cast<double>(Raster->YMax));
  PlotPanel->update();
  XScale->update();
  YScale->update();
}

void TGraf::ZoomAxis(bool yAxis, double factor) {
  const double lo = yAxis ? YScale->YMin : XScale->XMin, hi = yAxis ? YScale->YMax : XScale->XMax;
  const double c = (lo + hi) / 2, half = (hi - lo) / 2 * factor;
  if (yAxis)
    SetRange(XScale->XMin, XScale->XMax, c - half, c + half);
  else
    SetRange(c - half, c + half, YScale->YMin, YScale->YMax);
  PlotPanel->update();
  if (yAxis)
    YScale->update();
  else
    XScale->update();
}

// Zooming in and then out does not restore the range, since 0.5 * 1.5 leaves 0.75 of the span.
void TGraf::ZoomYIn() { ZoomAxis(true, 0.5); }
void TGraf::ZoomYOut() { ZoomAxis(true, 1.5); }
void TGraf::ZoomXIn() { ZoomAxis(false, 0.5); }
void TGraf::ZoomXOut() { ZoomAxis(false, 1.5); }

void TGraf::ScrollBy(int pixels) {
  if (!SoftScroll || pixels <= 0) {
    PlotPanel->update();
    XScale->update();
    return;
  }
  const int w = Raster->width(), h = Raster->height();
  // The picture moves; the grid and the newest segments of every curve are
  // painted into the strip it uncovers, the frame's right edge stays.
  Raster->StripWidth = pixels;
  // A curve with fewer than two listed points has no segment to add. The pending counts are set
  // before the scroll, because painting the uncovered strip relies on them.
  for (TKurve* k : Curves)
    if (k->DisplayList.size() > 1) k->PendingSegments = pixels;
  // Given a rectangle, Qt moves only the pixels in it and leaves the child widgets in place. For a
  // raster of 170 x 75 it spans x 2 to 166 and y 2 to 73, so the frame lines around it do not
  // move.
  PlotPanel->scroll(-pixels, 0, QRect(2, 2, std::max(0, w - 5), std::max(0, h - 3)));
  XScale->update();
}

// ---- the scales' mouse ----

void TGraf::YScaleMouseDown(TPoint p, bool left) {
  if (!left || !YDragAllowed()) return;
  YDragActive = true;
  LastMouse = p;
}

void TGraf::YScaleMouseMove(TPoint p, bool shift) {
  if (!YDragActive || !YDragAllowed()) return;
  const double ymin = YScale->YMin, ymax = YScale->YMax;
  // Converts the mouse's path into axis units: 5 pixels down on a height of 75 and a range of 0 to
  // 15 give d = 1. The range becomes 1 to 16, so the curve follows the mouse; with Shift it
  // becomes -1 to 16.
  const double d = (p.Y - LastMouse.Y) * (ymax - ymin) / std::max(1, Raster->height());
  if (shift)
    SetRange(XScale->XMin, XScale->XMax, ymin - d, ymax + d);
  else
    SetRange(XScale->XMin, XScale->XMax, ymin + d, ymax + d);
  PlotPanel->update();
  YScale->update();
  // The next move is measured from here, as the range has already taken up this one.
  LastMouse = p;
}

void TGraf::XScaleMouseDown(TPoint p, bool left) {
  if (!left || !XDragAllowed()) return;
  XDragActive = true;
  LastMouse = p;
}

void TGraf::XScaleMouseMove(TPoint p, bool shift) {
  if (!XDragActive || !XDragAllowed()) return;
  const double xmin = XScale->XMin, xmax = XScale->XMax;
  const int gw = std::max(1, Raster->width());
  const double d = (p.X - LastMouse.X) * (xmax - xmin) / gw;
  if (shift) {
    // The span per pixel after the change. A path longer than half the span would cross the limits
    // and make this negative; the test refuses that, as well as extreme zooms.
    const double perPixel = ((xmax - d) - (xmin + d)) / gw;
    if (perPixel > 1e-6 && perPixel < 1e6) SetRange(xmin + d, xmax - d, YScale->YMin, YScale->YMax);
  } else {
    // The sign is opposite to the y axis because pixels count rightwards with x but downwards
    // against y. Dragging right lowers both limits, and the curve moves right with the mouse.
    SetRange(xmin - d, xmax - d, YScale->YMin, YScale->YMax);
  }
  PlotPanel->update();
  XScale->update();
  LastMouse = p;
}

void TGraf::ScaleMouseUp() {
  YDragActive = false;
  XDragActive = false;
}

// ---- printouts ----

void TGraf::DrawTo(TCanvas& canvas, bool bw, bool background, const TDrawTarget& target) {
  const int w = std::max(1, width()), h = std::max(1, height());
  const int f = std::abs(UnitLabel->Font.Height);
  const int n = static_cast<int>(PrintSettings.Comments.size());
  // Height for the texts outside the plot: a full line for the headline and two thirds of one per
  // comment. With f = 12 and three comments this is 24 + 12 = 36.
  const int e = n * f * 2 / 3 + f;
  const int plotW = PlotPanel->width(), plotH = PlotPanel->height();
  double s = 1;
  int dx = 0, dy = 0;
  switch (target.Kind) {
    case TDrawTarget::Printer:
      // The tighter direction decides the scale. For a widget of 200 x 100, a page of 1000 x 1000
      // gives 5 by its width; a page of 2000 x 1000 is decided by its height, where e is added:
      // 1000 / 136, about 7.35.
      s = static_cast<double>(target.Width) / w >= static_cast<double>(target.Height) / h
              ? static_cast<double>(target.Height) / (h + e)
              : static_cast<double>(target.Width) / w;
      s *= PrintSettings.Scale;
      dx = PrintSettings.PrintOffsetX;
      dy = PrintSettings.PrintOffsetY;
      break;
    case TDrawTarget::Bitmap: break;
    case TDrawTarget::Preview: {
      s = static_cast<double>(target.Height) / h > static_cast<double>(target.Width) / w
              ? static_cast<double>(target.Width) / w
              : static_cast<double>(target.Height) / (h + e);
      s *= PrintSettings.Scale;
      // References, so centring below writes back to the open dialog, or to the settings when
      // there is none. These offsets are in preview pixels, while dx and dy are in unscaled widget
      // pixels.
      int& ox = Preview ? Preview->PreviewOffsetX : PrintSettings.PreviewOffsetX;
      int& oy = Preview ? Preview->PreviewOffsetY : PrintSettings.PreviewOffsetY;
      dx = Scaled(ox / s);
      dy = Scaled(oy / s);
      canvas.Brush = {clr::White, bsSolid};
      canvas.FillRect(TRect(0, 0, target.Width, target.Height));
      if (Preview ? Preview->CB_Mitte->isChecked() : PrintSettings.Centre) {
        // A preview 800 wide at s = 2 is 400 widget pixels; half of that less half of 170 + 30
        // gives dx = 100, stored as ox = 200.
        dx = Scaled(target.Width / 2.0 / s - (plotW + YScale->width()) / 2.0);
        dy = Scaled(target.Height / 2.0 / s - plotH / 2.0);
        ox = Scaled(dx * s);
        oy = Scaled(dy * s);
      }
      // Kept unscaled, so the printer branch can apply the same position at its own resolution.
      PrintSettings.PrintOffsetX = dx;
      PrintSettings.PrintOffsetY = dy;
      break;
    }
  }
  // Each part draws in scaled pixels from its own top-left corner.
  const auto origin = [&](int x, int y) { canvas.SetWindowOrg(Scaled(-x * s), Scaled(-y * s)); };
  origin(YScale->x() + dx + 2, YScale->y() + dy + 2);
  YScale->PrintTo(canvas, s, bw, background);
  origin(PlotPanel->x() + dx + 2, XStrip->y() + dy + 2);
  XScale->PrintTo(canvas, s, bw);
  origin(PlotPanel->x() + dx + 2, PlotPanel->y() + dy + 2);
  // The raster goes first, as its background would cover the curves. Curves, headline and labels
  // all use the origin set for the plot panel.
  Raster->PrintTo(canvas, s, bw, background);
  for (const TKurve* k : Curves) k->PrintTo(canvas, s, bw);
  PrintHeadlineAndLabels(canvas, s, bw, background);
  canvas.SetWindowOrg(0, 0);
}

// Expects the canvas origin at the plot panel's corner: the headline therefore has a negative y,
// and the comments start beyond the panel's height.
void TGraf::PrintHeadlineAndLabels(TCanvas& canvas, double s, bool bw, bool background) {
  const int f = std::abs(UnitLabel->Font.Height);
  const double plotW = PlotPanel->width() * s;
  canvas.Brush = {clr::White, bsClear};
  if (!PrintSettings.Headline.empty()) {
    TFont font = UnitLabel->Font;
    font.Style = fsBold;
    font.Color = clr::Black;
    font.Height = Scaled(f * s);
    canvas.Font = font;
    int tw = canvas.TextWidth(PrintSettings.Headline);
    // A headline wider than the plot is shrunk in proportion: height 24 at 400 pixels on a plot of
    // 300 becomes 18. It is measured again because centring needs the new width.
    if (tw > plotW && tw > 0) {
      font.Height = Scaled(font.Height * plotW / tw);
      canvas.Font = font;
      tw = canvas.TextWidth(PrintSettings.Headline);
    }
    const int th = canvas.TextHeight(PrintSettings.Headline);
    canvas.TextOut(Scaled((plotW - tw) / 2), Scaled(-1.5 * th), PrintSettings.Headline);
  }
  const double lineHeight = 2.0 / 3.0 * f * s;
  for (std::size_t i = 0; i < PrintSettings.Comments.size(); ++i) {
    const std::string& line = PrintSettings.Comments[i];
    TFont font = UnitLabel->Font;
    font.Style = 0;
    font.Color = clr::Black;
    font.Height = Scaled(lineHeight);
    canvas.Font = font;
    const int tw = canvas.TextWidth(line);
    if (tw > plotW && tw > 0) {
      font.Height = Scaled(font.Height * plotW / tw);
      canvas.Font = font;
    }
    // With f = 12 and s = 2 a line takes 16 pixels, so under a panel 100 high the comments start
    // at 216, 232 and so on.
    canvas.TextOut(Scaled(YScale->x() * s), Scaled((i + 1) * lineHeight + s * PlotPanel->height()), line);
  }
  const TColor ink = bw ? clr::Black : AxisLabel->Font.Color;
  const auto label = [&](TGrafLabel* l, bool atAxis) {
    TFont font = l->Font;
    font.Height = Scaled(font.Height * s);
    font.Color = ink;
    canvas.Font = font;
    canvas.Brush = {PlotPanel->Color, background ? bsSolid : bsClear};
    const int tw = canvas.TextWidth(l->Caption), th = canvas.TextHeight(l->Caption);
    // The margins of 3 and 5 pixels are those of Relayout, scaled, so the labels sit as they do on
    // the screen.
    const int x = atAxis ? Scaled(plotW - tw - 5 * s) : Scaled(3 * s);
    const int y = atAxis ? Scaled(Raster->height() * s - th - 5 * s) : Scaled(3 * s);
    canvas.TextOut(x, y, l->Caption);
  };
  label(UnitLabel, false);
  label(AxisLabel, true);
}

int TGraf::ShowPrintPreview() {
  TPreviewRequest request;
  request.Settings = &PrintSettings;
  request.Owner = this;
  // The check boxes are read at each drawing, so a changed option shows at the next repaint.
  // Storing the dialog in Preview lets DrawTo use its offsets and centring.
  request.Draw = [this](TCanvas& canvas, TPreviewDlg& dlg) {
    DrawTo(canvas, dlg.CB_SW->isChecked(), dlg.cb_Hintergrund->isChecked(),
           {TDrawTarget::Preview, dlg.pvPaintBox->width(), dlg.pvPaintBox->height()});
  };
  request.Print = [this] { Print(); };
  request.Opened = [this](TPreviewDlg* dlg) { Preview = dlg; };
  return RunPrintPreview(request);
}

// Takes its options from PrintSettings, not from the dialog's boxes; DrawTo leaves the position
// there whenever it draws the preview.
void TGraf::Print() {
  printing::PrintPage(PrintSettings, "Plot", [this](TCanvas& canvas, int w, int h) {
    DrawTo(canvas, PrintSettings.BlackAndWhite, PrintSettings.Background, {TDrawTarget::Printer, w, h});
  });
}

void TGraf::CopyToClipboard() {
  TBitmap bitmap(std::max(1, width()), std::max(1, height()));
  DrawTo(bitmap.Canvas(), false, true, {TDrawTarget::Bitmap, bitmap.Width(), bitmap.Height()});
  // The canvas has to finish with the picture before the clipboard takes it.
  bitmap.Canvas().Release();
  Clipboard().SetBitmap(bitmap);
}
