/*
 * Frames one element in the panel design, so that it can be dragged or resized by eight handles,
 * and shows hint texts in a small box. The sizer is 12 pixels wider and higher than its element,
 * which sits at 6, 6 inside. A press on a usable handle sets SizingHandle, moves redraw the band
 * from ComputeBand, and the release turns the last Band into new bounds. Other presses set Moving,
 * and the moves then only leave StepX and StepY for the listener of OnChange. Mouse points are in
 * the sizer's own coordinates; pos() is added for callbacks that take a point.
 */
#include "frontpanel/Sizer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include <algorithm>
#include <cstdlib>

#include "core/Globals.h"
#include "platform/GraphicsQt.h"
#include "platform/Numeric.h"

namespace {

int SizerRnd(Extended v) { return static_cast<int>(DelphiRound(v)); }

// Which edges a handle moves.
struct THandleEdges {
  bool left, top, right, bottom;
};
// Indexed by handle - 1. Handles 1 to 3 run down the left side, 4 and 5 are top and bottom centre,
// 6 is right centre, 7 top right and 8 bottom right. LayoutHandles, HandleCursor, HandleUsable and
// ComputeBand rely on the same numbering.
constexpr THandleEdges kEdges[8] = {
    {true, true, false, false},  {true, false, false, false}, {true, false, false, true},  {false, true, false, false},
    {false, false, false, true}, {false, false, true, false}, {false, true, true, false},  {false, false, true, true},
};

Qt::CursorShape HandleCursor(int handle) {
  switch (handle) {
    case 1:
    case 8:
      return Qt::SizeFDiagCursor;
    case 3:
    case 7:
      return Qt::SizeBDiagCursor;
    case 2:
    case 6:
      return Qt::SizeHorCursor;
    default:
      return Qt::SizeVerCursor;
  }
}

}  // namespace

TSizer::TSizer(QWidget* parent) : QWidget(parent), Color(globals::FrontPanelColor) {
  setGeometry(0, 0, 0, 0);
  // Moves must arrive without a pressed button too, since the cursor changes over the handles.
  setMouseTracking(true);
}

void TSizer::SetSizeable(bool value) {
  if (value == sizeable_) return;
  sizeable_ = value;
  update();
}

void TSizer::LayoutHandles() {
  const int w = width(), h = height(), hw = w / 2, hh = h / 2;
  Handles = {TRect{0, 0, 5, 5},           TRect{0, hh - 3, 5, hh + 2},         TRect{0, h - 6, 5, h - 1},
             TRect{hw - 3, 0, hw + 2, 5}, TRect{hw - 3, h - 6, hw + 2, h - 1}, TRect{w - 6, hh - 3, w - 1, hh + 2},
             TRect{w - 6, 0, w - 1, 5},   TRect{w - 6, h - 6, w - 1, h - 1}};
}

// Corners change both sizes and need both directions to be scalable. Handle 0, meaning none, is
// never usable.
bool TSizer::HandleUsable(int handle) const {
  const TFP_Element* e = Element();
  if (!e || handle < 1 || handle > 8) return false;
  const bool hs = e->GetBisteHSkalierbar(), vs = e->GetBisteVSkalierbar();
  switch (handle) {
    case 2:
    case 6:
      return hs;
    case 4:
    case 5:
      return vs;
    default:
      return hs && vs;
  }
}

int TSizer::HandleAt(TPoint p) const {
  int found = 0;
  for (int i = 0; i < 8; ++i) {
    const TRect& r = Handles[static_cast<std::size_t>(i)];
    // The search goes on after a hit, so where handles overlap on a small element the highest
    // number wins. Only that one is then tested for use.
    if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom) found = i + 1;
  }
  return HandleUsable(found) ? found : 0;
}

TPoint TSizer::ToGrid(TPoint p, Qt::KeyboardModifiers mods) {
  const int g = panel::GridSize;
  if ((mods & Qt::ControlModifier) || g <= 0) return p;
  // Integer division cuts towards zero: with a grid of 8, 21 becomes 16 and -5 becomes 0.
  return {p.X / g * g, p.Y / g * g};
}

// Returns the band for the pointer at p, in the sizer's coordinates, one pixel outside the
// element's edges. At rest it is 5, 5, w - 5, h - 5. Edges may come out swapped when a handle is
// dragged past the opposite side; DrawSizingBand and SizerMouseUp put them in order.
TRect TSizer::ComputeBand(TPoint p, bool shiftSnap) const {
  const int w = width(), h = height();
  TRect b{5, 5, w - 5, h - 5};
  const TFP_Element* e = Element();
  const int handle = SizingHandle;
  if (!e || handle < 1 || handle > 8) return b;
  const int dx = p.X - SizeStart.X, dy = p.Y - SizeStart.Y;
  // At a corner with a fixed ratio the longer drag leads and the other side follows; equal
  // distances count as vertical.
  const bool vertical = std::abs(dy) >= std::abs(dx);
  const Extended r = e->GetAspectRatio();
  const int F = 2 * e->FrameWidth();
  const THandleEdges& m = kEdges[handle - 1];
  // Without a fixed ratio the edges of the handle follow the pointer independently of each other.
  if (r <= 0) {
    if (m.left) b.Left = dx + 5;
    if (m.top) b.Top = dy + 5;
    if (m.right) b.Right = dx + w - 5;
    if (m.bottom) b.Bottom = dy + h - 5;
  } else {
    // The ratio applies to the size without the frame, so F is taken off before the division and
    // added again after it. A sizer of 112 x 62 with ratio 2 and no frame, pulled 20 to the right
    // at handle 6, gets Right 127 and Bottom 122 / 2 + 5 = 66. The top and left corners count back
    // from h or w, which keeps the opposite side in place.
    switch (handle) {
      case 1:
        if (!vertical) {
          b.Left = dx + 5;
          b.Top = h - SizerRnd((w - b.Left - F - 5) / r) - F - 5;
        } else {
          b.Top = dy + 5;
          b.Left = w - SizerRnd(r * (h - b.Top - F - 5)) - F - 5;
        }
        break;
      case 2:
        b.Left = dx + 5;
        b.Bottom = SizerRnd((b.Right - b.Left - F) / r) + F + 5;
        break;
      case 3:
        if (!vertical) {
          b.Left = dx + 5;
          b.Bottom = SizerRnd((b.Right - b.Left - F) / r) + F + 5;
        } else {
          b.Bottom = dy + h - 5;
          b.Left = w - SizerRnd(r * (b.Bottom - F - 5)) - F - 5;
        }
        break;
      case 4:
        b.Top = dy + 5;
        b.Right = SizerRnd(r * (h - b.Top - F - 5)) + F + 5;
        break;
      case 5:
        b.Bottom = dy + h - 5;
        b.Right = SizerRnd(r * (b.Bottom - F - 5)) + F + 5;
        break;
      case 6:
        b.Right = dx + w - 5;
        b.Bottom = SizerRnd((b.Right - F - 5) / r) + F + 5;
        break;
      case 7:
        if (!vertical) {
          b.Right = dx + w - 5;
          b.Top = h - SizerRnd((b.Right - F - 5) / r) - F - 5;
        } else {
          b.Top = dy + 5;
          b.Right = SizerRnd(r * (h - b.Top - F - 5)) + F + 5;
        }
        break;
      case 8:
        if (!vertical) {
          b.Right = dx + w - 5;
          b.Bottom = SizerRnd((b.Right - F - 5) / r) + F + 5;
        } else {
          b.Bottom = dy + h - 5;
          b.Right = SizerRnd(r * (b.Bottom - F - 5)) + F + 5;
        }
        break;
    }
  }
  const int g = panel::GridSize;
  if (!shiftSnap || g <= 0) return b;

  // Snapped in the design's coordinates, so the grid lines of the design count.
  const int ox = x(), oy = y();
  TRect d{b.Left + ox, b.Top + oy, b.Right + ox, b.Bottom + oy};
  // The extra pixel makes up for the band lying outside the element. With a grid of 8, Left 21
  // becomes 15 and the element starts at 16; Right 45 becomes 41 and the element ends at 40.
  if (m.left) d.Left = d.Left / g * g - 1;
  if (m.top) d.Top = d.Top / g * g - 1;
  if (m.right) d.Right = d.Right / g * g + 1;
  if (m.bottom) d.Bottom = d.Bottom / g * g + 1;
  // With a fixed ratio only the leading direction can keep to the grid; the other side is worked
  // out again from the snapped one.
  if (r > 0) {
    switch (handle) {
      case 2:
      case 6: d.Bottom = SizerRnd((d.Right - d.Left) / r) + d.Top; break;
      case 4:
      case 5: d.Right = SizerRnd((d.Bottom - d.Top) * r) + d.Left; break;
      default:
        if (std::abs(dx) > std::abs(dy)) {
          if (handle == 1 || handle == 7) d.Top = d.Bottom - SizerRnd((d.Right - d.Left) / r);
          else d.Bottom = SizerRnd((d.Right - d.Left) / r) + d.Top;
        } else {
          if (handle == 1 || handle == 3) d.Left = d.Right - SizerRnd((d.Bottom - d.Top) * r);
          else d.Right = SizerRnd((d.Bottom - d.Top) * r) + d.Left;
        }
    }
  }
  return {d.Left - ox, d.Top - oy, d.Right - ox, d.Bottom - oy};
}

void TSizer::DrawSizingBand(const TRect& band) {
  // The band can reach beyond the sizer, which would clip it, so it is a child of the parent and
  // shifted by pos().
  QWidget* host = parentWidget() ? parentWidget() : this;
  if (!rubber_) rubber_ = new QRubberBand(QRubberBand::Rectangle, host);
  const QPoint origin = host == this ? QPoint(0, 0) : pos();
  const TRect n{std::min(band.Left, band.Right), std::min(band.Top, band.Bottom), std::max(band.Left, band.Right),
                std::max(band.Top, band.Bottom)};
  // Exactly the element's future rectangle.
  rubber_->setGeometry(QRect(QPoint(n.Left + 1, n.Top + 1) + origin, QPoint(n.Right - 2, n.Bottom - 2) + origin));
  rubber_->show();
  // Kept as computed, not in sorted order, because SizerMouseMove compares it with the next band
  // and SizerMouseUp applies it.
  Band = band;
  BandDrawn = true;
}

void TSizer::EraseSizingBand() {
  if (rubber_) rubber_->hide();
  BandDrawn = false;
}

void TSizer::SizerMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, TPoint p) {
  if (button == Qt::RightButton) return;
  // Set by SizerDblClick; mouseDoubleClickEvent hands the same press on to here, and it must not
  // start a drag.
  if (SkipNextMouseDown) {
    SkipNextMouseDown = false;
    return;
  }
  // Called ahead of the callbacks and of any change that this press makes.
  if (globals::ProjectModified && globals::UndoSnapshotHook) globals::UndoSnapshotHook();
  if (OnSelectUnderCursor && OnSelectUnderCursor(this, QPoint(p.X, p.Y) + pos())) return;
  const int handle = HandleAt(p);
  if (handle != 0 && sizeable_) {
    SizingHandle = handle;
    update();
    // Start and later points go through the same rounding, so without Ctrl the differences are
    // whole grid steps: a press at 3 and a move to 21 on a grid of 8 count as 0 and 16.
    p = ToGrid(p, mods);
    SizeStart = p;
    DrawSizingBand(ComputeBand(p, false));
    return;
  }
  MoveStart = p;
  if (mods & Qt::ShiftModifier) {
    if (OnDeselectCell) OnDeselectCell(this);
    return;
  }
  Moving = true;
  if (OnSetMoving) OnSetMoving(this);
  update();
}

void TSizer::SizerMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, TPoint p) {
  const int handle = HandleAt(p);
  OverHandle = handle != 0;
  if (OnDesignMouseMove) OnDesignMouseMove(this, buttons, QPoint(p.X, p.Y) + pos());
  if (OverHandle && sizeable_) {
    setCursor(HandleCursor(handle));
  } else {
    setCursor(Qt::ArrowCursor);
    if (!Moving && SizingHandle == 0) {
      // The start follows the pointer as long as nothing is dragged. If the left button turns out
      // to be held, as after a press with Shift, the move begins here with a step of 0.
      MoveStart = p;
      if (buttons & Qt::LeftButton) {
        Moving = true;
        if (OnSetMoving) OnSetMoving(this);
        update();
      }
    }
  }
  if (Moving) {
    const int g = panel::GridSize;
    StepX = p.X - MoveStart.X;
    StepY = p.Y - MoveStart.Y;
    const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
    if (!ctrl && g > 0) {
      // Cut to whole grid steps, so a drag shorter than one step moves nothing: 13 becomes 8 on a
      // grid of 8.
      StepX = StepX / g * g;
      StepY = StepY / g * g;
      if (shift) {
        StepX += (x() + 6) % g;
        StepY += (y() + 6) % g;
      }
    }
    if (OnChange) OnChange(this);
    if (ctrl || shift) update();
    return;
  }
  if (!sizeable_) {
    setCursor(Qt::ArrowCursor);
    return;
  }
  if (SizingHandle != 0) {
    p = ToGrid(p, mods);
    const bool shift = mods & Qt::ShiftModifier;
    ShiftSnapping = shift;
    const TRect band = ComputeBand(p, shift);
    ShiftSnapping = false;
    // Skips the redraw while the pointer stays within the same grid step and the band is
    // unchanged.
    if (!BandDrawn || !(band == Band)) DrawSizingBand(band);
  }
}

void TSizer::SizerMouseUp(Qt::MouseButton button, TPoint) {
  if (button == Qt::RightButton) return;
  // Hides the rubber band and clears BandDrawn but leaves Band, which is still needed below.
  if (sizeable_) EraseSizingBand();
  Moving = false;
  if (OnResetMoving) OnResetMoving(this);
  setCursor(Qt::ArrowCursor);
  LayoutHandles();
  update();
  if (OnChange) OnChange(this);
  if (SizingHandle == 0) return;
  SizingHandle = 0;
  TRect b{std::min(Band.Left, Band.Right), std::min(Band.Top, Band.Bottom), std::max(Band.Left, Band.Right),
          std::max(Band.Top, Band.Bottom)};
  // Taken before setGeometry changes x() and y(). At rest b.Left is 5 and the sizer stays put; a
  // left edge dragged to -11 moves it by -16.
  const int left = x() + b.Left - 5, top = y() + b.Top - 5;
  if (TFP_Element* e = Element()) {
    // The band lies one pixel outside the element's new rectangle.
    e->SetBounds(6, 6, std::max(1, b.Width() - 2), std::max(1, b.Height() - 2));
    // Reads the size back from the element, so the frame fits whatever size it took.
    setGeometry(left, top, e->Width + 12, e->Height + 12);
  }
  // Laid out again, since the first call above still used the old size.
  LayoutHandles();
  if (MachTransparent) MachTransparent(this);
  globals::ProjectModified = true;
}

void TSizer::FitToElement() {
  if (TFP_Element* e = Element()) {
    resize(e->Width + 12, e->Height + 12);
    LayoutHandles();
    update();
  }
}

void TSizer::SizerDblClick() {
  SkipNextMouseDown = true;
  TFP_Element* e = Element();
  if (!e) return;
  e->EditProperties();
  // The dialog may have changed the ratio or the size; the height is kept and the width follows.
  if (e->GetAspectRatio() > 0) e->SetBounds(e->Left, e->Top, e->AspectWidth(e->Height), e->Height);
  FitToElement();
}

void TSizer::paintEvent(QPaintEvent*) {
  TCanvas canvas(static_cast<QPaintDevice*>(this));
  canvas.Brush.Color = Color;
  canvas.Brush.Style = bsSolid;
  canvas.FillRect({0, 0, width(), height()});
  const int g = panel::GridSize;
  if (panel::GridVisible && g > 1 && !globals::RuntimeMode && !globals::SimulationRunning) {
    canvas.Pen.Color = panel::GridColor;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 0;
    // Shifts the lines so that they fall on multiples of the grid in the parent: at x() 21 with a
    // grid of 8 the first is drawn at -5, which is 16 there. The loops run one line further to
    // cover the shift.
    const int ox = -(x() % g), oy = -(y() % g);
    for (int i = 0; i <= width() / g + 1; ++i) {
      canvas.MoveTo(i * g + ox, 0);
      canvas.LineTo(i * g + ox, height());
    }
    for (int i = 0; i <= height() / g + 1; ++i) {
      canvas.MoveTo(0, i * g + oy);
      canvas.LineTo(width(), i * g + oy);
    }
  }
  if (Moving) return;
  LayoutHandles();
  for (int i = 0; i < 8; ++i) {
    // Black marks a handle that can be dragged, grey one that cannot.
    const TColor c = sizeable_ && HandleUsable(i + 1) ? TColor(0) : TColor(8421504);
    canvas.Pen.Color = c;
    canvas.Pen.Width = 1;
    canvas.Brush.Color = c;
    const TRect& r = Handles[static_cast<std::size_t>(i)];
    canvas.Rectangle(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
  }
}

namespace {
TPoint SizerAt(QMouseEvent* e) { return {e->position().toPoint().x(), e->position().toPoint().y()}; }
}  // namespace

void TSizer::mousePressEvent(QMouseEvent* e) { SizerMouseDown(e->button(), e->modifiers(), SizerAt(e)); }
void TSizer::mouseMoveEvent(QMouseEvent* e) { SizerMouseMove(e->buttons(), e->modifiers(), SizerAt(e)); }
void TSizer::mouseReleaseEvent(QMouseEvent* e) { SizerMouseUp(e->button(), SizerAt(e)); }
void TSizer::mouseDoubleClickEvent(QMouseEvent* e) {
  // The second press of a double-click: the dialog, and no move from that press.
  SizerDblClick();
  SizerMouseDown(e->button(), e->modifiers(), SizerAt(e));
}

// ---- hint box ----

THintBox::THintBox(QWidget* parent) : QWidget(parent) {
  font_.Name = "Arial";
  font_.Height = 12;
  hide();
  setEnabled(false);
  // Drawn just above the mouse, the box lies under it after a quick move up: what the
  // mouse does there belongs to the element beneath, as does the next move, which
  // carries the box along.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void THintBox::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  std::string t = text;
  // A single carriage return at the end adds no line. With more of them the last one counts:
  // "a\rb\r" gives "a", "b" and an empty line, because the loop also runs when at equals the
  // length.
  if (std::count(t.begin(), t.end(), '\r') == 1 && !t.empty() && t.back() == '\r') t.pop_back();
  lines_.clear();
  std::size_t at = 0;
  while (at <= t.size()) {
    if (at < t.size() && t[at] == '\r') {
      // A piece that starts with a carriage return takes the rest of the text.
      lines_.push_back(t.substr(at));
      break;
    }
    const std::size_t cr = t.find('\r', at);
    if (cr == std::string::npos) {
      lines_.push_back(t.substr(at));
      break;
    }
    lines_.push_back(t.substr(at, cr - at));
    at = cr + 1;
  }
  // A bitmap of one pixel supplies a canvas for measuring outside a paint, with the same font that
  // paintEvent uses.
  TBitmap probe(1, 1);
  TCanvas& c = probe.Canvas();
  c.Font = font_;
  int widest = 0;
  for (const std::string& l : lines_) widest = std::max(widest, c.TextWidth(l));
  const int lineHeight = c.TextHeight("Ag");
  resize(7 + widest, 5 + lineHeight * static_cast<int>(lines_.size()));
  update();
}

void THintBox::paintEvent(QPaintEvent*) {
  TCanvas canvas(static_cast<QPaintDevice*>(this));
  const int w = width(), h = height();
  canvas.Pen.Color = 8421504;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 0;
  canvas.Brush.Color = FromQColor(palette().color(QPalette::ToolTipBase));
  canvas.Brush.Style = bsSolid;
  canvas.Rectangle(0, 0, w - 1, h - 1);
  canvas.Pen.Color = 0;
  // The black line along the bottom and right starts two pixels in, so it looks like a shadow of
  // the grey box.
  canvas.MoveTo(2, h - 1);
  canvas.LineTo(w - 1, h - 1);
  canvas.LineTo(w - 1, 2);
  canvas.Brush.Style = bsClear;
  canvas.Font = font_;
  canvas.Font.Color = 0;
  const int lineHeight = canvas.TextHeight("Ag");
  for (std::size_t i = 0; i < lines_.size(); ++i) canvas.TextOut(3, 2 + static_cast<int>(i) * lineHeight, lines_[i]);
}
