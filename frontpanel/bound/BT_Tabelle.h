// The component of the value table: on every falling edge of "|Add" it logs one
// row of its channel inputs with the time and date, and while "/RST" is low it
// keeps the table empty. Its dialog sets the number of channels.
#pragma once

#include "core/BT_Front.h"

class TTabelle;

class TBTTabelle final : public TBTFront {
 public:
  static constexpr int kMinInputs = 3;
  static constexpr int kMaxInputs = 66;

  void Init() override;
  std::string GetTypeName() const override;
  void NameInputs() override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  // The rows logged stay on the panel for its user to export, copy or hand on, and the
  // "= ADD" hot key still adds rows: a stop leaves the table as the run left it.
  void SimStop() override {}
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  // One row of the channels that have an input; the others stay empty.
  void AddRow();

 private:
  TTabelle* table_ = nullptr;
  bool lastAdd_ = false;
};
