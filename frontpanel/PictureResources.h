// The program's pictures compiled in as resources (frontpanel/artwork/), found by
// their resource numbers.
#pragma once

class TBitmap;

// Loads picture `number` with its bit depth and bytes; an unknown number empties
// the bitmap and answers false.
bool LoadPictureResource(TBitmap& bitmap, int number);
