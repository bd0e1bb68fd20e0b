// The configuration tree worked with the real mouse: an entry double-clicked opens
// its settings, and what the dialog changed about being settable while running shows
// on the entries as soon as the dialog is closed, not only when the tree is opened again.
#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "UserInput.h"
#include "WindowManager.h"
#include "app/DLG_Objektliste.h"
#include "core/FP_Element.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "testsupport/platform/TestModal.h"

namespace {

class ConfigTreeInput : public PanelOnTheServerTest {
 protected:
  void SetUp() override {
    PanelOnTheServerTest::SetUp();
    if (IsSkipped()) return;
    ShowMainWindow();
  }

  // The settable-while-running row of the open property dialog.
  static QCheckBox* RuntimeRow() {
    TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
    for (int i = 0; i < sheet.RowCount(); ++i)
      if (sheet.Row(i)->Caption == Translate("Zur Laufzeit einstellbar"))
        if (auto* check = dynamic_cast<TCheckPropEditor*>(sheet.Row(i)->Editor.get())) return check->Check;
    return nullptr;
  }
  // Green and bold, as an entry settable while running is drawn.
  static bool StandsOut(const QTreeWidgetItem& item) {
    return item.foreground(0).color() == QColor(0, 128, 0) && item.font(0).bold();
  }

  TXUser User;
};

TEST_F(ConfigTreeInput, EntryShowsWhatItsDialogChanged) {
  TIOBauteil* led = PlaceByName("TBTLed");
  ASSERT_NE(led, nullptr);
  ASSERT_NE(led->PanelElement, nullptr);
  TFP_Element& element = *led->PanelElement;
  // The box clicked once in the panel element's dialog: ticked, then unticked again.
  for (const bool from : {false, true}) {
    SCOPED_TRACE(from ? "settable, unticked" : "not settable, ticked");
    element.RuntimeEditable = from;
    bool clicked = false, before = !from, after = from;
    TModalScript modal;
    modal.Then([&](QDialog& d) {
      auto& tree = dynamic_cast<TObjektliste&>(d);
      if (!QTest::qWaitForWindowExposed(&tree) || !TXUser::Activate(tree)) {
        ADD_FAILURE() << "the tree did not come up";
        return mrOk;
      }
      QTreeWidgetItem* entry = nullptr;
      for (QTreeWidgetItemIterator it(tree.VTree); *it; ++it)
        if ((*it)->text(0).contains("->")) entry = *it;
      if (!entry) {
        ADD_FAILURE() << "no entry of the panel element";
        return mrOk;
      }
      tree.VTree->setCurrentItem(nullptr);
      before = StandsOut(*entry);
      tree.VTree->scrollToItem(entry);
      EXPECT_TRUE(User.DoubleClick(*tree.VTree->viewport(), tree.VTree->visualItemRect(entry).center()));
      // Looked at without the selection's colours.
      tree.VTree->setCurrentItem(nullptr);
      after = StandsOut(*entry);
      EXPECT_TRUE(User.Click(*tree.Button1));
      return mrOk;
    });
    // The settings dialog the double click opens: the box clicked, then OK.
    modal.Then([&](QDialog& d) {
      QCheckBox* box = nullptr;
      if (!QTest::qWaitForWindowExposed(&d) || !TXUser::Activate(d) || !(box = RuntimeRow())) {
        ADD_FAILURE() << "the settings dialog did not come up with its run-time row";
        return mrCancel;
      }
      clicked = User.Click(*box) && box->isChecked() != from;
      EXPECT_TRUE(User.Click(*Default_Dlg().OKBtn));
      return mrOk;
    });
    Form->Action("Anwendung1")->trigger();
    EXPECT_EQ(modal.PendingSteps(), 0u);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(before, from);
    EXPECT_EQ(element.RuntimeEditable, !from);
    EXPECT_EQ(after, !from) << "the entry is still drawn as before its dialog";
  }
}

}  // namespace
