// The circuit sheet as a model: its objects, selection, designator numbers,
// the wire network upkeep and the simulation run. It needs no window; a view
// (ISheetView) is told what to repaint when one is attached.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Bauteil.h"
#include "core/Segment.h"

class TIniFile;
class TDdeClientConversation;
class TMakro;
class TText;
class TMemoryStream;

// The sheet's print settings, edited by the print preview; the trailer of an
// object stream in files.
struct TSheetPrintSettings {
  int OriginX = 0;
  int OriginY = 0;
  int PreviewX = 0;
  int PreviewY = 0;
  int Zoom = 120;
  Extended Scale = 0.5L;
  std::string Headline;
  bool BlackAndWhite = true;
  bool Centre = true;
  bool Background = false;
  int PrinterIndex = -1;
  int Orientation = 0;
  std::vector<std::string> Comments;
};

// What the run needs of a macro instance (TMakro). Its Sheet field is its
// inner sheet; the inner sheet's OwnerMacro and ParentSheet lead back.
class IMacroInstance {
 public:
  virtual ~IMacroInstance() = default;
  virtual std::string MacroName() const = 0;
  // While running: the driver of the net at each input and output pin (for the state displays).
  std::vector<TBauteilPin*> InputSignals;
  std::vector<TBauteilPin*> OutputSignals;
};

// Marks a macro pin (TBTPin): its Number is its position among the macro's
// pins, its one input's segment carries the inner net.
class IMacroPin {
 public:
  virtual ~IMacroPin() = default;
};

bool IsMacroInstance(const TBauteil* o);
bool IsMacroPin(const TBauteil* o);

// A rubber band keeps a wire end attached while objects are dragged.
class TGummibandPoint {
 public:
  explicit TGummibandPoint(TPoint p) : Anchor(p), Moving(p) {}
  TPoint Anchor;
  TPoint Moving;
  void MoveBy(TPoint d) { Moving = {Moving.X + d.X, Moving.Y + d.Y}; }
  bool IsStraight() const { return !(Anchor == Moving) && (Anchor.X == Moving.X || Anchor.Y == Moving.Y); }
};

// The window side of a sheet. The model calls it only to repaint.
class ISheetView {
 public:
  virtual ~ISheetView() = default;
  virtual bool IsVisible() const = 0;
  virtual void InvalidateObject(TBauteil* o) = 0;
  virtual void RepaintObject(TBauteil* o) = 0;
  // Runs the pending painting.
  virtual void Update() = 0;
  virtual void Repaint() = 0;
  virtual void PaintLineStates(TIOBauteil* c) = 0;
  virtual void PaintComponentStates(TIOBauteil* c) = 0;
  // Paste mode: a sheet point in pixels of the sheet control (scroll offset included).
  virtual TPoint SheetToControl(TPoint p) const { return p; }
  // Paste mode begins: the hand cursor (the old one kept), the mouse confined
  // to the editor's visible area and moved to its centre.
  virtual void BeginPasteDrag(bool autoScroll) { (void)autoScroll; }
};

// What a mouse press on the sheet does: zoom, select and move (standard), draw
// a wire, place what was pasted, place a text label.
enum class TEditMode : std::uint8_t { Zoom = 0, Standard = 1, Wire = 2, Paste = 3, Text = 4 };

// A node of the object tree of the configuration window: a component with
// properties, a panel element, or a macro with the nodes of its sheet.
struct TObjectTreeNode {
  std::string Text;
  TBauteil* Object = nullptr;
  TFP_Element* Element = nullptr;
  std::vector<TObjectTreeNode> Children;
};

class TPlatine {
 public:
  TPlatine();
  ~TPlatine();
  TPlatine(const TPlatine&) = delete;
  TPlatine& operator=(const TPlatine&) = delete;

  int Grid = 20;
  int SheetWidth = 20000;
  int SheetHeight = 20000;
  // Every object of the sheet, owned; list order is drawing and calculation order.
  std::vector<TBauteil*> Objects;
  std::string Name = "MAIN";
  TPlatine* ParentSheet = nullptr;
  TIOBauteil* OwnerMacro = nullptr;
  // The top sheet of the circuit; none means this sheet is the top.
  TPlatine* TopSheet = nullptr;
  bool Destroying = false;
  bool DeletingMacroPin = false;
  // Kept on the top sheet by the main window; every sheet reads its top's.
  bool LineStatesOn = false;
  bool ComponentStatesOn = false;
  bool ShowGrid = false;
  bool RunDisplay = false;
  bool Monochrome = false;
  // Cycles since the main window last reset it; only the top sheet counts.
  int CycleCount = 0;

  // Run lists, filled at start.
  std::vector<TBauteil*> TimerList;
  std::vector<TIOBauteil*> CalcList;
  std::vector<TIOBauteil*> MacroList;
  std::vector<TSegment*> RunWires;
  std::vector<TIOBauteil*> Jumps;

  std::vector<TSegment*> WorkList;
  std::vector<std::unique_ptr<TGummibandPoint>> RubberBands;
  bool RubberBandsActive = false;

  ISheetView* View = nullptr;
  std::function<void(TPlatine*, TIOBauteil*)> OnObjectRemoved;
  std::function<void(TPlatine*)> OnChanged;

  // ---- object stream (PlatineStream.cpp) ----
  // The main window reads and writes a component's panel element, and builds
  // a macro's inner sheet and panel design while its block is read.
  std::function<void(TPlatine*, TIOBauteil*, std::uint8_t version, TReader&, TStream&)> OnReadPanelPart;
  std::function<void(TPlatine*, TIOBauteil*, TWriter&, TStream&)> OnWritePanelPart;
  std::function<void(TMakro*, TStream&, TPlatine*, TReader&, std::uint8_t version)> OnReadMacroSheet;
  TSheetPrintSettings PrintSettings;
  // Library files carry no panel parts.
  bool LibraryMode = false;
  // Shared by every sheet; owned by the main window.
  TMemoryStream* CopyBuffer = nullptr;
  TEditMode EditMode = TEditMode::Standard;
  TEditMode SavedEditMode = TEditMode::Standard;
  bool FromPalette = false;
  bool Dragging = false;
  bool CursorClipped = false;
  // Pixels of the sheet control while objects are dragged; sheet units while a wire is drawn.
  TPoint DragStart;
  bool DragMoved = false;
  // The first move of a drag detaches the selected wires.
  bool UndoPending = true;
  std::function<void(TPlatine*)> OnEditModeChanged;

  void WriteObjects(TStream& stream, TWriter& writer, bool selectedOnly);
  // Appends the stream's objects and selects them. Raises EReadError or
  // EClassNotFound; the objects read before the error stay.
  void ReadObjects(TStream& stream, TReader& reader, std::uint8_t version);
  void CopySelection();
  void PasteFromStream(TStream& stream, std::uint8_t version);
  bool HasCopyData() const;
  // The sheet keeps no undo history: these change nothing.
  void SaveUndoStep() {}
  void Undo() {}
  void Redo() {}
  void WriteMacroBlock(TMakro* macro, TStream& stream, TWriter& writer);
  void ReadMacroBlock(TMakro* macro, TStream& stream, TReader& reader);
  // Selects or deselects the panel element of a panel-bound component or a macro.
  void SyncPanelSelection(TBauteil* object, bool value);

  TPlatine* Top() { return TopSheet ? TopSheet : this; }
  const TPlatine* Top() const { return TopSheet ? TopSheet : this; }
  bool IsTop() const { return Top() == this; }
  bool Running() const { return FRunLinked; }

  // ---- objects ----
  // Takes the object, sets its Sheet, appends it; a component gets its pin
  // segments and handlers, its class renumbered, the DDE items refreshed.
  TBauteil* AddObject(std::unique_ptr<TBauteil> object);
  template <class T>
  T* Add(std::unique_ptr<T> object) {
    T* raw = object.get();
    AddObject(std::unique_ptr<TBauteil>(std::move(object)));
    return raw;
  }
  void RemoveObject(TBauteil* object);
  void DeleteSelected();
  // Passes over the whole object list made by bulk removals so far (leaving
  // the list, rebuilding its index): the work a large delete costs.
  std::size_t RemovalListPasses() const { return FBatch.ListPasses; }
  // Renumbering, sheet names and DDE items wait until the outermost EndUpdate
  // while many objects are added or removed at once.
  void BeginUpdate() { ++FUpdateDepth; }
  void EndUpdate();
  void RenumberClass(const std::type_info& cls);
  void RenumberClasses(const std::vector<const std::type_info*>& classes);
  TBauteil* FindMacroPin(int number) const;
  int CountMacroPins() const;

  // ---- selection ----
  // `onPanel` false leaves the panel's selection as it is: for a clear of the whole
  // sheet, where frames made around every element would only be deleted with it.
  void SetObjectSelected(TBauteil* object, bool value, bool onPanel = true);
  void SetAllSelected(bool value, bool onPanel = true);
  bool HasSelection() const;
  int CountSelected() const;
  TBauteil* GetSingleSelected() const;
  bool IsSingleComponentSelected() const;
  bool IsSingleMacroSelected() const;
  TRect GetObjectsBounds(bool selectedOnly) const;

  // ---- editing (PlatineEdit.cpp) ----
  // Every object in list order whose bounds meet the canvas's clip rectangle, with the sheet's Monochrome.
  void PaintObjects(TCanvas& canvas);
  // Each coordinate to the nearest grid point, halves to the even one.
  TPoint SnapToGrid(TPoint p) const;
  // The end of a horizontal or vertical wire from start towards p: the larger distance wins, a tie goes vertical.
  static TPoint OrthogonalEnd(TPoint start, TPoint p);
  // Moves the selection by d rounded to the grid. Returns the offset applied;
  // none when the selection would leave the sheet (nothing moves then).
  std::optional<TPoint> DragSelectionBy(TPoint d);
  // Ends a drag or a paste: rubber bands become wires, the moved objects join
  // the wires they touch (left) or are deleted (right), paste mode ends.
  void EndDrag(bool left);
  // Inverts the pin whose stub lies under p; false when there is none.
  bool InvertPinAt(TPoint p);
  // A new text label at p (on the grid), selected, its dialog opened; back to mode 1.
  TText* PlaceText(TPoint p);
  void BringSelectedToFront();
  void SendSelectedToBack();
  // Mirrors the first selected component.
  void SwapSelectedSides();
  bool CanEditSelected() const;
  // The dialog of the first selected object with properties; with more
  // selected, on request its record goes into the others of its kind.
  void EditSelected();
  std::string GetMacroPinName(int n) const;
  // Adds the nodes of this sheet's objects of a class (ofClass) under parent,
  // sorted by their texts; macros get a node with their sheet's nodes.
  void FillObjectTree(TObjectTreeNode& parent, const std::function<bool(const TBauteil*)>& ofClass) const;

  // ---- wire network upkeep ----
  void AddPinSegments(TIOBauteil* c);
  void RemovePinSegments(TIOBauteil* c, bool inputs = true, bool outputs = true);
  bool PinEndAt(TPoint p) const;
  TSegment* PinStubAt(TPoint p) const;
  TSegment* AddSegment(TPoint a, TPoint b);
  void AddWire(TPoint a, TPoint b);
  void DetachSelectedWires();
  void JoinSelectedWires();
  void NormalizeWires();
  void RemoveZeroSegments();
  bool SelectOpenWire();
  void CollectRubberBands();
  void FreeRubberBands() { RubberBands.clear(); }
  void BeforePinsChange(TIOBauteil* c);
  void PinsChanged(TIOBauteil* c);

  // ---- simulation run ----
  void StartSimulation();
  void SimulationStep();
  // Top sheet: a circuit running thousands of cycles between two frames of the
  // screen need not show every value it passes. While on, the displays (see
  // TIOBauteil::TCycleTraits::Shows) are left out of the cycle and ShowValues,
  // run once per frame, shows what their inputs hold; the stop shows them too.
  // Turning it off shows them first.
  void ShowValuesAtFrames(bool on);
  void ShowValues();
  void TimerService();
  // Around a dialog while running the main window keeps the run links and
  // restarts with SimStartAll; otherwise the stop drops every run link.
  void StopSimulation(bool keepRunLinks = false);
  void SimStartAll();
  void ShowLineStates(bool on);
  void ShowComponentStates(bool on);
  void RefreshLineStates();
  void RefreshComponentStates();
  void SaveStates(TIniFile& ini);
  void LoadStates(TIniFile& ini, int unused);
  void CollectJumps();
  void SetSheetName(const std::string& name);
  void CreateDdeItems();
  // The close handler of a client conversation opened at start.
  void DdeConversationClosed(TDdeClientConversation* conv);

 private:
  friend class TNetBuilder;

  bool Visible() const { return View && View->IsVisible(); }
  TPlatine* MacroSheetOf(const TBauteil* o) const;
  std::size_t IndexOf(const TBauteil* o);
  void NoteAppended(TBauteil* o);
  void RemoveObjectAt(std::size_t index, bool upkeep);
  void UpkeepAfterRemoval(const std::type_info* cls);
  void InstallHandlers(TIOBauteil* c);

  // upkeep
  void BeginWorkList();
  void AddToWorkList(TSegment* s);
  void AddTouchingToWorkList(TSegment* s);
  void AddTouchingToWorkList(const std::vector<TSegment*>& selected);
  int CountEndsAt(TPoint p) const;
  bool CanMerge(const TSegment* a, const TSegment* b) const;
  void MergeSegments(TSegment* a, TSegment* b);
  void SplitSegmentAt(TSegment* s, TPoint p);
  // Again and again: the first work-list segment with a partner (one it can
  // merge with, or else one it splits or is split by) and its first partner
  // are treated (given by rank); `treat` names the ranks of the segments that
  // may have one now.
  void TreatFirstPairs(bool merging,
                       const std::function<void(std::uint32_t, std::uint32_t, std::vector<std::uint32_t>&)>& treat);
  void MergeWires();
  void SplitWires();
  // The ends of a segment just merged away count as well.
  void UpdateJunctionDots(std::optional<TPoint> goneStart = {}, std::optional<TPoint> goneEnd = {});
  void UpdateJunctionDotsAt(const std::vector<TPoint>& changed, TPoint goneStart, TPoint goneEnd);
  void ApplyDotRule(TSegment* s, std::optional<TPoint> goneStart, std::optional<TPoint> goneEnd);
  void MarkPinsWired();
  void UnmarkPinsWired();
  // The passes over the listed segments, then the list is done with.
  enum class TUpkeepOrder { Editing, Detaching, Reading };
  void RunUpkeep(TUpkeepOrder order);
  void FinishWorkList();
  void ForgetWorkSegment(TSegment* s);

  // bulk removal
  void BeginRemovalBatch();
  void EndRemovalBatch();
  void FlushRemovals();

  // run
  void BuildRunLists();
  void ConnectDdeClients();
  void FreeDdeConversations();
  void ReleaseRunLinks();
  void ForgetRunLinks(TBauteil* removed, const TPlatine* from);
  void ForgetPins(TIOBauteil* c, bool inputs, bool outputs);
  void StepSheet();
  void RefreshAfterStep();
  void CollectRunSheets(std::vector<TPlatine*>& out);
  void BuildPinCells();
  void ReleasePinCells();

  // The wire upkeep's work list: each segment's place in WorkList (segments
  // taken off stay there, marked gone, until the list is finished) and where
  // the listed segments lie (NetUpkeep.cpp); made by the first pass.
  struct TWorkState;
  struct TWorkStateFree {
    void operator()(TWorkState* w) const;
  };
  std::unique_ptr<TWorkState, TWorkStateFree> FWork;
  // While objects are removed in bulk they stay in Objects, and are freed,
  // only when the batch ends, so every other object keeps its place and is
  // found without a search.
  struct TRemovalBatch {
    int Depth = 0;
    // Built at the first search of a batch.
    bool Placed = false;
    std::unordered_map<const TBauteil*, std::size_t> Place;
    std::vector<TBauteil*> Removed;
    std::size_t ListPasses = 0;
  } FBatch;
  int FUpdateDepth = 0;
  bool FPendingUpkeep = false;
  std::vector<const std::type_info*> FPendingClasses;
  bool FTearingDown = false;
  bool FStarting = false;
  bool FConnectingDde = false;
  bool FRunLinked = false;
  // Top sheet only: every computing component of the circuit in cycle order,
  // and every sheet of the circuit for the state refresh.
  std::vector<TIOBauteil*> FRunCalc;
  std::vector<TPlatine*> FRunSheets;
  // Top sheet only: the cells a cycle reads and writes, of every component of
  // FRunCalc in its order, each component's inputs before its outputs, so a
  // cycle walks one block forward instead of one heap object per pin.
  struct TCellsFree {
    void operator()(std::byte* p) const;
  };
  std::unique_ptr<std::byte[], TCellsFree> FPinCells;
  // Top sheet only: the cycle's step table, FRunCalc in its order with what
  // each step's idle test reads (see TIOBauteil::TCycleTraits), built at the
  // first cycle after a start or a change of the run's links. Its stretches
  // end where a step may write what a later step's idle test reads: within a
  // stretch every idle test is taken first, then the steps that do something
  // are called, in their order.
  struct TRunStep {
    TIOBauteil* Component;
    // The component's Calculate, called without the virtual call where its
    // class gives it (see TCycleTraits::Calculate).
    void (*Call)(TIOBauteil&, unsigned clock);
    // The idle test: the step is idle when Last equals the byte of its test
    // group in this cycle. Last is the byte of the component's cycle state at
    // LastAt as the step's last call left it, masked by Keep and or'ed with
    // Never; a step without a test is in group 0, whose byte no Last equals. A
    // step that watches a value keeps Last 0 (Keep and Never 0): its group's
    // byte is 0 while the value is the one its last call read.
    std::uint16_t Group;
    std::uint8_t Last;
    std::uint8_t LastAt;
    std::uint8_t Never;
    std::uint8_t Keep;
    // A step whose Calculate may do anything (see TCycleTraits::OwnPinsOnly).
    bool Open;
  };
  // Steps whose tests read the same levels alike form a group (a bank of
  // flip-flops on one clock), whose byte is taken once per stretch: the clock
  // level (index Level[0] into the stretch's levels, flipped by bit 0 of Flip)
  // while the two others (flipped by bits 1 and 2) are high, else a byte no
  // Last equals.
  struct TRunTest {
    std::uint16_t Level[3];
    std::uint8_t Flip;
  };
  // A display's step (see TIOBauteil::TCycleTraits::Shows) and its idle test:
  // the value its last call read (Kept, kShowWatch), or the level kept at byte
  // LastAt of the component (kShowLevel, the input read flipped by Flip);
  // kShowAlways has none.
  struct TRunShown {
    std::uint32_t Step;
    std::uint8_t Kind;
    std::uint8_t LastAt;
    std::uint8_t Flip;
    const Extended* Cell;
    const TIOBauteil::TKeptValue* Kept;
  };
  static constexpr std::uint8_t kShowAlways = 0, kShowWatch = 1, kShowLevel = 2;
  // Whether a display's call may change what it shows.
  [[gnu::always_inline]] static bool ShownDue(const TRunShown& s, const TBauteil& component) {
    switch (s.Kind) {
      case kShowWatch:
        return !(*s.Cell == s.Kept->Get());
      case kShowLevel:
        return (static_cast<unsigned>(level::High(s.Cell)) ^ s.Flip) !=
               *(reinterpret_cast<const std::uint8_t*>(&component) + s.LastAt);
      default:
        return true;
    }
  }
  struct TRunStretch {
    std::uint32_t Begin, End;
    // The stretch's levels are FRunLevelCells[LevelsBegin, LevelsEnd), read
    // into FRunLevels from index 1 on (index 0 is high); its groups are
    // FRunTests[TestsBegin, TestsEnd), their bytes FRunGroups from index 1 on.
    std::uint32_t LevelsBegin, LevelsEnd;
    std::uint32_t TestsBegin, TestsEnd;
    // Its displays, FRunShown[ShownBegin, ShownEnd), are taken first.
    std::uint32_t ShownBegin, ShownEnd;
    // Its steps without a test are FRunAlways[AlwaysBegin, AlwaysEnd); its
    // steps but the displays FRunOrder[OrderBegin, OrderEnd).
    std::uint32_t AlwaysBegin, AlwaysEnd;
    std::uint32_t OrderBegin, OrderEnd;
  };
  std::vector<TRunStep> FRunSteps;
  std::vector<TRunStretch> FRunStretches;
  std::vector<const Extended*> FRunLevelCells;
  std::vector<std::uint8_t> FRunLevels;
  std::vector<TRunTest> FRunTests;
  std::vector<TRunShown> FRunShown;
  // The displays ShowValues shows (those left out of the cycle).
  std::vector<TRunShown> FRunFrameShown;
  bool FShowAtFrames = false;
  std::vector<std::uint8_t> FRunGroups;
  // A stretch whose groups all stand at the level where their steps settled
  // calls its steps without a test alone, from FRunAlways; one whose groups
  // all left that level calls every step but the displays, from FRunOrder.
  // FRunSettled holds each group's settled level (by its index in FRunTests,
  // a byte no group byte equals when its steps may differ); FRunUnsettled
  // marks the groups of the current stretch where a call left another level.
  std::vector<std::uint32_t> FRunAlways;
  std::vector<std::uint32_t> FRunOrder;
  std::vector<std::uint8_t> FRunSettled;
  std::vector<std::uint8_t> FRunUnsettled;
  // The steps of one stretch to call in this cycle.
  std::vector<std::uint32_t> FRunDue;
  bool FRunStepsBuilt = false;
  std::uint64_t FRunStepsLinks = 0;
  // Steps of the circuit within a step (a driver waiting inside Calculate).
  int FStepDepth = 0;
  void BuildRunSteps();
  void RunSteps();
  // The format version of the stream being read, for the macro blocks inside it.
  std::uint8_t FReadVersion = 0;
};

// A sheet between BeginUpdate and EndUpdate for as long as it lives, also when
// reading throws.
class TSheetUpdate {
 public:
  explicit TSheetUpdate(TPlatine& sheet) : FSheet(sheet) { FSheet.BeginUpdate(); }
  ~TSheetUpdate() { FSheet.EndUpdate(); }
  TSheetUpdate(const TSheetUpdate&) = delete;
  TSheetUpdate& operator=(const TSheetUpdate&) = delete;

 private:
  TPlatine& FSheet;
};
