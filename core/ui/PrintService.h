// The program's one way to a printer: the installed printers, the one a stored
// index selects, and a page printed through a drawing routine. Tests (and the main
// window's print-to-file) send the page to a PDF file instead of a printer.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPrinter;
class TCanvas;

// What an instrument, the front panel or the main window keeps of its printouts
// and its print preview.
struct TPrintSettings {
  double Scale = 1.0;      // from the preview's size bar
  int ZoomPosition = 100;  // the size bar, 0..200
  bool BlackAndWhite = false;
  bool Centre = true;
  int PrinterIndex = -1;  // -1: the default printer
  int Orientation = 0;    // 0 portrait, 1 landscape
  bool Background = false;
  int PrintOffsetX = 0, PrintOffsetY = 0;      // in the drawing's own pixels
  int PreviewOffsetX = 0, PreviewOffsetY = 0;  // in preview pixels
  std::string Headline;
  std::vector<std::string> Comments;
};

struct TSheetPrintSettings;

// The fields a sheet's record and the preview's settings share but for the page origin and
// the scale, which each owner carries over in its own way.
void CopyPreviewFields(const TSheetPrintSettings& from, TPrintSettings& to);
void CopyPreviewFields(const TPrintSettings& from, TSheetPrintSettings& to);

// The print scale of a size-bar position: 10 at 0, 1 at 100, 0.1 at 200.
double PrintScaleOf(int zoomPosition);

namespace printing {

// Pages go to this PDF file, from a printer of this name, instead of the
// installed printers (which then count as this one alone).
struct TFileOutput {
  std::string PdfFile;
  std::string PrinterName = "PDF";
};
void SetFileOutput(std::optional<TFileOutput> output);
const std::optional<TFileOutput>& FileOutput();

// The names of the installed printers, in their order.
std::vector<std::string> PrinterNames();

// The printer `index` selects (an index beyond the list: the default printer)
// with the orientation set; null when no printer is installed.
std::unique_ptr<QPrinter> SelectPrinter(int index, int orientation);
std::string PrinterName(const QPrinter& printer);
// The printer's place in PrinterNames(), -1 when it is not there.
int PrinterIndexOf(const QPrinter& printer);

// "Kein Drucker installiert." in the language in use.
std::string NoPrinterText();

// Prints one page on the printer the settings select: the routine draws on the
// page, whose printable size in device pixels it gets. Without a printer it says
// so through the dialog service and returns false.
bool PrintPage(const TPrintSettings& settings, const std::string& title,
               const std::function<void(TCanvas& canvas, int pageWidth, int pageHeight)>& draw);

}  // namespace printing
