/*
 * Runs a window around one plain-text area that is both data and display: loading, saving and
 * printing go through SetLines and Lines, and no second copy of the text is kept. Clicking an
 * option box changes no text here; it only calls OnFill, if that is set. Loading decodes the bytes
 * and splits them into lines, saving ends each line with a line feed, and printing draws them page
 * by page. A failed read or write ends in a message box, and the window stays open.
 */
#include "app/DLG_SList.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Main.h"
#include "core/Translate.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"
#include "platform/QtText.h"
#include "platform/ui/Modal.h"

namespace {

constexpr const char* kTextFilter = "Text (*.txt) |*.TXT";

// A file written by this program is UTF-8; one from a Windows editor may be Windows-1252.
std::string TextOfFile(const std::string& bytes) {
  // The file is converted as a whole or not at all: text that ValidUtf8 gives back unchanged is
  // kept, so plain ASCII passes through as it is.
  return ValidUtf8(bytes) == bytes ? bytes : Cp1252ToUtf8(bytes);
}

// Takes CR, LF and CR LF each as one line end, and keeps empty lines inside the text. "a\r\n\nb"
// gives "a", "" and "b"; a line end at the very end of the text adds no further empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

QToolButton* FlatButton(QWidget* parent, const char* name, const char* bitmap) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setAutoRaise(true);
  b->setFixedSize(32, 32);
  b->setIcon(ToolbarIcon(bitmap));
  b->setIconSize(QSize(20, 20));
  return b;
}

}  // namespace

TSList::TSList(QWidget* parent) : TForm(parent) {
  setObjectName(QStringLiteral("SList"));
  setModal(false);
  HelpContext = 12000;
  resize(335, 398);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QHBoxLayout;
  SB_Load = FlatButton(this, "SB_Load", "OPEN");
  SB_Save = FlatButton(this, "SB_Save", "SAVE");
  SB_Print = FlatButton(this, "SB_Print", "PRINT");
  for (QToolButton* b : {SB_Load, SB_Save, SB_Print}) bar->addWidget(b);
  bar->addSpacing(8);
  auto* options = new QVBoxLayout;
  options->setSpacing(0);
  CB_Makros = new QCheckBox(this);
  CB_Makros->setObjectName("CB_Makros");
  CB_Gruppen = new QCheckBox(this);
  CB_Gruppen->setObjectName("CB_Gruppen");
  options->addWidget(CB_Makros);
  options->addWidget(CB_Gruppen);
  bar->addLayout(options);
  bar->addStretch(1);
  layout->addLayout(bar);
  Memo = new QPlainTextEdit(this);
  Memo->setObjectName("Memo");
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(13);
  Memo->setFont(font);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setTabChangesFocus(false);
  layout->addWidget(Memo, 1);

  for (TFileDialog* d : {static_cast<TFileDialog*>(&OpenDialog), static_cast<TFileDialog*>(&SaveDialog)}) {
    d->Filter = kTextFilter;
    d->DefaultExt = "TXT";
    d->Owner = this;
  }
  SaveDialog.OverwritePrompt = true;
  OpenDialog.FileMustExist = true;

  connect(SB_Load, &QToolButton::clicked, this, [this] { SB_LoadClick(); });
  connect(SB_Save, &QToolButton::clicked, this, [this] { SB_SaveClick(); });
  connect(SB_Print, &QToolButton::clicked, this, [this] { SB_PrintClick(); });
  // The clicked signal comes from the user only; setting a box from code does not refill the list.
  connect(CB_Makros, &QCheckBox::clicked, this, [this] { CB_MakrosClick(); });
  connect(CB_Gruppen, &QCheckBox::clicked, this, [this] { CB_GruppenClick(); });
  ApplyLanguage();
}

void TSList::ApplyLanguage() {
  setWindowTitle(Q(ByLanguage("Stückliste", "Components list", "Liste de composants")));
  SB_Load->setToolTip(Q(ByLanguage("Öffnen", "Open", "Ouvrir")));
  SB_Save->setToolTip(Q(ByLanguage("Speichern", "Save", "Sauvegarder")));
  SB_Print->setToolTip(Q(ByLanguage("Drucken", "Print", "Imprimer")));
  CB_Makros->setText(Q(ByLanguage("Makros aufschlüsseln", "&Detailed macros", "&Macros détaillées")));
  CB_Gruppen->setText(Q(ByLanguage("Gruppenüberschriften", "&Group headlines", "&En-têtes groupes")));
}

void TSList::CB_GruppenClick() {
  if (OnFill) OnFill();
}

void TSList::CB_MakrosClick() {
  if (OnFill) OnFill();
}

std::vector<std::string> TSList::Lines() const {
  std::vector<std::string> lines;
  for (QTextBlock b = Memo->document()->begin(); b.isValid(); b = b.next()) lines.push_back(b.text().toStdString());
  // An empty text area holds no line.
  if (lines.size() == 1 && lines.front().empty()) lines.clear();
  return lines;
}

// Replaces the whole text and with it the undo history. An empty vector empties the area, which
// Lines then reports as no lines.
void TSList::SetLines(const std::vector<std::string>& lines) {
  QStringList text;
  for (const std::string& l : lines) text << Q(l);
  Memo->setPlainText(text.join(QLatin1Char('\n')));
}

void TSList::ScrollToTop() {
  Memo->moveCursor(QTextCursor::Start);
  Memo->horizontalScrollBar()->setValue(0);
  Memo->verticalScrollBar()->setValue(0);
}

void TSList::ShowFileError(const std::string& text) { MessageDlg(text, mtError, {mbOK}); }

void TSList::SB_LoadClick() {
  if (!OpenDialog.Execute()) return;
  try {
    // Reading, decoding and splitting finish before SetLines is entered, so a file that cannot be
    // read leaves the old text standing.
    SetLines(SplitLines(TextOfFile(files::ReadFileBytes(files::NativePath(OpenDialog.FileName)))));
  } catch (const std::exception& e) {
    ShowFileError(e.what());
  }
}

void TSList::SB_SaveClick() {
  if (!SaveDialog.Execute()) return;
  std::string bytes;
  // Every line gets a line feed, the last one too, which SplitLines takes back without an extra
  // line. An empty area gives a file of zero bytes.
  for (const std::string& line : Lines()) bytes += line + "\n";
  try {
    files::AtomicWriteFile(files::NativePath(SaveDialog.FileName), bytes);
  } catch (const std::exception& e) {
    ShowFileError(e.what());
  }
}

void TSList::SB_PrintClick() {
  QPrinter printer(QPrinter::HighResolution);
  // The output format is set before the print dialog is built on this printer.
  if (!PrintFileName.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Q(PrintFileName));
  }
  QPrintDialog dialog(&printer, this);
  if (ExecModal(dialog) != mrOk) return;
  QPainter painter;
  if (!painter.begin(&printer)) {
    ShowFileError(ByLanguage("Der Drucker kann nicht benutzt werden.", "The printer cannot be used.",
                             "L´imprimante ne peut pas être utilisée."));
    return;
  }
  QFont font = Memo->font();
  // About a seventh of an inch in printer pixels: at 1200 dpi the size is 171. The lower bound of
  // 1 is there because Qt accepts only pixel sizes above zero.
  font.setPixelSize(std::max(1, printer.logicalDpiX() / 7));
  painter.setFont(font);
  const QFontMetrics metrics(font, &printer);
  const int step = metrics.lineSpacing();
  const int bottom = printer.height();
  // The lines go out as a text printer takes them: three empty lines, then each line after a tab.
  std::vector<QString> lines(3);
  for (const std::string& l : Lines()) lines.push_back(QLatin1Char('\t') + Q(l));
  int y = 0;
  for (const QString& line : lines) {
    if (y + step > bottom) {
      printer.newPage();
      y = 0;
    }
    // The box is one line high and nothing wraps, so text wider than the paper is cut off at the
    // right. Without TextExpandTabs the leading tab would not indent the line.
    painter.drawText(QRect(0, y, printer.width(), step), Qt::TextExpandTabs | Qt::AlignLeft | Qt::AlignTop, line);
    y += step;
  }
  painter.end();
}
