// The front panel the main window installs: the root design with its free
// elements and the window block of project files. The window with its tabs,
// menus and web publishing takes this over; until then it holds the designs
// without a window.
#pragma once

#include <memory>

#include "core/PanelWindowBlock.h"
#include "frontpanel/FP_Designer.h"

namespace panel {

class TFrontPanel : public IFrontPanel, public TPanelWindowBlock {
 public:
  TFrontPanel();
  ~TFrontPanel() override;

  TDesign& Root() { return *root_; }
  bool Running = false;
  bool Shown = false;
  TGridSettings Grid;

  // Design editing.
  IPanelDesign* RootDesign() override { return root_.get(); }
  TFP_Element* AddElement(IPanelDesign& design, const std::string& className) override;
  void DeleteElement(IPanelDesign& design, TFP_Element* element) override;
  void WriteElement(IPanelDesign& design, TFP_Element* element, TStream& stream, TWriter& writer) override;
  void ReadElement(IPanelDesign& design, TFP_Element* element, TStream& stream, TReader& reader,
                   std::uint8_t version) override;
  void SizeToElements(IPanelDesign& design) override;
  void UpdateDesignVisibility(IPanelDesign& design) override;
  void BringSelectionToFront(IPanelDesign* design) override;
  void CheckPanelNumbers() override;

  // Pages.
  int TabCount() const override { return static_cast<int>(Tabs.size()); }
  std::string NewPanelName() const override { return NextPanelName(); }
  void ShowDesign(IPanelDesign* design) override;
  IPanelDesign* ShownDesign() const override { return shown_; }
  void ShowPanelTab(int tab) override;
  void MoveSelectionToPanel(int tab) override;

  // Persistence.
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void NewProject() override;
  bool RememberLastSetting() const override { return Remember; }
  void ResetToDefault() override { root_->ResetToDefault(); }
  std::string HelpFileName() const override { return HelpFile; }
  std::string IconFileName() const override { return IconFile; }

  // Window.
  void ShowWindow() override { Shown = true; }
  void HideWindow() override { Shown = false; }
  std::string Caption() const override { return Title.Text(); }
  int ActivePanel() const override { return TabIndex; }
  void ClampToScreen(int screenWidth, int screenHeight) override { ClampWindow(screenWidth, screenHeight); }
  TWindowBounds WindowBounds() const override {
    return {WindowState == 2, WindowLeft, WindowTop, WindowWidth, WindowHeight};
  }
  void SetGridSettings(const TGridSettings& grid) override;
  TGridSettings GridSettings() const override { return Grid; }

  // Run state; web publishing comes with its own connection.
  void ConnectWebServer() override {}
  void DisconnectWebServer() override {}
  void SetEditMode(bool editing, IPanelDesign* design) override;
  void SetRunning(bool running) override { Running = running; }
  void SetPublishMode(int mode) override { PublishMode = mode; }
  int GetPublishMode() const override { return PublishMode; }

 private:
  std::unique_ptr<QWidget> host_;
  std::unique_ptr<TDesign> root_;
  IPanelDesign* shown_ = nullptr;
};

// The maker the main window installs.
std::unique_ptr<IFrontPanel> MakeFrontPanel();

}  // namespace panel
