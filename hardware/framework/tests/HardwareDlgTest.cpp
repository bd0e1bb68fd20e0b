// The hardware connections dialog on settings files written for the test:
// the rows of each section, which selections may be changed together, what
// the change writes, what saving keeps, and the maker's links dialog.
#include "testsupport/hardware/HwFixtures.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <array>
#include <fstream>

#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/framework/DLG_Hardware.h"
#include "hardware/framework/IO_Com_D.h"
#include "hardware/framework/IO_MIDI.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/FakeDevices.h"
#include "testsupport/platform/FakeMedia.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Each test follows one path: Write puts settings text into a file in a temporary directory and
// loads it into the real dialog, Select picks rows in NewGrid, Change runs the change step with a
// scripted answer, and Saved writes the file back and reads one key from it. NewGrid items count
// from 0, while the rows of Cell and Grid hold data from 1 on, so item 0 and row 1 are the same
// connection.
class ConnectionsDialog : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    // The check lets a table that already exists be used again. The member Dlg is constructed
    // before SetUp runs, so the table may be built after the dialog object but still comes before
    // the first LoadFromIni.
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  void Write(const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadFromIni reads it. Opening it truncates, so a second Write in the same test
    // replaces the first text instead of adding to it.
    std::ofstream(File) << text;
    Dlg.LoadFromIni(File);
  }
  void Select(std::initializer_list<int> items) {
    // Cleared first so that the selection is exactly the given items. An empty list leaves nothing
    // selected.
    Dlg.NewGrid->clearSelection();
    for (int i : items) Dlg.NewGrid->topLevelItem(i)->setSelected(true);
  }
  std::string Shown(int item, int column) const { return Dlg.NewGrid->topLevelItem(item)->text(column).toStdString(); }
  // The change step with the user choosing item `choice` (or typing `text`) and OK.
  void Change(int choice, const std::string& text = {}) {
    // The answer is queued before ChangeClick, because the modal dialog has to be answered before
    // that call can return.
    TModalScript script;
    script.Then([&](QDialog&) {
      // The kind of the first row's editor decides which argument counts: a list takes `choice`
      // and ignores `text`, an edit field takes `text` and ignores `choice`. An edit field called
      // without a text is therefore emptied.
      auto* editor = Default_Dlg().PropScrollbox->Row(0)->Editor.get();
      if (auto* combo = dynamic_cast<TComboPropEditor*>(editor)) combo->SetItemIndex(choice);
      if (auto* edit = dynamic_cast<TEditPropEditor*>(editor)) edit->SetText(text);
      return mrOk;
    });
    Dlg.ChangeClick();
  }
  std::string Saved(const std::string& section, const std::string& key) {
    // Each call saves over the file that was loaded, then reads it through a fresh TIniFile, so
    // the answer comes from the disk and not from the dialog. The default "(none)" tells a missing
    // key from an empty value.
    Dlg.SaveToIni(File);
    TIniFile ini(File);
    return ini.ReadString(section, key, "(none)");
  }

  // The order of these members matters: File is built from Dir, and destruction runs backwards, so
  // the dialog goes before the directory object.
  TTempDir Dir;
  std::filesystem::path File = Dir / "TEMP.INI";
  THardware_Dlg Dlg;
};

TEST_F(ConnectionsDialog, RowsOfEverySectionInFileAndKeyOrder) {
  Write("[2.JS1]\nName=Pad\nJoystick#=1\n[1.MIDI-1]\nName=Thru\nMIDIOUT=1\nMIDIIN=2\n[1.X1]\nName=Plain\n"
        "[1.LPT1]\nName=Printer\nBasisadresse=0378\n");
  // Four sections also give four rows, but not one each: 1.X1 has no connection key and gets none,
  // while 1.MIDI-1 gets two. Its file lists MIDIOUT first, yet the MIDI IN row comes first, so
  // within a section the dialog's own key order counts, and between sections the order of the
  // file.
  const std::vector<std::vector<std::string>> rows = {
      {"2.JS1", "Pad", "JOYST", "1"},
      {"1.MIDI-1", "Thru", "MIDI IN", "2"},
      {"1.MIDI-1", "Thru", "MIDI OUT", "1"},
      {"1.LPT1", "Printer", "PORT", "0378"},
  };
  ASSERT_EQ(Dlg.DataRows(), static_cast<int>(rows.size()));
  for (int r = 0; r < Dlg.DataRows(); ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Dlg.Cell(c, r + 1), rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
  EXPECT_EQ(Dlg.NewGrid->headerItem()->text(2).toStdString(), "Verbindung");
}

TEST_F(ConnectionsDialog, NoSectionsShowTheOneRowThatCannotBeChosen) {
  Write("");
  // The notice is an item of the tree itself, so an empty project gives a count of 1, not 0. With
  // its selectable flag cleared it can't enable the change button.
  ASSERT_EQ(Dlg.NewGrid->topLevelItemCount(), 1);
  EXPECT_EQ(Shown(0, 1), "Projekt verwendet keine Hardware");
  EXPECT_EQ(Shown(0, 0), "-");
  EXPECT_FALSE(Dlg.NewGrid->topLevelItem(0)->flags() & Qt::ItemIsSelectable);
  EXPECT_FALSE(Dlg.ChangeBtn->isEnabled());
}

TEST_F(ConnectionsDialog, ChangeOnlyForSelectionsOfOneKind) {
  Write("[1.COMD1]\nName=A\nCOM=1\n[1.COMD2]\nName=B\nCOM=2\n[1.LPT1]\nName=C\nBasisadresse=0378\n");
  // Items 0 and 1 are COM connections and item 2 is a printer port. {0, 1} shares one kind and may
  // be changed together, {0, 1, 2} mixes two kinds and may not, and an empty selection has nothing
  // to change.
  const struct {
    std::vector<int> Items;
    bool Enabled;
  } cases[] = {{{}, false}, {{0}, true}, {{0, 1}, true}, {{0, 1, 2}, false}, {{2}, true}};
  for (const auto& c : cases) {
    Dlg.NewGrid->clearSelection();
    for (int i : c.Items) Dlg.NewGrid->topLevelItem(i)->setSelected(true);
    EXPECT_EQ(Dlg.ChangeBtn->isEnabled(), c.Enabled) << c.Items.size();
  }
  // Disabled: the change step does nothing, not even open its dialog.
  Select({0, 1, 2});
  // This script has no answer queued. It is there for its record: Shown stays empty when no dialog
  // came up.
  TModalScript script;
  Dlg.ChangeClick();
  EXPECT_TRUE(script.Shown.empty());
  Select({0, 1});
  // One choice goes to both selected rows. Entry 3 of the list is COM3, so both sections store 3,
  // and the unselected printer port keeps 0378.
  Change(3);
  EXPECT_EQ(Saved("1.COMD1", "COM"), "3");
  EXPECT_EQ(Saved("1.COMD2", "COM"), "3");
  EXPECT_EQ(Saved("1.LPT1", "Basisadresse"), "0378");
  EXPECT_TRUE(Dlg.ChangeBtn->isEnabled());
}

// The COM list names each number's device, one named in the port file too; the
// number stays what is stored.
TEST_F(ConnectionsDialog, ComListShowsTheDevices) {
  // The port file has to be in place before the dialog opens and its list is filled.
  std::filesystem::create_directories(files::ProgramDir() / "Settings");
  std::ofstream(files::ProgramDir() / "Settings" / "ComPorts.ini") << "[Ports]\nCOM2=/dev/ttyAMA0\n";
  Write("[1.COMD1]\nName=A\nCOM=2\n");
  Select({0});
  std::vector<std::string> items;
  int shown = -1;
  TModalScript script;
  script.Then([&](QDialog&) {
    auto* combo = static_cast<TComboPropEditor*>(Default_Dlg().PropScrollbox->Row(0)->Editor.get())->Combo;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    // The list can be read only while the dialog is open, so the script copies the texts and the
    // index out for the checks after ChangeClick.
    shown = combo->currentIndex();
    // Cancel, so that the last check sees the stored number untouched by the visit.
    return mrCancel;
  });
  Dlg.ChangeClick();
  // One entry stands before COM1, so 100 entries reach up to COM99 and the index equals the COM
  // number. The port file supplies the device of COM2, COM1 and COM5 have one without being named
  // there, and COM40 has none and shows its bare name.
  ASSERT_EQ(items.size(), 100u);
  EXPECT_EQ(items[1], "COM1 \u2013 /dev/ttyS0");
  EXPECT_EQ(items[2], "COM2 \u2013 /dev/ttyAMA0");
  EXPECT_EQ(items[5], "COM5 \u2013 /dev/ttyUSB0");
  EXPECT_EQ(items[40], "COM40");
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(Saved("1.COMD1", "COM"), "2");
}

// A long device name of the chosen number is cut in the middle of the closed box, not
// at its end, and is whole in the box's tool tip.
TEST_F(ConnectionsDialog, ChosenComEntryKeepsBothEndsInTheClosedBox) {
  const std::string path = "/dev/serial/by-id/usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0";
  std::filesystem::create_directories(files::ProgramDir() / "Settings");
  std::ofstream(files::ProgramDir() / "Settings" / "ComPorts.ini") << "[Ports]\nCOM7=" << path << "\n";
  Write("[1.COMD1]\nName=A\nCOM=7\n");
  Select({0});
  std::string shown, tip;
  TModalScript script;
  script.Then([&](QDialog&) {
    const auto& row = static_cast<const TComboPropEditor&>(*Default_Dlg().PropScrollbox->Row(0)->Editor);
    // ShownText is what the closed box displays after shortening, while the tool tip carries the
    // full entry, so both are taken from the same open row.
    shown = row.ShownText();
    tip = row.Combo->toolTip().toStdString();
    return mrCancel;
  });
  Dlg.ChangeClick();
  const std::string whole = "COM7 \u2013 " + path;
  EXPECT_EQ(tip, whole);
  const std::size_t cut = shown.find("\u2026");
  ASSERT_NE(cut, std::string::npos) << shown;
  // The lengths count bytes, not characters. "COM7" and a space take 5, the dash takes 3 in UTF-8,
  // and the next space and "/de" fill the 12, so the number and the start of the path must
  // survive. The last 5 bytes are "port0", the end that tells similar devices apart.
  EXPECT_EQ(shown.substr(0, 12), whole.substr(0, 12)) << shown;
  EXPECT_EQ(whole.substr(whole.size() - 5), shown.substr(shown.size() - 5)) << shown;
}

TEST_F(ConnectionsDialog, AddressesAreStoredAsFourHexDigits) {
  Write("[1.LPT1]\nName=C\nBasisadresse=0378\n[1.TCP1]\nName=N\nADDRESS=10.0.0.1\n");
  Select({0});
  // The row has an edit field, so the 0 is ignored. "3bc" comes back in upper case and padded to
  // four digits, in the grid as well as in the file.
  Change(0, "3bc");
  EXPECT_EQ(Dlg.Cell(3, 1), "03BC");
  EXPECT_EQ(Saved("1.LPT1", "Basisadresse"), "03BC");
  Select({1});
  // The network address is typed into an edit field too, but it must be stored as typed, without
  // the hexadecimal treatment.
  Change(0, "192.168.100.200");
  EXPECT_EQ(Saved("1.TCP1", "ADDRESS"), "192.168.100.200");
}

TEST_F(ConnectionsDialog, MidiDevicesByNameWhenTheyExist) {
  TestMidi().Inputs = {"Keys", "Pads"};
  TestMidi().Outputs = {"Synth"};
  // Stored device numbers count from 1: MIDIIN=2 is the second input, "Pads", and MIDIOUT=1 the
  // first output, "Synth". No input has number 7, so that row shows the number itself.
  Write("[1.MIDI-1]\nName=In\nMIDIIN=7\n[1.MIDI-2]\nName=In2\nMIDIIN=2\n[1.MIDI-3]\nName=Out\nMIDIOUT=1\n");
  EXPECT_EQ(Shown(0, 3), "7");
  EXPECT_EQ(Shown(1, 3), "Pads");
  EXPECT_EQ(Shown(2, 3), "Synth");
  Select({0});
  // Entry 1 of the list is stored as 1, and the row then shows that device's name in place of the
  // number 7.
  Change(1);
  EXPECT_EQ(Shown(0, 3), "Keys");
  EXPECT_EQ(Saved("1.MIDI-1", "MIDIIN"), "1");
}

// A number the list does not hold (a device this machine does not list, a port
// beyond the list) is shown as such, kept by an OK without a choice, and changed
// only by choosing another entry.
TEST_F(ConnectionsDialog, AValueTheListLacksIsShownAsSuchAndKeptUntilAnotherIsChosen) {
  TestMidi().Inputs = {"Keys", "Pads"};
  TestMidi().Outputs = {"Synth"};
  const struct {
    // This field holds the settings text handed to Write, not the path that the fixture keeps
    // under the same name.
    const char* File;
    const char* Key;
    const char* Shown;
    int Choice;  // the first entry that stands for a device or port
  } cases[] = {{"[1.COMD1]\nName=A\nCOM=100\n", "COM", "COM100 (hier nicht vorhanden)", 1},
               {"[1.LPT1]\nName=P\nLPT=7\n", "LPT", "LPT7 (hier nicht vorhanden)", 1},
               {"[1.MIDI-1]\nName=In\nMIDIIN=7\n", "MIDIIN", "7 (hier nicht vorhanden)", 0},
               {"[1.MIDI-2]\nName=Out\nMIDIOUT=3\n", "MIDIOUT", "3 (hier nicht vorhanden)", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    Write(c.File);
    const std::string section = Dlg.Cell(0, 1);
    // Taken from the grid before the dialog opens, because the text shown for a missing entry,
    // such as "COM100 (hier nicht vorhanden)", is not what may be written to the file.
    const std::string stored = Dlg.Cell(3, 1);
    Select({0});
    std::string shown;
    TModalScript script;
    script.Then([&](QDialog&) {
      shown = static_cast<TComboPropEditor&>(*Default_Dlg().PropScrollbox->Row(0)->Editor).Text();
      // OK without touching the list. The notice for a missing device must not be turned into a
      // number or replaced by the first entry.
      return mrOk;
    });
    Dlg.ChangeClick();
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(Saved(section, c.Key), stored) << "after OK without a choice";
    Select({0});
    Change(c.Choice);
    // In these lists the index of an entry is also the number stored for it, so the choice itself
    // gives the expected text.
    EXPECT_EQ(Saved(section, c.Key), std::to_string(c.Choice)) << "after choosing another entry";
  }
}

TEST_F(ConnectionsDialog, EveryOpeningStartsWithNothingSelected) {
  Write("[1.COMD1]\nName=A\nCOM=1\n[1.COMD2]\nName=B\nCOM=2\n");
  Select({1});
  ASSERT_TRUE(Dlg.ChangeBtn->isEnabled());
  Dlg.LoadFromIni(File);
  EXPECT_TRUE(Dlg.NewGrid->selectedItems().isEmpty());
  // Data rows start at 1, so 0 stands for no row. Without this reset a reload would leave the
  // change step pointing at a row of the earlier list.
  EXPECT_EQ(Dlg.SelectedRow, 0);
  EXPECT_FALSE(Dlg.ChangeBtn->isEnabled());
}

TEST_F(ConnectionsDialog, SavingARowKeepsTheOtherKindsOfItsSection) {
  Write("[1.MIDI-1]\nName=Thru\nMIDIIN=2\nMIDIOUT=1\n");
  // Row 1 is MIDI IN and row 2 MIDI OUT of the same section. The cell is edited directly, without
  // the change step, so only saving is tested: it must write MIDIOUT=5 without dropping the MIDIIN
  // key beside it.
  Dlg.Grid->item(2, 3)->setText("5");  // the MIDI OUT row
  EXPECT_EQ(Saved("1.MIDI-1", "MIDIIN"), "2");
  EXPECT_EQ(Saved("1.MIDI-1", "MIDIOUT"), "5");
}

TEST_F(ConnectionsDialog, ValueThatIsNoIntegerShowsTheErrorAndChangesNothing) {
  Write("[1.COMD1]\nName=A\nCOM=COM1\n");
  Select({0});
  TRecordingDialogs dialogs;
  TModalScript script;
  // "COM1" can't be converted to a number. The failure has to end inside ChangeClick as one
  // message, before the property dialog opens, and the text in the file has to stay as it was.
  EXPECT_NO_THROW(Dlg.ChangeClick());
  EXPECT_TRUE(script.Shown.empty());
  ASSERT_EQ(dialogs.Requests.size(), 1u);
  EXPECT_EQ(dialogs.Last().Text, "'COM1' is not a valid integer value");
  EXPECT_EQ(Saved("1.COMD1", "COM"), "COM1");
}

TEST_F(ConnectionsDialog, JoystickByTheAnsweringDevices) {
  // Devices count from 0 here, but names and stored numbers count from 1, so device 1 is "Joystick
  // #2" and is stored as 2.
  TestJoystick().Device(1);  // only the second device answers
  Write("[1.JS1]\nName=Pad\nJoystick#=0\n");
  Select({0});
  std::vector<std::string> items;
  TModalScript script;
  script.Then([&](QDialog&) {
    auto& combo = static_cast<TComboPropEditor&>(*Default_Dlg().PropScrollbox->Row(0)->Editor);
    // Walking through the entries also leaves the last one chosen. The OK below therefore stores
    // "Joystick #2", which is entry 1 of the list but number 2 in the file: the number comes from
    // the device and not from its place in the list.
    for (int i = 0; i < combo.ItemCount(); ++i) {
      combo.SetItemIndex(i);
      items.push_back(combo.Text());
    }
    return mrOk;
  });
  Dlg.ChangeClick();
  EXPECT_EQ(items, (std::vector<std::string>{"Kein", "Joystick #2"}));
  EXPECT_EQ(Saved("1.JS1", "Joystick#"), "2");
}

class ConnectionsDialogLanguage : public ConnectionsDialog, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    // The language index is global, so it is put back to 0 for the tests that run afterwards.
    globals::LanguageIndex = 0;
    ConnectionsDialog::TearDown();
  }
};

// Every heading, row text and button text is shown whole in each language.
TEST_P(ConnectionsDialogLanguage, ScreenshotShowsEveryTextWhole) {
  globals::LanguageIndex = GetParam();
  // A dialog of its own, built after the language is set. The fixture's Dlg was constructed before
  // the test body ran and so before this language was chosen.
  THardware_Dlg dlg;
  TestMidi().Inputs = {"Keys"};
  std::ofstream(File) << "[1.LPT1]\nName=Drucker-Port\nBasisadresse=0378\n[1.COMD1]\nName=COM-Port\nCOM=2\n"
                         "[1.JS1]\nName=GamePad\nJoystick#=1\n[2.MIDI-1]\nName=MIDI IN message\nMIDIIN=1\n"
                         "[2.TCP1]\nName=TCP\nADDRESS=127.0.0.1\n";
  dlg.LoadFromIni(File);
  dlg.NewGrid->topLevelItem(1)->setSelected(true);
  // The dialog has to be shown before anything is measured, because Qt settles the final widths
  // and positions when the window is laid out.
  dlg.show();
  // The test parameter indexes this array as well as the language, so a further value in the
  // instantiation below needs a further file name here.
  const char* names[] = {"hardware-connections-dialog.png", "hardware-connections-dialog-en.png",
                         "hardware-connections-dialog-fr.png"};
  EXPECT_TRUE(SaveScreenshot(dlg, names[GetParam()]));
  QTreeWidget& grid = *dlg.NewGrid;
  const QFontMetrics fm = grid.fontMetrics();
  for (int c = 0; c < grid.columnCount(); ++c) {
    const QString heading = grid.headerItem()->text(c);
    EXPECT_GE(grid.header()->sectionSize(c), grid.header()->sectionSizeHint(c)) << heading.toStdString();
    for (int i = 0; i < grid.topLevelItemCount(); ++i) {
      const QString text = grid.topLevelItem(i)->text(c);
      EXPECT_GE(grid.columnWidth(c), fm.horizontalAdvance(text)) << text.toStdString();
    }
    // The right edge of each column, its position plus its width, must lie inside the visible part
    // of the list, with one pixel to spare. This catches columns that are wide enough for their
    // text but push the last one out of sight.
    EXPECT_LE(grid.header()->sectionPosition(c) + grid.header()->sectionSize(c), grid.viewport()->width() + 1)
        << heading.toStdString() << " reaches past the list";
  }
  for (const QPushButton* b : {dlg.ChangeBtn, dlg.OK_Btn, dlg.CancelBtn}) {
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    EXPECT_TRUE(dlg.rect().contains(b->geometry())) << b->text().toStdString();
  }
  EXPECT_LE(dlg.OK_Btn->geometry().right(), dlg.CancelBtn->x());
  dlg.hide();
}

INSTANTIATE_TEST_SUITE_P(Languages, ConnectionsDialogLanguage, ::testing::Values(0, 1, 2));

TEST_F(ConnectionsDialog, WithoutABrowserTheMakerLinksOpenThroughTheShellAndAreWrittenBack) {
  TIniFile links(Dir / "HardwareLinks.ini");
  links.WriteString("TCOM_D", "Link1", "https://example.com/a");
  links.WriteString("TCOM_D", "Link3", "https://example.com/c");
  TCOM_D driver;
  // The carriage return breaks the name into two lines on the sheet. A window title has one line,
  // so a space is expected in its place.
  driver.Name = "COM-Port\r(direkt)";
  // No browser is set up in this test, so a link button has to go through the shell, which records
  // each call instead of opening anything.
  TRecordingShell shell;
  std::string title;
  std::vector<std::string> shown;
  TModalScript script;
  script.Then([&](QDialog& d) {
    auto& dlg = static_cast<THerstellerDlg&>(d);
    title = dlg.windowTitle().toStdString();
    for (QLineEdit* e : {dlg.LinkEdit1, dlg.LinkEdit2, dlg.LinkEdit3}) shown.push_back(e->text().toStdString());
    EXPECT_TRUE(shell.Calls.empty()) << "nothing opens by itself";
    dlg.LinkBtn3->click();
    // Link2 was never stored, so its field starts empty. The new text must reach the settings file
    // once the window is closed with OK.
    dlg.LinkEdit2->setText("https://example.com/b");
    return mrOk;
  });
  ShowManufacturerInfo(driver, &links);
  EXPECT_EQ(title, "COM-Port (direkt)");
  EXPECT_EQ(shown, (std::vector<std::string>{"https://example.com/a", "", "https://example.com/c"}));
  ASSERT_EQ(shell.Calls.size(), 1u);
  EXPECT_EQ(shell.Calls[0].Target, "https://example.com/c");
  EXPECT_EQ(links.ReadString("TCOM_D", "Link2", ""), "https://example.com/b");
  // Without the file: empty links, nothing written.
  TModalScript none;
  none.Then([&](QDialog& d) {
    EXPECT_EQ(static_cast<THerstellerDlg&>(d).LinkEdit1->text().toStdString(), "");
    return mrOk;
  });
  ShowManufacturerInfo(driver, nullptr);
}

// With a browser the window shows the first stored link at once and its buttons
// navigate it; nothing goes to the desktop's browser.
TEST_F(ConnectionsDialog, TheMakerWindowsBrowserShowsTheFirstStoredLink) {
  struct TCase {
    std::array<const char*, 3> Links;
    std::vector<std::string> Log;
  };
  // The log shows that the first link that isn't empty is opened, wherever it stands: with Link1
  // empty, Link2 is used and Link3 left alone. With three empty links the browser is still created
  // but not sent anywhere.
  const TCase cases[] = {
      {{"https://example.com/a", "https://example.com/b", ""}, {"create", "navigate https://example.com/a"}},
      {{"", "https://example.com/b", "https://example.com/c"}, {"create", "navigate https://example.com/b"}},
      {{"", "", "https://example.com/c"}, {"create", "navigate https://example.com/c"}},
      {{"", "", ""}, {"create"}},
  };
  for (const TCase& c : cases) {
    TIniFile links(Dir / "HardwareLinks.ini");
    // All three keys are written in each round, empty ones too, so that a link edited in the round
    // before can't carry over through the shared file.
    for (int i = 0; i < 3; ++i) links.WriteString("TCOM_D", "Link" + std::to_string(i + 1), c.Links[i]);
    TCOM_D driver;
    TFakeBrowsers browsers;
    TRecordingShell shell;
    std::vector<std::string> atOpening;
    TModalScript script;
    script.Then([&](QDialog& d) {
      auto& dlg = static_cast<THerstellerDlg&>(d);
      // Copied before the script does anything, since the button click below adds to the same log.
      atOpening = browsers.Log;
      EXPECT_EQ(browsers.LastParent, dlg.BrowserArea);
      dlg.LinkEdit3->setText("https://example.com/neu");
      // The button must use the text now in the field, not the link that was stored when the
      // window opened.
      dlg.LinkBtn3->click();
      dlg.resize(640, 480);
      // The browser follows its area and not the window: after both resizes its bounds must be 600
      // by 300, not 640 by 480.
      dlg.BrowserArea->resize(600, 300);
      return mrOk;
    });
    ShowManufacturerInfo(driver, &links);
    EXPECT_EQ(atOpening, c.Log) << c.Links[0] << c.Links[1] << c.Links[2];
    EXPECT_EQ(browsers.Log.back(), "navigate https://example.com/neu");
    EXPECT_EQ(browsers.LastBounds.Width(), 600);
    EXPECT_EQ(browsers.LastBounds.Height(), 300);
    EXPECT_TRUE(shell.Calls.empty());
    EXPECT_EQ(browsers.Live, nullptr) << "the browser goes with the window";
  }
}

}  // namespace
