// The program's pictures compiled in as resources (frontpanel/artwork/), found by
// their resource numbers.
#pragma once

#include <string_view>

class TBmpPicture;

// Loads picture `number` with its bit depth and bytes; an unknown number empties
// the picture and answers false.
bool LoadPictureResource(TBmpPicture& picture, int number);
// The same for a picture the program names ("POTI0").
bool LoadPictureResource(TBmpPicture& picture, std::string_view name);
