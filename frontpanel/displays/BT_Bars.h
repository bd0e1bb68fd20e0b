// The components that show their one input on the panel's bars: the LED bar
// graph and the light bar. Each passes a changed value on to its element and
// darkens the bar at every start.
#pragma once

#include "core/BT_Front.h"
#include "core/Translate.h"

class TBarElement;

// What the two share: their row (element class, prefix, type names, help page).
struct TBarRow {
  const char* ElementClass;
  const char* Prefix;
  TLanguageTexts TypeName;
  int HelpContext;
};

class TBTBar : public TBTFront {
 public:
  explicit TBTBar(const TBarRow& row) : row_(row) {}
  void Init() override;
  std::string GetTypeName() const override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void SetPanelElement(TFP_Element* element) override;
  void Calculate() override;
  // The bar goes dark at once, whatever its speeds.
  void SimStart() override;

 protected:
  const TBarRow& row_;
  TBarElement* bar_ = nullptr;
  Extended last_ = -1e8L;
};

class TBTLedBar final : public TBTBar {
 public:
  TBTLedBar();
  // The peak goes off the bar too.
  void SimStart() override;
  void Paint(TCanvas& canvas) override;
};

class TBTLeuchtbalken final : public TBTBar {
 public:
  TBTLeuchtbalken();
  void Paint(TCanvas& canvas) override;
};
