/*
 * Edits a correction table on a private copy of its points, so that Cancel leaves the component as
 * it was. EditInWindow fills the copy, runs the dialog modally and writes the points back on OK.
 * The buttons change Points first and then call RefreshGrid, which rebuilds the rows, widths,
 * selection and button states from it. Typing an input looks for its row, while picking a row
 * copies its values into the fields; blocked signals and copyOnClick_ keep these two directions
 * from triggering each other.
 */
#include "components/analog/DLG_Korrekturtabelle.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

#include "core/Format.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/QtText.h"
#include "platform/StringList.h"
#include "platform/ui/Modal.h"

namespace {

Extended ValueOf(const QLineEdit* edit) { return StrToLogicValue(edit->text().toStdString()); }

// As the user's locale writes a number, to 15 digits.
std::string PointText(Extended v) { return GeneralValueText(v, 15); }

// The grid's columns and the dialog's width at first. A column grows to its widest
// value, and the grid and the dialog grow sideways with the columns.
constexpr int kColumnWidths[2] = {79, 83};
// The two starting columns take 79 + 83 = 162 of the 186 pixels, which leaves 24 for the frame and
// the scroll bar.
constexpr int kGridWidth = 186, kDialogWidth = 376;

}  // namespace

// The positions set here are those for a dialog that has not grown. FitToColumns repeats many of
// them with an offset, so a change of layout has to be made in both places.
TKorrekturtabelleDlg::TKorrekturtabelleDlg(QWidget* parent) : TForm(parent) {
  setFixedSize(kDialogWidth, 368);
  HelpContext = 18410;
  setWindowTitle(Q(ByLanguage("Korrekturtabelle", "Table of correction", "Table de correction")));

  Grid = new QTableWidget(0, 2, this);
  Grid->setGeometry(8, 8, kGridWidth, 248);
  Grid->setHorizontalHeaderLabels({Q(ByLanguage("Eingang", "Input", "Entr\u00e9e")),
                                   Q(ByLanguage("Ausgang", "Output", "Sortie"))});
  Grid->setColumnWidth(0, kColumnWidths[0]);
  Grid->setColumnWidth(1, kColumnWidths[1]);
  // A number broken over two lines or cut short reads as another number.
  Grid->setWordWrap(false);
  Grid->verticalHeader()->hide();
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Values change only through Points, so the cells remain a plain display that UpdateButtons can
  // read back.
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

  GroupBox1 = new QGroupBox(Q(ByLanguage("Korrekturwert", "Correction value", "Valeur de correction")), this);
  GroupBox1->setGeometry(202, 8, 166, 248);
  Label1 = new QLabel(Q(ByLanguage("Eingang", "Input", "Entr\u00e9e")), GroupBox1);
  Label1->setGeometry(10, 20, 70, 16);
  E_Edit = new QLineEdit("0", GroupBox1);
  E_Edit->setGeometry(10, 38, 70, 22);
  Label2 = new QLabel(Q(ByLanguage("Ausgang", "Output", "Sortie")), GroupBox1);
  Label2->setGeometry(86, 20, 70, 16);
  A_Edit = new QLineEdit("0", GroupBox1);
  A_Edit->setGeometry(86, 38, 70, 22);
  auto button = [this](const char* text, int y) {
    auto* b = new QPushButton(Q(text), GroupBox1);
    b->setGeometry(10, y, 146, 25);
    return b;
  };
  ChangeBtn = button(ByLanguage("<<< \u00c4&ndern", "<<< Cha&nge", "<<< Cha&nger"), 70);
  AddBtn = button(ByLanguage("<<< &Hinzuf\u00fcgen", "<<< &Add", "<<< &Ajouter"), 100);
  DeleteBtn = button(ByLanguage("&L\u00f6schen", "&Delete", "&Effacer"), 140);
  DeleteAllBtn = button(ByLanguage("All&es l\u00f6schen", "C&lear", "En&lever"), 170);
  ImportBtn = button("&Import...", 210);

  Label3 = new QLabel(Q(ByLanguage("Ausgangswerte zwischen, unter und \u00fcber den Eingangswerte werden linear "
                                   "interpoliert. Dazu sind mindestens zwei Wertepaare erforderlich.",
                                   "Output values between, below and above the input values are linear "
                                   "interpolated. Therefore at least two points are required.",
                                   "Les valeurs de sortie en dessous et au dessus des valeurs saisies seront "
                                   "lin\u00e9airement interpol\u00e9es. Aussi deux points sont au minimum requis.")),
                      this);
  Label3->setWordWrap(true);
  Label3->setGeometry(8, 262, 360, 48);
  cb_RuntimeEdit = new QCheckBox(Q(Translate("Zur Laufzeit einstellbar")), this);
  cb_RuntimeEdit->setGeometry(8, 338, 180, 20);
  OKBtn = new QPushButton("&OK", this);
  OKBtn->setGeometry(202, 334, 80, 25);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(Q(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")), this);
  CancelBtn->setGeometry(288, 334, 80, 25);
  BindModalResult(OKBtn, mrOk);
  BindModalResult(CancelBtn, mrCancel);

  // Connected last: the handlers use the grid, both fields and the buttons, and the starting "0"
  // texts must not run them.
  connect(E_Edit, &QLineEdit::textChanged, this, [this] { E_EditChange(); });
  connect(A_Edit, &QLineEdit::textChanged, this, [this] { A_EditChange(); });
  connect(Grid, &QTableWidget::itemSelectionChanged, this, [this] { GridClick(); });
  connect(ChangeBtn, &QPushButton::clicked, this, [this] { ChangeBtnClick(); });
  connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(DeleteAllBtn, &QPushButton::clicked, this, [this] { DeleteAllBtnClick(); });
  connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
}

// Points is filled after construction, so the rows are built again when the dialog appears.
void TKorrekturtabelleDlg::showEvent(QShowEvent* event) {
  RefreshGrid();
  TForm::showEvent(event);
}

int TKorrekturtabelleDlg::SelectedPoint() const { return Grid->currentRow(); }

// With the grid's signals blocked, a selection made by code does not reach GridClick, which could
// overwrite what the user is typing. The current cell has to be set as well as the row, because
// SelectedPoint reads the current cell.
void TKorrekturtabelleDlg::SelectPoint(int index) {
  const QSignalBlocker block(Grid);
  Grid->setCurrentCell(index, 0);
  Grid->selectRow(index);
}

void TKorrekturtabelleDlg::RefreshGrid() {
  const int n = Points.Count();
  {
    // Changing the number of rows can move the selection, which must not count as a click.
    const QSignalBlocker block(Grid);
    Grid->setRowCount(n);
    for (int k = 0; k < n; ++k) {
      Grid->setItem(k, 0, new QTableWidgetItem(Q(PointText(Points[k].Input))));
      Grid->setItem(k, 1, new QTableWidgetItem(Q(PointText(Points[k].Output))));
    }
  }
  // Every row counts, not only those in view, so that scrolling down cuts no value;
  // the grid line takes a pixel of the column.
  const int gridLine = Grid->showGrid() ? 1 : 0;
  for (int column = 0; column < 2; ++column) {
    // Starting from the initial width rather than the present one lets a column shrink again once
    // its widest value is gone.
    int width = kColumnWidths[column];
    for (int k = 0; k < n; ++k)
      width = std::max(width, Grid->sizeHintForIndex(Grid->model()->index(k, column)).width() + gridLine);
    Grid->setColumnWidth(column, width);
  }
  // Reads the column widths, so it has to follow the loop above.
  FitToColumns();
  // The row is found again by the typed input, since row numbers may no longer fit after a change
  // to the points.
  SelectPoint(Points.FindInput(ValueOf(E_Edit)));
  copyOnClick_ = true;
  E_Edit->selectAll();
  UpdateButtons();
}

void TKorrekturtabelleDlg::FitToColumns() {
  // Room for the vertical scroll bar is kept, so that a long list cuts no column either.
  const int needed = Grid->columnWidth(0) + Grid->columnWidth(1) + 2 * Grid->frameWidth() +
                     Grid->verticalScrollBar()->sizeHint().width();
  // The run-time option's text, longest in French, stays whole left of the OK button.
  const int option = cb_RuntimeEdit->sizeHint().width();
  // Measured from the initial layout, so repeated calls do not add up. Columns of 100 and 83 with
  // a frame of 1 and a scroll bar of 17 need 202 pixels, so extra is 16 and the dialog becomes 392
  // wide. An option text of 200 alone would give 8 + 200 + 6 - 202 = 12.
  const int extra = std::max({0, needed - kGridWidth, 8 + option + 6 - 202});
  Grid->setGeometry(8, 8, kGridWidth + extra, 248);
  GroupBox1->move(202 + extra, 8);
  Label3->resize(360 + extra, 48);
  cb_RuntimeEdit->resize(std::max(180, option), 20);
  OKBtn->move(202 + extra, 334);
  CancelBtn->move(288 + extra, 334);
  setFixedSize(kDialogWidth + extra, 368);
}

void TKorrekturtabelleDlg::UpdateButtons() {
  // Two points are the least that define a line, so deleting stops there.
  const bool deletable = Points.Count() > 2;
  DeleteBtn->setEnabled(deletable);
  DeleteAllBtn->setEnabled(deletable);
  const int row = SelectedPoint();
  // Without a selected row there is nothing to change, but the typed pair can be added.
  if (row < 0 || row >= Points.Count()) {
    AddBtn->setEnabled(true);
    ChangeBtn->setEnabled(false);
    return;
  }
  // The cells, as shown, are what the typed values are compared with.
  const Extended input = StrToLogicValue(Grid->item(row, 0)->text().toStdString());
  const Extended output = StrToLogicValue(Grid->item(row, 1)->text().toStdString());
  const Extended typed = ValueOf(E_Edit);
  // With the row 2, 5 selected, typing 2, 5 disables both buttons, 2, 6 allows only Change, and 3,
  // 5 allows both.
  AddBtn->setEnabled(typed != input);
  ChangeBtn->setEnabled(typed != input || ValueOf(A_Edit) != output);
}

void TKorrekturtabelleDlg::E_EditChange() {
  // Stays off until the next row is picked by hand. That pick keeps the typed pair, so Change can
  // write it into the chosen row.
  copyOnClick_ = false;
  SelectPoint(Points.FindInput(ValueOf(E_Edit)));
  UpdateButtons();
}

void TKorrekturtabelleDlg::A_EditChange() { UpdateButtons(); }

void TKorrekturtabelleDlg::GridClick() {
  const int row = SelectedPoint();
  if (copyOnClick_ && row >= 0 && row < Points.Count()) {
    // Otherwise setText would run E_EditChange, which selects a row by the rounded text and could
    // leave the clicked one.
    const QSignalBlocker blockE(E_Edit);
    const QSignalBlocker blockA(A_Edit);
    E_Edit->setText(Grid->item(row, 0)->text());
    A_Edit->setText(Grid->item(row, 1)->text());
  }
  // Only one pick is skipped after typing; the next one copies its row again.
  copyOnClick_ = true;
  // The blocked fields reported no change, so the buttons are updated here.
  UpdateButtons();
}

void TKorrekturtabelleDlg::AddBtnClick() {
  Points.AddPoint(ValueOf(E_Edit), ValueOf(A_Edit));
  RefreshGrid();
}

void TKorrekturtabelleDlg::ChangeBtnClick() {
  Points.ChangePoint(SelectedPoint(), ValueOf(E_Edit), ValueOf(A_Edit));
  RefreshGrid();
}

void TKorrekturtabelleDlg::DeleteBtnClick() {
  if (Points.Count() <= 2) return;
  Points.DeletePoint(SelectedPoint());
  RefreshGrid();
}

void TKorrekturtabelleDlg::DeleteAllBtnClick() {
  const std::string question =
      ByLanguage("Liste mit Korrekturwerten komplett l\u00f6schen?", "Clear list of correction values?",
                 "Effacer la liste des valeurs de correction ?");
  if (MessageDlg(question, mtConfirmation, mbYesNo) != mrYes) return;
  Points.ResetPoints();
  RefreshGrid();
}

void TKorrekturtabelleDlg::ImportBtnClick() {
  TOpenDialog dialog;
  dialog.DefaultExt = "*.txt";
  dialog.Filter = "Text (*.txt)|*.txt|CSV (*.csv)|*.csv";
  dialog.Owner = this;
  // Cancelling the file choice leaves the points untouched.
  if (!dialog.Execute()) return;
  TStringList lines;
  try {
    lines.LoadFromFile(files::ResolvePath(files::NativePath(dialog.FileName)));
  } catch (const std::exception&) {
    // An unreadable file imports nothing: the list falls back to its two points.
    lines.Clear();
  }
  Points.Import(lines);
  RefreshGrid();
}

// ---- the component's dialog ----

int TBTKorrekturtabelle::EditInWindow() {
  TKorrekturtabelleDlg dlg;
  dlg.setWindowTitle(Q(GetCaption()));
  dlg.Points.CopyFrom(Points);
  dlg.cb_RuntimeEdit->setChecked(RuntimeEditable);
  // A hidden check box still holds the component's setting, so OK writes it back unchanged.
  dlg.cb_RuntimeEdit->setVisible(OptionsAllowed());
  dlg.RefreshGrid();
  const int result = ExecModal(dlg);
  if (result == mrOk) {
    RuntimeEditable = dlg.cb_RuntimeEdit->isChecked();
    Points.CopyFrom(dlg.Points);
  }
  return result;
}
