// Pictures the property sheet offers to picture rows, drawn at first use.
#pragma once

class TBitmap;
class TImageList;

// Ten 25 x 25 knob pictures: metallic silver, plastic grey, blue, green, red, yellow,
// metallic blue, green, red, yellow (the knob element's picture order).
const TImageList& KnobPictures();
// The eight pointer-instrument layouts, 0..7, 40 x 24.
const TImageList& MeterPictures();
// The panel layer paints the layouts with the instrument's own painter; the
// pictures are drawn again with it (until then they are sketches).
using TMeterPicturePainter = void (*)(TBitmap& bitmap, int layout);
void SetMeterPicturePainter(TMeterPicturePainter painter);
