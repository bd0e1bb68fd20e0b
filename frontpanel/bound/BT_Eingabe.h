// The components of the panel's input elements: the joystick's position and
// held flag, the thumbwheel's notches as clock pulses with a direction, the hex
// input's digit as four bits and a text, the numeric input's number and the
// selection list's choice as text and bits or as a number.
#pragma once

#include <cstdint>
#include <string>

#include "frontpanel/bound/BT_LED.h"

class TFPJoystick;
class TFPRaendel;
class THexInput;
class TNumEingabe;
class TAuswahlliste;

// The joystick's and the thumbwheel's symbol: a circle on a cross.
class TBTStickFront : public TBTRowFront {
 public:
  using TBTRowFront::TBTRowFront;
  void Paint(TCanvas& canvas) override;
};

class TBTJoyst final : public TBTStickFront {
 public:
  TBTJoyst();
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  void Calculate() override;

 private:
  TFPJoystick* joystick_ = nullptr;
};

class TBTRaendel final : public TBTStickFront {
 public:
  TBTRaendel();
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;

 private:
  TFPRaendel* wheel_ = nullptr;
  // The clock is high for the notch at the head of the queue.
  bool pulseHigh_ = false;
  // Cycles still to wait before the clock may change.
  std::int32_t wait_ = 0;
};

class TBTHexInput final : public TBTRowFront {
 public:
  TBTHexInput();
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  void PaintComponentStates(TCanvas& canvas) override;

  std::int64_t LastValue = 0;
  char SymbolChar = 'F';

 protected:
  // With or without the text output "$".
  void ForcePins() override;

 private:
  void PaintSymbol(TCanvas& canvas);
  THexInput* hex_ = nullptr;
};

class TBTNumEingabe final : public TBTRowFront {
 public:
  TBTNumEingabe();
  void Init() override;
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Paint(TCanvas& canvas) override;
  void PaintComponentStates(TCanvas& canvas) override;
  // The element's value taken over: onto "A".
  void ValueSet();

  std::string SymbolText;

 private:
  void PaintSymbol(TCanvas& canvas);
  TNumEingabe* input_ = nullptr;
};

class TBTAuswahlliste final : public TBTRowFront {
 public:
  TBTAuswahlliste();
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  // Enough bit outputs, at least two, for every index of the list; none in analog mode.
  void AdjustOutputs();
  bool Analog() const { return OutputCount == 2; }

  std::int64_t LastValue = 0;

 protected:
  // 2 (analog) to 33 outputs: 32 bits cover any index.
  void ForcePins() override;

 private:
  TAuswahlliste* list_ = nullptr;
};
