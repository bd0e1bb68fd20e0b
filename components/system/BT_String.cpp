/*
 * Holds the table that describes every text component and the base class built from its rows. A
 * kind selects a row, whose family part goes to TBTFamily and whose names and body text serve the
 * naming and painting methods. Derived classes read their inputs through InputText, which gives
 * text for number nets too, and build their dialogs with ShowDialog. StateValue stands apart and
 * prepares a text for a state file.
 */
#include "components/system/BT_String.h"

#include <cctype>

#include "core/Format.h"
#include "core/PropertySink.h"
#include "platform/Graphics.h"

namespace {

constexpr int kHelp = 35010;

// A class with fixed pin counts: the counts follow from the names.
constexpr TStringMember Fixed(const char* prefix, const char* typeName, const char* body,
                              std::array<const char*, 8> inputs, std::array<const char*, 3> outputs,
                              bool dialog = false, int help = kHelp) {
  // Names shorter than the array leave nulls behind them, which end the count: $BUF gives 5 inputs
  // and 2 outputs. $CRC fills all eight places, so there the bound ends it.
  int in = 0, out = 0;
  while (in < 8 && inputs[in]) ++in;
  while (out < 3 && outputs[out]) ++out;
  return {FixedMember(Untranslated(prefix), Untranslated(typeName), in, out, help, dialog), body, inputs, outputs};
}

// The fewest and most inputs of $ADD, which is created with the fewest.
constexpr int kMinAdd = 2, kMaxAdd = 16;
constexpr int kMinParts = 2, kMaxParts = 16;

// In the order of StrKind.
const TStringMember kMembers[] = {
    Fixed("$CNST", "$Const", "CNST", {}, {"$"}, true),
    Fixed("$VAL", "$Value", "VAL", {"$"}, {"V"}),
    {{Untranslated("$ADD"), Untranslated("$Add"), kMinAdd, kMinAdd, kMaxAdd, 1, kHelp, true, false}, "ADD", {}, {"$"}},
    Fixed("$C", "$Copy", "COPY", {"$", "P", "N"}, {"$"}),
    Fixed("$RPL", "$Replace", "RPLCE", {"$", "$Old", "$New", "All", "CS"}, {"$"}),
    Fixed("$CMP", "$Compare", "CMP", {"$A", "$B"}, {"A>B", "A=B", "A<B"}),
    Fixed("$CHR", "$Character", "CHR", {"ASC"}, {"$CHR"}),
    Fixed("$ASC", "$ASCII", "ASC", {"$CHR"}, {"ASC"}),
    Fixed("$INS", "$Insert", "INS", {"$", "$Ins", "Pos"}, {"$"}),
    Fixed("$LEN", "$Length", "LEN", {"$"}, {"L"}),
    Fixed("$POS", "$Position", "POS", {"$M", "$S"}, {"Pos"}),
    Fixed("$TRM", "$Trim", "TRIM", {"$", "L", "R"}, {"$"}),
    Fixed("$UPP", "$Upper", "UPP", {"$", "U/L"}, {"$"}),
    Fixed("$Idx", "$Index", "INDX", {"$", "[i]"}, {"$Chr"}),
    Fixed("$DEL", "$Delete", "DEL", {"$", "P", "N"}, {"$"}),
    Fixed("$BUF", "$Buffer", "BUFFER", {"$", "|W", "|R", "/CLR", "N"}, {"$Buf", "$Data"}),
    // 4, 7, 12 or 21 inputs for 2, 4, 8 or 16 channels; 8 when created.
    {{Untranslated("$MUX"), {"$Multiplexer", "$Multiplexer", "$Multipl\u00e9xeur"}, 12, 4, 21, 1, kHelp, true, false},
     "MUX",
     {},
     {"$"}},
    Fixed("$HLD", "$Hold", "HOLD", {"$", "/Hld"}, {"$"}),
    Fixed("$Inf", "$Info", "INFO", {}, {"$N", "$I"}, true),
    Fixed("$FMT", "$Format", "FMT", {"V"}, {"$"}, true),
    {{Untranslated("$Part"), Untranslated("$Part"), 1, 1, 1, 4, kHelp, true, false, kMinParts, kMaxParts},
     "PART",
     {"$"},
     {}},
    Fixed("$CRC", "$CRC", "CRC", {"$D", "C", "P", "I", "/R1", "/R2", "/R3", "FX"}, {"CRC"}, false, 35012),
};

const std::string kStringNoText;

}  // namespace

// The kind is the index, without a range check: a new kind needs its row at the same place in
// kMembers.
const TStringMember& StringMember(StrKind kind) { return kMembers[static_cast<int>(kind)]; }

TBTString::TBTString(StrKind kind) : TBTFamily(StringMember(kind).Family), Row(StringMember(kind)) {}

void TBTString::NameInputs() {
  // Stops at the first null name, so pins beyond the named ones, such as all inputs of $ADD, get
  // no name here.
  for (std::size_t i = 0; i < Inputs.size() && i < Row.InputNames.size() && Row.InputNames[i]; ++i)
    Inputs[i]->Name = Row.InputNames[i];
}

void TBTString::NameOutputs() {
  for (std::size_t i = 0; i < Outputs.size() && i < Row.OutputNames.size() && Row.OutputNames[i]; ++i)
    Outputs[i]->Name = Row.OutputNames[i];
}

void TBTString::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintBodyText(canvas, Row.Body);
}

void TBTString::PaintBodyText(TCanvas& canvas, const char* text) const {
  constexpr int kHeight = 38;
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = kHeight;
  canvas.Font.Style = 0;
  const int cx = (Body.Left + Body.Right) / 2;
  const int cy = (Body.Top + Body.Bottom) / 2;
  SignText(canvas, cx - canvas.TextWidth(text) / 2, cy - 24, kHeight, text);
}

// The reference stays good while other inputs are read, so a caller can hold several at once. A
// later call for the same input may change the text behind it.
const std::string& TBTString::InputText(int i) {
  const TBauteilPin& p = In(i);
  if (!p.Source) return kStringNoText;
  if (p.Source->IsTextPin()) return p.Source->GetText();
  // Grown to all inputs in one step: growing by single entries would move texts already handed out
  // in this cycle.
  if (valueTexts_.size() < Inputs.size()) valueTexts_.resize(Inputs.size());
  TValueText& t = valueTexts_[static_cast<std::size_t>(i)];
  const Extended v = p.Source->Value;
  // NaN equals nothing, itself included, so it is formatted again on each call.
  if (!t.Valid || !(v == t.Value)) {
    t.Text = ValueToStr(v);
    t.Value = v;
    t.Valid = true;
  }
  return t.Text;
}

int TBTString::ShowDialog(const std::string& title, const std::function<void(IPropertySink&)>& addRows, bool options) {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(title);
  dlg.SetHelpContext(HelpContext);
  // The rows write back into the caller's variables while the dialog closes, so whatever addRows
  // refers to must live until this method returns.
  addRows(dlg.Rows());
  if (options) AddOptionRows(dlg.Rows(), Caption, RuntimeEditable);
  return dlg.ShowModal();
}

// Item i stands for the count lo + i: for 2 to 16 the first item is "2" and index 6 is "8". With
// hi below lo the list is empty.
std::vector<std::string> TBTString::CountItems(int lo, int hi) {
  std::vector<std::string> items;
  for (int n = lo; n <= hi; ++n) items.push_back(std::to_string(n));
  return items;
}

std::string StateValue(const std::string& text) {
  std::string value = text;
  // Done before the ends are tested, so a text ending in a line break ends in a blank and gets its
  // quotes.
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  // front() and back() below need at least one character.
  if (value.empty()) return value;
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  // A text already in quotes gets a second pair, since the reader would take off its own. A single
  // quote character alone is no pair and stays bare.
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  return blank(value.front()) || blank(value.back()) || quoted ? '"' + value + '"' : value;
}
