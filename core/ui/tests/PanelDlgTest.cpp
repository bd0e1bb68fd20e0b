/*
 * Tests the frame and background dialog without running it modally: controls are set or clicked
 * directly, then the colour fields and VorschauPanel are read. Colours come from
 * globals::FrontPanelColor or from a scripted colour dialog, depending on which radio button or
 * field is used. The global front panel colour and language are shared with other tests, so the
 * tests that change them set them again at the end.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "core/ui/DLG_Panel.h"
#include "core/Globals.h"
#include "testsupport/platform/TestDialogs.h"

namespace {

TEST(PanelDlg, MatchingThePanelTakesItsColourAtOnce) {
  TPanelDlg dlg;
  globals::FrontPanelColor = RGBColor(1, 2, 3);
  dlg.ColorShape->SetColor(clr::Red);
  dlg.rb_Individuell->setChecked(true);
  // setChecked above only prepares the state, as it does not emit clicked; click() acts like a
  // person and runs the handlers too.
  dlg.rb_Anpassen->click();
  EXPECT_EQ(dlg.ColorShape->Color(), RGBColor(1, 2, 3));
  EXPECT_EQ(dlg.VorschauPanel->Color, RGBColor(1, 2, 3));
  dlg.rb_BK_Anpassen->click();
  EXPECT_EQ(dlg.BK_Shape->Color(), RGBColor(1, 2, 3));
  globals::FrontPanelColor = 14215660;
}

TEST(PanelDlg, ClickOnAColourFieldPicksAColourAndChecksIndividual) {
  TPanelDlg dlg;
  TRecordingDialogs dialogs;
  dialogs.AnswerColor(clr::Lime);
  dlg.rb_BK_Anpassen->setChecked(true);
  QTest::mouseClick(dlg.BK_Shape, Qt::LeftButton);
  EXPECT_TRUE(dlg.rb_BK_Individuell->isChecked());
  EXPECT_EQ(dlg.BK_Shape->Color(), clr::Lime);
  EXPECT_EQ(dlg.VorschauPanel->ShapeColor, clr::Lime);
}

TEST(PanelDlg, PreviewFollowsTheFrameSettings) {
  TPanelDlg dlg;
  dlg.cb_Outer->setCurrentIndex(pbRaised);
  dlg.cb_Inner->setCurrentIndex(pbLowered);
  dlg.se_Bevel->setValue(3);
  dlg.se_Border->setValue(4);
  EXPECT_EQ(dlg.VorschauPanel->BevelOuter, pbRaised);
  EXPECT_EQ(dlg.VorschauPanel->BevelInner, pbLowered);
  EXPECT_EQ(dlg.VorschauPanel->BevelWidth, 3);
  EXPECT_EQ(dlg.VorschauPanel->BorderWidth, 4);
}

TEST(PanelDlg, TransparentDisablesTheFrameControlsAndHidesThePreview) {
  TPanelDlg dlg;
  dlg.cb_Transparent->click();
  for (QWidget* w : std::initializer_list<QWidget*>{dlg.GroupBox1, dlg.GroupBox2, dlg.GroupBox3, dlg.GroupBox4,
                                                    dlg.se_Border, dlg.se_Bevel, dlg.cb_Outer, dlg.cb_Inner,
                                                    dlg.rb_Individuell, dlg.rb_Anpassen, dlg.rb_BK_Individuell,
                                                    dlg.rb_BK_Anpassen, dlg.ColorShape, dlg.BK_Shape})
    EXPECT_FALSE(w->isEnabled());
  // The dialog itself is never shown, so isVisible would be false either way; isHidden tells
  // whether the preview itself was hidden.
  EXPECT_TRUE(dlg.VorschauPanel->isHidden());
  dlg.cb_Transparent->click();
  EXPECT_TRUE(dlg.se_Border->isEnabled());
  EXPECT_FALSE(dlg.VorschauPanel->isHidden());
}

TEST(PanelDlg, LanguageTexts) {
  // The texts are chosen while the dialog is built, so the index must be set before each
  // constructor.
  globals::LanguageIndex = 1;
  TPanelDlg en;
  EXPECT_EQ(en.windowTitle(), "Frame & Background");
  EXPECT_EQ(en.cb_Outer->itemText(2), "Raised");
  globals::LanguageIndex = 2;
  TPanelDlg fr;
  EXPECT_EQ(fr.cb_Inner->itemText(1), QString::fromUtf8("Enfoncé"));
  globals::LanguageIndex = 0;
  TPanelDlg de;
  EXPECT_EQ(de.cb_Inner->itemText(2), QString::fromUtf8("Erhöhung"));
  EXPECT_EQ(de.HelpContext, 5200);
}

}  // namespace
