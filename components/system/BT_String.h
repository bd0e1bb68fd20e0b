// The text components on the base every family shares: each class is built from
// its row of the text family's table (prefix, type name, pins, help, the text in
// its body), reads text inputs without copying them and paints its body text.
// Every class counts and codes characters by the character model of
// platform/Cp1252.h: lengths and positions in characters, codes in Windows-1252.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/FamilyMember.h"

enum class StrKind {
  Const, Value, Plus, Copy, Replace, Compare, Chr, Ascii, Insert, Length, Pos, Trim, Upper, Index, Delete,
  Buffer, Mux, Hold, Info, Format, Parts, Crc
};

struct TStringMember {
  TFamilyMember Family;
  const char* Body;
  // The names of the fixed pins in list order, up to the first null.
  std::array<const char*, 8> InputNames;
  std::array<const char*, 3> OutputNames;
};

const TStringMember& StringMember(StrKind kind);

class TBTString : public TBTFamily {
 public:
  explicit TBTString(StrKind kind);

  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;

  const TStringMember& Row;

 protected:
  // The text at an input: a text net's own text (no copy), the number of another net
  // in its standard text (formatted again only when the number changes), empty when open.
  const std::string& InputText(int i);
  // The body text centred over the body, its top 24 above the centre, in Arial 38.
  void PaintBodyText(TCanvas& canvas, const char* text) const;
  // The shared dialog under `title` with the class's rows and, with `options` and
  // while allowed, the options block; rows write back on OK only. The modal result.
  int ShowDialog(const std::string& title, const std::function<void(IPropertySink&)>& addRows, bool options);
  // "lo" .. "hi", the items of a count row.
  static std::vector<std::string> CountItems(int lo, int hi);

 private:
  struct TValueText {
    bool Valid = false;
    Extended Value = 0;
    std::string Text;
  };
  std::vector<TValueText> valueTexts_;
};

// A text as a run-time state value: quoted when blanks at its ends or quotes
// around it would otherwise be lost, and with its line breaks as blanks, which a
// state file cannot hold. The file's reader takes one pair of quotes off again.
std::string StateValue(const std::string& text);
