// What the user does to a design in edit mode: selecting with the mouse and
// the rubber band, aligning, and the design's own menu.
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "core/Translate.h"
#include "frontpanel/FP_Designer.h"
#include "platform/Dialogs.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

namespace {

// Halves to even, as the design's grid arithmetic rounds.
int Rnd(double v) { return static_cast<int>(std::nearbyint(v)); }

// A band dragged up or to the left has its far corner first: pressed at (50, 40) and dragged to
// (20, 10) it becomes 20, 10, 50, 40.
TRect Normalized(const TRect& r) {
  return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
          std::max(r.Top, r.Bottom)};
}

// Both comparisons are strict, so rectangles that only share an edge do not meet, and a band
// without width or height meets nothing.
bool Intersects(const TRect& a, const TRect& b) {
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) && std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

// Menu item indices of the design's menu.
enum : int {
  // Positions in the menu's action list, where separators count too (3, 6, 12 and 14). They must
  // follow the order in which PopupMenu() adds its entries.
  kProperties = 0,
  kFrame = 1,
  kWeb = 2,
  kToFront = 4,
  kToBack = 5,
  kDelete = 13,
  kDuplicate = 15,
};

}  // namespace

// ---- mouse and rubber band ----

void TDesign::DesignMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, TPoint p) {
  // Cleared before the edit mode check, so no frame of an earlier press goes on receiving the
  // moves.
  pressedFrame_ = nullptr;
  if (!isEditing()) return;
  if (globals::ProjectModified && globals::UndoSnapshotHook) globals::UndoSnapshotHook();
  // Kept for every button, because AddDecorationAtMouse() later places the new element at this
  // point.
  MouseDownX = p.X;
  MouseDownY = p.Y;
  const bool shift = mods & Qt::ShiftModifier;
  const int hit = ElementAt(p);
  if (hit >= 0) {
    if (!shift) Deselect(-1);
    SelectElement(hit);
    // Only the left button drags. mouseMoveEvent() and mouseReleaseEvent() pass the rest of this
    // press to the frame, so selecting and moving take a single press.
    if (button == Qt::LeftButton) pressedFrame_ = SizerOf(cells_[static_cast<std::size_t>(hit)].get());
    return;
  }
  if (!selection_.empty() && !shift) {
    Deselect(-1);
    RefreshTransparentElements();
  }
  // The band starts without extent and undrawn. A click without a move therefore leaves bandDrawn_
  // false, and DesignMouseUp() selects nothing.
  band_ = {p.X, p.Y, p.X, p.Y};
  bandStarted_ = true;
}

void TDesign::DesignMouseMove(Qt::MouseButtons buttons, TPoint p) {
  if (TransparencyRefreshPending) RefreshTransparentElements();
  if (!isEditing()) return;
  if (!(buttons & Qt::LeftButton)) {
    ShowElementHint(p);
    return;
  }
  if (!bandStarted_) return;
  // The cursor stays inside the design, as a confined cursor would.
  band_.Right = std::clamp(p.X, 2, std::max(2, width() - 4));
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. At a height of 200 a pointer at 250 gives 196; at a height of 5 the only result is
  // 2.
  band_.Bottom = std::clamp(p.Y, 2, std::max(2, height() - 4));
  if (!rubberBand_) rubberBand_ = new QRubberBand(QRubberBand::Rectangle, this);
  // Only the copy is put in order. band_ keeps the pressed point in Left and Top, so the drag can
  // cross it in either direction.
  const TRect r = Normalized(band_);
  rubberBand_->setGeometry(r.Left - 1, r.Top - 1, r.Width() + 3, r.Height() + 3);
  rubberBand_->show();
  rubberBand_->raise();
  bandDrawn_ = true;
}

// While a selected element's frame is moved, sized or under the pointer, the hint is blanked as if
// no element were hit.
void TDesign::ShowElementHint(TPoint p) {
  if (!OnHintMessage) return;
  const bool framesBusy = std::any_of(selection_.begin(), selection_.end(), [](TSizer* s) {
    return s->Moving || s->SizingHandle != 0 || s->OverHandle;
  });
  const int hit = framesBusy ? -1 : ElementAt(p);
  if (hit < 0) {
    OnHintMessage({});
    return;
  }
  TFP_Element* e = Element(hit);
  const QWidget* w = panel::WidgetOf(e);
  const std::string text = w && !w->isHidden() ? e->Hint + " " + e->Designation : std::string();
  // A lone space means that hint and designation are both empty. Then, as for a hidden element, no
  // message is sent and the last one stands.
  if (!text.empty() && text != " ") OnHintMessage(text);
}

// Hides the widget but leaves band_ alone, as DesignMouseUp() still needs the rectangle
// afterwards.
void TDesign::EraseBand() {
  if (rubberBand_) rubberBand_->hide();
  bandDrawn_ = false;
}

void TDesign::DesignMouseUp(Qt::MouseButton button, TPoint) {
  if (button == Qt::RightButton) return;
  bandStarted_ = false;
  if (!bandDrawn_) return;
  EraseBand();
  const TRect r = Normalized(band_);
  for (int i = 0; i < ElementCount(); ++i) {
    TFP_Element* e = Element(i);
    QWidget* w = panel::WidgetOf(e);
    // The bounds are compared in the design's own coordinates, so elements with another parent are
    // left out. Those selected already, as with Shift held, stay as they are.
    if (!w || w->parentWidget() != this || w->isHidden() || IsSelected(e)) continue;
    if (Intersects(e->BoundsRect(), r)) SelectElement(i);
  }
}

void TDesign::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  DesignMouseDown(event->button(), event->modifiers(), {p.x(), p.y()});
}

void TDesign::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (pressedFrame_ && (event->buttons() & Qt::LeftButton)) {
    // The press that selected the element drags it on at once.
    const QPoint at = p - pressedFrame_->pos();
    // The press went to the design, so Qt sends the moves here and not to the frame. The point is
    // converted to the frame's coordinates: (120, 80) with the frame at (100, 70) becomes (20,
    // 10).
    pressedFrame_->SizerMouseMove(event->buttons(), event->modifiers(), {at.x(), at.y()});
    return;
  }
  DesignMouseMove(event->buttons(), {p.x(), p.y()});
}

void TDesign::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (pressedFrame_ && event->button() == Qt::LeftButton) {
    TSizer* frame = pressedFrame_;
    // Reset before the call, so that code run by SizerMouseUp() finds the press already ended.
    pressedFrame_ = nullptr;
    const QPoint at = p - frame->pos();
    frame->SizerMouseUp(event->button(), {at.x(), at.y()});
    return;
  }
  DesignMouseUp(event->button(), {p.x(), p.y()});
}

void TDesign::contextMenuEvent(QContextMenuEvent* event) {
  if (!isEditing()) return;
  // Must come before exec(): it sets which entries are enabled for the present selection and
  // rebuilds the panel entries.
  PopupMenuPopup();
  PopupMenu()->exec(event->globalPos());
}

// ---- alignment ----

void TDesign::AlignElement(TFP_Element* e, int value, int kind) {
  // The loop in AlignSelection() ends only because each call takes its element out of the
  // selection.
  DeselectElement(e);
  // Kinds 0 to 5 are left, right, top, bottom, horizontal centre and vertical centre. value is the
  // coordinate of that edge or centre: for kind 1, value 100 and width 30 give a left of 70.
  switch (kind) {
    case 0:
      e->SetBounds(value, e->Top, e->Width, e->Height);
      break;
    case 1:
      e->SetBounds(value - e->Width, e->Top, e->Width, e->Height);
      break;
    case 2:
      e->SetBounds(e->Left, value, e->Width, e->Height);
      break;
    case 3:
      e->SetBounds(e->Left, value - e->Height, e->Width, e->Height);
      break;
    case 4:
      e->SetBounds(value - e->Width / 2, e->Top, e->Width, e->Height);
      break;
    case 5:
      e->SetBounds(e->Left, value - e->Height / 2, e->Width, e->Height);
      break;
    default:
      break;
  }
}

// A single element snaps to the grid and stays selected. Several are aligned to the last one in
// selection_, and the selection ends up empty.
void TDesign::AlignSelection(int kind) {
  if (selection_.empty()) return;
  if (selection_.size() == 1) {
    const int g = panel::GridSize;
    // A grid of 0 would divide by zero below, and a grid of 1 would move nothing.
    if (g < 2) return;
    TFP_Element* e = selection_.front()->Element();
    Deselect(-1);
    int left = e->Left, top = e->Top;
    const double w = e->Width, h = e->Height;
    switch (kind) {
      case 0:
        // With a grid of 10, 24 goes to 20, 25 also to 20 and 35 to 40, as halves go to the even
        // multiple.
        left = Rnd(left / double(g)) * g;
        break;
      case 1:
        // Here the right edge lands on the grid: left 13 and width 30 end at 43, which rounds to
        // 40, so left becomes 10.
        left = Rnd((left + w) / g) * g - e->Width;
        break;
      case 2:
        top = Rnd(top / double(g)) * g;
        break;
      case 3:
        top = Rnd((top + h) / g) * g - e->Height;
        break;
      case 4:
        // The centre lands on the grid: left 13 and width 25 have their centre at 25.5, which
        // rounds to 30 with a grid of 10. Less the half width, 12.5 rounded to 12, left becomes
        // 18.
        left = Rnd((left + w / 2) / g) * g - Rnd(w / 2);
        break;
      case 5:
        top = Rnd((top + h / 2) / g) * g - Rnd(h / 2);
        break;
      default:
        break;
    }
    e->SetBounds(left, top, e->Width, e->Height);
    RefreshTransparentElements();
    SelectElement(IndexOfElement(e));
    return;
  }
  TFP_Element* ref = selection_.back()->Element();
  // Out of the selection before the loop, so the reference itself is not moved.
  DeselectElement(ref);
  // In the order of the kinds in AlignElement(); a new kind needs its entry in both places.
  const int values[] = {ref->Left,
                        ref->Left + ref->Width,
                        ref->Top,
                        ref->Top + ref->Height,
                        ref->Left + ref->Width / 2,
                        ref->Top + ref->Height / 2};
  // An unknown kind still empties the selection but moves nothing.
  const int value = kind >= 0 && kind <= 5 ? values[kind] : 0;
  while (!selection_.empty()) AlignElement(selection_.front()->Element(), value, kind);
  RefreshTransparentElements();
}

// ---- the design's menu ----

bool TDesign::SelectionOfOneClass() const {
  if (selection_.empty()) return true;
  // Held as a string, so the class names are compared by their text.
  const std::string first = selection_.front()->Element()->ClassName();
  return std::all_of(selection_.begin(), selection_.end(),
                     [&](TSizer* s) { return s->Element()->ClassName() == first; });
}

QMenu* TDesign::PopupMenu() {
  // Built once and then reused, so the captions keep the language of the first call. What depends
  // on the selection is set in PopupMenuPopup().
  if (menu_) return menu_;
  menu_ = new QMenu(this);
  auto item = [this](const char* de, const char* en, const char* fr, auto action) {
    QAction* a = menu_->addAction(QString::fromUtf8(ByLanguage(de, en, fr)));
    QObject::connect(a, &QAction::triggered, menu_, action);
  };
  item("Eigenschaften...", "Properties...", "Propriétés...", [this] { EditSelection(); });
  // Qt shows a doubled ampersand as one; a single one would mark a shortcut letter.
  item("Rahmen && Hintergrund...", "Frame && Background...", "Cadre && Fond...", [this] { EditSelectionFrame(); });
  item("Web...", "Web...", "Web...", [this] { EditSelectionWeb(); });
  menu_->addSeparator();
  item("Nach vorne holen", "To front", "Vers l´avant", [this] { BringSelectionToFront(); });
  item("Nach hinten setzen", "To back", "Vers l´arrière", [this] { SendSelectionToBack(); });
  menu_->addSeparator();
  item("Neuer Text", "Add label", "Ajouter texte", [this] { AddDecorationAtMouse("TBeschriftung"); });
  item("Neue Fläche", "Add shape", "Ajouter forme", [this] { AddDecorationAtMouse("TFlaeche"); });
  item("Neuer Rahmen", "Add frame", "Ajouter cadre", [this] { AddDecorationAtMouse("TRahmen"); });
  item("Neue Bitmap", "Add bitmap", "Ajouter image", [this] { AddDecorationAtMouse("TLogo"); });
  item("Neue Skale", "Add scale", "Ajouter échelle", [this] { AddDecorationAtMouse("TSkale"); });
  menu_->addSeparator();
  item("Löschen", "Delete", "Effacer", [this] { DeleteSelection(); });
  menu_->addSeparator();
  item("Duplizieren", "Dublicate", "Dupliquer", [this] { DuplicateSelection(); });
  menu_->addSeparator();
  return menu_;
}

void TDesign::PopupMenuPopup() {
  QMenu* menu = PopupMenu();
  // A copy of the list, so the removals below do not disturb the loop over it.
  const QList<QAction*> items = menu->actions();
  const int n = static_cast<int>(selection_.size());
  const bool allDecorations =
      n > 0 && std::all_of(selection_.begin(), selection_.end(), [](TSizer* s) { return IsDecoration(s->Element()); });
  items[kProperties]->setEnabled(n == 0 ||
                                 (SelectionOfOneClass() && std::string(selection_.front()->Element()->ClassName()) != "TDesign"));
  // Without a selection this entry edits the design's own frame, so only two or more elements
  // disable it.
  items[kFrame]->setEnabled(n < 2);
  items[kWeb]->setEnabled(n == 1 && selection_.front()->Element()->CanPublish());
  items[kToFront]->setEnabled(n > 0);
  items[kToBack]->setEnabled(n > 0);
  items[kDelete]->setEnabled(allDecorations);
  items[kDuplicate]->setEnabled(allDecorations);
  // The panel items follow the window's tabs as they are now.
  for (QAction* a : items)
    if (a->objectName() == "NEUEFP" || a->objectName() == "FPLSUB") {
      // The code below appends these entries anew at each opening; left in, they would pile up.
      menu->removeAction(a);
      a->deleteLater();
    }
  if (!TabLink) return;
  const char* de = "Neue Frontplatte hinzufügen";
  const char* en = "Add new front panel";
  const char* fr = "Ajouter nouveau panneau de contrôle";
  QAction* add = menu->addAction(QString::fromUtf8(ByLanguage(de, en, fr)));
  // The object name is how the next opening finds this entry again; the caption depends on the
  // language.
  add->setObjectName("NEUEFP");
  QObject::connect(add, &QAction::triggered, menu, [this] {
    if (OnAddPanelTab) OnAddPanelTab();
  });
  auto* sub = new QMenu(QString::fromUtf8(ByLanguage("Auf andere Frontplatte setzen...", "Move to front panel...",
                                                     "Déplacer vers panneau de contrôle...")),
                        menu);
  sub->menuAction()->setObjectName("FPLSUB");
  auto panelItem = [this, sub](const QString& text, int tag) {
    QAction* a = sub->addAction(text);
    QObject::connect(a, &QAction::triggered, sub, [this, tag] {
      if (OnPanelMenu) OnPanelMenu(tag);
    });
  };
  // -2 asks for a new panel and cannot clash with the tab indices, which count from 0.
  panelItem(QString::fromUtf8(ByLanguage(de, en, fr)), -2);
  sub->addSeparator();
  const std::vector<std::string> tabs = TabLink();
  for (std::size_t i = 0; i < tabs.size(); ++i) panelItem(QString::fromStdString(tabs[i]), static_cast<int>(i));
  menu->addMenu(sub);
  sub->menuAction()->setEnabled(n > 0 && MultiPanel);
}

void TDesign::AddDecorationAtMouse(const std::string& className) {
  TFP_Element* e = AddElement(className);
  e->SetBounds(MouseDownX, MouseDownY, e->Width, e->Height);
  e->SetFrontplattenNR(activePanel_);
  // DesignMouseDown() also reads this flag: the next press in edit mode then calls the undo
  // snapshot hook, if one is set.
  globals::ProjectModified = true;
}

// Every other selected element takes the first one's record.
void TDesign::CopyFirstToSelection() {
  if (selection_.size() < 2) return;
  const int answer = MessageBox(Translate("Sämtliche Eigenschaften für gewählte Objekte übernehmen?"),
                                Translate("Eigenschaften"), MB_YESNO | MB_ICONQUESTION);
  if (answer != IDYES) return;
  TFP_Element* first = selection_.front()->Element();
  TMemoryStream m;
  {
    TWriter w(m);
    // The record is written once and read back for every other element.
    first->WriteToStream(m, w);
  }
  for (std::size_t i = 1; i < selection_.size(); ++i) {
    TFP_Element* e = selection_[i]->Element();
    // The record may bring the first element's bounds along, so each target's own position is kept
    // and put back after reading. The size is not put back.
    const TRect keep = e->BoundsRect();
    // Each read leaves the stream behind the record, so it is rewound for every element.
    m.Seek(0, soFromBeginning);
    TReader r(m);
    // 255 is the highest version number, so checks such as version >= 40 in TLEDBAR take the
    // branch matching what WriteToStream() has just written.
    e->ReadFromStream(m, r, 255);
    e->SetBounds(keep.Left, keep.Top, e->Width, e->Height);
    e->SetSize(e->AspectWidth(e->Height), e->Height);
    e->Invalidate();
  }
}

void TDesign::EditSelection() {
  if (selection_.empty()) {
    if (DesignSetupHandler) DesignSetupHandler(this);
    return;
  }
  TFP_Element* e = selection_.front()->Element();
  e->SetSize(e->AspectWidth(e->Height), e->Height);
  e->Invalidate();
  // Only a result of 1 offers to copy the properties. This must precede Deselect(), since the copy
  // works on selection_.
  if (e->EditProperties() == 1) CopyFirstToSelection();
  Deselect(-1);
}

void TDesign::EditSelectionFrame() {
  if (selection_.empty()) {
    EditFrame();
    return;
  }
  TFP_Element* e = selection_.front()->Element();
  e->EditFrame();
  e->SetSize(e->AspectWidth(e->Height), e->Height);
  RefreshTransparentElements();
  e->Invalidate();
}

void TDesign::EditSelectionWeb() {
  if (selection_.empty()) return;
  TFP_Element* p = selection_.front()->Element();
  p->SetSize(p->AspectWidth(p->Height), p->Height);
  p->Invalidate();
  p->EditWebProperties();
  if (p->ShowPropertyDialog() != 1) return;
  std::vector<TFP_Element*> all;
  // The sorting works on a list of pointers, so the order of cells_ does not change.
  for (const auto& c : cells_) all.push_back(c->Element);
  // Makes room for the number chosen in the dialog. With p at 2 and the others at 1, 2 and 3,
  // these become 1, 3 and 4, so p comes before the former 2.
  for (TFP_Element* e : all)
    if (e != p && e->SortIndex >= p->SortIndex) ++e->SortIndex;
  std::stable_sort(all.begin(), all.end(), [](TFP_Element* a, TFP_Element* b) { return a->SortIndex < b->SortIndex; });
  // Published elements are renumbered from 1 without gaps; the rest keep their numbers.
  int next = 1;
  for (TFP_Element* e : all)
    if (e->IsPublished()) e->SortIndex = next++;
  // The menu enables this entry for exactly one element, and the copy then returns at once without
  // asking.
  CopyFirstToSelection();
  Deselect(-1);
}
