/*
 * Implements two panel elements, a joystick and a thumbwheel, each drawing its own face and
 * handing its moving part to a child widget. The joystick keeps no separate value: the knob's
 * pixel position is the value, converted to and from -100..100 on each axis whenever it is set or
 * read. Mouse, keys, mouse wheel, hot keys, web clicks and stored state therefore all end in
 * MoveKnobTo, which needs the travel limits from UpdateGeometry first. The thumbwheel has no
 * position at all; its inputs meet in Step, which queues a direction in Steps and shifts the drawn
 * ribs.
 */
#include "frontpanel/FP_Joystick.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "core/Colors.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Clock.h"
#include "platform/GraphicsQt.h"
#include "platform/IniFiles.h"
#include "platform/Keys.h"
#include "platform/ObjectStream.h"
#include "platform/Pointer.h"

namespace {

// Odd on purpose of nothing but integer halves: 15 / 2 gives 7 both when the knob is placed and
// when its centre is read back, so the two stay exact inverses.
constexpr int kKnobSize = 15;
// A web-set position is kept this long before auto return may take it back.
constexpr std::uint32_t kWebHoldMs = 250;

// num / den rounded to the nearest integer, halves to even, in integers only so
// that no floating-point error decides a pixel.
std::int64_t RoundDiv(std::int64_t num, std::int64_t den) {
  // The divisor turns negative when an element is too small for its travel, since the upper limit
  // then lies below the lower one. It must not be zero; PixelToValue checks that before calling.
  if (den < 0) num = -num, den = -den;
  std::int64_t q = num / den, r = num % den;
  // C++ division truncates towards zero, so a negative remainder is moved up to get the floor. For
  // -5 / 2, q = -2 and r = -1 become q = -3 and r = 1; that is an exact half and q is odd, so the
  // result is -2.
  if (r < 0) r += den, --q;
  if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
  return q;
}

// Narrows to int without overflow: a huge value from a state file ends at a million pixels, which
// MoveKnobTo then pulls back to the end of the travel.
int ClampInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -1'000'000, 1'000'000)); }

// Truncates Qt's fractional mouse position to whole pixels.
TPoint PointOf(const QPointF& p) { return {static_cast<int>(p.x()), static_cast<int>(p.y())}; }
// 1 is the left button, 2 stands for whatever other button it was.
int ButtonOf(const QMouseEvent* e) { return e->button() == Qt::LeftButton ? 1 : 2; }

// The element sizes a record may give: 0..32767 each.
int SizeOf(std::int16_t v) { return std::max<int>(0, v); }

}  // namespace

// ---- joystick ----

TJoystickKnob::TJoystickKnob(TFPJoystick* joystick) : QWidget(joystick), joystick_(joystick) {
  setCursor(Qt::PointingHandCursor);
  resize(kKnobSize, kKnobSize);
  // The knob covers part of the joystick and gets the mouse events there, so it has to pass
  // double-clicks on itself.
  panel::PassDoubleClicks(*this, [joystick] { joystick->ElementDblClick(); });
}

// A disc in the knob's colour with a small white highlight towards the upper left; at 15 pixels
// the highlight starts at 2,2.
void TJoystickKnob::paintEvent(QPaintEvent*) {
  TCanvas canvas(static_cast<QPaintDevice*>(this));
  canvas.Pen.Width = 0;
  canvas.Pen.Color = Colour;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = Colour;
  canvas.Ellipse(0, 0, width(), height());
  canvas.Pen.Color = clr::White;
  canvas.Brush.Color = clr::White;
  canvas.Ellipse(2, 2, width() / 2, height() / 2);
}

void TJoystickKnob::mousePressEvent(QMouseEvent* e) { joystick_->KnobMouseDown(ButtonOf(e)); }
// The position is relative to the knob, which itself moves during the drag; KnobMouseMove adds the
// knob's place.
void TJoystickKnob::mouseMoveEvent(QMouseEvent* e) { joystick_->KnobMouseMove(PointOf(e->position())); }
void TJoystickKnob::mouseReleaseEvent(QMouseEvent* e) { joystick_->KnobMouseUp(ButtonOf(e)); }

TFPJoystick::TFPJoystick() : knob_(new TJoystickKnob(this)) {
  BevelOuter = panel::bvRaised;
  BevelInner = panel::bvLowered;
  BevelWidth = 1;
  BorderWidth = 6;
  AdaptBackground = false;
  HintergrundFarbe = 0;
  setFocusPolicy(Qt::StrongFocus);
  Hint = "Joystick";
  // The place of an action in this list is the ActionIndex that HotkeyDown and HotkeyUp test, so a
  // change of order here must be made there and in kDirections too.
  panel::AddHotkeys(*this, 10, [this](THotkey* h) { HotkeyDown(h); },
                    {" ---", "= NUL", "= RST", "= N", "= NW", "= W", "= SW", "= S", "= SE", "= E", "= NE"});
  for (auto& h : Hotkeys) h->OnKeyUp = [this](THotkey* k) { HotkeyUp(k); };
  SetSize(96, 96);
  UpdateGeometry();
  ResetToDefault();
  // The lower left end of the travel until the next resize or reset centres it.
  MoveKnobTo(0, 0);
}

// Limits for the knob's centre, 10 pixels inside the frame on each side. Y counts upwards from the
// lower edge, so ymin_ is the bottom of the travel. With a frame of 8 and a width of 96, x runs
// from 18 to 78.
void TFPJoystick::UpdateGeometry() {
  const int f = FrameWidth();
  xmin_ = f + 10;
  xmax_ = Width - f - 10;
  ymin_ = f + 10;
  ymax_ = Height - f - 10;
}

// Flips Qt's downward y into the upward y of the limits; the exact inverse of the placing in
// MoveKnobTo.
TPoint TFPJoystick::KnobCentre() const {
  return {knob_->x() + knob_->width() / 2, Height - knob_->y() - knob_->height() / 2};
}

TPoint TFPJoystick::ValueToPixel(TPoint v) const {
  auto axis = [](std::int64_t value, std::int64_t low, std::int64_t high) {
    // This is low + (value + 100) * (high - low) / 200 with the low end inside the numerator, so
    // rounding happens once. For limits 18..78 the value 50 gives 12600 / 200 = 63.
    return ClampInt(RoundDiv((value + 100) * (high - low) + 200 * low, 200));
  };
  return {axis(v.X, xmin_, xmax_), axis(v.Y, ymin_, ymax_)};
}

// Values are only as fine as the pixels: with a travel of 60 pixels, one pixel is worth about 3.3,
// so a value of 1 set through SetValue reads back as 0.
TPoint TFPJoystick::PixelToValue(TPoint p) const {
  auto axis = [](std::int64_t pixel, std::int64_t low, std::int64_t high) {
    const std::int64_t range = high - low;
    // The middle pixel has to read as exactly 0 even when the travel has no exact middle. For
    // 18..79 the middle rounds to 48, which the formula below would turn into -2. An empty travel
    // also gives 0 and avoids dividing by zero.
    if (range == 0 || pixel == RoundDiv(2 * low + range, 2)) return 0;
    return ClampInt(RoundDiv((pixel - low) * 200 - 100 * range, range));
  };
  return {axis(p.X, xmin_, xmax_), axis(p.Y, ymin_, ymax_)};
}

// Takes the wanted centre with y upwards. The upper limit is checked last and so wins when the
// limits are crossed in a very small element, a case std::clamp does not allow.
void TFPJoystick::MoveKnobTo(int x, int y) {
  if (y < ymin_) y = ymin_;
  if (y > ymax_) y = ymax_;
  if (x < xmin_) x = xmin_;
  if (x > xmax_) x = xmax_;
  knob_->move(x - knob_->width() / 2, Height - y - knob_->height() / 2);
  hLine_ = {xmin_, Height - y, xmax_, Height - y + 1};
  // Needs no flip of y: the travel has the same margin above and below, so ymin_..ymax_ covers the
  // same pixels counted from either edge.
  vLine_ = {x, ymin_, x + 1, ymax_};
  update();
}

// Values beyond -100..100 are accepted and stop at the end of the travel.
void TFPJoystick::SetValue(TPoint v) {
  const TPoint p = ValueToPixel(v);
  MoveKnobTo(p.X, p.Y);
}

TPoint TFPJoystick::CurrentValue() const { return PixelToValue(KnobCentre()); }

// Reading has a side effect: the first read after the hold time ends a web action and, with
// AutoReturn, resets the knob. The value is taken beforehand, so that read still returns the
// position set from the web.
TPoint TFPJoystick::GetValue() {
  const TPoint v = CurrentValue();
  // Zero means no web action is pending. The difference is cut to 32 bits, so it stays right when
  // the tick counter wraps.
  if (WebActionTime != 0 && static_cast<std::uint32_t>(Clock().TickCount() - WebActionTime) > kWebHoldMs) {
    if (AutoReturn) ResetToDefault();
    WebActionTime = 0;
  }
  return v;
}

void TFPJoystick::SetKnobColour(TColor colour) {
  knob_->Colour = colour;
  knob_->update();
}

void TFPJoystick::ResetToDefault() { SetValue(Default); }

// The old pixel position would mean another value within the new limits, so a resize returns the
// knob to its default.
void TFPJoystick::ElementResized(int, int, int, int) {
  UpdateGeometry();
  ResetToDefault();
}

void TFPJoystick::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clr::Black;
  // The cross hairs through the knob's centre; with crossed limits a rectangle has no extent and
  // is skipped.
  for (const TRect& r : {hLine_, vLine_})
    if (r.Right > r.Left && r.Bottom > r.Top) canvas.FillRect(r);
  if (hasFocus()) DrawFocusMark(canvas);
}

// Any button takes the focus and sets Held, but only the left one starts a drag.
void TFPJoystick::KnobMouseDown(int button) {
  if (button == 1) dragging_ = true;
  if (isEnabled() && isVisible()) setFocus();
  Held = true;
}

void TFPJoystick::KnobMouseMove(TPoint inKnob) {
  if (!dragging_) return;
  // The knob's centre goes to the pointer itself; where on the knob it was gripped is not kept.
  TPoint p{knob_->x() + inKnob.X, Height - (knob_->y() + inKnob.Y)};
  // Each axis snaps on its own within 4 pixels of the middle: for limits 18..78 the pixels 44 to
  // 52 become 48.
  if (CentreSnap) {
    const std::int64_t cx = RoundDiv(xmin_ + xmax_, 2), cy = RoundDiv(ymin_ + ymax_, 2);
    if (std::abs(p.X - cx) < 5) p.X = static_cast<int>(cx);
    if (std::abs(p.Y - cy) < 5) p.Y = static_cast<int>(cy);
  }
  // Going through the value puts the knob on the pixel of a whole value and leaves the limiting to
  // MoveKnobTo.
  SetValue(PixelToValue(p));
}

void TFPJoystick::KnobMouseUp(int button) {
  if (isEnabled() && isVisible()) setFocus();
  if (button == 1) dragging_ = false;
  if (AutoReturn) ResetToDefault();
  Held = false;
}

// Steps are one pixel of travel, not one unit of value. Shift selects the X axis, and AutoReturn
// plays no part here.
void TFPJoystick::JoystickKeyDown(std::uint16_t key, std::uint8_t shift) {
  const bool onX = (shift & ss::Shift) != 0;
  TPoint c = KnobCentre();
  int& axis = onX ? c.X : c.Y;
  switch (key) {
    case kPageUp: ++axis; break;
    case kPageDown: --axis; break;
    case kEnd: axis = onX ? xmax_ : ymax_; break;
    case kHome: axis = onX ? xmin_ : ymin_; break;
    default: return;
  }
  MoveKnobTo(c.X, c.Y);
}

void TFPJoystick::JoystickWheel(bool up, bool shift) {
  TPoint c = KnobCentre();
  (shift ? c.X : c.Y) += up ? 1 : -1;
  MoveKnobTo(c.X, c.Y);
}

void TFPJoystick::HotkeyDown(THotkey* hotkey) {
  // In the order of the hot key actions from index 3 on: index 9, "= E", takes entry 6, {100, 0}.
  static constexpr TPoint kDirections[] = {{0, 100},   {-100, 100}, {-100, 0}, {-100, -100},
                                           {0, -100},  {100, -100}, {100, 0},  {100, 100}};
  const int a = hotkey->ActionIndex;
  if (a == 1) SetValue({0, 0});
  else if (a == 2) ResetToDefault();
  else if (a >= 3 && a <= 10) SetValue(kDirections[a - 3]);
}

void TFPJoystick::HotkeyUp(THotkey* hotkey) {
  const int a = hotkey->ActionIndex;
  // Action 2 is left out because it has already put the knob at its default.
  if (AutoReturn && (a == 1 || (a >= 3 && a <= 10))) ResetToDefault();
}

void TFPJoystick::keyPressEvent(QKeyEvent* event) {
  JoystickKeyDown(QtKeyToVirtualKey(event->key(), event->nativeScanCode()),
                  ShiftStateFromQt(event->modifiers(), Qt::NoButton));
}

void TFPJoystick::wheelEvent(QWheelEvent* event) {
  // A purely sideways scroll has no vertical delta and moves nothing, but is still accepted below.
  if (const int dy = event->angleDelta().y(); dy != 0)
    JoystickWheel(dy > 0, (event->modifiers() & Qt::ShiftModifier) != 0);
  event->accept();
}

void TFPJoystick::WriteControlsHtml(TStringList& lines) {
  panel::BeginImageMap(*this, lines);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) {
      // Cell edges are rounded from the full size, so neighbours share an edge and the last one
      // ends at the border: a width of 96 gives 0, 19, 38, 58, 77, 96.
      auto at = [](int k, int size) { return static_cast<int>(RoundDiv(std::int64_t{k} * size, 5)); };
      lines.Add(HtmlAreaRect(100 + 5 * r + c, {at(c, Width), at(r, Height), at(c + 1, Width), at(r + 1, Height)}, ""));
    }
  lines.Add("</map>");
}

// Codes come from remote browsers: only those of the grid move the knob.
void TFPJoystick::WebAction(int code) {
  if (code < 100 || code > 124) {
    TPanelElement::WebAction(code);
    return;
  }
  // Starts the hold time that GetValue checks; without it a click would have no release to trigger
  // the auto return.
  WebActionTime = Clock().TickCount();
  // Undoes the numbering of WriteControlsHtml, row by row from the top. Code 107 is row 1, column
  // 2, so r = -1 and c = 0, giving {0, 50}; the sign of r turns because rows count downwards.
  const int r = (code - 100) / 5 - 2, c = (code - 100) % 5 - 2;
  SetValue({c * 50, -r * 50});
}

// ReadFromStream must read the same fields in the same order and widths, height before width.
void TFPJoystick::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  w.WriteRawInt16(static_cast<std::int16_t>(Height));
  w.WriteRawInt16(static_cast<std::int16_t>(Width));
  w.WriteInteger(Default.X);
  w.WriteInteger(Default.Y);
  w.WriteBoolean(CentreSnap);
  w.WriteBoolean(AutoReturn);
  w.WriteInteger(static_cast<std::int32_t>(knob_->Colour));
}

void TFPJoystick::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  // Separate declarators are evaluated left to right; as arguments of one call the two reads could
  // happen in either order.
  const int h = SizeOf(r.ReadRawInt16()), w = SizeOf(r.ReadRawInt16());
  const int x = r.ReadInteger(), y = r.ReadInteger();
  // A record may hold numbers outside the range of the dialog's rows.
  Default = {std::clamp(x, -100, 100), std::clamp(y, -100, 100)};
  CentreSnap = r.ReadBoolean();
  AutoReturn = r.ReadBoolean();
  SetKnobColour(static_cast<TColor>(r.ReadInteger()));
  // Size, then limits, then reset: the reset converts the Default just read using the limits of
  // the new size.
  SetSize(w, h);
  UpdateGeometry();
  ResetToDefault();
}

int TFPJoystick::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, 18175);
  // Edited as a copy, because a new colour must go through SetKnobColour to repaint the knob. A
  // changed Default does not move the knob until the next reset.
  TColor colour = knob_->Colour;
  sheet.AddColor(Translate("Farbe"), colour);
  if (!AdaptBackground) sheet.AddColor(Translate("Hintergrund"), HintergrundFarbe);
  sheet.AddSpin(Translate("Vorgabe") + " [X]", Default.X, -100, 100, 64);
  sheet.AddSpin(Translate("Vorgabe") + " [Y]", Default.Y, -100, 100, 64);
  sheet.AddCheck(Translate("Mittelstellung einrastend"), CentreSnap);
  sheet.AddCheck(Translate("Automatische Rückstellung"), AutoReturn);
  panel::AddHotkeyRows(sheet, *this);
  panel::AddHintRows(*this);
  const int result = Default_Dlg().ShowModal();
  SetKnobColour(colour);
  update();
  return result;
}

void TFPJoystick::SaveState(TIniFile& ini, const std::string& prefix) {
  const std::string section = prefix + "." + Designation;
  // CurrentValue rather than GetValue, so that saving cannot end a web action. Values are stored
  // instead of pixels and so still fit after a change of size.
  const TPoint v = CurrentValue();
  ini.WriteInteger(section, "ValueX", v.X);
  ini.WriteInteger(section, "ValueY", v.Y);
}

bool TFPJoystick::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string section = prefix + "." + Designation;
  // The check needs both keys and changes nothing; an actual load replaces a missing key by that
  // axis of Default.
  if (checkOnly) return ini.ValueExists(section, "ValueX") && ini.ValueExists(section, "ValueY");
  SetValue({ini.ReadInteger(section, "ValueX", Default.X), ini.ReadInteger(section, "ValueY", Default.Y)});
  return true;
}

// ---- thumbwheel ----

TWheelRibs::TWheelRibs(TFPRaendel* wheel) : QWidget(wheel), wheel_(wheel) {
  setCursor(Qt::PointingHandCursor);
  panel::PassDoubleClicks(*this, [wheel] { wheel->ElementDblClick(); });
}

void TWheelRibs::PhaseDown() {
  // Phase is the offset of the ribs in pixels. Downwards it runs 4, 3, 2, 1 and starts over, one
  // full rib spacing, so the ribs seem to move on without end.
  if (--Phase < 1) Phase = 4;
  update();
}

void TWheelRibs::PhaseUp() {
  if (++Phase >= 4) Phase = 0;
  update();
}

void TWheelRibs::paintEvent(QPaintEvent*) {
  // Must agree with the wrap at 4 in PhaseDown and PhaseUp, or the ribs would jump at each turn.
  constexpr int kSpacing = 4;
  TCanvas canvas(static_cast<QPaintDevice*>(this));
  canvas.Pen.Width = 0;
  canvas.Pen.Color = Colour;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = Colour;
  if (wheel_->Horizontal()) {
    for (int k = 0; k <= width() / kSpacing; ++k) {
      canvas.MoveTo(k * kSpacing + Phase, 0);
      canvas.LineTo(k * kSpacing + Phase, height());
    }
  } else {
    for (int k = 0; k <= height() / kSpacing; ++k) {
      canvas.MoveTo(0, k * kSpacing + Phase);
      canvas.LineTo(width(), k * kSpacing + Phase);
    }
  }
}

void TWheelRibs::mousePressEvent(QMouseEvent* e) { wheel_->WheelMouseDown(ButtonOf(e), PointOf(e->position())); }
void TWheelRibs::mouseMoveEvent(QMouseEvent* e) { wheel_->WheelMouseMove(PointOf(e->position())); }
void TWheelRibs::mouseReleaseEvent(QMouseEvent* e) { wheel_->WheelMouseUp(ButtonOf(e)); }

TFPRaendel::TFPRaendel() : ribs_(new TWheelRibs(this)) {
  BevelOuter = panel::bvLowered;
  BevelInner = panel::bvNone;
  BevelWidth = 1;
  BorderWidth = 1;
  AdaptColor = false;
  Color = 0;
  AdaptBackground = false;
  HintergrundFarbe = 8421504;
  setFocusPolicy(Qt::StrongFocus);
  Hint = ByLanguage("Einstellrad", "Thumbwheel", "Molette");
  panel::AddHotkeys(*this, 10, [this](THotkey* h) { HotkeyDown(h); }, {" ---", "= INC", "= DEC"});
  SetSize(16, 32);
  // Lays out the ribs for the starting size.
  ElementResized(0, 0, Width, Height);
}

void TFPRaendel::ElementResized(int, int, int, int) { LayOutRibs(); }

// The ribs fill the inside of the frame, which a new frame changes as a new size does.
void TFPRaendel::LayOutRibs() {
  const int f = FrameWidth();
  ribs_->setGeometry(f, f, std::max(0, Width - 2 * f), std::max(0, Height - 2 * f));
}

void TFPRaendel::EditFrame() {
  TImageMapElement::EditFrame();
  LayOutRibs();
}

void TFPRaendel::Step(bool up) {
  // 1 is a step up, 0 a step down; entries are only added here, for whoever reads Steps.
  Steps.push_back({static_cast<std::uint8_t>(up ? 1 : 0)});
  // Up moves the ribs right on a horizontal wheel but upwards, to smaller y, on a vertical one,
  // hence the opposite phase.
  if (up == horizontal_) ribs_->PhaseUp();
  else ribs_->PhaseDown();
}

void TFPRaendel::StepUp() { Step(true); }
void TFPRaendel::StepDown() { Step(false); }

void TFPRaendel::WheelMouseDown(int button, TPoint p) {
  // Balanced by ShowPointer in WheelMouseUp, so both must depend on the left button alone.
  if (button == 1) HidePointer();
  if (isEnabled() && isVisible()) setFocus();
  if (button != 1) return;
  dragging_ = true;
  // dragStart_ stays fixed to put the pointer back on release, while last_ follows each move.
  dragStart_ = last_ = p;
}

// One step per move event, however far the mouse went.
void TFPRaendel::WheelMouseMove(TPoint p) {
  if (!dragging_) return;
  if (horizontal_) {
    if (p.X < last_.X) StepDown();
    else if (p.X > last_.X) StepUp();
  } else {
    // Qt's y grows downwards, so a smaller y is a step up.
    if (p.Y < last_.Y) StepUp();
    else if (p.Y > last_.Y) StepDown();
  }
  last_ = p;
}

void TFPRaendel::WheelMouseUp(int button) {
  if (isEnabled() && isVisible()) setFocus();
  if (button != 1) return;
  if (dragging_) {
    // Back where the button went down. The start is in the ribs' coordinates, which
    // already begin the frame width inside the element's: no frame is added again.
    const QPoint screen = ribs_->mapToGlobal(QPoint(dragStart_.X, dragStart_.Y));
    SetCursorPos({screen.x(), screen.y()});
  }
  dragging_ = false;
  ShowPointer();
}

// A wheel has no end positions to jump to, so Home and End are single steps like Page Up and Page
// Down.
void TFPRaendel::WheelKeyDown(std::uint16_t key) {
  if (key == kPageUp || key == kHome) StepUp();
  else if (key == kPageDown || key == kEnd) StepDown();
}

void TFPRaendel::HotkeyDown(THotkey* hotkey) {
  if (hotkey->ActionIndex == 1) StepUp();
  else if (hotkey->ActionIndex == 2) StepDown();
}

void TFPRaendel::keyPressEvent(QKeyEvent* event) {
  WheelKeyDown(QtKeyToVirtualKey(event->key(), event->nativeScanCode()));
}

void TFPRaendel::wheelEvent(QWheelEvent* event) {
  if (const int dy = event->angleDelta().y(); dy > 0) StepUp();
  else if (dy < 0) StepDown();
  event->accept();
}

void TFPRaendel::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  const int f = FrameWidth();
  // Two gradients meet in the middle, dark at the ends and light at the centre, which makes the
  // wheel look round. The ribs are a child widget and appear on top.
  if (!BisteTransparent) {
    const TColor c = HintergrundFarbe, light = ScaleColor(c, 1.8);
    if (horizontal_) {
      const int mid = Width / 2;
      GradientFillRect(canvas, {f, f, mid, Height - f}, c, light, true, true);
      GradientFillRect(canvas, {mid, f, Width - f, Height - f}, light, c, true, true);
    } else {
      const int mid = Height / 2;
      GradientFillRect(canvas, {f, f, Width - f, mid}, c, light, false, true);
      GradientFillRect(canvas, {f, mid, Width - f, Height - f}, light, c, false, true);
    }
  }
  if (hasFocus()) DrawFocusMark(canvas);
}

// The right or upper half steps up with code 4, the other half down with code 5, as WebAction
// expects.
void TFPRaendel::WriteControlsHtml(TStringList& lines) {
  panel::BeginImageMap(*this, lines);
  if (horizontal_) {
    lines.Add(HtmlAreaRect(4, {Width / 2, 0, Width, Height}, "UP"));
    lines.Add(HtmlAreaRect(5, {0, 0, Width / 2, Height}, "DOWN"));
  } else {
    lines.Add(HtmlAreaRect(4, {0, 0, Width, Height / 2}, "UP"));
    lines.Add(HtmlAreaRect(5, {0, Height / 2, Width, Height}, "DOWN"));
  }
  lines.Add("</map>");
}

void TFPRaendel::WebAction(int code) {
  if (code == 4) StepUp();
  else if (code == 5) StepDown();
  else TPanelElement::WebAction(code);
}

void TFPRaendel::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  w.WriteRawInt16(static_cast<std::int16_t>(Height));
  w.WriteRawInt16(static_cast<std::int16_t>(Width));
  w.WriteInteger(static_cast<std::int32_t>(ribs_->Colour));
  w.WriteBoolean(horizontal_);
}

void TFPRaendel::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  const int h = SizeOf(r.ReadRawInt16()), w = SizeOf(r.ReadRawInt16());
  ribs_->Colour = static_cast<TColor>(r.ReadInteger());
  // Set directly, without the swap of sides that EditProperties makes: the stored size already
  // belongs to this direction.
  horizontal_ = r.ReadBoolean();
  SetSize(w, h);
  LayOutRibs();
  ribs_->update();
  update();
}

int TFPRaendel::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, 18135);
  // Edited as a copy, so that the old direction is still there to compare after the dialog.
  bool horizontal = horizontal_;
  sheet.AddColor(Translate("Rändelung"), ribs_->Colour);
  if (!AdaptBackground && !BisteTransparent) sheet.AddColor(Translate("Rad"), HintergrundFarbe);
  sheet.AddCheck(Translate("Waagerecht"), horizontal);
  panel::AddHotkeyRows(sheet, *this);
  panel::AddHintRows(*this);
  const int result = Default_Dlg().ShowModal();
  if (horizontal != horizontal_) {
    horizontal_ = horizontal;
    // Turning the wheel swaps its sides, 16 by 32 becoming 32 by 16. Without a change of direction
    // the size must stay as it is.
    SetSize(Height, Width);
  }
  // The ribs are a widget of their own and need their own repaint for a new colour.
  ribs_->update();
  update();
  return result;
}
