// The parts of the plot widget: grid with its comments, the two scales, the
// curves and the labels, each painting itself through a canvas.
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "instruments/DLG_Kommentar.h"
#include "instruments/Graf.h"
#include "platform/Dialogs.h"
#include "platform/Numeric.h"

namespace {

TPoint At(const QMouseEvent* e) { return {e->position().toPoint().x(), e->position().toPoint().y()}; }

TFont Arial(int height, TFontStyles style = 0, TColor color = clr::Black) {
  TFont f;
  f.Name = "Arial";
  f.Height = height;
  f.Style = style;
  f.Color = color;
  return f;
}

// Width and height of a text in a font, as a label sizes itself.
TPoint TextExtent(const TFont& font, const std::string& text) {
  // A throwaway one-pixel bitmap supplies a canvas to measure with, so a text can be sized before
  // its widget is ever painted.
  TBitmap scratch(1, 1);
  TCanvas& c = scratch.Canvas();
  c.Font = font;
  return {c.TextWidth(text), c.TextHeight(text)};
}

TColor Ink(TColor c, bool blackAndWhite) { return blackAndWhite ? clr::Black : c; }

int GrafPartsScaled(double v) { return static_cast<int>(DelphiRound(v)); }

}  // namespace

// ---- parts and labels ----

void TGrafPart::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  TCanvas canvas(&painter);
  const QRect r = event->rect();
  // QRect::right() and bottom() name the last pixel inside, while TRect ends one past it: a dirty
  // area 10 pixels wide from 0 has right() 9 and becomes 0 to 10.
  Paint(canvas, TRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
}

TGrafLabel::TGrafLabel(QWidget* parent, std::string caption)
    : TGrafPart(parent), Caption(std::move(caption)), Font(Arial(12, fsBold, 8421504)) {
  AutoSize();
}

void TGrafLabel::SetCaption(std::string caption) {
  Caption = std::move(caption);
  AutoSize();
  update();
}

// The size has to follow the font, because Paint writes at (0, 0) and anything beyond the widget's
// edge is cut off.
void TGrafLabel::SetFont(const TFont& font) {
  Font = font;
  AutoSize();
  update();
}

void TGrafLabel::AutoSize() {
  const TPoint e = TextExtent(Font, Caption);
  // An empty caption can measure zero, so each side is kept at one pixel or more.
  resize(std::max(1, e.X), std::max(1, e.Y));
}

void TGrafLabel::Paint(TCanvas& canvas, const TRect&) {
  canvas.Font = Font;
  canvas.Brush = {Color, bsSolid};
  canvas.TextOut(0, 0, Caption);
}

// ---- the plot panel ----

namespace {
// Qt paints child widgets over their parent, so the panel could not draw the rubber band over grid
// and curves in its own paint event. This child does it instead, as long as it is the topmost one.
class TOverlayWidget : public QWidget {
 public:
  TOverlayWidget(TPlotPanel* panel) : QWidget(panel), panel_(panel) {
    // Without this the overlay would take the mouse events meant for the grid and the comments
    // beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TCanvas canvas(&painter);
    panel_->Overlay.Paint(canvas);
  }

 private:
  TPlotPanel* panel_;
};
}  // namespace

TPlotPanel::TPlotPanel(QWidget* parent) : QWidget(parent), OverlayWidget(new TOverlayWidget(this)) {
  // A change of the figures repaints only through the overlay widget; the panel itself does not
  // draw them.
  Overlay.OnChanged = [this] { OverlayWidget->update(); };
}

void TPlotPanel::SetColor(TColor color) {
  Color = color;
  update();
}

void TPlotPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  TCanvas canvas(&painter);
  canvas.Brush = {Color, bsSolid};
  canvas.FillRect(TRect(0, 0, width(), height()));
}

// ---- comments ----

TKommentar::TKommentar(QWidget* plotPanel) : QWidget(plotPanel), Font(Arial(12)) {}

void TKommentar::SetCaption(std::string caption) {
  Caption = std::move(caption);
  AutoSize();
  update();
}

void TKommentar::AutoSize() {
  const TPoint e = TextExtent(Font, Caption);
  resize(std::max(1, e.X), std::max(1, e.Y));
}

void TKommentar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  TCanvas canvas(&painter);
  canvas.Brush = {Color, bsSolid};
  canvas.FillRect(TRect(0, 0, width(), height()));
  canvas.Font = Font;
  canvas.TextOut(0, 0, Caption);
}

// Keeps the press point in the label's own pixels; MouseMove relies on that.
void TKommentar::MouseDown(TPoint p) {
  DragActive = true;
  DragStart = p;
}

void TKommentar::MouseMove(TPoint p) {
  // Edit sets this flag when its dialog closes, and one move event is then swallowed whether or
  // not a drag is active.
  if (IgnoreNextMove) {
    IgnoreNextMove = false;
    return;
  }
  if (!DragActive) return;
  // The position is relative to the label, which moves along, so DragStart stays valid for the
  // whole drag. With the label at 100, pressed at 5 and the mouse now at 12, it moves to 107,
  // where the same mouse position reads 5 again.
  move(x() + p.X - DragStart.X, y() + p.Y - DragStart.Y);
}

// Reports the end of a drag once; a release without a preceding press does nothing. A click
// without movement counts as a drag too and calls OnMoved with the position unchanged.
void TKommentar::MouseUp() {
  if (!DragActive) return;
  DragActive = false;
  if (OnMoved) OnMoved(*this);
}

void TKommentar::Edit() {
  TKommentarDlg dlg(this);
  dlg.Prepare(Caption, static_cast<double>(AnchorX), static_cast<double>(AnchorY), &Font);
  // No font is copied here: the dialog was given the address of Font, and the handler only
  // measures the text again and repaints.
  dlg.OnFontChanged = [this] {
    AutoSize();
    update();
  };
  const int result = dlg.Run();
  // Any drag ends here, so that mouse moves arriving after the dialog do not pull the label along.
  DragActive = false;
  IgnoreNextMove = true;
  // Leaves before either result is looked at, so caption, anchor and deletion mark stay as they
  // were.
  if (!dlg.Converted) return;
  if (result == mrOk) {
    SetCaption(dlg.Text());
    // The dialog works in double precision: an anchor it gave back unchanged keeps its own digits.
    if (dlg.AnchorX != static_cast<double>(AnchorX)) AnchorX = dlg.AnchorX;
    if (dlg.AnchorY != static_cast<double>(AnchorY)) AnchorY = dlg.AnchorY;
    // The new caption may have changed the size and the anchor may be another point; the grid's
    // handler repaints, which redraws the connector to match.
    if (OnMoved) OnMoved(*this);
  } else if (result == kDeleteComment) {
    // The mark must be set before the call: the grid only starts its timer there and later finds
    // the label by this flag. The label has to outlive this method, which is still running on it.
    MarkedForDeletion = true;
    if (OnDelete) OnDelete(*this);
  }
}

void TKommentar::mousePressEvent(QMouseEvent* e) { MouseDown(At(e)); }
void TKommentar::mouseMoveEvent(QMouseEvent* e) { MouseMove(At(e)); }
void TKommentar::mouseReleaseEvent(QMouseEvent*) { MouseUp(); }
void TKommentar::mouseDoubleClickEvent(QMouseEvent*) { Edit(); }

// ---- the grid ----

TRaster::TRaster(TGraf& graf, TPlotPanel* plotPanel) : TGrafPart(plotPanel), graf_(graf), panel_(plotPanel) {
  setCursor(Qt::CrossCursor);
  // Delivers move events with no button pressed, which the read-out needs to follow the mouse.
  setMouseTracking(true);
  DeletionTimer.SetEnabled(false);
  DeletionTimer.SetInterval(50);
  DeletionTimer.OnTimer = [this] { DeletionTimerTick(); };
}

// The comments are children of the panel, not of the grid, so Qt would not free them with the
// grid, and their handlers hold a pointer to it.
TRaster::~TRaster() { ClearComments(); }

// These four conversions count pixels from the grid's own corner. Whatever lives in panel
// coordinates, such as comments and the rubber band, must add or subtract x() and y().
int TRaster::XToPixel(Extended x) const { return grafmap::RasterX(x, XMin, XMax, width()); }
int TRaster::YToPixel(Extended y) const { return grafmap::PlotY(y, YMin, YMax, height()); }
Extended TRaster::PixelToX(int px) const { return grafmap::RasterPixelToX(px, XMin, XMax, width()); }
Extended TRaster::PixelToY(int py) const { return grafmap::RasterPixelToY(py, YMin, YMax, height()); }

void TRaster::SetRange(Extended x1, Extended x2, Extended y1, Extended y2) {
  // NaN has to be caught here, because every comparison with it is false and the span test below
  // would let it through.
  if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const auto bad = [](Extended d) { return d < 1e-15L || d > 1e15L; };
  if (bad(x2 - x1) || bad(y2 - y1)) return;
  // Keeps the span at a thousandth of the lower end's magnitude or more: 1000 to 1000.5 becomes
  // 1000 to 1001. This comes after sorting, so only the upper end moves.
  x2 = std::max(x2, x1 + std::fabs(x1) / 1000);
  y2 = std::max(y2, y1 + std::fabs(y1) / 1000);
  XMin = x1;
  XMax = x2;
  YMin = y1;
  YMax = y2;
  // The steps are measured in pixels through the new range, so the four limits must be stored
  // first.
  RecomputeSteps();
  for (TKommentar* k : Comments) PlaceComment(*k);
  update();
}

// The step functions receive a callback that tells how many pixels a candidate step covers. The
// result therefore depends on the widget's size and TimeMode as well as the range, and is stale
// after a change of either until this runs again.
void TRaster::RecomputeSteps() {
  const double range = static_cast<double>(XMax - XMin);
  XStep = grafsteps::XStep(static_cast<TTimeMode>(TimeMode), range,
                           [this](double s) { return std::abs(XToPixel(XMin + s) - XToPixel(XMin)) * 1.0; },
                           true);
  YStep = grafsteps::YStep(static_cast<double>(YMax - YMin),
                           [this](double s) { return std::abs(YToPixel(YMin + s) - YToPixel(YMin)) * 1.0; });
}

// The stored data coordinates are what counts; the pixel position is derived from them again after
// each range change, so a label travels with the data.
void TRaster::PlaceComment(TKommentar& k) const {
  k.move(XToPixel(k.LabelX) + x(), YToPixel(k.LabelY) + y());
}

// Pins the anchor to the clicked point and puts the label's corner 10 pixels right and below: a
// click at (50, 40) anchors there and takes the label position from (60, 50). The new label goes
// into Comments, through which the grid later frees it.
TKommentar* TRaster::AddComment(int px, int py) {
  const Extended ax = PixelToX(px), ay = PixelToY(py);
  auto* k = new TKommentar(panel_);
  k->SetCaption(graftext::CommentText(static_cast<TTimeMode>(TimeMode), static_cast<double>(ax),
                                      static_cast<double>(ay), static_cast<double>(XMin), static_cast<double>(XMax),
                                      StartTime));
  k->AnchorX = ax;
  k->AnchorY = ay;
  k->LabelX = PixelToX(px + 10);
  k->LabelY = PixelToY(py + 10);
  PlaceComment(*k);
  k->OnMoved = [this](TKommentar& c) { CommentMoved(c); };
  k->OnDelete = [this](TKommentar& c) { DeleteMarkedComment(c); };
  Comments.push_back(k);
  // A child widget created after its parent was shown stays hidden until it is shown explicitly.
  k->show();
  update();
  return k;
}

// The reverse of PlaceComment: turns the label's pixel position back into data coordinates. The
// anchor stays, and the repaint draws the connector to the new place.
void TRaster::CommentMoved(TKommentar& k) {
  k.LabelX = PixelToX(k.x() - x());
  k.LabelY = PixelToY(k.y() - y());
  update();
}

// A label cannot be freed inside its own handler: the timer frees it afterwards.
void TRaster::DeleteMarkedComment(TKommentar&) { DeletionTimer.SetEnabled(true); }

void TRaster::DeletionTimerTick() {
  const auto it = std::find_if(Comments.begin(), Comments.end(), [](TKommentar* k) { return k->MarkedForDeletion; });
  if (it != Comments.end()) {
    TKommentar* k = *it;
    // Taken off the list before it is freed, so that no paint or range change can reach a dead
    // label.
    Comments.erase(it);
    delete k;
  }
  DeletionTimer.SetEnabled(false);
  update();
}

void TRaster::ClearComments() {
  std::vector<TKommentar*> all;
  // The list is emptied first, so it never holds a pointer to a label already freed.
  all.swap(Comments);
  for (TKommentar* k : all) delete k;
  update();
}

void TRaster::Paint(TCanvas& canvas, const TRect& dirty) {
  const int w = width(), h = height();
  // A soft scroll asks only for the strip it uncovered: no connectors there.
  const bool stripOnly = StripWidth > 0 && dirty.Left >= w - StripWidth - 3;
  // Valid for a single paint, so the next full one draws the connectors again. With a width of 500
  // and a strip of 4, the strip case needs a dirty area starting at 493 or further right.
  StripWidth = 0;
  canvas.Pen = {GridColor, 1};
  canvas.Brush = {panel_->Color, bsSolid};
  // Fills the background in the panel's colour and draws the frame in the grid colour; everything
  // after it is drawn on top.
  canvas.Rectangle(0, 0, w, h);
  for (double t : grafsteps::Ticks(static_cast<double>(XMin), static_cast<double>(XMax), static_cast<double>(XStep), false)) {
    const int px = XToPixel(t);
    canvas.MoveTo(px, 0);
    canvas.LineTo(px, h);
  }
  const int left = XToPixel(XMin), right = XToPixel(XMax);
  for (double t : grafsteps::Ticks(static_cast<double>(YMin), static_cast<double>(YMax), static_cast<double>(YStep), false)) {
    const int py = YToPixel(t);
    canvas.MoveTo(left, py);
    canvas.LineTo(right, py);
  }
  canvas.Pen = {ZeroLineColor, 1};
  const int x0 = XToPixel(0), y0 = YToPixel(0);
  canvas.MoveTo(x0, YToPixel(YMax));
  canvas.LineTo(x0, YToPixel(YMin));
  canvas.MoveTo(left, y0);
  canvas.LineTo(right, y0);
  if (stripOnly) return;
  for (const TKommentar* k : Comments) {
    canvas.MoveTo(XToPixel(k->AnchorX), YToPixel(k->AnchorY));
    // Labels are placed in panel coordinates, hence the subtraction. The line ends at the label's
    // centre, and the label, a widget of its own, covers that end.
    canvas.LineTo(k->x() - x() + k->width() / 2, k->y() - y() + k->height() / 2);
  }
}

void TRaster::PrintTo(TCanvas& canvas, double s, bool bw, bool background) const {
  const int w = width(), h = height();
  const int sw = GrafPartsScaled(w * s), sh = GrafPartsScaled(h * s);
  const double xr = static_cast<double>(XMax - XMin), yr = static_cast<double>(YMax - YMin);
  const double xmin = static_cast<double>(XMin), ymin = static_cast<double>(YMin);
  // Scales before rounding, so the printout is finer than the screen's whole pixels. With a width
  // of 501, a range of 10 and scale 4, a point 5 above the minimum lands on 500 / 10 * 5 * 4 =
  // 1000.
  const auto px = [&](double x) { return grafmap::RoundPixel((w - 1) / xr * (x - xmin) * s, grafmap::kOffscreenX); };
  const auto py = [&](double y) {
    return grafmap::RoundPixel((h - 1 - (y - ymin) * (h - 1) / yr) * s, grafmap::kOffscreenY);
  };
  const auto line = [&](int x1, int y1, int x2, int y2) {
    // The offscreen values are markers, not positions, so a line with such an end is dropped whole
    // instead of being drawn to a false point.
    if (x1 == grafmap::kOffscreenX || x2 == grafmap::kOffscreenX || y1 == grafmap::kOffscreenY ||
        y2 == grafmap::kOffscreenY)
      return;
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  };
  // Comment boxes and connectors may reach past the grid; the clip keeps them off the scales. It
  // must be reset at the end, as the canvas is the caller's.
  canvas.SetClipRect(TRect(0, 0, sw, sh));
  if (background && !bw) {
    canvas.Brush = {panel_->Color, bsSolid};
    canvas.FillRect(TRect(0, 0, sw, sh));
  }
  canvas.Pen = {Ink(GridColor, bw), 1};
  for (double t : grafsteps::Ticks(xmin, static_cast<double>(XMax), static_cast<double>(XStep), false)) {
    const int x = px(t);
    // A line on the left edge is left out; the closing frame covers it.
    if (x > 0) line(x, 0, x, sh);
  }
  for (double t : grafsteps::Ticks(ymin, static_cast<double>(YMax), static_cast<double>(YStep), false)) {
    const int y = py(t);
    line(px(xmin), y, px(static_cast<double>(XMax)), y);
  }
  canvas.Pen = {Ink(ZeroLineColor, bw), 1};
  // Zero lines are printed only if zero lies within the range: with -1.2 to 11.2 it does, with 5
  // to 10 it does not.
  if (XMin <= 0 && 0 <= XMax) line(px(0), py(static_cast<double>(YMax)), px(0), py(ymin));
  if (YMin <= 0 && 0 <= YMax) line(px(xmin), py(0), px(static_cast<double>(XMax)), py(0));
  for (const TKommentar* k : Comments) {
    // Comments go by their anchor: one on or beyond the edge of the range is left out together
    // with its label and connector.
    if (!(k->AnchorX > XMin && k->AnchorX < XMax && k->AnchorY > YMin && k->AnchorY < YMax)) continue;
    TFont font = k->Font;
    font.Height = GrafPartsScaled(font.Height * s);
    font.Color = Ink(font.Color, bw);
    // The scaled font must be on the canvas before the text is measured, since box and connector
    // use sizes in printout pixels.
    canvas.Font = font;
    const int tw = canvas.TextWidth(k->Caption), th = canvas.TextHeight(k->Caption);
    const int lx = px(static_cast<double>(k->LabelX)), ly = py(static_cast<double>(k->LabelY));
    canvas.Pen = {Ink(ZeroLineColor, bw), 1};
    line(px(static_cast<double>(k->AnchorX)), py(static_cast<double>(k->AnchorY)), lx + tw / 2, ly + th / 2);
    if (lx == grafmap::kOffscreenX || ly == grafmap::kOffscreenY) continue;
    // Drawn after the connector so that the box hides its inner end; it is white whatever the
    // label's own colour.
    canvas.Brush = {clr::White, bsSolid};
    canvas.FillRect(TRect(lx, ly, lx + tw, ly + th));
    canvas.TextOut(lx, ly, k->Caption);
  }
  // The frame comes last, over the ends of the lines, with a clear brush so that it does not wipe
  // out the contents.
  canvas.Pen = {Ink(GridColor, bw), 1};
  canvas.Brush = {clr::White, bsClear};
  canvas.Rectangle(0, 0, sw, sh);
  canvas.ResetClipRect();
}

void TRaster::MouseDown(TPoint p, bool left) {
  if (Locked || SelectionDisabled || !left) return;
  Selector = std::make_unique<TSelector>();
  Selector->Overlay = &panel_->Overlay;
  // Comments added since are newer siblings and lie above the overlay, so it is raised at each
  // start of a selection.
  panel_->OverlayWidget->raise();
  // The overlay belongs to the panel, so the selection is kept in panel coordinates; MouseUp takes
  // the offset off again.
  Selector->StartAt(TPoint(p.X + x(), p.Y + y()));
}

// The read-out is refreshed on every move, selection or not; Locked stops both.
void TRaster::MouseMove(TPoint p) {
  if (Locked) return;
  const double vx = static_cast<double>(PixelToX(p.X)), vy = static_cast<double>(PixelToY(p.Y));
  XReadout = graftext::XReadout(static_cast<TTimeMode>(TimeMode), vx, static_cast<double>(XMin),
                                static_cast<double>(XMax), StartTime);
  YReadout = graftext::YReadout(vy);
  if (OnPosition) OnPosition();
  if (Selector && Selector->Active) Selector->MoveTo(TPoint(p.X + x(), p.Y + y()));
}

void TRaster::MouseUp(TPoint, bool left) {
  if (!Selector || !left) return;
  Selector->Finish();
  // The rectangle is copied before the selector that holds it is destroyed.
  TRect r = Selector->Current;
  Selector.reset();
  // Sorts the corners, so dragging in any direction selects the same area.
  r = TRect(std::min(r.Left, r.Right) - x(), std::min(r.Top, r.Bottom) - y(), std::max(r.Left, r.Right) - x(),
            std::max(r.Top, r.Bottom) - y());
  // Pixels count downwards and values upwards, so the bottom edge gives the lower limit. A
  // rectangle without width or height makes a zero span, which SetRange ignores; OnZoom is called
  // all the same.
  SetRange(PixelToX(r.Left), PixelToX(r.Right), PixelToY(r.Bottom), PixelToY(r.Top));
  if (OnZoom) OnZoom();
}

void TRaster::DblClick(TPoint p) {
  if (Locked) return;
  AddComment(p.X, p.Y);
}

void TRaster::mousePressEvent(QMouseEvent* e) { MouseDown(At(e), e->button() == Qt::LeftButton); }
void TRaster::mouseMoveEvent(QMouseEvent* e) { MouseMove(At(e)); }
void TRaster::mouseReleaseEvent(QMouseEvent* e) { MouseUp(At(e), e->button() == Qt::LeftButton); }
void TRaster::mouseDoubleClickEvent(QMouseEvent* e) { DblClick(At(e)); }

// ---- the scales ----

TGrafScale::TGrafScale(TGraf& graf, QWidget* parent, bool horizontal)
    : TGrafPart(parent), Font(Arial(12)), graf_(graf), horizontal_(horizontal) {
  setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
  // Moves without a button are needed so that the cursor can show whether dragging is allowed
  // before a drag begins.
  setMouseTracking(true);
}

void TGrafScale::mousePressEvent(QMouseEvent* e) {
  const bool left = e->button() == Qt::LeftButton;
  if (horizontal_)
    graf_.XScaleMouseDown(At(e), left);
  else
    graf_.YScaleMouseDown(At(e), left);
}

void TGrafScale::mouseMoveEvent(QMouseEvent* e) {
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  // Under the recording lock the scale cannot be dragged: the cursor says so.
  if (horizontal_) {
    setCursor(graf_.XDragAllowed() ? Qt::SizeHorCursor : Qt::ArrowCursor);
    graf_.XScaleMouseMove(At(e), shift);
  } else {
    setCursor(graf_.YDragAllowed() ? Qt::SizeVerCursor : Qt::ArrowCursor);
    graf_.YScaleMouseMove(At(e), shift);
  }
}

// The release of any button ends the drag, though presses report whether it was the left one.
void TGrafScale::mouseReleaseEvent(QMouseEvent*) { graf_.ScaleMouseUp(); }

TXScale::TXScale(TGraf& graf, QWidget* parent) : TGrafScale(graf, parent, true) {}

// Uses the same mapping as TKurve::Map, so a tick stands under its data point as long as scale and
// curve have the same width.
int TXScale::XToPixel(double x) const { return grafmap::CurveX(x, XMin, XMax, width()); }

// Stores the range as given, without the checks of TRaster::SetRange. The caller must pass sorted
// limits that differ, because PrintTo divides by their distance.
void TXScale::SetRange(double x1, double x2) {
  XMin = x1;
  XMax = x2;
  RecomputeStep();
  update();
}

void TXScale::RecomputeStep() {
  Step = grafsteps::XStep(static_cast<TTimeMode>(TimeMode), XMax - XMin,
                          [this](double s) { return std::abs(XToPixel(XMin + s) - XToPixel(XMin)) * 1.0; }, false);
}

void TXScale::Paint(TCanvas& canvas, const TRect&) {
  TFont font = Font;
  font.Color = TextColor;
  canvas.Font = font;
  canvas.Brush = {clr::White, bsClear};
  canvas.Pen = {TextColor, 1};
  const auto mode = static_cast<TTimeMode>(TimeMode);
  for (double t : grafsteps::Ticks(XMin, XMax, Step, true)) {
    const int px = XToPixel(t);
    canvas.MoveTo(px, 0);
    canvas.LineTo(px, 2);
    const std::string label = graftext::XLabel(mode, t, XMin, XMax, StartTime);
    const int left = px - canvas.TextWidth(label) / 2;
    // A label that would begin left of the widget is dropped with its date, while its tick stays:
    // 40 pixels wide and centred on 15, it would start at -5.
    if (left < 0) continue;
    canvas.TextOut(left, 2, label);
    const std::string date = graftext::XDateLabel(mode, t, StartTime);
    if (!date.empty()) canvas.TextOut(px - canvas.TextWidth(date) / 2, 12, date);
  }
}

void TXScale::PrintTo(TCanvas& canvas, double s, bool bw) const {
  const int w = width();
  const int sw = GrafPartsScaled(w * s);
  canvas.Font = Arial(GrafPartsScaled(11 * s), 0, Ink(TextColor, bw));
  canvas.Brush = {clr::White, bsClear};
  canvas.Pen = {Ink(TextColor, bw), 1};
  const auto mode = static_cast<TTimeMode>(TimeMode);
  for (double t : grafsteps::Ticks(XMin, XMax, Step, true)) {
    // The same formula as in TKurve::PrintTo, including the shift by one pixel, so ticks and
    // curves agree on paper. With a width of 501 and scale 2, the middle of the range lands on
    // (250 - 1) * 2 = 498.
    const int px = grafmap::RoundPixel(((t - XMin) * (w - 1) / (XMax - XMin) - 1) * s, grafmap::kOffscreenX);
    if (px == grafmap::kOffscreenX) continue;
    canvas.MoveTo(px, 0);
    canvas.LineTo(px, GrafPartsScaled(2 * s));
    const std::string label = graftext::XLabel(mode, t, XMin, XMax, StartTime);
    const int tw = canvas.TextWidth(label);
    // On paper a label must fit at both ends; its tick has been drawn already, and its date is
    // dropped with it.
    if (px - tw / 2 < 0 || px - tw / 2 + tw > sw) continue;
    canvas.TextOut(px - tw / 2, GrafPartsScaled(2 * s), label);
    const std::string date = graftext::XDateLabel(mode, t, StartTime);
    const int dw = canvas.TextWidth(date);
    if (!date.empty() && px - dw / 2 >= 0 && px - dw / 2 + dw <= sw)
      canvas.TextOut(px - dw / 2, GrafPartsScaled(15 * s), date);
  }
}

TYScale::TYScale(TGraf& graf, QWidget* parent) : TGrafScale(graf, parent, false) {}

int TYScale::YToPixel(double y) const { return grafmap::ScaleY(y, YMin, YMax, height()); }

void TYScale::SetRange(double y1, double y2) {
  YMin = y1;
  YMax = y2;
  RecomputeStep();
  update();
}

void TYScale::RecomputeStep() {
  Step = grafsteps::YStep(YMax - YMin, [this](double s) { return std::abs(YToPixel(YMin + s) - YToPixel(YMin)) * 1.0; });
}

// Paint and PrintTo share this list and so show the same values. The last argument follows the
// range instead of being fixed: for a range of 10 it is 0.0001.
std::vector<double> TYScale::Ticks() const { return grafsteps::Ticks(YMin, YMax, Step, true, (YMax - YMin) / 100000); }

void TYScale::Paint(TCanvas& canvas, const TRect&) {
  const int w = width();
  canvas.Brush = {Color, bsSolid};
  canvas.FillRect(TRect(0, 0, w, height()));
  TFont font = Font;
  font.Color = TextColor;
  canvas.Font = font;
  // The background is filled by now; the text is written without a box of its own, so close labels
  // do not erase each other.
  canvas.Brush.Style = bsClear;
  for (double t : Ticks()) {
    const int py = YToPixel(t);
    // The text starts 10 pixels above its tick, so labels this near the top would be cut off.
    if (py <= 8) continue;
    const std::string label = graftext::Number(t);
    // Right-aligned with one pixel to spare: in a width of 40, a text of 18 starts at 21.
    canvas.TextOut(w - 1 - canvas.TextWidth(label), py - 10, label);
  }
}

void TYScale::PrintTo(TCanvas& canvas, double s, bool bw, bool background) const {
  const int h = height();
  const double sw = width() * s;
  if (background && !bw) {
    canvas.Brush = {BackgroundColor, bsSolid};
    canvas.FillRect(TRect(0, 0, GrafPartsScaled(sw), GrafPartsScaled(h * s)));
  }
  canvas.Font = Arial(GrafPartsScaled(10 * s), 0, Ink(TextColor, bw));
  canvas.Brush = {clr::White, bsClear};
  for (double t : Ticks()) {
    // The lowest value lies 25 scaled pixels above the bottom: with a height of 325 and scale 2,
    // YMin is at 600 and YMax at 0.
    const double py = (h - 25) * s - (t - YMin) * (h - 25) * s / (YMax - YMin);
    // Written as negated tests so that NaN is skipped as well; the limit keeps the later
    // conversion to int within range.
    if (!(py > 8) || !(std::fabs(py) < grafmap::kPixelLimit)) continue;
    const std::string label = graftext::Number(t);
    canvas.TextOut(GrafPartsScaled(sw - s - canvas.TextWidth(label)), GrafPartsScaled(py - 4 * s), label);
  }
}

// ---- curves ----

TKurve::TKurve(QWidget* plotPanel) : TGrafPart(plotPanel) {
  // Curves lie over the grid, which must still receive the mouse for selecting, the read-out and
  // new comments.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setEnabled(false);
}

// Unlike the scales' SetRange this does not ask for a repaint; the caller has to.
void TKurve::SetRange(double x1, double x2, double y1, double y2) {
  XMin = x1;
  XMax = x2;
  YMin = y1;
  YMax = y2;
}

// Maps with the curve's own width and height, so the widget must cover the same area as the grid
// for both to line up.
TPoint TKurve::Map(const TSamplePoint& p) const {
  return {grafmap::CurveX(p.Time, XMin, XMax, width()), grafmap::PlotY(p.Value, YMin, YMax, height())};
}

// Without samples the result is empty. An index past the end is skipped and its neighbours are
// joined: with five samples, the list 3, 4, 9 gives two points.
std::vector<TPoint> TKurve::Points() const {
  std::vector<TPoint> out;
  if (!Samples) return out;
  out.reserve(DisplayList.size());
  for (std::size_t i : DisplayList)
    if (i < Samples->size()) out.push_back(Map((*Samples)[i]));
  return out;
}

void TKurve::DrawLastSegments(TCanvas& canvas, int n) const {
  if (n < 1 || !Samples) return;
  // n segments need n + 1 points: for n = 2 and a list of 10, entries 7, 8 and 9 are joined.
  // Starting one entry earlier connects the new piece to what is already on the screen.
  const std::size_t need = static_cast<std::size_t>(n) + 1;
  if (DisplayList.size() < need) return;
  std::vector<TPoint> pts;
  pts.reserve(need);
  for (std::size_t k = DisplayList.size() - need; k < DisplayList.size(); ++k)
    if (DisplayList[k] < Samples->size()) pts.push_back(Map((*Samples)[DisplayList[k]]));
  canvas.Pen = {Color, PenWidth};
  canvas.Polyline(pts);
}

void TKurve::Paint(TCanvas& canvas, const TRect& dirty) {
  const int pending = PendingSegments;
  // Cleared on every paint, so a leftover count cannot shorten a later full one.
  PendingSegments = 0;
  // The pending count serves both as the number of segments and as the strip's width in pixels. If
  // more than the strip is dirty, the whole curve is drawn.
  if (pending > 0 && dirty.Left >= width() - pending - 3) {
    DrawLastSegments(canvas, pending);
    return;
  }
  if (DisplayList.size() <= 1) return;
  canvas.Pen = {Color, PenWidth};
  canvas.Polyline(Points());
}

void TKurve::PrintTo(TCanvas& canvas, double s, bool bw) const {
  if (!Samples || DisplayList.size() <= 1) return;
  const int w = width(), h = height();
  canvas.SetClipRect(TRect(0, 0, GrafPartsScaled(w * s), GrafPartsScaled(h * s)));
  // One is added before scaling, so the default width 0 still prints as a line of 4 pixels at
  // scale 4.
  canvas.Pen = {Ink(Color, bw), GrafPartsScaled((PenWidth + 1) * s)};
  const auto map = [&](const TSamplePoint& p) {
    return TPoint(grafmap::RoundPixel(((p.Time - XMin) * (w - 1) / (XMax - XMin) - 1) * s, grafmap::kOffscreenX),
                  grafmap::RoundPixel((h - 1 - (p.Value - YMin) * (h - 1) / (YMax - YMin)) * s, grafmap::kOffscreenY));
  };
  const auto off = [](TPoint p) { return p.X == grafmap::kOffscreenX || p.Y == grafmap::kOffscreenY; };
  bool havePrev = false;
  TPoint prev;
  for (std::size_t i : DisplayList) {
    if (i >= Samples->size()) continue;
    const TPoint p = map((*Samples)[i]);
    // A point marked offscreen breaks the curve on both its sides. An index without a sample does
    // not: it leaves prev alone, so the line bridges it.
    if (havePrev && !off(prev) && !off(p)) {
      canvas.MoveTo(prev.X, prev.Y);
      canvas.LineTo(p.X, p.Y);
    }
    prev = p;
    havePrev = true;
  }
  canvas.ResetClipRect();
}
