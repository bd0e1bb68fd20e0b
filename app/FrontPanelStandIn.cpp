#include "app/FrontPanelStandIn.h"

#include "app/MainTexts.h"

#include <algorithm>

#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/ClassRegistry.h"
#include "platform/ObjectStream.h"

namespace {

std::vector<std::string> ReadLines(TReader& r) {
  std::vector<std::string> lines;
  const std::int32_t n = r.ReadCount();
  for (std::int32_t i = 0; i < n; ++i) lines.push_back(r.ReadString());
  return lines;
}

void WriteLines(TWriter& w, const std::vector<std::string>& lines) {
  w.WriteInteger(static_cast<std::int32_t>(lines.size()));
  for (const std::string& l : lines) w.WriteString(l);
}

// No panel element class exists yet: a stream naming one cannot be read on.
[[noreturn]] void ElementClassMissing(const std::string& name) {
  (void)ClassRegistry().FindClass(name);  // raises "Klasse %s nicht gefunden" for unknown names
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

void TDesignStandIn::Deselect(int index) {
  if (index < 0)
    selected_.clear();
  else if (index < static_cast<int>(selected_.size()))
    selected_.erase(selected_.begin() + index);
}

void TDesignStandIn::DeselectElement(TFP_Element* element) { std::erase(selected_, element); }

void TDesignStandIn::RenumberElements() {
  for (std::size_t i = 0; i < Elements.size(); ++i) Elements[i]->Id = static_cast<int>(i) + 1;
}

void TDesignStandIn::RestoreZOrder() {
  std::stable_sort(Elements.begin(), Elements.end(), [](const auto& a, const auto& b) { return a->Id < b->Id; });
}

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
  WriteLines(w, HtmlHead);
  WriteLines(w, HtmlFoot);
}

void TDesignStandIn::ReadFromStream(TStream&, TReader& r, std::uint8_t version) {
  const std::int32_t n = r.ReadCount();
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
    SortIndex = Id;
    return;
  }
  SortIndex = r.ReadInteger();
  Publish = r.ReadBoolean();
  ShowTitle = r.ReadBoolean();
  HtmlHead = ReadLines(r);
  HtmlFoot = ReadLines(r);
}

void TDesignStandIn::ResetFrame() {
  BorderWidth = 0;
  BevelWidth = 1;
  InnerBevel = OuterBevel = 0;
  HintergrundFarbe = ControlColor = static_cast<std::int32_t>(globals::FrontPanelColor);
  AdaptColor = AdaptBackground = true;
}

bool TDesignStandIn::HasOnlyDesigns() const {
  for (const auto& e : Elements) {
    auto* d = dynamic_cast<const TDesignStandIn*>(e.get());
    if (!d || !d->HasOnlyDesigns()) return false;
  }
  return true;
}

// ---- window ----

TFrontPanelStandIn::TFrontPanelStandIn() {
  Title.SetText(FrontPanelTitle(globals::LanguageIndex));
  Tabs = {NewPanelName()};
  WebServerPath = globals::WebServerProgramPath.string();
}

std::string TFrontPanelStandIn::NewPanelName() const {
  return ByLanguage("Frontplatte ", "Front panel ", "Panneau de contrôle ") + std::to_string(Tabs.size() + 1);
}

TFP_Element* TFrontPanelStandIn::AddElement(IPanelDesign& design, const std::string& className) {
  auto* d = dynamic_cast<TDesignStandIn*>(&design);
  if (!d || className != "TDesign") ElementClassMissing(className);
  auto nested = std::make_unique<TDesignStandIn>(false);
  nested->ParentDesign = &design;
  nested->FrontplattenNR = root_.FrontplattenNR;
  d->Elements.push_back(std::move(nested));
  d->Elements.back()->Id = static_cast<int>(d->Elements.size());
  return d->Elements.back().get();
}

void TFrontPanelStandIn::DeleteElement(IPanelDesign& design, TFP_Element* element) {
  auto* d = dynamic_cast<TDesignStandIn*>(&design);
  if (!d) return;
  const int i = d->IndexOfElement(element);
  if (i < 0) return;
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

void TFrontPanelStandIn::ClampToScreen(int screenWidth, int screenHeight) {
  if (WindowLeft < 0) WindowLeft = 0;
  if (WindowTop < 0) WindowTop = 0;
  if (WindowLeft + WindowWidth > screenWidth)
    WindowLeft = static_cast<std::int16_t>(WindowLeft - (WindowLeft + WindowWidth - screenWidth));
  if (WindowTop + WindowHeight > screenHeight)
    WindowTop = static_cast<std::int16_t>(WindowTop - (WindowTop + WindowHeight - screenHeight));
}

void TFrontPanelStandIn::NewProject() {
  root_.Elements.clear();
  root_.Deselect(-1);
  shown_ = &root_;
  Title.SetText(FrontPanelTitle(globals::LanguageIndex));
  root_.Designation = Title.Text();
  Tabs.clear();
  Tabs.push_back(NewPanelName());
  TabIndex = 0;
  AllowPanelDialog = AllowLoad = AllowSave = true;
  AllowHelp = SmallTitleBar = Resizable = false;
  Remember = true;
  HelpFile.clear();
  Running = false;
  PanelColor = 14215660;
  globals::FrontPanelColor = PanelColor;
  root_.ResetFrame();
  PublishMode = 0;
}

void TFrontPanelStandIn::WriteToStream(TStream&, TWriter& w) {
  w.WriteRawInt16(WindowLeft);
  w.WriteRawInt16(WindowTop);
  w.WriteRawInt16(WindowWidth);
  w.WriteRawInt16(WindowHeight);
  Title.WriteTo(w);
  WriteLines(w, Tabs);
  w.WriteInteger(TabIndex);
  for (bool b : {AllowPanelDialog, AllowLoad, AllowSave, AllowHelp, SmallTitleBar, Resizable, Remember})
    w.WriteBoolean(b);
  w.WriteString(HelpFile);
  w.WriteBoolean(HintsOn);
  w.WriteBoolean(AllowHintToggle);
  w.WriteBoolean(AllowPrint);
  w.WriteBoolean(AllowCopy);
  w.WriteString(IconFile);
  w.WriteBoolean(AllowHardwareDialog);
  w.WriteRawUInt32(PanelColor);
  w.WriteBoolean(AllowConfigDialog);
  w.WriteInteger(PrintOffsetX);
  w.WriteInteger(PrintOffsetY);
  w.WriteInteger(PreviewOffsetX);
  w.WriteInteger(PreviewOffsetY);
  w.WriteInteger(Zoom);
  w.WriteFloat(PrintScale);
  w.WriteString(Headline);
  w.WriteBoolean(BlackAndWhite);
  w.WriteBoolean(Centred);
  w.WriteBoolean(Background);
  w.WriteInteger(PrinterIndex);
  w.WriteInteger(Orientation);
  WriteLines(w, Comments);
  w.WriteInteger(ToolbarMode);
  w.WriteString(WebServerPath);
  w.WriteInteger(PublishMode);
  w.WriteInteger(WebRefresh);
  w.WriteInteger(WindowState);
  w.WriteBoolean(FullScreen);
}

void TFrontPanelStandIn::ReadFromStream(TStream&, TReader& r, std::uint8_t version) {
  WindowLeft = r.ReadRawInt16();
  WindowTop = r.ReadRawInt16();
  WindowWidth = r.ReadRawInt16();
  WindowHeight = r.ReadRawInt16();
  Title.ReadFrom(r);
  root_.Designation = Title.Text();
  Tabs.clear();
  if (version < 3) {
    Tabs.push_back(NewPanelName());
    TabIndex = 0;
    AllowLoad = AllowSave = AllowPanelDialog = AllowHardwareDialog = AllowHintToggle = AllowPrint = AllowCopy =
        AllowHelp = SmallTitleBar = false;
    Resizable = Remember = true;
    HintsOn = true;
    IconFile.clear();
    PanelColor = 14215660;
    ToolbarMode = 0;
    AllowConfigDialog = false;
  } else {
    Tabs = ReadLines(r);
    TabIndex = r.ReadInteger();
    for (bool* b : {&AllowPanelDialog, &AllowLoad, &AllowSave, &AllowHelp, &SmallTitleBar, &Resizable, &Remember})
      *b = r.ReadBoolean();
    HelpFile = r.ReadString();
    HintsOn = r.ReadBoolean();
    AllowHintToggle = r.ReadBoolean();
    AllowPrint = r.ReadBoolean();
    AllowCopy = r.ReadBoolean();
    IconFile = r.ReadString();
    AllowHardwareDialog = r.ReadBoolean();
    PanelColor = r.ReadRawUInt32();
    if (version < 40) {
      AllowConfigDialog = false;
    } else {
      AllowConfigDialog = r.ReadBoolean();
      PrintOffsetX = r.ReadInteger();
      PrintOffsetY = r.ReadInteger();
      PreviewOffsetX = r.ReadInteger();
      PreviewOffsetY = r.ReadInteger();
      Zoom = r.ReadInteger();
      PrintScale = r.ReadFloat();
      Headline = r.ReadString();
      BlackAndWhite = r.ReadBoolean();
      Centred = r.ReadBoolean();
      Background = r.ReadBoolean();
      PrinterIndex = r.ReadInteger();
      Orientation = r.ReadInteger();
      Comments = ReadLines(r);
      ToolbarMode = r.ReadInteger();
      if (version < 43) {
        WebServerPath = (globals::ProgramDir / "KXWebServer" / "KXWebServer10.exe").string();
        PublishMode = 0;
        WebRefresh = 5;
      } else {
        WebServerPath = r.ReadString();
        PublishMode = r.ReadInteger();
        WebRefresh = r.ReadInteger();
      }
      if (version < 44) {
        WindowState = 0;
        FullScreen = false;
      } else {
        WindowState = r.ReadInteger();
        FullScreen = r.ReadBoolean();
      }
    }
  }
  globals::FrontPanelColor = PanelColor;
  shown_ = &root_;
}
