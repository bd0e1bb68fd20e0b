// The text display, the keyboard field, the text input and the set list with
// their components: received characters and the line cap, typed codes, taking a
// text over, settings files listed and loaded, run-time state, records against
// hand-made bytes, web lines and symbols.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>

#include "DetailPage.h"
#include "FocusWindow.h"
#include "PanelFixture.h"
#include "TestPaths.h"
#include "frontpanel/FP_Setliste.h"
#include "frontpanel/FP_TextInput.h"
#include "frontpanel/bound/BT_TextInput.h"
#include "platform/GraphicsQt.h"
#include "platform/IniFiles.h"
#include "platform/ui/Beep.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Fixture for the tests here. Some of them set two globals, the project folder and the settings
// load hook, and TearDown resets both before the base class cleans up. The hooks are lambdas that
// capture a test's local variables by reference, so a hook left in place would refer to variables
// that are gone once the test returns.
class TextInputs : public PanelWebDialogTest {
 protected:
  void TearDown() override {
    globals::ProjectDir.clear();
    panel::SettingsLoadHook = nullptr;
    PanelWebDialogTest::TearDown();
  }
  // Writes a small file into the test's own folder. The stream is a temporary, so the file is
  // closed at the end of the statement and is complete before a list is filled from the folder.
  void Touch(const std::string& name) { std::ofstream(dir_.Path() / name) << "[Korvix]\n"; }
};

std::vector<std::string> Lines(const TASCII_Display& d) { return {d.Lines().begin(), d.Lines().end()}; }

// What the text area shows, line by line.
std::vector<std::string> Shown(const TASCII_Display& d) {
  const QString text = d.Memo->toPlainText();
  std::vector<std::string> out;
  // An empty area shows no line; the model then holds none or one empty line.
  if (text.isEmpty()) return d.Lines().empty() ? out : std::vector<std::string>{""};
  // Splitting keeps empty parts, so "AB" followed by a line break gives "AB" and an empty line,
  // just as the model holds after a carriage return.
  for (const QString& line : text.split('\n')) out.push_back(line.toStdString());
  return out;
}

// Collects what the list shows. These are entry texts without the file extension; EntryFile gives
// the full file name instead.
std::vector<std::string> Entries(const TSetliste& l) {
  std::vector<std::string> out;
  for (int i = 0; i < l.Count(); ++i) out.push_back(l.EntryText(i));
  return out;
}

// ---- text display ----

TEST_F(TextInputs, ReceivedCharactersBuildLines) {
  // Code 13 starts a new line, 8 deletes within the current line but never joins it to the one
  // before, 10 is dropped and 18 empties the display. Codes from 128 are read as Windows-1252 and
  // kept as UTF-8, so 0x80 becomes the euro sign. In the last row, 8 must therefore remove both
  // bytes of the umlaut, or a broken character would precede the z.
  const struct {
    std::vector<int> codes;
    std::vector<std::string> lines;
  } cases[] = {
      {{'A', 'B', 13, 'C'}, {"AB", "C"}},
      {{'A', 'B', 13, 'C', 8, 8}, {"AB", ""}},
      {{8}, {""}},
      {{'x', 10, 'y'}, {"xy"}},
      {{'a', 13, 'b', 18}, {}},
      {{'a', 18, 'b'}, {"b"}},
      {{9, 'a', 1}, {"\ta\x01"}},
      {{0x80, 0xE4, 0x81}, {"\u20AC\u00E4\u0081"}},
      {{0xE4, 8, 'z'}, {"z"}},
  };
  for (const auto& k : cases) {
    TASCII_Display d;
    for (const int c : k.codes) d.PutChar(static_cast<std::uint8_t>(c));
    EXPECT_EQ(Lines(d), k.lines) << k.codes.size();
    EXPECT_EQ(Shown(d), k.lines) << k.codes.size();
  }
}

TEST_F(TextInputs, FiveHundredLinesAtMostAndTheBellOnlyBeeps) {
  int beeps = 0;
  SetBeepHook([&] { ++beeps; });
  TASCII_Display d;
  d.PutChar('A');
  // The A opens the first line and 501 returns add as many more, which makes 502. With the cap at
  // 500 the two oldest go, so the line with the A is lost and the first one left is empty. The
  // widget must drop the same lines as the model.
  for (int i = 0; i < 501; ++i) d.PutChar(13);
  EXPECT_EQ(d.Lines().size(), 500u);
  EXPECT_EQ(d.Memo->document()->blockCount(), 500);
  EXPECT_EQ(d.Lines().front(), "");
  d.PutChar(18);
  d.PutChar('q');
  // Code 7 reaches the beep hook once and adds no character, so the line stays "q".
  d.PutChar(7);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(Lines(d), (std::vector<std::string>{"q"}));
  // Hot key action 1 empties the model and the widget together, like code 18.
  d.Hotkeys[0]->ActionIndex = 1;
  d.HotkeyDown(d.Hotkeys[0].get());
  EXPECT_TRUE(d.Lines().empty());
  EXPECT_TRUE(d.Memo->toPlainText().isEmpty());
  EXPECT_TRUE(d.Memo->isReadOnly());
}

TEST_F(TextInputs, TextDisplayDetailPageEscapesWhatItReceived) {
  WebFolder();
  TASCII_Display d;
  d.FullName = "ASCII1";
  for (const char c : std::string("<b>x</b>")) d.PutChar(static_cast<std::uint8_t>(c));
  d.PutChar(13);
  d.PutChar('&');
  // Angle brackets and ampersands that were received are escaped, so they show as text on the
  // page, while the line ends added by the page itself stay markup.
  EXPECT_EQ(DetailHtmlTail(d, 3), (std::vector<std::string>{"&lt;b&gt;x&lt;/b&gt;</BR>", "&amp;</BR>", "</BR>"}));
}

TEST_F(TextInputs, TextAreaRecordsAgainstHandMadeBytes) {
  {
    TASCII_Display d;
    d.SetSize(200, 80);
    d.TextFont.Name = "Courier New";
    d.TextFont.Height = -300;
    d.TextFont.Style = fsBold | fsItalic;
    TBytes tail;
    // The order is width, height, font name, font height, a style byte, text colour and area
    // colour. Bold and italic together give the style byte 3. The two colours are not set above,
    // so these are the defaults of a new display.
    tail.Int(200).Int(80).Str("Courier New").Int(-300).Raw({0x03}).U32(0x808000).U32(0x09EAB7);
    EXPECT_EQ(ElementTail(d), tail.s);
    TASCII_Display read;
    ReadBytes(ElementRecord(d), [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
    EXPECT_EQ(read.TextFont, d.TextFont);
    EXPECT_EQ(read.Width, 200);
    // Comparing whole records also catches a field that is written but not read back, which the
    // single checks above could miss.
    EXPECT_EQ(ElementRecord(read), ElementRecord(d));
    // Negative colours keep the ones there are; the background goes to the area alone.
    TBytes negative;
    negative.Int(160).Int(64).Str("Arial").Int(-13).Raw({0x00}).U32(0xFFFFFFFF).U32(0x80000005);
    TBytes colours;
    colours.Int(160).Int(64).Str("Arial").Int(-13).Raw({0x00}).U32(0x0000FF).U32(0x00FF00);
    TASCII_Display c;
    // This record is read first so that the element has two known colours, different from its
    // defaults. Only then can the second read show that negative values leave them alone.
    ReadBytes(ElementHead(c) + colours.s, [&](TStream& s, TReader& r) { c.ReadFromStream(s, r, 44); });
    EXPECT_EQ(c.TextFont.Color, 0x0000FF);
    EXPECT_EQ(c.AreaColor, 0x00FF00);
    ReadBytes(ElementHead(c) + negative.s, [&](TStream& s, TReader& r) { c.ReadFromStream(s, r, 44); });
    EXPECT_EQ(c.TextFont.Color, 0x0000FF);
    EXPECT_EQ(c.AreaColor, 0x00FF00);
  }
  {
    TTastatur t;
    t.SetHintergrundFarbe(0x112233);
    TBytes tail;
    // The keyboard field uses the same field order as the text display, with its background in the
    // last place. Apart from that background, the values are those of a newly made element.
    tail.Int(128)
        .Int(32)
        .Str("Arial")
        .Int(-13)
        .Raw({0x00})
        .U32(static_cast<std::uint32_t>(clr::WindowText))
        .U32(0x112233);
    EXPECT_EQ(ElementTail(t), tail.s);
    TTastatur read;
    ReadBytes(ElementRecord(t), [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
    EXPECT_EQ(read.HintergrundFarbe, 0x112233);
    EXPECT_EQ(ElementRecord(read), ElementRecord(t));
  }
}

TEST_F(TextInputs, TheDisplayComponentLatchesOnTheRiseAndWritesOnTheFall) {
  TBound<TBTASCII_Display, TASCII_Display> b;
  auto& c = *b.component;
  EXPECT_EQ(InputNames(c), (std::vector<std::string>{"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "CLK", "/CLR"}));
  EXPECT_EQ(c.OutputCount, 0);
  // Text put in before the start shows that SimStart empties the display.
  b.element.PutChar('z');
  c.SimStart();
  EXPECT_TRUE(b.element.Lines().empty());
  TDrive drive(c);
  // Puts the value on D0 to D7, lowest bit first: 65 is 64 + 1, so D6 and D0 go high. The
  // component sees the levels at the next Step.
  auto byte = [&](int v) {
    for (int k = 0; k < 8; ++k) drive.Bit(k, ((v >> k) & 1) != 0);
  };
  // Each row: the byte, then /CLR and CLK for one cycle; the lines after it.
  const struct {
    int data;
    bool clr, clk;
    std::vector<std::string> lines;
  } steps[] = {
      {65, true, false, {}},    {65, true, true, {}},          {0, true, false, {"A"}}, {0, true, true, {"A"}},
      {65, true, true, {"A"}},  {65, true, false, {"A"}},      {65, true, true, {"A"}}, {65, true, false, {"AA"}},
      {13, true, true, {"AA"}}, {13, true, false, {"AA", ""}}, {66, false, true, {}},   {66, false, false, {}},
      {66, false, true, {}},    {66, true, false, {}},         {66, true, true, {}},    {66, true, false, {"B"}},
  };
  int n = 0;
  for (const auto& s : steps) {
    byte(s.data);
    // Both control lines are set before the one Step, so the component sees their changes in the
    // same cycle.
    drive.Bit(9, s.clr).Bit(8, s.clk).Step();
    EXPECT_EQ(Lines(b.element), s.lines) << "step " << n;
    ++n;
  }
  // A zero byte on the falling clock writes nothing.
  c.SimStart();
  byte(0);
  drive.Bit(8, true).Step().Bit(8, false).Step();
  EXPECT_TRUE(b.element.Lines().empty());
}

// ---- keyboard field ----

TEST_F(TextInputs, TypedKeysGiveTheirCodePageCodes) {
  // The code follows from the text of the key event, not from the key: the euro sign arrives with
  // an unknown key and still gives 128. Omega has no place in the code page and becomes 63, the
  // question mark.
  const struct {
    const char* name;
    Qt::Key key;
    QString text;
    int code;
  } cases[] = {{"a", Qt::Key_A, "a", 97},
               {"a umlaut", Qt::Key_Adiaeresis, QString::fromUtf8("\u00e4"), 228},
               {"euro", Qt::Key_unknown, QString::fromUtf8("\u20ac"), 128},
               {"omega", Qt::Key_unknown, QString::fromUtf8("\u03a9"), 63},
               {"enter", Qt::Key_Return, "\r", 13},
               {"backspace", Qt::Key_Backspace, "\b", 8},
               {"tab", Qt::Key_Tab, "\t", 9},
               {"escape", Qt::Key_Escape, "\x1b", 27}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TTastatur t;
    QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, k.text);
    QApplication::sendEvent(t.Memo, &press);
    EXPECT_EQ(t.LastKey, k.code);
    EXPECT_TRUE(t.KeyHeld);
    QKeyEvent release(QEvent::KeyRelease, k.key, Qt::NoModifier, k.text);
    QApplication::sendEvent(t.Memo, &release);
    EXPECT_FALSE(t.KeyHeld);
    // A release ends only the held state. The last code has to survive it, because the component
    // goes on putting it out.
    EXPECT_EQ(t.LastKey, k.code);
  }
  TTastatur t;
  QTest::keyClick(t.Memo, 'a');
  EXPECT_EQ(t.LastKey, 97);
  EXPECT_EQ(t.Memo->toPlainText(), "a");
  // A key that types nothing changes neither; its release clears the held flag.
  QTest::keyPress(t.Memo, Qt::Key_Shift);
  EXPECT_FALSE(t.KeyHeld);
  EXPECT_EQ(t.LastKey, 97);
  QTest::keyPress(t.Memo, 'b');
  ASSERT_TRUE(t.KeyHeld);
  QTest::keyRelease(t.Memo, Qt::Key_Shift);
  EXPECT_FALSE(t.KeyHeld);
  // Releases of auto-repeat keep the key down.
  QTest::keyPress(t.Memo, 'c');
  // The last argument marks the release as auto-repeat. Taking it for a real one would make the
  // held flag drop again and again while a key is kept down.
  QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_C, Qt::NoModifier, "c", true);
  QApplication::sendEvent(t.Memo, &repeat);
  EXPECT_TRUE(t.KeyHeld);
  t.Hotkeys[0]->ActionIndex = 1;
  t.HotkeyDown(t.Hotkeys[0].get());
  EXPECT_TRUE(t.Memo->toPlainText().isEmpty());
}

TEST_F(TextInputs, KeyboardStateKeepsTheLastKey) {
  TTastatur t;
  t.Designation = "KB1";
  t.LastKey = 228;
  TIniFile ini(dir_.Path() / "state.set");
  t.SaveState(ini, "P");
  // The section name is the given prefix, a dot and the designation, so the second field below
  // needs the same designation to find the value.
  EXPECT_EQ(ini.ReadInteger("P.KB1", "Value", 0), 228);
  TTastatur u;
  u.Designation = "KB1";
  // With true as the last argument the call only tells whether the state is there. LastKey stays 0
  // until the call with false reads it.
  EXPECT_TRUE(u.LoadState(ini, "P", true));
  EXPECT_EQ(u.LastKey, 0);
  EXPECT_TRUE(u.LoadState(ini, "P", false));
  EXPECT_EQ(u.LastKey, 228);
  ini.WriteInteger("P.KB1", "Value", 0x141);
  EXPECT_TRUE(u.LoadState(ini, "P", false));
  // Only the low byte of a stored value is kept: 0x141 is 321, and 0x41 remains.
  EXPECT_EQ(u.LastKey, 0x41);
  ini.EraseSection("P.KB1");
  EXPECT_FALSE(u.LoadState(ini, "P", true));
}

TEST_F(TextInputs, TheKeyboardComponentPutsOutTheKeyAndClearsOnAFallingEdge) {
  TBound<TBTTastatur, TTastatur> b;
  auto& c = *b.component;
  EXPECT_EQ(InputNames(c), (std::vector<std::string>{"/CLR"}));
  EXPECT_EQ(OutputNames(c), (std::vector<std::string>{"CLK", "D7", "D6", "D5", "D4", "D3", "D2", "D1", "D0"}));
  c.SimStart();
  QTest::keyPress(b.element.Memo, 'a');
  TDrive drive(c);
  // /CLR is raised first, since a later low level clears only if it was high in the cycle before.
  drive.Bit(0, true).Step();
  auto code = [&] {
    int v = 0;
    for (int k = 0; k < 8; ++k)
      if (Out(c, 8 - k) == 5.0L) v |= 1 << k;
    return v;
  };
  EXPECT_EQ(code(), 97);
  EXPECT_EQ(Out(c, 0), 5.0L);
  QTest::keyRelease(b.element.Memo, 'a');
  // CLK follows the held flag: it falls at the first step after the release, while the data
  // outputs keep the code.
  drive.Step();
  EXPECT_EQ(Out(c, 0), 0.0L);
  EXPECT_EQ(code(), 97);
  // Only the falling edge of /CLR clears: text typed while it stays low remains.
  drive.Bit(0, false).Step();
  EXPECT_TRUE(b.element.Memo->toPlainText().isEmpty());
  QTest::keyClick(b.element.Memo, 'b');
  drive.Step();
  EXPECT_EQ(b.element.Memo->toPlainText(), "b");
  drive.Bit(0, true).Step().Bit(0, false).Step();
  EXPECT_TRUE(b.element.Memo->toPlainText().isEmpty());
  // Clearing empties the text area only; the last code, 98 for b, stays on the outputs.
  EXPECT_EQ(code(), 98);
}

// ---- text input ----

TEST_F(TextInputs, TypedTextIsTakenOverOnlyByEnterTheButtonOrLeaving) {
  TFP_Str_Edit e;
  int calls = 0;
  e.OnSetWert = [&](TFP_Str_Edit*) { ++calls; };
  QTest::keyClicks(e.Edit, "abc");
  EXPECT_EQ(e.CurrentText, "");
  EXPECT_EQ(calls, 0);
  // The base colour of the edit marks text that is not yet taken over. It changes with the typing
  // and goes back once Enter is pressed.
  EXPECT_EQ(FromQColor(e.Edit->palette().color(QPalette::Base)), 0x0000FFu);
  QTest::keyClick(e.Edit, Qt::Key_Return);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(e.CurrentText, "abc");
  EXPECT_EQ(FromQColor(e.Edit->palette().color(QPalette::Base)), 0x000000u);
  // The edit keeps its text after Enter, so this letter is added to "abc" and the button takes
  // over "abcd".
  QTest::keyClicks(e.Edit, "d");
  e.Button->click();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(e.CurrentText, "abcd");

  TFocusWindow<TFP_Str_Edit> window;
  ASSERT_TRUE(window.Active());
  window.TypeAndLeave("xyz");
  EXPECT_TRUE(window.Other->hasFocus());
  // Leaving the edit for the other control must report once, not once for each key typed.
  EXPECT_EQ(window.Taken, 1);
  EXPECT_EQ(window.E->CurrentText, "xyz");
}

TEST_F(TextInputs, ValuesSetFromOutsideAreShownAndTakenOver) {
  TFP_Str_Edit e;
  e.DefaultText = "Vorgabe";
  std::vector<std::string> reported;
  e.OnSetWert = [&](TFP_Str_Edit* s) { reported.push_back(s->CurrentText); };
  e.SetEditText("typed");
  // Action 0 fires with the value kept, and any hot key drops the typed text.
  const struct {
    int action;
    const char* before;
    // Action 1 gives an empty value, 2 the default text, and 0 and 3 keep the value in force. Each
    // of them reports the same value twice, as do ResetToDefault and a LoadState that reads,
    // whereas WebValue reports once. A handler of OnSetWert must therefore accept repeated calls.
    const char* value;
  } hotkeys[] = {{0, "kept", "kept"}, {1, "kept", ""}, {2, "x", "Vorgabe"}, {3, "y", "y"}};
  for (const auto& k : hotkeys) {
    // WebValue sets the accepted value, then the edit gets differing text that is not taken over.
    // The reports are cleared after both, so only those of the hot key are compared.
    e.WebValue(k.before);
    e.SetEditText("typed");
    reported.clear();
    e.Hotkeys[0]->ActionIndex = k.action;
    e.HotkeyDown(e.Hotkeys[0].get());
    EXPECT_EQ(reported, (std::vector<std::string>{k.value, k.value})) << k.action;
    EXPECT_EQ(e.EditText(), k.value);
  }
  reported.clear();
  e.WebValue("von \"au\u00dfen\"");
  EXPECT_EQ(reported, (std::vector<std::string>{"von \"au\u00dfen\""}));
  reported.clear();
  e.ResetToDefault();
  EXPECT_EQ(reported, (std::vector<std::string>{"Vorgabe", "Vorgabe"}));

  TIniFile ini(dir_.Path() / "state.set");
  e.Designation = "$EDT1";
  e.WebValue("gespeichert");
  e.SaveState(ini, "P");
  EXPECT_EQ(ini.ReadString("P.$EDT1", "Value", ""), "gespeichert");
  e.SetEditText("getippt");
  reported.clear();
  // A check-only query takes over whatever the edit holds.
  EXPECT_TRUE(e.LoadState(ini, "P", true));
  EXPECT_EQ(e.CurrentText, "getippt");
  EXPECT_EQ(reported, (std::vector<std::string>{"getippt"}));
  reported.clear();
  EXPECT_TRUE(e.LoadState(ini, "P", false));
  EXPECT_EQ(e.CurrentText, "gespeichert");
  EXPECT_EQ(reported, (std::vector<std::string>{"gespeichert", "gespeichert"}));
  ini.EraseSection("P.$EDT1");
  EXPECT_FALSE(e.LoadState(ini, "P", true));
}

TEST_F(TextInputs, TextInputRecordsAndOldVersions) {
  TFP_Str_Edit e;
  e.SetSize(200, 25);
  e.DefaultText = "Hallo";
  e.SetHintergrundFarbe(0x102030);
  TBytes tail;
  // The order is width, height, default text and two colours. The first colour is the background
  // set above; the second is left as a new element has it.
  tail.Int(200).Int(25).Str("Hallo").U32(0x102030).U32(0xFFFF00);
  EXPECT_EQ(ElementTail(e), tail.s);
  TFP_Str_Edit read;
  ReadBytes(ElementRecord(e), [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.DefaultText, "Hallo");
  EXPECT_EQ(read.EditText(), "Hallo");
  // Reading a record puts the default text into the edit but does not take it over, so the
  // accepted text is still empty.
  EXPECT_EQ(read.CurrentText, "");
  EXPECT_EQ(read.BevelWidth, 1);
  EXPECT_EQ(FromQColor(read.Edit->palette().color(QPalette::Base)), 0x102030u);
  EXPECT_EQ(ElementRecord(read), ElementRecord(e));
  // A resize fits the font to the edit, also while the element is hidden.
  e.SetSize(200, 40);
  EXPECT_EQ(e.Edit->font().pixelSize(), e.Edit->height() - 4);
}

TEST_F(TextInputs, TheStringEditPutsTheAcceptedTextOnItsOutput) {
  TBound<TBTStrEdit, TFP_Str_Edit> b;
  auto& c = *b.component;
  EXPECT_EQ(OutputNames(c), (std::vector<std::string>{"$"}));
  EXPECT_EQ(c.InputCount, 0);
  EXPECT_EQ(c.Prefix, "$EDT");
  EXPECT_EQ(c.PanelElementClass, "TFP_Str_Edit");
  b.element.SetEditText("start");
  c.SimStart();
  // The start takes over what the edit holds. No step is driven in this test: an accepted text
  // reaches the output at once.
  EXPECT_EQ(c.Outputs[0]->GetText(), "start");
  QTest::keyClicks(b.element.Edit, "!");
  EXPECT_EQ(c.Outputs[0]->GetText(), "start");
  QTest::keyClick(b.element.Edit, Qt::Key_Enter);
  EXPECT_EQ(c.Outputs[0]->GetText(), "start!");
  b.element.WebValue("\u00e4");
  EXPECT_EQ(c.Outputs[0]->GetText(), "\u00e4");
  const struct {
    int language;
    const char* name;
  } names[] = {{0, "$Eingabe"}, {1, "$Edit"}, {2, "$Entr\u00e9e"}};
  for (const auto& n : names) {
    // The type name is looked up at each call, so the same component changes its name with the
    // language index.
    globals::LanguageIndex = n.language;
    EXPECT_EQ(c.GetTypeName(), n.name);
  }
}

// ---- set list ----

TEST_F(TextInputs, SetListEntriesAreTheSettingsFilesSortedIgnoringCase) {
  // The extension counts in any case, so Z.Est belongs to the list and c.txt does not. The folder
  // dir.est made below has a fitting name but is no file, so it is left out as well.
  for (const char* name : {"b.est", "c.txt", "A.EST", "Z.Est"}) Touch(name);
  std::filesystem::create_directory(dir_.Path() / "dir.est");
  TSetliste l;
  l.FillList();
  // Without a project folder the list stays empty, although fitting files already exist.
  EXPECT_EQ(Entries(l), std::vector<std::string>{});
  globals::ProjectDir = dir_.Path();
  l.FillList();
  // Sorting by plain character codes would put Z before b, since capitals come first there.
  EXPECT_EQ(Entries(l), (std::vector<std::string>{"A", "b", "Z"}));
  EXPECT_EQ(l.EntryFile(2), "Z.Est");
  EXPECT_EQ(l.List->count(), 3);
  // Filling the list selects nothing, so no settings file counts as chosen yet.
  EXPECT_EQ(l.SelectedIndex(), -1);
}

TEST_F(TextInputs, SetListHotkeysLoadTheSelectedFile) {
  Touch("A.EST");
  Touch("b.est");
  globals::ProjectDir = dir_.Path();
  std::vector<std::string> loaded;
  std::vector<bool> flagged;
  panel::SettingsLoadHook = [&](const std::string& file) {
    loaded.push_back(std::filesystem::path(file).filename().string());
    // The flags are read inside the hook because they hold only during the load. A choice made at
    // the panel sets the first and not the one for web loads; after the load the first is false
    // again.
    flagged.push_back(panel::SetListLoading && !panel::SetListWebLoading);
  };
  TSetliste l;
  l.FillList();
  l.DefaultIndex = 1;
  // From the selection before, each action selects and loads.
  const struct {
    int action, before;
    const char* file;
  } cases[] = {{0, 0, "A.EST"}, {1, 1, "A.EST"}, {2, 0, "b.est"}, {3, 0, "b.est"},
               {4, 0, "b.est"}, {4, 1, "b.est"}, {5, 1, "A.EST"}, {5, 0, "A.EST"}};
  for (const auto& k : cases) {
    loaded.clear();
    // Select must not load by itself: the record was cleared just before it, and exactly one load
    // is expected after the hot key.
    l.Select(k.before);
    l.Hotkeys[0]->ActionIndex = k.action;
    l.HotkeyDown(l.Hotkeys[0].get());
    // Action 4 on the last entry and action 5 on the first cannot move any further, but they load
    // that entry again. The arrow keys below differ here and load nothing at the end.
    EXPECT_EQ(loaded, (std::vector<std::string>{k.file})) << k.action << " from " << k.before;
    EXPECT_EQ(l.EntryFile(l.SelectedIndex()), k.file);
  }
  // Arrow keys move the choice and load it, as a click does; at the end nothing moves.
  for (const auto& [key, file] : {std::pair{Qt::Key_Down, "b.est"}, {Qt::Key_Down, ""}, {Qt::Key_Up, "A.EST"}}) {
    loaded.clear();
    QTest::keyClick(l.List, key);
    EXPECT_EQ(loaded, *file ? std::vector<std::string>{file} : std::vector<std::string>{}) << file;
  }
  EXPECT_EQ(flagged, std::vector<bool>(flagged.size(), true));
  EXPECT_FALSE(panel::SetListLoading);
  // Nothing selected and action 0: nothing loads.
  loaded.clear();
  l.Select(-1);
  l.Hotkeys[0]->ActionIndex = 0;
  l.HotkeyDown(l.Hotkeys[0].get());
  EXPECT_TRUE(loaded.empty());
  // Without files, no action loads anything.
  std::filesystem::remove(dir_.Path() / "A.EST");
  std::filesystem::remove(dir_.Path() / "b.est");
  l.FillList();
  // DefaultIndex is still 1 while the list is empty, so each action has to cope with an index that
  // has no entry.
  for (int action = 0; action < 6; ++action) {
    l.Hotkeys[0]->ActionIndex = action;
    l.HotkeyDown(l.Hotkeys[0].get());
  }
  EXPECT_TRUE(loaded.empty());
}

TEST_F(TextInputs, SetListStateSelectsWithoutLoading) {
  Touch("A.EST");
  Touch("b.est");
  globals::ProjectDir = dir_.Path();
  int loads = 0;
  panel::SettingsLoadHook = [&](const std::string&) { ++loads; };
  TSetliste l;
  l.Designation = "SL1";
  l.FillList();
  l.Select(1);
  TIniFile ini(dir_.Path() / "state.set");
  l.SaveState(ini, "P");
  EXPECT_EQ(ini.ReadInteger("P.SL1", "Index", 9), 1);
  // With two entries the valid indexes are 0 and 1. A larger stored index, such as 2 or 5, selects
  // the first entry; a negative one, such as -7, selects nothing.
  const struct { int stored, selected; } cases[] = {{0, 0}, {5, 0}, {2, 0}, {-1, -1}, {1, 1}, {-7, -1}};
  l.Select(0);
  for (const auto& k : cases) {
    ini.WriteInteger("P.SL1", "Index", k.stored);
    EXPECT_TRUE(l.LoadState(ini, "P", false));
    EXPECT_EQ(l.SelectedIndex(), k.selected) << k.stored;
  }
  // Neither Select nor LoadState may call the load hook. Restoring the state only marks an entry.
  EXPECT_EQ(loads, 0);
  EXPECT_TRUE(l.LoadState(ini, "P", true));
  ini.EraseSection("P.SL1");
  EXPECT_FALSE(l.LoadState(ini, "P", true));
  // Without the key the default index is selected.
  l.DefaultIndex = 1;
  // The same missing section makes the check above return false but this call return true, because
  // the default index serves in its place.
  EXPECT_TRUE(l.LoadState(ini, "P", false));
  EXPECT_EQ(l.SelectedIndex(), 1);
}

TEST_F(TextInputs, SetListWebValuesAndSelect) {
  WebFolder();
  Touch("A.EST");
  Touch("b<1>.est");
  globals::ProjectDir = dir_.Path();
  std::vector<std::string> loaded;
  std::vector<bool> web;
  panel::SettingsLoadHook = [&](const std::string& file) {
    loaded.push_back(std::filesystem::path(file).filename().string());
    web.push_back(panel::SetListWebLoading);
  };
  TSetliste l;
  l.FullName = "SL1";
  l.FillList();
  const struct {
    const char* value;
    std::vector<std::string> loaded;
  } cases[] = {{"1", {"b<1>.est"}}, {"x", {}}, {"1.5", {}}, {"", {}}, {"2", {}}, {"-1", {}}, {"0", {"A.EST"}}};
  for (const auto& k : cases) {
    loaded.clear();
    l.WebValue(k.value);
    EXPECT_EQ(loaded, k.loaded) << k.value;
  }
  EXPECT_EQ(web, (std::vector<bool>{true, true}));
  EXPECT_FALSE(panel::SetListWebLoading);
  // The page marks A as selected because the last row above chose index 0, so a change in the
  // order of those rows changes this text too. The entry with angle brackets in its name must
  // appear escaped.
  EXPECT_EQ(DetailHtmlTail(l, 8), (std::vector<std::string>{
                                      "</BR>",
                                      "<form style=\"display:inline;\" action=\"/Submit\">",
                                      "<select style=\"width:144px; color:#00FF00;BACKGROUND-COLOR:#000000 \" "
                                      "name=\"Client0.FPL0.SL1\">",
                                      "<option VALUE=\"0\"selected>A",
                                      "<option VALUE=\"1\">b&lt;1&gt;",
                                      "</select>",
                                      "<input type=\"submit\" value=\"" + Translate("Absenden") + "\">",
                                      "</form>",
                                  }));
}

TEST_F(TextInputs, SetListRecords) {
  TSetliste l;
  l.SetFontColor(0x123456);
  // 300 does not fit into one byte, so the round trip also shows that the index is stored as a
  // full integer. It is kept although the list has no such entry.
  l.DefaultIndex = 300;
  TBytes tail;
  tail.Int(0x123456).Int(300);
  EXPECT_EQ(ElementTail(l), tail.s);
  TSetliste read;
  ReadBytes(ElementRecord(l), [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.FontColor(), 0x123456);
  EXPECT_EQ(read.DefaultIndex, 300);
  EXPECT_EQ(FromQColor(read.List->palette().color(QPalette::Text)), 0x123456u);
  EXPECT_EQ(ElementRecord(read), ElementRecord(l));
}

TEST_F(TextInputs, TheSetListComponentReportsTheChoice) {
  Touch("A.EST");
  globals::ProjectDir = dir_.Path();
  TBound<TBTSetliste, TSetliste> b;
  auto& c = *b.component;
  EXPECT_EQ(OutputNames(c), (std::vector<std::string>{"$", "i"}));
  // PrepareStart fills the list from the project folder; nothing else in this test does, yet the
  // entry can be selected afterwards.
  c.PrepareStart();
  TDrive drive(c);
  drive.Step();
  // Output 1 carries the index and output 0 the entry text. Without a choice they give -1 and an
  // empty text, which keeps this state apart from index 0.
  EXPECT_EQ(Out(c, 1), -1.0L);
  EXPECT_EQ(c.Outputs[0]->GetText(), "");
  b.element.Select(0);
  drive.Step();
  EXPECT_EQ(Out(c, 1), 0.0L);
  EXPECT_EQ(c.Outputs[0]->GetText(), "A");
  // Losing the focus to another control drops the choice.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(b.element.List, &out);
  drive.Step();
  EXPECT_EQ(Out(c, 1), -1.0L);
  EXPECT_EQ(c.Outputs[0]->GetText(), "");
  // A file added while stopped is listed after the next start.
  Touch("0.est");
  EXPECT_EQ(b.element.Count(), 1);
  c.PrepareStart();
  EXPECT_EQ(Entries(b.element), (std::vector<std::string>{"0", "A"}));
}

// ---- property dialogs ----

std::vector<std::string> Translated(std::vector<std::string> captions, int hotkeys, bool editing) {
  // Builds the expected captions from top to bottom. They go through Translate like those of the
  // dialog, so the comparison does not depend on the language set. The run-time row comes last and
  // only for elements that the user may edit.
  std::vector<std::string> out;
  for (const std::string& c : captions) out.push_back(Translate(c));
  out.push_back(Translate("Hotkeys"));
  for (int i = 1; i <= hotkeys; ++i) out.push_back(Translate("Hotkey") + " " + std::to_string(i));
  out.push_back(Translate("Optionen"));
  out.push_back(Translate("Hinweistext"));
  if (editing) out.push_back(Translate("Zur Laufzeit einstellbar"));
  return out;
}

TEST_F(TextInputs, PropertyDialogRowsAndTheirEffect) {
  TModalScript modal;
  const std::vector<std::string> area = {"Farbe", "Text", "Hintergrund", "Schriftart", "Schriftart", "Stil"};
  TASCII_Display display;
  TTastatur keyboard;
  TFP_Str_Edit edit;
  TSetliste list;
  // The change functions address rows by position, counted from 0 in the order of the captions: in
  // the area list, 1 is "Text" and 2 is "Hintergrund". A row inserted before them shifts these
  // numbers.
  const struct {
    const char* name;
    TFP_Element& element;
    int help;
    std::vector<std::string> rows;
    int hotkeys;
    bool editing;
    // Sets rows of the open dialog; checked after OK.
    std::function<void()> change, check;
  } cases[] = {
      {"display", display, 0, area, 5, true,
       [] {
         DialogRow<TColorPropEditor>(1)->SetColor(0x0000FF);
         DialogRow<TColorPropEditor>(2)->SetColor(0x00FF00);
       },
       [&] {
         EXPECT_EQ(display.TextFont.Color, 0x0000FF);
         EXPECT_EQ(display.AreaColor, 0x00FF00);
         EXPECT_EQ(FromQColor(display.Memo->palette().color(QPalette::Text)), 0x0000FFu);
       }},
      {"keyboard", keyboard, 0, area, 5, false, [] { DialogRow<TColorPropEditor>(2)->SetColor(0x00FF00); },
       [&] { EXPECT_EQ(keyboard.HintergrundFarbe, 0x00FF00); }},
      {"text input",
       edit,
       18180,
       {"Farbe", "Hintergrund", "Vorgabe"},
       5,
       false,
       [] { DialogRow<TEditPropEditor>(2)->SetText("neu"); },
       [&] { EXPECT_EQ(edit.DefaultText, "neu"); }},
      {"set list",
       list,
       18140,
       {"Text", "Hintergrund"},
       10,
       false,
       [] { DialogRow<TColorPropEditor>(0)->SetColor(0x0000FF); },
       [&] { EXPECT_EQ(list.FontColor(), 0x0000FF); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    k.element.userEdit = k.editing;
    // The script has to be set before EditProperties opens the modal dialog, which would otherwise
    // wait for input. It runs while the dialog is open, and its result ends the dialog as OK
    // would.
    modal.Then([&](QDialog&) {
      EXPECT_EQ(Default_Dlg().HelpContext, k.help);
      EXPECT_EQ(DialogRowCaptions(), Translated(k.rows, k.hotkeys, k.editing));
      k.change();
      return mrOk;
    });
    EXPECT_EQ(k.element.EditProperties(), mrOk);
    k.check();
  }
}

// ---- symbols ----

TEST_F(TextInputs, ComponentSymbols) {
  auto centre = [](const TGrundBT& c) {
    return TPoint{c.Body.Left + (c.Body.Right - c.Body.Left) / 2, c.Body.Top + (c.Body.Bottom - c.Body.Top) / 2};
  };
  struct Row {
    std::unique_ptr<TGrundBT> c;
    std::vector<int> box;  // relative to the centre; empty without a box
    TColor fill;
    const char* text;
    std::vector<int> at;
    int height;
    bool bold;
    TColor colour;  // -1: the caption colour, red when selected
  };
  // The rows are added one by one because each owns its component through a unique_ptr. An
  // initializer list would have to copy them, which such a row does not allow.
  std::vector<Row> rows;
  rows.push_back(
      {MakeObject<TBTASCII_Display>(), {-35, -27, 35, 5}, clr::Gray, "TXT", {-25, -27}, 32, true, clr::Silver});
  rows.push_back(
      {MakeObject<TBTTastatur>(), {-50, -50, 50, -10}, clr::White, "ASCII", {-35, -45}, 32, true, clr::Gray});
  rows.push_back({MakeObject<TBTSetliste>(), {}, 0, "SET", {-28, -30}, 32, true, clr::Gray});
  rows.push_back({MakeObject<TBTStrEdit>(), {}, 0, "$EDT", {-35, -24}, 35, false, -1});
  for (auto& row : rows) {
    for (const bool selected : {false, true}) {
      SCOPED_TRACE(std::string(row.text) + (selected ? " selected" : ""));
      row.c->LayoutPins();
      row.c->Selected = selected;
      TRecordingCanvas canvas(600, 600);
      row.c->Paint(canvas);
      const TPoint p = centre(*row.c);
      if (!row.box.empty()) {
        const TCanvasCall box = canvas.CallsNamed("Rectangle").back();
        EXPECT_EQ(box.Args, (std::vector<int>{p.X + row.box[0], p.Y + row.box[1], p.X + row.box[2], p.Y + row.box[3]}));
        // Selection turns both the fill and the frame of the box red. Otherwise the fill is the
        // symbol's own and the frame has the caption colour.
        EXPECT_EQ(box.Brush.Color, selected ? clr::Red : row.fill);
        EXPECT_EQ(box.Pen.Color, selected ? clr::Red : row.c->CaptionColor);
        EXPECT_EQ(box.Pen.Width, 2);
      }
      const TCanvasCall text = canvas.CallsNamed("TextOut").back();
      EXPECT_EQ(text.Text, row.text);
      EXPECT_EQ(text.Args, (std::vector<int>{p.X + row.at[0], p.Y + row.at[1]}));
      EXPECT_EQ(text.Font.Height, row.height);
      EXPECT_EQ((text.Font.Style & fsBold) != 0, row.bold);
      EXPECT_EQ(text.Brush.Style, bsClear);
      // A fixed text colour stays the same when the symbol is selected. Only the row with -1,
      // "$EDT", changes between the caption colour and red.
      EXPECT_EQ(text.Font.Color, row.colour >= 0 ? row.colour : (selected ? clr::Red : row.c->CaptionColor));
    }
  }
}

}  // namespace
