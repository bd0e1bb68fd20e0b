/*
 * Shows the sampled channels as level traces, lets the user choose trigger and clock, and prints
 * the result. StoreSample spreads one byte over the trace buffers and moves the progress bar; it
 * leaves the traces on screen alone until RepaintChannels asks for them. Mouse events of the
 * display and of the traces meet in CursorDown, CursorMove and CursorUp, which work a cursor on an
 * overlay above both. ApplySettings loads a record into the controls, and Settings reads one back
 * from them. StoreIn gives the element its pointer to the window, and LeaveHost takes it back.
 */
#include "instruments/LogicAnalyser.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>

#include "core/Translate.h"
#include "instruments/FP_Analyser.h"
#include "platform/Graphics.h"
#include "platform/Numeric.h"
#include "platform/QtText.h"

namespace {

using namespace instrument;
QColor PlainQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A widget that paints through its owner: the progress bar, the cursor overlay.
class TPaintArea : public QWidget {
 public:
  TPaintArea(QWidget* parent, std::function<void(QWidget&)> paint) : QWidget(parent), paint_(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override { paint_(*this); }

 private:
  std::function<void(QWidget&)> paint_;
};

// The display: its mouse drives the measuring cursor, its double-click is the element's.
class TAnalyserDisplay : public QWidget {
 public:
  TAnalyserDisplay(TMyAnalyser& owner, QWidget* parent) : QWidget(parent), owner_(owner) {}
  std::function<void()> OnDoubleClick;

 protected:
  // Only these two buttons work the cursor; a left press reaches CursorDown too, but is dropped
  // there.
  static bool RightOrMiddle(Qt::MouseButton b) { return b == Qt::RightButton || b == Qt::MiddleButton; }
  void mousePressEvent(QMouseEvent* e) override { owner_.CursorDown(e->position().toPoint().x(), RightOrMiddle(e->button())); }
  void mouseMoveEvent(QMouseEvent* e) override { owner_.CursorMove(e->position().toPoint().x()); }
  void mouseReleaseEvent(QMouseEvent* e) override { owner_.CursorUp(RightOrMiddle(e->button())); }
  void mouseDoubleClickEvent(QMouseEvent*) override {
    if (OnDoubleClick) OnDoubleClick();
  }

 private:
  TMyAnalyser& owner_;
};

}  // namespace

// ---- channel trace ----

TKanalDisplay::TKanalDisplay(TMyAnalyser& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setGeometry(0, 0, 200, 20);
  setMouseTracking(false);
}

// Draws the 100 samples as a step line, high in the top row and low in the bottom one, with a
// vertical edge where two neighbours differ. An edge simply flips y, so the samples have to be 0
// or 1, as StoreSample writes them; two different nonzero values would flip the line as well.
void TKanalDisplay::DrawLevels(TCanvas& canvas, bool fill) {
  const int w = width(), h = height();
  const auto& b = Buffer;
  const auto yOf = [h](std::uint8_t level) { return level ? 0 : h - 1; };
  // Left side of the high area that is open now; 1 serves a trace that starts high. At a width of
  // 202 the samples lie 2 pixels apart: if samples 11 to 20 are high, i = 10 sets this to 21 and i
  // = 20 fills from 21 to 40.
  int openLeft = 1;
  int y = yOf(b[1]);
  canvas.MoveTo(0, y);
  int x = 0;
  for (int i = 1; i <= 99; ++i) {
    x = static_cast<int>(DelphiRound(static_cast<Extended>(i) * w / 101));
    if (b[static_cast<std::size_t>(i + 1)] != b[static_cast<std::size_t>(i)]) {
      if (fill) {
        if (b[static_cast<std::size_t>(i + 1)]) openLeft = x + 1;
        else canvas.FillRect(TRect(openLeft, 1, x, h));
      }
      canvas.LineTo(x, y);
      y = y == 0 ? h - 1 : 0;
      canvas.LineTo(x, y);
    } else {
      canvas.LineTo(x, y);
    }
  }
  // A trace still high at the last sample has met no falling edge, so its area is filled here.
  if (fill && b[100]) canvas.FillRect(TRect(openLeft, 1, x, h));
}

void TKanalDisplay::PaintTrace(TCanvas& canvas) {
  canvas.Brush = {clr::White, bsSolid};
  canvas.Pen = {Color, 1};
  DrawLevels(canvas, Buffer[0] != 0);
}

void TKanalDisplay::PrintTrace(TCanvas& canvas, bool bw) {
  // With a clear brush the frame leaves the page background that PaintPage has already painted.
  canvas.Brush.Style = bsClear;
  canvas.Pen = {bw ? clr::Black : 0xC0C0C0, 1};
  canvas.Rectangle(-1, -2, width() - 2, height() + 1);
  canvas.Pen = {bw ? clr::Black : Color, 1};
  DrawLevels(canvas, false);
}

void TKanalDisplay::paintEvent(QPaintEvent*) {
  TCanvas canvas(static_cast<QPaintDevice*>(this));
  PaintTrace(canvas);
}

void TKanalDisplay::mousePressEvent(QMouseEvent* e) {
  // The event's x counts from the trace's left side, the cursor's from the display's: a press at
  // 10 in a trace that stands at 60 becomes 70.
  owner_.CursorDown(x() + e->position().toPoint().x(), e->button() == Qt::RightButton || e->button() == Qt::MiddleButton);
}
void TKanalDisplay::mouseMoveEvent(QMouseEvent* e) { owner_.CursorMove(x() + e->position().toPoint().x()); }
void TKanalDisplay::mouseReleaseEvent(QMouseEvent* e) {
  owner_.CursorUp(e->button() == Qt::RightButton || e->button() == Qt::MiddleButton);
}
void TKanalDisplay::mouseDoubleClickEvent(QMouseEvent*) {
  // The traces cover part of the display and receive the double-clicks there, so they pass them on
  // to its handler.
  if (auto* d = dynamic_cast<TAnalyserDisplay*>(owner_.PB_Display))
    if (d->OnDoubleClick) d->OnDoubleClick();
}

// ---- channel name ----

TLabel_D::TLabel_D(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignTop);
  QFont f("Arial");
  f.setPointSize(9);
  setFont(f);
  SetFontColor(analyser::kLime);
}

// The palette colours the name on screen; FontColor keeps the same colour for PaintPage.
void TLabel_D::SetFontColor(TColor color) {
  FontColor = color;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, PlainQColor(color));
  setPalette(p);
}

void TLabel_D::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDoubleClick) OnDoubleClick();
}

// ---- window ----

TMyAnalyser::TMyAnalyser(QWidget* parent) : TInstrumentForm(parent) {
  setWindowTitle(Q(ByLanguage("Logikanalyser", "Logic analyser", "Analyseur logique")));
  setMinimumSize(analyser::kMinWidth, analyser::kMinHeight);
  P_Display = new QWidget(this);
  Fill(P_Display, clr::Black);
  PB_Display = new TAnalyserDisplay(*this, P_Display);
  for (int n = 0; n < analyser::kChannels; ++n) {
    auto* t = new TKanalDisplay(*this, P_Display);
    t->setGeometry(kTraceLeft, 36 * n + 12, 200, 20);
    Traces[static_cast<std::size_t>(n)] = t;
    auto* l = new TLabel_D(P_Display);
    l->setText(Q("Data " + std::to_string(n)));
    l->setGeometry(2, t->y(), 50, 20);
    Labels[static_cast<std::size_t>(n)] = l;
  }
  // The cursor has no colour of its own: it inverts the pixels below it.
  cursorOverlay_ = new TPaintArea(P_Display, [this](QWidget& w) {
    if (!CursorShown) return;
    QPainter painter(&w);
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.drawLine(CursorX, 0, CursorX, height());
  });
  // The overlay covers the whole display and would otherwise take the mouse events meant for the
  // traces, the names and the display below.
  cursorOverlay_->setAttribute(Qt::WA_TransparentForMouseEvents);

  Panel2 = new QWidget(this);
  TriggerGroup = MakeGroup(Panel2, "Trigger");
  MakeCommonControls(TriggerGroup, Panel2);
  auto* fortschritt = new QFrame(TriggerGroup);
  fortschritt->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  fortschritt->setGeometry(26, 18, 64, 11);
  PaintBox1 = new TPaintArea(fortschritt, [this](QWidget& w) {
    if (Progress <= 0) return;
    TCanvas canvas(static_cast<QPaintDevice*>(&w));
    canvas.Brush = {clr::Red, bsSolid};
    // Progress counts samples out of 100: at 50 the box of 64 gives 32, and the bar ends at 31.
    canvas.FillRect(TRect(0, 3, static_cast<int>(DelphiRound(w.width() * Progress / 100.0L)) - 1, w.height() - 1));
  });
  PaintBox1->setGeometry(0, 0, 64, 11);
  TimebaseGroup = MakeGroup(Panel2, "Timebase");
  RB_System = new QRadioButton("Sys", TimebaseGroup);
  CB_Systemtakt = MakeList(TimebaseGroup, analyser::kSystemClockCaptions, "System clock");
  RB_Time = new QRadioButton("Time", TimebaseGroup);
  CB_TimeBase = MakeList(TimebaseGroup, analyser::kTimeClockCaptions, "Timer clock");
  RB_Ext = new QRadioButton("Ext", TimebaseGroup);
  cb_Fill = new QCheckBox(QString::fromUtf8("Flächen &füllen"), TimebaseGroup);
  // Never shown, the box still holds the fill setting: ApplySettings checks it and Settings reads
  // it.
  cb_Fill->setVisible(false);

  // Qt sends clicked for the user's clicks but not for setChecked, which is why CheckClockMode
  // calls the click methods itself.
  QObject::connect(RB_System, &QRadioButton::clicked, this, [this] { RB_SystemClick(); });
  QObject::connect(RB_Time, &QRadioButton::clicked, this, [this] { RB_TimeClick(); });
  QObject::connect(RB_Ext, &QRadioButton::clicked, this, [this] { RB_ExtClick(); });
  QObject::connect(cb_Fill, &QCheckBox::clicked, this, [this] { SetFill(cb_Fill->isChecked()); });

  RB_System->setChecked(true);
  CB_Systemtakt->setCurrentIndex(0);
  CB_TimeBase->setCurrentIndex(0);
  CB_TimeBase->setEnabled(false);
  // The order counts from here on. The first build of the list ends without a selection, so
  // SetTriggerIndex has to follow it; SetToolsVisible comes last because its Layout places the
  // controls by the size just set.
  RebuildTriggerList();
  SetTriggerIndex(0);
  SetTriggerPositiv(true);
  SetAufnahme(false);
  Print.Scale = 0.5;
  Print.ZoomPosition = 120;
  Print.Centre = true;
  Print.PrinterIndex = -1;
  resize(470, 310);
  SetToolsVisible(true);
}

TMyAnalyser::~TMyAnalyser() {
  // The element's pointer goes first, then the owner is told. A component that frees the window
  // itself has emptied OnGone before the delete and gets no call.
  LeaveHost();
  if (OnGone) OnGone();
}

// As the scope's window: neither side keeps a pointer to the other once one moves or goes.
void TMyAnalyser::LeaveHost() {
  // Cleared only while it still points to this window, since the element may hold another one by
  // now.
  if (auto* e = dynamic_cast<TFP_Analyser*>(host_); e && e->Window == this) e->Window = nullptr;
  host_ = nullptr;
}

void TMyAnalyser::StoreIn(TFP_Element* element, bool store) {
  auto* e = dynamic_cast<TFP_Analyser*>(element);
  if (!e || !store) return;
  // A different window stored in the element must let go of it before this one takes its place;
  // otherwise it would go on regarding the element as its host.
  if (e->Window && e->Window != this) e->Window->ForgetElement();
  e->Window = this;
}

void TMyAnalyser::resizeEvent(QResizeEvent*) { Layout(); }

void TMyAnalyser::Layout() {
  // A window 470 wide leaves 348 for the display with the tools shown, and 443 with them hidden.
  const int tools = ToolsVisible ? kToolWidth : kHiddenToolWidth;
  const int w = std::max(0, width() - tools), h = height();
  P_Display->setGeometry(0, 0, w, h);
  PB_Display->setGeometry(0, 0, w, h);
  cursorOverlay_->setGeometry(0, 0, w, h);
  cursorOverlay_->raise();
  Panel2->setGeometry(w, 0, tools, h);
  TriggerGroup->setGeometry(1, 0, 120, 62);
  P_Color->setGeometry(6, 16, 14, 14);
  TriggerBtn->setGeometry(92, 12, 22, 20);
  TriggerCombo->setGeometry(4, 38, 108, 20);
  TimebaseGroup->setGeometry(1, 62, 120, 92);
  // A caption wider than its 44 units, such as "Time" in the desktop's font, would lie under
  // the list beside it: the lists start right of the widest, as wide as their rates need.
  const int radios =
      std::max({44, RB_System->sizeHint().width(), RB_Time->sizeHint().width(), RB_Ext->sizeHint().width()});
  // The limit of 54 keeps the right side of the 64 wide lists at 118, inside the group of 120.
  // Captions of up to 44 put the lists at 47; one of 60 would ask for 63 and gets 54.
  const int lists = std::min(3 + radios, 120 - 2 - 64);
  RB_System->setGeometry(3, 16, lists - 3, 18);
  CB_Systemtakt->setGeometry(lists, 15, 64, 20);
  RB_Time->setGeometry(3, 40, lists - 3, 18);
  CB_TimeBase->setGeometry(lists, 39, 64, 20);
  RB_Ext->setGeometry(3, 64, lists - 3, 18);
  PlaceToolButtons(ToolBtn, PrintBtn, SB_Start, ToolsVisible, h);
  LayoutChannels();
}

// Heights and distances follow the display: 310 high gives traces of (310 - 12) / 12 = 24 and a
// step of 36, so the last of the eight starts at 264 and ends at 288. Very small displays give a
// size of 0 rather than a negative one.
void TMyAnalyser::LayoutChannels() {
  const int h = (PB_Display->height() - 12) / 12, w = PB_Display->width() - kTraceLeft;
  TraceHeight = std::max(0, h);
  TraceWidth = std::max(0, w);
  const int step = static_cast<int>(DelphiRound(1.5L * h));
  for (int n = 0; n < analyser::kChannels; ++n) {
    TKanalDisplay* t = Traces[static_cast<std::size_t>(n)];
    t->setGeometry(kTraceLeft, n * step + 12, TraceWidth, TraceHeight);
    Labels[static_cast<std::size_t>(n)]->setGeometry(2, t->y() + h / 2 - 4, 50, 20);
  }
  cursorOverlay_->raise();
}

void TMyAnalyser::SetWindowCaption(const std::string& caption) { setWindowTitle(Q(caption)); }

// ---- properties ----

void TMyAnalyser::SetAufnahme(bool recording) {
  aufnahme_ = recording;
  ShowLamp(recording);
  // The end of a sweep also empties the progress bar; its start leaves the bar to StoreSample.
  if (!recording) {
    Progress = 0;
    PaintBox1->update();
  }
}

void TMyAnalyser::SetDisplayColor(TColor color) {
  DisplayColor = color;
  Fill(P_Display, color);
}

int TMyAnalyser::TriggerIndex() const { return TriggerCombo->currentIndex(); }

void TMyAnalyser::SetTriggerIndex(int index) {
  TriggerCombo->setCurrentIndex(ListIndex(index, TriggerCombo->count()));
  // The selection is read back from the list, so the start button fits what the list has taken and
  // not what was asked for.
  SB_Start->setVisible(TriggerCombo->currentIndex() == analyser::kManual);
}

void TMyAnalyser::SetToolsVisible(bool visible) {
  ToolsVisible = visible;
  TriggerGroup->setVisible(visible);
  TimebaseGroup->setVisible(visible);
  ToolBtn->setIcon(ToolGlyph(visible));
  Layout();
}

// Clearing the list loses the selection, so its index is kept and set again. The three fixed items
// come first, which makes channel n item 3 + n, channel 7 for example item 10. It has to run again
// after the names change, because the items are copies of the label texts.
void TMyAnalyser::RebuildTriggerList() {
  const int index = TriggerCombo->currentIndex();
  TriggerCombo->clear();
  TriggerCombo->addItem(Q(ByLanguage("Manuell", "Manual", "Manuel")));
  TriggerCombo->addItem(Q(ByLanguage("Schleife", "Loop", "Boucle")));
  TriggerCombo->addItem(Q(ByLanguage("Extern", "External", "Externe")));
  for (TLabel_D* l : Labels) TriggerCombo->addItem(l->text());
  TriggerCombo->setCurrentIndex(index);
}

void TMyAnalyser::TriggerComboChange() { SetTriggerIndex(TriggerCombo->currentIndex()); }

int TMyAnalyser::ClockMode() const {
  if (RB_Time->isChecked()) return analyser::kTimeClock;
  if (RB_Ext->isChecked()) return analyser::kExternalClock;
  return analyser::kSystemClock;
}

int TMyAnalyser::SystemClockIndex() const { return CB_Systemtakt->currentIndex(); }
int TMyAnalyser::TimeClockIndex() const { return CB_TimeBase->currentIndex(); }

void TMyAnalyser::RB_SystemClick() {
  CB_Systemtakt->setEnabled(true);
  CB_TimeBase->setEnabled(false);
  SetAufnahme(false);
}

void TMyAnalyser::RB_TimeClick() {
  CB_Systemtakt->setEnabled(false);
  CB_TimeBase->setEnabled(true);
  SetAufnahme(false);
}

void TMyAnalyser::RB_ExtClick() {
  CB_Systemtakt->setEnabled(false);
  CB_TimeBase->setEnabled(false);
  SetAufnahme(false);
}

// Checking one radio button releases the others in the group; the click method then enables the
// list that belongs to the mode and ends the running sweep. An unknown mode changes nothing.
void TMyAnalyser::CheckClockMode(int mode) {
  switch (mode) {
    case analyser::kSystemClock: RB_System->setChecked(true); RB_SystemClick(); break;
    case analyser::kTimeClock: RB_Time->setChecked(true); RB_TimeClick(); break;
    case analyser::kExternalClock: RB_Ext->setChecked(true); RB_ExtClick(); break;
    default: break;
  }
}

// The samples start at byte 1, so a sweep leaves the flag set here as it is.
void TMyAnalyser::SetFill(bool fill) {
  for (TKanalDisplay* t : Traces) t->Buffer[0] = fill ? 1 : 0;
  RepaintChannels();
}

// ---- samples ----

void TMyAnalyser::StoreSample(int position, std::uint8_t bits) {
  if (position < 0 || position >= analyser::kSamples) return;
  for (int n = 0; n < analyser::kChannels; ++n)
    Traces[static_cast<std::size_t>(n)]->Buffer[static_cast<std::size_t>(position + 1)] = (bits >> n) & 1;
  Progress = position + 1;
  PaintBox1->update();
}

std::uint8_t TMyAnalyser::Sample(int channel, int position) const {
  // Outside the channels or the sweep the answer is 0, the same as for a low level.
  if (channel < 0 || channel >= analyser::kChannels || position < 0 || position >= analyser::kSamples) return 0;
  return Traces[static_cast<std::size_t>(channel)]->Buffer[static_cast<std::size_t>(position + 1)];
}

void TMyAnalyser::RepaintChannels() {
  for (TKanalDisplay* t : Traces) t->update();
}

// ---- settings ----

void TMyAnalyser::ApplySettings(const AnalyserComponentRecord& s, TFP_Element* element) {
  applied_ = s;
  const std::function<void()> doubleClick = DoubleClickOf(element);
  // Without an element the double-click handlers set earlier stay in place.
  if (element) static_cast<TAnalyserDisplay*>(PB_Display)->OnDoubleClick = doubleClick;
  for (int n = 0; n < analyser::kChannels; ++n) {
    const std::size_t i = static_cast<std::size_t>(n);
    Labels[i]->setText(Q(s.Block.Names[i]));
    if (element) Labels[i]->OnDoubleClick = doubleClick;
    Traces[i]->Color = s.Colors[i];
    Labels[i]->SetFontColor(s.Colors[i]);
  }
  // If a record has more than one mode set, the last one checked here wins; if it has none, the
  // present mode stays. Each call also ends a running sweep.
  if (s.Block.SystemMode) CheckClockMode(analyser::kSystemClock);
  if (s.Block.TimeMode) CheckClockMode(analyser::kTimeClock);
  if (s.Block.ExternalMode) CheckClockMode(analyser::kExternalClock);
  CB_Systemtakt->setCurrentIndex(ListIndex(s.Block.SystemIndex, analyser::kSystemClocks));
  CB_TimeBase->setCurrentIndex(ListIndex(s.Block.TimeIndex, analyser::kTimeClocks));
  FormBounds = TRect(s.Block.Left, s.Block.Top, s.Block.Left + s.Width, s.Block.Top + s.Height);
  // The list needs the new names from the loop above, and the record's trigger index can only be
  // selected once the items are there.
  RebuildTriggerList();
  SetTriggerIndex(s.TriggerIndex);
  cb_Fill->setChecked(s.Fill);
  SetFill(s.Fill);
  // Settings puts no polarity into the record, so applying one always returns to positive.
  SetTriggerPositiv(true);
  LayoutChannels();
  SetPrintRecord(s.Print);
}

AnalyserComponentRecord TMyAnalyser::Settings() const {
  AnalyserComponentRecord s;
  for (int n = 0; n < analyser::kChannels; ++n) {
    const std::size_t i = static_cast<std::size_t>(n);
    s.Block.Names[i] = Labels[i]->text().toStdString();
    s.Colors[i] = Traces[i]->Color;
  }
  s.Block.SystemMode = RB_System->isChecked();
  s.Block.TimeMode = RB_Time->isChecked();
  s.Block.ExternalMode = RB_Ext->isChecked();
  // The index applied last goes along with the current one, for the case that it did not fit the
  // list and the control shows something else.
  s.Block.SystemIndex = static_cast<std::int16_t>(
      StoredIndex(CB_Systemtakt->currentIndex(), applied_.Block.SystemIndex, analyser::kSystemClocks));
  s.Block.TimeIndex =
      static_cast<std::int16_t>(StoredIndex(CB_TimeBase->currentIndex(), applied_.Block.TimeIndex, analyser::kTimeClocks));
  s.Block.Left = static_cast<std::int16_t>(FormBounds.Left);
  s.Block.Top = static_cast<std::int16_t>(FormBounds.Top);
  s.TriggerIndex = StoredIndex(TriggerCombo->currentIndex(), applied_.TriggerIndex, TriggerCombo->count());
  // The size comes from FormBounds because a docked window fills its element, and its own width
  // would be the element's.
  s.Width = FormBounds.Width();
  s.Height = FormBounds.Height();
  s.Fill = cb_Fill->isChecked();
  s.Print = PrintRecord();
  return s;
}

// ---- measuring cursor ----

void TMyAnalyser::DrawCursor(int x) {
  x = std::max(x, kTraceLeft);
  if (CursorShown && CursorX == x) {
    CursorShown = false;
  } else {
    CursorShown = true;
    CursorX = x;
  }
  cursorOverlay_->update();
}

void TMyAnalyser::CursorDown(int x, bool rightOrMiddle) {
  if (!rightOrMiddle) return;
  // A cursor still showing is hidden first; without this, a press at its own x would switch it off
  // instead of showing it.
  if (CursorShown) DrawCursor(CursorX);
  raise();
  DrawCursor(x);
}

void TMyAnalyser::CursorMove(int x) {
  if (!CursorShown) return;
  // Hide, then show: a move from 60 to 40 hides the line at 60 and, since 40 is limited to 60,
  // shows it there again.
  DrawCursor(CursorX);
  DrawCursor(x);
}

void TMyAnalyser::CursorUp(bool rightOrMiddle) {
  // The cursor shows only while the button is held.
  if (rightOrMiddle && CursorShown) DrawCursor(CursorX);
}

// ---- printing ----

void TMyAnalyser::PaintPage(TCanvas& canvas, bool bw, bool background, const TPageTarget& target) {
  const int w = PB_Display->width(), h = PB_Display->height();
  const int n = static_cast<int>(Print.Comments.size());
  if (!MapPage(canvas, target, w, h, 10 * n)) return;
  const int left = PB_Display->x();
  TFont font = PageFont(12, true);
  canvas.Font = font;
  canvas.Brush.Style = bsClear;
  if (!Print.Headline.empty()) {
    int tw = canvas.TextWidth(Print.Headline);
    if (tw > w && tw > 0) {
      // Multiplying before dividing keeps the integer arithmetic usable: a height of 12 and a
      // headline of 600 on a width of 348 give 6, while 348 / 600 alone would be 0. The text is
      // then measured again so that it is centred by its new width.
      font.Height = font.Height * w / tw;
      canvas.Font = font;
      tw = canvas.TextWidth(Print.Headline);
    }
    canvas.TextOut(left + (w - tw) / 2, -static_cast<int>(DelphiRound(1.5L * font.Height)), Print.Headline);
  }
  font.Style = 0;
  font.Height = 10;
  for (int k = 0; k < n; ++k) {
    const std::string& line = Print.Comments[static_cast<std::size_t>(k)];
    canvas.Font = font;
    const int tw = canvas.TextWidth(line);
    // A wide line shrinks the font for itself and every line after it.
    if (tw > w && tw > 0) {
      font.Height = font.Height * w / tw;
      canvas.Font = font;
    }
    canvas.TextOut(left, h + font.Height * (k + 1), line);
  }
  canvas.Pen = {clr::Black, 1};
  // The rectangle covers the whole diagram, so it has to come before the traces and names.
  canvas.Brush = {background ? (bw ? 0xC0C0C0 : DisplayColor) : clr::White, bsSolid};
  canvas.Rectangle(0, 0, w, h);
  TFont name = PageFont(12, false);
  for (int c = 0; c < analyser::kChannels; ++c) {
    TKanalDisplay* t = Traces[static_cast<std::size_t>(c)];
    // Moves the origin to the trace's corner, so that PrintTrace can draw from 0, 0 as on its own
    // widget. The page's origin is restored after the loop.
    canvas.SetWindowOrg(-pageX_ - t->x(), -pageY_ - t->y());
    t->PrintTrace(canvas, bw);
    // The name takes its screen colour only where the display's colour is printed behind it.
    name.Color = !bw && background ? Labels[static_cast<std::size_t>(c)]->FontColor : clr::Black;
    canvas.Font = name;
    canvas.Brush.Style = bsClear;
    const std::string text = Labels[static_cast<std::size_t>(c)]->text().toStdString();
    // Negative x lies left of the trace: with the trace at 60, a name 30 wide runs from 20 to 50.
    canvas.TextOut(-10 - canvas.TextWidth(text), (t->height() - canvas.TextHeight(text)) / 2, text);
  }
  canvas.SetWindowOrg(-pageX_, -pageY_);
}

void InstallAnalyserWindows() {
  // The cast to the interface gives the lambda the return type the factory pointer needs. The new
  // window has no parent until it is docked.
  analyser::WindowFactory = [] { return static_cast<IAnalyserWindow*>(new TMyAnalyser()); };
}
