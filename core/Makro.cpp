/*
 * Implements the macro component, the pin component that stands for its connections on the inner
 * sheet, and the link between the two. CreateMacroSheet binds the block events and builds the
 * inner sheet; UpdateMacroPins then counts the macro pins there, sizes the instance's inputs and
 * outputs, and copies the names across by number. Painting reads the signal lists for live states,
 * and a missing entry counts as undriven. The stream methods store the base record, then the name,
 * then for a macro the block that the events handle.
 */
#include "core/Makro.h"

#include <algorithm>
#include <vector>

#include "core/Globals.h"
#include "core/SheetDialogs.h"
#include "core/Text.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/ObjectStream.h"

namespace {

constexpr TColor kDarkRed = 0x000080;

// With no dialog installed this reports a cancel and leaves the name untouched.
int EditNameRow(const std::string& caption, int helpContext, std::string& name, int maxLength) {
  return dialogs::EditName ? dialogs::EditName(caption, helpContext, name, maxLength) : mrCancel;
}

}  // namespace

// ---- TMakro ----

TMakro::TMakro() {
  HasProperties = true;
  HelpContext = 13010;
  Prefix = "MCR";
}

// The signal lists belong to the base; the inner sheet goes with the instance.
TMakro::~TMakro() = default;

void TMakro::Init() {
  TIOBauteil::Init();
  SetInputCount(1);
  SetOutputCount(1);
  Prefix = "MCR";
}

std::string TMakro::GetTypeName() const {
  if (!Name.empty()) return Name;
  return ByLanguage({"Makro", "Macro", "Macro"}, "Macro");
}

std::string TMakro::GetHint() const { return GetTypeName() + " " + std::to_string(Number) + "\r" + Name; }

int TMakro::EditProperties() {
  const int result = EditNameRow(GetTypeName(), HelpContext, Name, 10);
  // Fires after a cancel too, so a handler must cope with an unchanged name.
  if (OnNameChanged) OnNameChanged(this);
  return result;
}

void TMakro::SetPinCount(int n) {
  if (n < 0) n = 0;
  // Inputs and outputs get equal halves, so an odd count is rounded up: 3 becomes 4, giving two
  // inputs and two outputs.
  if (n % 2) ++n;
  PinCount = n;
  SetInputCount(n / 2);
  SetOutputCount(n / 2);
}

void TMakro::SetPinName(int n, const std::string& name) {
  TBauteilPin* pin = nullptr;
  // With PinCount 4, numbers 1 and 2 are the inputs, and 3 gives j = 1, the first output. Numbers
  // outside both lists are ignored. SetPinCount must have run first, since the split relies on
  // PinCount.
  if (n > PinCount / 2) {
    const int j = n - InputCount;
    if (j >= 1 && j <= OutputCount) pin = Outputs[static_cast<std::size_t>(j - 1)].get();
  } else if (n >= 1 && n <= InputCount) {
    pin = Inputs[static_cast<std::size_t>(n - 1)].get();
  }
  if (pin) pin->Name = ShortStringValue(name, 10);
}

void TMakro::Paint(TCanvas& canvas) {
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 26;
  canvas.Font.Style = fsItalic;
  canvas.Font.Orientation = 0;
  canvas.Pen.Width = 3;
  canvas.Pen.Style = psSolid;
  const TRect& b = Body;
  auto drawPins = [&](PinList& pins, bool leftSide) {
    for (auto& pin : pins) {
      TColor stub = pin->Wired ? clr::Black : clr::Silver;
      TColor text = pin->Wired ? kDarkRed : clr::Silver;
      // The order sets the priority: selection overrides the wired colours, and monochrome
      // overrides both.
      if (Selected) stub = text = clr::Red;
      if (Monochrome) stub = text = clr::Black;
      canvas.Pen.Color = stub;
      canvas.MoveTo(pin->X, pin->Y);
      canvas.LineTo(leftSide ? pin->X + 40 : pin->X - 40, pin->Y);
      canvas.Brush.Style = bsClear;
      canvas.Font.Color = text;
      // TextOut starts at the left edge of the text, so a name on the left side is moved out by
      // its own width to end 6 units before the body.
      const int x = leftSide ? b.Left - 6 - canvas.TextWidth(pin->Name) : b.Right + 6;
      canvas.TextOut(x, pin->Y - 26, pin->Name);
    }
  };
  drawPins(Inputs, !Mirrored);
  drawPins(Outputs, Mirrored);
  canvas.Font.Style = 0;
  // Runs after the pins so the state colours cover the stubs just drawn.
  if (ShowLineStates) PaintLineStates(canvas);

  canvas.Pen.Width = 8;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = clr::Black;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = Monochrome ? clr::White : clr::Black;
  // A rectangle with a notch in the middle of its top edge; mirrored the
  // figure is turned, so the notch lies in the bottom edge.
  int l = b.Left, r = b.Right, t = b.Top, bottom = b.Bottom - 1, a = 20;
  // Swapping the edges and negating the notch depth turns the same point list by 180 degrees: the
  // notch reaches from Top to Top + 20 normally, and from Bottom to Bottom - 20 when mirrored.
  if (Mirrored) {
    std::swap(l, r);
    t = b.Bottom;
    bottom = b.Top;
    a = -20;
  }
  const int cx = l + (r - l) / 2;
  canvas.Polygon({TPoint(l, t), TPoint(cx - a, t), TPoint(cx - a, t + a), TPoint(cx + a, t + a), TPoint(cx + a, t),
                  TPoint(r, t), TPoint(r, bottom), TPoint(l, bottom), TPoint(l, t)});

  DrawVerticalCaption(canvas, Name, Monochrome ? clr::Black : clr::White);

  DrawDesignator(canvas, Monochrome ? clr::Black : clr::Silver);
}

namespace {

// Entries may be missing while the lists are rebuilt; a missing one reads as undriven.
const TBauteilPin* SignalAt(const std::vector<TBauteilPin*>& list, std::size_t i) {
  return i < list.size() ? list[i] : nullptr;
}

}  // namespace

void TMakro::PaintLineStates(TCanvas& canvas) {
  canvas.Pen.Width = 3;
  canvas.Pen.Style = psSolid;
  auto paint = [&](PinList& pins, const std::vector<TBauteilPin*>& signals, bool leftSide) {
    for (std::size_t i = 0; i < pins.size(); ++i) {
      const TBauteilPin* s = SignalAt(signals, i);
      // An undriven line reads as high, as does a value from 2.5 upwards; both are drawn red.
      canvas.Pen.Color = (!s || s->Value >= 2.5L) ? clr::Red : clr::Black;
      const TBauteilPin& pin = *pins[i];
      canvas.MoveTo(pin.X, pin.Y);
      canvas.LineTo(leftSide ? pin.X + 40 : pin.X - 40, pin.Y);
    }
  };
  paint(Inputs, InputSignals, !Mirrored);
  paint(Outputs, OutputSignals, Mirrored);
}

void TMakro::PaintComponentStates(TCanvas& canvas) {
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  canvas.Brush.Style = bsSolid;
  // The sign turns the triangle: its tip lies at x + d, so it points right normally and left when
  // mirrored, along the signal's direction.
  const int d = Mirrored ? -7 : 7;
  auto paint = [&](PinList& pins, const std::vector<TBauteilPin*>& signals, bool input) {
    // Inputs lie on the left unless mirrored, outputs the other way round.
    const bool leftSide = input != Mirrored;
    for (std::size_t i = 0; i < pins.size(); ++i) {
      const TBauteilPin* s = SignalAt(signals, i);
      // A missing signal counts as high for an input but low for an output. While no simulation
      // runs, each marker shows low.
      const bool high =
          globals::SimulationRunning && (input ? (!s || s->Value >= 2.5L) : (s && s->Value >= 2.5L));
      canvas.Pen.Color = high ? clr::Gray : clr::Black;
      canvas.Brush.Color = high ? clr::Lime : clr::Silver;
      const int x = leftSide ? Body.Left : Body.Right;
      const int y = pins[i]->Y;
      canvas.Polygon({TPoint(x - d, y - d), TPoint(x + d, y), TPoint(x - d, y + d)});
    }
  };
  paint(Inputs, InputSignals, true);
  paint(Outputs, OutputSignals, false);
}

void TMakro::WriteToStream(TStream& stream, TWriter& writer) {
  TIOBauteil::WriteToStream(stream, writer);
  writer.WriteString(Name);
  // The block comes last, after the name; ReadFromStream depends on this order.
  if (OnWriteBlock) OnWriteBlock(this, stream, writer);
}

void TMakro::ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) {
  TIOBauteil::ReadFromStream(stream, reader, version);
  Name = ShortStringValue(reader.ReadString(), 10);
  // Without a handler the block stays unread in the stream, so OnReadBlock has to be set before a
  // macro with a block is read.
  if (OnReadBlock) OnReadBlock(this, stream, reader);
}

// ---- TBTPin ----

TBTPin::TBTPin() {
  HasProperties = true;
  HelpContext = 18520;
  Prefix = "Pin";
}

void TBTPin::Init() {
  TGrundBT::Init();
  SetInputCount(1);
  SetOutputCount(0);
  PanelElementClass.clear();
  Prefix = "Pin";
}

void TBTPin::NameInputs() {
  // The input carries no label of its own; Paint writes the component's Name in the body instead.
  if (!Inputs.empty()) Inputs[0]->Name.clear();
}

std::string TBTPin::GetTypeName() const { return ByLanguage("Pin (Makros)", "Macro pin", "Broche macro"); }

std::string TBTPin::GetHint() const {
  std::string hint = TIOBauteil::GetHint();
  if (!Name.empty()) hint += "\r" + Name;
  return hint;
}

int TBTPin::EditProperties() {
  // The limit of 5 matches the one applied in ReadFromStream; a macro's own name may have 10.
  const int result = EditNameRow(GetTypeName(), 18520, Name, 5);
  if (OnNameChanged) OnNameChanged(this);
  return result;
}

void TBTPin::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 26;
  canvas.Font.Style = 0;
  canvas.Font.Orientation = 0;
  canvas.Font.Color = Selected ? clr::Red : CaptionColor;
  canvas.Brush.Style = bsClear;
  // Measured after the font is set, because the width centres the name on the body.
  const int w = canvas.TextWidth(Name);
  const int cx = Body.Left + Body.Width() / 2;
  const int cy = Body.Top + Body.Height() / 2;
  canvas.TextOut(cx - w / 2, cy - 24, Name);
}

void TBTPin::WriteToStream(TStream& stream, TWriter& writer) {
  TGrundBT::WriteToStream(stream, writer);
  writer.WriteString(Name);
}

void TBTPin::ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) {
  TGrundBT::ReadFromStream(stream, reader, version);
  Name = ShortStringValue(reader.ReadString(), 5);
}

// ---- inner sheet ----

TPlatine* CreateMacroSheet(TMakro& macro, TPlatine& parent) {
  // Both handlers hold `parent` by reference, so it must outlive their use by the macro.
  macro.OnReadBlock = [&parent](TMakro* m, TStream& s, TReader& r) { parent.ReadMacroBlock(m, s, r); };
  macro.OnWriteBlock = [&parent](TMakro* m, TStream& s, TWriter& w) { parent.WriteMacroBlock(m, s, w); };
  // The macro owns the sheet. Calling this again destroys the previous inner sheet, and pointers
  // to it become invalid.
  macro.InnerSheet = std::make_unique<TPlatine>();
  TPlatine* inner = macro.InnerSheet.get();
  inner->ParentSheet = &parent;
  inner->OwnerMacro = &macro;
  inner->TopSheet = parent.Top();
  // Names nest: macro 2 on a sheet "Main" gives "Main_MCR2", and macro 1 inside that gives
  // "Main_MCR2_MCR1". The name is composed once here, so later changes to the parent's name or the
  // number do not reach it.
  inner->Name = parent.Name + "_" + macro.Prefix + std::to_string(macro.Number);
  macro.Sheet = inner;
  return inner;
}

void UpdateMacroPins(TMakro& macro) {
  TPlatine* inner = macro.InnerSheet.get();
  if (!inner) return;
  // Must come first: it sets the PinCount that sizes the table below, already rounded up to an
  // even number.
  macro.SetPinCount(inner->CountMacroPins());
  // One walk over the sheet for all pins: the first macro pin of each number names it.
  std::vector<const TBauteil*> byNumber(static_cast<std::size_t>(macro.PinCount), nullptr);
  for (const TBauteil* o : inner->Objects) {
    if (!IsMacroPin(o)) continue;
    const int n = static_cast<const TIOBauteil*>(o)->Number;
    // Numbers outside 1..PinCount are skipped, and for duplicates the first in sheet order wins.
    if (n >= 1 && n <= macro.PinCount && !byNumber[static_cast<std::size_t>(n - 1)])
      byNumber[static_cast<std::size_t>(n - 1)] = o;
  }
  for (int n = 1; n <= macro.PinCount; ++n) {
    // A number with no macro pin leaves a null entry, the cast keeps it null, and the instance pin
    // gets an empty name. With three macro pins numbered 1 to 3, that clears the name of the added
    // fourth pin.
    const auto* pin = dynamic_cast<const TBTPin*>(byNumber[static_cast<std::size_t>(n - 1)]);
    macro.SetPinName(n, pin ? pin->Name : std::string());
  }
}
