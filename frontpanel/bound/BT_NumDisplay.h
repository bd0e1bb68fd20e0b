// The components that show circuit values on numeric displays: the numeric
// display (a value, or the input's text when the display is unformatted), the
// LED display whose colour three inputs set and which an enable input switches,
// the text display that picks one of sixteen texts by four bits, and the string
// display that shows its text input.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/Text.h"
#include "frontpanel/bound/BT_LED.h"
#include "frontpanel/bound/SymbolPaint.h"

class TNumDisplay;
class TLEDDisplay;

// Inputs 0..3 as the bits of a number 0..15.
int FourBitValue(const TIOBauteil& c);

class TBTNumDisplay : public TBTIndicator {
 public:
  TBTNumDisplay();
  void SimStart() override;
  // The last value or text shown stays on the panel after a run.
  void SimStop() override {}
  void Calculate() override;
  TCycleTraits CycleTraits() const override { return DisplayCycleTraits<TBTNumDisplay>(0); }
  void PanelElementChanged() override;
  void Paint(TCanvas& canvas) override;
  void PaintComponentStates(TCanvas& canvas) override;
  void SetPanelElement(TFP_Element* element) override;

 protected:
  explicit TBTNumDisplay(const TIndicatorRow& row);
  // The value, or the text when the element's format is unformatted.
  void ShowInput();
  TNumDisplay* display_ = nullptr;

 private:
  // The value the element was last given; NaN while it shows a text, or when
  // the element may no longer show it (after a start or a change of its format).
  TKeptValue& Shown() { return CycleState<TKeptValue>(); }
  std::string cached_;
};

class TBTLEDDisplay final : public TBTNumDisplay {
 public:
  TBTLEDDisplay();
  void NameInputs() override;
  void Calculate() override;
  // The colour and enable inputs count too: called every cycle.
  TCycleTraits CycleTraits() const override { return DisplayCycleTraits<TBTLEDDisplay>(); }
  void SetPanelElement(TFP_Element* element) override;

 private:
  TLEDDisplay* ledDisplay_ = nullptr;
};

class TBTTextDisplay final : public TBTIndicator {
 public:
  static constexpr int kTexts = 16;

  TBTTextDisplay();
  void Init() override;
  void NameInputs() override;
  void SimStart() override;
  // The last text shown stays on the panel after a run.
  void SimStop() override {}
  void Calculate() override;
  TCycleTraits CycleTraits() const override { return DisplayCycleTraits<TBTTextDisplay>(); }
  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SetPanelElement(TFP_Element* element) override;

  const std::string& Text(int index) const { return texts_[static_cast<std::size_t>(index)].Text(); }
  // Cut to 50 characters.
  void SetText(int index, const std::string& text) { texts_[static_cast<std::size_t>(index)].SetText(text); }

 private:
  std::array<TRawShortString<50>, kTexts> texts_;
  TNumDisplay* display_ = nullptr;
};

class TBTStrDisplay final : public TBTIndicator {
 public:
  TBTStrDisplay();
  void NameInputs() override;
  // Also at every stop, so the display reads "$String" after a run.
  void SimStart() override;
  void Calculate() override;
  TCycleTraits CycleTraits() const override { return DisplayCycleTraits<TBTStrDisplay>(); }
  void Paint(TCanvas& canvas) override;
  void SetPanelElement(TFP_Element* element) override;

 private:
  TNumDisplay* display_ = nullptr;
};
