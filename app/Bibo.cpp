/*
 * Loads a library file into owned prototypes, stacks them in a column, paints them and turns mouse
 * presses into callbacks. LoadFile reads and places the prototypes; PaintOn places them again for
 * the current width and rebuilds Positions. The hit tests compare a pixel, converted to palette
 * units, with Positions, so drawing and clicking depend on the same offsets. A press outside the
 * boxes serialises the prototype into Transfer for the length of the OnDrop or OnInsertMacro call.
 * While the left button stays down, moves and the release go to OnDropDrag.
 */
#include "app/Bibo.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include "app/LibraryFile.h"
#include "core/Bauteil.h"
#include "core/Colors.h"
#include "core/DataFiles.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Registration.h"
#include "platform/Files.h"
#include "platform/FlagScope.h"
#include "platform/Graphics.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

constexpr TColor kGrey = RGBColor(128, 128, 128);

// False for anything that is not a hardware component, and also while hardware::Classes is null,
// so the palette works without registered classes.
bool GreyInPalette(const TBauteil& o) {
  auto* c = dynamic_cast<const TIOBauteil*>(&o);
  return c && IsHardwareComponent(*c) && hardware::Classes && hardware::Classes->GreyInPalette(*c);
}

// Left of the captions stand the help and information boxes (45 units wide).
constexpr int kCaptionLeft = 50;

// The caption centred over the width, in one line or in two at its carriage return;
// never over the boxes at the left. A one-line caption too wide for the room right
// of the boxes breaks at the blank nearest its middle.
void DrawCaption(TCanvas& canvas, const std::string& caption, int width, int y) {
  const auto left = [&](const std::string& text) {
    // Centred 20 units left of the middle, but never left of 50: at width 400 a text 100 wide
    // starts at 130, while one 300 wide would start at 30 and is moved to 50.
    return std::max(kCaptionLeft, (width - canvas.TextWidth(text) - 40) / 2);
  };
  std::size_t cr = caption.find('\r');
  if (cr == std::string::npos && canvas.TextWidth(caption) > width - kCaptionLeft) {
    // Both sides of the comparison are doubled, which avoids halving an odd length. In "AB CDEF
    // GH" (10 characters) the blanks at 2 and 7 lie 6 and 4 from the middle, so 7 wins; on a tie
    // the earlier blank stays. A caption without a blank remains on one line.
    for (std::size_t at = caption.find(' '); at != std::string::npos; at = caption.find(' ', at + 1))
      if (cr == std::string::npos || std::abs(static_cast<long>(2 * at) - static_cast<long>(caption.size())) <
                                         std::abs(static_cast<long>(2 * cr) - static_cast<long>(caption.size())))
        cr = at;
  }
  if (cr == std::string::npos) {
    canvas.TextOut(left(caption), y - 70, caption);
    return;
  }
  const std::string first = caption.substr(0, cr);
  const std::string second = caption.substr(cr + 1, 250);
  canvas.TextOut(left(first), y - 85, first);
  canvas.TextOut(left(second), y - 50, second);
}

}  // namespace

std::string OneLineTypeName(const TIOBauteil& component) {
  std::string name = component.GetTypeName();
  if (const std::size_t cr = name.find('\r'); cr != std::string::npos) name[cr] = ' ';
  return name;
}

TBibo::TBibo(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Bibo"));
  resize(40, height());
}

// Defined here, where TBauteil is a complete type: the header only declares it, and the
// unique_ptrs in Prototypes need the full type to delete their objects.
TBibo::~TBibo() = default;

// How many pixels 254 palette units take: at Zoom 5 it is 80, so 127 units are 40 pixels.
int TBibo::PixelsPer254() const { return static_cast<int>(DelphiRound(static_cast<Extended>(Zoom) * 16)); }

// The product is formed in 64 bits, so a long palette cannot overflow before the division.
int TBibo::ToPixels(int units) const { return static_cast<int>(static_cast<long long>(units) * PixelsPer254() / 254); }

TPoint TBibo::ToUnits(QPoint pixel) const {
  // A very small Zoom can round to 0 pixels; the lower limit of 1 keeps the divisions below
  // defined.
  const int f = std::max(1, PixelsPer254());
  return {static_cast<int>(static_cast<long long>(pixel.x()) * 254 / f),
          static_cast<int>(static_cast<long long>(pixel.y()) * 254 / f)};
}

void TBibo::UpdateHeight() {
  // A layout made while Busy leaves the old minimum height in place, so UpdateHeight has to run
  // again once the flag is cleared.
  if (Busy) return;
  // The scroll box makes it at least as high as the box itself.
  setMinimumHeight(ToPixels(YCursor));
  update();
}

void TBibo::LoadFile(const std::string& fileName) {
  FileName = fileName;
  Prototypes.clear();
  // It pointed into Prototypes, whose objects were just destroyed.
  ClickedMacro = nullptr;
  LoadError.clear();
  // PlacePrototype centres on UnitWidth, so it must be current before reading ends in a Layout.
  UnitWidth = ToUnits({width(), 0}).X;
  YCursor = TextOnly ? 0 : 20;
  const std::filesystem::path path = files::ResolvePath(files::NativePath(fileName));
  if (files::FileExists(path)) {
    try {
      TFileStream stream(path, fmOpenRead);
      // A driver port keeps its pins when the stored count matches.
      TFlagScope keep(globals::KeepPortPins, true);
      ReadPrototypes(stream);
    } catch (const std::exception& e) {
      LoadError = e.what();
      // Covers a stream that could not even be opened; after a read error ReadPrototypes has
      // already laid out what it got.
      Layout();
    }
  } else {
    Layout();
  }
  // Drivers marked for it go last; scanning backwards leaves several of them in reverse order.
  for (std::size_t i = Prototypes.size(); i-- > 0;) {
    if (!GreyInPalette(*Prototypes[i])) continue;
    std::unique_ptr<TBauteil> moved = std::move(Prototypes[i]);
    Prototypes.erase(Prototypes.begin() + static_cast<std::ptrdiff_t>(i));
    // Appending moves only entries behind i, which were already checked, so the scan goes on
    // correctly at i - 1. With A, g1, B, g2, where g1 and g2 are grey, the result is A, B, g2, g1.
    Prototypes.push_back(std::move(moved));
  }
  UpdateHeight();
}

void TBibo::ReadPrototypes(TStream& stream) {
  try {
    ReadLibraryPrototypes(stream, OnReadHeader, Prototypes);
  } catch (...) {
    // What was read before the failure is placed first, then the error goes on to the caller.
    Layout();
    throw;
  }
  Layout();
}

void TBibo::Layout() {
  Positions.clear();
  YCursor = TextOnly ? 0 : 20;
  for (auto& p : Prototypes) PlacePrototype(p.get());
  UpdateHeight();
}

void TBibo::PlacePrototype(TBauteil* prototype) {
  const TRect bounds = prototype->GetBounds();
  auto* c = dynamic_cast<TIOBauteil*>(prototype);
  // Only width and height are taken from the old bounds. With UnitWidth 400 and a part 100 wide, x
  // is 200 - 50 + 20 = 170, or 200 when it has both inputs and outputs.
  int x = UnitWidth / 2 - (bounds.Right - bounds.Left) / 2 + 20;
  if (c && c->InputCount > 0 && c->OutputCount > 0) x += 30;
  if (c) {
    c->X = x;
    c->Y = YCursor;
    c->LayoutPins();
  } else {
    // MoveBy takes a distance, not a target, hence the differences.
    prototype->MoveBy({x - prototype->X, YCursor - prototype->Y});
  }
  if (TextOnly) {
    YCursor += 99;
    Positions.push_back(YCursor);
  } else {
    YCursor += bounds.Bottom - bounds.Top + 75;
    Positions.push_back(YCursor);
    YCursor += 45;
  }
  if (c) {
    for (auto& pin : c->Inputs) pin->Wired = true;
    for (auto& pin : c->Outputs) pin->Wired = true;
  }
}

void TBibo::paintEvent(QPaintEvent*) {
  if (Busy) return;
  QPainter painter(this);
  TCanvas canvas(&painter);
  // In pixels, so the background must be filled before PaintOn switches the canvas to palette
  // units.
  const TRect client{0, 0, width(), height()};
  if (isEnabled()) {
    const TColor top = RGBColor(250, 250, 255);
    GradientFillRect(canvas, client, top, ScaleColor(top, 0.91), false, true);
  } else {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clr::Silver;
    canvas.FillRect(client);
  }
  PaintOn(canvas);
}

void TBibo::PaintOn(TCanvas& canvas) {
  UnitWidth = ToUnits({width(), 0}).X;
  const int f = PixelsPer254();
  canvas.SetMapMode(mmAnisotropic);
  canvas.SetWindowExt(254, 254);
  // 254 units now map to f pixels, the same scale ToUnits reverses for the mouse.
  canvas.SetViewportExt(f, f);
  canvas.SetWindowOrg(0, 0);
  canvas.SetViewportOrg(0, 0);
  Positions.clear();
  YCursor = TextOnly ? 0 : 20;
  // The width may have changed since loading. Layout is not used here, because its update() would
  // request another paint from within each paint.
  for (auto& p : Prototypes) PlacePrototype(p.get());

  int y = TextOnly ? 0 : 20;
  for (auto& owned : Prototypes) {
    TBauteil& p = *owned;
    auto* c = dynamic_cast<TIOBauteil*>(&p);
    if (TextOnly) {
      // 95 and the 4 added below make the row step of 99 that PlacePrototype uses: the lines lie
      // at 99, 198 and so on.
      y += 95;
      canvas.Font.Color = clr::Black;
    } else {
      p.Paint(canvas);
      const TRect b = p.GetBounds();
      // Equals p.Y plus the height plus 75, even if the bounds begin above p.Y: with Y 20, Top 10
      // and Bottom 110 it gives 195.
      y = b.Bottom + (p.Y - b.Top) + 75;
      canvas.Font.Color = kGrey;
    }
    canvas.Pen.Width = 3;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = kGrey;
    y += 4;
    canvas.MoveTo(0, y);
    canvas.LineTo(UnitWidth, y);
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 44;
    canvas.Font.Style = 0;
    canvas.Font.Orientation = 0;
    canvas.Brush.Style = bsClear;
    const bool grey = GreyInPalette(p);
    canvas.Font.Color = grey ? kGrey : clr::Black;
    DrawCaption(canvas, c ? c->GetTypeName() : std::string(p.ClassName()), UnitWidth, y);
    canvas.Pen.Style = psSolid;
    canvas.Brush.Style = bsClear;
    canvas.Font.Color = kGrey;
    canvas.Font.Style = fsBold | fsItalic;
    // The box sizes of 45 are repeated in HitHelpBox and HitInfoBox; change them together.
    canvas.Rectangle(0, y - 45, 45, y);
    canvas.TextOut(14, y - 45, "?");
    if (c && IsHardwareComponent(*c) && !grey) {
      canvas.Rectangle(0, y - 90, 45, y - 45);
      canvas.TextOut(20, y - 90, "i");
    }
  }
}

TBauteil* TBibo::PrototypeAt(QPoint pixel) const {
  const TPoint p = ToUnits(pixel);
  // Positions ascends, so the first entry below the point wins: with 99 and 198, y 98 is the first
  // prototype and y 99 the second. Below the last entry there is none.
  for (std::size_t i = 0; i < Positions.size() && i < Prototypes.size(); ++i)
    if (Positions[i] > p.Y) return Prototypes[i].get();
  return nullptr;
}

bool TBibo::HitHelpBox(QPoint pixel) const {
  const TPoint p = ToUnits(pixel);
  return std::any_of(Positions.begin(), Positions.end(),
                     [&](int e) { return p.X >= 0 && p.X < 45 && p.Y >= e - 45 && p.Y < e; });
}

bool TBibo::HitInfoBox(QPoint pixel) const {
  const TPoint p = ToUnits(pixel);
  // Pure geometry: it also answers true in rows that show no information box, which is why
  // MouseDown checks the component as well.
  return std::any_of(Positions.begin(), Positions.end(),
                     [&](int e) { return p.X >= 0 && p.X < 45 && p.Y >= e - 90 && p.Y < e - 45; });
}

void TBibo::mousePressEvent(QMouseEvent* event) { MouseDown(event->button(), event->position().toPoint()); }

void TBibo::mouseMoveEvent(QMouseEvent* event) {
  if (dropHeld_ && OnDropDrag) OnDropDrag(event->globalPosition().toPoint(), false);
}

void TBibo::mouseReleaseEvent(QMouseEvent* event) {
  if (!dropHeld_ || event->button() != Qt::LeftButton) return;
  dropHeld_ = false;
  if (OnDropDrag) OnDropDrag(event->globalPosition().toPoint(), true);
}

void TBibo::WriteTransfer(TBauteil& prototype) {
  Transfer = std::make_unique<TMemoryStream>();
  TWriter writer(*Transfer, 2000);
  writer.WriteInteger(1);
  writer.WriteString(prototype.ClassName());
  const int x = prototype.X, y = prototype.Y;
  // The object is written at the origin, so its place in the palette does not travel with it; the
  // position is put back afterwards.
  prototype.X = prototype.Y = 0;
  prototype.WriteToStream(*Transfer, writer);
  prototype.X = x;
  prototype.Y = y;
  writer.WriteBoolean(false);
  // Without the flush the last buffered bytes would be missing from the stream; only then is it
  // rewound for the reader.
  writer.FlushBuffer();
  Transfer->SetPosition(0);
}

void TBibo::MouseDown(Qt::MouseButton button, QPoint pixel) {
  TBauteil* p = PrototypeAt(pixel);
  if (!p) return;
  auto* c = dynamic_cast<TIOBauteil*>(p);
  if (HitHelpBox(pixel)) {
    ShowHelpContext(p->HelpContext);
    return;
  }
  if (HitInfoBox(pixel) && c && IsHardwareComponent(*c)) {
    if (hardware::Classes && !hardware::Classes->GreyInPalette(*c)) hardware::Classes->ShowManufacturerInfo(*c);
    // A press on the box area of a greyed component ends here too, without showing anything or
    // starting a drop.
    return;
  }
  ClickedMacro = nullptr;
  // Set before the callbacks run, so moves that arrive during them already count as dragging.
  dropHeld_ = button == Qt::LeftButton;
  WriteTransfer(*p);
  if (auto* macro = dynamic_cast<TMakro*>(p)) {
    ClickedMacro = macro;
    if (button == Qt::LeftButton && OnInsertMacro) OnInsertMacro(this);
  } else if (button == Qt::LeftButton && OnDrop) {
    OnDrop(this);
  }
  // The handlers must have read or taken over the stream by now. ClickedMacro stays set after the
  // click and is valid until the prototypes are replaced.
  Transfer.reset();
}
