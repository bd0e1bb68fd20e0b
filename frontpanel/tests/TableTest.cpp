// The value table and its component: rows on the falling edge, reset, the row
// limit, channel columns, the text lines with the decimal separator, clipboard,
// hot keys, old and damaged records, the detail page, the exports handed to the
// desktop (recorded, and once through a stand-in opener) and a panel screenshot.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QXmlStreamReader>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "PanelFixture.h"
#include "TestPaths.h"
#include "frontpanel/FP_Bars.h"
#include "frontpanel/FP_PanelLED.h"
#include "frontpanel/FP_Tabelle.h"
#include "frontpanel/bound/BT_Bars.h"
#include "frontpanel/bound/BT_Tabelle.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Locale.h"
#include "platform/Streams.h"
#include "testsupport/core/ComponentFixtures.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace {

namespace fs = std::filesystem;

// An environment variable set for one test and put back after it.
class TEnvScope {
 public:
  // The name is kept as a pointer, so it must outlive the scope; string literals do. The old value
  // is copied, because the pointer from getenv may no longer be valid once setenv has run.
  TEnvScope(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    else unset_ = true;
    setenv(name, value.c_str(), 1);
  }
  // A variable that was not set is removed again rather than set to an empty text, which a program
  // could tell apart.
  ~TEnvScope() {
    if (unset_) unsetenv(name_);
    else setenv(name_, previous_.c_str(), 1);
  }

 private:
  const char* name_;
  std::string previous_;
  bool unset_ = false;
};

// A table of `channels` channels bound to its component.
struct TLog {
  // Declared before the element, so the element is destroyed first, while the component it points
  // to still exists.
  std::unique_ptr<TBTTabelle> component = MakeObject<TBTTabelle>();
  TTabelle element;
  // Links the two objects in both directions before the inputs are laid out. The two extra inputs
  // follow the channels: with one channel, input 0 is the value, 1 is "|Add" and 2 is "/RST"; with
  // three channels the two pins are 3 and 4.
  explicit TLog(int channels) {
    component->SetPanelElement(&element);
    element.Component = component.get();
    element.Designation = "TAB1";
    element.SetKanal(channels);
    component->SetInputCount(channels + 2);
    component->LayoutPins();
    component->SimStart();
  }
  TTableGrid& Grid() { return element.Grid(); }
  // Returns one grid row from left to right: the channels, then the time, then the date. Row 0 is
  // the header, so data starts at row 1.
  std::vector<std::string> Row(int row) {
    std::vector<std::string> cells;
    for (int c = 0; c < Grid().ColCount(); ++c) cells.push_back(Grid().Cell(c, row));
    return cells;
  }
};

class Table : public PanelTest {
 protected:
  // Language and locale are process-wide, so both are fixed here; otherwise the expected headers
  // and cell texts would depend on the machine.
  void SetUp() override {
    PanelTest::SetUp();
    globals::LanguageIndex = 0;
    // The decimal separator, then the time format and the date format.
    userlocale::SetOverride(userlocale::Override{".", "%H:%M:%S", "%d.%m.%Y"});
  }
  // Undoes the global settings before the base class tears down, so that later tests start from
  // the default language and locale.
  void TearDown() override {
    globals::LanguageIndex = 0;
    userlocale::SetOverride(std::nullopt);
    PanelTest::TearDown();
  }
  // Wall time is set to 03:04:05 on 2 January 2024, which is why the tests can expect fixed texts
  // in the time and date columns.
  TVirtualClockScope clock{1'000'000, {0, 0, 0, WallClockMsOfLocal(2024, 1, 2, 3, 4, 5)}};
  // Must stay above tmpdir, whose initial value is this folder's path. Destruction runs the other
  // way, so TMPDIR is put back before the folder object goes.
  TTempDir temp;
  // Exports land in this test's own folder.
  TEnvScope tmpdir{"TMPDIR", temp.Path().string()};
  // Takes the requests to open a file and records them, so a test can read the path of an export
  // from Calls.
  TRecordingShell shell;
  TRecordingDialogs dialogs;
};

TEST_F(Table, RowsComeOnTheFallingEdgeOfAddAndResetEmptiesTheTable) {
  TLog t(1);
  TDrive d(*t.component);
  // The first step sets "|Add" low and "/RST" high, a known starting level from which the next
  // step is a rise and not a fall.
  d.Value(0, 1.5).Bit(1, false).Bit(2, true).Step();
  d.Bit(1, true).Step();
  EXPECT_EQ(t.Row(1), (std::vector<std::string>{"", "", ""})) << "a rise adds nothing";
  d.Bit(1, false).Step();
  const std::string text = t.element.Formats[0].ValueToText(1.5);
  // A fresh table already has one empty row under the header. The first entry goes into it, so the
  // count stays at 2, and only the second entry makes it 3.
  EXPECT_EQ(t.Grid().RowCount(), 2) << "the first row fills row 1";
  EXPECT_EQ(t.Row(1), (std::vector<std::string>{text, "03:04:05", "02.01.2024"}));
  d.Bit(1, true).Step().Bit(1, false).Step();
  EXPECT_EQ(t.Grid().RowCount(), 3);

  // While "/RST" is low the table is its header and one empty row, pulses or not.
  d.Bit(2, false).Step().Bit(1, true).Step().Bit(1, false).Step();
  // The three steps above contain a full "|Add" pulse, which would have added a row had "/RST"
  // been high.
  EXPECT_EQ(t.Grid().RowCount(), 2);
  EXPECT_EQ(t.Row(1), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(t.Row(0), (std::vector<std::string>{"", "Zeit", "Datum"}));
  // One pulse after the reset fills row 1 again. A count of 3 here would mean that the pulse given
  // during the reset had been remembered.
  d.Bit(2, true).Step().Bit(1, true).Step().Bit(1, false).Step();
  EXPECT_EQ(t.Grid().RowCount(), 2);
  EXPECT_EQ(t.Row(1)[0], text);

  // An open "|Add" reads high and never falls.
  d.Open(1);
  // "|Add" was low, so the open input may count as one rise. Row 1 is already filled, so any entry
  // added by mistake would raise the count to 3.
  for (int i = 0; i < 5; ++i) d.Step();
  EXPECT_EQ(t.Grid().RowCount(), 2);
}

// A first channel that gives an empty text must not make the entries overwrite each other.
TEST_F(Table, EveryEntryKeepsItsRowWhateverItsFirstCell) {
  TLog t(2);
  // Unformatted with an empty text on the input leaves column 0 of every entry empty, just like
  // the unused first row.
  t.element.Formats[0].Kind = fk::Unformatted;
  TDrive d(*t.component);
  d.Text(0, "").Bit(2, true).Bit(3, true).Step();
  for (int k = 1; k <= 3; ++k) {
    // The value changes in the same step as the fall, and the entry must hold the new value, not
    // that of the step before.
    d.Value(1, k).Bit(2, false).Step();
    d.Bit(2, true).Step();
  }
  // If a row counted as free when its first cell is empty, each entry would land in row 1 and only
  // one data row would be left. The check stops the test before rows that may not exist are read.
  ASSERT_EQ(t.Grid().RowCount() - 1, 3) << "data rows after three entries";
  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(t.Row(k), (std::vector<std::string>{"", t.element.Formats[1].ValueToText(k), "03:04:05", "02.01.2024"}));
}

TEST_F(Table, ChannelCellsAreTheColumnFormatsTexts) {
  TLog t(3);
  TDrive d(*t.component);
  d.Value(0, 1.5).Value(1, -2).Value(2, 10000).Bit(3, true).Bit(4, true).Step().Bit(3, false).Step();
  const std::vector<std::string> row = t.Row(1);
  // The expected text comes from the column's own format, so the test holds for the default
  // formats without spelling out their digits.
  for (int i = 0; i < 3; ++i) {
    const Extended v[] = {1.5, -2, 10000};
    EXPECT_EQ(row[static_cast<std::size_t>(i)], t.element.Formats[static_cast<std::size_t>(i)].ValueToText(v[i]));
  }
  // A value too large for its format shows a '>' in the cell.
  EXPECT_NE(row[2].find('>'), std::string::npos) << "10000 does not fit four digits: " << row[2];
  EXPECT_EQ(row[3], "03:04:05");

  // Unformatted columns take the text on the input as it is.
  t.element.Formats[1].Kind = fk::Unformatted;
  // No step follows: AddRow called directly reads what is on the inputs at that moment.
  d.Text(1, "<b>");
  t.component->AddRow();
  EXPECT_EQ(t.Row(2)[1], "<b>");

  // More channels in the element than the component has inputs (a damaged file): those stay empty.
  t.element.SetKanal(5);
  // The component still has 3 + 2 = 5 inputs, so columns 3 and 4 have the same numbers as the pins
  // "|Add" and "/RST". The levels of those pins must not show up as channel values.
  t.component->AddRow();
  EXPECT_EQ(t.Row(3)[3], "");
  EXPECT_EQ(t.Row(3)[4], "");
  EXPECT_EQ(t.Row(3)[5], "03:04:05");
}

TEST_F(Table, TheOldestRowsGoAtTheLimit) {
  TLog t(1);
  TDrive d(*t.component);
  // Calling AddRow directly makes one entry per pass without the two steps of a pulse.
  for (int i = 1; i <= 30001; ++i) {
    d.Value(0, i);
    t.component->AddRow();
  }
  // 30001 entries go in and 29999 stay, so the first two are dropped: row 1 now holds entry 3 and
  // the last row entry 30001. With the header the grid has 30000 rows.
  EXPECT_EQ(t.Grid().RowCount() - 1, 29999);
  EXPECT_EQ(t.Grid().Cell(0, 1), t.element.Formats[0].ValueToText(3));
  EXPECT_EQ(t.Grid().Cell(0, 29999), t.element.Formats[0].ValueToText(30001));
}

TEST_F(Table, ChangingTheChannelsMovesTimeAndDate) {
  TLog t(3);
  EXPECT_EQ(t.Row(0), (std::vector<std::string>{"", "", "", "Zeit", "Datum"}));
  // The third channel column goes, and time and date move one place to the left with their
  // headers.
  t.element.SetKanal(2);
  EXPECT_EQ(t.Row(0), (std::vector<std::string>{"", "", "Zeit", "Datum"}));
  // A header typed into a channel column must survive the growth from two to three channels: the
  // new empty column comes after it and before the time.
  t.Grid().SetCell(1, 0, "B");
  t.element.SetKanal(3);
  EXPECT_EQ(t.Row(0), (std::vector<std::string>{"", "B", "", "Zeit", "Datum"}));
  globals::LanguageIndex = 2;
  // The headers of time and date are written in the current language when the channel count is
  // set; "B" goes with its column.
  t.element.SetKanal(1);
  EXPECT_EQ(t.Row(0), (std::vector<std::string>{"", "Heure", "Date"}));
}

TEST_F(Table, TextLinesTurnPointsIntoTheDecimalSeparatorBeforeTheDate) {
  TLog t(2);
  // Makes a row with real time and date cells; the channel cells are then replaced by hand to
  // control their points.
  t.component->AddRow();
  t.Grid().SetCell(0, 0, "U [V]");
  t.Grid().SetCell(0, 1, "1.50");
  t.Grid().SetCell(1, 1, "2.5.7");
  EXPECT_EQ(t.element.ExportText(), "U [V];;Zeit;Datum\r\n1.50;2.5.7;03:04:05;02.01.2024\r\n");
  // The time format now has points as well, which shows that the replacement covers the time
  // column and stops before the date.
  userlocale::SetOverride(userlocale::Override{",", "%H.%M.%S", "%d.%m.%Y"});
  t.component->AddRow();
  t.Grid().SetCell(0, 2, "1.50");
  t.Grid().SetCell(1, 2, "");
  TStringList lines;
  t.element.BuildTextLines(lines, ';');
  ASSERT_EQ(lines.Count(), 3);
  // This cell was filled under the old locale. It still changes, because the separator is put in
  // when the lines are built and the grid keeps its points; "2.5.7" shows that every point in a
  // cell is replaced.
  EXPECT_EQ(lines[1], "1,50;2,5,7;03:04:05;02.01.2024");
  // The time 03.04.05 becomes 03,04,05, while the date keeps its points. The empty cell still gets
  // its separator, so the columns stay aligned.
  EXPECT_EQ(lines[2], "1,50;;03,04,05;02.01.2024");
}

TEST_F(Table, TheClipboardGetsTabsAndCrLf) {
  TLog t(1);
  t.component->AddRow();
  t.Grid().SetCell(0, 1, "1.50");
  t.element.MenuClick(2);
  // The text starts with a tab because the channel header is empty, and the last line ends in CR
  // LF too.
  EXPECT_EQ(Clipboard().Text(), "\tZeit\tDatum\r\n1.50\t03:04:05\t02.01.2024\r\n");
  EXPECT_EQ(Clipboard().Text(), t.element.ClipboardText());
}

TEST_F(Table, HotKeysActOnKeyDownOrKeyUpByAction) {
  TLog t(1);
  ASSERT_EQ(t.element.Hotkeys.size(), 10u);
  ASSERT_EQ(t.element.HotkeyActionNames.size(), 7u);
  for (int a = 1; a <= 6; ++a) {
    // Slot a - 1 gets action a and a letter: 'A' for action 1 up to 'F' for action 6. The cases
    // below use these letters.
    t.element.Hotkeys[static_cast<std::size_t>(a - 1)]->KeyCode = static_cast<std::uint16_t>('A' + a - 1);
    t.element.Hotkeys[static_cast<std::size_t>(a - 1)]->ActionIndex = a;
  }
  Clipboard().SetText("before");
  const struct {
    char key;
    int rowsAfterDown, rowsAfterUp;
    bool copiedOnDown;
    const char* openedOnUp;
  } cases[] = {
      {'A', 2, 2, false, nullptr},  // the first add fills row 1
      {'A', 3, 3, false, nullptr}, {'C', 3, 3, true, nullptr},   {'D', 3, 3, false, ".csv"},
      {'E', 3, 3, false, ".fodt"}, {'F', 3, 3, false, ".txt"},   {'B', 2, 2, false, nullptr},
  };
  // The cases build on each other: the row count carries over from one to the next, so their order
  // matters. 'B' empties the table and therefore comes last.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.key);
    shell.Calls.clear();
    // A known text before each key shows whether that key copied anything.
    Clipboard().SetText("before");
    t.element.KeyDown(static_cast<std::uint16_t>(k.key), 0);
    EXPECT_EQ(t.Grid().RowCount(), k.rowsAfterDown);
    EXPECT_EQ(Clipboard().Text() != "before", k.copiedOnDown);
    // Exports wait for the key to be released, so nothing may have been opened yet.
    EXPECT_TRUE(shell.Calls.empty());
    t.element.KeyUp(static_cast<std::uint16_t>(k.key), 0);
    EXPECT_EQ(t.Grid().RowCount(), k.rowsAfterUp);
    if (!k.openedOnUp) {
      EXPECT_TRUE(shell.Calls.empty());
      continue;
    }
    ASSERT_EQ(shell.Calls.size(), 1u);
    EXPECT_EQ(fs::path(shell.Calls[0].Target).extension(), k.openedOnUp);
    EXPECT_EQ(Clipboard().Text(), t.element.ClipboardText()) << "each export copies first";
  }
  // The add-row hot key works after the stop too, and without a component nothing is added.
  TTabelle alone;
  alone.Hotkeys[0]->KeyCode = 'A';
  alone.Hotkeys[0]->ActionIndex = 1;
  alone.KeyDown('A', 0);
  // The count of 2 is the header and the empty first row.
  EXPECT_EQ(alone.Grid().RowCount(), 2);
}

// The table's record from its height on, as files of `version` hold it.
TEST_F(Table, RecordsOfEveryVersion) {
  TLog t(2);
  t.Grid().SetCell(0, 0, "Temp");
  t.Grid().SetCell(1, 0, "Druck");
  t.element.Formats[1].Kind = fk::Floating;
  t.element.Formats[1].Digits = 6;
  t.element.SetColumnWidth(2, 77);
  t.element.GridFont.Name = "Liberation Mono";
  t.element.HeaderColour = 0x00FFEE;
  t.element.WordTemplate = "Vorlagen\\Bericht.DOT";
  t.element.ExcelTemplate = "Messung.XLT";
  const std::string record = ElementRecord(t.element);
  // The tail is the end of the record, so cutting its length off the whole record leaves the part
  // in front of the table's own fields.
  const std::string tail = ElementTail(t.element);
  {
    TTabelle read;
    ReadBytes(record, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
    // Writing the table just read must give the same bytes, which also covers fields not compared
    // one by one below.
    EXPECT_EQ(ElementRecord(read), record);
    EXPECT_EQ(read.Grid().Cell(1, 0), "Druck");
    EXPECT_EQ(read.Grid().Cell(2, 0), "Zeit");
    EXPECT_EQ(read.Formats[1].Digits, 6);
    EXPECT_EQ(read.ColumnWidth(2), 77);
    EXPECT_EQ(read.NamedFiles(), (std::vector<std::string>{"Messung.XLT", "Vorlagen\\Bericht.DOT"}));
  }
  {
    // Version 40 has the frame and hot keys but no web settings (8 bytes for the defaults).
    const std::string head = record.substr(0, record.size() - tail.size());
    // The length is given because the text contains zero bytes; without it the string would end
    // after the first byte.
    const std::string web("\x02\x00\x09\x09\x02\x00\x02\x00", 8);
    // Makes sure that the last 8 bytes of the head are exactly these, so that cutting them off
    // below removes nothing else.
    ASSERT_EQ(head.substr(head.size() - 8), web);
    TTabelle read;
    ReadBytes(head.substr(0, head.size() - 8) + tail, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 40); });
    EXPECT_EQ(ElementTail(read), tail);
  }
  const struct {
    int version;
    int kanal;
    std::vector<std::string> stored;
    std::vector<std::string> headers;
  } old[] = {
      {39, 3, {"T1", "Hum", "Abcd"}, {"T1", "Hum", "Abcd", "Zeit", "Datum"}},
      {1, 2, {"A", "B", "C", "D"}, {"A", "B", "Zeit", "Datum"}},
  };
  for (const auto& k : old) {
    SCOPED_TRACE(k.version);
    TBytes bytes;
    bytes.Int(0).Bool(false);
    // These fields exist from version 3 on, so the version 1 record goes straight from the first
    // two fields to the height.
    if (k.version >= 3) bytes.Int(-10000).I16(192).I16(160).Str("Tabelle").Bool(false);
    bytes.I16(120).U32(0x000080).U32(0xFFFFFF).I16(static_cast<std::int16_t>(k.kanal));
    // The version 1 case stores four headers for two channels. All four must be read, but only "A"
    // and "B" become columns, followed by time and date.
    for (const std::string& h : k.stored) bytes.Short(h, 4);
    TTabelle read;
    ReadBytes(bytes.s, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, static_cast<std::uint8_t>(k.version)); });
    std::vector<std::string> headers;
    for (int c = 0; c < read.Grid().ColCount(); ++c) headers.push_back(read.Grid().Cell(c, 0));
    EXPECT_EQ(headers, k.headers);
    EXPECT_EQ(read.Height, 120);
    EXPECT_EQ(read.GridFont.Color, 0x000080);
  }
  // The fields after the channel count are counted by it: a count out of range is a damaged file.
  for (const int kanal : {0, 65, -1}) {
    std::string damaged = record;
    // The channel count lies behind the height and two colours: 2 + 4 + 4 = 10 bytes into the
    // tail.
    const std::size_t at = record.size() - tail.size() + 10;
    // The low byte comes first: 65 is written as 41 00 and -1 as FF FF in hex. 0 and 65 are the
    // nearest values outside the range of 1 to 64.
    damaged[at] = static_cast<char>(kanal & 0xFF);
    damaged[at + 1] = static_cast<char>((kanal >> 8) & 0xFF);
    TTabelle read;
    EXPECT_THROW(ReadBytes(damaged, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); }), EReadError)
        << kanal;
  }
}

TEST_F(Table, TheDetailPageShowsTheLinesEscaped) {
  TLog t(2);
  t.Grid().SetCell(0, 0, "U 1");
  t.Grid().SetCell(1, 0, "I");
  t.component->AddRow();
  // These cells hold the characters that HTML needs escaped, and spaces, which the page leaves
  // out: "U 1" is expected as "U1".
  t.Grid().SetCell(0, 1, "<b>");
  t.Grid().SetCell(1, 1, "1.5 \"x\" &");
  TStringList expected;
  // The page starts with the title lines, so they are taken from the element itself and only the
  // rest is spelled out.
  t.element.WriteTitleHtml(expected);
  for (const char* line : {"</BR></BR>", "<PRE>", "U1;I;Zeit;Datum</BR>",
                           "&lt;b&gt;;1.5&quot;x&quot;&amp;;03:04:05;02.01.2024</BR>", "</PRE>"})
    expected.Add(line);
  TStringList page;
  t.element.WriteDetailHtml(page);
  EXPECT_EQ(page.Text(), expected.Text());
}

// The cells of the flat text document's one table, and its paragraph font.
struct TDocTable {
  std::vector<std::vector<std::string>> rows;
  std::string fontName, fontSize;
};

// Walks through the XML and reacts to start tags only. Names are compared without their prefix;
// every table row opens a new list, and each paragraph inside it adds one cell.
TDocTable ParseDocument(const std::string& bytes) {
  TDocTable doc;
  QXmlStreamReader x(QByteArray::fromStdString(bytes));
  while (!x.atEnd()) {
    if (x.readNext() != QXmlStreamReader::StartElement) continue;
    // A view into the reader's own data, so it must not be used after readElementText has moved
    // the reader on.
    const QStringView name = x.name();
    if (name == u"table-row") doc.rows.emplace_back();
    else if (name == u"p" && !doc.rows.empty()) doc.rows.back().push_back(x.readElementText().toStdString());
    else if (name == u"text-properties") {
      const QString style = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
      const QString fo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
      // Attributes are looked up by namespace address, not by prefix. If several text-properties
      // elements occur, the last one counts.
      doc.fontName = x.attributes().value(style, QStringLiteral("font-name")).toString().toStdString();
      doc.fontSize = x.attributes().value(fo, QStringLiteral("font-size")).toString().toStdString();
    }
  }
  // The loop also ends at a parse error, so without this check a broken document would pass as a
  // short table.
  EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
  return doc;
}

TEST_F(Table, ExportsWriteANewFileAndOpenIt) {
  TLog t(2);
  t.component->AddRow();
  t.Grid().SetCell(0, 1, "1.50");
  t.Grid().SetCell(1, 1, "a & <b>");
  // A file of that name is never overwritten.
  std::ofstream(temp / "TAB1_1.csv") << "keep";
  // The CSV export runs twice, to show that the number moves on: TAB1_1.csv is taken, so the two
  // runs give TAB1_2.csv and TAB1_3.csv. The other two types start at 1, since numbers are counted
  // for each extension.
  for (const int tag : {3, 4, 5, 3}) {
    SCOPED_TRACE(tag);
    shell.Calls.clear();
    t.element.MenuClick(tag);
    ASSERT_EQ(shell.Calls.size(), 1u);
    ASSERT_EQ(shell.Calls[0].What, TRecordingShell::Call::Open);
    const fs::path file = shell.Calls[0].Target;
    EXPECT_EQ(file.parent_path(), temp.Path());
    const std::string bytes = files::ReadFileBytes(file);
    if (tag == 3) {
      EXPECT_EQ(bytes, t.element.ExportText());
    } else if (tag == 5) {
      EXPECT_EQ(file.filename(), "TAB1_1.txt");
      EXPECT_EQ(bytes, t.element.ClipboardText());
    } else {
      EXPECT_EQ(file.filename(), "TAB1_1.fodt");
      const TDocTable doc = ParseDocument(bytes);
      // The parser has already undone the XML escapes, so the cell must come back as plain "a &
      // <b>".
      EXPECT_EQ(doc.rows, (std::vector<std::vector<std::string>>{{"", "", "Zeit", "Datum"},
                                                                  {"1.50", "a & <b>", "03:04:05", "02.01.2024"}}));
      EXPECT_EQ(doc.fontName, "ARIAL");
      EXPECT_EQ(doc.fontSize, "8pt");
    }
  }
  EXPECT_EQ(temp.Listing(),
            (std::vector<std::string>{"TAB1_1.csv", "TAB1_1.fodt", "TAB1_1.txt", "TAB1_2.csv", "TAB1_3.csv"}));
  EXPECT_EQ(files::ReadFileBytes(temp / "TAB1_1.csv"), "keep");
  EXPECT_TRUE(dialogs.Requests.empty());

  // Without an opener one message names the file, which stays.
  shell.Succeed = false;
  // TAB1_1.txt exists from the loop above, so this export gets number 2.
  t.element.ExportToNotepad();
  ASSERT_EQ(dialogs.Requests.size(), 1u);
  EXPECT_NE(dialogs.Requests[0].Text.find((temp / "TAB1_2.txt").string()), std::string::npos);
  EXPECT_TRUE(fs::exists(temp / "TAB1_2.txt"));
}

// The three files a table hands to the desktop, under fixed names in the build
// folder, with the clipboard text as the cells they must hold:
// scripts/check-table-exports opens them with a real office suite.
TEST_F(Table, ExportsForTheOfficeSuiteCheck) {
  TLog t(3);
  t.Grid().SetCell(0, 0, "U [V]");
  t.Grid().SetCell(1, 0, "Temp \u00b0C");
  t.Grid().SetCell(2, 0, "Text");
  t.element.Formats[2].Kind = fk::Unformatted;
  TDrive d(*t.component);
  for (int i = 0; i < 4; ++i) {
    // The values run from 0 to 3.75 and from -20.5 to -17.5. The third text has markup, an
    // ampersand and quotes, which each file format must carry through.
    d.Value(0, 1.25 * i).Value(1, -20.5 + i).Text(2, i == 2 ? "<b> & \"q\"" : "Zeile " + std::to_string(i));
    t.component->AddRow();
  }
  const fs::path dir = KORVIX_BUILD_DIR "/table-exports";
  fs::create_directories(dir);
  // Only the first entry names its type; the other two are converted to it. The number is the menu
  // tag of the export.
  for (const auto& [tag, name] : {std::pair{3, "table.csv"}, {4, "table.fodt"}, {5, "table.txt"}}) {
    shell.Calls.clear();
    t.element.MenuClick(tag);
    ASSERT_EQ(shell.Calls.size(), 1u);
    // The folder outlives the test run, and without this option the copy would fail on the files
    // of the last run.
    fs::copy_file(shell.Calls[0].Target, dir / name, fs::copy_options::overwrite_existing);
  }
  files::AtomicWriteFile(dir / "cells.tsv", t.element.ClipboardText());
}

TEST_F(Table, TheTextExportGoesToTheFileChosen) {
  TLog t(1);
  t.component->AddRow();
  const fs::path file = temp / "werte.txt";
  // One answer is queued, for the first click only; the second click further down gets none and so
  // counts as cancelled.
  dialogs.AnswerValue(file.string());
  t.element.MenuClick(1);
  ASSERT_EQ(dialogs.Requests.size(), 1u);
  EXPECT_EQ(dialogs.Requests[0].Kind, TDialogKind::SaveFile);
  EXPECT_TRUE(dialogs.Requests[0].OverwritePrompt);
  EXPECT_EQ(dialogs.Requests[0].DefaultExt, "TXT");
  EXPECT_EQ(dialogs.Requests[0].Filter, "Textdateien (*.txt)|*.TXT");
  EXPECT_EQ(files::ReadFileBytes(file), t.element.ExportText());
  t.element.MenuClick(1);
  EXPECT_EQ(temp.Listing(), std::vector<std::string>{"werte.txt"}) << "cancelled: nothing written";
}

TEST_F(Table, TheDesktopOpenerGetsTheFileWritten) {
  TTempDir bin;
  const fs::path log = bin / "argument";
  {
    std::ofstream script(bin / "xdg-open");
    // The script writes its argument to a ".part" file and then renames it, so the log appears
    // only when it is complete and the waiting loop cannot read half a path. printf adds no line
    // end, which allows an exact comparison.
    script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << log.string() << ".part'\nmv '" << log.string() << ".part' '"
           << log.string() << "'\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // The script's folder comes first, so it is found before an installed opener. The old PATH stays
  // behind it, because the script itself needs mv.
  TEnvScope path("PATH", bin.Path().string() + ":" + std::getenv("PATH"));
  // Takes the recording shell out of the way for this test, so the export goes through the real
  // opening code.
  TShellServiceScope desktop(nullptr);
  TLog t(1);
  t.component->AddRow();
  t.element.ExportToNotepad();
  // The opener is a process of its own, so the test handles events until the log appears and gives
  // up after 30 seconds.
  QElapsedTimer waited;
  waited.start();
  while (!fs::exists(log) && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(fs::exists(log));
  EXPECT_EQ(files::ReadFileBytes(log), (temp / "TAB1_1.txt").string());
  EXPECT_EQ(files::ReadFileBytes(temp / "TAB1_1.txt"), t.element.ClipboardText());
  EXPECT_TRUE(dialogs.Requests.empty());
}

TEST_F(Table, TheComponentDialogSetsTheChannels) {
  if (!TranslationTableExists()) BuildTranslationTable();
  TLog t(1);
  TModalScript script;
  // The step must be set up before EditProperties, because it runs while that call is showing the
  // dialog.
  script.Then([](QDialog&) {
    EXPECT_EQ(DialogRowCaptions(), std::vector<std::string>{Translate("Kan\u00e4le")});
    auto* combo = DialogRow<TComboPropEditor>(0);
    // The index is one less than the channel count: 0 stands for 1 channel, and index 4, chosen
    // below, for 5.
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(combo->ItemCount(), 64);
    combo->SetItemIndex(4);
    return mrOk;
  });
  t.component->EditProperties();
  EXPECT_EQ(t.element.Kanal, 5);
  // 5 channels plus the two pins; the pins have moved from inputs 1 and 2 to 5 and 6.
  EXPECT_EQ(t.component->InputCount, 7);
  EXPECT_EQ(t.component->Inputs[4]->Name, "E5");
  EXPECT_EQ(t.component->Inputs[5]->Name, "|Add");
  EXPECT_EQ(t.component->Inputs[6]->Name, "/RST");

  // A stored input count comes back within what the dialog allows.
  for (const auto& [stored, read] : {std::pair{100, 66}, {1, 3}, {10, 10}}) {
    auto written = MakeObject<TBTTabelle>();
    written->SetInputCount(stored);
    auto back = MakeObject<TBTTabelle>();
    ReadBytes(ComponentRecordOf(*written), [&](TStream& s, TReader& r) { back->ReadFromStream(s, r, 44); });
    EXPECT_EQ(back->InputCount, read) << stored;
  }
}

TEST_F(Table, TheTableSymbol) {
  auto c = MakeObject<TBTTabelle>();
  EXPECT_EQ(c->PanelElementClass, "TTabelle");
  TRecordingCanvas canvas(400, 400);
  c->Paint(canvas);
  // Works out the expected frame from the body: centred across, 14 pixels above the middle, with
  // margins of 20 pixels at each side and 40 above and below before that shift.
  const int cx = c->Body.Left + c->Body.Width() / 2, cy = c->Body.Top + c->Body.Height() / 2 - 14;
  const int hw = c->Body.Width() / 2 - 20, hh = c->Body.Height() / 2 - 40;
  const auto rects = canvas.CallsNamed("Rectangle");
  // The checks below count back from the last rectangle, so there must be at least three.
  ASSERT_GE(rects.size(), 3u);
  const auto& outline = rects.back();
  EXPECT_EQ(outline.Args, (std::vector<int>{cx - hw, cy - hh, cx + hw, cy + hh}));
  // The outline is drawn last, and its clear brush keeps it from painting over the header and the
  // lines.
  EXPECT_EQ(outline.Brush.Style, bsClear);
  EXPECT_EQ(outline.Pen.Color, clr::Black);
  const auto& header = rects[rects.size() - 2];
  EXPECT_EQ(header.Args, (std::vector<int>{cx - hw, cy - hh, cx + hw, cy - hh + 10}));
  EXPECT_EQ(header.Brush.Color, c->CaptionColor);
  EXPECT_EQ(rects[rects.size() - 3].Brush.Color, clr::White);
  // After the header bar: grey row lines every 10 pixels and the column line.
  std::vector<int> lineEnds;
  // Lines drawn before the header bar belong to other parts of the symbol and are left out.
  bool afterHeader = false;
  for (const TCanvasCall& call : canvas.Calls()) {
    if (call.Name == "Rectangle" && call.Args == header.Args) afterHeader = true;
    if (afterHeader && call.Name == "LineTo" && call.Pen.Color == 0xC0C0C0)
      lineEnds.insert(lineEnds.end(), call.Args.begin(), call.Args.end());
  }
  std::vector<int> expected;
  // The frame is 2 * hh high, so one line every 10 pixels gives hh / 5 lines. With hh = 40 that is
  // 8, the last one on the bottom edge. Only end points are compared, all at the right edge.
  for (int k = 1; k <= hh / 5; ++k) expected.insert(expected.end(), {cx + hw, cy - hh + 10 * k});
  expected.insert(expected.end(), {cx - 9, cy + hh});
  EXPECT_EQ(lineEnds, expected);
}

TEST_F(Table, ScreenshotOfAPanelOfBarsAndATable) {
  QWidget panel;
  panel.resize(560, 240);
  panel.setAutoFillBackground(true);
  // The bars belong to the panel through setParent, and the panel deletes them when it goes out of
  // scope.
  auto* up = new TLEDBAR;
  up->setParent(&panel);
  up->SetBounds(10, 10, 16, 160);
  up->SetLEDDecay(0);
  // From the empty bar, as after a start, so the rise leaves its peak.
  up->SetWert(0);
  up->SetWert(90);
  up->SetWert(40);
  auto* across = new TLEDBAR;
  across->setParent(&panel);
  across->SetLEDOrientation(LBrechts);
  across->Form = lsRight;
  across->SetLEDAnzahl(16);
  across->Abstand = 1;
  across->SetBounds(40, 10, 200, 20);
  across->SetLEDDecay(0);
  across->SetWert(70);
  // Two equal lights side by side, at 40 and 70 pixels, show the two modes with the same value.
  for (int i = 0; i < 2; ++i) {
    auto* light = new TLeuchtbalken;
    light->setParent(&panel);
    light->SetBounds(40 + 30 * i, 50, 16, 161);
    light->SetLEDDecay(0);
    light->SetLEDModus(i == 0 ? Balken : Punkt);
    light->SetWert(85);
  }
  TLog t(2);
  t.element.setParent(&panel);
  t.element.SetBounds(120, 50, 260, 160);
  TDrive d(*t.component);
  // Six rows, from 0 and 100 up to 6.25 and down to 95.
  for (int i = 0; i < 6; ++i) {
    d.Value(0, i * 1.25).Value(1, 100 - i);
    t.component->AddRow();
  }
  panel.show();
  // The folder must exist before the picture is saved; an existing one is fine.
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  // Only the saving is checked; the picture is not compared with anything.
  EXPECT_TRUE(panel.grab().save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/bars-and-table.png")));
  // The table is a member of t and not a heap object like the bars, so it is taken out of the
  // panel, which deletes the children it still has.
  t.element.setParent(nullptr);
}

}  // namespace
