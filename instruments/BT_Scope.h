// The oscilloscope's circuit component: inputs "A", "B" and "Trg", the trigger
// decision and the sample clock on the simulation clock, the window's settings
// in its record, and a miniature of the screen on its symbol. Its window is an
// IScopeWindow made through the factory the windows install.
#pragma once

#include <cstdint>
#include <string>

#include "instruments/ScopeWindow.h"

class TBT_Scope : public TWindowedBT<IScopeWindow> {
 public:
  void Init() override;

  // Read from the record, kept until a new window takes them.
  ScopeComponentRecord Stored;

  // Sweep state; the previous trigger value is kept across runs.
  int SampleCount = 0;
  int Factor = 1;
  std::int64_t LastSampleTime = 0;
  Extended PreviousTrigger = 0;

  void SetWindowCaption() override;
  void ApplyWindowSettings() override;

  void Calculate() override;
  void SimStart() override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void NameInputs() override;
  std::string GetTypeName() const override;
  void Paint(TCanvas& canvas) override;
  void PaintComponentStates(TCanvas& canvas) override;

 protected:
  IScopeWindow* (*Factory() const)() override { return scope::WindowFactory; }
};
