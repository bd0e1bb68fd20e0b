/*
 * Edits the switching times of a week timer or, in daily mode, of a day timer, together with its
 * display colours, a hint and a run-time-editable flag. Times is the real data, and the list box
 * is a copy rebuilt from it after every change, so a list row and an index into Times mean the
 * same entry. Selecting a row loads that entry into the input controls, and changing a control
 * writes straight back to it. The Selected flag on an entry carries the selection across sorting
 * and rebuilding. Signal blockers and updating_ keep the dialog's own changes to the controls from
 * counting as user edits.
 */
#include "frontpanel/DLG_WochenSchaltuhr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>

#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Colors.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Locale.h"
#include "platform/QtText.h"
#include "platform/ui/Modal.h"

namespace {

// The lowest byte of a TColor is red and the third is blue, the reverse of the order in a CSS
// colour. 0xFF8000 gives the bytes 00, 80 and FF from the bottom up, hence "#0080ff". Padding each
// part to two digits keeps the string at six.
QString CssColour(TColor c) {
  return QStringLiteral("#%1%2%3")
      .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

QSpinBox* Spin(QWidget* parent, int maximum, int x, int y) {
  auto* s = new QSpinBox(parent);
  s->setRange(0, maximum);
  s->setGeometry(x, y, 48, 22);
  return s;
}

}  // namespace

// The controls are built and captioned before a signal is connected, so filling TagCombo here
// reaches no handler. Times is still empty at the end, so UpdateButtons leaves both delete buttons
// disabled.
TWochenUhr_Dlg::TWochenUhr_Dlg(bool daily, QWidget* parent) : TForm(parent), daily_(daily) {
  setObjectName(QStringLiteral("WochenUhr_Dlg"));
  setFixedSize(469, 302);
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  if (!globals::RuntimeMode) setWindowFlag(Qt::WindowContextHelpButtonHint, true);

  GroupBox3 = new QGroupBox(this);
  GroupBox3->setGeometry(8, 4, 200, 150);
  Label4 = new QLabel(QStringLiteral("H   :   M   :   S"), GroupBox3);
  Label4->setGeometry(12, 16, 170, 16);
  Label4->setStyleSheet(QStringLiteral("color: grey; font-weight: bold; font-style: italic;"));
  STD = Spin(GroupBox3, 23, 10, 34);
  MIN = Spin(GroupBox3, 59, 64, 34);
  SEK = Spin(GroupBox3, 59, 118, 34);
  TagCombo = new QComboBox(GroupBox3);
  TagCombo->setGeometry(10, 62, 156, 22);
  // A group box of their own makes the two radio buttons exclude each other, and one is checked
  // from the start, so an entry always has a definite action.
  GroupBox4 = new QGroupBox(GroupBox3);
  GroupBox4->setGeometry(10, 88, 90, 56);
  RB_Ein = new QRadioButton(GroupBox4);
  RB_Ein->setGeometry(8, 8, 76, 20);
  RB_Ein->setChecked(true);
  RB_Aus = new QRadioButton(GroupBox4);
  RB_Aus->setGeometry(8, 30, 76, 20);
  NeuBtn = new QPushButton(GroupBox3);
  NeuBtn->setGeometry(106, 92, 88, 24);

  Label3 = new QLabel(this);
  Label3->setGeometry(216, 4, 160, 16);
  ZeitenListbox = new QListWidget(this);
  ZeitenListbox->setGeometry(216, 22, 245, 104);
  ZeitenListbox->setFont(QFont(QStringLiteral("Courier New"), 9));
  DeleteBtn = new QPushButton(this);
  DeleteBtn->setGeometry(216, 130, 118, 24);
  DeleteAllBtn = new QPushButton(this);
  DeleteAllBtn->setGeometry(343, 130, 118, 24);

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setGeometry(8, 158, 200, 66);
  Label1 = new QLabel(GroupBox1);
  Label1->setGeometry(10, 18, 110, 18);
  Label2 = new QLabel(GroupBox1);
  Label2->setGeometry(10, 42, 110, 18);
  S_Zeichen = new QPushButton(GroupBox1);
  S_Zeichen->setGeometry(130, 18, 56, 18);
  S_BK = new QPushButton(GroupBox1);
  S_BK->setGeometry(130, 42, 56, 18);

  GroupBox2 = new QGroupBox(this);
  GroupBox2->setGeometry(216, 158, 245, 66);
  // Created before the two text labels, its siblings, so that they stack above it and it serves as
  // their background.
  S_Vorschau = new QLabel(GroupBox2);
  S_Vorschau->setGeometry(8, 16, 229, 44);
  S_Vorschau->setAutoFillBackground(true);
  const QFont preview(QStringLiteral("Arial"), -1, QFont::Bold);
  L_Vorschau = new QLabel(QStringLiteral("00:00:00:0"), GroupBox2);
  L_Vorschau->setGeometry(16, 18, 210, 20);
  L_Vorschau2 = new QLabel(QStringLiteral("00:00:00:0"), GroupBox2);
  L_Vorschau2->setGeometry(16, 38, 210, 20);
  for (QLabel* l : {L_Vorschau, L_Vorschau2}) {
    QFont f = preview;
    f.setPixelSize(16);
    l->setFont(f);
  }

  GB_Hint = new QGroupBox(this);
  GB_Hint->setGeometry(8, 228, 290, 44);
  HintEdit = new QLineEdit(GB_Hint);
  HintEdit->setGeometry(8, 16, 274, 22);
  cb_Editierbar = new QCheckBox(this);
  cb_Editierbar->setGeometry(8, 276, 290, 20);
  Button1 = new QPushButton(QStringLiteral("&OK"), this);
  Button1->setGeometry(306, 270, 75, 25);
  Button1->setDefault(true);
  Button2 = new QPushButton(this);
  Button2->setGeometry(386, 270, 75, 25);
  BindModalResult(Button1, mrOk);
  BindModalResult(Button2, mrCancel);

  TranslateCaptions();
  TagCombo->setVisible(!daily);

  connect(NeuBtn, &QPushButton::clicked, this, [this] { NeuBtnClick(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(DeleteAllBtn, &QPushButton::clicked, this, [this] { DeleteAllBtnClick(); });
  // Every way a row becomes selected loads it (a click, the arrow keys, a press dragged
  // onto another row), so the controls always show the entry an edit goes to.
  connect(ZeitenListbox, &QListWidget::itemSelectionChanged, this, [this] { ZeitenListboxClick(SelectedRow()); });
  connect(S_Zeichen, &QPushButton::clicked, this, [this] { S_ZeichenClick(); });
  connect(S_BK, &QPushButton::clicked, this, [this] { S_BKClick(); });
  // valueChanged and currentIndexChanged also fire when code sets the value, which is why loading
  // an entry needs updating_. The radio buttons use clicked, which setChecked does not emit.
  for (QSpinBox* s : {STD, MIN, SEK}) connect(s, &QSpinBox::valueChanged, this, [this] { ApplyEdit(); });
  connect(TagCombo, &QComboBox::currentIndexChanged, this, [this] { ApplyEdit(); });
  for (QRadioButton* b : {RB_Ein, RB_Aus}) connect(b, &QRadioButton::clicked, this, [this] { ApplyEdit(); });
  ShowColours();
  UpdateButtons();
}

TWochenUhr_Dlg::~TWochenUhr_Dlg() { ClearSwitchTimes(Times); }

void TWochenUhr_Dlg::TranslateCaptions() {
  TagCombo->clear();
  // The order is part of the data: EntryFromControls stores the index plus one as the day, so
  // Sunday must stay first (1) and Saturday last (7).
  for (const char* day : {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"})
    TagCombo->addItem(Q(Translate(day)));
  // Each row holds the German, English and French text in that order.
  SetLanguageCaptions({
      {GB_Hint, {"Hinweistext", "Hint", "Commentaire"}},
      {GroupBox1, {"Farben", "Colour", "Couleur"}},
      {GroupBox2, {"Vorschau", "Preview", "Pr\u00e9-visualisation"}},
      {GroupBox3, {"Schaltzeiten", "Alarm time", "Heure d\u00b4alarme"}},
      {Label1, {"Zeichenfarbe:", "System time:", "Heure syst\u00e8me:"}},
      {Label2, {"Hintergrund:", "Background:", "Fond:"}},
      {RB_Ein, {"E&IN", "O&N", "O&N"}},
      {RB_Aus, {"A&US", "O&FF", "O&FF"}},
      {Button2, {"&Abbrechen", "&Cancel", "&Annuler"}},
      {DeleteBtn, {"&L\u00f6schen", "&Delete", "&Effacer"}},
      {DeleteAllBtn, {"&Alle l\u00f6schen", "&Delete all", "&Effacer tout"}},
      {NeuBtn, {"&Neu >>>", "&Add >>>", "&Ajouter >>>"}},
      {Label3, {"Schaltfolge", "Sequence", "S\u00e9quence"}},
      {cb_Editierbar, {"Eigenschaften zur Laufzeit einstellbar", "&Editable at run-time", "&Modifiable en mode-RUN"}},
  });
  setWindowTitle(QString::fromUtf8(ByLanguage("Wochenschaltuhr", "Week timer", "Timer semaine")));
}

void TWochenUhr_Dlg::SetColours(TColor text, TColor background) {
  text_ = text;
  background_ = background;
  ShowColours();
}

void TWochenUhr_Dlg::ShowColours() {
  // A swatch is the colour itself, filled flat: a button's shading would show another
  // colour than the one the element gets. The keyboard's place shows in its border.
  const QString swatch = QStringLiteral(
      "QPushButton { background-color: %1; border: 1px solid #000000; }"
      " QPushButton:focus { border: 2px solid palette(highlight); }");
  S_Zeichen->setStyleSheet(swatch.arg(CssColour(text_)));
  S_BK->setStyleSheet(swatch.arg(CssColour(background_)));
  S_Vorschau->setStyleSheet(QStringLiteral("background: %1;").arg(CssColour(background_)));
  // Transparent, so that the background set on S_Vorschau shows through behind the text.
  for (QLabel* l : {L_Vorschau, L_Vorschau2})
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(CssColour(text_)));
}

// Hiding the box does not change its check mark, so Editable still returns the value given here.
void TWochenUhr_Dlg::SetEditable(bool editable, bool visible) {
  cb_Editierbar->setChecked(editable);
  cb_Editierbar->setVisible(visible);
}

bool TWochenUhr_Dlg::Editable() const { return cb_Editierbar->isChecked(); }

// Edits are already in Times when the dialog closes, with OK or with Cancel; only the returned
// result tells the caller which it was.
int TWochenUhr_Dlg::Execute() {
  FormShow();
  return ExecModal(*this);
}

// Takes the clock once, so the preview shows the date and time of opening and does not run on.
void TWochenUhr_Dlg::FormShow() {
  const TLocalDateTime now = Clock().LocalNow();
  L_Vorschau->setText(Q(userlocale::FormatTime(userlocale::ShortDateFormat(), now.Tm)));
  L_Vorschau2->setText(Q(userlocale::FormatTime(userlocale::LongTimeFormat(), now.Tm)));
  {
    // Without the blocker, a change of index would run ApplyEdit and could write Sunday into a
    // selected entry.
    const QSignalBlocker block(TagCombo);
    TagCombo->setCurrentIndex(0);
  }
  RefreshList();
  // The form sits in the middle of the screen, wherever the panel of its element lies;
  // a dialog with an owner would otherwise come up over the owner's window.
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

TSchaltZeit TWochenUhr_Dlg::EntryFromControls() const {
  TSchaltZeit e;
  e.Hour = static_cast<std::uint16_t>(STD->value());
  e.Minute = static_cast<std::uint16_t>(MIN->value());
  e.Second = static_cast<std::uint16_t>(SEK->value());
  // Day 0 marks an entry without a weekday. In weekly mode Wednesday has index 3 and is stored as
  // 4.
  e.Day = daily_ ? 0 : static_cast<std::uint16_t>(TagCombo->currentIndex() + 1);
  e.Action = RB_Ein->isChecked();
  return e;
}

// The new entry becomes the only selected one before the sort, because afterwards its position is
// unknown and RefreshList can find it only by the flag. The controls need no reloading, since they
// already hold its values.
void TWochenUhr_Dlg::NeuBtnClick() {
  for (auto& e : Times) e->Selected = false;
  auto entry = std::make_unique<TSchaltZeit>();
  entry->Assign(EntryFromControls());
  entry->Selected = true;
  Times.push_back(std::move(entry));
  SortSwitchTimes(Times);
  RefreshList();
}

// The list's current row is not the selection: a Tab into the list gives it one with
// nothing selected.
int TWochenUhr_Dlg::SelectedRow() const {
  const QList<QListWidgetItem*> selected = ZeitenListbox->selectedItems();
  // The answer is -1 when nothing is selected, and callers test for it before indexing Times.
  return selected.isEmpty() ? -1 : ZeitenListbox->row(selected.front());
}

void TWochenUhr_Dlg::DeleteBtnClick() {
  const int row = SelectedRow();
  if (row < 0) return;
  DeleteSwitchTime(Times, row);
  SortSwitchTimes(Times);
  RefreshList();
}

void TWochenUhr_Dlg::DeleteAllBtnClick() {
  const std::string question = ByLanguage("Liste mit Schaltzeiten komplett l\u00f6schen?", "Delete all times from list?",
                                          "Effacer toutes les heures de la liste ?");
  // Any answer other than Yes, including closing the question, leaves the list as it is.
  if (MessageDlg(question, mtConfirmation, mbYesNo) != mrYes) return;
  ClearSwitchTimes(Times);
  RefreshList();
}

// A row of -1 clears every Selected flag and leaves the controls as they are, ready as the values
// for a new entry.
void TWochenUhr_Dlg::ZeitenListboxClick(int row) {
  // Each setter below can fire ApplyEdit. With 05:06:07 in the controls and 10:20:30 being loaded,
  // the hour alone would otherwise store 10:06:07 in the entry before its minute and second were
  // read.
  updating_ = true;
  for (std::size_t i = 0; i < Times.size(); ++i) Times[i]->Selected = static_cast<int>(i) == row;
  if (row >= 0 && static_cast<std::size_t>(row) < Times.size()) {
    const TSchaltZeit& e = *Times[static_cast<std::size_t>(row)];
    // Day 0 of a daily entry would give index -1 and empty the combo box, so it is skipped.
    if (e.Day >= 1 && e.Day <= 7) TagCombo->setCurrentIndex(e.Day - 1);
    STD->setValue(e.Hour);
    MIN->setValue(e.Minute);
    SEK->setValue(e.Second);
    (e.Action ? RB_Ein : RB_Aus)->setChecked(true);
  }
  UpdateButtons();
  updating_ = false;
}

// With no row selected the controls only prepare a new entry, and nothing is written.
void TWochenUhr_Dlg::ApplyEdit() {
  const int row = SelectedRow();
  if (updating_ || row < 0 || static_cast<std::size_t>(row) >= Times.size()) return;
  TSchaltZeit& e = *Times[static_cast<std::size_t>(row)];
  e.Assign(EntryFromControls());
  // A changed time can move the entry, so row is not valid after this, and RefreshList goes by the
  // flags instead.
  SortSwitchTimes(Times);
  RefreshList();
}

void TWochenUhr_Dlg::RefreshList() {
  // Clearing a list with a selection emits itemSelectionChanged, which would call
  // ZeitenListboxClick with -1 and wipe the Selected flags before the loop below reads them.
  const QSignalBlocker block(ZeitenListbox);
  ZeitenListbox->clear();
  for (const auto& e : Times) ZeitenListbox->addItem(Q(e->ListText(!daily_)));
  for (std::size_t i = 0; i < Times.size(); ++i)
    if (Times[i]->Selected) ZeitenListbox->setCurrentRow(static_cast<int>(i));
  // Needed explicitly, since the blocked selection signal did not reach the handler that normally
  // updates the buttons.
  UpdateButtons();
}

void TWochenUhr_Dlg::UpdateButtons() {
  // Goes by the selection and not the current row, so tabbing into the list does not enable
  // deleting.
  DeleteBtn->setEnabled(SelectedRow() >= 0);
  DeleteAllBtn->setEnabled(ZeitenListbox->count() > 0);
}

void TWochenUhr_Dlg::S_ZeichenClick() {
  // The returned colour is taken unconditionally. ShowColours must follow, because the style
  // sheets hold the colour as text and do not track text_.
  text_ = PickColor(text_);
  ShowColours();
}

void TWochenUhr_Dlg::S_BKClick() {
  background_ = PickColor(background_);
  ShowColours();
}
