// What the sheet and the object stream use of the front panel, its displays
// and the instruments. The front-panel windows live above core; they derive
// their elements and designs from these classes and install the panel host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/FP_Element.h"
#include "platform/ReadReasons.h"
#include "platform/Types.h"

class IPanelDesign;
class THotkey;
class TIOBauteil;
class TReader;
class TWriter;
class TStream;

// A design surface; a macro's panel area is a nested design and an element of its parent.
class IPanelDesign : public TFP_Element {
 public:
  virtual void SelectElement(int index) = 0;
  // -1 when absent.
  virtual int IndexOfElement(const TFP_Element* element) const = 0;
  virtual bool IsSelected(const TFP_Element* element) const = 0;
  // -1 deselects all.
  virtual void Deselect(int index) = 0;
  virtual void DeselectElement(TFP_Element* element) = 0;
  // Every element's id := its list position + 1.
  virtual void RenumberElements() = 0;
  // Sorts by id and brings the elements to the front in that order.
  virtual void RestoreZOrder() = 0;
  virtual void RefreshTransparentElements() = 0;
  // The same once the window's events are served: a project that reads many macro
  // areas onto one design makes one pass over its elements, not one per area.
  virtual void RefreshTransparentElementsSoon() { RefreshTransparentElements(); }
  // PanelDesignBlock (a design's record replaces the element record head).
  void WriteToStream(TStream& stream, TWriter& writer) override = 0;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override = 0;
  // Its elements in element order; a nested design is one of them.
  virtual int ElementCount() const { return 0; }
  // The panel (tab) shown on the design, 0 for the first; the root's is the window's.
  virtual int AktiveFrontplatte() const { return 0; }
  virtual TFP_Element* Element(int /*index*/) const { return nullptr; }
};

// The front-panel window as the main window drives it, cut into roles: its
// designs and elements, its pages, its menu, its blocks of project files and
// run-time state, the window itself, and the run state. A caller takes the
// role it needs; the window implements them all (IFrontPanel). What the sheet
// alone needs is pure; the rest does nothing until a window implements it.

// Design editing: the root design, the nested designs of macros, their elements.
class IPanelDesignEditing {
 public:
  virtual ~IPanelDesignEditing() = default;
  virtual IPanelDesign* RootDesign() { return nullptr; }
  // A new element of a registered class on `design` (the last of its list);
  // raises EClassNotFound for a name the registry does not know. "TDesign"
  // gives the nested design of a macro.
  virtual TFP_Element* AddElement(IPanelDesign& /*design*/, const std::string& /*className*/) { return nullptr; }
  // Nothing happens for an element that is not on the design.
  virtual void DeleteElement(IPanelDesign& /*design*/, TFP_Element* /*element*/) {}
  // Left, top and the element's record.
  virtual void WriteElement(IPanelDesign& /*design*/, TFP_Element* /*element*/, TStream& /*stream*/, TWriter& /*writer*/) {}
  virtual void ReadElement(IPanelDesign& /*design*/, TFP_Element* /*element*/, TStream& /*stream*/, TReader& /*reader*/,
                           std::uint8_t /*version*/) {}
  // A freshly read nested design takes the bounding rectangle of its elements + 12.
  virtual void SizeToElements(IPanelDesign& /*design*/) {}
  // Shown unless it holds nothing but nested designs (or nothing).
  virtual void UpdateDesignVisibility(IPanelDesign& /*design*/) {}
  // The selected elements of a design on top of the others.
  virtual void BringSelectionToFront(IPanelDesign* /*design*/) {}
  // Adds tabs until every element's panel number has one.
  virtual void CheckPanelNumbers() {}
  // The same after elements were read; what it refreshes may wait until the
  // window's events are served, so that elements placed one after another cost
  // one refresh, not one each over all the panel's elements.
  virtual void CheckPanelNumbersSoon() { CheckPanelNumbers(); }
  // Until the matching resume, a refresh of transparent elements only marks its
  // design; then each marked design refreshes once. Opening a project reads,
  // shows and hashes the panel, and each of these asks for a refresh.
  virtual void HoldTransparencyRefreshes() {}
  virtual void ResumeTransparencyRefreshes() {}
  // A new element that brought no place of its own: it moves on along the cascade
  // while another element on its panel already has its top-left corner there.
  virtual void PlaceNewElement(IPanelDesign& /*design*/, TFP_Element* /*element*/) {}
};

// The panel's pages (tabs) and the design shown.
class IPanelPages {
 public:
  virtual ~IPanelPages() = default;
  virtual int TabCount() const { return 0; }
  virtual std::string NewPanelName() const { return {}; }
  // A new last tab; the selected elements of the root design move onto the panel `tab`; that tab is shown.
  virtual void AddPanelTab(const std::string& /*name*/) {}
  virtual void MoveSelectionToPanel(int /*tab*/) {}
  virtual void ShowPanelTab(int /*tab*/) {}
  virtual void ShowDesign(IPanelDesign* /*design*/) {}
  virtual IPanelDesign* ShownDesign() const { return nullptr; }
};

// The main window's front-panel menu.
class IPanelMenu {
 public:
  virtual ~IPanelMenu() = default;
  virtual void SetupBtnClick() {}
  virtual void PrintBtnClick() {}
  // The panel-activate component's print: the picture of the window as it looks now,
  // printed without a dialog once the cycle is over.
  virtual void PrintShownPanel() {}
  virtual void CopyBtnClick() {}
  // Deletes the panel tab shown.
  virtual void Lschen1Click() {}
};

// The panel's part of project files and of the project's run-time state file.
class IPanelPersistence {
 public:
  virtual ~IPanelPersistence() = default;
  // FrontPanelWindowBlock.
  virtual void WriteToStream(TStream& /*stream*/, TWriter& /*writer*/) {}
  virtual void ReadFromStream(TStream& /*stream*/, TReader& /*reader*/, std::uint8_t /*version*/) {}
  // Empties the root design and gives the window a new project's title, options and colours.
  virtual void NewProject() {}
  // "Letzte Einstellung merken".
  virtual bool RememberLastSetting() const { return false; }
  // Window settings and element states in the project's run-time state file.
  virtual void SaveDefaultSettings(const std::string& /*projectName*/) {}
  virtual void LoadDefaultSettings(const std::string& /*projectName*/) {}
  // The states of the elements whose confirmed settings are newer than those the file holds.
  virtual void SaveConfirmedStates(const std::string& /*projectName*/) {}
  // Every element of the root design to its default.
  virtual void ResetToDefault() {}
  // The help and icon files the window's options name; empty when none.
  virtual std::string HelpFileName() const { return {}; }
  virtual std::string IconFileName() const { return {}; }
};

// The window: shown or hidden, where it is, its caption and its grid.
class IPanelWindow {
 public:
  virtual ~IPanelWindow() = default;
  virtual void ShowWindow() {}
  virtual void HideWindow() {}
  virtual void BringToFront() {}
  virtual std::string Caption() const { return {}; }
  // The panel (tab) shown, 0 for the first.
  virtual int ActivePanel() const { return 0; }
  // The window keeps its bounds before the run.
  virtual void RecordBounds() {}
  // The window's bounds inside the screen it lies on (less the desktop's panels),
  // smaller when it is larger.
  virtual void ClampToScreen() {}
  // Window bounds the main window writes at close.
  struct TWindowBounds {
    bool Maximized = false;
    int X = 0, Y = 0, W = 0, H = 0;
  };
  virtual TWindowBounds WindowBounds() const { return {}; }
  // Grid of the design surface, from and to the main window's settings.
  struct TGridSettings {
    bool Visible = false;
    TColor Color = 12632256;
    int Size = 16;
  };
  virtual void SetGridSettings(const TGridSettings& /*grid*/) {}
  virtual TGridSettings GridSettings() const { return {}; }
};

// Editing or running, and the web publishing of the panel.
class IPanelRunState {
 public:
  virtual ~IPanelRunState() = default;
  // Failures are swallowed.
  virtual void ConnectWebServer() = 0;
  virtual void DisconnectWebServer() = 0;
  virtual void SetEditMode(bool /*editing*/, IPanelDesign* /*design*/) {}
  virtual void SetRunning(bool /*running*/) {}
  virtual void SetPublishMode(int /*mode*/) {}
  // The window's own web publishing mode (0 never, 1 only at run time, ...).
  virtual int GetPublishMode() const { return 0; }
  // A connection to the companion web server exists or is on its way.
  virtual bool WebServerConnected() const { return false; }
  // Pages the web server may still leave unconfirmed; at 0 no reconnecting.
  virtual int WebKeepAlive() const { return 0; }
};

class IFrontPanel : public IPanelDesignEditing,
                    public IPanelPages,
                    public IPanelMenu,
                    public IPanelPersistence,
                    public IPanelWindow,
                    public IPanelRunState {
 public:
  // Wired by the main window when it is shown.
  std::function<void()> OnStopRequest;
  std::function<void()> OnStartRequest;
  std::function<void()> OnHardwareDialog;
  std::function<void()> OnConfigDialog;
  // Run-time mode only: closing the panel ends the program.
  std::function<void()> OnCloseProgram;
  // The screen rectangle of the main window's run buttons, which the window moves
  // off while running where its whole frame still fits below them (it stays in front
  // of the main window); empty for none.
  std::function<TRect()> KeepClearArea;
  // The screen rectangle of the main window a window with no stored place goes to:
  // clear of the tool bars and the palette's header; empty for none.
  std::function<TRect()> DefaultPlaceArea;

  // A key pressed and released on the running window as if typed there, sent by a
  // component from inside a cycle: the elements' hot keys and the receive components
  // get it at once, the window's own actions for it (stop, start, the function keys)
  // run after the cycle. Shift 1, Alt 2, Ctrl 4.
  virtual void SendKeyDown(std::uint16_t /*key*/, std::uint8_t /*shift*/) {}
  virtual void SendKeyUp(std::uint16_t /*key*/, std::uint8_t /*shift*/) {}
  // The window closed as its user closes it: in run-time mode that ends the program,
  // while the circuit runs it stops it.
  virtual void CloseWindow() {}
};

// The front-panel subsystem installs a maker of its window; until then the
// main window uses a stand-in for an empty panel.
using TFrontPanelFactory = std::unique_ptr<IFrontPanel> (*)();

namespace panel {

// Installed by the front-panel window when it is created; none while headless.
inline IFrontPanel* FrontPanel = nullptr;
inline TFrontPanelFactory FrontPanelFactory = nullptr;
// Loads a panel settings file; the window installs it for the set-list element,
// which sets SetListLoading around the call so the window keeps its geometry.
inline std::function<void(const std::string&)> SettingsLoadHook;
inline bool SetListLoading = false;
// Hot keys of the components that receive the panel's keys while it runs; a
// component adds its own and removes it before it goes.
inline std::vector<THotkey*> HotkeyReceivers;
// The panel background is globals::FrontPanelColor, which the frame dialog reads.

// What the binding sets on a component's new element before the element reads its
// block: the mode or the events that the component's class needs. Installed with the
// panel-bound components; none leaves every element as its class makes it.
using TElementWiringHook = void (*)(TIOBauteil& component, TFP_Element& element);
inline TElementWiringHook ElementWiring = nullptr;

// While objects are read (a project, a macro, a paste, an undo step), the tabs for the
// panel numbers read are added once when the outermost read ends, not after each
// element: each check walks every element and rebuilds the tab bar.
class TTabCheckBatch {
 public:
  TTabCheckBatch();
  ~TTabCheckBatch();
  TTabCheckBatch(const TTabCheckBatch&) = delete;
  TTabCheckBatch& operator=(const TTabCheckBatch&) = delete;
};
// After an element was read: CheckPanelNumbers now, or at the end of the read in progress.
void CheckPanelNumbersAfterRead(IPanelDesignEditing& designs);

}  // namespace panel

// Reads the typed Boolean after the record of a component that takes no element.
// True would mean an element block follows, which has no length and ends in the
// fields of its own class: it cannot be skipped, so that raises the stream's read
// error (EReadError) naming `why`.
void ReadNoPanelElement(TReader& reader, const readreason::TReason& why);

// The file name without folder and extension, in upper case (ASCII letters).
std::string UpperFileTitle(std::string_view fileName);

// The project's run-time state file, shared by the panel and the components:
// "<TITLE>_Default.set" beside the project, "UNSAVED_Default.set" in the
// program folder for a project without a file.
std::filesystem::path RuntimeStateFileName(const std::string& projectName);

// "Logic analyser [n]" and its German and French forms, by LanguageIndex. The
// analyser component sets it from its SetNumber, which every renumbering calls.
std::string AnalyserWindowCaption(int number);
