// Showing a window modally through one replaceable seam: the program runs the
// dialog's own event loop, a test supplies what the user would do (edit the
// controls, press a button) and the modal result, so nothing ever waits.
// A close asked from outside (SIGTERM) ends every modal loop first, so the code
// that opened a dialog returns before the program goes down.
#pragma once

#include <functional>

class QDialog;

// Whatever runs a modal dialog: gets the dialog, shown, and returns its modal result.
using TModalHandler = std::function<int(QDialog& dialog)>;

// Installs a handler (empty: QDialog::exec) and returns the one it replaces.
TModalHandler SetModalHandler(TModalHandler handler);

// The modal result of the dialog (mrOk, mrCancel, ...). With a handler installed the
// dialog is shown without its own event loop, handed over, and hidden again.
// Once EndModalDialogs was called: mrCancel, and the dialog is not shown.
int ExecModal(QDialog& dialog);

// Held around every modal event loop the program runs (ExecModal, the Qt dialogs of
// platform/Dialogs), so that EndModalDialogs knows when the last one has returned.
class TModalLoopScope {
 public:
  TModalLoopScope();
  ~TModalLoopScope();
  TModalLoopScope(const TModalLoopScope&) = delete;
  TModalLoopScope& operator=(const TModalLoopScope&) = delete;
};

// Ends every open modal dialog, nested ones too, as cancelled, and from now on refuses
// new ones (they answer Cancel without being shown). `then` runs from the event loop
// once the outermost modal loop has returned to its caller; at once queued when none runs.
void EndModalDialogs(std::function<void()> then);
// True from EndModalDialogs until AllowModalDialogs.
bool ModalDialogsEnded();
// Dialogs open normally again (a new termination handler, tests).
void AllowModalDialogs();
