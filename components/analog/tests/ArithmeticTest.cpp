// Sum, difference, product and quotient: the listed results, the quotient's substitute for
// a zero divisor, inverted and open inputs, the input-count dialog and the signs.
#include <QDialog>
#include <cmath>
#include <limits>

#include "platform/Graphics.h"
#include "testsupport/components/AnalogFixtures.h"

namespace {

// Drives the four arithmetic components through their input pins, one computing step at a time,
// and compares output 0 with exact expected values. Each test makes its components anew by class
// name, so no input or count carries over between tests. The dialog test scripts the modal
// property sheet, and the last test paints into a recording canvas and searches the recorded calls
// for the sign.
constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();

// The length of inputs also sets the component's input count, so a row with four values tests four
// pins.
struct Case {
  const char* cls;
  std::vector<Extended> inputs;
  Extended out;
};

TEST(Arithmetic, Results) {
  const Case rows[] = {
      {"TBTAdd", {5, 3}, 8},
      {"TBTAdd", {1, 2, 3, 4}, 10},
      {"TBTSub", {10, 3, 2}, 5},
      {"TBTMul", {2, 3, 4}, 24},
      {"TBTDiv", {8, 2, 2}, 2},
      {"TBTDiv", {1, 4}, 0.25L},
      // Any zero divisor replaces the whole quotient, later divisors unread.
      {"TBTDiv", {8, 0, 2}, 1E12L},
      {"TBTDiv", {-5, 0}, 1E12L},
      {"TBTDiv", {0, 0}, 1E12L},
      {"TBTDiv", {7, -0.0L}, 1E12L},
      {"TBTDiv", {7, kNaN}, 1E12L},
      {"TBTDiv", {7, 2, kNaN}, 1E12L},
      // No check of its own: the extended result stands.
      {"TBTMul", {1E3000L, 1E3000L}, std::numeric_limits<Extended>::infinity()},
  };
  for (const Case& r : rows) {
    auto c = Create(r.cls);
    // A new component has two inputs, so the count is set before values are driven into a third or
    // fourth pin.
    c->SetInputCount(static_cast<int>(r.inputs.size()));
    TDrive drive(*c);
    for (std::size_t i = 0; i < r.inputs.size(); ++i) drive.Value(static_cast<int>(i), r.inputs[i]);
    drive.Step();
    // The comparison is exact, with no tolerance: 10 - 3 - 2 must give 5 and 1 / 4 must give 0.25.
    // Infinity compares equal to itself, so the overflowing product fits the same check.
    EXPECT_EQ(Out(*c, 0), r.out) << r.cls << " " << r.inputs.size();
  }
}

TEST(Arithmetic, OpenAndInvertedInputs) {
  auto div = Create("TBTDiv");
  // With the divisor pin open this is 1 / 0, which gives the substitute value instead of a
  // quotient.
  TDrive(*div).Value(0, 1).Open(1).Step();
  EXPECT_EQ(Out(*div, 0), 1E12L) << "an open divisor reads 0";

  auto mul = Create("TBTMul");
  TDrive(*mul).Value(0, 7).Open(1).Step();
  EXPECT_EQ(Out(*mul, 0), 0);

  auto add = Create("TBTAdd");
  TDrive(*add).Value(0, 7).Open(1).Step();
  EXPECT_EQ(Out(*add, 0), 7);

  // Inverting an analog input negates its value, so the adder gets 5 and -3 and puts out 2.
  add->Inputs[1]->Inverted = true;
  TDrive(*add).Value(0, 5).Value(1, 3).Step();
  EXPECT_EQ(Out(*add, 0), 2);
}

TEST(Arithmetic, OutputIsZeroBeforeTheFirstCycleAndAfterStop) {
  auto sub = Create("TBTSub");
  TDrive drive(*sub);
  sub->SimStart();
  EXPECT_EQ(Out(*sub, 0), 0);
  // Input 1 is never driven here and counts as 0, so the difference is 4 - 0 = 4. The nonzero
  // result is what makes the check for 0 after SimStop meaningful.
  drive.Value(0, 4).Step();
  EXPECT_EQ(Out(*sub, 0), 4);
  sub->SimStop();
  EXPECT_EQ(Out(*sub, 0), 0);
}

TEST(Arithmetic, MembersAndPins) {
  struct Row {
    const char* cls;
    const char* prefix;
    TLanguageTexts names;
    int help;
  } rows[] = {
      {"TBTAdd", "ADD", {"Addierer", "Addition", "Addition"}, 18465},
      {"TBTSub", "SUB", {"Subtrahierer", "Subtraction", "Soustraction"}, 18470},
      {"TBTMul", "MUL", {"Multiplizierer", "Multiplication", "Multiplication"}, 18475},
      {"TBTDiv", "DIV", {"Dividierer", "Division", "Division"}, 18480},
  };
  for (const Row& r : rows) {
    // Language 3 lies past the three listed names; the type name is then expected to be empty, and
    // the condition below keeps names from being indexed with 3.
    for (int language : {0, 1, 2, 3}) {
      TLanguageScope scope(language);
      auto c = Create(r.cls);
      EXPECT_EQ(c->GetTypeName(), language < 3 ? r.names[static_cast<std::size_t>(language)] : "") << r.cls;
      EXPECT_EQ(c->Prefix, r.prefix);
    }
    auto c = Create(r.cls);
    EXPECT_EQ(c->HelpContext, r.help);
    EXPECT_TRUE(c->HasProperties);
    EXPECT_EQ(PinNames(c->Inputs), (std::vector<std::string>{"E0", "E1"}));
    EXPECT_EQ(PinNames(c->Outputs), std::vector<std::string>{"A"});
  }
}

TEST_F(AnalogDialogs, InputCountFromTheComboOnOkAndUnchangedOnCancel) {
  for (const char* cls : {"TBTAdd", "TBTSub", "TBTMul", "TBTDiv"}) {
    auto c = Create(cls);
    // The script is queued before EditProperties opens the dialog and runs while it is open; its
    // return value becomes the dialog's result.
    modal.Then([&](QDialog& d) {
      EXPECT_EQ(d.windowTitle().toStdString(), c->GetTypeName());
      EXPECT_EQ(Default_Dlg().HelpContext, c->HelpContext);
      EXPECT_EQ(Captions(), std::vector<std::string>{"Eing\u00e4nge"});
      auto* combo = Row<TComboPropEditor>(0);
      // The 15 entries stand for 2 to 16 inputs, so the entry's index is the count minus 2: index
      // 0 is the initial two inputs and index 14 gives 16. Pin names count from 0, which makes the
      // last one E15.
      EXPECT_EQ(combo->ItemCount(), 15);
      EXPECT_EQ(combo->ItemIndex(), 0);
      EXPECT_EQ(combo->Combo->width(), 64);
      combo->Combo->setCurrentIndex(14);
      return mrOk;
    });
    EXPECT_EQ(c->EditProperties(), mrOk);
    EXPECT_EQ(c->InputCount, 16);
    EXPECT_EQ(c->Inputs.back()->Name, "E15");
    EXPECT_EQ(c->GetBodyWidth(), 160);
    modal.Then([&](QDialog&) {
      EXPECT_EQ(Row<TComboPropEditor>(0)->ItemIndex(), 14) << "reopened";
      // Index 3 would mean 5 inputs; after Cancel the count must still be 16.
      Row<TComboPropEditor>(0)->Combo->setCurrentIndex(3);
      return mrCancel;
    });
    EXPECT_EQ(c->EditProperties(), mrCancel);
    EXPECT_EQ(c->InputCount, 16) << cls;
  }
}

TEST(Arithmetic, SignOverTheSymbol) {
  const std::pair<const char*, const char*> signs[] = {
      {"TBTAdd", "+"}, {"TBTSub", "-"}, {"TBTMul", "*"}, {"TBTDiv", "/"}};
  for (const auto& [cls, sign] : signs) {
    for (bool selected : {false, true}) {
      // Both a selected and an unselected component get a blue caption colour, so the red expected
      // below can come from the selection alone.
      auto c = Create(cls);
      c->Selected = selected;
      c->CaptionColor = clr::Blue;
      TRecordingCanvas canvas(400, 400);
      c->Paint(canvas);
      const int cx = c->Body.Left + (c->Body.Right - c->Body.Left) / 2;
      const int cy = c->Body.Top + (c->Body.Bottom - c->Body.Top) / 2;
      int found = 0;
      for (const TCanvasCall& call : canvas.CallsNamed("TextOut")) {
        // Other texts painted on the component are passed over; a call counts as the sign when
        // both its text and the font height of 80 match.
        if (call.Text != sign || call.Font.Height != 80) continue;
        ++found;
        // The text position is the middle of the body moved 20 left and 50 up, so it follows the
        // body's size.
        EXPECT_EQ(call.Args[0], cx - 20);
        EXPECT_EQ(call.Args[1], cy - 50);
        EXPECT_EQ(call.Font.Name, "ARIAL");
        EXPECT_EQ(call.Font.Color, selected ? clr::Red : clr::Blue);
        EXPECT_EQ(call.Brush.Style, bsClear);
      }
      // Without this count, a sign that was never drawn would pass, because the checks in the loop
      // would not run.
      EXPECT_EQ(found, 1) << cls;
      // The sign is drawn with a clear brush, and painting must leave the canvas with a solid one
      // again.
      EXPECT_EQ(canvas.Brush.Style, bsSolid);
    }
  }
}

}  // namespace
