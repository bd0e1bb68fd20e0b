/*
 * Connects a logic analyser's window with the panel around it: hot keys, saved state, the property
 * dialog and the web page all act on the controls of Window, which hold the live settings. Saved
 * state is filed under the prefix and the Designation, so SaveState and LoadState must see the
 * same name. A change of names or colours in the dialog is reported through SettingsConfirmed, and
 * LoadState asks TakeNewerSettings before it overwrites anything. Without a window most actions do
 * nothing.
 */
#include "instruments/FP_Analyser.h"

#include <QComboBox>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <array>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "instruments/LogicAnalyser.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/StringList.h"

namespace {

// The keys of the run-time state; the channel keys are numbered 0..7.
std::vector<std::string> StateKeys() {
  // Has to match the keys SaveState writes. A key added here makes the check in LoadState fail for
  // state saved without it.
  std::vector<std::string> keys = {"TriggerPositiv", "ToolsVisible", "TriggerSignal", "SysClock",
                                   "TimeClock",      "ExtClock",     "SysClockIndex", "TimeClockIndex"};
  for (int n = 0; n < analyser::kChannels; ++n) keys.push_back("ChName" + std::to_string(n));
  for (int n = 0; n < analyser::kChannels; ++n) keys.push_back("ChColour" + std::to_string(n));
  return keys;
}

// An index outside the list selects nothing, Qt's -1: with five entries, 4 is taken and 5 is not.
void SetIndex(QComboBox* list, int index) { list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1); }

}  // namespace

TFP_Analyser::TFP_Analyser()
    : TInstrumentElement({" ---", "= T+", "= T-", "= SYS", "= TME", "= EXT", "= TGD", "= TGS", "= TRG", "= PRT"}) {
  HintergrundFarbe = clr::Black;
}

// Its hint is its name, and the name comes only when it is bound, after it was made.
// A hint of the user's own stays; one that is empty, as records of earlier builds
// hold, or that is the name given before, follows the name.
void TFP_Analyser::SetDesignation(const std::string& name) {
  // Tested before the base call, while Designation is still the earlier name the hint is compared
  // with.
  if (Hint.empty() || Hint == Designation) Hint = name;
  TInstrumentElement::SetDesignation(name);
}

void TFP_Analyser::SetHintergrundFarbe(TColor color) {
  TPanelElement::SetHintergrundFarbe(color);
  if (Window) Window->SetDisplayColor(color);
}

// ---- hot keys ----

void TFP_Analyser::HotkeyDown(int action) {
  TMyAnalyser* w = Window;
  if (!w) return;
  // The rate of the clock mode checked; these steps run no events.
  QComboBox* rate = w->RB_System->isChecked() ? w->CB_Systemtakt : w->RB_Time->isChecked() ? w->CB_TimeBase : nullptr;
  // Actions 1 to 8 work on key down; 9 falls to the default here and is handled on release in
  // HotkeyUp.
  switch (action) {
    case 1:
      // Stops at the last entry instead of wrapping. With the external clock `rate` is null, and
      // the key has no effect.
      if (rate && rate->currentIndex() < rate->count() - 1) rate->setCurrentIndex(rate->currentIndex() + 1);
      break;
    case 2:
      if (rate && rate->currentIndex() > 0) rate->setCurrentIndex(rate->currentIndex() - 1);
      break;
    case 3: w->CheckClockMode(analyser::kSystemClock); break;
    case 4: w->CheckClockMode(analyser::kTimeClock); break;
    case 5: w->CheckClockMode(analyser::kExternalClock); break;
    case 6: w->TriggerBtnClick(); break;
    case 7: {
      const int next = w->TriggerCombo->currentIndex() + 1;
      // Wraps round, unlike the rates: with ten entries, index 9 leads to 10, which becomes 0. The
      // change handler is then called by hand.
      w->TriggerCombo->setCurrentIndex(next < w->TriggerCombo->count() ? next : 0);
      w->TriggerComboChange();
      break;
    }
    case 8: w->SB_StartClick(); break;
    default: break;
  }
}

void TFP_Analyser::HotkeyUp(int action) {
  if (action == 9 && Window) Window->PrintDirect();
}

// ---- block and state ----

void TFP_Analyser::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  // These records get a fixed 400 by 300 at the position just read. Reading a size from them would
  // consume data that belongs to whatever follows.
  if (version < 3) {
    SetBounds(Left, Top, 400, 300);
    return;
  }
  ReadSize(r, analyser::kMinWidth, analyser::kMinHeight, analyser::kMaxSize);
}

void TFP_Analyser::SaveState(TIniFile& ini, const std::string& prefix) {
  TMyAnalyser* w = Window;
  if (!w) return;
  StateRemembered();
  const std::string s = prefix + "." + Designation;
  ini.WriteBool(s, "TriggerPositiv", w->TriggerPositiv());
  ini.WriteBool(s, "ToolsVisible", w->ToolsVisible);
  // Trigger and rates are stored as list positions, not texts, so reordering a list changes what
  // saved state means.
  ini.WriteInteger(s, "TriggerSignal", w->TriggerIndex());
  ini.WriteBool(s, "SysClock", w->RB_System->isChecked());
  ini.WriteBool(s, "TimeClock", w->RB_Time->isChecked());
  ini.WriteBool(s, "ExtClock", w->RB_Ext->isChecked());
  ini.WriteInteger(s, "SysClockIndex", w->CB_Systemtakt->currentIndex());
  ini.WriteInteger(s, "TimeClockIndex", w->CB_TimeBase->currentIndex());
  for (int n = 0; n < analyser::kChannels; ++n) {
    const std::size_t i = static_cast<std::size_t>(n);
    ini.WriteString(s, "ChName" + std::to_string(n), w->Labels[i]->text().toStdString());
    ini.WriteInteger(s, "ChColour" + std::to_string(n), w->Traces[i]->Color);
  }
}

bool TFP_Analyser::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string s = prefix + "." + Designation;
  // The check needs no window and changes nothing; it succeeds when the section holds every key.
  if (checkOnly) {
    const std::vector<std::string> keys = StateKeys();
    return std::all_of(keys.begin(), keys.end(), [&](const std::string& k) { return ini.ValueExists(s, k); });
  }
  TMyAnalyser* w = Window;
  // True here does not mean the saved values were applied: without a window, or when
  // TakeNewerSettings answers true, the section is left unread.
  if (!w || TakeNewerSettings()) return true;
  // Each read falls back to the present value, so a section with gaps changes only what it
  // contains.
  w->SetTriggerPositiv(ini.ReadBool(s, "TriggerPositiv", w->TriggerPositiv()));
  w->SetToolsVisible(ini.ReadBool(s, "ToolsVisible", w->ToolsVisible));
  w->SetTriggerIndex(ini.ReadInteger(s, "TriggerSignal", w->TriggerIndex()));
  // The flags are tried in turn, so if several are set the last one decides: SysClock and ExtClock
  // together end in the external clock.
  if (ini.ReadBool(s, "SysClock", w->RB_System->isChecked())) w->CheckClockMode(analyser::kSystemClock);
  if (ini.ReadBool(s, "TimeClock", w->RB_Time->isChecked())) w->CheckClockMode(analyser::kTimeClock);
  if (ini.ReadBool(s, "ExtClock", w->RB_Ext->isChecked())) w->CheckClockMode(analyser::kExternalClock);
  SetIndex(w->CB_Systemtakt, ini.ReadInteger(s, "SysClockIndex", w->CB_Systemtakt->currentIndex()));
  SetIndex(w->CB_TimeBase, ini.ReadInteger(s, "TimeClockIndex", w->CB_TimeBase->currentIndex()));
  for (int n = 0; n < analyser::kChannels; ++n) {
    const std::size_t i = static_cast<std::size_t>(n);
    w->Labels[i]->setText(QString::fromStdString(
        ini.ReadString(s, "ChName" + std::to_string(n), w->Labels[i]->text().toStdString())));
    const TColor color = ini.ReadInteger(s, "ChColour" + std::to_string(n), w->Traces[i]->Color);
    w->Traces[i]->Color = color;
  }
  // Done once after the loop, when all eight names and colours are in place.
  w->RebuildTriggerList();
  w->RepaintChannels();
  return true;
}

// ---- dialog ----

int TFP_Analyser::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, 0);
  // The dialog works on these copies, so leaving it without OK keeps the window's names and
  // colours as they were.
  std::array<std::string, analyser::kChannels> names;
  std::array<TColor, analyser::kChannels> colors{};
  for (int n = 0; n < analyser::kChannels; ++n) {
    const std::size_t i = static_cast<std::size_t>(n);
    names[i] = Window ? Window->Labels[i]->text().toStdString() : "Data " + std::to_string(n);
    colors[i] = Window ? Window->Traces[i]->Color : analyser::kLime;
  }
  const auto caption = [](int n) { return Translate("Kanal") + " " + std::to_string(n); };
  sheet.AddCaption(Translate("Name"));
  for (int n = 0; n < analyser::kChannels; ++n) sheet.AddEdit(caption(n), names[static_cast<std::size_t>(n)], 0, 100);
  sheet.AddCaption(Translate("Farbe"));
  for (int n = 0; n < analyser::kChannels; ++n) sheet.AddColor(caption(n), colors[static_cast<std::size_t>(n)]);
  TColor background = HintergrundFarbe;
  // The row is left out when the background is adapted or transparent; the copy then stays equal,
  // and the test after the dialog changes nothing.
  if (!AdaptBackground && !BisteTransparent) sheet.AddColor(Translate("Hintergrund"), background);
  instrument::AddHotkeyRows(*this, HotkeyActions);
  instrument::AddOptionRows(*this);
  const int result = Default_Dlg().ShowModal();
  // 1 is the OK result; any other goes back to the caller before anything is applied to the
  // window.
  if (result != 1) return result;
  if (background != HintergrundFarbe) SetHintergrundFarbe(background);
  if (Window) {
    for (int n = 0; n < analyser::kChannels; ++n) {
      const std::size_t i = static_cast<std::size_t>(n);
      // Names and colours are what the run-time state holds of the dialog's settings.
      if (Window->Labels[i]->text().toStdString() != names[i] || Window->Traces[i]->Color != colors[i])
        SettingsConfirmed();
      // Written only after the comparison above; the other way round no change would ever be
      // noticed.
      Window->Labels[i]->setText(QString::fromStdString(names[i]));
      Window->Traces[i]->Color = colors[i];
      Window->Labels[i]->SetFontColor(colors[i]);
    }
    Window->RebuildTriggerList();
    Window->RepaintChannels();
  }
  return result;
}

// ---- web ----

void TFP_Analyser::WriteDetailHtml(TStringList& lines) {
  // An element that may not be edited at run time, or has no window, gets the overview instead of
  // a form.
  if (!RuntimeEditable || !Window) {
    WriteOverviewHtml(lines);
    return;
  }
  TMyAnalyser& w = *Window;
  WriteFormHead(lines);
  lines.Add("<select style=\"width:" + std::to_string(DelphiRound(w.TriggerCombo->width() * 1.5L)) + "px;\" name=\"" +
            FieldName() + "\">");
  // The position in this array is the clock mode's number, which also goes into the option's
  // value: "Ext" is sent as "K2".
  const char* const modes[] = {"Sys", "Time", "Ext"};
  // "selected" follows the value attribute without a blank, as the pages always had it.
  for (int m = 0; m < 3; ++m)
    lines.Add("<option value=\"K" + std::to_string(m) + "\"" + (w.ClockMode() == m ? "selected" : "") + ">" +
              modes[m]);
  lines.Add("</select> Clock mode</BR>");
  // The letter marks which list a value belongs to, and WebValue has to know the same letters.
  SelectList(lines, w.CB_Systemtakt, 'S');
  SelectList(lines, w.CB_TimeBase, 'I');
  WriteFormTail(lines);
}

void TFP_Analyser::WebValue(const std::string& text) {
  TMyAnalyser* w = Window;
  // The empty text is refused first because the switch reads its first character.
  if (!w || text.empty()) return;
  const int index = instrument::WebIndex(text);
  // The first letter picks the control and the index the entry: "K2" checks clock mode 2. For the
  // lists an index out of range clears the selection.
  switch (text[0]) {
    case 'I': SetIndex(w->CB_TimeBase, index); break;
    case 'S': SetIndex(w->CB_Systemtakt, index); break;
    case 'K': w->CheckClockMode(index); break;
    case 'T': SetIndex(w->TriggerCombo, index); w->TriggerComboChange(); break;
    default: break;
  }
  update();
}
