// The memory editor with the real mouse and keyboard and real message boxes: an entry
// typed into a cell and left there while the user clicks OK or Cancel is checked as the
// editor closes. A valid one is stored with OK, a refused one is warned about once and
// not stored, and either button closes the editor, whatever the cell holds.
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

#include "UserInput.h"
#include "WindowManager.h"
#include "components/digital/BT_Memory.h"
#include "components/digital/DLG_HexEditor.h"
#include "platform/ui/QtDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

// The person at the screen reads each message box that comes up and confirms it with Return.
class TMessageReader {
 public:
  TMessageReader() {
    QObject::connect(&look_, &QTimer::timeout, [this] { Look(); });
    look_.start(20);
  }
  std::vector<std::string> Read;

 private:
  void Look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box == answered_ || !box->isVisible() || !TXUser::Activate(*box)) return;
    answered_ = box;
    Read.push_back(box->text().toStdString());
    Xdotool({"key", "Return"});
  }
  QTimer look_;
  QPointer<QMessageBox> answered_;
};

class MemoryEditorInput : public PanelOnTheServerTest {
 protected:
  void SetUp() override {
    PanelOnTheServerTest::SetUp();
    if (IsSkipped()) return;
    globals::LanguageIndex = 0;
    InstallComponentFamilies();
  }

  // The centre of a byte's cell in the hexadecimal view, in the grid's viewport.
  static QPoint CellCentre(THexEditor& e, int address) {
    return e.HexGrid->visualRect(e.HexGrid->model()->index(address / 8, address % 8)).center();
  }

  TXUser User;
};

TEST_F(MemoryEditorInput, OkAndCancelCloseTheEditorAndTakeInTheEntryBeingTyped) {
  struct TCase {
    const char* Path;
    std::vector<const char*> Keys;
    bool Ok;  // else Cancel
    int Result;
    std::uint8_t Byte;
    std::vector<std::string> Warnings;
  };
  const std::string refused = "Kein g\u00fcltiger HEX-Wert";
  const TCase cases[] = {
      {"a valid entry, OK", {"a", "b"}, true, mrOk, 0xAB, {}},
      {"a valid entry, Cancel", {"a", "b"}, false, mrCancel, 0x11, {}},
      {"a refused entry, OK", {"x", "y"}, true, mrOk, 0x11, {refused}},
      {"a refused entry, Cancel", {"x", "y"}, false, mrCancel, 0x11, {refused}},
  };
  TDialogServiceScope realBoxes(&QtDialogService());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    TBTROM rom;
    rom.Memory[1] = 0x11;
    TMessageReader person;
    TModalScript modal;
    modal.Then([&](QDialog& q) {
      auto& e = dynamic_cast<THexEditor&>(q);
      if (!QTest::qWaitForWindowExposed(&e) || !TXUser::Activate(e)) {
        ADD_FAILURE() << "the editor did not come up";
        return mrCancel;
      }
      EXPECT_TRUE(User.Click(*e.HexGrid->viewport(), CellCentre(e, 1)));
      for (const char* key : c.Keys) EXPECT_TRUE(User.Key(key));
      User.Click(c.Ok ? *e.Button1 : *e.Button2);
      if (!QTest::qWaitFor([&] { return !e.isVisible(); }, 3000)) {
        ADD_FAILURE() << "the button did not close the editor";
        e.done(mrCancel);
        if (!QTest::qWaitFor([&] { return !e.isVisible(); }, 3000)) ADD_FAILURE() << "nor did closing it from outside";
      }
      return e.result();
    });
    EXPECT_EQ(rom.EditProperties(), c.Result);
    EXPECT_EQ(rom.Memory[1], c.Byte);
    EXPECT_EQ(person.Read, c.Warnings);
  }
}

}  // namespace
