/*
 * Shows a print preview in a modal dialog and carries its choices between the dialog and a
 * TPrintSettings. RunPrintPreview fills the dialog from the settings, hooks up the callbacks, runs
 * it and, unless it was cancelled, copies the values back before printing. The dialog does not
 * draw the content itself: its page widget calls OnDrawPreview to paint and passes mouse events
 * back to the dialog, which turns drags into an offset. Accepted texts and a new scale reach the
 * settings through callbacks while the dialog is still open.
 */
#include "core/ui/DLG_Preview.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/QtText.h"
#include "platform/ui/Modal.h"

namespace {
TPoint At(const QMouseEvent* e) { return {e->position().toPoint().x(), e->position().toPoint().y()}; }
}  // namespace

// ---- headline and comment lines ----

TprTextDlg::TprTextDlg(QWidget* parent) : TForm(parent) {
  setWindowTitle(Q(ByLanguage("Ausdruck beschriften...", "Inscription for printout", "Inscription pour sortie imprimante")));
  Label1 = new QLabel(Q(ByLanguage("Überschrift", "Headline", "En-tête")), this);
  HeadlineEdit = new QLineEdit(this);
  // The limit holds for setText too: a longer stored headline is cut to 40 characters when the
  // dialog is filled.
  HeadlineEdit->setMaxLength(40);
  Label2 = new QLabel(Q(ByLanguage("Kommentar", "Comment", "Commentaire")), this);
  Memo1 = new QPlainTextEdit(this);
  OKBtn = new QPushButton(Q(ByLanguage("&Fertig", "&Finished", "&Terminer")), this);
  OKBtn->setDefault(true);
  BindModalResult(OKBtn, mrOk);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(HeadlineEdit);
  layout->addWidget(Label2);
  layout->addWidget(Memo1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(OKBtn);
  layout->addLayout(row);
  resize(360, 280);
}

std::vector<std::string> TprTextDlg::Lines() const {
  std::vector<std::string> lines;
  const QString text = Memo1->toPlainText();
  // Splitting an empty text would give one empty line, so it is caught here and gives none. A text
  // that ends in a line break does yield an empty last line.
  if (text.isEmpty()) return lines;
  for (const QString& l : text.split('\n')) lines.push_back(l.toStdString());
  return lines;
}

// The counterpart of Lines. A single empty line makes an empty text, though, and comes back as no
// line.
void TprTextDlg::SetLines(const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& l : lines) list << Q(l);
  Memo1->setPlainText(list.join('\n'));
}

// ---- the page ----

TPreviewPaintBox::TPreviewPaintBox(TPreviewDlg& dialog, QWidget* parent) : QWidget(parent), dialog_(dialog) {}

void TPreviewPaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The canvas draws through painter, so painter is declared first and destroyed last.
  TCanvas canvas(&painter);
  if (dialog_.OnDrawPreview) dialog_.OnDrawPreview(canvas);
}

void TPreviewPaintBox::mousePressEvent(QMouseEvent* e) { dialog_.PaperMouseDown(At(e)); }
void TPreviewPaintBox::mouseMoveEvent(QMouseEvent* e) { dialog_.PaperMouseMove(At(e)); }
void TPreviewPaintBox::mouseReleaseEvent(QMouseEvent*) { dialog_.PaperMouseUp(); }

// ---- the dialog ----

TPreviewDlg::TPreviewDlg(QWidget* parent) : TForm(parent), TextDlg(std::make_unique<TprTextDlg>(this)) {
  setWindowTitle(Q(ByLanguage("Schreiber-Druckvorschau", "Preview", "Vue préliminaire")));
  setMinimumSize(300, 300);
  pvPanel = new QWidget(this);
  // A plain child widget does not fill its own background; without this the grey set below would
  // not show.
  pvPanel->setAutoFillBackground(true);
  QPalette grey = pvPanel->palette();
  grey.setColor(QPalette::Window, QColor(128, 128, 128));
  pvPanel->setPalette(grey);
  Paper = new QWidget(pvPanel);
  pvPaintBox = new TPreviewPaintBox(*this, Paper);

  GroupBox1 = new QGroupBox(Q(ByLanguage("Größe", "Size", "Dimensions")), this);
  ZoomScroller = new QScrollBar(Qt::Vertical, GroupBox1);
  ZoomScroller->setRange(0, 200);
  // The middle of the range, set before the signal is connected, so it does not count as a size
  // change.
  ZoomScroller->setValue(100);
  ZoomScroller->setMinimumHeight(120);
  auto* sizeLayout = new QHBoxLayout(GroupBox1);
  sizeLayout->addWidget(ZoomScroller, 0, Qt::AlignHCenter);
  TextBtn = new QPushButton(Q(ByLanguage("&Beschriftung...", "&Inscription...", "&Inscription...")), this);
  // The doubled & shows as one ampersand; the single one marks the shortcut letter.
  CB_SW = new QCheckBox(Q(ByLanguage("&Schwarz&&Weiß", "&Black&&White", "&Noir&&Blanc")), this);
  CB_Mitte = new QCheckBox(Q(ByLanguage("Seitenmitte", "&Center", "&Centrer")), this);
  cb_Hintergrund = new QCheckBox(Q("&" + Translate("Hintergrund")), this);
  OK = new QPushButton(Q(ByLanguage("Drucken", "&Print", "&Imprimer")), this);
  BitBtn1 = new QPushButton(Q("&OK"), this);
  CancelBtn = new QPushButton(Q(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")), this);
  BitBtn2 = new QPushButton(Q("&Setup..."), this);
  // The results steer the end of RunPrintPreview: mrYes copies the values back and prints, mrOk
  // copies them back, mrCancel skips both.
  BindModalResult(OK, mrYes);
  BindModalResult(BitBtn1, mrOk);
  BindModalResult(CancelBtn, mrCancel);

  auto* side = new QVBoxLayout;
  side->addWidget(GroupBox1);
  side->addWidget(TextBtn);
  side->addWidget(CB_SW);
  side->addWidget(CB_Mitte);
  side->addWidget(cb_Hintergrund);
  side->addStretch(1);
  for (QPushButton* b : {OK, BitBtn1, CancelBtn, BitBtn2}) side->addWidget(b);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(pvPanel, 1);
  layout->addLayout(side);
  resize(800, 600);

  // The page is placed by the size of pvPanel, which the layout sets, so its resize events are
  // watched as well as the dialog's own.
  pvPanel->installEventFilter(this);
  connect(TextBtn, &QPushButton::clicked, this, [this] { TextBtnClick(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetupClick(); });
  connect(ZoomScroller, &QScrollBar::valueChanged, this, [this] { ZoomScrollerChange(); });
  // The clicked signal ignores setChecked, so filling the boxes from the settings asks for no
  // redraw.
  for (QCheckBox* box : {CB_SW, CB_Mitte, cb_Hintergrund})
    connect(box, &QCheckBox::clicked, this, [this] { DrawPreview(); });
  SetPrinter(nullptr);
}

// Defined here, where QPrinter is a complete type, as deleting the printer needs it. TextDlg also
// has this dialog as its Qt parent; as a member it is destroyed first and leaves the parent's list
// of children, so it is deleted once.
TPreviewDlg::~TPreviewDlg() = default;

void TPreviewDlg::SetPrinter(std::unique_ptr<QPrinter> printer) {
  printer_ = std::move(printer);
  PlacePaper();
}

QSize TPreviewDlg::PageSize() const {
  if (printer_) return printer_->pageLayout().paintRectPixels(printer_->resolution()).size();
  // No printer: an A4 page at 600 dpi.
  return {4961, 7016};
}

// Fits the page into the grey area with its aspect ratio kept and a margin of 5 pixels. The longer
// side is tried first; if the other side then does not fit, that one decides. An A4 page in a 600
// x 800 area becomes 558 x 790 at 21, 5. In 400 x 800 a width of 558 is too much, so it becomes
// 390 x 551 at 5, 124.
void TPreviewDlg::PlacePaper() {
  const QSize page = PageSize();
  const int areaW = pvPanel->width(), areaH = pvPanel->height();
  // The limit of 1 avoids dividing by a zero height; those below keep the page at least one pixel
  // in size while the area is smaller than its margins.
  const double aspect = static_cast<double>(page.width()) / std::max(1, page.height());
  const auto byHeight = [&] {
    const int h = std::max(1, areaH - 10);
    const int w = std::max(1, static_cast<int>(h * aspect));
    Paper->setGeometry((areaW - w) / 2, 5, w, h);
    return w <= areaW - 10;
  };
  const auto byWidth = [&] {
    const int w = std::max(1, areaW - 10);
    const int h = std::max(1, static_cast<int>(w / aspect));
    Paper->setGeometry(5, (areaH - h) / 2, w, h);
    return h <= areaH - 10;
  };
  if (page.width() <= page.height()) {
    if (!byHeight()) byWidth();
  } else if (!byWidth()) {
    byHeight();
  }
  pvPaintBox->setGeometry(0, 0, Paper->width(), Paper->height());
}

void TPreviewDlg::ShowPrinterName() {
  if (printer_) setWindowTitle(Q(printing::PrinterName(*printer_)));
}

// The repaint is queued, not done here, so calls in quick succession can merge into one;
// OnDrawPreview runs later, from paintEvent.
void TPreviewDlg::DrawPreview() { pvPaintBox->update(); }

void TPreviewDlg::PaperMouseDown(TPoint p) {
  // A page moved by hand is no longer centred.
  CB_Mitte->setChecked(false);
  DragActive = true;
  LastMouse = p;
}

void TPreviewDlg::PaperMouseMove(TPoint p) {
  if (!DragActive) return;
  // Adds the step since the last event, not since the press, so LastMouse has to move along: going
  // from 100, 50 to 107, 46 adds 7 and -4. The offset carries over from one drag to the next.
  PreviewOffsetX += p.X - LastMouse.X;
  PreviewOffsetY += p.Y - LastMouse.Y;
  LastMouse = p;
  DrawPreview();
}

void TPreviewDlg::PaperMouseUp() { DragActive = false; }

void TPreviewDlg::TextBtnClick() {
  if (ExecModal(*TextDlg) != mrOk) return;
  // The callback comes before the redraw, so the new texts are already stored when the page is
  // painted. ZoomScrollerChange keeps the same order for the scale.
  if (OnTextChanged) OnTextChanged();
  DrawPreview();
}

void TPreviewDlg::ZoomScrollerChange() {
  if (OnSizeChanged) OnSizeChanged();
  DrawPreview();
}

void TPreviewDlg::SetupClick() {
  if (!printer_) {
    ShowMessage(printing::NoPrinterText());
    return;
  }
  QPrintDialog setup(printer_.get(), this);
  // The print dialog works on the printer object itself. Printer or page format may differ
  // afterwards, so title, page and drawing are renewed whatever the result.
  ExecModal(setup);
  ShowPrinterName();
  PlacePaper();
  DrawPreview();
}

void TPreviewDlg::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  setWindowState(windowState() | Qt::WindowMaximized);
  ShowPrinterName();
  PlacePaper();
}

void TPreviewDlg::resizeEvent(QResizeEvent* event) {
  TForm::resizeEvent(event);
  PlacePaper();
}

bool TPreviewDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pvPanel && event->type() == QEvent::Resize) PlacePaper();
  return TForm::eventFilter(watched, event);
}

// ---- the preview run ----

int RunPrintPreview(const TPreviewRequest& request) {
  // Settings must not be null; s writes straight into the caller's object.
  TPrintSettings& s = *request.Settings;
  TPreviewDlg dlg(request.Owner);
  dlg.SetPrinter(printing::SelectPrinter(s.PrinterIndex, s.Orientation));
  dlg.TextDlg->HeadlineEdit->setText(Q(s.Headline));
  dlg.TextDlg->SetLines(s.Comments);
  dlg.cb_Hintergrund->setVisible(!request.HideBackground);
  dlg.TextBtn->setVisible(!request.HideText);
  dlg.OnDrawPreview = [&](TCanvas& canvas) {
    if (request.Draw) request.Draw(canvas, dlg);
  };
  dlg.OnTextChanged = [&] {
    s.Headline = dlg.TextDlg->HeadlineEdit->text().toStdString();
    s.Comments = dlg.TextDlg->Lines();
  };
  dlg.OnSizeChanged = [&] { s.Scale = PrintScaleOf(dlg.ZoomScroller->value()); };
  dlg.CB_Mitte->setChecked(s.Centre);
  dlg.CB_SW->setChecked(s.BlackAndWhite);
  dlg.cb_Hintergrund->setChecked(s.Background);
  {
    // Blocked signals keep setValue from running OnSizeChanged while the dialog is being filled,
    // so the scale is worked out separately below. A stored position outside the scroll bar's
    // range is pulled in: 250 becomes 200.
    const QSignalBlocker quiet(dlg.ZoomScroller);
    dlg.ZoomScroller->setValue(std::clamp(s.ZoomPosition, 0, 200));
  }
  dlg.PreviewOffsetX = s.PreviewOffsetX;
  dlg.PreviewOffsetY = s.PreviewOffsetY;
  s.Scale = PrintScaleOf(dlg.ZoomScroller->value());
  // Opened gets the dialog before it runs and null after it closes, so the receiver can drop the
  // pointer before dlg is destroyed.
  if (request.Opened) request.Opened(&dlg);
  const int result = ExecModal(dlg);
  if (result != mrCancel) {
    // Setup may have changed the printer or its orientation, so both are read back; without a
    // printer the stored values stay.
    if (dlg.Printer()) {
      s.Orientation = (dlg.Printer()->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0) & 0x7F;
      s.PrinterIndex = printing::PrinterIndexOf(*dlg.Printer());
    }
    s.BlackAndWhite = dlg.CB_SW->isChecked();
    s.Centre = dlg.CB_Mitte->isChecked();
    s.Background = dlg.cb_Hintergrund->isChecked();
    s.ZoomPosition = dlg.ZoomScroller->value();
    s.Headline = dlg.TextDlg->HeadlineEdit->text().toStdString();
    s.Comments = dlg.TextDlg->Lines();
    s.PreviewOffsetX = dlg.PreviewOffsetX;
    s.PreviewOffsetY = dlg.PreviewOffsetY;
  }
  if (request.Opened) request.Opened(nullptr);
  // Printing starts after the settings have been written back, while dlg still exists.
  if (result == mrYes && request.Print) request.Print();
  // The callbacks hold references to dlg and s, so they are cleared before dlg is destroyed.
  dlg.OnDrawPreview = nullptr;
  dlg.OnTextChanged = nullptr;
  dlg.OnSizeChanged = nullptr;
  return result;
}
