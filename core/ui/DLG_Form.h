// The common ground of the program's dialogs: modal results as the desktop numbers
// them (OK 1, Cancel 2, also for Escape and the close box), help on F1 and on an
// optional "?" button, since only some window managers offer a title-bar help button,
// and drop-down and spin fields that take the wheel only once the person chose them.
#pragma once

#include <QCoreApplication>
#include <QDialog>

#include <initializer_list>

class QPushButton;

// A control's text in German, English and French.
struct TLanguageCaption {
  QWidget* Control;
  const char* Texts[3];
};
// Each control's text by LanguageIndex (German for any other language): a group
// box's title, a label's or a button's text.
void SetLanguageCaptions(std::initializer_list<TLanguageCaption> captions);

class TForm : public QDialog {
 public:
  explicit TForm(QWidget* parent = nullptr);

  // 0: no help.
  int HelpContext = 0;
  // Help is offered only with a context and never in a compiled program.
  bool HelpAvailable() const;
  void ShowHelp();

  // A button that closes the dialog with this modal result.
  void BindModalResult(QPushButton* button, int modalResult);

  void reject() override;
  void accept() override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// The one instance of a window that serves the whole run: created at first use and freed
// while the application still exists, as every window must be.
template <class T>
T& ApplicationWindow() {
  static T* instance = nullptr;
  if (!instance) {
    instance = new T;
    qAddPostRoutine([] {
      delete instance;
      instance = nullptr;
    });
  }
  return *instance;
}
