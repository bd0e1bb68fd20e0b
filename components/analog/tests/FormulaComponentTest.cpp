// The formula component around its evaluator: inputs written into the formula each cycle,
// 1E33 for a formula that fails, the stored formula text, the dialog that upper-cases it,
// the hint and the caption of its two-line type name.
#include "components/analog/BT_Formel.h"

#include <algorithm>

#include "platform/Graphics.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/AnalogFixtures.h"
#include "testsupport/platform/ThreadTime.h"

namespace {

std::unique_ptr<TBTFormel> Formula(const std::string& text, int inputs = 1) {
  auto f = CreateAs<TBTFormel>("TBTFormel");
  f->SetInputCount(inputs);
  f->FormulaText = text;
  f->SimStart();
  return f;
}

TEST(FormulaComponent, ComputesFromItsInputsEveryCycle) {
  auto f = Formula("SIN(E0)*2+E1^2", 2);
  TDrive drive(*f);
  drive.Value(0, 0).Value(1, 3).Step();
  EXPECT_EQ(Out(*f, 0), 9);
  drive.Value(1, -4).Step();
  EXPECT_EQ(Out(*f, 0), -16) << "E1^2 with E1 = -4 is -(4^2)";
  drive.Value(1, 0).Step();
  EXPECT_EQ(Out(*f, 0), 0);
  f->Inputs[1]->Inverted = true;
  drive.Value(1, 5).Step();
  EXPECT_EQ(Out(*f, 0), -25);
}

TEST(FormulaComponent, FailingFormulaGives1E33UntilItComputesAgain) {
  auto f = Formula("E0/E1", 2);
  TDrive drive(*f);
  drive.Value(0, 1).Value(1, 0).Step();
  EXPECT_EQ(Out(*f, 0), 1E33L);
  drive.Step();
  EXPECT_EQ(Out(*f, 0), 1E33L);
  drive.Value(1, 4).Step();
  EXPECT_EQ(Out(*f, 0), 0.25L);
  drive.Open(1).Step();
  EXPECT_EQ(Out(*f, 0), 1E33L) << "an open input reads 0";

  auto hang = Formula("TIME(E0)");
  TDrive(*hang).Value(0, -3).Step();
  EXPECT_EQ(Out(*hang, 0), 1E33L);
}

std::string Repeated(const std::string& first, const std::string& next, std::size_t length) {
  std::string s = first;
  s.reserve(length);
  while (s.size() + next.size() <= length) s += next;
  return s;
}

struct TCycle {
  // Processor seconds of a first cycle (the text is evaluated) and of the next one with the
  // same inputs (the text is written and folded as before, and since it has not changed it is
  // not evaluated again).
  double first = 1e9;
  double again = 1e9;
  Extended output = 0;
  // The working text the inputs were written into, "#" where the formula was refused.
  std::size_t written = 0;
};

// The least of a few such pairs of cycles of `formula` over sixteen driven inputs.
TCycle Cycles(const std::string& formula) {
  auto f = Formula(formula, 16);
  TDrive drive(*f);
  for (int i = 0; i < 16; ++i) drive.Value(i, i - 2.5L);
  TCycle cycle;
  for (int run = 0; run < 3; ++run) {
    f->SimStart();
    const TThreadTimer first;
    drive.Step();
    cycle.first = std::min(cycle.first, first.Seconds());
    const TThreadTimer again;
    drive.Step();
    cycle.again = std::min(cycle.again, again.Seconds());
  }
  cycle.output = Out(*f, 0);
  cycle.written = f->SubstitutedText.size();
  return cycle;
}

// A damaged or hostile project's long formula costs its cycle in proportion to its length.
// Both lengths of each shape are written in whole: a longer text is refused, and that refusal
// would be all there is to time. The evaluation ends by its work bound, so the cost that grows
// with the length is writing the inputs in and folding the signs, which is all a cycle with
// unchanged inputs does. A step that costs the square of the length makes ten times the length
// cost a hundred times as much.
TEST(FormulaComponent, ALongFormulaCostsItsCycleInProportionToItsLength) {
  const struct {
    const char* first;
    const char* next;
  } shapes[] = {{"E0", "-E0"}, {"E1", "-E0"}, {"E15", "E14"}, {"E0", "E0"}, {"E3", "+(E2-E1)"}, {"E0", "+E0"}};
  for (const auto& shape : shapes) {
    const TCycle tenth = Cycles(Repeated(shape.first, shape.next, 25'000));
    const TCycle whole = Cycles(Repeated(shape.first, shape.next, 250'000));
    EXPECT_GT(whole.written, 250'000U) << shape.first << shape.next << "...: the inputs were not written in";
    EXPECT_LE(whole.again, 30 * tenth.again) << shape.first << shape.next << "...: " << tenth.again
                                             << " s for 25,000 characters, " << whole.again << " s for 250,000";
    EXPECT_LE(whole.first, 30 * tenth.first) << shape.first << shape.next << "..., evaluated: " << tenth.first
                                             << " s for 25,000 characters, " << whole.first << " s for 250,000";
    // A hang guard besides: hundredths of a second, tenths when the inputs were written in
    // one after the other.
    EXPECT_LT(whole.first, 5.0) << shape.first << shape.next << "...";
  }
}

// A stored formula far beyond what its inputs may be written into is refused without being
// read through: its cycle costs no more than a few copies of it, whatever it holds ("E"
// without digits passes every character to the search for references).
TEST(FormulaComponent, AFormulaBeyondTheBoundEndsItsCycleInAFewCopiesOfIt) {
  constexpr std::size_t kLength = 50'000'000;
  for (const char* next : {"E0", "E"}) {
    const std::string formula = Repeated(next, next, kLength);
    std::string copy;
    double copySeconds = 1e9;
    for (int run = 0; run < 3; ++run) {
      const TThreadTimer timer;
      copy.assign(formula);
      copySeconds = std::min(copySeconds, timer.Seconds());
    }
    const TCycle cycle = Cycles(formula);
    EXPECT_EQ(cycle.output, 1E33L) << next << next << "...";
    EXPECT_LE(std::max(cycle.first, cycle.again), 4 * copySeconds)
        << next << next << "...: one cycle " << cycle.first << " s, the next " << cycle.again
        << " s, a copy of the formula " << copySeconds << " s";
  }
}

TEST(FormulaComponent, EmptyFormulaLeavesTheOutputAtZero) {
  auto f = Formula("");
  TDrive drive(*f);
  for (int i = 0; i < 3; ++i) drive.Value(0, i).Step();
  EXPECT_EQ(Out(*f, 0), 0);
}

TEST(FormulaComponent, StartAndStopSetTheOutputToZeroAndEvaluateAgain) {
  auto f = Formula("2+3");
  TDrive drive(*f);
  drive.Step();
  EXPECT_EQ(Out(*f, 0), 5);
  f->SimStop();
  EXPECT_EQ(Out(*f, 0), 0);
  EXPECT_TRUE(f->LastEvaluatedText.empty());
  f->SimStart();
  drive.Step();
  EXPECT_EQ(Out(*f, 0), 5) << "a constant formula computes again after a start";
}

TEST(FormulaComponent, RecordIsTheComponentRecordThenTheFormula) {
  auto f = Formula("SIN(E0)*0.5");
  TMemoryStream m;
  {
    TWriter w(m);
    w.WriteString("SIN(E0)*0.5");
  }
  EXPECT_EQ(OwnFieldsOf(*f), TBytes(m.Memory(), m.Memory() + m.Size()));
  auto back = CreateAs<TBTFormel>("TBTFormel");
  ReadInto(*back, RecordOf(*f));
  EXPECT_EQ(back->FormulaText, "SIN(E0)*0.5");
  ReadInto(*back, ComponentRecord(40, 3, OwnFieldsOf(*f)));
  EXPECT_EQ(back->InputCount, 16);
  EXPECT_EQ(back->OutputCount, 1);
}

TEST(FormulaComponent, TypeNameCaptionHintAndPins) {
  {
    TLanguageScope german(0);
    auto f = Formula("E0*2", 3);
    EXPECT_EQ(f->GetTypeName(), "Formel\runiversell");
    EXPECT_EQ(f->Caption, "Formel universell");
    EXPECT_EQ(f->Prefix, "FRM");
    EXPECT_EQ(f->HelpContext, 18500);
    EXPECT_EQ(PinNames(f->Inputs), (std::vector<std::string>{"E0", "E1", "E2"}));
    EXPECT_EQ(PinNames(f->Outputs), std::vector<std::string>{"A"});
    EXPECT_EQ(f->GetHint(), "FRM 0\rFormel universell\rFormel\runiversell\rE0*2");
    f->FormulaText.clear();
    EXPECT_EQ(f->GetHint(), "FRM 0\rFormel universell\rFormel\runiversell");
  }
  TLanguageScope french(2);
  EXPECT_EQ(Formula("")->GetTypeName(), "Formule");
}

TEST_F(AnalogDialogs, FormulaDialogStoresUpperCaseWithDecimalPoints) {
  auto f = Formula("", 2);
  f->SetCaption("Heizung");
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Heizung");
    EXPECT_EQ(Default_Dlg().HelpContext, 18500);
    EXPECT_EQ(Captions(), WithOptions({"Eing\u00e4nge", "Formel"}));
    auto* spin = Row<TSpinPropEditor>(0);
    EXPECT_EQ(spin->Value(), 2);
    EXPECT_EQ(spin->Spin->minimum(), 1);
    EXPECT_EQ(spin->Spin->maximum(), 16);
    spin->SetValue(4);
    EXPECT_EQ(Row<TEditPropEditor>(1)->Edit->width(), 250);
    Row<TEditPropEditor>(1)->SetText("sin(e0)*0,5");
    return mrOk;
  });
  EXPECT_EQ(f->EditProperties(), mrOk);
  EXPECT_EQ(f->FormulaText, "SIN(E0)*0.5");
  EXPECT_EQ(f->InputCount, 4);

  // While the circuit runs only the formula is offered; Cancel keeps it.
  globals::SimulationRunning = true;
  modal.Then([&](QDialog&) {
    EXPECT_EQ(Captions(), std::vector<std::string>{"Formel"});
    Row<TEditPropEditor>(0)->SetText("1");
    return mrCancel;
  });
  EXPECT_EQ(f->EditProperties(), mrCancel);
  EXPECT_EQ(f->FormulaText, "SIN(E0)*0.5");
  EXPECT_EQ(f->InputCount, 4);
}

TEST(FormulaComponent, LetterFOverTheSymbol) {
  for (int inputs : {1, 3}) {
    auto f = Formula("", inputs);
    TRecordingCanvas canvas(400, 400);
    f->Paint(canvas);
    const int cx = f->Body.Left + (f->Body.Right - f->Body.Left) / 2;
    const int cy = f->Body.Top + (f->Body.Bottom - f->Body.Top) / 2;
    int found = 0;
    for (const TCanvasCall& call : canvas.CallsNamed("TextOut")) {
      if (call.Text != "F" || call.Font.Height < 50) continue;
      ++found;
      if (inputs == 1) {
        EXPECT_EQ(call.Font.Height, 52);
        EXPECT_EQ(call.Args[0], cx - 18);
        EXPECT_EQ(call.Args[1], cy - 38);
      } else {
        EXPECT_EQ(call.Font.Height, 80);
        EXPECT_EQ(call.Args[0], cx - 20);
        EXPECT_EQ(call.Args[1], cy - 50);
      }
    }
    EXPECT_EQ(found, 1);
  }
}

}  // namespace
