/*
 * Keeps a tree of nested panel designs and reads and writes their settings, without any other kind
 * of panel element. The window owns the root design, and each design owns its elements; selections
 * and the shown design are plain pointers into that tree, so they have to be released before an
 * element goes. Any other element class, whether added or met in a stream, ends in EClassNotFound.
 * Ids record the stacking order within a design.
 */
#include "app/FrontPanelStandIn.h"

#include "app/MainTexts.h"

#include <algorithm>

#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/ClassRegistry.h"
#include "platform/ObjectStream.h"

namespace {

// No panel element class exists yet: a stream naming one cannot be read on.
[[noreturn]] void ElementClassMissing(const std::string& name) {
  (void)ClassRegistry().FindClass(name);  // raises "Klasse %s nicht gefunden" for unknown names
  // Names the registry does know get past the lookup and fail here, so the function never returns.
  throw EClassNotFound("Klasse " + name + " nicht gefunden");
}

}  // namespace

// ---- design ----

TDesignStandIn::TDesignStandIn(bool root) {
  Width = 60;
  Height = 90;
  // Only the root has a setup handler, which makes it published.
  Publish = root;
}

// Ignores an index out of range and an element already selected, so selected_ holds no duplicates
// and keeps the order of selection.
void TDesignStandIn::SelectElement(int index) {
  if (index < 0 || index >= static_cast<int>(Elements.size())) return;
  const TFP_Element* e = Elements[static_cast<std::size_t>(index)].get();
  if (!IsSelected(e)) selected_.push_back(e);
}

int TDesignStandIn::IndexOfElement(const TFP_Element* element) const {
  for (std::size_t i = 0; i < Elements.size(); ++i)
    if (Elements[i].get() == element) return static_cast<int>(i);
  return -1;
}

bool TDesignStandIn::IsSelected(const TFP_Element* element) const {
  return std::find(selected_.begin(), selected_.end(), element) != selected_.end();
}

// The index counts within the selection, not within Elements. A negative one clears the whole
// selection; one past its end does nothing.
void TDesignStandIn::Deselect(int index) {
  if (index < 0)
    selected_.clear();
  else if (index < static_cast<int>(selected_.size()))
    selected_.erase(selected_.begin() + index);
}

void TDesignStandIn::DeselectElement(TFP_Element* element) { std::erase(selected_, element); }

// Writes the present order into the Ids, from 1 upwards; RestoreZOrder later sorts the elements
// back into it.
void TDesignStandIn::RenumberElements() {
  for (std::size_t i = 0; i < Elements.size(); ++i) Elements[i]->Id = static_cast<int>(i) + 1;
}

void TDesignStandIn::RestoreZOrder() {
  std::stable_sort(Elements.begin(), Elements.end(), [](const auto& a, const auto& b) { return a->Id < b->Id; });
}

// The order of the fields must match ReadFromStream, which takes them all back from version 43 on.
void TDesignStandIn::WriteToStream(TStream&, TWriter& w) {
  // Nested designs are no decorations; the stand-in holds nothing else.
  w.WriteInteger(0);
  w.WriteInteger(BorderWidth);
  w.WriteInteger(BevelWidth);
  w.WriteInteger(InnerBevel);
  w.WriteInteger(OuterBevel);
  w.WriteInteger(HintergrundFarbe);
  w.WriteInteger(ControlColor);
  w.WriteBoolean(AdaptColor);
  w.WriteBoolean(AdaptBackground);
  w.WriteInteger(SortIndex);
  w.WriteBoolean(Publish);
  w.WriteBoolean(ShowTitle);
  WriteStringLines(w, HtmlHead);
  WriteStringLines(w, HtmlFoot);
}

void TDesignStandIn::ReadFromStream(TStream&, TReader& r, std::uint8_t version) {
  const std::int32_t n = r.ReadCount();
  // Fails at the first element's class name, before any setting has been changed.
  if (n > 0) ElementClassMissing(r.ReadString());
  if (version < 40) return;
  BorderWidth = r.ReadInteger();
  BevelWidth = r.ReadInteger();
  InnerBevel = r.ReadInteger();
  OuterBevel = r.ReadInteger();
  HintergrundFarbe = r.ReadInteger();
  ControlColor = r.ReadInteger();
  AdaptColor = r.ReadBoolean();
  AdaptBackground = r.ReadBoolean();
  if (version < 43) {
    // Versions 40 to 42 hold no sort index, so the Id takes its place and must be set before the
    // call.
    SortIndex = Id;
    return;
  }
  SortIndex = r.ReadInteger();
  Publish = r.ReadBoolean();
  ShowTitle = r.ReadBoolean();
  HtmlHead = ReadStringLines(r);
  HtmlFoot = ReadStringLines(r);
}

void TDesignStandIn::ResetFrame() {
  BorderWidth = 0;
  BevelWidth = 1;
  InnerBevel = OuterBevel = 0;
  HintergrundFarbe = ControlColor = static_cast<std::int32_t>(globals::FrontPanelColor);
  AdaptColor = AdaptBackground = true;
}

// Looks through all levels. An empty design counts as having only designs, so
// UpdateDesignVisibility hides it.
bool TDesignStandIn::HasOnlyDesigns() const {
  for (const auto& e : Elements) {
    auto* d = dynamic_cast<const TDesignStandIn*>(e.get());
    if (!d || !d->HasOnlyDesigns()) return false;
  }
  return true;
}

// ---- window ----

TFrontPanelStandIn::TFrontPanelStandIn() = default;

TFP_Element* TFrontPanelStandIn::AddElement(IPanelDesign& design, const std::string& className) {
  auto* d = dynamic_cast<TDesignStandIn*>(&design);
  if (!d || className != "TDesign") ElementClassMissing(className);
  auto nested = std::make_unique<TDesignStandIn>(false);
  nested->ParentDesign = &design;
  nested->FrontplattenNR = root_.FrontplattenNR;
  d->Elements.push_back(std::move(nested));
  // The Id equals the new number of elements: the third one gets 3. The design owns the element;
  // the caller receives a plain pointer.
  d->Elements.back()->Id = static_cast<int>(d->Elements.size());
  return d->Elements.back().get();
}

void TFrontPanelStandIn::DeleteElement(IPanelDesign& design, TFP_Element* element) {
  auto* d = dynamic_cast<TDesignStandIn*>(&design);
  if (!d) return;
  const int i = d->IndexOfElement(element);
  if (i < 0) return;
  // The selection and shown_ let go of the element first, because the erase below destroys it.
  d->DeselectElement(element);
  if (shown_ == element) shown_ = &root_;
  d->Elements.erase(d->Elements.begin() + i);
}

void TFrontPanelStandIn::WriteElement(IPanelDesign&, TFP_Element* element, TStream&, TWriter&) {
  // Only nested designs exist here, and they travel in the macro block.
  ElementClassMissing(element ? element->Designation : std::string("?"));
}

void TFrontPanelStandIn::ReadElement(IPanelDesign&, TFP_Element* element, TStream&, TReader&, std::uint8_t) {
  ElementClassMissing(element ? element->Designation : std::string("?"));
}

void TFrontPanelStandIn::SizeToElements(IPanelDesign& design) {
  auto* d = dynamic_cast<TDesignStandIn*>(&design);
  if (!d) return;
  d->Deselect(-1);
  TRect r{0, 0, 0, 0};
  bool first = true;
  for (const auto& e : d->Elements) {
    const TRect b{e->Left, e->Top, e->Left + e->Width, e->Top + e->Height};
    // Starting from the first element keeps the origin out of the bounds: elements from 40 to 100
    // measure 60, not 100, and give a width of 72. A design without elements becomes 12 by 12.
    if (first) {
      r = b;
      first = false;
    } else {
      r = {std::min(r.Left, b.Left), std::min(r.Top, b.Top), std::max(r.Right, b.Right), std::max(r.Bottom, b.Bottom)};
    }
  }
  d->Width = r.Width() + 12;
  d->Height = r.Height() + 12;
}

void TFrontPanelStandIn::UpdateDesignVisibility(IPanelDesign& design) {
  if (auto* d = dynamic_cast<TDesignStandIn*>(&design)) d->Visible = !d->HasOnlyDesigns();
}

void TFrontPanelStandIn::CheckPanelNumbers() {
  for (const auto& e : root_.Elements)
    while (e->FrontplattenNR >= TabCount()) {
      // Panel numbers count from 0, so number 2 needs three tabs; with one present, two are added
      // and the last becomes current.
      Tabs.push_back(NewPanelName());
      TabIndex = TabCount() - 1;
    }
}

void TFrontPanelStandIn::SetEditMode(bool editing, IPanelDesign* design) {
  auto* d = dynamic_cast<TDesignStandIn*>(design);
  if (!d) return;
  for (const auto& e : d->Elements)
    if (dynamic_cast<TDesignStandIn*>(e.get())) SetEditMode(editing, static_cast<TDesignStandIn*>(e.get()));
  d->Editing = editing;
}

void TFrontPanelStandIn::NewProject() {
  root_.Elements.clear();
  root_.Deselect(-1);
  shown_ = &root_;
  NewProjectOptions();
  // Read after NewProjectOptions, so that a title set there is the one the root takes.
  root_.Designation = Title.Text();
  Running = false;
  root_.ResetFrame();
}

void TFrontPanelStandIn::WriteToStream(TStream&, TWriter& w) { WriteBlock(w); }

void TFrontPanelStandIn::ReadFromStream(TStream&, TReader& r, std::uint8_t version) {
  ReadBlock(r, version);
  // Title is read only after the block, so the root takes the name as it stands after loading.
  root_.Designation = Title.Text();
  shown_ = &root_;
}
