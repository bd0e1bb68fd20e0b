// The sheet's objects: adding and removing, selection, designator numbers,
// sheet names with their DDE items, jumps and run-time states.
#include "core/Platine.h"

#include <algorithm>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>

#include "core/Globals.h"
#include "core/Makro.h"
#include "core/PanelServices.h"
#include "core/Services.h"

// Keeps the sheet's owned list of objects and everything that depends on its order. AddObject
// appends and RemoveObjectAt takes out; both end in UpkeepAfterRemoval, which renumbers the class,
// renames the inner sheets and rebuilds the DDE items. Two nested counters make bulk work cheap:
// an update postpones that upkeep, and a removal batch postpones erasing and freeing. A batch has
// to end before its update does, so that numbering sees the shortened list. Names and DDE items,
// like saved states, descend recursively into the sheets of macro instances.
bool IsMacroInstance(const TBauteil* o) { return dynamic_cast<const IMacroInstance*>(o) != nullptr; }

bool IsMacroPin(const TBauteil* o) { return dynamic_cast<const IMacroPin*>(o) != nullptr; }

TPlatine::TPlatine() { globals::ProjectModified = true; }

TPlatine::~TPlatine() {
  Destroying = true;
  // Makes UpkeepAfterRemoval return at once, so no number, name or DDE item is refreshed on a
  // dying sheet. Destroying in turn suppresses the view calls in RemoveObjectAt.
  FTearingDown = true;
  if (FRunLinked) ReleaseRunLinks();
  while (!Objects.empty()) RemoveObjectAt(Objects.size() - 1, false);
}

// Null unless o is a macro instance that already has an inner sheet. While its Sheet is still this
// sheet there is nothing to descend into, and the recursive callers would never end.
TPlatine* TPlatine::MacroSheetOf(const TBauteil* o) const {
  if (!o->Sheet || o->Sheet == this || !IsMacroInstance(o)) return nullptr;
  return o->Sheet;
}

// Gives the place in Objects, or -1 cast to size_t when absent. Inside a batch a map answers, so
// many lookups cost one pass; objects already removed count as absent although they still stand in
// the list.
std::size_t TPlatine::IndexOf(const TBauteil* o) {
  if (FBatch.Depth > 0) {
    if (!FBatch.Placed) {
      FBatch.Place.clear();
      FBatch.Place.reserve(Objects.size());
      for (std::size_t i = 0; i < Objects.size(); ++i) FBatch.Place.emplace(Objects[i], i);
      for (TBauteil* gone : FBatch.Removed) FBatch.Place.erase(gone);
      FBatch.Placed = true;
      ++FBatch.ListPasses;
    }
    auto it = FBatch.Place.find(o);
    return it == FBatch.Place.end() ? static_cast<std::size_t>(-1) : it->second;
  }
  // Recent objects sit at the end, and the destructor removes from there.
  for (std::size_t i = Objects.size(); i-- > 0;) {
    if (Objects[i] == o) return i;
  }
  return static_cast<std::size_t>(-1);
}

// Keeps a map already built valid when an object is added during a batch. Before that nothing is
// needed, as building it reads the whole list.
void TPlatine::NoteAppended(TBauteil* o) {
  if (FBatch.Depth > 0 && FBatch.Placed) FBatch.Place.emplace(o, Objects.size() - 1);
}

void TPlatine::BeginRemovalBatch() { ++FBatch.Depth; }

void TPlatine::EndRemovalBatch() {
  // A call without a matching begin is ignored, and only the outermost end flushes.
  if (FBatch.Depth == 0 || --FBatch.Depth > 0) return;
  FlushRemovals();
  FBatch.Place.clear();
  FBatch.Placed = false;
}

void TPlatine::FlushRemovals() {
  if (FBatch.Removed.empty()) return;
  std::vector<TBauteil*> removed;
  // Emptied before anything is deleted, so a destructor that gets back here finds no pointer to
  // free twice.
  removed.swap(FBatch.Removed);
  const std::unordered_set<const TBauteil*> gone(removed.begin(), removed.end());
  // One pass whatever the number removed, keeping the order of the rest. The pointers leave the
  // list before the objects are freed below.
  std::erase_if(Objects, [&gone](const TBauteil* o) { return gone.count(o) != 0; });
  ++FBatch.ListPasses;
  // The survivors have moved up, so the next search in the batch must rebuild the map.
  FBatch.Placed = false;
  for (TBauteil* o : removed) delete o;
}

// ---- objects ----

void TPlatine::InstallHandlers(TIOBauteil* c) {
  // The handlers capture this sheet, so it must outlive any call of them.
  c->OnPinsChanged = [this](TIOBauteil* x) { PinsChanged(x); };
  c->OnBeforePinsChange = [this](TIOBauteil* x) { BeforePinsChange(x); };
  // The pin segments of the pins about to go would be left without a pin.
  c->OnPinsFreeing = [this](TIOBauteil* x, bool inputs) {
    TPlatine* top = Top();
    // The run links are kept by the top sheet, and must be dropped there before the pins go.
    if (top->FRunLinked) top->ForgetPins(x, inputs, !inputs);
    RemovePinSegments(x, inputs, !inputs);
  };
}

TBauteil* TPlatine::AddObject(std::unique_ptr<TBauteil> object) {
  TBauteil* o = object.release();
  // A macro instance's Sheet is its own inner sheet once it has one.
  if (!o->Sheet || !IsMacroInstance(o)) o->Sheet = this;
  Objects.push_back(o);
  NoteAppended(o);
  if (auto* c = o->IsSegment() ? nullptr : dynamic_cast<TIOBauteil*>(o)) {
    InstallHandlers(c);
    AddPinSegments(c);
    // Adding needs the same upkeep: the newcomer gets its number here, or at the outermost
    // EndUpdate.
    UpkeepAfterRemoval(&typeid(*c));
  }
  return o;
}

// The order matters: inner sheet names contain the macro's number, and SetSheetName clears the DDE
// items that CreateDdeItems then makes anew. Within an update only the class is noted, once.
void TPlatine::UpkeepAfterRemoval(const std::type_info* cls) {
  if (FTearingDown) return;
  if (FUpdateDepth > 0) {
    if (cls && std::find(FPendingClasses.begin(), FPendingClasses.end(), cls) == FPendingClasses.end())
      FPendingClasses.push_back(cls);
    FPendingUpkeep = true;
    return;
  }
  if (cls) RenumberClass(*cls);
  SetSheetName(Name);
  CreateDdeItems();
}

void TPlatine::EndUpdate() {
  if (FUpdateDepth == 0 || --FUpdateDepth > 0 || !FPendingUpkeep) return;
  FPendingUpkeep = false;
  std::vector<const std::type_info*> classes;
  // Taken out first, so classes noted from here on belong to a later round.
  classes.swap(FPendingClasses);
  RenumberClasses(classes);
  SetSheetName(Name);
  CreateDdeItems();
}

void TPlatine::RemoveObject(TBauteil* object) {
  std::size_t i = IndexOf(object);
  if (i != static_cast<std::size_t>(-1)) RemoveObjectAt(i, true);
}

void TPlatine::RemoveObjectAt(std::size_t index, bool upkeep) {
  TBauteil* o = Objects[index];
  TPlatine* top = Top();
  if (top->FRunLinked) top->ForgetRunLinks(o, this);
  auto* c = dynamic_cast<TIOBauteil*>(o);
  if (c && OnObjectRemoved) {
    OnObjectRemoved(this, c);
    // The callback may have changed the list, so the old index can no longer be trusted; if the
    // object itself is gone, nothing is left to do.
    index = IndexOf(o);
    if (index == static_cast<std::size_t>(-1)) return;
  }
  if (!Destroying && View) View->InvalidateObject(o);
  const bool deferred = FBatch.Depth > 0;
  if (deferred) {
    // From here IndexOf no longer finds the object, though it stays in Objects until the flush.
    FBatch.Place.erase(o);
    FBatch.Removed.push_back(o);
  } else {
    Objects.erase(Objects.begin() + static_cast<std::ptrdiff_t>(index));
  }
  if (auto* s = AsSegment(o)) {
    ForgetWorkSegment(s);
    // The pin may already have another segment; only a link to this one is cleared.
    if (TBauteilPin* pin = s->Pin(); pin && pin->Segment == s) pin->Segment = nullptr;
  }
  // Read while the object lives. The type_info itself outlasts it, so the upkeep after the delete
  // may use it.
  const std::type_info* cls = c ? &typeid(*c) : nullptr;
  // A component's pin segments go with it, so none keeps a freed owner.
  if (c) RemovePinSegments(c);
  if (!deferred) delete o;
  if (c && upkeep) UpkeepAfterRemoval(cls);
}

void TPlatine::DeleteSelected() {
  // The published panel must not be read while its elements go.
  if (IPanelRunState* publishing = panel::FrontPanel) publishing->DisconnectWebServer();
  if (!Destroying) DetachSelectedWires();
  const bool saved = Destroying;
  // Silences the repaint per object; one Repaint at the end replaces them.
  Destroying = true;
  BeginUpdate();
  BeginRemovalBatch();
  // Collected beforehand, because removals change Objects during the walk.
  std::vector<TBauteil*> selected;
  for (TBauteil* o : Objects) {
    // A pin segment goes only with its component: a pin without one could never be wired again.
    if (auto* s = AsSegment(o); s && s->IsPinSegment()) continue;
    if (o->GetSelected()) selected.push_back(o);
  }
  for (TBauteil* o : selected) {
    // The main window counts the macro pins left on the sheet while it takes
    // one away. A macro instance needs no such pass: the window looks only at
    // its inner sheet, and a pass per macro made a large delete macros x objects.
    if (IsMacroPin(o)) FlushRemovals();
    std::size_t i = IndexOf(o);
    // Already removed along with an earlier object.
    if (i == static_cast<std::size_t>(-1)) continue;
    DeletingMacroPin = IsMacroPin(o);
    RemoveObjectAt(i, true);
    DeletingMacroPin = false;
  }
  // Must precede EndUpdate: until the flush the removed objects still stand in Objects and would
  // be given numbers.
  EndRemovalBatch();
  EndUpdate();
  Destroying = saved;
  if (View) View->Repaint();
  if (OnChanged) OnChanged(this);
  if (IPanelRunState* publishing = panel::FrontPanel) publishing->ConnectWebServer();
}

void TPlatine::RenumberClass(const std::type_info& cls) { RenumberClasses({&cls}); }

// Numbers each listed class from 1 in list order, by exact type, so a derived class counts apart
// from its base. Of three numbered 1, 2, 3, deleting the second turns 3 into 2.
void TPlatine::RenumberClasses(const std::vector<const std::type_info*>& classes) {
  if (classes.empty()) return;
  // One walk over the sheet for all classes: a large delete touches many.
  std::unordered_map<std::type_index, int> counts;
  // A class listed twice still gets a single counter.
  for (const std::type_info* cls : classes) counts.emplace(*cls, 0);
  bool macroPins = false;
  for (TBauteil* o : Objects) {
    if (o->IsSegment()) continue;
    auto* c = dynamic_cast<TIOBauteil*>(o);
    if (!c) continue;
    auto counter = counts.find(typeid(*c));
    if (counter == counts.end()) continue;
    const int n = ++counter->second;
    c->SetNumber(n);
    if (OwnerMacro && !macroPins) macroPins = IsMacroPin(c);
    if (View) View->InvalidateObject(c);
    if (auto* m = dynamic_cast<TMakro*>(c); m && m->PanelArea)
      m->PanelArea->Designation = m->GetTypeName() + " " + std::to_string(n) + ": " + m->Name;
    if (c->PanelElement) c->PanelElement->SetDesignation(c->Prefix + std::to_string(n));
  }
  // The macro's pins are named by the numbers of its macro pins: a paste numbers
  // what it brought only once it is all there, after each pin was read.
  if (auto* macro = macroPins ? dynamic_cast<TMakro*>(OwnerMacro) : nullptr) UpdateMacroPins(*macro);
}

// Returns the first match in list order, or null.
TBauteil* TPlatine::FindMacroPin(int number) const {
  for (TBauteil* o : Objects) {
    if (IsMacroPin(o) && static_cast<TIOBauteil*>(o)->Number == number) return o;
  }
  return nullptr;
}

int TPlatine::CountMacroPins() const {
  return static_cast<int>(std::count_if(Objects.begin(), Objects.end(), IsMacroPin));
}

// ---- selection ----

void TPlatine::SetObjectSelected(TBauteil* object, bool value, bool onPanel) {
  // An unchanged state causes neither a panel sync nor a repaint.
  if (object->GetSelected() == value) return;
  object->SetSelected(value);
  if (onPanel) SyncPanelSelection(object, value);
  if (View) View->InvalidateObject(object);
}

void TPlatine::SetAllSelected(bool value, bool onPanel) {
  for (std::size_t i = 0; i < Objects.size(); ++i) SetObjectSelected(Objects[i], value, onPanel);
}

// Wire segments count here but not in CountSelected: with just one wire selected this is true and
// the count is 0.
bool TPlatine::HasSelection() const {
  return std::any_of(Objects.begin(), Objects.end(), [](TBauteil* o) { return o->GetSelected(); });
}

int TPlatine::CountSelected() const {
  int n = 0;
  for (TBauteil* o : Objects)
    if (o->GetSelected() && !AsSegment(o)) ++n;
  return n;
}

TBauteil* TPlatine::GetSingleSelected() const {
  if (CountSelected() != 1) return nullptr;
  for (TBauteil* o : Objects)
    if (o->GetSelected() && !AsSegment(o)) return o;
  return nullptr;
}

// Looks at components alone, so selected wires or other objects beside the one component do not
// make it false.
bool TPlatine::IsSingleComponentSelected() const {
  int n = 0;
  for (TBauteil* o : Objects)
    if (o->GetSelected() && dynamic_cast<TIOBauteil*>(o)) ++n;
  return n == 1;
}

bool TPlatine::IsSingleMacroSelected() const {
  if (!IsSingleComponentSelected()) return false;
  for (TBauteil* o : Objects)
    if (o->GetSelected() && dynamic_cast<TIOBauteil*>(o)) return IsMacroInstance(o);
  return false;
}

TRect TPlatine::GetObjectsBounds(bool selectedOnly) const {
  bool any = false;
  TRect r;
  for (TBauteil* o : Objects) {
    if (selectedOnly && !o->GetSelected()) continue;
    TRect b = o->GetBounds();
    // The first bounds are taken as they are; merging them with the default rectangle could
    // stretch the result. Bounds (10,10,20,20) and (15,5,40,18) give (10,5,40,20). Without objects
    // the default rectangle is returned.
    if (!any) {
      r = b;
      any = true;
    } else {
      r = TRect(std::min(r.Left, b.Left), std::min(r.Top, b.Top), std::max(r.Right, b.Right),
                std::max(r.Bottom, b.Bottom));
    }
  }
  return r;
}

// ---- names, DDE items, jumps, states ----

void TPlatine::SetSheetName(const std::string& name) {
  Name = name;
  for (TBauteil* o : Objects) {
    if (TPlatine* inner = MacroSheetOf(o)) {
      auto* m = static_cast<TIOBauteil*>(o);
      inner->SetSheetName(Name + "_" + m->Prefix + std::to_string(m->Number));
    }
    if (auto* server = o->IsSegment() ? nullptr : dynamic_cast<IDdeServerComponent*>(o)) {
      server->SheetName = Name;
      server->ClearItems();
    }
  }
}

void TPlatine::CreateDdeItems() {
  // An inner sheet still bearing the default name has not been named after its parent yet, so it
  // gets no items.
  if (OwnerMacro && Name == "MAIN") return;
  for (TBauteil* o : Objects) {
    if (auto* server = o->IsSegment() ? nullptr : dynamic_cast<IDdeServerComponent*>(o)) server->CreateItems();
  }
  for (TBauteil* o : Objects) {
    if (TPlatine* inner = MacroSheetOf(o)) inner->CreateDdeItems();
  }
}

void TPlatine::CollectJumps() {
  Jumps.clear();
  for (TBauteil* o : Objects) {
    auto* c = dynamic_cast<TIOBauteil*>(o);
    if (c && dynamic_cast<IJumpComponent*>(o)) Jumps.push_back(c);
  }
}

// For a macro with an inner sheet, the objects inside are saved under that sheet's name, and the
// macro's own SaveState is not called. LoadStates mirrors this, so both need the same sheet names,
// and hence the same macro numbers.
void TPlatine::SaveStates(TIniFile& ini) {
  for (std::size_t i = 0; i < Objects.size(); ++i) {
    TBauteil* o = Objects[i];
    if (TPlatine* inner = MacroSheetOf(o))
      inner->SaveStates(ini);
    else
      o->SaveState(ini, Name);
  }
}

void TPlatine::LoadStates(TIniFile& ini, int unused) {
  for (std::size_t i = 0; i < Objects.size(); ++i) {
    TBauteil* o = Objects[i];
    if (TPlatine* inner = MacroSheetOf(o))
      inner->LoadStates(ini, unused);
    else
      o->LoadState(ini, Name, unused);
  }
}
