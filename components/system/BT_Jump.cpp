/*
 * Passes text from jumps to targets by name. Calculating a jump stores its input text; calculating
 * a target copies the text of the jump it points to. That pointer is looked up in SimStart from
 * the sheet's list of jumps, so SimStart has to come before the first Calculate of a run. The
 * target's dialog offers names from the same list, and both components draw the same arrow.
 */
#include "components/system/BT_Jump.h"

#include <vector>

#include "core/Platine.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"

namespace {

constexpr TFamilyMember kJump = FixedMember(Untranslated("JMP"), {"Sprung", "Jump", "Saut"}, 1, 0, 18532, true);
constexpr TFamilyMember kTarget =
    FixedMember(Untranslated("JMPT"), {"Sprung (Ziel)", "Jump (Target)", "Saut (Cible)"}, 0, 1, 18532, true);

// Takes off the same 20 at top and bottom by which PaintArrow insets its corners; the two have to
// change together.
TRect ArrowBounds(TRect bounds) {
  bounds.Top += 20;
  bounds.Bottom -= 20;
  return bounds;
}

// The five-cornered arrow with the name in it, pointing right (left when mirrored).
void PaintArrow(const TIOBauteil& c, TCanvas& canvas) {
  const TRect& b = c.Body;
  const int cy = (b.Top + b.Bottom) / 2;
  // Mirrors about the middle of the body: with Left 100 and Right 200, the corner at 185 moves to
  // 115.
  auto x = [&](int px) { return c.Mirrored ? b.Left + b.Right - px : px; };
  canvas.Pen.Width = 3;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = c.Selected ? clr::Red : c.CaptionColor;
  canvas.Brush.Style = bsSolid;
  canvas.Polygon({{x(b.Left), b.Top + 20},
                  {x(b.Right - 15), b.Top + 20},
                  {x(b.Right), cy},
                  {x(b.Right - 15), b.Bottom - 20},
                  {x(b.Left), b.Bottom - 20}});
  canvas.Pen.Width = 1;
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 25;
  canvas.Font.Style = 0;
  canvas.Font.Color = clr::Black;
  // Centres the name on the shaft, leaving out the 15 wide tip: for a body from 100 to 200 that
  // gives 142, or 157 when mirrored.
  const int middle = c.Mirrored ? b.Left + (b.Right + 15 - b.Left) / 2 : b.Left + (b.Right - 15 - b.Left) / 2;
  const std::string& name = c.Caption;
  canvas.Brush.Style = bsClear;
  canvas.TextOut(middle - canvas.TextWidth(name) / 2, cy - 12, name);
  canvas.Brush.Style = bsSolid;
}

}  // namespace

// ---- jump ----

TBTJump::TBTJump() : TBTFamily(kJump) {}

void TBTJump::NameInputs() { NamePins(Inputs, {""}); }

void TBTJump::Calculate() { jumpText_ = GetInputString(0); }

int TBTJump::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(Translate("Sprung"));
  dlg.SetHelpContext(HelpContext);
  std::string name = Caption;
  dlg.Rows().AddEdit(Translate("Name"), name, static_cast<int>(kMaxName), 80);
  const int result = dlg.ShowModal();
  // The limit counts characters, not bytes, so the cut never splits a UTF-8 sequence and a name
  // with umlauts still gets its six.
  Caption = name.substr(0, Utf8Advance(name, 0, kMaxName));
  return result;
}

TRect TBTJump::GetBounds() const { return ArrowBounds(TBTFamily::GetBounds()); }

void TBTJump::Paint(TCanvas& canvas) {
  DrawPin(canvas, *Inputs.front(), true);
  PaintArrow(*this, canvas);
}

// ---- target ----

TBTJumpTarget::TBTJumpTarget() : TBTFamily(kTarget) {}

void TBTJumpTarget::Init() {
  TBTFamily::Init();
  Caption = "?";
}

void TBTJumpTarget::NameOutputs() { NamePins(Outputs, {"$"}); }

void TBTJumpTarget::SimStart() {
  source_ = nullptr;
  if (!Sheet) return;
  Sheet->CollectJumps();
  // The cast is unchecked and relies on the list holding TBTJump objects only. Without a match
  // source_ stays null and Calculate leaves the output alone.
  for (TIOBauteil* jump : Sheet->Jumps)
    if (jump->Caption == Caption) source_ = static_cast<const TBTJump*>(jump);
}

void TBTJumpTarget::Calculate() {
  if (source_) SetOutputString(0, source_->JumpText());
}

int TBTJumpTarget::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetTypeName());
  dlg.SetHelpContext(HelpContext);
  std::vector<std::string> names;
  int index = -1;
  if (Sheet) {
    Sheet->CollectJumps();
    for (const TIOBauteil* jump : Sheet->Jumps) {
      // Preselects the first jump that bears the current name. If the index is still -1 on OK, the
      // target goes back to "?".
      if (index < 0 && jump->Caption == Caption) index = static_cast<int>(names.size());
      names.push_back(jump->Caption);
    }
  }
  dlg.Rows().AddCombo(Translate("Sprung"), index, names, 100);
  const int result = dlg.ShowModal();
  if (result == mrOk) Caption = index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(index)] : "?";
  return result;
}

TRect TBTJumpTarget::GetBounds() const { return ArrowBounds(TBTFamily::GetBounds()); }

void TBTJumpTarget::Paint(TCanvas& canvas) {
  // The output's "$" marks a text pin; the symbol does not show it.
  TBauteilPin& out = *Outputs.front();
  std::string name;
  name.swap(out.Name);
  DrawPin(canvas, out, false);
  out.Name.swap(name);
  PaintArrow(*this, canvas);
}
