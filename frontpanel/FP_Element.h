// The widget half of panel elements: every element class derives from
// TElementWidget<TFP_Element> (a design from TElementWidget<IPanelDesign>),
// which keeps the element's fields and its window in step, paints through the
// element's canvas painting and captures the background of transparent ones.
#pragma once

#include <QEvent>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/PanelServices.h"

class TPropScrollbox;

namespace panel {

// The window's panel that holds the elements of the tabs not shown.
inline QWidget* HiddenElementPanel = nullptr;
// Web publishing: put before "/Submit" in the action of element forms on detail pages.
inline std::string WebFormPrefix;
// HiddenElementPanel, made on first use when no window installed one.
QWidget* HiddenPanel();

// The parent's pixels under `element`, the element itself left out, into its
// TransparencyBitmap.
void GrabBackground(QWidget& widget, TFP_Element& element);
// What lies under each of `glass` (transparent elements whose windows are children
// of `host`, bottom to top, each shown or hidden as it will stay) into its
// TransparencyBitmap, as GrabBackground gives it, from one picture of `host`
// painted bottom to top: each element takes what has been painted below it so far
// at the moment the picture reaches it. Only what lies under some element of
// `glass` is painted, each once. Returns false, having grabbed nothing, where the
// picture could not show what Qt shows (then GrabBackground for each).
bool GrabBackgroundsInOnePass(QWidget& host, const std::vector<TFP_Element*>& glass);
// While one lives, GrabBackground on the children of `host` remembers what it
// grabbed, so that an element over one grabbed before it (covering its rectangle,
// same background colour) starts from that picture and paints only the elements
// between the two: the design refreshes bottom to top, and what lies under the
// lower one is in its picture already. The host's own face is rendered once, and
// its children are found by place, so a grab costs what lies near the element,
// not what the whole design holds. Only for one pass in which nothing moves.
class TBackgroundGrabs {
 public:
  explicit TBackgroundGrabs(QWidget& host);
  ~TBackgroundGrabs();
  TBackgroundGrabs(const TBackgroundGrabs&) = delete;
  TBackgroundGrabs& operator=(const TBackgroundGrabs&) = delete;

 private:
  friend void GrabBackground(QWidget&, TFP_Element&);
  struct TGrab {
    int Order;    // of the window left out among the host's children
    QRect Source; // in the host's coordinates
    TFP_Element* Element;
  };
  void Index();
  std::vector<long long> CellsOf(const QRect& r) const;  // empty: too many
  std::vector<int> OrdersNear(const QRect& r) const;      // ascending
  const QImage* Face();

  QWidget& host_;
  TBackgroundGrabs* outer_;
  bool indexed_ = false;
  std::vector<QWidget*> children_;  // bottom to top, nullptr for other objects
  std::unordered_map<const QObject*, int> order_;
  std::unordered_map<long long, std::vector<int>> near_;
  std::vector<int> large_;  // children over too many cells, always looked at
  std::unordered_map<long long, std::vector<TGrab>> grabsNear_;
  std::vector<TGrab> largeGrabs_;
  // A picture holds all below it only while the grabs go bottom to top.
  int lastOrder_ = -1;
  bool upwards_ = true;
  bool faceTried_ = false;
  QImage face_;
};
// The element's window, or nullptr for an element without one.
QWidget* WidgetOf(TFP_Element* element);
// A window of the panel window's own that floats over it (an instrument dragged out of
// its element): its keys act as the panel's, Escape and F9 of the run included. Called
// once its native window exists, and again for a native window made anew.
void TakeKeysAsPanel(QWidget& window);
// The widget with its child controls as the window shows it, into the bitmap at
// 0,0 (sized to the widget): what a snapshot of an element publishes.
void RenderWidget(QWidget& widget, TBitmap& bitmap);
// Registers every panel element class with the program's registry and installs
// the panel's painter of the meter pictures (which needs the application).
void RegisterPanelClasses();
// Only the element classes: what a test may do before the application exists.
void RegisterPanelElementClasses();

// Shared dialogs of every element: frame and background, web rows, the property dialog.
void EditFrame(TFP_Element& element);
void EditWebProperties(TFP_Element& element);
int ShowPropertyDialog(TFP_Element& element);
// The shared property dialog for a class's own rows, titled with the element's hint
// and opened on its help page; the rows go into the sheet returned.
TPropScrollbox& PropertySheet(TFP_Element& element, int helpContext);
// Rows every decoration ends with: the background when it is its own, and "Zur Laufzeit einstellbar".
void AddBackgroundRow(TFP_Element& element);
void AddRunTimeRow(TFP_Element& element);
// The shared property dialog with the element's caption and help page, ready for rows.
TPropScrollbox& ElementSheet(const std::string& caption, int helpContext);
// "Hinweistext" and the run-time row, under the section "Optionen" when `section`.
void AddHintRows(TFP_Element& element, bool section = true);
// `count` hot keys without key, each running `handler` when pressed, with the actions offered.
void AddHotkeys(TFP_Element& element, int count, std::function<void(THotkey*)> handler,
                std::vector<std::string> actions);
// What a spin row bounded to minimum..maximum gives back for `stored` when the
// dialog closed with the row at `shown`: a stored value outside the bounds shows
// as the nearest bound, and while the row still shows that, the value is kept.
int SpinRowResult(int stored, int shown, int minimum, int maximum);
// The section "Hotkeys" with a row per hot key of the element.
void AddHotkeyRows(TPropScrollbox& sheet, TFP_Element& element);
// Scales with ticks numbered from 1: tick k is long from the start on and then at
// every `distance`-th tick (only the start for a distance below 1); none is long
// for a start below 1.
inline bool IsLongTick(int k, int start, int distance) {
  return start >= 1 && (k == start || (distance >= 1 && k > start && (k - start) % distance == 0));
}
// The tail of the dialogs of sliders and knobs: the section "Skale" (colour,
// divisions, spacing and start 1..100, each also reaching the value it came with,
// the characteristic list), the hot keys and the options. Shows the dialog; the rows
// write back on OK.
struct TScaleRows {
  TColor Colour = 0;
  int Divisions = 1, Spacing = 1, Start = 1, Characteristic = 0;
};
int ShowScaleDialogTail(TFP_Element& element, TScaleRows& rows);
// The detail page of an element whose controls are its picture with an image map:
// title, head lines, a refresh every 3 s, the controls, foot lines.
void WriteRefreshingDetail(TFP_Element& element, TStringList& lines);
// The snapshot picture of the element with its image map opened: the lines
// `<img ... usemap>` and `<map name>`; the caller adds the areas and "</map>".
void BeginImageMap(TFP_Element& element, TStringList& lines);
// The size in the elements' own records, two integers. Read back, each is at most
// 32767: a damaged record must not ask for a giant window.
void WriteSize(TWriter& w, const TFP_Element& element);
int ReadExtent(TReader& r);
void ReadSize(TReader& r, TFP_Element& element);
// Qt hands a widget the second press of a double-click only as a double-click
// event. Through this filter the widget (an element or a control inside one) still
// takes that event as the press it is, and `handler` (the element's
// ElementDblClick) runs once the press is released: press and release stay a pair,
// and no dialog opens under a held button. Left button only; a disabled widget
// (an element in the edit appearance) leaves the double-click to its design.
void PassDoubleClicks(QWidget& control, std::function<void()> handler);

}  // namespace panel

template <class Base>
class TElementWidget : public QWidget, public Base {
 public:
  explicit TElementWidget(QWidget* parent = nullptr) : QWidget(parent) {
    QWidget::setGeometry(this->Left, this->Top, this->Width, this->Height);
    setFocusPolicy(Qt::ClickFocus);
    // A double-click opens the property dialog in edit mode and, where allowed, at
    // run time; its second press stays a press (Qt's default double-click handling
    // passes it to mousePressEvent).
    panel::PassDoubleClicks(*this, [this] { ElementDblClick(); });
  }

  void SetBounds(int left, int top, int width, int height) override {
    // The element's minimum size holds for its fields too, not only for its widget.
    width = std::max(width, minimumWidth());
    height = std::max(height, minimumHeight());
    Base::SetBounds(left, top, width, height);
    QWidget::setGeometry(left, top, width, height);
  }
  // Until the element is painted, one request stands for every change after it:
  // a lamp that flips in every cycle asks Qt once per paint, not once per cycle.
  void Invalidate() override {
    if (paintAsked_) return;
    paintAsked_ = true;
    update();
  }
  void SetParent(QWidget* parent) override { QWidget::setParent(parent); }
  bool OnHiddenPanel() const override {
    return parentWidget() != nullptr && parentWidget() == panel::HiddenElementPanel;
  }
  void GrabBackground() override { panel::GrabBackground(*this, *this); }
  // Knobs, edits, lists and buttons are child controls: a snapshot shows them too.
  void PaintToBitmap(TBitmap& bitmap) override { panel::RenderWidget(*this, bitmap); }
  void EditFrame() override {
    panel::EditFrame(*this);
    update();
  }
  void EditWebProperties() override { panel::EditWebProperties(*this); }
  int ShowPropertyDialog() override { return panel::ShowPropertyDialog(*this); }
  void SetBisteTransparent(bool flag) override {
    Base::SetBisteTransparent(flag);
    update();
  }
  // A double-click on the element or on one of its inner controls.
  void ElementDblClick() {
    if (this->userEdit || this->RuntimeEditable) {
      this->EditProperties();
      update();
    }
  }

 protected:
  // Every paint, whoever draws it, carries out the requests so far.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Paint || e->type() == QEvent::Hide) paintAsked_ = false;
    return QWidget::event(e);
  }
  void paintEvent(QPaintEvent*) override {
    TCanvas canvas(static_cast<QPaintDevice*>(this));
    this->Paint(canvas);
  }
  void moveEvent(QMoveEvent*) override {
    this->Left = x();
    this->Top = y();
  }
  void resizeEvent(QResizeEvent*) override {
    this->Width = width();
    this->Height = height();
  }

 private:
  bool paintAsked_ = false;
};

using TPanelElement = TElementWidget<TFP_Element>;

// The elements whose web page is their picture with an image map of their
// controls, refreshed every 3 s.
class TImageMapElement : public TPanelElement {
 public:
  void WriteDetailHtml(TStringList& lines) override { panel::WriteRefreshingDetail(*this, lines); }
  void WriteImageHtml(TStringList& lines) override { WriteControlsHtml(lines); }
};

// What sliders and knobs share: their value in the run-time state under "Value"
// (the default when the key is missing), the default after a reset, digital mode
// when a component binds them so, and web pages of their picture with an image map.
class TAdjustorElement : public TImageMapElement {
 public:
  virtual Extended AdjustorValue() const = 0;
  virtual void SetAdjustorValue(Extended value) = 0;
  virtual Extended DefaultValue() const = 0;
  virtual void SetDigitalMode(bool on) = 0;

  void ResetToDefault() override { SetAdjustorValue(DefaultValue()); }
  void SetBoundMode(TElementMode mode) override {
    if (mode == TElementMode::Digital) SetDigitalMode(true);
  }
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
};
