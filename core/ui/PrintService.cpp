/*
 * Chooses a printer, or a PDF file standing in for one, and runs a drawing routine on a single
 * page of it. The optional file output is state shared by the whole printing namespace: while it
 * is set, listing, selecting and naming printers all answer from it, so set it before calling
 * them. PrintPage ties the steps together, from SelectPrinter through the painter to the caller's
 * routine. The functions before the namespace copy and convert the preview's settings.
 */
#include "core/ui/PrintService.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

#include "core/Platine.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"

namespace {

// The fields a sheet's record and the preview's settings share, each pair (record, preview) once.
template <class Record, class Preview, class Each>
void ForPreviewFields(Record& record, Preview& preview, Each each) {
  // One list serves both directions, since the caller's lambda decides which side is assigned; a
  // pair added here is copied both ways.
  each(record.Zoom, preview.ZoomPosition);
  each(record.BlackAndWhite, preview.BlackAndWhite);
  each(record.Centre, preview.Centre);
  each(record.Background, preview.Background);
  each(record.PrinterIndex, preview.PrinterIndex);
  each(record.Orientation, preview.Orientation);
  each(record.PreviewX, preview.PreviewOffsetX);
  each(record.PreviewY, preview.PreviewOffsetY);
  each(record.Headline, preview.Headline);
  each(record.Comments, preview.Comments);
}

}  // namespace

void CopyPreviewFields(const TSheetPrintSettings& from, TPrintSettings& to) {
  ForPreviewFields(from, to, [](const auto& record, auto& preview) { preview = record; });
}

void CopyPreviewFields(const TPrintSettings& from, TSheetPrintSettings& to) {
  ForPreviewFields(to, from, [](auto& record, const auto& preview) { record = preview; });
}

// The scale is logarithmic: 100 positions are a factor of ten, and a higher position prints
// smaller. Position 50 gives 10^1.5 / 10, about 3.16.
double PrintScaleOf(int zoomPosition) { return std::pow(10.0, (200 - zoomPosition) / 100.0) / 10; }

namespace printing {

namespace {
std::optional<TFileOutput>& Output() {
  // Created on first use, so it is ready even for a call made during static initialisation.
  static std::optional<TFileOutput> output;
  return output;
}
}  // namespace

void SetFileOutput(std::optional<TFileOutput> output) { Output() = std::move(output); }
const std::optional<TFileOutput>& FileOutput() { return Output(); }

std::vector<std::string> PrinterNames() {
  if (Output()) return {Output()->PrinterName};
  std::vector<std::string> names;
  for (const QPrinterInfo& p : QPrinterInfo::availablePrinters()) names.push_back(p.printerName().toStdString());
  return names;
}

std::unique_ptr<QPrinter> SelectPrinter(int index, int orientation) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (Output()) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(Output()->PdfFile));
    printer->setPageSize(QPageSize(QPageSize::A4));
  } else {
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printers.isEmpty()) return nullptr;
    // An index of -1 or one past the end falls to the default printer. The system may have none
    // set although printers exist, hence the first in the list as last resort.
    QPrinterInfo chosen = index >= 0 && index < printers.size() ? printers[index] : QPrinterInfo::defaultPrinter();
    if (chosen.isNull()) chosen = printers.front();
    printer->setPrinterName(chosen.printerName());
  }
  printer->setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
  return printer;
}

std::string PrinterName(const QPrinter& printer) {
  // The same name PrinterNames() lists, so PrinterIndexOf finds the file output at 0.
  if (Output() && printer.outputFormat() == QPrinter::PdfFormat) return Output()->PrinterName;
  return printer.printerName().toStdString();
}

int PrinterIndexOf(const QPrinter& printer) {
  const std::vector<std::string> names = PrinterNames();
  const std::string name = PrinterName(printer);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

std::string NoPrinterText() {
  return ByLanguage("Kein Drucker installiert.", "No printer installed.", "Aucune imprimante installée.");
}

bool PrintPage(const TPrintSettings& settings, const std::string& title,
               const std::function<void(TCanvas& canvas, int pageWidth, int pageHeight)>& draw) {
  std::unique_ptr<QPrinter> printer = SelectPrinter(settings.PrinterIndex, settings.Orientation);
  if (!printer) {
    ShowMessage(NoPrinterText());
    return false;
  }
  printer->setDocName(QString::fromStdString(title));
  QPainter painter;
  // A painter that cannot start, for example on a file that cannot be written, returns false
  // without a message, unlike the missing printer above.
  if (!painter.begin(printer.get())) return false;
  {
    // The inner block ends the canvas before painter.end(), while the painter it draws with is
    // still active.
    TCanvas canvas(&painter);
    draw(canvas, printer->width(), printer->height());
  }
  painter.end();
  return true;
}

}  // namespace printing
