// The X/Y recorder's dialog worked with the real mouse and keyboard between two runs of a
// panel that remembers its last setting: a range typed in after a stop holds at the next
// start, and at the one after it. The Y(t) recorder's dialog left with OK unchanged, or with
// Cancel, keeps the time mode of its x axis, plain numbers too, in the project and in the
// recording files it saves.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>
#include <functional>

#include "UserInput.h"
#include "WindowManager.h"
#include "core/Globals.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/FP_Designer.h"
#include "frontpanel/FrontPanel.h"
#include "instruments/FP_Graf.h"
#include "instruments/FP_XYSchreiber.h"
#include "instruments/Graf.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/ElementBytes.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace {

class RecorderDialogInput : public MainWindowOnTheServerTest {
 protected:
  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }
  TXUser User;
};

TEST_F(RecorderDialogInput, ARangeTypedIntoTheXYRecordersDialogAfterAStopHoldsAtTheNextStarts) {
  TIOBauteil* c = PlaceByName("TBTXY");
  ASSERT_NE(c, nullptr);
  auto* element = dynamic_cast<TFPXY*>(c->PanelElement);
  ASSERT_NE(element, nullptr);
  // Where a panel window of any size shows it, the places of new elements moving on from test to test.
  Fp().Root().DeselectElement(element);
  element->SetBounds(8, 8, element->Width, element->Height);
  Fp().Remember = true;
  // A run remembers -10 .. 10 at its stop.
  Form->StartSimulation();
  ASSERT_TRUE(globals::SimulationRunning);
  Form->SB_StopClick();
  ASSERT_FALSE(globals::SimulationRunning);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fp()));
  ASSERT_TRUE(TXUser::Activate(Fp()));

  TModalScript modal;
  bool shown = false;
  modal.Then([&](QDialog& d) {
    shown = true;
    if (!QTest::qWaitForWindowExposed(&d) || !TXUser::Activate(d)) {
      ADD_FAILURE() << "the dialog did not come up";
      return mrCancel;
    }
    // The dialog opens in the edit of the lower x limit: the next one holds the upper.
    EXPECT_TRUE(User.Key("Tab"));
    EXPECT_TRUE(User.Key("ctrl+a"));
    EXPECT_TRUE(User.Key("5"));
    const auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    EXPECT_TRUE(edit && edit->text() == "5") << "typed into: " << (edit ? edit->text().toStdString() : "no edit");
    if (!User.Key("Return") || !QTest::qWaitFor([&] { return !d.isVisible(); }, kWaitCapMs)) {
      ADD_FAILURE() << "Return did not close the dialog";
      return mrCancel;
    }
    return d.result();
  });
  ASSERT_TRUE(User.DoubleClick(*element, QPoint(element->Width / 2, element->Height / 2)));
  ASSERT_TRUE(shown) << "a double click on the element opens its dialog";
  ASSERT_EQ(element->XHigh, 5);

  for (const char* start : {"the next start", "the start after it"}) {
    SCOPED_TRACE(start);
    Form->StartSimulation();
    ASSERT_TRUE(globals::SimulationRunning);
    EXPECT_EQ(element->XHigh, 5);
    EXPECT_EQ(element->XLow, -10);
    EXPECT_DOUBLE_EQ(element->Graf->XScale->XMax, 5);
    Form->SB_StopClick();
  }
}

// What the project stores of an element.
std::string Block(TFP_Element& element) {
  return Written([&](TMemoryStream& m, TWriter& w) { element.WriteToStream(m, w); });
}

// Line n (from 1) of a text file.
std::string LineOf(const std::filesystem::path& path, int n) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  for (int i = 0; i < n && std::getline(in, line); ++i) {
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

TEST_F(RecorderDialogInput, TheYtRecordersDialogChangesTheTimeModeOnlyByAPick) {
  TIOBauteil* c = PlaceByName("TBTGraf");
  ASSERT_NE(c, nullptr);
  auto* element = dynamic_cast<TFPGraf*>(c->PanelElement);
  ASSERT_NE(element, nullptr);
  Fp().Root().DeselectElement(element);
  element->SetBounds(8, 8, element->Width, element->Height);
  TDefault_Dlg& dlg = Default_Dlg();
  // The display list: "Relativ" (1), "Absolut" (2).
  const auto pick = [this](int item) {
    return [this, item] {
      QComboBox& list = *DialogRow<TComboPropEditor>(5)->Combo;
      ASSERT_TRUE(User.Click(list));
      QAbstractItemView& items = *list.view();
      ASSERT_TRUE(QTest::qWaitFor([&] { return items.isVisible(); }, kWaitCapMs));
      ASSERT_TRUE(User.Click(*items.viewport(), items.visualRect(list.model()->index(item, 0)).center()));
      ASSERT_TRUE(QTest::qWaitFor([&] { return !items.isVisible(); }, kWaitCapMs));
    };
  };
  const struct {
    const char* What;
    TTimeMode Stored;
    std::function<void()> Work;
    QPushButton* Leave;
    TTimeMode After;
  } rows[] = {
      {"plain numbers, OK", tmNone, [] {}, dlg.OKBtn, tmNone},
      {"plain numbers, Cancel", tmNone, [] {}, dlg.CancelBtn, tmNone},
      {"elapsed time, OK", tmZeit, [] {}, dlg.OKBtn, tmZeit},
      {"clock time, OK", tmUhrzeit, [] {}, dlg.OKBtn, tmUhrzeit},
      {"plain numbers, Absolut picked, OK", tmNone, pick(1), dlg.OKBtn, tmUhrzeit},
      {"plain numbers, Relativ picked, OK", tmNone, pick(0), dlg.OKBtn, tmZeit},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    element->Graf->SetTimeMode(row.Stored);
    const std::string before = Block(*element);
    ASSERT_TRUE(TXUser::Activate(Fp()));

    TModalScript modal;
    bool shown = false;
    modal.Then([&](QDialog& d) {
      shown = true;
      if (!QTest::qWaitForWindowExposed(&d) || !TXUser::Activate(d)) {
        ADD_FAILURE() << "the dialog did not come up";
        return mrCancel;
      }
      row.Work();
      if (HasFatalFailure() || !User.Click(*row.Leave) ||
          !QTest::qWaitFor([&] { return !d.isVisible(); }, kWaitCapMs)) {
        ADD_FAILURE() << "the dialog did not close";
        return mrCancel;
      }
      return d.result();
    });
    ASSERT_TRUE(User.DoubleClick(*element, QPoint(element->Width / 2, element->Height / 2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown; }, kWaitCapMs)) << "a double click on the element opens its dialog";

    EXPECT_EQ(static_cast<int>(element->Graf->TimeMode()), static_cast<int>(row.After));
    if (row.After == row.Stored) {
      EXPECT_TRUE(Block(*element) == before) << "the element's block in the project changed";
    }
    const auto recording = Dir / "Aufnahme.GRF";
    ASSERT_TRUE(element->SaveGrf(recording.string()));
    EXPECT_EQ(LineOf(recording, 13), std::to_string(static_cast<int>(row.After)));
  }
}

}  // namespace
