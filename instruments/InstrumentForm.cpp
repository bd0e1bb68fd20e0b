/*
 * Lets an instrument's window lie inside its panel element or float as a tool window, and prints
 * its page. host_ names the element and floating_ the state; DockInto and Undock do the
 * reparenting, and drags, double clicks and close requests end in them. Preview and printer both
 * paint through PaintPage, for which MapPage sets scale and offsets; a preview leaves its offsets
 * in Print for the printer. MakeCommonControls has to run before the lamp, the trigger button or
 * the drag area is used. The functions in the instrument namespace build small controls and
 * glyphs, write the web image map and add dialog rows.
 */
#include "instruments/InstrumentForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <charconv>
#include <cmath>

#include "core/FP_Element.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_Preview.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/FP_Element.h"
#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"
#include "platform/Numeric.h"
#include "platform/StringList.h"

TInstrumentForm::TInstrumentForm(QWidget* parent) : QWidget(parent) {
  Print.Scale = 1.0;
  Print.PrintOffsetX = Print.PrintOffsetY = 0;
}

TInstrumentForm::~TInstrumentForm() = default;

// floating_ is cleared before the widget is reparented and resized, so event() does not record the
// docked geometry and FormBounds keeps the last floating place. An element without a widget leaves
// everything as it was.
void TInstrumentForm::DockInto(TFP_Element* element, bool store) {
  QWidget* widget = panel::WidgetOf(element);
  if (!widget) return;
  floating_ = false;
  setParent(widget, Qt::Widget);
  // LeaveHost runs while host_ still names the old element. On a first docking host_ is null at
  // this point, so overrides must cope with that; docking back into the same element skips the
  // call.
  if (host_ != element) LeaveHost();
  host_ = element;
  StoreIn(element, store);
  // Without storing, the window still lies in the element's widget, but having no host it is no
  // longer resized by FillHost.
  if (!store) host_ = nullptr;
  // An element of 320 by 192 with a frame of 2 gives a window of 316 by 188 at (2, 2). An element
  // smaller than its frame gives a size of 0, not a negative one.
  const int fw = element->FrameWidth();
  setGeometry(fw, fw, std::max(0, element->Width - 2 * fw), std::max(0, element->Height - 2 * fw));
  show();
  raise();
}

void TInstrumentForm::FillHost() {
  // The element's own size: its widget follows it only after telling the element.
  if (!host_ || floating_) return;
  const int fw = host_->FrameWidth();
  setGeometry(fw, fw, std::max(0, host_->Width - 2 * fw), std::max(0, host_->Height - 2 * fw));
}

void TInstrumentForm::ForgetElement() {
  host_ = nullptr;
  // A window whose element went has nothing to dock into: it stays where it is.
}

// floating_ is set before setParent so that the WinIdChange of the new native window already
// passes the test in event() and the keys are handed over. host_ stays set, which is how DockBack
// finds the element again.
void TInstrumentForm::Undock(QPoint screenTopLeft) {
  QWidget* widget = panel::WidgetOf(host_);
  if (!widget || floating_) return;
  const QSize size = this->size();
  floating_ = true;
  // A tool window of the panel's window, so it stays in front of the panel.
  setParent(widget->window(), Qt::Tool);
  setGeometry(QRect(screenTopLeft, size));
  FormBounds = TRect(screenTopLeft.x(), screenTopLeft.y(), screenTopLeft.x() + size.width(),
                     screenTopLeft.y() + size.height());
  // Qt hides a widget whose parent changes, so it has to be shown again.
  show();
  raise();
  if (widget->isVisible()) widget->update();
}

// Returns at once while docked or after ForgetElement, so callers need no check of their own.
void TInstrumentForm::DockBack() {
  if (!floating_ || !host_) return;
  DockInto(host_, true);
}

// The cursor decides, not the window's rectangle. A docked window dropped over its own element
// stays put, because DockBack then does nothing.
void TInstrumentForm::DropAt(QPoint cursor, QPoint screenTopLeft) {
  QWidget* widget = panel::WidgetOf(host_);
  if (!widget) return;
  const bool overElement = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(cursor);
  if (overElement) {
    DockBack();
  } else if (floating_) {
    setGeometry(QRect(screenTopLeft, size()));
  } else {
    Undock(screenTopLeft);
  }
}

bool TInstrumentForm::event(QEvent* e) {
  // Its keys were the panel's while it lay in its element, and they stay so out of it:
  // Escape and F9 stop and start the run here too, and the hot keys act. Handed over with
  // each native window it gets while it floats.
  if (floating_ && e->type() == QEvent::WinIdChange) panel::TakeKeysAsPanel(*this);
  // The base class handles the event first; the geometry is read afterwards.
  const bool handled = QWidget::event(e);
  // Where the floating window is, and how large, is what its record keeps.
  if (floating_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) {
    const QRect g = geometry();
    // The right and bottom edges are left + width and top + height, because QRect::right() is one
    // less: left 100 and width 470 give 570, not 569.
    FormBounds = TRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
  }
  return handled;
}

// Press, move and release on the tool area form one drag. The window does not follow the cursor
// meanwhile; it is placed once, on release. Handled left-button events return true and go no
// further.
bool TInstrumentForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched != dragArea_) return QWidget::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() != Qt::LeftButton) break;
      pressed_ = true;
      dragging_ = false;
      // Kept in window coordinates, so that the release can work out the window's corner from the
      // cursor.
      grab_ = mapFromGlobal(m->globalPosition().toPoint());
      return true;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (!pressed_) break;
      const QPoint at = mapFromGlobal(m->globalPosition().toPoint());
      // Until the pointer has travelled Qt's drag distance the press counts as a click, and its
      // release moves nothing.
      if (!dragging_ && (at - grab_).manhattanLength() >= QApplication::startDragDistance()) {
        dragging_ = true;
        dragArea_->setCursor(Qt::ClosedHandCursor);
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() != Qt::LeftButton || !pressed_) break;
      pressed_ = false;
      if (dragging_) {
        dragging_ = false;
        dragArea_->unsetCursor();
        const QPoint cursor = m->globalPosition().toPoint();
        // Subtracting the grab point keeps the same spot under the cursor: grabbed at (30, 200)
        // and released at (500, 400), the window's corner goes to (470, 200).
        DropAt(cursor, cursor - grab_);
      }
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() != Qt::LeftButton) break;
      // Clearing both flags makes the release that follows a double click fall through instead of
      // ending a drag.
      pressed_ = dragging_ = false;
      if (floating_) {
        DockBack();
      } else if (host_) {
        // Beside the element, below its top left corner, where it is easy to find.
        QWidget* widget = panel::WidgetOf(host_);
        if (widget) Undock(widget->mapToGlobal(QPoint(24, 24)));
      }
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, e);
}

// The event is ignored in either case, so the window is not closed; when its element is gone, it
// just keeps floating.
void TInstrumentForm::closeEvent(QCloseEvent* e) {
  if (floating_) DockBack();
  e->ignore();
}

void TInstrumentForm::MakeCommonControls(QWidget* triggerGroup, QWidget* toolArea) {
  dragArea_ = toolArea;
  toolArea->installEventFilter(this);
  // The tool area keeps the face of controls whatever the element's background.
  instrument::Fill(toolArea, ColorToRGB(clr::BtnFace));
  P_Color = new QFrame(triggerGroup);
  P_Color->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  TriggerBtn = instrument::MakeButton(triggerGroup, "Trigger pos./neg.");
  TriggerCombo = instrument::MakeList(triggerGroup, {});
  ToolBtn = instrument::MakeButton(toolArea, nullptr);
  PrintBtn = instrument::MakeButton(toolArea, "Print", "P");
  SB_Start = instrument::MakeButton(toolArea, "Trigger", "T");
  // activated is emitted for a choice by the user, not when code sets the index, so loading a
  // setting does not run TriggerComboChange.
  QObject::connect(TriggerCombo, &QComboBox::activated, this, [this](int) { TriggerComboChange(); });
  QObject::connect(TriggerBtn, &QToolButton::clicked, this, [this] { TriggerBtnClick(); });
  QObject::connect(SB_Start, &QToolButton::clicked, this, [this] { SB_StartClick(); });
  QObject::connect(ToolBtn, &QToolButton::clicked, this, [this] { ToolBtnClick(); });
  QObject::connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
}

// A colour value holds red in its lowest byte, so 0x0000FF is red.
void TInstrumentForm::ShowLamp(bool recording) { instrument::Fill(P_Color, recording ? 0x0000FF : 0xC0C0C0); }

void TInstrumentForm::SetTriggerPositiv(bool rising) {
  triggerPositiv_ = rising;
  TriggerBtn->setIcon(instrument::EdgeGlyph(rising));
}

TFont TInstrumentForm::PageFont(int height, bool bold) {
  TFont font;
  font.Name = "Arial";
  font.Height = height;
  font.Style = bold ? TFontStyles{fsBold} : TFontStyles{0};
  font.Color = clr::Black;
  return font;
}

// The returned function holds the bare element pointer and must not be called after the element is
// gone. The permission is tested at each double click, so a later change of it counts.
std::function<void()> TInstrumentForm::DoubleClickOf(TFP_Element* e) {
  if (!e) return {};
  // As the element's own double-click: its dialog while designing or where allowed at run time.
  return [e] {
    if (e->userEdit || e->RuntimeEditable) {
      e->EditProperties();
      e->Invalidate();
    }
  };
}

// A scale that is infinite or not a number as a double becomes 0, which MapPage answers with no
// page.
void TInstrumentForm::SetPrintRecord(const TSheetPrintSettings& p) {
  CopyPreviewFields(p, Print);
  Print.PrintOffsetX = p.OriginX;
  Print.PrintOffsetY = p.OriginY;
  const double scale = static_cast<double>(p.Scale);
  Print.Scale = std::isfinite(scale) ? scale : 0.0;
}

TSheetPrintSettings TInstrumentForm::PrintRecord() const {
  TSheetPrintSettings p;
  CopyPreviewFields(Print, p);
  p.OriginX = Print.PrintOffsetX;
  p.OriginY = Print.PrintOffsetY;
  p.Scale = Print.Scale;
  return p;
}

// The preview draws with the dialog's current check boxes, whereas PrintDirect takes the same two
// options from Print. Once Opened has set preview_, MapPage works on the dialog's offsets.
int TInstrumentForm::ShowPreview() {
  TPreviewRequest request;
  request.Settings = &Print;
  request.Owner = this;
  request.Draw = [this](TCanvas& canvas, TPreviewDlg& dlg) {
    PaintPage(canvas, dlg.CB_SW->isChecked(), dlg.cb_Hintergrund->isChecked(),
              {TPageTarget::Preview, dlg.pvPaintBox->width(), dlg.pvPaintBox->height()});
  };
  request.Print = [this] { PrintDirect(); };
  request.Opened = [this](TPreviewDlg* dlg) { preview_ = dlg; };
  return RunPrintPreview(request);
}

void TInstrumentForm::PrintDirect() {
  printing::PrintPage(Print, PrintTitle(), [this](TCanvas& canvas, int w, int h) {
    PaintPage(canvas, Print.BlackAndWhite, Print.Background, {TPageTarget::Printer, w, h});
  });
}

bool TInstrumentForm::MapPage(TCanvas& canvas, const TPageTarget& target, int displayWidth, int displayHeight,
                              int extra) {
  const double wf = std::max(1, width()), hf = std::max(1, height());
  const double pw = target.Width, ph = target.Height;
  double s = 0;
  int ox = 0, oy = 0;
  if (target.Kind == TPageTarget::Printer) {
    // The tighter direction sets the scale. A page of 4000 by 3000 and a window of 400 by 200 give
    // ratios 10 and 15, so s is 10, and 5 with a Print.Scale of 0.5. The extra room counts only
    // when the height is the limit.
    s = pw / wf >= ph / hf ? ph / (hf + extra) : pw / wf;
    s *= Print.Scale;
    ox = Print.PrintOffsetX;
    oy = Print.PrintOffsetY;
  } else {
    s = ph / hf > pw / wf ? pw / wf * Print.Scale : ph / (hf + extra + 12) * Print.Scale;
    canvas.Brush = {clr::White, bsSolid};
    canvas.FillRect(TRect(0, 0, target.Width, target.Height));
    // A scale of 0 (or worse) leaves the page blank rather than dividing by it.
    if (!(s > 0) || !std::isfinite(s)) return false;
    // These are references, so centring below writes its result back to the dialog, or to Print
    // when there is none. They count preview pixels, while ox and oy count display pixels, hence
    // the division by s.
    int& px = preview_ ? preview_->PreviewOffsetX : Print.PreviewOffsetX;
    int& py = preview_ ? preview_->PreviewOffsetY : Print.PreviewOffsetY;
    ox = static_cast<int>(DelphiRound(px / s));
    oy = static_cast<int>(DelphiRound(py / s));
    if (preview_ ? preview_->CB_Mitte->isChecked() : Print.Centre) {
      // With a preview 400 wide, s 0.5 and a display 300 wide, ox is 400 - 150 = 250 and px 125;
      // the display then covers 125 to 275, around the middle at 200.
      ox = static_cast<int>(DelphiRound(pw / 2 / s - displayWidth / 2.0));
      oy = static_cast<int>(DelphiRound(ph / 2 / s - displayHeight / 2.0));
      px = static_cast<int>(DelphiRound(ox * s));
      py = static_cast<int>(DelphiRound(oy * s));
    }
    // The printer branch reads these, so a printout sits where the last preview drawn had it.
    Print.PrintOffsetX = ox;
    Print.PrintOffsetY = oy;
  }
  if (!(s > 0) || !std::isfinite(s)) return false;
  pageX_ = ox;
  pageY_ = oy;
  // The scale is passed on as a whole number of device pixels per 100 display pixels, so it is
  // kept to hundredths. An s of 0.004 rounds to 0 and the result is false.
  const int ext = static_cast<int>(DelphiRound(100 * s));
  canvas.SetMapMode(mmAnisotropic);
  canvas.SetViewportOrg(0, 0);
  canvas.SetWindowOrg(-ox, -oy);
  canvas.SetWindowExt(100, 100);
  canvas.SetViewportExt(ext, ext);
  return ext > 0;
}

namespace instrument {

// Without a focus policy the list never takes the keyboard by click or Tab; MakeButton does the
// same.
QComboBox* MakeList(QWidget* parent, std::span<const char* const> items, const char* hint) {
  auto* c = new QComboBox(parent);
  c->setFocusPolicy(Qt::NoFocus);
  QFont f = c->font();
  f.setPixelSize(10);
  c->setFont(f);
  for (const char* item : items) c->addItem(QString::fromUtf8(item));
  if (hint) c->setToolTip(hint);
  return c;
}

QToolButton* MakeButton(QWidget* parent, const char* hint, const char* text) {
  auto* b = new QToolButton(parent);
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoRaise(true);
  if (hint) b->setToolTip(hint);
  if (text) b->setText(text);
  return b;
}

QGroupBox* MakeGroup(QWidget* parent, const char* title) {
  auto* g = new QGroupBox(title, parent);
  QFont f = g->font();
  f.setPixelSize(10);
  g->setFont(f);
  return g;
}

// The palette colour alone would not show on a child widget; auto fill makes Qt paint it.
void Fill(QWidget* widget, TColor color) {
  QPalette p = widget->palette();
  p.setColor(QPalette::Window, QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
  widget->setPalette(p);
  widget->setAutoFillBackground(true);
}

// Pixel rows count downwards, so a rising edge starts at y 13 and ends at y 3.
QPixmap EdgeGlyph(bool rising) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setPen(QPen(Qt::black, 1.5));
  const int a = rising ? 13 : 3, b = rising ? 3 : 13;
  painter.drawPolyline(QPolygon({QPoint(1, a), QPoint(7, a), QPoint(7, b), QPoint(14, b)}));
  return p;
}

QPixmap ArrowGlyph(int side, const QPolygon& arrow) {
  QPixmap p(side, side);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawPolygon(arrow);
  return p;
}

QPixmap ToolGlyph(bool visible) {
  return ArrowGlyph(12, visible ? QPolygon({QPoint(3, 1), QPoint(9, 6), QPoint(3, 11)})
                                : QPolygon({QPoint(9, 1), QPoint(3, 6), QPoint(9, 11)}));
}

// With a height of 100 the row stands at y 78 with x 2, 26 and 50; the column stands at x 2 with y
// 2, 24 and 46. An area lower than 22 puts the row at y 0.
void PlaceToolButtons(QToolButton* tool, QToolButton* print, QToolButton* start, bool toolsVisible, int height) {
  QToolButton* const buttons[] = {tool, print, start};
  for (int i = 0; i < 3; ++i) {
    if (toolsVisible) buttons[i]->setGeometry(2 + 24 * i, std::max(0, height - 22), 22, 20);
    else buttons[i]->setGeometry(2, 2 + 22 * i, 22, 20);
  }
}

void WriteImageMap(TFP_Element& element, QWidget& widget, const std::vector<TMapArea>& areas, TStringList& lines) {
  element.SaveSnapshot();
  const std::string n = element.SnapshotName();
  lines.Add("<img src=\"\\TempFiles\\" + n + ".jpg\" border=\"0\" alt=\"" + element.Hint + "\" usemap=\"#" + n +
            "\">");
  lines.Add("<map name=\"" + n + "\">");
  for (const TMapArea& a : areas) {
    const QPoint at = a.Control->mapTo(&widget, QPoint(0, 0));
    lines.Add(element.HtmlAreaRect(
        a.Action, TRect(at.x(), at.y(), at.x() + a.Control->width(), at.y() + a.Control->height()),
        a.Control->toolTip().toStdString()));
  }
  // The whole element comes last because browsers take the first area that contains the point;
  // placed earlier, it would cover the buttons.
  lines.Add(element.HtmlAreaRect(1, TRect(0, 0, element.Width, element.Height), element.Hint));
  lines.Add("</map>");
}

// "T12" gives 12, while "T", "T12x" and a number too large for int give 0. "T-1" gives -1, so the
// caller still has to check the range.
int WebIndex(const std::string& text) {
  const std::string rest = text.size() > 1 ? text.substr(1, 1000) : std::string();
  int value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (rest.empty() || error != std::errc() || end != rest.data() + rest.size()) return 0;
  return value;
}

void AddHotkeyRows(TFP_Element& element, const std::vector<std::string>& actions) {
  TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
  sheet.AddCaption(Translate("Hotkeys"));
  for (std::size_t i = 0; i < element.Hotkeys.size(); ++i)
    sheet.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *element.Hotkeys[i], &actions);
}

void AddOptionRows(TFP_Element& element) {
  TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
  sheet.AddCaption(Translate("Optionen"));
  sheet.AddEdit(Translate("Hinweistext"), element.Hint, 0, 200);
  panel::AddRunTimeRow(element);
}

}  // namespace instrument
