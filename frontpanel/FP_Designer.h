// A front-panel design surface: the panel its elements lie on in stacking
// order, with selection frames, duplication and deletion, several panels
// (tabs) by panel number, nested designs for macros, the block of its free
// elements in project files, and the assembly of web pages and web actions.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontpanel/FP_Element.h"
#include "frontpanel/Sizer.h"

class QMenu;
class QRubberBand;

class TDesign : public TElementWidget<IPanelDesign> {
 public:
  explicit TDesign(QWidget* parent = nullptr);
  ~TDesign() override;

  // Last mouse-down position.
  int MouseDownX = 0;
  int MouseDownY = 0;
  // The selection moved during the current drag.
  bool MovedSinceStart = false;
  bool MultiPanel = false;
  // Set by the window after a resize, served at the next mouse move; and by
  // RefreshTransparentElementsSoon.
  bool TransparencyRefreshPending = false;
  // "Eigenschaften..." with nothing selected; the window sets it on the root.
  std::function<void(TDesign*)> DesignSetupHandler;
  // The window's hint box: shown above the mouse with the text, hidden for an empty one.
  std::function<void(const std::string&)> OnHintMessage;
  // Tab count of the window, for new panel names.
  std::function<int()> TabCount;

  bool isEditing() const { return editing_; }
  void SetIsEditing(bool value);
  bool isVisible() const { return visible_; }
  void SetIsVisible(bool value);
  int AktiveFrontplatte() const override { return activePanel_; }
  void SetAktiveFrontplatte(int number);

  // ---- element list and selection ----
  const std::vector<std::unique_ptr<ElementCell>>& ElementList() const { return cells_; }
  const std::vector<TSizer*>& Selection() const { return selection_; }
  // An element of a registered class, appended (topmost); EClassNotFound for an unknown name.
  TFP_Element* AddElement(const std::string& className);
  void DeleteElement(TFP_Element* element);
  // A new element without a place of its own moves on along the cascade while
  // another element on its panel has its top-left corner there.
  void PlaceNewElement(TFP_Element* element);
  void DuplicateElement(TFP_Element* element);
  void DeleteSelection();
  void DuplicateSelection();
  int IndexOfElement(const TFP_Element* element) const override;
  bool IsSelected(const TFP_Element* element) const override;
  TSizer* SizerOf(const ElementCell* cell) const;
  // Topmost element at the point (a selected one anywhere in its frame), or -1.
  int ElementAt(TPoint p) const;
  void SelectElement(int index) override;
  void Deselect(int index) override;
  void DeselectElement(TFP_Element* element) override;
  void BringSelectionToFront();
  void SendSelectionToBack();
  void RenumberElements() override;
  void RestoreZOrder() override;
  // Whether raising every element's window in list order would leave the stacking as it is.
  bool StackedInListOrder() const;
  // Deselects all; the bounding rectangle of every element.
  TRect GetElementsRect();
  static bool IsDecoration(const TFP_Element* element);
  void DeleteDecorations();
  int ElementCount() const override { return static_cast<int>(cells_.size()); }
  TFP_Element* Element(int index) const override;

  // ---- streams ----
  // PanelDesignBlock.
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void WriteElement(TFP_Element* element, TStream& stream, TWriter& writer);
  void ReadElement(TFP_Element* element, TStream& stream, TReader& reader, std::uint8_t version);

  // ---- panels and modes ----
  void ShowActivePanel(int number);
  void MoveSelectionToPanel(int number);
  std::string NewPanelName() const;
  void RefreshTransparentElements() override;
  // Once the window's events are served (or at the next mouse move): many
  // changes in a row, as elements placed one after another, make one pass.
  void RefreshTransparentElementsSoon() override;
  // Nested; while one is held, a refresh only marks its design, and as the last
  // ends each marked design refreshes once.
  static void HoldTransparencyRefreshes();
  static void ResumeTransparencyRefreshes();

  // ---- selection frames report here ----
  void SelectionMoved(TSizer* sizer);
  void SelectionStartsMoving(TSizer* sizer);
  void SelectionStopsMoving(TSizer* sizer);
  // A frame's click on another, unselected element under the mouse selects that one.
  bool WMSelectUnderCursor(TSizer* sizer, QPoint designPoint);
  void WMDeselectCell(TSizer* sizer);

  // ---- editing with the mouse, alignment and the design's menu ----
  // The window's tabs, when it links them: their names for "move to panel", and
  // the window's answer to a choice (-2 a new panel, else the tab index).
  std::function<std::vector<std::string>()> TabLink;
  std::function<void(int)> OnPanelMenu;
  // The menu's own "new panel": a panel added and shown, the selection left where it is.
  std::function<void()> OnAddPanelTab;
  void DesignMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, TPoint p);
  void DesignMouseMove(Qt::MouseButtons buttons, TPoint p);
  void DesignMouseUp(Qt::MouseButton button, TPoint p);
  // The hint and designation of the element under the point into the window's hint box;
  // the box hidden where none lies or a frame is being moved, sized or has the mouse on a handle.
  void ShowElementHint(TPoint p);
  // The rubber band in design coordinates while it is drawn.
  bool BandDrawn() const { return bandDrawn_; }
  TRect BandRect() const { return band_; }
  // 0 left, 1 right, 2 top, 3 bottom, 4 centre horizontally, 5 centre vertically.
  void AlignSelection(int kind);
  void AlignElement(TFP_Element* element, int value, int kind);
  bool SelectionOfOneClass() const;
  // Built on first use; its items enabled for the selection as it is now.
  QMenu* PopupMenu();
  void PopupMenuPopup();
  void EditSelection();
  void EditSelectionFrame();
  void EditSelectionWeb();
  // A new decoration at the last mouse-down point.
  void AddDecorationAtMouse(const std::string& className);

  // ---- forwarded to every element ----
  void Paint(TCanvas& canvas) override;
  void ResetToDefault() override;
  void ClearContents() override;
  void SetFrontplattenNR(int number) override;
  void SaveState(TIniFile& ini, const std::string& prefix) override;
  bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void SaveConfirmedState(TIniFile& ini, const std::string& prefix) override;
  bool AssignFullName(const std::string& prefix, const std::string& nameSought) override;
  bool KeyDown(std::uint16_t key, std::uint8_t shift) override;
  void KeyUp(std::uint16_t key, std::uint8_t shift) override;
  bool IsPublished() const override;

  // ---- web ----
  void WriteTitleHtml(TStringList& lines) override;
  void WriteDetailHtml(TStringList& lines) override;
  // Panel -1: all; with a name only that element's detail page.
  void WriteWebElements(int panelNumber, const std::string& webName, TStringList& lines);
  // Remote input: an element whose handler throws is left out, the rest still applies.
  void ApplyWebAction(const std::string& query, int actionCode);

 private:
  int CellIndex(const TFP_Element* element) const;
  int SelectionIndexOf(const ElementCell* cell) const;
  void UpdateSizeable();
  void RaiseCell(const ElementCell& cell);
  void ApplyWebField(const std::string& field, int actionCode);

  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void CopyFirstToSelection();
  void EraseBand();

  std::vector<std::unique_ptr<ElementCell>> cells_;
  QMenu* menu_ = nullptr;
  QRubberBand* rubberBand_ = nullptr;
  TRect band_{0, 0, 0, 0};
  bool bandDrawn_ = false;
  bool bandStarted_ = false;
  // The frame of the element a press on the design selected: the moves and the release
  // of that press are the frame's, as the frame under the mouse would get them.
  QPointer<TSizer> pressedFrame_;
  std::vector<TSizer*> selection_;
  bool editing_ = true;
  bool refreshPosted_ = false;
  bool visible_ = true;
  int activePanel_ = 0;
};

// Every element a nested design for which it holds too; true for an empty design.
bool DesignHasOnlyDesigns(const TDesign& design);
