// The amplifier and its limits, the gain and offset blocks with their typed float records,
// dialogs and symbols, and the random source: its ranges, its bits, its rhythm of one value
// every fifth cycle, its dialog and what a damaged record gives.
#include <set>

#include "components/analog/BT_Amplifiers.h"
#include "core/Format.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/Locale.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/AnalogFixtures.h"

namespace {

TEST(Amplifier, SignalTimesFactorPlusOffsetWithinItsLimits) {
  auto a = Create("TBTVerstaerker");
  EXPECT_EQ(PinNames(a->Inputs), (std::vector<std::string>{"In", "A", "Off"}));
  EXPECT_EQ(PinNames(a->Outputs), std::vector<std::string>{"Out"});
  EXPECT_FALSE(a->HasProperties);
  struct TRow {
    Extended In, A, Off, Out;
  };
  // In the last row the product is 1E32 and the offset is cut to -1E20, yet the output is 1E20:
  // the inputs are limited first, then the finished sum.
  const TRow rows[] = {
      {2, 3, 1, 7},
      {1, 1E15L, 0, 1E12L},          // the factor is limited
      {1, -1E15L, 0, -1E12L},
      {1E19L, 100, 0, 1E20L},        // the result is limited
      {-1E25L, 1, 0, -1E20L},        // the signal is limited
      {0, 0, 1E30L, 1E20L},          // the offset is limited
      {1E20L, 1E12L, -1E30L, 1E20L},
  };
  // One drive serves all rows, so each row also shows that nothing of the previous one is left in
  // the output.
  TDrive drive(*a);
  for (const TRow& row : rows) {
    drive.Value(0, row.In).Value(1, row.A).Value(2, row.Off).Step();
    EXPECT_EQ(Out(*a, 0), row.Out) << static_cast<double>(row.In) << " " << static_cast<double>(row.A);
  }
  // The signal is still 1E20 from the last row, so any factor other than 0 would swamp the offset
  // of 4.
  drive.Open(1).Value(2, 4).Step();
  EXPECT_EQ(Out(*a, 0), 4) << "an open factor reads 0: the offset alone";
  a->SimStop();
  EXPECT_EQ(Out(*a, 0), 0);
}

TEST(Amplifier, TriangleTipPointsToTheOutputs) {
  for (bool mirrored : {false, true}) {
    auto a = Create("TBTVerstaerker");
    a->SetMirrored(mirrored);
    TRecordingCanvas canvas(400, 400);
    a->Paint(canvas);
    // The centre is taken after SetMirrored, from the body as it is painted. Only the x
    // coordinates swap sides, the y coordinates are the same for both directions.
    const int cx = a->Body.Left + (a->Body.Right - a->Body.Left) / 2;
    const int cy = a->Body.Top + (a->Body.Bottom - a->Body.Top) / 2;
    const int back = mirrored ? cx + 30 : cx - 30;
    const int tip = mirrored ? cx - 30 : cx + 30;
    const auto lines = canvas.CallsNamed("Polyline");
    ASSERT_EQ(lines.size(), 1u);
    // Four points close the triangle: upper back corner, tip, lower back corner and the first
    // again. It is 60 high and 60 wide, with its tip 14 above the middle of the body.
    EXPECT_EQ(lines[0].Args, (std::vector<int>{back, cy - 44, tip, cy - 14, back, cy + 16, back, cy - 44}));
    EXPECT_EQ(lines[0].Pen.Width, 2);
  }
}

TEST(GainAndOffset, ScaleAndShiftByTheirStoredValue) {
  auto g = CreateAs<TBTGain>("TBTGain");
  EXPECT_EQ(PinNames(g->Inputs), std::vector<std::string>{""});
  EXPECT_EQ(g->GainValue, 1.0L);
  TDrive gain(*g);
  gain.Value(0, 1.5L).Step();
  EXPECT_EQ(Out(*g, 0), 1.5L);
  // The input keeps its 1.5 between steps, so changing the field alone must give -3 on the next
  // one.
  g->GainValue = -2;
  gain.Step();
  EXPECT_EQ(Out(*g, 0), -3);

  auto o = CreateAs<TBTOffset>("TBTOffset");
  EXPECT_EQ(PinNames(o->Inputs), std::vector<std::string>{"x"});
  EXPECT_EQ(PinNames(o->Outputs), std::vector<std::string>{"y"});
  o->OffsetValue = -0.5L;
  TDrive offset(*o);
  offset.Value(0, 1).Step();
  EXPECT_EQ(Out(*o, 0), 0.5L);
  // The input is still 1, but a start clears the output, and it stays 0 until the next
  // calculation.
  o->SimStart();
  EXPECT_EQ(Out(*o, 0), 0);
}

TEST(GainAndOffset, RecordsHoldOneTypedFloat) {
  for (const char* cls : {"TBTGain", "TBTOffset"}) {
    auto c = Create(cls);
    // A reference to the field of whichever class is under test lets the rest of the loop treat
    // both alike. The reference casts throw if the class name creates another type.
    auto& stored = std::string(cls) == "TBTGain" ? dynamic_cast<TBTGain&>(*c).GainValue
                                                 : dynamic_cast<TBTOffset&>(*c).OffsetValue;
    // Any value but the default will do: a reader that skipped the field would leave the default
    // behind and fail the last comparison.
    stored = -1.25E-7L;
    const TBytes fields = OwnFieldsOf(*c);
    const std::vector<TFieldShape> shapes = FieldShapes(fields);
    ASSERT_EQ(shapes.size(), 1u) << cls;
    EXPECT_EQ(shapes[0].Kind, TFieldShape::TKind::Float) << cls;
    // The float has to fill the fields completely, so a stray byte before or after it is noticed.
    EXPECT_EQ(shapes[0].Size, fields.size()) << cls;
    auto back = Create(cls);
    ReadInto(*back, RecordOf(*c));
    EXPECT_EQ(OwnFieldsOf(*back), fields) << cls;
  }
}

TEST_F(AnalogDialogs, GainAndOffsetDialogsTakeLogicWords) {
  globals::LanguageIndex = 1;
  auto g = CreateAs<TBTGain>("TBTGain");
  g->SetCaption("Stage");
  // The handler has to be registered before EditProperties, which opens the dialog it works on;
  // what it returns is the dialog's result.
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Stage");
    EXPECT_EQ(Default_Dlg().HelpContext, 18406);
    EXPECT_EQ(Captions(), WithOptions({"Gain"}));
    EXPECT_EQ(Row<TEditPropEditor>(0)->Edit->text().toStdString(), "1");
    // The word is stored as the level it stands for, so "True" becomes a gain of 5.
    Row<TEditPropEditor>(0)->SetText("True");
    return mrOk;
  });
  g->EditProperties();
  EXPECT_EQ(g->GainValue, 5.0L);
  EXPECT_EQ(g->GetHint(), "GAIN 0\rStage\rGain\r= 5");

  auto o = CreateAs<TBTOffset>("TBTOffset");
  modal.Then([&](QDialog&) {
    EXPECT_EQ(Captions(), WithOptions({"Offset"}));
    Row<TEditPropEditor>(0)->SetText("-3");
    return mrOk;
  });
  o->EditProperties();
  EXPECT_EQ(o->OffsetValue, -3);
  // Cancel writes no row back, and the value is not taken again from its shorter text.
  o->OffsetValue = 1.234567891L;
  modal.Then([&](QDialog&) {
    Row<TEditPropEditor>(0)->SetText("7");
    return mrCancel;
  });
  o->EditProperties();
  EXPECT_EQ(o->OffsetValue, 1.234567891L);
}

// The value row shows eight digits; a value typed with more keeps all of them through a
// later Cancel or an OK that leaves the row alone, and only a changed text replaces it.
TEST_F(AnalogDialogs, ValueRowsKeepEveryDigitUnlessTheTextIsChanged) {
  for (const char* cls : {"TBTGain", "TBTOffset", "TBTFest", "TBTTrigger"}) {
    SCOPED_TRACE(cls);
    auto c = Create(cls);
    modal.Then([&](QDialog&) {
      // The value is typed with a decimal comma and read as -1.23456789012.
      Row<TEditPropEditor>(0)->SetText("-1,23456789012");
      return mrOk;
    });
    c->EditProperties();
    // Comparing whole records catches a lost digit that the shortened text of the row would hide.
    const TBytes typed = RecordOf(*c);
    // OK is tried after Cancel on the same component, so both start from the value as first typed.
    for (const int result : {mrCancel, mrOk}) {
      modal.Then([&](QDialog&) {
        EXPECT_EQ(Row<TEditPropEditor>(0)->Edit->text().toStdString(), ValueToStr(-1.23456789012L));
        return result;
      });
      c->EditProperties();
      EXPECT_EQ(RecordOf(*c), typed) << (result == mrOk ? "OK" : "Cancel");
    }
    // The new text lies close to the stored value, so the record differs only if the edit was
    // recognised as a change.
    modal.Then([&](QDialog&) {
      Row<TEditPropEditor>(0)->SetText("-1,2345678");
      return mrOk;
    });
    c->EditProperties();
    EXPECT_NE(RecordOf(*c), typed) << "a changed text is taken";
  }
}

TEST(GainAndOffset, SymbolsShowTheValueWithThreeDigits) {
  // The expected texts have a decimal comma, so the format is fixed here instead of coming from
  // the machine running the test.
  userlocale::SetOverride(userlocale::Override{",", "", ""});
  const struct {
    const char* Class;
    Extended Value;
    const char* Text;
  } rows[] = {{"TBTOffset", -0.5L, "-0,5"}, {"TBTOffset", 2, "+2"}, {"TBTOffset", 0, "+0"},
              {"TBTGain", 1, "1"},          {"TBTGain", 12345, "1,23E4"}};
  // An offset carries its sign even at 0, a gain shows none when positive. 12345 needs more than
  // three digits and turns to the exponent form 1,23E4.
  for (const auto& row : rows) {
    auto c = Create(row.Class);
    // The pointer casts give null for the other class, so each row sets just the value its class
    // has.
    if (auto* g = dynamic_cast<TBTGain*>(c.get())) g->GainValue = row.Value;
    if (auto* o = dynamic_cast<TBTOffset*>(c.get())) o->OffsetValue = row.Value;
    TRecordingCanvas canvas(400, 400);
    c->Paint(canvas);
    std::vector<std::string> texts;
    // The font height of 25 singles out the value among the texts painted.
    for (const TCanvasCall& call : canvas.CallsNamed("TextOut"))
      if (call.Font.Height == 25) texts.push_back(call.Text);
    EXPECT_EQ(texts, std::vector<std::string>{row.Text}) << row.Class;
  }
  // The override outlasts the test unless it is taken back. The loop uses EXPECT only, since a
  // failing ASSERT would return before this line.
  userlocale::SetOverride(std::nullopt);
}

// Runs the random source `cycles` cycles and returns the value of its outputs after each:
// the analog value, or the word of its bits (output 0 most significant).
std::vector<Extended> RandomValues(TBTRandom& r, int cycles) {
  std::vector<Extended> values;
  for (int n = 0; n < cycles; ++n) {
    r.Calculate();
    Extended v = Out(r, 0);
    if (r.DigitalOutput) {
      int word = 0;
      // An output from 2.5 up counts as a 1, and each further output shifts the word left: high,
      // low, high gives 5.
      for (int i = 0; i < r.OutputCount; ++i) word = word * 2 + (Out(r, i) >= 2.5L ? 1 : 0);
      v = word;
    }
    values.push_back(v);
  }
  return values;
}

TEST(Random, AnalogValuesLieInTheRangeFromItsMinimum) {
  TVirtualClockScope clock;
  // The span is the distance between the two numbers, counted up from Min: {10, 5} gives 10 to 15,
  // not 5 to 10.
  const struct {
    int Min, Max;
    Extended Low, High;
  } rows[] = {{0, 1, 0, 1}, {10, 5, 10, 15}, {-3, 3, -3, 3}};
  for (const auto& row : rows) {
    auto r = CreateAs<TBTRandom>("TBTRandom");
    EXPECT_EQ(PinNames(r->Outputs), std::vector<std::string>{"A"});
    r->RangeMin = row.Min;
    r->RangeMax = row.Max;
    r->SimStart();
    // Seeding follows SimStart, so the sequence is fixed whatever the start does to the generator.
    r->Generator.seed(7);
    // These four cycles bring no new value yet. Without them the loop below would test outputs
    // from before the first draw, and 0 lies outside 10 to 15.
    RandomValues(*r, 4);
    std::set<Extended> seen;
    // A thousand cycles bring 200 draws, each seen five times.
    for (Extended v : RandomValues(*r, 5 * 200)) {
      ASSERT_GE(v, row.Low);
      ASSERT_LT(v, row.High);
      // The value survives a trip through double unchanged, so it carries no extra digits of the
      // wider type.
      EXPECT_EQ(v, static_cast<double>(v)) << "rounded to double";
      seen.insert(v);
    }
    // Well over half of the 200 draws must differ, which a generator with only a few steps across
    // the range would fail.
    EXPECT_GT(seen.size(), 150u) << row.Min << ".." << row.Max;
  }
}

TEST(Random, DigitalRangeCoversEveryValueAndNothingComesBeforeTheFifthCycle) {
  TVirtualClockScope clock;
  auto r = CreateAs<TBTRandom>("TBTRandom");
  r->DigitalOutput = true;
  r->RangeMax = 7;
  r->SetOutputCount(TBTRandom::BitsFor(7));
  r->NameOutputs();
  EXPECT_EQ(PinNames(r->Outputs), (std::vector<std::string>{"B2", "B1", "B0"}));
  // No word of bits writes -1, so the marker shows whether anything has touched the outputs, the
  // start included.
  for (auto& pin : r->Outputs) pin->Value = -1;
  r->SimStart();
  r->Generator.seed(11);
  for (int cycle = 1; cycle <= 4; ++cycle) {
    r->Calculate();
    EXPECT_EQ(OutputValues(*r), (std::vector<Extended>{-1, -1, -1})) << "nothing written in cycle " << cycle;
  }
  // The four cycles above used up the wait, so element 0 is the fifth cycle and new values fall on
  // the multiples of 5.
  const std::vector<Extended> values = RandomValues(*r, 5 * 200);
  std::set<Extended> seen;
  for (std::size_t n = 0; n < values.size(); ++n) {
    if (n % 5 != 0) {
      EXPECT_EQ(values[n], values[n - 1]) << "a new value only in every fifth cycle";
    }
    seen.insert(values[n]);
  }
  EXPECT_EQ(seen, (std::set<Extended>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(Random, DigitalRangesIncludeTheirEndsAndAnEmptyOneGivesItsMinimum) {
  TVirtualClockScope clock;
  // Words holds what the outputs can show, the low Bits bits of the value: 5 is 101 and leaves 01,
  // which reads 1, while -1 leaves 11, which reads 3.
  const struct {
    int Min, Max, Bits;
    std::set<Extended> Words;
  } rows[] = {
      {2, 4, 3, {2, 3, 4}},
      {10, 5, 4, {10, 11, 12, 13}},  // |5 - 10 + 1| values from the minimum on
      {5, 3, 2, {1}},                // one value, 5, in two bits
      {1, 0, 1, {1}},         // no values at all: the minimum
      {-1, 1, 2, {3, 0, 1}},  // -1 in two's complement
  };
  for (const auto& row : rows) {
    auto r = CreateAs<TBTRandom>("TBTRandom");
    r->DigitalOutput = true;
    r->RangeMin = row.Min;
    r->RangeMax = row.Max;
    r->SetOutputCount(row.Bits);
    r->SimStart();
    RandomValues(*r, 4);
    // No seed is set. Even with four equally likely values, 100 draws miss a given one with a
    // chance of about 3E-13, so the full set can be demanded.
    const std::vector<Extended> values = RandomValues(*r, 5 * 100);
    EXPECT_EQ(std::set<Extended>(values.begin(), values.end()), row.Words) << row.Min << ".." << row.Max;
  }
}

TEST(Random, BitsOfTheRangeMaximum) {
  // Zero and negative maxima still need one output. The count rises at each power of two, from 3
  // bits for 7 to 4 for 8, and 99999 lies between 2^16 and 2^17.
  const std::pair<int, int> rows[] = {{1, 1}, {0, 1}, {-5, 1}, {2, 2}, {7, 3}, {8, 4}, {99999, 17}};
  for (const auto& [max, bits] : rows) EXPECT_EQ(TBTRandom::BitsFor(max), bits) << max;
}

TEST_F(AnalogDialogs, RandomDialogSetsKindRangeAndOutputs) {
  auto r = CreateAs<TBTRandom>("TBTRandom");
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Random Zufallswert") << "the type name";
    EXPECT_EQ(Default_Dlg().HelpContext, 18545);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Ausgang", "Bereich [min]", "Bereich [max]"}));
    auto* kind = Row<TComboPropEditor>(0);
    EXPECT_EQ(kind->Combo->itemText(0).toStdString(), "Analog");
    EXPECT_EQ(kind->Combo->currentIndex(), 0);
    kind->Combo->setCurrentIndex(1);
    auto* max = Row<TSpinPropEditor>(2);
    EXPECT_EQ(max->Spin->minimum(), -99999);
    EXPECT_EQ(max->Spin->maximum(), 99999);
    // A maximum of 8 takes four bits, so OK has to add outputs and name them B3 down to B0.
    max->SetValue(8);
    return mrOk;
  });
  r->EditProperties();
  EXPECT_TRUE(r->DigitalOutput);
  EXPECT_EQ(PinNames(r->Outputs), (std::vector<std::string>{"B3", "B2", "B1", "B0"}));
  EXPECT_TRUE(r->GetHint().ends_with("Zufallswert\rdigital")) << r->GetHint();

  // Back to analog with RangeMax 1: one output either way, renamed.
  modal.Then([&](QDialog&) {
    Row<TComboPropEditor>(0)->Combo->setCurrentIndex(0);
    Row<TSpinPropEditor>(2)->SetValue(1);
    return mrOk;
  });
  r->EditProperties();
  EXPECT_EQ(PinNames(r->Outputs), std::vector<std::string>{"A"});
  modal.Then([&](QDialog&) {
    Row<TComboPropEditor>(0)->Combo->setCurrentIndex(1);
    return mrOk;
  });
  r->EditProperties();
  EXPECT_EQ(PinNames(r->Outputs), std::vector<std::string>{"B0"});
  // Clearing the field directly, without the dialog, shows that the hint follows the current kind:
  // the range instead of "digital".
  r->DigitalOutput = false;
  EXPECT_TRUE(r->GetHint().ends_with("Zufallswert\r0...1")) << r->GetHint();
}

TEST(Random, StoredRangeAndOutputsAreBroughtIntoTheDialogsLimits) {
  auto r = CreateAs<TBTRandom>("TBTRandom");
  r->DigitalOutput = true;
  r->RangeMin = -4;
  r->RangeMax = 99999;
  // Seventeen is BitsFor(99999), so this first record already agrees with its range and must come
  // back unchanged.
  r->SetOutputCount(17);
  auto back = CreateAs<TBTRandom>("TBTRandom");
  ReadInto(*back, RecordOf(*r));
  EXPECT_TRUE(back->DigitalOutput);
  EXPECT_EQ(back->RangeMin, -4);
  EXPECT_EQ(back->OutputCount, 17);
  // The names were never set on the source component, so B0 at the end comes from reading the
  // record.
  EXPECT_EQ(back->Outputs.back()->Name, "B0");

  r->DigitalOutput = false;
  // Written as a difference because 2147483648 does not fit an int, so its negative cannot be
  // written directly.
  r->RangeMin = -2147483647 - 1;
  r->RangeMax = 2147483647;
  const TBytes fields = OwnFieldsOf(*r);
  auto analog = CreateAs<TBTRandom>("TBTRandom");
  // The source still has its seventeen outputs although it is analog now; reading must come down
  // to the single output "A".
  ReadInto(*analog, ComponentRecord(0, 5, fields));
  EXPECT_FALSE(analog->DigitalOutput);
  EXPECT_EQ(PinNames(analog->Outputs), std::vector<std::string>{"A"});
  // Both ends are cut to the range the dialog's spin boxes allow, instead of the record being
  // refused.
  EXPECT_EQ(analog->RangeMin, -99999);
  EXPECT_EQ(analog->RangeMax, 99999);
}

}  // namespace
