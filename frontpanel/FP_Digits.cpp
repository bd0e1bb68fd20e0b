#include "frontpanel/FP_Digits.h"

#include <algorithm>
#include <cstdlib>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/ObjectStream.h"

namespace {

// Digits lit per segment in image order a, f, b, g, e, c, d (bit d = digit d).
constexpr std::array<int, 7> kLitDigits = {
    0b1111101101,  // a: 0 2 3 5 6 7 8 9
    0b1101110001,  // f: 0 4 5 6 8 9
    0b1110011111,  // b: 0 1 2 3 4 7 8 9
    0b1101111100,  // g: 2 3 4 5 6 8 9
    0b0101000101,  // e: 0 2 6 8
    0b1111111011,  // c: 0 1 3 4 5 6 7 8 9
    0b1101101101,  // d: 0 2 3 5 6 8 9
};

}  // namespace

// ---- digit painter ----

TLcdDisplay::TLcdDisplay(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(168, 36);
  BisteSeg7 = false;
  BuildDigitImages();
  BisteSeg7 = true;
}

void TLcdDisplay::SetNumDigits(int value) {
  numDigits_ = std::max(1, value);
  update();
}

void TLcdDisplay::SetValue(int value) {
  value_ = value;
  update();
}

void TLcdDisplay::SetDigitGeometry(int height, int width, int lineWidth) {
  // A small element with a wide frame would otherwise ask for images of no size.
  digitHeight_ = std::max(1, height);
  digitWidth_ = std::max(1, width);
  lineWidth_ = std::max(1, lineWidth);
  BuildDigitImages();
  update();
}

void TLcdDisplay::SetBackgroundColor(TColor color) {
  background_ = color;
  BuildDigitImages();
}

void TLcdDisplay::SetLightColors(TColor on, TColor off) {
  LightOnColor = on;
  LightOffColor = off;
  BuildDigitImages();
  update();
}

void TLcdDisplay::SetSeg(int index, bool on) {
  if (Seg[static_cast<std::size_t>(index)] == on) return;
  Seg[static_cast<std::size_t>(index)] = on;
  BuildDigitImages();
}

int TLcdDisplay::SegmentMask() const {
  int mask = 0;
  for (int i = 0; i < 7; ++i)
    if (Seg[static_cast<std::size_t>(i)]) mask |= 1 << i;
  return mask;
}

void TLcdDisplay::SetDigitSegments(int image, const std::array<bool, 7>& on) {
  for (std::size_t k = 0; k < 7; ++k) colors_[static_cast<std::size_t>(image)][k] = on[k] ? LightOnColor : LightOffColor;
}

void TLcdDisplay::BuildDigitImages() {
  int count = 1;
  if (BisteSeg7) {
    // Image order a, f, b, g, e, c, d from the segments a..g.
    SetDigitSegments(0, {Seg[0], Seg[5], Seg[1], Seg[6], Seg[4], Seg[2], Seg[3]});
  } else {
    for (int d = 0; d < 10; ++d) {
      std::array<bool, 7> on{};
      for (std::size_t k = 0; k < 7; ++k) on[k] = (kLitDigits[k] >> d) & 1;
      SetDigitSegments(d, on);
    }
    SetDigitSegments(kMinusImage, {false, false, false, true, false, false, false});
    count = 11;
  }
  const int h = digitHeight_, w = digitWidth_, l = lineWidth_, m = h / 2, hl = l / 2;
  const std::array<std::array<TPoint, 6>, 7> shapes = {{
      {TPoint{0, 0}, {w - 1, 0}, {w - l, l - 1}, {l - 1, l - 1}},
      {TPoint{0, 0}, {l - 1, l - 1}, {l - 1, m - hl}, {0, m}},
      {TPoint{w - 1, 0}, {w - 1, m}, {w - l, m - hl}, {w - l, l - 1}},
      {TPoint{0, m}, {l - 1, m - hl}, {w - l, m - hl}, {w - 1, m}, {w - l, m + hl}, {l - 1, m + hl}},
      {TPoint{0, m}, {l - 1, m + hl}, {l - 1, h - l}, {0, h - 1}},
      {TPoint{w - 1, m}, {w - 1, h - 1}, {w - l, h - l}, {w - l, m + hl}},
      {TPoint{0, h - 1}, {l - 1, h - l}, {w - l, h - l}, {w - 1, h - 1}},
  }};
  for (int i = 0; i < count; ++i) {
    TBitmap& image = images_[static_cast<std::size_t>(i)];
    image.SetSize(w, h);
    TCanvas& c = image.Canvas();
    c.Pen.Style = psSolid;
    c.Pen.Width = 1;
    c.Pen.Color = background_;
    c.Brush.Style = bsSolid;
    c.Brush.Color = background_;
    c.Rectangle(0, 0, w - 1, h - 1);
    for (std::size_t k = 0; k < 7; ++k) {
      c.Brush.Color = colors_[static_cast<std::size_t>(i)][k];
      c.Polygon(std::span<const TPoint>(shapes[k].data(), k == 3 ? 6 : 4));
    }
    c.Release();
  }
}

std::string TLcdDisplay::DigitText() const {
  std::string digits = std::to_string(std::abs(static_cast<long long>(value_)));
  if (static_cast<int>(digits.size()) < numDigits_) digits.insert(0, static_cast<std::size_t>(numDigits_) - digits.size(), '0');
  if (value_ < 0) digits.insert(0, "-");
  return digits.substr(0, static_cast<std::size_t>(numDigits_));
}

void TLcdDisplay::PaintDigits(TCanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = background_;
  canvas.FillRect({0, 0, width(), height()});
  const int cell = width() / numDigits_;
  int x = (cell - digitWidth_) / 2;
  const int y = (height() - digitHeight_) / 2;
  for (const char c : DigitText()) {
    canvas.Draw(x, y, images_[static_cast<std::size_t>(c == '-' ? kMinusImage : c - '0')]);
    x += cell;
  }
}

// Composed off screen and copied in one go, so the digits do not flicker.
void TLcdDisplay::paintEvent(QPaintEvent*) {
  work_.SetSize(std::max(1, width()), std::max(1, height()));
  PaintDigits(work_.Canvas());
  work_.Canvas().Release();
  TCanvas canvas(static_cast<QPaintDevice*>(this));
  canvas.Draw(0, 0, work_);
}

// ---- seven-segment element ----

T7Segment::T7Segment() : painter_(new TLcdDisplay(this)) {
  BevelOuter = panel::bvNone;
  BevelWidth = 1;
  painter_->SetNumDigits(1);
  painter_->SetBackgroundColor(0x000000);
  SetHintergrundFarbe(0x000000);
  AdaptBackground = false;
  setMinimumSize(10, 16);
  Hint = ByLanguage("7-Segment-Anzeige", "7 segment display", "Afficheur 7 segments");
  SetSize(32, 64);
}

void T7Segment::ElementResized(int, int, int width, int height) {
  const int f = FrameWidth();
  painter_->setGeometry(f, f, std::max(0, width - 2 * f), std::max(0, height - 2 * f));
  painter_->SetDigitGeometry(height - 2 * f - 4, width - 2 * f - 4, (height - 2 * f) / 10 + 2);
}

void T7Segment::SetHintergrundFarbe(TColor color) {
  if (painter_ && color != painter_->BackgroundColor()) painter_->SetBackgroundColor(color);
  TPanelElement::SetHintergrundFarbe(color);
}

void T7Segment::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  panel::WriteSize(w, *this);
  w.WriteRawUInt32(static_cast<std::uint32_t>(painter_->LightOnColor));
  w.WriteRawUInt32(static_cast<std::uint32_t>(painter_->LightOffColor));
}

void T7Segment::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  const int w = panel::ReadExtent(r), h = panel::ReadExtent(r);
  const auto on = static_cast<TColor>(r.ReadRawUInt32());
  const auto off = static_cast<TColor>(r.ReadRawUInt32());
  SetSize(w, h);
  painter_->SetLightColors(on, off);
}

int T7Segment::EditProperties() {
  TPropScrollbox& sheet = panel::ElementSheet(Hint, 18045);
  sheet.AddColor("Segment [H]", painter_->LightOnColor);
  sheet.AddColor("Segment [L]", painter_->LightOffColor);
  panel::AddHintRows(*this, false);
  return Default_Dlg().ShowModal();
}

// ---- hex display ----

THexDisplay::THexDisplay() {
  BevelOuter = panel::bvLowered;
  BevelWidth = 1;
  SetHintergrundFarbe(0x000000);
  Hint = ByLanguage("HEX-Display", "HEX display", "Afficheur HEX");
  SetSize(21, 26);
}

void THexDisplay::UpdateShownChar() {
  const auto s = static_cast<unsigned>(stand_);
  if (s <= 9) shown_ = static_cast<char>('0' + s);
  else if (s <= 15) shown_ = static_cast<char>('A' + (s - 10));
}

void THexDisplay::SetStand(int value) {
  stand_ = value;
  UpdateShownChar();
  Invalidate();
}

void THexDisplay::SetZeichenFarbe(TColor color) {
  zeichenFarbe_ = color;
  Invalidate();
}

void THexDisplay::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  const int f = FrameWidth();
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = "Arial";
  canvas.Font.Style = fsBold;
  // A positive height is the character cell: the digit fills the inside of the frame.
  canvas.Font.Height = std::max(1, Height - 2 * f);
  canvas.Font.Color = zeichenFarbe_;
  UpdateShownChar();
  const std::string text(1, shown_);
  canvas.TextOut((Width - canvas.TextWidth(text)) / 2, (Height - canvas.TextHeight(text)) / 2, text);
  canvas.Brush.Style = bsSolid;
}

void THexDisplay::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  w.WriteRawUInt32(static_cast<std::uint32_t>(zeichenFarbe_));
  w.WriteRawUInt32(static_cast<std::uint32_t>(HintergrundFarbe));
}

void THexDisplay::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  zeichenFarbe_ = static_cast<TColor>(r.ReadRawUInt32());
  HintergrundFarbe = static_cast<TColor>(r.ReadRawUInt32());
  Invalidate();
}

int THexDisplay::EditProperties() {
  TPropScrollbox& sheet = panel::ElementSheet(Hint, 18040);
  sheet.AddColor(Translate("Farbe"), zeichenFarbe_);
  if (!AdaptBackground) sheet.AddColor(Translate("Hintergrund"), HintergrundFarbe);
  panel::AddHintRows(*this, false);
  const int result = Default_Dlg().ShowModal();
  Invalidate();
  return result;
}
