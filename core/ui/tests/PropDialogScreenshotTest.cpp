// Renders the property dialog of a component with many row kinds into the build tree,
// so that its look can be checked by eye: aligned columns, nothing clipped.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "core/ui/DLG_ScrollBoxEx.h"
#include "core/Hotkey.h"
#include "core/Translate.h"
#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include "platform/StringList.h"
#include "testsupport/platform/TestModal.h"

namespace {

TEST(PropDialogScreenshot, ManyRowKinds) {
  if (!TranslationTableExists()) BuildTranslationTable();
  TModalScript modal;
  TDefault_Dlg dlg;
  std::string name = "Messung Kessel 1", unit = "°C", link = "www.example.org", file = "Daten\\kessel.csv";
  std::string low = "0", high = "150", sync = "$0D $0A", prefix = "\"T=\"", suffix = "$0D";
  int channels = 4, mode = 1, knob = 2, meter = 0, dialogResult = 0;
  bool active = true, runtime = false;
  TColor color = RGBColor(0, 128, 255);
  TFont font;
  font.Name = "Arial";
  font.SetSize(10);
  font.Style = fsBold;
  THotkey hotkey;
  hotkey.KeyCode = 'S';
  hotkey.Modifiers = ss::Ctrl;
  const std::vector<std::string> actions{"Start", "Stopp"};
  TFormat format;
  format.Kind = fk::Fixed;
  TDateTime time = 0.25;
  TStringList notes;
  notes.Add("Sensor im Vorlauf");
  notes.Add("kalibriert 2024");

  dlg.SetCaption("Analogeingang");
  dlg.HelpContext = 18030;
  TPropScrollbox& s = *dlg.PropScrollbox;
  s.AddCaption("Messung");
  s.AddSpin("Kanäle", channels, 1, 16, 64);
  s.AddCombo("Modus", mode, {"Spannung", "Strom", "Widerstand"}, 120);
  s.AddFormat("Anzeigeformat", format);
  s.AddRange("Bereich", low, high, 0);
  s.AddEditCombo("Einheit", unit, {"°C", "K", "bar"}, 64);
  s.AddDayTime("Startzeit", time);
  s.AddCaption("Darstellung");
  s.AddColor("Farbe", color);
  s.AddFontName("Schrift", font);
  s.AddFontStyle("Stil", font);
  s.AddImageCombo("Knopf", knob, {"Silber", "Grau", "Blau", "Grün", "Rot"}, 120, dlg.ImageList1);
  s.AddImageCombo("Typ", meter, {"", "", "", "", "", "", "", ""}, 70, dlg.MeterBitmaps);
  s.AddHotkey("Hotkey", hotkey, &actions);
  s.AddCaption("Übertragung");
  s.AddSync("Synchronzeichen", sync);
  s.AddFrame("Rahmen", prefix, suffix);
  s.AddFile("Datei", file, 0, 180, "CSV|*.CSV", "csv");
  s.AddMemo("Notiz", notes, 180, 40);
  s.AddDialog("Kalibrierung", dialogResult, nullptr);
  s.AddCaption("Optionen");
  s.AddEdit("Name", name, 0, 190);
  s.AddEdit("Handbuch", link, 0, 190);
  s.AddCheck("Aktiv", active);
  s.AddCheck("Zur Laufzeit einstellbar", runtime);

  QImage shot, rows;
  modal.Then([&](QDialog& d) {
    EXPECT_LE(d.height(), dlg.MaxHeight());
    // As the dialog's own event loop would, before anyone sees it.
    QCoreApplication::processEvents();
    shot = d.grab().toImage();
    rows = dlg.PropScrollbox->Box->widget()->grab().toImage();
    // No caption is cut off: each label is as wide as its text needs.
    for (int i = 0; i < s.RowCount(); ++i) {
      QLabel* label = s.Row(i)->Editor->NameLabel;
      if (s.Row(i)->IsHeader()) continue;
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << i;
      EXPECT_LE(label->geometry().right(), s.Row(i)->Editor->NamePanel->width()) << i;
    }
    return mrCancel;
  });
  dlg.ShowModal();
  ASSERT_FALSE(shot.isNull());
  // The dialog as shown, and all its rows at once (the dialog stops at three quarters of the screen).
  const QDir dir(QCoreApplication::applicationDirPath());
  ASSERT_TRUE(shot.save(dir.filePath("PropertyDialog.png")));
  ASSERT_TRUE(rows.save(dir.filePath("PropertyDialogRows.png")));
}

}  // namespace
