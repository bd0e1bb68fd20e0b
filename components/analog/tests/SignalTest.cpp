// The correction table (its points, interpolation, import and dialog) and the mean value
// on the 50 ms timer.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

#include <filesystem>
#include <fstream>

#include "TestPaths.h"
#include "components/analog/BT_Korrekturtabelle.h"
#include "components/analog/BT_Mittelwert.h"
#include "components/analog/DLG_Korrekturtabelle.h"
#include "platform/Locale.h"
#include "platform/ObjectStream.h"
#include "platform/StringList.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/AnalogFixtures.h"
#include "testsupport/platform/Screenshots.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"

namespace {

// A new list is not empty but holds (0, 0) and (1, 1). It has to be cleared first, or these two
// would be mixed in with the given points.
TKorrekturwerte Points(std::initializer_list<std::pair<Extended, Extended>> points) {
  TKorrekturwerte list;
  list.Clear();
  for (const auto& [in, out] : points) list.AddPoint(in, out);
  return list;
}

std::vector<std::pair<Extended, Extended>> Pairs(const TKorrekturwerte& list) {
  std::vector<std::pair<Extended, Extended>> out;
  for (const TKorrekturwert& p : list.Points()) out.emplace_back(p.Input, p.Output);
  return out;
}

TStringList Lines(const char* text) {
  TStringList lines;
  lines.SetText(text);
  return lines;
}

TEST(CorrectionTable, InterpolatesBetweenAndBeyondItsPoints) {
  struct Row {
    TKorrekturwerte points;
    std::vector<std::pair<Extended, Extended>> io;
  };
  // At 15 the value lies between (10, 100) and (20, 150): 100 + 5 * 5 = 125. Beyond the ends the
  // outer segments go on with their slope, so 30 gives 150 + 10 * 5 = 200 and -10 gives -100. The
  // default list runs through (0, 0) and (1, 1) and passes its input on unchanged. Points of equal
  // input have no slope and must not lead to a division by zero.
  const Row rows[] = {
      {Points({{0, 0}, {10, 100}, {20, 150}}), {{5, 50}, {15, 125}, {30, 200}, {-10, -100}, {10, 100}, {20, 150}}},
      {TKorrekturwerte(), {{0.5L, 0.5L}, {-3, -3}, {7, 7}}},
      // Two points of one input: the first one's output, wherever the input is.
      {Points({{1, 5}, {1, 1}}), {{0, 5}, {1, 5}, {2, 5}}},
      // Fewer than two points: the output follows the input.
      {Points({{3, 4}}), {{8, 8}, {-1, -1}}},
      {Points({}), {{2, 2}}},
  };
  for (const Row& row : rows)
    for (const auto& [in, out] : row.io)
      EXPECT_EQ(row.points.Interpolate(in), out) << row.points.Count() << " points at " << static_cast<double>(in);

  auto c = CreateAs<TBTKorrekturtabelle>("TBTKorrekturtabelle");
  c->Points = Points({{0, 0}, {10, 100}, {20, 150}});
  TDrive drive(*c);
  drive.Value(0, 15).Step();
  EXPECT_EQ(Out(*c, 0), 125);
  // The start clears the output although the input still carries 15; the table is applied again
  // with the next step.
  c->SimStart();
  EXPECT_EQ(Out(*c, 0), 0);
}

TEST(CorrectionTable, KeepsPointsSortedAndFindsInputs) {
  TKorrekturwerte list = Points({{20, 2}, {0, 0}, {10, 1}, {10, 9}});
  EXPECT_EQ(Pairs(list), (std::vector<std::pair<Extended, Extended>>{{0, 0}, {10, 1}, {10, 9}, {20, 2}}));
  EXPECT_EQ(list.FindInput(10), 1);
  // FindInput gives the first point whose input is not below the one sought: for 11 that is 20 at
  // index 3. If there is none, as for 99, it gives the last index and not one past the end.
  EXPECT_EQ(list.FindInput(11), 3);
  EXPECT_EQ(list.FindInput(99), 3);
  // Changing a point leaves the order alone. The index 9 and the deletion at -1 lie outside the
  // list and are ignored, so four points remain.
  list.ChangePoint(0, -5, 7);
  list.ChangePoint(9, 1, 1);
  list.DeletePoint(-1);
  EXPECT_EQ(list[0], (TKorrekturwert{-5, 7}));
  EXPECT_EQ(list.Count(), 4);
}

TEST(CorrectionTable, ImportKeepsTheFirstOfEqualInputsAndAtLeastTwoPoints) {
  struct Row {
    const char* text;
    std::vector<std::pair<Extended, Extended>> points;
  };
  // Both "," and the logic word "True" are understood in numbers. Missing points are filled up: an
  // empty text gives (0, 0) and (1, 1), a single point gets (1, 1) added even if its own input is
  // 1. In the last row the outputs 1, 2, 3 share input 10. Adding input 1 exchanges it with output
  // 1, adding input 2 exchanges it with output 2, so output 3 now stands first and is the one
  // kept.
  const Row rows[] = {
      {"0;0\r\n10;100\r\n10;120\r\n20,5;150\r\n", {{0, 0}, {10, 100}, {20.5L, 150}}},
      {"", {{0, 0}, {1, 1}}},
      {"3;4\n", {{1, 1}, {3, 4}}},
      {"1;5\n", {{1, 5}, {1, 1}}},
      // A line without ";" is an output at input 0, an empty line the point (0, 0): the first stays.
      {"7\n\n2;True\n", {{0, 7}, {2, 5}}},
      // A smaller input after two equal ones exchanges them: the later of the two stays.
      {"5;0\n10;100\n10;120\n7;70\n", {{5, 0}, {7, 70}, {10, 120}}},
      {"10;1\n10;2\n10;3\n1;0\n2;0\n", {{1, 0}, {2, 0}, {10, 3}}},
  };
  for (const Row& row : rows) {
    TKorrekturwerte list;
    list.Import(Lines(row.text));
    EXPECT_EQ(Pairs(list), row.points) << row.text;
  }
}

// `list` after each point added in turn and the list sorted the way the table sorts: every
// later point exchanged with an earlier one of a greater input.
std::vector<TKorrekturwert> ExchangeSorted(std::vector<TKorrekturwert> list, const std::vector<TKorrekturwert>& added) {
  // The exchange is not stable, and the order of equal inputs depends on the points added in
  // between. From inputs 10, 10 with outputs a, b, adding input 1 gives 1, 10b, 10a. Sorting just
  // once at the end, or with a stable sort, can give another order and so another curve.
  for (const TKorrekturwert& p : added) {
    list.push_back(p);
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
      for (std::size_t j = i + 1; j < list.size(); ++j)
        if (list[j].Input < list[i].Input) std::swap(list[i], list[j]);
  }
  return list;
}

TEST(CorrectionTable, AddingImportingAndReadingOrderEqualInputsAsTheExchangeSort) {
  struct TCase {
    int Points;
    int Inputs;  // distinct inputs drawn from: few give long runs of equal ones
  };
  const TCase cases[] = {{6, 2}, {40, 3}, {200, 7}, {300, 40}};
  // The fixed seed draws the same points in each run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  // Unsigned arithmetic wraps on overflow without harm. The shift binds before the mask, so the
  // result is bits 16 to 30, a number from 0 to 32767.
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16 & 0x7FFF; };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Points);
    std::vector<TKorrekturwert> added;
    std::string text;
    for (int i = 0; i < c.Points; ++i) {
      // The output is the running number of the point. Points with equal inputs stay
      // distinguishable, which makes their order visible in the comparisons below.
      added.push_back({static_cast<Extended>(next() % static_cast<std::uint32_t>(c.Inputs)), static_cast<Extended>(i)});
      text += std::to_string(static_cast<int>(added.back().Input)) + ";" + std::to_string(i) + "\n";
    }
    const std::vector<TKorrekturwert> expected = ExchangeSorted({}, added);

    TKorrekturwerte one;
    one.Clear();
    for (const TKorrekturwert& p : added) one.AddPoint(p.Input, p.Output);
    EXPECT_EQ(one.Points(), expected);

    // A change does not sort; the next addition sorts the whole list.
    TKorrekturwerte changed;
    // The default list becomes (5, -5), (1, 1) and is out of order. The expected list starts from
    // this same state, since the order of equal inputs depends on where the sort began.
    changed.ChangePoint(0, 5, -5);
    const std::vector<TKorrekturwert> before = changed.Points();
    for (const TKorrekturwert& p : added) changed.AddPoint(p.Input, p.Output);
    EXPECT_EQ(changed.Points(), ExchangeSorted(before, added));

    TMemoryStream m;
    {
      // The stream holds the number of points, then input and output of each, in the order they
      // were added. The writer ends with its block, before the stream is rewound and read.
      TWriter w(m);
      w.WriteInteger(c.Points);
      for (const TKorrekturwert& p : added) {
        w.WriteFloat(p.Input);
        w.WriteFloat(p.Output);
      }
    }
    m.Seek(0, soFromBeginning);
    TKorrekturwerte read;
    {
      TReader r(m);
      // The points are written unsorted, so reading has to sort them, and with the same order of
      // equal inputs as adding them one by one.
      read.ReadFromStream(r);
    }
    EXPECT_EQ(read.Points(), expected);

    // The first of equal inputs is taken from the sorted list and not from the order of adding,
    // because the exchange may have moved a later point to the front.
    std::vector<TKorrekturwert> firsts;
    for (const TKorrekturwert& p : expected)
      if (firsts.empty() || firsts.back().Input != p.Input) firsts.push_back(p);
    // With fewer than two different inputs the import would fill up the list, and the comparison
    // below would no longer hold.
    ASSERT_GE(firsts.size(), 2u);
    TKorrekturwerte imported;
    imported.Import(Lines(text.c_str()));
    EXPECT_EQ(imported.Points(), firsts);
  }
}

TEST(CorrectionTable, PointBlockRecord) {
  auto c = CreateAs<TBTKorrekturtabelle>("TBTKorrekturtabelle");
  c->Points = Points({{0, 0}, {10, 100}, {20, 150}});
  const TBytes own = OwnFieldsOf(*c);
  // The count takes 2 bytes, a type byte and the number 3. Three points are six floats of 11
  // bytes, a type byte and ten bytes of value each, so 68 bytes in all.
  EXPECT_EQ(own.size(), 2u + 6 * 11);
  auto back = CreateAs<TBTKorrekturtabelle>("TBTKorrekturtabelle");
  ReadInto(*back, RecordOf(*c));
  EXPECT_EQ(Pairs(back->Points), Pairs(c->Points));
}

TEST(MeanValue, FillsThenAveragesTheLastNSamples) {
  auto c = CreateAs<TBTMittelwert>("TBTMittelwert");
  EXPECT_EQ(c->TicksPerSample, 2);
  c->Count = 4;
  TDrive drive(*c);
  drive.Value(0, 8);
  c->SimStart();
  EXPECT_EQ(Out(*c, 0), 8) << "the start copies the input";
  std::vector<Extended> outputs;
  // Two ticks make one sample at the rate set on creation, so the output is looked at once per
  // sample.
  auto sample = [&] {
    c->TimerTick();
    c->TimerTick();
    outputs.push_back(Out(*c, 0));
  };
  for (int i = 0; i < 4; ++i) sample();
  drive.Value(0, 0);
  for (int i = 0; i < 4; ++i) sample();
  // Four samples of 8 fill the window. Each 0 then pushes out one 8: 24 / 4 = 6, then 4, 2 and 0.
  EXPECT_EQ(outputs, (std::vector<Extended>{8, 8, 8, 8, 6, 4, 2, 0}));

  // While filling: the samples so far, not N.
  c->Count = 10;
  // The restart empties the window, and the input is still 0 at this moment. The mean of 3 shows
  // that the value copied at the start is no sample, since (0 + 2 + 4) / 3 would be 2.
  c->SimStart();
  for (Extended v : {2.0L, 4.0L}) {
    drive.Value(0, v);
    c->TimerTick();
    c->TimerTick();
  }
  EXPECT_EQ(Out(*c, 0), 3);
}

TEST(MeanValue, RecordKeepsItsRateAndHoldsNToTheRing) {
  auto c = CreateAs<TBTMittelwert>("TBTMittelwert");
  c->Rate.Select(3, TBTMittelwert::kFirstRow);  // 1 s
  c->Count = 7;
  auto back = CreateAs<TBTMittelwert>("TBTMittelwert");
  ReadInto(*back, RecordOf(*c));
  EXPECT_EQ(back->Rate.PeriodBytes, SampleRateBytes(10));
  // 20 ticks of 50 ms make the one second chosen above. The ticks are not set by the test, so
  // reading the record has to derive them from the rate.
  EXPECT_EQ(back->TicksPerSample, 20);
  EXPECT_EQ(back->Count, 7);
  // The count is held between 2 and 1000, so a record with 5000, 1 or -3 cannot set a window that
  // is larger than the ring or too small to average.
  for (const auto& [stored, held] : {std::pair{5000, 1000}, {1, 2}, {-3, 2}}) {
    TBytes fields = OwnFieldsOf(*c);
    // The fields before the count take 8 bytes. They are kept as written, and a count of the
    // test's own is put behind them.
    fields.resize(8);
    const TBytes n = IntegerField(stored);
    fields.insert(fields.end(), n.begin(), n.end());
    ReadInto(*back, ComponentRecord(1, 1, fields));
    EXPECT_EQ(back->Count, held) << stored;
  }
}

class CorrectionTableDialog : public AnalogDialogs {
 protected:
  void SetUp() override {
    AnalogDialogs::SetUp();
    // The decimal comma is fixed here so that texts such as "0,5" are read and shown alike on any
    // machine. The override applies to the whole program, so TearDown has to take it back before
    // the base class ends.
    userlocale::SetOverride(userlocale::Override{",", "", ""});
  }
  void TearDown() override {
    userlocale::SetOverride(std::nullopt);
    AnalogDialogs::TearDown();
  }
  std::string FileWith(const std::string& text) {
    const auto path = dir_ / "points.txt";
    // Binary mode keeps the line ends as given in the text. The stream is a temporary and closes
    // at the end of this statement, so the file is complete when its path is returned. A second
    // call in the same test overwrites the first file.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  TTempDir dir_;
};

std::vector<std::string> GridTexts(const TKorrekturtabelleDlg& d) {
  std::vector<std::string> out;
  for (int r = 0; r < d.Grid->rowCount(); ++r)
    out.push_back(d.Grid->item(r, 0)->text().toStdString() + ";" + d.Grid->item(r, 1)->text().toStdString());
  return out;
}

TEST_F(CorrectionTableDialog, EditAddChangeDeleteClearAndImport) {
  auto c = CreateAs<TBTKorrekturtabelle>("TBTKorrekturtabelle");
  c->SetCaption("Kennlinie");
  TRecordingDialogs dialogs;
  const std::string file = FileWith("0;0\r\n10;100\r\n10;120\r\n20,5;150\r\n");
  modal.Then([&](QDialog& dialog) {
    auto& d = static_cast<TKorrekturtabelleDlg&>(dialog);
    EXPECT_EQ(d.windowTitle().toStdString(), "Kennlinie");
    EXPECT_EQ(d.HelpContext, 18410);
    EXPECT_EQ(GridTexts(d), (std::vector<std::string>{"0;0", "1;1"}));
    EXPECT_FALSE(d.DeleteBtn->isEnabled()) << "never fewer than two points";
    EXPECT_FALSE(d.DeleteAllBtn->isEnabled());
    EXPECT_FALSE(d.AddBtn->isEnabled()) << "input 0 is there already";

    // Typing an input moves the selection to the first point not below it: for 0.5 that is index
    // 1, the point (1, 1). As 0.5 itself is not in the list, the point may be added, and it is put
    // in its place by the sort.
    d.E_Edit->setText("0,5");
    d.A_Edit->setText("2,25");
    EXPECT_EQ(d.SelectedPoint(), 1);
    EXPECT_TRUE(d.AddBtn->isEnabled());
    d.AddBtn->click();
    EXPECT_EQ(GridTexts(d), (std::vector<std::string>{"0;0", "0,5;2,25", "1;1"}));
    EXPECT_TRUE(d.DeleteBtn->isEnabled());

    // A click in the grid copies the row into the fields; a changed output changes the point.
    d.Grid->selectRow(2);
    EXPECT_EQ(d.E_Edit->text().toStdString(), "1");
    d.A_Edit->setText("3");
    // Input 1 is already in the list, so it can only be changed, not added a second time.
    EXPECT_FALSE(d.AddBtn->isEnabled());
    EXPECT_TRUE(d.ChangeBtn->isEnabled());
    d.ChangeBtn->click();
    EXPECT_EQ(GridTexts(d).back(), "1;3");

    d.Grid->selectRow(0);
    d.DeleteBtn->click();
    EXPECT_EQ(GridTexts(d), (std::vector<std::string>{"0,5;2,25", "1;3"}));

    // Clearing asks first; No keeps the points.
    dialogs.Answer(mrNo);
    d.Grid->selectRow(0);
    d.DeleteAllBtn->setEnabled(true);
    // The handler is called directly, so the question comes whatever state the button is in. The
    // answer has to be queued before the call.
    d.DeleteAllBtnClick();
    EXPECT_EQ(dialogs.Last().Text, "Liste mit Korrekturwerten komplett l\u00f6schen?");
    EXPECT_EQ(d.Points.Count(), 2);
    dialogs.Answer(mrYes);
    d.DeleteAllBtnClick();
    // Clearing goes back to the two default points and not to an empty list, which keeps the rule
    // of at least two points.
    EXPECT_EQ(GridTexts(d), (std::vector<std::string>{"0;0", "1;1"}));

    // The recorded dialogs hand this path to the file dialog as its result, so it must be queued
    // before the click.
    dialogs.AnswerValue(file);
    d.ImportBtn->click();
    const TDialogRequest& open = dialogs.Last();
    EXPECT_EQ(open.Kind, TDialogKind::OpenFile);
    EXPECT_EQ(open.Filter, "Text (*.txt)|*.txt|CSV (*.csv)|*.csv");
    EXPECT_EQ(GridTexts(d), (std::vector<std::string>{"0;0", "10;100", "20,5;150"}));
    EXPECT_TRUE(d.cb_RuntimeEdit->isVisibleTo(&d));
    d.cb_RuntimeEdit->setChecked(true);
    return mrOk;
  });
  EXPECT_EQ(c->EditProperties(), mrOk);
  // The component gets the points only after OK. In the grid the last input reads "20,5", but the
  // value stored is 20.5.
  EXPECT_EQ(Pairs(c->Points), (std::vector<std::pair<Extended, Extended>>{{0, 0}, {10, 100}, {20.5L, 150}}));
  EXPECT_TRUE(c->RuntimeEditable);

  // Cancel keeps the component's points; while running the option is hidden.
  globals::SimulationRunning = true;
  modal.Then([&](QDialog& dialog) {
    auto& d = static_cast<TKorrekturtabelleDlg&>(dialog);
    EXPECT_FALSE(d.cb_RuntimeEdit->isVisibleTo(&d));
    // The dialog works on its own list. Resetting that list to two points and cancelling must
    // leave the component's three untouched, which the count below checks.
    d.Points.ResetPoints();
    return mrCancel;
  });
  EXPECT_EQ(c->EditProperties(), mrCancel);
  EXPECT_EQ(c->Points.Count(), 3);
}

// Each value in the grid is readable whole on one line and in view, with the German and
// the French headers, also in a row below the first view; the dialog keeps its width
// (in German the one it always had) while the values fit, and grows sideways with the
// columns when they do not.
TEST_F(CorrectionTableDialog, EveryValueShowsWholeInItsCell) {
  const struct {
    Extended In, Out;
    bool Wider;
  } cases[] = {{0.5L, 2.25L, false},
               {1.0L / 3, 2.0L / 3, true},
               {-1234.56789012345L, 0.5L, true},
               {123456789012345.0L, -1.5e-300L, true},
               {7, -9.87654321012345e12L, true}};
  for (const int language : {0, 2}) {
    TLanguageScope scope(language);
    TKorrekturtabelleDlg plain;
    // A dialog with just the default points gives the width to compare with. It is built for each
    // language, since the headers and texts differ.
    plain.RefreshGrid();
    if (language == 0) {
      EXPECT_EQ(plain.width(), 376);
    }
    for (const auto& row : cases) {
      auto c = CreateAs<TBTKorrekturtabelle>("TBTKorrekturtabelle");
      // Twelve points join the two default ones, and the row's own point makes 15, so that some
      // rows lie below the first view.
      for (int k = 2; k < 14; ++k) c->Points.AddPoint(k, k);
      c->Points.AddPoint(row.In, row.Out);
      modal.Then([&](QDialog& dialog) {
        auto& d = static_cast<TKorrekturtabelleDlg&>(dialog);
        d.show();
        // Sizes and column widths are settled only once the dialog is shown and its pending events
        // are processed. Measured earlier, they could still be the old ones.
        QApplication::processEvents();
        EXPECT_EQ(d.width() > plain.width(), row.Wider) << language << " " << d.width();
        const QFontMetrics fm(d.Grid->font());
        // The style keeps its focus margin plus one pixel on either side of an item's text. A cell
        // just as wide as the text would therefore already cut it off.
        const int margins = 2 * (d.Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, d.Grid) + 1);
        for (int r = 0; r < d.Grid->rowCount(); ++r)
          for (int col = 0; col < 2; ++col) {
            const QString text = d.Grid->item(r, col)->text();
            const QRect cell = d.Grid->visualRect(d.Grid->model()->index(r, col));
            EXPECT_GE(cell.width(), fm.horizontalAdvance(text) + margins)
                << language << " row " << r << ": " << text.toStdString();
            // A wide enough cell can still be scrolled out of sight, so its right edge is checked
            // against the visible part of the grid too.
            EXPECT_LE(cell.right(), d.Grid->viewport()->width()) << language << " row " << r << " column " << col;
          }
        // When the grid grows, the fields and buttons beside it have to move along, or it would
        // cover them.
        EXPECT_LE(d.Grid->geometry().right(), d.GroupBox1->geometry().left());
        d.hide();
        return mrCancel;
      });
      c->EditProperties();
    }
  }
}

// The run-time option reads whole beside the OK button in every language.
TEST_F(CorrectionTableDialog, TheRunTimeOptionShowsWhole) {
  for (const int language : {0, 1, 2}) {
    TLanguageScope scope(language);
    TKorrekturtabelleDlg d;
    d.RefreshGrid();
    d.show();
    QApplication::processEvents();
    const QCheckBox& option = *d.cb_RuntimeEdit;
    // The size hint is the width the box needs for its mark and the full text in the current
    // language.
    EXPECT_GE(option.width(), option.sizeHint().width()) << option.text().toStdString();
    EXPECT_LT(option.geometry().right(), d.OKBtn->geometry().left()) << option.text().toStdString();
  }
}

TEST_F(CorrectionTableDialog, EnglishTextsAndAnUnreadableImport) {
  TLanguageScope english(1);
  TKorrekturtabelleDlg d;
  EXPECT_EQ(d.windowTitle().toStdString(), "Table of correction");
  EXPECT_EQ(d.ChangeBtn->text().toStdString(), "<<< Cha&nge");
  EXPECT_EQ(d.DeleteAllBtn->text().toStdString(), "C&lear");
  // A third point makes the failed import visible: the list must end with the two default points
  // and not with what it held before.
  d.Points.AddPoint(5, 5);
  TRecordingDialogs dialogs;
  dialogs.AnswerValue((dir_ / "missing.txt").string());
  d.ImportBtnClick();
  EXPECT_EQ(Pairs(d.Points), (std::vector<std::pair<Extended, Extended>>{{0, 0}, {1, 1}}));
}

TEST_F(AnalogDialogs, MeanValueDialogRestartsTheAveraging) {
  auto c = CreateAs<TBTMittelwert>("TBTMittelwert");
  modal.Then([&](QDialog&) {
    EXPECT_EQ(Captions(), WithOptions({"Abtastrate", "Anzahl der Messwerte zur Bildung des Mittelwertes"}));
    auto* rate = Row<TComboPropEditor>(0);
    EXPECT_EQ(rate->Combo->count(), 14);
    EXPECT_EQ(rate->Combo->itemText(13).toStdString(), "30 min");
    rate->Combo->setCurrentIndex(2);
    auto* n = Row<TSpinPropEditor>(1);
    EXPECT_EQ(n->Spin->minimum(), 2);
    EXPECT_EQ(n->Spin->maximum(), 1000);
    n->SetValue(5);
    return mrOk;
  });
  EXPECT_EQ(c->EditProperties(), mrOk);
  // Row 2 of the list stands for entry 9 of the sample rates, which is 10 ticks of 50 ms or half a
  // second.
  EXPECT_EQ(c->Rate.PeriodBytes, SampleRateBytes(9));
  EXPECT_EQ(c->TicksPerSample, 10);
  // The tick counter is set anew for the chosen rate, one below its 10 ticks. A count left from
  // the old rate would make the first sample interval wrong.
  EXPECT_EQ(c->TickCounter, 9);
  EXPECT_EQ(c->Count, 5);
}

TEST_F(CorrectionTableDialog, ScreenshotWithImportedPoints) {
  auto c = CreateAs<TBTKorrekturtabelle>("TBTKorrekturtabelle");
  c->SetCaption("Kennlinie");
  TRecordingDialogs dialogs;
  dialogs.AnswerValue(FileWith("0;0\r\n10;100\r\n20,5;150\r\n"));
  modal.Then([](QDialog& dialog) {
    auto& d = static_cast<TKorrekturtabelleDlg&>(dialog);
    d.ImportBtn->click();
    d.cb_RuntimeEdit->setChecked(true);
    EXPECT_TRUE(SaveScreenshot(d, "correction-table-dialog.png"));
    // Cancel is enough here, because the picture is taken while the dialog is open and the
    // component's points are not looked at afterwards.
    return mrCancel;
  });
  c->EditProperties();
}

}  // namespace
