/*
 * Builds mouse pointers from painter paths instead of image files. The table kShapes decides which
 * indexes exist and where each hot spot lies, and SheetCursorPicture draws the matching shape on a
 * transparent 32 x 32 pixmap. SheetCursor joins picture and hot spot, so a new pointer needs both
 * a table row and a drawing case.
 */
#include "app/Cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

struct TCursorShape {
  int Index;
  const char* Name;
  QPoint HotSpot;
};

// Hot spots follow the drawings: 12,12 is the centre of the lens, 10,2 the tip of the longest
// finger and 15,15 the middle of the other three.
constexpr TCursorShape kShapes[] = {
    {1, "LUPE", {12, 12}}, {4, "HAND", {10, 2}}, {14, "ANSCHLUSS", {15, 15}}, {15, "TEXT", {15, 15}}, {16, "INVERT", {15, 15}},
};

const TCursorShape* ShapeOf(int index) {
  for (const TCursorShape& s : kShapes)
    if (s.Index == index) return &s;
  return nullptr;
}

// Black lines with a white rim, so the pointer shows on every colour.
void Stroke(QPainter& p, const QPainterPath& path) {
  p.setBrush(Qt::NoBrush);
  // White goes first: the black line, 2 wide, then leaves one pixel of the 4 wide white line on
  // either side.
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
  p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
}

}  // namespace

QPixmap SheetCursorPicture(int index) {
  const TCursorShape* shape = ShapeOf(index);
  if (!shape) return {};
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  switch (index) {
    case 1:  // a magnifier
      path.addEllipse(QPointF(12, 12), 8, 8);
      path.moveTo(18, 18);
      path.lineTo(28, 28);
      Stroke(p, path);
      break;
    case 4:  // an open hand, pointing up
      // Fingers stand at x 6, 10, 14 and 18; the second reaches up to y 2, the others to 5.
      for (int f = 0; f < 4; ++f) {
        path.moveTo(6 + 4 * f, 16);
        path.lineTo(6 + 4 * f, f == 1 ? 2 : 5);
      }
      path.moveTo(6, 16);
      path.lineTo(6, 24);
      path.quadTo(12, 30, 20, 24);
      path.lineTo(20, 12);
      path.moveTo(20, 18);
      path.lineTo(25, 13);
      Stroke(p, path);
      break;
    case 14:  // a wire end: cross with a dot
      path.moveTo(15, 3);
      path.lineTo(15, 27);
      path.moveTo(3, 15);
      path.lineTo(27, 15);
      Stroke(p, path);
      // Set after Stroke, which switches the brush off; its black pen is still active for the dot.
      p.setBrush(Qt::black);
      p.drawEllipse(QPointF(15, 15), 4, 4);
      break;
    case 15:  // an I-beam with a small "A"
      path.moveTo(15, 4);
      path.lineTo(15, 26);
      path.moveTo(11, 4);
      path.lineTo(19, 4);
      path.moveTo(11, 26);
      path.lineTo(19, 26);
      path.moveTo(20, 14);
      path.lineTo(24, 4);
      path.lineTo(28, 14);
      Stroke(p, path);
      break;
    case 16:  // a pin stub with its inversion circle
      path.moveTo(2, 15);
      path.lineTo(11, 15);
      path.addEllipse(QPointF(15, 15), 4, 4);
      path.moveTo(19, 15);
      path.lineTo(28, 15);
      Stroke(p, path);
      break;
    // An index listed in kShapes without a case here would give an invisible pointer.
    default:
      break;
  }
  return pm;
}

QCursor SheetCursor(int index) {
  const TCursorShape* shape = ShapeOf(index);
  if (!shape) return QCursor(Qt::ArrowCursor);
  return QCursor(SheetCursorPicture(index), shape->HotSpot.x(), shape->HotSpot.y());
}
