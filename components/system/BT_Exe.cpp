/*
 * Acts outside the circuit when an input changes: two components start programs through the shell,
 * the third sends a message to another program's window. Each Calculate compares its input with
 * the level or value remembered from the cycle before, acts at most once per change and then
 * remembers the new one. The launchers fire when their bit falls, one with its stored fields, the
 * other with what its pins hold in that cycle. Stored fields must be written and read in the same
 * order, and the first launcher also converts older record layouts, told apart by Tag.
 */
#include "components/system/BT_Exe.h"

#include <algorithm>
#include <limits>

#include "components/system/BT_Sound.h"
#include "core/DataFiles.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"
#include "platform/Graphics.h"
#include "platform/ObjectStream.h"
#include "platform/Shell.h"
#include "platform/WindowMessages.h"

namespace {

constexpr TFamilyMember kExe =
    FixedMember(Untranslated("EXE"), {"Programm starten", "Execute", "Ex\u00e9cuter"}, 1, 0, 18555, true);
constexpr TFamilyMember kExeParam = FixedMember(Untranslated("EXEC"), Untranslated("ShellExecute"), 6, 0, 18555);
constexpr TFamilyMember kSendMessage =
    FixedMember(Untranslated("VL"), Untranslated("Tonvela 2.0\rmessage"), 1, 0, 18565, true);

// Old records keep the parameters after the quoted path, at most this many characters.
constexpr std::size_t kOldParameterChars = 255;
// The bound itself is excluded: 65535 is not sent, while 65534.6 passes and goes out rounded, as
// 65535.
constexpr Extended kMessageRange = 65535;


}  // namespace

// ---- program start with stored settings ----

TBTEXE::TBTEXE() : TBTFamily(kExe) {}

void TBTEXE::Init() {
  TBTFamily::Init();
  // ReadFields chooses the record layout by Tag and not by its version argument, so a new
  // component has to carry the current number.
  Tag = kRecordVersion;
}

void TBTEXE::NameInputs() { NamePins(Inputs, {"|E"}); }

// The mode is read from a record without a range check, so values outside 0 to 2 can arrive here;
// -1 keeps them apart from the three real show commands.
int TBTEXE::ShowCommand(int windowMode) {
  switch (windowMode) {
    case 0: return 5;
    case 1: return 6;
    case 2: return 3;
    default: return -1;
  }
}

void TBTEXE::Calculate() {
  const bool input = GetInputBit(0);
  // Levels 1, 1, 0, 0 over four cycles start the program once, in the third. SimStart sets the
  // remembered level low, so an input that is low from the beginning is no edge.
  if (previousInput_ && !input) {
    const int show = ShowCommand(WindowMode);
    if (show >= 0) ShellExecute({Action, File, Parameters, {}, show});
  }
  // Stored even when the window mode started nothing, so that edge is used up and has no late
  // effect.
  previousInput_ = input;
}

int TBTEXE::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(HelpContext);
  IPropertySink& sheet = dlg.Rows();
  const std::string filter = Translate("Datei") + " (*.*)|*.*";
  sheet.AddFile(Translate("Datei") + " [*.*]", File, 0, 300, filter, "");
  sheet.AddFile(Translate("Parameter"), Parameters, 0, 300, filter, "");
  // Items: maximised, normal, minimised.
  int item = WindowMode == 0 ? 1 : WindowMode == 1 ? 2 : 0;
  sheet.AddCombo(Translate("Fenster"), item, {Translate("Maximiert"), Translate("Normal"), Translate("Minimiert")}, 80);
  sheet.AddEditCombo(Translate("Aktion"), Action, {"OPEN", "PRINT", "EXPLORE"}, 80);
  AddOptionRows(sheet, Caption, RuntimeEditable);
  const int result = dlg.ShowModal();
  // Undoes the mapping made before the combo was filled: item 0 is mode 2, item 1 is mode 0, item
  // 2 is mode 1. Both mappings and the order of the combo's texts have to change together, since
  // records store the mode and not the item.
  WindowMode = item == 1 ? 0 : item == 2 ? 1 : 2;
  return result;
}

std::string TBTEXE::GetHint() const {
  std::string hint = TGrundBT::GetHint();
  const std::string name = files::ExtractFileName(File);
  if (!name.empty()) hint += "\r" + name;
  return hint;
}

void TBTEXE::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SignText(canvas, (Body.Left + Body.Right) / 2 - 10, (Body.Top + Body.Bottom) / 2 - 34, 40, "X");
}

std::vector<TIOBauteil::TNamedFile> TBTEXE::NamedFiles() const {
  if (File.empty()) return {};
  return {{File}};
}

// This order is the current layout; a further field needs a higher kRecordVersion and a branch of
// its own in ReadFields.
void TBTEXE::WriteFields(TWriter& writer) {
  writer.WriteString(File);
  writer.WriteString(Parameters);
  writer.WriteInteger(WindowMode);
  writer.WriteString(Action);
}

void TBTEXE::ReadFields(TReader& reader, std::uint8_t) {
  File = reader.ReadString();
  if (Tag < 5) {
    // The old record holds one string: the quoted path, a blank, the parameters. It is
    // split before the path is looked for, which would otherwise take the quote and
    // the parameters into the name.
    WindowMode = 2;
    Action.clear();
    // The last quote is taken as the end of the path: in "C:\a.exe" /x it is at index 9, so the
    // path is the 8 characters from index 1 and the parameters start at index 11, past the blank.
    const std::size_t quote = File.rfind('"');
    if (quote != std::string::npos) {
      // Covers a string that ends at the quote: for "a" the quote is at 2 and the size is 3, so
      // the start is held at 3 and the rest is empty; a start of 4 would make substr throw.
      const std::size_t from = std::min(quote + 2, File.size());
      const std::string rest = File.substr(from);
      Parameters = rest.substr(0, Utf8Advance(rest, 0, kOldParameterChars));
      // With the quote at index 0 no path stands before it, and quote - 1 would wrap round to a
      // huge length.
      File = quote >= 1 ? File.substr(1, quote - 1) : std::string();
    }
  } else {
    Parameters = reader.ReadString();
    WindowMode = reader.ReadInteger();
    if (Tag >= 6)
      Action = reader.ReadString();
    else
      Action.clear();
  }
  // A compiled program finds the file beside it; a name found nowhere (a program on
  // PATH, a URL, a document still to come) stays as the user wrote it.
  const std::string resolved = ResolveDataFile(File);
  if (!File.empty() && files::FileExists(resolved)) File = resolved;
  // WriteFields knows only the current layout, so an old number must not stay on a component whose
  // fields have been converted.
  Tag = kRecordVersion;
}

// ---- program start from the inputs ----

TBTEXEPARAM::TBTEXEPARAM() : TBTFamily(kExeParam) {}

void TBTEXEPARAM::NameInputs() { NamePins(Inputs, {"$PRG", "$PAR", "$DIR", "$ACT", "WS", "|E"}); }

void TBTEXEPARAM::Calculate() {
  const bool input = GetInputBit(5);
  if (previousInput_ && !input) {
    // WS is already a show command and no window mode, so it does not pass through ShowCommand.
    // The clamp precedes the cast to int: 3000000000 becomes 2147483647.
    const std::int64_t show = std::clamp<std::int64_t>(DelphiRound(GetInputValue(4)), std::numeric_limits<int>::min(),
                                                       std::numeric_limits<int>::max());
    // The request begins with the action while the pins begin with the program, hence the indices
    // 3, 0, 1, 2.
    ShellExecute({GetInputString(3), GetInputString(0), GetInputString(1), GetInputString(2), static_cast<int>(show)});
  }
  previousInput_ = input;
}

void TBTEXEPARAM::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SignText(canvas, (Body.Left + Body.Right) / 2 - 10, (Body.Top + Body.Bottom) / 2 - 34, 40, "X");
}

// ---- window message ----

TBtSendMessage::TBtSendMessage() : TBTFamily(kSendMessage) {}

void TBtSendMessage::NameInputs() { NamePins(Inputs, {"E"}); }

void TBtSendMessage::Calculate() {
  const Extended value = GetInputValue(0);
  // The remembered value starts at -30000, so any other first input, 0 included, counts as a
  // change.
  if (value == previousValue_) return;
  if (value > -kMessageRange && value < kMessageRange) {
    IWindowMessages& messages = WindowMessages();
    if (const TWindowHandle window = messages.FindWindow("TTonvela"))
      messages.SendMessage(window, kWmUser, FunctionCode, static_cast<std::intptr_t>(DelphiRound(value)));
  }
  // Remembered even if the value was out of range or no window was found, so a message that was
  // not sent is not tried again until the input changes. After 100, 70000, 100 the second 100 is
  // sent too, because 70000 lay between.
  previousValue_ = value;
}

std::vector<std::string> TBtSendMessage::FunctionTexts() {
  const std::string l = Translate("Links"), r = Translate("Rechts");
  // A text's index is the code sent as wParam, so moving or inserting an entry changes what stored
  // codes mean. Too many entries do not compile, but too few would leave empty texts at the end.
  const std::string texts[kFunctionCodes] = {
      "Freq. " + l + " +",     "Freq. " + l + " -",     "Freq. " + r + " +",     "Freq. " + r + " -",
      "Freq. " + l + " +1Hz",  "Freq. " + l + " -1Hz",  "Freq. " + r + " +1Hz",  "Freq. " + r + " -1Hz",
      "Freq. " + l + "=" + r,  "Vol. " + l + " +",      "Vol. " + l + " -",      "Vol. " + r + " +",
      "Vol. " + r + " -",      "Vol. " + l + " +0,1%",  "Vol. " + l + " -0,1%",  "Vol. " + r + " +0,1%",
      "Vol. " + r + " -0,1%",  "Vol. " + l + "=" + r,   l + "  0dB",             l + " -3dB",
      l + " -6dB",             l + " -10dB",            l + " -20dB",            l + " -30dB",
      "Mute " + l,             r + "  0dB",             r + " -3dB",             r + " -6dB",
      r + " -10dB",            r + " -20dB",            r + " -30dB",            "Mute " + r,
      "dB " + l + "=" + r,     "Power On/Off",          "Mod. Start",            "Mod. Stop",
      "Mod. Loop",             "Mod. FM",               "Mod. AM",               "Mod. Noise",
      "Freq. " + l,            "Freq. " + r,            "Vol. " + l,             "Vol. " + r,
      "Phase " + l + "/" + r,  "LFO Mode",              "LFO Duration",          "Mod. Freq. Max.",
      "Mod. Freq. Min.",       "Mod. AM %",             "Freq. Mode " + l,       "Freq. Mode " + r,
      "Wave " + l,             "Wave " + r};
  std::vector<std::string> items;
  for (int code = 0; code < kFunctionCodes; ++code) items.push_back(std::to_string(code) + " - " + texts[code]);
  return items;
}

int TBtSendMessage::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(HelpContext);
  IPropertySink& sheet = dlg.Rows();
  int code = FunctionCode;
  sheet.AddCombo(Translate("Funktion") + " [wparam]", code, FunctionTexts(), 160);
  if (OptionsAllowed()) {
    sheet.AddCaption(Translate("Optionen"));
    sheet.AddEdit(Translate("Name"), Caption, 0, 160);
    sheet.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeEditable);
  }
  const int result = dlg.ShowModal();
  // The check comes before the narrowing cast, which would turn -1 into 65535.
  if (code >= 0 && code < kFunctionCodes) FunctionCode = static_cast<std::uint16_t>(code);
  return result;
}

std::string TBtSendMessage::GetHint() const {
  return TGrundBT::GetHint() + "\rMSG = " + std::to_string(FunctionCode);
}

void TBtSendMessage::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintLoudspeaker(canvas, Body, SignColor());
}

void TBtSendMessage::WriteFields(TWriter& writer) { writer.WriteRawUInt16(FunctionCode); }

void TBtSendMessage::ReadFields(TReader& reader, std::uint8_t) { FunctionCode = reader.ReadRawUInt16(); }

void TBtSendMessage::ValidateRecord() {
  TBTFamily::ValidateRecord();
  // A record can hold any 16-bit number; 200, say, becomes 53, the last code with a text.
  FunctionCode = std::min<std::uint16_t>(FunctionCode, kFunctionCodes - 1);
}
