// The A/D and D/A converters, the increment component, the analog delay and the fixed
// value: the listed results, their records with raw 10-byte values, run-time state,
// dialogs, hints and symbols.
#include <cmath>
#include <limits>

#include "components/analog/BT_Converters.h"
#include "core/Format.h"
#include "platform/Graphics.h"
#include "platform/IniFiles.h"
#include "platform/Locale.h"
#include "platform/Numeric.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/AnalogFixtures.h"

namespace {

// The word on the converter's bit outputs (output 0 is the most significant bit).
int Code(const TIOBauteil& adc) {
  // Builds the word from the top bit down: each output doubles the sum so far and adds 1 when it
  // stands at 2.5 V or more. Outputs at 5, 0 and 5 V give 1, 2, then 5.
  int code = 0;
  for (int i = 0; i < adc.OutputCount; ++i) code = code * 2 + (Out(adc, i) >= 2.5L ? 1 : 0);
  return code;
}

// Lays the values end to end in the order given, so a range has to be passed as minimum, then
// maximum to match the records compared below.
TBytes Raw(std::initializer_list<Extended> values) {
  TBytes bytes;
  for (Extended v : values) {
    const auto b = ExtendedToBytes(v);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return bytes;
}

TEST(AnalogToDigital, CodesOfTheDefaultRange) {
  auto adc = CreateAs<TBTADC>("TBTADC");
  EXPECT_EQ(PinNames(adc->Inputs), std::vector<std::string>{"E"});
  EXPECT_EQ(PinNames(adc->Outputs), (std::vector<std::string>{"D7", "D6", "D5", "D4", "D3", "D2", "D1", "D0"}));
  adc->SimStart();
  TDrive drive(*adc);
  // With eight bits over 0 to 5 V one step is 5/255 V. 1 V is 51 steps; 2.5 V is 127.5 steps, and
  // the tie goes to the even 128. Inputs beyond the range stop at its ends, and NaN comes out as
  // the full code.
  const std::pair<Extended, int> rows[] = {
      {2.5L, 128}, {5.0L, 255}, {7, 255}, {-1, 0}, {0, 0}, {1, 51}, {std::numeric_limits<Extended>::quiet_NaN(), 255}};
  for (const auto& [in, code] : rows) {
    drive.Value(0, in).Step();
    EXPECT_EQ(Code(*adc), code) << static_cast<double>(in);
  }
  drive.Value(0, 2.5L).Step();
  // Code 128 is binary 1000 0000, so this also proves that the most significant bit sits on output
  // 0.
  EXPECT_EQ(Out(*adc, 0), 5.0L) << "D7 alone";
  // An unconnected analog input must read as code 0, unlike the open digital inputs of the D/A
  // converter below, which read 1.
  drive.Open(0).Step();
  EXPECT_EQ(Code(*adc), 0);
}

TEST(AnalogToDigital, TiesRoundToEvenAndAnEmptyRangeGivesZero) {
  auto adc = CreateAs<TBTADC>("TBTADC");
  // Two bits over 0 to 3 V make the step exactly 1 V, so each input is its own number of steps and
  // the ties at 0.5, 1.5 and 2.5 are exact.
  adc->SetOutputCount(2);
  adc->RangeMax = 3;
  adc->SimStart();
  TDrive drive(*adc);
  const std::pair<Extended, int> rows[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {1.0L, 1}, {2.9L, 3}};
  for (const auto& [in, code] : rows) {
    drive.Value(0, in).Step();
    EXPECT_EQ(Code(*adc), code) << static_cast<double>(in);
  }
  // With both limits equal there is no span to divide into steps. The inputs below, at and above
  // the single limit must all give 0 rather than a result of dividing by zero.
  adc->RangeMin = adc->RangeMax = 2;
  adc->SimStart();
  for (Extended in : {1.0L, 2.0L, 3.0L}) {
    drive.Value(0, in).Step();
    EXPECT_EQ(Code(*adc), 0);
  }
}

TEST(AnalogToDigital, RangeEditedWhileRunningSetsTheStepOnlyAtTheNextStart) {
  auto adc = CreateAs<TBTADC>("TBTADC");
  adc->SimStart();
  TDrive drive(*adc);
  // The step stays 5/255 V from the start, so 5 V is still 255 steps. After the second start it is
  // 10/255 V, and the same 5 V, still applied to the input, is 127.5 steps and rounds to 128.
  adc->RangeMax = 10;
  drive.Value(0, 5).Step();
  EXPECT_EQ(Code(*adc), 255);
  adc->SimStart();
  drive.Step();
  EXPECT_EQ(Code(*adc), 128);
}

// A range typed into the dialog while the circuit runs limits the input from the next cycle
// on; the step stays the one of the start, so the code counts steps from the new minimum.
TEST(AnalogToDigital, RangeEditedWhileRunningClampsAtOnceWithTheStepOfTheStart) {
  struct Case {
    Extended min, max, in;
    int code;
  };
  // Started on 0 .. 5 V with 8 bits: one step is 5/255 V.
  const Case cases[] = {
      {0, 2.5L, 5, 128},    // clamped to the new 2.5 V: 127.5 steps, the tie to the even 128
      {0, 2.5L, 1, 51},     // inside the new range: as before
      {1, 5, 0.5L, 0},      // clamped up to the new minimum
      {1, 5, 3, 102},       // 2 V above the new minimum
      {-5, 5, -5, 0},       // the new minimum itself
      {-5, 5, 5, 254},      // 10 V above it: 510 steps, of which the eight outputs show the low bits
      {0, 10, 5, 255},      // widened: 5 V is not clamped and is still 255 steps
  };
  for (const Case& c : cases) {
    // Each row needs its own converter started on the default range before the limits are edited;
    // otherwise the step would come from the previous row. In the row giving 254, 510 is binary 1
    // 1111 1110 and the ninth bit has no output.
    auto adc = CreateAs<TBTADC>("TBTADC");
    adc->SimStart();
    TDrive drive(*adc);
    adc->RangeMin = c.min;
    adc->RangeMax = c.max;
    drive.Value(0, c.in).Step();
    EXPECT_EQ(Code(*adc), c.code) << static_cast<double>(c.min) << " .. " << static_cast<double>(c.max) << ", "
                                  << static_cast<double>(c.in) << " V";
  }
}

// The bit order is the reverse of the A/D converter's: input 0 is the least significant bit here,
// so D0 alone is worth one step.
TEST(DigitalToAnalog, WordTimesTheStep) {
  auto dac = CreateAs<TBTDAC>("TBTDAC");
  EXPECT_EQ(PinNames(dac->Inputs), (std::vector<std::string>{"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"}));
  EXPECT_EQ(PinNames(dac->Outputs), std::vector<std::string>{"A"});
  dac->SimStart();
  TDrive drive(*dac);
  for (int i = 0; i < 8; ++i) drive.Open(i);
  drive.Step();
  // The expected value is written as a product because 5/255 has no exact binary form; the
  // comparison with 5 itself therefore needs the tolerance on the next check.
  EXPECT_EQ(Out(*dac, 0), 255 * (5.0L / 255)) << "every open bit reads 1";
  EXPECT_NEAR(static_cast<double>(Out(*dac, 0)), 5.0, 1E-15);

  // A fresh drive drops the open inputs set above. The result of a single step holds only if the
  // other seven bits now read 0.
  TDrive bits(*dac);
  bits.Bit(0, true).Step();
  EXPECT_EQ(Out(*dac, 0), 5.0L / 255);

  // Two bits over -1 to 2 V give a step of 3/3 = 1 V. D1 alone is the word 2, so the output is -1
  // + 2 * 1 = 1, which shows that the minimum is added to the product.
  dac->SetInputCount(2);
  dac->RangeMin = -1;
  dac->RangeMax = 2;
  dac->SimStart();
  TDrive two(*dac);
  two.Bit(0, false).Bit(1, true).Step();
  EXPECT_EQ(Out(*dac, 0), 1);
}

TEST(Converters, RecordsHoldTheRangeAsRawExtendedValues) {
  for (const char* cls : {"TBTADC", "TBTDAC"}) {
    auto c = CreateAs<TBTConverter>(cls);
    c->RangeMin = -2.5L;
    // 1E100 has no exact binary form, so passing it through a double on the way would change its
    // low bits and fail the equality after reading.
    c->RangeMax = 1E100L;
    EXPECT_EQ(OwnFieldsOf(*c), Raw({-2.5L, 1E100L})) << cls;
    auto back = CreateAs<TBTConverter>(cls);
    ReadInto(*back, RecordOf(*c));
    EXPECT_EQ(back->RangeMin, -2.5L);
    EXPECT_EQ(back->RangeMax, 1E100L);
  }
  auto adc = Create("TBTADC");
  // The record asks for 3 inputs and 40 outputs. Reading forces the single analog input and limits
  // the bit count to 2 to 16, so stored counts can't be relied on to survive unchanged.
  ReadInto(*adc, ComponentRecord(3, 40, Raw({0, 5})));
  EXPECT_EQ(adc->InputCount, 1);
  EXPECT_EQ(adc->OutputCount, 16);
  ReadInto(*adc, ComponentRecord(1, 1, Raw({0, 5})));
  EXPECT_EQ(adc->OutputCount, 2);
  auto dac = Create("TBTDAC");
  // The same limits apply mirrored: here the inputs are the bits and the output count is fixed at
  // 1.
  ReadInto(*dac, ComponentRecord(40, 2, Raw({0, 5})));
  EXPECT_EQ(dac->InputCount, 16);
  EXPECT_EQ(dac->OutputCount, 1);
}

TEST(Converters, HintsShowTheRangeAndTheWords) {
  TLanguageScope german(0);
  auto adc = Create("TBTADC");
  // The last line of the hint is the span of words in hexadecimal, from 0 to 2^bits - 1: eight
  // bits end at 00FF, sixteen at FFFF and four at 000F.
  EXPECT_EQ(adc->GetHint(), "ADC 0\rA/D-Wandler\r0 ... 5\r0000h ... 00FFh");
  adc->SetOutputCount(16);
  EXPECT_TRUE(adc->GetHint().ends_with("\r0000h ... FFFFh"));
  auto dac = Create("TBTDAC");
  dac->SetInputCount(4);
  EXPECT_TRUE(dac->GetHint().ends_with("\r0000h ... 000Fh"));
}

TEST(Converters, SymbolCentredOnTheWidthOfTheGermanText) {
  for (int language : {0, 2, 3}) {
    TLanguageScope scope(language);
    auto adc = Create("TBTADC");
    TRecordingCanvas canvas(400, 400);
    adc->Paint(canvas);
    // The font of the sign is set again so that the text is measured as it was drawn. The width is
    // that of "A/D" in every language, so "A/N" is placed by the same offset and may sit slightly
    // off centre.
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 50;
    const int half = canvas.TextWidth("A/D") / 2;
    const int cx = adc->Body.Left + (adc->Body.Right - adc->Body.Left) / 2;
    const int cy = adc->Body.Top + (adc->Body.Bottom - adc->Body.Top) / 2;
    std::vector<std::string> signs;
    for (const TCanvasCall& call : canvas.CallsNamed("TextOut")) {
      // Only the large sign has height 50; other texts of the symbol are passed over. Language 3
      // draws no such sign, hence its empty list.
      if (call.Font.Height != 50) continue;
      signs.push_back(call.Text);
      EXPECT_EQ(call.Args[0], cx - half);
      EXPECT_EQ(call.Args[1], cy - 30);
    }
    const std::vector<std::string> expected =
        language == 0 ? std::vector<std::string>{"A/D"}
                      : (language == 2 ? std::vector<std::string>{"A/N"} : std::vector<std::string>{});
    EXPECT_EQ(signs, expected) << language;
  }
}

TEST_F(AnalogDialogs, ConverterDialogSetsBitsAndRange) {
  auto adc = CreateAs<TBTADC>("TBTADC");
  adc->SetCaption("Wandler 1");
  // The callback has to be queued before EditProperties opens the dialog. It plays the user, and
  // its return value becomes the dialog's result.
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Wandler 1");
    EXPECT_EQ(Default_Dlg().HelpContext, 18395);
    EXPECT_EQ(Captions(), WithOptions({"Aufl\u00f6sung [bit]", "Bereich [min/max]"}));
    auto* bits = Row<TSpinPropEditor>(0);
    EXPECT_EQ(bits->Value(), 8);
    // The spin limits match the 2 to 16 bits that reading a record enforces.
    EXPECT_EQ(bits->Spin->minimum(), 2);
    EXPECT_EQ(bits->Spin->maximum(), 16);
    bits->SetValue(12);
    auto* range = Row<TRangePropEditor>(1);
    EXPECT_EQ(range->LowEdit->text().toStdString(), "0");
    EXPECT_EQ(range->HighEdit->text().toStdString(), "5");
    range->LowEdit->setText("-10");
    range->HighEdit->setText("10");
    return mrOk;
  });
  EXPECT_EQ(adc->EditProperties(), mrOk);
  EXPECT_EQ(adc->OutputCount, 12);
  EXPECT_EQ(adc->RangeMin, -10);
  EXPECT_EQ(adc->RangeMax, 10);

  // While running only the range shows; Cancel leaves the bit count alone.
  globals::SimulationRunning = true;
  modal.Then([&](QDialog&) {
    EXPECT_EQ(Captions(), std::vector<std::string>{"Bereich [min/max]"});
    return mrCancel;
  });
  EXPECT_EQ(adc->EditProperties(), mrCancel);
  EXPECT_EQ(adc->OutputCount, 12);

  // This flag is global. Left set, it would hide the bit row from the next dialog, and row 0 would
  // no longer be the spin editor.
  globals::SimulationRunning = false;
  auto dac = CreateAs<TBTDAC>("TBTDAC");
  modal.Then([&](QDialog&) {
    Row<TSpinPropEditor>(0)->SetValue(3);
    return mrOk;
  });
  dac->EditProperties();
  // For the D/A converter the bit count goes to the inputs, not the outputs.
  EXPECT_EQ(dac->InputCount, 3);
}

// The range texts show eight digits; limits typed with more keep all of them through a later
// Cancel or an OK that leaves the texts alone, and a text changed only in its last shown digit
// replaces that limit alone.
TEST_F(AnalogDialogs, ConverterRangeKeepsEveryDigitUnlessItsTextIsChanged) {
  for (const char* cls : {"TBTADC", "TBTDAC"}) {
    SCOPED_TRACE(cls);
    auto c = CreateAs<TBTConverter>(cls);
    modal.Then([&](QDialog&) {
      Row<TRangePropEditor>(1)->LowEdit->setText("-1,23456789012");
      Row<TRangePropEditor>(1)->HighEdit->setText("9,87654321098");
      return mrOk;
    });
    c->EditProperties();
    // The record holds the raw values, so comparing whole records reveals a loss in digits that
    // the shown text doesn't contain.
    const TBytes typed = RecordOf(*c);
    for (const int result : {mrCancel, mrOk}) {
      modal.Then([&](QDialog&) {
        EXPECT_EQ(Row<TRangePropEditor>(1)->LowEdit->text().toStdString(), ValueToStr(-1.23456789012L));
        return result;
      });
      c->EditProperties();
      EXPECT_EQ(RecordOf(*c), typed) << (result == mrOk ? "OK" : "Cancel");
    }
    modal.Then([&](QDialog&) {
      // The high limit 9.87654321098 is shown as 9.8765432 in eight digits, so this text differs
      // in the last one only.
      Row<TRangePropEditor>(1)->HighEdit->setText("9,8765433");
      return mrOk;
    });
    c->EditProperties();
    EXPECT_EQ(c->RangeMax, StrToLogicValue("9,8765433")) << "a changed text is taken";
    EXPECT_EQ(c->RangeMin, StrToLogicValue("-1,23456789012")) << "the untouched limit keeps every digit";
  }
}

TEST(Increment, FallingClockEdgesStepTheTotal) {
  auto inc = CreateAs<TBT_Inkretment>("TBT_Inkretment");
  EXPECT_EQ(PinNames(inc->Inputs), (std::vector<std::string>{"INC", "U/D", "|CLK", "/RST", "RES"}));
  EXPECT_EQ(PinNames(inc->Outputs), std::vector<std::string>{"Z"});
  EXPECT_FALSE(inc->HasProperties);
  inc->SimStart();
  TDrive drive(*inc);
  // INC is 0.5, while U/D and /RST stay open. RES is set to 7 although no reset is wanted, so an
  // unintended reset would show up at once as 7.
  drive.Value(0, 0.5L).Open(1).Open(3).Value(4, 7);
  for (int edge = 1; edge <= 3; ++edge) {
    // The rising edge must leave the total alone; only the falling one adds INC. In the second
    // round the output is still 0.5 here and becomes 1.0 after the fall.
    drive.Bit(2, true).Step();
    EXPECT_EQ(Out(*inc, 0), 0.5L * (edge - 1));
    drive.Bit(2, false).Step();
    EXPECT_EQ(Out(*inc, 0), 0.5L * edge) << "open U/D counts up, open /RST does not reset";
  }
  // The component isn't restarted, so it counts down from the 1.5 reached above: one falling edge
  // with U/D low gives 1.0.
  TDrive down(*inc);
  down.Value(0, 0.5L).Bit(1, false).Bit(3, true).Bit(2, true).Step().Bit(2, false).Step();
  EXPECT_EQ(Out(*inc, 0), 1.0L);
  // Held reset: the reset value every cycle, edges or not.
  down.Bit(3, false).Value(4, 7).Step().Bit(2, true).Step().Bit(2, false).Step();
  // Had the last falling edge counted despite the reset, the total would be 7 - 0.5 = 6.5.
  EXPECT_EQ(Out(*inc, 0), 7);
  EXPECT_EQ(inc->Total, 7);
}

class IncrementState : public TStateFileTest {};

TEST_F(IncrementState, TotalSurvivesAStopAndANewStart) {
  auto inc = CreateAs<TBT_Inkretment>("TBT_Inkretment");
  inc->Total = -12.25L;
  {
    // The inner scope ends the writer's life before the file is opened again for reading.
    TIniFile ini(File());
    inc->SaveState(ini, "Main");
  }
  {
    TIniFile ini(File());
    // The section name is the given prefix, a dot and the component's name; the total is stored as
    // text with a decimal point.
    EXPECT_EQ(ini.ReadString("Main.INC0", "Z", ""), "-12.25");
  }
  // A start clears the total, so the state has to be loaded after SimStart; loaded before, it
  // would be lost.
  inc->SimStart();
  EXPECT_EQ(inc->Total, 0);
  TIniFile ini(File());
  inc->LoadState(ini, "Main", 0);
  EXPECT_EQ(inc->Total, -12.25L);
  inc->LoadState(ini, "Other", 0);
  EXPECT_EQ(inc->Total, 0) << "a missing key reads 0";
}

TEST(AnalogDelay, ValueComesOutDelayEdgesLater) {
  for (int delay : {1, 3}) {
    auto d = CreateAs<TBT_AnalogDelay>("TBT_AnalogDelay");
    EXPECT_EQ(d->DelayCycles, 100);
    d->SetDelay(delay);
    d->SimStart();
    TDrive drive(*d);
    for (int edge = 1; edge <= 8; ++edge) {
      // The input rises by 10 with each clock pulse, so the output tells which pulse a value came
      // from. With a delay of 3 the output is 0 through edge 3, 10 at edge 4 and 50 at edge 8.
      drive.Value(0, edge * 10).Bit(1, true).Step();
      drive.Bit(1, false).Step();
      EXPECT_EQ(Out(*d, 0), edge > delay ? (edge - delay) * 10 : 0) << delay << " " << edge;
      // The -1 appears only between pulses. It must neither reach the output now nor enter the
      // line, or a later edge would bring it out.
      drive.Value(0, -1).Step();
      EXPECT_EQ(Out(*d, 0), edge > delay ? (edge - delay) * 10 : 0) << "written only at edges";
    }
  }
  auto d = Create("TBT_AnalogDelay");
  EXPECT_EQ(PinNames(d->Inputs), (std::vector<std::string>{"IN", "|CLK"}));
  EXPECT_EQ(PinNames(d->Outputs), std::vector<std::string>{"OUT"});
}

TEST(AnalogDelay, StoredDelayIsClampedAndTheLineEmptied) {
  auto d = CreateAs<TBT_AnalogDelay>("TBT_AnalogDelay");
  d->SetDelay(7);
  EXPECT_EQ(OwnFieldsOf(*d), IntegerField(7));
  // Stored delays are limited to 1 to 1000, so 0 and -5 become 1 and 5000 becomes 1000.
  const std::pair<int, int> rows[] = {{7, 7}, {0, 1}, {-5, 1}, {5000, 1000}, {1000, 1000}};
  for (const auto& [stored, delay] : rows) {
    auto back = CreateAs<TBT_AnalogDelay>("TBT_AnalogDelay");
    // The line is made dirty first, since a fresh one couldn't show whether reading really clears
    // it.
    back->Cells[0] = 3;
    back->CellIndex = 1;
    ReadInto(*back, ComponentRecord(2, 1, IntegerField(stored)));
    EXPECT_EQ(back->DelayCycles, delay) << stored;
    // The line has one cell more than the delay: a delay of 7 needs 8 cells.
    EXPECT_EQ(back->Cells, std::vector<Extended>(static_cast<std::size_t>(delay) + 1, 0));
    EXPECT_EQ(back->CellIndex, 0);
  }
}

TEST_F(AnalogDialogs, DelayDialogEmptiesTheLine) {
  auto d = CreateAs<TBT_AnalogDelay>("TBT_AnalogDelay");
  d->Cells[0] = 4;
  modal.Then([&](QDialog&) {
    EXPECT_EQ(Captions(), WithOptions({"Verz\u00f6gerung [x CLK]"}));
    auto* spin = Row<TSpinPropEditor>(0);
    EXPECT_EQ(spin->Spin->minimum(), 1);
    EXPECT_EQ(spin->Spin->maximum(), 1000);
    spin->SetValue(5);
    return mrOk;
  });
  d->EditProperties();
  EXPECT_EQ(d->DelayCycles, 5);
  // The new delay of 5 resizes the line to 6 cells, and the 4 placed in it beforehand is gone.
  EXPECT_EQ(d->Cells.size(), 6u);
  EXPECT_EQ(d->Cells[0], 0);
}

TEST(FixedValue, OutputAtStartAndStopOnly) {
  auto f = CreateAs<TBTFest>("TBTFest");
  EXPECT_EQ(f->Value, 1.0L);
  EXPECT_EQ(f->InputCount, 0);
  EXPECT_EQ(PinNames(f->Outputs), std::vector<std::string>{""});
  f->SimStart();
  EXPECT_EQ(Out(*f, 0), 1);
  f->Value = 3;
  // Calculate leaves the output as it is; only SimStart and SimStop copy the value to it.
  f->Calculate();
  EXPECT_EQ(Out(*f, 0), 1) << "a value edited while running waits for the next start";
  f->SimStop();
  EXPECT_EQ(Out(*f, 0), 3);
  EXPECT_EQ(OwnFieldsOf(*f), Raw({3}));
  auto back = CreateAs<TBTFest>("TBTFest");
  ReadInto(*back, RecordOf(*f));
  EXPECT_EQ(back->Value, 3);
}

TEST(FixedValue, PrefixFollowsTheLanguageWhenCreatedOrRead) {
  // Language 5 has no prefix of its own here and gets the same "FW" as language 0.
  const std::pair<int, const char*> rows[] = {{0, "FW"}, {1, "FV"}, {2, "VF"}, {5, "FW"}};
  for (const auto& [language, prefix] : rows) {
    TLanguageScope scope(language);
    EXPECT_EQ(Create("TBTFest")->Prefix, prefix);
  }
  // The component is created before the English scope opens. Reading its own record back under
  // language 1 has to set the prefix anew, because the prefix isn't simply kept from creation.
  auto f = Create("TBTFest");
  TLanguageScope english(1);
  ReadInto(*f, RecordOf(*f));
  EXPECT_EQ(f->Prefix, "FV");
  EXPECT_EQ(f->GetTypeName(), "Fixed value");
}

TEST_F(AnalogDialogs, FixedValueReadsLogicWordsAndDecimalCommas) {
  globals::LanguageIndex = 1;
  auto f = CreateAs<TBTFest>("TBTFest");
  // A logic word is turned into its voltage, True into 5 V, and both comma and point are taken as
  // the decimal sign.
  const std::pair<const char*, Extended> rows[] = {{"True", 5.0L}, {"1,5", 1.5L}, {"-2.25", -2.25L}};
  for (const auto& [text, value] : rows) {
    modal.Then([&](QDialog&) {
      EXPECT_EQ(Captions(), WithOptions({"Value"}));
      EXPECT_EQ(Row<TEditPropEditor>(0)->Edit->width(), 64);
      Row<TEditPropEditor>(0)->SetText(text);
      return mrOk;
    });
    f->EditProperties();
    EXPECT_EQ(f->Value, value) << text;
  }
  // The value is still -2.25 from the last row. The hint writes it with the user's decimal
  // separator, so the expected text is built from that setting.
  EXPECT_EQ(f->GetHint(), "FV 0\rFixed value\r= -2" + userlocale::DecimalSeparator() + "25");
}

TEST(FixedValue, SymbolShowsThreeSignificantDigits) {
  // The decimal point is pinned so that the expected texts don't depend on the locale of the
  // machine.
  userlocale::SetOverride(userlocale::Override{".", "", ""});
  const std::pair<Extended, const char*> rows[] = {{1, "1"}, {1.5L, "1.5"}, {-0.125L, "-0.125"}, {1234.5L, "1.23E3"}};
  for (const auto& [value, text] : rows) {
    auto f = CreateAs<TBTFest>("TBTFest");
    f->Value = value;
    TRecordingCanvas canvas(400, 400);
    f->Paint(canvas);
    const int cy = f->Body.Top + (f->Body.Bottom - f->Body.Top) / 2;
    int found = 0;
    for (const TCanvasCall& call : canvas.CallsNamed("TextOut")) {
      // The value text is picked out by its font height and vertical position.
      if (call.Font.Height != 30 || call.Args[1] != cy - 32) continue;
      ++found;
      EXPECT_EQ(call.Text, text);
    }
    // Without this count the test would pass even if the symbol drew no value at all.
    EXPECT_EQ(found, 1) << text;
  }
  // The override outlives the test unless it is removed. A failed EXPECT doesn't leave the
  // function, so this line is still reached then.
  userlocale::SetOverride(std::nullopt);
}

}  // namespace
