// A run stopped with Escape on the real keyboard leaves on the panel what the run put there:
// the rows the value table logged, which a compiled program's user then exports through the
// table's pop-up menu, and the last value or text of the numeric, LED-style and text displays.
#include <QAbstractItemView>
#include <QMenu>
#include <QTableView>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "UserInput.h"
#include "WindowManager.h"
#include "core/Globals.h"
#include "frontpanel/FP_Designer.h"
#include "frontpanel/FP_NumDisplay.h"
#include "frontpanel/FP_Tabelle.h"
#include "frontpanel/FrontPanel.h"
#include "frontpanel/bound/BT_NumDisplay.h"
#include "platform/Files.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/platform/WaitCap.h"

namespace stop_keeps_panel {

// The tests place a component in a new project, feed its first input from +5 V, start the
// simulation and end it with an Escape key sent through the X server, then compare the element
// with what it showed during the run. The fixture's steps depend on their order: element and
// wiring first, then StartAndActivate, since a key reaches the panel only while it is the active
// window, then Escape. A fatal assertion leaves just the helper it stands in, so the tests wrap
// those calls in ASSERT_NO_FATAL_FAILURE to stop as well.
constexpr std::uint16_t kKeyA = 'A';

class StopKeepsWhatThePanelShows : public PanelOnTheServerTest {
 protected:
  void SetUp() override {
    PanelOnTheServerTest::SetUp();
    // A skip in the base set-up returns from that function alone, so it is asked for here before a
    // window is shown.
    if (IsSkipped()) return;
    ShowMainWindow();
  }
  // A test that fails between the start and Escape leaves the simulation running, so it is stopped
  // before the base takes the form down. RuntimeMode is global and would otherwise carry over into
  // the next test.
  void TearDown() override {
    if (Form && globals::SimulationRunning) Form->SB_StopClick();
    globals::RuntimeMode = false;
    PanelOnTheServerTest::TearDown();
  }
  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }

  // The component's element, moved where no other element lies.
  template <class T>
  T* PlaceElement(TIOBauteil& c, int left, int top) {
    auto* e = dynamic_cast<T*>(c.PanelElement);
    // EXPECT and a null return, because the ASSERT macros work only in functions returning void;
    // the callers assert on the pointer.
    EXPECT_NE(e, nullptr) << c.GetTypeName();
    if (!e) return nullptr;
    Fp().Root().DeselectElement(e);
    e->SetBounds(left, top, e->Width, e->Height);
    return e;
  }
  // A +5 V source wired to an input.
  void FeedFiveVolts(TBauteilPin& input) {
    TIOBauteil* vcc = PlaceByName("TBTVcc");
    ASSERT_NE(vcc, nullptr);
    Wire(*Form->RootSheet, *vcc->Outputs[0], input);
    Form->RootSheet->SetAllSelected(false);
  }

  void StartAndActivate() {
    Form->StartSimulation();
    ASSERT_TRUE(globals::SimulationRunning);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fp()));
    ASSERT_TRUE(TXUser::Activate(Fp()));
  }
  void Escape() {
    ASSERT_TRUE(User.Key("Escape"));
    // Key returns once the key's release has been read, which says nothing about the run having
    // ended, so the flag is polled.
    ASSERT_TRUE(QTest::qWaitFor([] { return !globals::SimulationRunning; }, kWaitCapMs)) << "Escape stops the run";
  }

  TXUser User;
};

// The data rows of a table: none while its only row is the empty one a clearing leaves.
int DataRows(const TTabelle& t) {
  // RowCount includes the header: two rows with row 1 empty give 0, while three logged rows make a
  // count of 4 and give 3.
  const TTableGrid& g = t.Grid();
  return g.RowCount() == 2 && g.RowEmpty(1) ? 0 : g.RowCount() - 1;
}

std::vector<std::string> FileLines(const std::filesystem::path& path) {
  // Binary mode leaves line ends as they were written, so the carriage return is cut off by hand.
  // A file that cannot be opened gives an empty list, which fails the caller's size check.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST_F(StopKeepsWhatThePanelShows, TheValueTableKeepsItsRowsAfterEscapeForTheExport) {
  const struct {
    const char* Where;
    bool Compiled;  // a compiled program: the panel is worked after the stop too
  } wheres[] = {{"in the editor", false}, {"in a compiled program", true}};
  for (const auto& where : wheres) {
    SCOPED_TRACE(where.Where);
    globals::RuntimeMode = false;
    Form->NewProject();
    TIOBauteil* c = PlaceByName("TBTTabelle");
    ASSERT_NE(c, nullptr);
    auto* table = PlaceElement<TTabelle>(*c, 8, 8);
    ASSERT_NE(table, nullptr);
    ASSERT_NO_FATAL_FAILURE(FeedFiveVolts(*c->Inputs[0]));
    // The hot key is stored as the capital letter's code, while the keyboard types a plain "a"
    // without Shift.
    table->Hotkeys[0]->KeyCode = kKeyA;
    table->Hotkeys[0]->ActionIndex = TTabelle::haAdd;
    Fp().Remember = false;
    // Set after the project is built and before the start, so both passes build with RuntimeMode
    // off and differ only from here on.
    globals::RuntimeMode = where.Compiled;

    ASSERT_NO_FATAL_FAILURE(StartAndActivate());
    ASSERT_EQ(DataRows(*table), 0);
    for (int row = 1; row <= 3; ++row) {
      ASSERT_TRUE(User.Key("a"));
      ASSERT_EQ(DataRows(*table), row);
    }
    // Column 0 of the third logged row, as row 0 is the header. This text is the reference after
    // the stop and in the exported file.
    const std::string logged = table->Grid().Cell(0, 3);
    ASSERT_FALSE(logged.empty());
    ASSERT_NO_FATAL_FAILURE(Escape());
    EXPECT_EQ(DataRows(*table), 3) << "the rows stay on the panel";
    EXPECT_EQ(table->Grid().Cell(0, 3), logged);
    if (!where.Compiled) continue;

    // "Exportieren" of the table's pop-up menu.
    QWidget& grid = *table->View().viewport();
    ASSERT_TRUE(grid.isEnabled());
    ASSERT_TRUE(User.RightClick(grid, grid.rect().center()));
    QMenu& menu = table->PopupMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, kWaitCapMs));
    const std::filesystem::path exported = Dir / "Tabelle nach dem Lauf.txt";
    // The file name is laid ready before the click, because the menu entry may ask for it before
    // Click returns.
    Dialogs.AnswerValue(exported.string());
    ASSERT_TRUE(User.Click(menu, menu.actionGeometry(menu.actions().at(0)).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files::FileExists(exported); }, kWaitCapMs)) << "the export is written";
    const std::vector<std::string> lines = FileLines(exported);
    ASSERT_EQ(lines.size(), 4u) << "the header and the three rows";
    // Searching backwards from position 0 can only match at the start of the line, so this tests a
    // prefix. The input stays at +5 V, so the value of row 3 is expected at the head of rows 1 and
    // 2 too.
    for (std::size_t row = 1; row < lines.size(); ++row) EXPECT_EQ(lines[row].rfind(logged + ";", 0), 0u) << lines[row];
  }
}

TEST_F(StopKeepsWhatThePanelShows, TheDisplaysShowTheirLastValueAfterEscape) {
  struct TRow {
    const char* Component;
    std::function<std::string(TNumDisplay&)> Shown;
    const char* InTheRun;
  };
  // The numeric values are cut to whole numbers before comparing, so a reading of 5.02 still
  // counts as "5".
  const TRow rows[] = {
      {"TBTNumDisplay", [](TNumDisplay& d) { return std::to_string(static_cast<int>(d.NDValue())); }, "5"},
      {"TBTLEDDisplay", [](TNumDisplay& d) { return std::to_string(static_cast<int>(d.NDValue())); }, "5"},
      // E0 fed and E1..E3 open, all of them high: text 15.
      {"TBTTextDisplay", [](TNumDisplay& d) { return d.NDUserText(); }, "eingeschaltet"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Component);
    Form->NewProject();
    TIOBauteil* c = PlaceByName(row.Component);
    ASSERT_NE(c, nullptr);
    auto* display = PlaceElement<TNumDisplay>(*c, 8, 8);
    ASSERT_NE(display, nullptr);
    // Four high inputs make 1 + 2 + 4 + 8 = 15, the index that gets the text. For the other two
    // components the cast gives null and nothing is set.
    if (auto* texts = dynamic_cast<TBTTextDisplay*>(c)) texts->SetText(15, "eingeschaltet");
    ASSERT_NO_FATAL_FAILURE(FeedFiveVolts(*c->Inputs[0]));
    Fp().Remember = false;

    ASSERT_NO_FATAL_FAILURE(StartAndActivate());
    // The value appears some time after the start, so it is polled; stopping earlier would leave
    // nothing to keep.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row.Shown(*display) == row.InTheRun; }, kWaitCapMs))
        << "the run shows " << row.Shown(*display);
    ASSERT_NO_FATAL_FAILURE(Escape());
    EXPECT_EQ(row.Shown(*display), row.InTheRun) << "the display keeps what the run showed last";
  }
}

}  // namespace stop_keeps_panel
