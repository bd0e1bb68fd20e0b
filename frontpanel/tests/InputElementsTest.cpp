// The hex input, the numeric input and the selection list with their components:
// wrapping, out-of-range values, focus painting, typing and taking over, web values
// and forms, run-time state, records against hand-made bytes, outputs and symbols.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cfloat>
#include <filesystem>

#include "DetailPage.h"
#include "FocusWindow.h"
#include "PanelFixture.h"
#include "TestPaths.h"
#include "frontpanel/FP_Eingabe.h"
#include "frontpanel/FP_Joystick.h"
#include "frontpanel/bound/BT_Eingabe.h"
#include "platform/GraphicsQt.h"
#include "platform/IniFiles.h"
#include "platform/Locale.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/ProcessLocale.h"
#include "testsupport/platform/TempDir.h"

namespace {

// Pins the decimal separator to a point for the length of a test, so that shown texts such as "
// 12.5" do not depend on the machine. Tests may set another separator themselves, since SetUp runs
// anew before the next one.
class InputElements : public PanelWebDialogTest {
 protected:
  void SetUp() override {
    PanelWebDialogTest::SetUp();
    userlocale::SetOverride(userlocale::Override{".", "", ""});
  }
  void TearDown() override {
    // The override is process-wide state: left in place it would reach the tests of other
    // fixtures.
    userlocale::SetOverride(std::nullopt);
    PanelWebDialogTest::TearDown();
  }
};


// The high bit outputs of the selection list's component by name.
std::string HighBits(const TIOBauteil& c) {
  std::string out;
  // Starts at 1 because output 0 is the text output "$". Each name is followed by a space, so two
  // high bits read "D1 D0 ".
  for (std::size_t i = 1; i < c.Outputs.size(); ++i)
    if (c.Outputs[i]->Value == 5.0L) out += c.Outputs[i]->Name + " ";
  return out;
}

// ---- hex input ----

TEST_F(InputElements, HexDigitsWrapAtBothEnds) {
  // The top is 15 in the hexadecimal range and 9 in the decimal one. A step past the top gives 0
  // and a step below 0 gives the top; 7 to 8 is the plain step between them.
  const struct {
    bool decimal;
    int from;
    bool up;
    int to;
  } cases[] = {{false, 15, true, 0}, {false, 0, false, 15}, {true, 9, true, 0}, {true, 0, false, 9}, {false, 7, true, 8}};
  for (const auto& k : cases) {
    THexInput h;
    h.DecimalRange = k.decimal;
    h.SetStand(k.from);
    (k.up ? h.PlusButton : h.MinusButton)->click();
    EXPECT_EQ(h.Stand, static_cast<std::uint32_t>(k.to)) << k.decimal << k.from << k.up;
  }
  THexInput h;
  // Three presses from 14 run across the wrap: 15, 0, 1.
  h.SetStand(14);
  std::vector<std::uint32_t> seen;
  for (int i = 0; i < 3; ++i) {
    h.HexKeyDown(0x21);
    seen.push_back(h.Stand);
  }
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{15, 0, 1}));
  // Key 0x23 jumps to the top of the current range and key 0x24 to 0, so the same element gives 15
  // first and 9 after the switch.
  for (const bool decimal : {false, true}) {
    h.DecimalRange = decimal;
    h.HexKeyDown(0x23);
    EXPECT_EQ(h.Stand, decimal ? 9u : 15u);
    h.HexKeyDown(0x24);
    EXPECT_EQ(h.Stand, 0u);
  }
  // The loop above ends in the decimal range; the hotkey rows need 15 as the top again. The
  // default of 6 is what action 3 has to bring back.
  h.DecimalRange = false;
  h.Vorgabe = 6;
  // Action 1 goes to 0, 2 to the top, 3 to the default, 4 one up and 5 one down, both wrapping,
  // and 0 leaves the value as it is.
  const struct {
    int action, from, to;
  } hotkeys[] = {{1, 9, 0}, {2, 3, 15}, {3, 1, 6}, {4, 15, 0}, {5, 0, 15}, {0, 4, 4}};
  for (const auto& k : hotkeys) {
    h.SetStand(k.from);
    h.Hotkeys[0]->ActionIndex = k.action;
    h.HotkeyDown(h.Hotkeys[0].get());
    EXPECT_EQ(h.Stand, static_cast<std::uint32_t>(k.to)) << k.action;
  }
  // The last hotkey row left the value at 4. Web actions use the same numbers as the hotkeys for a
  // step: 4 gives 5, then 5 twice gives 3.
  h.WebAction(4);
  EXPECT_EQ(h.Stand, 5u);
  h.WebAction(5);
  h.WebAction(5);
  EXPECT_EQ(h.Stand, 3u);
}

TEST_F(InputElements, HexValuesOutOfRangeAreBroughtIntoIt) {
  // The range switched to 0..9 in the dialog with the value at 12.
  TModalScript modal;
  THexInput h;
  h.SetStand(12);
  modal.Then([&](QDialog&) {
    // The caption is checked before row 2 is cast to a combo editor, so a changed row order shows
    // up as a wrong caption.
    EXPECT_EQ(DialogRowCaptions()[2], Translate("Bereich"));
    DialogRow<TComboPropEditor>(2)->SetItemIndex(0);
    return mrOk;
  });
  h.EditProperties();
  EXPECT_TRUE(h.DecimalRange);
  // 12 lies above the new top of 9 and goes to 0, as a step past the top does. It is not cut to 9.
  EXPECT_EQ(h.Stand, 0u);
  // A stored value of 20 or -3.
  TIniFile ini(dir_.Path() / "state.set");
  h.Designation = "HI1";
  // The element is still in the decimal range from the dialog. 20 is above 9 and becomes 0, -3 is
  // below 0 and becomes 9, and 7 stays.
  for (const auto& [stored, value] : {std::pair{20, 0u}, {-3, 9u}, {7, 7u}}) {
    ini.WriteInteger("P.HI1", "Value", stored);
    EXPECT_TRUE(h.LoadState(ini, "P", false));
    EXPECT_EQ(h.Stand, value) << stored;
  }
  // The last row left 7 in the element, and it goes back into the section named after the prefix
  // and the designation, "P.HI1".
  h.SaveState(ini, "P");
  EXPECT_EQ(ini.ReadInteger("P.HI1", "Value", -1), 7);
  ini.EraseSection("P.HI1");
  EXPECT_FALSE(h.LoadState(ini, "P", true));
}

TEST_F(InputElements, HexFocusAndTransparentPainting) {
  QWidget panel;
  panel.resize(120, 120);
  // The panel owns the element through setParent and deletes it, so it must not live on the stack
  // or be deleted here.
  auto* h = new THexInput;
  h->setParent(&panel);
  h->SetBounds(10, 10, 40, 60);
  h->SetStand(11);
  panel.show();
  panel.activateWindow();
  // A widget has the keyboard focus only in an active window. Without this the later focus check
  // would fail for a reason outside the element.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
  // Frame 1, buttons 18 x 18 at the bottom: the digit area is (1, 1) - (39, 40).
  ASSERT_EQ(h->ButtonHeight(), 18);
  // Both buttons sit on the lower frame: 60 high less the frame of 1 and the button of 18 gives a
  // top of 41. One pixel column stays free between them, minus ending at 19 and plus starting at
  // 21.
  EXPECT_EQ(h->MinusButton->geometry(), QRect(2, 41, 18, 18));
  EXPECT_EQ(h->PlusButton->geometry(), QRect(21, 41, 18, 18));
  // The window gives its first control the focus.
  h->clearFocus();
  QImage image = RenderElement(*h);
  EXPECT_EQ(Pixel(image, 2, 2), 0x000000u);
  // 11 is the hexadecimal digit B.
  EXPECT_EQ(h->DigitChar, 'B');
  h->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(h->hasFocus());
  image = RenderElement(*h);
  const TColor highlight = ColorToRGB(clr::Highlight);
  EXPECT_EQ(Pixel(image, 2, 2), highlight);
  // Together with (2, 2) this point near the opposite corner shows that the highlight fills the
  // whole digit area and not just a frame around the digit.
  EXPECT_EQ(Pixel(image, 37, 38), highlight);
  // A transparent element without focus leaves the captured background.
  h->clearFocus();
  // The captured background is made by hand in the element's own size of 40 x 60 and in a colour
  // used nowhere else here, so the pixel found later can only come from this bitmap.
  h->TransparencyBitmap.SetSize(40, 60);
  h->TransparencyBitmap.Canvas().Brush.Color = 0x336699;
  h->TransparencyBitmap.Canvas().FillRect({0, 0, 40, 60});
  h->TransparencyBitmap.Canvas().Release();
  h->SetBisteTransparent(true);
  // Transparency reaches the buttons too: they go flat and take the element's character colour.
  EXPECT_TRUE(h->PlusButton->autoRaise());
  EXPECT_EQ(FromQColor(h->PlusButton->palette().color(QPalette::ButtonText)), h->ZeichenFarbe);
  image = RenderElement(*h);
  EXPECT_EQ(Pixel(image, 2, 2), 0x336699u);
}

TEST_F(InputElements, HexRecordsOfVersionsTwoAndThree) {
  THexInput h;
  h.ZeichenFarbe = 0x0000FF;
  h.HintergrundFarbe = 0x404040;
  h.Vorgabe = 12;
  h.DecimalRange = true;
  TBytes tail;
  // The element's own part of the record in its fixed order: character colour, background colour,
  // default, range. The default of 12 is written as it is, although the decimal range ends at 9.
  tail.U32(0x0000FF).U32(0x404040).Int(12).Bool(true);
  EXPECT_EQ(ElementTail(h), tail.s);
  // Version 2 has no range: it stays hexadecimal and the default is the value.
  TBytes v2;
  v2.Int(1).Bool(false);
  v2.U32(0x00FF00).U32(0).Int(13);
  THexInput old;
  old.DecimalRange = false;
  ReadBytes(v2.s, [&](TStream& s, TReader& r) {
    old.ReadFromStream(s, r, 2);
    // Ending exactly at the last byte proves that the version 2 reader does not ask for the range
    // flag, which such a record lacks.
    EXPECT_EQ(s.Position(), s.Size());
  });
  EXPECT_FALSE(old.DecimalRange);
  // 13 survives only in the hexadecimal range; in the decimal one it would have been wrapped to 0.
  EXPECT_EQ(old.Stand, 13u);
  // Read back, the default of 12 beyond the decimal range goes through the wrap.
  THexInput read;
  ReadBytes(ElementRecord(h), [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_TRUE(read.DecimalRange);
  // Wrapping touches the value alone. The default keeps its 12, and so writing the element again
  // gives the same bytes.
  EXPECT_EQ(read.Vorgabe, 12);
  EXPECT_EQ(read.Stand, 0u);
  EXPECT_EQ(ElementRecord(read), ElementRecord(h));
}

TEST_F(InputElements, HexWebMapOfThreeAreas) {
  WebFolder();
  THexInput h;
  // The full name turns up in three places below: the image file, the map and the Control
  // parameter of the links.
  h.FullName = "HI1";
  TStringList lines;
  h.WriteControlsHtml(lines);
  // Stops the test on a wrong count, since the lines are indexed from here on.
  ASSERT_EQ(lines.Count(), 6);
  EXPECT_EQ(lines[0], "<img src=\"\\TempFiles\\HI1.jpg\" border=\"0\" alt=\"Einsteller (HEX)\" usemap=\"#HI1\">");
  EXPECT_EQ(lines[1], "<map name=\"HI1\">");
  const std::string href = "HREF=\"/Details?ClientNo=0&FPLNo=0&Control=HI1&Action=";
  // 27 x 41, frame 1: buttons 11 wide and high at the bottom.
  EXPECT_EQ(lines[2], "<area shape=\"rect\" coords=\"14,29,25,40\" " + href + "4\"alt=\"\" title=\"\">");
  EXPECT_EQ(lines[3], "<area shape=\"rect\" coords=\"2,29,13,40\" " + href + "5\"alt=\"\" title=\"\">");
  // The area of the whole element comes last on purpose of the map: where areas overlap, HTML
  // takes the earlier one. Listed first, it would swallow the clicks on both buttons.
  EXPECT_EQ(lines[4], "<area shape=\"rect\" coords=\"0,0,27,41\" " + href +
                          "0\"alt=\"Einsteller (HEX)\" title=\"Einsteller (HEX)\">");
  EXPECT_EQ(lines[5], "</map>");
}

TEST_F(InputElements, TheHexComponentSetsFourBitsAndAText) {
  TBound<TBTHexInput, THexInput> b;
  // D3 stands first, so outputs 0 to 3 read from left to right are the binary number, with the
  // text output behind them.
  EXPECT_EQ(OutputNames(*b.component), (std::vector<std::string>{"D3", "D2", "D1", "D0", "$"}));
  b.component->SimStart();
  b.element.SetStand(11);
  TDrive drive(*b.component);
  drive.Step();
  const auto bits = [&] {
    std::string s;
    for (int i = 0; i < 4; ++i) s += Out(*b.component, i) == 5.0L ? '1' : '0';
    return s;
  };
  EXPECT_EQ(bits(), "1011");
  EXPECT_EQ(b.component->Outputs[4]->GetText(), "B");
  // Unchanged values are not written again; a start writes them anew.
  b.component->Outputs[0]->Value = 0;
  // The step sees the same 11 as before and leaves the cleared D3 alone, hence 0011. SimStart
  // drops that memory, and the next step restores 1011.
  drive.Step();
  EXPECT_EQ(bits(), "0011");
  b.component->SimStart();
  drive.Step();
  EXPECT_EQ(bits(), "1011");
  // Saved with four outputs: no text output; counts read are kept within 4..5.
  for (const auto& [saved, read] : {std::pair{4, 4}, {2, 4}, {9, 5}}) {
    auto written = MakeObject<TBTHexInput>();
    written->SetOutputCount(saved);
    auto c = MakeObject<TBTHexInput>();
    ReadBytes(ComponentRecordOf(*written), [&](TStream& s, TReader& r) { c->ReadFromStream(s, r, 44); });
    EXPECT_EQ(c->OutputCount, read) << saved;
  }
  TBound<TBTHexInput, THexInput> four;
  four.component->SetOutputCount(4);
  EXPECT_EQ(OutputNames(*four.component), (std::vector<std::string>{"D3", "D2", "D1", "D0"}));
  four.element.SetStand(6);
  four.component->SimStart();
  TDrive(*four.component).Step();
  // 6 is 0110, which sets D2 and D1, the outputs 1 and 2.
  EXPECT_EQ(Out(*four.component, 1), 5.0L);
  EXPECT_EQ(Out(*four.component, 2), 5.0L);
}

// ---- numeric input ----

TEST_F(InputElements, TypingAndEnterTakeTheNumberOverOnce) {
  // A typed comma is read as the decimal separator under either setting, while the shown text
  // follows the setting. In the last row the edit shows eight digits, but the value keeps all nine
  // that were typed.
  const struct {
    const char* separator;
    const char* typed;
    double value;
    const char* shown;
  } cases[] = {{".", "12,5", 12.5, " 12.5"}, {",", "12,5", 12.5, " 12,5"}, {".", "1.23456789", 1.23456789, " 1.2345679"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.typed);
    // Set before the element is made, so that everything it shows follows this row's separator.
    userlocale::SetOverride(userlocale::Override{k.separator, "", ""});
    TNumEingabe n;
    int calls = 0;
    n.OnSetWert = [&](TNumEingabe*) { ++calls; };
    // The first key empties the edit.
    QTest::keyClicks(n.Edit, k.typed);
    EXPECT_EQ(n.EditText(), k.typed);
    // The first key used up the flag. Were it still set, the following keys would empty the edit
    // again and only the last one would remain.
    EXPECT_FALSE(n.ClearOnKey);
    // The background tells the user that the text is typed but not yet taken over; Return brings
    // back the normal colour below.
    EXPECT_EQ(FromQColor(n.Edit->palette().color(QPalette::Base)), 0x0000FFu);
    QTest::keyClick(n.Edit, Qt::Key_Return);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(n.Value, k.value);
    EXPECT_EQ(n.EditText(), k.shown);
    EXPECT_TRUE(n.ClearOnKey);
    EXPECT_EQ(FromQColor(n.Edit->palette().color(QPalette::Base)), 0x000000u);
    // The button takes over too, once.
    n.Button->click();
    EXPECT_EQ(calls, 2);
  }
}

TEST_F(InputElements, TypedNumbersReadTheSameUnderEveryLocale) {
  // Shown with the separator set here, whatever the process's locale.
  userlocale::SetOverride(userlocale::Override{",", "", ""});
  // Covers the values of kTypedNumbers: everything other than 12.5 and -0.25 counts as 2750, so a
  // further value in that table needs a branch here.
  const auto shown = [](double v) { return v == 12.5 ? " 12,5" : v == -0.25 ? " -0,25" : " 2750"; };
  for (const std::string& name : InstalledTestLocales()) {
    TProcessLocale locale(name);
    for (const TTypedNumber& typed : kTypedNumbers) {
      SCOPED_TRACE(name + " " + typed.text);
      // A fresh element for each text, so no value of an earlier round can pass for the one just
      // typed.
      TNumEingabe n;
      QTest::keyClicks(n.Edit, typed.text);
      QTest::keyClick(n.Edit, Qt::Key_Return);
      EXPECT_EQ(n.Value, typed.value);
      EXPECT_EQ(n.EditText(), shown(typed.value));
    }
  }
}

TEST_F(InputElements, LeavingTheEditForAnotherControlTakesTheInputOver) {
  TFocusWindow<TNumEingabe> window;
  ASSERT_TRUE(window.Active());
  auto* n = window.E;
  window.TypeAndLeave("42");
  EXPECT_TRUE(window.Other->hasFocus());
  EXPECT_EQ(window.Taken, 1);
  EXPECT_EQ(n->Value, 42);
  // The window losing activation is no take-over.
  n->Edit->setFocus(Qt::MouseFocusReason);
  QTest::keyClicks(n->Edit, "7");
  // The event is made by hand with the reason Qt gives when a window is deactivated. sendEvent
  // handles it before returning, so the checks can follow directly.
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(n->Edit, &out);
  EXPECT_EQ(window.Taken, 1);
  // A take-over would have reformatted the text to " 7" with a leading space; the bare digit shows
  // that the input is still pending.
  EXPECT_EQ(n->EditText(), "7");
  // Tab leaves the edit without emptying it first, and the leaving takes it over.
  n->ApplyInput();
  n->Edit->setFocus(Qt::MouseFocusReason);
  // Forgets what ApplyInput may have reported, so that the count of 1 below belongs to leaving by
  // Tab alone.
  window.Taken = 0;
  QTest::keyClick(n->Edit, Qt::Key_Tab);
  EXPECT_EQ(n->EditText(), " 7");
  EXPECT_EQ(window.Taken, 1);
}

TEST_F(InputElements, WebValuesHotkeysAndStateAlwaysTakeOver) {
  TNumEingabe n;
  int calls = 0;
  std::vector<double> reported;
  n.OnSetWert = [&](TNumEingabe* e) {
    ++calls;
    reported.push_back(e->Value);
  };
  // Beyond the double range: the largest double is reported, then taken over in the
  // eight digits the edit shows, finite either way.
  const double shownMax = TNumEingabe::TextToValue("1.7976931E+0308");
  // The list first holds what was read from the text and then what the shown eight digits read as.
  // The largest double starts 1.79769313, so eight digits round it down to 1.7976931 and it stays
  // finite. A comma and a trailing unit are accepted, and text without a number gives 0.
  const struct {
    const char* text;
    double first, value;
  } web[] = {{"3e2", 300, 300},
             {"1e400", DBL_MAX, shownMax},
             {"-1E400", -DBL_MAX, -shownMax},
             {"abc", 0, 0},
             {" -2,5 V", -2.5, -2.5}};
  for (const auto& k : web) {
    // Both reports of one value are compared, so those of the row before must go.
    reported.clear();
    n.WebValue(k.text);
    EXPECT_EQ(reported, (std::vector<double>{k.first, k.value})) << k.text;
    EXPECT_EQ(n.Value, k.value) << k.text;
  }
  EXPECT_EQ(n.EditText(), " -2.5");
  n.Vorgabe = 4;
  for (const auto& [action, value] : {std::pair{1, 0.0}, {2, 4.0}, {0, 4.0}}) {
    // 99 is put into the edit without being taken over. Action 1 gives 0 and action 2 the default
    // of 4; action 0 does nothing, so the value stays at 4 and not 99.
    n.SetEditText(" 99");
    n.Hotkeys[0]->ActionIndex = action;
    n.HotkeyDown(n.Hotkeys[0].get());
    EXPECT_EQ(n.Value, value) << action;
  }
  TIniFile ini(dir_.Path() / "state.set");
  n.Designation = "NE1";
  n.WebValue("17.25");
  n.SaveState(ini, "P");
  // The state file holds the number as text; it is read back by value here, so the test does not
  // depend on how the text is written.
  EXPECT_EQ(TFP_Element::TextToFloat(ini.ReadString("P.NE1", "Value", "")), 17.25L);
  // Moves the value away from 17.25, so that the load has something to restore.
  n.ResetToDefault();
  EXPECT_EQ(n.Value, 4);
  calls = 0;
  EXPECT_TRUE(n.LoadState(ini, "P", false));
  EXPECT_EQ(n.Value, 17.25);
  EXPECT_EQ(n.EditText(), " 17.25");
  // Loading reports twice, as a web value does: once as read and once as shown.
  EXPECT_EQ(calls, 2);
  ini.EraseSection("P.NE1");
  EXPECT_FALSE(n.LoadState(ini, "P", true));
}

TEST_F(InputElements, NumericRecordsAndTheCancelledDialog) {
  TNumEingabe n;
  n.SetSize(120, 30);
  n.Vorgabe = 2.5;
  n.HintergrundFarbe = 0x102030;
  TBytes tail;
  // Size, the default as a raw double, then the two colours. The last colour was not set above and
  // is the element's initial one.
  tail.Int(120).Int(30).Raw(RawDouble(2.5)).U32(0x102030).U32(0xFFFF00);
  EXPECT_EQ(ElementTail(n), tail.s);
  TNumEingabe read;
  ReadBytes(ElementRecord(n), [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.Width, 120);
  EXPECT_EQ(read.Vorgabe, 2.5);
  // Reading puts the default into the edit but does not take it over: the text is " 2.5" while the
  // value is still 0.
  EXPECT_EQ(read.EditText(), " 2.5");
  EXPECT_EQ(read.Value, 0);
  EXPECT_EQ(read.BevelWidth, 1);
  EXPECT_EQ(ElementRecord(read), ElementRecord(n));
  // A stored default beyond the double range is the largest double.
  TBytes huge;
  // -HUGE_VAL is minus infinity. The limit keeps the sign, so the default becomes the negative
  // largest double.
  huge.Int(96).Int(21).Raw(RawDouble(-HUGE_VAL)).U32(0).U32(0);
  ReadBytes(ElementHead(read) + huge.s, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); });
  EXPECT_EQ(read.Vorgabe, -DBL_MAX);

  // Cancelled, the dialog still rounds the default to its eight-digit text.
  TModalScript modal;
  n.Vorgabe = 1.0 / 3;
  modal.Answer(mrCancel);
  n.EditProperties();
  // The comparison allows a few units in the last place, far less than the gap between 0.33333333
  // and 1/3, so an unrounded default would fail.
  EXPECT_DOUBLE_EQ(n.Vorgabe, 0.33333333);
}

TEST_F(InputElements, TheNumericComponentPutsTheShownValueOnAAtStart) {
  TBound<TBTNumEingabe, TNumEingabe> b;
  EXPECT_EQ(b.component->Outputs[0]->Name, "A");
  // The text is only placed in the edit. It is SimStart that takes it over and brings 7.5 to the
  // output.
  b.element.SetEditText(" 7.5");
  b.component->SimStart();
  EXPECT_EQ(Out(*b.component, 0), 7.5L);
  // No step is run after the typing: the key itself carries the number to the output. Key_Enter is
  // the one of the keypad, where the other tests press Key_Return.
  QTest::keyClicks(b.element.Edit, "3,5");
  QTest::keyClick(b.element.Edit, Qt::Key_Enter);
  EXPECT_EQ(Out(*b.component, 0), 3.5L);
  for (const auto& [language, prefix] : {std::pair{0, "NE"}, {1, "NI"}, {2, "EN"}}) {
    // The index has to be set before the component is made, because the prefix is read from a new
    // object each time.
    globals::LanguageIndex = language;
    EXPECT_EQ(MakeObject<TBTNumEingabe>()->Prefix, prefix);
  }
}

// ---- selection list ----

TEST_F(InputElements, ChoosingItemsByResetHotkeysAndWeb) {
  TAuswahlliste l;
  l.SetItems({"Off", "Slow", "Fast"});
  l.Vorgabe = 1;
  l.ResetToDefault();
  EXPECT_EQ(l.SelectedIndex, 1);
  EXPECT_EQ(l.Text(), "Slow");
  // Stepping is not symmetric. Action 4 goes past the last item to -1, nothing selected, and from
  // there to 0, while action 5 stops at 0. Actions 1, 2 and 3 choose the first item, the last one
  // and the default.
  const struct {
    int action, from, to;
  } hotkeys[] = {{4, 2, -1}, {4, -1, 0}, {5, 0, 0}, {5, 2, 1}, {1, 2, 0}, {2, 0, 2}, {3, 0, 1}};
  for (const auto& k : hotkeys) {
    l.Select(k.from);
    l.Hotkeys[0]->ActionIndex = k.action;
    l.HotkeyDown(l.Hotkeys[0].get());
    EXPECT_EQ(l.SelectedIndex, k.to) << k.action << " " << k.from;
  }
  l.Select(2);
  l.Hotkeys[0]->ActionIndex = 4;
  l.HotkeyDown(l.Hotkeys[0].get());
  EXPECT_EQ(l.Text(), "");
  // The rows build on each other. "x" is no number and keeps the 2 of the row before; "1.5" and
  // 99999999999, which exceeds 32 bits, leave the 0 chosen by " 0". 7 is a valid number without an
  // item among the three and clears the selection.
  const struct {
    const char* text;
    int index;
  } web[] = {{"2", 2}, {"x", 2}, {" 0", 0}, {"1.5", 0}, {"", 0}, {"99999999999", 0}, {"7", -1}};
  for (const auto& k : web) {
    l.WebValue(k.text);
    EXPECT_EQ(l.SelectedIndex, k.index) << k.text;
  }
  // A default beyond the three items selects nothing instead of the last item.
  l.Vorgabe = 15;
  l.ResetToDefault();
  EXPECT_EQ(l.SelectedIndex, -1);
  TAuswahlliste empty;
  // The last item of an empty list is index -1, which is the state of nothing selected.
  empty.Hotkeys[0]->ActionIndex = 2;
  empty.HotkeyDown(empty.Hotkeys[0].get());
  EXPECT_EQ(empty.SelectedIndex, -1);
  // The user's choice in the list box is taken at once.
  l.Combo->setCurrentIndex(1);
  EXPECT_EQ(l.SelectedIndex, 1);
  TIniFile ini(dir_.Path() / "state.set");
  l.Designation = "LI1";
  l.SaveState(ini, "P");
  // Selects another item first, so that finding 1 again proves the load.
  l.Select(0);
  EXPECT_TRUE(l.LoadState(ini, "P", true));
  EXPECT_TRUE(l.LoadState(ini, "P", false));
  EXPECT_EQ(l.SelectedIndex, 1);
}

TEST_F(InputElements, SelectionListRecords) {
  TAuswahlliste l;
  l.SetItems({"Off", "Slow", "Fast"});
  l.SetZeichenFarbe(0x00FFFF);
  l.Vorgabe = 2;
  TBytes tail;
  // The item count, the items themselves, both colours and the default. The background colour of 0
  // is the initial one.
  tail.Int(3).Str("Off").Str("Slow").Str("Fast").U32(0x00FFFF).U32(0).Int(2);
  EXPECT_EQ(ElementTail(l), tail.s);
  TAuswahlliste read;
  ReadBytes(ElementRecord(l), [&](TStream& s, TReader& r) {
    read.ReadFromStream(s, r, 44);
    EXPECT_EQ(s.Position(), s.Size());
  });
  EXPECT_EQ(read.Items(), (std::vector<std::string>{"Off", "Slow", "Fast"}));
  // The record holds the default but no selection; reading selects the default.
  EXPECT_EQ(read.SelectedIndex, 2);
  EXPECT_EQ(read.ZeichenFarbe, 0x00FFFFu);
  EXPECT_EQ(ElementRecord(read), ElementRecord(l));
  TBytes negative;
  negative.Int(-1).U32(0).U32(0).Int(0);
  EXPECT_THROW(ReadBytes(ElementHead(l) + negative.s, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); }),
               EReadError);
  // A count beyond the bytes left ends in a read error, not in a loop over it.
  TBytes huge;
  huge.Int(2000000000).Str("a");
  EXPECT_THROW(ReadBytes(ElementHead(l) + huge.s, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 44); }),
               EReadError);
}

TEST_F(InputElements, SelectionListWebSelect) {
  WebFolder();
  TAuswahlliste l;
  l.FullName = "LI1";
  l.SetItems({"Off", "S<low"});
  l.Select(1);
  // The option values are item indexes, the same form of text that WebValue takes. The mark
  // "selected" belongs to item 1, which was chosen above.
  EXPECT_EQ(DetailHtmlTail(l, 8), (std::vector<std::string>{
                                      "</BR>",
                                      "<form style=\"display:inline;\" action=\"/Submit\"> ",
                                      "<select style=\"width:144px; color:#00FF00;BACKGROUND-COLOR:#000000\" "
                                      "name=\"Client0.FPL0.LI1\" Value=S<low>",
                                      "<option VALUE=\"0\">Off",
                                      "<option VALUE=\"1\"selected>S<low",
                                      "</select>",
                                      "<input type=\"submit\" value=\"" + Translate("Absenden") + "\">",
                                      "</form>",
                                  }));
}

TEST_F(InputElements, SelectionListComponentOutputs) {
  TBound<TBTAuswahlliste, TAuswahlliste> b;
  TAuswahlliste& e = b.element;
  auto& c = *b.component;
  // The bit outputs must hold the highest index: 5 items reach 4 and need three bits, 4 items need
  // two, and 9 items reach 8 and need four. Two bits are the least, even for one item. Nothing
  // selected sets all bits, which on four items equals index 3, so the text output tells the two
  // apart.
  const struct {
    int items;
    std::vector<std::string> names;
    int index;
    std::string high;
  } cases[] = {
      {5, {"$", "D2", "D1", "D0"}, 4, "D2 "},
      {4, {"$", "D1", "D0"}, 3, "D1 D0 "},
      {1, {"$", "D1", "D0"}, 0, ""},
      {9, {"$", "D3", "D2", "D1", "D0"}, 8, "D3 "},
      {3, {"$", "D1", "D0"}, -1, "D1 D0 "},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.items);
    std::vector<std::string> items;
    for (int i = 0; i < k.items; ++i) items.push_back("i" + std::to_string(i));
    e.SetItems(items);
    // The outputs have to be refitted to the new items before their names are compared.
    e.OnListChanged(&e);
    EXPECT_EQ(OutputNames(c), k.names);
    c.SimStart();
    // The start opens the list box far enough to show all items without scrolling.
    EXPECT_EQ(e.Combo->maxVisibleItems(), k.items);
    e.Select(k.index);
    TDrive(c).Step();
    EXPECT_EQ(HighBits(c), k.high);
    EXPECT_EQ(c.Outputs[0]->GetText(), k.index < 0 ? "" : "i" + std::to_string(k.index));
  }
  // Analog through the component's own dialog: "$" and "Z".
  TModalScript modal;
  modal.Then([](QDialog&) {
    DialogRow<TComboPropEditor>(0)->SetItemIndex(1);
    return mrOk;
  });
  c.EditProperties();
  ASSERT_EQ(OutputNames(c), (std::vector<std::string>{"$", "Z"}));
  e.SetItems({"a", "b", "c"});
  e.OnListChanged(&e);
  // Analog has the text and one number whatever the item count; as bits, three items would make
  // three outputs.
  EXPECT_EQ(c.OutputCount, 2);
  e.Select(2);
  TDrive(c).Step();
  EXPECT_EQ(Out(c, 1), 2.0L);
  EXPECT_EQ(c.Outputs[0]->GetText(), "c");
  e.Hotkeys[0]->ActionIndex = 4;
  e.HotkeyDown(e.Hotkeys[0].get());
  TDrive(c).Step();
  // The analog output carries the index itself, so nothing selected is -1 and cannot be mistaken
  // for an item.
  EXPECT_EQ(Out(c, 1), -1.0L);
  EXPECT_EQ(c.Outputs[0]->GetText(), "");
  modal.Then([](QDialog&) {
    DialogRow<TComboPropEditor>(0)->SetItemIndex(0);
    return mrOk;
  });
  c.EditProperties();
  EXPECT_EQ(OutputNames(c), (std::vector<std::string>{"$", "D1", "D0"}));
  // Counts read from a file stay within 2..33.
  for (const auto& [saved, read] : {std::pair{1, 2}, {40, 33}, {6, 6}}) {
    auto written = MakeObject<TBTAuswahlliste>();
    // The count is set without regard to the items, which lets the record carry 1 and 40 to the
    // reader. The upper limit of 33 leaves room for the text output and 32 bits.
    written->SetOutputCount(saved);
    auto r = MakeObject<TBTAuswahlliste>();
    ReadBytes(ComponentRecordOf(*written), [&](TStream& s, TReader& rd) { r->ReadFromStream(s, rd, 44); });
    EXPECT_EQ(r->OutputCount, read) << saved;
  }
}

TEST_F(InputElements, TheElementDialogRefitsTheOutputs) {
  TBound<TBTAuswahlliste, TAuswahlliste> b;
  TModalScript modal;
  modal.Then([](QDialog&) {
    const std::vector<std::string> captions = DialogRowCaptions();
    EXPECT_EQ(captions[4], Translate("Text"));
    // One line per item: nine lines make nine items, whose highest index 8 needs four bits, and
    // with the text output that is 5.
    DialogRow<TMemoPropEditor>(4)->Memo->setPlainText("a\nb\nc\nd\ne\nf\ng\nh\ni");
    return mrOk;
  });
  b.element.EditProperties();
  EXPECT_EQ(b.element.ItemCount(), 9);
  EXPECT_EQ(b.component->OutputCount, 5);
  // Cancelled: the items stay, the outputs are fitted again all the same.
  b.component->SetOutputCount(3);
  // The count of 3 set just before does not fit nine items, so a return to 5 can only come from
  // the refitting after the dialog.
  modal.Answer(mrCancel);
  b.element.EditProperties();
  EXPECT_EQ(b.component->OutputCount, 5);
}

// ---- symbols ----

TEST_F(InputElements, ComponentSymbols) {
  auto hex = MakeObject<TBTHexInput>();
  auto num = MakeObject<TBTNumEingabe>();
  auto list = MakeObject<TBTAuswahlliste>();
  for (TGrundBT* c : std::initializer_list<TGrundBT*>{hex.get(), num.get(), list.get()}) c->LayoutPins();
  // Expected coordinates are given relative to the middle of the body, so they hold wherever the
  // symbol lies on the canvas.
  auto centre = [](const TGrundBT& c) {
    return TPoint{c.Body.Left + (c.Body.Right - c.Body.Left) / 2, c.Body.Top + (c.Body.Bottom - c.Body.Top) / 2};
  };
  auto texts = [](TRecordingCanvas& canvas) {
    std::vector<std::string> out;
    for (const TCanvasCall& call : canvas.CallsNamed("TextOut")) out.push_back(call.Text);
    return out;
  };
  {
    TRecordingCanvas canvas(400, 400);
    hex->Paint(canvas);
    const TPoint c = centre(*hex);
    // The rectangles are counted from the end, so others drawn earlier do not matter. The size is
    // asserted first because the unsigned subtraction would run below zero on a shorter list.
    const auto rects = canvas.CallsNamed("Rectangle");
    ASSERT_GE(rects.size(), 3u);
    EXPECT_EQ(rects[rects.size() - 3].Args, (std::vector<int>{c.X - 26, c.Y - 55, c.X + 26, c.Y + 7}));
    EXPECT_EQ(rects[rects.size() - 3].Brush.Color, clr::Gray);
    EXPECT_EQ(rects[rects.size() - 2].Brush.Color, clr::Navy);
    EXPECT_EQ(rects.back().Args, (std::vector<int>{c.X + 2, c.Y + 10, c.X + 26, c.Y + 30}));
    const auto t = canvas.CallsNamed("TextOut");
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[t.size() - 2].Text, "F");
    EXPECT_EQ(t[t.size() - 2].Font.Color, clr::Silver);
    EXPECT_EQ(t[t.size() - 2].Args, (std::vector<int>{c.X - 15, c.Y - 55}));
    EXPECT_EQ(t.back().Text, "HEX");
  }
  {
    // With states shown, the element's digit in green.
    TBound<TBTHexInput, THexInput> b;
    b.component->ShowComponentStates = true;
    b.element.SetStand(10);
    TBitmap painted;
    b.element.PaintToBitmap(painted);
    TRecordingCanvas canvas(400, 400);
    b.component->PaintComponentStates(canvas);
    EXPECT_EQ(b.component->SymbolChar, 'A');
    const auto t = canvas.CallsNamed("TextOut");
    ASSERT_FALSE(t.empty());
    // Exactly one green A: the digit is neither missing nor drawn twice.
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const TCanvasCall& k) { return k.Text == "A" && k.Font.Color == clr::Lime; }), 1);
  }
  {
    TRecordingCanvas canvas(400, 400);
    num->Paint(canvas);
    const TPoint c = centre(*num);
    EXPECT_EQ(canvas.CallsNamed("Rectangle").back().Args, (std::vector<int>{c.X - 36, c.Y - 30, c.X + 36, c.Y + 2}));
    EXPECT_EQ(texts(canvas).back(), "1.234");
    TBound<TBTNumEingabe, TNumEingabe> b;
    b.component->ShowComponentStates = true;
    b.element.SetEditText(" 123456.5");
    TRecordingCanvas states(400, 400);
    b.component->PaintComponentStates(states);
    const std::vector<std::string> shown = texts(states);
    // The symbol has room for five characters, leading space included, so " 123456.5" is cut to "
    // 1234".
    EXPECT_NE(std::find(shown.begin(), shown.end(), " 1234"), shown.end());
  }
  {
    TRecordingCanvas canvas(400, 400);
    list->Selected = true;
    list->Paint(canvas);
    const TPoint c = centre(*list);
    const TCanvasCall box = canvas.CallsNamed("Rectangle").back();
    EXPECT_EQ(box.Args, (std::vector<int>{c.X - 26, c.Y - 55, c.X + 26, c.Y + 7}));
    // Selected, the box is red; the unselected hex symbol above has the same box in gray.
    EXPECT_EQ(box.Brush.Color, clr::Red);
    // A triangle pointing down. The fourth point repeats the first, because a polyline does not
    // close itself.
    EXPECT_EQ(canvas.CallsNamed("Polyline").back().Args,
              (std::vector<int>{c.X - 20, c.Y - 40, c.X + 20, c.Y - 40, c.X, c.Y - 5, c.X - 20, c.Y - 40}));
    EXPECT_EQ(texts(canvas).back(), "HEX");
  }
}

// ---- the five on a running panel ----

TEST_F(InputElements, ScreenshotOfTheFiveOnARunningPanel) {
  // Saving an image does not create missing folders.
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  QWidget panel;
  panel.resize(330, 150);
  QPalette p = panel.palette();
  p.setColor(QPalette::Window, QColor(0xEC, 0xE9, 0xD8));
  panel.setPalette(p);
  panel.setAutoFillBackground(true);
  auto* joystick = new TFPJoystick;
  joystick->setParent(&panel);
  joystick->SetBounds(10, 10, 96, 96);
  joystick->SetValue({60, 35});
  auto* wheel = new TFPRaendel;
  wheel->setParent(&panel);
  wheel->SetHorizontal(true);
  wheel->SetBounds(10, 115, 64, 24);
  // Turns the wheel away from its initial position, so the picture shows it moved.
  for (int i = 0; i < 3; ++i) wheel->StepUp();
  auto* hex = new THexInput;
  hex->setParent(&panel);
  hex->SetBounds(120, 10, 40, 60);
  hex->SetStand(12);
  auto* num = new TNumEingabe;
  num->setParent(&panel);
  num->SetBounds(175, 10, 120, 24);
  auto* list = new TAuswahlliste;
  list->setParent(&panel);
  list->SetBounds(175, 50, 120, 21);
  list->SetItems({"Off", "Slow", "Fast"});
  list->Select(2);
  panel.show();
  panel.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
  hex->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(hex->hasFocus());
  // Mid-edit: typed but not taken over, in the inverted colour.
  QTest::keyClicks(num->Edit, "3,14");
  // The keys were sent straight to the edit and did not move the focus, so one picture shows the
  // pending number and the focused hex input together.
  EXPECT_EQ(FromQColor(num->Edit->palette().color(QPalette::Base)), 0x0000FFu);
  const QImage shot = panel.grab().toImage();
  EXPECT_TRUE(shot.save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/input-elements.png")));
  // The hex digit area in the highlight colour, the knob off centre to the upper right.
  EXPECT_EQ(Pixel(shot.convertToFormat(QImage::Format_RGB32), 122, 12), ColorToRGB(clr::Highlight));
  // Widget coordinates grow downwards, so the positive second value of 35 moves the knob to a
  // smaller y.
  EXPECT_GT(joystick->Knob()->x(), 41);
  EXPECT_LT(joystick->Knob()->y(), 41);
}

}  // namespace
