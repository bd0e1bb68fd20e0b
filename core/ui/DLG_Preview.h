// The print preview every printout goes through (recorders, oscilloscope, logic
// analyser, pen plotter, front panel, circuit sheets): a page of the selected
// printer on which the caller draws, moved with the mouse, sized with a bar, with
// a headline and comment lines, and the run of the preview as one helper that
// each caller gives its own settings and drawing routine.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "core/ui/DLG_Form.h"
#include "core/ui/PrintService.h"
#include "platform/Types.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QScrollBar;
class TCanvas;

// "Ausdruck beschriften...": the headline and the comment lines of a printout.
class TprTextDlg : public TForm {
 public:
  explicit TprTextDlg(QWidget* parent = nullptr);
  QLabel* Label1;
  QLineEdit* HeadlineEdit;  // at most 40 characters
  QLabel* Label2;
  QPlainTextEdit* Memo1;
  QPushButton* OKBtn;

  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
};

class TPreviewDlg;

// The page: what the caller draws, and where the mouse drags it.
class TPreviewPaintBox : public QWidget {
 public:
  TPreviewPaintBox(TPreviewDlg& dialog, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TPreviewDlg& dialog_;
};

// "Schreiber-Druckvorschau". Modal results: 6 print, 1 keep the settings, 2 cancel.
class TPreviewDlg : public TForm {
 public:
  explicit TPreviewDlg(QWidget* parent = nullptr);
  ~TPreviewDlg() override;

  // Set by the caller: draws the page on the paint box's canvas; copies headline
  // and comment lines back; recomputes the print scale from the size bar.
  std::function<void(TCanvas& canvas)> OnDrawPreview;
  std::function<void()> OnTextChanged;
  std::function<void()> OnSizeChanged;

  bool DragActive = false;
  int PreviewOffsetX = 0;
  int PreviewOffsetY = 0;
  TPoint LastMouse;
  std::unique_ptr<TprTextDlg> TextDlg;

  QWidget* pvPanel;
  QWidget* Paper;
  TPreviewPaintBox* pvPaintBox;
  QGroupBox* GroupBox1;
  QScrollBar* ZoomScroller;  // vertical, 0..200
  QPushButton* TextBtn;
  QCheckBox* CB_SW;
  QCheckBox* CB_Mitte;
  QCheckBox* cb_Hintergrund;
  QPushButton* OK;         // "Drucken": 6
  QPushButton* BitBtn1;    // "&OK": 1
  QPushButton* CancelBtn;  // "&Abbrechen": 2
  QPushButton* BitBtn2;    // "&Setup..."

  // The printer whose page is shown (null: none installed, an A4 page stands in).
  void SetPrinter(std::unique_ptr<QPrinter> printer);
  QPrinter* Printer() const { return printer_.get(); }
  // The page's width and height in the printer's pixels.
  QSize PageSize() const;
  // The paper keeps the page's aspect ratio inside the preview area.
  void PlacePaper();
  // The caption: the printer's name.
  void ShowPrinterName();

  void DrawPreview();
  void PaperMouseDown(TPoint p);
  void PaperMouseMove(TPoint p);
  void PaperMouseUp();
  void TextBtnClick();
  void ZoomScrollerChange();
  void SetupClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<QPrinter> printer_;
};

// What a caller gives the preview run.
struct TPreviewRequest {
  TPrintSettings* Settings = nullptr;
  QWidget* Owner = nullptr;
  // Draws the page on the preview's canvas (with the state of the dialog's boxes).
  std::function<void(TCanvas& canvas, TPreviewDlg& dialog)> Draw;
  // Prints with the stored settings after "Drucken".
  std::function<void()> Print;
  // Told of the dialog when it opens and with null when it has closed.
  std::function<void(TPreviewDlg* dialog)> Opened;
  // The main window's sheet printing has no background option and no texts.
  bool HideBackground = false;
  bool HideText = false;
};

// Runs the preview: selects the stored printer, shows the dialog with the stored
// settings, stores them back unless cancelled and prints after "Drucken".
// Returns the dialog's modal result.
int RunPrintPreview(const TPreviewRequest& request);
