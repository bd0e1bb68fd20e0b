#include "frontpanel/FP_Bars.h"

#include <algorithm>
#include <cmath>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/FP_PanelLED.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

constexpr TColor kDark = 0x808080;
constexpr TColor kScale = 0xC0C0C0;

// A tenth of the remaining distance per tick, at least one step.
int BarsStep(int distance) { return std::max(1, distance / 10); }

// The dialog offers the step intervals up to 10 ms, below the 50 ms a new bar falls with.
constexpr int kIntervalRowMax = 10;

}  // namespace

int BarPercent(Extended value, double von, double bis) {
  const Extended width = std::fabs(static_cast<Extended>(bis) - von);
  if (!(width > 0) || !std::isfinite(width)) return 0;
  const Extended p = (value - von) / width * 100;
  if (!(p > 0)) return 0;  // NaN too
  if (p > 100) return 100;
  return static_cast<int>(DelphiRound(p));
}

// ---- shared ----

TBarElement::TBarElement() {
  AdaptColor = true;
  attack_.OnTimer = [this] { AttackTick(); };
  decay_.OnTimer = [this] { DecayTick(); };
  attack_.SetInterval(LEDAttack);
  decay_.SetInterval(LEDDecay);
}

void TBarElement::SetWert(Extended value) {
  Wert = value;
  SetLEDProzent(BarPercent(value, Von, Bis));
}

void TBarElement::SetLEDAttack(int ms) {
  LEDAttack = static_cast<std::int16_t>(std::clamp(ms, 0, 32767));
  attack_.SetInterval(LEDAttack);
}

void TBarElement::SetLEDDecay(int ms) {
  LEDDecay = static_cast<std::int16_t>(std::clamp(ms, 0, 32767));
  decay_.SetInterval(LEDDecay);
}

void TBarElement::SetLEDModus(TModus mode) {
  LEDModus = mode;
  SetLEDProzent(LEDProzent);
  // A settled bar shows the new mode too, even with both timers stopped.
  ShowLevel();
}

void TBarElement::WriteZones(TWriter& w) const {
  for (const int i : {1, 2, 3, 0}) w.WriteRawUInt32(static_cast<std::uint32_t>(Colours[static_cast<std::size_t>(i)]));
  for (const std::int16_t limit : Limits) w.WriteRawInt16(limit);
}

void TBarElement::ReadZones(TReader& r) {
  for (const int i : {1, 2, 3, 0}) Colours[static_cast<std::size_t>(i)] = static_cast<TColor>(r.ReadRawUInt32());
  for (std::int16_t& limit : Limits) limit = static_cast<std::int16_t>(std::clamp<int>(r.ReadRawInt16(), 1, 100));
}

TBarElement::TDialogValues TBarElement::DialogValues() const {
  TDialogValues v;
  v.von = FloatToText(Von);
  v.bis = FloatToText(Bis);
  v.orientation = LEDOrientation;
  v.mode = LEDModus;
  v.attack = LEDAttack;
  v.decay = LEDDecay;
  for (std::size_t i = 0; i < 3; ++i) v.limits[i] = Limits[i];
  return v;
}

void TBarElement::AddRangeRows(TPropScrollbox& sheet, TDialogValues& v) {
  sheet.AddRange(Translate("Bereich"), v.von, v.bis);
  sheet.AddCombo(Translate("Orientierung"), v.orientation,
                 {Translate("Auf"), Translate("Ab"), Translate("Rechts"), Translate("Links")}, 120);
  sheet.AddCombo(Translate("Modus"), v.mode, {Translate("Balken"), Translate("Punkt")}, 120);
  sheet.AddSpin(Translate("Anstiegszeit"), v.attack, 0, kIntervalRowMax, 64);
  sheet.AddSpin(Translate("Abfallzeit"), v.decay, 0, kIntervalRowMax, 64);
}

void TBarElement::AddZoneRows(TPropScrollbox& sheet, TDialogValues& v) {
  const std::string colour = Translate("Farbe"), limit = Translate("Grenze");
  sheet.AddCaption(colour);
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string n = " " + std::to_string(i + 1);
    sheet.AddColor(colour + n, Colours[i]);
    if (i < 3) sheet.AddSpin(limit + n + " [%]", v.limits[i], 1, 100, 64);
  }
  sheet.AddCaption(Translate("Optionen"));
  sheet.AddEdit(Translate("Hinweistext"), Hint, 0, 190);
  panel::AddRunTimeRow(*this);
}

void TBarElement::ApplyTimingAndZones(const TDialogValues& v) {
  for (std::size_t i = 0; i < 3; ++i) Limits[i] = static_cast<std::int16_t>(std::clamp(v.limits[i], 1, 100));
  SetLEDAttack(panel::SpinRowResult(LEDAttack, v.attack, 0, kIntervalRowMax));
  SetLEDDecay(panel::SpinRowResult(LEDDecay, v.decay, 0, kIntervalRowMax));
  LEDModus = ModeOf(static_cast<std::uint8_t>(std::clamp(v.mode, 0, 1)));
  SetLEDModus(LEDModus);
}

void TBarElement::ApplyRange(const TDialogValues& v) {
  const Extended von = TextToFloat(v.von), bis = TextToFloat(v.bis);
  // A range that does not rise keeps the old one.
  if (bis - von > 0.0001L) {
    Von = static_cast<double>(von);
    Bis = static_cast<double>(bis);
  }
}

// ---- LED bar ----

TLEDBAR::TLEDBAR() {
  SetLEDAnzahl(10);
  Hint = ByLanguage("LED-Bar", "LED bar", "Bargraph \u00e0 leds");
  SetSize(16, 160);
}

void TLEDBAR::ColourZones() {
  const int n = LEDAnzahl;
  for (int i = 1; i <= n; ++i) {
    // Compared as (n - i) * 100 / n against each limit, without rounding.
    const int scaled = (n - i) * 100;
    std::size_t zone = 0;
    for (std::size_t k = 0; k < 3; ++k)
      if (Limits[k] * n <= scaled) zone = k + 1;
    LEDs[static_cast<std::size_t>(i - 1)].Colour = Colours[zone];
  }
}

void TLEDBAR::SetLEDAnzahl(int count) {
  LEDAnzahl = static_cast<std::int16_t>(std::clamp(count, 3, kMaxLEDs));
  ColourZones();
}

void TLEDBAR::SetLEDPeakHold(bool on) {
  LEDPeakHold = on;
  SetLEDProzent(LEDProzent);
  ShowLevel();
}

void TLEDBAR::SetLEDOrientation(TOrientation orientation) {
  if (orientation == LEDOrientation) return;
  LEDOrientation = orientation;
  Invalidate();
}

void TLEDBAR::SetLEDProzent(int percent) {
  LEDProzent = static_cast<std::int16_t>(std::clamp(percent, 0, 100));
  const int target = (100 - LEDProzent) * LEDAnzahl / 100 + 1;
  if (target <= TargetIndex) PeakIndex = static_cast<std::int16_t>(target);
  TargetIndex = static_cast<std::int16_t>(target);
  if ((LEDAttack == 0 && CurrentIndex > target) || (LEDDecay == 0 && CurrentIndex < target)) {
    UpdateLEDs(target);
    CurrentIndex = static_cast<std::int16_t>(target);
  }
}

// A bar fed from a running circuit changes many times between two paints: one
// request for the whole bar stands for all of them, where a request for each
// LED that changed would cost Qt a region of its own every time.
void TLEDBAR::UpdateLEDs(int level) {
  bool changed = false;
  for (int i = LEDAnzahl; i >= 1; --i) {
    const bool lit = LEDModus == Punkt ? i == level : i >= level || (i == PeakIndex && LEDPeakHold);
    TLed& led = LEDs[static_cast<std::size_t>(i - 1)];
    changed = changed || led.Lit != lit;
    led.Lit = lit;
  }
  if (changed) Invalidate();
}

void TLEDBAR::DecayTick() {
  if (CurrentIndex < TargetIndex)
    CurrentIndex = static_cast<std::int16_t>(CurrentIndex + BarsStep(TargetIndex - CurrentIndex));
  UpdateLEDs(CurrentIndex);
}

void TLEDBAR::AttackTick() {
  if (CurrentIndex > TargetIndex)
    CurrentIndex = static_cast<std::int16_t>(CurrentIndex - BarsStep(CurrentIndex - TargetIndex));
  UpdateLEDs(CurrentIndex);
}

TRect TLEDBAR::LEDRect(int index) const {
  const int f = FrameWidth();
  const int l = f, t = f, r = Width - f, b = Height - f;
  const int n = LEDAnzahl, g = Abstand;
  const bool vertical = Vertical();
  const int start = vertical ? t : l;
  const int length = vertical ? b - t : r - l;
  const int size = (length - g * (n - 1)) / n;
  const int margin = (length - size * n - g * (n - 1)) / 2;
  const int p = LEDOrientation == LBoben || LEDOrientation == LBlinks ? index : n - index - 1;
  const int from = start + margin + p * (size + g), to = from + size;
  if (vertical) {
    if (Form == lsRound) return {(Width - size) / 2, from, (Width + size) / 2, to};
    return {l, from, r, to};
  }
  if (Form == lsRound) return {from, (Height - size) / 2, to, (Height + size) / 2};
  return {from, t, to, b};
}

void TLEDBAR::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  for (int i = 0; i < LEDAnzahl; ++i) {
    const TLed& led = LEDs[static_cast<std::size_t>(i)];
    DrawLEDShape(canvas, LEDRect(i), Form, led.Lit ? led.Colour : kDark);
  }
}

void TLEDBAR::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  WriteZones(w);
  w.WriteRawUInt8(Form);
  w.WriteRawInt16(LEDAnzahl);
  w.WriteRawUInt8(LEDModus);
  w.WriteRawUInt8(LEDPeakHold ? 1 : 0);
  w.WriteRawInt16(LEDAttack);
  w.WriteRawInt16(LEDDecay);
  w.WriteRawUInt8(LEDOrientation);
  w.WriteRawInt16(0);
  w.WriteRawDouble(Von);
  w.WriteRawDouble(Bis);
  w.WriteRawInt16(Abstand);
}

void TLEDBAR::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  ReadZones(r);
  Form = r.ReadRawUInt8();
  const int count = r.ReadRawInt16();
  LEDModus = ModeOf(r.ReadRawUInt8());
  const bool peak = r.ReadRawUInt8() != 0;
  const int attack = r.ReadRawInt16();
  const int decay = r.ReadRawInt16();
  LEDOrientation = OrientationOf(r.ReadRawUInt8());
  r.ReadRawInt16();
  Von = r.ReadRawDouble();
  Bis = r.ReadRawDouble();
  if (version >= 40) {
    Abstand = static_cast<std::int16_t>(std::clamp<int>(r.ReadRawInt16(), 0, 50));
  } else {
    // Older files had no gap: round LEDs kept two pixels apart, the others touched,
    // and their shape 2 was the rectangle.
    Abstand = Form == lsRound ? 2 : 0;
    if (Form == lsUp) Form = lsRect;
  }
  SetLEDPeakHold(peak);
  SetLEDAttack(attack);
  SetLEDDecay(decay);
  SetLEDAnzahl(count);
  Invalidate();
}

int TLEDBAR::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, 18020);
  TDialogValues v = DialogValues();
  bool peak = LEDPeakHold;
  int count = LEDAnzahl, gap = Abstand, form = Form;
  AddRangeRows(sheet, v);
  sheet.AddCheck("Peak hold", peak);
  sheet.AddCaption("LEDs");
  sheet.AddSpin(Translate("Anzahl") + " [LEDs]", count, 3, kMaxLEDs, 64);
  sheet.AddSpin(Translate("Abstand"), gap, 0, 50, 64);
  const std::string triangle = Translate("Dreieck") + " ";
  sheet.AddCombo(Translate("Form"), form,
                 {Translate("Kreis"), Translate("Rechteck"), triangle + Translate("Auf"), triangle + Translate("Ab"),
                  triangle + Translate("Links"), triangle + Translate("Rechts")},
                 120);
  AddZoneRows(sheet, v);
  const int result = Default_Dlg().ShowModal();
  ApplyTimingAndZones(v);
  Form = static_cast<std::uint8_t>(std::clamp(form, 0, 5));
  if (TurnsAxis(v)) SetSize(Height, Width);
  LEDOrientation = OrientationOf(static_cast<std::uint8_t>(std::clamp(v.orientation, 0, 3)));
  SetLEDAnzahl(count);
  Abstand = static_cast<std::int16_t>(std::clamp(gap, 0, 50));
  LEDPeakHold = peak;
  ApplyRange(v);
  SetWert(Wert);
  Invalidate();
  return result;
}

// ---- light bar ----

TLeuchtbalken::TLeuchtbalken() {
  Hint = ByLanguage("Leuchtbalken", "Luminous row", "Rampe lumineuse");
  SetSize(16, 160);
  // After the size, so the first target is the empty bar of this size.
  SetWert(0);
  // From here on every change of size snaps; the first size stays as it is.
  snap_ = true;
}

int TLeuchtbalken::LevelPos(int p) const {
  const int f = FrameWidth();
  const int along = (Vertical() ? Height : Width) - 2 * f - 2;
  switch (LEDOrientation) {
    case LBoben:
    case LBlinks: return f + (100 - p) * along / 100 + 1;
    default: return f + p * along / 100 + 1;
  }
}

bool TLeuchtbalken::Rising() const {
  return LEDOrientation == LBoben || LEDOrientation == LBlinks ? TargetPos < CurrentPos : TargetPos > CurrentPos;
}

void TLeuchtbalken::SetLEDProzent(int percent) {
  LEDProzent = static_cast<std::int16_t>(std::clamp(percent, 0, 100));
  TargetPos = static_cast<std::int16_t>(LevelPos(LEDProzent));
  const bool rising = Rising();
  if ((rising && LEDAttack == 0) || (!rising && LEDDecay == 0)) {
    DrawLevel(TargetPos);
    CurrentPos = TargetPos;
  }
}

void TLeuchtbalken::SetLEDOrientation(TOrientation orientation) {
  if (orientation == LEDOrientation) return;
  LEDOrientation = orientation;
  SetWert(Wert);
}

void TLeuchtbalken::MoveTowardsTarget() {
  const int distance = TargetPos - CurrentPos;
  const int step = BarsStep(std::abs(distance));
  CurrentPos = static_cast<std::int16_t>(CurrentPos + (distance > 0 ? step : -step));
}

void TLeuchtbalken::AttackTick() {
  if (CurrentPos != TargetPos && Rising()) MoveTowardsTarget();
  DrawLevel(CurrentPos);
}

void TLeuchtbalken::DecayTick() {
  if (CurrentPos != TargetPos && !Rising()) MoveTowardsTarget();
  DrawLevel(CurrentPos);
}

void TLeuchtbalken::DrawLevel(int position) {
  if (position == DrawnPos) return;
  DrawnPos = static_cast<std::int16_t>(position);
  Invalidate();
}

void TLeuchtbalken::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  const int f = FrameWidth();
  const bool vertical = Vertical();
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  canvas.Brush.Style = bsSolid;
  // A band between two positions along the bar, the larger one left out as the
  // desktop leaves out a rectangle's far edge, across the whole drawing area.
  auto band = [&](int a, int b, TColor colour) {
    canvas.Pen.Color = colour;
    canvas.Brush.Color = colour;
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (vertical) canvas.Rectangle(f + 1, lo, Width - f - 1, hi);
    else canvas.Rectangle(lo, f + 1, hi, Height - f - 1);
  };
  // The grey channel; what the level does not reach stays grey.
  band(f + 1, (vertical ? Height : Width) - f - 1, kDark);
  const int y = DrawnPos;
  // The zone of the level: the highest whose lower limit the percent exceeds.
  std::size_t top = 0;
  for (std::size_t k = 0; k < 3; ++k)
    if (Limits[k] < LEDProzent) top = k + 1;
  if (LEDModus == Punkt) {
    band(y - 2, y + 1, Colours[top]);
  } else {
    // From the top zone (reaching to the level) down to zone 1, each from the
    // position of its lower limit; a lower zone keeps the shared edge.
    for (std::size_t k = top + 1; k-- > 0;) {
      const int from = LevelPos(k == 0 ? 0 : Limits[k - 1]);
      const int to = k == top ? y : LevelPos(Limits[k]);
      band(from, to, Colours[k]);
    }
    // While the level rises or falls towards its target, the zones of the target reach
    // beyond it: what lies past the level goes grey again.
    band(LevelPos(100), y, kDark);
  }
  canvas.Pen.Color = kScale;
  const int length = (vertical ? Height : Width) - 2 * f - 2;
  for (int k = 0; k <= length / 4; ++k) {
    const int at = f + 1 + 4 * k;
    if (vertical) {
      canvas.MoveTo(f + 1, at);
      canvas.LineTo(Width - f - 1, at);
    } else {
      canvas.MoveTo(at, f + 1);
      canvas.LineTo(at, Height - f - 1);
    }
  }
}

void TLeuchtbalken::SnapSize() {
  SetWert(Wert);
  if (Vertical()) SetSize(Width, Height / 4 * 4 + 1);
  else SetSize(Width / 4 * 4 + 1, Height);
}

void TLeuchtbalken::ElementResized(int, int, int, int) {
  if (snap_) SnapSize();
}

void TLeuchtbalken::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  panel::WriteSize(w, *this);
  WriteZones(w);
  w.WriteRawUInt8(LEDModus);
  w.WriteRawInt16(LEDAttack);
  w.WriteRawInt16(LEDDecay);
  w.WriteRawUInt8(LEDOrientation);
  w.WriteRawDouble(Von);
  w.WriteRawDouble(Bis);
}

void TLeuchtbalken::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  // The size snaps once the record's direction is known, not along the old one.
  snap_ = false;
  TPanelElement::ReadFromStream(stream, r, version);
  panel::ReadSize(r, *this);
  ReadZones(r);
  LEDModus = ModeOf(r.ReadRawUInt8());
  const int attack = r.ReadRawInt16();
  const int decay = r.ReadRawInt16();
  LEDOrientation = OrientationOf(r.ReadRawUInt8());
  Von = r.ReadRawDouble();
  Bis = r.ReadRawDouble();
  SetLEDAttack(attack);
  SetLEDDecay(decay);
  snap_ = true;
  SnapSize();
  Invalidate();
}

int TLeuchtbalken::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, 18025);
  TDialogValues v = DialogValues();
  AddRangeRows(sheet, v);
  AddZoneRows(sheet, v);
  const int result = Default_Dlg().ShowModal();
  ApplyTimingAndZones(v);
  const bool turn = TurnsAxis(v);
  // The new direction first, so the turned bar snaps along its new axis.
  LEDOrientation = OrientationOf(static_cast<std::uint8_t>(std::clamp(v.orientation, 0, 3)));
  if (turn) SetSize(Height, Width);
  ApplyRange(v);
  SetWert(Wert);
  Invalidate();
  return result;
}
