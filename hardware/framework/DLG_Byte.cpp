/*
 * Builds the dialog in which byte sequences are typed into a two-column table, with a hexadecimal
 * preview of the current row below it. The constructor creates the widgets with German texts,
 * connects the table's signals to the preview and then has FormCreate translate the texts and fill
 * the fixed cells. Table items are created on demand, so a cell that was never filled has none and
 * reads as empty text.
 */
#include "hardware/framework/DLG_Byte.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdio>

#include "core/Globals.h"
#include "core/ui/DLG_Sync.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"

namespace {

// The default text, which SetLanguageTexts replaces for languages 1 and 2. The three texts hold
// UTF-8 and have seven lines each, blank ones included; the height of Memo1 is reckoned from that.
const char* const kGerman =
    "Sie können 256 Bytefolgen definieren. Verwenden Sie\n\n"
    "  - Textkonstanten in Anführungszeichen z.B.\"HALLO\"\n"
    "  - Bytewerte als Zahl z.B. 127\n"
    "  - Bytewerte in Hexdarstellung z.B. $0D $10\n\n"
    "Trennen Sie Werte mit Leerzeichen.";
const char* const kEnglish =
    "You may define 256 byte sequences. Format:\n\n"
    "- Text constants in quotation marks: \"Hello\"\n"
    "- Byte value in decimal format: 127\n"
    "- Byte value in hexadecimal format: $0D $10\n\n"
    "Separate values with SPACE.";
const char* const kFrench =
    "Vous pouvez définir une séquence de 256 octets. Format:\n\n"
    "- Texte entre parenthèses: \"Hello\"\n"
    "- Valeur décimale: 127\n"
    "- valeur héxadecimale: $0D $10\n\n"
    "Séparez les valeurs avec des espaces.";

}  // namespace

TByte_Dlg::TByte_Dlg(QWidget* parent) : TForm(parent) {
  setObjectName(QStringLiteral("Byte_Dlg"));
  setWindowTitle(QStringLiteral("Bytefolgen definieren"));
  setFixedSize(317, 324);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  auto* inner = new QVBoxLayout(frame);
  Memo1 = new QPlainTextEdit(frame);
  Memo1->setPlainText(QString::fromUtf8(kGerman));
  Memo1->setReadOnly(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setFixedHeight(Memo1->fontMetrics().lineSpacing() * 7 + 6);
  // Row 0 is the heading, so the sequences start at row 1.
  Grid = new QTableWidget(kRows, 2, frame);
  Grid->horizontalHeader()->hide();
  Grid->verticalHeader()->hide();
  Grid->setColumnWidth(0, 50);
  Grid->setColumnWidth(1, 222);
  Grid->verticalHeader()->setDefaultSectionSize(15);
  Grid->verticalHeader()->setMinimumSectionSize(15);
  Label1 = new QLabel(QString::fromUtf8("Übertragungsvorschau (HEX)"), frame);
  MonitorMemo = new QPlainTextEdit(frame);
  MonitorMemo->setReadOnly(true);
  MonitorMemo->setFixedHeight(MonitorMemo->fontMetrics().lineSpacing() * 2 + 8);
  inner->addWidget(Memo1);
  inner->addWidget(Grid, 1);
  inner->addWidget(Label1);
  inner->addWidget(MonitorMemo);
  layout->addWidget(frame, 1);
  Button1 = new QPushButton(QStringLiteral("&OK"), this);
  Button1->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("&Abbrechen"), this);
  BindModalResult(Button1, mrOk);
  BindModalResult(Button2, mrCancel);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(Button1);
  row->addWidget(Button2);
  layout->addLayout(row);
  // The preview follows both a move to another cell and a change of text. FormCreate sets both off
  // while it fills the table, so Grid and MonitorMemo must exist before it is called.
  connect(Grid, &QTableWidget::currentCellChanged, this, [this] { setMonitor(); });
  connect(Grid, &QTableWidget::itemChanged, this, [this] { setMonitor(); });
  FormCreate();
}

// Takes the column first, whereas QTableWidget takes the row first.
std::string TByte_Dlg::Cell(int col, int row) const {
  const QTableWidgetItem* item = Grid->item(row, col);
  return item ? item->text().toStdString() : std::string();
}

void TByte_Dlg::SetCell(int col, int row, const std::string& text) {
  QTableWidgetItem* item = Grid->item(row, col);
  if (!item) {
    item = new QTableWidgetItem;
    // The header row and column are fixed, as a grid's fixed cells are.
    if (row == 0 || col == 0) {
      // Enabled alone, without the editable flag, lets nobody type into the heading or the number
      // column. The flags are set only when the item is created.
      item->setFlags(Qt::ItemIsEnabled);
      item->setBackground(palette().button());
    }
    // The table owns the item from here on.
    Grid->setItem(row, col, item);
  }
  item->setText(Q(text));
}

void TByte_Dlg::FormCreate() {
  SetLanguageTexts();
  SetCell(0, 0, " Nr.");
  // Row r stands for sequence r - 1: row 1 is headed $00 and row 256 $FF.
  for (int r = 1; r < kRows; ++r) {
    char head[8];
    std::snprintf(head, sizeof head, " $%02X", r - 1);
    SetCell(0, r, head);
  }
  SetCell(1, 0, " Definition");
  // Starts on the first definition, so typing goes to sequence $00.
  Grid->setCurrentCell(1, 1);
}

// Any other index leaves the texts as they are, which after construction means German.
void TByte_Dlg::SetLanguageTexts() {
  const int language = globals::LanguageIndex;
  if (language == 1) {
    setWindowTitle(QStringLiteral("Byte sequences"));
    Memo1->setPlainText(QString::fromUtf8(kEnglish));
    Label1->setText(QStringLiteral("Preview [HEX]"));
    Button2->setText(QStringLiteral("&Cancel"));
  } else if (language == 2) {
    setWindowTitle(QString::fromUtf8("Séquence d´octets"));
    Memo1->setPlainText(QString::fromUtf8(kFrench));
    Label1->setText(QString::fromUtf8("Pré-visualisation [HEX]"));
    Button2->setText(QStringLiteral("&Annuler"));
  }
}

void TByte_Dlg::setMonitor() {
  // Cleared first, so that nothing stale remains when the table has no current row (-1).
  MonitorMemo->clear();
  const int row = Grid->currentRow();
  if (row < 0) return;
  MonitorMemo->setPlainText(Q(HexPreview(Cell(1, row))));
}

// Refreshed before the window appears, so the preview matches the row as it stands now.
void TByte_Dlg::showEvent(QShowEvent* event) {
  setMonitor();
  TForm::showEvent(event);
}

TByte_Dlg& ByteDlg() { return ApplicationWindow<TByte_Dlg>(); }
