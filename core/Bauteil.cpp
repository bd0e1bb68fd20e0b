/*
 * Gives sheet components their storage, pins, geometry, stream record and drawing. Components and
 * pins come from two separate arenas, so addresses follow the order of allocation. Body and the
 * pin places are derived values: changes of position, pin count or mirroring end in LayoutPins,
 * and hit testing and painting rely on its result. Reading a record goes through the same setters
 * as editing does, so pins are rebuilt before their flags are filled in. Painting works in layers,
 * and each pin remembers the state last drawn for it, so that a refresh redraws just what changed.
 */
#include "core/Bauteil.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "core/Colors.h"
#include "core/FP_Element.h"
#include "core/Format.h"
#include "core/Globals.h"
#include "core/Segment.h"
#include "core/Services.h"
#include "core/VerticalCaption.h"
#include "platform/FlagScope.h"
#include "platform/Graphics.h"
#include "platform/LargePages.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"

// ---- TBauteil ----

void TBauteil::Paint(TCanvas&) {}

void TBauteil::SetSelected(bool value) { Selected = value; }

bool TBauteil::HitTest(TPoint, const TCanvas&) const { return false; }

std::optional<TPoint> TBauteil::HitPinEnd(TPoint) const { return std::nullopt; }

bool TBauteil::HitPinStub(TPoint) const { return false; }

void TBauteil::MoveBy(TPoint) {}

void TBauteil::WriteToStream(TStream&, TWriter& writer) { writer.WriteInteger(Tag); }

void TBauteil::ReadFromStream(TStream&, TReader& reader, std::uint8_t) { Tag = reader.ReadInteger(); }

void TBauteil::SaveState(TIniFile&, const std::string&) {}

void TBauteil::LoadState(TIniFile&, const std::string&, int) {}

// ---- TBauteilPin ----

namespace {

// Objects taken one after the other lie one after the other, each at the
// start of a cache line, in blocks of large pages, kept for the life of the
// program: a closed project's space serves the next one, a freed object's the
// next one of its size. A project opened from a file so has its components
// in the order its cycle computes them, and the cycle's first read of each
// (its virtual table pointer, run cells and cycle state, which share the
// first line) walks memory forward through few pages. The blocks stay
// reachable from here, so leak checkers see them as held, not lost.
class TLineArena {
 public:
  static constexpr std::size_t kLine = 64;
  // Larger objects come from the system; no component class is nearly this large.
  static constexpr std::size_t kLargest = 16 * 1024;

  // Reuses a freed slot of the same rounded size first, and only then cuts from the current block.
  // A size of 200 becomes 256 and looks in list 3. The size must lie between 1 and kLargest, since
  // it selects the list without a check; TakeFrom keeps larger ones away.
  void* Take(std::size_t size) {
    const std::size_t bytes = Rounded(size);
    std::lock_guard lock(FMutex);
    if (FreeBlock*& head = FreeList(bytes)) {
      FreeBlock* block = head;
      head = block->Next;
      return block;
    }
    // When the rest of the block is too short, a new block replaces it and that rest is not handed
    // out any more. Cuts are multiples of kLine, so each object keeps the alignment of the block's
    // start.
    if (FLeft < bytes) {
      FNext = static_cast<std::byte*>(platform::TakeLargePageBlock());
      FLeft = platform::kLargePageBlockBytes;
    }
    void* p = FNext;
    FNext += bytes;
    FLeft -= bytes;
    return p;
  }
  // Puts the slot at the head of its list, so the slot freed last is the first one taken again.
  // The size has to round to the same value as in Take, or the slot would land in a list of
  // another size.
  void Give(void* p, std::size_t size) noexcept {
    std::lock_guard lock(FMutex);
    FreeBlock*& head = FreeList(Rounded(size));
    auto* block = static_cast<FreeBlock*>(p);
    block->Next = head;
    head = block;
  }

 private:
  // The link lies inside the freed object's own memory, so giving a slot back needs no allocation
  // and can be noexcept. The smallest slot, 64 bytes, has room for it.
  struct FreeBlock {
    FreeBlock* Next;
  };
  // Rounds up to whole cache lines: 1 and 64 give 64, 65 gives 128.
  static std::size_t Rounded(std::size_t size) { return (size + kLine - 1) / kLine * kLine; }
  // One list for each multiple of kLine: 64 bytes use index 0, and 16384 bytes use index 255, the
  // last one.
  FreeBlock*& FreeList(std::size_t bytes) { return FFree[bytes / kLine - 1]; }

  // Guards the free lists and the block cursor together; Take and Give hold it for their whole
  // length.
  std::mutex FMutex;
  FreeBlock* FFree[kLargest / kLine] = {};
  std::byte* FNext = nullptr;
  std::size_t FLeft = 0;
};

// The address sanitizer must see each object freed to catch a use after it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kArenas = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kArenas = false;
#else
constexpr bool kArenas = true;
#endif
#else
constexpr bool kArenas = true;
#endif

// Never destroyed: objects that outlive main's return still go back.
// Components and pins apart, so that a cycle's components lie close together.
TLineArena& ComponentArena() {
  static auto* arena = new TLineArena;
  return *arena;
}
TLineArena& PinArena() {
  static auto* arena = new TLineArena;
  return *arena;
}

// The test that picks the system or the arena must stay the same as in GiveTo, because memory has
// to return to where it came from. The system route asks for cache line alignment too, so objects
// start on a line either way.
void* TakeFrom(TLineArena& arena, std::size_t size) {
  if (!kArenas || size > TLineArena::kLargest) return ::operator new(size, std::align_val_t{TLineArena::kLine});
  return arena.Take(size);
}

// Expects the size that was passed to TakeFrom: it decides both the route and the free list.
void GiveTo(TLineArena& arena, void* p, std::size_t size) noexcept {
  if (!p) return;
  if (!kArenas || size > TLineArena::kLargest) {
    ::operator delete(p, std::align_val_t{TLineArena::kLine});
    return;
  }
  arena.Give(p, size);
}

}  // namespace

void* TBauteilPin::operator new(std::size_t size) { return TakeFrom(PinArena(), size); }

void TBauteilPin::operator delete(void* p, std::size_t size) noexcept { GiveTo(PinArena(), p, size); }

// FTextValue is the number read from FText, and the two change together. Value is assigned even
// for an unchanged text, so a number put there in the meantime is overwritten.
void TBauteilPin::SetText(const std::string& text) {
  // A text set again every cycle is neither copied nor read as a number again.
  if (text != FText) {
    FText = text;
    FTextValue = StrToLogicValue(text);
  }
  Value = FTextValue;
}

// ---- TIOBauteil ----

TIOBauteil::~TIOBauteil() = default;

void* TIOBauteil::operator new(std::size_t size) { return TakeFrom(ComponentArena(), size); }

void TIOBauteil::operator delete(void* p, std::size_t size) noexcept { GiveTo(ComponentArena(), p, size); }

// The caption starts out equal to the type name, and as long as it stays so GetHint leaves the
// caption line out.
void TIOBauteil::Init() {
  TBauteil::Init();
  SetPanelElement(nullptr);
  LayoutPins();
  SetNumber(0);
  Caption = GetTypeName();
}

// The selection spreads to the segments attached to the pins, and a notification follows for each,
// so the wires are marked along with the component. Pins without a segment are skipped.
void TIOBauteil::SetSelected(bool value) {
  TBauteil::SetSelected(value);
  for (PinList* list : {&Inputs, &Outputs}) {
    for (auto& pin : *list) {
      if (!pin->Segment) continue;
      pin->Segment->Selected = value;
      services::NotifySegmentChanged(pin->Segment);
    }
  }
}

void TIOBauteil::MoveBy(TPoint offset) {
  X += offset.X;
  Y += offset.Y;
  LayoutPins();
}

// Replaces one side's pins as a whole; nothing of an old pin, such as its inversion or wiring, is
// carried over. Returns false when the count stays the same, which tells the callers to skip
// naming, layout and OnPinsChanged. A stem "E" with n = 3 gives E0, E1 and E2.
bool TIOBauteil::ReplacePins(PinList& list, int& count, int n, const char* stem, bool inputs) {
  // Called before the count is compared, so a handler also hears of requests that turn out to
  // change nothing.
  if (OnBeforePinsChange) OnBeforePinsChange(this);
  if (n < 0) n = 0;
  if (n == count) return false;
  // The last moment at which the old pins still exist: whoever holds pointers to them has to let
  // go here, before the list is cleared.
  if (OnPinsFreeing && !list.empty()) OnPinsFreeing(this, inputs);
  // The run's cells were laid out for the old pins: until the next start
  // links it again, the component reads and writes through its pins.
  FRunCells = nullptr;
  list.clear();
  list.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto pin = std::make_unique<TBauteilPin>();
    pin->Name = stem + std::to_string(i);
    list.push_back(std::move(pin));
  }
  count = n;
  return true;
}

// The order matters: NameInputs runs on pins that already carry their stem names, and
// OnPinsChanged comes last, when the new pins are named and placed.
void TIOBauteil::SetInputCount(int n) {
  if (!ReplacePins(Inputs, InputCount, n, "E", true)) return;
  NameInputs();
  LayoutPins();
  if (OnPinsChanged) OnPinsChanged(this);
}

void TIOBauteil::SetOutputCount(int n) {
  if (!ReplacePins(Outputs, OutputCount, n, "A", false)) return;
  NameOutputs();
  LayoutPins();
  if (OnPinsChanged) OnPinsChanged(this);
}

// The side with more pins decides: up to 4 pins give 100, 5 to 8 give 140, more give 160.
int TIOBauteil::GetBodyWidth() const {
  int m = std::max(InputCount, OutputCount);
  if (m < 5) return 100;
  if (m <= 8) return 140;
  return 160;
}

// Carriage returns become spaces because GetHint uses that character to separate its lines.
void TIOBauteil::SetCaption(const std::string& text) {
  Caption = text;
  std::replace(Caption.begin(), Caption.end(), '\r', ' ');
}

void TIOBauteil::SetMirrored(bool value) {
  Mirrored = value;
  LayoutPins();
}

namespace {

// Pins of one side, top to bottom, `c` units below the top and 40 apart.
void PlaceSide(TIOBauteil::PinList& pins, bool topFirst, int x, int top, int m, int unit) {
  const int n = static_cast<int>(pins.size());
  if (n == 0) return;
  // The first pin's distance from the top, in units, shrinks as the side fills up. With m = 4, a
  // single pin gets 10 / 2 = 5 units and four pins get 10 / 5 = 2. At 20 to the unit that is 100,
  // the middle of a body 200 high, or pins at 40, 80, 120 and 160.
  const long double share = static_cast<long double>(2 * m + 2) / static_cast<long double>(n + 1);
  const int c = static_cast<int>(DelphiRound(share)) * unit;
  for (int k = 0; k < n; ++k) {
    // Without topFirst the last pin goes to the top and pin 0 to the bottom.
    TBauteilPin& pin = *pins[static_cast<std::size_t>(topFirst ? k : n - 1 - k)];
    pin.X = x;
    pin.Y = top + c + 40 * k;
  }
}

}  // namespace

// Recomputes Body and the pin places from X, Y, the counts and Mirrored, so it has to run after a
// change to any of them. Mirroring swaps the sides as a half turn would: the left side counts from
// the top and the right side from the bottom, whichever pins are there.
void TIOBauteil::LayoutPins() {
  // Counting at least one pin keeps a component without pins 80 high; with 4 pins on the fuller
  // side the height is 20 * 10 = 200.
  const int m = std::max({InputCount, OutputCount, 1});
  Body = TRect(X, Y, X + GetBodyWidth(), Y + 20 * (2 * m + 2));
  const int left = Body.Left - 40;
  const int right = Body.Right + 40;
  if (!Mirrored) {
    PlaceSide(Inputs, true, left, Body.Top, m, PinUnit);
    PlaceSide(Outputs, false, right, Body.Top, m, PinUnit);
  } else {
    PlaceSide(Inputs, false, right, Body.Top, m, PinUnit);
    PlaceSide(Outputs, true, left, Body.Top, m, PinUnit);
  }
}

// The body with a margin of 8, and 60 more on a side that has pins, for their stubs and names.
// With inputs only, a body from 100 to 200 gives 32 to 208. A component without pins is still
// widened on the left. HitTest uses this area, so it also sets where a click counts.
TRect TIOBauteil::GetBounds() const {
  TRect r(Body.Left - 8, Body.Top - 8, Body.Right + 8, Body.Bottom + 8);
  const bool leftPins = Mirrored ? OutputCount > 0 : InputCount > 0;
  const bool rightPins = Mirrored ? InputCount > 0 : OutputCount > 0;
  if (leftPins || (InputCount == 0 && OutputCount == 0)) r.Left -= 60;
  if (rightPins) r.Right += 60;
  return r;
}

// The order is the file format and must match ReadFromStream. The counts come before the inversion
// flags because the reader needs them to know how many flags follow. There is no version switch
// here: the layout is the one the reader expects from version 40 on.
void TIOBauteil::WriteToStream(TStream& stream, TWriter& writer) {
  TBauteil::WriteToStream(stream, writer);
  writer.WriteInteger(X);
  writer.WriteInteger(Y);
  writer.WriteInteger(InputCount);
  writer.WriteInteger(OutputCount);
  writer.WriteBoolean(Mirrored);
  for (auto& pin : Inputs) writer.WriteBoolean(pin->Inverted);
  for (auto& pin : Outputs) writer.WriteBoolean(pin->Inverted);
  writer.WriteBoolean(RuntimeEditable);
  writer.WriteString(Caption);
}

namespace {

// No class has pins by the thousand; a larger count is a damaged record and
// must not make us allocate pins for it.
constexpr int kMaxPinsPerSide = 4096;

int ReadPinCount(TReader& reader, readreason::TPattern reason) {
  // Taken before the read, so the error text names the place where the count starts and not the
  // one behind it.
  const std::int64_t at = reader.Position();
  const int n = reader.ReadInteger();
  if (n < 0 || n > kMaxPinsPerSide) throw EReadError(readreason::Text(reason, {std::to_string(n), std::to_string(at)}));
  return n;
}

}  // namespace

void TIOBauteil::ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) {
  TBauteil::ReadFromStream(stream, reader, version);
  // The sheet is 20000 units square: clamped fifty sheets off, a damaged place leaves
  // every sum of the pin layout far from overflow, and places a program wrote keep their bytes.
  X = std::clamp(reader.ReadInteger(), -panel::kMaxPlace, panel::kMaxPlace);
  Y = std::clamp(reader.ReadInteger(), -panel::kMaxPlace, panel::kMaxPlace);
  // Both counts are read and checked before either side is rebuilt, so a bad output count throws
  // while the old pins are still in place.
  const int inputs = ReadPinCount(reader, readreason::kInputCount);
  const int outputs = ReadPinCount(reader, readreason::kOutputCount);
  SetInputCount(inputs);
  SetOutputCount(outputs);
  SetMirrored(reader.ReadBoolean());
  // Older records hold no flags, yet false has to be assigned: when the count did not change, the
  // setters kept the old pins along with their inversion.
  for (PinList* list : {&Inputs, &Outputs})
    for (auto& pin : *list) pin->Inverted = version >= 3 ? reader.ReadBoolean() : false;
  if (version >= 40) {
    RuntimeEditable = reader.ReadBoolean();
    // The caption is read even when a library is loading and it is then dropped; otherwise the
    // reader would stand at the wrong place for whatever follows.
    std::string caption = reader.ReadString();
    if (!globals::LoadingLibrary) Caption = std::move(caption);
  } else {
    RuntimeEditable = false;
    Caption = GetTypeName();
  }
  LayoutPins();
}

// Up to three parts separated by carriage returns: prefix and number, the caption if it differs
// from the type name, and the type name. Without a prefix the first part is missing.
std::string TIOBauteil::GetHint() const {
  std::string hint;
  if (!Prefix.empty()) hint += Prefix + " " + std::to_string(Number) + "\r";
  const std::string type = GetTypeName();
  if (GetCaption() != type) hint += GetCaption() + "\r";
  return hint + type;
}

// Shows what drives the input: the text of a text pin, otherwise its number as text. An input
// without a source gives an empty string.
std::string TIOBauteil::GetInputString(int i) const {
  const TBauteilPin& p = In(i);
  if (!p.Source) return {};
  if (p.Source->IsTextPin()) return p.Source->GetText();
  return ValueToStr(p.Source->Value);
}

// The bounds are converted to device pixels, not the pixel to sheet units, so the comparison
// happens in the coordinates of the click.
bool TIOBauteil::HitTest(TPoint pixel, const TCanvas& canvas) const {
  const TRect b = GetBounds();
  const TPoint tl = canvas.LPtoDP(b.TopLeft());
  const TPoint br = canvas.LPtoDP(b.BottomRight());
  return TRect(tl, br).Contains(pixel);
}

void TIOBauteil::DrawVerticalCaption(TCanvas& canvas, const std::string& text, TColor color) {
  DrawVerticalCaptionWithin(*this, canvas, text, color, kVerticalCaptionMargin);
}

// Shrinks the font from 32 until the text fits the body height less the margin. Returns false
// without drawing if the text is too long even at the smallest size. The canvas keeps the font and
// brush settings made here.
bool DrawVerticalCaptionWithin(TIOBauteil& component, TCanvas& canvas, const std::string& text, TColor color,
                               int margin) {
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 32;
  canvas.Font.Orientation = 0;
  canvas.Brush.Style = bsClear;
  const TRect& body = component.Body;
  const int room = body.Height() - margin;
  while (canvas.TextWidth(text) > room && canvas.Font.Height > 5) --canvas.Font.Height;
  // One step below the height that fitted: a text that fits at 20 is drawn at 19, and the loop's
  // floor of 5 becomes 4. The width is measured again afterwards because the size has changed.
  --canvas.Font.Height;
  canvas.Font.Color = component.Selected ? clr::Red : color;
  const int width = canvas.TextWidth(text);
  if (room < width) return false;
  const int cx = body.Left + body.Width() / 2;
  const int cy = body.Top + body.Height() / 2;
  // Turned by 90 degrees, the text runs upwards from its starting point, so it starts half its
  // width below the centre, less 10, and half its height to the left.
  component.DrawRotatedText(canvas, cx - canvas.TextHeight(text) / 2, text, 90, cy - 10 + width / 2);
  return true;
}

// Saves the whole font and puts it back, so the turned orientation does not leak into later text.
// Orientation counts tenths of a degree: 90 becomes 900.
void TIOBauteil::DrawRotatedText(TCanvas& canvas, int x, const std::string& text, int degrees, int y) {
  const TFont saved = canvas.Font;
  canvas.Font.Name = "Arial";
  canvas.Font.Style = 0;
  canvas.Font.Orientation = degrees * 10;
  canvas.TextOut(x, y, text);
  canvas.Font = saved;
}

// A component without a prefix shows no designator. Longer ones are cut to 20 characters before
// measuring, so the centring fits what is drawn. Only the font style is reset afterwards; name,
// height and colour stay set.
void TIOBauteil::DrawDesignator(TCanvas& canvas, TColor color) {
  if (Prefix.empty()) return;
  std::string designator = Prefix + std::to_string(Number);
  if (designator.size() > 20) designator.resize(20);
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 26;
  canvas.Font.Style = fsItalic;
  canvas.Font.Color = color;
  canvas.Brush.Style = bsClear;
  const int w = canvas.TextWidth(designator);
  canvas.TextOut(Body.Left + (Body.Width() - w) / 2, Body.Bottom - 30, designator);
  canvas.Font.Style = 0;
}

// ---- TGrundBT ----

namespace {
constexpr TColor kPinNameWired = 0x000080;
}  // namespace

// While the simulation runs, an input without a source counts as high; while it is stopped, every
// input counts as low.
bool TGrundBT::InputHigh(const TBauteilPin& pin) const {
  return globals::SimulationRunning && (!pin.Source || level::High(pin.Source->Value.Address()));
}

void TGrundBT::Paint(TCanvas& canvas) {
  // Drawn whole, the symbol covers its pin lines and arrows: they are drawn again
  // whatever they showed, also when a component draws itself while the state
  // displays refresh (a display whose value changed).
  TFlagScope whole(RefreshingStates, false);
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = Selected ? clr::Red : clr::Black;
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 26;
  canvas.Font.Style = fsItalic;
  canvas.Font.Orientation = 0;
  canvas.Pen.Width = 3;
  for (auto& pin : Inputs) DrawPin(canvas, *pin, true);
  for (auto& pin : Outputs) DrawPin(canvas, *pin, false);
  canvas.Font.Style = 0;
  if (ShowLineStates) PaintLineStates(canvas);

  // The body is filled after the pins and line states and before everything that sits on its edge.
  // Inversion circles and state arrows reach about half way into the body, so a later fill would
  // cover their inner halves.
  GradientFillRect(canvas, Body, BodyColor1, BodyColor2, true, globals::UseGradients);
  canvas.Brush.Style = bsClear;
  canvas.Pen.Width = 3;
  canvas.Pen.Color = Monochrome ? clr::Black : Selected ? clr::Red : clr::Gray;
  canvas.Rectangle(Body);

  DrawDesignator(canvas, Monochrome ? clr::Black : clr::Gray);
  for (int i = 0; i < InputCount; ++i) DrawInversionCircle(canvas, i, true);
  for (int i = 0; i < OutputCount; ++i) DrawInversionCircle(canvas, i, false);
  if (ShowComponentStates) PaintComponentStates(canvas);
}

// Later assignments win, so their order sets the priority: an unwired pin of a selected component
// gets a red name but a silver stub, and Monochrome overrides both with black.
void TGrundBT::DrawPin(TCanvas& canvas, TBauteilPin& pin, bool isInput) {
  canvas.Pen.Color = Selected ? clr::Red : clr::Black;
  canvas.Pen.Width = 3;
  canvas.Font.Color = pin.Wired ? kPinNameWired : clr::Silver;
  if (Selected) canvas.Font.Color = clr::Red;
  if (!pin.Wired) canvas.Pen.Color = clr::Silver;
  if (Monochrome) canvas.Pen.Color = canvas.Font.Color = clr::Black;
  const bool left = OnLeft(isInput);
  canvas.MoveTo(pin.X, pin.Y);
  canvas.LineTo(left ? pin.X + pin.StubLength : pin.X - pin.StubLength, pin.Y);
  canvas.Brush.Style = bsClear;
  // A name on the left is moved out by its own width, so that it ends 6 units before the body.
  const int x = left ? Body.Left - 6 - canvas.TextWidth(pin.Name) : Body.Right + 6;
  DrawPinName(canvas, x, pin.Name, pin.Y - 26);
}

// A leading '/' is drawn as a line over the rest of the name, and a leading '|' as a downward
// arrow beside it; the marker itself is not printed. The side is worked out from x, so the caller
// must pass an x left of the body for a name on the left.
void TGrundBT::DrawPinName(TCanvas& canvas, int x, const std::string& name, int y) {
  const bool left = x < Body.Left;
  std::string text = name;
  if (!text.empty() && text[0] == '/') {
    text.erase(0, 1);
    // The caller measured the name with its marker; moving right by the marker's width keeps the
    // shortened text ending near the body.
    if (left) x += canvas.TextWidth("/");
    canvas.Pen.Color = canvas.Font.Color;
    canvas.Pen.Width = 2;
    canvas.MoveTo(x + 3, y - 1);
    canvas.LineTo(x + canvas.TextWidth(text) - 1, y - 1);
  } else if (!text.empty() && text[0] == '|') {
    text.erase(0, 1);
    int ax;
    if (left) {
      // On the left the arrow goes behind the text and on the right before it, so on both sides it
      // stands between the name and the body.
      ax = x + canvas.TextWidth("/") + canvas.TextWidth(text) - 7;
      x = x + canvas.TextWidth("/") - 12;
    } else {
      ax = x + 4;
      x += 12;
    }
    const int h = canvas.TextHeight(text) - 16;
    canvas.Pen.Color = canvas.Font.Color;
    canvas.Pen.Width = 2;
    canvas.MoveTo(ax + 3, y + 7);
    canvas.LineTo(ax + 3, y + h + 7);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = canvas.Font.Color;
    canvas.Polygon({TPoint(ax - 1, y + h + 5), TPoint(ax + 3, y + h + 9), TPoint(ax + 7, y + h + 5)});
    canvas.Brush.Style = bsClear;
  }
  canvas.TextOut(x, y, text);
}

void TGrundBT::DrawInversionCircle(TCanvas& canvas, int index, bool isInput) {
  const TBauteilPin& pin = isInput ? *Inputs[static_cast<std::size_t>(index)] : *Outputs[static_cast<std::size_t>(index)];
  if (!pin.Inverted) return;
  const int x = OnLeft(isInput) ? Body.Left : Body.Right;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 2;
  canvas.Pen.Color = clr::Red;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clr::White;
  canvas.Ellipse(x - 10, pin.Y - 10, x + 10, pin.Y + 10);
}

// An open wedge 20 high at the body edge, pointing 20 units inwards on the side where the inputs
// are. The index is not checked, so it must be below InputCount.
void TGrundBT::DrawClockMark(TCanvas& canvas, int input) {
  const TBauteilPin& pin = *Inputs[static_cast<std::size_t>(input)];
  const bool left = OnLeft(true);
  const int edge = left ? Body.Left : Body.Right;
  const int inward = left ? 20 : -20;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 3;
  canvas.Pen.Color = Selected ? clr::Red : clr::Black;
  canvas.Polyline({TPoint(edge, pin.Y - 10), TPoint(edge + inward, pin.Y), TPoint(edge, pin.Y + 10)});
}

void TGrundBT::PaintLineStates(TCanvas& canvas) {
  auto line = [&](TBauteilPin& pin, bool isInput, bool high) {
    // A refresh skips a line that already shows this state; a full paint draws it regardless.
    if (RefreshingStates && pin.LineShown == high) return;
    pin.LineShown = high;
    // Drawing lines has to come before drawing arrows: the -1 set below equals neither 0 nor 1, so
    // PaintComponentStates then redraws the arrow even if its state is unchanged.
    DrawPinStateLine(canvas, pin, isInput, high);
    // The line reaches into the pin's state arrow, which has to be drawn again.
    pin.ArrowShown = -1;
  };
  for (auto& pin : Inputs) line(*pin, true, InputHigh(*pin));
  for (auto& pin : Outputs) line(*pin, false, level::High(pin->Value.Address()));
}

void TGrundBT::DrawPinStateLine(TCanvas& canvas, TBauteilPin& pin, bool isInput, bool high) {
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 3;
  canvas.Pen.Color = high ? clr::Red : clr::Black;
  canvas.MoveTo(pin.X, pin.Y);
  // The length of 40 matches the distance LayoutPins leaves between pin and body, so the line ends
  // at the body edge.
  canvas.LineTo(OnLeft(isInput) ? pin.X + 40 : pin.X - 40, pin.Y);
}

void TGrundBT::PaintComponentStates(TCanvas& canvas) {
  auto arrow = [&](TBauteilPin& pin, bool isInput, bool high) {
    const std::int8_t lit = high && globals::SimulationRunning;
    if (RefreshingStates && pin.ArrowShown == lit) return;
    pin.ArrowShown = lit;
    DrawPinStateArrow(canvas, pin, isInput, high);
  };
  for (auto& pin : Inputs) arrow(*pin, true, InputHigh(*pin));
  // Arrows of outputs light up only while the simulation runs, whereas PaintLineStates shows an
  // output's level in either case.
  for (auto& pin : Outputs) arrow(*pin, false, globals::SimulationRunning && level::High(pin->Value.Address()));
}

void TGrundBT::DrawPinStateArrow(TCanvas& canvas, TBauteilPin& pin, bool isInput, bool high) {
  const int edge = OnLeft(isInput) ? Body.Left : Body.Right;
  // The sign turns the arrow with the signal flow, from inputs to outputs. At an edge of 100 the
  // tip lies at 107 with its base at 93; mirrored, the tip lies at 93 and the base at 107.
  const int d = Mirrored ? -7 : 7;
  const bool lit = high && globals::SimulationRunning;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 1;
  canvas.Pen.Color = lit ? clr::Gray : clr::Black;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = lit ? clr::Lime : clr::Silver;
  canvas.Polygon({TPoint(edge - d, pin.Y - d), TPoint(edge + d, pin.Y), TPoint(edge - d, pin.Y + d)});
}
