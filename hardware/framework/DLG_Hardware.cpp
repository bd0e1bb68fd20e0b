/*
 * Edits the hardware connections of a settings file and shows a driver's maker links. LoadFromIni
 * turns the file's known keys into rows of Grid, which holds the data, and RebuildList copies them
 * into NewGrid, where item i stands for Grid row i + 1. SelectionChanged derives SelectedRow and
 * the state of ChangeBtn from that list, ChangeClick writes a new value into the Grid rows and
 * rebuilds the list, and SaveToIni carries Grid back to the file. The links window stands apart
 * and works on a links file passed in by its caller.
 */
#include "hardware/framework/DLG_Hardware.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <set>

#include "core/ByteSequence.h"
#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/framework/IO_Framework.h"
#include "hardware/framework/IO_Joyst.h"
#include "hardware/framework/IO_MIDI.h"
#include "hardware/framework/IO_srial.h"
#include "platform/Browser.h"
#include "platform/Dialogs.h"
#include "platform/IniFiles.h"
#include "platform/QtText.h"
#include "platform/Shell.h"
#include "platform/StringList.h"
#include "platform/ui/Modal.h"

namespace {

// Pairs a settings key with the kind shown in the third column. ChangeClick picks the editor by
// kind, so keys that share one, such as Device and DeviceIndex, are edited alike and can be
// changed together.
struct TConnectionKey {
  const char* Key;
  const char* Kind;
};
// In the order the rows of one section appear.
constexpr TConnectionKey kKeys[] = {
    {"Basisadresse", "PORT"}, {"COM", "COM"},          {"LPT", "LPT"},         {"Device", "ID"},        {"DeviceIndex", "ID"},
    {"Joystick#", "JOYST"},   {"MIDIIN", "MIDI IN"},   {"MIDIOUT", "MIDI OUT"}, {"ADDRESS", "ADDRESS"},
};
// Written for a row only when the row is of that key's own kind.
bool OwnKindOnly(const std::string& key) { return key == "MIDIIN" || key == "MIDIOUT" || key == "ADDRESS"; }

// Accepts a number only when it fills the whole text between outer spaces. from_chars takes no
// leading plus, so that is skipped by hand: " +12 " gives 12, while "12a", an empty text and a
// number beyond int give nullopt.
std::optional<int> DecimalInt(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const char* b = text.data() + first;
  const char* e = text.data() + last + 1;
  if (*b == '+') ++b;
  int v = 0;
  const auto [end, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || end != e) return std::nullopt;
  return v;
}

}  // namespace

THardware_Dlg::THardware_Dlg(QWidget* parent) : TForm(parent) {
  setObjectName(QStringLiteral("Hardware"));
  setWindowTitle(QStringLiteral("Hardware"));
  setFixedSize(581, 291);
  Grid = new QTableWidget(1, 4, this);
  Grid->setGeometry(8, 8, 565, 240);
  for (int c = 0; c < 4; ++c) Grid->setColumnWidth(c, std::array{86, 242, 68, 44}[static_cast<std::size_t>(c)]);
  Grid->verticalHeader()->setDefaultSectionSize(16);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  NewGrid = new QTreeWidget(this);
  NewGrid->setGeometry(8, 8, 565, 240);
  NewGrid->setColumnCount(4);
  NewGrid->setRootIsDecorated(false);
  NewGrid->setAlternatingRowColors(true);
  NewGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  NewGrid->setUniformRowHeights(true);
  NewGrid->header()->setFixedHeight(22);
  for (int c = 0; c < 4; ++c) NewGrid->setColumnWidth(c, std::array{90, 230, 70, 200}[static_cast<std::size_t>(c)]);
  // Both views have the same rectangle; raising the tree puts it over the table, which then serves
  // as storage only.
  NewGrid->raise();
  ChangeBtn = new QPushButton(Q(ByLanguage("&Ändern...", "&Modify...", "&Modifier...")), this);
  ChangeBtn->setGeometry(8, 256, 100, 27);
  ChangeBtn->setEnabled(false);
  OK_Btn = new QPushButton(QStringLiteral("&OK"), this);
  OK_Btn->setGeometry(385, 256, 90, 27);
  OK_Btn->setDefault(true);
  CancelBtn = new QPushButton(Q(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")), this);
  CancelBtn->setGeometry(483, 256, 90, 27);
  // Buttons at least as wide as their texts; OK and Cancel stay at the right edge.
  for (QPushButton* b : {ChangeBtn, OK_Btn, CancelBtn})
    b->resize(std::max(b->width(), b->sizeHint().width()), b->height());
  // Cancel has to be placed first because OK is measured from it. The edge 573 is that of the
  // list, 8 + 565; with both buttons 90 wide Cancel lands at 483 and OK at 483 - 8 - 90 = 385.
  CancelBtn->move(573 - CancelBtn->width(), CancelBtn->y());
  OK_Btn->move(CancelBtn->x() - 8 - OK_Btn->width(), OK_Btn->y());
  BindModalResult(OK_Btn, mrOk);
  BindModalResult(CancelBtn, mrCancel);
  QObject::connect(ChangeBtn, &QPushButton::clicked, this, [this] { ChangeClick(); });
  QObject::connect(NewGrid, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  QObject::connect(NewGrid, &QTreeWidget::itemDoubleClicked, this, [this] { ChangeClick(); });
  const char* headers[3][4] = {{"Bezeichnung", "Name", "Verbindung", "Wert"},
                               {"Designation", "Name", "Connection", "Value"},
                               {"Désignation", "Nom", "Connexion", "Valeur"}};
  // The clamp keeps the index inside the three rows of headings. They are stored as ordinary cells
  // in row 0 of Grid, from where RebuildList takes them for the visible list.
  const int lang = std::clamp(globals::LanguageIndex, 0, 2);
  for (int c = 0; c < 4; ++c) Grid->setItem(0, c, new QTableWidgetItem(QString::fromUtf8(headers[lang][c])));
}

// A cell that was never filled reads as an empty text.
std::string THardware_Dlg::Cell(int c, int r) const {
  const QTableWidgetItem* item = Grid->item(r, c);
  return item ? item->text().toStdString() : std::string();
}

int THardware_Dlg::DataRows() const { return Grid->rowCount() - 1; }

void THardware_Dlg::SetRow(int r, const std::string& section, const std::string& name, const std::string& kind,
                           const std::string& value) {
  const std::string texts[4] = {section, name, kind, value};
  for (int c = 0; c < 4; ++c) Grid->setItem(r, c, new QTableWidgetItem(Q(texts[c])));
}

void THardware_Dlg::LoadFromIni(const std::filesystem::path& file) {
  TIniFile ini(file);
  TStringList sections;
  ini.ReadSections(sections);
  // Cutting back to one row drops the data of the previous opening and keeps the headings.
  Grid->setRowCount(1);
  // Every opening starts with nothing selected, whatever the last one left.
  NewGrid->clear();
  for (int s = 0; s < sections.Count(); ++s) {
    const std::string section = sections[s];
    // A section yields one row for each known key it contains, so a driver with both MIDIIN and
    // MIDIOUT appears twice under the same section and name. A section without such a key yields
    // none.
    for (const auto& k : kKeys) {
      if (!ini.ValueExists(section, k.Key)) continue;
      const int r = Grid->rowCount();
      Grid->setRowCount(r + 1);
      SetRow(r, section, ini.ReadString(section, "Name", ""), k.Kind, ini.ReadString(section, k.Key, ""));
    }
  }
  // Only the heading row is left, so no known key was found. The flag makes the placeholder row
  // unselectable in RebuildList and keeps ChangeBtn disabled.
  noHardware_ = Grid->rowCount() == 1;
  if (noHardware_) {
    Grid->setRowCount(2);
    SetRow(1, "-", ByLanguage("Projekt verwendet keine Hardware", "No hardware devices in project",
                              "Aucun module matériel dans le projet"),
           "-", "-");
  }
  // The device lists must be current before the rebuild, which looks up the MIDI names in them.
  RefreshMidiDeviceLists();
  RebuildList();
}

// Clearing the tree deletes its items, so the selection is remembered as positions and set again
// on the new items. This works because rows keep their order between two rebuilds; LoadFromIni
// clears the tree beforehand so that no old position is carried into another file.
void THardware_Dlg::RebuildList() {
  std::set<int> selected;
  for (QTreeWidgetItem* item : NewGrid->selectedItems()) selected.insert(NewGrid->indexOfTopLevelItem(item));
  NewGrid->clear();
  QStringList headers;
  for (int c = 0; c < 4; ++c) headers << Q(Cell(c, 0));
  NewGrid->setHeaderLabels(headers);
  for (int r = 1; r < Grid->rowCount(); ++r) {
    std::string value = Cell(3, r);
    const std::string kind = Cell(2, r);
    if (kind == "MIDI IN" || kind == "MIDI OUT") {
      const auto& list = kind == "MIDI IN" ? MidiInDeviceList() : MidiOutDeviceList();
      const std::optional<int> n = DecimalInt(value);
      // Only the displayed text becomes a device name; Grid keeps the number that is saved. With
      // two devices "1" shows the second name, while "7" or a text that is no number is shown as
      // stored.
      if (n && *n >= 0 && *n < static_cast<int>(list.size())) value = list[static_cast<std::size_t>(*n)];
    }
    auto* item = new QTreeWidgetItem(QStringList{Q(Cell(0, r)), Q(Cell(1, r)), Q(kind), Q(value)});
    // Without the selectable flag the placeholder can be seen but never becomes part of a
    // selection.
    if (noHardware_) item->setFlags(Qt::ItemIsEnabled);
    NewGrid->addTopLevelItem(item);
    if (selected.count(r - 1)) item->setSelected(true);
  }
  // The columns take at least the room of their headings and texts in every language;
  // the last one takes what is left.
  constexpr std::array<int, 3> kDesigned = {90, 230, 70};
  for (int c = 0; c < 3; ++c) {
    NewGrid->resizeColumnToContents(c);
    const int heading = NewGrid->header()->sectionSizeHint(c);
    NewGrid->setColumnWidth(c, std::max({kDesigned[static_cast<std::size_t>(c)], heading, NewGrid->columnWidth(c)}));
  }
  NewGrid->resizeColumnToContents(3);
  // The left edge of the last column is the sum of the other three widths, so they must be final
  // by now. With 90 + 230 + 70 = 390 and a frame of 1 the room is 565 - 2 - 390 = 173.
  const int room = NewGrid->width() - 2 * NewGrid->frameWidth() - NewGrid->header()->sectionPosition(3);
  NewGrid->setColumnWidth(3, std::max(room, NewGrid->columnWidth(3)));
  SelectionChanged();
}

// Walks the list from the top, so SelectedRow is the topmost selected row and not the one clicked
// first: with items 2 and 4 selected it is 3. The kinds are compared through Grid. Mixed kinds
// leave SelectedRow set and only disable the button.
void THardware_Dlg::SelectionChanged() {
  SelectedRow = 0;
  std::string kind;
  bool same = true;
  for (int i = 0; i < NewGrid->topLevelItemCount(); ++i) {
    if (!NewGrid->topLevelItem(i)->isSelected()) continue;
    const std::string k = Cell(2, i + 1);
    if (SelectedRow == 0) {
      SelectedRow = i + 1;
      kind = k;
    } else if (k != kind) {
      same = false;
    }
  }
  ChangeBtn->setEnabled(SelectedRow > 0 && same && !noHardware_);
}

void THardware_Dlg::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  SelectionChanged();
}

void THardware_Dlg::ChangeClick() {
  // A double click on an item also leads here, past the disabled button, so the state is checked
  // again.
  if (!ChangeBtn->isEnabled() || SelectedRow <= 0) return;
  std::vector<int> rows;
  for (int i = 0; i < NewGrid->topLevelItemCount(); ++i)
    if (NewGrid->topLevelItem(i)->isSelected()) rows.push_back(i + 1);
  const std::string kind = Cell(2, SelectedRow);
  const std::string stored = Cell(3, SelectedRow);
  // These kinds are edited as text; the others store a number that is chosen from a list.
  const bool text = kind == "PORT" || kind == "ID" || kind == "ADDRESS";
  int index = 0;
  if (!text) {
    const std::optional<int> n = DecimalInt(stored);
    // Stops before the dialog is filled, so a stored text that is no number leaves every selected
    // row unchanged.
    if (!n) {
      MessageDlg("'" + stored + "' is not a valid integer value", mtError, {mbOK});
      return;
    }
    index = *n;
  }
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.HelpContext = 0;
  dlg.SetCaption(rows.size() == 1 ? Cell(1, SelectedRow) : kind);
  TPropScrollbox& sheet = *dlg.PropScrollbox;
  sheet.Clear();
  std::string textValue = stored;
  std::vector<std::string> items;
  std::vector<int> numbers;  // the number each entry stands for
  std::string prefix;        // of an entry named by its number
  int width = 120;
  if (kind == "COM") {
    items = ComListEntries(Translate("Kein"), "COM", 99);
    prefix = "COM";
    width = kComListWidth;
  } else if (kind == "LPT") {
    items = {Translate("Kein"), "LPT1", "LPT2", "LPT3"};
    prefix = "LPT";
  } else if (kind == "JOYST") {
    // This call is handed numbers as well, since a joystick's place in the list need not be its
    // number.
    JoystickChoices(index, items, numbers);
    width = 200;
  } else if (kind == "MIDI OUT" || kind == "MIDI IN") {
    RefreshMidiDeviceLists();
    items = kind == "MIDI IN" ? MidiInDeviceList() : MidiOutDeviceList();
    width = 200;
  }
  if (!text) {
    // For the kinds that left numbers empty, the position in the list is itself the number to
    // store.
    if (numbers.empty())
      for (int i = 0; i < static_cast<int>(items.size()); ++i) numbers.push_back(i);
    // A value the list does not hold (a device this machine does not report, a
    // port beyond the list) is shown as such and stays until the user picks another.
    if (std::find(numbers.begin(), numbers.end(), index) == numbers.end()) {
      items.push_back(prefix + std::to_string(index) + NotPresentHere());
      numbers.push_back(index);
    }
    // From here index is a position in the list and no longer the stored number. A stored LPT
    // value of 5 is missing from 0 to 3, so it was appended as fifth entry; index becomes 4, and
    // numbers[4] gives 5 back if the user confirms without another choice.
    index = static_cast<int>(std::find(numbers.begin(), numbers.end(), index) - numbers.begin());
  }
  if (text) {
    sheet.AddEdit(kind, textValue, kind == "ADDRESS" ? 15 : 4, 120);
  } else {
    sheet.AddCombo(kind, index, items, width);
  }
  if (dlg.ShowModal() != mrOk) return;
  std::string value;
  if (kind == "PORT" || kind == "ID") {
    // Passing the input through a word and back stores it in the form Hex4 gives, not as it was
    // typed.
    value = Hex4(HexToWord(textValue));
  } else if (kind == "ADDRESS") {
    value = textValue;
  } else if (index >= 0 && index < static_cast<int>(numbers.size())) {
    value = std::to_string(numbers[static_cast<std::size_t>(index)]);
  } else {
    // An index outside the list selects no number, so the value the dialog started from is used.
    value = stored;
  }
  // One result goes to all selected rows. It changes Grid alone; the file is written only by
  // SaveToIni.
  for (int r : rows) Grid->setItem(r, 3, new QTableWidgetItem(Q(value)));
  RebuildList();
}

void THardware_Dlg::SaveToIni(const std::filesystem::path& file) {
  TIniFile ini(file);
  for (int r = 1; r < Grid->rowCount(); ++r) {
    const std::string section = Cell(0, r);
    const std::string kind = Cell(2, r);
    const std::string value = Cell(3, r);
    for (const auto& k : kKeys) {
      // Only keys already present in the section are overwritten, so saving adds none. The
      // placeholder row passes through without effect, as its section holds no known key.
      if (!ini.ValueExists(section, k.Key)) continue;
      // Keeps the values of a section with both MIDI directions apart: the MIDI IN row passes over
      // MIDIOUT, and the other way round.
      if (OwnKindOnly(k.Key) && kind != k.Kind) continue;
      ini.WriteString(section, k.Key, value);
    }
  }
  ini.UpdateFile();
}

THardware_Dlg& Hardware_Dlg() { return ApplicationWindow<THardware_Dlg>(); }

bool EditHardwareSettings(const std::filesystem::path& file) {
  THardware_Dlg& dlg = Hardware_Dlg();
  // The shared dialog is loaded afresh at each opening, which discards edits left in Grid by a
  // cancelled one.
  dlg.LoadFromIni(file);
  dlg.HelpContext = 5600;
  if (ExecModal(dlg) != mrOk) return false;
  dlg.SaveToIni(file);
  return true;
}

// ---- maker's links ----

THerstellerDlg::THerstellerDlg(QWidget* parent) : TForm(parent) {
  setObjectName(QStringLiteral("HerstellerInfo"));
  setWindowState(Qt::WindowMaximized);
  auto* layout = new QVBoxLayout(this);
  GroupBox = new QGroupBox(
      Q(ByLanguage("Internet aufrufen...", "Retrieve information from...", "Recherchez l´information de...")), this);
  auto* rows = new QVBoxLayout(GroupBox);
  // Pointers to the member pointers let one loop create the three rows and fill all six fields.
  QLineEdit** edits[3] = {&LinkEdit1, &LinkEdit2, &LinkEdit3};
  QPushButton** buttons[3] = {&LinkBtn1, &LinkBtn2, &LinkBtn3};
  for (int i = 0; i < 3; ++i) {
    auto* row = new QHBoxLayout;
    QLineEdit* edit = new QLineEdit(GroupBox);
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("background: #ffffe1;"));
    QPushButton* button = new QPushButton(QStringLiteral("Link %1").arg(i + 1), GroupBox);
    // The text is read at the click, so a link the user has just changed is the one opened.
    QObject::connect(button, &QPushButton::clicked, this, [this, edit] { ShowLink(edit->text().toStdString()); });
    row->addWidget(edit, 1);
    row->addWidget(button);
    rows->addLayout(row);
    *edits[i] = edit;
    *buttons[i] = button;
  }
  layout->addWidget(GroupBox);
  BrowserArea = new QWidget(this);
  BrowserArea->installEventFilter(this);
  layout->addWidget(BrowserArea, 1);
}

// The control was created on BrowserArea, which Qt deletes with the other children in the base
// destructor. Releasing it here ends it while that widget still exists.
THerstellerDlg::~THerstellerDlg() { browser_.reset(); }

void THerstellerDlg::OpenFirstLink() {
  // The area is measured as it is now, possibly before the window is shown; eventFilter corrects
  // the bounds at each later resize.
  browser_ = browser::CreateBrowserControl(BrowserArea, {0, 0, BrowserArea->width(), BrowserArea->height()});
  if (!browser_) return;
  for (const QLineEdit* edit : {LinkEdit1, LinkEdit2, LinkEdit3})
    if (!edit->text().isEmpty()) {
      browser_->Navigate(edit->text().toStdString(), false);
      return;
    }
}

void THerstellerDlg::ShowLink(const std::string& url) {
  if (browser_)
    browser_->Navigate(url, false);
  else
    OpenDocument(url);
}

bool THerstellerDlg::eventFilter(QObject* watched, QEvent* event) {
  // The window opens maximised and may be resized: the page follows the area.
  if (watched == BrowserArea && event->type() == QEvent::Resize && browser_)
    browser_->SetBounds({0, 0, BrowserArea->width(), BrowserArea->height()});
  // Every event is passed on, so the filter only observes the resize and does not consume it.
  return TForm::eventFilter(watched, event);
}

// The edits must be filled before OpenFirstLink, which reads them to choose its page. The dialog
// lives on the stack until the end, so the texts can still be read after it closes. Its result is
// not examined: the links are written back however the window was closed.
void ShowManufacturerInfo(TIOInterface& driver, TIniFile* links) {
  THerstellerDlg dlg;
  std::string caption = driver.Name;
  // Turns the first carriage return of the name into a space, so a name of two lines gives a title
  // of one.
  if (const auto cr = caption.find('\r'); cr != std::string::npos) caption[cr] = ' ';
  dlg.setWindowTitle(Q(caption));
  const std::string section = driver.ClassName();
  QLineEdit* edits[3] = {dlg.LinkEdit1, dlg.LinkEdit2, dlg.LinkEdit3};
  if (links)
    for (int i = 0; i < 3; ++i) edits[i]->setText(Q(links->ReadString(section, "Link" + std::to_string(i + 1), "")));
  dlg.OpenFirstLink();
  ExecModal(dlg);
  if (!links) return;
  try {
    for (int i = 0; i < 3; ++i) links->WriteString(section, "Link" + std::to_string(i + 1), edits[i]->text().toStdString());
    links->UpdateFile();
  } catch (const std::exception&) {
    // The links stay as they were on disk; the user loses only this edit.
  }
}
