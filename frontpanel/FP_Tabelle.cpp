/*
 * Keeps recorded channel values with their time and date in a grid and hands the grid out as text,
 * clipboard content, files and HTML. TTableGrid is the Qt model: grid row 0 is the header, so
 * model row n is grid row n + 1, and its methods translate between the two and announce changes to
 * the view. TTabelle puts the channels in columns 0 to Kanal - 1, then time, then date. NewRow
 * supplies the row for an entry, and the text outputs start from BuildTextLines. SetKanal must run
 * before headers or widths are set, since it creates the columns.
 */
#include "frontpanel/FP_Tabelle.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QXmlStreamWriter>

#include <algorithm>

#include "core/DataFiles.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/ByteFiles.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/GraphicsQt.h"
#include "platform/HtmlEscape.h"
#include "platform/Locale.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"
#include "platform/Shell.h"
#include "platform/Streams.h"

namespace {

// Cell returns a reference, so the answer for a place outside the grid needs a string that
// outlives the call.
const std::string kEmpty;

std::string TimeWord() { return ByLanguage("Zeit", "Time", "Heure"); }
std::string DateWord() { return ByLanguage("Datum", "Date", "Date"); }

std::string LinesWithCrLf(const TStringList& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Gives one cell more than there are separators: an empty line yields one empty cell, and a
// separator at the end yields an empty last one.
std::vector<std::string> SplitAt(const std::string& line, char separator) {
  std::vector<std::string> cells;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = line.find(separator, from);
    cells.push_back(line.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return cells;
    from = at + 1;
  }
}

// The view of the grid: its pop-up menu comes from the element.
class TGridView final : public QTableView {
 public:
  // The menu is held by reference and must exist as long as the view can receive events.
  TGridView(QWidget* parent, QMenu& menu) : QTableView(parent), menu_(menu) {}

 protected:
  // popup returns at once; the chosen entry arrives later through its triggered signal.
  void contextMenuEvent(QContextMenuEvent* event) override { menu_.popup(event->globalPos()); }

 private:
  QMenu& menu_;
};

}  // namespace

// ---- grid ----

void TTableGrid::SetRowCount(int rows) {
  // The count includes the header, so 1 means no data rows and nothing smaller is possible.
  rows = std::max(rows, 1);
  const int now = RowCount();
  if (rows == now) return;
  if (rows < now) {
    // Qt needs the model rows that go, announced before the storage changes. From 5 grid rows to
    // 3, grid rows 3 and 4 disappear, which are model rows 2 to 3.
    beginRemoveRows({}, rows - 1, now - 2);
    rows_.resize(static_cast<std::size_t>(rows - 1));
    endRemoveRows();
    return;
  }
  beginInsertRows({}, now - 1, rows - 2);
  // New rows get their full number of empty cells at once, because Cell indexes a row without
  // checking its length.
  rows_.resize(static_cast<std::size_t>(rows - 1), std::vector<std::string>(static_cast<std::size_t>(cols_)));
  endInsertRows();
}

void TTableGrid::SetColCount(int cols) {
  cols = std::max(cols, 1);
  if (cols == cols_) return;
  // Header and data rows change length together inside one reset, so the view never reads a row
  // that is shorter than cols_. Narrowing discards the cells on the right; widening again brings
  // back empty ones.
  beginResetModel();
  cols_ = cols;
  header_.resize(static_cast<std::size_t>(cols));
  for (auto& row : rows_) row.resize(static_cast<std::size_t>(cols));
  endResetModel();
}

const std::string& TTableGrid::Cell(int col, int row) const {
  if (col < 0 || col >= cols_ || row < 0 || row >= RowCount()) return kEmpty;
  if (row == 0) return header_[static_cast<std::size_t>(col)];
  return rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col)];
}

void TTableGrid::SetCell(int col, int row, std::string text) {
  if (col < 0 || col >= cols_ || row < 0 || row >= RowCount()) return;
  // The header is no model row, so its change is announced by headerDataChanged and not by
  // dataChanged.
  if (row == 0) {
    header_[static_cast<std::size_t>(col)] = std::move(text);
    emit headerDataChanged(Qt::Horizontal, col, col);
    return;
  }
  rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col)] = std::move(text);
  const QModelIndex i = index(row - 1, col);
  emit dataChanged(i, i);
}

// Gives direct access to a row without telling the view: after writing, the caller must call
// RowChanged. The header and rows outside the grid give null, and deleting the row makes the
// pointer invalid.
std::vector<std::string>* TTableGrid::DataRow(int row) {
  if (row < 1 || row >= RowCount()) return nullptr;
  return &rows_[static_cast<std::size_t>(row - 1)];
}

bool TTableGrid::RowEmpty(int row) const {
  // The header and rows that do not exist count as empty.
  if (row < 1 || row >= RowCount()) return true;
  const std::vector<std::string>& cells = rows_[static_cast<std::size_t>(row - 1)];
  return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); });
}

void TTableGrid::RowChanged(int row) {
  if (row < 1 || row >= RowCount()) return;
  emit dataChanged(index(row - 1, 0), index(row - 1, cols_ - 1));
}

void TTableGrid::AppendRow() {
  // The new row's model index is the old number of data rows. There is no limit here; NewRow
  // enforces it.
  const int at = static_cast<int>(rows_.size());
  beginInsertRows({}, at, at);
  rows_.emplace_back(static_cast<std::size_t>(cols_));
  endInsertRows();
}

void TTableGrid::DeleteRow(int row) {
  // The header cannot be deleted. Deleting the last data row leaves none, which is why ClearTable
  // and NewRow see to it that one exists again.
  if (row < 1 || row >= RowCount()) return;
  beginRemoveRows({}, row - 1, row - 1);
  if (row == 1) rows_.pop_front();
  else rows_.erase(rows_.begin() + (row - 1));
  endRemoveRows();
}

// A table has no child rows, and Qt asks for them with a valid parent; the answer must then be 0.
int TTableGrid::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount() - 1; }

int TTableGrid::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant TTableGrid::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  // Model rows start below the header, hence the 1 added.
  return QString::fromStdString(Cell(index.column(), index.row() + 1));
}

QVariant TTableGrid::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  return QString::fromStdString(Cell(section, 0));
}

// ---- table ----

TTabelle::TTabelle() : menu_(new QMenu(this)) {
  BevelOuter = panel::bvLowered;
  BevelWidth = 2;
  SetSize(192, 160);
  HintergrundFarbe = 0xFFFFFF;
  GridFont.Name = "ARIAL";
  GridFont.SetSize(8);
  GridFont.Color = 0x000000;
  for (TFormat& f : Formats) {
    f.Kind = fk::Fixed;
    f.Digits = 4;
    f.Decimals = 2;
  }
  view_ = new TGridView(this, *menu_);
  // The model is connected before the columns are set up below, so the view follows those changes
  // through the model's signals.
  view_->setModel(&model_);
  view_->verticalHeader()->hide();
  // The channel, time and date columns are wider together than a new table: without
  // its bar the date column could not be brought into view.
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setFrameShape(QFrame::NoFrame);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  view_->horizontalHeader()->setHighlightSections(false);
  // Without this Qt would hold columns at the style's own minimum width and narrower stored widths
  // would be lost.
  view_->horizontalHeader()->setMinimumSectionSize(1);
  // A double-click on the grid acts as one on the element.
  QObject::connect(view_, &QAbstractItemView::doubleClicked, view_, [this] {
    if (userEdit || RuntimeEditable) {
      EditProperties();
      update();
    }
  });
  const std::pair<TLanguageTexts, int> items[] = {
      {{"Exportieren", "Export", "Exporter"}, 1},
      {{"Kopieren", "Copy", "Copier"}, 2},
  };
  // The tag is copied into the lambda, since the loop variable is gone by the time the entry is
  // clicked. The numbers are the cases in MenuClick.
  for (const auto& [texts, tag] : items)
    QObject::connect(menu_->addAction(QString::fromUtf8(ByLanguage(texts, texts[0]))), &QAction::triggered, menu_,
                     [this, tag = tag] { MenuClick(tag); });
  QMenu* create = menu_->addMenu(QString::fromStdString(Translate("Erzeugen") + "..."));
  // The lambda takes the tag before it is raised, so Excel gets 3, Word 4 and Notepad 5, as
  // MenuClick expects.
  int tag = 3;
  for (const char* program : {"Excel", "Word", "Notepad"})
    QObject::connect(create->addAction(QString::fromUtf8(program)), &QAction::triggered, menu_,
                     [this, t = tag++] { MenuClick(t); });
  for (int i = 0; i < 10; ++i) {
    auto key = std::make_unique<THotkey>();
    key->OnKeyDown = [this](THotkey* k) { HotkeyDown(k); };
    key->OnKeyUp = [this](THotkey* k) { HotkeyUp(k); };
    Hotkeys.push_back(std::move(key));
  }
  HotkeyActionNames = {" ---", "= ADD", "= RST", "= CPY", "= XLS", "= DOC", "= TXT"};
  // Creates the three columns for one channel, time and date; ClearTable then gives the grid its
  // single empty data row.
  SetKanal(1);
  ClearTable();
  Hint = ByLanguage({"Tabelle", "Table", "Table"}, "Table");
  ApplyGridLook();
  FitView();
}

TTabelle::~TTabelle() = default;

void TTabelle::FitView() {
  // The constructor calls SetSize before it creates the view, so a resize may arrive without one.
  if (!view_) return;
  const int f = FrameWidth();
  // An element smaller than its frame gives the view size 0 rather than a negative one.
  view_->setGeometry(f, f, std::max(0, Width - 2 * f), std::max(0, Height - 2 * f));
}

void TTabelle::ElementResized(int, int, int, int) { FitView(); }

// Passes font and colours on to the view. The view keeps copies, so this must be called again
// after any change of GridFont, HeaderColour or HintergrundFarbe.
void TTabelle::ApplyGridLook() {
  const QFont font = ToQFont(GridFont);
  view_->setFont(font);
  view_->horizontalHeader()->setFont(font);
  // The vertical header is hidden but still decides the row height: font height plus 4 pixels.
  view_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
  view_->verticalHeader()->setMinimumSectionSize(1);
  QPalette palette = view_->palette();
  palette.setColor(QPalette::Base, ToQColor(HintergrundFarbe));
  palette.setColor(QPalette::Text, ToQColor(GridFont.Color));
  palette.setColor(QPalette::Button, ToQColor(HeaderColour));
  view_->setPalette(palette);
  view_->horizontalHeader()->setPalette(palette);
  // Some styles draw header sections without regard to the palette, so the same colours are given
  // as a style sheet too.
  view_->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; color: %2; }")
                           .arg(ToQColor(HeaderColour).name(), ToQColor(GridFont.Color).name()));
}

void TTabelle::SetHintergrundFarbe(TColor color) {
  TPanelElement::SetHintergrundFarbe(color);
  // Runs after the base method, because the look is built from the new background colour.
  ApplyGridLook();
}

void TTabelle::SetKanal(int value) {
  // Out-of-range numbers are pulled to the nearest limit, not refused; ReadFromStream therefore
  // checks its count itself before calling.
  value = std::clamp(value, 1, kMaxChannels);
  // The old time and date headers go, or a widened table would show them over channels.
  model_.SetCell(Kanal, 0, {});
  model_.SetCell(Kanal + 1, 0, {});
  Kanal = static_cast<std::int16_t>(value);
  // From one channel to three, the grid grows from 3 columns to 5, and time and date move from
  // columns 1 and 2 to 3 and 4.
  model_.SetColCount(value + 2);
  model_.SetCell(value, 0, TimeWord());
  model_.SetCell(value + 1, 0, DateWord());
}

void TTabelle::ClearTable() {
  // Keeps the header and the first data row; that row's old texts are then removed below.
  model_.SetRowCount(2);
  if (model_.RowEmpty(1)) return;
  for (std::string& cell : *model_.DataRow(1)) cell.clear();
  // DataRow gave the cells out without a signal, so the view is told here.
  model_.RowChanged(1);
}

int TTabelle::NewRow() {
  // At kMaxRows rows, header included, the oldest entry goes before a new one is added, so the
  // table rolls on at constant length.
  if (model_.RowCount() > kMaxRows - 1) model_.DeleteRow(1);
  // An entry whose first channel is an empty text still fills its time and date: only the
  // empty row a fresh or cleared table shows is taken over, every other entry gets its own.
  if (model_.RowCount() != 2 || !model_.RowEmpty(1)) model_.AppendRow();
  // The last grid row, empty and ready for the caller to fill with SetCell.
  return model_.RowCount() - 1;
}

void TTabelle::ScrollToEnd() { view_->scrollToBottom(); }

// Widths also come from stored records, so the number is limited before it reaches Qt.
void TTabelle::SetColumnWidth(int col, int width) { view_->setColumnWidth(col, std::clamp(width, 0, 32767)); }

int TTabelle::ColumnWidth(int col) const { return view_->columnWidth(col); }

void TTabelle::BuildTextLines(TStringList& lines, char separator) const {
  const std::string s(1, separator);
  std::string line;
  for (int c = 0; c < Kanal; ++c) line += model_.Cell(c, 0) + s;
  // The words for time and date are added directly, which is why the loop stops before those
  // columns.
  lines.Add(line + TimeWord() + s + DateWord());
  const std::string decimal = userlocale::DecimalSeparator();
  for (int r = 1; r < model_.RowCount(); ++r) {
    line.clear();
    // Goes up to and including the time column; the date is added after the points have been
    // replaced.
    for (int c = 0; c <= Kanal; ++c) line += model_.Cell(c, r) + s;
    // The date keeps its points.
    if (decimal != ".") {
      std::string localized;
      // With a decimal comma, "1.50;2.25;" becomes "1,50;2,25;". Points in text entries and in the
      // time are replaced as well, but the header line is not.
      for (const char ch : line) localized += ch == '.' ? decimal : std::string(1, ch);
      line = std::move(localized);
    }
    lines.Add(line + model_.Cell(Kanal + 1, r));
  }
}

std::string TTabelle::ClipboardText() const {
  TStringList lines;
  BuildTextLines(lines, '\t');
  return LinesWithCrLf(lines);
}

std::string TTabelle::ExportText() const {
  TStringList lines;
  BuildTextLines(lines, ';');
  return LinesWithCrLf(lines);
}

void TTabelle::CopyToClipboard() { Clipboard().SetText(ClipboardText()); }

void TTabelle::ExportToFile() {
  TSaveDialog dialog;
  dialog.Filter = ByLanguage("Textdateien (*.txt)|*.TXT", "Text files (*.txt)|*.TXT", "Fichier texte (*.txt)|*.TXT");
  dialog.DefaultExt = "TXT";
  dialog.OverwritePrompt = true;
  if (!dialog.Execute()) return;
  // An exception must not escape into Qt's event loop, from which the menu calls this, so a failed
  // write ends in a message.
  try {
    files::AtomicWriteFile(files::NativePath(dialog.FileName), ExportText());
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}

void TTabelle::OpenInDesktop(const std::string& extension, const std::string& bytes) {
  // The designation becomes part of a file name, so it is first made valid; if nothing remains, a
  // fixed stem is used.
  std::string stem = MakeValidFileName(Designation);
  if (stem.empty()) stem = "Table";
  // An empty name means that the file could not be written. Nothing here deletes the file after
  // opening, since the other program may still be reading it.
  const std::string file = files::WriteNewTempFile(stem, extension, bytes);
  if (file.empty()) {
    ShowMessage(ByLanguage("Die Datei konnte nicht geschrieben werden: ", "The file could not be written: ",
                           "Impossible d\u00b4\u00e9crire le fichier : ") +
                QDir::tempPath().toStdString());
    return;
  }
  if (!OpenDocument(file))
    ShowMessage(ByLanguage("Die Datei konnte nicht ge\u00f6ffnet werden: ", "The file could not be opened: ",
                           "Impossible d\u00b4ouvrir le fichier : ") +
                file);
}

void TTabelle::ExportToExcel() {
  // Copied first, so the table is on the clipboard even if the file cannot be written or opened.
  CopyToClipboard();
  OpenInDesktop(".csv", ExportText());
}

void TTabelle::ExportToWord() {
  CopyToClipboard();
  OpenInDesktop(".fodt", WordDocument());
}

void TTabelle::ExportToNotepad() {
  CopyToClipboard();
  // Uses the text with tabs, whereas the Excel file gets the one with semicolons.
  OpenInDesktop(".txt", ClipboardText());
}

// Writes the table as a single-file OpenDocument text, built from the same lines as the other
// outputs, so decimal signs agree with them. Element nesting is kept by hand: each
// writeStartElement needs its writeEndElement, while writeEmptyElement closes itself.
std::string TTabelle::WordDocument() const {
  TStringList lines;
  BuildTextLines(lines, '\t');
  QByteArray bytes;
  QXmlStreamWriter x(&bytes);
  const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
  const QString style = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
  const QString text = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
  const QString table = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
  const QString fo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
  const QString svg = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
  const QString crlf = QStringLiteral("\r\n");
  // Declared before any element is open, the namespaces are attached to the next one, the root,
  // and their prefixes hold for the whole document.
  x.writeNamespace(office, QStringLiteral("office"));
  x.writeNamespace(style, QStringLiteral("style"));
  x.writeNamespace(text, QStringLiteral("text"));
  x.writeNamespace(table, QStringLiteral("table"));
  x.writeNamespace(fo, QStringLiteral("fo"));
  x.writeNamespace(svg, QStringLiteral("svg"));
  x.writeStartDocument();
  x.writeCharacters(crlf);
  x.writeStartElement(office, QStringLiteral("document"));
  x.writeAttribute(office, QStringLiteral("version"), QStringLiteral("1.2"));
  x.writeAttribute(office, QStringLiteral("mimetype"), QStringLiteral("application/vnd.oasis.opendocument.text"));
  const QString fontName = QString::fromStdString(GridFont.Name);
  x.writeStartElement(office, QStringLiteral("font-face-decls"));
  x.writeEmptyElement(style, QStringLiteral("font-face"));
  x.writeAttribute(style, QStringLiteral("name"), fontName);
  x.writeAttribute(svg, QStringLiteral("font-family"), fontName);
  // Closes font-face-decls; the font-face above was an empty element and needs no end.
  x.writeEndElement();
  x.writeStartElement(office, QStringLiteral("automatic-styles"));
  x.writeStartElement(style, QStringLiteral("style"));
  // The paragraphs in the cells refer to the style by this name, so both places must agree.
  x.writeAttribute(style, QStringLiteral("name"), QStringLiteral("P1"));
  x.writeAttribute(style, QStringLiteral("family"), QStringLiteral("paragraph"));
  x.writeEmptyElement(style, QStringLiteral("text-properties"));
  x.writeAttribute(style, QStringLiteral("font-name"), fontName);
  x.writeAttribute(fo, QStringLiteral("font-size"), QString::number(std::abs(GridFont.Size())) + QStringLiteral("pt"));
  x.writeEndElement();
  x.writeEndElement();
  x.writeStartElement(office, QStringLiteral("body"));
  x.writeStartElement(office, QStringLiteral("text"));
  x.writeStartElement(table, QStringLiteral("table"));
  x.writeAttribute(table, QStringLiteral("name"), QStringLiteral("Table1"));
  x.writeEmptyElement(table, QStringLiteral("table-column"));
  // The channels plus the time and date columns.
  x.writeAttribute(table, QStringLiteral("number-columns-repeated"), QString::number(Kanal + 2));
  x.writeCharacters(crlf);
  for (const std::string& line : lines) {
    x.writeStartElement(table, QStringLiteral("table-row"));
    // The tabs put in by BuildTextLines are taken apart again, so the header line becomes the
    // first table row like any other.
    for (const std::string& cell : SplitAt(line, '\t')) {
      x.writeStartElement(table, QStringLiteral("table-cell"));
      x.writeAttribute(office, QStringLiteral("value-type"), QStringLiteral("string"));
      x.writeStartElement(text, QStringLiteral("p"));
      x.writeAttribute(text, QStringLiteral("style-name"), QStringLiteral("P1"));
      x.writeCharacters(QString::fromStdString(cell));
      x.writeEndElement();
      x.writeEndElement();
    }
    x.writeEndElement();
    x.writeCharacters(crlf);
  }
  // Closes table, text, body and document, in this order.
  x.writeEndElement();
  x.writeEndElement();
  x.writeEndElement();
  x.writeEndElement();
  x.writeEndDocument();
  return bytes.toStdString() + "\r\n";
}

void TTabelle::MenuClick(int tag) {
  switch (tag) {
    case 1: ExportToFile(); break;
    case 2: CopyToClipboard(); break;
    case 3: ExportToExcel(); break;
    case 4: ExportToWord(); break;
    case 5: ExportToNotepad(); break;
    default: break;
  }
}

void TTabelle::HotkeyDown(THotkey* key) {
  // Adding, clearing and copying act on the key press, and the exports to a program act on release
  // in HotkeyUp. An action listed in both would run twice for one keystroke.
  switch (key->ActionIndex) {
    case haAdd:
      // The element does not know where values come from; without a handler the key does nothing.
      if (OnAddRow) OnAddRow();
      break;
    case haReset: ClearTable(); break;
    case haCopy: CopyToClipboard(); break;
    default: break;
  }
}

void TTabelle::HotkeyUp(THotkey* key) {
  switch (key->ActionIndex) {
    case haExcel: ExportToExcel(); break;
    case haWord: ExportToWord(); break;
    case haNotepad: ExportToNotepad(); break;
    default: break;
  }
}

void TTabelle::ApplyFormatToAll(const TFormat& format) {
  // Covers the formats of unused channels too, so columns added later start with the same one.
  for (TFormat& f : Formats) f.Assign(format);
}

void TTabelle::WriteDetailHtml(TStringList& lines) {
  WriteTitleHtml(lines);
  lines.Add("</BR></BR>");
  lines.Add("<PRE>");
  TStringList text;
  BuildTextLines(text, '\t');
  for (const std::string& line : text) {
    std::string shown;
    // Tabs become semicolons and blanks are dropped: "12 V", tab, "3" is shown as "12V;3".
    for (const char c : line)
      if (c == '\t') shown += ';';
      else if (c != ' ') shown += c;
    // Escaping comes last, so the filter above sees the plain text and not the semicolons and
    // letters of HTML entities.
    lines.Add(HtmlEscape(shown) + "</BR>");
  }
  lines.Add("</PRE>");
}

std::vector<std::string> TTabelle::NamedFiles() const {
  std::vector<std::string> names;
  for (const std::string* name : {&ExcelTemplate, &WordTemplate})
    if (!name->empty()) names.push_back(*name);
  return names;
}

void TTabelle::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  // Limited before the cast, which would otherwise wrap a height beyond 16 bits.
  w.WriteRawInt16(static_cast<std::int16_t>(std::clamp(Height, -32768, 32767)));
  w.WriteRawUInt32(static_cast<std::uint32_t>(GridFont.Color));
  w.WriteRawUInt32(static_cast<std::uint32_t>(HintergrundFarbe));
  // This number tells the reader how many headers and formats follow, and that there are two more
  // widths than channels.
  w.WriteRawInt16(Kanal);
  for (int c = 0; c < Kanal; ++c) w.WriteString(model_.Cell(c, 0));
  for (int c = 0; c < Kanal; ++c) Formats[static_cast<std::size_t>(c)].WriteToStream(w);
  for (int c = 0; c < Kanal + 2; ++c) w.WriteInteger(ColumnWidth(c));
  w.WriteString(GridFont.Name);
  w.WriteInteger(GridFont.Height);
  w.WriteInteger(HeaderColour);
  w.WriteString(WordTemplate);
  w.WriteString(ExcelTemplate);
}

void TTabelle::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  const int height = r.ReadRawInt16();
  const auto fontColour = static_cast<TColor>(r.ReadRawUInt32());
  const auto gridColour = static_cast<TColor>(r.ReadRawUInt32());
  const int channels = r.ReadRawInt16();
  // The fields below are counted by the channels: a count out of range cannot be skipped.
  if (channels < 1 || channels > kMaxChannels)
    throw EReadError(readreason::Text(readreason::kTableChannels, {std::to_string(channels)}));
  SetSize(Width, std::max(height, 0));
  // A stored colour with its top bit set reads as negative; the present colour then stays.
  if (fontColour >= 0) GridFont.Color = fontColour;
  if (gridColour >= 0) HintergrundFarbe = gridColour;
  // Creates the columns first, because SetCell ignores a header for a column that does not exist.
  SetKanal(channels);
  // Version 1 records hold four headers whatever the channel count. All four are read to keep the
  // position in the stream, and those beyond the last channel are dropped.
  const int headers = version >= 2 ? channels : 4;
  for (int c = 0; c < headers; ++c) {
    std::string header = version >= 40 ? r.ReadString() : r.ReadShortString(4);
    if (c < Kanal) model_.SetCell(c, 0, std::move(header));
  }
  if (version >= 40) {
    for (int c = 0; c < channels; ++c) Formats[static_cast<std::size_t>(c)].ReadFromStream(r);
    // Two more than the channels, for the time and date columns.
    for (int c = 0; c < channels + 2; ++c) SetColumnWidth(c, r.ReadInteger());
    GridFont.Name = r.ReadString();
    // A damaged height must not ask the font system for a giant face.
    GridFont.Height = std::clamp(r.ReadInteger(), -500, 500);
    HeaderColour = static_cast<TColor>(r.ReadInteger());
    WordTemplate = r.ReadString();
    ExcelTemplate = r.ReadString();
  }
  // At the end, once font and colours have their final values; for records before version 40 the
  // newer fields keep what they had.
  ApplyGridLook();
}

int TTabelle::EditProperties() {
  TPropScrollbox& sheet = panel::PropertySheet(*this, 18060);
  // Fixed for the whole dialog, as the lists below and the loop after it are indexed with it.
  const auto columns = static_cast<std::size_t>(Kanal);
  // Headers and widths live in the grid and the view, so the dialog edits copies that are written
  // back at the end. Colours, formats and templates are members and are edited directly.
  std::vector<std::string> headers(columns);
  std::vector<int> widths(columns);
  for (std::size_t c = 0; c < columns; ++c) {
    headers[c] = model_.Cell(static_cast<int>(c), 0);
    widths[c] = ColumnWidth(static_cast<int>(c));
  }
  const std::string column = Translate("Spalte") + " ";
  sheet.AddCaption(Translate("Farbe"));
  sheet.AddColor(Translate("Text"), GridFont.Color);
  sheet.AddColor(Translate("Hintergrund"), HintergrundFarbe);
  sheet.AddColor(Translate("Titel"), HeaderColour);
  sheet.AddCaption(Translate("\u00dcberschrift"));
  for (std::size_t c = 0; c < columns; ++c) sheet.AddEdit(column + std::to_string(c + 1), headers[c], 0, 140);
  sheet.AddCaption(Translate("Breite"));
  // Channel columns alone are offered here; the widths of time and date are left untouched.
  for (std::size_t c = 0; c < columns; ++c) sheet.AddSpin(column + std::to_string(c + 1), widths[c], 10, 400, 64);
  sheet.AddCaption(Translate("Format"));
  std::vector<TFormatProp*> rows;
  for (std::size_t c = 0; c < columns; ++c) rows.push_back(sheet.AddFormat(column + std::to_string(c + 1), Formats[c]));
  // The handler holds the local list by reference. That works because ShowModal returns before the
  // list goes out of scope; the handler must not be called later.
  for (TFormatProp* row : rows)
    row->OnAllChannels = [this, &rows](const TFormat& format) {
      ApplyFormatToAll(format);
      for (TFormatProp* r : rows) static_cast<TLabelPropEditor*>(r->Editor.get())->SetLabelText(FormatKindName(format.Kind));
    };
  sheet.AddCaption(Translate("Schriftart"));
  sheet.AddFontName(Translate("Schriftart"), GridFont);
  sheet.AddCaption(Translate("Vorlagen"));
  sheet.AddFile("MS-Word", WordTemplate, 0, 180, "*.DOT", "DOT");
  sheet.AddFile("MS-Excel", ExcelTemplate, 0, 180, "*.XLT", "XLT");
  sheet.AddCaption(Translate("Hotkeys"));
  for (std::size_t i = 0; i < Hotkeys.size(); ++i)
    sheet.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *Hotkeys[i], &HotkeyActionNames);
  sheet.AddCaption(Translate("Optionen"));
  sheet.AddEdit(Translate("Hinweistext"), Hint, 0, 140);
  panel::AddRunTimeRow(*this);
  const int result = Default_Dlg().ShowModal();
  // Neither this nor the write-back below looks at the result; it is just passed to the caller.
  ApplyGridLook();
  for (std::size_t c = 0; c < columns; ++c) {
    model_.SetCell(static_cast<int>(c), 0, headers[c]);
    SetColumnWidth(static_cast<int>(c), widths[c]);
  }
  update();
  return result;
}
