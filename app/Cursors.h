// The sheet's own mouse pointers, drawn here: 1 "LUPE" (zoom), 4 "HAND"
// (paste), 14 "ANSCHLUSS" (over a pin end), 15 "TEXT" (place a label),
// 16 "INVERT" (over a pin stub). Any other index is the default arrow.
#pragma once

#include <QCursor>

QCursor SheetCursor(int index);
// The picture of a cursor (32 x 32), empty for the default arrow.
QPixmap SheetCursorPicture(int index);
