// The front-panel window: the root design with its tabs, the nested design of
// a macro shown in its place, the edit and run appearances, keys, the calls
// back into the main window, the window block of project files, the panel
// settings files and the run-time state, the properties dialog, copying and
// printing.
#pragma once

#include <QMargins>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/PanelWindowBlock.h"
#include "core/ui/PrintService.h"
#include "frontpanel/FP_Designer.h"
#include "frontpanel/PanelTabBar.h"
#include "frontpanel/WebThread.h"

class QAbstractButton;
class QImage;
class QMenu;
class QTimer;
class TLineClient;
class QToolButton;
class TIniFile;

namespace panel {

enum class TBorderStyle { Single, Sizeable, SizeToolWin, ToolWindow, None };

// The heights of the window's tool strip and of its status bar when shown.
constexpr int kToolPanelHeight = 25;
constexpr int kStatusBarHeight = 24;

class TFrontplatte : public QWidget, public IFrontPanel, public TPanelWindowBlock, public IWebPanel {
 public:
  TFrontplatte();
  ~TFrontplatte() override;

  TDesign& Root() { return *root_; }
  bool Running = false;
  bool Shown = false;

  // ---- controls ----
  QWidget* ToolPanel() const { return toolPanel_; }
  TPanelTabBar* TabBar() const { return tabBar_; }
  QWidget* ScrollBox() const { return scrollBox_; }
  QWidget* StatusBar() const { return statusBar_; }
  // "OpenBtn", "SaveBtn", "PrintBtn", "CopyBtn", "InternalBtn", "HWBtn", "DlgBtn", "HintBtn", "HelpBtn".
  QToolButton* Button(const std::string& name) const;
  bool ButtonShown(const std::string& name) const;

  // ---- appearance ----
  bool EditAppearance() const;
  TBorderStyle ComputeBorderStyle() const;
  TBorderStyle BorderStyle() const { return borderStyle_; }
  bool HasMinMaxIcons() const { return minMax_; }
  void ApplyRunAppearance();
  bool ToolbarHasButtons() const;

  // ---- keys: Shift 1, Alt 2, Ctrl 4 ----
  void FormKeyDown(std::uint16_t key, std::uint8_t shift);
  void FormKeyUp(std::uint16_t key, std::uint8_t shift);
  void SendKeyDown(std::uint16_t key, std::uint8_t shift) override;
  void SendKeyUp(std::uint16_t key, std::uint8_t shift) override;
  void CloseWindow() override;

  // ---- tabs ----
  void TabControl1Change();
  void NeueFrontplatte1Click();
  void Lschen1Click() override;
  // -1 left, +1 right.
  void MovePanel(int direction);
  // The panel-activation message: the tab (1-based in the low 12 bits), 0x1000 prints too.
  void wm_FPActivate(int lParam);
  // An empty text hides the hint box; else it shows above the cursor (scroll box coordinates).
  void ShowHintMessage(const std::string& text, QPoint cursor);
  // The same for the mouse where it is now.
  void ShowHintAtCursor(const std::string& text);
  bool HintShown() const;
  const THintBox& HintBox() const { return *hintBox_; }

  // ---- settings files and run-time state ----
  void SaveBtnClick();
  void OpenBtnClick();
  // False when nothing was loaded. A load from a web request asks nothing and
  // shows nothing: a mismatch is a refusal.
  bool LoadSettingsFile(const std::string& fileName, bool fromWeb = false);
  void WriteSettings(TIniFile& ini);
  void ReadSettings(TIniFile& ini);
  void SaveWindowSettings(const std::string& projectName);
  // The window's bounds while it is in its normal state.
  QRect NormalBounds() const { return normal_; }

  // ---- design tools of the status bar ----
  // "SB_Raster", "SB_R4".."SB_R32", "SB_ZeichneRaster", "GridColorBtn", "SB_Left", "SB_Up",
  // "SB_Down", "SB_Right", "ar_Links_Btn", "ar_Rechts_Btn", "ar_Oben_Btn", "ar_Unten_Btn",
  // "SpeedButton3" (centre horizontally), "SpeedButton4" (centre vertically).
  QAbstractButton* Tool(const std::string& name) const;
  void SetRaster(int size);
  void SB_RasterClick();
  void SB_ZeichneRasterClick();
  void GridColorBtnClick();
  // 1 left, 2 up, 3 down, 4 right.
  void SB_CursorClick(int tag);
  // 0 left, 1 right, 2 top, 3 bottom, 4 centre horizontally, 5 centre vertically.
  void ar_Links_BtnClick(int tag);
  // The tool strip and the status bar collapse or open for a cursor at this
  // screen position, as the window's one-second timer does.
  void Timer1Timer(QPoint cursor);
  // The hints and texts of buttons and menus in the program's language.
  void ApplyLanguage();
  // The tabs' menu ("Eigenschaften...", moving, adding and deleting panels), its items enabled for the tab shown.
  QMenu* TabMenu();
  void FPopupPopup();

  // ---- toolbar ----
  void HelpBtnClick();
  void HintBtnClick();
  void HWBtnClick();
  void DlgBtnClick();
  void InternalBtnClick();
  void SetIconFile(const std::string& name);

  // ---- properties, copy, print ----
  void SetupBtnClick() override;
  void CopyBtnClick() override;
  void PrintBtnClick() override;
  // The client area as the printout and the clipboard get it: tool strip collapsed, hidden panel hidden.
  QImage WindowImage();
  // The print settings of the window block as the printing service takes them, and back.
  TPrintSettings PrintSettings() const;
  void TakePrintSettings(const TPrintSettings& settings);
  // Prints the image without a dialog; false when no printer is there.
  bool PrintDirect(const TBitmap& image);
  // The window image, printed so.
  void PrintDirect();
  void PrintShownPanel() override;
  void PrintWithPreview(const TBitmap& image);
  // The image with headline and comments on a page of the given size; the
  // preview also fills white, centres and stores the offsets it used.
  void RenderPrintout(TCanvas& canvas, int pageWidth, int pageHeight, const TBitmap& image, bool preview);
  void PreviewZoomChanged(int zoom);

  // ---- design editing ----
  IPanelDesign* RootDesign() override { return root_; }
  TFP_Element* AddElement(IPanelDesign& design, const std::string& className) override;
  void DeleteElement(IPanelDesign& design, TFP_Element* element) override;
  void WriteElement(IPanelDesign& design, TFP_Element* element, TStream& stream, TWriter& writer) override;
  void ReadElement(IPanelDesign& design, TFP_Element* element, TStream& stream, TReader& reader,
                   std::uint8_t version) override;
  void SizeToElements(IPanelDesign& design) override;
  void UpdateDesignVisibility(IPanelDesign& design) override;
  void BringSelectionToFront(IPanelDesign* design) override;
  void CheckPanelNumbers() override;
  void CheckPanelNumbersSoon() override;
  void HoldTransparencyRefreshes() override { TDesign::HoldTransparencyRefreshes(); }
  void ResumeTransparencyRefreshes() override { TDesign::ResumeTransparencyRefreshes(); }
  void PlaceNewElement(IPanelDesign& design, TFP_Element* element) override;

  // ---- pages ----
  int TabCount() const override { return static_cast<int>(Tabs.size()); }
  std::string NewPanelName() const override { return NextPanelName(); }
  void AddPanelTab(const std::string& name) override;
  void ShowDesign(IPanelDesign* design) override;
  IPanelDesign* ShownDesign() const override { return shown_; }
  void ShowPanelTab(int tab) override;
  void MoveSelectionToPanel(int tab) override;

  // ---- persistence ----
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void NewProject() override;
  bool RememberLastSetting() const override { return Remember; }
  void SaveDefaultSettings(const std::string& projectName) override;
  void LoadDefaultSettings(const std::string& projectName) override;
  void SaveConfirmedStates(const std::string& projectName) override;
  void ResetToDefault() override { root_->ResetToDefault(); }
  std::string HelpFileName() const override { return HelpFile; }
  std::string IconFileName() const override { return IconFile; }

  // ---- window ----
  void ShowWindow() override;
  void HideWindow() override;
  // Raised and activated, in front of the main window.
  void BringToFront() override;
  std::string Caption() const override { return Title.Text(); }
  int ActivePanel() const override { return TabIndex; }
  void RecordBounds() override;
  void ClampToScreen() override;
  TWindowBounds WindowBounds() const override {
    return {StoredWindowState() == 2, WindowLeft, WindowTop, WindowWidth, WindowHeight};
  }
  // As the window is now, whoever made it so (the program or its user through the window
  // manager): 0 normal, 1 minimised, 2 maximised.
  int WindowStateNow() const { return isMinimized() ? 1 : isMaximized() ? 2 : 0; }
  // What files store: the state of the window shown; a hidden one keeps the state it was given.
  int StoredWindowState() const { return isVisible() ? WindowStateNow() : WindowState; }
  void SetGridSettings(const TGridSettings& grid) override;
  TGridSettings GridSettings() const override;

  // ---- run state ----
  void SetEditMode(bool editing, IPanelDesign* design) override;
  void SetRunning(bool running) override;

  // ---- web publishing through the companion web server ----
  // Connects while the companion runs, else starts the program folder's own
  // companion and connects once it runs. Errors are swallowed: the main window's
  // 10-second timer tries again.
  void ConnectWebServer() override;
  // Only closes and flags: it may run from inside a request of the connection.
  void DisconnectWebServer() override;
  void SetPublishMode(int mode) override;
  int GetPublishMode() const override { return PublishMode; }
  bool WebServerConnected() const override;
  int WebKeepAlive() const override { return KeepAliveCount; }
  void CheckKeepAlive(const std::string& line) override;
  void BuildWebPage(int panelNumber, const std::string& webName, TStringList& lines) override;
  void WriteWebHeader(int panelNumber, TStringList& lines);
  bool TakeWebDir(const std::string& folder) override;
  void WriteClientFiles() override;
  void ApplyWebAction(const std::string& query, int actionCode) override;
  TWebThread* WebThread() const { return webThread_.get(); }
  // Pages the server may leave unconfirmed before the connection ends.
  int KeepAliveCount = 25;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // While hints are on, an operable element under the mouse shows its hint.
  bool event(QEvent* event) override;
  // The mouse off the window takes its hint box away.
  void leaveEvent(QEvent* event) override;

 private:
  // A press of one of the window's own keys, passed on to the hot keys only after the
  // window's own action on it: its release, should it come first, waits for it.
  struct TWaitingPress {
    bool Passed = false;
    bool LetGo = false;
    std::uint8_t ShiftLetGo = 0;
  };
  // The keys pressed on the window and not yet released, by the keyboard's key: the
  // code they were pressed as, whether a hot key took them from the focused element,
  // and the press still waiting to be passed on.
  struct THeldKey {
    std::uint16_t Key;
    bool Taken;
    std::shared_ptr<TWaitingPress> Waiting;
  };
  // A design of this window's (the root or a macro's nested one); null for another kind.
  static TDesign* AsDesign(IPanelDesign& d) { return dynamic_cast<TDesign*>(&d); }
  // The tab change; the transparent elements refreshed now or once the events are served.
  void ShowTabIndex(bool refreshNow);
  void AddTabsForPanelNumbers();
  void SyncTabBar();
  void BuildStatusBar();
  void SyncGridButtons();
  // Repaints the design shown and its transparent elements after a design tool changed it.
  void DesignToolDone();
  void FitShownDesign();
  void ApplyBorderStyle(TBorderStyle style, bool minMax);
  void MoveSelectionByGrid(int dx, int dy);
  // What the window itself does for a key: stop, start, the function keys, moving the selection.
  void OwnKeyActions(std::uint16_t key, std::uint8_t shift);
  // Every key of the window, whichever element has the focus, before that element gets
  // it (the element then keeps what is its own: its digits, its edit's text); true when
  // the element does not get it: a key of the window's own (OwnsKey), or one a hot key
  // of the focused element itself acted on. `floating`: the key came to a window
  // floating over the panel (TakeKeysAsPanel), not to the panel's own.
  bool PreviewKey(QEvent* event, bool floating);
  // The elements' and the receive components' hot keys; true when one of `focused`'s
  // own acted.
  bool PassKeyDown(std::uint16_t key, std::uint8_t shift, TFP_Element* focused = nullptr);
  // A key OwnKeyActions acts on as the window stands now.
  bool OwnsKey(std::uint16_t key) const;
  void QueueOwnKeyActions(std::uint16_t key, std::uint8_t shift);
  // The keys held on the window, let go.
  void EndHeldKeys();
  // A held key let go: passed on now, or once its press has been.
  void LetGo(const THeldKey& held, std::uint8_t shift);
  // A user's close: false when the window stays (the program or the run was asked to end instead).
  bool UserClose();
  void ApplyBoundsFromBlock();
  // Moves and sizes the window, also while its border keeps it at a fixed size.
  void PlaceWindow(const QRect& bounds);
  // The place and size of the window in the normal state into the block, each only
  // where it is not the one the program gave the window.
  void RecordUserBounds();
  // Shown with the frame the window manager put around it.
  bool Framed() const;
  // What the window manager's frame adds around the client area (title bar, borders).
  QMargins FrameMargins() const;
  // Client bounds whose frame lies inside the available screen area.
  QRect OnScreen(int left, int top, int width, int height) const;
  // Once the frame is known: placed again when its frame had to be guessed otherwise.
  void PlaceOnceFramed();
  // With no place of its own yet: clear of the main window's tool bars and palette.
  std::optional<QRect> DefaultPlace() const;
  // The place asked for, or the default place while the window lies there, with the
  // whole frame inside the available screen area.
  QRect Fitted(const QRect& asked) const;
  // In the run appearance, moved below the main window's run buttons where it lies over
  // them and its whole frame still fits below them.
  QRect ClearOfRunButtons(const QRect& place) const;
  // Where the window goes, decided here alone: Fitted, then clear of the run buttons.
  void Place(const QRect& asked);
  // The icon snapshot and the help copy into the companion's folder.
  void SaveIconSnapshot();
  void CopyHelpToWeb();
  // The help document's name as the web pages link it.
  std::string WebHelpName() const;
  // Every element's full and web name as the panel is now.
  void AssignWebNames();
  void StartCompanion();
  void CompanionWaitTick();

  QWidget* toolPanel_ = nullptr;
  TPanelTabBar* tabBar_ = nullptr;
  QWidget* scrollBox_ = nullptr;
  QWidget* statusBar_ = nullptr;
  QWidget* hiddenPanel_ = nullptr;
  THintBox* hintBox_ = nullptr;
  std::map<std::string, QToolButton*> buttons_;
  std::map<std::string, QAbstractButton*> tools_;
  QMenu* tabMenu_ = nullptr;
  QTimer* timer1_ = nullptr;
  TDesign* root_ = nullptr;
  IPanelDesign* shown_ = nullptr;
  QWidget* shownParent_ = nullptr;
  TRect shownBounds_{0, 0, 0, 0};
  // Client bounds in the normal state. The fields of the window block hold the bounds
  // to be stored, which differ where the program fitted the window to its screen.
  QRect normal_;
  // The client bounds the program last gave the window and the block's bounds then: a
  // window lying there was not moved or sized by its user, and the block keeps those.
  QRect placed_;
  QRect placedBlock_;
  // The block's bounds when the run started, until the edit appearance is back.
  std::optional<QRect> beforeRun_;
  // Its user sized the window while editing after the run-time state file last took or
  // gave its bounds: the next start keeps the window's bounds, not the file's older ones.
  bool sizedWhileEditing_ = false;
  // The frame last seen around the window; null before it was first framed.
  QMargins frame_;
  // The frame a placement had to guess before the window manager framed the window.
  std::optional<QMargins> guessedFrame_;
  // Nothing: neither placed nor given bounds yet. Default: at the default place and
  // untouched since, it follows the main window while the window manager still moves and
  // sizes that one (a maximised window's bounds come late). Stored: bounds came from a
  // file, a run started or the window was moved off its default place.
  enum class TPlaceFrom { Nothing, Default, Stored };
  TPlaceFrom placeFrom_ = TPlaceFrom::Nothing;
  QWidget* owner_ = nullptr;
  TBorderStyle borderStyle_ = TBorderStyle::Sizeable;
  bool minMax_ = false;
  bool hintPressed_ = true;
  std::string lastOpened_;
  std::unique_ptr<TLineClient> webClient_;
  std::unique_ptr<TWebThread> webThread_;
  // Threads of ended connections, freed from the event loop: one may still be
  // answering the request that ended it.
  std::vector<std::unique_ptr<TWebThread>> endedThreads_;
  QTimer* companionWait_ = nullptr;
  int companionPolls_ = 0;
  std::map<std::uint32_t, THeldKey> heldKeys_;
};

using TFrontPanel = TFrontplatte;

// The maker the main window installs.
std::unique_ptr<IFrontPanel> MakeFrontPanel();

// Element classes of the folders above the panel (the instruments') register with
// the panel's own classes when the window is created; a registration is kept once.
void AddElementClassRegistration(void (*registration)());

}  // namespace panel
