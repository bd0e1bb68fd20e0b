/*
 * Lets the user edit an LCD's screens in one dialog, with a live preview, and the format of a
 * single insert in a second one. The edit handlers write straight into the selected insert of the
 * editor's own Screens and then call UpdateView, which brings list, fields and preview back in
 * line with that data. Code that sets controls from data mostly blocks their signals, since the
 * same signals run the edit handlers. InstallLCDForm joins the editor to the driver: Load copies a
 * driver's screens in, Rows sets the controls and adds the dialog row, and Take copies back only
 * into the driver remembered in LoadedFor.
 */
#include "hardware/modules/DLG_LCD.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/modules/IO_LCD.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "platform/ui/Modal.h"

namespace {

// The one shared editor, or null. LCDDlg creates it on demand; FreeLCDDlg and the destructor reset
// it, so it doesn't dangle after a delete.
TLCDDlg* gEditor = nullptr;

// The parent widget owns what is made here and deletes it with itself, so the dialogs keep plain
// pointers and never free them.
template <class W>
W* LcdAt(QWidget* parent, int x, int y, int w, int h) {
  auto* widget = new W(parent);
  widget->setGeometry(x, y, w, h);
  return widget;
}

QPushButton* Button(QWidget* parent, int x, int y, int w) { return LcdAt<QPushButton>(parent, x, y, w, 25); }

// The monospace face with the metrics the preview's cells are made for.
QFont PreviewFont(bool bold) {
  QFont f("Liberation Mono");
  f.setStyleHint(QFont::Monospace);
  // Set in pixels so that the screen's DPI has no influence: Liberation Mono advances 0.6 em,
  // about 7.8 px at this size, which fits the 8 px step of PaintBox1Paint's cells.
  f.setPixelSize(13);
  f.setBold(bold);
  return f;
}

// Text, time and date inserts have no channel and no format settings. ShowInsert hides the channel
// box and disables the Format button for them.
bool TakesParameter(std::uint8_t kind) { return kind != ikText && kind != ikTime && kind != ikDate; }

}  // namespace

// ---- editor ----

void TLCDPaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  editor_.PaintBox1Paint(p);
}

// The order matters: controls first, then the connections, then Localise, which also creates the
// screens, and UpdateView last because it needs all of them. TypeCombo gets its index before it is
// connected; otherwise TypeComboChange would run UpdateView on controls that don't exist yet.
TLCDDlg::TLCDDlg(QWidget* parent) : TForm(parent) {
  resize(580, 420);
  LcdGroup = LcdAt<QGroupBox>(this, 8, 8, 200, 76);
  TypeCombo = LcdAt<QComboBox>(LcdGroup, 8, 20, 120, 24);
  TypeCombo->setMaxVisibleItems(20);
  for (const std::string& item : lcd::TypeItems()) TypeCombo->addItem(Q(item));
  TypeCombo->setCurrentIndex(PreviewType);
  ClearCheck = LcdAt<QCheckBox>(LcdGroup, 8, 48, 186, 20);

  DisplayGroup = LcdAt<QGroupBox>(this, 216, 8, 356, 126);
  PaintBox1 = new TLCDPaintBox(*this, DisplayGroup);

  ScreenGroup = LcdAt<QGroupBox>(this, 8, 88, 200, 46);
  cbScreen = LcdAt<QComboBox>(ScreenGroup, 8, 16, 184, 24);

  ProgramGroup = LcdAt<QGroupBox>(this, 8, 140, 564, 236);
  lbInsertType = LcdAt<QListWidget>(ProgramGroup, 8, 20, 90, 206);
  lbInsertType->setFont(PreviewFont(false));
  lbInsertType->setStyleSheet("QListWidget { background: rgb(255, 255, 225); }");
  // The row in this list is used as the insert's Kind in AddBtnClick, so the order of KindItems
  // must follow the numbers of the ik constants.
  for (const std::string& item : lcd::KindItems()) lbInsertType->addItem(Q(item));
  AddBtn = Button(ProgramGroup, 104, 70, 30);
  DelBtn = Button(ProgramGroup, 104, 100, 30);
  lbProgramm = LcdAt<QListWidget>(ProgramGroup, 140, 20, 200, 206);
  lbProgramm->setFont(PreviewFont(false));
  RowLabel = LcdAt<QLabel>(ProgramGroup, 350, 20, 60, 18);
  seZeile = LcdAt<QSpinBox>(ProgramGroup, 350, 38, 60, 24);
  // Rows and columns count from 1, as in the insert itself; the preview subtracts 1 to get its
  // cell.
  seZeile->setRange(1, 4);
  ColumnLabel = LcdAt<QLabel>(ProgramGroup, 420, 20, 60, 18);
  seSpalte = LcdAt<QSpinBox>(ProgramGroup, 420, 38, 60, 24);
  seSpalte->setRange(1, 40);
  TextEdit = LcdAt<QLineEdit>(ProgramGroup, 350, 72, 200, 24);
  TextEdit->setMaxLength(40);
  ParameterLabel = LcdAt<QLabel>(ProgramGroup, 350, 104, 200, 18);
  cbKanal = LcdAt<QComboBox>(ProgramGroup, 350, 122, 130, 24);
  FormatBtn = Button(ProgramGroup, 350, 156, 100);

  OkBtn = Button(this, 400, 386, 80);
  CancelBtn = Button(this, 490, 386, 80);
  BindModalResult(OkBtn, mrOk);
  BindModalResult(CancelBtn, mrCancel);

  QObject::connect(TypeCombo, &QComboBox::currentIndexChanged, this, [this] { TypeComboChange(); });
  QObject::connect(cbScreen, &QComboBox::currentIndexChanged, this, [this] { cbScreenChange(); });
  QObject::connect(lbProgramm, &QListWidget::currentRowChanged, this, [this] { lbProgrammClick(); });
  QObject::connect(lbProgramm, &QListWidget::itemDoubleClicked, this, [this] { FormatBtnClick(); });
  QObject::connect(lbInsertType, &QListWidget::currentRowChanged, this, [this] { lbInsertTypeClick(); });
  QObject::connect(lbInsertType, &QListWidget::itemDoubleClicked, this, [this] { AddBtnClick(); });
  QObject::connect(seZeile, &QSpinBox::valueChanged, this, [this] { seZeileChange(); });
  QObject::connect(seSpalte, &QSpinBox::valueChanged, this, [this] { seZeileChange(); });
  // textEdited reports typing only, not setText, so ShowInsert can fill the field without running
  // TextEditChange. The index and value signals above and below do fire on changes made by code,
  // which is why those are blocked where needed.
  QObject::connect(TextEdit, &QLineEdit::textEdited, this, [this] { TextEditChange(); });
  QObject::connect(cbKanal, &QComboBox::currentIndexChanged, this, [this] { cbKanalChange(); });
  QObject::connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  QObject::connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
  QObject::connect(FormatBtn, &QPushButton::clicked, this, [this] { FormatBtnClick(); });

  Localise();
  Shown = false;
  UpdateView();
}

TLCDDlg::~TLCDDlg() {
  // The comparison keeps an editor built directly with the constructor from clearing the pointer
  // to the shared one.
  if (gEditor == this) gEditor = nullptr;
}

// Can run again after a change of language: the chosen screen and channel are read before their
// lists are rebuilt and set again afterwards.
void TLCDDlg::Localise() {
  // Creates the screens on the first call; later calls find them there and leave their contents
  // alone. After this no entry of Screens is null, which the loops in InstallLCDForm depend on.
  for (auto& screen : Screens)
    if (!screen) screen = std::make_unique<TLCDScreen>();
  const std::string screenWord = ByLanguage("Schirm ", "Screen ", "Écran ");
  {
    // Clearing and refilling moves the current index, and each move would otherwise run UpdateView
    // on a half-built list.
    const QSignalBlocker block(cbScreen);
    const int index = cbScreen->currentIndex();
    cbScreen->clear();
    char hex[8];
    for (int n = 0; n < lcd::ProgramCount; ++n) {
      // The number appears in decimal and as two hex digits: n = 171 gives "Screen 171 ($AB)" in
      // English.
      std::snprintf(hex, sizeof hex, "%02X", n);
      cbScreen->addItem(Q(screenWord + std::to_string(n) + " ($" + hex + ")"));
    }
    // On the first call nothing was selected, so index is -1 and screen 0 is taken.
    cbScreen->setCurrentIndex(index >= 0 ? index : 0);
  }
  {
    const QSignalBlocker block(cbKanal);
    const int index = cbKanal->currentIndex();
    cbKanal->clear();
    const std::string input = ByLanguage("Eingang ", "Input ", "Entrée ");
    for (int n = 0; n < 8; ++n) cbKanal->addItem(Q(input + std::to_string(n)));
    // Adding to an empty combo box selects its first entry. Setting the old index, -1 included,
    // undoes that, so no channel appears chosen until ShowInsert picks one.
    cbKanal->setCurrentIndex(index);
  }
  // The form's own (German) texts, then those a language replaces.
  LcdGroup->setTitle("LCD");
  DisplayGroup->setTitle("Display");
  ScreenGroup->setTitle("Schirmauswahl");
  ProgramGroup->setTitle("Programm");
  RowLabel->setText("Zeile:");
  ColumnLabel->setText("Spalte:");
  ParameterLabel->setText("Parameter");
  OkBtn->setText("&OK");
  CancelBtn->setText("&Abbrechen");
  AddBtn->setText(">");
  DelBtn->setText("<");
  FormatBtn->setText("Format...");
  ClearCheck->setText(QString::fromUtf8("Anzeige bei Stop löschen"));
  if (LanguageColumn() == 1) {
    CancelBtn->setText("&Cancel");
    ProgramGroup->setTitle("Program");
    RowLabel->setText("Row");
    ColumnLabel->setText("Column");
    ClearCheck->setText("Clear display on stop");
  } else if (LanguageColumn() == 2) {
    CancelBtn->setText("&Annuler");
    ProgramGroup->setTitle("Programme");
    ScreenGroup->setTitle(QString::fromUtf8("Écran choisi"));
    RowLabel->setText("Ligne");
    ColumnLabel->setText("Colonne");
    ClearCheck->setText(QString::fromUtf8("Affichage clair sur l´arrêt"));
    DisplayGroup->setTitle("Affichage");
    ParameterLabel->setText(QString::fromUtf8("Paramètre"));
  }
}

// Null when no screen is chosen. The pointer is borrowed; Screens keeps the ownership.
TLCDScreen* TLCDDlg::SelectedScreen() const {
  const int i = cbScreen->currentIndex();
  return i >= 0 && i < lcd::ProgramCount ? Screens[static_cast<std::size_t>(i)].get() : nullptr;
}

// Row i of lbProgramm stands for Inserts[i], a match that UpdateView restores after each change.
// The check against the size covers the moments in between, when the list may still be longer than
// the data. The result is valid until that insert is erased or the screen is assigned anew.
TInsert* TLCDDlg::SelectedInsert() const {
  TLCDScreen* s = SelectedScreen();
  const int i = lbProgramm->currentRow();
  if (!s || i < 0 || i >= static_cast<int>(s->Inserts.size())) return nullptr;
  return s->Inserts[static_cast<std::size_t>(i)].get();
}

void TLCDDlg::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  FormShow();
}

// The first UpdateView fills the list so that there is a row 0 to select; the second one shows the
// insert selected by it. The selection is blocked because the explicit call follows anyway.
void TLCDDlg::FormShow() {
  {
    const QSignalBlocker block(lbInsertType);
    lbInsertType->setCurrentRow(0);
  }
  UpdateView();
  if (lbProgramm->count() > 0) {
    const QSignalBlocker block(lbProgramm);
    lbProgramm->setCurrentRow(0);
  }
  UpdateView();
  Shown = true;
  resize(static_cast<int>(std::lround(DisplayGroup->x() * 2.5)) + DisplayGroup->width(), height());
}

void TLCDDlg::TypeComboChange() {
  // Changes the preview and the digit limit of the format dialog; the driver's own type stays as
  // it is until Take reads the combo box.
  PreviewType = TypeCombo->currentIndex();
  UpdateView();
}

// The common refresh after an edit or a change of selection. It goes from data to controls and
// writes nothing into the inserts' fields itself, so it can be called as often as needed. Without
// a chosen screen it stops after sizing the preview.
void TLCDDlg::UpdateView() {
  AddBtn->setEnabled(lbInsertType->currentRow() >= 0);
  // A cell is 8 by 16 px, plus a small margin. A type with 16 columns and 2 rows gives 136 by 36
  // px; in the 356 by 126 group this lands at x = 110 and y = 45 + 6 = 51.
  const int w = LcdTypeColumns(PreviewType) * 8 + 8;
  const int h = LcdTypeRows(PreviewType) * 16 + 4;
  PaintBox1->setGeometry((DisplayGroup->width() - w) / 2, (DisplayGroup->height() - h) / 2 + 6, w, h);
  // update() only schedules the painting, so the preview is drawn after this method has settled
  // the selection and shows the right insert in bold.
  PaintBox1->update();
  TLCDScreen* screen = SelectedScreen();
  if (!screen) return;
  screen->BuildRows();
  {
    // The entries stay the same items while only their texts change: a click
    // that selects one is also the first click of a double click on it.
    const QSignalBlocker block(lbProgramm);
    // Read before rows are taken out, because removing the current item makes Qt move the current
    // row by itself.
    const int selected = lbProgramm->currentRow();
    const int count = static_cast<int>(screen->Inserts.size());
    while (lbProgramm->count() > count) delete lbProgramm->takeItem(lbProgramm->count() - 1);
    for (int i = 0; i < count; ++i) {
      const QString text = Q(screen->Inserts[static_cast<std::size_t>(i)]->Descriptor());
      if (i < lbProgramm->count()) {
        if (lbProgramm->item(i)->text() != text) lbProgramm->item(i)->setText(text);
      } else {
        lbProgramm->addItem(text);
      }
    }
    // The old row no longer exists, as when row 4 was selected and the new screen has two inserts.
    // Dropping the selection lets the code below fall back to row 0 instead of a row picked by Qt.
    if (selected >= count) lbProgramm->setCurrentRow(-1);
  }
  ShowInsert();
  // A screen that has inserts thus always ends up with one selected. The first ShowInsert returned
  // without effect in this case, so it is called again once row 0 is current.
  if (lbProgramm->currentRow() < 0 && lbProgramm->count() > 0) {
    {
      const QSignalBlocker block(lbProgramm);
      lbProgramm->setCurrentRow(0);
    }
    ShowInsert();
  }
}

// Copies the selected insert into the fields. With none selected the fields keep their last
// contents, which does no harm to the data because the handlers find no insert to write to.
void TLCDDlg::ShowInsert() {
  const TInsert* insert = SelectedInsert();
  if (!insert) return;
  // Only another insert's text replaces the field's: while the user types, the
  // caret and the undo steps stay where they are.
  if (TextEdit->text() != Q(insert->Text)) TextEdit->setText(Q(insert->Text));
  {
    // Both boxes must be blocked together. seZeileChange stores row and column at once, so a
    // signal from the row box would write the previous insert's column, still in the other box,
    // into this insert.
    const QSignalBlocker rows(seZeile), columns(seSpalte);
    seZeile->setValue(insert->Row);
    seSpalte->setValue(insert->Column);
  }
  const bool parameter = TakesParameter(insert->Kind);
  cbKanal->setVisible(parameter);
  ParameterLabel->setVisible(parameter);
  FormatBtn->setEnabled(parameter);
  const QSignalBlocker block(cbKanal);
  // A channel outside 0 to 7 is shown as no selection, and cbKanalChange ignores index -1, so the
  // stored value survives until the user picks another.
  cbKanal->setCurrentIndex(insert->Channel >= 0 && insert->Channel < 8 ? insert->Channel : -1);
}

// Serves both spin boxes, hence both values are stored whichever one was turned.
void TLCDDlg::seZeileChange() {
  if (TInsert* insert = SelectedInsert()) {
    insert->Row = seZeile->value();
    insert->Column = seSpalte->value();
  }
  UpdateView();
}

void TLCDDlg::TextEditChange() {
  if (TInsert* insert = SelectedInsert()) insert->Text = TextEdit->text().toStdString();
  UpdateView();
}

void TLCDDlg::cbKanalChange() {
  if (TInsert* insert = SelectedInsert(); insert && cbKanal->currentIndex() >= 0)
    insert->Channel = cbKanal->currentIndex();
  UpdateView();
}

// Appends an insert of the kind chosen on the left; its other values are TInsert's defaults. Being
// last, it is also drawn last and covers earlier inserts in the same cells.
void TLCDDlg::AddBtnClick() {
  TLCDScreen* screen = SelectedScreen();
  const int kind = lbInsertType->currentRow();
  if (!screen || kind < 0) return;
  auto insert = std::make_unique<TInsert>();
  insert->Kind = static_cast<std::uint8_t>(kind);
  screen->Inserts.push_back(std::move(insert));
  // The list needs its new row before that row can be selected; the second UpdateView then shows
  // the new insert's values in the fields.
  UpdateView();
  {
    const QSignalBlocker block(lbProgramm);
    lbProgramm->setCurrentRow(lbProgramm->count() - 1);
  }
  UpdateView();
}

void TLCDDlg::DelBtnClick() {
  TLCDScreen* screen = SelectedScreen();
  const int i = lbProgramm->currentRow();
  if (!screen || i < 0 || i >= static_cast<int>(screen->Inserts.size())) return;
  {
    const QSignalBlocker block(lbProgramm);
    // Selects the row above before the erase, so deleting row 2 leaves row 1 current. For row 0
    // this gives -1, and UpdateView then selects the new first insert if there is one.
    lbProgramm->setCurrentRow(i - 1);
  }
  // The screen owns its inserts, so this destroys the object; a pointer from SelectedInsert must
  // not be used past this point.
  screen->Inserts.erase(screen->Inserts.begin() + i);
  UpdateView();
}

void TLCDDlg::FormatBtnClick() {
  TInsert* insert = SelectedInsert();
  if (!insert) return;
  // The dialog works on its controls alone, so leaving it by anything but OK keeps the insert
  // unchanged. The pointer is held while the dialog is open, so nothing may remove the insert in
  // that time.
  TLCDFormatDLG form(this);
  form.Load(*insert, PreviewType);
  if (ExecModal(form) != mrOk) return;
  form.Store(*insert);
  UpdateView();
}

// Draws the inserts in their list order, each from its own start cell, with the selected one in
// bold.
void TLCDDlg::PaintBox1Paint(QPainter& canvas) {
  canvas.setPen(Qt::NoPen);
  canvas.setBrush(QColor(194, 253, 130));
  canvas.drawRect(PaintBox1->rect());
  TLCDScreen* screen = SelectedScreen();
  if (!screen) return;
  // Rendered first, so the samples are those of this pass.
  screen->BuildRows();
  const int columns = LcdTypeColumns(PreviewType);
  const int selected = lbProgramm->currentRow();
  canvas.setPen(Qt::black);
  for (std::size_t i = 0; i < screen->Inserts.size(); ++i) {
    TInsert& insert = *screen->Inserts[i];
    // Positions count from 1, so smaller values have no cell. The right edge is left to the loop
    // below, which lets a long text show its first part.
    if (insert.Row < 1 || insert.Row > lcd::RowCount || insert.Column < 1) continue;
    canvas.setFont(PreviewFont(static_cast<int>(i) == selected));
    const std::string text = insert.Render();
    for (std::size_t k = 0; k < text.size(); ++k) {
      // Computed in long long so that a very large Column plus the offset cannot overflow int.
      // Columns only grow within a text, so the first one past the display ends the loop.
      const long long column = insert.Column + static_cast<long long>(k);
      if (column > columns) break;
      // Column 5 in row 2 starts at x = 32, y = 16. The cell is 9 px wide to give the glyph one
      // spare pixel, while the fill below uses 8 and so leaves the right neighbour's first pixel
      // column alone.
      const QRect cell(static_cast<int>(column - 1) * 8, (insert.Row - 1) * 16, 9, 16);
      // A later insert takes the cell, as it takes the character on the display.
      canvas.fillRect(cell.adjusted(0, 0, -1, 0), QColor(194, 253, 130));
      // Render's bytes are Windows-1252: byte 0x80 becomes U+20AC, the euro sign. The cast to
      // unsigned char keeps bytes above 0x7F from turning negative where char is signed.
      const char32_t cp = Cp1252ToCodePoint(static_cast<unsigned char>(text[k]));
      canvas.drawText(cell, Qt::AlignLeft | Qt::AlignTop, QString::fromUcs4(&cp, 1));
    }
  }
}

// ---- format dialog ----

TLCDFormatDLG::TLCDFormatDLG(QWidget* parent) : TForm(parent) {
  resize(300, 250);
  FormatGroup = LcdAt<QGroupBox>(this, 8, 8, 284, 196);
  DigitsLabel = LcdAt<QLabel>(FormatGroup, 8, 22, 110, 18);
  // Has no range yet: the limit depends on the insert's kind and the display type, so Load sets
  // it.
  seDigits = LcdAt<QSpinBox>(FormatGroup, 124, 20, 60, 24);
  DecimalsLabel = LcdAt<QLabel>(FormatGroup, 8, 50, 110, 18);
  seDecimals = LcdAt<QSpinBox>(FormatGroup, 124, 48, 60, 24);
  seDecimals->setRange(1, 8);
  HighLabel = LcdAt<QLabel>(FormatGroup, 8, 78, 110, 18);
  HighEdit = LcdAt<QLineEdit>(FormatGroup, 124, 76, 150, 24);
  HighEdit->setMaxLength(40);
  LowLabel = LcdAt<QLabel>(FormatGroup, 8, 106, 110, 18);
  LowEdit = LcdAt<QLineEdit>(FormatGroup, 124, 104, 150, 24);
  LowEdit->setMaxLength(40);
  SignBox = LcdAt<QCheckBox>(FormatGroup, 8, 132, 270, 20);
  ZeroBox = LcdAt<QCheckBox>(FormatGroup, 8, 152, 270, 20);
  RightBox = LcdAt<QCheckBox>(FormatGroup, 8, 172, 270, 20);
  OkBtn = Button(this, 120, 214, 80);
  CancelBtn = Button(this, 210, 214, 80);
  BindModalResult(OkBtn, mrOk);
  BindModalResult(CancelBtn, mrCancel);
  Localise();
}

void TLCDFormatDLG::Localise() {
  FormatGroup->setTitle("Format");
  DigitsLabel->setText("Stellen:");
  DecimalsLabel->setText("Nachkomma:");
  HighLabel->setText("High:");
  LowLabel->setText("Low:");
  SignBox->setText("&Vorzeichen anzeigen");
  ZeroBox->setText(QString::fromUtf8("Führende &Nullen unterdrücken"));
  RightBox->setText(QString::fromUtf8("&Rechtsbündig"));
  OkBtn->setText("&OK");
  CancelBtn->setText("&Abbrechen");
  if (LanguageColumn() == 1) {
    DigitsLabel->setText("Digits");
    DecimalsLabel->setText("Decimal places");
    SignBox->setText("&Sign indication");
    ZeroBox->setText("No leading &zero");
    RightBox->setText("Flush &right");
    CancelBtn->setText("&Cancel");
  } else if (LanguageColumn() == 2) {
    DigitsLabel->setText("Chiffres");
    DecimalsLabel->setText(QString::fromUtf8("Positions décimales"));
    SignBox->setText("Indication de &signe");
    ZeroBox->setText(QString::fromUtf8("Aucun &zéro principal"));
    RightBox->setText(QString::fromUtf8("Á &droite"));
    CancelBtn->setText("&Annuler");
  }
  // The fields begin after the widest label of the language ("Positions décimales" is
  // wider than the form's column): the group, the dialog and its buttons make room.
  QLabel* const labels[] = {DigitsLabel, DecimalsLabel, HighLabel, LowLabel};
  // 110 px is the label width given in the constructor. A label that needs 140 px makes wider 30:
  // the fields move to x = 154, the group grows to 314 and the dialog to 330. The sums start from
  // the constructor's numbers, not from current positions, so repeated calls don't add up.
  int column = 110;
  for (QLabel* l : labels) column = std::max(column, l->sizeHint().width());
  const int wider = column - 110;
  for (QLabel* l : labels) l->resize(column, l->height());
  for (QWidget* field : std::initializer_list<QWidget*>{seDigits, seDecimals, HighEdit, LowEdit})
    field->move(124 + wider, field->y());
  for (QCheckBox* box : {SignBox, ZeroBox, RightBox}) box->resize(270 + wider, box->height());
  FormatGroup->resize(284 + wider, FormatGroup->height());
  OkBtn->move(120 + wider, OkBtn->y());
  CancelBtn->move(210 + wider, CancelBtn->y());
  resize(300 + wider, height());
}

void TLCDFormatDLG::Load(const TInsert& insert, int previewType) {
  const std::uint8_t k = insert.Kind;
  // Must come before setValue, which clamps to the range in force. On a 20-column type a bar may
  // have up to 20 digits, while a number kind stops at 8.
  seDigits->setRange(1, k == ikBar || k == ikString ? LcdTypeColumns(previewType) : 8);
  const auto any = [k](std::initializer_list<std::uint8_t> kinds) {
    for (std::uint8_t x : kinds)
      if (x == k) return true;
    return false;
  };
  seDigits->setEnabled(any({ikInt, ikFixed, ikFloat, ikExp, ikHex, ikBin, ikBar, ikString}));
  seDecimals->setEnabled(k == ikFixed);
  HighEdit->setEnabled(any({ikBool, ikBin}));
  LowEdit->setEnabled(any({ikBool, ikBin}));
  SignBox->setEnabled(any({ikInt, ikFixed, ikFloat, ikExp}));
  ZeroBox->setEnabled(any({ikInt, ikFixed, ikFloat}));
  RightBox->setEnabled(any({ikInt, ikFixed, ikFloat, ikExp, ikBar}));
  setWindowTitle(Q(insert.Descriptor()));
  seDigits->setValue(insert.Digits);
  seDecimals->setValue(insert.Decimals);
  SignBox->setChecked(insert.Sign);
  // The box says "no leading zeros", the opposite of ZeroFill, so it is inverted here and inverted
  // back in Store.
  ZeroBox->setChecked(!insert.ZeroFill);
  RightBox->setChecked(insert.FlushRight);
  LowEdit->setText(Q(insert.LowText));
  HighEdit->setText(Q(insert.HighText));
}

// Writes every field, also those disabled for the kind. These still hold what Load put in, cut to
// the limits of their control.
void TLCDFormatDLG::Store(TInsert& insert) const {
  insert.Digits = seDigits->value();
  insert.Decimals = seDecimals->value();
  insert.Sign = SignBox->isChecked();
  insert.ZeroFill = !ZeroBox->isChecked();
  insert.FlushRight = RightBox->isChecked();
  insert.LowText = LowEdit->text().toStdString();
  insert.HighText = HighEdit->text().toStdString();
}

// ---- the one editor ----

TLCDDlg& LCDDlg() {
  if (!gEditor) {
    gEditor = new TLCDDlg;
    // A static initialiser runs once, so the routine is registered a single time even if the
    // editor is freed and made again. Qt calls it while the application object is being destroyed,
    // since widgets must not outlive that object.
    static const bool routine = (qAddPostRoutine(FreeLCDDlg), true);
    (void)routine;
  }
  return *gEditor;
}

// Never creates an editor. Take and Forget use it because without an editor there is nothing to
// copy back or to forget.
TLCDDlg* ExistingLCDDlg() { return gEditor; }

void FreeLCDDlg() {
  // The global is cleared before the delete, so code running during destruction no longer finds
  // the editor. With no editor the delete of null does nothing.
  TLCDDlg* e = gEditor;
  gEditor = nullptr;
  delete e;
}

void InstallLCDForm() {
  TLCD::Editor.Load = [](TLCD& d) {
    TLCDDlg& e = LCDDlg();
    for (std::size_t i = 0; i < e.Screens.size(); ++i) {
      e.Screens[i]->Assign(*d.Screens[i]);
      // The editor outlives drivers: its copies never point at a driver's pins.
      for (auto& insert : e.Screens[i]->Inserts) insert->Unbind();
    }
    e.LoadedFor = &d;
  };
  TLCD::Editor.Rows = [](TLCD& d, IPropertySink& box) {
    TLCDDlg& e = LCDDlg();
    // A type number unknown to the list shows as no selection. The index change can run
    // TypeComboChange, which overwrites PreviewType; the next line therefore has to follow and put
    // the driver's own number in.
    e.TypeCombo->setCurrentIndex(d.Control().DisplayType < lcd::TypeCount ? d.Control().DisplayType : -1);
    e.PreviewType = d.Control().DisplayType;
    e.cbScreen->setCurrentIndex(d.CurrentScreen);
    e.ClearCheck->setChecked(d.ClearOnStop);
    // The row's callback keeps a reference to the editor, so the editor must exist for as long as
    // the row can be opened.
    box.AddDialogRow(Translate("Konfiguration"), d.EditorResult, [&e](const std::string& caption) {
      e.setWindowTitle(Q(caption));
      return ExecModal(e);
    });
  };
  TLCD::Editor.Take = [](TLCD& d) {
    TLCDDlg* e = ExistingLCDDlg();
    // Another driver may have been loaded into the shared editor since; its screens must not end
    // up in this one.
    if (!e || e->LoadedFor != &d) return;
    for (std::size_t i = 0; i < e->Screens.size(); ++i) d.Screens[i]->Assign(*e->Screens[i]);
    // With no type selected the driver keeps its own number, the counterpart of the -1 set in
    // Rows.
    if (e->TypeCombo->currentIndex() >= 0)
      d.Control().DisplayType = static_cast<std::uint8_t>(e->TypeCombo->currentIndex());
    d.CurrentScreen = e->cbScreen->currentIndex();
    d.ClearOnStop = e->ClearCheck->isChecked();
  };
  TLCD::Editor.Forget = [](TLCD& d) {
    // LoadedFor is just an address to compare. Were it kept after the driver is gone, a new driver
    // placed at the same address would pass the check in Take.
    if (TLCDDlg* e = ExistingLCDDlg(); e && e->LoadedFor == &d) e->LoadedFor = nullptr;
  };
}
