/*
 * Checks the example texts of number formats at two levels: FormatExamples as a plain function,
 * then the same texts as the dialog shows them in von and bis. The fixture's Show sets Kind and
 * hands it to the controls through ShowKind; from there the tests click and type, then read back
 * Kind, the enabled states and the labels. The language test builds a new dialog for each index.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "core/ui/DLG_Format.h"
#include "core/Format.h"
#include "core/Globals.h"

namespace {

struct ExampleCase {
  const char* name;
  TFormatExampleInput in;
  const char* min;
  const char* max;
};

// The return fills the struct by position, so the order of the parameters must match the fields of
// TFormatExampleInput.
TFormatExampleInput In(std::uint8_t kind, int vk, int nk, int stellen, std::string prefix = {},
                       std::string suffix = {}, bool plus = false) {
  return {kind, vk, nk, stellen, std::move(prefix), std::move(suffix), plus};
}

TEST(FormatExamples, Table) {
  const ExampleCase cases[] = {
      {"fixed 3.2", In(fk::Fixed, 3, 2, 4), "000,01", "999,99"},
      {"fixed 3.2 without leading zeros", In(fk::Fixed | fk::NoLeadingZeros, 3, 2, 4), "0,01", "999,99"},
      {"fixed 3.0", In(fk::Fixed, 3, 0, 4), "000", "999"},
      {"float 4", In(fk::Floating, 4, 2, 4), "0,001", "9999"},
      {"exp 3", In(fk::Exponential, 4, 2, 3), "0,01E-99", "9,99E+99"},
      {"prefix, suffix, plus, fixed 2.1", In(fk::Fixed, 2, 1, 4, "U=", " V", true), "U=-00,1 V", "U=+99,9 V"},
      {"hex 4", In(fk::Hex, 4, 2, 4), "0000", "FFFF"},
      {"bin 3", In(fk::Binary, 4, 2, 3), "000", "111"},
      {"unformatted", In(fk::Unformatted, 4, 2, 4, "T:"), "T:\"String\"", "T:\"String\""},
      {"plus only where a sign shows", In(fk::Hex, 4, 2, 2, "", "", true), "00", "FF"},
      {"prefix cut to ten characters", In(fk::Binary, 4, 2, 2, "ÄÖÜäöüßabcdef"), "ÄÖÜäöüßabc00", "ÄÖÜäöüßabc11"},
  };
  // Fixed with 3 and 2 digits gives 000,01 and 999,99. The prefix limit counts characters, not
  // UTF-8 bytes: ÄÖÜäöüßabc is ten characters but seventeen bytes.
  for (const ExampleCase& c : cases) {
    const auto [min, max] = FormatExamples(c.in);
    EXPECT_EQ(min, c.min) << c.name;
    EXPECT_EQ(max, c.max) << c.name;
  }
}

class FormatDlgTest : public ::testing::Test {
 protected:
  TFormatDlg dlg;
  void Show(std::uint8_t kind) {
    dlg.Kind = kind;
    dlg.ShowKind();
  }
};

TEST_F(FormatDlgTest, DefaultsAndShownKind) {
  EXPECT_EQ(dlg.VK->value(), 4);
  EXPECT_EQ(dlg.NK->value(), 2);
  EXPECT_EQ(dlg.fStellen->value(), 4);
  EXPECT_EQ(dlg.HelpContext, 18030);
  Show(fk::Fixed | fk::NoLeadingZeros);
  EXPECT_TRUE(dlg.FixedBtn->isChecked());
  EXPECT_TRUE(dlg.Zero->isChecked());
  EXPECT_EQ(dlg.von->text(), "0,01");
  // VK is 4 and NK is 2 by default, so the upper example is 9999,99; suppression turns the lower
  // one from 0000,01 into 0,01.
  EXPECT_EQ(dlg.bis->text(), "9999,99");
}

TEST_F(FormatDlgTest, KindButtonsEnableTheirControls) {
  Show(fk::Fixed);
  EXPECT_TRUE(dlg.VK->isEnabled());
  EXPECT_TRUE(dlg.Zero->isEnabled());
  EXPECT_FALSE(dlg.fStellen->isEnabled());
  dlg.HexBtn->click();
  EXPECT_FALSE(dlg.VK->isEnabled());
  EXPECT_FALSE(dlg.NK->isEnabled());
  EXPECT_FALSE(dlg.Zero->isEnabled());
  EXPECT_TRUE(dlg.fStellen->isEnabled());
  EXPECT_FALSE(dlg.cbPlus->isEnabled());
  dlg.UnformBtn->click();
  EXPECT_FALSE(dlg.fStellen->isEnabled());
  EXPECT_FALSE(dlg.VK->isEnabled());
  dlg.ExpBtn->click();
  EXPECT_TRUE(dlg.cbPlus->isEnabled());
  EXPECT_EQ(dlg.Kind, fk::Exponential);
}

TEST_F(FormatDlgTest, SuppressionAndBitSevenSurviveKindSwitches) {
  Show(fk::Fixed | 128);
  dlg.Zero->click();
  // A kind button must replace the kind alone: the suppression flag and bit 7 (128) ride along,
  // even through Hex, where the Zero box is disabled.
  EXPECT_EQ(dlg.Kind, fk::Fixed | fk::NoLeadingZeros | 128);
  dlg.HexBtn->click();
  EXPECT_EQ(dlg.Kind, fk::Hex | fk::NoLeadingZeros | 128);
  dlg.FixedBtn->click();
  EXPECT_EQ(dlg.Kind, fk::Fixed | fk::NoLeadingZeros | 128);
  EXPECT_TRUE(dlg.Zero->isChecked());
}

TEST_F(FormatDlgTest, ExamplesFollowEveryEdit) {
  Show(fk::Fixed);
  dlg.VK->setValue(2);
  dlg.NK->setValue(1);
  dlg.PrefixEdit->setText("U=");
  dlg.SuffixEdit->setText(" V");
  dlg.cbPlus->click();
  // With the plus option on, the lower example still carries the minus sign and the upper one
  // gains the plus.
  EXPECT_EQ(dlg.von->text(), "U=-00,1 V");
  EXPECT_EQ(dlg.bis->text(), "U=+99,9 V");
}

TEST(FormatDlgLanguage, EnglishAndFrenchTexts) {
  for (const auto& [lang, cancel, fixed, frame] : {std::tuple{1, "&Cancel", "&Fixed:", "Data frame"},
                                                   std::tuple{2, "&Annuler", "&Fixe:", "Trame"},
                                                   std::tuple{0, "&Abbrechen", "Komma &fest:", "Datenrahmen"}}) {
    globals::LanguageIndex = lang;
    TFormatDlg dlg;
    EXPECT_EQ(dlg.Button2->text(), QString::fromUtf8(cancel));
    EXPECT_EQ(dlg.FixedBtn->text(), QString::fromUtf8(fixed));
    EXPECT_EQ(dlg.GroupBox3->title(), QString::fromUtf8(frame));
  }
  // Tests that run later in the same process build their dialogs from this global, so it goes back
  // to 0.
  globals::LanguageIndex = 0;
}

}  // namespace
