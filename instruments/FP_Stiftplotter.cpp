/*
 * Draws a curve into an off-screen bitmap, the sheet, and shows, fades, saves, copies and prints
 * that bitmap. MovePen turns PenX and PenY into a sheet pixel and joins it to the previous one
 * while the pen is down; LastValid tells whether there is a previous one to join. ResetSheet
 * repaints background and grid and breaks the curve, and a new sheet size or, without fading, a
 * changed label leads to it. The curve exists only as pixels, so whatever resets the sheet loses
 * it. Files, clipboard and pages all take their picture from Snapshot.
 */
#include "instruments/FP_Stiftplotter.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/DataFiles.h"
#include "core/Format.h"
#include "core/Hotkey.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_Preview.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/GraphicsQt.h"
#include "platform/Locale.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/QtText.h"

namespace {

// The menu's numbers for Command. Hot keys count differently: 1 copies here but resets in
// HotkeyDown.
enum : int { tagCopy = 1, tagReset = 2, tagSaveAs = 3, tagPrint = 4 };
// Positions in Labels; the constructor and MovePen fill the array in this order, and the element
// block stores it so.
enum : std::size_t { lbXMin, lbXMax, lbYMin, lbYMax };

int R(Extended v) { return static_cast<int>(DelphiRound(v)); }

// The round cursor over the sheet, in the pen's colour.
class TPlotterCursor : public QWidget {
 public:
  explicit TPlotterCursor(QWidget* parent) : QWidget(parent) {
    setGeometry(1, 1, TStiftplotter::kCursorSize, TStiftplotter::kCursorSize);
    // Mouse events pass through to the plotter, so its pop-up menu also opens where the cursor
    // lies.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  TColor Color = clr::Yellow;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TCanvas canvas(&painter);
    canvas.Pen = {clr::Black, 1};
    canvas.Brush = {Color, bsSolid};
    canvas.Ellipse(0, 0, width(), height());
  }
};

// The cast is unchecked and holds because the constructor makes Cursor a TPlotterCursor.
TPlotterCursor& CursorOf(QWidget* w) { return *static_cast<TPlotterCursor*>(w); }

std::string LabelText(Extended v, const std::string& unit) { return GeneralValueText(v, 15) + unit; }

}  // namespace

TStiftplotter::TStiftplotter() {
  BevelInner = panel::bvLowered;
  BevelOuter = panel::bvNone;
  BevelWidth = 1;
  BorderWidth = 0;
  Hint = ByLanguage("Stiftplotter", "Pen plotter", "Plotteur");
  AdaptBackground = false;
  PrintSettings = instrument_panel::NewPrintSettings();
  Labels = {LabelText(XMin, XUnit), LabelText(XMax, XUnit), LabelText(YMin, YUnit), LabelText(YMax, YUnit)};
  // Equal from the start, so the first MovePen does not take the labels for changed and reset the
  // sheet.
  DrawnLabels = Labels;
  Cursor = new TPlotterCursor(this);

  PopupMenu = new QMenu(this);
  const auto item = [this](const std::string& caption, int tag) {
    QObject::connect(PopupMenu->addAction(Q(caption)), &QAction::triggered, this, [this, tag] { Command(tag); });
  };
  item(Translate("Kopieren"), tagCopy);
  item("Reset", tagReset);
  item(ByLanguage("Speichern als...", "Save as...", "Sauvegarder..."), tagSaveAs);
  item(Translate("Drucken") + "...", tagPrint);
  instrument_panel::MakeHotkeys(
      *this, [this](THotkey* k) { HotkeyDown(k); }, [this](THotkey* k) { HotkeyUp(k); },
      {" ---", "= RST", "= SAV", "= PRT", "= CPY"});

  // The colour has to be set before SheetResized, whose ResetSheet fills the first sheet with it.
  HintergrundFarbe = clr::White;
  SetBounds(Left, Top, 192, 192);
  SheetResized();
  SetHintergrundFarbe(clr::White);
}

TStiftplotter::~TStiftplotter() = default;

// ---- the sheet ----

int TStiftplotter::SheetWidth() const { return sheet_.Width(); }
int TStiftplotter::SheetHeight() const { return sheet_.Height(); }
QImage& TStiftplotter::Sheet() { return BitmapImage(sheet_); }
TCanvas& TStiftplotter::SheetCanvas() { return sheet_.Canvas(); }

TColor TStiftplotter::SheetPixel(int x, int y) const {
  // QRgb holds red in bits 16 to 23, TColor in the lowest byte: pure red 0xFFFF0000 becomes
  // 0x0000FF.
  const QRgb p = BitmapImage(sheet_).pixel(x, y);
  return static_cast<TColor>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
}

void TStiftplotter::SheetResized() {
  const int fw = FrameWidth();
  // The sheet is the area inside the frame on both sides: a width of 192 with a frame of 2 gives
  // 188. The lower limit of 1 keeps the image from becoming empty in a tiny element.
  const int w = std::clamp(Width - 2 * fw, 1, kMaxSheet), h = std::clamp(Height - 2 * fw, 1, kMaxSheet);
  // Both resize paths end here, often for one and the same change; without this return the second
  // call would erase the drawing again.
  if (w == sheetAreaWidth_ && h == sheetAreaHeight_) return;
  sheetAreaWidth_ = w;
  sheetAreaHeight_ = h;
  // A new QImage has undefined pixels, so ResetSheet must follow at once.
  BitmapImage(sheet_) = QImage(w, h, QImage::Format_ARGB32);
  ResetSheet();
}

void TStiftplotter::ElementResized(int, int, int, int) { SheetResized(); }

void TStiftplotter::resizeEvent(QResizeEvent* event) {
  TPanelElement::resizeEvent(event);
  SheetResized();
}

// Sets the colour without touching the sheet's pixels. The drawing keeps its old background until
// ResetSheet runs or Fade pulls it towards the new colour.
void TStiftplotter::SetHintergrundFarbe(TColor color) {
  TPanelElement::SetHintergrundFarbe(color);
  update();
}

void TStiftplotter::ResetSheet() {
  const int w = SheetWidth(), h = SheetHeight();
  Sheet().fill(qRgba(0, 0, 0, 255));
  // The next change of pixel then only sets a new starting point, instead of drawing a line from
  // the erased curve.
  LastValid = false;
  TCanvas& c = SheetCanvas();
  c.Pen = {GridColor, 2};
  c.Brush = {HintergrundFarbe, bsSolid};
  c.Rectangle(1, 1, w, h);
  DrawGrid();
  update();
}

void TStiftplotter::DrawGrid() { DrawGrid(SheetCanvas()); }

// Draws centre lines, grid and labels over what the canvas holds, without clearing it. That is why
// Fade and Paint can call it again on a sheet with a curve.
void TStiftplotter::DrawGrid(TCanvas& c) {
  const int W = SheetWidth(), H = SheetHeight();
  const int w = W - 1, h = H - 1;
  c.Pen = {GridColor, 2};
  // The Y centre line is the vertical one, at half the width: a sheet 201 wide has w = 200 and the
  // line at 100.
  if (CentreLineY) {
    c.MoveTo(R(w / 2.0L), 0);
    c.LineTo(R(w / 2.0L), h);
  }
  if (CentreLineX) {
    c.MoveTo(0, R(h / 2.0L));
    c.LineTo(w, R(h / 2.0L));
  }
  c.Pen.Width = 0;
  if (GridKind == 1) {
    // Twenty divisions need 21 lines, both edges included; with w = 200 they stand at 0, 10, 20
    // and so on to 200.
    for (int i = 0; i <= 20; ++i) {
      const int x = R(static_cast<Extended>(w) * i / 20), y = R(static_cast<Extended>(h) * i / 20);
      c.MoveTo(x, 0);
      c.LineTo(x, h);
      c.MoveTo(0, y);
      c.LineTo(w, y);
    }
  } else if (GridKind == 2) {
    // A filled ellipse would cover the curve each time the grid is drawn over it.
    c.Brush.Style = bsClear;
    for (int i = 0; i <= 10; ++i) {
      // Each step moves the box in by a twentieth on every side: with w = 200 the ellipse for i =
      // 5 runs from 50 to 150, and i = 10 shrinks to the centre point.
      const Extended fx = static_cast<Extended>(w) * i / 20, fy = static_cast<Extended>(h) * i / 20;
      c.Ellipse(R(fx), R(fy), R(w - fx), R(h - fy));
    }
    c.Brush.Style = bsSolid;
  }
  TFont font;
  font.Name = "Arial";
  font.SetSize(12);
  font.Color = TextColor;
  c.Font = font;
  c.Brush = {HintergrundFarbe, bsSolid};
  if (LabelLeft) c.TextOut(3, H / 2 + 3, Labels[lbXMin]);
  if (LabelRight) c.TextOut(W - c.TextWidth(Labels[lbXMax]) - 3, H / 2 + 3, Labels[lbXMax]);
  if (LabelTop) c.TextOut(W / 2 + 3, 3, Labels[lbYMax]);
  if (LabelBottom) c.TextOut(W / 2 + 3, H - c.TextHeight(Labels[lbYMin]) - 3, Labels[lbYMin]);
}

void TStiftplotter::PlaceCursor() {
  const int fw = FrameWidth();
  // The frame width turns sheet pixels into widget coordinates, since the sheet is painted inside
  // the frame.
  Cursor->setGeometry(fw + PixelX - 3, fw + PixelY - 3, kCursorSize, kCursorSize);
  Cursor->raise();
}

// One pen step. The order matters: the line is drawn before the labels are compared, so when a new
// range resets the sheet, the line just drawn at the new scale goes with the old curve.
void TStiftplotter::MovePen() {
  const Extended x = PenX, y = PenY;
  // Anything that is no number lies outside the range, as does an empty range.
  const bool inside = x >= XMin && x <= XMax && y >= YMin && y <= YMax && XMax > XMin && YMax > YMin &&
                      std::isfinite(XMax - XMin) && std::isfinite(YMax - YMin);
  if (!inside) {
    // Leaving the range breaks the curve: on coming back the pen starts afresh, with no line
    // across the gap. Labels and cursor colour also wait until the pen is inside again.
    LastValid = false;
    return;
  }
  const int W = SheetWidth(), H = SheetHeight();
  // With W = H = 200 and both ranges -10 to 10, x = 5 gives 200 * 15 / 20 = 150 and y = 5 gives
  // 200 - 150 = 50; y is turned over because pixel rows count downwards. The check above rules out
  // a division by zero.
  PixelX = R(W * (x - XMin) / (XMax - XMin));
  PixelY = R(H - H * (y - YMin) / (YMax - YMin));
  Cursor->setVisible(CursorVisible);
  if (PixelX != LastPixelX || PixelY != LastPixelY) {
    // With the pen up no line is drawn, yet the last pixel still moves along below, so lowering
    // the pen continues from where it then stands.
    if (PenDown && LastValid) {
      TCanvas& c = SheetCanvas();
      c.Pen = {RGBColor(Red, Green, Blue), PenWidth};
      c.MoveTo(LastPixelX, LastPixelY);
      c.LineTo(PixelX, PixelY);
      const int fw = FrameWidth();
      // Only the line's own box is repainted, widened by half the pen width and one pixel more so
      // that thick strokes are not cut off.
      update(QRect(QPoint(std::min(LastPixelX, PixelX) + fw - 1 - PenWidth / 2,
                          std::min(LastPixelY, PixelY) + fw - 1 - PenWidth / 2),
                   QPoint(std::max(LastPixelX, PixelX) + fw + 1 + PenWidth / 2,
                          std::max(LastPixelY, PixelY) + fw + 1 + PenWidth / 2)));
    }
    if (CursorVisible) PlaceCursor();
    LastPixelX = PixelX;
    LastPixelY = PixelY;
    LastValid = true;
  }
  Labels = {LabelText(XMin, XUnit), LabelText(XMax, XUnit), LabelText(YMin, YUnit), LabelText(YMax, YUnit)};
  // The comparison is on the label texts, so it covers limits and units alike. While fading is on,
  // the sheet is kept and the next DrawGrid writes the new labels.
  if (Labels != DrawnLabels) {
    DrawnLabels = Labels;
    // A new range or unit erases the drawing, unless it fades away anyway.
    if (FadeValue == 0) ResetSheet();
  }
  if (CursorVisible && CursorOf(Cursor).Color != RGBColor(Red, Green, Blue)) {
    CursorOf(Cursor).Color = RGBColor(Red, Green, Blue);
    Cursor->update();
  }
}

// Moves every pixel of the sheet towards the background by FadeValue / 255 of the distance; 0
// turns fading off and 255 erases in one call.
void TStiftplotter::Fade() {
  const int a = std::clamp(FadeValue, 0, 255);
  if (a == 0) return;
  // Each channel's new value by its old one: old + round((background - old) * a / 255),
  // which never falls on a half.
  const TColor bg = ColorToRGB(HintergrundFarbe);
  // Computed once for the 256 values of each channel, so the pixel loop only looks up. With a = 51
  // and a background of 255, an old 0 becomes 51 and at the next call 51 + round(40.8) = 92.
  std::uint8_t table[3][256];
  const int target[3] = {GetRValue(bg), GetGValue(bg), GetBValue(bg)};
  for (int ch = 0; ch < 3; ++ch)
    for (int old = 0; old < 256; ++old)
      table[ch][old] = static_cast<std::uint8_t>(old + R(static_cast<Extended>(target[ch] - old) * a / 255));
  QImage& image = Sheet();
  for (int y = 0; y < image.height(); ++y) {
    // Reading a row as QRgb relies on four bytes per pixel, which the ARGB32 format chosen in
    // SheetResized gives.
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = row[x];
      row[x] = qRgba(table[0][qRed(p)], table[1][qGreen(p)], table[2][qBlue(p)], qAlpha(p));
    }
  }
  // The grid and labels have faded along with the curve and are drawn again at full strength.
  DrawGrid();
  update();
}

void TStiftplotter::Paint(TCanvas& canvas) {
  TPanelElement::Paint(canvas);
  // This draws into the sheet itself, not just onto the screen, so the grid in front also appears
  // in later snapshots.
  if (GridInFront) DrawGrid();
  const int fw = FrameWidth();
  canvas.Draw(fw, fw, sheet_);
}

// ---- pictures ----

void TStiftplotter::Snapshot(TBitmap& bitmap) const {
  bitmap.SetSize(SheetWidth(), SheetHeight());
  // RGB32 has no alpha channel, so files, clipboard and printer get a plain opaque picture.
  BitmapImage(bitmap) = BitmapImage(sheet_).convertToFormat(QImage::Format_RGB32);
}

std::string TStiftplotter::SnapshotFileName() const {
  const std::tm now = Clock().LocalNow().Tm;
  std::string name = MakeValidFileName(Hint) + " " +
                     MakeValidFileName(userlocale::FormatTime(userlocale::ShortDateFormat(), now)) + " " +
                     MakeValidFileName(userlocale::FormatTime(userlocale::LongTimeFormat(), now));
  // Colons of the time are not allowed in Windows file names; 14:05:09 turns into 14.05.09.
  std::replace(name.begin(), name.end(), ':', '.');
  return (ProgramFolder() / "Data" / (name + (ExportFormat == 1 ? ".BMP" : ".JPG"))).string();
}

bool TStiftplotter::SaveSnapshot() {
  const std::string name = SnapshotFileName();
  std::error_code ec;
  // With the error code given, a folder that cannot be made does not throw here; the attempt to
  // save still follows.
  std::filesystem::create_directories(std::filesystem::path(name).parent_path(), ec);
  return SaveToFile(name);
}

bool TStiftplotter::SaveToFile(const std::string& fileName) {
  TBitmap picture;
  Snapshot(picture);
  try {
    // ExportFormat decides the format, not the name's extension: a name typed with another ending
    // still gets BMP or JPEG data.
    if (ExportFormat == 1)
      picture.SaveToFile(fileName);
    else
      picture.SaveToJpegFile(fileName, -1);  // the JPEG writer's default quality
    return true;
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK});
    return false;
  }
}

void TStiftplotter::CopyToClipboard() {
  TBitmap picture;
  Snapshot(picture);
  Clipboard().SetBitmap(picture);
}

// Draws headline, picture and comments in the element's own pixel units and leaves the scaling to
// the canvas mapping. Both targets share this, but the preview also clears the page, handles
// centring and writes the offsets back.
void TStiftplotter::DrawPage(TCanvas& canvas, TPageTarget target, int pw, int ph) {
  const int W = std::max(1, Width), H = std::max(1, Height);
  const int n = static_cast<int>(PrintSettings.Comments.size());
  const double s = PrintSettings.Scale;
  double factor = 1;
  int ox = PrintSettings.PrintOffsetX, oy = PrintSettings.PrintOffsetY;
  if (target == TPageTarget::Printer) {
    // The tighter direction sets the scale, and each comment line adds 10 units of height. For a
    // 1000 x 500 page, a 200 x 200 element and 5 comments the height is tighter: 500 / 250 = 2.
    factor = static_cast<double>(pw) / W >= static_cast<double>(ph) / H ? static_cast<double>(ph) / (10.0 * n + H)
                                                                        : static_cast<double>(pw) / W;
  } else {
    factor = static_cast<double>(ph) / H > static_cast<double>(pw) / W ? static_cast<double>(pw) / W
                                                                       : static_cast<double>(ph) / (H + 10.0 * n + 12);
    // References, so that centring below writes its result back into the open dialog or, without
    // one, into the settings.
    int& px = Preview ? Preview->PreviewOffsetX : PrintSettings.PreviewOffsetX;
    int& py = Preview ? Preview->PreviewOffsetY : PrintSettings.PreviewOffsetY;
    // Preview offsets are in preview pixels, page offsets in element units: 30 pixels at a factor
    // of 2 are 15 units.
    ox = R(px / factor);
    oy = R(py / factor);
    canvas.Brush = {clr::White, bsSolid};
    canvas.FillRect(TRect(0, 0, pw, ph));
    if (Preview ? Preview->CB_Mitte->isChecked() : PrintSettings.Centre) {
      // Centred at the scale the page is drawn with.
      const double p = factor * s;
      // Half the page in element units less half the picture: pw = 1000, p = 2 and W = 200 give
      // 250 - 100 = 150.
      ox = R(pw / 2.0 / p - W / 2.0);
      oy = R(ph / 2.0 / p - H / 2.0);
      px = R(ox * factor);
      py = R(oy * factor);
    }
    // In element units the offsets do not depend on the preview's size, so the printer branch can
    // start from them.
    PrintSettings.PrintOffsetX = ox;
    PrintSettings.PrintOffsetY = oy;
  }
  const double p = factor * s;
  // One unit becomes p device pixels through the ratio of the extents, 100 to 100 * p. The mapping
  // mode has to come first, because the extents count only in the anisotropic mode. The negative
  // origin puts the picture's corner at (ox, oy).
  canvas.SetMapMode(mmAnisotropic);
  canvas.SetViewportOrg(0, 0);
  canvas.SetWindowOrg(-ox, -oy);
  canvas.SetWindowExt(100, 100);
  canvas.SetViewportExt(R(100 * p), R(100 * p));
  TFont font;
  font.Name = "Arial";
  font.Height = 12;
  font.Style = fsBold;
  font.Color = clr::Black;
  canvas.Font = font;
  canvas.Brush.Style = bsClear;
  // The negative y places the headline above the picture: 1.5 * 12 puts it 18 units up.
  canvas.TextOut((W - canvas.TextWidth(PrintSettings.Headline)) / 2, -R(1.5L * font.Height), PrintSettings.Headline);
  font.Height = 10;
  font.Style = 0;
  canvas.Font = font;
  for (int i = 0; i < n; ++i) canvas.TextOut(0, H + 10 * i, PrintSettings.Comments[static_cast<std::size_t>(i)]);
  TBitmap picture;
  Snapshot(picture);
  canvas.StretchDraw(TRect(0, 0, W, H), picture);
  // The canvas belongs to the caller, so the text mode and the window origin are put back.
  canvas.SetMapMode(mmText);
  canvas.SetWindowOrg(0, 0);
}

int TStiftplotter::ShowPrintPreview() {
  TPreviewRequest request;
  request.Settings = &PrintSettings;
  request.Owner = this;
  request.Draw = [this](TCanvas& canvas, TPreviewDlg& dlg) {
    DrawPage(canvas, TPageTarget::Preview, dlg.pvPaintBox->width(), dlg.pvPaintBox->height());
  };
  request.Print = [this] { Print(); };
  request.Opened = [this](TPreviewDlg* dlg) {
    // DrawPage reads offsets and centring from the dialog while this is set; a null here makes it
    // use the stored settings again.
    Preview = dlg;
    // The sheet prints as it is: the two options keep their stored states only.
    if (dlg) {
      dlg->CB_SW->setEnabled(false);
      dlg->cb_Hintergrund->setEnabled(false);
    }
  };
  return RunPrintPreview(request);
}

void TStiftplotter::Print() {
  printing::PrintPage(PrintSettings, "Plot",
                      [this](TCanvas& canvas, int w, int h) { DrawPage(canvas, TPageTarget::Printer, w, h); });
}

// ---- hot keys and menu ----

void TStiftplotter::Command(int tag) {
  switch (tag) {
    case tagCopy: CopyToClipboard(); break;
    case tagReset: ResetSheet(); break;
    case tagSaveAs: {
      TSaveDialog dlg;
      dlg.Filter = ExportFormat == 1 ? "Bitmap (*.BMP)|*.BMP" : "JPEG (*.JPG)|*.JPG";
      dlg.FileName = ExportFormat == 1 ? "*.BMP" : "*.JPG";
      if (dlg.Execute()) SaveToFile(dlg.FileName);
      break;
    }
    case tagPrint: ShowPrintPreview(); break;
    default: break;
  }
}

void TStiftplotter::HotkeyDown(THotkey* h) {
  switch (h->ActionIndex) {
    case 1: ResetSheet(); break;
    case 2: SaveSnapshot(); break;
    case 4: CopyToClipboard(); break;
    default: break;
  }
}

void TStiftplotter::HotkeyUp(THotkey* h) {
  // Printing waits for the key's release, while the other actions run on the press.
  if (h->ActionIndex == 3) Print();
}

void TStiftplotter::contextMenuEvent(QContextMenuEvent* event) {
  // While the element is being edited, the right click opens no menu here.
  if (userEdit) return;
  PopupMenu->popup(event->globalPos());
}

// ---- dialog ----

int TStiftplotter::EditProperties() {
  TPropScrollbox& p = panel::PropertySheet(*this, 18081);
  // The lists edit int copies because the fields are bytes; like the background, they are taken
  // over only on OK. The other rows are bound to the fields directly.
  int kind = GridKind, format = ExportFormat;
  TColor background = HintergrundFarbe;
  const std::vector<std::string> kinds = {Translate("Kein"), Translate("Kartesisch"), Translate("Polar")};
  const std::vector<std::string> formats = {"JPEG (*.JPG)", "BITMAP (*.BMP)"};
  p.AddEdit(Translate("Einheit") + " [X]", XUnit, 0, 64);
  p.AddEdit(Translate("Einheit") + " [Y]", YUnit, 0, 64);
  p.AddCaption(Translate("Bereich"));
  p.AddCheck(Translate("Oben"), LabelTop);
  p.AddCheck(Translate("Unten"), LabelBottom);
  p.AddCheck(Translate("Links"), LabelLeft);
  p.AddCheck(Translate("Rechts"), LabelRight);
  p.AddCaption(Translate("Raster"));
  p.AddCombo(Translate("Raster"), kind, kinds, 120);
  p.AddCheck(Translate("Mittellinie") + " [X]", CentreLineX);
  p.AddCheck(Translate("Mittellinie") + " [Y]", CentreLineY);
  p.AddCheck(Translate("Raster im Vordergrund"), GridInFront);
  p.AddCaption(Translate("Farbe"));
  p.AddColor(Translate("Raster"), GridColor);
  p.AddColor(Translate("Text"), TextColor);
  p.AddColor(Translate("Hintergrund"), background);
  p.AddCaption(Translate("Export"));
  p.AddCombo("Format", format, formats, 120);
  instrument_panel::AddHotkeyRows(p, *this);
  p.AddCaption(Translate("Optionen"));
  p.AddEdit(Translate("Hinweistext"), Hint, 0, 120);
  panel::AddRunTimeRow(*this);
  const int result = Default_Dlg().ShowModal();
  if (result == mrOk) {
    GridKind = static_cast<std::uint8_t>(std::clamp(kind, 0, 2));
    ExportFormat = static_cast<std::uint8_t>(std::clamp(format, 0, 1));
    SetHintergrundFarbe(background);
    // Accepting the dialog erases the curve, since grid, colours and labels are part of the
    // sheet's pixels.
    ResetSheet();
  }
  update();
  return result;
}

// ---- element block ----

void TStiftplotter::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  w.WriteRawInt16(static_cast<std::int16_t>(Width));
  w.WriteRawInt16(static_cast<std::int16_t>(Height));
  w.WriteBoolean(GridInFront);
  w.WriteBoolean(CentreLineX);
  w.WriteBoolean(CentreLineY);
  for (TColor c : {TextColor, HintergrundFarbe, GridColor}) w.WriteRawUInt32(static_cast<std::uint32_t>(c));
  for (const std::string& l : Labels) w.WriteString(l);
  w.WriteString(XUnit);
  w.WriteString(YUnit);
  w.WriteInteger(GridKind);
  w.WriteInteger(ExportFormat);
  for (bool b : {LabelTop, LabelBottom, LabelRight, LabelLeft}) w.WriteBoolean(b);
  printRecord_.Write(w, PrintSettings);
}

void TStiftplotter::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  const int width = r.ReadRawInt16();
  const int height = r.ReadRawInt16();
  // Sizes outside the limits are pulled in rather than refused, so a damaged block still gives a
  // usable element.
  SetBounds(Left, Top, std::clamp(width, kMinSize, kMaxSize), std::clamp(height, kMinSize, kMaxSize));
  GridInFront = r.ReadBoolean();
  CentreLineX = r.ReadBoolean();
  CentreLineY = r.ReadBoolean();
  TextColor = static_cast<TColor>(r.ReadRawUInt32());
  const auto background = static_cast<TColor>(r.ReadRawUInt32());
  GridColor = static_cast<TColor>(r.ReadRawUInt32());
  for (std::string& l : Labels) l = r.ReadString();
  // Counts the stored labels as drawn, so the first MovePen with the same range and units keeps
  // the sheet.
  DrawnLabels = Labels;
  XUnit = r.ReadString();
  YUnit = r.ReadString();
  const int kind = r.ReadInteger();
  // An unknown kind, such as 7, falls back to the Cartesian grid, whereas the dialog clamps to the
  // nearest kind.
  GridKind = static_cast<std::uint8_t>(kind >= 0 && kind <= 2 ? kind : 1);
  const int format = r.ReadInteger();
  ExportFormat = static_cast<std::uint8_t>(format == 1 ? 1 : 0);
  for (bool* b : {&LabelTop, &LabelBottom, &LabelRight, &LabelLeft}) *b = r.ReadBoolean();
  printRecord_.Read(r, PrintSettings);
  SetHintergrundFarbe(background);
  // Comes last, so that the sheet is drawn with all the values read above.
  ResetSheet();
}
