// The program's pictures compiled in as resources (frontpanel/artwork/), found by
// their resource numbers.
#pragma once

class TBmpPicture;

// Loads picture `number` with its bit depth and bytes; an unknown number empties
// the picture and answers false.
bool LoadPictureResource(TBmpPicture& picture, int number);
