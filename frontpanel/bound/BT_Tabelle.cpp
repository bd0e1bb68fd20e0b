/*
 * Logs input values as rows of a table element on the front panel. The channels come first among
 * the inputs, followed by "|Add" and "/RST" as the last two, so code here finds those from
 * InputCount. Rows reach AddRow in two ways: from Calculate on an edge, and from the element
 * through the OnAddRow handler that SimStart installs. EditProperties sets the channel count on
 * the element and the component together.
 */
#include "frontpanel/bound/BT_Tabelle.h"

#include <algorithm>

#include "core/Translate.h"
#include "core/Validation.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/FP_Tabelle.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/Locale.h"

void TBTTabelle::Init() {
  TBTFront::Init();
  SetInputCount(kMinInputs);
  SetOutputCount(0);
  Prefix = "TAB";
  PanelElementClass = "TTabelle";
  HelpContext = 18060;
  HasProperties = true;
}

std::string TBTTabelle::GetTypeName() const { return ByLanguage({"Tabelle", "Table", "Table"}, ""); }

// With five inputs the names are E1, E2, E3, "|Add" and "/RST". With fewer than two, nothing is
// named.
void TBTTabelle::NameInputs() {
  const int channels = InputCount - 2;
  for (int i = 0; i < channels; ++i) Inputs[static_cast<std::size_t>(i)]->Name = "E" + std::to_string(i + 1);
  if (channels >= 0) {
    Inputs[static_cast<std::size_t>(channels)]->Name = "|Add";
    Inputs[static_cast<std::size_t>(channels + 1)]->Name = "/RST";
  }
}

void TBTTabelle::ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) {
  TBTFront::ReadFromStream(stream, reader, version);
  // At least three inputs guarantee a channel and both control pins, so InputCount - 2 and
  // InputCount - 1 are valid indices. The upper limit of 66 leaves 64 channels.
  ClampInputCount(*this, kMinInputs, kMaxInputs);
  ForceOutputCount(*this, 0);
}

void TBTTabelle::SetPanelElement(TFP_Element* element) {
  TBTFront::SetPanelElement(element);
  table_ = dynamic_cast<TTabelle*>(element);
}

void TBTTabelle::SimStart() {
  // Starting from low, an "|Add" that is already high logs nothing until it falls.
  lastAdd_ = false;
  if (!table_) return;
  table_->ClearTable();
  // The handler holds a bare this, so it may be called only while this component exists. It goes
  // straight to AddRow without looking at "/RST".
  table_->OnAddRow = [this] { AddRow(); };
}

void TBTTabelle::Calculate() {
  const int n = InputCount;
  const bool add = GetInputBit(n - 2);
  // Reset is tested first, so an edge that arrives during it logs no row.
  if (!GetInputBit(n - 1)) {
    if (table_) table_->ClearTable();
  } else if (lastAdd_ && !add) {
    AddRow();
  }
  // Updated during reset too; otherwise an "|Add" that fell while the table was held empty would
  // log a row after the release.
  lastAdd_ = add;
}

void TBTTabelle::AddRow() {
  if (!table_) return;
  TTabelle& t = *table_;
  const int row = t.NewRow();
  std::vector<std::string>* cells = t.Grid().DataRow(row);
  if (!cells) return;
  // A damaged file may give the element more channels than the component has inputs.
  const int channels = std::min<int>(t.Kanal, InputCount - 2);
  for (int i = 0; i < channels; ++i) {
    // Unformatted channels log the input's text, the others its number as formatted by the
    // element.
    const TFormat& f = t.Formats[static_cast<std::size_t>(i)];
    (*cells)[static_cast<std::size_t>(i)] =
        f.Kind == fk::Unformatted ? f.DecorateText(GetInputString(i)) : f.ValueToText(static_cast<double>(GetInputValue(i)));
  }
  // Read once for both columns, so time and date cannot fall on different sides of midnight. They
  // follow the element's channel count: with Kanal 3 they go to cells 3 and 4.
  const std::tm now = Clock().LocalNow().Tm;
  (*cells)[static_cast<std::size_t>(t.Kanal)] = userlocale::FormatTime(userlocale::LongTimeFormat(), now);
  (*cells)[static_cast<std::size_t>(t.Kanal + 1)] = userlocale::FormatTime(userlocale::ShortDateFormat(), now);
  // The cells were filled directly in the row's vector, so the grid is told only once they are
  // complete.
  t.Grid().RowChanged(row);
  t.ScrollToEnd();
}

void TBTTabelle::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const int cx = Body.Left + Body.Width() / 2, cy = Body.Top + Body.Height() / 2 - 14;
  const int hw = Body.Width() / 2 - 20, hh = Body.Height() / 2 - 40;
  const TColor pen = Selected ? clr::Red : CaptionColor;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 2;
  canvas.Pen.Color = pen;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clr::White;
  canvas.Rectangle(cx - hw, cy - hh, cx + hw, cy + hh);
  canvas.Brush.Color = pen;
  canvas.Rectangle(cx - hw, cy - hh, cx + hw, cy - hh + 10);
  canvas.Pen.Width = 1;
  canvas.Pen.Color = 0xC0C0C0;
  // Rules lie 10 pixels apart over a height of 2 * hh: hh = 40 gives eight, the last on the lower
  // edge, where the frame covers it.
  for (int k = 1; k <= hh / 5; ++k) {
    canvas.MoveTo(cx - hw, cy - hh + 10 * k);
    canvas.LineTo(cx + hw, cy - hh + 10 * k);
  }
  canvas.MoveTo(cx - 9, cy - hh);
  canvas.LineTo(cx - 9, cy + hh);
  canvas.Pen.Width = 2;
  canvas.Pen.Color = clr::Black;
  // The closing frame is drawn unfilled, as a solid brush would wipe out the rules and the
  // divider.
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(cx - hw, cy - hh, cx + hw, cy + hh);
  canvas.Brush.Style = bsSolid;
}

int TBTTabelle::EditProperties() {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(GetTypeName());
  dlg.HelpContext = 18060;
  std::vector<std::string> items;
  for (int i = 1; i <= TTabelle::kMaxChannels; ++i) items.push_back(std::to_string(i));
  // The combo counts from 0, so three channels are entry 2. Without an element the count comes
  // from the inputs.
  int selected = (table_ ? table_->Kanal : InputCount - 2) - 1;
  dlg.PropScrollbox->AddCombo(Translate("Kan\u00e4le"), selected, items, 64);
  const int result = dlg.ShowModal();
  // Brings a selection of -1 up to one channel. The result goes to both sides, so four channels
  // give four columns and six inputs.
  const int channels = std::clamp(selected + 1, 1, TTabelle::kMaxChannels);
  if (table_) table_->SetKanal(channels);
  SetInputCount(channels + 2);
  return result;
}
