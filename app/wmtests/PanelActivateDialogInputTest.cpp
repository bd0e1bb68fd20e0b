// The panel-activate component's dialog worked with the real keyboard over the panel
// numbers a project can hold though the dialog's spin runs from 1 to 50 only: such a
// number shows as the spin's nearest end and stays through OK while the row is left
// there; turned with the arrow keys, the row's number is taken, also where it ends as shown.
#include <QSpinBox>

#include "UserInput.h"
#include "WindowManager.h"
#include "frontpanel/bound/BT_FPActivate.h"

namespace {

class PanelActivateDialogInput : public MainWindowOnTheServerTest {
 protected:
  // The component's dialog, worked by `keys` on its panel number and left with OK;
  // returns the number as the dialog showed it first.
  std::string Edit(TBTFPActivate& component, const QStringList& keys) {
    std::string shown;
    const auto inDialog = [&](QDialog& dlg) {
      QSpinBox* panel = nullptr;
      for (QSpinBox* s : dlg.findChildren<QSpinBox*>())
        if (s->isVisible() && !panel) panel = s;
      ASSERT_NE(panel, nullptr) << "no panel number";
      shown = panel->text().toStdString();
      if (!User.Click(*panel)) ADD_FAILURE() << "the panel number took no click";
      for (const QString& key : keys)
        if (!User.Key(key)) ADD_FAILURE() << key.toStdString();
    };
    EXPECT_EQ(User.WorkElementDialog([&] { return component.EditProperties(); }, inDialog), mrOk);
    return shown;
  }

  TXUser User;
};

TEST_F(PanelActivateDialogInput, APanelNumberTheSpinDoesNotOfferStaysThroughOkAndTheArrowsTurnIt) {
  auto* fpa = dynamic_cast<TBTFPActivate*>(PlaceByName("TBTFPActivate"));
  ASSERT_NE(fpa, nullptr);
  const struct {
    std::int32_t stored;
    QStringList keys;
    std::string shown;
    std::int32_t left;
  } cases[] = {
      {60 | TBTFPActivate::kPrintBit, {}, "50", 60 | TBTFPActivate::kPrintBit},
      {60, {"Down"}, "50", 49},
      // Turned away and back: the number the person left it at.
      {60, {"Down", "Up"}, "50", 50},
      {0 | TBTFPActivate::kPrintBit, {}, "1", 0 | TBTFPActivate::kPrintBit},
      {0, {"Up"}, "1", 2},
      {7, {}, "7", 7},
  };
  for (const auto& c : cases) {
    fpa->Option = c.stored;  // as read from a project
    EXPECT_EQ(Edit(*fpa, c.keys), c.shown) << c.stored;
    EXPECT_EQ(fpa->Option, c.left) << c.stored;
    if (HasFatalFailure()) return;
  }
}

}  // namespace
