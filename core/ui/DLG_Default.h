// The one shared property dialog: an object sets the caption and help context, fills
// the sheet with rows bound to its variables, shows the dialog modally and applies its
// variables when the result is OK (1). Closing in any way frees every row. Fresh
// instances serve the drivers that keep a dialog of their own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/PropertySink.h"

class QDialog;
class QFrame;
class QPushButton;
class QToolButton;
class TImageList;
class TPropScrollbox;

class TDefault_Dlg final : public IPropertyDialog {
 public:
  TDefault_Dlg();
  ~TDefault_Dlg() override;
  TDefault_Dlg(const TDefault_Dlg&) = delete;
  TDefault_Dlg& operator=(const TDefault_Dlg&) = delete;

  void SetCaption(const std::string& caption) override;
  std::string Caption() const override;
  // 0: no help; the "?" button and F1 open the help page of the context.
  int HelpContext = 0;
  void SetHelpContext(int helpContext) override { HelpContext = helpContext; }
  IPropertySink& Rows() override;

  TPropScrollbox* PropScrollbox;
  QFrame* Panel1;
  QToolButton* PinBtn;  // hidden until a caller shows it; hidden again at every close
  QToolButton* HelpBtn;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  // Pictures offered to picture rows: 25 x 25 knob pictures and the eight meter layouts.
  const TImageList& ImageList1;
  const TImageList& MeterBitmaps;

  void ShowPinBtn(bool visible = true) override;
  // Shows the dialog modally; on OK every row writes back in order. Frees the rows.
  int ShowModal() override;
  // Rows stacked, both columns sized, and the dialog fitted to them; for callers that
  // show or hide rows while the dialog is open.
  void FitToRows() override;
  void FocusFirstEditor();
  // The height the dialog may grow to: three quarters of the screen.
  int MaxHeight() const;

  QDialog* Form() const;

  // The pins-and-ports dialog of hardware components, installed by the hardware layer;
  // gets the dialog's caption.
  static std::function<void(const std::string& caption)> PinPortDialog;
  // Called as each instance is destroyed; the hardware layer drops what a driver's
  // dialog hooked into the pins-and-ports dialog.
  static std::function<void()> OnDestroy;

 private:
  friend class TDefaultForm;
  void FormShow();
  void FormClose();
  void LayoutForm();
  class TDefaultForm* form_;
  std::unique_ptr<TPropScrollbox> sheet_;
};

// The instance shared by the whole program, created at first use.
TDefault_Dlg& Default_Dlg();

// Serves the model's property dialogs (core/PropertySink.h) with the shared dialog
// and fresh instances; the program and the widget tests install it at start.
void InstallPropertyDialogs();
