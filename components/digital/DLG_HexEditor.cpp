/*
 * Edits a memory's bytes in a Qt table and copies them back to the component on OK. The model
 * holds no bytes: it asks CellText for what it draws and hands entries to HexGridSelectCell, which
 * checks them, writes Image and tells the model what changed. Grid rows and columns count from 1
 * with titles at 0, while model indexes count from 0, so calls between the two shift by one.
 * Changes of format, size or whole contents go through FillGrid, which resets the model and
 * scrolls to TopAddress. TBTMemory::EditInWindow fills the editor, runs it and takes over the
 * result.
 */
#include "components/digital/DLG_HexEditor.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <bit>
#include <cstdio>

#include "components/digital/BT_Memory.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/QtText.h"
#include "platform/ui/Modal.h"

namespace {

// A negative language column counts as 0, the German texts.
int Lang() { return std::max(LanguageColumn(), 0); }

// Column 1 selects English and 2 French; any other column gets German.
const char* Pick(const char* de, const char* en, const char* fr) {
  const int lang = Lang();
  return lang == 1 ? en : lang == 2 ? fr : de;
}

constexpr int kColumns = 8;
constexpr int kAddressWidth = 43;
constexpr int kCellWidth = 26;
constexpr int kRowHeight = 16;

std::string HexAddress(int address) {
  char buf[8];
  // Four digits cover addresses up to 65535: "$FFFF" and its terminator take 6 of the 8 bytes.
  std::snprintf(buf, sizeof buf, "$%04X", address);
  return buf;
}

// The editor's file dialogs: every file, no default extension.
template <class Dialog>
Dialog FileDialog(QWidget* owner) {
  Dialog dialog;
  dialog.Filter = Pick("Alle Dateien|*.*", "All files|*.*", "Tous fichiers|*.*");
  dialog.Owner = owner;
  return dialog;
}

}  // namespace

std::optional<std::string> ValidateCellText(int displayFormat, std::string_view text) {
  if (displayFormat == hexview::Binary) {
    // Unlike the other formats, binary takes no leading zeros: "01" is refused.
    if (text.empty()) return "0";
    if (text == "0" || text == "1") return std::string(text);
    return std::nullopt;
  }
  if (displayFormat == hexview::Decimal) {
    // The length is checked before parsing, so the value stays at 999 or less and cannot overflow.
    // It also means "0007" is refused although its value would fit.
    if (text.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    // Three digits can exceed a byte: "255" passes, "256" does not.
    if (value > 255) return std::nullopt;
    return std::to_string(value);
  }
  // Padding on the left comes before the digit check, so an empty entry becomes "00" and "a"
  // becomes "0A". Signs, blanks and a "$" are refused as non-digits.
  if (text.size() > 2) return std::nullopt;
  std::string s(text);
  while (s.size() < 2) s.insert(s.begin(), '0');
  for (char& c : s) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return std::nullopt;
  }
  return s;
}

// The grid's cells come from the editor's image as they are drawn, so even 64 KB in
// binary (65,536 rows) cost nothing to show. A refused entry is kept for its cell
// until the user corrects it.
class THexGridModel final : public QAbstractTableModel {
 public:
  // The editor is passed as Qt parent and so owns the model.
  explicit THexGridModel(THexEditor& editor) : QAbstractTableModel(&editor), editor_(editor) {}

  // A table has no child rows, hence 0 for a valid parent. RowCount includes the title row, which
  // the view shows as its header, so one is taken off.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : editor_.RowCount() - 1; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumns; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // Only the entry field gets the refused text back; the display role keeps showing the byte
    // that is really stored.
    if (role == Qt::EditRole && refused_.isValid() && refused_ == index) return refusedText_;
    return Q(editor_.CellText(index.row() + 1, index.column() + 1));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    return Q(orientation == Qt::Horizontal ? editor_.CellText(0, section + 1) : editor_.CellText(section + 1, 0));
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
  }
  // The view calls this when an entry is committed. False means that HexGridSelectCell refused it
  // and left the image unchanged.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || !index.isValid()) return false;
    return editor_.HexGridSelectCell(index.row() + 1, index.column() + 1, value.toString().toStdString());
  }

  // The refused entry is dropped with the reset, since under another format or size the same row
  // and column may stand for a different byte.
  void Reset() {
    beginResetModel();
    refused_ = QPersistentModelIndex();
    endResetModel();
  }
  // Reports a whole row although only one cell was edited; the row index is the model's, without
  // the title row.
  void RowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, kColumns - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
  }
  // One refused entry is held at a time, so a new one replaces the old.
  void Refuse(int row, int col, const std::string& text) {
    refused_ = QPersistentModelIndex(index(row, col));
    refusedText_ = Q(text);
  }
  // Forgets the refused text only if it belongs to this cell; one kept for another cell stays.
  void Accept(int row, int col) {
    if (refused_ == index(row, col)) refused_ = QPersistentModelIndex();
  }

 private:
  THexEditor& editor_;
  QPersistentModelIndex refused_;
  QString refusedText_;
};

// An entry left for another control of the editor (OK, Cancel, a button, the view) is
// not checked at that moment: a refused one stays in its cell as typed until the user
// moves to another cell or the editor closes, which checks it once. A warning raised
// while a button is being pressed would take the press, and the button never acts.
class THexCellDelegate final : public QStyledItemDelegate {
 public:
  explicit THexCellDelegate(THexEditor& editor) : QStyledItemDelegate(&editor), editor_(editor) {}

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      const auto* entry = qobject_cast<QLineEdit*>(object);
      // Returning false skips the base class, which would commit the entry and close the field on
      // loss of focus. Valid entries fall through to it and are committed as usual.
      if (entry && !ValidateCellText(editor_.DisplayFormat, entry->text().toStdString())) return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  THexEditor& editor_;
};

// Image gets the full capacity at once, so a change of size only moves the limit Size: bytes above
// it survive shrinking and reappear when the size grows again. The widgets get their German texts
// first, and TranslateTexts replaces them afterwards.
THexEditor::THexEditor(QWidget* parent)
    : TForm(parent), Image(static_cast<std::size_t>(kMemoryCapacity), 0), model_(new THexGridModel(*this)) {
  setObjectName("HexEditor");
  setWindowFlag(Qt::WindowMinMaxButtonsHint, true);

  Label1 = new QLabel(Q("Speichergr\u00f6sse [Byte] :"), this);
  cb_Groesse = new QComboBox(this);
  for (const char* item : {"256", "512", "1k", "2k", "4k", "8k", "16k", "32k", "64k"}) cb_Groesse->addItem(Q(item));
  // Index 2 is "1k" and matches the initial Size of 1024. It is set before the signal is
  // connected, so cb_GroesseChange does not run on a half-built window.
  cb_Groesse->setCurrentIndex(2);

  HexGrid = new QTableView(this);
  HexGrid->setModel(model_);
  HexGrid->setItemDelegate(new THexCellDelegate(*this));
  HexGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  HexGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  HexGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  HexGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  HexGrid->verticalHeader()->setDefaultSectionSize(kRowHeight);
  HexGrid->verticalHeader()->setMinimumWidth(kAddressWidth);
  HexGrid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  HexGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QFont gridFont = HexGrid->font();
  gridFont.setPixelSize(11);
  HexGrid->setFont(gridFont);
  HexGrid->horizontalHeader()->setFont(gridFont);
  HexGrid->verticalHeader()->setFont(gridFont);
  // Wide enough for "bit 7" and "255" in the font in use.
  const int cellWidth = std::max(kCellWidth, HexGrid->fontMetrics().horizontalAdvance(Q("bit 7")) + 8);
  HexGrid->horizontalHeader()->setDefaultSectionSize(cellWidth);
  L_Bin = new QLabel(Q("(Doppelklick invertiert die Bits)"), this);

  GroupBox1 = new QGroupBox(Q("Darstellung"), this);
  RB_Hex = new QRadioButton(Q("&Hex"), GroupBox1);
  RB_Bin = new QRadioButton(Q("&Bin\u00e4r"), GroupBox1);
  RB_Dez = new QRadioButton(Q("&Dezimal"), GroupBox1);
  RB_Hex->setChecked(true);
  auto* radios = new QVBoxLayout(GroupBox1);
  for (QRadioButton* b : {RB_Hex, RB_Bin, RB_Dez}) radios->addWidget(b);

  Label2 = new QLabel(Q("F\u00fcllbyte (dez):"), this);
  SE_Fill = new QSpinBox(this);
  SE_Fill->setRange(0, 255);
  Button5 = new QPushButton(Q("&F\u00fcllen... "), this);
  Button3 = new QPushButton(Q("&Laden..."), this);
  Button4 = new QPushButton(Q("&Speichern..."), this);
  Button1 = new QPushButton(Q("&OK"), this);
  Button1->setDefault(true);
  Button2 = new QPushButton(Q("&Abbrechen"), this);
  BindModalResult(Button1, mrOk);
  BindModalResult(Button2, mrCancel);
  HelpBtn = new QToolButton(this);
  HelpBtn->setText(Q("?"));

  GroupBox2 = new QGroupBox(this);
  CB_AutoLoad = new QCheckBox(Q("Datei bei Si&mulationsbeginn einlesen:"), GroupBox2);
  E_Datei = new QLineEdit(GroupBox2);
  BrowseBtn = new QToolButton(GroupBox2);
  BrowseBtn->setText(Q("..."));
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(E_Datei, 1);
  fileRow->addWidget(BrowseBtn);
  auto* fileBox = new QVBoxLayout(GroupBox2);
  fileBox->addWidget(CB_AutoLoad);
  fileBox->addLayout(fileRow);
  cb_RuntimeEdit = new QCheckBox(Q(Translate("Zur Laufzeit einstellbar")), this);

  auto* left = new QVBoxLayout;
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(Label1);
  sizeRow->addWidget(cb_Groesse);
  sizeRow->addStretch(1);
  left->addLayout(sizeRow);
  left->addWidget(HexGrid, 1);
  left->addWidget(L_Bin);
  auto* right = new QVBoxLayout;
  right->addWidget(GroupBox1);
  right->addWidget(Label2);
  right->addWidget(SE_Fill);
  for (QPushButton* b : {Button5, Button3, Button4}) right->addWidget(b);
  right->addStretch(1);
  right->addWidget(Button1);
  right->addWidget(Button2);
  auto* top = new QHBoxLayout;
  top->addLayout(left, 1);
  top->addLayout(right);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(cb_RuntimeEdit);
  bottom->addStretch(1);
  bottom->addWidget(HelpBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(GroupBox2);
  layout->addLayout(bottom);
  // The width is fixed to exactly what the address column, eight cells, scroll bar and frame need,
  // because the horizontal scroll bar is off and a narrower grid would hide columns. With cells of
  // 40 pixels the first terms give 43 + 8 + 320 = 371.
  HexGrid->setFixedWidth(kAddressWidth + 8 + kColumns * cellWidth + HexGrid->verticalScrollBar()->sizeHint().width() +
                         2 * HexGrid->frameWidth());

  connect(cb_Groesse, &QComboBox::currentIndexChanged, this, [this] { cb_GroesseChange(); });
  for (QRadioButton* b : {RB_Hex, RB_Bin, RB_Dez})
    connect(b, &QRadioButton::toggled, this, [this](bool checked) {
      // A change of format toggles two buttons, the one switched off and the one switched on;
      // reacting to the latter alone runs the change once.
      if (checked) RB_HexClick();
    });
  connect(HexGrid, &QTableView::doubleClicked, this, [this] { HexGridDblClick(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(HelpBtn, &QToolButton::clicked, this, [this] { ShowHelp(); });
  connect(BrowseBtn, &QToolButton::clicked, this, [this] {
    auto dialog = FileDialog<TOpenDialog>(this);
    dialog.FileName = E_Datei->text().toStdString();
    if (dialog.Execute()) E_Datei->setText(Q(dialog.FileName));
  });

  setWindowTitle(Q("Speicher RAM/ROM"));
  TranslateTexts();
  FillGrid();
  resize(sizeHint().width(), 480);
}

THexEditor::~THexEditor() = default;

void THexEditor::TranslateTexts() {
  // The constructor has already set the German texts.
  if (Lang() == 0) return;
  const bool en = Lang() == 1;
  setWindowTitle(Q(en ? "Memory RAM/ROM" : "M\u00e9moire RAM/ROM"));
  GroupBox1->setTitle(Q(en ? "Display" : "Affichage"));
  GroupBox2->setTitle(Q(en ? "File" : "Fichier"));
  RB_Hex->setText(Q("Hex"));
  RB_Bin->setText(Q(en ? "Binary" : "Binaire"));
  RB_Dez->setText(Q(en ? "Decimal" : "D\u00e9cimal"));
  Label2->setText(Q(en ? "Fill byte [Dec]" : "Remplir octet"));
  Button5->setText(Q(en ? "&Fill..." : "&Remplir..."));
  Button3->setText(Q(en ? "&Load..." : "&Charger..."));
  Button4->setText(Q(en ? "&Save..." : "&Sauver..."));
  Button2->setText(Q(en ? "&Cancel" : "&Annuler"));
  L_Bin->setText(Q(en ? "Invert bits with double click!" : "Inverser octets avec double click !"));
  CB_AutoLoad->setText(Q(en ? "Load file &on project start" : "Charger fichier &au d\u00e9marrage du projet"));
  Label1->setText(Q(en ? "Memory size [bytes] :" : "Taille m\u00e9moire [octets] :"));
}

// The help button is decided here because EditInWindow sets HelpContext only after construction.
// Scrolling is repeated once the base class has handled the event, as the earlier calls ran on a
// window not yet shown.
void THexEditor::showEvent(QShowEvent* event) {
  HelpBtn->setVisible(HelpAvailable());
  TForm::showEvent(event);
  ScrollToTop();
}

// Binary shows one byte per row, the other formats eight, plus the title row: 1024 bytes give 1025
// or 129 rows.
int THexEditor::RowCount() const { return (DisplayFormat == hexview::Binary ? Size : Size / kColumns) + 1; }

// Row and column are not checked here, so callers must keep them below RowCount() and within the
// eight data columns.
std::string THexEditor::CellText(int row, int col) const {
  const bool binary = DisplayFormat == hexview::Binary;
  if (row == 0) {
    if (col == 0) return {};
    return (binary ? "bit " : "+") + std::to_string(col - 1);
  }
  // In hexadecimal, row 3 starts at address 16 and its column 2 shows byte 17; in binary, row 3 is
  // the byte at address 2.
  const int address = binary ? row - 1 : (row - 1) * kColumns;
  if (col == 0) return DisplayFormat == hexview::Decimal ? std::to_string(address) : HexAddress(address);
  // Column 1 is bit 0, so the lowest bit stands on the left.
  if (binary) return (Image[static_cast<std::size_t>(address)] >> (col - 1)) & 1 ? "1" : "0";
  const std::uint8_t byte = Image[static_cast<std::size_t>(address + col - 1)];
  if (DisplayFormat == hexview::Decimal) return std::to_string(byte);
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", byte);
  return buf;
}

// rowAt gives -1 when no row lies there, which is treated as the first row; the added 1 accounts
// for the title row.
int THexEditor::TopRow() const { return std::max(0, HexGrid->rowAt(0)) + 1; }

void THexEditor::SetDisplayFormat(int format) {
  DisplayFormat = format == hexview::Binary || format == hexview::Decimal ? format : hexview::Hex;
  QRadioButton* radio = DisplayFormat == hexview::Binary ? RB_Bin : DisplayFormat == hexview::Decimal ? RB_Dez : RB_Hex;
  // With signals blocked, checking the button does not start RB_HexClick, which would overwrite
  // TopAddress with the position in view. The button being switched off still signals, but its
  // handler ignores that.
  const bool blocked = radio->blockSignals(true);
  radio->setChecked(true);
  radio->blockSignals(blocked);
  FillGrid();
}

// Has to follow any change to the format, the size or many bytes at once, because the row count
// and all cell texts may differ afterwards.
void THexEditor::FillGrid() {
  const bool binary = DisplayFormat == hexview::Binary;
  model_->Reset();
  L_Bin->setVisible(binary);
  // A double click inverts a bit in the binary view; elsewhere it starts an entry.
  QAbstractItemView::EditTriggers triggers = QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed;
  if (!binary) triggers |= QAbstractItemView::DoubleClicked;
  HexGrid->setEditTriggers(triggers);
  ScrollToTop();
}

void THexEditor::ScrollToTop() {
  const int rows = RowCount() - 1;
  if (rows <= 0) return;
  // TopAddress may lie beyond a reduced size, so the row is clamped: address 4096 is row 512 in
  // hexadecimal, but a size of 256 has 32 rows and row 31 is used.
  const int row = std::clamp(DisplayFormat == hexview::Binary ? TopAddress : TopAddress / kColumns, 0, rows - 1);
  // The rows of a model just reset are laid out later; the scroll range must know them now.
  HexGrid->doItemsLayout();
  HexGrid->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtTop);
}

// The region in view stays in view across a change of the display format.
void THexEditor::RB_HexClick() {
  // The top row has to be read and turned into an address while DisplayFormat still holds the old
  // format. From binary, top row 21 is address 20, and the hexadecimal view then starts at row
  // index 20 / 8 = 2, address 16.
  const int top = TopRow();
  TopAddress = DisplayFormat == hexview::Binary ? top - 1 : top * kColumns - kColumns;
  DisplayFormat = RB_Bin->isChecked() ? hexview::Binary : RB_Dez->isChecked() ? hexview::Decimal : hexview::Hex;
  FillGrid();
}

// The one place where a typed or inverted cell reaches Image. A position outside the data cells is
// ignored and reported as true, so it raises no warning.
bool THexEditor::HexGridSelectCell(int row, int col, const std::string& text) {
  if (row < 1 || row >= RowCount() || col < 1 || col > kColumns) return true;
  const std::optional<std::string> valid = ValidateCellText(DisplayFormat, text);
  if (!valid) {
    const char* message =
        DisplayFormat == hexview::Binary
            ? Pick("Kein g\u00fcltiger Bin\u00e4rwert", "Invalid binary value", "Valeur binaire incorrecte")
        : DisplayFormat == hexview::Decimal
            ? Pick("Kein g\u00fcltiger Dezimalwert", "Invalid decimal value", "Valeur d\u00e9cimale incorrecte")
            : Pick("Kein g\u00fcltiger HEX-Wert", "Invalid HEX value", "Valeur HEX incorrecte");
    MessageBox(this, message, Pick("Fehleingabe", "Invalid entry", "Saisie incorrecte"), MB_OK | MB_ICONWARNING);
    // While the editor closes, the entry is only warned about: sending the focus back would reopen
    // a cell in a window that is going away.
    if (!closing_) {
      // The cell keeps the focus with what was typed, once the view has finished the move.
      model_->Refuse(row - 1, col - 1, text);
      const QModelIndex cell = model_->index(row - 1, col - 1);
      QMetaObject::invokeMethod(
          this,
          [this, cell] {
            HexGrid->setCurrentIndex(cell);
            HexGrid->edit(cell);
          },
          Qt::QueuedConnection);
    }
    return false;
  }
  if (DisplayFormat == hexview::Binary) {
    std::uint8_t& byte = Image[static_cast<std::size_t>(row - 1)];
    // Column 2 is bit 1 with the value 2: entering "1" turns byte 5 into 7, and entering "0" turns
    // it back into 5.
    const auto bit = static_cast<std::uint8_t>(1u << (col - 1));
    byte = static_cast<std::uint8_t>(*valid == "1" ? byte | bit : byte & ~bit);
  } else {
    // The conversion cannot throw or exceed a byte, as ValidateCellText lets through only decimals
    // up to 255 or two hexadecimal digits.
    const int value = DisplayFormat == hexview::Decimal ? std::stoi(*valid) : std::stoi(*valid, nullptr, 16);
    Image[static_cast<std::size_t>((row - 1) * kColumns + col - 1)] = static_cast<std::uint8_t>(value);
  }
  // The refused text is cleared before the change is announced, so a view that reads the cell
  // again gets the stored byte.
  model_->Accept(row - 1, col - 1);
  model_->RowChanged(row - 1);
  return true;
}

void THexEditor::HexGridDblClick() {
  if (DisplayFormat != hexview::Binary) return;
  const QModelIndex cell = HexGrid->currentIndex();
  if (!cell.isValid()) return;
  // Entering the opposite digit takes the same path as typing, so the row is redrawn as well.
  HexGridSelectCell(cell.row() + 1, cell.column() + 1, CellText(cell.row() + 1, cell.column() + 1) == "1" ? "0" : "1");
}

void THexEditor::cb_GroesseChange() {
  // Each step in the list doubles the size. The clamp turns the combo box's -1 for no selection
  // into the smallest size.
  Size = 1 << (std::clamp(cb_Groesse->currentIndex(), 0, kMaxAddressBits - kMinAddressBits) + kMinAddressBits);
  FillGrid();
}

void THexEditor::Button5Click() {
  const char* text = Pick("Soll der gesamte Inhalt gef\u00fcllt werden?\rDer alte Inhalt geht dabei verloren.",
                          "Current contents will be overwritten!.", "Le contenu actuel sera \u00e9cras\u00e9 !.");
  if (MessageBox(this, text, Pick("F\u00fcllen", "Fill", "Fill"), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  // Bytes from Size upwards are left alone. The component's own memory is untouched until OK.
  std::fill(Image.begin(), Image.begin() + Size, static_cast<std::uint8_t>(SE_Fill->value()));
  TopAddress = 0;
  FillGrid();
}

void THexEditor::Button3Click() {
  auto dialog = FileDialog<TOpenDialog>(this);
  dialog.FileMustExist = true;
  if (!dialog.Execute()) return;
  // The file goes straight into Image, replacing bytes without a check of the old contents;
  // leaving with Cancel is what keeps the component's memory as it was.
  const int n = LoadFromFile(dialog.FileName);
  TopAddress = 0;
  FillGrid();
  const std::string count = std::to_string(n);
  const std::string text = Lang() == 1   ? count + " bytes imported."
                           : Lang() == 2 ? count + " octets import\u00e9s."
                                         : "Es wurden " + count + " Bytes eingelesen.";
  MessageBox(nullptr, text, "Korvix", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
}

void THexEditor::Button4Click() { SaveToFile(); }

int THexEditor::LoadFromFile(const std::string& name) { return LoadDataFile(name, Image.data(), Size); }

void THexEditor::SaveToFile() {
  auto dialog = FileDialog<TSaveDialog>(this);
  dialog.OverwritePrompt = true;
  if (!dialog.Execute()) return;
  // A failed write is shown to the user here, because Qt does not support exceptions leaving a
  // slot.
  try {
    files::AtomicWriteFile(files::ResolvePath(files::NativePath(dialog.FileName)), DataFileText(Image.data(), Size));
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK});
  }
}

void THexEditor::CommitEdit() {
  // Leaving the current cell hands an open entry to the model, which checks and stores it.
  if (HexGrid->currentIndex().isValid()) HexGrid->setCurrentIndex(QModelIndex());
}

// Every way of closing a dialog passes through done. With closing_ set, an invalid entry still
// open brings one warning, its byte keeps the old value and the window closes all the same.
void THexEditor::done(int result) {
  closing_ = true;
  CommitEdit();
  closing_ = false;
  TForm::done(result);
}

// ---- the components' property dialog ----

int TBTMemory::EditInWindow() {
  THexEditor editor;
  // The size is a power of two and its trailing zero bits are the address bits: 2048 gives 11, and
  // taking off kMinAddressBits yields the list index. A changed index also runs cb_GroesseChange.
  editor.cb_Groesse->setCurrentIndex(std::countr_zero(static_cast<unsigned>(Size())) - kMinAddressBits);
  editor.Size = Size();
  editor.CB_AutoLoad->setChecked(AutoLoad);
  editor.E_Datei->setText(QString::fromStdString(DataFile));
  editor.HelpContext = HelpContext;
  editor.setWindowTitle(QString::fromStdString(GetCaption()));
  std::copy(Memory.begin(), Memory.begin() + Size(), editor.Image.begin());
  // Comes after the size and the bytes are in place, since it resets the grid and scrolls it.
  editor.SetDisplayFormat(DisplayFormat);
  editor.cb_RuntimeEdit->setChecked(RuntimeEditable);
  editor.cb_RuntimeEdit->setVisible(OptionsAllowed());
  editor.cb_Groesse->setEnabled(OptionsAllowed());
  const int result = ExecModal(editor);
  if (result == mrOk) {
    RuntimeEditable = editor.cb_RuntimeEdit->isChecked();
    // The input count is set before the bytes are copied back, so that Size() in the copy below
    // goes by the chosen size.
    SetInputCount(InputsFor(editor.cb_Groesse->currentIndex() + kMinAddressBits));
    AutoLoad = editor.CB_AutoLoad->isChecked();
    DataFile = editor.E_Datei->text().toStdString();
    std::copy(editor.Image.begin(), editor.Image.begin() + Size(), Memory.begin());
    DisplayFormat = editor.DisplayFormat;
  }
  return result;
}
