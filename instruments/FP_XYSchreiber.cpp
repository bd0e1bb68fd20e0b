/*
 * Plots y over x in a TGraf with one slot per pixel column, so a later point in the same column
 * replaces the earlier one. A point passes from AddPoint through SlotOf into Slots and Filled; the
 * curve's DisplayList is then rebuilt as indexes into Slots, which the curve reads through a
 * pointer. MoveMarker stores no point. The dialog, the project block and the saved state change
 * the same limits and units and pass them on through ApplyLimits. A changed plot width empties the
 * slots at the next point.
 */
#include "instruments/FP_XYSchreiber.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/Hotkey.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "instruments/Graf.h"
#include "instruments/YtRecorder.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/GraphicsQt.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/QtText.h"

namespace {

// Tags of the menu items for Command; the hot keys count differently, by ActionIndex.
enum : int { tagXYReset = 1, tagXYPrint = 2, tagXYClipboard = 3, tagXYProperties = 4 };

// The round marker at the inputs' position.
class TXYMarker : public QWidget {
 public:
  explicit TXYMarker(QWidget* parent) : QWidget(parent) {
    resize(TFPXY::kMarkerSize, TFPXY::kMarkerSize);
    // The marker lies over the plot, so the mouse has to reach the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TCanvas canvas(&painter);
    canvas.Pen = {clr::Black, 1};
    canvas.Brush = {clr::Yellow, bsSolid};
    canvas.Ellipse(0, 0, width(), height());
  }
};

// A unit keeps at most 10 characters, as its short string does.
std::string XYSchreiberTruncated(std::string s) {
  // The cut position comes from Utf8Advance instead of a plain 10, because a UTF-8 character can
  // take several bytes and must not be split.
  s.resize(Utf8Advance(s, 0, 10));
  return s;
}

// What a 6-byte real keeps of a value.
double AsReal48(Extended v) { return static_cast<double>(Real48FromBytes(Real48ToBytes(v))); }

// What the run-time state holds of the settings.
auto StateValues(const TFPXY& e) { return std::tuple(e.XLow, e.XHigh, e.XUnit, e.YLow, e.YHigh, e.YUnit); }

}  // namespace

TFPXY::TFPXY() {
  // The position of a caption is the ActionIndex that HotkeyDown and HotkeyUp switch on: 0 is "
  // ---", 1 "= RST", up to 4 "= PRT". Reordering the list changes what the keys do.
  instrument_panel::MakeHotkeys(
      *this, [this](THotkey* k) { HotkeyDown(k); }, [this](THotkey* k) { HotkeyUp(k); },
      {" ---", "= RST", "= ADD", "= CPY", "= PRT"});
  PopupMenu = new QMenu(this);
  const auto item = [this](const std::string& caption, int tag) {
    QObject::connect(PopupMenu->addAction(Q(caption)), &QAction::triggered, this, [this, tag] { Command(tag); });
  };
  item("Reset", tagXYReset);
  PopupMenu->addSeparator();
  item(Translate("Eigenschaften") + "...", tagXYProperties);
  PopupMenu->addSeparator();
  item(ByLanguage("Drucken...", "Print...", "Imprimer..."), tagXYPrint);
  item(ByLanguage("Zwischenablage", "Clipboard", "Presse-papiers"), tagXYClipboard);

  BevelOuter = panel::bvLowered;
  BevelWidth = 1;

  Graf = new TGraf(this);
  Graf->OnZoomChanged = [] {};
  Graf->SetTimeMode(tmNone);
  Graf->Raster->SelectionDisabled = true;
  Curve = Graf->AddCurve();
  Curve->Color = clr::Red;
  // The curve gets the address of the vector itself, not of its elements, so Clear may reallocate
  // the slots without telling the curve.
  Curve->Samples = &Slots;
  Graf->SetRange(XLow, XHigh, YLow, YHigh);
  Graf->UnitLabel->SetCaption(YUnit);
  Graf->AxisLabel->SetCaption(XUnit);
  Graf->BorderWidth = 0;
  Graf->BevelInner = Graf->BevelOuter = bvNone;
  Graf->SetStartZeit(yt::Now());
  Graf->PrintSettings = instrument_panel::NewPrintSettings();

  Marker = new TXYMarker(Graf->PlotPanel);
  Marker->move(0, 0);
  // A change of size leads to Layout, which uses Graf and Marker, so both are created before this
  // call.
  SetBounds(Left, Top, 320, 192);
  Hint = ByLanguage("XY-Schreiber", "XY-Plotter", "Plotteur-XY");
  AdaptBackground = false;
  SetHintergrundFarbe(clr::White);
}

TFPXY::~TFPXY() {
  // The curve points into the slots, which go before the children.
  Curve->Samples = nullptr;
}

void TFPXY::SetBounds(int left, int top, int width, int height) {
  TPanelElement::SetBounds(left, top, std::max(width, kMinWidth), std::max(height, kMinHeight));
}

// Fits the plot inside the element's frame. With a frame of 2 pixels, an element of 320 x 192
// leaves 316 x 188 at (2, 2).
void TFPXY::Layout() {
  const int fw = FrameWidth();
  Graf->setGeometry(fw, fw, std::max(0, Width - 2 * fw), std::max(0, Height - 2 * fw));
  // A hidden widget gets its resize event only when shown; the plot area's width counts now.
  Graf->Relayout();
  Marker->raise();
}

void TFPXY::ElementResized(int, int, int, int) { Layout(); }

void TFPXY::resizeEvent(QResizeEvent* event) {
  TPanelElement::resizeEvent(event);
  Layout();
}

void TFPXY::RepaintAll() {
  Graf->PlotPanel->update();
  Graf->XScale->update();
  Graf->YScale->update();
}

void TFPXY::SetHintergrundFarbe(TColor color) {
  TPanelElement::SetHintergrundFarbe(color);
  Graf->SetBackground(color);
  RepaintAll();
}

// Leaves the stored points alone. The range is set before the marker is placed, since PlaceMarker
// converts its position with the raster's current range.
void TFPXY::ApplyLimits() {
  Graf->UnitLabel->SetCaption(YUnit);
  Graf->AxisLabel->SetCaption(XUnit);
  Graf->SetRange(XLow, XHigh, YLow, YHigh);
  PlaceMarker();
  RepaintAll();
}

// ---- points ----

int TFPXY::SlotOf(double x) const {
  const int w = static_cast<int>(Slots.size());
  // Written as a negated condition so that NaN, which fails every comparison, is refused too. An
  // empty slot list must leave here, before the division by w.
  if (!(x >= XLow && x <= XHigh) || w == 0) return -1;
  // Limits -10 to 10 over 200 columns make a column 0.1 wide: x = 0 gives 100, and x = 9.96 gives
  // 199.6, which rounds to 200 and is refused below. Equal limits give 0/0, caught by the finite
  // check.
  const Extended q = (static_cast<Extended>(x) - XLow) / ((static_cast<Extended>(XHigh) - XLow) / w);
  if (!std::isfinite(q)) return -1;
  const std::int64_t slot = DelphiRound(q);
  return slot < w ? static_cast<int>(slot) : -1;
}

// Sizes both vectors to the plot's present width, which Filled and Slots must share. DisplayList
// holds indexes into the old slots, so it has to be emptied with them. Setting the range again
// also undoes a zoom.
void TFPXY::Clear() {
  const int w = std::max(0, Graf->PlotPanel->width());
  Slots.assign(static_cast<std::size_t>(w), TSamplePoint{});
  // The slots' x values are never shown before a point fills them; they follow the limits.
  const Extended step = (static_cast<Extended>(XHigh) - XLow) / std::max(1, w);
  for (int i = 0; i < w; ++i) Slots[static_cast<std::size_t>(i)].Time = static_cast<double>(XLow + step * i);
  Slots.shrink_to_fit();
  Filled.assign(static_cast<std::size_t>(w), false);
  Filled.shrink_to_fit();
  Graf->Raster->ClearComments();
  Curve->DisplayList.clear();
  Curve->DisplayList.shrink_to_fit();
  Graf->SetRange(XLow, XHigh, YLow, YHigh);
  RepaintAll();
}

void TFPXY::AddPoint(double x, double y) {
  // A resized plot area starts afresh, and so does the first point.
  if (Slots.size() != static_cast<std::size_t>(std::max(0, Graf->PlotPanel->width()))) Clear();
  const int slot = SlotOf(x);
  if (slot < 0) return;
  const auto i = static_cast<std::size_t>(slot);
  // The same y in the same column changes nothing visible, so the list is not rebuilt and nothing
  // is painted, even if x differs slightly.
  if (Filled[i] && Slots[i].Value == y) return;
  Slots[i] = {x, y};
  Filled[i] = true;
  // Rebuilt in column order, so the curve runs from left to right whatever order the points came
  // in: columns 5 and then 2 give the list 2, 5.
  Curve->DisplayList.clear();
  for (std::size_t k = 0; k < Filled.size(); ++k)
    if (Filled[k]) Curve->DisplayList.push_back(k);
  Graf->PlotPanel->update();
}

void TFPXY::MoveMarker(double x, double y) {
  markerAt_.emplace(x, y);
  PlaceMarker();
}

// Does nothing until MoveMarker has supplied a first position. The raster starts at the plot
// panel's corner, so its pixels serve as the marker's coordinates: with a marker 8 pixels wide, px
// = 100 puts its left edge at 98.
void TFPXY::PlaceMarker() {
  if (!markerAt_) return;
  const int px = Graf->Raster->XToPixel(markerAt_->first), py = Graf->Raster->YToPixel(markerAt_->second);
  Marker->move(px - Marker->width() / 2 + 2, py - Marker->height() / 2 + 2);
}

// ---- hot keys and menu ----

void TFPXY::Command(int tag) {
  switch (tag) {
    case tagXYReset: Clear(); break;
    case tagXYPrint: Graf->ShowPrintPreview(); break;
    case tagXYClipboard: Graf->CopyToClipboard(); break;
    case tagXYProperties: EditProperties(); break;
    default: break;
  }
}

// These actions run on pressing the key; printing waits for its release in HotkeyUp.
void TFPXY::HotkeyDown(THotkey* h) {
  switch (h->ActionIndex) {
    case 1: Clear(); break;
    case 2:
      if (OnAddPoint) OnAddPoint();
      break;
    case 3: Graf->CopyToClipboard(); break;
    default: break;
  }
}

void TFPXY::HotkeyUp(THotkey* h) {
  if (h->ActionIndex == 4) Graf->Print();
}

void TFPXY::contextMenuEvent(QContextMenuEvent* event) {
  if (userEdit) return;
  PopupMenu->popup(event->globalPos());
}

// ---- dialog ----

int TFPXY::EditProperties() {
  // The sheet edits local copies, so leaving it with anything but OK changes neither the element
  // nor its plot.
  TPropScrollbox& p = panel::PropertySheet(*this, 0);
  std::string xlo = FloatToText(XLow), xhi = FloatToText(XHigh), xunit = XUnit;
  std::string ylo = FloatToText(YLow), yhi = FloatToText(YHigh), yunit = YUnit;
  TColor background = HintergrundFarbe, grid = Graf->Raster->GridColor, zero = Graf->Raster->ZeroLineColor;
  TColor text = Graf->UnitLabel->Font.Color;
  std::string hint = Hint;
  p.AddCaption(Translate("Bereich") + " X");
  p.AddRange(Translate("Bereich"), xlo, xhi);
  p.AddEdit(Translate("Einheit"), xunit, 10, 64);
  p.AddCaption(Translate("Bereich") + " Y");
  p.AddRange(Translate("Bereich"), ylo, yhi);
  p.AddEdit(Translate("Einheit"), yunit, 10, 64);
  p.AddCaption(Translate("Farbe"));
  p.AddColor(Translate("Hintergrund"), background);
  p.AddColor(Translate("Raster"), grid);
  p.AddColor(Translate("Nulllinien"), zero);
  p.AddColor(Translate("Text"), text);
  instrument_panel::AddHotkeyRows(p, *this);
  p.AddCaption(Translate("Optionen"));
  p.AddEdit(Translate("Hinweistext"), hint, 0, 140);
  const int result = Default_Dlg().ShowModal();
  if (result != mrOk) return result;
  // The tuple holds copies, not references, so it still has the old values after the assignments
  // below.
  const auto before = StateValues(*this);
  XUnit = XYSchreiberTruncated(xunit);
  YUnit = XYSchreiberTruncated(yunit);
  const auto take = [](const std::string& text, double& limit) {
    // A text that yields no number leaves its limit as it was. Reducing the value to a 6-byte real
    // makes the limit in use equal to the one the project block will return.
    if (const auto v = instrument_panel::EditedNumber(text, limit)) limit = AsReal48(*v);
  };
  take(xlo, XLow);
  take(xhi, XHigh);
  take(ylo, YLow);
  take(yhi, YHigh);
  Hint = hint;
  SetHintergrundFarbe(background);
  Graf->Raster->GridColor = grid;
  Graf->Raster->ZeroLineColor = zero;
  Graf->SetTextColor(text);
  ApplyLimits();
  ResetToDefault();
  // Only the six limits and units are compared; a new colour or hint alone does not confirm
  // settings.
  if (StateValues(*this) != before) SettingsConfirmed();
  // The points were sorted into columns by the old limits, so they are dropped.
  Clear();
  return result;
}

// ---- element block and run-time state ----

void TFPXY::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  w.WriteRawInt16(static_cast<std::int16_t>(Width));
  w.WriteRawInt16(static_cast<std::int16_t>(Height));
  w.WriteRawReal48(YLow);
  w.WriteRawReal48(YHigh);
  w.WriteShortString(YUnit, 10);
  w.WriteRawReal48(XLow);
  w.WriteRawReal48(XHigh);
  w.WriteShortString(XUnit, 10);
  w.WriteInteger(Graf->Raster->GridColor);
  w.WriteInteger(Graf->Raster->ZeroLineColor);
  w.WriteInteger(Graf->UnitLabel->Font.Color);
  printRecord_.Write(w, Graf->PrintSettings);
}

void TFPXY::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  const int width = r.ReadRawInt16();
  const int height = r.ReadRawInt16();
  YLow = static_cast<double>(r.ReadRawReal48());
  YHigh = static_cast<double>(r.ReadRawReal48());
  YUnit = XYSchreiberTruncated(r.ReadShortString(10));
  XLow = static_cast<double>(r.ReadRawReal48());
  XHigh = static_cast<double>(r.ReadRawReal48());
  XUnit = XYSchreiberTruncated(r.ReadShortString(10));
  // Values from the file are held within the permitted sizes. This comes before ApplyLimits, so
  // the marker is placed on a plot of the new size.
  SetBounds(Left, Top, std::clamp(width, kMinWidth, kMaxSize), std::clamp(height, kMinHeight, kMaxSize));
  // Blocks up to version 39 end after the x unit; reading on would take bytes of whatever follows.
  // Their colours and print settings stay as they are.
  if (version > 39) {
    Graf->Raster->GridColor = r.ReadInteger();
    Graf->Raster->ZeroLineColor = r.ReadInteger();
    Graf->SetTextColor(r.ReadInteger());
    printRecord_.Read(r, Graf->PrintSettings);
  }
  ApplyLimits();
}

// The section name is the prefix and Designation, such as "p.D" for prefix "p" and designation
// "D". The six keys must agree with kKeys in LoadState, or its check fails.
void TFPXY::SaveState(TIniFile& ini, const std::string& prefix) {
  StateRemembered();
  const std::string s = prefix + "." + Designation;
  ini.WriteFloat(s, "yRangeLow", YLow);
  ini.WriteFloat(s, "yRangeHigh", YHigh);
  ini.WriteString(s, "yRangeUnit", YUnit);
  ini.WriteFloat(s, "xRangeLow", XLow);
  ini.WriteFloat(s, "xRangeHigh", XHigh);
  ini.WriteString(s, "xRangeUnit", XUnit);
}

bool TFPXY::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  static const char* const kKeys[] = {"yRangeLow", "yRangeHigh", "yRangeUnit", "xRangeLow", "xRangeHigh", "xRangeUnit"};
  const std::string s = prefix + "." + Designation;
  // A check touches no setting and succeeds only if all six keys exist.
  if (checkOnly)
    return std::all_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return ini.ValueExists(s, k); });
  // When this returns true, the stored values are not read and the present ones stay in force.
  if (TakeNewerSettings()) return true;
  // A value that is no number leaves the limit as it is.
  const auto limit = [&](const char* key, double& v) {
    const Extended read = ini.ReadFloat(s, key, v);
    if (std::isfinite(read)) v = AsReal48(read);
  };
  limit("yRangeLow", YLow);
  limit("yRangeHigh", YHigh);
  YUnit = XYSchreiberTruncated(ini.ReadString(s, "yRangeUnit", YUnit));
  limit("xRangeLow", XLow);
  limit("xRangeHigh", XHigh);
  XUnit = XYSchreiberTruncated(ini.ReadString(s, "xRangeUnit", XUnit));
  ApplyLimits();
  return true;
}
