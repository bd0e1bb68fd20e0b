// The dialogs a user answers: Qt's message boxes and its input, file, folder and
// colour dialogs behind the dialog service. The program installs them at start
// (SetDialogService); tests and headless tools never do.
#pragma once

#include "platform/Dialogs.h"

IDialogService& QtDialogService();
