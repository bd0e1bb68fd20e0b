// The components of the panel's text and set-list elements: the text display
// that receives a byte on each clock, the keyboard field's last character on
// eight bits with its key-held clock, the text input's accepted text, and the
// set list's chosen entry as text and index.
#pragma once

#include <cstdint>
#include <string>

#include "frontpanel/bound/BT_LED.h"

class TASCII_Display;
class TTastatur;
class TFP_Str_Edit;
class TSetliste;

class TBTASCII_Display final : public TBTRowFront {
 public:
  TBTASCII_Display();
  void NameInputs() override;
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;

 private:
  TASCII_Display* display_ = nullptr;
  std::uint8_t latched_ = 0;
  bool previousClock_ = false;
};

class TBTTastatur final : public TBTRowFront {
 public:
  TBTTastatur();
  void NameInputs() override;
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;

 private:
  TTastatur* keyboard_ = nullptr;
  bool previousClear_ = true;
};

class TBTStrEdit final : public TBTRowFront {
 public:
  TBTStrEdit();
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  // Ties the element's acceptances to "$" and puts the edit's text there at once.
  void SimStart() override;
  void Paint(TCanvas& canvas) override;
  void TakeElementText();

 private:
  TFP_Str_Edit* edit_ = nullptr;
};

class TBTSetliste final : public TBTRowFront {
 public:
  TBTSetliste();
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  // The list shows the settings files present at the start.
  void PrepareStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;

 private:
  TSetliste* list_ = nullptr;
  std::string text_;
};
