// Showing a window modally through one replaceable seam: the program runs the
// dialog's own event loop, a test supplies what the user would do (edit the
// controls, press a button) and the modal result, so nothing ever waits.
// A close asked from outside (SIGTERM) ends every modal loop first, so the code
// that opened a dialog returns before the program goes down.
#pragma once

#include <functional>

#include "platform/ModalState.h"

class QDialog;

// Whatever runs a modal dialog: gets the dialog, shown, and returns its modal result.
using TModalHandler = std::function<int(QDialog& dialog)>;

// Installs a handler (empty: QDialog::exec) and returns the one it replaces.
TModalHandler SetModalHandler(TModalHandler handler);

// The modal result of the dialog (mrOk, mrCancel, ...). With a handler installed the
// dialog is shown without its own event loop, handed over, and hidden again.
// Once EndModalDialogs was called: mrCancel, and the dialog is not shown.
int ExecModal(QDialog& dialog);

// Lets EndModalDialogs close the dialog windows that are open; done by every modal
// loop this side runs, so it is in place before any loop can be waiting.
void InstallModalWindowCloser();
