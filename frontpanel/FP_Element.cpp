/*
 * Takes pictures of what lies under see-through elements into their TransparencyBitmap, and holds
 * shared helpers with which elements fill property dialogs, write HTML, sizes and saved state, and
 * pass on double-clicks. GrabBackgroundsInOnePass serves a whole list with one render of the
 * design's children; GrabBackground serves one element and reuses earlier grabs while a
 * TBackgroundGrabs for the same host is active. All of them take the host's child list as the
 * stacking order, bottom first. The dialog helpers work on one shared sheet: rows are added first,
 * then it is shown.
 */
#include "frontpanel/FP_Element.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>

#include "core/Translate.h"
#include "frontpanel/Sizer.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_Panel.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/GraphicsQt.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"
#include "platform/ui/Modal.h"

namespace panel {

namespace {
// The innermost pass alive. Each TBackgroundGrabs remembers the one before it and puts it back
// when destroyed, so passes must end in reverse order of their start.
TBackgroundGrabs* activeGrabs = nullptr;
constexpr int kGrabCell = 64;
// 256 cells are 16 by 16, or 1024 by 1024 pixels on the grid. A larger rectangle goes into a
// separate list that every search looks through, instead of filling the grid.
constexpr std::size_t kMostCells = 256;
// Beyond this the host's face is rendered for each grab instead of kept whole.
constexpr long long kMostFacePixels = 16LL * 1024 * 1024;

// Rounds down also below zero: -1 gives -64 / 64 = -1 and -65 gives -128 / 64 = -2. Plain division
// would put -1 into cell 0 along with 1.
int CellOf(int v) { return v >= 0 ? v / kGrabCell : (v - kGrabCell + 1) / kGrabCell; }
// The column fills the upper 32 bits and the row the lower. Without the unsigned cast a negative
// row would be sign-extended and flip the column's bits.
long long CellKey(int cx, int cy) {
  return (static_cast<long long>(cx) << 32) ^ static_cast<long long>(static_cast<unsigned>(cy));
}
// The cells `r` reaches into; none for an empty one or one over too many.
std::vector<long long> CellsOfRect(const QRect& r) {
  // An empty result has two meanings, so callers that must tell an empty rectangle from an
  // oversized one also ask isEmpty().
  std::vector<long long> cells;
  if (r.isEmpty()) return cells;
  const int x0 = CellOf(r.left()), x1 = CellOf(r.right()), y0 = CellOf(r.top()), y1 = CellOf(r.bottom());
  if (static_cast<long long>(x1 - x0 + 1) * (y1 - y0 + 1) > static_cast<long long>(kMostCells)) return cells;
  for (int cy = y0; cy <= y1; ++cy)
    for (int cx = x0; cx <= x1; ++cx) cells.push_back(CellKey(cx, cy));
  return cells;
}

// A selected element lies in its frame: what lies under it is the design's.
QWidget* WindowAmongChildren(QWidget& widget) {
  if (dynamic_cast<TSizer*>(widget.parentWidget())) return widget.parentWidget();
  return &widget;
}
}  // namespace

TBackgroundGrabs::TBackgroundGrabs(QWidget& host) : host_(host), outer_(activeGrabs) { activeGrabs = this; }

TBackgroundGrabs::~TBackgroundGrabs() { activeGrabs = outer_; }

std::vector<long long> TBackgroundGrabs::CellsOf(const QRect& r) const { return CellsOfRect(r); }

// Numbers the host's children once for the life of the pass. Places and order are not read again,
// so the children must not be moved, restacked or deleted meanwhile; one added later is not found
// and GrabBackground paints it the plain way.
void TBackgroundGrabs::Index() {
  if (indexed_) return;
  indexed_ = true;
  for (QObject* o : host_.children()) {
    const int order = static_cast<int>(children_.size());
    auto* child = qobject_cast<QWidget*>(o);
    // Objects that are no child widgets keep a null entry, so an index here stays equal to the
    // position in the host's list.
    children_.push_back(child && !child->isWindow() ? child : nullptr);
    order_[o] = order;
    if (!children_.back()) continue;
    const std::vector<long long> cells = CellsOf(child->geometry());
    // No cells although the child has an area means it spans too many; it then becomes a candidate
    // for every search.
    if (cells.empty() && !child->geometry().isEmpty()) large_.push_back(order);
    for (long long c : cells) near_[c].push_back(order);
  }
}

// Gives candidates only: a shared cell does not mean the rectangles meet, so callers still compare
// geometries. The result is ascending, which the binary searches and the early break in
// GrabBackground need.
std::vector<int> TBackgroundGrabs::OrdersNear(const QRect& r) const {
  std::vector<int> orders = large_;
  const std::vector<long long> cells = CellsOf(r);
  if (cells.empty()) {
    // An empty or oversized rectangle has no cells to look up, so all children become candidates.
    for (int k = 0; k < static_cast<int>(children_.size()); ++k) orders.push_back(k);
  } else {
    for (long long c : cells)
      if (auto it = near_.find(c); it != near_.end()) orders.insert(orders.end(), it->second.begin(), it->second.end());
  }
  // A child reaching into several cells was collected once for each; without this it would be
  // painted repeatedly.
  std::sort(orders.begin(), orders.end());
  orders.erase(std::unique(orders.begin(), orders.end()), orders.end());
  return orders;
}

// Renders the host's background at most once and keeps it. Null means the host is empty or above
// the pixel limit (4096 by 4096 just fits), and the caller renders the part itself; faceTried_
// keeps that from being tested again.
const QImage* TBackgroundGrabs::Face() {
  if (!faceTried_) {
    faceTried_ = true;
    if (static_cast<long long>(host_.width()) * host_.height() <= kMostFacePixels && !host_.size().isEmpty()) {
      face_ = QImage(host_.size(), QImage::Format_ARGB32_Premultiplied);
      face_.fill(Qt::transparent);
      host_.render(&face_, QPoint(0, 0), QRegion(host_.rect()), QWidget::DrawWindowBackground);
    }
  }
  return face_.isNull() ? nullptr : &face_;
}

// Fills the element's bitmap with what lies below it in its host. The window is hidden for the
// duration and shown again only if it was not hidden before.
void GrabBackground(QWidget& widget, TFP_Element& element) {
  const int w = std::max(1, widget.width()), h = std::max(1, widget.height());
  element.TransparencyBitmap.SetSize(w, h);
  QImage& image = BitmapImage(element.TransparencyBitmap);
  // This colour stays wherever nothing is painted over it: outside the host's face, or everywhere
  // when there is no host.
  image.fill(ToQColor(element.HintergrundFarbe));
  QWidget* leaveOut = WindowAmongChildren(widget);
  QWidget* host = leaveOut->parentWidget();
  if (!host) return;
  // Rendered rather than read from the screen: there may be no screen, and the
  // element must not capture itself.
  const QRect source(widget.mapTo(host, QPoint(0, 0)), widget.size());
  const bool wasHidden = leaveOut->isHidden();
  leaveOut->hide();
  // Paints the shared part of one child. With a source at (100,50) sized 40x20 and a child at
  // (120,40) sized 50x50, the shared part is (120,50) sized 20x20; it lands at (20,0) in the image
  // and is read from (0,10) in the child.
  auto paintChild = [&](QWidget* child) {
    if (!child || child->isHidden()) return;
    const QRect shared = child->geometry() & source;
    if (shared.isEmpty()) return;
    child->render(&image, shared.topLeft() - source.topLeft(), QRegion(shared.translated(-child->pos())),
                  QWidget::DrawChildren);
  };
  // A pass for another host is no help: its orders and rectangles count in that host's
  // coordinates.
  TBackgroundGrabs* grabs = activeGrabs && &activeGrabs->host_ == host ? activeGrabs : nullptr;
  int mine = -1;
  if (grabs) {
    grabs->Index();
    if (auto it = grabs->order_.find(leaveOut); it != grabs->order_.end()) mine = it->second;
  }
  if (mine < 0) {
    // The design's own face, then only its children below the element (the list
    // holds them bottom to top) that reach into its rectangle: what lies above
    // it is never seen through it.
    host->render(&image, QPoint(0, 0), QRegion(source), QWidget::DrawWindowBackground);
    for (QObject* o : host->children()) {
      if (o == leaveOut) break;
      auto* child = qobject_cast<QWidget*>(o);
      if (child && !child->isWindow()) paintChild(child);
    }
  } else {
    // The nearest element grabbed before this one that covers it holds all that
    // lies under itself; from there up only the elements between are painted.
    const TBackgroundGrabs::TGrab* from = nullptr;
    // Reuse needs elements grabbed strictly upwards, since the search below relies on ascending
    // lists. After orders 3, 7, 5 it is off, and nothing here turns it on again.
    if (mine <= grabs->lastOrder_) grabs->upwards_ = false;
    grabs->lastOrder_ = mine;
    // Walks from the newest grab down, so the first match is the highest one. The second list can
    // replace a match from the first only with a higher order.
    auto consider = [&](const std::vector<TBackgroundGrabs::TGrab>& list) {
      if (!grabs->upwards_) return;
      for (auto g = list.rbegin(); g != list.rend(); ++g) {
        if (from && g->Order <= from->Order) break;
        // The colours must agree because the earlier bitmap was filled with its own element's
        // colour first. The size check drops a bitmap that no longer fits the rectangle it was
        // taken for.
        if (g->Order < mine && g->Source.contains(source) &&
            g->Element->HintergrundFarbe == element.HintergrundFarbe &&
            BitmapImage(g->Element->TransparencyBitmap).size() == g->Source.size()) {
          from = &*g;
          break;
        }
      }
    };
    // One cell is enough: a grab that contains the whole source also contains its top left corner,
    // and so was entered in that corner's cell unless it is in the large list.
    const QPoint corner = source.topLeft();
    if (auto it = grabs->grabsNear_.find(CellKey(CellOf(corner.x()), CellOf(corner.y())));
        it != grabs->grabsNear_.end())
      consider(it->second);
    consider(grabs->largeGrabs_);
    QPainter painter(&image);
    if (from) {
      // Replaces the filled colour instead of blending with it, as the earlier picture already
      // includes that colour.
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      // Shifts into the earlier picture: a source at (110,60) in a grab taken at (100,50) is read
      // from (10,10).
      painter.drawImage(QPoint(0, 0), BitmapImage(from->Element->TransparencyBitmap),
                        QRect(source.topLeft() - from->Source.topLeft(), source.size()));
    } else if (const QImage* face = grabs->Face()) {
      // An element may reach beyond the host; only the part on the face is copied.
      const QRect part = source & face->rect();
      if (!part.isEmpty()) painter.drawImage(part.topLeft() - source.topLeft(), *face, part);
    } else {
      host->render(&painter, QPoint(0, 0), QRegion(source), QWidget::DrawWindowBackground);
    }
    // Must end before the renders below, which open their own painter on the same image.
    painter.end();
    const std::vector<int> near = grabs->OrdersNear(source);
    if (from) {
      for (int k : near) {
        if (k >= mine) break;
        // Starts with the earlier element itself, since it was hidden during its own grab and is
        // missing from its picture. With that one at 4 and this one at 9, the children 4 to 8 are
        // painted.
        if (k >= from->Order) paintChild(grabs->children_[static_cast<std::size_t>(k)]);
      }
    } else {
      // Over the face, one render of the design's children for the rectangle, what lies
      // above the element left out for its while: Qt prepares every render by going through
      // all windows of the design, so a render of each element below made a refresh grow
      // with the cube of the elements.
      const auto shows = [&](int k) {
        QWidget* child = grabs->children_[static_cast<std::size_t>(k)];
        return child && !child->isHidden() && child->geometry().intersects(source) ? child : nullptr;
      };
      // With nothing visible below the element the face alone is the picture, and the render is
      // saved.
      if (std::any_of(near.begin(), std::lower_bound(near.begin(), near.end(), mine), shows)) {
        std::vector<QWidget*> above;
        for (auto k = std::upper_bound(near.begin(), near.end(), mine); k != near.end(); ++k)
          if (QWidget* child = shows(*k)) {
            // Setting the state bit directly makes the render skip the child without the events
            // and repaints of hide(). Only children not hidden before are listed, so clearing the
            // bit afterwards restores each as it was.
            child->setAttribute(Qt::WA_WState_Hidden);
            above.push_back(child);
          }
        host->render(&image, QPoint(0, 0), QRegion(source), QWidget::DrawChildren);
        for (QWidget* child : above) child->setAttribute(Qt::WA_WState_Hidden, false);
      }
    }
    // Offered to elements grabbed later in this pass. The entry points to the element and its
    // bitmap, so the element must live as long as the pass.
    const TBackgroundGrabs::TGrab grab{mine, source, &element};
    const std::vector<long long> cells = grabs->CellsOf(source);
    if (cells.empty()) grabs->largeGrabs_.push_back(grab);
    for (long long c : cells) grabs->grabsNear_[c].push_back(grab);
  }
  if (!wasHidden) leaveOut->show();
}

// Grabs all elements of `glass` while the host's children are rendered a single time. The list
// must run bottom to top in the host. False means that this way does not fit and the caller has to
// grab otherwise; each such return comes before any bitmap or widget is changed.
bool GrabBackgroundsInOnePass(QWidget& host, const std::vector<TFP_Element*>& glass) {
  struct TGlass {
    TFP_Element* Element;
    QWidget* Widget;
    int Order;     // of its window among the host's children
    QRect Source;  // in the host's coordinates
  };
  const QObjectList& children = host.children();
  std::unordered_map<const QObject*, int> orderOf;
  orderOf.reserve(static_cast<std::size_t>(children.size()));
  for (int k = 0; k < static_cast<int>(children.size()); ++k) orderOf[children[k]] = k;
  std::vector<TGlass> grabs;
  // On the panel of the tabs not shown: grabbed there, one by one.
  std::vector<std::pair<QWidget*, TFP_Element*>> elsewhere;
  // The picture covers what lies under the elements, also what the children
  // paint beyond the design's edge under an element reaching out there, as
  // GrabBackground takes it.
  QRect covered;
  for (TFP_Element* e : glass) {
    QWidget* widget = WidgetOf(e);
    if (!widget) return false;
    QWidget* window = WindowAmongChildren(*widget);
    // A window under another parent is left for GrabBackground at the end. One without a parent
    // goes on and fails the lookup below, which ends in false.
    if (window->parentWidget() != &host && window->parentWidget()) {
      elsewhere.emplace_back(widget, e);
      continue;
    }
    const auto it = orderOf.find(window);
    // Orders must rise strictly: 2, 5, 4 or 2, 5, 5 is refused, because the pass takes the
    // pictures in list order as painting moves upwards.
    if (it == orderOf.end() || (!grabs.empty() && it->second <= grabs.back().Order)) return false;
    grabs.push_back({e, widget, it->second, QRect(widget->mapTo(&host, QPoint(0, 0)), widget->size())});
    covered |= grabs.back().Source;  // an empty one adds nothing
  }
  if (static_cast<long long>(covered.width()) * covered.height() > kMostFacePixels) return false;

  // The windows that lie under an element of `glass` above them, found by place
  // from the top down; nothing else needs painting.
  std::unordered_map<long long, std::vector<std::size_t>> glassNear;
  std::vector<std::size_t> glassLarge;
  std::vector<QWidget*> leftOut, opaque;
  // From this index on, the elements lie above the child being looked at. The loop goes down
  // through the children and lowers it when it passes an element's window.
  std::size_t above = grabs.size();
  for (int k = static_cast<int>(children.size()) - 1; k >= 0; --k) {
    auto* child = qobject_cast<QWidget*>(children[k]);
    if (child && !child->isWindow() && !child->isHidden()) {
      const QRect r = child->geometry();
      const auto under = [&](std::size_t g) { return grabs[g].Source.intersects(r); };
      bool needed = std::any_of(glassLarge.begin(), glassLarge.end(), under);
      // A child over too many cells cannot be looked up by place and is compared with each element
      // above it.
      if (const std::vector<long long> cells = CellsOfRect(r); cells.empty() && !r.isEmpty()) {
        for (std::size_t g = above; g < grabs.size() && !needed; ++g) needed = under(g);
      } else {
        for (long long c : cells)
          if (auto it = glassNear.find(c); !needed && it != glassNear.end())
            needed = std::any_of(it->second.begin(), it->second.end(), under);
      }
      if (!needed) {
        leftOut.push_back(child);
      } else {
        // Qt leaves what lies below an opaque window out of a render; the grab of
        // an element between the two must still hold it.
        if (child->autoFillBackground() || child->testAttribute(Qt::WA_PaintOnScreen)) return false;
        if (child->testAttribute(Qt::WA_OpaquePaintEvent)) opaque.push_back(child);
      }
    }
    // Entered only after the child at k was tested, so an element's own window does not count as
    // lying under itself, though it does count for the elements above.
    if (above > 0 && grabs[above - 1].Order == k) {
      --above;
      if (const std::vector<long long> cells = CellsOfRect(grabs[above].Source); cells.empty())
        glassLarge.push_back(above);
      else
        for (long long c : cells) glassNear[c].push_back(above);
    }
  }

  QImage canvas(covered.size(), QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  const QPoint origin = covered.topLeft();
  // The design's face, then its children over it, as GrabBackground paints them.
  if (const QRect face = covered & host.rect(); !face.isEmpty())
    host.render(&canvas, face.topLeft() - origin, QRegion(face), QWidget::DrawWindowBackground);
  std::size_t next = 0;
  // Takes the pictures of all elements up to `order` that are still due. `next` only moves
  // forward, so each is taken once, at the first moment when everything below it is painted.
  const auto grabUpTo = [&](int order) {
    for (; next < grabs.size() && grabs[next].Order <= order; ++next) {
      const TGlass& g = grabs[next];
      g.Element->TransparencyBitmap.SetSize(std::max(1, g.Widget->width()), std::max(1, g.Widget->height()));
      QImage& image = BitmapImage(g.Element->TransparencyBitmap);
      image.fill(ToQColor(g.Element->HintergrundFarbe));
      // An element without area keeps its bitmap of at least one pixel in the plain colour.
      if (g.Source.isEmpty()) continue;
      QPainter painter(&image);
      painter.drawImage(QPoint(0, 0), std::as_const(canvas), g.Source.translated(-origin));
    }
  };
  // Qt paints the children bottom to top, each as it comes: before a window is
  // painted, the picture holds all that lies below it.
  class TBeforePaint : public QObject {
   public:
    std::function<void(QObject*)> Reached;
    bool eventFilter(QObject* watched, QEvent* event) override {
      // Acts before the widget handles the event, and the false lets the painting go on.
      if (event->type() == QEvent::Paint) Reached(watched);
      return false;
    }
  } beforePaint;
  beforePaint.Reached = [&](QObject* watched) {
    // The filter sits on the application and sees the paint events of all widgets; only direct
    // children of the host have a place in the order.
    if (watched->parent() != &host) return;
    // Includes the order of the window about to be painted, so its own picture is taken just
    // before it appears on the canvas.
    if (const auto it = orderOf.find(watched); it != orderOf.end()) grabUpTo(it->second);
  };
  // These changed bits and the filter hold only for the render below and are undone right after
  // it. `leftOut` and `opaque` list only widgets whose bit was in the other state, so the reset
  // restores them.
  for (QWidget* w : leftOut) w->setAttribute(Qt::WA_WState_Hidden);
  for (QWidget* w : opaque) w->setAttribute(Qt::WA_OpaquePaintEvent, false);
  QCoreApplication::instance()->installEventFilter(&beforePaint);
  if (!covered.isEmpty()) host.render(&canvas, QPoint(0, 0), QRegion(covered), QWidget::DrawChildren);
  QCoreApplication::instance()->removeEventFilter(&beforePaint);
  for (QWidget* w : opaque) w->setAttribute(Qt::WA_OpaquePaintEvent);
  for (QWidget* w : leftOut) w->setAttribute(Qt::WA_WState_Hidden, false);
  // Serves the elements above the last painted child, including those whose own windows were
  // hidden or left out and so had no paint event.
  grabUpTo(std::numeric_limits<int>::max());
  for (const auto& [widget, element] : elsewhere) GrabBackground(*widget, *element);
  return true;
}

// Makes the panel on first use unless one is set already. The one made here is deleted when the
// application object goes down, as a widget must not outlive it; the shared pointer is cleared
// only if it still points to that panel.
QWidget* HiddenPanel() {
  if (!HiddenElementPanel) {
    static QWidget* own = nullptr;
    own = new QWidget;
    HiddenElementPanel = own;
    qAddPostRoutine([] {
      if (HiddenElementPanel == own) HiddenElementPanel = nullptr;
      delete own;
      own = nullptr;
    });
  }
  return HiddenElementPanel;
}

// Casts across from the element to its widget side; null if the element is null or is not a
// widget, which GrabBackgroundsInOnePass answers with false.
QWidget* WidgetOf(TFP_Element* element) { return dynamic_cast<QWidget*>(element); }

void RenderWidget(QWidget& widget, TBitmap& bitmap) {
  // At least one pixel and at most the snapshot limit on each side; a larger widget is cut off at
  // the right and bottom.
  bitmap.SetSize(std::clamp(widget.width(), 1, panel::kMaxSnapshotSide),
                 std::clamp(widget.height(), 1, panel::kMaxSnapshotSide));
  bitmap.Canvas().Release();
  QPainter painter(&BitmapImage(bitmap));
  // Only the part the bitmap holds: the whole of a giant element would be painted
  // into a buffer of its full size first.
  widget.render(&painter, QPoint(), QRegion(0, 0, bitmap.Width(), bitmap.Height()));
}

// Copies the element's frame settings into the shared panel dialog and back only if it ends with
// 1. The title, extended by the element's names, is put back either way.
void EditFrame(TFP_Element& e) {
  TPanelDlg& dlg = PanelDlg();
  const QString previous = dlg.windowTitle();
  dlg.setWindowTitle(previous + QString::fromUtf8(" - " + e.Hint + " " + e.Designation));
  dlg.cb_Transparent->setChecked(e.GetBisteTransparent());
  dlg.cb_Inner->setCurrentIndex(e.BevelInner);
  dlg.cb_Outer->setCurrentIndex(e.BevelOuter);
  dlg.se_Border->setValue(e.BorderWidth);
  dlg.se_Bevel->setValue(e.BevelWidth);
  dlg.ColorShape->SetColor(e.Color);
  dlg.BK_Shape->SetColor(e.HintergrundFarbe);
  (e.AdaptColor ? dlg.rb_Anpassen : dlg.rb_Individuell)->setChecked(true);
  (e.AdaptBackground ? dlg.rb_BK_Anpassen : dlg.rb_BK_Individuell)->setChecked(true);
  if (ExecModal(dlg) == 1) {
    e.SetBisteTransparent(dlg.cb_Transparent->isChecked());
    // A combo box without a choice reports -1, which becomes 0 here.
    e.BevelInner = std::max(0, dlg.cb_Inner->currentIndex());
    e.BevelOuter = std::max(0, dlg.cb_Outer->currentIndex());
    e.BorderWidth = dlg.se_Border->value();
    e.BevelWidth = dlg.se_Bevel->value();
    e.AdaptBackground = dlg.rb_BK_Anpassen->isChecked();
    e.SetHintergrundFarbe(dlg.BK_Shape->Color());
    e.AdaptColor = dlg.rb_Anpassen->isChecked();
    e.Color = dlg.ColorShape->Color();
  }
  dlg.setWindowTitle(previous);
  e.Invalidate();
}

// Only adds rows to the sheet; showing the dialog is a separate step for the caller.
void EditWebProperties(TFP_Element& e) {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(e.Hint);
  TPropScrollbox& sheet = *dlg.PropScrollbox;
  sheet.AddCaption("Web");
  sheet.AddCheck(Translate("Veröffentlichen"), e.Publish);
  sheet.AddCheck(Translate("Titel"), e.ShowTitle);
  sheet.AddSpin(Translate("Sortierung"), e.SortIndex, -1, 10000, 60);
  sheet.AddMemo("HTML (" + Translate("Kopf") + ")", e.HtmlHead, 250, 150);
  sheet.AddMemo("HTML (" + Translate("Fuss") + ")", e.HtmlFoot, 250, 150);
}

// The element hears of accepted properties only through this way of showing; ShowScaleDialogTail
// returns its result without that call.
int ShowPropertyDialog(TFP_Element& e) {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.HelpContext = 48100;
  const int result = dlg.ShowModal();
  if (result == 1) e.PropertiesAccepted();
  return result;
}

TPropScrollbox& PropertySheet(TFP_Element& e, int helpContext) {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(e.Hint);
  // ShowPropertyDialog writes 48100 over this, so the context given here lasts only when the
  // dialog is shown directly through ShowModal.
  dlg.HelpContext = helpContext;
  return *dlg.PropScrollbox;
}

void AddBackgroundRow(TFP_Element& e) {
  // An adapted or transparent background has no colour of its own to choose, so the row is left
  // out.
  if (!e.AdaptBackground && !e.BisteTransparent)
    Default_Dlg().PropScrollbox->AddColor(Translate("Hintergrund"), e.HintergrundFarbe);
}

void AddRunTimeRow(TFP_Element& e) {
  if (e.userEdit) Default_Dlg().PropScrollbox->AddCheck(Translate("Zur Laufzeit einstellbar"), e.RuntimeEditable);
}

// Keeps a stored value that the row could only show clamped. With 150 stored and a range of 1 to
// 100 the row shows 100: an unchanged 100 returns 150, while 80 returns 80. The minimum must not
// exceed the maximum.
int SpinRowResult(int stored, int shown, int minimum, int maximum) {
  return shown == std::clamp(stored, minimum, maximum) ? stored : shown;
}

TPropScrollbox& ElementSheet(const std::string& caption, int helpContext) {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(caption);
  dlg.HelpContext = helpContext;
  return *dlg.PropScrollbox;
}

void AddHintRows(TFP_Element& e, bool section) {
  TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
  // Callers that have already put up this caption, such as ShowScaleDialogTail, pass false so that
  // it does not appear twice.
  if (section) sheet.AddCaption(Translate("Optionen"));
  sheet.AddEdit(Translate("Hinweistext"), e.Hint, 0, 190);
  AddRunTimeRow(e);
}

// Appends `count` keys that share one handler, which tells them apart by the THotkey it receives.
// A second call adds further keys but replaces the action names of the first.
void AddHotkeys(TFP_Element& e, int count, std::function<void(THotkey*)> handler,
                std::vector<std::string> actions) {
  for (int i = 0; i < count; ++i) {
    auto key = std::make_unique<THotkey>();
    key->OnKeyDown = handler;
    e.Hotkeys.push_back(std::move(key));
  }
  e.HotkeyActionNames = std::move(actions);
}

void AddHotkeyRows(TPropScrollbox& sheet, TFP_Element& e) {
  sheet.AddCaption(Translate("Hotkeys"));
  for (std::size_t i = 0; i < e.Hotkeys.size(); ++i)
    sheet.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *e.Hotkeys[i], &e.HotkeyActionNames);
}

// Adds the closing rows below whatever the caller put into the sheet, then shows the dialog, so
// the element's own rows must be added before.
int ShowScaleDialogTail(TFP_Element& e, TScaleRows& rows) {
  TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
  const std::string log = Translate("Logarithmisch") + " ";
  sheet.AddCaption(Translate("Skale"));
  sheet.AddColor(Translate("Farbe"), rows.Colour);
  // A record may hold a value beyond 1..100 (a start of 0 makes no tick long): the row
  // shows it as it is and keeps it until it is turned.
  const auto addSpin = [&sheet](const char* caption, int& value) {
    // The range widens to take in the stored value: 0 gives 0 to 100, 250 gives 1 to 250, and 40
    // gives the usual 1 to 100.
    sheet.AddSpin(Translate(caption), value, std::min(1, value), std::max(100, value), 64);
  };
  addSpin("Teilungen", rows.Divisions);
  addSpin("Abstand", rows.Spacing);
  addSpin("Start", rows.Start);
  sheet.AddCombo(Translate("Charakteristik"), rows.Characteristic,
                 {Translate("Keine"), Translate("Linear"), log + Translate("Auf"), log + Translate("Ab")}, 120);
  AddHotkeyRows(sheet, e);
  sheet.AddCaption(Translate("Optionen"));
  AddBackgroundRow(e);
  AddHintRows(e, false);
  return Default_Dlg().ShowModal();
}

// Puts the element's controls between the user's head and foot lines; the meta line makes the
// browser load the page again every three seconds.
void WriteRefreshingDetail(TFP_Element& e, TStringList& lines) {
  e.WriteTitleHtml(lines);
  for (int i = 0; i < e.HtmlHead.Count(); ++i) lines.Add(e.HtmlHead[i]);
  lines.Add("<meta http-equiv=\"refresh\" content=\"3\">");
  e.WriteControlsHtml(lines);
  for (int i = 0; i < e.HtmlFoot.Count(); ++i) lines.Add(e.HtmlFoot[i]);
}

// Width before height; ReadSize depends on this order.
void WriteSize(TWriter& w, const TFP_Element& e) {
  w.WriteInteger(e.Width);
  w.WriteInteger(e.Height);
}

// Keeps a damaged record from producing impossible sizes: -5 becomes 0 and 40000 becomes 32767.
int ReadExtent(TReader& r) { return std::clamp(r.ReadInteger(), 0, 32767); }

void ReadSize(TReader& r, TFP_Element& e) {
  // Read in a declaration, where width surely comes first; as two arguments of SetSize the order
  // of the reads would not be fixed.
  const int w = ReadExtent(r), h = ReadExtent(r);
  e.SetSize(w, h);
}

// Leaves the map element open: the caller adds the areas and the closing tag. The snapshot's name
// serves as file name and as map name, which ties the picture to its areas.
void BeginImageMap(TFP_Element& e, TStringList& lines) {
  e.SaveSnapshot();
  const std::string n = e.SnapshotName();
  lines.Add("<img src=\"\\TempFiles\\" + n + ".jpg\" border=\"0\" alt=\"" + e.Hint + "\" usemap=\"#" + n + "\">");
  lines.Add("<map name=\"" + n + "\">");
}

namespace {
// Calls the handler once the second click of a double-click is released, and never swallows an
// event. A double-click sets `pending_`, the left release uses it up, and a new press in between
// cancels it.
class TDoubleClickPass : public QObject {
 public:
  TDoubleClickPass(QObject* parent, std::function<void()> handler) : QObject(parent), handler_(std::move(handler)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress: pending_ = false; break;
      case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A control that leaves the press to its element passes on a copy with the
        // same time: the innermost widget that saw it owns the double-click.
        if (mouse->button() == Qt::LeftButton && static_cast<QWidget*>(watched)->isEnabled() &&
            mouse->timestamp() != claimed_) {
          // Shared by all filters: the widget reached first notes the time, and an outer one that
          // gets the passed-on copy finds it taken.
          claimed_ = mouse->timestamp();
          pending_ = true;
        }
        break;
      }
      case QEvent::MouseButtonRelease:
        if (pending_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
          // Cleared before the call is queued, so one double-click runs the handler once. The
          // queued call belongs to this object and is dropped if the control is destroyed first.
          pending_ = false;
          // After the widget has taken the release.
          QMetaObject::invokeMethod(this, handler_, Qt::QueuedConnection);
        }
        break;
      default: break;
    }
    return false;
  }

 private:
  std::function<void()> handler_;
  bool pending_ = false;
  static inline quint64 claimed_ = 0;
};
}  // namespace

void PassDoubleClicks(QWidget& control, std::function<void()> handler) {
  // The control is the filter's parent and deletes it, so nobody else has to keep or free it.
  control.installEventFilter(new TDoubleClickPass(&control, std::move(handler)));
}

}  // namespace panel

// The section is made of prefix and Designation, so elements saved under one prefix need different
// designations or they overwrite each other's value.
void TAdjustorElement::SaveState(TIniFile& ini, const std::string& prefix) {
  ini.WriteFloat(prefix + "." + Designation, "Value", AdjustorValue());
}

// With `checkOnly` it changes nothing and tells whether a value is stored. Otherwise a missing
// value is replaced by the default, and the result is true in either case.
bool TAdjustorElement::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string section = prefix + "." + Designation;
  if (checkOnly) return ini.ValueExists(section, "Value");
  SetAdjustorValue(ini.ReadFloat(section, "Value", DefaultValue()));
  return true;
}
