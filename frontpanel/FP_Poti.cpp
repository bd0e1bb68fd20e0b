/*
 * Turns a knob whose position is a whole step from 0 to steps_, and derives the value from that
 * step. Mouse, wheel, keys, hotkeys and web clicks all change the step; ComputeValue then maps it
 * through the chosen curve onto the range, and UpdateMarker asks for a repaint of the marker.
 * value_ is never set directly, so every change of step, range, resolution or curve must be
 * followed by ComputeValue. Paint draws scale, knob and marker in that order and notes where the
 * marker went, which the next partial repaint needs.
 */
#include "frontpanel/FP_Poti.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_Pictures.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/PictureResources.h"
#include "platform/Bmp.h"
#include "platform/Keys.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/Pointer.h"

namespace {

// The scale's first tick, pi + 2.4, and the start of the logarithmic-down scale, pi - 2.4.
constexpr double kScaleStart = 5.5415926535897935, kScaleDownStart = 0.7415926535897932;

// The ten pictures, decoded once and shared by every knob.
const TBitmap& KnobPicture(int index) {
  // Function statics live until the program ends, so the returned reference stays valid. Each
  // picture is loaded at its first use, and the index is clamped to keep it inside the arrays.
  static std::array<TBmpPicture, 10> pictures;
  static std::array<bool, 10> loaded{};
  const auto i = static_cast<std::size_t>(std::clamp(index, 0, 9));
  if (!loaded[i]) {
    LoadPictureResource(pictures[i], "POTI" + std::to_string(i));
    pictures[i].SetTransparent(true);
    loaded[i] = true;
  }
  return pictures[i].Bitmap;
}

// Truncates and does not round: 12.9 becomes 12.
TPoint PotiPointOf(const QPointF& p) { return {static_cast<int>(p.x()), static_cast<int>(p.y())}; }

}  // namespace

TPoti::TPoti() {
  BevelOuter = panel::bvNone;
  BevelWidth = 1;
  BorderWidth = 2;
  AdaptBackground = true;
  setCursor(Qt::PointingHandCursor);
  Hint = ByLanguage("Potentiometer", "Potentiometer", "Potentiomètre");
  setMinimumSize(30, 30);
  SetSize(48, 48);
  setFocusPolicy(Qt::StrongFocus);
  // The place of a text in this list is the ActionIndex that HotkeyDown switches on, so the two
  // must be changed together.
  panel::AddHotkeys(*this, 10, [this](THotkey* h) { HotkeyDown(h); },
                    {" ---", "= MIN", "= MAX", "= CTR", "= RST", "= INC", "= DEC"});
  // Brings value_ in line with the default step and range before anyone asks for it.
  ComputeValue();
}

// ---- value ----

void TPoti::ComputeValue() {
  // All three curves map step 0 to 0 and step n to n and differ only between. With 100 steps, step
  // 50 gives x = 50 when linear, about 24 on curve 1 and about 76 on curve 2.
  const double n = steps_, s = step_;
  double x = s;
  if (Charakteristik == 1) x = (std::pow(10.0, s / n) - 1) * n / 9;
  else if (Charakteristik == 2) x = n - (std::pow(10.0, (n - s) / n) - 1) * n / 9;
  // A range with min above max needs no special case: the factor turns negative and the value
  // falls as the step rises.
  value_ = min_ + (max_ - min_) / n * x;
}

// Searches step by step from the present position, with ComputeValue as the only place that knows
// the curve. It stops at the first step that reaches or passes x, so the result depends on the
// side it comes from: with 10 linear steps over 0 to 100, a target of 34 ends at 40 from below and
// at 30 from above.
void TPoti::SetValue(double x) {
  // A range with almost no width has no step to find, and NaN would pass through the clamp.
  if (std::fabs(min_ - max_) < 1e-6 || std::isnan(x)) return;
  // Raising the step raises the value when min < max, lowers it otherwise.
  const int up = min_ < max_ ? 1 : -1;
  x = std::clamp(x, std::min(min_, max_), std::max(min_, max_));
  // The limit on the step ends the loops even if rounding leaves the last value just short of x.
  auto canMove = [this](int dir) { return dir > 0 ? step_ < steps_ : step_ > 0; };
  if (x > value_)
    while (value_ < x && canMove(up)) {
      step_ += up;
      ComputeValue();
    }
  else if (x < value_)
    while (value_ > x && canMove(-up)) {
      step_ -= up;
      ComputeValue();
    }
  ValueChanged();
}

void TPoti::SetStep(int step) {
  // Callers may pass one step beyond either end; it stops here.
  step_ = std::clamp(step, 0, steps_);
  ValueChanged();
}

void TPoti::SetMinimum(double v) {
  // Equal ends are refused and the old minimum stays. Otherwise the step is kept and the value
  // moves with the range.
  if (std::fabs(v - max_) < 1e-16) return;
  min_ = v;
  ComputeValue();
  update();
}

void TPoti::SetMaximum(double v) {
  if (std::fabs(v - min_) < 1e-16) return;
  max_ = v;
  ComputeValue();
  update();
}

void TPoti::SetSteps(int n) {
  // The lower limit also protects ComputeValue and MarkerPos, which divide by the number of steps.
  steps_ = std::clamp(n, 10, 1000);
  // The step number is kept, not the angle: step 50 of 1000 stays step 50 when there are 100
  // steps, but step 500 becomes 100, the upper end.
  step_ = std::min(step_, steps_);
  ComputeValue();
}

void TPoti::SetCharakteristik(int c) {
  Charakteristik = static_cast<std::uint8_t>(c >= 0 && c <= 2 ? c : 0);
  ComputeValue();
}

void TPoti::SetDigital(bool on) {
  digital_ = on;
  if (!on) return;
  // With 255 steps over 0 to 255, one step is one unit on the linear curve. Switching digital off
  // leaves this range in place.
  SetMinimum(0);
  SetMaximum(255);
  SetSteps(255);
}

void TPoti::SetKnopfIndex(int index) {
  pictureIndex_ = index >= 0 && index <= 9 ? index : 0;
  update();
}

// Only the marker's squares are repainted, the old and the new one.
void TPoti::ValueChanged() {
  ComputeValue();
  UpdateMarker(MarkerPos(step_));
}

void TPoti::UpdateMarker(TPoint at) {
  const int a = MarkerRadius();
  // marker_ is where the last Paint drew it, not the previous step. Several changes between two
  // paints therefore still erase the marker that is really on the screen.
  if (markerShown_) update(marker_.X - a, marker_.Y - a, 2 * a + 1, 2 * a + 1);
  update(at.X - a, at.Y - a, 2 * a + 1, 2 * a + 1);
}

TPoint TPoti::MarkerPos(int step) const {
  const double half = steps_ / 2.0;
  // The knob turns through 4.8 radians, from -4.0 at step 0 (lower left) over -1.6 in the middle
  // (nearly straight up) to 0.8 at the last step (lower right). As y grows downwards on the
  // screen, a rising angle runs clockwise.
  const double t = (step - half) / half * 2.4 - 1.6;
  const int f = FrameWidth();
  return {static_cast<int>(DelphiRound(std::cos(t) * (Width - f) / 5 + Width / 2.0)),
          static_cast<int>(DelphiRound(std::sin(t) * (Height - f) / 5 + Height / 2.0))};
}

int TPoti::MarkerRadius() const { return (Width - 2 * FrameWidth()) / 30 + 2; }

TRect TPoti::KnobRect() const {
  // An eighth of the inner height is left around the knob for the ticks. At 48 by 48 with a frame
  // of 2, r is 5 and the knob spans 9 to 40. DrawScale uses the same r, so both must change
  // together.
  const int f = FrameWidth(), r = (Height - 2 * f) / 8;
  return {f + r + 2, f + r + 2, Width - f - r - 1, Height - f - r - 1};
}

// ---- painting ----

void TPoti::Paint(TCanvas& canvas) {
  TAdjustorElement::Paint(canvas);
  // Comes before the picture because the ticks are lines from the centre; the knob covers their
  // inner part and only the ends stay visible.
  DrawScale(canvas);
  const TRect k = KnobRect();
  canvas.StretchDraw(k, KnobPicture(pictureIndex_));
  // Without the clear brush the outline ellipse would be filled and hide the picture.
  canvas.Brush.Style = bsClear;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = 0xC0C0C0;
  canvas.Pen.Width = hasFocus() ? 2 : 1;
  canvas.Ellipse(k.Left, k.Top, k.Right - 1, k.Bottom - 1);
  canvas.Pen.Width = 1;
  if (hasFocus()) DrawFocusMark(canvas);
  // The marker: a dimple with a light lower-right and a dark upper-left rim.
  marker_ = MarkerPos(step_);
  // From here on UpdateMarker knows that a drawn marker has to be erased.
  markerShown_ = true;
  const int a = MarkerRadius(), x = marker_.X, y = marker_.Y;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = ZeigerFarbe;
  canvas.Pen.Style = psClear;
  canvas.Ellipse(x - a, y - a, x + a, y + a);
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = ColorToRGB(clr::Light3D);
  // The two arcs share the same end points on the diagonal and swap start and end, which selects
  // the opposite half of the circle.
  canvas.Arc(x - a, y - a, x + a, y + a, x - a, y + a, x + a, y - a);
  canvas.Pen.Color = clr::Black;
  canvas.Arc(x - a, y - a, x + a, y + a, x + a, y - a, x - a, y + a);
}

void TPoti::DrawScale(TCanvas& canvas) {
  // Characteristic 0 means no scale. The test on the divisions also prevents a division by zero
  // below.
  if (SkalenCharakteristik < 1 || SkalenCharakteristik > 3 || Teilungen < 1) return;
  const int f = FrameWidth(), r = (Height - 2 * f) / 8;
  const int r0 = static_cast<int>(DelphiRound((Height - 2 * f) / 2.0 - r));
  const int cx = Width / 2, cy = Height / 2;
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = SkalenFarbe;
  auto tick = [&](double a, bool isLong) {
    // For a height of 48 and a frame of 2, r0 is 17, so a long tick ends at 22 and a short one at
    // 19.
    const double radius = r0 + (isLong ? r : r / 2);
    canvas.MoveTo(cx, cy);
    // Sine gives x and cosine gives y, so the angle counts from straight down. It differs from the
    // one in MarkerPos; here a falling angle runs clockwise.
    canvas.LineTo(cx + static_cast<int>(DelphiRound(std::sin(a) * radius)),
                  cy + static_cast<int>(DelphiRound(std::cos(a) * radius)));
  };
  tick(kScaleStart, Start == 1);
  const int n = Teilungen;
  // n divisions need n + 1 ticks.
  for (int k = 1; k <= n + 1; ++k) {
    const int i = k - 1;
    // Runs from 0 to 1 and is the inverse of the curve in ComputeValue, so ticks stand at even
    // values. With 10 divisions the middle tick has l = 0.74: on scale 2 it lies 74% along the
    // turn, on scale 3, which counts from the other end, 26%.
    const double l = std::log10(9.0 * i / n + 1);
    double a = kScaleStart - 4.8 * i / n;
    if (SkalenCharakteristik == 2) a = kScaleStart - 4.8 * l;
    else if (SkalenCharakteristik == 3) a = 4.8 * l + kScaleDownStart;
    tick(a, panel::IsLongTick(k, Start, Abstand));
  }
}

// ---- operation ----

void TPoti::PotiMouseDown(int button, TPoint client, TPoint screen) {
  if (isEnabled() && isVisible()) setFocus();
  if (button != 1) return;
  last_ = client;
  // Kept in screen coordinates because PotiMouseUp puts the pointer back there.
  dragStart_ = screen;
  dragging_ = true;
  DetentPause = 0;
  UpdateMarker(MarkerPos(step_));
}

void TPoti::PotiMouseMove(TPoint client) {
  if (!dragging_) return;
  if (DetentPause > 0) {
    --DetentPause;
    // Moves during the pause are swallowed, but the position is still followed; otherwise the knob
    // would jump by the whole distance once the pause ends.
    last_ = client;
    return;
  }
  const int old = step_;
  // One pixel is one step, and right and up both raise it. A move from (10,10) to (13,8) adds 3 +
  // 2 = 5.
  int step = std::clamp(step_ + (client.X - last_.X) - (client.Y - last_.Y), 0, steps_);
  const int g = steps_ / 2;
  // Catches a move that reaches or crosses the centre from either side. With 100 steps, going from
  // 47 to 53 stops at 50 and ignores the next 15 moves. A drag that starts at the centre is not
  // caught, so the knob can leave it.
  if (Mittelstellung && ((old < g && g <= step) || (old > g && g >= step))) {
    step = g;
    DetentPause = 15;
  }
  step_ = step;
  last_ = client;
  ValueChanged();
}

void TPoti::PotiMouseUp(int button) {
  if (isEnabled() && isVisible()) setFocus();
  if (button != 1 || !dragging_) return;
  dragging_ = false;
  SetCursorPos(dragStart_);
}

void TPoti::PotiWheel(bool up) { SetStep(step_ + (up ? 1 : -1)); }

void TPoti::PotiKeyDown(std::uint16_t key) {
  switch (key) {
    case kPageUp: SetStep(step_ + 1); break;
    case kPageDown: SetStep(step_ - 1); break;
    case kEnd: SetStep(steps_); break;
    case kHome: SetStep(0); break;
    default: ValueChanged(); break;
  }
}

void TPoti::HotkeyDown(THotkey* hotkey) {
  switch (hotkey->ActionIndex) {
    case 1: SetStep(0); break;
    case 2: SetStep(steps_); break;
    case 3: SetStep(steps_ / 2); break;
    // The preset is a value, not a step, so it goes through the search in SetValue.
    case 4: SetValue(Vorgabe); break;
    case 5: SetStep(step_ + 1); break;
    case 6: SetStep(step_ - 1); break;
    default: ValueChanged(); break;
  }
}

bool TPoti::event(QEvent* event) {
  // Reporting the event as handled keeps the hint from popping up while the knob is being turned.
  if (event->type() == QEvent::ToolTip && dragging_) return true;
  return TImageMapElement::event(event);
}

void TPoti::mousePressEvent(QMouseEvent* event) {
  PotiMouseDown(event->button() == Qt::LeftButton ? 1 : 2, PotiPointOf(event->position()),
                PotiPointOf(event->globalPosition()));
}
void TPoti::mouseMoveEvent(QMouseEvent* event) { PotiMouseMove(PotiPointOf(event->position())); }
void TPoti::mouseReleaseEvent(QMouseEvent* event) { PotiMouseUp(event->button() == Qt::LeftButton ? 1 : 2); }
void TPoti::keyPressEvent(QKeyEvent* event) { PotiKeyDown(QtKeyToVirtualKey(event->key())); }

void TPoti::wheelEvent(QWheelEvent* event) {
  if (const int dy = event->angleDelta().y(); dy != 0) PotiWheel(dy > 0);
  // Accepted even without vertical movement, so that a scrolling parent does not move along with
  // the knob.
  event->accept();
}

// ---- web ----

void TPoti::WriteControlsHtml(TStringList& lines) {
  panel::BeginImageMap(*this, lines);
  // The rim in percent, clockwise from the lower left.
  static constexpr TPoint kRim[] = {{20, 100}, {0, 70},  {0, 50},  {0, 30},   {10, 0},   {40, 0},
                                    {60, 0},   {90, 0},  {100, 30}, {100, 50}, {100, 70}, {80, 100}};
  auto at = [this](TPoint p) {
    return TPoint(static_cast<int>(DelphiRound(p.X * Width / 100.0L)),
                  static_cast<int>(DelphiRound(p.Y * Height / 100.0L)));
  };
  // Each area is a triangle from the centre to two neighbouring rim points, so twelve points make
  // eleven areas. Codes 100 to 110 stand for 0% to 100%, and WebAction reverses this.
  for (int i = 0; i <= 10; ++i)
    lines.Add(HtmlAreaPoly(100 + i, {at({50, 50}), at(kRim[i]), at(kRim[i + 1])}, std::to_string(i * 10) + "%"));
  lines.Add("</map>");
}

// Codes come from remote browsers: those beyond the eleven areas reach an end.
void TPoti::WebAction(int code) {
  const int i = std::clamp(code, 100, 110) - 100;
  // With 1000 steps, code 103 selects step 300; a code of 95 gives 0 and one of 200 gives 1000.
  SetStep(static_cast<int>(DelphiRound(steps_ * i / 10.0L)));
}

// ---- record ----

void TPoti::WriteToStream(TStream& stream, TWriter& w) {
  TAdjustorElement::WriteToStream(stream, w);
  w.WriteRawUInt32(static_cast<std::uint32_t>(ZeigerFarbe));
  w.WriteRawDouble(min_);
  w.WriteRawDouble(max_);
  // SetSteps keeps the number at 1000 or less, so it fits 16 bits.
  w.WriteRawInt16(static_cast<std::int16_t>(steps_));
  w.WriteRawUInt8(Charakteristik);
  w.WriteRawDouble(Vorgabe);
  w.WriteInteger(pictureIndex_);
  w.WriteRawUInt32(static_cast<std::uint32_t>(SkalenFarbe));
  w.WriteInteger(SkalenCharakteristik);
  w.WriteInteger(Teilungen);
  w.WriteInteger(Start);
  w.WriteInteger(Abstand);
  panel::WriteSize(w, *this);
  w.WriteBoolean(Mittelstellung);
}

void TPoti::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TAdjustorElement::ReadFromStream(stream, r, version);
  ZeigerFarbe = static_cast<TColor>(r.ReadRawUInt32());
  const double min = r.ReadRawDouble(), max = r.ReadRawDouble();
  const int steps = r.ReadRawInt16();
  const std::uint8_t characteristic = r.ReadRawUInt8();
  Vorgabe = r.ReadRawDouble();
  // Both ends at once: through the setters one after the other, a reversed range
  // would meet the old end of the other side and be refused. Ends that are no
  // finite numbers (a damaged record) keep the constructor's.
  if (std::isfinite(min) && std::isfinite(max) && std::fabs(min - max) >= 1e-16) {
    min_ = min;
    max_ = max;
  }
  // Follows the new ends, because the setter recomputes the value from them.
  SetSteps(steps);
  SetCharakteristik(characteristic);
  if (version < 3) {
    // Records before version 3 end here and hold no size, so the knob gets a fixed one.
    SetSize(40, 40);
  } else {
    SetKnopfIndex(r.ReadInteger());
    SkalenFarbe = static_cast<TColor>(r.ReadRawUInt32());
    const int scale = r.ReadInteger();
    SkalenCharakteristik = scale >= 0 && scale <= 3 ? static_cast<std::uint8_t>(scale) : 1;
    // Kept as the project holds them, also beyond the dialog's rows (a scale without a long
    // tick, 150 divisions): the scale draws any of them, and a save must not change them.
    auto setting = [&r] { return static_cast<std::int16_t>(std::clamp(r.ReadInteger(), -32768, 32767)); };
    Teilungen = setting();
    Start = setting();
    Abstand = setting();
    panel::ReadSize(r, *this);
    Mittelstellung = r.ReadBoolean();
  }
  ResetToDefault();
}

// ---- dialog ----

int TPoti::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, digital_ ? 18110 : 18150);
  const std::string shownLow = FloatToText(min_), shownHigh = FloatToText(max_), shownPreset = FloatToText(Vorgabe);
  std::string low = shownLow, high = shownHigh, preset = shownPreset;
  int steps = steps_, characteristic = Charakteristik, picture = pictureIndex_;
  panel::TScaleRows scale{SkalenFarbe, Teilungen, Abstand, Start, SkalenCharakteristik};
  // A digital knob has its range and resolution fixed by SetDigital, so those rows are left out.
  if (!digital_) sheet.AddRange(Translate("Bereich"), low, high);
  sheet.AddEdit(Translate("Vorgabe"), preset, 0, 64);
  if (!digital_) sheet.AddSpin(Translate("Auflösung"), steps, 10, 1000, 64);
  const std::string log = Translate("Logarithmisch") + " ";
  sheet.AddCombo(Translate("Charakteristik"), characteristic,
                 {Translate("Linear"), log + Translate("Rechts"), log + Translate("Links")}, 120);
  sheet.AddCaption(Translate("Knopf"));
  std::vector<std::string> pictures;
  for (const auto& [look, colour] : {std::pair{"Metallisch", "Silber"}, {"Plastik", "Grau"}, {"Plastik", "Blau"},
                                     {"Plastik", "Grün"}, {"Plastik", "Rot"}, {"Plastik", "Gelb"},
                                     {"Metallisch", "Blau"}, {"Metallisch", "Grün"}, {"Metallisch", "Rot"},
                                     {"Metallisch", "Gelb"}})
    pictures.push_back(Translate(look) + " " + Translate(colour));
  sheet.AddImageCombo(Translate("Knopf"), picture, pictures, 120, KnobPictures());
  sheet.AddColor(Translate("Zeiger"), ZeigerFarbe);
  sheet.AddCheck(Translate("Mittelstellung einrastend"), Mittelstellung);
  const int result = panel::ShowScaleDialogTail(*this, scale);
  // The texts show eight digits: only a number whose text was changed is taken back, so
  // Cancel or an untouched OK keeps one stored with more to the last bit.
  if (low != shownLow) min_ = TextToFloat(low);
  if (high != shownHigh) max_ = TextToFloat(high);
  if (preset != shownPreset) Vorgabe = static_cast<double>(TextToFloat(preset));
  // Comes after the new ends so that the value is computed from them.
  SetSteps(steps);
  SkalenFarbe = scale.Colour;
  Teilungen = static_cast<std::int16_t>(scale.Divisions);
  Abstand = static_cast<std::int16_t>(scale.Spacing);
  Start = static_cast<std::int16_t>(scale.Start);
  SkalenCharakteristik = static_cast<std::uint8_t>(std::clamp(scale.Characteristic, 0, 3));
  SetCharakteristik(characteristic);
  SetKnopfIndex(picture);
  if (userEdit) ResetToDefault();
  // The whole element is repainted next, so the old marker needs no erasing of its own, and its
  // position may no longer fit.
  markerShown_ = false;
  update();
  // Ends a drag that was still open when the dialog appeared; later moves would otherwise go on
  // turning the knob.
  dragging_ = false;
  ValueChanged();
  return result;
}
