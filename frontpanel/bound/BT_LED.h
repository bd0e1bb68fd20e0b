// The components that show circuit values on the panel's LEDs and lamps: one LED
// (with the mouse-sensor outputs "S", "R", "L" when asked), the two-colour LED,
// the RGB LED and the plastic lamp whose brightness follows a voltage.
#pragma once

#include <string>

#include "core/BT_Front.h"
#include "core/Translate.h"

class TPLED;
class TPLampe;

// The cycle's traits of a display whose Calculate shows its inputs on its own
// element and nothing else, called without the virtual call; `watch`, if any,
// the input whose value Calculate keeps as a TKeptValue at the start of its
// cycle state, so that an unchanged value costs no call.
template <class T>
TIOBauteil::TCycleTraits DisplayCycleTraits(int watch = -1) {
  TIOBauteil::TCycleTraits t;
  t.OwnPinsOnly = true;
  t.Shows = true;
  t.Calculate = [](TIOBauteil& c, unsigned) { static_cast<T&>(c).T::Calculate(); };
  t.Watch = watch;
  return t;
}

// What the four (and the bars) share: their row (element class, prefix, type names,
// help page, inputs), the fixed pin counts forced after reading, and the symbol's frame.
struct TIndicatorRow {
  const char* ElementClass;
  const char* Prefix;
  TLanguageTexts TypeName;
  int HelpContext;
  int Inputs;
  int Outputs = 0;
};

// A panel-bound component described by one row: its element class, prefix, type
// name, help page and fixed pin counts, forced again after every read.
class TBTRowFront : public TBTFront {
 public:
  explicit TBTRowFront(const TIndicatorRow& row) : row_(row) {}
  void Init() override;
  std::string GetTypeName() const override;
  // Pins without a name of their own: the symbol draws no "E0" or "A0" beside
  // them. A class whose pins carry names names them itself.
  void NameInputs() override;
  void NameOutputs() override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;

 protected:
  virtual void ForcePins();
  const TIndicatorRow& row_;
};

class TBTIndicator : public TBTRowFront {
 public:
  using TBTRowFront::TBTRowFront;
  void SetPanelElement(TFP_Element* element) override;

 protected:
  // The symbol: a circle (LEDs) or a square (lamp) filled with `color`.
  void PaintSymbol(TCanvas& canvas, bool square, TColor color);
  TPLED* led_ = nullptr;
  TPLampe* lamp_ = nullptr;
};

class TBTLed final : public TBTIndicator {
 public:
  TBTLed();
  void Init() override;
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;
  TCycleTraits CycleTraits() const override;
  void Paint(TCanvas& canvas) override;
  void PaintComponentStates(TCanvas& canvas) override;
  int EditProperties() override;

 protected:
  void ForcePins() override;

 private:
  // The level last shown, the byte the cycle's idle test reads.
  bool& Last() { return CycleState<bool>(); }
  int drawn_ = -1;
};

class TBTDuoLED final : public TBTIndicator {
 public:
  TBTDuoLED();
  void NameInputs() override;
  void SimStart() override;
  void Calculate() override;
  TCycleTraits CycleTraits() const override { return DisplayCycleTraits<TBTDuoLED>(); }
  void Paint(TCanvas& canvas) override;
  void PaintComponentStates(TCanvas& canvas) override;

 private:
  int last_ = 0;
  int drawn_ = -1;
};

class TBTRGB_LED final : public TBTIndicator {
 public:
  TBTRGB_LED();
  void NameInputs() override;
  void Calculate() override;
  TCycleTraits CycleTraits() const override { return DisplayCycleTraits<TBTRGB_LED>(); }
  void Paint(TCanvas& canvas) override;
};

class TBTLampe final : public TBTIndicator {
 public:
  TBTLampe();
  void Calculate() override;
  TCycleTraits CycleTraits() const override { return DisplayCycleTraits<TBTLampe>(); }
  void Paint(TCanvas& canvas) override;
  void PaintComponentStates(TCanvas& canvas) override;

 private:
  TColor drawn_ = -1;
};
