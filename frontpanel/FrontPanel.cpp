#include "frontpanel/FrontPanel.h"

#include "core/Globals.h"
#include "frontpanel/displays/FP_Decorations.h"
#include "platform/ClassRegistry.h"

namespace panel {

void RegisterPanelClasses() {
  TClassRegistry& r = ClassRegistry();
  r.RegisterClass<TDesign>("TDesign");
  r.RegisterClass<TSkale>("TSkale");
  r.RegisterClass<TBeschriftung>("TBeschriftung");
  r.RegisterClass<TRahmen>("TRahmen");
  r.RegisterClass<TLogo>("TLogo");
  r.RegisterClass<TFlaeche>("TFlaeche");
}

namespace {
TDesign* AsDesign(IPanelDesign& d) { return dynamic_cast<TDesign*>(&d); }
}  // namespace

TFrontPanel::TFrontPanel() : host_(std::make_unique<QWidget>()), root_(std::make_unique<TDesign>(host_.get())) {
  RegisterPanelClasses();
  root_->Designation = Title.Text();
  // The root is published as long as its setup dialog exists.
  root_->DesignSetupHandler = [](TDesign*) {};
  root_->TabCount = [this] { return TabCount(); };
  root_->MultiPanel = true;
  shown_ = root_.get();
}

TFrontPanel::~TFrontPanel() {
  root_.reset();
  host_.reset();
}

TFP_Element* TFrontPanel::AddElement(IPanelDesign& design, const std::string& className) {
  TDesign* d = AsDesign(design);
  if (!d) return nullptr;
  TFP_Element* e = d->AddElement(className);
  // A nested design lies on the panel shown of the root.
  if (dynamic_cast<TDesign*>(e)) e->SetFrontplattenNR(root_->AktiveFrontplatte());
  return e;
}

void TFrontPanel::DeleteElement(IPanelDesign& design, TFP_Element* element) {
  if (shown_ == element) shown_ = root_.get();
  if (TDesign* d = AsDesign(design)) d->DeleteElement(element);
}

void TFrontPanel::WriteElement(IPanelDesign& design, TFP_Element* element, TStream& stream, TWriter& writer) {
  if (TDesign* d = AsDesign(design)) d->WriteElement(element, stream, writer);
}

void TFrontPanel::ReadElement(IPanelDesign& design, TFP_Element* element, TStream& stream, TReader& reader,
                              std::uint8_t version) {
  if (TDesign* d = AsDesign(design)) d->ReadElement(element, stream, reader, version);
}

void TFrontPanel::SizeToElements(IPanelDesign& design) {
  TDesign* d = AsDesign(design);
  if (!d) return;
  const TRect r = d->GetElementsRect();
  d->SetSize(r.Width() + 12, r.Height() + 12);
  d->RestoreZOrder();
}

void TFrontPanel::UpdateDesignVisibility(IPanelDesign& design) {
  if (TDesign* d = AsDesign(design)) d->SetIsVisible(!DesignHasOnlyDesigns(*d));
}

void TFrontPanel::BringSelectionToFront(IPanelDesign* design) {
  if (TDesign* d = design ? AsDesign(*design) : root_.get()) d->BringSelectionToFront();
}

void TFrontPanel::CheckPanelNumbers() {
  for (const auto& c : root_->ElementList())
    while (c->Element->FrontplattenNR >= TabCount()) {
      Tabs.push_back(NewPanelName());
      TabIndex = TabCount() - 1;
    }
}

void TFrontPanel::ShowDesign(IPanelDesign* design) { shown_ = design ? design : root_.get(); }

void TFrontPanel::ShowPanelTab(int tab) {
  if (tab < 0 || tab >= TabCount()) return;
  TabIndex = tab;
  root_->SetAktiveFrontplatte(tab);
}

void TFrontPanel::MoveSelectionToPanel(int tab) { root_->MoveSelectionToPanel(tab); }

void TFrontPanel::WriteToStream(TStream&, TWriter& w) { WriteBlock(w); }

void TFrontPanel::ReadFromStream(TStream&, TReader& r, std::uint8_t version) {
  ReadBlock(r, version);
  root_->Designation = Title.Text();
  shown_ = root_.get();
}

void TFrontPanel::NewProject() {
  root_->Deselect(-1);
  while (root_->ElementCount() > 0) root_->DeleteElement(root_->Element(root_->ElementCount() - 1));
  shown_ = root_.get();
  NewProjectOptions();
  root_->Designation = Title.Text();
  Running = false;
  root_->BorderWidth = 0;
  root_->BevelWidth = 1;
  root_->BevelInner = root_->BevelOuter = bvNone;
  root_->HintergrundFarbe = root_->Color = globals::FrontPanelColor;
  root_->AdaptColor = root_->AdaptBackground = true;
  root_->SetAktiveFrontplatte(0);
}

void TFrontPanel::SetGridSettings(const TGridSettings& grid) {
  Grid = grid;
  GridVisible = grid.Visible;
  GridColor = grid.Color;
  GridSize = grid.Size;
}

void TFrontPanel::SetEditMode(bool editing, IPanelDesign* design) {
  TDesign* d = design ? AsDesign(*design) : nullptr;
  if (!d) return;
  for (const auto& c : d->ElementList())
    if (auto* nested = dynamic_cast<TDesign*>(c->Element)) SetEditMode(editing, nested);
  d->SetIsEditing(editing);
}

std::unique_ptr<IFrontPanel> MakeFrontPanel() { return std::make_unique<TFrontPanel>(); }

}  // namespace panel
