// The front panel as far as the main window needs one before the panel
// subsystem exists: an empty root design, the nested designs of macros, and
// the two panel blocks of project files in their exact layout. Every field
// read is written back unchanged, so files written now stay readable later.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/PanelServices.h"
#include "core/PanelWindowBlock.h"

class TDesignStandIn final : public IPanelDesign {
 public:
  explicit TDesignStandIn(bool root);

  bool Visible = true;
  bool Editing = true;
  std::vector<std::unique_ptr<TFP_Element>> Elements;

  void SelectElement(int index) override;
  int IndexOfElement(const TFP_Element* element) const override;
  bool IsSelected(const TFP_Element* element) const override;
  void Deselect(int index) override;
  void DeselectElement(TFP_Element* element) override;
  void RenumberElements() override;
  void RestoreZOrder() override;
  void RefreshTransparentElements() override {}
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int ElementCount() const override { return static_cast<int>(Elements.size()); }
  TFP_Element* Element(int index) const override {
    return index >= 0 && index < ElementCount() ? Elements[static_cast<std::size_t>(index)].get() : nullptr;
  }

  // A new project's frame: no border, bevel width 1, no bevels, the panel colour.
  void ResetFrame();
  bool HasOnlyDesigns() const;

 private:
  std::vector<const TFP_Element*> selected_;
};

class TFrontPanelStandIn : public IFrontPanel, public TPanelWindowBlock {
 public:
  TFrontPanelStandIn();

  bool Running = false;
  bool Shown = false;
  TGridSettings Grid;

  // Design editing.
  IPanelDesign* RootDesign() override { return &root_; }
  TFP_Element* AddElement(IPanelDesign& design, const std::string& className) override;
  void DeleteElement(IPanelDesign& design, TFP_Element* element) override;
  void WriteElement(IPanelDesign& design, TFP_Element* element, TStream& stream, TWriter& writer) override;
  void ReadElement(IPanelDesign& design, TFP_Element* element, TStream& stream, TReader& reader,
                   std::uint8_t version) override;
  void SizeToElements(IPanelDesign& design) override;
  void UpdateDesignVisibility(IPanelDesign& design) override;
  void CheckPanelNumbers() override;

  // Pages.
  int TabCount() const override { return static_cast<int>(Tabs.size()); }
  // "Frontplatte 1" and its English and French forms for the next tab.
  std::string NewPanelName() const override { return NextPanelName(); }
  void ShowDesign(IPanelDesign* design) override { shown_ = design ? design : &root_; }
  IPanelDesign* ShownDesign() const override { return shown_; }

  // Persistence.
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void NewProject() override;
  bool RememberLastSetting() const override { return Remember; }
  void SaveDefaultSettings(const std::string&) override {}
  void LoadDefaultSettings(const std::string&) override {}
  void ResetToDefault() override {}
  std::string HelpFileName() const override { return HelpFile; }
  std::string IconFileName() const override { return IconFile; }

  // Window.
  void ShowWindow() override { Shown = true; }
  void HideWindow() override { Shown = false; }
  void BringToFront() override {}
  std::string Caption() const override { return Title.Text(); }
  int ActivePanel() const override { return TabIndex; }
  void RecordBounds() override {}
  TWindowBounds WindowBounds() const override {
    return {WindowState == 2, WindowLeft, WindowTop, WindowWidth, WindowHeight};
  }
  void SetGridSettings(const TGridSettings& grid) override { Grid = grid; }
  TGridSettings GridSettings() const override { return Grid; }

  // Run state.
  void ConnectWebServer() override {}
  void DisconnectWebServer() override {}
  void SetEditMode(bool editing, IPanelDesign* design) override;
  void SetRunning(bool running) override { Running = running; }
  void SetPublishMode(int mode) override { PublishMode = mode; }
  int GetPublishMode() const override { return PublishMode; }

 private:
  TDesignStandIn root_{true};
  IPanelDesign* shown_ = &root_;
};
