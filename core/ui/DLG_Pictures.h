// Pictures the property sheet offers to picture rows, drawn at first use.
#pragma once

class TImageList;

// Ten 25 x 25 knob pictures: metallic silver, plastic grey, blue, green, red, yellow,
// metallic blue, green, red, yellow (the knob element's picture order).
const TImageList& KnobPictures();
// The eight pointer-instrument layouts, 0..7, 40 x 24.
const TImageList& MeterPictures();
