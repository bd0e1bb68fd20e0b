/*
 * Computes control outputs from a set value, an actual value and gains read from input pins, and
 * also models backlash and a dead zone. The PI, PID and PD controllers measure the time since
 * their last update with the performance counter, skip cycles until their period has passed, and
 * put results through Limited. SimStart gives them a fresh time reference before the first
 * Calculate. The integral, the switch state and the backlash band carry over between cycles and go
 * through SaveState and LoadState; the P controller and the dead zone keep no such state.
 */
#include "components/analog/BT_Regler.h"

#include "platform/Clock.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

namespace {

const TFamilyMember kPMember = FixedMember({"P-", "P-", "P-"}, {"P-Regler", "P controller", "Contr\u00f4leur-P"}, 3, 1,
                                           18844);
const TFamilyMember kPiMember = FixedMember({"PI-", "PI-", "PI-"},
                                            {"PI-Regler", "PI controller", "Contr\u00f4leur-PI"}, 5, 1, 18847, true);
const TFamilyMember kPidMember = FixedMember(
    {"PID-", "PID-", "PID-"}, {"PID-Regler", "PID controller", "Contr\u00f4leur-PID"}, 6, 1, 18853, true);
const TFamilyMember kPdMember = FixedMember({"PD-", "PD-", "PD-"},
                                            {"PD-Regler", "PD controller", "Contr\u00f4leur-PD"}, 4, 1, 18850, true);
const TFamilyMember kTwoPointMember =
    FixedMember({"2HYS-", "2HYS-", "2HYS-"},
                {"2-Punkt-Regler", "Two-position\rcontroller", "Contr\u00f4leur\rdeux-positions"}, 3, 1, 18856);
const TFamilyMember kBacklashMember =
    FixedMember({"HYS-", "HYS-", "HYS-"}, {"Spiel", "Play", "Lecture"}, 2, 1, 18428);
const TFamilyMember kDeadBandMember =
    FixedMember({"DZN-", "DZN-", "DZN-"}, {"Totzone", "Dead zone", "Zone morte"}, 3, 1, 18429);

}  // namespace

// ---- TBT_P_Regler ----

TBT_P_Regler::TBT_P_Regler() : TOwnPinsAnalog(kPMember) {}

void TBT_P_Regler::NameInputs() { NamePins(Inputs, {"X+", "X-", "KP"}); }

void TBT_P_Regler::NameOutputs() { NamePins(Outputs, {"Y"}); }

void TBT_P_Regler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawResponse(canvas, {CenterX(), CenterY()}, {{-39, -34}, {39, -34}});
}

// Depends on this cycle's inputs alone, without time or limits: 5 and 3 with KP 4 give 8.
void TBT_P_Regler::Calculate() { SetOutputValue(0, (GetInputValue(0) - GetInputValue(1)) * GetInputValue(2)); }

// ---- TBTLimitedController ----

void TBTLimitedController::WriteFields(TWriter& writer) {
  // The base fields come first here and in ReadFields; the stream is read back by position, so
  // both must change together.
  TBTSampled::WriteFields(writer);
  writer.WriteFloat(Minimum);
  writer.WriteFloat(Maximum);
}

void TBTLimitedController::ReadFields(TReader& reader, std::uint8_t version) {
  TBTSampled::ReadFields(reader, version);
  Minimum = reader.ReadFloat();
  Maximum = reader.ReadFloat();
}

// ---- TBTIntegratingController ----

void TBTIntegratingController::WriteFields(TWriter& writer) {
  TBTLimitedController::WriteFields(writer);
  // Follows the limits in the record, matching the order of ReadFields.
  writer.WriteFloat(Init);
}

void TBTIntegratingController::ReadFields(TReader& reader, std::uint8_t version) {
  TBTLimitedController::ReadFields(reader, version);
  Init = reader.ReadFloat();
}

void TBTIntegratingController::SaveState(TIniFile& ini, const std::string& sheetName) {
  // Just the integral is saved; the time reference is a counter reading of this run and means
  // nothing in a later one.
  ini.WriteFloat(StateSection(sheetName), "Value", Integral);
}

void TBTIntegratingController::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  // Without a saved entry the integral becomes 0, not Init.
  Integral = ini.ReadFloat(StateSection(sheetName), "Value", 0);
}

// ---- TBT_PI_Regler ----

TBT_PI_Regler::TBT_PI_Regler() : TOwnPinsAnalog(kPiMember) {}

void TBT_PI_Regler::NameInputs() { NamePins(Inputs, {"X+", "X-", "KP", "KI", "/RST"}); }

void TBT_PI_Regler::NameOutputs() { NamePins(Outputs, {"Y"}); }

void TBT_PI_Regler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // Canvas y grows downwards, so this trace jumps up for the proportional part and then climbs for
  // the integral.
  DrawResponse(canvas, {CenterX(), CenterY()}, {{-36, 24}, {-36, -14}, {38, -44}});
}

// The output keeps its value until the first update.
void TBT_PI_Regler::SimStart() {
  // Without this the first update would integrate over the whole time the simulation stood still.
  LastTime = QueryPerformanceCounter();
  Integral = Init;
}

void TBT_PI_Regler::Calculate() {
  const std::int64_t now = QueryPerformanceCounter();
  // The input is active low. While it is low dt is 0: with a period set the method returns below
  // and the output holds; in continuous mode the output becomes the proportional part plus Init.
  // Time starts counting again from the last low cycle.
  if (!GetInputBit(4)) {
    Integral = Init;
    LastTime = now;
  }
  const Extended e = GetInputValue(0) - GetInputValue(1);
  const Extended kp = GetInputValue(2);
  const Extended ki = GetInputValue(3);
  const Extended dt = Seconds(now - LastTime);
  if (!Rate.Continuous() && dt < Rate.Period) return;
  // The limited value is what gets stored, so the next update continues from there instead of from
  // an ever larger sum. An error of 2 with KI 0.5 over 0.1 s adds 0.1.
  Integral = Limited(e * ki * dt + Integral);
  SetOutputValue(0, Limited(e * kp + Integral));
  // The integral counts the time that really passed, so the reference is now, also with a
  // period: cycles slower than the period must not count their lateness twice.
  LastTime = now;
}

// No filter is passed, since this controller has no derivative part.
int TBT_PI_Regler::EditProperties() { return EditSampled(nullptr, &Minimum, &Maximum, &Init); }

// ---- TBT_PID_Regler ----

TBT_PID_Regler::TBT_PID_Regler() : TOwnPinsAnalog(kPidMember) {}

void TBT_PID_Regler::NameInputs() { NamePins(Inputs, {"X+", "X-", "KP", "KI", "KD", "/RST"}); }

void TBT_PID_Regler::NameOutputs() { NamePins(Outputs, {"Y"}); }

void TBT_PID_Regler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // The first stroke falls from a peak, the derivative kick, before the trace climbs with the
  // integral.
  DrawResponse(canvas, {CenterX(), CenterY()}, {{-36, -52}, {-36, -14}, {38, -44}});
}

// A fresh time reference at every start: the first update never spans the stopped time. The
// reset input sets only the integral.
void TBT_PID_Regler::SimStart() {
  Integral = Init;
  LastTime = QueryPerformanceCounter();
  // Gets the same instant as LastTime, so the derivative and the update interval start together.
  RestartDerivative(LastTime);
}

void TBT_PID_Regler::Calculate() {
  // Leaves LastTime alone, so the proportional and derivative parts run on during a reset; an
  // update in the same cycle still adds its own integral step to Init.
  if (!GetInputBit(5)) Integral = Init;
  const std::int64_t now = QueryPerformanceCounter();
  const std::int64_t frequency = QueryPerformanceFrequency();
  // Before the arithmetic: the rare call that takes a new period then finds no value in flight.
  const TPeriodTicks& period = Rate.Ticks(frequency);
  const Extended e = GetInputValue(0) - GetInputValue(1);
  // Stepped before the period test, so the filter sees the error of cycles that end without an
  // update too.
  const Extended ef = Filter.Step(e, now);
  const std::int64_t ticks = now - LastTime;
  // A zero period means an update in each cycle in which time has passed.
  if (!period.Reached(ticks) && !period.Zero) return;
  // No time passed: the derivative is undefined and the output holds.
  if (ticks == 0) return;
  // Converted with the frequency read above, the same one the period ticks were taken for.
  const Extended dt = Seconds(ticks, frequency);
  // The gains are read where they are used: fewer values in flight than the eight registers
  // of the extended arithmetic, so none goes out to memory and back.
  Integral = Limited(GetInputValue(3) * e * dt + Integral);
  // Only the derivative uses the filtered error; the other parts take the raw one. With KD 0.5, a
  // rise of the filtered error from 1.0 to 1.2 in 0.1 s contributes 0.5 * 0.2 / 0.1 = 1.
  SetOutputValue(0, Limited(GetInputValue(2) * e + Integral + GetInputValue(4) * (ef - PreviousError) / dt));
  // Moves together with LastTime and only on a finished update, so the error difference and dt
  // span the same interval.
  PreviousError = ef;
  LastTime = now;
}

int TBT_PID_Regler::EditProperties() { return EditSampled(&Filter, &Minimum, &Maximum, &Init); }

// ---- TBT_PD_Regler ----

TBT_PD_Regler::TBT_PD_Regler() : TOwnPinsAnalog(kPdMember) {}

void TBT_PD_Regler::NameInputs() { NamePins(Inputs, {"X+", "X-", "KP", "KD"}); }

void TBT_PD_Regler::NameOutputs() { NamePins(Outputs, {"Y"}); }

void TBT_PD_Regler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // A peak that drops to a constant level: without an integral the trace does not climb.
  DrawResponse(canvas, {CenterX(), CenterY()}, {{-36, -52}, {-36, 6}, {38, 6}});
}

void TBT_PD_Regler::SimStart() {
  LastTime = QueryPerformanceCounter();
  // Resets the derivative's history at the instant held in LastTime, so the first difference does
  // not reach back before the start.
  RestartDerivative(LastTime);
}

void TBT_PD_Regler::Calculate() {
  const std::int64_t now = QueryPerformanceCounter();
  const Extended dt = Seconds(now - LastTime);
  const Extended e = GetInputValue(0) - GetInputValue(1);
  const Extended kp = GetInputValue(2);
  const Extended kd = GetInputValue(3);
  // Runs ahead of both returns, so skipped cycles still feed the filter.
  const Extended ef = Filter.Step(e, now);
  if (dt < Rate.Period && Rate.Period != 0) return;
  // Reached with a zero period when the counter has not advanced; the division below needs a dt
  // other than 0.
  if (dt == 0) return;
  SetOutputValue(0, Limited(kp * e + kd * (ef - PreviousError) / dt));
  // The reference values change only here, after an output was written; a skipped cycle leaves
  // them, and dt keeps growing until the period is reached.
  PreviousError = ef;
  LastTime = now;
}

int TBT_PD_Regler::EditProperties() { return EditSampled(&Filter, &Minimum, &Maximum); }

// ---- TBT_2_Punkt_Regler ----

TBT_2_Punkt_Regler::TBT_2_Punkt_Regler() : TOwnPinsAnalog(kTwoPointMember) {}

void TBT_2_Punkt_Regler::NameInputs() { NamePins(Inputs, {"X+", "X-", "HYS"}); }

void TBT_2_Punkt_Regler::NameOutputs() { NamePins(Outputs, {"ON"}); }

void TBT_2_Punkt_Regler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const TPoint c{CenterX(), CenterY()};
  DrawSymbolFrame(canvas, c);
  // The lower line is the off level and the upper one the on level; the two verticals mark where
  // it switches.
  DrawSymbolLine(canvas, c, clr::Red, {{-39, 6}, {10, 6}});
  DrawSymbolLine(canvas, c, clr::Red, {{-10, -34}, {39, -34}});
  DrawSymbolLine(canvas, c, clr::Red, {{-10, -34}, {-10, 6}});
  DrawSymbolLine(canvas, c, clr::Red, {{10, -34}, {10, 6}});
}

void TBT_2_Punkt_Regler::Calculate() {
  const Extended set = GetInputValue(0);
  const Extended actual = GetInputValue(1);
  // Half the hysteresis lies on either side of the set value: 20 with HYS 2 switches on below 19
  // and off above 21. In between, and exactly on a threshold, the state holds.
  const Extended h = GetInputValue(2) / 2;
  if (!On && actual < set - h) {
    On = true;
    SetOutputBit(0, true);
  } else if (On && actual > set + h) {
    On = false;
    SetOutputBit(0, false);
  }
}

void TBT_2_Punkt_Regler::SaveState(TIniFile& ini, const std::string& sheetName) {
  ini.WriteBool(StateSection(sheetName), "Status", On);
}

void TBT_2_Punkt_Regler::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  On = ini.ReadBool(StateSection(sheetName), "Status", false);
  // Calculate writes the output only when the state changes, so a restored state has to be put on
  // the pin here.
  SetOutputBit(0, On);
}

// ---- TBT_Spiel ----

TBT_Spiel::TBT_Spiel() : TOwnPinsAnalog(kBacklashMember) {}

void TBT_Spiel::NameInputs() { NamePins(Inputs, {"X", "HYS"}); }

void TBT_Spiel::NameOutputs() { NamePins(Outputs, {"Y"}); }

void TBT_Spiel::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const TPoint c{CenterX(), CenterY()};
  canvas.Brush.Style = bsClear;
  DrawSymbolLine(canvas, c, clr::Black, {{-30, 16}, {-10, -24}});
  DrawSymbolLine(canvas, c, clr::Black, {{10, -4}, {30, -44}});
  // Hatching: the ends of each rung lie on the two slanted lines, which rise 4 for every 2 across.
  for (int i = 0; i <= 5; ++i) DrawSymbolLine(canvas, c, clr::Black, {{2 * i - 20, -4 * i - 4}, {2 * i + 10, -4 * i - 4}});
  canvas.Brush.Style = bsSolid;
}

void TBT_Spiel::Calculate() {
  const Extended x = GetInputValue(0);
  const Extended h = GetInputValue(1);
  // The band keeps its centre and takes the width the input asks for now.
  const Extended m = (Upper - Lower) / 2 + Lower;
  Lower = m - h / 2;
  Upper = m + h / 2;
  // The input pushes the band along and the output follows its centre. With HYS 2 and a band of -1
  // to 1, x = 3 moves it to 1 to 3 and gives 2; going back to 1.5 changes nothing; x = 0 moves it
  // to 0 to 2 and gives 1.
  if (x > Upper) {
    Upper = x;
    Lower = x - h;
    Output = x - h / 2;
    SetOutputValue(0, Output);
  }
  if (x < Lower) {
    Lower = x;
    Upper = x + h;
    Output = x + h / 2;
    SetOutputValue(0, Output);
  }
}

void TBT_Spiel::SaveState(TIniFile& ini, const std::string& sheetName) {
  const std::string section = StateSection(sheetName);
  // The band is saved with the output, because the input alone does not tell where the band
  // stands.
  ini.WriteFloat(section, "Output", Output);
  ini.WriteFloat(section, "HLimit", Upper);
  ini.WriteFloat(section, "LLimit", Lower);
}

void TBT_Spiel::LoadState(TIniFile& ini, const std::string& sheetName, int) {
  const std::string section = StateSection(sheetName);
  Output = ini.ReadFloat(section, "Output", 0);
  // With no saved limits the band is a point at 0, which the next Calculate widens to the current
  // HYS around 0.
  Upper = ini.ReadFloat(section, "HLimit", 0);
  Lower = ini.ReadFloat(section, "LLimit", 0);
  // Needed because Calculate leaves the output alone while the input stays inside the band.
  SetOutputValue(0, Output);
}

// ---- TBT_Totzone ----

TBT_Totzone::TBT_Totzone() : TOwnPinsAnalog(kDeadBandMember) {}

void TBT_Totzone::NameInputs() { NamePins(Inputs, {"X", "XL", "XH"}); }

void TBT_Totzone::NameOutputs() { NamePins(Outputs, {"Y"}); }

void TBT_Totzone::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const TPoint c{CenterX(), CenterY()};
  canvas.Brush.Style = bsClear;
  DrawSymbolLine(canvas, c, clr::Black, {{-40, -14}, {40, -14}});
  DrawSymbolLine(canvas, c, clr::Black, {{0, -54}, {0, 26}});
  DrawSymbolLine(canvas, c, clr::Red, {{-30, 16}, {-15, -14}});
  DrawSymbolLine(canvas, c, clr::Red, {{15, -14}, {30, -44}});
  // The flat middle piece lies on the horizontal axis, where the output is 0.
  DrawSymbolLine(canvas, c, clr::Red, {{-15, -14}, {15, -14}});
  canvas.Brush.Style = bsSolid;
}

void TBT_Totzone::Calculate() {
  const Extended x = GetInputValue(0);
  const Extended low = GetInputValue(1);
  const Extended high = GetInputValue(2);
  // Limits that are equal or reversed leave no zone, and the output is then x - XL for any x.
  // Otherwise the distance to the nearer limit is given, so the output does not jump at the edges:
  // with XL -1 and XH 2, x = -3 gives -2, 1 gives 0 and 5 gives 3.
  if (!(high > low) || x < low) {
    SetOutputValue(0, x - low);
  } else if (x >= high) {
    SetOutputValue(0, x - high);
  } else {
    SetOutputValue(0, 0);
  }
}
