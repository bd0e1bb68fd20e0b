// Showing a window modally through one replaceable seam: the program runs the
// dialog's own event loop, a test supplies what the user would do (edit the
// controls, press a button) and the modal result, so nothing ever waits.
#pragma once

#include <functional>

class QDialog;

// Whatever runs a modal dialog: gets the dialog, shown, and returns its modal result.
using TModalHandler = std::function<int(QDialog& dialog)>;

// Installs a handler (empty: QDialog::exec) and returns the one it replaces.
TModalHandler SetModalHandler(TModalHandler handler);

// The modal result of the dialog (mrOk, mrCancel, ...). With a handler installed the
// dialog is shown without its own event loop, handed over, and hidden again.
int ExecModal(QDialog& dialog);
