/*
 * Gives dialogs their shared closing, help and wheel behaviour, and sets control texts by
 * language. Accepting, rejecting and bound buttons all end in done with a modal result, so callers
 * see the same numbers however the dialog was closed.
 */
#include "core/ui/DLG_Form.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "core/DataFiles.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/WheelFocus.h"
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

// QDialog's own reject would end with 0 instead of mrCancel.
void TForm::reject() { done(mrCancel); }
void TForm::accept() { done(mrOk); }

bool TForm::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  // After the dialog's own show handling, which may still build fields; a person
  // resting the pointer on a field while turning the wheel has not chosen it.
  if (event->type() == QEvent::Show) WheelOnlyWhenFocused(this);
  return handled;
}

void TForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    ShowHelp();
    // F1 is consumed even when no help is available.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void SetLanguageCaptions(std::initializer_list<TLanguageCaption> captions) {
  // An unknown language gives column -1, which becomes 0, the German text.
  const int language = std::max(LanguageColumn(), 0);
  for (const TLanguageCaption& c : captions) {
    const QString text = QString::fromUtf8(c.Texts[language]);
    // Check boxes and radio buttons match as QAbstractButton; a control of another type keeps its
    // text.
    if (auto* box = qobject_cast<QGroupBox*>(c.Control)) box->setTitle(text);
    else if (auto* label = qobject_cast<QLabel*>(c.Control)) label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(c.Control)) button->setText(text);
  }
}
