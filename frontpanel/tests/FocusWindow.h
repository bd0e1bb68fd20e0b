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
    E->OnSetWert = [this](Element*) { ++Taken; };
  }
  ~TFocusWindow() { E->OnSetWert = nullptr; }
  // Whether the window became the active one, which the focus moves need.
  bool Active() { return QTest::qWaitForWindowActive(&Window); }
  // Types into the element's edit, then clicks the other control as a user leaving it would.
  void TypeAndLeave(const char* typed) {
    E->Edit->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(E->Edit, typed);
    QTest::mouseClick(Other, Qt::LeftButton);
  }

  int Taken = 0;  // how often the element took its input over
  QWidget Window;
  Element* E = new Element;
  QLineEdit* Other = new QLineEdit(&Window);
};
