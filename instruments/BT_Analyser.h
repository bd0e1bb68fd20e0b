// The logic analyser's circuit component: inputs "D0".."D7", "|Trg" and "|Ext",
// the trigger and the three sample clocks (cycles, 50 ms timer ticks, falling
// edges of "|Ext"), and the window's settings in its record. Its window is an
// IAnalyserWindow made through the factory the windows install.
#pragma once

#include <cstdint>
#include <string>

#include "instruments/AnalyserWindow.h"

class TBT_Analyser : public TWindowedBT<IAnalyserWindow> {
 public:
  void Init() override;

  AnalyserComponentRecord Stored;

  // Sweep state.
  int Position = 0;
  int CycleCounter = 0;
  int TickCounter = 0;
  int Mode = 0;
  int Divider = 0;
  int Ticks = 1;
  bool PreviousExt = false;
  bool PreviousTrigger = false;

  void SetWindowCaption() override;
  void ApplyWindowSettings() override;

  void Calculate() override;
  void SimStart() override;
  void TimerTick() override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void NameInputs() override;
  std::string GetTypeName() const override;
  void Paint(TCanvas& canvas) override;

 protected:
  IAnalyserWindow* (*Factory() const)() override { return analyser::WindowFactory; }

 private:
  std::uint8_t SampleByte() const;
};
