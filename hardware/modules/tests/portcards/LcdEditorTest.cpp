// The LCD screen editor and the format dialog offscreen: inserts added,
// deleted, moved and formatted through the handlers, the controls each kind
// enables, the preview's size per display type, the texts per language, the
// driver's dialog taking what the editor holds, and pictures of both forms.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include "PortCardsFixtures.h"
#include "core/ui/DLG_Default.h"
#include "hardware/modules/DLG_LCD.h"
#include "hardware/modules/IO_LCD.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/TestModal.h"

namespace portcards_test {
namespace {

// Exercises the screen editor by setting its widgets and calling its handlers directly, then
// reading back the inserts, list texts and pictures that result. The editor is one shared dialog
// reached through LCDDlg, and the language is a global, so both are state that tests would pass on
// to each other. SetUp therefore installs the form and remembers the language, and TearDown frees
// the editor and restores the language before the base fixture ends. Most tests get the dialog
// through Editor, which chooses a program and an insert kind and refreshes the view.
class LcdEditor : public PortCardTest {
 protected:
  void SetUp() override {
    PortCardTest::SetUp();
    InstallLCDForm();
    savedLanguage_ = globals::LanguageIndex;
  }
  void TearDown() override {
    FreeLCDDlg();
    globals::LanguageIndex = savedLanguage_;
    PortCardTest::TearDown();
  }
  // The editor on program `program`, its list of kinds on `kind`.
  static TLCDDlg& Editor(int program = 0, int kind = 1) {
    TLCDDlg& e = LCDDlg();
    e.cbScreen->setCurrentIndex(program);
    // The kind selected here is the one AddBtnClick creates.
    e.lbInsertType->setCurrentRow(kind);
    e.UpdateView();
    return e;
  }
  // Returns the visible list entries, one descriptor per insert in program order, so a stale list
  // shows up even when the inserts themselves are right.
  static std::vector<std::string> Listed(const TLCDDlg& e) {
    std::vector<std::string> v;
    for (int i = 0; i < e.lbProgramm->count(); ++i) v.push_back(e.lbProgramm->item(i)->text().toStdString());
    return v;
  }
  int savedLanguage_ = 0;
};

TEST_F(LcdEditor, InsertsAreAddedMovedFormattedAndDeletedThroughTheHandlers) {
  TLCDDlg& e = Editor(5, ikInt);
  EXPECT_EQ(Listed(e), (std::vector<std::string>{"TEXT(\"ABC\")"}));
  e.AddBtnClick();
  EXPECT_EQ(Listed(e), (std::vector<std::string>{"TEXT(\"ABC\")", "INT(IN0)"}));
  EXPECT_EQ(e.lbProgramm->currentRow(), 1) << "the new insert is selected";
  EXPECT_FALSE(e.cbKanal->isHidden());
  EXPECT_TRUE(e.FormatBtn->isEnabled());

  e.seZeile->setValue(3);
  e.seSpalte->setValue(7);
  e.cbKanal->setCurrentIndex(4);
  // Inserts are held by unique_ptr, so this reference survives changes to the list but ends when
  // DelBtnClick removes the insert.
  TInsert& added = *e.Screens[5]->Inserts[1];
  EXPECT_EQ(added.Row, 3);
  EXPECT_EQ(added.Column, 7);
  EXPECT_EQ(Listed(e)[1], "INT(IN4)");

  // The script answers the first dialog with OK. Nothing is scripted for the second
  // FormatBtnClick, which ends as a cancel and must leave the insert alone.
  TModalScript user;
  user.Then([](QDialog& d) {
    auto& f = static_cast<TLCDFormatDLG&>(d);
    f.seDigits->setValue(3);
    // This box means the reverse of the field behind it: unchecked sets ZeroFill to true.
    f.ZeroBox->setChecked(false);
    f.SignBox->setChecked(false);
    return mrOk;
  });
  e.FormatBtnClick();
  EXPECT_EQ(user.Shown, (std::vector<std::string>{"INT(IN4)"}));
  EXPECT_EQ(added.Digits, 3);
  EXPECT_TRUE(added.ZeroFill) << "the box says no leading zeros";
  EXPECT_FALSE(added.Sign);
  e.FormatBtnClick();  // cancelled: nothing changes
  EXPECT_EQ(added.Digits, 3);
  e.Screens[5]->BuildRows();
  // Row 3 is Rows[2] and column 7 is index 6. The insert is unbound here, so it shows its sample,
  // three nines without a sign column.
  EXPECT_EQ(e.Screens[5]->Rows[2].substr(6, 3), "999");

  // The first insert: a text, no channel.
  e.lbProgramm->setCurrentRow(0);
  EXPECT_TRUE(e.cbKanal->isHidden());
  EXPECT_FALSE(e.FormatBtn->isEnabled());
  e.TextEdit->setText("Hallo");
  // Called by hand, as the handler is what carries the edited text into the insert and the list.
  e.TextEditChange();
  EXPECT_EQ(Listed(e)[0], "TEXT(\"Hallo\")");

  e.lbProgramm->setCurrentRow(1);
  e.DelBtnClick();
  EXPECT_EQ(Listed(e), (std::vector<std::string>{"TEXT(\"Hallo\")"}));
  // Deleting the last entry moves the selection to the one before it, so the next delete works
  // without a new choice.
  EXPECT_EQ(e.lbProgramm->currentRow(), 0);
  e.DelBtnClick();
  EXPECT_TRUE(Listed(e).empty());
  e.DelBtnClick();  // nothing left to delete
  EXPECT_TRUE(e.Screens[5]->Inserts.empty());
  EXPECT_EQ(e.Screens[4]->Inserts.size(), 1u) << "other programs untouched";
}

TEST_F(LcdEditor, TheFormatDialogEnablesTheControlsOfTheKind) {
  // Each digit of Enabled stands for one control in the order of the controls array below, so both
  // must change together. For ikBin, "1011000" means digits, high text and low text are enabled.
  struct TCase {
    std::uint8_t Kind;
    const char* Enabled;  // digits, decimals, high, low, sign, zero, right
    int DigitsMax;
  } cases[] = {{ikInt, "1000111", 8},     {ikFixed, "1100111", 8}, {ikFloat, "1000111", 8}, {ikExp, "1000101", 8},
               {ikHex, "1000000", 8},     {ikBool, "0011000", 8},  {ikBin, "1011000", 8},   {ikBar, "1000001", 20},
               {ikString, "1000000", 20}, {ikTime, "0000000", 8}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(lcd::KindItems()[c.Kind]);
    TInsert insert;
    insert.Kind = c.Kind;
    TLCDFormatDLG f;
    // Type 12 has 20 columns, the same number as the digits limit expected for %BAR and $STRING.
    f.Load(insert, 12);
    const QWidget* controls[] = {f.seDigits, f.seDecimals, f.HighEdit, f.LowEdit, f.SignBox, f.ZeroBox, f.RightBox};
    std::string enabled;
    for (const QWidget* w : controls) enabled += w->isEnabled() ? '1' : '0';
    EXPECT_EQ(enabled, c.Enabled);
    EXPECT_EQ(f.seDigits->maximum(), c.DigitsMax);
    EXPECT_EQ(f.windowTitle().toStdString(), insert.Descriptor());
  }
}

TEST_F(LcdEditor, ThePreviewIsSizedByTheDisplayType) {
  TLCDDlg& e = Editor();
  for (const int type : {0, 2, 10, 11, 12}) {
    SCOPED_TRACE(lcd::TypeItems()[static_cast<std::size_t>(type)]);
    e.TypeCombo->setCurrentIndex(type);
    EXPECT_EQ(e.PreviewType, type);
    // Each character cell is 8 by 16 pixels, with 8 and 4 pixels added around them. Type 12 with
    // 20 columns and 4 rows gives 168 by 68.
    EXPECT_EQ(e.PaintBox1->width(), LcdTypeColumns(type) * 8 + 8);
    EXPECT_EQ(e.PaintBox1->height(), LcdTypeRows(type) * 16 + 4);
  }
}

TEST_F(LcdEditor, ALaterInsertTakesTheCellsOfTheEarlierOneInThePreview) {
  // Each program against one whose earlier insert shows only what stays of it.
  struct TText {
    const char* Text;
    int Column;
  };
  // In the first case ABC covers QQQ completely, so the earlier insert must look like three
  // blanks. In the second, XYZW starts at column 6 and leaves only the A of ABC at column 5.
  const struct {
    TText Earlier, Later, EarlierAsShown;
  } cases[] = {{{"QQQ", 5}, {"ABC", 5}, {"   ", 5}}, {{"ABC", 5}, {"XYZW", 6}, {"A", 5}}};
  TLCDDlg& e = Editor(3);
  // Builds the program from nothing and paints it into an image without showing the dialog.
  // UpdateView has to run before the selection, because the list must hold the new inserts before
  // its second row can be chosen. The later insert is selected in both pictures, so the selection
  // can't cause a difference.
  const auto preview = [&e](const TText& earlier, const TText& later) {
    TLCDScreen& screen = *e.Screens[3];
    screen.Inserts.clear();
    for (const TText& t : {earlier, later}) {
      auto insert = std::make_unique<TInsert>();
      insert->Text = t.Text;
      insert->Column = t.Column;
      screen.Inserts.push_back(std::move(insert));
    }
    e.UpdateView();
    e.lbProgramm->setCurrentRow(1);
    QImage image(e.PaintBox1->size(), QImage::Format_RGB32);
    QPainter p(&image);
    e.PaintBox1Paint(p);
    return image;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Earlier.Text) + " under " + c.Later.Text);
    EXPECT_TRUE(preview(c.Earlier, c.Later) == preview(c.EarlierAsShown, c.Later));
  }
}

TEST_F(LcdEditor, TextsFollowTheLanguage) {
  struct TCase {
    int Language;
    const char* Cancel;
    const char* Program;
    const char* Row;
    const char* Clear;
    const char* Screen;
    const char* Channel;
    const char* Digits;
    const char* Zero;
  } cases[] = {{1, "&Cancel", "Program", "Row", "Clear display on stop", "Screen 10 ($0A)", "Input 3", "Digits",
                "No leading &zero"},
               {2, "&Annuler", "Programme", "Ligne", "Affichage clair sur l´arrêt", "Écran 10 ($0A)", "Entrée 3",
                "Chiffres", "Aucun &zéro principal"},
               {0, "&Abbrechen", "Programm", "Zeile:", "Anzeige bei Stop löschen", "Schirm 10 ($0A)", "Eingang 3",
                "Stellen:", "Führende &Nullen unterdrücken"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Language);
    globals::LanguageIndex = c.Language;
    TLCDDlg& e = LCDDlg();
    // The shared editor lives on from one language to the next, so it must be told to reload its
    // texts. The format dialog below is created after the language is set and needs no such call.
    e.Localise();
    EXPECT_EQ(e.CancelBtn->text().toStdString(), c.Cancel);
    EXPECT_EQ(e.ProgramGroup->title().toStdString(), c.Program);
    EXPECT_EQ(e.RowLabel->text().toStdString(), c.Row);
    EXPECT_EQ(e.ClearCheck->text().toStdString(), c.Clear);
    // The entry shows the program number in decimal and in hex.
    EXPECT_EQ(e.cbScreen->itemText(10).toStdString(), c.Screen);
    EXPECT_EQ(e.cbScreen->count(), 256);
    EXPECT_EQ(e.cbKanal->itemText(3).toStdString(), c.Channel);
    TLCDFormatDLG f;
    EXPECT_EQ(f.DigitsLabel->text().toStdString(), c.Digits);
    EXPECT_EQ(f.ZeroBox->text().toStdString(), c.Zero);
  }
}

TEST_F(LcdEditor, TheDriversDialogTakesWhatTheEditorHolds) {
  TLCD d;
  d.Control().DisplayType = 5;
  d.CurrentScreen = 9;
  d.KonfigDlg = d.CreateKonfigDialog();
  // Hands the driver's display type, current program and screens to the shared editor;
  // setKonfigData below takes the edited state back.
  d.getKonfigData();
  TLCDDlg* e = ExistingLCDDlg();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->TypeCombo->currentIndex(), 5);
  EXPECT_EQ(e->cbScreen->currentIndex(), 9);
  EXPECT_EQ(e->Screens[9]->Inserts.front()->Text, "[#9]");
  e->Screens[9]->Inserts.front()->Text = "neu";
  e->TypeCombo->setCurrentIndex(12);
  e->ClearCheck->setChecked(true);
  // The address text is read as hex, and the result must reach both the driver and its control
  // port.
  d.AddressText = "0378";
  d.setKonfigData();
  EXPECT_EQ(d.Screens[9]->Inserts.front()->Text, "neu");
  EXPECT_EQ(d.Control().DisplayType, 12);
  EXPECT_TRUE(d.ClearOnStop);
  EXPECT_EQ(d.BaseAddress, 0x378);
  EXPECT_EQ(d.Control().BaseAddress, 0x378);

  // Another driver never takes programs it did not hand over.
  TLCD other;
  // The editor still holds the first driver's programs at this point, and this driver never called
  // getKonfigData, so its own default text must remain.
  other.setKonfigData();
  EXPECT_EQ(other.Screens[9]->Inserts.front()->Text, "[#9]");
  // Ends the dialog while its driver still exists.
  d.KonfigDlg.reset();
}

TEST_F(LcdEditor, Screenshots) {
  globals::LanguageIndex = 1;
  TLCDDlg& e = Editor(0, ikText);
  TLCDScreen& s = *e.Screens[0];
  s.Inserts.front()->Text = "Tank 1";
  auto level = std::make_unique<TInsert>();
  level->Kind = ikInt;
  level->Column = 10;
  level->Digits = 4;
  s.Inserts.push_back(std::move(level));
  auto bar = std::make_unique<TInsert>();
  bar->Kind = ikBar;
  bar->Row = 2;
  // Twenty digits make the bar as wide as the 20 columns of the type chosen below.
  bar->Digits = 20;
  s.Inserts.push_back(std::move(bar));
  auto note = std::make_unique<TInsert>();
  note->Row = 3;
  note->Text = "Füllstand";
  s.Inserts.push_back(std::move(note));
  e.TypeCombo->setCurrentIndex(12);
  e.show();
  // Selects the INT insert, the same one the format dialog is loaded with afterwards.
  e.lbProgramm->setCurrentRow(1);
  EXPECT_TRUE(SaveScreenshot(e, "lcd-editor.png"));
  e.hide();

  TLCDFormatDLG f;
  f.Load(*s.Inserts[1], 12);
  f.show();
  EXPECT_TRUE(SaveScreenshot(f, "lcd-format-dialog.png"));
  f.hide();
}

}  // namespace
}  // namespace portcards_test
