// What every component family shares: a class's row of its family's member table
// (prefix, type names and pin counts per language, help context, dialog and timer
// flags), the construction from that row, the check of a record after reading,
// the section of its run-time state and the options block of its dialog.
#pragma once

#include <initializer_list>
#include <string>

#include "core/Bauteil.h"
#include "core/Translate.h"

class IPropertySink;

struct TFamilyMember {
  TLanguageTexts Prefix;
  TLanguageTexts TypeName;
  int Inputs;  // the constructor's count
  // The range the dialog offers; equal to Inputs for a fixed count.
  int MinInputs;
  int MaxInputs;
  int Outputs;
  int HelpContext;
  bool Dialog;
  bool Timer;
  // The range of a variable output count; both 0 when Outputs is fixed.
  int MinOutputs = 0;
  int MaxOutputs = 0;

  constexpr int LowestOutputs() const { return MaxOutputs ? MinOutputs : Outputs; }
  constexpr int HighestOutputs() const { return MaxOutputs ? MaxOutputs : Outputs; }
};

// A member with a fixed number of inputs.
constexpr TFamilyMember FixedMember(TLanguageTexts prefix, TLanguageTexts typeName, int inputs, int outputs,
                                    int helpContext, bool dialog = false, bool timer = false) {
  return {prefix, typeName, inputs, inputs, inputs, outputs, helpContext, dialog, timer};
}

class TBTFamily : public TGrundBT {
 public:
  explicit TBTFamily(const TFamilyMember& member) : Member(member) {}

  void Init() override;
  // Empty for a language other than German, English and French.
  std::string GetTypeName() const override;
  // The component record and the class's own fields; after reading, the prefix of the
  // language in use and the check of what was read.
  void WriteToStream(TStream& stream, TWriter& writer) final;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) final;

  const TFamilyMember& Member;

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
  void AddOptionRows(IPropertySink& sheet, std::string& caption, bool& runtimeEditable) const;
  // The dialog of a class whose only setting is its input count, offered as the texts
  // lo .. hi in a combo under the type name; the count follows the item index whatever the
  // result (after Cancel it is unchanged).
  int EditInputCountCombo(int lo, int hi);
  // Paint helper: text in "ARIAL" at a height, transparent brush, brush solid again after.
  void SignText(TCanvas& canvas, int x, int y, int height, const char* text) const;
  TColor SignColor() const { return Selected ? clr::Red : CaptionColor; }
  // The prefix of the language in use; the German one for another language.
  virtual void PickPrefix();
  // Names as many pins as there are: a record being read brings any count until it is checked.
  static void NamePins(PinList& pins, std::initializer_list<const char*> names);
};
