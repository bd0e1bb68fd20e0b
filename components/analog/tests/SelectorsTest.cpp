// The comparator, sample and hold, both relays, the trigger, the range check and the analog
// multiplexer and demultiplexer: their listed results, pin names, the trigger's raw threshold,
// the held value in the run-time state, the channel types and their dialogs.
#include <limits>

#include "components/analog/BT_Selectors.h"
#include "core/Format.h"
#include "platform/Graphics.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/AnalogFixtures.h"

namespace {

// NaN is neither less than, equal to nor greater than another number. The rows that use it
// therefore expect a part to raise no output at all, rather than fall into one of its cases by
// default.
constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();

// The outputs run in the order A<B, A=B, A>B, and each row lists its expected levels in that
// order. One drive serves the whole table, so a level left high by the row before would show up in
// the next one. The NaN row expects all three low, which rules out deriving one output as the
// opposite of the other two.
TEST(AnalogComparator, OneOutputHighForEachOrder) {
  auto c = Create("TBTAnalogVgl");
  EXPECT_EQ(PinNames(c->Inputs), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(PinNames(c->Outputs), (std::vector<std::string>{"A<B", "A=B", "A>B"}));
  EXPECT_FALSE(c->HasProperties);
  struct TRow {
    Extended A, B;
    std::vector<int> Levels;  // A<B, A=B, A>B
  };
  const TRow rows[] = {{2, 2, {0, 1, 0}}, {1, 2, {1, 0, 0}}, {3, -3, {0, 0, 1}}, {kNaN, 1, {0, 0, 0}}};
  TDrive drive(*c);
  for (const TRow& row : rows) {
    drive.Value(0, row.A).Value(1, row.B).Step();
    EXPECT_EQ(OutputLevels(*c), row.Levels) << static_cast<double>(row.A) << " " << static_cast<double>(row.B);
  }
  drive.Open(0).Open(1).Step();
  EXPECT_EQ(OutputLevels(*c), (std::vector<int>{0, 1, 0})) << "both open read 0";
  // The last step left A=B high, so the zeros after the start show that SimStart clears the
  // outputs and does not compute the comparison afresh.
  c->SimStart();
  EXPECT_EQ(OutputValues(*c), (std::vector<Extended>{0, 0, 0}));
}

TEST(AnalogComparator, PrefixAndSignByLanguageAndNoneForAnotherLanguage) {
  // Language 5 stands for an index without texts of its own. The prefix is then empty and no
  // upright sign is painted, so the expected list of signs is empty too.
  const struct {
    int Language;
    const char* Prefix;
    std::vector<std::string> Sign;
  } rows[] = {{0, "AVG", {"Vergl."}}, {1, "ACP", {"Comp."}}, {2, "CPA", {"Comp."}}, {5, "", {}}};
  for (const auto& row : rows) {
    // The scope has to be in place before the component is created, and it has to last through
    // Paint, since both the prefix and the painted sign are checked for the row's language.
    TLanguageScope scope(row.Language);
    auto c = Create("TBTAnalogVgl");
    EXPECT_EQ(c->Prefix, row.Prefix) << row.Language;
    TRecordingCanvas canvas(400, 400);
    c->Paint(canvas);
    std::vector<std::string> signs;
    // Font orientation counts in tenths of a degree, so 900 is text turned by 90 degrees. Other
    // texts on the canvas are left out of the comparison.
    for (const TCanvasCall& call : canvas.CallsNamed("TextOut"))
      if (call.Font.Orientation == 900) signs.push_back(call.Text);
    EXPECT_EQ(signs, row.Sign) << row.Language;
  }
}

TEST(SampleAndHold, FollowsWhileHoldIsHighAndKeepsWhileLow) {
  auto s = CreateAs<TBTSample>("TBTSample");
  EXPECT_EQ(PinNames(s->Inputs), (std::vector<std::string>{"E", "/Hld"}));
  EXPECT_EQ(s->Prefix, "S&H");
  s->SimStart();
  TDrive drive(*s);
  // The hold input is low active, as the slash in its name says. Left open it reads high, which
  // means the output follows E.
  drive.Open(1);
  for (Extended v : {1.5L, -2.0L}) {
    drive.Value(0, v).Step();
    EXPECT_EQ(Out(*s, 0), v) << "open hold input follows";
  }
  TDrive held(*s);
  // The 3 is taken while hold is high. The inputs 7 and 8 come with hold low and must change
  // neither the output nor HeldValue, so two low steps in a row still show 3.
  held.Value(0, 3).Bit(1, true).Step().Bit(1, false).Value(0, 7).Step().Value(0, 8).Step();
  EXPECT_EQ(Out(*s, 0), 3);
  EXPECT_EQ(s->HeldValue, 3);
  // Stopping clears the held value along with the output, so that nothing sampled in this run is
  // left for the next one.
  s->SimStop();
  EXPECT_EQ(Out(*s, 0), 0);
  EXPECT_EQ(s->HeldValue, 0);
}

class SampleState : public TStateFileTest {};

TEST_F(SampleState, HeldValueIsRestoredAndShownAtOnce) {
  auto s = CreateAs<TBTSample>("TBTSample");
  // The field is set directly, without a step. -4.75 is a sum of powers of two, so it goes through
  // the text in the file and back without rounding and can be compared exactly.
  s->HeldValue = -4.75L;
  {
    // The writing TIniFile ends with this block, before a second one opens the same file for
    // reading.
    TIniFile ini(File());
    s->SaveState(ini, "Main");
  }
  TIniFile ini(File());
  // The section name is made of the path "Main", the prefix "S&H" and the component's number 0.
  // Changing the prefix would therefore lose the values in state files already written.
  EXPECT_EQ(ini.ReadString("Main.S&H0", "Hold", ""), "-4.75");
  // Loading comes after the start and must set the output as well as HeldValue. No step runs in
  // between, so an output that waited for the next calculation would fail here.
  s->SimStart();
  s->LoadState(ini, "Main", 0);
  EXPECT_EQ(s->HeldValue, -4.75L);
  EXPECT_EQ(Out(*s, 0), -4.75L);
  // The value loaded before is still -4.75 at this point. A section that does not exist must
  // overwrite it with 0 and not leave it standing.
  s->LoadState(ini, "Other", 0);
  EXPECT_EQ(Out(*s, 0), 0) << "a missing key reads 0";
}

TEST(Relays, SelectInputOpenReadsHigh) {
  auto one = Create("TBTRelais");
  EXPECT_EQ(PinNames(one->Inputs), (std::vector<std::string>{"E0", "E1", "SEL"}));
  EXPECT_EQ(PinNames(one->Outputs), std::vector<std::string>{"A"});
  TDrive in(*one);
  // E0 carries 1 and E1 carries 2, so the output value itself tells which input was chosen. An
  // open SEL counts as high and picks E1.
  in.Value(0, 1).Value(1, 2).Open(2).Step();
  EXPECT_EQ(Out(*one, 0), 2);
  TDrive low(*one);
  low.Value(0, 1).Value(1, 2).Bit(2, false).Step();
  EXPECT_EQ(Out(*one, 0), 1);

  auto two = Create("TBTRelais_2");
  EXPECT_EQ(PinNames(two->Inputs), (std::vector<std::string>{"E", "SEL"}));
  // A1 comes before A0 in the pin list. In the value lists below the first entry is therefore the
  // output for SEL high, and the one not selected carries 0.
  EXPECT_EQ(PinNames(two->Outputs), (std::vector<std::string>{"A1", "A0"}));
  TDrive out(*two);
  out.Value(0, 4).Open(1).Step();
  EXPECT_EQ(OutputValues(*two), (std::vector<Extended>{4, 0})) << "open SEL sends E to A1";
  TDrive zero(*two);
  zero.Value(0, 4).Bit(1, false).Step();
  EXPECT_EQ(OutputValues(*two), (std::vector<Extended>{0, 4}));
}

TEST(Trigger, HighOnlyAboveTheThresholdWhichIsStoredRaw) {
  auto t = CreateAs<TBTTrigger>("TBTTrigger");
  EXPECT_TRUE(t->HasProperties);
  t->Threshold = 2.5L;
  TDrive drive(*t);
  // The comparison is strict: with a threshold of 2.5 an input of 2.5 still gives 0, while 2.6
  // gives 5, the high level. NaN is not above the threshold and gives 0.
  const std::pair<Extended, Extended> rows[] = {{2.5L, 0}, {2.6L, 5}, {-1, 0}, {kNaN, 0}};
  for (const auto& [in, out] : rows) {
    drive.Value(0, in).Step();
    EXPECT_EQ(Out(*t, 0), out) << static_cast<double>(in);
  }
  t->SimStart();
  EXPECT_EQ(Out(*t, 0), 0);

  t->Threshold = -1E300L;
  // The component's own part of the record is exactly the raw bytes of the threshold. A value such
  // as -1E300 thus comes back unchanged, and any field added to the record would break this
  // comparison.
  const auto raw = ExtendedToBytes(-1E300L);
  EXPECT_EQ(OwnFieldsOf(*t), TBytes(raw.begin(), raw.end()));
  auto back = CreateAs<TBTTrigger>("TBTTrigger");
  ReadInto(*back, RecordOf(*t));
  EXPECT_EQ(back->Threshold, -1E300L);
  TLanguageScope german(0);
  t->Threshold = 2;
  // Carriage returns part the hint into name with number, kind of component and threshold. The 2
  // is written without decimals.
  EXPECT_EQ(t->GetHint(), "TRG 0\rTrigger\r= 2");
}

TEST_F(AnalogDialogs, TriggerThresholdAcceptsLogicWordsAndCancelKeepsItWhole) {
  globals::LanguageIndex = 1;
  auto t = CreateAs<TBTTrigger>("TBTTrigger");
  t->SetCaption("Edge");
  // The handler is queued here and runs while EditProperties shows the dialog, so it must be
  // registered before that call. What it returns becomes the dialog's result.
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Edge");
    EXPECT_EQ(Default_Dlg().HelpContext, 18415);
    EXPECT_EQ(Captions(), WithOptions({"Threshold"}));
    EXPECT_EQ(Row<TEditPropEditor>(0)->Edit->text().toStdString(), "0");
    // The value editor takes logic words as well as numbers: "True" is read as the high level,
    // hence the threshold of 5 after OK.
    Row<TEditPropEditor>(0)->SetText("True");
    return mrOk;
  });
  EXPECT_EQ(t->EditProperties(), mrOk);
  EXPECT_EQ(t->Threshold, 5.0L);

  // While running only the threshold shows; Cancel keeps it with all its digits.
  globals::SimulationRunning = true;
  t->Threshold = 1.234567891L;
  modal.Then([&](QDialog&) {
    EXPECT_EQ(Captions(), std::vector<std::string>{"Threshold"});
    Row<TEditPropEditor>(0)->SetText("9");
    return mrCancel;
  });
  EXPECT_EQ(t->EditProperties(), mrCancel);
  EXPECT_EQ(t->Threshold, 1.234567891L);
}

TEST(RangeCheck, LowerLimitInsideUpperLimitOutside) {
  auto r = Create("TBTRangeCheck");
  EXPECT_EQ(PinNames(r->Inputs), (std::vector<std::string>{"XH", "X", "XL"}));
  EXPECT_EQ(PinNames(r->Outputs), (std::vector<std::string>{"OL", "OK", "OH"}));
  struct TRow {
    Extended XL, X, XH;
    std::vector<int> Levels;  // OL, OK, OH
  };
  // The good range is XL <= X < XH. With limits 1 and 3, X = 1 is already OK and X = 3 is already
  // OH. The two limits are checked independently: with XL = 3 and XH = 1 the value 2 lies below
  // the one and above the other, so OL and OH are both high. NaN meets none of the conditions.
  const TRow rows[] = {
      {1, 0.5L, 3, {1, 0, 0}}, {1, 1, 3, {0, 1, 0}}, {1, 2.9L, 3, {0, 1, 0}},
      {1, 3, 3, {0, 0, 1}},    {3, 2, 1, {1, 0, 1}}, {1, kNaN, 3, {0, 0, 0}},
  };
  TDrive drive(*r);
  for (const TRow& row : rows) {
    // Rows are written from low to high limit, but the pins run the other way: XH is pin 0 and XL
    // is pin 2.
    drive.Value(0, row.XH).Value(1, row.X).Value(2, row.XL).Step();
    EXPECT_EQ(OutputLevels(*r), row.Levels) << static_cast<double>(row.X);
  }
}

TEST(AnalogMux, SelectInputsPickTheDataInput) {
  auto m = CreateAs<TBTAnalogMux>("TBTAnalogMux");
  // A type t stands for t + 1 select inputs and 2^(t+1) channels. Type 2, set on creation, has
  // three selects and eight channels, which with EN makes 12 inputs.
  EXPECT_EQ(m->GetType(), 2);
  EXPECT_EQ(PinNames(m->Inputs),
            (std::vector<std::string>{"EN", "S0", "S1", "S2", "I0", "I1", "I2", "I3", "I4", "I5", "I6", "I7"}));
  EXPECT_EQ(PinNames(m->Outputs), std::vector<std::string>{"A"});
  TDrive drive(*m);
  // Data inputs begin at pin 4, after EN and S0 to S2. Channel k carries 10 + k, so the output
  // value names the channel it came from.
  for (int k = 0; k < 8; ++k) drive.Value(4 + k, 10 + k);
  // S0 is the lowest bit: S0 = 1, S1 = 0, S2 = 1 makes 1 + 4 = 5, so I5 with its 15 is passed on.
  drive.Bit(0, true).Bit(1, true).Bit(2, false).Bit(3, true).Step();
  EXPECT_EQ(Out(*m, 0), 15) << "S = 101 selects I5";
  drive.Bit(0, false).Step();
  EXPECT_EQ(Out(*m, 0), 0) << "disabled";
  // EN is left open too and reads high. The multiplexer is thus enabled again, and three open
  // selects make 7.
  drive.Open(0).Open(1).Open(2).Open(3).Step();
  EXPECT_EQ(Out(*m, 0), 17) << "open selects read 1: I7";
}

TEST(AnalogMux, EveryChannelOfEveryType) {
  for (int type = 0; type < kChannelTypes; ++type) {
    auto m = CreateAs<TBTAnalogMux>("TBTAnalogMux");
    m->SetType(type);
    const int channels = ChannelCount(type);
    // The sum is the channels, type + 1 selects and EN. For type 3 that is 16 + 4 + 1 = 21.
    ASSERT_EQ(m->InputCount, channels + type + 2);
    EXPECT_EQ(m->Inputs.back()->Name, "I" + std::to_string(channels - 1));
    EXPECT_EQ(m->Inputs[static_cast<std::size_t>(type + 1)]->Name, "S" + std::to_string(type));
    TDrive drive(*m);
    for (int k = 0; k < channels; ++k) drive.Value(type + 2 + k, 100 + k);
    for (int k = 0; k < channels; ++k) {
      drive.Bit(0, true);
      // Bit s of the channel number drives select s. For channel 5 that sets S0 and S2 and leaves
      // the others low.
      for (int s = 0; s <= type; ++s) drive.Bit(1 + s, ((k >> s) & 1) != 0);
      drive.Step();
      EXPECT_EQ(Out(*m, 0), 100 + k) << "type " << type << " channel " << k;
    }
  }
}

TEST(AnalogDemux, ChannelNamesRunDownAndOnlyTheSelectedOneCarriesTheValue) {
  auto d = CreateAs<TBTAnalogDemux>("TBTAnalogDemux");
  EXPECT_EQ(PinNames(d->Inputs), (std::vector<std::string>{"EN", "IN", "S0", "S1", "S2"}));
  EXPECT_EQ(PinNames(d->Outputs), (std::vector<std::string>{"A7", "A6", "A5", "A4", "A3", "A2", "A1", "A0"}));
  d->SetType(1);
  EXPECT_EQ(PinNames(d->Inputs), (std::vector<std::string>{"EN", "IN", "S0", "S1"}));
  EXPECT_EQ(PinNames(d->Outputs), (std::vector<std::string>{"A3", "A2", "A1", "A0"}));
  d->SimStart();
  TDrive drive(*d);
  // S0 is low and S1 high, which is channel 2. Outputs run down from A3, so channel k sits at
  // index 3 - k, and channel 2 is the second entry of the list.
  drive.Bit(0, true).Value(1, 2.5L).Bit(2, false).Bit(3, true).Step();
  EXPECT_EQ(OutputValues(*d), (std::vector<Extended>{0, 2.5L, 0, 0})) << "channel 2 on A2";
  drive.Value(1, 3).Step();
  EXPECT_EQ(OutputValues(*d), (std::vector<Extended>{0, 3, 0, 0}));
  drive.Bit(0, false).Step();
  EXPECT_EQ(OutputValues(*d), (std::vector<Extended>{0, 0, 0, 0})) << "disabling clears every output";
  // -1 is no valid channel. Whichever channel is selected after EN rises again differs from it and
  // counts as a new selection.
  EXPECT_EQ(d->LastSelection, -1);
}

TEST(AnalogDemux, WritesOnlyWhenSelectionOrValueChange) {
  auto d = CreateAs<TBTAnalogDemux>("TBTAnalogDemux");
  d->SetType(0);
  d->SimStart();
  TDrive drive(*d);
  // Type 0 has one select and two outputs, with A1 at index 0. S0 high selects channel 1, so the 4
  // appears in the first entry.
  drive.Bit(0, true).Value(1, 4).Bit(2, true).Step();
  EXPECT_EQ(OutputValues(*d), (std::vector<Extended>{4, 0}));
  // Something else drives the outputs meanwhile: an unchanged input leaves them alone.
  d->Outputs[0]->Value = 9;
  d->Outputs[1]->Value = 9;
  // The 9s are markers: a step that wrote to either output would replace its 9 with 4 or 0.
  drive.Step();
  EXPECT_EQ(OutputValues(*d), (std::vector<Extended>{9, 9})) << "the value written with the selection is kept";
  drive.Step();
  EXPECT_EQ(OutputValues(*d), (std::vector<Extended>{9, 9})) << "unchanged";
  drive.Value(1, kNaN).Step();
  EXPECT_EQ(OutputValues(*d), (std::vector<Extended>{9, 9})) << "NaN counts as unchanged";
  // A changed value with the same selection is written to the selected output alone. A1 becomes 5
  // and the marker on A0 stays.
  drive.Value(1, 5).Step();
  EXPECT_EQ(OutputValues(*d), (std::vector<Extended>{5, 9}));
  // Now channel 0 is selected: A1 is cleared and A0 gets 5, although the input value itself did
  // not change.
  drive.Bit(2, false).Step();
  EXPECT_EQ(OutputValues(*d), (std::vector<Extended>{0, 5})) << "a new selection writes every output";
}

// The value written with a new selection is the one the next change is measured against: an
// input that goes back to an earlier value must reach the selected output, not leave it stale.
TEST(AnalogDemux, TheSelectedOutputFollowsAnInputBackAtAnEarlierValue) {
  struct Cycle {
    int channel;  // -1: EN low
    Extended in;
  };
  // In the second case channel 0 had 5, then channel 1 gets 7 and after that 5. Measured against
  // the old 5 of channel 0, the last input would look unchanged and A1 would stay at 7. The third
  // case does the same across a pause: 2 before EN goes low, 4 on the return, then 2 again, which
  // must replace the 4.
  const struct {
    const char* Name;
    std::vector<Cycle> Cycles;
    std::vector<Extended> Outputs;  // A1, A0 after the last cycle
  } cases[] = {
      {"after the start, back to the start's 0", {{0, 3}, {0, 0}}, {0, 0}},
      {"back to the value the other channel had", {{0, 5}, {0, 5}, {1, 7}, {1, 5}}, {5, 0}},
      {"after EN low, back to the earlier value", {{1, 2}, {1, 2}, {-1, 4}, {1, 4}, {1, 2}}, {2, 0}},
  };
  for (const auto& c : cases) {
    auto d = CreateAs<TBTAnalogDemux>("TBTAnalogDemux");
    d->SetType(0);
    d->SimStart();
    TDrive drive(*d);
    for (const Cycle& cycle : c.Cycles)
      drive.Bit(0, cycle.channel >= 0).Bit(2, cycle.channel == 1).Value(1, cycle.in).Step();
    EXPECT_EQ(OutputValues(*d), c.Outputs) << c.Name;
  }
}

TEST(ChannelSelectors, TypeFollowsTheStoredInputCount) {
  // Stored inputs and outputs, and the pins the component ends with.
  const struct {
    // Valid multiplexer input counts are 4, 7, 12 and 21, those of the demultiplexer 3, 4, 5 and
    // 6. A stored count in between takes the next smaller type, so 11 gives 7, and counts outside
    // are held to the smallest or largest type. Stored outputs have no say: a demultiplexer stored
    // with 4 inputs and 16 outputs ends with 4 and 4.
    const char* Class;
    int Inputs, Outputs, WantInputs, WantOutputs;
  } rows[] = {
      {"TBTAnalogMux", 4, 1, 4, 1},     {"TBTAnalogMux", 7, 1, 7, 1},     {"TBTAnalogMux", 21, 1, 21, 1},
      {"TBTAnalogMux", 11, 3, 7, 1},    {"TBTAnalogMux", 0, 0, 4, 1},     {"TBTAnalogMux", 40, 40, 21, 1},
      {"TBTAnalogDemux", 3, 2, 3, 2},   {"TBTAnalogDemux", 6, 16, 6, 16}, {"TBTAnalogDemux", 4, 16, 4, 4},
      {"TBTAnalogDemux", 5, 1, 5, 8},   {"TBTAnalogDemux", 0, 0, 3, 2},   {"TBTAnalogDemux", 40, 40, 6, 16},
  };
  for (const auto& row : rows) {
    auto c = Create(row.Class);
    ReadInto(*c, ComponentRecord(row.Inputs, row.Outputs, {}));
    EXPECT_EQ(c->InputCount, row.WantInputs) << row.Class << " " << row.Inputs << "/" << row.Outputs;
    EXPECT_EQ(c->OutputCount, row.WantOutputs) << row.Class << " " << row.Inputs << "/" << row.Outputs;
    EXPECT_EQ(c->Inputs[0]->Name, "EN");
  }
}

TEST_F(AnalogDialogs, ChannelCountDialogsRecreateThePins) {
  globals::LanguageIndex = 1;
  auto m = CreateAs<TBTAnalogMux>("TBTAnalogMux");
  m->SetCaption("Selector");
  modal.Then([&](QDialog& d) {
    // Unlike the trigger's dialog, this one shows the fixed name and not the caption "Selector"
    // set above.
    EXPECT_EQ(d.windowTitle().toStdString(), "AMUX");
    EXPECT_EQ(Default_Dlg().HelpContext, 18455);
    EXPECT_EQ(Captions(), std::vector<std::string>{"Channels"});
    auto* combo = Row<TComboPropEditor>(0);
    // The row index is the type itself, so row 2 is the eight channels set on creation and row 3
    // is 16.
    EXPECT_EQ(combo->Combo->currentIndex(), 2);
    EXPECT_EQ(combo->Combo->count(), 4);
    EXPECT_EQ(combo->Combo->itemText(3).toStdString(), "16");
    combo->Combo->setCurrentIndex(3);
    return mrOk;
  });
  m->EditProperties();
  EXPECT_EQ(m->InputCount, 21);
  // Pin 4 was I0 with eight channels. Finding S3 there shows that the pins were built anew and not
  // just appended.
  EXPECT_EQ(m->Inputs[4]->Name, "S3");

  auto d = CreateAs<TBTAnalogDemux>("TBTAnalogDemux");
  modal.Then([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), "ADMX");
    EXPECT_EQ(Default_Dlg().HelpContext, 18460);
    Row<TComboPropEditor>(0)->Combo->setCurrentIndex(0);
    return mrOk;
  });
  d->EditProperties();
  EXPECT_EQ(d->InputCount, 3);
  EXPECT_EQ(PinNames(d->Outputs), (std::vector<std::string>{"A1", "A0"}));
  modal.Then([&](QDialog&) {
    Row<TComboPropEditor>(0)->Combo->setCurrentIndex(3);
    return mrCancel;
  });
  d->EditProperties();
  EXPECT_EQ(d->OutputCount, 2) << "Cancel keeps the type";
}

}  // namespace
