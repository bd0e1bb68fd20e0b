// The property dialogs of text labels, macros and macro pins, built on the
// shared property dialog. The program installs them once its windows exist.
#pragma once

// Sets the dialog hooks of the model (core/SheetDialogs.h).
void InstallSheetDialogs();
