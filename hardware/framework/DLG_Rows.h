// Drivers whose dialog rows follow what a device reports: a drop-down row's
// list replaced while the dialog is open.
#pragma once

#include <string>
#include <vector>

class TComboPropEditor;

// New entries and the chosen one, without firing the row's change event.
void SetComboItems(TComboPropEditor& row, const std::vector<std::string>& items, int index);
