/*
 * Lists the .est files of the project directory and hands the chosen one to
 * panel::SettingsLoadHook. Choosing and loading are separate steps: Select only moves the choice,
 * and LoadSelected loads whatever is chosen. Clicks, keys, drags, hotkeys and web values set the
 * choice first and then load, while a restored state or default only selects. An index means the
 * same entry in files_ and in the list widget, because FillList rebuilds both together.
 */
#include "frontpanel/FP_Setliste.h"

#include <QFocusEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <filesystem>

#include "core/Colors.h"
#include "core/Format.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "frontpanel/InputControls.h"
#include "platform/Files.h"
#include "platform/FlagScope.h"
#include "platform/HtmlEscape.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"
#include "platform/StringList.h"

TSetliste::TSetliste() : List(new QListWidget(this)) {
  HintergrundFarbe = 0;
  List->setFrameShape(QFrame::NoFrame);
  List->setSelectionMode(QAbstractItemView::SingleSelection);
  // Keys and focus changes arrive at the list itself, mouse events at its viewport, so eventFilter
  // has to watch both.
  List->installEventFilter(this);
  List->viewport()->installEventFilter(this);
  QFont font(FontFamilyFor("Arial"));
  List->setFont(font);
  // Qt reports a click on the entry already chosen too, so clicking it again loads its file once
  // more.
  QObject::connect(List, &QListWidget::itemClicked, [this] { LoadSelected(); });
  panel::PassDoubleClicks(*List, [this] { ElementDblClick(); });
  panel::PassDoubleClicks(*List->viewport(), [this] { ElementDblClick(); });
  Hint = ByLanguage("Setliste", "Setlist", "Liste de r\u00e9glages");
  panel::AddHotkeys(*this, 10, [this](THotkey* h) { HotkeyDown(h); },
                    {" ---", "= MIN", "= MAX", "= RST", "= INC", "= DEC"});
  SetSize(96, 128);
  ElementResized(0, 0, Width, Height);
  ColourList();
}

// The list is a child widget and outlives this destructor; without the removal its last events
// would still be sent to a half-destroyed filter.
TSetliste::~TSetliste() {
  List->viewport()->removeEventFilter(this);
  List->removeEventFilter(this);
}

void TSetliste::FillList() {
  files_.clear();
  const std::filesystem::path& dir = globals::ProjectDir;
  // With an error code, a directory that cannot be opened gives an empty list instead of an
  // exception.
  std::error_code ec;
  if (!dir.empty())
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      const std::string name = entry.path().filename().string();
      // The extension matches in any case, so "Live.EST" is listed; a directory with that ending
      // is not.
      if (SameText(files::ExtractFileExt(name), ".est") && !entry.is_directory(ec)) files_.push_back(name);
    }
  // Ties under case folding keep a fixed order too, so an index always means one file.
  std::sort(files_.begin(), files_.end(), [](const std::string& a, const std::string& b) {
    const int c = QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  const QSignalBlocker quiet(List);
  List->clear();
  for (std::size_t i = 0; i < files_.size(); ++i) List->addItem(QString::fromStdString(EntryText(static_cast<int>(i))));
  // Leaves nothing chosen; a caller that wants to keep the choice must select it again, as
  // LoadSelected does.
  List->setCurrentRow(-1);
}

std::string TSetliste::EntryText(int index) const {
  std::string text;
  EntryText(index, text);
  return text;
}

void TSetliste::EntryText(int index, std::string& out) const {
  if (index < 0 || index >= Count()) {
    out.clear();
    return;
  }
  const std::string& file = files_[static_cast<std::size_t>(index)];
  const std::size_t dot = file.rfind('.');
  // Cuts at the last dot only: "Song.1.est" shows as "Song.1".
  out.assign(file, 0, dot == std::string::npos ? file.size() : dot);
}

int TSetliste::SelectedIndex() const {
  const int row = List->currentRow();
  // The current row can exist without being selected, so both are required; -1 means no choice.
  return row >= 0 && row < Count() && List->item(row)->isSelected() ? row : -1;
}

void TSetliste::Select(int index) {
  const QSignalBlocker quiet(List);
  // An index outside the list clears the choice, so callers may pass -1, or 0 for an empty list,
  // unchecked.
  if (index >= 0 && index < Count()) {
    List->setCurrentRow(index);
  } else {
    List->setCurrentRow(-1);
    List->clearSelection();
  }
}

void TSetliste::LoadSelected(bool fromWeb) {
  const int index = SelectedIndex();
  if (index < 0) return;
  // The path is fixed before the hook runs and before FillList renumbers the entries.
  const std::string file = (globals::ProjectDir / EntryFile(index)).string();
  {
    // The braces end both flags right after the hook, so the refill below runs without them.
    const TFlagScope loading(panel::SetListLoading, true);
    const TFlagScope web(panel::SetListWebLoading, fromWeb);
    if (panel::SettingsLoadHook) panel::SettingsLoadHook(file);
  }
  FillList();
  Select(index);
}

void TSetliste::HotkeyDown(THotkey* hotkey) {
  const int i = SelectedIndex(), last = Count() - 1;
  switch (hotkey->ActionIndex) {
    case 1: Select(0); break;
    case 2: Select(last); break;
    case 3: Select(DefaultIndex); break;
    case 4:
      // From no choice (-1) this selects entry 0. With three entries, 1 moves to 2, while 2 stays
      // and LoadSelected below loads it again.
      if (i < last) Select(i + 1);
      break;
    case 5:
      if (i > 0) Select(i - 1);
      break;
    default: break;
  }
  LoadSelected();
}

void TSetliste::ColourList() { inputs::SetPaletteColours(*List, HintergrundFarbe, fontColor_); }

void TSetliste::SetFontColor(TColor colour) {
  fontColor_ = colour;
  ColourList();
  update();
}

void TSetliste::SetHintergrundFarbe(TColor color) {
  // Compared first, since the base call is given the new colour to store.
  const bool changed = color != HintergrundFarbe;
  TPanelElement::SetHintergrundFarbe(color);
  if (changed) ColourList();
}

void TSetliste::ElementResized(int, int, int, int) {
  const int f = FrameWidth();
  List->setGeometry(f, f, std::max(0, Width - 2 * f), std::max(0, Height - 2 * f));
}

// Leaving the list for another control drops the choice; the window losing
// activation or a menu opening does not. A key that moves the choice loads it, as
// a click does, and so does a press dragged to another entry before its release
// (the list reports no click for it).
bool TSetliste::eventFilter(QObject* watched, QEvent* event) {
  if (watched == List->viewport()) {
    const QEvent::Type type = event->type();
    // Returning false throughout this branch lets the list handle the mouse as usual; the filter
    // only observes.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
      return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const int row = List->indexAt(mouse->position().toPoint()).row();
    // Qt sends a double click in place of the second press, so it has to record the row as well.
    if (type != QEvent::MouseButtonRelease) {
      pressedRow_ = row;
      // The filter runs before the list sees the press, so this is still the old choice.
      choiceBeforePress_ = SelectedIndex();
    } else if (row < 0 || row != pressedRow_) {
      // After the list has taken the release: the entry it ends on, or the choice
      // the drag moved to when it ends beside the entries.
      QMetaObject::invokeMethod(
          List,
          [this, onEntry = row >= 0] {
            // Pressed on row 2 and released on row 4, entry 4 is loaded. Released below the
            // entries, it loads only if the drag moved the choice. A release on the pressed row
            // never gets here, as itemClicked covers it.
            if (onEntry || SelectedIndex() != choiceBeforePress_) LoadSelected();
          },
          Qt::QueuedConnection);
    }
    return false;
  }
  if (watched == List && event->type() == QEvent::KeyPress) {
    const int before = SelectedIndex();
    // Handing the key to the list by hand allows comparing the choice before and after. A direct
    // event() call bypasses the filters, so this does not recurse; the cast is needed because
    // QListWidget's own event() is protected.
    static_cast<QObject*>(List)->event(event);
    // Down on the last entry changes nothing and therefore loads nothing.
    if (SelectedIndex() != before) LoadSelected();
    // A key the list leaves goes on to the panel as before (it ignores it once more).
    return event->isAccepted();
  }
  if (watched == List && event->type() == QEvent::FocusOut) {
    if (inputs::FocusMovedToAnotherControl(event)) Select(-1);
    return false;
  }
  return TPanelElement::eventFilter(watched, event);
}

void TSetliste::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  w.WriteInteger(fontColor_);
  w.WriteInteger(DefaultIndex);
}

void TSetliste::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  SetFontColor(static_cast<TColor>(r.ReadInteger()));
  DefaultIndex = r.ReadInteger();
  // Shows the default without loading its file; if the list does not reach that far, nothing is
  // chosen.
  Select(DefaultIndex);
  update();
}

int TSetliste::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, 18140);
  TColor font = fontColor_, background = HintergrundFarbe;
  sheet.AddColor(Translate("Text"), font);
  // The colour is offered only when the element shows its own background. Otherwise the local copy
  // stays as it was and the setter below finds no change.
  if (!AdaptBackground && !BisteTransparent) sheet.AddColor(Translate("Hintergrund"), background);
  panel::AddHotkeyRows(sheet, *this);
  panel::AddHintRows(*this);
  const int result = Default_Dlg().ShowModal();
  SetFontColor(font);
  SetHintergrundFarbe(background);
  update();
  return result;
}

void TSetliste::SaveState(TIniFile& ini, const std::string& prefix) {
  // Stores -1 when nothing is chosen; LoadState passes it to Select, which then clears the choice.
  ini.WriteInteger(prefix + "." + Designation, "Index", SelectedIndex());
}

// Selects the stored entry without loading its file; an index beyond the list is ignored.
bool TSetliste::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string section = prefix + "." + Designation;
  if (checkOnly) return ini.ValueExists(section, "Index");
  const int index = ini.ReadInteger(section, "Index", DefaultIndex);
  if (index < Count()) Select(index);
  return true;
}

void TSetliste::WriteDetailHtml(TStringList& lines) {
  WriteTitleHtml(lines);
  lines.Add("</BR>");
  lines.Add("<form style=\"display:inline;\" action=\"" + panel::WebFormPrefix + "/Submit\">");
  // One and a half times the width on the panel: a list of 90 pixels becomes 135.
  lines.Add("<select style=\"width:" + std::to_string(DelphiRound(List->width() * 1.5L)) +
            "px; color:" + ColorToHtml(fontColor_) + ";BACKGROUND-COLOR:" + ColorToHtml(HintergrundFarbe) +
            " \" name=\"" + inputs::FieldName(*this) + "\">");
  // Each option's value is its list index, the number WebValue expects back.
  const int selected = SelectedIndex();
  for (int i = 0; i < Count(); ++i)
    lines.Add("<option VALUE=\"" + std::to_string(i) + (i == selected ? "\"selected>" : "\">") +
              HtmlEscape(EntryText(i)));
  lines.Add("</select>");
  inputs::WriteSubmitLines(lines);
}

void TSetliste::WriteControlsHtml(TStringList& lines) { inputs::WriteSingleAreaMap(*this, lines); }

// A value that is not an integer comes from a remote browser and is ignored; an
// index outside the list selects nothing, which loads nothing.
void TSetliste::WebValue(const std::string& text) {
  int index = 0;
  if (!TryStrToInt(text, index)) return;
  Select(index);
  // Takes the same path as a click, but with the web flag raised while the hook runs.
  LoadSelected(true);
}
