// A new value table on the running panel, read as a person reads it: its columns are
// wider together than the table, and the horizontal scroll bar, clicked with the real
// mouse, brings the date column into view, header and entry whole.
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <string>

#include "UserInput.h"
#include "WindowManager.h"
#include "frontpanel/FP_Tabelle.h"
#include "frontpanel/bound/BT_Tabelle.h"

namespace {

class ValueTableScroll : public MainWindowOnTheServerTest {
 protected:
  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }
  TXUser User;
};

TEST_F(ValueTableScroll, TheScrollBarOfANewTableBringsItsDateColumnIntoView) {
  auto* component = dynamic_cast<TBTTabelle*>(PlaceByName("TBTTabelle"));
  ASSERT_NE(component, nullptr);
  auto* table = dynamic_cast<TTabelle*>(component->PanelElement);
  ASSERT_NE(table, nullptr);
  Fp().Root().DeselectElement(table);
  table->SetBounds(20, 20, table->Width, table->Height);
  Form->RootSheet->SetAllSelected(false);
  Form->StartSimulation();
  ASSERT_TRUE(globals::SimulationRunning);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fp()));
  ASSERT_TRUE(TXUser::Activate(Fp()));
  component->AddRow();
  QTableView& view = table->View();
  const int date = table->Kanal + 1;
  ASSERT_EQ(table->Grid().ColCount(), date + 1);
  ASSERT_FALSE(table->Grid().Cell(date, 1).empty()) << "the entry has its date";
  QWidget* viewport = view.viewport();
  // Where the date column lies against the part of the table shown.
  const auto place = [&] {
    const QRect cell = view.visualRect(view.model()->index(0, date));
    return "the date column at x " + std::to_string(cell.x()) + ".." + std::to_string(cell.right()) + " of a view " +
           std::to_string(viewport->width()) + " px wide, columns " +
           std::to_string(view.horizontalHeader()->length()) + " px";
  };
  const auto dateShown = [&] {
    const QRect cell = view.visualRect(view.model()->index(0, date));
    const QHeaderView& header = *view.horizontalHeader();
    const int x = header.sectionViewportPosition(date);
    return viewport->rect().contains(cell) && x >= 0 && x + header.sectionSize(date) <= header.viewport()->width();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.isVisible() && viewport->width() > 0; }, kWaitCapMs));
  ASSERT_FALSE(dateShown()) << "a new table's columns fit: " << place();
  QScrollBar* bar = view.horizontalScrollBar();
  ASSERT_TRUE(bar->isVisible()) << "no horizontal scroll bar; " << place();
  // Clicks on the bar right of its handle, a page each.
  for (int click = 0; click < 10 && !dateShown(); ++click) {
    const QPoint right(bar->width() - bar->height() - 2, bar->height() / 2);
    ASSERT_TRUE(User.Click(*bar, right));
  }
  EXPECT_TRUE(dateShown()) << place();
  Form->SB_StopClick();
}

}  // namespace
