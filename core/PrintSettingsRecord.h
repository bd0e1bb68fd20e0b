// The stored form of print settings (offsets, preview offsets, size bar, scale,
// headline, options, printer, orientation, comment lines): the trailer of a
// sheet's object stream and the tail of the recorder elements' blocks.
#pragma once

#include "core/Platine.h"

class TReader;
class TWriter;

void WritePrintSettings(TWriter& w, const TSheetPrintSettings& p);
// Read whole before anything is applied, so a damaged record changes nothing.
TSheetPrintSettings ReadPrintSettings(TReader& r);
