// The counter: wrap-around, the digit count, the cells it repaints and draws, its
// width, hotkeys, run-time state and dialog, and the component counting edges.
#include <QDir>

#include "PanelFixture.h"
#include "TestPaths.h"
#include "frontpanel/FP_Counter.h"
#include "frontpanel/bound/BT_Digits.h"
#include "platform/IniFiles.h"
#include "testsupport/core/ComponentFixtures.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/Screenshots.h"
#include "testsupport/platform/TestModal.h"

namespace {

using Counter = PanelTest;

using TBoundCounter = TBound<TBTCounter, TCounter>;

TEST_F(Counter, CountsWrapAtBothEnds) {
  const struct {
    int start, step, result;
  } cases[] = {{9999, 1, 0}, {0, -1, 9999}, {41, 1, 42}, {1, -1, 0}};
  for (const auto& k : cases) {
    TCounter c;
    c.SetCount(k.start);
    if (k.step > 0) c.CountUp();
    else c.CountDown();
    EXPECT_EQ(c.CZaehlerstand(), k.result) << k.start;
  }
  // SetCount treats an out-of-range value as one step past the end, not as a remainder: 123456
  // becomes 0 and not 3456, -5 becomes 9999 and not 9995.
  TCounter c;
  c.SetCount(123456);
  EXPECT_EQ(c.CZaehlerstand(), 0);
  c.SetCount(-5);
  EXPECT_EQ(c.CZaehlerstand(), 9999);
}

TEST_F(Counter, FewerDigitsKeepTheValueUntilItsNextChange) {
  TCounter c;
  c.SetCount(150);
  const int wide = c.Width;
  c.SetCStellen(2);
  EXPECT_EQ(c.CZaehlerstand(), 150);
  EXPECT_LT(c.Width, wide);
  // Shown may hold more characters than there are cells. CounterCellChar aligns the text to the
  // right, so 150 in two cells reads 5 and 0 while the count keeps its leading 1.
  const std::string shown = c.Painter().Shown;
  EXPECT_EQ(std::string({CounterCellChar(shown, 2, 0), CounterCellChar(shown, 2, 1)}), "50");
  // 151 is beyond the two-digit limit of 99, so the first count after the change wraps to 0.
  c.CountUp();
  EXPECT_EQ(c.CZaehlerstand(), 0);
  c.SetCStellen(12);
  EXPECT_EQ(c.CStellen(), 8);
  c.SetCStellen(-3);
  EXPECT_EQ(c.CStellen(), 1);
}

TEST_F(Counter, TheDialogRecountsIntoTheNewRange) {
  if (!TranslationTableExists()) BuildTranslationTable();
  // The dialog sets two digits while the count is 150. With userEdit false the count ends at the
  // new top, 99, and the preset is just stored; with userEdit true the count takes the preset.
  // Text that is no number, such as x12, leaves the old preset of 3 in force, while blanks around
  // a number are accepted.
  const struct {
    bool userEdit;
    const char* preset;
    int value, presetAfter;
  } cases[] = {{false, "7", 99, 7}, {true, "7", 7, 7}, {true, "x12", 3, 3}, {false, " 12 ", 99, 12}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.preset);
    TCounter c;
    c.Painter().Preset = 3;
    c.userEdit = k.userEdit;
    c.SetCount(150);
    TModalScript script;
    // The step must be queued before EditProperties, because it runs while that call has the modal
    // dialog open. Row 0 holds the digit count, row 1 the preset.
    script.Then([&](QDialog&) {
      EXPECT_EQ(DialogRowCaptions()[0], Translate("Stellen"));
      DialogRow<TSpinPropEditor>(0)->SetValue(2);
      DialogRow<TEditPropEditor>(1)->SetText(k.preset);
      return mrOk;
    });
    c.EditProperties();
    EXPECT_EQ(c.CStellen(), 2);
    EXPECT_EQ(c.Painter().Preset, k.presetAfter);
    EXPECT_EQ(c.CZaehlerstand(), k.value);
  }
}

TEST_F(Counter, OnlyChangedCellsAreRepainted) {
  const struct {
    const char *shown, *text;
    int digits;
    TCounterDirty dirty;
  } cases[] = {
      {"0009", "0010", 4, {false, {2, 3}}}, {"", "0000", 4, {true, {}}},       {"0001", "0001", 4, {false, {}}},
      {"150", "151", 2, {false, {1}}},      {"99", "0100", 4, {true, {}}},     {"9999", "0000", 4, {false, {0, 1, 2, 3}}},
  };
  // Cells are matched from the right end of the texts: 150 to 151 in two cells changes cell 1,
  // although the character has index 2. Texts of different length, such as 99 and 0100, set the
  // flag for a full repaint, whereas 9999 to 0000 lists its four cells.
  for (const auto& k : cases) {
    EXPECT_EQ(CounterDirtyCells(k.shown, k.text, k.digits), k.dirty) << k.shown << " -> " << k.text;
  }
}

TEST_F(Counter, CellsAndSeparatorsSitOnRoundedEdges) {
  TCounter c;
  c.Painter().resize(61, 28);
  c.SetCount(1234);
  TRecordingCanvas canvas(61, 28);
  c.Painter().Paint(canvas);
  // 61 / 4 x i: 15.25, 30.5 (to even: 30), 45.75.
  const std::vector<int> edges = {0, 15, 30, 46, 61};
  const auto cells = canvas.CallsNamed("Rectangle");
  ASSERT_EQ(cells.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    // Each cell starts where the one before it ends, and the last edge is the full width, so
    // rounding leaves neither gap nor overlap.
    EXPECT_EQ(cells[i].Args, (std::vector<int>{edges[i], 0, edges[i + 1], 28}));
    EXPECT_EQ(cells[i].Brush.Color, 0x000000);
  }
  const auto texts = canvas.CallsNamed("TextOut");
  ASSERT_EQ(texts.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(texts[i].Args[0], edges[i] + 1);
    EXPECT_EQ(texts[i].Text, std::string(1, "1234"[i]));
    EXPECT_EQ(texts[i].Font.Color, 0xFFFFFF);
  }
  const auto separators = canvas.CallsNamed("LineTo");
  ASSERT_EQ(separators.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // A separator takes the last pixel column of its cell: 14, 29 and 45. The fourth cell has
    // none.
    EXPECT_EQ(separators[i].Args, (std::vector<int>{edges[i + 1] - 1, 28}));
    EXPECT_EQ(separators[i].Pen.Color, c.Color);
  }

  // Rendered, the separators show in the element's colour.
  TCounter shown;
  const QImage image = RenderElement(shown);
  const int f = shown.FrameWidth(), w = shown.Painter().width();
  for (int i = 1; i < 4; ++i) EXPECT_EQ(Pixel(image, f + CounterCellEdge(w, 4, i) - 1, shown.Height / 2), shown.Color);
}

TEST_F(Counter, TheWidthFitsTheDigits) {
  TCounter c;
  for (const int digits : {1, 4, 8}) {
    c.SetCStellen(digits);
    // The expected width is measured in bold, as high as the space inside the frame. A cell is the
    // glyph plus 2 pixels, and the row ends one pixel short: a glyph 14 wide would give four
    // digits 16 x 4 - 1 = 63 pixels inside the frame.
    TCanvas measure;
    measure.Font.Name = "ARIAL";
    measure.Font.Style = fsBold;
    measure.Font.Height = c.Height - 2 * c.FrameWidth();
    EXPECT_EQ(c.Width, (measure.TextWidth("5") + 2) * digits + 2 * c.FrameWidth() - 1) << digits;
    EXPECT_EQ(c.Painter().width(), c.Width - 2 * c.FrameWidth());
  }
  // Resizing keeps the width to the digits.
  const int fitted = c.Width;
  c.SetSize(fitted + 50, c.Height);
  EXPECT_EQ(c.Width, fitted);
}

TEST_F(Counter, ANewCounterShowsFourZerosWhiteOnBlack) {
  TCounter c;
  EXPECT_EQ(c.Height, 32);
  EXPECT_EQ(c.Painter().Shown, "0000");
  const QImage image = RenderElement(c);
  const int f = c.FrameWidth();
  // Glyph shapes vary with the installed font, so it is enough that some pixel inside the frame is
  // pure white.
  int white = 0;
  for (int y = f; y < c.Height - f; ++y)
    for (int x = f; x < c.Width - f; ++x) white += Pixel(image, x, y) == 0xFFFFFF;
  EXPECT_GT(white, 0);
  EXPECT_EQ(Pixel(image, f + 2, c.Height - f - 2), 0x000000);
}

TEST_F(Counter, HotkeysSetResetAndCount) {
  TCounter c;
  c.Painter().Preset = 20;
  // haZero ignores the preset and goes to 0, whereas haReset loads it, here 20.
  const struct {
    int action, before, after;
  } cases[] = {{TCounter::haZero, 5, 0}, {TCounter::haReset, 5, 20}, {TCounter::haUp, 5, 6}, {TCounter::haDown, 5, 4},
               {TCounter::haNone, 5, 5}};
  ASSERT_EQ(c.Hotkeys.size(), 10u);
  ASSERT_EQ(c.HotkeyActionNames.size(), 5u);
  for (const auto& k : cases) {
    c.SetCount(k.before);
    c.Hotkeys[9]->KeyCode = 'K';
    c.Hotkeys[9]->ActionIndex = k.action;
    c.KeyDown('K', 0);
    c.KeyUp('K', 0);
    EXPECT_EQ(c.CZaehlerstand(), k.after) << k.action;
  }
  c.SetCount(3);
  c.ResetToDefault();
  EXPECT_EQ(c.CZaehlerstand(), 20);
}

TEST_F(Counter, TheCountSurvivesInTheStateFile) {
  TTempDir dir;
  const auto file = dir / "state.ini";
  TCounter c;
  c.Designation = "CO1";
  c.SetCount(42);
  {
    TIniFile ini(file);
    // With true as the last argument LoadState tells whether a count is stored: false before
    // SaveState, true after it.
    EXPECT_FALSE(c.LoadState(ini, "MainModul.Root", true));
    c.SaveState(ini, "MainModul.Root");
    EXPECT_TRUE(c.LoadState(ini, "MainModul.Root", true));
    ini.UpdateFile();
  }
  TIniFile check(file);
  EXPECT_EQ(check.ReadInteger("MainModul.Root.CO1", "Count", -1), 42);
  TCounter restored;
  restored.Designation = "CO1";
  EXPECT_TRUE(restored.LoadState(check, "MainModul.Root", false));
  EXPECT_EQ(restored.CZaehlerstand(), 42);
  // Without a stored count the preset is loaded.
  TCounter other;
  other.Designation = "CO2";
  other.Painter().Preset = 17;
  // With false a missing entry is no failure: CO2 has no section in the file, yet the call returns
  // true.
  EXPECT_TRUE(other.LoadState(check, "MainModul.Root", false));
  EXPECT_EQ(other.CZaehlerstand(), 17);
}

TEST_F(Counter, RecordsRoundTrip) {
  TCounter c;
  c.SetCStellen(6);
  c.Painter().Preset = 1234;
  c.Painter().DigitColor = 0x00FFFF;
  const std::string record = ElementRecord(c);
  TBytes tail;
  tail.I16(6).U32(1234).I16(static_cast<std::int16_t>(c.Height)).I16(static_cast<std::int16_t>(c.Width)).Int(0x00FFFF);
  EXPECT_EQ(ElementTail(c), tail.s);
  TCounter read;
  ReadBytes(record, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.CStellen(), 6);
  // The record holds no current count. Reading starts the count at the preset, which is why 1234
  // appears although SetCount was never called.
  EXPECT_EQ(read.CZaehlerstand(), 1234);
  EXPECT_EQ(read.Painter().DigitColor, 0x00FFFF);
  EXPECT_EQ(ElementRecord(read), record);
}

TEST_F(Counter, TheComponentCountsFallingEdges) {
  // Levels of |UP, |DN, /RST per cycle, from the value 5 with the preset 7.
  struct TLevels {
    bool up, down, reset;
  };
  // A count needs a high level followed by a low one. In "up rises" the input is already low in
  // the first cycle after the start, which is no edge, so 5 stays. Two edges in one cycle cancel
  // out. While /RST is low the count is held at the preset and edges are ignored. "reset then up"
  // runs 7, 8, 8, 9 over its four cycles.
  const struct {
    const char* name;
    std::vector<TLevels> cycles;
    int value;
  } cases[] = {
      {"up falls", {{true, true, true}, {false, true, true}}, 6},
      {"up rises", {{false, true, true}, {true, true, true}}, 5},
      {"down falls", {{true, true, true}, {true, false, true}}, 4},
      {"both fall", {{true, true, true}, {false, false, true}}, 5},
      {"reset low", {{true, true, false}, {false, true, false}}, 7},
      {"reset then up", {{true, true, false}, {false, true, true}, {true, true, true}, {false, true, true}}, 9},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TBoundCounter b;
    b.element.Painter().Preset = 7;
    b.element.SetCount(5);
    b.component->SimStart();
    TDrive drive(*b.component);
    for (const TLevels& l : k.cycles) drive.Bit(0, l.up).Bit(1, l.down).Bit(2, l.reset).Step();
    EXPECT_EQ(b.element.CZaehlerstand(), k.value);
    EXPECT_EQ(Out(*b.component, 0), k.value);
  }

  // Open inputs read high: they never count and never reset.
  TBoundCounter open;
  open.element.SetCount(5);
  open.component->SimStart();
  TDrive drive(*open.component);
  for (int i = 0; i < 3; ++i) drive.Open(0).Open(1).Open(2).Step();
  EXPECT_EQ(open.element.CZaehlerstand(), 5);

  // The first cycle after a start writes the output again.
  open.component->SimStart();
  EXPECT_EQ(Out(*open.component, 0), 5);
  // The count is still 5, so nothing but the forced write of the first cycle can replace the 99.
  open.component->Outputs[0]->Value = 99;
  drive.Step();
  EXPECT_EQ(Out(*open.component, 0), 5);

  open.component->SetOutputCount(4);
  EXPECT_EQ(open.component->OutputCount, 1);
  open.component->NameInputs();
  open.component->NameOutputs();
  EXPECT_EQ(open.component->Inputs[2]->Name, "/RST");
  EXPECT_EQ(open.component->Outputs[0]->Name, "Z");
}

TEST_F(Counter, ScreenshotOfAPanelOfCounters) {
  QWidget panel;
  panel.resize(360, 60);
  panel.setAutoFillBackground(true);
  int x = 10;
  const struct {
    int digits, value;
  } counters[] = {{1, 7}, {4, 1234}, {8, 12345678}};
  for (const auto& k : counters) {
    auto* c = new TCounter;
    c->setParent(&panel);
    // The digits come before the count: with the default four digits 12345678 would be out of
    // range and become 0. The width of 0 in SetBounds gives way to the fitted width, from which
    // the next x is worked out.
    c->SetCStellen(k.digits);
    c->SetBounds(x, 14, 0, 32);
    c->SetCount(k.value);
    x += c->Width + 12;
  }
  panel.show();
  // QPixmap::save does not create directories, so the path has to exist first.
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  EXPECT_TRUE(panel.grab().save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/counters.png")));
}

TEST_F(Counter, ScreenshotOfTheDialog) {
  if (!TranslationTableExists()) BuildTranslationTable();
  TCounter c;
  TModalScript script;
  script.Then([](QDialog& dialog) {
    DialogRow<TSpinPropEditor>(0)->SetValue(2);
    DialogRow<TEditPropEditor>(1)->SetText("7");
    EXPECT_TRUE(SaveScreenshot(dialog, "counter-dialog.png"));
    return mrCancel;
  });
  c.EditProperties();
}

}  // namespace
