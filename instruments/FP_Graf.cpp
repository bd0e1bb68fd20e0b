/*
 * Implements a Y(t) plotter element for a Qt instrument panel. AddSample stores timed values per
 * channel in samples_, which the curves of Graf read by pointer; when the visible range changes,
 * RebuildCurves picks the sample indices to draw. Buttons, menu entries and web clicks end in
 * Command, which changes the view itself but hands recording, playback and stopping to the
 * OnRecord, OnPlay and OnStop callbacks. Sample indices are computed from the single SamplePeriod,
 * so a new period clears the samples unless a playback runs. Settings travel through the project
 * stream, the run-time state in an INI file and the property dialog; GRF files carry recordings.
 */
#include "instruments/FP_Graf.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "core/DataFiles.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "core/ui/ToolIcons.h"
#include "instruments/Graf.h"
#include "instruments/GrfFile.h"
#include "instruments/InstrumentForm.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/GraphicsQt.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/QtText.h"

namespace {

// Default colour of each channel, by channel index. The constructor sets them; a project block, a
// GRF file or the dialog can replace them later.
constexpr TColor kCurveColors[yt::kChannels] = {0x0000FF, 0xFF0000, 0x008000, 0xFF00FF};
constexpr char kGrfFilter[] = "Graph (*.GRF)|*.GRF";

// Commands of the buttons, menu and hot keys.
enum : int {
  // These numbers sit in the Tag property of the buttons and in the menu table. Hot keys and web
  // actions have numberings of their own: zoom reset is 14 here, action 9 as a hot key and action
  // 3 on the web page, so the three must not be mixed.
  cmRecord = 1,
  cmStop = 2,
  cmClear = 3,
  cmZoomAll = 5,
  cmPreview = 6,
  cmSave = 7,
  cmLoad = 8,
  cmSettings = 9,
  cmClipboard = 10,
  cmZoomYIn = 11,
  cmZoomYOut = 12,
  cmPlay = 13,
  cmZoomReset = 14,
  cmPreviousPage = 15,
  cmNextPage = 16,
  cmZoomXIn = 17,
  cmZoomXOut = 18,
};

struct TButtonRow {
  // A pointer to member, so that one loop in the constructor can create each button and store it
  // in its own field, and Buttons() can read it back.
  QToolButton* TYT_Control::*Button;
  int Left, Top, Tag;
  TLanguageTexts Hint;
  const char* Glyph;
  // A picture in place of the glyph.
  const char* Icon = nullptr;
};

// Tag is the command a click runs, so a new button needs a row here and a case in Command. The row
// with the largest Left also fixes ButtonsRight, which limits the time-base list and the start of
// the read-outs; a button placed further right moves both.
const TButtonRow kButtons[] = {
    {&TYT_Control::SB_Start, 1, 1, cmRecord, {"Aufnahme", "Record", "Rec"}, "\u25CF"},
    {&TYT_Control::SB_Stop, 23, 1, cmStop, {"Stop", "Stop", "Stop"}, "\u25A0"},
    {&TYT_Control::SB_Print, 45, 1, cmPreview, {"Drucken", "Print", "Imprimer"}, "P", "print"},
    {&TYT_Control::SB_Load, 67, 1, cmLoad, {"Laden", "Load", "Charger"}, "L", "open"},
    {&TYT_Control::SB_Save, 89, 1, cmSave, {"Speichern", "Save", "Sauver"}, "S", "save"},
    {&TYT_Control::SB_Clipboard, 111, 1, cmClipboard, {"Zwischenablage", "Clipboard", "Presse-papiers"}, "C", "copy"},
    {&TYT_Control::SB_ZoomPlus, 1, 23, cmZoomYIn, {"Zoom Y+", "Zoom +", "Zoomer +"}, "Y+", "zoom-in-y"},
    {&TYT_Control::SB_ZoomMinus, 23, 23, cmZoomYOut, {"Zoom Y-", "Zoom -", "Zoomer -"}, "Y-", "zoom-out-y"},
    {&TYT_Control::sb_ZoomXPlus, 45, 23, cmZoomXIn, {"Zoom X+", "Zoom X+", "Zoom X+"}, "X+", "zoom-in-x"},
    {&TYT_Control::sb_ZoomXMinus, 67, 23, cmZoomXOut, {"Zoom X-", "Zoom X-", "Zoom X-"}, "X-", "zoom-out-x"},
    {&TYT_Control::SB_ZoomAll, 89, 23, cmZoomAll, {"Zoom Alles", "Zoom all", "Zoomer tout"}, "A", "zoom-all"},
    {&TYT_Control::sb_ZoomReset, 111, 23, cmZoomReset, {"Zoom Reset", "Zoom Reset", "Zoomer reset"}, "R", "zoom-reset"},
    {&TYT_Control::sb_PageMinus,
     133,
     23,
     cmPreviousPage,
     {"Vorherige Seite", "Previous page", "Prochaine précédente"},
     "<",
     "move-left"},
    {&TYT_Control::sb_PagePlus,
     155,
     23,
     cmNextPage,
     {"Nächste Seite", "Next page", "Prochaine suivante"},
     ">",
     "move-right"},
    {&TYT_Control::SB_YRange, 177, 23, cmSettings, {"Eigenschaften", nullptr, nullptr}, "E", "properties"},
    {&TYT_Control::SB_Play, 201, 23, cmPlay, {"Wiedergabe", "Play", "Play"}, "\u25B6"},
};

struct TMenuRow {
  TLanguageTexts Caption;
  int Command;  // 0: a separator
};

// The order matters: entries are addressed by their position in the menu, separators included.
// ShowPlayback, for instance, takes position 1 for playback. An entry inserted before others
// shifts these positions, so the code that uses them has to change along with the table.
const TMenuRow kMenu[] = {
    {{"Aufnahme", "Record", "Record"}, cmRecord},
    {{"Wiedergabe", "Play", "Play"}, cmPlay},
    {{"Stop", "Stop", "Stop"}, cmStop},
    {{"-", "-", "-"}, 0},
    {{"Einstellungen...", "Settings...", "Setup..."}, cmSettings},
    {{"-", "-", "-"}, 0},
    {{"Zoom alles", "Zoom all", "Zoomer tout"}, cmZoomAll},
    {{"Zoom reset", "Zoom reset", "Zoom reset"}, cmZoomReset},
    {{"-", "-", "-"}, 0},
    {{"Laden...", "Load...", "Charger..."}, cmLoad},
    {{"Speichern...", "Save...", "Sauver..."}, cmSave},
    {{"Drucken...", "Print...", "Imprimer..."}, cmPreview},
    {{"Zwischenablage", "Clipboard", "Presse-papiers"}, cmClipboard},
};

// Web actions that click a button of the bar.
struct TWebButton {
  // The number that arrives in WebAction and is written into the image map by WriteControlsHtml.
  // Both use the same table, so page and handler cannot drift apart.
  int Action;
  QToolButton* TYT_Control::*Button;
};
const TWebButton kWebButtons[] = {
    {6, &TYT_Control::SB_Start},      {7, &TYT_Control::SB_Stop},       {13, &TYT_Control::SB_Play},
    {4, &TYT_Control::SB_ZoomPlus},   {5, &TYT_Control::SB_ZoomMinus},  {3, &TYT_Control::sb_ZoomReset},
    {11, &TYT_Control::SB_ZoomAll},   {10, &TYT_Control::sb_PagePlus},  {9, &TYT_Control::sb_PageMinus},
    {14, &TYT_Control::sb_ZoomXPlus}, {15, &TYT_Control::sb_ZoomXMinus},
};
// Kept out of the table because the toggle button belongs to the element, not to the bar, and
// stays reachable on the page while the bar is hidden. The number must not occur in the table
// above.
constexpr int kToggleAction = 16;

// The toggle button's two glyphs: 0 an arrow up (bar hidden), 1 an arrow down (bar shown).
QPixmap ToggleGlyph(bool down) {
  return instrument::ArrowGlyph(11, down ? QPolygon({QPoint(1, 3), QPoint(9, 3), QPoint(5, 8)})
                                         : QPolygon({QPoint(1, 8), QPoint(9, 8), QPoint(5, 3)}));
}

// What the run-time state holds of the settings.
auto StateValues(const TFPGraf& e) {
  // The tuple holds copies, so one taken before the dialog's values are applied can be compared
  // with one taken afterwards. The bar's visibility is part of the stored state too, but the
  // dialog cannot change it, so it is not compared.
  return std::tuple(static_cast<double>(e.YLow), static_cast<double>(e.YHigh), e.Unit, e.SampleRateIndex,
                    e.Graf->SoftScroll, e.Graf->AutoZoom);
}

std::string Truncated(std::string s, std::size_t n) {
  // Counts bytes, not characters. With n = 10, a text of 11 bytes loses its last one; a shorter
  // text comes back unchanged. Ten is also the length the project block gives the unit.
  if (s.size() > n) s.resize(n);
  return s;
}

}  // namespace

// ---- operating bar ----

TYT_Control::TYT_Control(QWidget* parent) : QWidget(parent) {
  // The whole bar is built from kButtons with fixed coordinates. The read-outs get no position
  // here, since it depends on the element's width: TFPGraf::Layout sets it.
  resize(kWidth, kHeight);
  P_Speedbar = new QFrame(this);
  P_Speedbar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  P_Speedbar->setGeometry(0, 0, kWidth, kHeight);
  for (const TButtonRow& row : kButtons) {
    auto* b = new QToolButton(P_Speedbar);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(row.Left, row.Top, kButtonSize, kButtonSize);
    // The click handler connected by TFPGraf reads the command back from this property, so a
    // button without it would run command 0, which does nothing.
    b->setProperty("Tag", row.Tag);
    b->setText(QString::fromUtf8(row.Glyph));
    if (row.Icon) {
      b->setIcon(ToolIcon(row.Icon));
      b->setIconSize(QSize(16, 16));
      b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // A row with only its first text goes through Translate; the others carry their own texts and
    // choose by language, with the first text as the fallback passed along.
    const bool translated = row.Hint[1] == nullptr;
    b->setToolTip(Q(translated ? Translate(row.Hint[0]) : ByLanguage(row.Hint, row.Hint[0])));
    this->*row.Button = b;
  }
  SB_Start->setStyleSheet("color: red;");
  Label1 = new QLabel(Q(Translate("Abtastrate")), P_Speedbar);
  Label1->setGeometry(133, 1, kCaptionWidth, 10);
  QFont small = Label1->font();
  small.setPixelSize(9);
  Label1->setFont(small);
  TB_Combo = new QComboBox(P_Speedbar);
  TB_Combo->setGeometry(133, 11, 65, 12);
  TB_Combo->setFocusPolicy(Qt::NoFocus);
  TB_Combo->setStyleSheet("QComboBox { background: black; color: aqua; }");
  for (const yt::TTimeBase& t : yt::kTimeBaseTable) TB_Combo->addItem(QString::fromLatin1(t.Name));
  // Must follow the filling of the list, because it measures the entries.
  WidenTimeBaseList();
  Panel1 = new QFrame(P_Speedbar);
  StatusLabel = new QLabel("STOP", Panel1);
  StatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  xPosLabel = new QLabel(Panel1);
  yPosLabel = new QLabel(Panel1);
  for (QLabel* l : {xPosLabel, yPosLabel}) l->setFont(small);
}

void TYT_Control::WidenTimeBaseList() {
  // 65 units cut a name such as "100 ms" in this font: the list grows to the widest name,
  // at most up to the read-outs.
  TB_Combo->ensurePolished();
  // The style is asked how much of the list's width is left for text, since frame and arrow take a
  // part that differs between styles and is only known once the style sheet has been applied.
  QStyleOptionComboBox shown;
  shown.initFrom(TB_Combo);
  shown.subControls = QStyle::SC_All;
  const QRect room =
      TB_Combo->style()->subControlRect(QStyle::CC_ComboBox, &shown, QStyle::SC_ComboBoxEditField, TB_Combo);
  int widest = 0;
  for (int i = 0; i < TB_Combo->count(); ++i)
    widest = std::max(widest, TB_Combo->fontMetrics().horizontalAdvance(TB_Combo->itemText(i)));
  const QRect r = TB_Combo->geometry();
  // Widest text plus what frame and arrow need. If 45 of the 65 units are left for text and the
  // widest name takes 60, the width becomes 60 + 65 - 45 = 80. The bounds cannot cross: the list
  // starts at 133 and the last button at 201, so the upper one is more than 65.
  const int width = std::clamp(widest + r.width() - room.width(), r.width(), ButtonsRight() - r.left());
  TB_Combo->setGeometry(r.left(), r.top(), width, r.height());
}

int TYT_Control::ButtonsRight() {
  int right = 0;
  for (const TButtonRow& row : kButtons) right = std::max(right, row.Left + kButtonSize);
  return right;
}

std::vector<QToolButton*> TYT_Control::Buttons() const {
  std::vector<QToolButton*> out;
  for (const TButtonRow& row : kButtons) out.push_back(this->*row.Button);
  return out;
}

// ---- element ----

TFPGraf::TFPGraf() {
  for (const yt::TTimeBase& t : yt::kTimeBaseTable) TimeBaseNames.emplace_back(t.Name);
  // The position in this list is the ActionIndex that HotkeyDown and HotkeyUp switch on: "= REC"
  // is 1, "= PRT" is 5, "= TB-" is 13. Entries may be added at the end, but reordering them would
  // give stored keys another meaning unless the cases follow.
  HotkeyActions = {" ---",  "= REC", "= STP", "= PLY", "= CPY", "= PRT", "= ZM+",
                   "= ZM-", "= ZMA", "= ZMR", "= SC+", "= SC-", "= TB+", "= TB-"};
  HotkeyActionNames = HotkeyActions;
  for (int i = 0; i < 10; ++i) {
    auto h = std::make_unique<THotkey>();
    h->OnKeyDown = [this](THotkey* k) { HotkeyDown(k); };
    h->OnKeyUp = [this](THotkey* k) { HotkeyUp(k); };
    Hotkeys.push_back(std::move(h));
  }
  Hint = ByLanguage("Y(t)-Schreiber", "Y(t)-Plotter", "Plotteur-Y(t)");
  HintergrundFarbe = clr::White;
  Timer.SetEnabled(false);
  Timer.SetInterval(10);

  Graf = new TGraf(this);
  Graf->BevelOuter = bvNone;
  Graf->BevelInner = bvNone;
  Graf->BorderWidth = 0;
  Graf->SetTimeMode(tmZeit);
  Graf->AutoZoom = false;
  Graf->SetStartZeit(yt::Now());
  Graf->PrintSettings = instrument_panel::NewPrintSettings();
  // The curve at index c always shows channel c; saving, loading and the dialog rely on it. The
  // pointer refers to the vector object inside samples_, not to its data, so it stays valid when
  // the vector grows or is swapped empty.
  for (int c = 0; c < yt::kChannels; ++c) {
    TKurve* k = Graf->AddCurve();
    k->Color = kCurveColors[c];
    k->Samples = &samples_[static_cast<std::size_t>(c)];
  }
  Graf->UnitLabel->SetCaption(Unit);
  // Display lists hold indices chosen for one range and width, so a changed zoom makes them stale
  // and they are built anew.
  Graf->OnZoomChanged = [this] { RebuildCurves(); };
  Graf->Raster->OnPosition = [this] { ShowPosition(); };

  Bar = new TYT_Control(this);
  for (QToolButton* b : Bar->Buttons())
    QObject::connect(b, &QToolButton::clicked, this, [this, b] { Command(b->property("Tag").toInt()); });
  // Qt emits activated only for a choice by the user. Code that calls setCurrentIndex therefore
  // has to call TimeBaseChanged itself if the choice is to count, as the hot keys and WebValue do.
  QObject::connect(Bar->TB_Combo, &QComboBox::activated, this, [this](int) { TimeBaseChanged(); });
  Bar->TB_Combo->setCurrentIndex(SampleRateIndex);

  ToggleButton = new QToolButton(this);
  ToggleButton->setAutoRaise(true);
  ToggleButton->setFocusPolicy(Qt::NoFocus);
  ToggleButton->resize(15, 15);
  QObject::connect(ToggleButton, &QToolButton::clicked, this, [this] { ToggleControls(); });

  PopupMenu = new QMenu(this);
  for (const TMenuRow& row : kMenu) {
    QAction* a = row.Command ? PopupMenu->addAction(Q(ByLanguage(row.Caption, row.Caption[0]))) : PopupMenu->addSeparator();
    if (row.Command) {
      const int command = row.Command;
      QObject::connect(a, &QAction::triggered, this, [this, command] { Command(command); });
    }
  }

  // Sizing comes last because it ends in Layout, which touches the graph, the bar and the toggle
  // button. ResetRange and Follow come after it in turn, as Follow derives the time range from the
  // grid's width.
  SetBounds(Left, Top, 320, 192);
  SetBedienteilSichtbar(true);
  ResetRange();
  Follow(1);
}

TFPGraf::~TFPGraf() {
  // The timer is stopped and its callback dropped first, so that no tick reaches an element whose
  // members are already being taken down.
  Timer.SetEnabled(false);
  Timer.OnTimer = nullptr;
  // The widget's curves point into the samples, which go before the children.
  for (TKurve* k : Graf->Curves) k->Samples = nullptr;
}

void TFPGraf::Layout() {
  // Places the children inside the frame: the graph on top, the bar at the bottom edge. With the
  // bar hidden the graph takes the full height, but the bar still gets its geometry, so showing it
  // needs no other steps.
  const int fw = FrameWidth();
  const int w = std::max(0, Width - 2 * fw), h = std::max(0, Height - 2 * fw);
  const int bar = BedienteilSichtbar ? TYT_Control::kHeight : 0;
  Graf->setGeometry(fw, fw, w, std::max(0, h - bar));
  // A hidden widget gets its resize event only when shown; the grid's width counts now.
  Graf->Relayout();
  Bar->setGeometry(fw, fw + h - TYT_Control::kHeight, w, TYT_Control::kHeight);
  Bar->P_Speedbar->setGeometry(0, 0, w, TYT_Control::kHeight);
  // The read-outs keep right of the buttons: over a bar narrower than its whole width they
  // would lie on the last buttons and take their clicks.
  const int readouts = std::max(w - 115, TYT_Control::ButtonsRight() + 1);
  // In a bar 400 wide, with the buttons ending before 285, the read-outs start at 285 and take
  // min(113, 400 - 2 - 285) = 113, leaving 2 at the right edge. In a narrower bar they shrink,
  // down to no width at all, rather than cover buttons.
  Bar->Panel1->setGeometry(readouts, 2, std::max(0, std::min(113, w - 2 - readouts)), TYT_Control::kHeight - 4);
  const int labels = std::max(0, Bar->Panel1->width() - 3);
  Bar->StatusLabel->setGeometry(0, 0, labels, 14);
  Bar->xPosLabel->setGeometry(0, 14, labels, 13);
  Bar->yPosLabel->setGeometry(0, 27, labels, 13);
  // The caption over the time-base list may reach over the read-outs' corner left of the
  // right-aligned status, where a long translation finds the room it needs.
  int status = 0;
  for (const char* t : {"REC", "PLAY", "STOP"})
    status = std::max(status, Bar->StatusLabel->fontMetrics().horizontalAdvance(QString::fromLatin1(t)));
  const QRect caption = Bar->Label1->geometry();
  // The caption may reach to the left edge of the widest status word, not just of the current one,
  // so it need not be laid out again when the status changes.
  const int captionRoom = std::min(w, Bar->Panel1->x() + labels - status) - caption.left();
  const int captionWidth = Bar->Label1->fontMetrics().horizontalAdvance(Bar->Label1->text());
  // The inner maximum keeps the upper bound from falling below the lower one in a narrow bar,
  // which std::clamp does not allow.
  Bar->Label1->setGeometry(
      caption.left(), caption.top(),
      std::clamp(captionWidth, TYT_Control::kCaptionWidth, std::max(TYT_Control::kCaptionWidth, captionRoom)),
      caption.height());
  Bar->Label1->raise();
  Bar->setVisible(BedienteilSichtbar);
  // Bottom left corner of the graph, one pixel inside; 15 is the height given to the button in the
  // constructor. It moves with the graph's lower edge when the bar is shown or hidden.
  ToggleButton->move(fw + 1, Graf->y() + Graf->height() - 15 - 1);
  ToggleButton->raise();
}

void TFPGraf::ElementResized(int, int, int, int) { Layout(); }

void TFPGraf::resizeEvent(QResizeEvent* event) {
  TPanelElement::resizeEvent(event);
  Layout();
}

void TFPGraf::RepaintAll() {
  Graf->PlotPanel->update();
  Graf->XScale->update();
  Graf->YScale->update();
  update();
}

int TFPGraf::IndexAt(double time) const {
  // Turns a time into the nearest sample index: with a period of 0.1 s, 0.32 s gives 3. The bounds
  // are tested on the floating value, before the conversion to int could overflow, and the negated
  // tests also catch NaN, which ends at the lower bound. Callers must still limit the result to
  // the samples present.
  const double i = std::nearbyint(time / SamplePeriod);
  if (!(i > -2e9)) return -2'000'000'000;
  if (!(i < 2e9)) return 2'000'000'000;
  return static_cast<int>(DelphiRound(time / SamplePeriod));
}

// ---- settings and time base ----

void TFPGraf::ApplyTimeBase() {
  // An index outside the table is kept in SampleRateIndex but shown as no selection, and period
  // and samples stay as they are. A valid index goes through SetSamplePeriod and so clears the
  // samples even when the period is the same, unless a playback runs.
  if (SampleRateIndex >= 0 && SampleRateIndex < yt::kTimeBases) {
    Bar->TB_Combo->setCurrentIndex(SampleRateIndex);
    SetSamplePeriod(yt::kTimeBaseTable[static_cast<std::size_t>(SampleRateIndex)].Period);
  } else {
    Bar->TB_Combo->setCurrentIndex(-1);
  }
}

// The samples go because their positions are computed from the one current period; kept under a
// new one, they would be looked up at wrong indices. A running recording or playback is then
// stopped and started again. Playing is noted before OnStop, since SetRecording(false) resets it
// and the restart could not tell which of the two to start.
void TFPGraf::SetSamplePeriod(double seconds) {
  SamplePeriod = seconds;
  if (OnRateChanged) OnRateChanged();
  if (!Playing) Clear();
  if (Recording) {
    // A new period cannot continue the old recording: restart it.
    const bool wasPlaying = Playing;
    if (OnStop) OnStop();
    if (wasPlaying) {
      if (OnPlay) OnPlay();
    } else if (OnRecord) {
      OnRecord();
    }
  }
}

// Only the index is taken over. SamplePeriod and the samples stay untouched, so a recording on
// display keeps the spacing it was taken with.
void TFPGraf::TimeBaseChanged() { SampleRateIndex = static_cast<std::int16_t>(Bar->TB_Combo->currentIndex()); }

// Serves playback as well: Recording is true for both, and Playing tells them apart. Playing has
// to be set before the call with true, or the playback cursor stays hidden. The call with false
// resets it, so the next start counts as a recording unless it is set again.
void TFPGraf::SetRecording(bool recording) {
  Recording = recording;
  Graf->RecordingLock = recording;
  Graf->Raster->Locked = recording;
  Graf->AxisLabel->setVisible(!recording);
  Bar->xPosLabel->clear();
  Bar->yPosLabel->clear();
  Bar->TB_Combo->setEnabled(!recording);
  if (!recording) Playing = false;
  Graf->PlaybackCursor->setVisible(Playing);
}

void TFPGraf::ShowStatus(yt::TStatus status) {
  static const struct {
    const char* Text;
    // Indexed by the numeric value of the status, so the rows must keep the order of yt::TStatus.
    // Layout measures the same three words to reserve their room; a new word belongs in both
    // places.
    const char* Color;
  } kStatus[] = {{"REC", "red"}, {"PLAY", "#008000"}, {"STOP", "black"}};
  const auto& s = kStatus[static_cast<int>(status)];
  Bar->StatusLabel->setText(s.Text);
  Bar->StatusLabel->setStyleSheet(QString("color: ") + s.Color + ";");
}

void TFPGraf::SetStartZeit(TDateTime start) { Graf->SetStartZeit(start); }

void TFPGraf::ShowPlayback(bool allowed) {
  Bar->SB_Play->setVisible(allowed);
  // Position 1 in kMenu is the playback entry; button and entry are switched together.
  PopupMenu->actions()[1]->setVisible(allowed);
}

void TFPGraf::PlaceCursor(double time) {
  // XToPixel counts from the grid's left edge, while the cursor is placed in the coordinates of
  // the grid's parent, hence the added offset.
  const int x = Graf->Raster->XToPixel(time);
  Graf->PlaybackCursor->setGeometry(x + Graf->Raster->x(), Graf->Raster->y(), 1, std::max(1, Graf->Raster->height()));
}

void TFPGraf::StartTimer(int intervalMs, std::function<void()> tick) {
  // There is one timer, so a second start replaces the callback and interval of the first. The
  // callback is in place before the timer is enabled; StopTimer goes the other way round, and by
  // dropping the callback it also releases whatever that had captured.
  Timer.OnTimer = std::move(tick);
  Timer.SetInterval(intervalMs);
  Timer.SetEnabled(true);
}

void TFPGraf::StopTimer() {
  Timer.SetEnabled(false);
  Timer.OnTimer = nullptr;
}

void TFPGraf::SetBedienteilSichtbar(bool visible) {
  BedienteilSichtbar = visible;
  ToggleButton->setIcon(ToggleGlyph(visible));
  Layout();
  Bar->raise();
  ToggleButton->raise();
}

void TFPGraf::ToggleControls() { SetBedienteilSichtbar(!BedienteilSichtbar); }

void TFPGraf::SetHintergrundFarbe(TColor color) {
  TPanelElement::SetHintergrundFarbe(color);
  Graf->SetBackground(color);
  RepaintAll();
}

void TFPGraf::ShowPosition() {
  Bar->xPosLabel->setText(Q(Graf->Raster->XReadout));
  Bar->yPosLabel->setText(Q(Graf->Raster->YReadout + " " + Unit));
}

// ---- samples and display ----

void TFPGraf::Clear() {
  // Swapping with an empty vector gives the memory back, which clear() would not do. The display
  // lists must be emptied too, as they hold indices into these vectors.
  for (auto& s : samples_) std::vector<TSamplePoint>().swap(s);
  for (TKurve* k : Graf->Curves) k->DisplayList.clear();
  Graf->Raster->ClearComments();
  // Inverted limits: the first sample is below the minimum and above the maximum, so it sets both.
  tMin_ = vMin_ = 1e30;
  tMax_ = vMax_ = -1e30;
  ResetRange();
  Follow(1);
  RepaintAll();
}

void TFPGraf::AddSample(int channel, double time, double value) {
  // A channel number out of range is dropped without a message. A NaN value is stored and its time
  // counts, but it does not enter the value limits that ZoomAll uses.
  if (channel < 0 || channel >= yt::kChannels) return;
  auto& s = samples_[static_cast<std::size_t>(channel)];
  if (s.size() < grf::kMaxSamples) {
    // Doubling, capped at what a recorder holds: nothing is reserved before the first sample.
    if (s.size() == s.capacity()) s.reserve(std::min(grf::kMaxSamples, std::max<std::size_t>(256, 2 * s.capacity())));
    s.push_back({time, value});
    tMin_ = std::min(tMin_, time);
    tMax_ = std::max(tMax_, time);
    if (!std::isnan(value)) {
      vMin_ = std::min(vMin_, value);
      vMax_ = std::max(vMax_, value);
    }
  }
  // Reached by the sample that fills the channel, and again by each further one, which is no
  // longer stored. One full channel stops the recording for all of them.
  if (s.size() >= grf::kMaxSamples && OnStop) OnStop();
}

const std::vector<TSamplePoint>& TFPGraf::Channel(int channel) const {
  // An out-of-range number gives the nearest channel, so the returned reference is valid for any
  // argument.
  return samples_[static_cast<std::size_t>(std::clamp(channel, 0, yt::kChannels - 1))];
}

void TFPGraf::Follow(int pixels) {
  // Moves the visible range to the end of the recording. Automatic zoom shows everything;
  // otherwise a time window, if set, fixes the width of the range; otherwise one pixel stands for
  // one sample and the picture can be scrolled instead of redrawn.
  if (Graf->AutoZoom) {
    ZoomAll();
    return;
  }
  // The longest channel decides where the recording ends, since channels may hold different
  // numbers of samples.
  std::size_t n = 0;
  for (const auto& s : samples_) n = std::max(n, s.size());
  // In extended precision, as the stored period is multiplied out, and rounded once to the range.
  const Extended period = static_cast<double>(SamplePeriod);
  const Extended tEnd = period * static_cast<Extended>(n);
  const double yLo = Graf->YScale->YMin, yHi = Graf->YScale->YMax;
  if (TimeWindow > 0) {
    // With a period of 0.1 s, 50 samples and a window of 2 s, the end is at 5 s and the range runs
    // from 3 to 5. Before the window is full the range starts below zero.
    Graf->SetRange(static_cast<double>(tEnd - static_cast<double>(TimeWindow)), static_cast<double>(tEnd), yLo, yHi);
    // At most one repaint per pixel's worth of time.
    const std::int64_t now = Clock().PerformanceCounter();
    const double elapsed = static_cast<double>(now - LastRepaint) / static_cast<double>(Clock().PerformanceFrequency());
    // For a window of 10 s on 500 pixels this is 0.02 s: samples arriving faster would not move
    // the curve by a whole pixel.
    if (elapsed >= TimeWindow / std::max(1, Graf->PlotPanel->width())) {
      Graf->PlotPanel->update();
      Graf->XScale->update();
      LastRepaint = now;
    }
    return;
  }
  const int w = std::max(1, Graf->Raster->width());
  // With a period of 0.01 s, 500 samples and a grid 200 pixels wide, the range runs from 3 to 4.99
  // s. The right edge lies on the last sample, whose index is one less than their number.
  Graf->SetRange(static_cast<double>(tEnd - period * w), static_cast<double>(tEnd - period), yLo, yHi);
  // With fewer than two samples there is no line to shift yet, so the plot is redrawn completely,
  // which also removes an earlier picture.
  if (n < 2) {
    Graf->PlotPanel->update();
    Graf->XScale->update();
  } else {
    Graf->ScrollBy(pixels);
  }
}

void TFPGraf::RebuildCurves() {
  // Thins each channel to about one sample per pixel, so that drawing costs the same for a short
  // and a very long recording. Only indices are stored; the samples remain complete for saving and
  // for a closer zoom.
  const double xmin = static_cast<double>(Graf->Raster->XMin), xmax = static_cast<double>(Graf->Raster->XMax);
  const int w = std::max(1, Graf->Raster->width());
  for (int c = 0; c < yt::kChannels; ++c) {
    const auto& s = samples_[static_cast<std::size_t>(c)];
    if (s.size() <= 1) continue;
    TKurve* k = Graf->Curves[static_cast<std::size_t>(c)];
    k->DisplayList.clear();
    const long long count = static_cast<long long>(s.size());
    // The range may lie partly or wholly outside the recording, so both ends are limited to
    // existing samples before they serve as indices.
    const long long first = std::max(0, IndexAt(xmin));
    const long long last = std::min<long long>(IndexAt(xmax), count - 1);
    // Nothing of this channel in the window; the others are rebuilt all the same.
    if (first >= last) continue;
    // Samples per pixel, at least 1. For 0 to 10 s at a period of 0.01 s on 500 pixels it is 1000
    // / 500 = 2, so indices 0, 2, 4 and so on up to 1000 are taken.
    const double d = std::max(1.0, (xmax - xmin) / SamplePeriod / w);
    // One sample before the window, and after the loop one behind it where there is one, so that
    // the line runs to the edges of the grid instead of ending at the outermost visible samples.
    long long j = first > 0 ? first - 1 : first;
    long long step = 0;
    do {
      k->DisplayList.push_back(static_cast<std::size_t>(j));
      ++step;
      // Computed from the step number each time rather than by adding d, so that fractions do not
      // add up to a drift: d = 1.5 gives offsets 2, 3, 4, 6.
      j = first + static_cast<long long>(std::nearbyint(static_cast<double>(step) * d));
    } while (j <= last);
    if (j <= count - 1) k->DisplayList.push_back(static_cast<std::size_t>(j));
  }
}

// These two are not limited to the samples present: the first can be negative and the last can lie
// behind the end.
int TFPGraf::FirstVisibleIndex() const { return IndexAt(static_cast<double>(Graf->Raster->XMin)); }
int TFPGraf::LastVisibleIndex() const { return IndexAt(static_cast<double>(Graf->Raster->XMax)); }

void TFPGraf::ZoomAll() {
  // While a recording runs, the range belongs to Follow; only automatic zoom, which calls this
  // from there, may change it.
  if (Recording && !Graf->AutoZoom) return;
  double vLo = vMin_, vHi = vMax_;
  // A constant signal has no height to scale to, so it is placed in the middle of a wide range: a
  // steady 5 is shown between -99995 and 100005.
  if (vLo == vHi) {
    vLo -= 100000;
    vHi += 100000;
  }
  Graf->SetRange(tMin_, tMax_, vLo, vHi);
  RepaintAll();
}

void TFPGraf::ResetRange() {
  const double window = TimeWindow;
  // A set time window starts at zero again; without one the current time range stays and only the
  // value range returns to the configured limits.
  const double xLo = window > 0 ? 0 : Graf->XScale->XMin, xHi = window > 0 ? window : Graf->XScale->XMax;
  Graf->SetRange(xLo, xHi, YLow, YHigh);
  RepaintAll();
}

void TFPGraf::ZoomReset() { ResetRange(); }

void TFPGraf::NextPage() {
  // Shifts by exactly one visible width, from 0..10 to 10..20. The value range returns to the
  // configured limits, so a zoom in y is lost. Nothing stops at the end of the recording, and
  // PreviousPage can likewise go below zero.
  const double w = Graf->XScale->XMax - Graf->XScale->XMin;
  Graf->SetRange(Graf->XScale->XMin + w, Graf->XScale->XMax + w, YLow, YHigh);
  Graf->PlotPanel->update();
  Graf->XScale->update();
}

void TFPGraf::PreviousPage() {
  const double w = Graf->XScale->XMax - Graf->XScale->XMin;
  Graf->SetRange(Graf->XScale->XMin - w, Graf->XScale->XMax - w, YLow, YHigh);
  Graf->PlotPanel->update();
  Graf->XScale->update();
}

// ---- commands, hot keys, menu ----

void TFPGraf::Command(int command) {
  switch (command) {
    case cmRecord:
      // A new recording starts empty, so the old samples go before the callback runs. Playback,
      // further down, does not clear, and neither does stopping.
      Clear();
      if (OnRecord) OnRecord();
      break;
    case cmStop:
      if (OnStop) OnStop();
      Graf->Raster->update();
      break;
    case cmClear: Clear(); break;
    case cmZoomAll: ZoomAll(); break;
    case cmPreview: Graf->ShowPrintPreview(); break;
    case cmSave: {
      TSaveDialog dlg;
      dlg.Filter = kGrfFilter;
      dlg.DefaultExt = "GRF";
      dlg.OverwritePrompt = true;
      dlg.PathMustExist = true;
      if (dlg.Execute()) SaveGrf(dlg.FileName);
      break;
    }
    case cmLoad: {
      TOpenDialog dlg;
      dlg.Filter = kGrfFilter;
      dlg.DefaultExt = "GRF";
      dlg.FileMustExist = true;
      if (dlg.Execute()) LoadGrf(dlg.FileName);
      break;
    }
    case cmSettings: EditProperties(); break;
    case cmClipboard: Graf->CopyToClipboard(); break;
    case cmZoomYIn: Graf->ZoomYIn(); break;
    case cmZoomYOut: Graf->ZoomYOut(); break;
    case cmPlay:
      if (OnPlay) OnPlay();
      break;
    case cmZoomReset: ZoomReset(); break;
    case cmPreviousPage: PreviousPage(); break;
    case cmNextPage: NextPage(); break;
    case cmZoomXIn: Graf->ZoomXIn(); break;
    case cmZoomXOut: Graf->ZoomXOut(); break;
    default: break;
  }
}

void TFPGraf::HotkeyDown(THotkey* h) {
  QComboBox* combo = Bar->TB_Combo;
  // The numbers are positions in HotkeyActions, not commands. Action 5, printing, is missing
  // because it acts when the key is released, in HotkeyUp.
  switch (h->ActionIndex) {
    case 1: Command(cmRecord); break;
    case 2: Command(cmStop); break;
    case 3: Command(cmPlay); break;
    case 4: Graf->CopyToClipboard(); break;
    case 6: Graf->ZoomYIn(); break;
    case 7: Graf->ZoomYOut(); break;
    case 8: ZoomAll(); break;
    case 9: ZoomReset(); break;
    case 10: NextPage(); break;
    case 11: PreviousPage(); break;
    case 12:
      // The list is disabled while a recording or playback runs, and the key must respect that as
      // well. Changing the index in code does not emit activated, so TimeBaseChanged is called by
      // hand. At the last entry the key does nothing.
      if (combo->isEnabled() && combo->currentIndex() < combo->count() - 1) {
        combo->setCurrentIndex(combo->currentIndex() + 1);
        TimeBaseChanged();
      }
      break;
    case 13:
      if (combo->isEnabled() && combo->currentIndex() > 0) {
        combo->setCurrentIndex(combo->currentIndex() - 1);
        TimeBaseChanged();
      }
      break;
    default: break;
  }
}

void TFPGraf::HotkeyUp(THotkey* h) {
  if (h->ActionIndex == 5) Graf->Print();
}

void TFPGraf::PreparePopupMenu() {
  const QList<QAction*> items = PopupMenu->actions();
  for (int i : {5, 7, 8, 9}) items[i]->setEnabled(!Recording);
  // isVisibleTo asks about the button relative to the bar, so the answer is right even while the
  // bar itself is hidden; isVisible would then hide the menu entry too.
  items[1]->setVisible(Bar->SB_Play->isVisibleTo(Bar));
}

void TFPGraf::contextMenuEvent(QContextMenuEvent* event) {
  // The entries are brought up to date right before each opening, since recording state and
  // playback permission can change in between.
  if (userEdit) return;
  PreparePopupMenu();
  PopupMenu->popup(event->globalPos());
}

// ---- data files ----

bool TFPGraf::SaveGrf(const std::string& fileName) {
  // Gathers settings, curves and comments in one plain structure first; nothing is written until
  // it is complete.
  grf::TData d;
  d.Index = SampleRateIndex;
  d.AxisLabel = Graf->AxisLabel->Caption;
  d.Unit = Graf->UnitLabel->Caption;
  const TRaster& r = *Graf->Raster;
  d.XMin = static_cast<double>(r.XMin);
  d.XMax = static_cast<double>(r.XMax);
  d.YMin = static_cast<double>(r.YMin);
  d.YMax = static_cast<double>(r.YMax);
  d.MinX = Graf->MinX;
  d.MaxX = Graf->MaxX;
  d.MinY = Graf->MinY;
  d.MaxY = Graf->MaxY;
  d.Headline = Graf->PrintSettings.Headline;
  d.TimeMode = Graf->TimeMode();
  d.StartTime = Graf->StartZeit();
  d.PrintComments = Graf->PrintSettings.Comments;
  // Empty channels are written too, because LoadGrf assigns the curves by their position.
  for (int c = 0; c < yt::kChannels; ++c) {
    const TKurve* k = Graf->Curves[static_cast<std::size_t>(c)];
    d.Curves.push_back({k->LabelText, k->Name, k->Color, samples_[static_cast<std::size_t>(c)]});
  }
  for (const TKommentar* k : r.Comments)
    d.Comments.push_back({k->Caption, static_cast<double>(k->LabelX), static_cast<double>(k->LabelY),
                          static_cast<double>(k->AnchorX), static_cast<double>(k->AnchorY)});
  // Both building the text and writing the file are inside the try, so a failure of either ends in
  // a message and the result false.
  try {
    files::AtomicWriteFile(files::NativePath(fileName), grf::Write(d));
    return true;
  } catch (const std::exception& e) {
    MessageDlg(fileName + ":\r" + e.what(), mtError, {mbOK});
    return false;
  }
}

bool TFPGraf::LoadGrf(const std::string& fileName) {
  // The present recording is given up before the file is opened, so it is gone even if reading
  // fails.
  Clear();
  std::string text;
  try {
    text = files::ReadFileBytes(files::NativePath(fileName), grf::kMaxFileBytes);
  } catch (const files::EFileTooLarge&) {
    MessageDlg(fileName + ":\r" +
                   ByLanguage("Die Datei ist zu groß für eine Aufzeichnung.", "The file is too large for a recording.",
                              "Le fichier est trop volumineux pour un enregistrement."),
               mtError, {mbOK});
    return false;
  } catch (const std::exception& e) {
    MessageDlg(fileName + ":\r" + e.what(), mtError, {mbOK});
    return false;
  }
  grf::TData d;
  const grf::TReadResult result = grf::Read(text, fileName, d);
  using grf::TStage;
  // The reader reports how far it got, and each part is applied only if its stage was reached. A
  // damaged file thus still shows its readable beginning.
  if (result.Reached >= TStage::Axis) {
    SampleRateIndex = static_cast<std::int16_t>(d.Index);
    // Has to come before the samples are added: applying a time base clears the channels.
    ApplyTimeBase();
    Graf->AxisLabel->SetCaption(d.AxisLabel);
  }
  if (result.Reached >= TStage::Unit) Graf->UnitLabel->SetCaption(d.Unit);
  if (result.Reached >= TStage::Limits) {
    // Limits that are no number are left as they were.
    for (auto [to, from] : {std::pair{&Graf->MinX, d.MinX}, std::pair{&Graf->MaxX, d.MaxX},
                            std::pair{&Graf->MinY, d.MinY}, std::pair{&Graf->MaxY, d.MaxY}})
      if (std::isfinite(from)) *to = from;
  }
  if (result.Reached >= TStage::Header) {
    Graf->PrintSettings.Headline = d.Headline;
    // Files with a lower version leave the time mode and start time of the element as they are.
    if (d.Version >= 40) {
      Graf->SetTimeMode(static_cast<TTimeMode>(d.TimeMode));
      Graf->SetStartZeit(d.StartTime);
    }
    Graf->SetRange(d.XMin, d.XMax, d.YMin, d.YMax);
    Graf->PrintSettings.Comments = d.PrintComments;
  }
  for (std::size_t c = 0; c < d.Curves.size(); ++c) {
    TKurve* k = Graf->Curves[c];
    k->LabelText = d.Curves[c].Label;
    k->Name = d.Curves[c].Name;
    k->Color = d.Curves[c].Color;
    // Going through AddSample keeps the size limit and gathers the time and value limits that
    // ZoomAll needs.
    for (const TSamplePoint& p : d.Curves[c].Samples) AddSample(static_cast<int>(c), p.Time, p.Value);
  }
  for (const grf::TComment& c : d.Comments) {
    // Created at a dummy position; label and anchor get their stored coordinates right below.
    TKommentar* k = Graf->Raster->AddComment(0, 0);
    k->SetCaption(c.Text);
    k->LabelX = c.LabelX;
    k->LabelY = c.LabelY;
    k->AnchorX = c.AnchorX;
    k->AnchorY = c.AnchorY;
  }
  // The range was set further up while the channels were still empty; this call follows once
  // samples and comments are in place.
  Graf->ApplyRasterRange();
  // False means only that the file was not read completely. What was applied before the error
  // stays on display.
  if (!result.Error.empty()) {
    MessageDlg(result.Error, mtError, {mbOK});
    return false;
  }
  return true;
}

// ---- element block and run-time state ----

void TFPGraf::WriteToStream(TStream& stream, TWriter& w) {
  // The block has no field names, so this order is the format, and ReadFromStream must read the
  // same types in the same order. A new field belongs at the end and is read under its own version
  // check, as the time window is from version 41 on.
  TPanelElement::WriteToStream(stream, w);
  w.WriteRawInt16(static_cast<std::int16_t>(Width));
  w.WriteRawInt16(static_cast<std::int16_t>(Height));
  w.WriteRawReal48(SamplePeriod);
  w.WriteRawReal48(YLow);
  w.WriteRawReal48(YHigh);
  w.WriteShortString(Unit, 10);
  w.WriteRawUInt8(Graf->SoftScroll ? 1 : 0);
  w.WriteRawInt16(SampleRateIndex);
  w.WriteBoolean(Graf->AutoZoom);
  for (const TKurve* k : Graf->Curves) w.WriteInteger(k->Color);
  w.WriteInteger(Graf->Raster->GridColor);
  w.WriteInteger(Graf->Raster->ZeroLineColor);
  w.WriteInteger(Graf->UnitLabel->Font.Color);
  for (const TKurve* k : Graf->Curves) w.WriteInteger(k->PenWidth);
  w.WriteString(ExportPrefix);
  w.WriteString(ImportFile);
  w.WriteBoolean(OverwriteExport);
  w.WriteBoolean(BedienteilSichtbar);
  w.WriteInteger(Graf->TimeMode());
  printRecord_.Write(w, Graf->PrintSettings);
  w.WriteFloat(TimeWindow);
}

void TFPGraf::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  const int width = r.ReadRawInt16();
  const int height = r.ReadRawInt16();
  r.ReadRawReal48();  // the period follows from the index
  YLow = static_cast<double>(r.ReadRawReal48());
  YHigh = static_cast<double>(r.ReadRawReal48());
  Unit = r.ReadShortString(10);
  Graf->SoftScroll = r.ReadRawUInt8() != 0;
  int index = r.ReadRawInt16();
  // Blocks before version 3 count the time bases from a different start: a stored 2 means entry 8
  // of today's table. The sum is formed in int and then limited, so it cannot wrap in 16 bits.
  if (version < 3) index += 6;
  SampleRateIndex = static_cast<std::int16_t>(std::clamp(index, -32768, 32767));
  ApplyTimeBase();
  // Limits the stored size, so that a damaged or odd block cannot make the element vanishingly
  // small or huge.
  SetBounds(Left, Top, std::clamp(width, kMinWidth, kMaxSize), std::clamp(height, kMinHeight, kMaxSize));
  Graf->UnitLabel->SetCaption(Unit);
  if (version >= 40) {
    Graf->AutoZoom = r.ReadBoolean();
    for (TKurve* k : Graf->Curves) k->Color = r.ReadInteger();
    Graf->Raster->GridColor = r.ReadInteger();
    Graf->Raster->ZeroLineColor = r.ReadInteger();
    Graf->SetTextColor(r.ReadInteger());
    // The same limits as the spin boxes in the dialog.
    for (TKurve* k : Graf->Curves) k->PenWidth = std::clamp(r.ReadInteger(), 0, 10);
    ExportPrefix = r.ReadString();
    const std::string import = r.ReadString();
    ImportFile = import.empty() ? import : ResolveDataFile(import);
    OverwriteExport = r.ReadBoolean();
    SetBedienteilSichtbar(r.ReadBoolean());
    const int mode = r.ReadInteger();
    // An unknown number falls back to tmZeit, the mode the constructor sets, instead of being cast
    // to an invalid enum value.
    Graf->SetTimeMode(mode >= tmNone && mode <= tmUhrzeit ? static_cast<TTimeMode>(mode) : tmZeit);
    printRecord_.Read(r, Graf->PrintSettings);
  }
  if (version >= 41) {
    const Extended window = r.ReadFloat();
    // Zero means no window, which is how Follow and ResetRange read it; negative and non-finite
    // values are turned into that.
    TimeWindow = std::isfinite(window) && window > 0 ? window : 0;
  }
  // Only now are value limits and time window both known, whatever the version of the block.
  ResetRange();
}

void TFPGraf::ResetToDefault() { StateRemembered(); }

void TFPGraf::SaveState(TIniFile& ini, const std::string& prefix) {
  StateRemembered();
  // The section is named after the designation, so a state saved before the element was renamed is
  // not found under the new name. The keys written here must match kKeys in LoadState.
  const std::string s = prefix + "." + Designation;
  ini.WriteFloat(s, "yRangeLow", YLow);
  ini.WriteFloat(s, "yRangeHigh", YHigh);
  ini.WriteString(s, "yRangeUnit", Unit);
  ini.WriteInteger(s, "TimebaseIndex", SampleRateIndex);
  ini.WriteBool(s, "Softscroll", Graf->SoftScroll);
  ini.WriteBool(s, "Autozoom", Graf->AutoZoom);
  ini.WriteBool(s, "Controls", BedienteilSichtbar);
}

bool TFPGraf::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  static const char* const kKeys[] = {"yRangeLow", "yRangeHigh", "yRangeUnit", "TimebaseIndex",
                                      "Softscroll", "Autozoom",  "Controls"};
  const std::string s = prefix + "." + Designation;
  // A pure question: true only if all seven keys exist, and nothing is changed.
  if (checkOnly)
    return std::all_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return ini.ValueExists(s, k); });
  // A recording imported at start keeps the settings of its file, and settings confirmed in the
  // dialog after the state was remembered are newer than it.
  const bool newer = TakeNewerSettings();
  // The newer flag is fetched before this test and not inside it, so that it is taken even when an
  // import already decides. Both apply once: ImportLoaded is reset, and the next load uses the
  // stored state again.
  if (ImportLoaded || newer) {
    ImportLoaded = false;
    return true;
  }
  // A missing or non-finite number leaves the current value, which serves as default in both
  // places.
  const auto finite = [](Extended v, double def) { return std::isfinite(v) ? static_cast<double>(v) : def; };
  YLow = finite(ini.ReadFloat(s, "yRangeLow", YLow), YLow);
  YHigh = finite(ini.ReadFloat(s, "yRangeHigh", YHigh), YHigh);
  Unit = Truncated(ini.ReadString(s, "yRangeUnit", Unit), 10);
  // -1 stands for no selection and is let through; ApplyTimeBase shows it as such.
  SampleRateIndex = static_cast<std::int16_t>(std::clamp(ini.ReadInteger(s, "TimebaseIndex", SampleRateIndex), -1, 32767));
  Graf->SoftScroll = ini.ReadBool(s, "Softscroll", Graf->SoftScroll);
  Graf->AutoZoom = ini.ReadBool(s, "Autozoom", Graf->AutoZoom);
  SetBedienteilSichtbar(ini.ReadBool(s, "Controls", BedienteilSichtbar));
  // Clears the samples unless a playback runs, so restoring a state also ends the display of an
  // earlier recording.
  ApplyTimeBase();
  Graf->UnitLabel->SetCaption(Unit);
  Graf->SetRange(Graf->XScale->XMin, Graf->XScale->XMax, YLow, YHigh);
  RepaintAll();
  return true;
}

// ---- settings dialog ----

int TFPGraf::EditProperties() {
  // The dialog edits local copies, which are taken over only after OK, so cancelling leaves the
  // settings alone. The hot keys are the exception: they are handed over directly, not as copies.
  // The locals must live until ShowModal returns.
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(Hint);
  dlg.HelpContext = 0;
  TPropScrollbox& p = *dlg.PropScrollbox;
  std::string low = FloatToText(YLow), high = FloatToText(YHigh), unit = Unit;
  // Plain numbers on the x axis (time mode 0) are not in the list: no choice is shown for them.
  const int storedMode = static_cast<int>(Graf->TimeMode());
  // The list has only the modes 1 and 2, at positions 0 and 1; taking over a choice adds the 1
  // again. Mode 0 gives -1.
  const int shownMode = storedMode == 1 || storedMode == 2 ? storedMode - 1 : -1;
  int index = SampleRateIndex, mode = shownMode;
  std::string window = FloatToText(TimeWindow);
  std::array<TColor, yt::kChannels> colors{};
  std::array<int, yt::kChannels> pens{};
  for (int c = 0; c < yt::kChannels; ++c) {
    colors[static_cast<std::size_t>(c)] = Graf->Curves[static_cast<std::size_t>(c)]->Color;
    pens[static_cast<std::size_t>(c)] = Graf->Curves[static_cast<std::size_t>(c)]->PenWidth;
  }
  TColor background = HintergrundFarbe, grid = Graf->Raster->GridColor, zero = Graf->Raster->ZeroLineColor;
  TColor text = Graf->UnitLabel->Font.Color;
  std::string prefix = ExportPrefix, import = ImportFile, hint = Hint;
  bool overwrite = OverwriteExport, soft = Graf->SoftScroll, autoZoom = Graf->AutoZoom;
  const std::vector<std::string> modes = {ByLanguage("Relativ", "Relative", "Relatif"),
                                          ByLanguage("Absolut", "Absolute", "Absolu")};

  p.AddCaption(Translate("Bereich"));
  p.AddRange(Translate("Bereich"), low, high, 0);
  p.AddEdit(Translate("Einheit"), unit, 10, 64);
  p.AddCaption(Translate("Zeitbasis"));
  p.AddCombo(Translate("Abtastrate"), index, TimeBaseNames, 120);
  p.AddCombo(Translate("Anzeige"), mode, modes, 120);
  p.AddEdit(Translate("Zeitfenster") + " [s]", window, 10, 64);
  p.AddCaption(Translate("Farbe"));
  for (int c = 0; c < yt::kChannels; ++c)
    p.AddColor(Translate("Kanal") + " " + std::to_string(c + 1), colors[static_cast<std::size_t>(c)]);
  p.AddCaption(Translate("Stiftbreite"));
  for (int c = 0; c < yt::kChannels; ++c)
    p.AddSpin(Translate("Kanal") + " " + std::to_string(c + 1), pens[static_cast<std::size_t>(c)], 0, 10, 64);
  p.AddCaption(Translate("Farbe"));
  p.AddColor(Translate("Hintergrund"), background);
  p.AddColor(Translate("Raster"), grid);
  p.AddColor(Translate("Nulllinien"), zero);
  p.AddColor(Translate("Text"), text);
  p.AddCaption(Translate("Export"));
  p.AddEdit(Translate("Dateipräfix"), prefix, 0, 120);
  p.AddCheck(Translate("Datei überschreiben"), overwrite);
  p.AddCaption(Translate("Import"));
  p.AddFile(Translate("Datei"), import, 0, 200, kGrfFilter, "GRF");
  p.AddCaption(Translate("Hotkeys"));
  for (std::size_t i = 0; i < Hotkeys.size(); ++i)
    p.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *Hotkeys[i], &HotkeyActions);
  p.AddCaption(Translate("Optionen"));
  p.AddCheck("Soft-Scrolling", soft);
  p.AddCheck("Auto-Zoom", autoZoom);
  p.AddEdit(Translate("Hinweistext"), hint, 0, 200);
  const int result = dlg.ShowModal();
  if (result != mrOk) return result;

  // Only a pick in the list changes the time mode.
  if (mode != shownMode && mode >= 0 && mode <= 1) Graf->SetTimeMode(static_cast<TTimeMode>(mode + 1));
  // A stored index the list cannot show comes back as no selection; only a pick is a change.
  const bool showable = SampleRateIndex >= 0 && SampleRateIndex < static_cast<int>(TimeBaseNames.size());
  const int shown = showable ? SampleRateIndex : -1;
  // Must be taken before the first field is changed, or the comparison at the end would miss that
  // change.
  const auto before = StateValues(*this);
  // Only a real change gets through, because applying a time base clears the recording. A stored
  // index of 40 in a shorter list is shown as -1, comes back as -1 and so stays 40.
  if (index != shown) {
    SampleRateIndex = static_cast<std::int16_t>(index);
    ApplyTimeBase();
  }
  Unit = Truncated(unit, 10);
  // Without a result from EditedNumber the old limit remains.
  if (const auto v = instrument_panel::EditedNumber(low, YLow)) YLow = *v;
  if (const auto v = instrument_panel::EditedNumber(high, YHigh)) YHigh = *v;
  if (const auto w = instrument_panel::EditedNumber(window, TimeWindow)) TimeWindow = *w > 0 ? *w : 0;
  for (int c = 0; c < yt::kChannels; ++c) {
    Graf->Curves[static_cast<std::size_t>(c)]->Color = colors[static_cast<std::size_t>(c)];
    Graf->Curves[static_cast<std::size_t>(c)]->PenWidth = pens[static_cast<std::size_t>(c)];
  }
  SetHintergrundFarbe(background);
  Graf->Raster->GridColor = grid;
  Graf->Raster->ZeroLineColor = zero;
  Graf->SetTextColor(text);
  ExportPrefix = prefix;
  ImportFile = import;
  OverwriteExport = overwrite;
  Graf->SoftScroll = soft;
  Graf->AutoZoom = autoZoom;
  Hint = hint;
  Graf->UnitLabel->SetCaption(Unit);
  ResetRange();
  // Reports only changes to values that the run-time state also holds, so that LoadState keeps the
  // new ones rather than overwrite them. A changed colour or pen width does not count.
  if (StateValues(*this) != before) SettingsConfirmed();
  return result;
}

// ---- web ----

void TFPGraf::WriteDetailHtml(TStringList& lines) {
  WriteTitleHtml(lines);
  lines.Add("</BR>");
  lines.Add("<form action=\"" + panel::WebFormPrefix + "/Submit\">");
  // The letter T marks the value in the submitted form; WebValue accepts only texts that begin
  // with it.
  HtmlSelectList(lines, TimeBaseNames, Bar->TB_Combo->currentIndex(), Bar->TB_Combo->width(), "", 'T');
  lines.Add("</BR>");
  lines.Add("<input type=\"submit\" value=\"" + Translate("Absenden") + "\">");
  lines.Add("</form>");
}

void TFPGraf::WriteImageHtml(TStringList& lines) { WriteControlsHtml(lines); }

void TFPGraf::WriteControlsHtml(TStringList& lines) {
  // Saves the picture that the page refers to by name just below.
  SaveSnapshot();
  const std::string n = SnapshotName();
  lines.Add("<img src=\"\\TempFiles\\" + n + ".jpg\" border=\"0\" alt=\"" + Hint + "\" usemap=\"#" + n + "\">");
  lines.Add("<map name=\"" + n + "\">");
  const auto area = [&](int action, QWidget* w, const std::string& name) {
    // The buttons lie inside the bar, so their positions are converted to the element's
    // coordinates, which are those of the picture.
    const QPoint at = w->mapTo(this, QPoint(0, 0));
    lines.Add(HtmlAreaRect(action, TRect(at.x(), at.y(), at.x() + w->width(), at.y() + w->height()), name));
  };
  if (BedienteilSichtbar)
    for (const TWebButton& b : kWebButtons) {
      QToolButton* button = Bar->*b.Button;
      area(b.Action, button, button->toolTip().toStdString());
    }
  area(kToggleAction, ToggleButton, "");
  // Covers the whole picture and therefore comes last: where areas of an image map overlap, the
  // first one wins, and the buttons would otherwise be out of reach.
  lines.Add(HtmlAreaRect(1, TRect(0, 0, Width, Height), Hint));
  lines.Add("</map>");
}

void TFPGraf::WebAction(int code) {
  if (code == kToggleAction) {
    // Clicking the real button takes the same path as the mouse, so page and panel behave alike.
    ToggleButton->click();
    return;
  }
  for (const TWebButton& b : kWebButtons)
    if (b.Action == code) {
      (Bar->*b.Button)->click();
      return;
    }
  TPanelElement::WebAction(code);
}

void TFPGraf::WebValue(const std::string& text) {
  // "T12" selects entry 12. If the rest is empty or not purely a number, the index stays 0 and the
  // first entry is taken; a number outside the list changes nothing.
  if (text.empty() || text[0] != 'T') return;
  std::int32_t index = 0;
  const std::string rest = text.substr(1);
  char* end = nullptr;
  const long v = std::strtol(rest.c_str(), &end, 10);
  if (!rest.empty() && end == rest.c_str() + rest.size()) index = static_cast<std::int32_t>(v);
  if (index >= 0 && index < Bar->TB_Combo->count()) {
    Bar->TB_Combo->setCurrentIndex(index);
    TimeBaseChanged();
  }
  RepaintAll();
}

std::vector<std::string> TFPGraf::NamedFiles() const {
  // No import file gives an empty list, not a list with an empty name in it.
  if (ImportFile.empty()) return {};
  return {ImportFile};
}
