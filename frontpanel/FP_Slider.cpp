/*
 * Turns mouse, wheel, key, hot key and web input into a knob position between a_ and b_, and that
 * position into a number. Input ends in SetStellung, which clamps and moves the knob;
 * ValueToPosition and PositionToValue undo each other apart from rounding. No value is stored, so
 * a new range or orientation changes what a resting knob stands for, and the value or preset must
 * be set again afterwards. LayoutTrack has to run before ComputeSteps, because a_ and b_ are taken
 * from the groove.
 */
#include "frontpanel/FP_Slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/Colors.h"
#include "core/Format.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Dialogs.h"
#include "platform/Keys.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

constexpr TColor kKnobLight = 0xFFFFFF, kKnobDark = 0x808080;

// The text as a 16-bit value, or false after the error message naming the row.
bool SmallintFromText(const std::string& row, const std::string& text, std::int16_t& value) {
  // Parsed as an int first, so that 40000 is refused here instead of wrapping to -25536 in the
  // cast below.
  int v = 0;
  if (!TryStrToInt(text, v) || v < -32768 || v > 32767) {
    MessageDlg(row + ": '" + text + "' " +
                   ByLanguage("ist kein gültiger Ganzzahlwert", "is not a valid integer value",
                              "n´est pas une valeur entière correcte"),
               mtError, {mbOK});
    return false;
  }
  value = static_cast<std::int16_t>(v);
  return true;
}

}  // namespace

// ---- knob ----

TSliderKnob::TSliderKnob(TSlider* slider) : QWidget(slider), slider_(slider) {
  setCursor(Qt::PointingHandCursor);
  // The knob takes no focus itself; the slider does so in KnobMouseDown, so keys arrive at the
  // slider's keyPressEvent.
  setFocusPolicy(Qt::NoFocus);
}

void TSliderKnob::paintEvent(QPaintEvent*) {
  TCanvas canvas(static_cast<QPaintDevice*>(this));
  TRect r{0, 0, width(), height()};
  panel::DrawBevel(canvas, r, panel::bvRaised, 2);
  GradientFillRect(canvas, r, kKnobLight, kKnobDark, !VerticalGradient, true);
}

void TSliderKnob::mousePressEvent(QMouseEvent* event) {
  slider_->KnobMouseDown(event->button() == Qt::LeftButton ? 1 : 2);
}

void TSliderKnob::mouseMoveEvent(QMouseEvent* event) {
  // The event position is relative to the knob, which moves during the drag. Adding pos() gives
  // slider coordinates, which do not shift with it.
  const QPoint p = event->position().toPoint() + pos();
  slider_->KnobMouseMove(p.x(), p.y());
}

void TSliderKnob::mouseReleaseEvent(QMouseEvent* event) {
  slider_->KnobMouseUp(event->button() == Qt::LeftButton ? 1 : 2);
}

// ---- slider ----

TSlider::TSlider() : knob_(new TSliderKnob(this)) {
  BevelOuter = panel::bvNone;
  BevelWidth = 1;
  BorderWidth = 2;
  knob_->setGeometry(knobLeft_, knobTop_, knobWidth_, knobHeight_);
  AdaptBackground = true;
  SetSize(32, 160);
  SetBisteDigital(false);
  LayoutTrack();
  ComputeSteps();
  Relayout();
  Hint = ByLanguage("Einsteller", "Adjustor", "Ajusteur");
  // Position 0 lies left of a_ or below it, so the clamp puts the knob at the minimum end.
  SetStellung(0);
  setFocusPolicy(Qt::StrongFocus);
  // The place of a text in this list is the ActionIndex that HotkeyDown switches on: 1 is MIN, 6
  // is DEC.
  panel::AddHotkeys(*this, 10, [this](THotkey* h) { HotkeyDown(h); },
                    {" ---", "= MIN", "= MAX", "= CTR", "= RST", "= INC", "= DEC"});
}

TRect TSlider::KnobRect() const { return {knobLeft_, knobTop_, knobLeft_ + knobWidth_, knobTop_ + knobHeight_}; }

void TSlider::PlaceKnob(int left, int top) {
  knobLeft_ = left;
  knobTop_ = top;
  knob_->move(left, top);
}

void TSlider::SetKnobSize(int width, int height) {
  // The knob's corner stays where it is, so its centre, and with it the position, shifts. The
  // caller has to set the value again.
  knobWidth_ = width;
  knobHeight_ = height;
  knob_->resize(width, height);
  knob_->VerticalGradient = vertical_;
  knob_->update();
}

int TSlider::GetStellung() const {
  // The position is the knob's centre along the track. On a vertical slider it is measured from
  // the bottom edge, so larger values lie higher: height 160, knob top 75 and knob height 10 give
  // 160 - 75 - 5 = 80.
  return vertical_ ? Height - knobTop_ - knobHeight_ / 2 : knobLeft_ + knobWidth_ / 2;
}

void TSlider::SetStellung(int p) {
  // The order of min and max matters when the element is too small and a_ exceeds b_: the result
  // is then a_, whereas std::clamp would be undefined.
  p = std::max(std::min(p, b_), a_);
  if (vertical_) PlaceKnob(knobLeft_, Height - p - knobHeight_ / 2);
  else PlaceKnob(p - knobWidth_ / 2, knobTop_);
}

// Undefined ranges (no values, or no travel) stand at the minimum, at the min end.
int TSlider::ValueToPosition(Extended x) const {
  if (!std::isfinite(x)) return GetStellung();
  const Extended lo = std::min(min_, max_), hi = std::max(min_, max_);
  // The difference is negative when the maximum lies below the minimum. The formulas below work
  // with either sign; lo and hi serve the clamps alone.
  const Extended d = static_cast<Extended>(max_) - min_;
  if (d == 0 || a_ >= b_) return a_;
  // Far beyond the range only the clamp in SetStellung matters; this keeps the
  // arithmetic finite and the rounding defined.
  x = std::clamp(x, lo - 1e6L, hi + 1e6L);
  // Rounding before the mapping makes the knob rest at the pixel of a whole value.
  if (GanzWert) x = static_cast<Extended>(DelphiRound(x));
  Extended xs = x;
  if (Charakteristik == 1 || Charakteristik == 2) {
    // The logarithm is defined only inside the range.
    x = std::clamp(x, lo, hi);
    // Both curves map the range onto itself and leave the ends in place. For 0..255, "up" puts the
    // value 61 near half travel, since log10(61 * 9 / 255 + 1) is about 0.5; "down" is the mirror
    // image and puts 194 there.
    xs = Charakteristik == 1 ? min_ + d * std::log10((x - min_) * 9 / d + 1)
                             : min_ + d * (1 - std::log10(1 - (x - max_) * 9 / d));
  }
  // For 0..255 with a_ 11 and b_ 149, the value 128 gives 128 / 255 * 138 + 11, rounded to 80. The
  // result may lie outside a_..b_; SetStellung brings it back.
  const Extended p = (xs - min_) / d * (b_ - a_) + a_;
  return static_cast<int>(DelphiRound(std::clamp(p, -1e9L, 1e9L)));
}

// Inverse of ValueToPosition. With 0..255, a_ 11 and b_ 149, position 80 is half travel: v is
// 127.5, and the "up" curve makes it 255 * (sqrt(10) - 1) / 9, or 61 as a whole value. The
// position is not clamped here, so a point beyond the track gives a value beyond the range.
Extended TSlider::PositionToValue(int p) const {
  const Extended d = static_cast<Extended>(max_) - min_;
  if (d == 0 || a_ >= b_) return min_;
  const Extended v = d * (p - a_) / (b_ - a_) + min_;
  Extended result = v;
  if (Charakteristik == 1) result = min_ + d * (std::pow(10.0L, (v - min_) / d) - 1) / 9;
  else if (Charakteristik == 2) result = max_ - d * (std::pow(10.0L, 1 - (v - min_) / d) - 1) / 9;
  if (GanzWert) result = static_cast<Extended>(DelphiRound(result));
  return result;
}

void TSlider::SetMaxWert(int v) {
  // The cast keeps the low 16 bits, so callers check the number first. The knob does not move; its
  // value is now read against the new range.
  max_ = static_cast<std::int16_t>(v);
  update();
}

void TSlider::SetMinWert(int v) {
  min_ = static_cast<std::int16_t>(v);
  ComputeSteps();
  update();
}

void TSlider::SetSkalenFarbe(TColor c) {
  scaleColour_ = c;
  update();
}

void TSlider::SetBisteDigital(bool on) {
  digital_ = on;
  // Switching off merely clears the flag: range and whole values stay as digital mode left them.
  if (!on) return;
  SetMaxWert(255);
  SetMinWert(0);
  GanzWert = true;
  ComputeSteps();
}

void TSlider::SetSenkrecht(bool on) {
  if (on == vertical_) return;
  // Read before anything changes, because the position loses its meaning once size, orientation
  // and knob size are swapped.
  const float value = static_cast<float>(GetWert());
  // Width and height are exchanged while vertical_ still holds the old direction. The flag keeps
  // ElementResized from laying out this half-changed state.
  relayingOut_ = true;
  SetSize(Height, Width);
  relayingOut_ = false;
  vertical_ = on;
  if (on) SetKnobSize(26, 10);
  else SetKnobSize(10, 26);
  Relayout();
  update();
  // Relayout has worked from a position that belonged to the old direction; this call puts the
  // value saved at the top back.
  SetWert(value);
}

void TSlider::LayoutTrack() {
  const int f = FrameWidth();
  if (vertical_) {
    const int m = Width / 2;
    // The groove is 3 pixels wide and centred across the slider. A 32 by 160 slider with a frame
    // of 2 gets left 14, top 5, right 17, bottom 154.
    groove_ = {m - 2, f + 3, m + 1, Height - f - 4};
  } else {
    const int m = Height / 2;
    groove_ = {f + 3, m - 2, Width - f - 4, m + 1};
  }
}

void TSlider::ComputeSteps() {
  if (vertical_) {
    // Both ends keep the same distance of frame + 9 pixels from the edge, so a_ + b_ equals the
    // height. That is why the two serve both as distances from the bottom, in GetStellung, and as
    // y coordinates from the top, in DrawScale. Changing one margin alone would shift the ticks
    // against the knob.
    a_ = groove_.Top + 6;
    b_ = groove_.Bottom - 5;
  } else {
    a_ = groove_.Left + 6;
    b_ = groove_.Right - 5;
  }
}

void TSlider::Relayout() {
  const float value = static_cast<float>(GetWert());
  LayoutTrack();
  ComputeSteps();
  SetWert(value);
  // SetWert has set the coordinate along the track; this centres the knob across it and leaves the
  // other coordinate alone.
  if (vertical_) PlaceKnob(static_cast<int>(DelphiRound(Width / 2.0L - knobWidth_ / 2.0L)), knobTop_);
  else PlaceKnob(knobLeft_, static_cast<int>(DelphiRound(Height / 2.0L - knobHeight_ / 2.0L)));
}

void TSlider::ElementResized(int, int, int, int) {
  if (!relayingOut_) Relayout();
}

// ---- operation ----

void TSlider::KnobMouseDown(int button) {
  if (button == 1) dragging_ = true;
  if (isEnabled() && isVisible()) setFocus();
  // A new press cancels what is left of the pause, so the knob follows at once.
  DetentPause = 0;
}

void TSlider::KnobMouseMove(int x, int y) {
  // The pause counts mouse move events, not pixels or time: after a snap the next ten are
  // swallowed.
  if (DetentPause > 0) {
    --DetentPause;
    return;
  }
  if (!dragging_) return;
  const int old = GetStellung();
  int c = vertical_ ? Height - y : x;
  const int m = vertical_ ? b_ + (a_ - b_) / 2 : a_ + (b_ - a_) / 2;
  // True when this move reaches or crosses the centre from either side: with m 80, old 70 and c 85
  // the knob stops at 80. From the centre itself neither half holds, so the knob can leave it.
  if (Mittelstellung && ((m <= c && m > old) || (m >= c && m < old))) {
    c = m;
    DetentPause = 10;
  }
  // Going through the value and back makes the knob jump between whole values. For 0..5 on a track
  // from 11 to 149, c 90 gives 2.86, rounded to 3, and so position 94.
  SetStellung(ValueToPosition(PositionToValue(c)));
}

void TSlider::KnobMouseUp(int button) {
  if (isEnabled() && isVisible()) setFocus();
  if (button == 1) dragging_ = false;
}

// More pixels than value units: one whole value; otherwise one pixel. Where a
// logarithmic characteristic crowds several whole values onto one pixel, the move
// goes on to the next whole value that moves the knob, so that a move never stalls
// before an end.
void TSlider::Move(int k) {
  // On a track of 138 pixels the range 0..255 moves by a pixel, the range 0..50 by a whole value.
  if (!GanzWert || std::abs(b_ - a_) <= std::abs(static_cast<int>(max_) - min_)) {
    SetStellung(GetStellung() + k);
    return;
  }
  const int from = GetStellung();
  const Extended lo = std::min(min_, max_), hi = std::max(min_, max_);
  // Ends because the next value must stay within lo..hi. Callers pass 1 or -1; with 0 the loop
  // could run forever.
  Extended value = GetLinearWert() + k;
  while (ValueToPosition(value) == from && value + k >= lo && value + k <= hi) value += k;
  SetLinearWert(value);
}

void TSlider::SliderKeyDown(std::uint16_t key) {
  switch (key) {
    case kPageUp: Move(1); break;
    case kPageDown: Move(-1); break;
    case kEnd: SetStellung(b_); break;
    case kHome: SetStellung(a_); break;
    default: break;
  }
}

void TSlider::HotkeyDown(THotkey* hotkey) {
  switch (hotkey->ActionIndex) {
    case 1: SetStellung(a_); break;
    case 2: SetStellung(b_); break;
    case 3: SetStellung(a_ + (b_ - a_) / 2); break;
    case 4: SetWert(Vorgabe); break;
    case 5: Move(1); break;
    case 6: Move(-1); break;
    default: break;
  }
}

void TSlider::keyPressEvent(QKeyEvent* event) { SliderKeyDown(QtKeyToVirtualKey(event->key())); }

void TSlider::wheelEvent(QWheelEvent* event) {
  // The sign alone counts, so one wheel event is one step however large its angle.
  if (const int dy = event->angleDelta().y(); dy != 0) Move(dy > 0 ? 1 : -1);
  event->accept();
}

void TSlider::mousePressEvent(QMouseEvent*) {
  if (isEnabled() && isVisible()) setFocus();
}

// ---- painting ----

void TSlider::Paint(TCanvas& canvas) {
  TAdjustorElement::Paint(canvas);
  // Drawn before the groove, which then covers the middle of the tick lines.
  DrawScale(canvas);
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = hasFocus() ? 0x808080 : 0xC0C0C0;
  canvas.FillRect(groove_);
  canvas.Pen.Color = clr::Black;
  // Black on the top and left edges and white on the bottom and right ones makes the groove look
  // sunken.
  canvas.MoveTo(groove_.Right, groove_.Top);
  canvas.LineTo(groove_.Left, groove_.Top);
  canvas.LineTo(groove_.Left, groove_.Bottom);
  canvas.Pen.Color = clr::White;
  canvas.LineTo(groove_.Right, groove_.Bottom);
  canvas.LineTo(groove_.Right, groove_.Top);
  if (hasFocus()) DrawFocusMark(canvas);
}

void TSlider::DrawScale(TCanvas& canvas) {
  const int n = Teilungen;
  // At least one division is needed, since n is a divisor below.
  if (SkalenCharakteristik < 1 || SkalenCharakteristik > 3 || n < 1 || a_ >= b_) return;
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = scaleColour_;
  const int f = FrameWidth();
  const int e = (vertical_ ? Width : Height) - f - 1;
  const Extended span = a_ - b_;
  for (int i = 0; i <= n; ++i) {
    // Runs from 0 to 1, with the same curve as the value mapping: with 9 divisions the second tick
    // lies at log10(2), about 0.3 of the travel.
    const Extended l = std::log10(9.0L * i / n + 1);
    Extended t = b_ + i * span / n;
    if (SkalenCharakteristik == 2) t = vertical_ ? b_ + l * span : a_ - l * span;
    else if (SkalenCharakteristik == 3) t = vertical_ ? a_ - l * span : b_ + l * span;
    const int at = static_cast<int>(DelphiRound(t));
    const int k = i + 1;
    const bool isLong = panel::IsLongTick(k, Start, Abstand);
    // Short ticks lose a sixth of e at both ends: for width 32 and frame 2, e is 29, a long tick
    // runs from 3 to 29 and a short one from 7 to 25.
    const int from = isLong ? f + 1 : f + 1 + e / 6, to = isLong ? e : e - e / 6;
    if (vertical_) {
      canvas.MoveTo(from, at);
      canvas.LineTo(to, at);
    } else {
      canvas.MoveTo(at, from);
      canvas.LineTo(at, to);
    }
  }
}

// ---- web ----

void TSlider::WriteControlsHtml(TStringList& lines) {
  panel::BeginImageMap(*this, lines);
  const Extended s = b_ - a_;
  // Band edges are rounded from the start of the track, not added up, so each band begins where
  // the previous one ended. For 138 pixels the first edges are 0, 7 and 13.
  auto at = [&](int i) { return static_cast<int>(DelphiRound(i * s / 21)); };
  for (int i = 0; i <= 20; ++i) {
    const TRect r = vertical_ ? TRect{0, b_ - at(i), Width, b_ - at(i + 1)} : TRect{a_ + at(i), 0, a_ + at(i + 1), Height};
    lines.Add(HtmlAreaRect(100 + i, r, std::to_string(DelphiRound(i / 20.0L * 100)) + "%"));
  }
  lines.Add("</map>");
}

// Codes come from remote browsers: beyond the 21 bands they only ever reach an end.
void TSlider::WebAction(int code) {
  code = std::clamp(code, 100, 120);
  // 21 codes make 20 steps, so 100 lands on a_ and 120 on b_; with 11 and 149, code 110 gives 80.
  SetStellung(static_cast<int>(DelphiRound(static_cast<Extended>(b_ - a_) / 20 * (code - 100) + a_)));
}

// ---- record ----

void TSlider::WriteToStream(TStream& stream, TWriter& w) {
  // Order and width of the fields are the stored format, which ReadFromStream must follow exactly;
  // the height comes before the width.
  TAdjustorElement::WriteToStream(stream, w);
  w.WriteRawUInt32(static_cast<std::uint32_t>(scaleColour_));
  w.WriteRawUInt32(static_cast<std::uint32_t>(HintergrundFarbe));
  w.WriteRawUInt8(GanzWert ? 1 : 0);
  w.WriteRawInt16(max_);
  w.WriteRawInt16(min_);
  w.WriteRawUInt8(vertical_ ? 1 : 0);
  w.WriteRawInt16(static_cast<std::int16_t>(Height));
  w.WriteRawInt16(static_cast<std::int16_t>(Width));
  w.WriteInteger(Vorgabe);
  w.WriteInteger(Charakteristik);
  w.WriteInteger(SkalenCharakteristik);
  w.WriteInteger(Teilungen);
  w.WriteInteger(Start);
  w.WriteInteger(Abstand);
  w.WriteBoolean(Mittelstellung);
}

void TSlider::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TAdjustorElement::ReadFromStream(stream, r, version);
  scaleColour_ = static_cast<TColor>(r.ReadRawUInt32());
  const auto background = static_cast<TColor>(r.ReadRawUInt32());
  GanzWert = r.ReadRawUInt8() != 0;
  // Declarators in one declaration are evaluated from left to right, so the maximum is read first,
  // as it was written. The same holds for height and width below.
  const std::int16_t max = r.ReadRawInt16(), min = r.ReadRawInt16();
  const bool vertical = r.ReadRawUInt8() != 0;
  const int height = std::max<int>(0, r.ReadRawInt16()), width = std::max<int>(0, r.ReadRawInt16());
  auto smallint = [&r] { return static_cast<std::int16_t>(std::clamp(r.ReadInteger(), -32768, 32767)); };
  Vorgabe = smallint();
  // Older records end here, and the members keep the values they have.
  if (version >= 3) {
    const int characteristic = r.ReadInteger(), scale = r.ReadInteger();
    Charakteristik = characteristic >= 0 && characteristic <= 2 ? static_cast<std::uint8_t>(characteristic) : 0;
    SkalenCharakteristik = scale >= 0 && scale <= 3 ? static_cast<std::uint8_t>(scale) : 1;
    Teilungen = smallint();
    Start = smallint();
    Abstand = smallint();
    Mittelstellung = r.ReadBoolean();
  }
  SetSkalenFarbe(scaleColour_);
  SetHintergrundFarbe(background);
  SetMaxWert(max);
  SetMinWert(min);
  // Turning exchanges width and height, so it comes before the stored size is set.
  SetSenkrecht(vertical);
  SetSize(width, height);
  LayoutTrack();
  ComputeSteps();
  // Last, because the preset's position depends on the range, direction and size set above.
  ResetToDefault();
}

// ---- dialog ----

int TSlider::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, digital_ ? 18115 : 18155);
  // The rows edit texts, so a number that does not parse reaches no member.
  std::string low = FloatToText(min_), high = FloatToText(max_), preset = FloatToText(Vorgabe);
  int characteristic = Charakteristik;
  panel::TScaleRows scale{scaleColour_, Teilungen, Abstand, Start, SkalenCharakteristik};
  bool vertical = vertical_;
  if (!digital_) sheet.AddRange(Translate("Bereich"), low, high);
  sheet.AddCheck(Translate("Ganze Werte"), GanzWert);
  sheet.AddEdit(Translate("Vorgabe"), preset, 0, 64);
  const std::string log = Translate("Logarithmisch") + " ";
  sheet.AddCombo(Translate("Charakteristik"), characteristic,
                 {Translate("Linear"), log + Translate("Auf"), log + Translate("Ab")}, 120);
  sheet.AddCheck(Translate("Senkrecht"), vertical);
  sheet.AddCaption(Translate("Knopf"));
  sheet.AddCheck(Translate("Mittelstellung einrastend"), Mittelstellung);
  const int result = panel::ShowScaleDialogTail(*this, scale);
  // Applied whatever the result: after Cancel the values are the unchanged ones.
  Charakteristik = static_cast<std::uint8_t>(std::clamp(characteristic, 0, 2));
  SkalenCharakteristik = static_cast<std::uint8_t>(std::clamp(scale.Characteristic, 0, 3));
  SetSkalenFarbe(scale.Colour);
  std::int16_t lo = min_, hi = max_, def = Vorgabe;
  // Both limits must parse before either is set, and a bad lower one stops the test, so there is
  // one message at most. In digital mode the range row is absent and the range stays.
  if (!digital_ && SmallintFromText(Translate("Bereich"), low, lo) && SmallintFromText(Translate("Bereich"), high, hi)) {
    SetMinWert(lo);
    SetMaxWert(hi);
  }
  // The maximum may lie below the minimum: the default is kept inside the range
  // whichever end is the larger.
  if (SmallintFromText(Translate("Vorgabe"), preset, def))
    Vorgabe = std::clamp(def, std::min(min_, max_), std::max(min_, max_));
  if (userEdit) ResetToDefault();
  Teilungen = static_cast<std::int16_t>(scale.Divisions);
  Abstand = static_cast<std::int16_t>(scale.Spacing);
  Start = static_cast<std::int16_t>(scale.Start);
  SetSenkrecht(vertical);
  Relayout();
  ComputeSteps();
  update();
  return result;
}
