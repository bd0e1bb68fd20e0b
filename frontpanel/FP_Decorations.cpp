/*
 * Draws the passive elements of the panel: a tick scale, a text label, a bevelled frame, a picture
 * and a filled shape. Each paints on top of what the base class paints and takes its geometry from
 * the present size. The property dialogs fill one shared sheet, run it modally and then copy the
 * edited local values back. Records hold the base part first and then the fields in a fixed order
 * that reader and writer share, and stored shape and orientation numbers are limited to valid ones
 * on reading.
 */
#include "frontpanel/FP_Decorations.h"

#include <algorithm>
#include <filesystem>

#include "core/DataFiles.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/ObjectStream.h"

namespace {

TPropScrollbox& Sheet(const std::string& caption) {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(caption);
  dlg.HelpContext = 0;
  return *dlg.PropScrollbox;
}

void WriteClientSize(TWriter& w, const TFP_Element& e) {
  w.WriteRawInt16(static_cast<std::int16_t>(e.Width));
  w.WriteRawInt16(static_cast<std::int16_t>(e.Height));
}

int Clamp100(int v) { return std::clamp(v, 1, 100); }

}  // namespace

// ---- scale ----

TSkale::TSkale() { SetSize(200, 30); }

void TSkale::SetSKTeile(int value) {
  SKTeile = static_cast<std::int16_t>(Clamp100(value));
  update();
}
// The lower limit of 1 matters to Paint, which takes a remainder by this step.
void TSkale::SetSKGrossSchritt(int value) {
  SKGrossSchritt = static_cast<std::int16_t>(Clamp100(value));
  update();
}
void TSkale::SetSKGrossStart(int value) {
  SKGrossStart = static_cast<std::int16_t>(Clamp100(value));
  update();
}

void TSkale::SetOrientation(TOrientierung value) {
  const bool wasVertical = SKOrientierung == rechts || SKOrientierung == links;
  const bool vertical = value == rechts || value == links;
  // Only a change of axis swaps the sides: 200 by 30 becomes 30 by 200 from oben to rechts, while
  // rechts to links keeps the size.
  if (wasVertical != vertical) SetSize(Height, Width);
  SKOrientierung = value;
  update();
}

void TSkale::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  w.WriteRawInt16(SKTeile);
  w.WriteRawInt16(SKGrossStart);
  w.WriteRawInt16(SKGrossSchritt);
  w.WriteRawUInt8(SKOrientierung);
  WriteClientSize(w, *this);
  w.WriteInteger(static_cast<std::int32_t>(TickColor));
}

void TSkale::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  // A damaged record must not divide by zero or draw thousands of ticks.
  SKTeile = static_cast<std::int16_t>(Clamp100(r.ReadRawInt16()));
  SKGrossStart = static_cast<std::int16_t>(Clamp100(r.ReadRawInt16()));
  SKGrossSchritt = static_cast<std::int16_t>(Clamp100(r.ReadRawInt16()));
  // Assigned directly and not through SetOrientation, which could swap width and height; the
  // stored size already fits the orientation. A byte above unten becomes unten.
  SKOrientierung = static_cast<TOrientierung>(std::min<int>(r.ReadRawUInt8(), unten));
  const int w = r.ReadRawInt16(), h = r.ReadRawInt16();
  // Older records end before the colour, so the element keeps the one it has.
  if (version >= 40) TickColor = static_cast<TColor>(r.ReadInteger());
  SetSize(w, h);
}

void TSkale::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  const int fw = FrameWidth(), w = Width, h = Height, n = std::max<int>(1, SKTeile);
  canvas.Pen.Color = TickColor;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 1;
  // n parts have n + 1 ticks. Multiplying before dividing keeps rounding errors from adding up:
  // with 101 pixels, no frame and 3 parts the ticks stand at 0, 33, 66 and 100.
  for (int i = 1; i <= n + 1; ++i) {
    const int y = fw + ((h - 2 * fw - 1) * (i - 1)) / n;
    const int x = fw + ((w - 2 * fw - 1) * (i - 1)) / n;
    const bool vertical = SKOrientierung == rechts || SKOrientierung == links;
    // A long tick crosses the whole inner area: start 1 and step 5 pick ticks 1, 6 and 11 of a
    // scale with 10 parts.
    if (i >= SKGrossStart && SKGrossSchritt > 0 && (i - SKGrossStart) % SKGrossSchritt == 0) {
      if (vertical) {
        canvas.MoveTo(fw, y);
        canvas.LineTo(w - fw, y);
      } else {
        canvas.MoveTo(x, fw);
        canvas.LineTo(x, h - fw);
      }
    }
    // The short line runs from one edge to the middle, also where a long one was drawn: rechts
    // starts at the left edge, links at the right, oben at the bottom, unten at the top.
    switch (SKOrientierung) {
      case rechts:
        canvas.MoveTo(fw, y);
        canvas.LineTo(w / 2, y);
        break;
      case links:
        canvas.MoveTo(w - fw, y);
        canvas.LineTo(w / 2, y);
        break;
      case oben:
        canvas.MoveTo(x, h - fw);
        canvas.LineTo(x, h / 2);
        break;
      case unten:
        canvas.MoveTo(x, fw);
        canvas.LineTo(x, h / 2);
        break;
    }
  }
}

int TSkale::EditProperties() {
  TPropScrollbox& sheet = Sheet(Translate("Skale"));
  int orientation = SKOrientierung, parts = SKTeile, step = SKGrossSchritt, start = SKGrossStart;
  sheet.AddCombo(Translate("Orientierung"),
                 orientation, {Translate("Rechts"), Translate("Links"), Translate("Auf"), Translate("Ab")}, 120);
  sheet.AddSpin(Translate("Teilungen"), parts, 1, 100, 64);
  sheet.AddSpin(Translate("Abstand"), step, 1, 100, 64);
  sheet.AddSpin(Translate("Start"), start, 1, 100, 64);
  sheet.AddColor(Translate("Farbe"), TickColor);
  panel::AddBackgroundRow(*this);
  panel::AddRunTimeRow(*this);
  const int result = Default_Dlg().ShowModal();
  // The setters limit the numbers to 1..100 again. The tick colour needs no copying back, as its
  // row is bound to the field.
  SetSKTeile(parts);
  SetSKGrossSchritt(step);
  SetSKGrossStart(start);
  SetOrientation(static_cast<TOrientierung>(std::clamp(orientation, 0, 3)));
  return result;
}

// ---- label ----

TBeschriftung::TBeschriftung() {
  Font.Name = "Arial";
  Font.SetSize(9);
  Font.Color = 0;
  Color = globals::FrontPanelColor;
  AdaptBackground = true;
  ShowTitle = false;
  text_.SetText("Text");
  SetSize(60, 20);
}

void TBeschriftung::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  // An unchanged name leaves the stored text as it was read.
  if (fontName_.Text() != Font.Name) fontName_.SetText(Font.Name);
  fontName_.WriteTo(w);
  w.WriteRawInt16(static_cast<std::int16_t>(Font.Height));
  w.WriteRawUInt8(static_cast<std::uint8_t>(Font.Style & 0x0F));
  w.WriteRawUInt32(static_cast<std::uint32_t>(Font.Color));
  w.WriteRawInt32(Alignment);
  text_.WriteTo(w);
  WriteClientSize(w, *this);
}

void TBeschriftung::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  fontName_.ReadFrom(r);
  Font.Name = fontName_.Text();
  Font.Height = r.ReadRawInt16();
  Font.Style = r.ReadRawUInt8() & 0x0F;
  Font.Color = static_cast<TColor>(r.ReadRawUInt32());
  const std::int32_t alignment = r.ReadRawInt32();
  // The number is read in any version to keep the stream in step, but counts only from version 3
  // on and within 0..2; otherwise the present alignment stays.
  if (version >= 3 && alignment >= 0 && alignment <= 2) Alignment = static_cast<TLabelAlignment>(alignment);
  text_.ReadFrom(r);
  const int w = r.ReadRawInt16(), h = r.ReadRawInt16();
  SetSize(w, h);
}

void TBeschriftung::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  const int fw = FrameWidth(), w = Width, h = Height;
  // Keeps a text larger than the label from running over the frame.
  canvas.SetClipRect({fw, fw, w - fw, h - fw});
  canvas.Brush.Style = bsClear;
  canvas.Font = Font;
  const int tw = canvas.TextWidth(Text()), th = canvas.TextHeight(Text());
  int x = fw;
  if (Alignment == taRightJustify) x = w - fw - tw;
  // With w = 60 a text of 30 starts at 15; one of 80 starts at -10 and loses the same amount on
  // both sides.
  if (Alignment == taCenter) x = (w - tw) / 2;
  canvas.TextOut(x, (h - th) / 2, Text());
  canvas.ResetClipRect();
}

int TBeschriftung::EditProperties() {
  TPropScrollbox& sheet = Sheet(Translate("Text"));
  std::string text = Text();
  // Combo order left, centre, right; stored order left, right, centre.
  int align = Alignment == taCenter ? 1 : Alignment == taRightJustify ? 2 : 0;
  sheet.AddEdit(Translate("Text"), text, 60, 190);
  sheet.AddFontName(Translate("Schriftart"), Font);
  sheet.AddFontStyle(Translate("Stil"), Font);
  sheet.AddColor(Translate("Farbe"), Font.Color);
  panel::AddBackgroundRow(*this);
  sheet.AddCombo(Translate("Ausrichtung"), align, {Translate("Links"), Translate("Mitte"), Translate("Rechts")}, 80);
  panel::AddRunTimeRow(*this);
  const int result = Default_Dlg().ShowModal();
  SetText(text.substr(0, 60));
  Alignment = align == 1 ? taCenter : align == 2 ? taRightJustify : taLeftJustify;
  update();
  return result;
}

// ---- frame ----

TRahmen::TRahmen() {
  AdaptBackground = true;
  SetSize(185, 41);
}

void TRahmen::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  WriteClientSize(w, *this);
  w.WriteRawUInt8(Shape);
  w.WriteRawUInt8(Style);
}

void TRahmen::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  // Here the size comes before shape and style, unlike in the record of the area, where it comes
  // last.
  const int w = r.ReadRawInt16(), h = r.ReadRawInt16();
  Shape = static_cast<TBevelShape>(std::min<int>(r.ReadRawUInt8(), bsRightLine));
  Style = static_cast<TBevelStyle>(std::min<int>(r.ReadRawUInt8(), bsRaised));
  SetSize(w, h);
}

void TRahmen::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  const TColor dark = 0x808080, light = clr::White;
  // Light falls from the upper left: a lowered box has its top and left lines dark and the other
  // two light, a raised one the reverse.
  const TColor first = Style == bsLowered ? dark : light, second = Style == bsLowered ? light : dark;
  const int w = Width, h = Height;
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  auto line = [&](TColor c, int x1, int y1, int x2, int y2) {
    canvas.Pen.Color = c;
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  };
  switch (Shape) {
    case bsBox:
      line(first, 0, h - 1, 0, 0);
      line(first, 0, 0, w, 0);
      line(second, w - 1, 0, w - 1, h);
      line(second, 0, h - 1, w - 1, h - 1);
      break;
    case bsFrame:
      // Two lines of the opposite colours, one pixel apart: an etched frame.
      line(first, 0, 0, w - 1, 0);
      line(first, 0, 0, 0, h - 1);
      line(first, w - 2, 0, w - 2, h - 1);
      line(first, 0, h - 2, w - 1, h - 2);
      line(second, 1, 1, w - 2, 1);
      line(second, 1, 1, 1, h - 2);
      line(second, w - 1, 0, w - 1, h);
      line(second, 0, h - 1, w, h - 1);
      break;
    case bsTopLine:
      // The four single lines are pairs of neighbouring lines in opposite colours, which look like
      // a groove when lowered and a ridge when raised.
      line(first, 0, 0, w, 0);
      line(second, 0, 1, w, 1);
      break;
    case bsBottomLine:
      line(first, 0, h - 2, w, h - 2);
      line(second, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      line(first, 0, 0, 0, h);
      line(second, 1, 0, 1, h);
      break;
    case bsRightLine:
      line(first, w - 2, 0, w - 2, h);
      line(second, w - 1, 0, w - 1, h);
      break;
  }
}

int TRahmen::EditProperties() {
  TPropScrollbox& sheet = Sheet(Translate("Rahmen"));
  // Combo order: frame, box, left, right, top, bottom line.
  static constexpr TBevelShape kOrder[] = {bsFrame, bsBox, bsLeftLine, bsRightLine, bsTopLine, bsBottomLine};
  // Turns the shape into its combo row, bsTopLine into 4 for example; the same table turns the row
  // back after the dialog.
  int shape = static_cast<int>(std::find(std::begin(kOrder), std::end(kOrder), Shape) - std::begin(kOrder));
  int style = Style == bsRaised ? 0 : 1;
  const std::string lineWord = Translate("Linie") + " ";
  sheet.AddCombo(Translate("Stil"), shape,
                 {Translate("Rahmen"), Translate("Panel"), lineWord + Translate("Links"), lineWord + Translate("Rechts"),
                  lineWord + Translate("Oben"), lineWord + Translate("Unten")},
                 130);
  sheet.AddCombo(Translate("Linie"), style, {Translate("Erhöhung"), Translate("Vertiefung")}, 130);
  panel::AddRunTimeRow(*this);
  const int result = Default_Dlg().ShowModal();
  if (result == 1) {
    Shape = kOrder[std::clamp(shape, 0, 5)];
    Style = style == 0 ? bsRaised : bsLowered;
    update();
  }
  return result;
}

// ---- picture ----

TLogo::TLogo() {
  Hint = "Bitmap";
  ShowPlaceholder();
  // Needs the picture drawn first, since the size is taken from it: 40 pixels and the frame on
  // both sides.
  FitToPicture();
}

// A white box with a black border and cross stands in for a missing picture. The element's size is
// not touched, so Paint stretches the box to it.
void TLogo::ShowPlaceholder() {
  picture_.SetSize(40, 40);
  TCanvas& c = picture_.Canvas();
  c.Brush.Color = clr::White;
  c.Brush.Style = bsSolid;
  c.Pen.Color = 0;
  c.Pen.Width = 1;
  c.Pen.Style = psSolid;
  c.Rectangle(0, 0, 40, 40);
  c.MoveTo(0, 0);
  c.LineTo(40, 40);
  c.MoveTo(39, 0);
  c.LineTo(-1, 40);
  c.Release();
  placeholder_ = true;
}

void TLogo::FitToPicture() {
  const int f = 2 * FrameWidth();
  SetSize(picture_.Width() + f, picture_.Height() + f);
}

void TLogo::LoadPicture(const std::string& storedName) {
  const std::string resolved = ResolveDataFile(storedName);
  // The resolved name is kept even when loading fails, so it is still there to be written to the
  // record.
  fileName_.SetText(resolved);
  std::error_code ec;
  // With the error code a bad path gives false instead of an exception and ends at the
  // placeholder, as does an empty name.
  if (!resolved.empty() && std::filesystem::is_regular_file(resolved, ec)) {
    try {
      picture_.LoadFromFile(resolved);
      placeholder_ = false;
      update();
      return;
    } catch (const EInvalidGraphic&) {
      // An unreadable picture shows as a missing one.
    }
  }
  ShowPlaceholder();
  update();
}

void TLogo::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  fileName_.WriteTo(w);
  WriteClientSize(w, *this);
}

void TLogo::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  fileName_.ReadFrom(r);
  const int w = r.ReadRawInt16(), h = r.ReadRawInt16();
  // The size comes from the record head; the picture only when both sizes are set.
  if (w != 0 && h != 0) LoadPicture(fileName_.Text());
}

void TLogo::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  const int fw = FrameWidth();
  // Fills the inner area without regard to the picture's proportions; FitToPicture gives the size
  // at which nothing is stretched.
  canvas.StretchDraw({fw, fw, Width - fw, Height - fw}, picture_);
}

int TLogo::EditProperties() {
  TPropScrollbox& sheet = Sheet(Hint);
  std::string name = FileName();
  // A one-time request: it starts unticked at each opening and is not stored.
  bool natural = false;
  sheet.AddFile("Bitmap", name, 255, 300, "Bitmap (*.bmp)|*.bmp|Bitmap (*.gif)|*.gif|Bitmap (*.jpg)|*.jpg", "BMP");
  sheet.AddCheck(Translate("Grösse") + " 1:1", natural);
  panel::AddRunTimeRow(*this);
  const int result = Default_Dlg().ShowModal();
  if (result == 1) {
    LoadPicture(name);
    // Follows the loading, as it takes the size of the new picture, or of the 40 by 40 placeholder
    // if that failed.
    if (natural) FitToPicture();
    update();
  }
  return result;
}

void TLogo::EditFrame() {
  TPanelElement::EditFrame();
  // The frame may have become wider or narrower, so the outer size is worked out anew. This also
  // brings a stretched picture back to its own size.
  FitToPicture();
  update();
}

// ---- area ----

TFlaeche::TFlaeche() { SetSize(185, 41); }

void TFlaeche::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  w.WriteRawUInt8(Shape);
  w.WriteRawUInt32(static_cast<std::uint32_t>(BrushColor));
  w.WriteRawUInt32(static_cast<std::uint32_t>(PenColor));
  w.WriteRawInt16(PenWidth);
  WriteClientSize(w, *this);
}

void TFlaeche::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  Shape = static_cast<TShapeType>(std::min<int>(r.ReadRawUInt8(), stCircle));
  BrushColor = static_cast<TColor>(r.ReadRawUInt32());
  PenColor = static_cast<TColor>(r.ReadRawUInt32());
  // The same range as in the dialog; 0 stands for no outline.
  PenWidth = static_cast<std::int16_t>(std::clamp<int>(r.ReadRawInt16(), 0, 20));
  const int w = r.ReadRawInt16(), h = r.ReadRawInt16();
  SetSize(w, h);
}

void TFlaeche::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  canvas.Pen.Color = PenColor;
  canvas.Pen.Width = PenWidth;
  canvas.Pen.Style = PenWidth == 0 ? psClear : psSolid;
  canvas.Brush.Color = BrushColor;
  canvas.Brush.Style = bsSolid;
  // The pen straddles the outline, so the shape moves in by half its width: at width 185 and pen 4
  // it runs from 2 to 184.
  int x = PenWidth / 2, y = x;
  int w = Width - PenWidth + 1, h = Height - PenWidth + 1;
  // Without an outline the extra pixel is taken off again and the shape spans the full 185.
  if (PenWidth == 0) {
    --w;
    --h;
  }
  const int s = std::min(w, h);
  // The three regular shapes take the shorter side and are centred: 185 by 41 with a pen of 1
  // gives s = 41 and x = 72.
  if (Shape == stSquare || Shape == stRoundSquare || Shape == stCircle) {
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  switch (Shape) {
    case stRectangle:
    case stSquare:
      canvas.Rectangle(x, y, x + w, y + h);
      break;
    case stRoundRect:
    case stRoundSquare:
      canvas.RoundRect(x, y, x + w, y + h, s / 4, s / 4);
      break;
    case stEllipse:
    case stCircle:
      canvas.Ellipse(x, y, x + w, y + h);
      break;
  }
}

int TFlaeche::EditProperties() {
  TPropScrollbox& sheet = Sheet(Translate("Fläche"));
  // Combo order: circle, ellipse, rectangle, rounded rectangle, square, rounded square.
  static constexpr TShapeType kOrder[] = {stCircle, stEllipse, stRectangle, stRoundRect, stSquare, stRoundSquare};
  int shape = static_cast<int>(std::find(std::begin(kOrder), std::end(kOrder), Shape) - std::begin(kOrder));
  int penWidth = PenWidth;
  sheet.AddCombo(Translate("Stil"), shape,
                 {Translate("Kreis"), Translate("Ellipse"), Translate("Rechteck"), Translate("Rechteck, abgerundet"),
                  Translate("Quadrat"), Translate("Quadrat, abgerundet")},
                 130);
  sheet.AddSpin(Translate("Stiftbreite"), penWidth, 0, 20, 64);
  sheet.AddColor(Translate("Stiftfarbe"), PenColor);
  sheet.AddColor(Translate("Füllfarbe"), BrushColor);
  panel::AddRunTimeRow(*this);
  const int result = Default_Dlg().ShowModal();
  PenWidth = static_cast<std::int16_t>(std::clamp(penWidth, 0, 20));
  // The table turns the combo row back into a shape; the clamp keeps the index inside its six
  // entries.
  Shape = kOrder[std::clamp(shape, 0, 5)];
  update();
  return result;
}
