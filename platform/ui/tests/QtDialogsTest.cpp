#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/ui/QtDialogs.h"

// The Qt dialogs themselves: a timer presses the button once the box is up,
// and closes whatever is open should it never appear, so the test cannot hang.
TEST(QtDialogs, MessageBoxReturnsTheButtonPressed) {
  TDialogServiceScope qt(&QtDialogService());
  int attempts = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      EXPECT_EQ(box->windowTitle(), "Korvix");
      EXPECT_EQ(box->text(), "Save changes?");
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
      box->button(QMessageBox::No)->click();
      timer.stop();
    } else if (++attempts > 200) {
      QApplication::closeAllWindows();
      timer.stop();
    }
  });
  timer.start(5);
  EXPECT_EQ(MessageBox("Save changes?", "Korvix", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
}
