// The byte-sequence dialog and the send-sequence component's dialog
// offscreen: the preview, edits kept on OK and dropped on Cancel, and
// pictures of both for a look by eye.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/framework/DLG_Byte.h"
#include "hardware/framework/IO_Com.h"
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/hardware/SerialFixtures.h"
#include "testsupport/platform/TestModal.h"

namespace {

// The tests run the byte dialog alone and through a send-sequence component whose property dialog
// opens it. SequenceRow finds the first TDialogProp row of that property dialog, or null if there
// is none. FillThreeSequences gives the preview and screenshot tests the same cells. Modal dialogs
// are answered by TModalScript steps, which must be queued before EditProperties is called.
TDialogProp* SequenceRow(TIOInterface& d) {
  TPropScrollbox& box = DialogSheet(*d.KonfigDlg);
  for (int i = 0; i < box.RowCount(); ++i)
    if (auto* row = dynamic_cast<TDialogProp*>(box.Row(i))) return row;
  return nullptr;
}

// Three sequences: text with line ends, numbers, and one longer than the preview.
void FillThreeSequences(TByte_Dlg& dlg) {
  // SetCell takes the column first, while the grid's setCurrentCell takes the row first:
  // SetCell(1, 3) fills what setCurrentCell(3, 1) selects.
  dlg.SetCell(1, 1, "\"HALLO\" 13 10");
  dlg.SetCell(1, 2, "$0D $10");
  dlg.SetCell(1, 3, std::string(100, '7') + " \"" + std::string(100, 'x') + "\"");
}

class ByteDialog : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    // The language is global and the preview test leaves it at 1, so each test starts by setting
    // it back.
    globals::LanguageIndex = 0;
  }
};

TEST_F(ByteDialog, PreviewAndHeaders) {
  TByte_Dlg dlg;
  EXPECT_EQ(dlg.Cell(0, 0), " Nr.");
  EXPECT_EQ(dlg.Cell(0, 1), " $00");
  EXPECT_EQ(dlg.Cell(0, 256), " $FF");
  EXPECT_EQ(dlg.Grid->rowCount(), 257);
  FillThreeSequences(dlg);
  dlg.Grid->setCurrentCell(1, 1);
  EXPECT_EQ(dlg.MonitorMemo->toPlainText().toStdString(), " 48 41 4C 4C 4F 0D 0A");
  dlg.Grid->setCurrentCell(3, 1);
  // 85 bytes at most: 255 characters.
  EXPECT_EQ(dlg.MonitorMemo->toPlainText().size(), 255);
  // The $ makes 10 hexadecimal, so it shows as 10; the plain 10 of the first sequence showed as
  // 0A.
  dlg.Grid->setCurrentCell(2, 1);
  EXPECT_EQ(dlg.MonitorMemo->toPlainText().toStdString(), " 0D 10");

  globals::LanguageIndex = 1;
  TByte_Dlg english;
  EXPECT_EQ(english.windowTitle().toStdString(), "Byte sequences");
  EXPECT_EQ(english.Button2->text().toStdString(), "&Cancel");
}

TEST_F(ByteDialog, SequenceEditsKeptOnOkDroppedOnCancel) {
  auto host = MakeHost("TComBytefolgeSenden");
  auto& port = dynamic_cast<TComBytefolgeOutPort&>(*host->Driver->Ports[0]);
  port.Sequences[1] = "1 2 3";
  // Cancel has to come first: both passes share one port, and an edit kept by OK would still be in
  // Sequences[2] when Cancel expects it empty.
  for (const int answer : {mrCancel, mrOk}) {
    SCOPED_TRACE(answer);
    TModalScript script;
    script.Then([&](QDialog&) {
      TDialogProp* row = SequenceRow(*host->Driver);
      // ASSERT_NE cannot be used in a lambda that returns a value, hence the separate null check.
      EXPECT_NE(row, nullptr);
      if (!row) return mrCancel;
      row->Click();
      // The outer dialog is accepted in both passes, so only the byte dialog's answer decides
      // whether the edit is kept.
      return mrOk;
    });
    script.Then([&](QDialog&) {
      TByte_Dlg& dlg = ByteDlg();
      EXPECT_EQ(dlg.Cell(1, 1), "1 2 3");
      dlg.SetCell(1, 2, "\"edited\"");
      return answer;
    });
    EXPECT_EQ(host->EditProperties(), mrOk);
    ProcessEventsRounds(5);
    EXPECT_EQ(port.Sequences[2], answer == mrOk ? "\"edited\"" : "");
    EXPECT_EQ(port.Sequences[1], "1 2 3");
  }
}

TEST_F(ByteDialog, ScreenshotsOfTheSequencesAndTheSendDialog) {
  TByte_Dlg dlg;
  FillThreeSequences(dlg);
  dlg.Grid->setCurrentCell(2, 1);
  EXPECT_TRUE(SaveScreenshot(dlg, "byte-sequences.png"));

  auto host = MakeHost("TComBytefolgeSenden");
  dynamic_cast<TComBytefolgeOutPort&>(*host->Driver->Ports[0]).Sequences[1] = "1 2 3";
  TModalScript script;
  script.Then([&](QDialog& dialog) {
    EXPECT_TRUE(SaveScreenshot(dialog, "send-sequence-dialog.png"));
    return mrCancel;
  });
  host->EditProperties();
}

}  // namespace
