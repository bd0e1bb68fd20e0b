/*
 * Edits an ordered list of slide files with a preview of the selected one. Slides holds the data:
 * the caller fills it before Execute, the buttons change it, and RefreshGrid redraws the grid from
 * it. Methods count rows from 1, with 0 for none, and convert where they touch the grid or the
 * vector. While code rather than the user moves the selection, refreshing_ mutes the grid's
 * signal, so such code must call ShowPicture and UpdateButtons itself where they are needed.
 */
#include "frontpanel/DLG_Projektor.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <filesystem>

#include "core/DataFiles.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/GraphicsQt.h"
#include "platform/QtText.h"
#include "platform/StringList.h"
#include "platform/ui/Modal.h"

namespace {

// For display only; Slides keeps the whole path.
std::string LowerFileName(const std::string& path) { return LowerCase(files::ExtractFileName(path)); }

}  // namespace

TProjektor_Dlg::TProjektor_Dlg(QWidget* parent) : TForm(parent) {
  setObjectName(QStringLiteral("Projektor_Dlg"));
  setFixedSize(402, 330);
  HelpContext = 18085;
  if (!globals::RuntimeMode) setWindowFlag(Qt::WindowContextHelpButtonHint, true);

  GroupBox3 = new QGroupBox(this);
  GroupBox3->setGeometry(8, 4, 386, 190);
  Grid = new QTableWidget(GroupBox3);
  Grid->setGeometry(8, 18, 176, 164);
  Grid->setColumnCount(2);
  // The columns take 32 + 119 = 151 of the grid's 176 pixels; the rest is left for the frame and a
  // scroll bar.
  Grid->setColumnWidth(0, 32);
  Grid->setColumnWidth(1, 119);
  // "Bild" and "Datei" head the columns and are no slide: they cannot be selected.
  Grid->horizontalHeader()->setFixedHeight(16);
  Grid->horizontalHeader()->setSectionsClickable(false);
  Grid->horizontalHeader()->setHighlightSections(false);
  Grid->verticalHeader()->hide();
  Grid->verticalHeader()->setDefaultSectionSize(16);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab goes on to the buttons: the rows are chosen with the arrow keys, and a Tab that
  // walked the cells would keep the keyboard in the grid.
  Grid->setTabKeyNavigation(false);
  AddBtn = new QPushButton(GroupBox3);
  AddBtn->setGeometry(192, 18, 186, 25);
  DelBtn = new QPushButton(GroupBox3);
  DelBtn->setGeometry(192, 48, 186, 25);
  UpBtn = new QPushButton(GroupBox3);
  UpBtn->setGeometry(192, 78, 186, 25);
  DownBtn = new QPushButton(GroupBox3);
  DownBtn->setGeometry(192, 108, 186, 25);

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setGeometry(8, 198, 130, 100);
  Image1 = new QLabel(GroupBox1);
  Image1->setGeometry(8, 16, 114, 76);
  // Stretches the picture to the label's 114 x 76 pixels without keeping its proportions.
  Image1->setScaledContents(true);

  GB_Hint = new QGroupBox(this);
  GB_Hint->setGeometry(146, 198, 248, 46);
  HintEdit = new QLineEdit(GB_Hint);
  HintEdit->setGeometry(8, 16, 232, 22);
  cb_Editierbar = new QCheckBox(this);
  cb_Editierbar->setGeometry(146, 248, 248, 20);
  OKBtn = new QPushButton(QStringLiteral("&OK"), this);
  OKBtn->setGeometry(238, 298, 75, 25);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(this);
  CancelBtn->setGeometry(319, 298, 75, 25);
  BindModalResult(OKBtn, mrOk);
  BindModalResult(CancelBtn, mrCancel);
  TranslateCaptions();

  connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
  connect(UpBtn, &QPushButton::clicked, this, [this] { UpBtnClick(); });
  connect(DownBtn, &QPushButton::clicked, this, [this] { DownBtnClick(); });
  // Qt counts rows from 0 and reports -1 for none. Adding 1 turns that into row 0, for which
  // ShowPicture empties the preview.
  connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    // Without this, RefreshGrid would load pictures while its rows are still being rebuilt.
    if (refreshing_) return;
    ShowPicture(row + 1);
    UpdateButtons();
  });
}

void TProjektor_Dlg::TranslateCaptions() {
  SetLanguageCaptions({
      {GroupBox3, {"Bildermagazin", "Slide tray", "Edition projecteur"}},
      {GroupBox1, {"Vorschau", "Preview", "Vue pr\u00e9liminaire"}},
      {GB_Hint, {"Hinweistext", "Hint", "Commentaire"}},
      {AddBtn, {"Bild hin&zuf\u00fcgen", "&Add slide", "&Ajouter image"}},
      {DelBtn, {"Bild &l\u00f6schen", "&Delete slide", "&Effacer image"}},
      {UpBtn, {"Bild nach oben", "Slide &up", "&Monter image"}},
      {DownBtn, {"Bild nach unten", "Slide &down", "&Descendre image"}},
      {CancelBtn, {"&Abbrechen", "&Cancel", "&Annuler"}},
      {cb_Editierbar, {"Eigenschaften zur Laufzeit einstellbar", "&Editable at run-time", "&Modifiable en mode-RUN"}},
  });
  setWindowTitle(QString::fromUtf8(ByLanguage("Projektor", "Slide projector", "Projecteur images")));
}

// Replaces the title given by TranslateCaptions. Later typing in HintEdit does not change the
// title.
void TProjektor_Dlg::SetHint(const std::string& hint) {
  HintEdit->setText(Q(hint));
  setWindowTitle(Q(hint));
}

std::string TProjektor_Dlg::HintText() const { return HintEdit->text().toStdString(); }

int TProjektor_Dlg::Execute() {
  FormShow();
  return ExecModal(*this);
}

void TProjektor_Dlg::FormShow() {
  // The rows must exist before row 1 can be selected, and since SelectRow is muted, the picture is
  // loaded explicitly.
  RefreshGrid();
  SelectRow(1);
  if (!Slides.empty()) ShowPicture(1);
  UpdateButtons();
}

// The rows are counted from 1 below the header, the grid's own from 0.
int TProjektor_Dlg::SelectedRow() const { return std::max(Grid->currentRow() + 1, 0); }

// Moves the selection without loading a picture. It ends by clearing refreshing_, so it must not
// be called in the middle of RefreshGrid.
void TProjektor_Dlg::SelectRow(int row) {
  refreshing_ = true;
  Grid->setCurrentCell(row - 1, 0);
  refreshing_ = false;
}

void TProjektor_Dlg::RefreshGrid() {
  // Read before the row count changes, since removing rows can move the grid's current cell.
  const int selected = SelectedRow();
  refreshing_ = true;
  const auto cell = [this](int row, int column, const std::string& text) {
    // The grid takes ownership of the new item and deletes the one it replaces.
    Grid->setItem(row - 1, column, new QTableWidgetItem(Q(text)));
  };
  if (Slides.empty()) {
    // An empty list still has one row, which carries a message and can be selected. A selected row
    // 1 is therefore no proof of a slide; callers also check Slides.
    Grid->setRowCount(1);
    cell(1, 0, "");
    cell(1, 1, ByLanguage("keine Bilder geladen", "No slides loaded", "Aucune image charg\u00e9e"));
  } else {
    Grid->setRowCount(static_cast<int>(Slides.size()));
    for (std::size_t i = 0; i < Slides.size(); ++i) {
      cell(static_cast<int>(i) + 1, 0, std::to_string(i + 1));
      cell(static_cast<int>(i) + 1, 1, LowerFileName(Slides[i]));
    }
  }
  Grid->setHorizontalHeaderLabels(
      {Q(ByLanguage("Bild", "Slide", "Image")), Q(ByLanguage("Datei", "File", "Fichier"))});
  // Keeps the selected row number if it still exists. After the last of 3 slides is deleted, 3 is
  // clamped to 2; with nothing selected, 0 becomes 1. The placeholder keeps the row count at 1 or
  // more, as clamp needs.
  Grid->setCurrentCell(std::clamp(selected, 1, Grid->rowCount()) - 1, 0);
  refreshing_ = false;
  Image1->setVisible(!Slides.empty());
  UpdateButtons();
}

void TProjektor_Dlg::UpdateButtons() {
  const int row = SelectedRow();
  DelBtn->setEnabled(!Slides.empty());
  UpBtn->setEnabled(row > 1);
  // With 3 slides, row 3 cannot go down. For the placeholder, 1 < 0 is false, so the button is off
  // there too.
  DownBtn->setEnabled(row < static_cast<int>(Slides.size()));
}

void TProjektor_Dlg::ShowPicture(int row) {
  // Cleared first, so that each early return below leaves an empty preview.
  preview_.SetSize(0, 0);
  Image1->clear();
  if (row < 1 || row > static_cast<int>(Slides.size())) return;
  const std::string path = ResolveDataFile(Slides[static_cast<std::size_t>(row - 1)]);
  std::error_code ec;
  // The error_code form does not throw for an unreadable path; such a slide stays in the list
  // without a preview.
  if (path.empty() || !std::filesystem::is_regular_file(files::NativePath(path), ec)) return;
  try {
    preview_.LoadFromFile(files::NativePath(path));
    Image1->setPixmap(QPixmap::fromImage(BitmapImage(preview_)));
  } catch (const EInvalidGraphic&) {
    // A file that is no valid picture ends like a missing one: Preview() is empty and the slide
    // stays listed.
    preview_.SetSize(0, 0);
  }
}

void TProjektor_Dlg::AddBtnClick() {
  TOpenDialog open;
  open.Owner = this;
  open.Filter = "Bitmap (*.bmp;*.jpg;*.jpeg;*.gif)|*.bmp;*.jpg;*.jpeg;*.gif|*.*|*.*";
  if (!open.Execute()) return;
  Slides.push_back(open.FileName);
  const int last = static_cast<int>(Slides.size());
  // RefreshGrid creates the new row but keeps the old selection, so the appended slide is
  // selected, shown and reflected in the buttons afterwards.
  RefreshGrid();
  SelectRow(last);
  ShowPicture(last);
  UpdateButtons();
}

void TProjektor_Dlg::DelBtnClick() {
  const int row = SelectedRow();
  // Also catches the placeholder row, where the selected row is 1 but Slides is empty.
  if (row < 1 || Slides.empty() || row > static_cast<int>(Slides.size())) return;
  Slides.erase(Slides.begin() + (row - 1));
  RefreshGrid();
  // The row number stays, so the next slide moves up into it: deleting 2 of 4 shows the former
  // third. After deleting the last one, the slide before it is shown.
  if (!Slides.empty()) ShowPicture(SelectedRow());
  else preview_.SetSize(0, 0);
}

// Both rows must be valid; the two callers check this. The selection moves first because
// RefreshGrid keeps the selected row number, and so the moved slide stays selected. Its picture is
// already in the preview.
void TProjektor_Dlg::Exchange(int row, int other) {
  std::swap(Slides[static_cast<std::size_t>(row - 1)], Slides[static_cast<std::size_t>(other - 1)]);
  SelectRow(other);
  RefreshGrid();
}

void TProjektor_Dlg::UpBtnClick() {
  const int row = SelectedRow();
  if (row > 1 && row <= static_cast<int>(Slides.size())) Exchange(row, row - 1);
}

void TProjektor_Dlg::DownBtnClick() {
  const int row = SelectedRow();
  if (row >= 1 && row < static_cast<int>(Slides.size())) Exchange(row, row + 1);
}
