// Dialogs ended from outside (SIGTERM, SIGINT): the real Qt dialogs with their own
// event loops, and what every kind of dialog answers once they are ended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <csignal>
#include <functional>

#include "platform/Application.h"
#include "platform/ui/Modal.h"
#include "platform/ui/QtDialogs.h"
#include "testsupport/platform/ProcessUntil.h"
#include "testsupport/platform/TestDialogs.h"

class TerminationSignalWithDialogs : public ::testing::TestWithParam<int> {};

// The real dialogs with their own event loops: a window, a question opened from it,
// and the signal while the question waits. Both end as cancelled, the code that
// opened them goes on, and only then does the close action run.
TEST_P(TerminationSignalWithDialogs, EndNestedDialogsAsCancelledBeforeTheCloseAction) {
  TDialogServiceScope qtDialogs(&QtDialogService());
  TModalHandler script = SetModalHandler({});
  std::vector<std::string> events;
  ASSERT_TRUE(InstallTerminationHandler([&] { events.push_back("close"); }));
  // Should a dialog stay open, the test ends it rather than hang.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  });
  watchdog.start(5000);

  QDialog window;
  int question = -1, later = -1;
  QTimer::singleShot(0, &window, [&] {
    QTimer::singleShot(0, [&] { raise(GetParam()); });
    question = MessageBox("Speichern?", "Korvix", MB_YESNOCANCEL | MB_ICONQUESTION);
    events.push_back("question returned");
    later = MessageBox("Noch eine Frage?", "Korvix", MB_YESNO);
  });
  const int windowResult = ExecModal(window);
  events.push_back("window returned");
  EXPECT_TRUE(ProcessUntil([&] { return events.back() == "close"; }));
  const bool watchdogFired = !watchdog.isActive();
  RemoveTerminationHandler();
  SetModalHandler(std::move(script));

  EXPECT_FALSE(watchdogFired);
  EXPECT_EQ(question, IDCANCEL);
  EXPECT_EQ(later, IDNO);
  EXPECT_EQ(windowResult, mrCancel);
  EXPECT_EQ(events, (std::vector<std::string>{"question returned", "window returned", "close"}));
  EXPECT_FALSE(ModalDialogsEnded());
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalWithDialogs, ::testing::Values(SIGTERM, SIGINT));

// While the program is being ended from outside, every dialog answers at once as
// its Cancel (or what stands for it) and none is shown or handed to a handler.
struct EndedCase {
  const char* name;
  std::function<int()> ask;
  int expected;
  friend void PrintTo(const EndedCase& c, std::ostream* os) { *os << c.name; }
};

class EndedDialogs : public ::testing::TestWithParam<EndedCase> {};

TEST_P(EndedDialogs, AnswerAsCancelledWithoutShowing) {
  TRecordingDialogs dialogs;
  dialogs.Answer(mrYes).AnswerValue("/p/x.prj");
  EndModalDialogs({});
  const int answer = GetParam().ask();
  AllowModalDialogs();
  EXPECT_EQ(answer, GetParam().expected);
  EXPECT_TRUE(dialogs.Requests.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndedDialogs,
    ::testing::Values(
        EndedCase{"question", [] { return MessageBox("?", "Korvix", MB_YESNOCANCEL | MB_DEFBUTTON1); }, IDCANCEL},
        EndedCase{"yes or no", [] { return MessageDlg("?", mtConfirmation, mbYesNo, 0); }, mrNo},
        EndedCase{"abort, retry or ignore", [] { return MessageBox("!", "Korvix", MB_ABORTRETRYIGNORE); }, IDABORT},
        EndedCase{"notice", [] { return MessageBox("!", "Korvix", MB_OK | MB_ICONERROR); }, IDOK},
        EndedCase{"input",
                  [] {
                    std::string value = "alt";
                    return InputQuery("c", "p", value) || value != "alt";
                  },
                  0},
        EndedCase{"file", [] {
                    TOpenDialog dialog;
                    dialog.FileName = "*.prj";
                    return dialog.Execute() || dialog.FileName != "*.prj";
                  },
                  0},
        EndedCase{"modal window", [] {
                    QDialog window;
                    return ExecModal(window) == mrCancel && !window.isVisible() ? 0 : 1;
                  },
                  0}));
