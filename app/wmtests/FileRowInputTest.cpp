// A component's file row worked with the real mouse and keyboard and the real file
// dialog: "..." opens at the file the stored name stands for to the component, a
// relative name counted from the program folder whatever folder a file dialog showed
// last; Return there gives back that file and the row keeps the name as written, so the
// project keeps it too; Escape leaves the row; OK of the property dialog stores the row,
// Cancel nothing.
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <string>

#include "UserInput.h"
#include "WindowManager.h"
#include "components/system/BT_Files.h"
#include "core/ui/DLG_Default.h"
#include "platform/ui/QtDialogs.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace {

// The person at the screen reads where the file dialog opened and the name it proposes,
// and answers with one key.
class TFileDialogReader {
 public:
  explicit TFileDialogReader(const char* key) : key_(key) {
    QObject::connect(&look_, &QTimer::timeout, [this] { Look(); });
    look_.start(20);
  }
  std::string Folder, Name;

 private:
  void Look() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog == answered_ || !dialog->isVisible() || !TXUser::Activate(*dialog)) return;
    answered_ = dialog;
    Folder = dialog->directory().absolutePath().toStdString();
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) Name = name->text().toStdString();
    Xdotool({"key", key_});
  }
  const char* key_;
  QTimer look_;
  QPointer<QFileDialog> answered_;
};

class FileRowInput : public MainWindowOnTheServerTest {
 protected:
  TXUser User;
};

TEST_F(FileRowInput, BrowseOpensAtTheFileTheNameStandsForAndReturnKeepsTheNameAsWritten) {
  namespace fs = std::filesystem;
  const fs::path program = globals::ProgramDir;
  fs::create_directories(program / "Data");
  std::ofstream(program / "Data" / "rel.txt") << "1";
  const fs::path elsewhere = Dir / "Prüfstand ä";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "anders.txt") << "2";
  auto* reader = dynamic_cast<TBTFileRead*>(PlaceByName("TBTFileRead"));
  ASSERT_NE(reader, nullptr);

  struct TCase {
    const char* What;
    std::string Stored;
    const char* Key;  // in the file dialog
    bool Ok;          // of the property dialog, else Cancel
    fs::path Opens;
    std::string Proposed, Row, Kept;
  };
  // The first case leaves the file dialog's last folder elsewhere than the program folder.
  const TCase cases[] = {
      {"a full name elsewhere", (elsewhere / "anders.txt").string(), "Return", true, elsewhere, "anders.txt",
       (elsewhere / "anders.txt").string(), (elsewhere / "anders.txt").string()},
      {"relative, backslash, folder spelt otherwise", "DATA\\rel.txt", "Return", true, program / "Data", "rel.txt",
       "DATA\\rel.txt", "DATA\\rel.txt"},
      // The dialog can only offer the name in the nearest folder that is there: taken as
      // offered, the name keeps its folder.
      {"relative, in a folder that is not there", "Fehlt\\neu.txt", "Return", true, program, "neu.txt",
       "Fehlt\\neu.txt", "Fehlt\\neu.txt"},
      {"relative, file dialog left with Escape", "data/rel.txt", "Escape", true, program / "Data", "rel.txt",
       "data/rel.txt", "data/rel.txt"},
      {"relative, property dialog cancelled", "Fehlt/neu.txt", "Return", false, program, "neu.txt",
       "Fehlt/neu.txt", "Fehlt/neu.txt"},
  };
  TDialogServiceScope realDialogs(&QtDialogService());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    reader->FileName = c.Stored;
    TFileDialogReader person(c.Key);
    std::string row;
    TModalScript modal;
    modal.Then([&](QDialog& dlg) {
      if (!QTest::qWaitForWindowExposed(&dlg) || !TXUser::Activate(dlg)) {
        ADD_FAILURE() << "the property dialog did not come up";
        return mrCancel;
      }
      QToolButton* browse = nullptr;
      for (QToolButton* b : dlg.findChildren<QToolButton*>())
        if (b->isVisible() && b->text() == QLatin1String("...")) browse = b;
      auto* edit = browse ? browse->parentWidget()->findChild<QLineEdit*>() : nullptr;
      if (!edit) {
        ADD_FAILURE() << "no file row";
        return mrCancel;
      }
      EXPECT_TRUE(User.Click(*browse));
      // The click returns once the file dialog it opened has closed.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !person.Folder.empty(); }, kWaitCapMs));
      row = edit->text().toStdString();
      TXUser::Activate(dlg);
      User.Click(c.Ok ? *Default_Dlg().OKBtn : *Default_Dlg().CancelBtn);
      if (!QTest::qWaitFor([&] { return !dlg.isVisible(); }, kWaitCapMs)) {
        ADD_FAILURE() << "the button did not close the property dialog";
        dlg.done(mrCancel);
      }
      return dlg.result();
    });
    EXPECT_EQ(reader->EditProperties(), c.Ok ? mrOk : mrCancel);
    EXPECT_EQ(person.Folder, c.Opens.string());
    EXPECT_EQ(person.Name, c.Proposed);
    EXPECT_EQ(row, c.Row);
    EXPECT_EQ(reader->FileName, c.Kept);
  }
}

}  // namespace
