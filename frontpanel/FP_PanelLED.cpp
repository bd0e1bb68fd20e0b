/*
 * Draws the front panel's LEDs and its plastic lamp, and saves, loads and edits their settings. An
 * LED keeps its on/off flag, status and colours as plain fields; the setters change them and ask
 * for a repaint, and Paint asks CurrentColor for the colour to fill the shape with. The two-colour
 * and RGB variants only set flags that the common class tests. The lamp draws nothing of its own
 * beyond the panel frame: a child light shows it, and SetIstSpannung turns a voltage into that
 * light's colour. Records are plain field sequences, so each write method and its read method must
 * keep the same order.
 */
#include "frontpanel/FP_PanelLED.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

// Sets every pen and brush property it uses, so the state the caller left does not matter. Glowing
// text has no case here and draws nothing; TPLED::Paint colours the letters instead.
void DrawLEDShape(TCanvas& canvas, const TRect& r, int style, TColor color) {
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 1;
  canvas.Pen.Color = 0xC0C0C0;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = color;
  const int l = r.Left, t = r.Top, rt = r.Right, b = r.Bottom;
  switch (style) {
    case lsRound: canvas.Ellipse(r); break;
    case lsRect: canvas.Rectangle(r); break;
    // The apex sits at half the width. In a rectangle from 0,0 to 16,16 the corners are (0,15),
    // (8,0) and (16,15).
    case lsUp: canvas.Polygon({TPoint{l, b - 1}, TPoint{l + (rt - l) / 2, t}, TPoint{rt, b - 1}}); break;
    case lsDown: canvas.Polygon({TPoint{l, t}, TPoint{l + (rt - l) / 2, b}, TPoint{rt, t}}); break;
    case lsLeft: canvas.Polygon({TPoint{rt - 1, t}, TPoint{l, t + (b - t) / 2}, TPoint{rt - 1, b}}); break;
    case lsRight: canvas.Polygon({TPoint{l, t}, TPoint{rt, t + (b - t) / 2}, TPoint{l, b}}); break;
    default: break;
  }
}

// ---- LED ----

TPLED::TPLED() {
  SetBounds(Left, Top, 16, 16);
  BorderWidth = 1;
  AdaptColor = true;
  Hint = "LED";
  BisteTransparent = true;
  // Without tracking, Qt reports moves only while a button is held, and Inside would not follow a
  // pointer that merely hovers.
  setMouseTracking(true);
}

TDuoLED::TDuoLED() {
  TwoColour = true;
  Hint = "Duo-LED";
}

TRGBLED::TRGBLED() {
  RGB = true;
  Hint = "RGB-LED";
}

// Leaves DuoLEDStatus alone, so switching on again brings back the colour of the last status. With
// status 0 the LED stays grey even when on.
void TPLED::SetEingeschaltet(bool value) {
  if (value == Eingeschaltet) return;
  Eingeschaltet = value;
  Invalidate();
}

void TPLED::SetDuoLEDStatus(int value) {
  if (value < 0 || value > 3) value = 0;
  DuoLEDStatus = static_cast<std::uint8_t>(value);
  // Both fields must change together, because CurrentColor tests the on/off flag before it looks
  // at the status. Status 2 sets the flag and shows Colour2; -1 or 4 becomes 0 and clears it.
  Eingeschaltet = value != 0;
  Invalidate();
}

void TPLED::SetRGBFarbe(TColor value) {
  if (value == RGBFarbe) return;
  RGBFarbe = value;
  Invalidate();
}

// The order of the tests matters: an RGB LED shows its colour whatever the on/off flag says, and
// is dark only when RGBFarbe itself is dark. A one-colour LED stays at status 1 by default and so
// takes Colour1.
TColor TPLED::CurrentColor() const {
  if (RGB) return RGBFarbe;
  if (!Eingeschaltet) return kOffColor;
  switch (DuoLEDStatus) {
    case 1: return Colour1;
    case 2: return Colour2;
    case 3: return Colour3;
    default: return kOffColor;
  }
}

void TPLED::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  const int f = FrameWidth();
  const TRect r{f, f, Width - f, Height - f};
  const TColor color = CurrentColor();
  DrawLEDShape(canvas, r, Style, color);
  if (Text.empty()) return;
  canvas.Font = Font;
  // In the glowing text style no shape was drawn, so the letters carry the LED colour in place of
  // the font's own. The change is made on the canvas font and the element's Font keeps its colour.
  if (Style == lsText) canvas.Font.Color = color;
  // A clear brush keeps the text from painting a filled box over the LED shape.
  canvas.Brush.Style = bsClear;
  canvas.TextOut(r.Left + (r.Right - r.Left - canvas.TextWidth(Text)) / 2,
                 r.Top + (r.Bottom - r.Top - canvas.TextHeight(Text)) / 2, Text);
  canvas.Brush.Style = bsSolid;
}

void TPLED::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  w.WriteRawUInt32(static_cast<std::uint32_t>(Colour1));
  w.WriteRawUInt32(static_cast<std::uint32_t>(Color));
  w.WriteRawUInt8(Style);
  // Only files before version 40 sized the LED here.
  w.WriteRawInt16(0);
  w.WriteRawUInt32(static_cast<std::uint32_t>(Colour2));
  w.WriteRawUInt32(static_cast<std::uint32_t>(Colour3));
  w.WriteString(Text);
  w.WriteString(Font.Name);
  w.WriteInteger(Font.Height);
  // The four style flags are written one by one in the order in which ReadFromStream lists its
  // bits; changing one side alone would swap bold, italic and the others.
  w.WriteBoolean(Font.Style & fsBold);
  w.WriteBoolean(Font.Style & fsItalic);
  w.WriteBoolean(Font.Style & fsUnderline);
  w.WriteBoolean(Font.Style & fsStrikeOut);
  w.WriteInteger(Font.Color);
}

// Fields are taken by version: the second and third colour exist above version 2, text and font
// from version 40. Older records give the LED's size in the 16-bit field that newer ones still
// carry as 0.
void TPLED::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  Colour1 = static_cast<TColor>(r.ReadRawUInt32());
  const auto background = static_cast<TColor>(r.ReadRawUInt32());
  // A system colour would follow the desktop; the element keeps its own then.
  if (background >= 0) SetHintergrundFarbe(background);
  const std::uint8_t style = r.ReadRawUInt8();
  // The byte comes from a file, so a number outside the known styles becomes round.
  Style = style < lsCount ? style : static_cast<std::uint8_t>(lsRound);
  // Read for every version, even where it is not used, because skipping it would shift all later
  // fields.
  const int size = r.ReadRawInt16();
  if (version > 2) {
    Colour2 = static_cast<TColor>(r.ReadRawUInt32());
    Colour3 = static_cast<TColor>(r.ReadRawUInt32());
  }
  if (version >= 40) {
    Text = r.ReadString();
    Font.Name = r.ReadString();
    Font.Height = r.ReadInteger();
    const TFontStyles bits[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    // Cleared first, since the loop can only add bits.
    Font.Style = 0;
    for (const TFontStyles bit : bits)
      if (r.ReadBoolean()) Font.Style |= bit;
    Font.Color = static_cast<TColor>(r.ReadInteger());
  } else if (size > 0) {
    // A stored size of 20 gives a round LED 20 by 20, a rectangle 20 by 10, and old style 2 a
    // rectangle 10 by 20. Other styles keep the size they have.
    if (Style == lsRound) SetSize(size, size);
    else if (Style == lsRect) SetSize(size, size / 2);
    else if (Style == lsUp) {
      // These files stored a standing rectangle as style 2.
      SetSize(size / 2, size);
      Style = lsRect;
    }
  }
  Invalidate();
}

int TPLED::EditProperties() {
  TPropScrollbox& sheet = panel::ElementSheet(Hint, TwoColour ? 18010 : RGB ? 18012 : 18005);
  const std::string colour = Translate("Farbe");
  sheet.AddColor(TwoColour ? colour + " [LED1]" : colour, Colour1);
  if (TwoColour) {
    sheet.AddColor(colour + " [LED2]", Colour2);
    sheet.AddColor(colour + " [LED1 + LED2]", Colour3);
  }
  // A background colour is offered only when it would be seen, that is when the LED is neither
  // transparent nor adapting to what lies behind it.
  if (!BisteTransparent && !AdaptBackground) sheet.AddColor(Translate("Hintergrund"), HintergrundFarbe);
  int style = Style;
  sheet.AddCombo(Translate("Stil"), style,
                 {Translate("Rund"), Translate("Eckig"), Translate("Dreieck oben"), Translate("Dreieck unten"),
                  Translate("Dreieck links"), Translate("Dreieck rechts"), Translate("Leuchttext")},
                 190);
  sheet.AddCaption(Translate("Text"));
  sheet.AddEdit(Translate("Text"), Text, 0, 190);
  sheet.AddFontName(Translate("Schriftart"), Font);
  sheet.AddFontStyle(Translate("Stil"), Font);
  sheet.AddColor(colour, Font.Color);
  panel::AddHintRows(*this);
  const int result = Default_Dlg().ShowModal();
  // The combo works on an int while the field is a byte, so the choice goes through a local and is
  // held within 0 to 6 before narrowing.
  Style = static_cast<std::uint8_t>(std::clamp(style, 0, lsCount - 1));
  Invalidate();
  return result;
}

// The sensor: a press anywhere on the LED holds its button until released (Qt keeps
// sending a held button's moves here); the pointer counts as inside on the
// element's edges too, and leaving without a button held clears it.
void TPLED::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) LeftHeld = true;
  if (event->button() == Qt::RightButton) RightHeld = true;
}

void TPLED::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) LeftHeld = false;
  if (event->button() == Qt::RightButton) RightHeld = false;
}

void TPLED::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  Inside = p.x() >= 0 && p.x() <= width() && p.y() >= 0 && p.y() <= height();
}

void TPLED::leaveEvent(QEvent*) {
  // While a button is held the move events still arrive and decide, so leaving must not overrule
  // them.
  if (!LeftHeld && !RightHeld) Inside = false;
}

// ---- lamp ----

TPLampe::TPLampe() : light_(new TIAgaloLED(this)) {
  SetBounds(Left, Top, 32, 32);
  setMinimumSize(16, 16);
  Hint = ByLanguage("Plastiklampe", "Plastic lamp", "Lampe plastique");
  BaseColour = light_->LedPlasticColor();
  // Disabled, the child handles no mouse or key input of its own.
  light_->setEnabled(false);
  light_->SetLedPlasticDepth(1);
  AlignLight();
}

void TPLampe::AlignLight() {
  const int f = FrameWidth();
  // With a width of 32 and a frame of 2 the light is 28 wide. The lower limit keeps the size from
  // going negative when the frame takes up the whole element.
  light_->SetBounds(f, f, std::max(0, Width - 2 * f), std::max(0, Height - 2 * f));
}

void TPLampe::ElementResized(int, int, int, int) { AlignLight(); }

void TPLampe::SetEingeschaltet(bool value) {
  if (value == Eingeschaltet) return;
  Eingeschaltet = value;
  light_->ShowLedOn(value);
}

void TPLampe::SetNennSpannung(Extended value) {
  NennSpannung = value;
  SetIstSpannung(value);
  light_->update();
}

void TPLampe::SetIstSpannung(Extended value) {
  const Extended n = NennSpannung;
  // Written as a negation so that NaN is refused along with zero and negative values; the
  // divisions by n below rely on it.
  if (!(n > 0)) return;
  Extended x = std::fabs(value);
  // Twice the nominal voltage is the top, which keeps the overvoltage share e within 0 to 1. The
  // sign was dropped before, so polarity has no effect.
  if (x > 2 * n) x = 2 * n;
  // Catches NaN, for which every comparison is false, and treats it as no voltage.
  if (!(x >= 0)) x = 0;
  // A circuit may report the same voltage again and again; the lens is recoloured only on a
  // change.
  if (x == lastApplied_) return;
  lastApplied_ = x;
  IstSpannung = x;
  Eingeschaltet = true;
  light_->ShowLedOn(true);
  const TColor base = ColorToRGB(BaseColour);
  const int c[3] = {GetRValue(base), GetGValue(base), GetBValue(base)};
  int out[3];
  if (x <= n) {
    Extended k = x / n;
    // Below half the nominal voltage the lens stays at a fixed dim level. At 5 V nominal, 4 V
    // turns a channel of 200 into 160, while 2 V gives 60 and not 80.
    if (k < 0.5L) k = 0.3L;
    for (int i = 0; i < 3; ++i) out[i] = std::max(0, static_cast<int>(DelphiRound(c[i] * k)));
  } else {
    // Above the nominal voltage the lens whitens until the brightest channel is full.
    const int m = 255 - std::max({c[0], c[1], c[2]});
    // The same amount is added to all channels. For 200, 100, 0 the headroom m is 55: 6 V at 5 V
    // nominal adds 11, giving 211, 111, 11, and 10 V adds 55. A base colour with a channel already
    // at 255 does not change.
    const Extended e = (x - n) / n;
    for (int i = 0; i < 3; ++i) out[i] = std::min(255, static_cast<int>(DelphiRound(c[i] + m * e)));
  }
  light_->SetLedPlasticColor(RGBColor(out[0], out[1], out[2]));
  light_->update();
}

void TPLampe::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  light_->update();
}

void TPLampe::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  panel::WriteSize(w, *this);
  // The base colour is stored, not the lens colour, which depends on the voltage of the moment.
  w.WriteRawUInt32(static_cast<std::uint32_t>(BaseColour));
  w.WriteRawUInt8(light_->LedClass());
  w.WriteInteger(light_->Angle());
  w.WriteInteger(light_->OuterBorderDepth());
  w.WriteRawUInt8(light_->OuterBorderStyle());
  w.WriteFloat(NennSpannung);
}

void TPLampe::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  // The head's size fields hold no more; a damaged record must not ask for a giant picture.
  const int w = panel::ReadExtent(r), h = panel::ReadExtent(r);
  BaseColour = static_cast<TColor>(r.ReadRawUInt32());
  const std::uint8_t shape = r.ReadRawUInt8();
  const int angle = r.ReadInteger();
  const int depth = r.ReadInteger();
  const std::uint8_t style = r.ReadRawUInt8();
  // Shape and border style are checked before the cast, so that an unknown number never becomes an
  // enum value; it falls back to a rectangle or a lowered border.
  light_->SetLedClass(shape <= ialcTrapezium ? static_cast<TIALedClass>(shape) : ialcRect);
  light_->SetAngle(angle);
  light_->SetOuterBorderDepth(std::clamp(depth, 0, 6));
  light_->SetOuterBorderStyle(style <= iablsNone ? static_cast<TIABorderLedStyle>(style) : iablsDown);
  SetSize(w, h);
  AlignLight();
  // Must follow the reading of BaseColour, because this call also tints the lens from it.
  if (version > 2) SetNennSpannung(r.ReadFloat());
}

int TPLampe::EditProperties() {
  TPropScrollbox& sheet = panel::ElementSheet(Hint, 18015);
  std::string voltage = FloatToText(NennSpannung);
  int shape = light_->LedClass();
  int turn = light_->Angle() / 900;
  // The light holds 900 per quarter turn and may hold a negative angle, while the combo counts 0
  // to 3. For example -900 gives -1 and then 3, which is 270°.
  if (light_->Angle() < 0) turn += 4;
  int style = light_->OuterBorderStyle();
  int depth = light_->OuterBorderDepth();
  sheet.AddEdit(Translate("Spannung") + " [V]", voltage, 0, 64);
  sheet.AddColor(Translate("Farbe"), BaseColour);
  sheet.AddCombo(Translate("Form"), shape,
                 {Translate("Rechteck"), Translate("Kreis"), Translate("Raute"), Translate("Halbkreis"),
                  Translate("Dreieck"), Translate("Trapez")},
                 120);
  sheet.AddCombo(Translate("Drehung"), turn, {"0°", "90°", "180°", "270°"}, 64);
  sheet.AddCaption(Translate("Rand"));
  sheet.AddCombo(Translate("Stil"), style, {Translate("Erhöhung"), Translate("Vertiefung"), Translate("Kein")}, 120);
  sheet.AddSpin(Translate("Breite"), depth, 0, 6, 64);
  panel::AddHintRows(*this);
  const int result = Default_Dlg().ShowModal();
  const Extended value = TextToFloat(voltage);
  // Once off the value and back, so the lens takes a new base colour even at the same voltage.
  SetNennSpannung(value + 1);
  SetNennSpannung(value);
  light_->SetLedClass(static_cast<TIALedClass>(std::clamp(shape, 0, 5)));
  light_->SetAngle(std::clamp(turn, 0, 3) * 900);
  light_->SetOuterBorderStyle(static_cast<TIABorderLedStyle>(std::clamp(style, 0, 2)));
  light_->SetOuterBorderDepth(std::clamp(depth, 0, 6));
  AlignLight();
  Invalidate();
  return result;
}
