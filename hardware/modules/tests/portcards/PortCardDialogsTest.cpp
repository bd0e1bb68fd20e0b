// The port cards' dialogs offscreen: rows that rebuild ports show only in the
// editor while stopped, their changes show in the pins panel before OK and
// Cancel takes them back; the fixed card's information box; pictures.
#include "PortCardsFixtures.h"

#include <QDir>
#include <QFrame>
#include <QImage>

#include "TestPaths.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/platform/TestDialogs.h"

namespace portcards_test {
namespace {

// Finds a row by its caption and hands out its editor, which the sheet keeps owning. No match
// gives null, and the tests take that null as proof that a row was left out, so a caption must be
// spelled exactly as the card writes it.
TPropEditor* PortCardRow(TIOInterface& d, const std::string& caption) {
  TPropScrollbox& sheet = DialogSheet(*d.KonfigDlg);
  for (int i = 0; i < sheet.RowCount(); ++i)
    if (sheet.Row(i)->Caption == caption) return sheet.Row(i)->Editor.get();
  return nullptr;
}

// The running flag is set before the dialog is created, since the set of rows depends on it;
// getKonfigData comes last, once KonfigDlg exists.
void OpenPortCardDialog(TIOInterface& d, bool running) {
  d.InSimulation = running;
  d.InRuntimeMode = false;
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
}

// Chooses an item as the user does: the row's change event follows.
void Choose(TPropEditor* row, int index) {
  // The cast is unchecked, so the row must exist and be a combo box.
  auto* combo = static_cast<TComboPropEditor*>(row);
  combo->SetItemIndex(index);
  if (combo->OnChange) combo->OnChange();
}

QString PortCardScreenshot(const char* name) {
  // QImage::save creates no directories, so the folder has to exist before a picture is written.
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  return QStringLiteral(KORVIX_BUILD_DIR "/screenshots/") + QLatin1String(name);
}

class PortCardDialogs : public PortCardTest {};

// Item 0 means input and item 1 output. Ports holds A, B, the lower half of C and then its upper
// half, so "Port CH" is Ports[3]. In the restored state A and the lower half are outputs, which
// gives 8 + 4 = 12 pins.
TEST_F(PortCardDialogs, Chip8255DirectionsShowBeforeOkAndCancelRestoresThem) {
  T8255Interface d;
  OpenPortCardDialog(d, false);
  ASSERT_NE(PortCardRow(d, "Basisadresse [hex]"), nullptr);
  ASSERT_NE(PortCardRow(d, "Port CH"), nullptr);
  Choose(PortCardRow(d, "Port A"), 0);
  Choose(PortCardRow(d, "Port CH"), 1);
  EXPECT_TRUE(d.Ports[0]->IsInput);
  EXPECT_EQ(d.Ports[0]->Name, "8255 Port A als Eingang");
  EXPECT_FALSE(d.Ports[3]->IsInput);
  EXPECT_EQ(d.Ports[3]->Name, "8255 Port C als Ausgang (Bit 4..7)");

  d.RestoreKonfigData();
  EXPECT_FALSE(d.Ports[0]->IsInput);
  EXPECT_EQ(d.Ports[0]->Name, "8255 Port A als Ausgang");
  EXPECT_TRUE(d.Ports[3]->IsInput);
  EXPECT_EQ(d.NumOutputs, 12);

  // Confirmed with the rows: the control word follows.
  OpenPortCardDialog(d, false);
  Choose(PortCardRow(d, "Port B"), 1);
  DialogSheet(*d.KonfigDlg).WriteBack();
  d.setKonfigData();
  // With B switched to output, just the upper half of C is still an input: 0x80 for the mode word
  // plus 0x08 gives 0x88, and the outputs grow from 12 to 20.
  EXPECT_EQ(d.ControlWord, 0x88);
  EXPECT_EQ(d.NumOutputs, 20);
}

TEST_F(PortCardDialogs, Chip8255ConfirmedAtRunTimeKeepsItsDirections) {
  T8255Interface d;
  // Inputs on A, B and the upper half of C give 0x80 + 0x10 + 0x02 + 0x08 = 0x9A.
  d.DirectionValues = {0, 0, 1, 0};
  d.setKonfigData();
  ASSERT_EQ(d.ControlWord, 0x9A);
  // These values ask for outputs throughout, which would make the control word 0x80; a running
  // card has to keep 0x9A instead.
  d.DirectionValues = {1, 1, 1, 1};
  OpenPortCardDialog(d, true);
  EXPECT_EQ(PortCardRow(d, "Port A"), nullptr);
  EXPECT_EQ(PortCardRow(d, "Richtung"), nullptr);
  static_cast<TEditPropEditor*>(PortCardRow(d, "Basisadresse [hex]"))->SetText("310");
  DialogSheet(*d.KonfigDlg).WriteBack();
  d.setKonfigData();
  EXPECT_EQ(d.ControlWord, 0x9A);
  EXPECT_TRUE(d.Ports[0]->IsInput);
  EXPECT_FALSE(d.Ports[2]->IsInput);
  EXPECT_EQ(d.BaseAddress, 0x310);
}

TEST_F(PortCardDialogs, PCIAnalogTypeRebuildsItsPortsAndTheRangeRowFollows) {
  TPCIAnalogkarte d;
  d.Ports[0]->Pins[0]->Name = "Tank";
  OpenPortCardDialog(d, false);
  EXPECT_EQ(d.Ports[0]->Pins[0]->Name, "Tank") << "opening the dialog rebuilds nothing";
  TPropEditor* type = PortCardRow(d, "Typ");
  TPropEditor* range = PortCardRow(d, "Bereich [Jumper]");
  ASSERT_NE(type, nullptr);
  ASSERT_NE(range, nullptr);
  Choose(range, 3);
  EXPECT_EQ(d.Ports[0]->Pins[0]->High, 5.0L);

  struct TCase {
    int Type;
    std::size_t Ports;
    bool RangeEnabled;
  } cases[] = {{2, 3, false}, {0, 3, true}, {3, 1, true}, {1, 4, true}};
  // Type 2 comes first because it does not use the range: its row is disabled but must keep index
  // 3 for the types that follow. Both editor pointers were fetched once, so a type change may
  // rebuild the ports but not the rows.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    Choose(type, c.Type);
    EXPECT_EQ(d.Ports.size(), c.Ports);
    EXPECT_EQ(range->Enabled(), c.RangeEnabled);
    EXPECT_EQ(static_cast<TComboPropEditor*>(range)->ItemIndex(), 3);
    if (c.Type != 2) {
      EXPECT_EQ(d.Ports[0]->Pins[0]->High, 5.0L) << "the range applied to the new inputs";
    }
  }
  Choose(type, 2);
  DialogSheet(*d.KonfigDlg).WriteBack();
  d.setKonfigData();
  EXPECT_EQ(d.NumOutputs, 5);
  EXPECT_EQ(RecordOf(d)[3], 3) << "the stream still carries the range";

  // Neither type row nor rebuilt ports while the circuit runs.
  TPCIAnalogkarte running;
  OpenPortCardDialog(running, true);
  EXPECT_EQ(PortCardRow(running, "Typ"), nullptr);
  EXPECT_NE(PortCardRow(running, "Bereich [Jumper]"), nullptr);
}

TEST_F(PortCardDialogs, PCIDigitalTypeRowShowsTheNewPinsAtOnce) {
  TPCIDigitalkarte d;
  OpenPortCardDialog(d, false);
  // Type 0 has a single port of eight relays; cancelling must bring back both the type number and
  // the two ports of type 4.
  Choose(PortCardRow(d, "Typ"), 0);
  ASSERT_EQ(d.Ports.size(), 1u);
  EXPECT_EQ(d.Ports[0]->Name, "8 Relaisausgänge");
  EXPECT_EQ(d.Ports[0]->Pins[7]->ShortName, "Re8");
  d.RestoreKonfigData();
  EXPECT_EQ(d.CardType, 4);
  EXPECT_EQ(d.Ports.size(), 2u);
}

TEST_F(PortCardDialogs, DAC4HasOnlyAnInformationBoxInEachLanguage) {
  TRecordingDialogs dialogs;
  const char* texts[] = {
      "4 Analogausgänge\rAusgangsspannung: -10V..+10V\rAuflösung: 12 Bit\rBasisadresse:   $300 (fest)",
      "4 Anlogue outputs\rOutput range: -10V..+10V\rResolution: 12 Bit\rPort address:   $300 (fixed)",
      "4 sorties analogiques\rPlage sortie: -10V..+10V\rRésolution: 12 Bits\rAdresse port:   $300 (fixed)"};
  for (int language = 0; language < 3; ++language) {
    SCOPED_TRACE(language);
    globals::LanguageIndex = language;
    // The prepared answer is Cancel, yet ExecuteKonfigDialog must report mrOk: the box merely
    // informs, and its answer does not reach the caller.
    dialogs.AnswerCancel();
    TDAC4 d;
    EXPECT_EQ(d.ExecuteKonfigDialog(), mrOk);
    EXPECT_EQ(dialogs.Last().Text, texts[language]);
    EXPECT_EQ(dialogs.Last().Caption, "Kolter DAC-4");
    d.setKonfigData();
    EXPECT_EQ(d.BaseAddress, 0x0300);
  }
}

TEST_F(PortCardDialogs, Screenshots) {
  T8255Interface chip;
  chip.BaseAddress = 0x300;
  OpenPortCardDialog(chip, false);
  // The window is fitted to its rows before the grab so that the picture shows them. The check is
  // just that the image could be saved; its content is compared with nothing.
  chip.KonfigDlg->FitToRows();
  EXPECT_TRUE(DialogWindow(*chip.KonfigDlg).grab().toImage().save(PortCardScreenshot("8255-card-dialog.png")));
  TPCIAnalogkarte pci;
  OpenPortCardDialog(pci, false);
  pci.KonfigDlg->FitToRows();
  EXPECT_TRUE(DialogWindow(*pci.KonfigDlg).grab().toImage().save(PortCardScreenshot("pci-analog-card-dialog.png")));
}

}  // namespace
}  // namespace portcards_test
