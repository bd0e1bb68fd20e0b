#include "components/analog/BT_SignalGenerators.h"

#include <array>
#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Graphics.h"

namespace {

const TFamilyMember kLimiterMember =
    FixedMember({"LIM", "LIM", "LIM"}, {"Begrenzer\rLimiter", "Limiter", "Limiteur"}, 4, 3, 18450);
const TFamilyMember kSignalMember =
    FixedMember({"SG", "SG", "GS"}, {"Signalgenerator", "Signal generator", "G\u00e9n\u00e9rateur\rde signal"}, 2, 5,
                18445);
const TFamilyMember kPulseMember = FixedMember(
    {"PG", "PG", "PG"}, {"Pulsgenerator", "Pulse generator", "G\u00e9n\u00e9rateur\rde impulsion"}, 2, 1, 18296);
const TFamilyMember kRampMember =
    FixedMember({"RG", "RG", "RG"}, {"Rampengenerator", "Ramp generator", "Rampe"}, 5, 3, 18446);

constexpr long double kSignalGeneratorsPi = 3.141592653589793238462643383279502884L;

// Seconds from one performance-counter reading to another.
double SecondsBetween(std::int64_t from, std::int64_t to) {
  return static_cast<double>(to - from) / static_cast<double>(QueryPerformanceFrequency());
}

// A line through `points` in the sign colour, 2 units wide.
void SignLine(TCanvas& canvas, TColor color, std::initializer_list<TPoint> points) {
  canvas.Pen.Color = color;
  canvas.Pen.Width = 2;
  canvas.Polyline(points);
  canvas.Pen.Width = 1;
}

enum TWave { kFalling, kRising, kTriangle, kSquare, kSine };

// One period of a wave in a box 28 units wide and 16 high around (x, y).
void WaveIcon(TCanvas& canvas, TWave wave, int x, int y) {
  const int l = x - 14;
  const int r = x + 14;
  const int top = y - 8;
  const int bottom = y + 8;
  switch (wave) {
    case kFalling: canvas.Polyline({{l, top}, {x, bottom}, {x, top}, {r, bottom}}); return;
    case kRising: canvas.Polyline({{l, bottom}, {x, top}, {x, bottom}, {r, top}}); return;
    case kTriangle: canvas.Polyline({{l, y}, {x - 7, top}, {x + 7, bottom}, {r, y}}); return;
    case kSquare: canvas.Polyline({{l, top}, {x, top}, {x, bottom}, {r, bottom}}); return;
    case kSine: {
      // 8 sin(2 pi k / 14) for k = 0 .. 14, rounded.
      constexpr int kHeights[15] = {0, 3, 6, 8, 8, 6, 3, 0, -3, -6, -8, -8, -6, -3, 0};
      std::array<TPoint, 15> points;
      for (int k = 0; k < 15; ++k) points[static_cast<std::size_t>(k)] = {l + 2 * k, y - kHeights[k]};
      canvas.Polyline(points);
      return;
    }
  }
}

}  // namespace

// ---- TBTLimiter ----

TBTLimiter::TBTLimiter() : TBTAnalog(kLimiterMember) {}

void TBTLimiter::NameInputs() { NamePins(Inputs, {"EN", "IN", "LiH", "LiL"}); }

void TBTLimiter::NameOutputs() { NamePins(Outputs, {"ClpL", "ClpH", "A"}); }

void TBTLimiter::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const int cx = CenterX();
  const int cy = CenterY();
  SignLine(canvas, clr::Black, {{cx - 40, cy - 14}, {cx + 40, cy - 14}});
  SignLine(canvas, clr::Black, {{cx, cy - 54}, {cx, cy + 26}});
  SignLine(canvas, clr::Red, {{cx - 30, cy + 16}, {cx - 15, cy + 16}, {cx + 15, cy - 44}, {cx + 30, cy - 44}});
}

void TBTLimiter::SimStart() {
  SetOutputBit(0, false);
  SetOutputBit(1, false);
  SetOutputValue(2, 0);
}

void TBTLimiter::Calculate() {
  const bool enabled = GetInputBit(0);
  const Extended x = GetInputValue(1);
  const Extended hi = GetInputValue(2);
  const Extended lo = GetInputValue(3);
  const bool high = enabled && x > hi;
  const bool low = enabled && x < lo;
  // With lo above hi and x between them both clamps apply, and lo is the one that stays.
  SetOutputValue(2, low ? lo : (high ? hi : x));
  SetOutputBit(1, high);
  SetOutputBit(0, low);
}

// ---- TBTFktGenerator ----

TBTFktGenerator::TBTFktGenerator() : TBTAnalog(kSignalMember) {}

void TBTFktGenerator::NameInputs() { NamePins(Inputs, {"f", "A"}); }

void TBTFktGenerator::NameOutputs() { NamePins(Outputs, {"DWN", "RUP", "TRI", "REC", "SIN"}); }

void TBTFktGenerator::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // Beside each output inside the body, on whichever side the outputs lie.
  const int x = OnLeft(false) ? Body.Left + 30 : Body.Right - 30;
  canvas.Pen.Color = SignColor();
  for (int i = 0; i < OutputCount && i <= kSine; ++i)
    WaveIcon(canvas, static_cast<TWave>(i), x, Outputs[static_cast<std::size_t>(i)]->Y);
}

// The other outputs keep their values until the first cycle.
void TBTFktGenerator::SimStart() {
  SetOutputValue(0, 0);
  LastTime = QueryPerformanceCounter();
  PhaseTime = 0;
}

void TBTFktGenerator::Calculate() {
  const std::int64_t now = QueryPerformanceCounter();
  PhaseTime += SecondsBetween(LastTime, now);
  LastTime = now;
  double f = static_cast<double>(GetInputValue(0));
  if (!(f >= kMinFrequency)) f = kMinFrequency;
  const Extended a = GetInputValue(1);
  const double period = 1.0 / f;
  // The remainder, not one period off: cycles longer than a period (a frequency above the
  // cycle rate, a pause) would otherwise let the phase grow past every wave's range. A phase
  // of a whole period starts the next one: at phi = 1 the sine's rounding can leave it just
  // above 0 and the triangle would jump to 3 A. An infinite frequency has no period to be in.
  if (PhaseTime >= period) PhaseTime = period > 0 ? std::fmod(PhaseTime, period) : 0;
  const Extended phi = period > 0 ? PhaseTime / period : 0;
  const Extended r = a * phi;
  const Extended s = std::sin(2 * kSignalGeneratorsPi * phi) * a;
  SetOutputValue(4, s);
  if (s >= 0) {
    SetOutputValue(3, a);
    SetOutputValue(2, 4 * r - a);
  } else {
    SetOutputValue(3, -a);
    SetOutputValue(2, 4 * (a - r) - a);
  }
  SetOutputValue(1, 2 * r - a);
  SetOutputValue(0, a - 2 * r);
}

// ---- TBTPulse ----

TBTPulse::TBTPulse() : TBTAnalog(kPulseMember) {}

void TBTPulse::NameInputs() { NamePins(Inputs, {"TH", "TL"}); }

void TBTPulse::NameOutputs() { NamePins(Outputs, {"CLK"}); }

void TBTPulse::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const int cx = CenterX();
  const int top = Body.Top;
  SignLine(canvas, SignColor(),
           {{cx - 25, top + 40},
            {cx - 20, top + 40},
            {cx - 20, top + 20},
            {cx - 10, top + 20},
            {cx - 10, top + 40},
            {cx + 20, top + 40},
            {cx + 20, top + 20},
            {cx + 25, top + 20}});
}

// The first phase is a low one.
void TBTPulse::SimStart() {
  SetOutputBit(0, false);
  LastTime = QueryPerformanceCounter();
  PhaseTime = 0;
  Level = false;
}

void TBTPulse::Calculate() {
  const std::int64_t now = QueryPerformanceCounter();
  PhaseTime += SecondsBetween(LastTime, now);
  LastTime = now;
  const double high = std::max(0.0, static_cast<double>(GetInputValue(0)));
  const double low = std::max(0.0, static_cast<double>(GetInputValue(1)));
  // One edge per cycle at most; the time beyond a phase is carried into the next.
  if (Level) {
    if (PhaseTime > high) {
      PhaseTime -= high;
      Level = false;
      SetOutputBit(0, false);
    }
  } else if (PhaseTime > low) {
    PhaseTime -= low;
    Level = true;
    SetOutputBit(0, true);
  }
}

// ---- TBTRampenGenerator ----

TBTRampenGenerator::TBTRampenGenerator() : TBTAnalog(kRampMember) {}

void TBTRampenGenerator::NameInputs() { NamePins(Inputs, {"Y1", "Y2", "T", "Y0", "|RUN"}); }

void TBTRampenGenerator::NameOutputs() { NamePins(Outputs, {"RUN", "T", "Y"}); }

void TBTRampenGenerator::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const int cx = CenterX();
  const int cy = CenterY();
  SignLine(canvas, SignColor(),
           {{cx + 40, cy + 6}, {cx + 30, cy + 6}, {cx + 30, cy - 34}, {cx - 30, cy + 6}, {cx - 40, cy + 6}});
}

// With "|RUN" open the first cycle sees it rise and stays idle: a ramp needs a falling edge.
void TBTRampenGenerator::SimStart() {
  SetOutputBit(0, false);
  StartTime = QueryPerformanceCounter();
  Elapsed = 0;
  Running = false;
  LastLevel = false;
}

void TBTRampenGenerator::Calculate() {
  const bool run = GetInputBit(4);
  if (run != LastLevel) {
    LastLevel = run;
    Running = !run;
    SetOutputBit(0, Running);
    if (Running) {
      StartTime = QueryPerformanceCounter();
      StartValue = GetInputValue(0);
      EndValue = GetInputValue(1);
      RampTime = GetInputValue(2);
    }
    return;
  }
  if (!Running) {
    SetOutputValue(2, GetInputValue(3));
    return;
  }
  Elapsed = SecondsBetween(StartTime, QueryPerformanceCounter());
  if (RampTime < Elapsed) {
    // "Y" keeps its last value for this cycle.
    Running = false;
    SetOutputBit(0, false);
    SetOutputValue(1, RampTime);
    return;
  }
  SetOutputValue(2, RampTime == 0 ? EndValue : StartValue + Elapsed / RampTime * (EndValue - StartValue));
  SetOutputValue(1, Elapsed);
}
