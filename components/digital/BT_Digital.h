// What every digital component shares: its row of the family's member table
// (prefix, pin counts, type names, help context, dialog and timer flags), the
// construction from that row, the check of a record after reading, the
// section of its run-time state and the options block of its dialog.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/Bauteil.h"

class TPropScrollbox;

struct TDigitalMember {
  // By language: German, English, French.
  std::array<const char*, 3> Prefix;
  std::array<const char*, 3> TypeName;
  int Inputs;  // the constructor's count
  // The range the dialog offers; equal to Inputs for a fixed count.
  int MinInputs;
  int MaxInputs;
  int Outputs;
  int HelpContext;
  bool Dialog;
  bool Timer;
};

// A member with a fixed number of inputs.
constexpr TDigitalMember FixedMember(std::array<const char*, 3> prefix, std::array<const char*, 3> typeName,
                                     int inputs, int outputs, int helpContext, bool dialog = false,
                                     bool timer = false) {
  return {prefix, typeName, inputs, inputs, inputs, outputs, helpContext, dialog, timer};
}

// The index of the language in use into the three-language tables; -1 outside them.
int LanguageColumn();

class TBTDigital : public TGrundBT {
 public:
  explicit TBTDigital(const TDigitalMember& member) : Member(member) {}

  void Init() override;
  std::string GetTypeName() const override;
  // The component record and the class's own fields; after reading, the prefix of the
  // language in use and the check of what was read.
  void WriteToStream(TStream& stream, TWriter& writer) final;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) final;

  const TDigitalMember& Member;

 protected:
  // The fields a class appends to the component record.
  virtual void WriteFields(TWriter&) {}
  virtual void ReadFields(TReader&, std::uint8_t) {}
  // Pin counts back into the member's range; classes with parameters clamp them too.
  virtual void ValidateRecord();
  // The run-time state section: sheet name, ".", prefix and number.
  std::string StateSection(const std::string& sheetName) const;
  // The dialog's options block ("Name" and "Zur Laufzeit einstellbar"), only while the
  // circuit is stopped and outside run-time mode.
  static bool OptionsAllowed();
  void AddOptionRows(TPropScrollbox& sheet, std::string& caption, bool& runtimeEditable) const;
  // Paint helper: text in "ARIAL" at a height, transparent brush, brush solid again after.
  void SignText(TCanvas& canvas, int x, int y, int height, const char* text) const;
  TColor SignColor() const { return Selected ? clr::Red : CaptionColor; }
  void PickPrefix();
  // Names as many pins as there are: a record being read brings any count until it is checked.
  static void NamePins(PinList& pins, std::initializer_list<const char*> names);
  // `bits` bits of `value` onto the outputs from `first` on, the top bit first.
  void WriteWord(int first, int bits, std::uint32_t value) {
    for (int i = 0; i < bits; ++i) SetOutputBit(first + i, ((value >> (bits - 1 - i)) & 1u) != 0);
  }
};
