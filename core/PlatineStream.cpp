// The sheet's object stream: writing and reading objects with their panel
// parts and macro blocks, the print-settings trailer of files, the copy
// buffer with its clipboard picture, and paste.
#include <algorithm>
#include <cmath>

#include "core/BT_Front.h"
#include "core/FP_Element.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/PanelServices.h"
#include "core/PanelWindowBlock.h"
#include "core/Platine.h"
#include "core/PrintSettingsRecord.h"
#include "core/ReadWays.h"
#include "core/Registration.h"
#include "core/Services.h"
#include "core/Text.h"
#include "core/Translate.h"
#include "platform/Clipboard.h"
#include "platform/Graphics.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"

namespace {

// Deeper nesting than any project needs; a hostile stream must not exhaust the stack.
constexpr int kMaxMacroDepth = 32;
// Counts the ReadObjects calls nested on this thread. It is per thread, so reads on two threads
// don't add up against one limit.
thread_local int gReadDepth = 0;

class TDepthGuard {
 public:
  // The outermost sheet counts as level 1, so with a limit of 32 there can be 31 macro sheets
  // nested below it; the 33rd guard throws.
  explicit TDepthGuard(std::int64_t at) {
    if (++gReadDepth > kMaxMacroDepth) {
      // A constructor that throws gets no destructor call, so the count is taken back by hand
      // here. Without this each refused stream would leave the thread one level short.
      --gReadDepth;
      throw EReadError(
          readreason::AtPosition(at, readreason::Text(readreason::kMacroDepth, {std::to_string(kMaxMacroDepth)})));
    }
  }
  ~TDepthGuard() { --gReadDepth; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;
};

std::string ReadingText() { return ByLanguage("Öffnen... ", "Reading... ", "Lecture... "); }

// Pin segments are made again by AddObject when their component is read, so WriteObjects leaves
// them out; writing them too would double them. Also accepts objects that are no segment and
// returns false for them.
bool IsPinSegment(const TBauteil* o) {
  auto* s = AsSegment(o);
  return s && s->IsPinSegment();
}

// Without a front panel no panel element can be created, so its block cannot be skipped.
void ReadPanelFlagHeadless(TReader& reader) {
  // Library streams carry no panel flag, matching WriteObjects, which writes none in LibraryMode.
  // Reading one here would eat the first byte of the next object.
  if (globals::LoadingLibrary) return;
  ReadNoPanelElement(reader, readreason::Text(readreason::kNoPanel));
}

}  // namespace

// The fields have no tags or lengths of their own, so their order and types are the format. Any
// change here needs the same change in ReadPrintSettings, and a version check there for older
// files.
void WritePrintSettings(TWriter& w, const TSheetPrintSettings& p) {
  w.WriteInteger(p.OriginX);
  w.WriteInteger(p.OriginY);
  w.WriteInteger(p.PreviewX);
  w.WriteInteger(p.PreviewY);
  w.WriteInteger(p.Zoom);
  w.WriteFloat(p.Scale);
  w.WriteString(p.Headline);
  w.WriteBoolean(p.BlackAndWhite);
  w.WriteBoolean(p.Centre);
  w.WriteBoolean(p.Background);
  w.WriteInteger(p.PrinterIndex);
  w.WriteInteger(p.Orientation);
  w.WriteInteger(static_cast<std::int32_t>(p.Comments.size()));
  for (const std::string& line : p.Comments) w.WriteString(line);
}

TSheetPrintSettings ReadPrintSettings(TReader& r) {
  TSheetPrintSettings p;
  p.OriginX = r.ReadInteger();
  p.OriginY = r.ReadInteger();
  p.PreviewX = r.ReadInteger();
  p.PreviewY = r.ReadInteger();
  p.Zoom = r.ReadInteger();
  p.Scale = r.ReadFloat();
  p.Headline = r.ReadString();
  p.BlackAndWhite = r.ReadBoolean();
  p.Centre = r.ReadBoolean();
  p.Background = r.ReadBoolean();
  p.PrinterIndex = r.ReadInteger();
  p.Orientation = r.ReadInteger();
  // The count written ahead of the comment lines tells how many strings belong to the record; with
  // 0 the list stays empty.
  const std::int32_t m = r.ReadCount();
  for (std::int32_t i = 0; i < m; ++i) p.Comments.push_back(r.ReadString());
  return p;
}

// ---- writing ----

void TPlatine::WriteObjects(TStream& stream, TWriter& writer, bool selectedOnly) {
  // The count goes into the stream before the objects, so the filtered list is built first.
  // Counting Objects itself would include pin segments and unselected objects, and the reader
  // would run past the end.
  std::vector<TBauteil*> list;
  for (TBauteil* o : Objects) {
    if (IsPinSegment(o) || (selectedOnly && !o->GetSelected())) continue;
    list.push_back(o);
  }
  writer.WriteInteger(static_cast<std::int32_t>(list.size()));
  for (TBauteil* o : list) {
    writer.WriteString(o->ClassName());
    o->WriteToStream(stream, writer);
    auto* c = dynamic_cast<TIOBauteil*>(o);
    if (LibraryMode || !c) continue;
    // The flag is written even when it is false, because the reader expects one after each
    // component outside a library. Without a handler it must be false, since no panel data would
    // follow it.
    const bool withPanel = c->PanelElement && OnWritePanelPart;
    writer.WriteBoolean(withPanel);
    if (withPanel) OnWritePanelPart(this, c, writer, stream);
  }
  // The inner sheets of macros are written through this method too, so in a file each of them ends
  // with its own print record. The copy buffer gets none.
  if (stream.IsFileStream()) WritePrintSettings(writer, PrintSettings);
}

void TPlatine::WriteMacroBlock(TMakro* macro, TStream& stream, TWriter& writer) {
  IPanelDesign* area = macro->PanelArea;
  // Writing is not free of side effects: a selected area loses its panel selection here, and its
  // elements are renumbered before they are written.
  if (area && macro->ParentPanel && macro->ParentPanel->IsSelected(area)) macro->ParentPanel->DeselectElement(area);
  if (area) area->RenumberElements();
  // Marks the newest block layout. ReadMacroBlock tells by this first number which fields follow,
  // so the header fields must keep this order; a macro without an area writes zeros to keep the
  // layout the same.
  writer.WriteInteger(-2);
  writer.WriteInteger(area ? area->Id : 0);
  writer.WriteBoolean(area && area->BisteTransparent);
  writer.WriteInteger(area ? area->Left : 0);
  writer.WriteInteger(area ? area->Top : 0);
  writer.WriteInteger(area ? area->Width : 0);
  writer.WriteInteger(area ? area->Height : 0);
  writer.WriteInteger(area ? area->FrontplattenNR : 0);
  if (TPlatine* inner = macro->InnerSheet.get()) {
    inner->WriteObjects(stream, writer, false);
  } else {
    // Stands for an empty sheet: a count of 0 and, in a file, a default print record. ReadObjects
    // can then read the block without knowing that there was no sheet.
    writer.WriteInteger(0);
    if (stream.IsFileStream()) WritePrintSettings(writer, TSheetPrintSettings());
  }
  if (area) area->WriteToStream(stream, writer);
}

// ---- reading ----

void TPlatine::ReadObjects(TStream& stream, TReader& reader, std::uint8_t version) {
  // Taken before anything else is changed, so a stream nested too deeply is refused with this
  // sheet's state untouched.
  TDepthGuard depth(reader.Position());
  panel::TTabCheckBatch tabs;
  const std::uint8_t savedVersion = FReadVersion;
  // ReadMacroBlock is called back without a version and takes it from this field, so it has to be
  // set before the first object is read.
  FReadVersion = version;
  IProgress& progress = services::Progress();
  const bool top = OwnerMacro == nullptr;
  // Its destructor puts back the version and closes the progress display on every way out: the
  // normal end, the early return for a short stream and an exception.
  struct TFinish {
    TPlatine* sheet;
    std::uint8_t version;
    bool top;
    IProgress& progress;
    ~TFinish() {
      sheet->FReadVersion = version;
      if (top) progress.Close();
    }
  } finish{this, savedVersion, top, progress};
  if (top) {
    progress.Reset();
    progress.SetCaption(ReadingText());
    if (stream.IsFileStream()) progress.Show();
  } else {
    auto* m = dynamic_cast<IMacroInstance*>(OwnerMacro);
    progress.SetCaption(ReadingText() + (m ? m->MacroName() : std::string()));
  }

  // A stream with less than two bytes left counts as an empty sheet and is no error; PrintSettings
  // then keep their values.
  if (reader.BytesLeft() < 2) return;
  const std::int32_t n = reader.ReadCount();
  for (std::int32_t i = 1; i <= n; ++i) {
    // The cast keeps the division from being done in integers: object 1 of 4 gives 25, where 1 / 4
    // would give 0. Inner sheets leave the position alone, as their counts say nothing about the
    // whole file.
    if (top) progress.SetPosition(static_cast<int>(DelphiRound(static_cast<Extended>(i) / n * 100)));
    std::unique_ptr<TBauteil> object = CreateObjectByName(reader.ReadString());
    object->Sheet = this;
    // Most objects are wire segments, which are none of the kinds asked for below.
    const bool segment = object->IsSegment();
    if (auto* m = segment ? nullptr : dynamic_cast<TMakro*>(object.get())) {
      // Both callbacks are set before ReadFromStream, so that a block met while the macro is being
      // read comes back to this sheet. From there the path leads through ReadMacroSheetContents to
      // ReadObjects of the inner sheet.
      m->OnReadBlock = [this](TMakro* x, TStream& s, TReader& r) { ReadMacroBlock(x, s, r); };
      m->OnWriteBlock = [this](TMakro* x, TStream& s, TWriter& w) { WriteMacroBlock(x, s, w); };
    }
    try {
      object->ReadFromStream(stream, reader, version);
    } catch (...) {
      // An object cut short goes as a deleted one does, taking along what its reading
      // made elsewhere (a macro's panel area and the elements on it), so that the
      // objects read before it can stay.
      if (auto* c = segment ? nullptr : dynamic_cast<TIOBauteil*>(object.get()); c && OnObjectRemoved)
        OnObjectRemoved(this, c);
      throw;
    }
    // Appending a component makes its pin segments, renumbers its class,
    // renames the sheets and recreates the DDE items.
    TBauteil* o = AddObject(std::move(object));
    // The panel flag follows the component's own data directly, so it must be consumed here for
    // each component, with or without a handler, before the next class name is read.
    if (auto* c = segment ? nullptr : dynamic_cast<TIOBauteil*>(o)) {
      if (OnReadPanelPart)
        OnReadPanelPart(this, c, version, reader, stream);
      else
        ReadPanelFlagHeadless(reader);
      if (auto* pin = dynamic_cast<TBTPin*>(c)) {
        // The owner is looked up when the name changes, not now. On a sheet without an owning
        // macro the cast gives null and only the view is refreshed.
        pin->OnNameChanged = [this](TBTPin* p) {
          if (View) View->InvalidateObject(p);
          if (auto* owner = dynamic_cast<TMakro*>(OwnerMacro)) owner->SetPinName(p->Number, p->Name);
        };
      }
      if (auto* m = dynamic_cast<TMakro*>(c); m && m->PanelArea)
        m->PanelArea->Designation = "Makro " + std::to_string(m->Number) + ": " + m->Name;
    }
    if (auto* label = segment ? nullptr : dynamic_cast<TText*>(o)) {
      label->OnNeuZeichnen = [this](TText* t) {
        if (View) View->RepaintObject(t);
      };
    }
    // Objects just read are left selected. PasteFromStream relies on this to find what it has
    // pasted, having deselected everything else beforehand.
    o->SetSelected(true);
    if (TReadWays* ways = globals::ReadWays) ways->Reach(reader.Position());
  }
  // Files up to version 39 have no print record at this place, so reading one would take bytes of
  // whatever follows. After reading from the copy buffer the sheet keeps its own settings.
  if (version > 39 && stream.IsFileStream()) PrintSettings = ReadPrintSettings(reader);
}

void ReadMacroSheetContents(TMakro& macro, TPlatine& parent, TStream& stream, TReader& reader,
                            std::uint8_t version) {
  TPlatine* inner = CreateMacroSheet(macro, parent);
  // The handlers are passed on before the contents are read, so macros and components at any depth
  // are treated as on the parent sheet.
  inner->OnReadMacroSheet = parent.OnReadMacroSheet;
  inner->OnReadPanelPart = parent.OnReadPanelPart;
  inner->OnWritePanelPart = parent.OnWritePanelPart;
  inner->ReadObjects(stream, reader, version);
  // The area's data comes after the inner sheet, as WriteMacroBlock puts it. The pins are updated
  // last, when the sheet's objects are there.
  if (macro.PanelArea) macro.PanelArea->ReadFromStream(stream, reader, version);
  UpdateMacroPins(macro);
}

void TPlatine::ReadMacroBlock(TMakro* macro, TStream& stream, TReader& reader) {
  int id = 0;
  bool transparent = false;
  int panel = 0;
  const std::int32_t first = reader.ReadInteger();
  const bool marked = first == -2 || first == -1;
  // Three layouts are read. With -2 or -1 in front come id, transparency and then left; otherwise
  // the first number is already left. So 120, 40, 300, 200 means left 120, top 40, width 300,
  // height 200.
  int left = first;
  if (marked) {
    id = reader.ReadInteger();
    transparent = reader.ReadBoolean();
    left = reader.ReadInteger();
  }
  const int top = reader.ReadInteger();
  const int width = reader.ReadInteger();
  const int height = reader.ReadInteger();
  if (first == -2) {
    // Noted before the number is read, so that an error points to its start. Only the -2 layout
    // has this number; for the others panel stays 0.
    const std::int64_t at = reader.Position();
    panel = CheckedPanelNumber(reader.ReadInteger(), at);
  }

  // A handler takes over the whole job and has to consume the same data as the default: the inner
  // sheet, then the area.
  if (OnReadMacroSheet)
    OnReadMacroSheet(macro, stream, this, reader, FReadVersion);
  else
    ReadMacroSheetContents(*macro, *this, stream, reader, FReadVersion);

  IPanelDesign* area = macro->PanelArea;
  // Without an area the header values are dropped, but they had to be read to bring the stream to
  // the inner sheet.
  if (!area) return;
  if (marked) {
    area->Id = id;
    if (macro->ParentPanel) macro->ParentPanel->RestoreZOrder();
    area->BisteTransparent = transparent;
    // From the copy buffer the area stays on the panel shown.
    if (stream.IsFileStream()) area->FrontplattenNR = panel;
  }
  // A damaged block's place and size stay where their edges fit an int.
  area->SetBounds(std::clamp(left, -panel::kMaxPlace, panel::kMaxPlace),
                  std::clamp(top, -panel::kMaxPlace, panel::kMaxPlace), std::clamp(width, 0, 32767),
                  std::clamp(height, 0, 32767));
  if (macro->ParentPanel) macro->ParentPanel->RefreshTransparentElementsSoon();
}

// ---- selection on the panel ----

void TPlatine::SyncPanelSelection(TBauteil* object, bool value) {
  // A wire segment has no panel element (and most objects are wire segments).
  if (object->IsSegment()) return;
  TFP_Element* element = nullptr;
  IPanelDesign* design = nullptr;
  if (auto* m = dynamic_cast<TMakro*>(object)) {
    element = m->PanelArea;
    design = m->ParentPanel;
  } else if (auto* c = dynamic_cast<TBTFront*>(object)) {
    element = c->PanelElement;
    design = element ? element->ParentDesign : nullptr;
  }
  // Objects that are neither macro nor front component end here too, as do those whose element is
  // missing or lies on no panel.
  if (!element || !design) return;
  const int index = design->IndexOfElement(element);
  if (value) {
    if (index >= 0) design->SelectElement(index);
  } else if (index < 0) {
    design->Deselect(-1);
  } else if (design->IsSelected(element)) {
    design->DeselectElement(element);
  }
}

// ---- copy and paste ----

namespace {

// The picture's scale: two device units per sheet unit, 0.2 mm per sheet unit.
void PutSelectionPicture(TPlatine& sheet) {
  const TRect b = sheet.GetObjectsBounds(true);
  // A selection 100 units wide gives a picture 200 device units wide with a stated size of 100 *
  // 20 = 2000, which is 20 mm in hundredths of a millimetre.
  TMetafile picture(2 * b.Width(), 2 * b.Height(), static_cast<int>(DelphiRound(b.Width() * 20.0L)),
                    static_cast<int>(DelphiRound(b.Height() * 20.0L)));
  TCanvas& canvas = picture.Canvas();
  canvas.SetMapMode(mmAnisotropic);
  // Moves the selection's top left corner to the picture's origin. Of the extents only the ratio
  // 10000 / 5000 = 2 counts: a point 30 units right of b.Left lands at 60.
  canvas.SetWindowOrg(b.Left, b.Top);
  canvas.SetWindowExt(5000, 5000);
  canvas.SetViewportOrg(0, 0);
  canvas.SetViewportExt(10000, 10000);
  for (TBauteil* o : sheet.Objects) {
    if (!o->GetSelected()) continue;
    // Painted as unselected so that no selection marks get into the picture, then selected again
    // for the user.
    o->SetSelected(false);
    o->Paint(canvas);
    o->SetSelected(true);
  }
  Clipboard().SetPicture(picture);
}

}  // namespace

void TPlatine::CopySelection() {
  if (!CopyBuffer) return;
  CopyBuffer->Clear();
  {
    TWriter writer(*CopyBuffer);
    WriteObjects(*CopyBuffer, writer, true);
    // The writer's buffered bytes must reach CopyBuffer before it is rewound below; written later
    // they would land at the wrong place or be missing for the paste.
    writer.FlushBuffer();
  }
  CopyBuffer->SetPosition(0);
  PutSelectionPicture(*this);
  if (OnChanged) OnChanged(this);
}

bool TPlatine::HasCopyData() const { return CopyBuffer && CopyBuffer->Size() > 0; }

void TPlatine::PasteFromStream(TStream& stream, std::uint8_t version) {
  // A paste still being dragged must be finished first: a second one would save Paste as the mode
  // to return to.
  if (EditMode == TEditMode::Paste || stream.Size() < 3) return;
  globals::ProjectModified = true;
  SaveUndoStep();
  SavedEditMode = EditMode;
  EditMode = TEditMode::Paste;
  // Must come before reading. Afterwards the selection is exactly what was pasted, and the bounds
  // and the loop below depend on that.
  SetAllSelected(false);
  try {
    // Numbering, sheet names and DDE items once for the whole paste, as a file is
    // opened: after each object they walk the whole sheet again.
    const TSheetUpdate update(*this);
    TReader reader(stream);
    ReadObjects(stream, reader, version);
  } catch (...) {
    // No half paste mode: what was read stays selected for the caller to see.
    stream.SetPosition(0);
    EditMode = SavedEditMode;
    throw;
  }
  // Rewound so that the same stream can be pasted again.
  stream.SetPosition(0);
  const TRect b = GetObjectsBounds(true);
  // The drag starts from the middle of the pasted objects; halves are cut off, so left 100 and
  // width 41 give 120.
  const TPoint centre(b.Left + b.Width() / 2, b.Top + b.Height() / 2);
  DragStart = View ? View->SheetToControl(centre) : centre;
  Dragging = true;
  CursorClipped = !FromPalette;
  if (View) View->BeginPasteDrag(CursorClipped);
  for (std::size_t i = 0; i < Objects.size(); ++i) {
    TBauteil* o = Objects[i];
    if (!o->GetSelected()) continue;
    // ReadObjects set the flag on the object directly. Switching it off and on again makes the
    // second call a real change of selection instead of a repeat of the present state.
    SetObjectSelected(o, false);
    SetObjectSelected(o, true);
  }
}
