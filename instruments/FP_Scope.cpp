/*
 * Lets hot keys, the run-time state, the dialog and the web page operate a docked oscilloscope
 * window through the window's own lists and handlers. Hot keys and web input set a list's index
 * first and then call the window's change handler, so the handler sees the new choice. SaveState
 * reads the same lists back, and LoadState restores them. Window can be null, so the methods test
 * it before they use it; the level is taken over only while it is a finite number.
 */
#include "instruments/FP_Scope.h"

#include <QComboBox>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "instruments/Oscillograph.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/StringList.h"

namespace {

// A list's index one step on, kept within the list.
void Step(QComboBox* list, int by) {
  // At either end the index stays as it is: in a list of 5, index 4 plus 1 gives 5 and is dropped.
  // The callers run the change handler in that case too.
  const int i = list->currentIndex() + by;
  if (i >= 0 && i < list->count()) list->setCurrentIndex(i);
}

// These must stay the names SaveState writes, because the check in LoadState demands all of them;
// a key added here makes state saved without it fail that check.
const char* const kStateKeys[] = {"TimebaseIndex", "RangeAIndex", "RangeBIndex", "TriggerSignal",
                                  "TriggerPositiv", "ToolsVisible", "Triggervoltage"};

}  // namespace

TFP_Scope::TFP_Scope()
    : TInstrumentElement({" ---", "= A+", "= A-", "= B+", "= B-", "= T+", "= T-", "= TGS", "= TGD", "= TRG", "= PRT"}) {
  Hint = ByLanguage("2-Kanal-Scope", "2-Channel-Scope", "Oscilloscope\r2 canaux");
}

// ---- hot keys ----

void TFP_Scope::HotkeyDown(int action) {
  TOscillograph* w = Window;
  if (!w) return;
  // The numbers are positions in the constructor's caption list, where 0 is the empty choice;
  // moving a caption there shifts the cases here and in HotkeyUp.
  switch (action) {
    case 1: Step(w->RangeACombo, -1); w->RangeAComboChange(); break;
    case 2: Step(w->RangeACombo, 1); w->RangeAComboChange(); break;
    case 3: Step(w->RangeBCombo, -1); w->RangeBComboChange(); break;
    case 4: Step(w->RangeBCombo, 1); w->RangeBComboChange(); break;
    case 5: Step(w->CB_TimeBase, -1); w->CB_TimeBaseChange(); break;
    case 6: Step(w->CB_TimeBase, 1); w->CB_TimeBaseChange(); break;
    case 7: {
      // Unlike the range and time-base keys, this one wraps: after the last trigger source comes
      // index 0, so one key reaches them all.
      const int next = w->TriggerCombo->currentIndex() + 1;
      w->TriggerCombo->setCurrentIndex(next < w->TriggerCombo->count() ? next : 0);
      w->TriggerComboChange();
      break;
    }
    case 8: w->TriggerBtnClick(); break;
    case 9: w->SB_StartClick(); break;
    default: break;
  }
}

void TFP_Scope::HotkeyUp(int action) {
  if (action == 10 && Window) Window->PrintDirect();
}

// ---- block and state ----

void TFP_Scope::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  // The base class's part comes first in the block, so it has to be read before the size.
  TPanelElement::ReadFromStream(stream, r, version);
  ReadSize(r, scope::kMinWidth, scope::kMinHeight, scope::kMaxSize);
}

void TFP_Scope::SaveState(TIniFile& ini, const std::string& prefix) {
  if (!Window) return;
  const std::string s = prefix + "." + Designation;
  ini.WriteInteger(s, "TimebaseIndex", Window->CB_TimeBase->currentIndex());
  ini.WriteInteger(s, "TriggerSignal", Window->TriggerIndex());
  ini.WriteBool(s, "TriggerPositiv", Window->TriggerPositiv());
  ini.WriteInteger(s, "RangeAIndex", Window->RangeACombo->currentIndex());
  ini.WriteInteger(s, "RangeBIndex", Window->RangeBCombo->currentIndex());
  ini.WriteBool(s, "ToolsVisible", Window->ToolsVisible);
  ini.WriteFloat(s, "Triggervoltage", Window->Level);
}

bool TFP_Scope::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string s = prefix + "." + Designation;
  // Only the presence of the keys is tested here; neither their values nor the window are touched.
  if (checkOnly)
    return std::all_of(std::begin(kStateKeys), std::end(kStateKeys), [&](const char* k) { return ini.ValueExists(s, k); });
  TOscillograph* w = Window;
  if (!w) return true;
  const auto index = [&](QComboBox* list, const char* key) {
    // A missing key keeps the present choice, while a stored index outside the list, such as 9 in
    // a list of 5, leaves nothing selected.
    const int i = ini.ReadInteger(s, key, list->currentIndex());
    list->setCurrentIndex(i >= 0 && i < list->count() ? i : -1);
  };
  // The time base is set without its change event: a running sweep goes on.
  index(w->CB_TimeBase, "TimebaseIndex");
  w->SetTriggerIndex(ini.ReadInteger(s, "TriggerSignal", w->TriggerIndex()));
  w->SetTriggerPositiv(ini.ReadBool(s, "TriggerPositiv", w->TriggerPositiv()));
  index(w->RangeACombo, "RangeAIndex");
  index(w->RangeBCombo, "RangeBIndex");
  w->SetToolsVisible(ini.ReadBool(s, "ToolsVisible", w->ToolsVisible));
  const Extended level = ini.ReadFloat(s, "Triggervoltage", w->Level);
  if (std::isfinite(level)) w->Level = level;
  // The range handlers run after both range indices, the trigger and the level are in place, so
  // they work on the complete restored state.
  w->RangeAComboChange();
  w->RangeBComboChange();
  return true;
}

// ---- dialog ----

int TFP_Scope::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, 0);
  // The dialog edits this copy, so the window changes its colour only when the result is 1.
  int style = Window ? Window->FarbStil : 0;
  const std::vector<std::string> styles = {Translate("Blau"), Translate("Grün"), Translate("Gelb")};
  sheet.AddCaption(Translate("Farbe"));
  sheet.AddCombo(Translate("Anzeige"), style, styles, 80);
  instrument::AddHotkeyRows(*this, HotkeyActions);
  instrument::AddOptionRows(*this);
  const int result = Default_Dlg().ShowModal();
  if (result == 1 && Window) Window->SetFarbStil(style);
  return result;
}

// ---- web ----

void TFP_Scope::WriteDetailHtml(TStringList& lines) {
  if (!RuntimeEditable || !Window) {
    WriteOverviewHtml(lines);
    return;
  }
  TOscillograph& w = *Window;
  WriteFormHead(lines);
  lines.Add("<input style=\"width:" + std::to_string(DelphiRound(w.TriggerCombo->width() * 1.5L)) + "px;\" name=\"" +
            FieldName() + "\" type=\"text\" size=\"30\" maxlength=\"30\" value=\"" + FloatToText(w.Level) + "\"> " +
            w.SchwelleBtn->toolTip().toStdString() + "</BR>");
  // The letter given to each list is the one WebValue switches on to find the list again, so both
  // places must change together.
  SelectList(lines, w.CB_TimeBase, 'I');
  lines.Add("<HR>");
  SelectList(lines, w.RangeACombo, 'A');
  SelectList(lines, w.RangeBCombo, 'B');
  WriteFormTail(lines);
}

void TFP_Scope::WebValue(const std::string& text) {
  TOscillograph* w = Window;
  if (!w || text.empty()) return;
  const auto set = [&](QComboBox* list) {
    const int i = instrument::WebIndex(text);
    list->setCurrentIndex(i >= 0 && i < list->count() ? i : -1);
  };
  switch (text[0]) {
    case 'A': set(w->RangeACombo); w->RangeAComboChange(); break;
    case 'B': set(w->RangeBCombo); w->RangeBComboChange(); break;
    case 'I': set(w->CB_TimeBase); w->CB_TimeBaseChange(); break;
    case 'T': set(w->TriggerCombo); w->TriggerComboChange(); break;
    // Text that starts with none of the letters is taken as the trigger level, as sent by the text
    // field of the form.
    default: {
      const Extended level = TextToFloat(text);
      if (std::isfinite(level)) w->Level = level;
    }
  }
  update();
}
