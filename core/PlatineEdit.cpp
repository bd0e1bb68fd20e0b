// Editing the sheet: dragging the selection with its rubber bands, pin
// inversion, text labels, z-order, mirroring, editing several objects at
// once, and the object tree.
#include <algorithm>

#include "core/Globals.h"
#include "core/Makro.h"
#include "core/PanelServices.h"
#include "core/Platine.h"
#include "core/Registration.h"
#include "core/Text.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

namespace {

// A step of zero or less returns v unchanged, which also keeps the division from a zero divisor.
// Otherwise v goes to a near multiple of step: 47 with step 20 gives 2.35, rounded to 2, so 40.
int RoundTo(int v, int step) {
  if (step <= 0) return v;
  return static_cast<int>(step * DelphiRound(static_cast<Extended>(v) / step));
}

bool IsWire(const TBauteil* o) { return AsSegment(o) != nullptr; }

}  // namespace

void TPlatine::PaintObjects(TCanvas& canvas) {
  TRect clip = canvas.ClipRect();
  // Widened by one on each side, so that objects lying right at the edge of the clip are still
  // painted.
  clip = {clip.Left - 1, clip.Top - 1, clip.Right + 1, clip.Bottom + 1};
  for (std::size_t i = 0; i < Objects.size(); ++i) {
    TBauteil* o = Objects[i];
    // The sheet's setting is lent to the object for this one pass and taken back below, whether or
    // not the object was painted.
    o->Monochrome = Monochrome;
    const TRect b = o->GetBounds();
    if (b.Left <= clip.Right && clip.Left <= b.Right && b.Top <= clip.Bottom && clip.Top <= b.Bottom) o->Paint(canvas);
    o->Monochrome = false;
  }
}

TPoint TPlatine::SnapToGrid(TPoint p) const { return {RoundTo(p.X, Grid), RoundTo(p.Y, Grid)}; }

TPoint TPlatine::OrthogonalEnd(TPoint start, TPoint p) {
  // The longer distance decides the axis and a tie goes vertical: from (100,100), the point
  // (130,160) has 60 against 30 and gives (100,160).
  if (std::abs(p.Y - start.Y) >= std::abs(p.X - start.X)) return {start.X, p.Y};
  return {p.X, start.Y};
}

// ---- dragging ----

std::optional<TPoint> TPlatine::DragSelectionBy(TPoint delta) {
  // Dragging moves in steps of 20 whatever Grid is: a delta of 47 moves by 40, one of 9 not at
  // all.
  const TPoint d(RoundTo(delta.X, 20), RoundTo(delta.Y, 20));
  const TRect b = GetObjectsBounds(true);
  // Tested before anything changes, so a refused move leaves objects, undo state and DragMoved as
  // they were. The caller tells a refusal (nullopt) from a move too small to count (zero).
  if (b.Left + d.X < 0 || b.Right + d.X > SheetWidth || b.Top + d.Y < 0 || b.Bottom + d.Y > SheetHeight)
    return std::nullopt;
  if (d.X == 0 && d.Y == 0) return d;
  DragMoved = true;
  // Only the first real move of a drag comes here; EndDrag sets UndoPending again. The undo step
  // has to be saved before the wires are detached, or undoing would bring back the sheet with its
  // wires already cut.
  if (UndoPending) {
    SaveUndoStep();
    UndoPending = false;
    DetachSelectedWires();
  }
  if (View) View->Repaint();
  for (std::size_t i = 0; i < Objects.size(); ++i)
    if (Objects[i]->GetSelected()) Objects[i]->MoveBy(d);
  if (RubberBandsActive) {
    for (auto& band : RubberBands) {
      band->MoveBy(d);
      // One band that is no longer straight switches off all of them: later moves leave them where
      // they are, and EndDrag makes no wires from them.
      if (!band->IsStraight()) RubberBandsActive = false;
    }
  }
  if (View) View->Update();
  return d;
}

// Finishes a drag or a paste: with left set the selection stays and its wires are joined,
// otherwise it is deleted. The bands must become segments before they are freed.
void TPlatine::EndDrag(bool left) {
  if (RubberBandsActive && DragMoved) {
    for (auto& band : RubberBands) {
      if (!band->IsStraight()) continue;
      TSegment* s = AddSegment(band->Anchor, band->Moving);
      s->SetSelected(true);
      JoinSelectedWires();
    }
  }
  RubberBandsActive = false;
  FreeRubberBands();
  if (left)
    JoinSelectedWires();
  else
    DeleteSelected();
  if (DragMoved) globals::ProjectModified = true;
  DragMoved = false;
  if (EditMode == TEditMode::Paste) {
    EditMode = SavedEditMode;
    if (View) View->Update();
    // The placed component is the last object but for the pin segments made for it,
    // which come after it.
    auto placed = Objects.rbegin();
    // With a component followed by two pin segments at the end of the list, this passes both
    // segments and stops at the component. A list of nothing but pin segments ends at rend, which
    // the test below catches.
    while (placed != Objects.rend()) {
      auto* s = dynamic_cast<TSegment*>(*placed);
      if (!s || !s->IsPinSegment()) break;
      ++placed;
    }
    if (FromPalette && left && placed != Objects.rend() && IsHardwareComponent(**placed)) EditSelected();
  }
  Dragging = false;
  CursorClipped = false;
  FromPalette = false;
  // Arms the undo step for the first move of the next drag.
  UndoPending = true;
  if (View) View->Repaint();
}

// ---- pins and labels ----

bool TPlatine::InvertPinAt(TPoint p) {
  TSegment* stub = PinStubAt(p);
  TBauteilPin* pin = stub ? stub->Pin() : nullptr;
  // Left before the undo step is saved, so a miss adds none.
  if (!pin) return false;
  SaveUndoStep();
  pin->Inverted = !pin->Inverted;
  globals::ProjectModified = true;
  if (View) View->Repaint();
  return true;
}

TText* TPlatine::PlaceText(TPoint p) {
  SaveUndoStep();
  auto label = MakeObject<TText>();
  const TPoint at = SnapToGrid(p);
  label->X = at.X;
  label->Y = at.Y;
  TText* t = Add(std::move(label));
  // The label calls back into this sheet, so the sheet must outlive every such call.
  t->OnNeuZeichnen = [this](TText* x) {
    if (View) View->RepaintObject(x);
  };
  SetAllSelected(false);
  SetObjectSelected(t, true);
  t->EditProperties();
  EditMode = TEditMode::Standard;
  globals::ProjectModified = true;
  if (OnEditModeChanged) OnEditModeChanged(this);
  return t;
}

// ---- z-order and mirroring ----

void TPlatine::BringSelectedToFront() {
  SaveUndoStep();
  // PaintObjects paints from the start of the list, so the last objects lie on top. The order
  // within both groups is kept: with A and C selected, A B C D becomes B D A C.
  std::stable_partition(Objects.begin(), Objects.end(), [](TBauteil* o) { return !o->GetSelected(); });
  globals::ProjectModified = true;
  if (View) View->Repaint();
}

void TPlatine::SendSelectedToBack() {
  SaveUndoStep();
  // Each selected object in turn goes to the front of the list, so they end up reversed.
  std::vector<TBauteil*> selected, rest;
  for (TBauteil* o : Objects) (o->GetSelected() ? selected : rest).push_back(o);
  // With A and C selected, A B C D becomes C A B D, and C is painted first, beneath the others.
  std::reverse(selected.begin(), selected.end());
  selected.insert(selected.end(), rest.begin(), rest.end());
  Objects.swap(selected);
  globals::ProjectModified = true;
  if (View) View->Repaint();
}

void TPlatine::SwapSelectedSides() {
  SaveUndoStep();
  TIOBauteil* c = nullptr;
  // Only the first selected component in list order is mirrored; c stays null if there is none.
  for (TBauteil* o : Objects)
    if (o->GetSelected() && (c = dynamic_cast<TIOBauteil*>(o))) break;
  if (c) {
    c->SetMirrored(!c->Mirrored);
    // The pin segments were made for the old sides, so they are replaced after mirroring. The
    // Wired marks are cleared before the join, as they describe the old connections.
    RemovePinSegments(c);
    AddPinSegments(c);
    for (auto* list : {&c->Inputs, &c->Outputs})
      for (auto& pin : *list) pin->Wired = false;
    JoinSelectedWires();
  }
  globals::ProjectModified = true;
  if (View) View->Repaint();
}

// ---- properties ----

bool TPlatine::CanEditSelected() const {
  const bool anyWithProperties =
      std::any_of(Objects.begin(), Objects.end(), [](TBauteil* o) { return o->GetSelected() && o->HasProperties; });
  // A single object needs only properties of its own; the class comparison below is for several.
  if (CountSelected() == 1) return anyWithProperties;
  const TBauteil* p = nullptr;
  for (TBauteil* o : Objects)
    if (o->GetSelected() && o->HasProperties) p = o;
  if (!p) return false;
  // Wires may be selected along with the rest, but every other selected object must have exactly
  // p's class; a derived class does not match.
  for (TBauteil* o : Objects)
    if (o->GetSelected() && !IsWire(o) && typeid(*o) != typeid(*p)) return false;
  return true;
}

void TPlatine::EditSelected() {
  SaveUndoStep();
  auto first = std::find_if(Objects.begin(), Objects.end(), [](TBauteil* o) { return o->GetSelected() && o->HasProperties; });
  if (first == Objects.end()) return;
  TBauteil* source = *first;
  // The question appears only after the dialog was confirmed and with more than one object
  // selected.
  if (source->EditProperties() == mrOk && CountSelected() > 1 &&
      MessageBox(Translate("Sämtliche Eigenschaften für gewählte Objekte übernehmen?"), Translate("Eigenschaften"),
                 MB_ICONQUESTION | MB_YESNO) == IDYES) {
    TMemoryStream record;
    {
      TWriter writer(record);
      source->WriteToStream(record, writer);
      writer.FlushBuffer();
    }
    // Gathered before any is changed, since PinsChanged in the loop below may alter the object
    // list.
    std::vector<TBauteil*> targets;
    // The dialog may have changed the source's pins and with them the object list.
    for (std::size_t i = IndexOf(source) + 1; i < Objects.size(); ++i) {
      TBauteil* o = Objects[i];
      // Only objects of the source's own class can read its record; a macro
      // would need its inner sheet rebuilt, so macros keep their contents.
      if (!o->GetSelected() || IsWire(o) || IsMacroInstance(o) || typeid(*o) != typeid(*source)) continue;
      targets.push_back(o);
    }
    for (TBauteil* o : targets) {
      const int x = o->X, y = o->Y;
      // All targets read the same record, so each starts again at its beginning.
      record.SetPosition(0);
      TReader reader(record);
      o->ReadFromStream(record, reader, 255);
      // The way back after reading: an object at X 100 that took over X 40 gets 60.
      const TPoint back(x - o->X, y - o->Y);
      if (auto* c = dynamic_cast<TIOBauteil*>(o)) {
        // The record brings the source's position; the pins are laid out at the object's own.
        c->X = x;
        c->Y = y;
        c->LayoutPins();
        PinsChanged(c);
      } else {
        o->MoveBy(back);
        if (View) View->InvalidateObject(o);
      }
    }
  }
  JoinSelectedWires();
  globals::ProjectModified = true;
}

// ---- macro pins and the object tree ----

std::string TPlatine::GetMacroPinName(int n) const {
  for (TBauteil* o : Objects)
    if (auto* pin = dynamic_cast<TBTPin*>(o); pin && pin->Number == n) return pin->Name;
  // An empty result means either no pin with this number or a pin without a name.
  return {};
}

void TPlatine::FillObjectTree(TObjectTreeNode& parent, const std::function<bool(const TBauteil*)>& ofClass) const {
  const bool running = Top()->Running() || globals::SimulationRunning;
  for (std::size_t i = Objects.size(); i-- > 0;) {
    TBauteil* o = Objects[i];
    auto* c = dynamic_cast<TIOBauteil*>(o);
    // Prefix "R" and number 5 give " (R5)"; objects that are not components get nothing.
    const std::string designator = c ? " (" + c->Prefix + std::to_string(c->Number) + ")" : std::string();
    if (auto* m = dynamic_cast<TMakro*>(o)) {
      TObjectTreeNode node;
      node.Text = m->Name + designator;
      node.Object = m;
      if (m->InnerSheet) m->InnerSheet->FillObjectTree(node, ofClass);
      // A macro is listed as a group only if something inside it matched. This comes before the
      // ofClass test, so macros are searched even when the filter rejects them.
      if (!node.Children.empty()) parent.Children.push_back(std::move(node));
    }
    if (!ofClass(o)) continue;
    if (c && o->HasProperties && (c->RuntimeEditable || !running)) {
      TObjectTreeNode node;
      auto* pin = dynamic_cast<TBTPin*>(o);
      node.Text = (pin ? "Pin " + pin->Name : c->GetCaption()) + designator;
      node.Object = o;
      parent.Children.push_back(std::move(node));
    }
    // Separate from the node above: a component with a panel element can appear twice, once for
    // itself and once for the element.
    if (c && c->PanelElement && !(running && !c->PanelElement->RuntimeEditable)) {
      TFP_Element* e = c->PanelElement;
      TObjectTreeNode node;
      const std::string tab = e->ParentDesign ? e->ParentDesign->Designation : std::string();
      node.Text = c->GetCaption() + designator + " (" + tab + "->" + e->Hint + ")";
      node.Element = e;
      parent.Children.push_back(std::move(node));
    }
  }
  // Sorts this level only; inner sheets sorted theirs in their own call. The comparison goes by
  // characters, so "Pin 10" comes before "Pin 2".
  std::sort(parent.Children.begin(), parent.Children.end(),
            [](const TObjectTreeNode& a, const TObjectTreeNode& b) { return a.Text < b.Text; });
}
