// The arithmetic of the recorder plot: how data values map to pixels in each of
// its parts, how the tick and grid steps are chosen for a range and a size, where
// the ticks fall, and the texts the scales write. No widgets here, so the rules
// can be checked over tables of sizes and ranges.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Format.h"
#include "platform/Types.h"

// What the x axis shows: plain numbers, elapsed seconds as durations, or
// seconds since the start time as clock times and dates.
enum TTimeMode : std::uint8_t { tmNone = 0, tmZeit = 1, tmUhrzeit = 2 };

namespace grafmap {

// What a mapping gives for a value that is no number or lies beyond the integer range.
constexpr int kOffscreenX = 2147482646;
constexpr int kOffscreenY = 2147482647;
constexpr long double kPixelLimit = 2147482647.0L;

// Half to even; NaN and values beyond ±2147482647 give `offscreen`.
int RoundPixel(Extended v, int offscreen);

// The grid's: round((W - 1) / (xmax - xmin) * (x - xmin) + 1) - 1.
int RasterX(Extended x, Extended xmin, Extended xmax, int width);
// Curves and the x scale: round((x - xmin) * (W - 1) / (xmax - xmin)) - 1.
int CurveX(double x, double xmin, double xmax, int width);
// The grid and the curves: round(H - 1 - (y - ymin) * (H - 1) / (ymax - ymin)).
int PlotY(Extended y, Extended ymin, Extended ymax, int height);
// The y scale, whose height includes the 25-pixel strip of the x scale.
int ScaleY(double y, double ymin, double ymax, int height);

// The grid's inverse mappings.
Extended RasterPixelToX(int px, Extended xmin, Extended xmax, int width);
Extended RasterPixelToY(int py, Extended ymin, Extended ymax, int height);

}  // namespace grafmap

// The pixel distance between two neighbouring ticks for a step, measured with a
// part's own mapping: |map(low + step) - map(low)|.
using TSpacing = std::function<double(double step)>;

namespace grafsteps {

// The list of round durations (in seconds) the time axis walks.
inline constexpr double kTimeSteps[] = {2,       5,        10,       30,       60,       120,      300,     600,
                                        1800,    3600,     7200,     21600,    43200,    86400,    172800,  432000,
                                        864000,  1728000,  2592000,  4320000,  8640000,  17280000, 43200000, 86400000};
inline constexpr double kLongestTimeStep = 172800000;

// The x step of the x scale; `grid` adds the grid's halving (a line between two
// labelled ticks) in the time modes.
double XStep(TTimeMode mode, double range, const TSpacing& spacing, bool grid);
// The y step of the y scale and the grid.
double YStep(double range, const TSpacing& spacing);

// round(lo / s) * s, plus s when that lies below lo.
double FirstTick(double lo, double step);

// The ticks from the first one up to `hi` (inclusive or not), each the previous
// plus the step; a tick whose magnitude is below `zeroBelow` becomes exactly 0 and
// the following ones count on from there. Never more than a few thousand.
std::vector<double> Ticks(double lo, double hi, double step, bool inclusive, double zeroBelow = 0);

}  // namespace grafsteps

namespace graftext {

// General format with 4 significant digits.
std::string Number(double v);
// Both ends strictly within ±60: the time modes show plain numbers.
bool ShortRange(double xmin, double xmax);
// The label of an x tick.
std::string XLabel(TTimeMode mode, double tick, double xmin, double xmax, TDateTime start);
// The date written under a tick in clock-time mode (only above 0), else empty.
std::string XDateLabel(TTimeMode mode, double tick, TDateTime start);
// "x = ..." or "t = ..." for the mouse position.
std::string XReadout(TTimeMode mode, double x, double xmin, double xmax, TDateTime start);
std::string YReadout(double y);
// The text of a new comment at (x, y).
std::string CommentText(TTimeMode mode, double x, double y, double xmin, double xmax, TDateTime start);

}  // namespace graftext
