// An input element shown in a window of its own beside a second control, so a
// test can move the focus out of the element as a user's click would.
#pragma once

#include <QLineEdit>
#include <QTest>
#include <QWidget>

template <class Element>
struct TFocusWindow {
  TFocusWindow() {
    Window.resize(200, 80);
    E->setParent(&Window);
    Other->setGeometry(0, 40, 100, 20);
    Window.show();
    Window.activateWindow();
  }
  // Whether the window became the active one, which the focus moves need.
  bool Active() { return QTest::qWaitForWindowActive(&Window); }

  QWidget Window;
  Element* E = new Element;
  QLineEdit* Other = new QLineEdit(&Window);
};
