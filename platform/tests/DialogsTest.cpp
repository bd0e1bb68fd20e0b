/*
 * Drives the message, input, file, folder, colour and shell calls with recorders in place of real
 * windows and programs. A typical dialog test puts a `TRecordingDialogs` on the stack, queues
 * answers before making the calls, then checks both what each call returned and what landed in
 * `Requests`, which keeps call order. Two tables check pure conversions that need no recorder:
 * message box flags to a request, and filter strings to Qt name filters.
 */
#include <gtest/gtest.h>

#include "testsupport/platform/TestDialogs.h"

TEST(Dialogs, HandlerAnswersAYesNoCancelQuestion) {
  TRecordingDialogs dialogs;
  // Answers are queued as modal results and used up in order: `MessageBox` hands the first back as
  // `IDNO`, `MessageDlg` returns the second as it is.
  dialogs.Answer(mrNo).Answer(mrCancel);

  EXPECT_EQ(MessageBox("Save changes?", "Korvix", MB_YESNOCANCEL | MB_ICONQUESTION | MB_TASKMODAL), IDNO);
  EXPECT_EQ(MessageDlg("Datei überschreiben?", mtConfirmation, mbYesNoCancel, 120), mrCancel);

  // An assertion rather than an expectation, because indexing a shorter list below would be
  // undefined.
  ASSERT_EQ(dialogs.Requests.size(), 2u);
  const auto& box = dialogs.Requests[0];
  EXPECT_EQ(box.Kind, TDialogKind::MessageBox);
  EXPECT_EQ(box.Text, "Save changes?");
  EXPECT_EQ(box.Caption, "Korvix");
  EXPECT_EQ(box.Buttons, mbYesNoCancel);
  EXPECT_EQ(box.Type, mtConfirmation);
  // No `MB_DEFBUTTON` flag was given, so the first button of the set is the default.
  EXPECT_EQ(box.DefaultButton, mbYes);

  const auto& dlg = dialogs.Requests[1];
  EXPECT_EQ(dlg.Kind, TDialogKind::MessageDlg);
  EXPECT_EQ(dlg.Text, "Datei überschreiben?");
  EXPECT_EQ(dlg.Buttons, mbYesNoCancel);
  EXPECT_EQ(dlg.HelpCtx, 120);
}

struct BoxCase {
  unsigned flags;
  TMsgDlgButtons buttons;
  TMsgDlgBtn defaultButton;
  TMsgDlgType type;
  // Found by googletest through the argument type, so a failing row is named by its flags instead
  // of a dump of its bytes.
  friend void PrintTo(const BoxCase& c, std::ostream* os) { *os << "flags 0x" << std::hex << c.flags; }
};

class MessageBoxFlags : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxFlags, DecodeButtonsIconAndDefault) {
  // Decoding is tested on the request itself; no message box is called and no handler is needed.
  const auto r = MessageBoxRequest("t", "c", GetParam().flags);
  EXPECT_EQ(r.Buttons, GetParam().buttons);
  EXPECT_EQ(r.DefaultButton, GetParam().defaultButton);
  EXPECT_EQ(r.Type, GetParam().type);
  EXPECT_EQ(r.Flags, GetParam().flags);
}

// `MB_DEFBUTTONn` picks the nth button of the box: `MB_RETRYCANCEL` with `MB_DEFBUTTON2` gives
// `mbCancel`, and abort/retry/ignore with the same flag gives `mbRetry`. Flags without an icon
// decode to `mtCustom`.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageBoxFlags,
    ::testing::Values(BoxCase{MB_OK, {mbOK}, mbOK, mtCustom},
                      BoxCase{MB_OKCANCEL | MB_ICONEXCLAMATION, mbOKCancel, mbOK, mtWarning},
                      BoxCase{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, mbYesNo, mbNo, mtConfirmation},
                      BoxCase{MB_YESNOCANCEL | MB_DEFBUTTON3, mbYesNoCancel, mbCancel, mtCustom},
                      BoxCase{MB_RETRYCANCEL | MB_ICONHAND | MB_DEFBUTTON2, {mbRetry, mbCancel}, mbCancel, mtError},
                      BoxCase{MB_ABORTRETRYIGNORE | MB_ICONINFORMATION | MB_DEFBUTTON2, mbAbortRetryIgnore,
                              mbRetry, mtInformation},
                      // A default button beyond the set falls back to the first.
                      BoxCase{MB_YESNO | MB_DEFBUTTON4, mbYesNo, mbYes, mtCustom}));

TEST(Dialogs, UnansweredMessageTakesItsDefaultButtonAndOtherDialogsAreCancelled) {
  TRecordingDialogs dialogs;
  // With nothing queued, the default button answers: Yes for a yes/no set, Retry for
  // abort/retry/ignore, unless the caller names another, as `mbNo` in the next call.
  EXPECT_EQ(MessageDlg("?", mtConfirmation, mbYesNo, 0), mrYes);
  EXPECT_EQ(MessageDlg("?", mtConfirmation, mbYesNo, 0, mbNo), mrNo);
  EXPECT_EQ(MessageDlg("?", mtWarning, mbAbortRetryIgnore, 0), mrRetry);
  EXPECT_EQ(MessageBox("?", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);

  std::string value = "unchanged";
  // A cancelled dialog must leave the caller's variable alone, since callers may go on using the
  // old value; the same holds for `FileName` below.
  EXPECT_FALSE(InputQuery("Name", "Neuer Name:", value));
  EXPECT_EQ(value, "unchanged");
  TOpenDialog open;
  open.FileName = "old.prj";
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(open.FileName, "old.prj");
}

TEST(Dialogs, ShowMessageAndInputQueryAreRecordedAndAnswered) {
  TRecordingDialogs dialogs;
  // Queued ahead of `ShowMessage`, yet that call does not use it up: the value is still there for
  // `InputQuery`.
  dialogs.AnswerValue("Motor 2");
  ShowMessage("Fertig");
  std::string name = "Motor 1";
  EXPECT_TRUE(InputQuery("Umbenennen", "Name:", name));
  EXPECT_EQ(name, "Motor 2");

  ASSERT_EQ(dialogs.Requests.size(), 2u);
  EXPECT_EQ(dialogs.Requests[0].Kind, TDialogKind::ShowMessage);
  EXPECT_EQ(dialogs.Requests[0].Text, "Fertig");
  EXPECT_EQ(dialogs.Requests[1].Kind, TDialogKind::InputQuery);
  EXPECT_EQ(dialogs.Requests[1].Caption, "Umbenennen");
  EXPECT_EQ(dialogs.Requests[1].Text, "Name:");
  // The request holds the text the caller passed in, not the answer that replaced it in `name`.
  EXPECT_EQ(dialogs.Requests[1].Value, "Motor 1");
}

TEST(Dialogs, FileFolderAndColourChoicesPassTheirSettingsAndReturnTheChoice) {
  TRecordingDialogs dialogs;
  // The two values go to the save dialog and the folder choice in that order; the colour answer
  // carries the chosen colour and the new custom list.
  dialogs.AnswerValue("/tmp/a.prj").AnswerValue("/tmp/out").AnswerColor(clr::Red, {clr::Lime, clr::Blue});

  TSaveDialog save;
  save.Title = "Projekt speichern";
  save.Filter = "Projektdatei|*.prj";
  save.DefaultExt = "prj";
  save.InitialDir = "/tmp";
  save.OverwritePrompt = true;
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName, "/tmp/a.prj");

  std::string dir = "/home";
  ASSERT_TRUE(SelectDirectory("Zielverzeichnis", dir));
  EXPECT_EQ(dir, "/tmp/out");

  TColorDialog colour;
  colour.Color = clr::Black;
  colour.CustomColors = {clr::White};
  ASSERT_TRUE(colour.Execute());
  EXPECT_EQ(colour.Color, clr::Red);
  // The custom list is replaced as a whole, so White is gone and not merged with the two new
  // colours.
  EXPECT_EQ(colour.CustomColors, (std::vector<TColor>{clr::Lime, clr::Blue}));

  ASSERT_EQ(dialogs.Requests.size(), 3u);
  const auto& s = dialogs.Requests[0];
  EXPECT_EQ(s.Kind, TDialogKind::SaveFile);
  EXPECT_EQ(s.Caption, "Projekt speichern");
  EXPECT_EQ(s.Filter, "Projektdatei|*.prj");
  EXPECT_EQ(s.DefaultExt, "prj");
  EXPECT_EQ(s.InitialDir, "/tmp");
  EXPECT_TRUE(s.OverwritePrompt);
  EXPECT_EQ(dialogs.Requests[1].Value, "/home");
  EXPECT_EQ(dialogs.Requests[2].CustomColors, std::vector<TColor>{clr::White});
}

TEST(Dialogs, HandlersNestAndTheOuterOneIsBackAfterwards) {
  TRecordingDialogs outer;
  {
    // The latest recorder takes the messages while it lives; the end of this block puts the outer
    // one back.
    TRecordingDialogs inner;
    ShowMessage("inner");
    EXPECT_EQ(inner.Requests.size(), 1u);
  }
  ShowMessage("outer");
  // Exactly one request shows that the inner message did not reach the outer recorder as well.
  ASSERT_EQ(outer.Requests.size(), 1u);
  EXPECT_EQ(outer.Requests[0].Text, "outer");
}

// A process that installed no dialogs (a tool, a headless run) keeps the text
// and cancels every choice instead of guessing an answer.
TEST(Dialogs, WithoutAHandlerMessagesGoToStandardErrorAndChoicesAreCancelled) {
  TDialogServiceScope none(nullptr);
  ::testing::internal::CaptureStderr();
  // `mrCancel` comes back although the set has no Cancel button, unlike the unanswered recorder,
  // which would say Yes here.
  EXPECT_EQ(MessageDlg("Overwrite?", mtConfirmation, mbYesNo, 0), mrCancel);
  std::string value = "unchanged";
  EXPECT_FALSE(InputQuery("Name", "Neuer Name:", value));
  EXPECT_EQ(value, "unchanged");
  // One line for each call, in order. `InputQuery` writes its prompt, not its caption "Name".
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Overwrite?\nNeuer Name:\n");
}

struct FilterCase {
  std::string filter;
  std::vector<std::string> expected;
  friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << '"' << c.filter << '"'; }
};

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, BecomesQtNameFilters) { EXPECT_EQ(QtNameFilters(GetParam().filter), GetParam().expected); }

// A filter is a run of name|pattern pairs, and the semicolons between patterns become spaces. A
// name that already ends in its own pattern list does not get it twice; in the first row `(*.txt)`
// stays and the differing `(*.TXT)` is added. An empty name takes the pattern as its text, and a
// closing bar adds no entry.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterTable,
    ::testing::Values(FilterCase{"Text (*.txt) |*.TXT", {"Text (*.txt) (*.TXT)"}},
                      FilterCase{"Projektdatei|*.prj|Makro|*.mak", {"Projektdatei (*.prj)", "Makro (*.mak)"}},
                      FilterCase{"Bilder|*.bmp;*.jpg|", {"Bilder (*.bmp *.jpg)"}},
                      FilterCase{"|*.est", {"*.est (*.est)"}},
                      FilterCase{"Text (*.txt)|*.txt|CSV (*.csv)|*.csv", {"Text (*.txt)", "CSV (*.csv)"}},
                      FilterCase{"Bilder (*.bmp;*.jpg)|*.bmp;*.jpg", {"Bilder (*.bmp *.jpg)"}},
                      FilterCase{"", {}}));

TEST(Shell, DocumentsAndProgramsAreRecorded) {
  TRecordingShell shell;
  EXPECT_TRUE(OpenDocument("mailto:info@example.com"));
  // Decides the result of the calls that follow; a failed call is recorded all the same, hence two
  // entries below.
  shell.Succeed = false;
  EXPECT_FALSE(StartProgram("/usr/bin/true", {"-a", "b c"}, "/tmp"));
  ASSERT_EQ(shell.Calls.size(), 2u);
  EXPECT_EQ(shell.Calls[0].What, TRecordingShell::Call::Open);
  EXPECT_EQ(shell.Calls[0].Target, "mailto:info@example.com");
  EXPECT_EQ(shell.Calls[1].What, TRecordingShell::Call::Start);
  // The argument with a space stays one argument; nothing joins or splits the list on the way.
  EXPECT_EQ(shell.Calls[1].Args, (std::vector<std::string>{"-a", "b c"}));
  EXPECT_EQ(shell.Calls[1].WorkingDir, "/tmp");
}
