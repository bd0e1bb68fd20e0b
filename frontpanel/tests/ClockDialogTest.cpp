// The switching-time dialog offscreen, driven through its handlers: adding,
// deleting, editing the selected entry, the daily variant and Cancel; and the
// screenshots of the clock elements and the dialog at a fixed virtual wall time.
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <string>
#include <vector>

#include "PanelFixture.h"
#include "TestPaths.h"
#include "core/Translate.h"
#include "frontpanel/DLG_WochenSchaltuhr.h"
#include "frontpanel/FP_Uhren.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Each test queues a script with modal.Then before EditProperties opens the dialog. The script
// gets the open dialog, works it through its controls and handlers, and its return value ends the
// dialog as the modal result, so the checks on the element come after EditProperties returns.
class TimeSwitchDialog : public PanelTest {
 protected:
  // Language index 1 gives the English row texts the tests compare, such as "Mo. 08:00:00 ON". The
  // format override keeps them independent of the machine's own time format.
  void SetUp() override {
    PanelTest::SetUp();
    globals::LanguageIndex = 1;
    if (!TranslationTableExists()) BuildTranslationTable();
    userlocale::SetOverride(userlocale::Override{"", "%H:%M:%S", "%d.%m.%Y"});
  }
  // The override and the language index are global, so they are put back here; otherwise tests
  // that run later in the same process would get these formats and English texts.
  void TearDown() override {
    userlocale::SetOverride(std::nullopt);
    globals::LanguageIndex = 0;
    PanelTest::TearDown();
  }
  static std::vector<std::string> Rows(const TWochenUhr_Dlg& d) {
    std::vector<std::string> rows;
    for (int i = 0; i < d.ZeitenListbox->count(); ++i) rows.push_back(d.ZeitenListbox->item(i)->text().toStdString());
    return rows;
  }
  // A new entry from the controls; with a row selected, they would edit that row.
  static void Add(TWochenUhr_Dlg& d, int h, int m, int day, bool on) {
    d.ZeitenListbox->setCurrentRow(-1);
    d.STD->setValue(h);
    d.MIN->setValue(m);
    d.SEK->setValue(0);
    // Days count from 1 for Sunday and the combo box from 0, so day 2, Monday, is index 1. Day 0
    // leaves the combo box as it stands, which the daily test relies on.
    if (day > 0) d.TagCombo->setCurrentIndex(day - 1);
    (on ? d.RB_Ein : d.RB_Aus)->setChecked(true);
    d.NeuBtnClick();
  }
  // Monday 2024-06-03 10:15:30 local time.
  TVirtualClockScope clock{1'000'000, {.WallClockMs = WallClockMsOfLocal(2024, 6, 3, 10, 15, 30)}};
  // Answers are queued before the handler that asks, because the question is put and answered
  // inside that handler call.
  TRecordingDialogs dialogs;
  TModalScript modal;
};

TEST_F(TimeSwitchDialog, AddDeleteAndDeleteAll) {
  TWochenSchaltuhr e;
  modal.Then([&](QDialog& q) {
    auto& d = dynamic_cast<TWochenUhr_Dlg&>(q);
    EXPECT_FALSE(d.DeleteAllBtn->isEnabled());
    // The entries go in out of order on purpose. The list sorts by day and then time, so Sunday
    // 09:30, added last, lands in row 0 ahead of both Monday entries.
    Add(d, 17, 0, 2, false);
    Add(d, 8, 0, 2, true);
    Add(d, 9, 30, 1, true);
    EXPECT_EQ(Rows(d), (std::vector<std::string>{"Su. 09:30:00 ON", "Mo. 08:00:00 ON", "Mo. 17:00:00 OFF"}));
    EXPECT_EQ(d.ZeitenListbox->currentRow(), 0) << "the new entry is selected";
    EXPECT_TRUE(d.DeleteBtn->isEnabled());
    d.DeleteBtnClick();
    EXPECT_EQ(Rows(d), (std::vector<std::string>{"Mo. 08:00:00 ON", "Mo. 17:00:00 OFF"}));
    // Deleting leaves no row selected, hence the disabled button, although two entries remain.
    EXPECT_FALSE(d.DeleteBtn->isEnabled());
    dialogs.Answer(mrNo);
    d.DeleteAllBtnClick();
    EXPECT_EQ(Rows(d).size(), 2u);
    EXPECT_EQ(dialogs.Last().Text, "Delete all times from list?");
    EXPECT_EQ(dialogs.Last().Type, mtConfirmation);
    return mrOk;
  });
  ASSERT_EQ(e.EditProperties(), mrOk);
  ASSERT_EQ(e.Entries.size(), 2u);
  EXPECT_EQ(e.Entries[0]->ListText(true), "Mo. 08:00:00 ON");
  EXPECT_TRUE(e.SwitchState) << "resynced: Monday 10:15 lies between eight and five";

  // The second opening starts from the two entries the first one stored. This time the question is
  // answered with Yes, and OK carries the empty list back to the element.
  modal.Then([&](QDialog& q) {
    auto& d = dynamic_cast<TWochenUhr_Dlg&>(q);
    dialogs.Answer(mrYes);
    d.DeleteAllBtnClick();
    EXPECT_TRUE(Rows(d).empty());
    EXPECT_FALSE(d.DeleteAllBtn->isEnabled());
    return mrOk;
  });
  e.EditProperties();
  EXPECT_TRUE(e.Entries.empty());
}

TEST_F(TimeSwitchDialog, EditingTheSelectedEntryResortsAndKeepsItSelected) {
  TWochenSchaltuhr e;
  modal.Then([&](QDialog& q) {
    auto& d = dynamic_cast<TWochenUhr_Dlg&>(q);
    Add(d, 8, 0, 2, true);
    Add(d, 17, 0, 2, false);
    d.ZeitenListbox->setCurrentRow(0);
    // The handler loads the controls from the row it is given. From here on, changes to the
    // controls act on that entry and add no new one.
    d.ZeitenListboxClick(0);
    EXPECT_EQ(d.STD->value(), 8);
    EXPECT_TRUE(d.RB_Ein->isChecked());
    // The change is written to the selected entry at once: 08:00 becomes 19:00, sorts behind
    // 17:00, and the selection moves with it from row 0 to row 1.
    d.STD->setValue(19);
    EXPECT_EQ(Rows(d), (std::vector<std::string>{"Mo. 17:00:00 OFF", "Mo. 19:00:00 ON"}));
    EXPECT_EQ(d.ZeitenListbox->currentRow(), 1);
    d.RB_Aus->setChecked(true);
    // In Qt, setChecked emits toggled but not clicked. Clicking the button that is already checked
    // leaves it checked and emits clicked.
    d.RB_Aus->click();
    EXPECT_EQ(Rows(d)[1], "Mo. 19:00:00 OFF");
    d.TagCombo->setCurrentIndex(0);
    EXPECT_EQ(Rows(d), (std::vector<std::string>{"Su. 19:00:00 OFF", "Mo. 17:00:00 OFF"}));
    EXPECT_EQ(d.ZeitenListbox->currentRow(), 0);
    return mrOk;
  });
  e.EditProperties();
  EXPECT_EQ(e.Entries[0]->Day, 1);
}

TEST_F(TimeSwitchDialog, TheDailyVariantHasNoDays) {
  TTagesSchaltuhr e;
  modal.Then([&](QDialog& q) {
    auto& d = dynamic_cast<TWochenUhr_Dlg&>(q);
    EXPECT_TRUE(d.TagCombo->isHidden());
    EXPECT_EQ(d.HelpContext, 18210);
    // Index 3 would be day 4 in the weekly dialog. The daily one must ignore it: the row shows no
    // day and the stored entry keeps Day 0.
    d.TagCombo->setCurrentIndex(3);
    Add(d, 6, 0, 0, true);
    EXPECT_EQ(Rows(d), std::vector<std::string>{"06:00:00 ON"});
    return mrOk;
  });
  e.EditProperties();
  ASSERT_EQ(e.Entries.size(), 1u);
  EXPECT_EQ(e.Entries[0]->Day, 0);
}

TEST_F(TimeSwitchDialog, CancelLeavesTheElementAsItWas) {
  TWochenSchaltuhr e;
  e.userEdit = true;
  // Colours hold red in the lowest byte, so 0x0000FF is red. The dialog must show it after the
  // pick, while the element keeps its colour 0 after Cancel.
  dialogs.AnswerColor(0x0000FF);
  modal.Then([&](QDialog& q) {
    auto& d = dynamic_cast<TWochenUhr_Dlg&>(q);
    EXPECT_EQ(d.windowTitle().toStdString(), "Week timer");
    EXPECT_FALSE(d.cb_Editierbar->isHidden());
    Add(d, 8, 0, 2, true);
    d.S_ZeichenClick();
    EXPECT_EQ(d.TextColour(), 0x0000FF);
    d.HintEdit->setText(QStringLiteral("changed"));
    d.cb_Editierbar->setChecked(false);
    return mrCancel;
  });
  EXPECT_EQ(e.EditProperties(), mrCancel);
  EXPECT_TRUE(e.Entries.empty());
  EXPECT_EQ(e.ZeichenFarbe, 0);
  EXPECT_EQ(e.Hint, "Week timer");
  EXPECT_TRUE(e.RuntimeEditable);
}

// Each swatch shows its colour as it is, at every pixel inside its border, whether the
// dialog was given it or the colour dialog picked it.
TEST_F(TimeSwitchDialog, TheSwatchesShowTheColoursThemselves) {
  struct TRow {
    TColor Text, Background;
    bool Picked;
  };
  const TRow rows[] = {
      {0x0000AA, 0x00FFFF, false}, {0x000000, 0xC0C0C0, false}, {0xFFFFFF, 0x800000, false}, {0x3C8020, 0x0000FF, true},
  };
  // Turns 0xBBGGRR into Qt's order: 0x3C8020 has red 0x20, green 0x80 and blue 0x3C.
  auto rgb = [](TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
  // Every pixel of the inside, short of the border a swatch may draw.
  auto inside = [](QWidget& w, QRgb colour) {
    const QImage image = w.grab().toImage();
    // The grabbed image can have more pixels than the widget has logical units. With a ratio of 2,
    // widget position 3 is read at image pixel 6.
    const qreal ratio = image.devicePixelRatio();
    for (int y = 3; y < w.height() - 3; ++y)
      for (int x = 3; x < w.width() - 3; ++x) {
        const QRgb p = image.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
        if (qRed(p) != qRed(colour) || qGreen(p) != qGreen(colour) || qBlue(p) != qBlue(colour))
          return QStringLiteral("%1,%2 is %3").arg(x).arg(y).arg(QColor(p).name()).toStdString();
      }
    // An empty result means that no pixel differed. Otherwise the text names the first wrong pixel
    // and its colour, which EXPECT_EQ then prints.
    return std::string();
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(QColor(rgb(row.Text)).name().toStdString() + " on " + QColor(rgb(row.Background)).name().toStdString());
    TWochenUhr_Dlg d(false);
    if (row.Picked) {
      // Both swatches start white, which is neither of the picked colours, so a pick that failed
      // to reach its swatch would show up.
      d.SetColours(0xFFFFFF, 0xFFFFFF);
      dialogs.AnswerColor(row.Text);
      d.S_ZeichenClick();
      dialogs.AnswerColor(row.Background);
      d.S_BKClick();
    } else {
      d.SetColours(row.Text, row.Background);
    }
    EXPECT_EQ(inside(*d.S_Zeichen, rgb(row.Text)), "") << "the text colour's swatch";
    EXPECT_EQ(inside(*d.S_BK, rgb(row.Background)), "") << "the background colour's swatch";
  }
}

// ---- screenshots ----

void Save(QWidget& w, const char* name) {
  // mkpath creates missing parent directories too and succeeds when the directory is already
  // there.
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  EXPECT_TRUE(w.grab().save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/") + QString::fromUtf8(name)));
}

TEST_F(TimeSwitchDialog, Screenshots) {
  TStopUhr watch;
  watch.Running = true;
  // 1 h 2 min 3 s is 3723 seconds of a billion ticks each, plus 456 million ticks for the 456
  // milliseconds.
  watch.CurrentCount = ((1 * 60 + 2) * 60 + 3) * 1'000'000'000LL + 456'000'000;
  watch.ShowTime();
  watch.SetBisteTransparent(false);
  Save(watch, "stopwatch-running.png");

  TSchaltUhr alarm;
  alarm.AlarmTime = EncodeTimeOfDay(7, 30, 0);
  alarm.Weekday = 2;
  alarm.SetBisteTransparent(false);
  Save(alarm, "alarm-clock-monday.png");

  TWochenSchaltuhr weekly;
  weekly.SetBisteTransparent(false);
  Save(weekly, "weekly-time-switch.png");

  modal.Then([&](QDialog& q) {
    auto& d = dynamic_cast<TWochenUhr_Dlg&>(q);
    Add(d, 8, 0, 2, true);
    Add(d, 17, 30, 2, false);
    Add(d, 10, 0, 7, true);
    d.show();
    Save(d, "switching-time-dialog.png");
    // Cancel drops the three entries, which were added just for the picture.
    return mrCancel;
  });
  weekly.EditProperties();
}

}  // namespace
