// The front-panel window's panels (tabs), its hint line, and the designs it
// shows: elements added, placed, deleted, written and read on a design.
#include "frontpanel/FrontPanel.h"

#include <QCursor>
#include <QHelpEvent>
#include <QToolTip>

#include "core/Translate.h"
#include "platform/Dialogs.h"

namespace panel {

// ---- tabs ----

void TFrontplatte::SyncTabBar() {
  // A TabIndex outside the tabs marks the first tab in the bar, but TabIndex itself is left as it
  // is.
  const int count = TabCount();
  tabBar_->SetTabs(Tabs, TabIndex >= 0 && TabIndex < count ? TabIndex : 0);
  tabBar_->setVisible(count > 1);
}

void TFrontplatte::TabControl1Change() { ShowTabIndex(true); }

// Panel changes end here. The tab bar is brought up to date even if there is no design to show.
// refreshNow chooses between redrawing the transparent elements at once and leaving that for a
// little later.
void TFrontplatte::ShowTabIndex(bool refreshNow) {
  SyncTabBar();
  TDesign* d = shown_ ? AsDesign(*shown_) : root_;
  if (!d) return;
  d->Deselect(-1);
  d->SetAktiveFrontplatte(TabIndex);
  if (refreshNow)
    d->RefreshTransparentElements();
  else
    d->RefreshTransparentElementsSoon();
}

void TFrontplatte::AddPanelTab(const std::string& name) {
  Tabs.push_back(name);
  SyncTabBar();
}

// The order matters: the tab must exist before its index can be used, and the selection must move
// before ShowPanelTab, which ends in a Deselect. With three tabs the new one gets index 3.
void TFrontplatte::NeueFrontplatte1Click() {
  AddPanelTab(NewPanelName());
  MoveSelectionToPanel(TabCount() - 1);
  ShowPanelTab(TabCount() - 1);
}

void TFrontplatte::Lschen1Click() {
  for (const auto& c : root_->ElementList())
    if (c->Element->FrontplattenNR == TabIndex) {
      MessageBox(ByLanguage("Es können nur leere Frontplatten gelöscht werden!", "Only empty front panels can be deleted!",
                            "Seuls les panneaux de contrôle vides peuvent être effacés !"),
                 ByLanguage("Frontplatte löschen", "Delete front panel", "Effacer panneau de contrôle"),
                 MB_OK | MB_TASKMODAL);
      return;
    }
  // The last remaining panel is kept, and an index without a tab deletes nothing.
  if (TabCount() <= 1 || TabIndex < 0 || TabIndex >= TabCount()) return;
  Tabs.erase(Tabs.begin() + TabIndex);
  // Elements know their panel by index, so those behind the gap move down by one. Deleting tab 1
  // of four turns panel numbers 2 and 3 into 1 and 2.
  for (const auto& c : root_->ElementList())
    if (c->Element->FrontplattenNR > TabIndex) c->Element->SetFrontplattenNR(c->Element->FrontplattenNR - 1);
  // Deleting the rightmost tab leaves TabIndex one past the end, so it steps back: index 3 of four
  // becomes 2 of three.
  if (TabIndex >= TabCount()) TabIndex = TabCount() - 1;
  TabControl1Change();
}

void TFrontplatte::MovePanel(int direction) {
  const int from = TabIndex, to = TabIndex + direction;
  if (to < 0 || to >= TabCount()) return;
  // Both directions are handled in one pass with else-if. Two passes, one per direction, would
  // carry the elements just moved straight back.
  for (const auto& c : root_->ElementList()) {
    TFP_Element* e = c->Element;
    if (e->FrontplattenNR == from)
      e->SetFrontplattenNR(to);
    else if (e->FrontplattenNR == to)
      e->SetFrontplattenNR(from);
  }
  std::swap(Tabs[static_cast<std::size_t>(from)], Tabs[static_cast<std::size_t>(to)]);
  // The view follows the moved panel to its new place.
  TabIndex = to;
  TabControl1Change();
}

void TFrontplatte::ShowPanelTab(int tab) {
  if (tab < 0 || tab >= TabCount()) return;
  TabIndex = tab;
  TabControl1Change();
}

void TFrontplatte::MoveSelectionToPanel(int tab) { root_->MoveSelectionToPanel(tab); }

// Adds tabs until each root element's panel number has one, and goes to the last tab added. With
// two tabs, an element on panel 4 adds three and sets TabIndex to 4. The tab bar is not updated
// here; both callers do that through ShowTabIndex.
void TFrontplatte::AddTabsForPanelNumbers() {
  for (const auto& c : root_->ElementList())
    while (c->Element->FrontplattenNR >= TabCount()) {
      Tabs.push_back(NewPanelName());
      TabIndex = TabCount() - 1;
    }
}

void TFrontplatte::CheckPanelNumbers() {
  AddTabsForPanelNumbers();
  TabControl1Change();
}

void TFrontplatte::CheckPanelNumbersSoon() {
  AddTabsForPanelNumbers();
  ShowTabIndex(false);
}

void TFrontplatte::wm_FPActivate(int lParam) {
  // The low 12 bits hold the tab counted from 1, so 0 selects none. 0x1003 shows tab index 2 and
  // then prints, because bit 0x1000 is set.
  const int tab = (lParam & 0xFFF) - 1;
  // A panel that does not exist is not selected.
  if (tab >= 0 && tab < TabCount()) ShowPanelTab(tab);
  if (lParam & 0x1000) PrintDirect();
}

bool TFrontplatte::HintShown() const { return hintBox_->isVisible(); }

void TFrontplatte::leaveEvent(QEvent* event) {
  hintBox_->hide();
  QWidget::leaveEvent(event);
}

bool TFrontplatte::event(QEvent* event) {
  // A native window made anew (an element that draws with the graphics card, such as the
  // web browser, needs another kind of window) is another window object: the keys and the
  // framing are watched on the new one, as on the first one since its show.
  if (event->type() == QEvent::WinIdChange && windowHandle()) windowHandle()->installEventFilter(this);
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  // What an element's controls leave comes here: the element they belong to, innermost first.
  const auto* help = static_cast<QHelpEvent*>(event);
  TFP_Element* e = nullptr;
  // The walk up the parents ends at the first element found. If it reaches the window or runs out
  // of parents, e stays null and no tooltip appears.
  QWidget* w = childAt(help->pos());
  while (w && w != this && !(e = dynamic_cast<TFP_Element*>(w))) w = w->parentWidget();
  // Decorations show none, and elements on an editing design none of their own.
  if (HintsOn && e && w->isEnabled() && !TDesign::IsDecoration(e) && !e->Hint.empty()) {
    QToolTip::showText(help->globalPos(), QString::fromStdString(e->Hint), w);
  } else {
    QToolTip::hideText();
    event->ignore();
  }
  return true;
}

void TFrontplatte::ShowHintAtCursor(const std::string& text) {
  ShowHintMessage(text, scrollBox_->mapFromGlobal(QCursor::pos()));
}

void TFrontplatte::ShowHintMessage(const std::string& text, QPoint cursor) {
  if (text.empty()) {
    hintBox_->hide();
    return;
  }
  // The box is hidden and filled again only for a new text; the same text just moves along with
  // the cursor.
  if (hintBox_->Text() != text) {
    hintBox_->hide();
    hintBox_->SetText(text);
    hintBox_->update();
  }
  int x = cursor.x();
  // Keeps the right edge 10 pixels inside the window. At width 400, a 120 wide hint at x 300 would
  // end at 420, so it moves to 270.
  if (x + hintBox_->width() > width() - 10) x = width() - 10 - hintBox_->width();
  hintBox_->move(x, cursor.y() - hintBox_->height() - 5);
  hintBox_->show();
  hintBox_->raise();
}

// ---- designs ----

TFP_Element* TFrontplatte::AddElement(IPanelDesign& design, const std::string& className) {
  TDesign* d = AsDesign(design);
  if (!d) return nullptr;
  TFP_Element* e = d->AddElement(className);
  // A nested design lies on the panel shown of the root.
  if (dynamic_cast<TDesign*>(e)) e->SetFrontplattenNR(root_->AktiveFrontplatte());
  return e;
}

void TFrontplatte::PlaceNewElement(IPanelDesign& design, TFP_Element* element) {
  if (TDesign* d = AsDesign(design)) d->PlaceNewElement(element);
}

void TFrontplatte::DeleteElement(IPanelDesign& design, TFP_Element* element) {
  // A shown design must leave the view before it is deleted, or shown_ would still point at it.
  if (shown_ == element) ShowDesign(root_);
  if (TDesign* d = AsDesign(design)) d->DeleteElement(element);
}

void TFrontplatte::WriteElement(IPanelDesign& design, TFP_Element* element, TStream& stream, TWriter& writer) {
  if (TDesign* d = AsDesign(design)) d->WriteElement(element, stream, writer);
}

void TFrontplatte::ReadElement(IPanelDesign& design, TFP_Element* element, TStream& stream, TReader& reader,
                               std::uint8_t version) {
  if (TDesign* d = AsDesign(design)) d->ReadElement(element, stream, reader, version);
}

void TFrontplatte::SizeToElements(IPanelDesign& design) {
  TDesign* d = AsDesign(design);
  if (!d) return;
  const TRect r = d->GetElementsRect();
  d->SetSize(r.Width() + 12, r.Height() + 12);
  d->RestoreZOrder();
}

void TFrontplatte::UpdateDesignVisibility(IPanelDesign& design) {
  if (TDesign* d = AsDesign(design)) d->SetIsVisible(!DesignHasOnlyDesigns(*d));
}

void TFrontplatte::BringSelectionToFront(IPanelDesign* design) {
  if (TDesign* d = design ? AsDesign(*design) : root_) d->BringSelectionToFront();
}

// Puts the root (also for null) or a nested design into the scroll box. A nested design is only
// borrowed: shownParent_ and shownBounds_ remember its place until another design is shown.
void TFrontplatte::ShowDesign(IPanelDesign* design) {
  TDesign* d = design ? AsDesign(*design) : root_;
  if (!d) d = root_;
  TDesign* previous = shown_ ? AsDesign(*shown_) : nullptr;
  // The old design goes back before the saved place is overwritten below. Qt hides a widget when
  // its parent changes, hence the show() after it.
  if (previous && previous != d) {
    previous->Deselect(-1);
    previous->RenumberElements();
    previous->RestoreZOrder();
    if (previous != root_) {
      previous->SetParent(shownParent_);
      previous->SetBounds(shownBounds_.Left, shownBounds_.Top, shownBounds_.Width(), shownBounds_.Height());
      if (shownParent_) previous->show();
    }
  }
  // Showing the same design again must not save the scroll box as its home.
  if (previous != d && d != root_) {
    shownParent_ = d->parentWidget();
    shownBounds_ = d->BoundsRect();
    d->SetParent(scrollBox_);
    d->show();
  }
  if (d == root_) root_->SetParent(scrollBox_), root_->show();
  shown_ = d;
  d->OnHintMessage = root_->OnHintMessage;
  FitShownDesign();
  d->RestoreZOrder();
  d->raise();
  if (d == root_) {
    root_->DesignSetupHandler = [this](TDesign*) { SetupBtnClick(); };
    setWindowTitle(QString::fromStdString(Title.Text()));
    toolPanel_->show();
  } else {
    std::string upper = d->Designation;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    setWindowTitle(QString::fromStdString(upper));
    // TabIndex takes the panel the nested design lies on, so a later return to the root opens that
    // panel.
    TabIndex = d->FrontplattenNR;
    toolPanel_->hide();
  }
  TabControl1Change();
}

}  // namespace panel
