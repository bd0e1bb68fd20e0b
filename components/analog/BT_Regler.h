// The controllers of closed loops (P, PI, PID, PD and the two-position controller with
// hysteresis) and two static non-linearities of such loops, backlash and dead band. The
// gains and set points are input pins; rate, output limits, start value and filter are
// the stored settings.
#pragma once

#include "components/analog/BT_Dynamic.h"

class TBT_P_Regler final : public TOwnPinsAnalog<TBT_P_Regler, TBTAnalog> {
 public:
  TBT_P_Regler();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
};

// The sampled controllers: output limits (a value above the maximum becomes the maximum,
// then one below the minimum the minimum, so the minimum wins when they cross).
class TBTLimitedController : public TBTSampled {
 public:
  using TBTSampled::TBTSampled;

  Extended Maximum = 1E12L;
  Extended Minimum = -1E12L;

 protected:
  bool RowsFromSevenBeforeVersion3() const override { return false; }
  // The limits follow the sampled fields in the record; the members add theirs after them.
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  Extended Limited(Extended v) const {
    if (v > Maximum) v = Maximum;
    if (v < Minimum) v = Minimum;
    return v;
  }
};

// PI and PID: an integral with its start value, kept in the run-time state ("Value").
class TBTIntegratingController : public TBTLimitedController {
 public:
  using TBTLimitedController::TBTLimitedController;

  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  // The output is not touched: the next update shows the integral.
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  Extended Integral = 0;
  Extended Init = 0;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
};

class TBT_PI_Regler final : public TOwnPinsAnalog<TBT_PI_Regler, TBTIntegratingController> {
 public:
  TBT_PI_Regler();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;
};

// PID and PD: the derivative of the filtered error; the filter's settings close the record.
template <class Controller>
class TBTDifferentiating : public Controller {
 public:
  using Controller::Controller;

  Extended PreviousError = 0;
  TFilter Filter;

 protected:
  // A start keeps the last error and the filter's stages, so an error that stood still over
  // the stop gives no derivative kick; only the filter's clock starts again at `now`, or its
  // first step would span the whole pause.
  void RestartDerivative(std::int64_t now) { Filter.LastTime = now; }
  void WriteFields(TWriter& writer) override {
    Controller::WriteFields(writer);
    Filter.WriteToStream(writer);
  }
  void ReadFields(TReader& reader, std::uint8_t version) override {
    Controller::ReadFields(reader, version);
    Filter.ReadFromStream(reader);
  }
};

class TBT_PID_Regler final : public TOwnPinsAnalog<TBT_PID_Regler, TBTDifferentiating<TBTIntegratingController>> {
 public:
  TBT_PID_Regler();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;
};

class TBT_PD_Regler final : public TOwnPinsAnalog<TBT_PD_Regler, TBTDifferentiating<TBTLimitedController>> {
 public:
  TBT_PD_Regler();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override;
};

class TBT_2_Punkt_Regler final : public TOwnPinsAnalog<TBT_2_Punkt_Regler, TBTAnalog> {
 public:
  TBT_2_Punkt_Regler();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  bool On = false;
};

class TBT_Spiel final : public TOwnPinsAnalog<TBT_Spiel, TBTAnalog> {
 public:
  TBT_Spiel();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SaveState(TIniFile& ini, const std::string& sheetName) override;
  void LoadState(TIniFile& ini, const std::string& sheetName, int unused) override;

  // The band the input moves in without moving the output, which is its centre.
  Extended Upper = 0;
  Extended Lower = 0;
  Extended Output = 0;
};

class TBT_Totzone final : public TOwnPinsAnalog<TBT_Totzone, TBTAnalog> {
 public:
  TBT_Totzone();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
};
