/*
 * Shows one sheet at a time in a Qt scroll area and turns mouse and wheel input into selecting,
 * dragging, wiring, zooming and probing. Zoom and scroll position are kept per sheet;
 * SetCanvasMapping turns them into the mapping that painting, hit tests and coordinate conversions
 * share. Sheets report changes through a link object set as their View. A sheet being edited is
 * painted straight to the viewport, while a running one is painted into a cached picture that
 * state changes are drawn over. A press decides whether the sheet handlers or the scroll box
 * handlers get the moves and the release that follow.
 */
#include "app/SheetView.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/Cursors.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "platform/FlagScope.h"
#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"
#include "platform/Numeric.h"

namespace {

constexpr TColor kRunBackground = 0xEFECEA;

// A band can be dragged from any corner, so its edges may come swapped: (50, 40, 10, 90) becomes
// (10, 40, 50, 90). Meet and the width and height calculations rely on ordered edges.
TRect Normalised(const TRect& r) {
  return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)};
}

// Rectangles that merely share an edge count as meeting: a right edge at 100 meets a left edge at
// 100. Both arguments must have ordered edges.
bool Meet(const TRect& a, const TRect& b) {
  return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

bool IsPinSegment(const TBauteil* o) {
  auto* s = AsSegment(o);
  return s && s->IsPinSegment();
}

// The pointer can be moved only where a real display exists.
bool CanMovePointer() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

}  // namespace

// A template: the state displays call it some hundred thousand times a second,
// and a std::function of their painting would allocate each time.
template <class TPaint>
bool TSheetView::PaintIntoPicture(const TPlatine* sheet, const TRect& bounds, const TPaint& paint) {
  // False means that the cached picture cannot take the change (another sheet is shown, the
  // picture is stale, or nothing runs) and the caller has to repaint instead. True means that
  // nothing more is needed, even if the object was out of sight.
  if (sheet != shown_ || !pictureValid_ || !shown_->Top()->RunDisplay || !(pictureKey_ == PictureKey())) return false;
  // Painter and canvas stay open across calls, so a burst of state changes sets them up once. The
  // mapping stays right because a change of zoom or scroll position makes the key comparison above
  // fail; EndPicturePainting closes both.
  if (!pictureCanvas_) {
    picturePainter_.begin(&picture_);
    pictureCanvas_ = std::make_unique<TCanvas>(&picturePainter_);
    SetCanvasMapping(*pictureCanvas_);
  }
  // The bounds are turned into pixels and widened by 2 on each side, so that rounding and strokes
  // on the edge still fall inside the area that is refreshed.
  const TPoint a = pictureCanvas_->LPtoDP(bounds.TopLeft()), b = pictureCanvas_->LPtoDP(bounds.BottomRight());
  const QRect area = QRect(QPoint(a.X, a.Y), QPoint(b.X, b.Y)).normalized().adjusted(-2, -2, 2, 2);
  // An object out of sight is drawn whole when the picture is made again for
  // the scrolled or zoomed view: painting it now would only cost time, and on a
  // large sheet most of the objects that change are out of sight.
  if (!area.intersects(picture_.rect())) return true;
  paint(*pictureCanvas_);
  UpdateTiles(area);
  return true;
}

// The View that an attached sheet calls back. Every attached sheet has its own link, so a call
// from a sheet that is not on display can be recognised by comparing with shown_ and has no effect
// on the screen.
class TSheetView::TLink final : public ISheetView {
 public:
  TLink(TSheetView& view, TPlatine* sheet) : view_(view), sheet_(sheet) {}
  bool IsVisible() const override { return view_.shown_ == sheet_ && view_.isVisible(); }
  void InvalidateObject(TBauteil*) override { Repaint(); }
  void RepaintObject(TBauteil* o) override {
    // A wire changing its level while the circuit runs is painted over itself.
    if (auto* s = AsSegment(o)) {
      // The wire is drawn over its old image in the picture. If the picture cannot be used,
      // control falls through to a full Repaint.
      if (view_.PaintIntoPicture(sheet_, s->GetBounds(), [s](TCanvas& c) { s->Paint(c); })) return;
    }
    Repaint();
  }
  void Update() override {}
  // Drops the cached picture as well, because the key does not notice every change inside an
  // object; a plain update would show the old picture again while the circuit runs.
  void Repaint() override {
    if (view_.shown_ != sheet_) return;
    view_.ForgetPicture();
    view_.viewport()->update();
  }
  void PaintLineStates(TIOBauteil* c) override { PaintStates(c, false); }
  void PaintComponentStates(TIOBauteil* c) override { PaintStates(c, true); }
  TPoint SheetToControl(TPoint p) const override {
    return view_.shown_ == sheet_ ? view_.SheetToControl(p) : p;
  }
  // Saves the present cursor first: MouseDown and MouseUp put savedCursor_ back when the paste
  // ends. With autoScroll the pointer also jumps to the middle of the view, away from the edges
  // that would start scrolling.
  void BeginPasteDrag(bool autoScroll) override {
    if (view_.shown_ != sheet_) return;
    view_.savedCursor_ = view_.CursorIndex;
    view_.SetCursorIndex(4);
    if (autoScroll) {
      view_.ClipCursorToView();
      if (CanMovePointer()) QCursor::setPos(view_.viewport()->mapToGlobal(view_.viewport()->rect().center()));
    }
  }

 private:
  // A component's line or component states, over the picture of the running
  // sheet; a standard component draws only the pins whose level changed.
  void PaintStates(TIOBauteil* c, bool componentStates) {
    // Nearly every component is a standard one: its cast alone is tried first.
    auto* g = dynamic_cast<TGrundBT*>(c);
    auto* m = g ? nullptr : dynamic_cast<TMakro*>(c);
    // Runs only when one of m and g is set, which the test before PaintIntoPicture ensures; g is
    // therefore not checked again in here.
    auto paint = [m, g, componentStates](TCanvas& canvas) {
      if (m) {
        if (componentStates)
          m->PaintComponentStates(canvas);
        else
          m->PaintLineStates(canvas);
        return;
      }
      // Set for standard components alone, as the macro branch has already returned. It is what
      // limits the drawing to pins whose level changed.
      TFlagScope refreshing(TGrundBT::RefreshingStates, true);
      if (componentStates)
        g->PaintComponentStates(canvas);
      else
        g->PaintLineStates(canvas);
    };
    if ((m || g) && view_.PaintIntoPicture(sheet_, c->GetBounds(), paint)) return;
    Repaint();
  }

  TSheetView& view_;
  TPlatine* sheet_;
};

// map_ is a canvas without a painter; it serves purely to convert coordinates.
TSheetView::TSheetView(QWidget* parent) : QAbstractScrollArea(parent), map_(std::make_unique<TCanvas>()) {
  setObjectName(QStringLiteral("PlatineScrollbox"));
  setFrameShape(QFrame::StyledPanel);
  // paintEvent covers the whole exposed area itself, so a background fill by Qt would be wasted
  // work.
  viewport()->setAutoFillBackground(false);
  // Without tracking, Qt reports moves only while a button is held, and hints, cursor shapes, the
  // cross hair and probing would not follow a free pointer.
  viewport()->setMouseTracking(true);
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
  // The overlay is painted at the end of paintEvent, so a change in it needs a viewport update but
  // leaves the cached picture valid.
  Overlay.OnChanged = [this] { viewport()->update(); };
  AutoScrollTimer.setInterval(20);
  connect(&AutoScrollTimer, &QTimer::timeout, this, [this] { AutoScrollTick(); });
}

// The sheets are gone by now (the main window detaches or frees them first).
TSheetView::~TSheetView() = default;

// May be called again for the same sheet, as Show does: an existing link is reused, and the lookup
// in states_ creates an entry only when there is none.
void TSheetView::Attach(TPlatine* sheet) {
  auto& link = links_[sheet];
  if (!link) link = std::make_unique<TLink>(*this, sheet);
  sheet->View = link.get();
  states_[sheet];
}

// Has to run while the sheet still exists, since its View is read and cleared. The sheet must not
// keep a pointer to the link that is destroyed here.
void TSheetView::Detach(TPlatine* sheet) {
  if (auto it = links_.find(sheet); it != links_.end()) {
    // View is cleared only if it still points to this view's link, so a link set by someone else
    // survives.
    if (sheet->View == it->second.get()) sheet->View = nullptr;
    links_.erase(it);
  }
  states_.erase(sheet);
  if (shown_ == sheet) Show(nullptr);
}

void TSheetView::Show(TPlatine* sheet) {
  if (shown_ != sheet) {
    // The figures belong to the sheet that was shown.
    Selector.reset();
    Templine.reset();
    CrossHair.reset();
    Overlay.Clear();
  }
  // Set before the ranges change: moving the bars makes scrollContentsBy write into the state of
  // shown_, which must no longer be the previous sheet. With null it writes nothing.
  shown_ = sheet;
  if (sheet) Attach(sheet);
  UpdateRanges();
  if (sheet) ApplyScroll(sheet);
  viewport()->update();
}

// ---- mapping ----

int TSheetView::PixelsPer254(double zoom) { return static_cast<int>(DelphiRound(static_cast<Extended>(zoom) * 16)); }

// The product is formed in 64 bits, because width times f can exceed an int before the division by
// 254 brings it down again.
QSize TSheetView::SheetPixels(TPlatine* sheet) {
  const int f = PixelsPer254(State(sheet).Zoom);
  return {static_cast<int>(static_cast<long long>(sheet->SheetWidth) * f / 254),
          static_cast<int>(static_cast<long long>(sheet->SheetHeight) * f / 254)};
}

// Maps 254 sheet units to f pixels and then subtracts the scroll position. At zoom 1, f is 16, so
// x = 2540 lies 160 pixels from the sheet's left edge, and at pixel 60 of the viewport when
// ScrollX is 100.
void TSheetView::SetCanvasMapping(TCanvas& canvas) {
  const TSheetViewState st = shown_ ? State(shown_) : TSheetViewState();
  const int f = PixelsPer254(st.Zoom);
  canvas.SetMapMode(mmAnisotropic);
  canvas.SetWindowExt(254, 254);
  canvas.SetViewportExt(f, f);
  canvas.SetWindowOrg(0, 0);
  canvas.SetViewportOrg(-st.ScrollX, -st.ScrollY);
}

// The mapping is set anew for each conversion, so a result reflects the zoom and scroll position
// of that moment. Callers that change the zoom must convert the pointer position beforehand.
TPoint TSheetView::ScreenToSheet(QPoint p) {
  SetCanvasMapping(*map_);
  return map_->DPtoLP({p.x(), p.y()});
}

QPoint TSheetView::SheetToScreen(TPoint p) {
  SetCanvasMapping(*map_);
  const TPoint d = map_->LPtoDP(p);
  return {d.X, d.Y};
}

// Control coordinates are pixels from the sheet's top left corner, independent of scrolling: a
// point at viewport pixel 60 with ScrollX 100 has control x 160. ControlToSheet goes the other
// way.
TPoint TSheetView::SheetToControl(TPoint p) {
  const QPoint s = SheetToScreen(p);
  const TSheetViewState st = shown_ ? State(shown_) : TSheetViewState();
  return {s.x() + st.ScrollX, s.y() + st.ScrollY};
}

TPoint TSheetView::ControlToSheet(TPoint c) {
  const TSheetViewState st = shown_ ? State(shown_) : TSheetViewState();
  return ScreenToSheet({c.X - st.ScrollX, c.Y - st.ScrollY});
}

// Doubles the step from 20 until lines are at least 10 pixels apart. At zoom 1 (f = 16) the test
// needs s * 16 >= 2540, so 20, 40 and 80 are too narrow and 160 is returned; at zoom 20 (f = 320)
// the first value, 20, is enough. The limit of 20000 ends the loop even if f is 0.
int TSheetView::GridStep(double zoom) {
  const int f = PixelsPer254(zoom);
  int s = 10;
  do {
    s *= 2;
  } while (static_cast<long long>(s) * f < 10LL * 254 && s < 20000);
  return s;
}

// ---- zoom ----

void TSheetView::SetZoom(TPlatine* sheet, double zoom) {
  // Changes the zoom alone and leaves the stored scroll position to the caller, which follows up
  // with CentreOn or sets the scroll position itself.
  State(sheet).Zoom = std::clamp(zoom, 0.5, 20.0);
  if (sheet == shown_) UpdateRanges();
}

void TSheetView::FireScrolled() {
  if (shown_ && OnScrolled) OnScrolled(shown_);
}

// Puts sheet point p in the middle of the viewport by the current zoom, so SetZoom has to come
// first. With p.X = 12700 at zoom 1 the point lies at 800 pixels, and a viewport 600 wide gets
// ScrollX 500. Near the left or top edge the result is held at 0; for the shown sheet the scroll
// bars also limit it on the far side.
void TSheetView::CentreOn(TPlatine* sheet, TPoint p) {
  TSheetViewState& st = State(sheet);
  const int f = PixelsPer254(st.Zoom);
  st.ScrollX = std::max(0, static_cast<int>(static_cast<long long>(p.X) * f / 254 - viewport()->width() / 2));
  st.ScrollY = std::max(0, static_cast<int>(static_cast<long long>(p.Y) * f / 254 - viewport()->height() / 2));
  if (sheet == shown_) ApplyScroll(sheet);
  FireScrolled();
}

void TSheetView::ZoomInAt(QPoint p) {
  if (!shown_) return;
  // Read before the zoom changes, while p still maps to the place that was clicked. That place
  // then moves to the middle of the view.
  const TPoint at = ScreenToSheet(p);
  SetZoom(shown_, State(shown_).Zoom * 1.4);
  CentreOn(shown_, at);
  viewport()->update();
}

void TSheetView::ZoomOutAt(QPoint p) {
  if (!shown_) return;
  const TPoint at = ScreenToSheet(p);
  SetZoom(shown_, State(shown_).Zoom / 1.4);
  CentreOn(shown_, at);
  viewport()->update();
}

void TSheetView::ZoomWheel(bool in, QPoint p) {
  if (!shown_) return;
  const TPoint at = ScreenToSheet(p);
  SetZoom(shown_, in ? State(shown_).Zoom * 1.1 : State(shown_).Zoom / 1.1);
  CentreOn(shown_, at);
  viewport()->update();
  // CentreOn has moved the place away from under the pointer, so the pointer is moved after it.
  // Further wheel steps then zoom about the same place.
  if (CanMovePointer()) QCursor::setPos(viewport()->mapToGlobal(SheetToScreen(at)));
}

void TSheetView::ZoomToSheet(TPlatine* sheet) {
  // An exact fit would need a factor of 254 / 16 = 15.875; 15 leaves a small margin. A sheet 12000
  // wide in a viewport of 800 gets zoom 1 and takes 755 pixels. The smaller of the two ratios is
  // used so that both directions fit, within the limits of SetZoom.
  SetZoom(sheet, std::min(static_cast<double>(viewport()->width()) * 15 / sheet->SheetWidth,
                          static_cast<double>(viewport()->height()) * 15 / sheet->SheetHeight));
  State(sheet).ScrollX = State(sheet).ScrollY = 0;
  if (sheet == shown_) ApplyScroll(sheet);
  viewport()->update();
  FireScrolled();
}

void TSheetView::ZoomToObjects(TPlatine* sheet, bool selectedOnly) {
  if (sheet->Objects.empty() || (selectedOnly && !sheet->HasSelection())) return;
  const TRect r = sheet->GetObjectsBounds(selectedOnly);
  TSheetViewState& st = State(sheet);
  const double f = PixelsPer254(st.Zoom) / 254.0;
  // Sizes are in pixels at the present zoom, so view size divided by object size is the factor to
  // multiply that zoom by. The minimum of 1 avoids dividing by zero for flat bounds, and the
  // minimum of 60 below keeps the view positive after the 30 pixel margin is taken off.
  const double w = std::max(1.0, r.Width() * f), h = std::max(1.0, r.Height() * f);
  const double vw = std::max(60, viewport()->width()), vh = std::max(60, viewport()->height());
  SetZoom(sheet, std::min((vw - 30) / w, (vh - 30) / h) * st.Zoom);
  CentreOn(sheet, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  viewport()->update();
}

void TSheetView::ZoomToRubberBand(QPoint p) {
  if (!Selector || !shown_) return;
  Selector->Finish();
  // The band is copied before the selector that holds it is destroyed.
  const TRect band = Normalised(Selector->Current);
  Selector.reset();
  TSheetViewState& st = State(shown_);
  const double f = PixelsPer254(st.Zoom) / 254.0;
  const double w = band.Width() * f, h = band.Height() * f;
  // A band under 5 pixels in either direction is taken as a click and zooms in by 1.4 at the
  // pointer. Otherwise the band is fitted: 200 by 100 pixels in a view of 800 by 600 gives min(4,
  // 6), four times the present zoom.
  if (w < 5 || h < 5) {
    const TPoint at = ScreenToSheet(p);
    SetZoom(shown_, st.Zoom * 1.4);
    CentreOn(shown_, at);
  } else {
    SetZoom(shown_, std::min(viewport()->width() / w, viewport()->height() / h) * st.Zoom);
    CentreOn(shown_, {(band.Left + band.Right) / 2, (band.Top + band.Bottom) / 2});
  }
  viewport()->update();
}

// For a sheet that is not shown the state is left as it is, because the bars belong to the shown
// sheet. The ranges are updated first, since setValue cuts its argument to the range in force.
void TSheetView::ApplyScroll(TPlatine* sheet) {
  TSheetViewState& st = State(sheet);
  if (sheet != shown_) return;
  UpdateRanges();
  // Moving one bar reports both positions back into the state.
  const int x = st.ScrollX, y = st.ScrollY;
  horizontalScrollBar()->setValue(x);
  verticalScrollBar()->setValue(y);
  // The bars may have cut the wanted position to their range. Reading it back keeps the state
  // equal to what the bars show, and the mapping relies on that.
  st.ScrollX = horizontalScrollBar()->value();
  st.ScrollY = verticalScrollBar()->value();
  viewport()->update();
}

// Values outside the sheet are allowed, such as the negative ones auto-scroll can produce at the
// top or left; ApplyScroll brings them into range.
void TSheetView::SetScroll(int x, int y) {
  if (!shown_) return;
  State(shown_).ScrollX = x;
  State(shown_).ScrollY = y;
  ApplyScroll(shown_);
}

void TSheetView::UpdateRanges() {
  if (!shown_) {
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    return;
  }
  const QSize px = SheetPixels(shown_);
  horizontalScrollBar()->setPageStep(viewport()->width());
  verticalScrollBar()->setPageStep(viewport()->height());
  // A sheet smaller than the viewport gets the range 0 to 0 and cannot be scrolled.
  horizontalScrollBar()->setRange(0, std::max(0, px.width() - viewport()->width()));
  verticalScrollBar()->setRange(0, std::max(0, px.height() - viewport()->height()));
}

void TSheetView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateRanges();
}

// Called by Qt whenever a bar moves, by the user or by code, and the place where bar positions
// enter the state. No pixels are shifted: the viewport is repainted from the new state. The cross
// hair is hidden because its sheet point no longer lies under the pointer.
void TSheetView::scrollContentsBy(int, int) {
  if (shown_) {
    TSheetViewState& st = State(shown_);
    st.ScrollX = horizontalScrollBar()->value();
    st.ScrollY = verticalScrollBar()->value();
  }
  if (CrossHair) CrossHair->Hide();
  viewport()->update();
}

// ---- painting ----

void TSheetView::DrawGrid(TCanvas& canvas, TPlatine* sheet) {
  const int s = GridStep(State(sheet).Zoom);
  const TRect clip = canvas.ClipRect();
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 0;
  canvas.Pen.Mode = pmCopy;
  canvas.Pen.Color = kSheetPalette[2];
  // The first line is rounded down to a multiple of the step, so lines fall on the same sheet
  // positions whichever part is repainted: a clip starting at 500 with step 160 begins at 480.
  const int x0 = std::max(0, clip.Left / s * s), x1 = std::min(sheet->SheetWidth, clip.Right);
  const int y0 = std::max(0, clip.Top / s * s), y1 = std::min(sheet->SheetHeight, clip.Bottom);
  for (int y = y0; y <= y1; y += s) {
    canvas.MoveTo(std::max(0, clip.Left), y);
    canvas.LineTo(x1, y);
  }
  for (int x = x0; x <= x1; x += s) {
    canvas.MoveTo(x, std::max(0, clip.Top));
    canvas.LineTo(x, y1);
  }
}

// Drawn on each paint after the sheet, so the bands never become part of the cached picture.
// CollectRubberBands fills the list when a drag starts.
void TSheetView::DrawRubberBands(TCanvas& canvas) {
  if (!shown_ || !shown_->Dragging || !shown_->RubberBandsActive) return;
  for (const auto& band : shown_->RubberBands) {
    TXorShape s;
    s.A = band->Anchor;
    s.B = band->Moving;
    s.Pen.Width = 5;
    s.Pen.Color = kSheetPalette[2];
    DrawXorShape(canvas, s);
  }
}

// Needs a shown sheet. Grey fills the clip first and remains visible beyond the sheet's edges;
// background, grid and objects then go on top in that order.
void TSheetView::PaintSheet(QPainter& painter, const QRect& clip) {
  painter.fillRect(clip, QColor(230, 230, 230));
  painter.setClipRect(clip);
  TCanvas canvas(&painter);
  SetCanvasMapping(canvas);
  TPlatine* sheet = shown_;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = sheet->Top()->RunDisplay ? kRunBackground : kSheetPalette[1];
  canvas.FillRect({0, 0, sheet->SheetWidth, sheet->SheetHeight});
  if (sheet->Top()->ShowGrid && !sheet->RunDisplay) DrawGrid(canvas, sheet);
  sheet->PaintObjects(canvas);
}

void TSheetView::paintEvent(QPaintEvent* event) {
  if (!shown_) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(230, 230, 230));
    return;
  }
  const bool running = shown_->Top()->RunDisplay;
  if (!running) {
    ForgetPicture();
  } else {
    // The picture must not be replaced or given a second painter while the one left open by
    // PaintIntoPicture is active on it.
    EndPicturePainting();
    if (!pictureValid_ || !(pictureKey_ == PictureKey())) {
      picture_ = QImage(viewport()->size(), QImage::Format_RGB32);
      QPainter painter(&picture_);
      PaintSheet(painter, picture_.rect());
      pictureKey_ = PictureKey();
      pictureValid_ = true;
    }
  }
  // Tiles marked so far belong to the update being served now. Left marked, a later change in them
  // would not ask for another update.
  dirtyTiles_.clear();
  QPainter painter(viewport());
  if (running)
    painter.drawImage(event->rect(), picture_, event->rect());
  else
    PaintSheet(painter, event->rect());
  painter.setClipRect(event->rect());
  TCanvas canvas(&painter);
  SetCanvasMapping(canvas);
  DrawRubberBands(canvas);
  Overlay.Paint(canvas);
}

// ---- the picture of a running circuit ----

TSheetView::TPictureKey TSheetView::PictureKey() {
  TPictureKey k;
  if (!shown_) return k;
  const TSheetViewState& st = State(shown_);
  const TPlatine* top = shown_->Top();
  k.Sheet = shown_;
  k.Zoom = st.Zoom;
  k.ScrollX = st.ScrollX;
  k.ScrollY = st.ScrollY;
  k.Size = viewport()->size();
  k.RunDisplay = top->RunDisplay;
  k.ShowGrid = top->ShowGrid;
  k.LineStates = top->LineStatesOn;
  k.ComponentStates = top->ComponentStatesOn;
  k.Objects = shown_->Objects.size();
  return k;
}

void TSheetView::ForgetPicture() {
  EndPicturePainting();
  pictureValid_ = false;
}

void TSheetView::EndPicturePainting() {
  // The canvas works on the painter, so it goes first.
  pictureCanvas_.reset();
  if (picturePainter_.isActive()) picturePainter_.end();
}

namespace {
constexpr int kTile = 64;
}  // namespace

// Requests a repaint of the 64 pixel tiles that rect touches, each at most once between two
// paints, which keeps many small state changes from flooding Qt with updates. A viewport of 800 by
// 600 has 13 columns and 10 rows; a rect from x = 100 to 200 touches columns 1 to 3.
void TSheetView::UpdateTiles(const QRect& rect) {
  const QRect r = rect.intersected(viewport()->rect());
  if (r.isEmpty()) return;
  const int columns = (viewport()->width() + kTile - 1) / kTile;
  const int rows = (viewport()->height() + kTile - 1) / kTile;
  // The count differs after paintEvent has emptied the list and usually after a resize; either way
  // all tiles start unmarked.
  if (dirtyTiles_.size() != static_cast<std::size_t>(columns * rows))
    dirtyTiles_.assign(static_cast<std::size_t>(columns * rows), 0);
  for (int y = r.top() / kTile; y <= r.bottom() / kTile && y < rows; ++y)
    for (int x = r.left() / kTile; x <= r.right() / kTile && x < columns; ++x) {
      char& dirty = dirtyTiles_[static_cast<std::size_t>(y * columns + x)];
      if (dirty) continue;
      dirty = 1;
      viewport()->update(x * kTile, y * kTile, kTile, kTile);
    }
}

// ---- cursor and auto-scroll ----

void TSheetView::SetCursorIndex(int index) {
  CursorIndex = index;
  if (index < 0)
    viewport()->setCursor(Qt::BlankCursor);
  else
    viewport()->setCursor(SheetCursor(index));
}

void TSheetView::ClipCursorToView() {
  // The pointer stays free under Qt; auto-scroll at the edges does what confinement was for.
  if (shown_) shown_->CursorClipped = true;
  // Ticks do nothing until UpdateAutoScroll has set a direction. ReleaseCursor is the counterpart
  // and has to follow when the drag ends, or the timer keeps running.
  AutoScrollTimer.start();
}

void TSheetView::ReleaseCursor() {
  if (shown_) shown_->CursorClipped = false;
  AutoScrollTimer.stop();
  ScrollDirection = TScrollDirection::None;
}

// Picks one direction when the pointer is within 20 pixels of an edge. Later tests override
// earlier ones, so vertical wins in a corner: at (5, 5) the result is Up.
void TSheetView::UpdateAutoScroll(QPoint p) {
  ScrollDirection = TScrollDirection::None;
  const QRect r = viewport()->rect();
  if (p.x() > r.width() - 20) ScrollDirection = TScrollDirection::Right;
  if (p.x() < 20) ScrollDirection = TScrollDirection::Left;
  if (p.y() > r.height() - 20) ScrollDirection = TScrollDirection::Down;
  if (p.y() < 20) ScrollDirection = TScrollDirection::Up;
  if (ScrollDirection != TScrollDirection::None) {
    if (CrossHair) CrossHair->Hide();
    if (Templine) Templine->Hide();
  }
}

// Keeps scrolling while the pointer rests at an edge, using the direction from the last move. The
// step is about twice the zoom in pixels, 2 at zoom 1 and 40 at zoom 20, so the speed over the
// sheet stays roughly the same, near 32 sheet units a tick.
void TSheetView::AutoScrollTick() {
  if (!shown_ || !shown_->CursorClipped || ScrollDirection == TScrollDirection::None) return;
  const int step = static_cast<int>(DelphiRound(static_cast<Extended>(State(shown_).Zoom) * 2));
  TSheetViewState& st = State(shown_);
  switch (ScrollDirection) {
    case TScrollDirection::Up: SetScroll(st.ScrollX, st.ScrollY - step); break;
    case TScrollDirection::Down: SetScroll(st.ScrollX, st.ScrollY + step); break;
    case TScrollDirection::Left: SetScroll(st.ScrollX - step, st.ScrollY); break;
    case TScrollDirection::Right: SetScroll(st.ScrollX + step, st.ScrollY); break;
    case TScrollDirection::None: break;
  }
  if (Templine) Templine->Hide();
  FireScrolled();
}

void TSheetView::UpdateCursor(QPoint p) {
  if (!shown_) return;
  if (shown_->EditMode == TEditMode::Standard) {
    const TPoint at = ScreenToSheet(p);
    int index = 0;
    if (shown_->PinEndAt(at)) index = 14;
    // Tested second so that a stub wins where both tests succeed.
    if (shown_->PinStubAt(at)) index = 16;
    if (index != CursorIndex) SetCursorIndex(index);
  } else if (shown_->EditMode == TEditMode::Wire && CursorIndex != -1) {
    SetCursorIndex(-1);
  }
}

void TSheetView::MoveCrossHair(QPoint p) {
  if (!shown_) return;
  const TPoint at = shown_->SnapToGrid(ScreenToSheet(p));
  if (!CrossHair) {
    CrossHair = std::make_unique<TFadenKreuz>();
    CrossHair->Overlay = &Overlay;
    CrossHair->UsePalette = true;
    CrossHair->Point = at;
    CrossHair->Show();
    return;
  }
  // Moves within the same grid point cause no redraw, unless the cross hair was hidden meanwhile,
  // for example by scrolling.
  if (!PointsEqual(CrossHair->Point, at) || !CrossHair->Shown) {
    CrossHair->Point = at;
    CrossHair->Refresh();
  }
}

// The first object hit in list order supplies the hint; an empty hint clears the old one. HitTest
// takes viewport pixels, hence the canvas that carries only the mapping.
void TSheetView::ShowHintAt(QPoint p) {
  if (!OnHint || !shown_) return;
  if (ComponentHintsEnabled && ComponentHintsEnabled()) {
    TCanvas canvas;
    SetCanvasMapping(canvas);
    for (TBauteil* o : shown_->Objects) {
      if (!IsPinSegment(o) && o->HitTest({p.x(), p.y()}, canvas)) {
        OnHint(o->GetHint());
        return;
      }
    }
  }
  OnHint({});
}

// ---- the mouse on the sheet ----

std::unique_ptr<TSelector> TSheetView::NewSelector(TPoint at) {
  auto s = std::make_unique<TSelector>();
  s->Overlay = &Overlay;
  s->UsePalette = true;
  s->StartAt(at);
  return s;
}

// Every object under the pointer is handled, not just the first. Without Shift, the last
// unselected one hit ends up as the selection; with Shift each one is toggled. Clicking an object
// that is already selected keeps the whole selection, so a group can be dragged.
void TSheetView::SelectAt(QPoint p, Qt::KeyboardModifiers shift, Qt::MouseButton button) {
  TPlatine* sheet = shown_;
  TCanvas canvas;
  SetCanvasMapping(canvas);
  const bool withShift = shift & Qt::ShiftModifier;
  bool hit = false;
  // Removal is not possible here, but selection may repaint: iterate by index.
  for (std::size_t i = 0; i < sheet->Objects.size(); ++i) {
    TBauteil* o = sheet->Objects[i];
    // A pin segment goes with its component.
    if (IsPinSegment(o) || !o->HitTest({p.x(), p.y()}, canvas)) continue;
    hit = true;
    if (withShift) {
      sheet->SetObjectSelected(o, !o->GetSelected());
    } else if (!o->GetSelected()) {
      sheet->SetAllSelected(false);
      sheet->SetObjectSelected(o, true);
    }
    if (button == Qt::LeftButton && !withShift) {
      const TSheetViewState& st = State(sheet);
      // In a selection drag DragStart is in control coordinates, pixels including the scroll
      // position, so it stays at the same sheet place when auto-scroll moves the view. Wire mode
      // stores sheet coordinates in the same field.
      sheet->DragStart = {p.x() + st.ScrollX, p.y() + st.ScrollY};
      sheet->Dragging = true;
      sheet->CollectRubberBands();
      sheet->RubberBandsActive = !sheet->RubberBands.empty();
      ClipCursorToView();
    }
  }
  // A press on empty sheet starts a selection band. With Shift the existing selection is kept and
  // the band adds to it.
  if (!hit && button == Qt::LeftButton) {
    if (!withShift) sheet->SetAllSelected(false);
    Selector = NewSelector(ScreenToSheet(p));
  }
}

// Dragging tells whether a wire is in progress. The first left click sets the start, and each
// further one adds a wire and starts the next at its end. A right click ends the chain but stays
// in wire mode; another right click returns to Standard.
void TSheetView::WireClick(QPoint p, Qt::MouseButton button) {
  TPlatine* sheet = shown_;
  const TPoint at = ScreenToSheet(p);
  if (sheet->Dragging) {
    if (button == Qt::RightButton) {
      if (Templine) Templine->Hide();
      Templine.reset();
      sheet->Dragging = false;
      ReleaseCursor();
      if (CrossHair) CrossHair->Hide();
      globals::ProjectModified = true;
    } else {
      if (CrossHair) CrossHair->Hide();
      if (Templine) Templine->Hide();
      ClipCursorToView();
      const TPoint end = sheet->SnapToGrid(TPlatine::OrthogonalEnd(sheet->DragStart, at));
      // A click on the start point adds no wire of length zero.
      if (!PointsEqual(end, sheet->DragStart)) sheet->AddWire(sheet->DragStart, end);
      sheet->DragStart = end;
      // The line was hidden above and gets zero length at the new start; the next MouseMove finds
      // it not shown and draws it again.
      if (Templine) Templine->StartPoint = Templine->EndPoint = end;
      if (CrossHair) CrossHair->Show();
    }
    return;
  }
  if (button == Qt::RightButton) {
    if (CrossHair) CrossHair->Hide();
    sheet->EditMode = TEditMode::Standard;
    globals::ProjectModified = true;
    if (sheet->OnEditModeChanged) sheet->OnEditModeChanged(sheet);
    return;
  }
  Templine = std::make_unique<TTempline>();
  Templine->Overlay = &Overlay;
  Templine->UsePalette = true;
  Templine->PenWidth = 5;
  sheet->SetAllSelected(false);
  sheet->Dragging = true;
  ClipCursorToView();
  sheet->DragStart = sheet->SnapToGrid(at);
  Templine->StartPoint = Templine->EndPoint = sheet->DragStart;
}

// DragSelectionBy reports how far the objects really moved, and DragStart advances by exactly
// that. If 50 of 70 units were carried out, the other 20 count towards the next move, and a move
// too small to have an effect is not lost.
void TSheetView::DragTo(QPoint p) {
  TPlatine* sheet = shown_;
  const TPoint from = ControlToSheet(sheet->DragStart);
  const TPoint to = ScreenToSheet(p);
  const std::optional<TPoint> d = sheet->DragSelectionBy({to.X - from.X, to.Y - from.Y});
  if (!d || (d->X == 0 && d->Y == 0)) return;
  sheet->DragStart = SheetToControl({from.X + d->X, from.Y + d->Y});
  viewport()->update();
}

void TSheetView::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint p) {
  TPlatine* sheet = shown_;
  if (!sheet) return;
  // DblClick sets this flag, because the double click event is passed on as a press that must not
  // start a new selection or drag.
  if (SkipNextMouseDown) {
    SkipNextMouseDown = false;
    return;
  }
  if (button == Qt::RightButton) {
    if (Selector) {
      Selector->Finish();
      Selector.reset();
    }
    // Selects before the context menu is requested further down, so the menu applies to the object
    // under the pointer.
    if (sheet->EditMode == TEditMode::Standard) SelectAt(p, shift, button);
    if (sheet->EditMode == TEditMode::Text) {
      sheet->EditMode = TEditMode::Standard;
      SetCursorIndex(0);
    }
  }
  const TPoint at = ScreenToSheet(p);
  if (button == Qt::LeftButton) {
    // A click on a pin end switches to wire mode, and the switch below then treats the same click
    // as the start of the wire.
    if (sheet->EditMode == TEditMode::Standard && sheet->PinEndAt(at)) {
      sheet->EditMode = TEditMode::Wire;
      if (sheet->OnEditModeChanged) sheet->OnEditModeChanged(sheet);
    } else if (sheet->EditMode == TEditMode::Standard && sheet->InvertPinAt(at)) {
      viewport()->update();
    }
    switch (sheet->EditMode) {
      case TEditMode::Zoom: Selector = NewSelector(at); break;
      case TEditMode::Standard: SelectAt(p, shift, button); break;
      case TEditMode::Wire:
        // Saved before WireClick, which may add a wire.
        sheet->SaveUndoStep();
        WireClick(p, button);
        break;
      case TEditMode::Text: {
        TText* label = sheet->PlaceText(at);
        (void)label;
        SetCursorIndex(0);
        break;
      }
      default: break;
    }
  } else if (button == Qt::RightButton) {
    switch (sheet->EditMode) {
      case TEditMode::Zoom:
        SetZoom(sheet, State(sheet).Zoom / 1.4);
        CentreOn(sheet, at);
        viewport()->update();
        break;
      case TEditMode::Standard:
        if (OnContextMenu) OnContextMenu(sheet, viewport()->mapToGlobal(p));
        break;
      case TEditMode::Wire: WireClick(p, button); break;
      case TEditMode::Paste:
        // The right button ends the paste with false, where MouseUp passes true, and restores the
        // cursor saved by BeginPasteDrag.
        sheet->EndDrag(false);
        SetCursorIndex(savedCursor_);
        ReleaseCursor();
        break;
      default: break;
    }
  }
}

void TSheetView::MouseMove(Qt::KeyboardModifiers shift, QPoint p) {
  TPlatine* sheet = shown_;
  if (!sheet) return;
  const TPoint at = ScreenToSheet(p);
  UpdateCursor(p);
  if (Selector && Selector->Active) {
    Selector->Square = shift & Qt::ShiftModifier;
    Selector->Centred = shift & Qt::ControlModifier;
    Selector->MoveTo(at);
  }
  if (sheet->Dragging) {
    if (sheet->EditMode == TEditMode::Standard || sheet->EditMode == TEditMode::Paste) {
      DragTo(p);
    } else if (sheet->EditMode == TEditMode::Wire && Templine) {
      const TPoint end = sheet->SnapToGrid(TPlatine::OrthogonalEnd(sheet->DragStart, at));
      // The line is redrawn only when an end changed or it was hidden, so moves within one grid
      // step cost nothing.
      if (!PointsEqual(end, Templine->EndPoint) || !PointsEqual(sheet->DragStart, Templine->StartPoint) ||
          !Templine->Shown) {
        Templine->Hide();
        Templine->StartPoint = sheet->DragStart;
        Templine->EndPoint = end;
        Templine->Show();
      }
    }
  }
  if (sheet->EditMode == TEditMode::Standard)
    ShowHintAt(p);
  else if (OnHint)
    OnHint({});
  if (sheet->EditMode == TEditMode::Wire) MoveCrossHair(p);
  // Comes last because near an edge it hides the cross hair and the wire line, which the steps
  // above may just have shown.
  UpdateAutoScroll(p);
}

// Needs a Selector. Objects are only ever added here: the press has already cleared the selection
// unless Shift was held. Touching the band is enough; an object need not lie inside it.
void TSheetView::FinishSelectionBand(Qt::KeyboardModifiers shift) {
  TPlatine* sheet = shown_;
  Selector->Finish();
  const TRect band = Normalised(Selector->Current);
  Selector.reset();
  const bool withShift = shift & Qt::ShiftModifier;
  for (std::size_t i = 0; i < sheet->Objects.size(); ++i) {
    TBauteil* o = sheet->Objects[i];
    if (IsPinSegment(o)) continue;
    if (Meet(o->GetBounds(), band) || (o->GetSelected() && withShift)) sheet->SetObjectSelected(o, true);
  }
}

// A wire in progress is not ended by releasing the button, since wires are drawn from click to
// click. OnChanged fires for each release handled here, moved or not.
void TSheetView::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint p) {
  TPlatine* sheet = shown_;
  if (!sheet) return;
  if (button == Qt::LeftButton) {
    if (sheet->EditMode == TEditMode::Zoom) {
      ZoomToRubberBand(p);
    } else if (sheet->EditMode == TEditMode::Standard || sheet->EditMode == TEditMode::Paste) {
      if (Selector) FinishSelectionBand(shift);
      if (sheet->Dragging) {
        // Read before EndDrag, so that restoring the cursor does not depend on what that call does
        // to the mode.
        const bool pasting = sheet->EditMode == TEditMode::Paste;
        sheet->EndDrag(true);
        ReleaseCursor();
        if (pasting) SetCursorIndex(savedCursor_);
      }
    }
  }
  if (sheet->OnChanged) sheet->OnChanged(sheet);
  viewport()->update();
}

void TSheetView::DblClick() {
  TPlatine* sheet = shown_;
  if (!sheet || sheet->EditMode != TEditMode::Standard || !sheet->CanEditSelected()) return;
  SkipNextMouseDown = true;
  // The press that began the double click started a drag; it ends unmoved.
  if (sheet->Dragging) {
    sheet->EndDrag(true);
    ReleaseCursor();
  }
  sheet->EditSelected();
  viewport()->update();
}

// ---- the scroll box ----

void TSheetView::ScrollBoxMouseDown(Qt::MouseButton button, QPoint p) {
  if (!shown_) return;
  const TPoint at = ScreenToSheet(p);
  if (button == Qt::LeftButton) {
    Selector = NewSelector(at);
  } else if (button == Qt::RightButton) {
    SetZoom(shown_, State(shown_).Zoom / 1.4);
    CentreOn(shown_, at);
    viewport()->update();
  }
}

// With a band open, the move resizes it. Otherwise it probes the wires under the pointer and
// reports the signal found, or null when there is none, so the receiver can clear its display.
void TSheetView::ScrollBoxMouseMove(Qt::KeyboardModifiers shift, QPoint p) {
  if (!shown_) return;
  if (Selector) {
    Selector->Square = shift & Qt::ShiftModifier;
    Selector->Centred = shift & Qt::ControlModifier;
    Selector->MoveTo(ScreenToSheet(p));
    return;
  }
  TBauteilPin* probed = nullptr;
  TCanvas canvas;
  SetCanvasMapping(canvas);
  // The last wire in object order wins.
  for (TBauteil* o : shown_->Objects) {
    auto* s = AsSegment(o);
    if (s && s->Signal && s->HitTest({p.x(), p.y()}, canvas)) probed = s->Signal;
  }
  if (OnProbe) OnProbe(probed, p);
}

void TSheetView::ScrollBoxMouseUp(Qt::MouseButton button, QPoint p) {
  if (button == Qt::LeftButton && Selector) ZoomToRubberBand(p);
}

void TSheetView::WheelOverSheet(int delta, QPoint p) {
  // The comparison relies on the order of the TEditMode enumerators: modes declared after Standard
  // block zooming by wheel.
  if (!shown_ || shown_->EditMode > TEditMode::Standard || delta == 0) return;
  ZoomWheel(delta > 0, p);
}

// ---- Qt events ----

bool TSheetView::OnSheet(QPoint p) {
  if (!SheetEnabled || !shown_) return false;
  const QSize px = SheetPixels(shown_);
  const TSheetViewState& st = State(shown_);
  return p.x() + st.ScrollX < px.width() && p.y() + st.ScrollY < px.height();
}

void TSheetView::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  lastMouse_ = p;
  // While pasting or drawing a wire, presses beyond the sheet's edge still go to the sheet, so the
  // action can be continued or ended from there.
  const bool captured =
      shown_ && (shown_->EditMode == TEditMode::Paste || (shown_->EditMode == TEditMode::Wire && shown_->Dragging));
  if (SheetEnabled && (captured || OnSheet(p))) {
    // pressTarget_ is 1 for the sheet, 2 for the scroll box and 0 when no press is pending. It
    // holds until the release, so a drag that crosses the sheet's edge stays with the handlers it
    // began with.
    pressTarget_ = 1;
    MouseDown(event->button(), event->modifiers(), p);
  } else {
    pressTarget_ = 2;
    ScrollBoxMouseDown(event->button(), p);
  }
}

bool TSheetView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Leave) MouseLeft();
  return QAbstractScrollArea::viewportEvent(event);
}

void TSheetView::MouseLeft() {
  // While the simulation runs, leaving the view changes nothing.
  if (globals::SimulationRunning) return;
  if (CrossHair && CrossHair->Shown) CrossHair->Hide();
  if (Templine && Templine->Shown) Templine->Hide();
  if (OnHint) OnHint({});
}

void TSheetView::mouseMoveEvent(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  // The pointer stays inside the visible area while a drag or a wire confines it (X11 only).
  if (shown_ && shown_->CursorClipped && QGuiApplication::platformName() == QLatin1String("xcb") &&
      !viewport()->rect().contains(p)) {
    // The last valid pixel is width - 1, so in a viewport 800 wide an x of 805 becomes 799 and one
    // of -3 becomes 0. The handlers below get the corrected position.
    p = {std::clamp(p.x(), 0, viewport()->width() - 1), std::clamp(p.y(), 0, viewport()->height() - 1)};
    QCursor::setPos(viewport()->mapToGlobal(p));
  }
  lastMouse_ = p;
  const bool captured =
      shown_ && (shown_->EditMode == TEditMode::Paste || (shown_->EditMode == TEditMode::Wire && shown_->Dragging));
  const bool sheet = pressTarget_ == 1 || (pressTarget_ == 0 && SheetEnabled && (captured || OnSheet(p)));
  if (sheet)
    MouseMove(event->modifiers(), p);
  else
    ScrollBoxMouseMove(event->modifiers(), p);
}

void TSheetView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const int target = pressTarget_;
  // Cleared before the handler runs, so a move event that arrives during it is assigned by
  // position again.
  pressTarget_ = 0;
  if (target == 1)
    MouseUp(event->button(), event->modifiers(), p);
  else if (target == 2)
    ScrollBoxMouseUp(event->button(), p);
}

// Qt sends this event in place of the second press. Passing it on to mousePressEvent sets
// pressTarget_ again, without which the release that follows would reach no handler.
void TSheetView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && SheetEnabled && OnSheet(event->position().toPoint())) DblClick();
  mousePressEvent(event);
}

// The base class is not called, so the wheel zooms and does not move the scroll bars. Accepting
// the event keeps it from reaching the parent widget.
void TSheetView::wheelEvent(QWheelEvent* event) {
  WheelOverSheet(event->angleDelta().y(), event->position().toPoint());
  event->accept();
}
