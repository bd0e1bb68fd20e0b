// The SENDRA configuration form offscreen: channel selection, the groups each
// mode shows, editing, files, languages, the stand-alone OK, and the driver
// dialogs' pictures.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "OrvikFixtures.h"
#include "core/Format.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/modules/DLG_Sendra.h"
#include "platform/Dialogs.h"
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"

namespace {

// Drives the SENDRA configuration form through its widgets and handlers, then checks both the
// widgets and the form's Config, since each is expected to follow the other. Form() puts the
// shared form into a known language, channel and mode, while some tests build a TSendraConfigForm
// of their own for a second or stand-alone instance. The program directory and language are
// process-wide globals, so SetUp saves and TearDown restores them around each test. File choices
// and warnings go to TRecordingDialogs, which answers and records them, so no test waits for a
// user.
class SendraFormTest : public OrvikRigTest {
 protected:
  void SetUp() override {
    OrvikRigTest::SetUp();
    // The table outlives a single test, so it is built only when no earlier test in the process
    // has done so.
    if (!TranslationTableExists()) BuildTranslationTable();
    savedDir_ = globals::ProgramDir;
    savedLanguage_ = globals::LanguageIndex;
    // Paths built from ProgramDir now lead into this test's temporary directory.
    globals::ProgramDir = dir_.Path();
  }
  void TearDown() override {
    // The form goes first, while the globals and the rig it was used with are still in place; the
    // rest is undone in the reverse order of SetUp.
    FreeSendraConfigForm();
    globals::ProgramDir = savedDir_;
    globals::LanguageIndex = savedLanguage_;
    OrvikRigTest::TearDown();
  }
  // The program's form in English with channel ch in mode `mode`.
  static TSendraConfigForm& Form(int ch = 0, int mode = -1) {
    // A negative mode leaves the channel's mode as it is. Otherwise the mode is written straight
    // into Config, which by itself updates no widget and applies none of the defaults that
    // ModeComboChange sets.
    TSendraConfigForm& f = CreateSendraConfigForm();
    f.LanguageCombo->setCurrentIndex(1);
    if (mode >= 0) f.Config.Channels[static_cast<std::size_t>(ch)].Mode = static_cast<std::uint8_t>(mode);
    f.ChannelCombo->setCurrentIndex(ch);
    // Called by hand because Qt reports no index change when the combo already stands on ch, and
    // the widgets would then keep showing the previous mode.
    f.ChannelComboChange();
    return f;
  }
  // Asks for the widget's own hidden flag. isVisible() would be false for every child as long as
  // the form itself is not on screen, as in most of these tests.
  static bool Shown(QWidget* w) { return !w->isHidden(); }

  TTempDir dir_;
  std::filesystem::path savedDir_;
  int savedLanguage_ = 0;
};

TEST_F(SendraFormTest, ChannelListAndDropDownSelectEachOther) {
  TSendraConfigForm& f = Form();
  for (int k : {0, 4, 11}) {
    // The list runs opposite to the drop-down: row k is channel 11 - k, so row 0 is channel 11
    // (C5) and row 4 is channel 7.
    f.ChannelList->setCurrentRow(k);
    EXPECT_EQ(f.ChannelCombo->currentIndex(), 11 - k) << "list item " << k;
  }
  for (int ch : {0, 6, 11}) {
    f.ChannelCombo->setCurrentIndex(ch);
    EXPECT_EQ(f.ChannelList->currentRow(), 11 - ch) << "channel " << ch;
  }
  // Entries from 12 on are differential pairs. The list has only 12 rows, so choosing one must
  // clear the list selection instead of leaving a stale row marked.
  f.ChannelCombo->setCurrentIndex(14);
  EXPECT_EQ(f.ChannelList->currentRow(), -1);
  EXPECT_EQ(f.ChannelList->count(), 12);
  EXPECT_EQ(f.ChannelList->item(0)->text().toStdString(), "Channel C5 - Disabled");
  EXPECT_EQ(f.ChannelCombo->itemText(12).toStdString(), "DIFF C0-C1");
}

TEST_F(SendraFormTest, GroupsShownPerChannelAndMode) {
  struct Row {
    int Channel, Mode;
    bool Alarm, Limits, Sensor, Vref, SensorEnabled, ModeEnabled;
    int Modes;
  };
  // Limits and sensor groups belong to modes 1 and 5, the alarm group to mode 4 and the reference
  // voltage to mode 5 alone. Channels 0 to 3 offer five modes; 7, 8 and 14 offer a sixth, index 5.
  // Differential channel 14 shows limits and sensor even in mode 0, but its mode, name and sensor
  // settings are locked.
  const Row rows[] = {
      {0, 0, false, false, false, false, true, true, 5},  {1, 1, false, true, true, false, true, true, 5},
      {2, 4, true, false, false, false, true, true, 5},   {3, 2, false, false, false, false, true, true, 5},
      {7, 5, false, true, true, true, true, true, 6},     {8, 3, false, false, false, false, true, true, 6},
      {14, 0, false, true, true, false, false, false, 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("channel " + std::to_string(r.Channel) + " mode " + std::to_string(r.Mode));
    TSendraConfigForm& f = Form(r.Channel, r.Mode);
    EXPECT_EQ(Shown(f.AlarmGroup), r.Alarm);
    EXPECT_EQ(Shown(f.LimitsGroup), r.Limits);
    // Hiding the group does not set the flag of the label inside it, so this stays true even in
    // rows where the limits group is hidden.
    EXPECT_EQ(Shown(f.HighText), true) << "inside the limits group";
    EXPECT_EQ(Shown(f.SensorGroup), r.Sensor);
    EXPECT_EQ(Shown(f.VrefGroup), r.Vref);
    EXPECT_EQ(f.SensorGroup->isEnabled(), r.SensorEnabled);
    EXPECT_EQ(f.ModeCombo->isEnabled(), r.ModeEnabled);
    EXPECT_EQ(f.NameEdit->isEnabled(), r.ModeEnabled);
    EXPECT_EQ(f.ModeCombo->count(), r.Modes);
    EXPECT_TRUE(f.LimitsGroup->isEnabled());
  }
}

TEST_F(SendraFormTest, ChosenModeResetsTheChannel) {
  TSendraConfigForm& f = Form(8);
  TChannelData& c = f.Config.Channels[8];
  // Each value differs from the mode 5 default expected below, so a field that the reset skipped
  // would show.
  c.Name = "xx";
  c.High = 77;
  c.Factor = 3;
  c.Offset = 2;
  c.Unit = "kg";
  f.ModeCombo->setCurrentIndex(5);
  f.ModeComboChange();
  EXPECT_EQ(c.Mode, 5);
  EXPECT_EQ(c.Name, "C2-ADC");
  EXPECT_EQ(c.High, 4);
  EXPECT_EQ(c.Low, 1);
  EXPECT_EQ(c.Factor, 1.0f);
  EXPECT_EQ(c.Offset, 0.0f);
  EXPECT_EQ(c.Unit, "V");
  EXPECT_EQ(f.NameEdit->text().toStdString(), "C2-ADC");
  EXPECT_TRUE(Shown(f.VrefGroup));
  // Channel 8 sits in row 11 - 8 = 3; its list text has to follow the new mode as well.
  EXPECT_EQ(f.ChannelList->item(3)->text().toStdString(), "Channel C2 - ADC sensor input");
}

TEST_F(SendraFormTest, EditsAndTheirFallbacks) {
  struct Row {
    int Channel, Mode;
    double High;
  };
  // Text that is no number gives the upper limit of the mode, not zero: 90 in mode 1 and 4 in mode
  // 5.
  for (const Row& r : {Row{1, 1, 90}, Row{6, 5, 4}}) {
    TSendraConfigForm& f = Form(r.Channel, r.Mode);
    f.HighEdit->setText(QStringLiteral("abc"));
    f.HighEditChange();
    EXPECT_EQ(f.Config.Channels[static_cast<std::size_t>(r.Channel)].High, r.High);
  }
  TSendraConfigForm& f = Form(6, 5);
  TChannelData& c = f.Config.Channels[6];
  // Surrounding blanks and a decimal comma are accepted, so this reads as 0.5.
  f.LowEdit->setText(QStringLiteral(" 0,5 "));
  f.LowEditChange();
  EXPECT_EQ(c.Low, 0.5);
  f.FactorEdit->setText(QStringLiteral("x"));
  f.FactorEditChange();
  EXPECT_EQ(c.Factor, 1.0f);
  f.ConditionCombo->setCurrentIndex(47);
  EXPECT_EQ(c.AlarmCondition, 47);
  EXPECT_EQ(f.ConditionCombo->count(), 48);
  EXPECT_EQ(f.ConditionCombo->itemText(0).toStdString(), "B0 is high");
  EXPECT_EQ(f.ConditionCombo->itemText(47).toStdString(), "DIFF C4-C5 is high or low");
  struct Source {
    int Index;
    bool Enabled;
    int Vref;
  };
  // Starting from 3000 makes the first two source changes visible: source 1 fixes 1100 and locks
  // the field, source 2 unlocks it and sets 5000. Source 0 is then entered with 5000 already
  // there.
  f.VrefSpin->setValue(3000);
  for (const Source& s : {Source{1, false, 1100}, Source{2, true, 5000}, Source{0, true, 5000}}) {
    f.VrefSourceCombo->setCurrentIndex(s.Index);
    EXPECT_EQ(f.VrefSpin->isEnabled(), s.Enabled) << s.Index;
    EXPECT_EQ(f.VrefSpin->value(), s.Vref) << s.Index;
    EXPECT_EQ(c.Vref, s.Vref) << s.Index;
  }
}

TEST_F(SendraFormTest, LimitTextsWithTheRawValueForAdc) {
  TSendraConfigForm& f = Form(6, 5);
  TChannelData& c = f.Config.Channels[6];
  c.Vref = 5000;
  c.High = 2.5;
  c.Low = 1;
  c.Unit = "V";
  f.ChannelComboChange();
  // 2.5 V is half of the 5000 mV reference, so the raw value is half of a 10-bit range: 512, or
  // 0200h. 1 V is a fifth, a little under 205, and is shown as 00CDh = 205, so the raw value is
  // rounded and not cut off.
  EXPECT_EQ(f.HighText->text().toStdString(), LocalizeDecimalSeparator("2.50") + " V = 0200h");
  EXPECT_EQ(f.LowText->text().toStdString(), LocalizeDecimalSeparator("1.00") + " V = 00CDh");
  EXPECT_EQ(f.RangeHigh->text().toStdString(), LocalizeDecimalSeparator("5.00") + " V");
  TSendraConfigForm& t = Form(0, 1);
  t.Config.Channels[0].High = 22;
  t.ChannelComboChange();
  // The two escaped bytes are the degree sign in UTF-8. A temperature channel shows no raw value
  // after it.
  EXPECT_EQ(t.HighText->text().toStdString(), LocalizeDecimalSeparator("22.00") + " \xC2\xB0");
  EXPECT_EQ(t.RangeLow->text().toStdString(), LocalizeDecimalSeparator("-55.00") + " ");
}

TEST_F(SendraFormTest, SaveThenLoadRoundTripsChannelsAndTrailer) {
  TSendraConfigForm& f = Form(6, 5);
  f.Config.Channels[6].Name = "Druck";
  // The last of the 16 channels, with a negative value, shows that the whole array is written and
  // the sign survives.
  f.Config.Channels[15].High = -3;
  f.ComSpin->setValue(7);
  f.MemoryCombo->setCurrentIndex(1);
  const std::filesystem::path file = dir_.Path() / "b.SENDRA";
  TRecordingDialogs dialogs;
  dialogs.AnswerValue(file.string());
  f.SaveClick();
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(dialogs.Last().Filter, "SENDRACONFIG [*.SENDRA]|*.SENDRA");

  // A second form that has seen none of the edits, so the values compared below must have come
  // through the file.
  TSendraConfigForm g;
  dialogs.AnswerValue(file.string());
  g.LoadClick();
  EXPECT_EQ(g.ComSpin->value(), 7);
  EXPECT_EQ(g.MemoryCombo->currentIndex(), 1);
  EXPECT_EQ(g.LanguageCombo->currentIndex(), 1);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(g.Config.Channels[i].Name, f.Config.Channels[i].Name) << i;
    EXPECT_EQ(g.Config.Channels[i].Mode, f.Config.Channels[i].Mode) << i;
    EXPECT_EQ(g.Config.Channels[i].High, f.Config.Channels[i].High) << i;
  }
}

// Every caption of the form whole in its control: labels, buttons, group titles,
// the entries of every list and of every drop-down in its field.
std::vector<std::string> CutTexts(QWidget& form) {
  std::vector<std::string> cut;
  // Ampersands mark shortcut keys and are not drawn, so they are removed before measuring with the
  // widget's own font. Only texts wider than the room are collected, so an empty result means that
  // everything fits.
  const auto check = [&cut](const QWidget& w, const QString& text, int room) {
    QString drawn = text;
    drawn.remove(QLatin1Char('&'));
    if (!drawn.isEmpty() && w.fontMetrics().horizontalAdvance(drawn) > room) cut.push_back(drawn.toStdString());
  };
  // Pictures have no text to measure, and wrapped labels may use several lines, so a single-line
  // width says nothing about them.
  for (QLabel* l : form.findChildren<QLabel*>())
    if (l->pixmap().isNull() && !l->wordWrap()) check(*l, l->text(), l->contentsRect().width());
  for (QPushButton* b : form.findChildren<QPushButton*>()) check(*b, b->text(), b->width() - 8);
  for (QGroupBox* g : form.findChildren<QGroupBox*>()) check(*g, g->title(), g->width() - 16);
  for (QListWidget* l : form.findChildren<QListWidget*>())
    for (int i = 0; i < l->count(); ++i) check(*l, l->item(i)->text(), l->viewport()->width() - 8);
  for (QComboBox* c : form.findChildren<QComboBox*>()) {
    // The style is asked for the text field alone; the full width of the combo would include the
    // arrow button and let cut entries pass.
    QStyleOptionComboBox option;
    option.initFrom(c);
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
    for (int i = 0; i < c->count(); ++i) check(*c, c->itemText(i), field.width());
  }
  return cut;
}

TEST_F(SendraFormTest, EveryTextFitsInEveryLanguageAndMode) {
  TSendraConfigForm& f = Form(8);
  // Shown first so that the widths measured are those of the laid-out form. Channel 8 is used
  // because it offers all six modes.
  f.show();
  f.ConnectLabel->show();
  for (int language : {0, 1}) {
    f.LanguageCombo->setCurrentIndex(language);
    for (int mode = 0; mode <= 5; ++mode) {
      SCOPED_TRACE("language " + std::to_string(language) + ", mode " + std::to_string(mode));
      f.Config.Channels[8].Mode = static_cast<std::uint8_t>(mode);
      f.ChannelComboChange();
      // Comparing with an empty list, not just its size, prints the cut texts themselves on
      // failure.
      EXPECT_EQ(CutTexts(f), std::vector<std::string>{});
    }
  }
  f.hide();
}

TEST_F(SendraFormTest, LanguageOfTheDialogAndOfTheStandAloneProgram) {
  // 2 is neither of the languages chosen in the form here (0 and 1), so any write to the global by
  // the dialog would be noticed.
  globals::LanguageIndex = 2;
  TSendraConfigForm& f = Form();
  f.show();
  EXPECT_EQ(globals::LanguageIndex, 2) << "the dialog keeps its language to itself";
  EXPECT_EQ(f.windowTitle().toStdString(), "Orvik /SENDRA - Configuration");
  f.LanguageCombo->setCurrentIndex(0);
  EXPECT_EQ(globals::LanguageIndex, 2);
  EXPECT_EQ(f.windowTitle().toStdString(), "Orvik /SENDRA - Konfiguration");
  EXPECT_EQ(f.ModeCombo->itemText(1).toStdString(), "DS18B20 Temp.-Sensor");
  f.hide();

  // Built with true, the form acts as the whole program, and its language choice does reach the
  // global.
  TSendraConfigForm alone(true);
  alone.LanguageCombo->setCurrentIndex(1);
  alone.show();
  EXPECT_EQ(globals::LanguageIndex, 1);
  alone.hide();
}

TEST_F(SendraFormTest, StandAloneOkWithFailingUploadWarnsAndStaysOpen) {
  struct Row {
    int Language;
    const char* Text;
    const char* Caption;
  };
  for (const Row& r : {Row{0, "Übertragung zum Gerät fehlgeschlagen!", "Upload"},
                       Row{1, "Upload!", "Upload to device failed"}}) {
    TSendraConfigForm alone(true);
    alone.LanguageCombo->setCurrentIndex(r.Language);
    alone.ComSpin->setValue(0);
    alone.show();
    // Created anew in each round, so the count of one request covers this OK only.
    TRecordingDialogs dialogs;
    alone.OkClick();
    ASSERT_EQ(dialogs.Requests.size(), 1u);
    EXPECT_EQ(dialogs.Last().Text, r.Text);
    EXPECT_EQ(dialogs.Last().Caption, r.Caption);
    EXPECT_TRUE(alone.isVisible());
    EXPECT_FALSE(std::filesystem::exists(TSendraConfigForm::RecentFile()));
    alone.hide();
  }
  // Must come after the loop: this OK writes the recent file, which the loop expects not to exist.
  TSendraConfigForm& f = Form();
  f.OkClick();
  EXPECT_EQ(f.result(), mrOk);
  EXPECT_TRUE(std::filesystem::exists(TSendraConfigForm::RecentFile())) << "OK in the dialog saves the last file";
}

TEST_F(SendraFormTest, StandAloneProgramNames) {
  struct Row {
    const char* Name;
    bool StandAlone;
  };
  // The directory is ignored and a lower-case .exe ending is optional, but the comparison is
  // case-sensitive, so neither "sendra_config.exe" nor "Sendra_Config.EXE" counts.
  for (const Row& r : {Row{"Sendra_Config", true}, Row{"/opt/k/Sendra_Config.exe", true},
                       Row{"sendra_config.exe", false}, Row{"Sendra_Config.EXE", false}, Row{"korvix40", false}})
    EXPECT_EQ(IsSendraStandAlone(r.Name), r.StandAlone) << r.Name;
}

TEST_F(SendraFormTest, DriverDialogTakesTheFormsConfigurationOnlyAfterOk) {
  TNelmor_SENDRA d;
  d.Config->Channels[0].Name = "Old";
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
  TPropScrollbox& rows = DialogSheet(*d.KonfigDlg);
  TDialogProp* formRow = nullptr;
  // Finds the row that opens the form by its type, not its position; with several such rows the
  // last would be taken.
  for (int i = 0; i < rows.RowCount(); ++i)
    if (auto* p = dynamic_cast<TDialogProp*>(rows.Row(i))) formRow = p;
  ASSERT_NE(formRow, nullptr);
  TSendraConfigForm& f = *SendraConfigForm();
  EXPECT_EQ(f.Config.Channels[0].Name, "Old");
  f.Config.Channels[0].Name = "New";
  f.ComSpin->setValue(4);
  // The result is set and the close handler called by hand, so no modal dialog has to run. Cancel
  // leaves the driver's "Old" in place, while the form keeps "New" for the OK that follows.
  d.FormResult = mrCancel;
  formRow->OnAfterClose(formRow);
  EXPECT_EQ(d.Config->Channels[0].Name, "Old");
  d.FormResult = mrOk;
  formRow->OnAfterClose(formRow);
  EXPECT_EQ(d.Config->Channels[0].Name, "New");
  EXPECT_EQ(d.ComRow->ItemIndex(), 4);
  // Released while the driver and the shared form, which TearDown frees later, both still exist.
  d.KonfigDlg.reset();
}

TEST_F(SendraFormTest, Screenshots) {
  TSendraConfigForm& f = Form(7, 5);
  f.show();
  EXPECT_TRUE(SaveScreenshot(f, "sendra-config-form.png"));
  f.hide();
  // Set before the driver's dialog is created, so that its captions are built in this language;
  // TearDown puts the old one back.
  globals::LanguageIndex = 1;
  TNelmorFreq freq;
  freq.KonfigDlg = freq.CreateKonfigDialog();
  freq.getKonfigData();
  freq.KonfigDlg->FitToRows();
  EXPECT_TRUE(SaveScreenshot(DialogWindow(*freq.KonfigDlg), "orvik-freq-dialog.png"));
  freq.KonfigDlg.reset();
}

}  // namespace
