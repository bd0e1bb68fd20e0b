#include "core/ui/PrintService.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

#include "core/Platine.h"
#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"

void CopyPreviewFields(const TSheetPrintSettings& from, TPrintSettings& to) {
  to.ZoomPosition = from.Zoom;
  to.BlackAndWhite = from.BlackAndWhite;
  to.Centre = from.Centre;
  to.Background = from.Background;
  to.PrinterIndex = from.PrinterIndex;
  to.Orientation = from.Orientation;
  to.PreviewOffsetX = from.PreviewX;
  to.PreviewOffsetY = from.PreviewY;
  to.Headline = from.Headline;
  to.Comments = from.Comments;
}

void CopyPreviewFields(const TPrintSettings& from, TSheetPrintSettings& to) {
  to.Zoom = from.ZoomPosition;
  to.BlackAndWhite = from.BlackAndWhite;
  to.Centre = from.Centre;
  to.Background = from.Background;
  to.PrinterIndex = from.PrinterIndex;
  to.Orientation = from.Orientation;
  to.PreviewX = from.PreviewOffsetX;
  to.PreviewY = from.PreviewOffsetY;
  to.Headline = from.Headline;
  to.Comments = from.Comments;
}

double PrintScaleOf(int zoomPosition) { return std::pow(10.0, (200 - zoomPosition) / 100.0) / 10; }

namespace printing {

namespace {
std::optional<TFileOutput>& Output() {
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
    QPrinterInfo chosen = index >= 0 && index < printers.size() ? printers[index] : QPrinterInfo::defaultPrinter();
    if (chosen.isNull()) chosen = printers.front();
    printer->setPrinterName(chosen.printerName());
  }
  printer->setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
  return printer;
}

std::string PrinterName(const QPrinter& printer) {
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
  if (!painter.begin(printer.get())) return false;
  {
    TCanvas canvas(&painter);
    draw(canvas, printer->width(), printer->height());
  }
  painter.end();
  return true;
}

}  // namespace printing
