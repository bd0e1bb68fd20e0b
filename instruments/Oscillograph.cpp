/*
 * Draws the curves of two channels over a grid, on screen and on a printed page. The samples stay
 * in buffer_ as values, and the screen picture is kept in a bitmap, which Backing paints from them
 * when the display's size has changed or RepaintScreen has declared it outdated. PutSample takes a
 * shorter way during a sweep and changes only the strip around the new point. Paint events just
 * copy the bitmap. PaintPage draws from the buffer again and shares Traces with the screen, so
 * both follow the same scale and the same gap between new and old samples.
 */
#include "instruments/Oscillograph.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "core/Format.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "instruments/FP_Scope.h"
#include "platform/GraphicsQt.h"
#include "platform/Numeric.h"
#include "platform/QtText.h"

namespace {

using namespace instrument;

constexpr int kOscillographHelpContext = 18075;
// On screen the middle lines take this lighter grey and the others the darker one; PaintPage swaps
// the two.
constexpr TColor kGridMiddle = 0xC0C0C0;
constexpr TColor kGrid = 0x808080;

TOscillograph* MakeScopeWindow() { return new TOscillograph(); }

}  // namespace

// ---- display ----

TScopeDisplay::TScopeDisplay(TOscillograph& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  // PaintDisplay covers the widget with the bitmap, so Qt need not clear the background before
  // each paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TScopeDisplay::paintEvent(QPaintEvent*) { owner_.PaintDisplay(*this); }

void TScopeDisplay::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDoubleClick) OnDoubleClick();
}

// ---- window ----

TOscillograph::TOscillograph(QWidget* parent) : TInstrumentForm(parent) {
  setWindowTitle(Q(ByLanguage("Oszillogramm", "Oscillograph", "Oscillogramme")));
  setMinimumSize(scope::kMinWidth, scope::kMinHeight);
  P_Display = new QWidget(this);
  PB_Display = new TScopeDisplay(*this, P_Display);
  Panel2 = new QWidget(this);

  TriggerGroup = MakeGroup(Panel2, "Trigger");
  MakeCommonControls(TriggerGroup, Panel2);
  for (const char* item : scope::kTriggerCaptions) TriggerCombo->addItem(item);
  SchwelleBtn = MakeButton(TriggerGroup, "Trigger Volt", "V");
  TimebaseGroup = MakeGroup(Panel2, "Time/Div");
  CB_TimeBase = MakeList(TimebaseGroup, scope::kTimeBaseCaptions);
  RangeGroup = MakeGroup(Panel2, "V/Div");
  RangeACombo = MakeList(RangeGroup, scope::kRangeCaptions, "Channel A");
  RangeBCombo = MakeList(RangeGroup, scope::kRangeCaptions, "Channel B");

  // activated comes from the user's choice, not from setCurrentIndex. Code that sets a list has to
  // set the value behind it too, as ApplySettings does for the ranges.
  QObject::connect(CB_TimeBase, &QComboBox::activated, this, [this](int) { CB_TimeBaseChange(); });
  QObject::connect(RangeACombo, &QComboBox::activated, this, [this](int) { RangeAComboChange(); });
  QObject::connect(RangeBCombo, &QComboBox::activated, this, [this](int) { RangeBComboChange(); });
  QObject::connect(SchwelleBtn, &QToolButton::clicked, this, [this] { SchwelleBtnClick(); });

  CB_TimeBase->setCurrentIndex(0);
  SetTriggerIndex(0);
  SetTriggerPositiv(true);
  SetAufnahme(false);
  SetFarbStil(0);
  resize(470, 310);
  // Comes after resize because its Layout places everything by the window's size.
  SetToolsVisible(true);
}

TOscillograph::~TOscillograph() {
  LeaveHost();
  if (OnGone) OnGone();
}

// An element holds one window and a window stands in one element: whichever
// side moves or goes unhooks the other, so that neither keeps a stale pointer.
void TOscillograph::LeaveHost() {
  if (auto* e = dynamic_cast<TFP_Scope*>(host_); e && e->Window == this) e->Window = nullptr;
  host_ = nullptr;
}

void TOscillograph::StoreIn(TFP_Element* element, bool store) {
  auto* e = dynamic_cast<TFP_Scope*>(element);
  if (!e || !store) return;
  // The window stored so far has to forget the element before it is replaced; storing the same
  // window twice must not detach it.
  if (e->Window && e->Window != this) e->Window->ForgetElement();
  e->Window = this;
  PB_Display->OnDoubleClick = DoubleClickOf(element);
}

void TOscillograph::resizeEvent(QResizeEvent*) { Layout(); }

void TOscillograph::Layout() {
  const int tools = ToolsVisible ? kToolWidth : kHiddenToolWidth;
  const int w = std::max(0, width() - tools), h = height();
  P_Display->setGeometry(0, 0, w, h);
  PB_Display->setGeometry(0, 0, w, h);
  Panel2->setGeometry(w, 0, tools, h);
  TriggerGroup->setGeometry(2, 0, 106, 62);
  P_Color->setGeometry(6, 18, 14, 14);
  SchwelleBtn->setGeometry(26, 14, 22, 20);
  TriggerBtn->setGeometry(50, 14, 22, 20);
  TriggerCombo->setGeometry(4, 38, 98, 20);
  TimebaseGroup->setGeometry(2, 62, 106, 42);
  CB_TimeBase->setGeometry(4, 18, 98, 20);
  RangeGroup->setGeometry(2, 104, 106, 64);
  RangeACombo->setGeometry(4, 18, 98, 20);
  RangeBCombo->setGeometry(4, 40, 98, 20);
  PlaceToolButtons(ToolBtn, PrintBtn, SB_Start, ToolsVisible, h);
}

void TOscillograph::SetWindowCaption(const std::string& caption) { setWindowTitle(Q(caption)); }

// ---- properties ----

void TOscillograph::SetAufnahme(bool recording) {
  aufnahme_ = recording;
  ShowLamp(recording);
}

int TOscillograph::TriggerIndex() const { return TriggerCombo->currentIndex(); }

void TOscillograph::SetTriggerIndex(int index) {
  TriggerCombo->setCurrentIndex(ListIndex(index, scope::kTriggerSources));
  // The start button shows for item 1 only, judged by what the list has really selected.
  SB_Start->setVisible(TriggerCombo->currentIndex() == 1);
}

int TOscillograph::TimeBaseIndex() const { return CB_TimeBase->currentIndex(); }

void TOscillograph::SetToolsVisible(bool visible) {
  ToolsVisible = visible;
  for (QWidget* g : {static_cast<QWidget*>(TriggerGroup), static_cast<QWidget*>(TimebaseGroup),
                     static_cast<QWidget*>(RangeGroup)})
    g->setVisible(visible);
  ToolBtn->setIcon(ToolGlyph(visible));
  Layout();
}

// The buffer holds values and not pixels, so samples already recorded appear at the new scale at
// once.
void TOscillograph::SetRangeA(double volts) {
  RangeA = volts;
  RepaintScreen();
}

void TOscillograph::SetRangeB(double volts) {
  RangeB = volts;
  RepaintScreen();
}

void TOscillograph::SetFarbStil(int style) {
  // The style is an index into kStyles wherever something is drawn, so a number outside 0 to 2
  // becomes 0 here.
  FarbStil = style >= 0 && style < 3 ? style : 0;
  Fill(P_Display, scope::kStyles[static_cast<std::size_t>(FarbStil)].Background);
  RepaintScreen();
}

// ---- events ----

void TOscillograph::CB_TimeBaseChange() {
  // The running sweep ends; the next one takes the new time base.
  SetAufnahme(false);
  RepaintScreen();
}

void TOscillograph::RangeAComboChange() { SetRangeA(ScopeRangeVolts(RangeACombo->currentIndex())); }
void TOscillograph::RangeBComboChange() { SetRangeB(ScopeRangeVolts(RangeBCombo->currentIndex())); }
void TOscillograph::TriggerComboChange() { SetTriggerIndex(TriggerCombo->currentIndex()); }

void TOscillograph::SchwelleBtnClick() {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption("Trigger");
  dlg.HelpContext = kOscillographHelpContext;
  // Keeps the level as first displayed, to be compared with the text after the dialog closes.
  const std::string shown = ValueToStr(Level);
  std::string text = shown;
  dlg.PropScrollbox->AddEdit(Translate("Schwelle"), text, 0, 64);
  // The text shows fewer digits than the level holds: only an edited text is a new level.
  if (dlg.ShowModal() == 1 && text != shown) Level = StrToLogicValue(text);
}

// ---- settings ----

void TOscillograph::ApplySettings(const ScopeComponentRecord& s) {
  applied_ = s;
  FormBounds = TRect(s.Left, s.Top, s.Left + s.Width, s.Top + s.Height);
  CB_TimeBase->setCurrentIndex(ListIndex(s.TimeBaseIndex, scope::kTimeBases));
  SetTriggerIndex(s.TriggerIndex);
  SetTriggerPositiv(s.TriggerPositiv);
  // A level that is infinite or not a number would make a useless threshold and becomes 0.
  Level = std::isfinite(s.TriggerLevel) ? s.TriggerLevel : 0;
  RangeACombo->setCurrentIndex(ListIndex(s.RangeAIndex, scope::kRanges));
  RangeBCombo->setCurrentIndex(ListIndex(s.RangeBIndex, scope::kRanges));
  SetFarbStil(s.FarbStil);
  // The volts are taken from the list's selection and not from the record, so they match the
  // caption shown even if the record's index did not fit.
  SetRangeA(ScopeRangeVolts(RangeACombo->currentIndex()));
  SetRangeB(ScopeRangeVolts(RangeBCombo->currentIndex()));
  SetPrintRecord(s.Print);
}

ScopeComponentRecord TOscillograph::Settings() const {
  ScopeComponentRecord s;
  s.Left = FormBounds.Left;
  s.Top = FormBounds.Top;
  s.Width = FormBounds.Width();
  s.Height = FormBounds.Height();
  s.TimeBaseIndex = StoredIndex(CB_TimeBase->currentIndex(), applied_.TimeBaseIndex, scope::kTimeBases);
  s.TriggerIndex = StoredIndex(TriggerCombo->currentIndex(), applied_.TriggerIndex, scope::kTriggerSources);
  s.TriggerPositiv = triggerPositiv_;
  s.TriggerLevel = Level;
  s.RangeAIndex = StoredIndex(RangeACombo->currentIndex(), applied_.RangeAIndex, scope::kRanges);
  s.RangeBIndex = StoredIndex(RangeBCombo->currentIndex(), applied_.RangeBIndex, scope::kRanges);
  s.FarbStil = FarbStil;
  s.Print = PrintRecord();
  return s;
}

// ---- buffer and drawing ----

int TOscillograph::XAt(int index, int width) {
  // The step per sample in single precision, as the screen always had it.
  const float step = static_cast<float>(width) / 100.0f;
  // At a width of 348 the step is 3.48, and index 50 lands on 174. Traces computes its x with the
  // same single precision step, so a full repaint meets the pixels PutSample has drawn.
  return static_cast<int>(DelphiRound(static_cast<Extended>(index) * step));
}

// The range is the value of one tenth of the height, with zero in the middle: at a height of 310
// and a range of 1, a value of 2 gives 155 - 2 * 31 = 93. Results off the screen stop one pixel
// beyond its edge, so the line still leaves in the right direction.
int TOscillograph::YAt(int channel, float value, int height, int limit) const {
  const double range = channel == 0 ? RangeA : RangeB;
  const double y = height / 2 - static_cast<double>(value) * (height / 10.0) / range;
  // These tests must come before the conversion, as a double that is not a number or too large has
  // no defined int value. A range of 0 ends here or at the limit as well.
  if (std::isnan(y) || y < 0) return -1;
  if (y > limit) return limit + 1;
  return static_cast<int>(DelphiRound(y));
}

float TOscillograph::Point(int channel, int index) const {
  if (channel < 0 || channel > 1 || index < 0 || index >= scope::kPoints) return 0;
  return buffer_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(index)];
}

void TOscillograph::ResetBuffer() {
  for (auto& channel : buffer_) channel.fill(0);
  // Puts the gap behind the last point that Traces draws, so the empty curve runs through
  // unbroken.
  lastWritten_ = scope::kSamples;
}

void TOscillograph::RepaintScreen() {
  backingValid_ = false;
  PB_Display->update();
}

TCanvas& TOscillograph::Backing() {
  // A collapsed display still gets a bitmap of at least 1 by 1. Layout does not announce a new
  // size; the comparison below finds it.
  const int w = std::clamp(PB_Display->width(), 1, kMaxImage), h = std::clamp(PB_Display->height(), 1, kMaxImage);
  if (backing_.Width() != w || backing_.Height() != h) {
    backing_.SetSize(w, h);
    backingValid_ = false;
  }
  if (!backingValid_) {
    PaintTraces(backing_.Canvas(), TRect(0, 0, w, h), true);
    backingValid_ = true;
  }
  return backing_.Canvas();
}

void TOscillograph::PaintDisplay(QWidget& device) {
  // The canvas is released before the image is read, as PutSample does after its drawing.
  Backing().Release();
  QPainter painter(&device);
  painter.drawImage(0, 0, BitmapImage(backing_));
}

void TOscillograph::DrawGridColumns(TCanvas& canvas, int x0, int x1) {
  const int w = PB_Display->width(), h = PB_Display->height();
  for (int k = 1; k <= 9; ++k) {
    canvas.Pen = {k == 5 ? kGridMiddle : kGrid, 1};
    const int y = static_cast<int>(DelphiRound(k * h / 10.0));
    canvas.MoveTo(x0 - 1, y);
    canvas.LineTo(x1 + 1, y);
    const int x = static_cast<int>(DelphiRound(k * w / 10.0));
    // The left bound is excluded and the right one included, so neighbouring steps do not both
    // draw the same line. At a width of 348 the middle line at 174 belongs to index 49, which
    // covers 171 to 174, and not to index 50, which starts there.
    if (x > x0 && x <= x1) {
      canvas.MoveTo(x, 0);
      canvas.LineTo(x, h);
    }
  }
}

// Stores one sample and, if asked, advances the picture by one step: the old segment to the right
// of the point goes, and the new one from its left is drawn. Without `draw` the bitmap stays as it
// is, and the sample shows after the next RepaintScreen.
void TOscillograph::PutSample(int index, int channel, bool draw, float value) {
  if (channel < 0 || channel > 1 || index < 0 || index >= scope::kPoints) return;
  auto& points = buffer_[static_cast<std::size_t>(channel)];
  const std::size_t i = static_cast<std::size_t>(index);
  if (!draw || index >= scope::kSamples) {
    points[i] = value;
    lastWritten_ = index;
    return;
  }
  TCanvas& canvas = Backing();
  const int w = PB_Display->width(), h = PB_Display->height();
  const int x0 = XAt(index, w), x1 = XAt(index + 1, w);
  DrawGridColumns(canvas, x0, x1);
  const scope::TStyleColors& style = scope::kStyles[static_cast<std::size_t>(FarbStil)];
  // The old trace of this column goes, the new segment ends at the new point.
  canvas.Pen = {style.Background, 1};
  // The old values are still in the buffer here and give the exact line to paint over, so the new
  // value may be stored only afterwards.
  canvas.MoveTo(x0, YAt(channel, points[i], h, h));
  canvas.LineTo(x1, YAt(channel, points[i + 1], h, h));
  points[i] = value;
  int left = x0;
  // Index 0 has no point before it; it only clears the old segment.
  if (index > 0) {
    left = XAt(index - 1, w);
    canvas.Pen = {style.Trace, 1};
    canvas.MoveTo(left, YAt(channel, points[i - 1], h, h));
    canvas.LineTo(x0, YAt(channel, value, h, h));
  }
  canvas.Release();
  lastWritten_ = index;
  // Repaints one pixel more on either side: at a width of 348, index 50 reaches from 171 to 177
  // and updates 170 to 178.
  PB_Display->update(left - 1, 0, x1 - left + 3, h + 1);
}

// Draws both channels from the buffer into r, leaving out inactive ones. The scale is that of XAt
// and YAt, moved to the corner of r; a change to one has to be made in the other too, or repainted
// curves would no longer meet the ones drawn during the sweep.
void TOscillograph::Traces(TCanvas& canvas, const TRect& r, int lastPoint, int limit) {
  const float step = static_cast<float>(r.Width()) / 100.0f;
  const int c = r.Height() / 2;
  for (int ch = 0; ch < 2; ++ch) {
    if (!ChannelActive[static_cast<std::size_t>(ch)]) continue;
    const double range = ch == 0 ? RangeA : RangeB;
    const auto& points = buffer_[static_cast<std::size_t>(ch)];
    for (int j = 0; j <= lastPoint; ++j) {
      const int x = r.Left + static_cast<int>(DelphiRound(static_cast<Extended>(j) * step));
      double y = c - static_cast<double>(points[static_cast<std::size_t>(j)]) * (r.Height() / 10.0) / range;
      const int yi = std::isnan(y) || y < 0 ? -1 : y > limit ? limit + 1 : static_cast<int>(DelphiRound(y));
      // The point after the one written last starts the old trace: a gap between new and old.
      if (j == 0 || j == lastWritten_ + 1) canvas.MoveTo(x, r.Top + yi);
      else canvas.LineTo(x, r.Top + yi);
    }
  }
}

void TOscillograph::PaintTraces(TCanvas& canvas, const TRect& r, bool grid) {
  const scope::TStyleColors& style = scope::kStyles[static_cast<std::size_t>(FarbStil)];
  const int h = PB_Display->height();
  // Points off the scale lie just outside r, and the clipping keeps their lines from being drawn
  // there. It is taken off at the end because the canvas is used again.
  canvas.SetClipRect(r);
  canvas.Brush = {style.Background, bsSolid};
  canvas.FillRect(r);
  if (grid) {
    const int w = PB_Display->width();
    for (int k = 1; k <= 9; ++k) {
      canvas.Pen = {k == 5 ? kGridMiddle : kGrid, 1};
      const int y = r.Top + static_cast<int>(DelphiRound(k * h / 10.0));
      canvas.MoveTo(r.Left, y);
      canvas.LineTo(r.Right, y);
      const int x = r.Left + static_cast<int>(DelphiRound(k * w / 10.0));
      canvas.MoveTo(x, r.Top);
      canvas.LineTo(x, r.Bottom);
    }
  }
  canvas.Pen = {style.Trace, 1};
  Traces(canvas, r, scope::kSamples, h);
  canvas.ResetClipRect();
}

// ---- printing ----

std::string TOscillograph::SettingsLine() const {
  const auto caption = [](QComboBox* list) { return list->currentText().toStdString(); };
  return "T: " + caption(CB_TimeBase) + "/div    " + "A: " + caption(RangeACombo) + "/div    " + "B: " +
         caption(RangeBCombo) + "/div    ";
}

void TOscillograph::PaintPage(TCanvas& canvas, bool bw, bool background, const TPageTarget& target) {
  const int w = PB_Display->width(), h = PB_Display->height();
  const int n = static_cast<int>(Print.Comments.size());
  const int extra = 10 * n;
  // If the page cannot be mapped, nothing is drawn.
  if (!MapPage(canvas, target, w, h, extra)) return;
  const int left = PB_Display->x();
  TFont font = PageFont(12, true);
  canvas.Font = font;
  canvas.Brush.Style = bsClear;
  if (!Print.Headline.empty()) {
    const int tw = canvas.TextWidth(Print.Headline);
    canvas.TextOut(left + (w - tw) / 2, -static_cast<int>(DelphiRound(1.5 * font.Height)), Print.Headline);
  }
  font.Style = 0;
  font.Height = 10;
  canvas.Font = font;
  // The settings stand at h + 10 and the comments start at h + 30, which leaves one line of 10
  // empty between them.
  canvas.TextOut(left, h + font.Height, SettingsLine());
  for (int k = 0; k < n; ++k)
    canvas.TextOut(left, h + font.Height * (k + 3), Print.Comments[static_cast<std::size_t>(k)]);

  const scope::TStyleColors& style = scope::kStyles[static_cast<std::size_t>(FarbStil)];
  canvas.Brush = {bw ? kGridMiddle : style.Background, bsSolid};
  if (background) canvas.FillRect(TRect(0, 0, w, h));
  // The printed grid: its middle lines darker than the others, all black in black and white.
  for (int k = 1; k <= 9; ++k) {
    canvas.Pen = {bw ? clr::Black : k == 5 ? kGrid : kGridMiddle, 1};
    const int y = static_cast<int>(DelphiRound(k * h / 10.0));
    canvas.MoveTo(0, y);
    canvas.LineTo(w, y);
    const int x = static_cast<int>(DelphiRound(k * w / 10.0));
    canvas.MoveTo(x, 0);
    canvas.LineTo(x, h);
  }
  // The style's own trace colour is used only with its background behind it; on bare paper
  // PrintTrace replaces it.
  canvas.Pen = {bw ? clr::Black : background ? style.Trace : style.PrintTrace, 1};
  // The page ends one point earlier than the screen, which draws up to kSamples.
  Traces(canvas, TRect(0, 0, w, h), scope::kSamples - 1, h);
  // The frame comes last, over the ends of grid and curves, and its clear brush leaves the diagram
  // visible.
  canvas.Pen = {clr::Black, 1};
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(0, 0, w, h);
}

void InstallScopeWindows() {
  // Once this pointer is set, a component that asks for the factory can make its window without
  // knowing the widget class.
  scope::WindowFactory = [] { return static_cast<IScopeWindow*>(MakeScopeWindow()); };
}
