/*
 * Refills a drop-down row with its signals blocked; an index outside the list picks the first
 * entry, an empty list none.
 */
#include "hardware/framework/DLG_Rows.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "core/ui/DLG_PropSheet.h"

void SetComboItems(TComboPropEditor& row, const std::vector<std::string>& items, int index) {
  const QSignalBlocker quiet(row.Combo);
  row.Combo->clear();
  for (const std::string& item : items) row.Combo->addItem(QString::fromStdString(item));
  row.Combo->setCurrentIndex(index >= 0 && index < static_cast<int>(items.size()) ? index : (items.empty() ? -1 : 0));
}
