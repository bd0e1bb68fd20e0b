// The configuration window: a tree of the components and panel elements
// whose settings the user may change, grouped by macro; a double click opens
// the settings of the chosen one. Green and bold: changeable while running.
#pragma once

#include "core/Platine.h"
#include "core/ui/DLG_Form.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TObjektliste final : public TForm {
 public:
  explicit TObjektliste(QWidget* parent = nullptr);

  QTreeWidget* VTree;
  QPushButton* Button1;
  // The sheet it was filled from, and the nodes its items stand for.
  TPlatine* Sheet = nullptr;
  TObjectTreeNode Root;

  void ApplyLanguage();
  void FillFrom(TPlatine* sheet);
  void Clear();
  // The node an item stands for; none for a foreign item.
  const TObjectTreeNode* NodeOf(const QTreeWidgetItem* item) const;
  // Green and bold: the object's settings may be changed while the circuit runs, and it is not running.
  static bool ShownEditable(const TObjectTreeNode& node);
  void VTreeCustomDrawItem(QTreeWidgetItem* item);
  void VTreeDblClick();
};
