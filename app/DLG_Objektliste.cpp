/*
 * Shows a sheet's components as a tree and opens the properties of the entry that is
 * double-clicked. FillFrom lets the sheet fill Root and then mirrors it in tree items, each
 * holding the address of its node. Root must therefore stay unchanged as long as items exist.
 * VTreeCustomDrawItem marks entries that may be edited at run time, and it is run again over the
 * tree after a properties dialog.
 */
#include "app/DLG_Objektliste.h"

#include <algorithm>

#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "core/Bauteil.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/PanelServices.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"

namespace {

constexpr QColor kEditableColor(0, 128, 0);

void AddItems(TObjektliste& window, QTreeWidgetItem* parent, const TObjectTreeNode& node) {
  for (const TObjectTreeNode& child : node.Children) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(window.VTree);
    item->setText(0, Q(child.Text));
    // Points into the Children of Root, not to a copy; NodeOf reads it back.
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<const void*>(&child)));
    // Must follow setData, since the colouring finds its node through the stored pointer.
    window.VTreeCustomDrawItem(item);
    AddItems(window, item, child);
  }
}

}  // namespace

TObjektliste::TObjektliste(QWidget* parent) : TForm(parent) {
  setObjectName(QStringLiteral("Objektliste"));
  HelpContext = 17550;
  auto* layout = new QVBoxLayout(this);
  VTree = new QTreeWidget(this);
  VTree->setObjectName("VTree");
  VTree->setHeaderHidden(true);
  VTree->setIndentation(19);
  VTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A double click opens the properties, so it must not fold the branch as well.
  VTree->setExpandsOnDoubleClick(false);
  layout->addWidget(VTree, 1);
  Button1 = new QPushButton(this);
  Button1->setObjectName("Button1");
  BindModalResult(Button1, mrOk);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(Button1);
  row->addStretch(1);
  layout->addLayout(row);
  resize(317, 297);
  connect(VTree, &QTreeWidget::itemDoubleClicked, this, [this] { VTreeDblClick(); });
  ApplyLanguage();
}

void TObjektliste::ApplyLanguage() {
  setWindowTitle(Q(ByLanguage("Konfiguration", "Configuration", "Configuration")));
  Button1->setText(Q(ByLanguage("&Schliessen", "&Close", "&Fermer")));
}

void TObjektliste::Clear() {
  // Items go before Root, so none is left pointing at a destroyed node.
  VTree->clear();
  Root = {};
  Sheet = nullptr;
}

void TObjektliste::FillFrom(TPlatine* sheet) {
  Clear();
  Sheet = sheet;
  if (!sheet) return;
  // The filter accepts only objects that are TIOBauteil.
  sheet->FillObjectTree(Root, [](const TBauteil* o) { return dynamic_cast<const TIOBauteil*>(o) != nullptr; });
  AddItems(*this, nullptr, Root);
  // Expanded before measuring, because collapsed children do not count towards the column width.
  VTree->expandAll();
  // The window widens to its longest entry (up to most of the screen); beyond that
  // the list scrolls sideways rather than cutting names off.
  VTree->setTextElideMode(Qt::ElideNone);
  VTree->resizeColumnToContents(0);
  const int needed = VTree->columnWidth(0) + 2 * VTree->frameWidth() + VTree->verticalScrollBar()->sizeHint().width() +
                     layout()->contentsMargins().left() + layout()->contentsMargins().right();
  const QScreen* screen = this->screen();
  const int most = screen ? screen->availableGeometry().width() * 9 / 10 : needed;
  // The window only grows: on a screen 1000 wide the limit is 900, so a need of 1200 gives 900,
  // while a need of 250 leaves the initial 317.
  if (width() < needed) resize(std::min(needed, most), height());
}

const TObjectTreeNode* TObjektliste::NodeOf(const QTreeWidgetItem* item) const {
  // No item, or one from another tree, gives null, which the callers take as nothing to do.
  if (!item || item->treeWidget() != VTree) return nullptr;
  return static_cast<const TObjectTreeNode*>(item->data(0, Qt::UserRole).value<const void*>());
}

bool TObjektliste::ShownEditable(const TObjectTreeNode& node) {
  // During a simulation no entry is marked. Otherwise an element's own flag decides before that of
  // its object, and an object that is no TIOBauteil counts as not editable.
  if (globals::SimulationRunning) return false;
  if (node.Element) return node.Element->RuntimeEditable;
  const auto* c = dynamic_cast<const TIOBauteil*>(node.Object);
  return c && c->RuntimeEditable;
}

void TObjektliste::VTreeCustomDrawItem(QTreeWidgetItem* item) {
  const TObjectTreeNode* node = NodeOf(item);
  if (!node) return;
  const bool editable = ShownEditable(*node);
  QFont font = VTree->font();
  font.setBold(editable);
  // Font and colour are stored in the item, not worked out at each paint, so a changed flag shows
  // only after another call.
  item->setFont(0, font);
  // A selected item keeps the selection's own colours.
  item->setForeground(0, editable ? QBrush(kEditableColor) : QBrush(Qt::black));
}

void TObjektliste::VTreeDblClick() {
  const TObjectTreeNode* node = NodeOf(VTree->currentItem());
  if (!node) return;
  // Same precedence as in ShownEditable: the element comes first, then its object. A macro entry
  // without an element opens nothing.
  if (node->Element) {
    node->Element->EditProperties();
  } else if (node->Object && !dynamic_cast<const TMakro*>(node->Object)) {
    node->Object->EditProperties();
  } else {
    return;
  }
  // The dialog may have changed what may be set while running, of this entry or of
  // its element's or component's entry: every entry shows its state as the dialog left it.
  for (QTreeWidgetItemIterator it(VTree); *it; ++it) VTreeCustomDrawItem(*it);
}
