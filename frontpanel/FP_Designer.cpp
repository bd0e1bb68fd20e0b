#include "frontpanel/FP_Designer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/Globals.h"
#include "core/Translate.h"
#include "core/WebPublishing.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"
#include "platform/Streams.h"

namespace {

QWidget* WidgetOfCell(const ElementCell& cell) { return panel::WidgetOf(cell.Element); }

// While its design edits, an element is disabled and the mouse passes through it and its
// controls to the design, as it passes a disabled window to its parent: the design then
// selects, drags and shows hints there. A nested design keeps the mouse and, disabled,
// hands it on.
void SetEditable(TFP_Element& element, bool editing) {
  QWidget* w = panel::WidgetOf(&element);
  w->setEnabled(!editing);
  if (!dynamic_cast<TDesign*>(&element)) w->setAttribute(Qt::WA_TransparentForMouseEvents, editing);
}

// The program writes no design into a design's block (a macro's design comes with the
// macro's record), yet a block may name one, and that one's block the next: each level
// costs a widget under all the levels before it. Deeper than this is damage.
constexpr int kMaxDesignBlockDepth = 32;
thread_local int gDesignBlockDepth = 0;

}  // namespace

TDesign::TDesign(QWidget* parent) : TElementWidget<IPanelDesign>(parent) {
  SetBounds(0, 0, 60, 90);
  SetIsVisible(true);
  AdaptBackground = true;
  setFocusPolicy(Qt::NoFocus);
  // The mouse over an element shows its hint while editing, with no button held.
  setMouseTracking(true);
}

TDesign::~TDesign() {
  // Frames are children of the design; the elements may lie anywhere.
  for (TSizer* s : selection_) {
    if (TFP_Element* e = s->Element()) e->SetParent(nullptr);
    delete s;
  }
  selection_.clear();
  for (auto& c : cells_) delete c->Element;
  cells_.clear();
}

TFP_Element* TDesign::Element(int index) const {
  return index >= 0 && index < ElementCount() ? cells_[static_cast<std::size_t>(index)]->Element : nullptr;
}

// From both ends at once: reading a file asks for the element it has just added, and
// clearing a project deletes the oldest first, each once for thousands of elements.
int TDesign::CellIndex(const TFP_Element* element) const {
  for (std::size_t low = 0, high = cells_.size(); low < high; ++low) {
    if (cells_[--high]->Element == element) return static_cast<int>(high);
    if (cells_[low]->Element == element) return static_cast<int>(low);
  }
  return -1;
}

int TDesign::IndexOfElement(const TFP_Element* element) const { return CellIndex(element); }

int TDesign::SelectionIndexOf(const ElementCell* cell) const {
  for (std::size_t i = 0; i < selection_.size(); ++i)
    if (selection_[i]->Cell == cell) return static_cast<int>(i);
  return -1;
}

bool TDesign::IsSelected(const TFP_Element* element) const {
  const int i = CellIndex(element);
  return i >= 0 && SelectionIndexOf(cells_[static_cast<std::size_t>(i)].get()) >= 0;
}

TSizer* TDesign::SizerOf(const ElementCell* cell) const {
  const int i = SelectionIndexOf(cell);
  return i < 0 ? nullptr : selection_[static_cast<std::size_t>(i)];
}

// ---- creating, deleting, duplicating ----

TFP_Element* TDesign::AddElement(const std::string& className) {
  std::unique_ptr<TObject> made = ClassRegistry().CreateObject(className);
  auto* element = dynamic_cast<TFP_Element*>(made.get());
  QWidget* widget = element ? panel::WidgetOf(element) : nullptr;
  if (!widget) throw EClassNotFound("Klasse " + className + " nicht gefunden");
  made.release();
  cells_.push_back(std::make_unique<ElementCell>(ElementCell{element}));
  element->SetParent(this);
  widget->setGeometry(element->Left, element->Top, element->Width, element->Height);
  widget->show();
  SetEditable(*element, editing_);
  element->userEdit = true;
  element->ParentDesign = this;
  element->SetFrontplattenNR(activePanel_);
  element->Id = static_cast<int>(cells_.size());
  return element;
}

void TDesign::PlaceNewElement(TFP_Element* element) {
  auto taken = [&] {
    for (const auto& c : cells_) {
      const TFP_Element* e = c->Element;
      if (e != element && e->FrontplattenNR == element->FrontplattenNR && e->Left == element->Left &&
          e->Top == element->Top)
        return true;
    }
    return false;
  };
  // The cascade has 25 places; when every one is taken the element stays on the last.
  for (int tries = 0; tries < 25 && taken(); ++tries) {
    const TPoint p = TFP_Element::NextCascadePosition();
    element->SetBounds(p.X, p.Y, element->Width, element->Height);
  }
}

void TDesign::DeleteElement(TFP_Element* element) {
  const int i = CellIndex(element);
  if (i < 0) return;
  // A selected element goes with its frame. Handed back to the design first, it was
  // moved and shown only to be deleted, and each move went through the design's
  // list of children, as long as the panel.
  const int s = SelectionIndexOf(cells_[static_cast<std::size_t>(i)].get());
  TSizer* frame = s < 0 ? nullptr : selection_[static_cast<std::size_t>(s)];
  if (frame) {
    selection_.erase(selection_.begin() + s);
    frame->Cell = nullptr;
  }
  delete element;
  delete frame;
  cells_.erase(cells_.begin() + i);
  if (frame) UpdateSizeable();
}

void TDesign::DeleteSelection() {
  if (globals::UndoSnapshotHook) globals::UndoSnapshotHook();
  while (!selection_.empty()) DeleteElement(selection_.front()->Element());
}

void TDesign::DuplicateElement(TFP_Element* element) {
  if (CellIndex(element) < 0) return;
  if (IsSelected(element)) DeselectElement(element);
  TFP_Element* copy = AddElement(element->ClassName());
  TMemoryStream stream;
  {
    TWriter writer(stream, 2000);
    element->WriteToStream(stream, writer);
    writer.FlushBuffer();
  }
  stream.Seek(0, soFromBeginning);
  TReader reader(stream, 2000);
  copy->ReadFromStream(stream, reader, 255);
  copy->SetBounds(element->Left + 4, element->Top + 4, copy->Width, copy->Height);
  BringSelectionToFront();
}

void TDesign::DuplicateSelection() {
  if (globals::UndoSnapshotHook) globals::UndoSnapshotHook();
  while (!selection_.empty()) DuplicateElement(selection_.front()->Element());
}

bool TDesign::IsDecoration(const TFP_Element* element) {
  if (!element) return false;
  const std::string name = element->ClassName();
  return name == "TBeschriftung" || name == "TFlaeche" || name == "TRahmen" || name == "TSkale" || name == "TLogo";
}

void TDesign::DeleteDecorations() {
  for (int i = ElementCount() - 1; i >= 0; --i)
    if (IsDecoration(Element(i))) DeleteElement(Element(i));
}

// ---- selection ----

int TDesign::ElementAt(TPoint p) const {
  auto inside = [&](const QRect& r) {
    return p.X >= r.left() && p.X <= r.left() + r.width() && p.Y >= r.top() && p.Y <= r.top() + r.height();
  };
  for (int i = ElementCount() - 1; i >= 0; --i) {
    const ElementCell* cell = cells_[static_cast<std::size_t>(i)].get();
    if (TSizer* s = SizerOf(cell)) {
      if (inside(s->geometry())) return i;
    } else if (QWidget* w = WidgetOfCell(*cell); w && w->parentWidget() == this && inside(w->geometry())) {
      return i;
    }
  }
  return -1;
}

void TDesign::UpdateSizeable() {
  for (TSizer* s : selection_) s->SetSizeable(selection_.size() == 1);
  update();
}

void TDesign::SelectElement(int index) {
  TFP_Element* e = Element(index);
  QWidget* w = e ? panel::WidgetOf(e) : nullptr;
  if (!w || IsSelected(e) || w->parentWidget() != this || w->isHidden()) return;
  auto* s = new TSizer(this);
  s->Color = HintergrundFarbe;
  s->Cell = cells_[static_cast<std::size_t>(index)].get();
  s->MachTransparent = [this](TSizer*) { RefreshTransparentElements(); };
  s->OnChange = [this](TSizer* sizer) { SelectionMoved(sizer); };
  s->OnSetMoving = [this](TSizer* sizer) { SelectionStartsMoving(sizer); };
  s->OnResetMoving = [this](TSizer* sizer) { SelectionStopsMoving(sizer); };
  s->OnSelectUnderCursor = [this](TSizer* sizer, QPoint p) { return WMSelectUnderCursor(sizer, p); };
  s->OnDeselectCell = [this](TSizer* sizer) { WMDeselectCell(sizer); };
  s->OnDesignMouseMove = [this](TSizer*, Qt::MouseButtons buttons, QPoint p) { DesignMouseMove(buttons, {p.x(), p.y()}); };
  selection_.push_back(s);
  s->setGeometry(w->geometry().adjusted(-6, -6, 6, 6));
  s->stackUnder(w);
  s->show();
  e->SetParent(s);
  e->SetBounds(6, 6, e->Width, e->Height);
  w->show();
  s->LayoutHandles();
  UpdateSizeable();
}

void TDesign::Deselect(int index) {
  auto release = [this](TSizer* s) {
    if (TFP_Element* e = s->Element()) {
      QWidget* w = panel::WidgetOf(e);
      e->SetParent(this);
      e->SetBounds(s->x() + 6, s->y() + 6, e->Width, e->Height);
      w->stackUnder(s);
      w->show();
    }
    delete s;
  };
  if (index < 0) {
    for (TSizer* s : selection_) release(s);
    selection_.clear();
  } else if (index < static_cast<int>(selection_.size())) {
    release(selection_[static_cast<std::size_t>(index)]);
    selection_.erase(selection_.begin() + index);
  }
  UpdateSizeable();
}

void TDesign::DeselectElement(TFP_Element* element) {
  const int i = CellIndex(element);
  if (i < 0) return;
  const int s = SelectionIndexOf(cells_[static_cast<std::size_t>(i)].get());
  if (s >= 0) Deselect(s);
}

void TDesign::WMDeselectCell(TSizer* sizer) {
  if (sizer && sizer->Cell) DeselectElement(sizer->Cell->Element);
}

bool TDesign::WMSelectUnderCursor(TSizer* sizer, QPoint p) {
  const int i = ElementAt({p.x(), p.y()});
  if (i < 0) return false;
  const ElementCell* cell = cells_[static_cast<std::size_t>(i)].get();
  if (cell == sizer->Cell || SizerOf(cell)) return false;
  Deselect(-1);
  SelectElement(i);
  return true;
}

void TDesign::SelectionStartsMoving(TSizer*) {
  MovedSinceStart = false;
  // A moving frame hides its handles.
  for (TSizer* s : selection_)
    if (!s->Moving) {
      s->Moving = true;
      s->update();
    }
  panel::ElementCascade = {32, 32};
}

void TDesign::SelectionMoved(TSizer* sizer) {
  if (!sizer->Moving) return;
  int dx = sizer->StepX, dy = sizer->StepY;
  // Left and top stop 6 px beyond the edge; right and bottom refuse the step.
  for (TSizer* s : selection_) {
    if (s->x() + dx < -6) dx = -s->x() - 6;
    if (s->y() + dy < -6) dy = -s->y() - 6;
    if (s->x() + s->width() + dx > width() + 6) dx = 0;
    if (s->y() + s->height() + dy > height() + 6) dy = 0;
  }
  if (dx == 0 && dy == 0) return;
  globals::ProjectModified = true;
  MovedSinceStart = true;
  for (TSizer* s : selection_) s->move(s->x() + dx, s->y() + dy);
  // A step of one grid unit keeps a captured grid pattern valid.
  for (TSizer* s : selection_) {
    TFP_Element* e = s->Element();
    if (!e || !e->GetBisteTransparent()) continue;
    const bool xKeeps = dx == 0 || std::abs(dx) == panel::GridSize;
    const bool yKeeps = dy == 0 || std::abs(dy) == panel::GridSize;
    if (xKeeps && yKeeps) continue;
    QWidget* w = panel::WidgetOf(e);
    w->hide();
    e->GrabBackground();
    w->show();
  }
}

void TDesign::SelectionStopsMoving(TSizer*) {
  for (TSizer* s : selection_)
    if (s->Moving) {
      s->Moving = false;
      s->update();
    }
  if (MovedSinceStart) RefreshTransparentElements();
  MovedSinceStart = false;
}

// ---- stacking order ----

void TDesign::RaiseCell(const ElementCell& cell) {
  if (TSizer* s = SizerOf(&cell))
    s->raise();
  else if (QWidget* w = WidgetOfCell(cell))
    w->raise();
}

void TDesign::BringSelectionToFront() {
  std::vector<std::unique_ptr<ElementCell>> taken;
  for (auto it = cells_.begin(); it != cells_.end();) {
    if (SizerOf(it->get())) {
      taken.push_back(std::move(*it));
      it = cells_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& c : taken) {
    RaiseCell(*c);
    cells_.push_back(std::move(c));
  }
  RenumberElements();
}

void TDesign::SendSelectionToBack() {
  std::vector<std::unique_ptr<ElementCell>> taken;
  for (int i = ElementCount() - 1; i >= 0; --i) {
    if (SizerOf(cells_[static_cast<std::size_t>(i)].get())) {
      taken.push_back(std::move(cells_[static_cast<std::size_t>(i)]));
      cells_.erase(cells_.begin() + i);
    }
  }
  for (auto& c : taken) {
    if (TSizer* s = SizerOf(c.get())) s->lower();
    cells_.insert(cells_.begin(), std::move(c));
  }
  RenumberElements();
}

void TDesign::RenumberElements() {
  for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i]->Element->Id = static_cast<int>(i) + 1;
}

void TDesign::RestoreZOrder() {
  std::stable_sort(cells_.begin(), cells_.end(),
                   [](const auto& a, const auto& b) { return a->Element->Id < b->Element->Id; });
  // Each raise walks the parent's children, so raising them all costs the square
  // of their number; after an element was added on top they already stack in
  // order, and a panel built one element at a time would pay it for each.
  if (StackedInListOrder()) return;
  setUpdatesEnabled(false);
  for (const auto& c : cells_) RaiseCell(*c);
  setUpdatesEnabled(true);
}

bool TDesign::StackedInListOrder() const {
  // Raising puts a window last among its parent's children: after raising every
  // cell's window in list order, each parent's widgets end with those windows
  // in that order, the others before them as they were.
  std::vector<std::pair<QWidget*, std::vector<QWidget*>>> byParent;
  for (const auto& c : cells_) {
    QWidget* w = SizerOf(c.get());
    if (!w) w = WidgetOfCell(*c);
    if (!w) continue;
    QWidget* parent = w->parentWidget();
    auto it = std::find_if(byParent.begin(), byParent.end(), [&](const auto& p) { return p.first == parent; });
    if (it == byParent.end()) it = byParent.insert(byParent.end(), {parent, {}});
    it->second.push_back(w);
  }
  for (const auto& [parent, windows] : byParent) {
    if (!parent) return false;
    const QObjectList& children = parent->children();
    auto window = windows.rbegin();
    for (auto child = children.rbegin(); child != children.rend() && window != windows.rend(); ++child) {
      if (!(*child)->isWidgetType()) continue;
      if (*child != *window) return false;
      ++window;
    }
    if (window != windows.rend()) return false;
  }
  return true;
}

TRect TDesign::GetElementsRect() {
  Deselect(-1);
  TRect r{0, 0, 0, 0};
  bool first = true;
  for (const auto& c : cells_) {
    const TRect b = c->Element->BoundsRect();
    if (first) {
      r = b;
      first = false;
    } else {
      r = {std::min(r.Left, b.Left), std::min(r.Top, b.Top), std::max(r.Right, b.Right), std::max(r.Bottom, b.Bottom)};
    }
  }
  return r;
}

// ---- streams ----

void TDesign::WriteElement(TFP_Element* element, TStream& stream, TWriter& writer) {
  const int i = CellIndex(element);
  if (i < 0) return;
  // A selected element lies in its frame; its place on the design is the frame's + 6.
  if (TSizer* s = SizerOf(cells_[static_cast<std::size_t>(i)].get())) {
    writer.WriteInteger(s->x() + 6);
    writer.WriteInteger(s->y() + 6);
  } else {
    writer.WriteInteger(element->Left);
    writer.WriteInteger(element->Top);
  }
  element->WriteToStream(stream, writer);
}

void TDesign::ReadElement(TFP_Element* element, TStream& stream, TReader& reader, std::uint8_t version) {
  if (CellIndex(element) < 0) return;
  if (IsSelected(element)) DeselectElement(element);
  const int left = std::clamp(reader.ReadInteger(), -panel::kMaxPlace, panel::kMaxPlace);
  const int top = std::clamp(reader.ReadInteger(), -panel::kMaxPlace, panel::kMaxPlace);
  element->SetBounds(left, top, element->Width, element->Height);
  element->ReadFromStream(stream, reader, version);
  // Copies, undo steps and the clipboard land on the design's panel; a file keeps its own.
  if (!stream.IsFileStream()) element->SetFrontplattenNR(FrontplattenNR);
}

void TDesign::WriteToStream(TStream& stream, TWriter& w) {
  std::vector<TFP_Element*> decorations;
  for (const auto& c : cells_)
    if (IsDecoration(c->Element)) decorations.push_back(c->Element);
  w.WriteInteger(static_cast<std::int32_t>(decorations.size()));
  for (TFP_Element* e : decorations) {
    w.WriteString(e->ClassName());
    WriteElement(e, stream, w);
  }
  WriteFrameAndWeb(w);
}

void TDesign::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  if (gDesignBlockDepth >= kMaxDesignBlockDepth)
    throw EReadError(readreason::AtPosition(
        r.Position(), readreason::Text(readreason::kDesignDepth, {std::to_string(kMaxDesignBlockDepth)})));
  struct TLevel {
    TLevel() { ++gDesignBlockDepth; }
    ~TLevel() { --gDesignBlockDepth; }
  } level;
  const std::int32_t n = r.ReadCount();
  for (std::int32_t i = 0; i < n; ++i) {
    const std::string className = r.ReadString();
    ReadElement(AddElement(className), stream, r, version);
  }
  ReadFrameAndWeb(r, version);
  update();
}

// ---- panels and modes ----

std::string TDesign::NewPanelName() const {
  return ByLanguage("Frontplatte ", "Front panel ", "Panneau de contr\u00f4le ") +
         std::to_string((TabCount ? TabCount() : 0) + 1);
}

void TDesign::MoveSelectionToPanel(int number) {
  for (TSizer* s : selection_)
    if (TFP_Element* e = s->Element()) e->SetFrontplattenNR(number);
  Deselect(-1);
}

void TDesign::SetAktiveFrontplatte(int number) {
  activePanel_ = number;
  for (const auto& c : cells_)
    if (auto* nested = dynamic_cast<TDesign*>(c->Element)) nested->SetAktiveFrontplatte(number);
  if (!dynamic_cast<TDesign*>(parentWidget()) && !dynamic_cast<TSizer*>(parentWidget())) ShowActivePanel(number);
}

void TDesign::ShowActivePanel(int number) {
  QWidget* hidden = panel::HiddenPanel();
  for (int i = ElementCount() - 1; i >= 0; --i) {
    TFP_Element* e = Element(i);
    if (e->FrontplattenNR == number) continue;
    if (IsSelected(e)) DeselectElement(e);
    QWidget* w = panel::WidgetOf(e);
    if (w->parentWidget() != hidden) {
      e->SetParent(hidden);
      w->show();
    }
  }
  for (const auto& c : cells_) {
    QWidget* w = WidgetOfCell(*c);
    if (c->Element->FrontplattenNR == number && w->parentWidget() == hidden) {
      c->Element->SetParent(this);
      w->show();
    }
  }
  RestoreZOrder();
}

void TDesign::SetFrontplattenNR(int number) {
  FrontplattenNR = number;
  for (const auto& c : cells_) c->Element->SetFrontplattenNR(number);
}

void TDesign::SetIsEditing(bool value) {
  editing_ = value;
  if (!value) Deselect(-1);
  // Every element changes its look at once. Shown meanwhile, each would ask for a paint
  // of its own, and Qt sets each such request against every element above it: elements
  // x elements on a large panel, at every start and stop. Hidden meanwhile, the design
  // is painted once, as a whole, when it shows again. Hiding takes the keyboard focus
  // from the element holding it, so the design is hidden only when an element turns:
  // settings loaded during a run keep the running look and the focus where it was.
  const bool turns = std::ranges::any_of(cells_, [value](const auto& c) {
    const QWidget* w = panel::WidgetOf(c->Element);
    return w && w->testAttribute(Qt::WA_Disabled) != value;
  });
  const bool shown = turns && isVisible();
  if (shown) hide();
  for (const auto& c : cells_) {
    SetEditable(*c->Element, value);
    c->Element->userEdit = value;
  }
  if (shown) show();
}

void TDesign::SetIsVisible(bool value) {
  visible_ = value;
  setVisible(value);
  for (const auto& c : cells_)
    if (auto* nested = dynamic_cast<TDesign*>(c->Element)) nested->SetIsVisible(value && !DesignHasOnlyDesigns(*nested));
}

bool DesignHasOnlyDesigns(const TDesign& design) {
  for (const auto& c : design.ElementList()) {
    auto* nested = dynamic_cast<const TDesign*>(c->Element);
    if (!nested || !DesignHasOnlyDesigns(*nested)) return false;
  }
  return true;
}

namespace {
int refreshHolds = 0;
std::vector<QPointer<TDesign>> heldRefreshes;
}  // namespace

void TDesign::HoldTransparencyRefreshes() { ++refreshHolds; }

void TDesign::ResumeTransparencyRefreshes() {
  if (refreshHolds == 0 || --refreshHolds > 0) return;
  for (const QPointer<TDesign>& d : std::exchange(heldRefreshes, {}))
    if (d) d->RefreshTransparentElements();
}

void TDesign::RefreshTransparentElements() {
  TransparencyRefreshPending = false;
  if (OnHintMessage) OnHintMessage({});
  if (refreshHolds > 0) {
    if (std::find(heldRefreshes.begin(), heldRefreshes.end(), this) == heldRefreshes.end())
      heldRefreshes.emplace_back(this);
    return;
  }
  auto windowOf = [this](const ElementCell& c) -> QWidget* {
    if (TSizer* s = SizerOf(&c)) return s;
    return WidgetOfCell(c);
  };
  auto showAsItStays = [&](const ElementCell& c) {
    if (SizerOf(&c))
      windowOf(c)->show();
    else
      windowOf(c)->setVisible(c.Element->FrontplattenNR == activePanel_);
  };
  // A design within refreshes its elements over its own face. One with a face of
  // its own is refreshed before this design's picture is painted; one that shows
  // what lies under it takes that from the picture first, so then no transparent
  // element above it may see it.
  std::vector<TFP_Element*> glass;
  std::vector<TDesign*> nestedBefore, nestedAfter;
  std::vector<QRect> nestedAfterPlaces;
  bool seenUnderGlass = false;
  for (const auto& c : cells_) {
    TFP_Element* e = c->Element;
    const QRect place = windowOf(*c)->geometry();
    if (e->GetBisteTransparent()) {
      glass.push_back(e);
      for (const QRect& p : nestedAfterPlaces) seenUnderGlass = seenUnderGlass || p.intersects(place);
    }
    if (auto* nested = dynamic_cast<TDesign*>(e)) {
      (nested->GetBisteTransparent() ? nestedAfter : nestedBefore).push_back(nested);
      if (nested->GetBisteTransparent()) nestedAfterPlaces.push_back(place);
    }
  }
  // The windows are not hidden and shown again: Qt looks for the window under the
  // mouse among all of the design's at each show.
  if (!seenUnderGlass) {
    for (TDesign* nested : nestedBefore) nested->RefreshTransparentElements();
    for (const auto& c : cells_)
      if (c->Element->GetBisteTransparent()) showAsItStays(*c);
    if (panel::GrabBackgroundsInOnePass(*this, glass)) {
      for (TFP_Element* e : glass) e->Invalidate();
      for (TDesign* nested : nestedAfter) nested->RefreshTransparentElements();
      return;
    }
  }
  for (const auto& c : cells_)
    if (c->Element->GetBisteTransparent()) windowOf(*c)->hide();
  panel::TBackgroundGrabs grabs(*this);
  for (const auto& c : cells_) {
    TFP_Element* e = c->Element;
    if (e->GetBisteTransparent()) {
      e->GrabBackground();
      showAsItStays(*c);
      e->Invalidate();
    }
    if (auto* nested = dynamic_cast<TDesign*>(e)) nested->RefreshTransparentElements();
  }
}

void TDesign::RefreshTransparentElementsSoon() {
  TransparencyRefreshPending = true;
  if (refreshPosted_) return;
  refreshPosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        refreshPosted_ = false;
        if (TransparencyRefreshPending) RefreshTransparentElements();
      },
      Qt::QueuedConnection);
}

// ---- painting and forwarding ----

void TDesign::Paint(TCanvas& canvas) {
  TElementWidget<IPanelDesign>::Paint(canvas);
  const int g = panel::GridSize;
  QWidget* p = parentWidget();
  if (!panel::GridVisible || g < 2 || dynamic_cast<TDesign*>(p) || dynamic_cast<TSizer*>(p) ||
      globals::RuntimeMode || globals::SimulationRunning)
    return;
  canvas.Pen.Color = panel::GridColor;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 0;
  const int ox = -(Left % g), oy = -(Top % g);
  for (int i = 0; i <= Width / g + 1; ++i) {
    canvas.MoveTo(i * g + ox, 0);
    canvas.LineTo(i * g + ox, Height);
  }
  for (int i = 0; i <= Height / g + 1; ++i) {
    canvas.MoveTo(0, i * g + oy);
    canvas.LineTo(Width, i * g + oy);
  }
}

void TDesign::ResetToDefault() {
  for (const auto& c : cells_) c->Element->ResetToDefault();
}

void TDesign::ClearContents() {
  for (const auto& c : cells_) c->Element->ClearContents();
}

bool TDesign::KeyDown(std::uint16_t key, std::uint8_t shift) {
  bool acted = false;
  for (int i = ElementCount() - 1; i >= 0; --i) acted = Element(i)->KeyDown(key, shift) || acted;
  return acted;
}

void TDesign::KeyUp(std::uint16_t key, std::uint8_t shift) {
  for (int i = ElementCount() - 1; i >= 0; --i) Element(i)->KeyUp(key, shift);
}

void TDesign::SaveState(TIniFile& ini, const std::string& prefix) {
  const std::string p = Designation.empty() ? prefix : prefix + "." + Designation;
  for (int i = ElementCount() - 1; i >= 0; --i) Element(i)->SaveState(ini, p);
}

void TDesign::SaveConfirmedState(TIniFile& ini, const std::string& prefix) {
  const std::string p = Designation.empty() ? prefix : prefix + "." + Designation;
  for (int i = ElementCount() - 1; i >= 0; --i) Element(i)->SaveConfirmedState(ini, p);
}

bool TDesign::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string p = Designation.empty() ? prefix : prefix + "." + Designation;
  bool all = true;
  for (int i = ElementCount() - 1; i >= 0; --i) all = Element(i)->LoadState(ini, p, checkOnly) && all;
  return all;
}

bool TDesign::AssignFullName(const std::string& prefix, const std::string& nameSought) {
  FullName = Designation.empty() ? prefix : prefix + "." + Designation;
  bool any = false;
  for (int i = ElementCount() - 1; i >= 0; --i) any = Element(i)->AssignFullName(FullName, nameSought) || any;
  return any;
}

bool TDesign::IsPublished() const {
  if (DesignSetupHandler) return true;
  return std::any_of(cells_.begin(), cells_.end(), [](const auto& c) { return c->Element->IsPublished(); });
}

// ---- web ----

void TDesign::WriteTitleHtml(TStringList& lines) {
  if (!ShowTitle) return;
  const std::string cell = "<th><div align=\"left\"><FONT SIZE=\"2\"><FONT COLOR=#FFFFFF>";
  lines.Add("</BR></BR>");
  lines.Add(
      "<table border=\"0\" width=\"100%\" bgcolor=#666666><colgroup><col width=\"40\"><col width=\"100\"><col "
      "width=\"150\"></colgroup><tr>");
  if (globals::SimulationRunning) {
    lines.Add(cell + "</div></th>");
    lines.Add(cell + "</div></th>");
    lines.Add(cell + Designation + "</div></th>");
  } else {
    lines.Add(cell + "</div></th>");
    lines.Add(cell + GetWebName() + "</div></th>");
    lines.Add(cell + Designation + "</div></th>");
  }
  lines.Add("</tr></table>");
}

void TDesign::WriteDetailHtml(TStringList& lines) {
  TElementWidget<IPanelDesign>::WriteDetailHtml(lines);
  WriteWebElements(-1, "", lines);
}

namespace {
// An element that fails (its snapshot cannot be written, its HTML throws) is left
// out whole; the rest of the page is still sent.
template <class F>
void AddElementPart(TStringList& lines, F write) {
  TStringList part;
  try {
    write(part);
  } catch (...) {
    return;
  }
  for (int i = 0; i < part.Count(); ++i) lines.Add(part[i]);
}
}  // namespace

void TDesign::WriteWebElements(int panelNumber, const std::string& webName, TStringList& lines) {
  std::vector<TFP_Element*> order;
  for (const auto& c : cells_) order.push_back(c->Element);
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->SortIndex < b->SortIndex; });
  for (TFP_Element* e : order) {
    if (!(e->FrontplattenNR == panelNumber || panelNumber < 0) || !e->IsPublished()) continue;
    auto* nested = dynamic_cast<TDesign*>(e);
    if (!webName.empty()) {
      if (e->GetWebName() == webName) AddElementPart(lines, [e](TStringList& part) { e->WriteDetailHtml(part); });
      if (nested) nested->WriteWebElements(panelNumber, webName, lines);
    } else if (nested) {
      if (nested->ShowTitle) nested->WriteTitleHtml(lines);
      for (int i = 0; i < nested->HtmlHead.Count(); ++i) lines.Add(nested->HtmlHead[i]);
      nested->WriteWebElements(-1, "", lines);
      for (int i = 0; i < nested->HtmlFoot.Count(); ++i) lines.Add(nested->HtmlFoot[i]);
      if (nested->ShowTitle) lines.Add("<HR>");
    } else {
      AddElementPart(lines, [e](TStringList& part) {
        if (e->ShowTitle) part.Add("</BR>");
        e->WriteOverviewHtml(part);
      });
    }
  }
}

void TDesign::ApplyWebField(const std::string& field, int actionCode) {
  std::string f = field;
  if (const auto at = f.find("MainModul"); at != std::string::npos) f.erase(0, at);
  const auto eq = f.find('=');
  // Split first, decode after: an encoded "&", "=" or "+" in a value reaches the element.
  const std::string name = FormDecode(eq == std::string::npos ? f : f.substr(0, eq));
  const std::string value = FormDecode(eq == std::string::npos ? f : f.substr(eq + 1, 1000));
  for (const auto& c : cells_) {
    TFP_Element* e = c->Element;
    if (e->GetWebName() == name && e->IsPublished()) {
      try {
        if (actionCode == 12)
          e->WebValue(value);
        else
          e->WebAction(actionCode);
      } catch (...) {
        // Remote input: one element's failure must not stop the others.
      }
    }
    if (auto* nested = dynamic_cast<TDesign*>(e)) nested->ApplyWebField(field, actionCode);
  }
}

void TDesign::ApplyWebAction(const std::string& query, int actionCode) {
  std::vector<std::string> fields;
  std::string rest = query.substr(0, 1000);
  if (rest.find('&') == std::string::npos) fields.emplace_back();
  for (auto amp = rest.find('&'); amp != std::string::npos; amp = rest.find('&')) {
    fields.push_back(rest.substr(0, amp));
    rest = rest.substr(amp + 1, 1000);
  }
  fields.push_back(rest);
  for (const std::string& f : fields) ApplyWebField(f, actionCode);
}
