#include "core/ui/DLG_Form.h"

#include <QKeyEvent>
#include <QPushButton>

#include "core/Format.h"
#include "core/Globals.h"
#include "platform/Dialogs.h"

TForm::TForm(QWidget* parent) : QDialog(parent) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

bool TForm::HelpAvailable() const { return HelpContext != 0 && !globals::RuntimeMode; }

void TForm::ShowHelp() {
  if (HelpAvailable()) ShowHelpContext(HelpContext);
}

void TForm::BindModalResult(QPushButton* button, int modalResult) {
  connect(button, &QPushButton::clicked, this, [this, modalResult] { done(modalResult); });
}

void TForm::reject() { done(mrCancel); }
void TForm::accept() { done(mrOk); }

void TForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    ShowHelp();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
