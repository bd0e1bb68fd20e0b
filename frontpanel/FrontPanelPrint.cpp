// The front-panel window copied to the clipboard and printed, with or
// without the preview.
#include "frontpanel/FrontPanel.h"

#include <QCheckBox>
#include <QImage>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/ui/DLG_Preview.h"
#include "core/ui/PrintService.h"
#include "platform/Application.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/GraphicsQt.h"

namespace panel {

namespace {

int FrontPanelRnd(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// ---- copy and print ----

QImage TFrontplatte::WindowImage() {
  // Both values are read before the tool panel is shrunk, since they are what the end of the
  // method puts back.
  const int toolHeight = toolPanel_->height();
  const bool toolVisible = toolPanel_->isVisible();
  toolPanel_->setFixedHeight(2);
  hiddenPanel_->hide();
  // Applies the changed heights at once; otherwise the grab could still show the old arrangement.
  if (layout()) layout()->activate();
  const QImage image = grab().toImage().convertToFormat(QImage::Format_RGB32);
  hiddenPanel_->show();
  toolPanel_->setFixedHeight(toolHeight);
  toolPanel_->setVisible(toolVisible);
  if (layout()) layout()->activate();
  return image;
}

void TFrontplatte::CopyBtnClick() {
  // F4 ends up here too, so this check also keeps the key from copying while the button is not
  // offered.
  if (!ButtonShown("CopyBtn")) return;
  const QImage image = WindowImage();
  TBitmap bitmap;
  BitmapImage(bitmap) = image;
  Clipboard().SetBitmap(bitmap);
  root_->RefreshTransparentElements();
}

// Sets the scale alone and leaves Zoom as it was, so a preview can try zooms without changing the
// stored position.
void TFrontplatte::PreviewZoomChanged(int zoom) { PrintScale = PrintScaleOf(zoom); }

TPrintSettings TFrontplatte::PrintSettings() const {
  TPrintSettings p;
  p.Scale = static_cast<double>(PrintScale);
  p.ZoomPosition = Zoom;
  p.BlackAndWhite = BlackAndWhite;
  p.Centre = Centred;
  p.PrinterIndex = PrinterIndex;
  p.Orientation = Orientation;
  p.Background = Background;
  p.PrintOffsetX = PrintOffsetX;
  p.PrintOffsetY = PrintOffsetY;
  p.PreviewOffsetX = PreviewOffsetX;
  p.PreviewOffsetY = PreviewOffsetY;
  p.Headline = Headline;
  p.Comments = Comments;
  return p;
}

// PrintOffsetX and PrintOffsetY are not taken over: they stay as the last preview painting worked
// them out. The scale is derived again from the zoom position.
void TFrontplatte::TakePrintSettings(const TPrintSettings& p) {
  Zoom = p.ZoomPosition;
  PreviewZoomChanged(Zoom);
  BlackAndWhite = p.BlackAndWhite;
  Centred = p.Centre;
  PrinterIndex = p.PrinterIndex;
  Orientation = p.Orientation;
  Background = p.Background;
  PreviewOffsetX = p.PreviewOffsetX;
  PreviewOffsetY = p.PreviewOffsetY;
  Headline = p.Headline;
  Comments = p.Comments;
}

// Here s is page pixels per picture pixel. PrintOffset counts picture pixels, PreviewOffset pixels
// of the preview page. With a 500x400 window and picture, a 1000x1400 page and PrintScale 1, s is
// min(2, 3.5) = 2; centring gives x0 = 0 and y0 = 150, so PreviewOffsetY becomes 300.
void TFrontplatte::RenderPrintout(TCanvas& canvas, int pageWidth, int pageHeight, const TBitmap& image,
                                  bool preview) {
  // At least 1, so that an empty window does not divide by zero.
  const double w = std::max(1, width()), h = std::max(1, height());
  const double W = image.Width(), H = image.Height();
  const double s = std::min(pageWidth / w, pageHeight / h) * static_cast<double>(PrintScale);
  double x0 = PrintOffsetX, y0 = PrintOffsetY;
  if (preview) {
    x0 = FrontPanelRnd(PreviewOffsetX / s);
    y0 = FrontPanelRnd(PreviewOffsetY / s);
    canvas.Pen.Color = clr::White;
    canvas.Brush.Color = clr::White;
    canvas.Brush.Style = bsSolid;
    canvas.FillRect({0, 0, pageWidth, pageHeight});
    if (Centred) {
      x0 = FrontPanelRnd(pageWidth / 2.0 / s - W / 2);
      y0 = FrontPanelRnd(pageHeight / 2.0 / s - H / 2);
      PreviewOffsetX = FrontPanelRnd(x0 * s);
      PreviewOffsetY = FrontPanelRnd(y0 * s);
    }
    // Kept in picture pixels, the place carries over to a printer of another resolution: 150 is
    // 300 pixels down at s = 2 and 1200 at s = 8.
    PrintOffsetX = static_cast<int>(x0);
    PrintOffsetY = static_cast<int>(y0);
  }
  const int left = FrontPanelRnd(x0 * s), top = FrontPanelRnd(y0 * s);
  canvas.StretchDraw({left, top, left + FrontPanelRnd(W * s), top + FrontPanelRnd(H * s)}, image);
  // Text is drawn without a filled box behind it.
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = "Arial";
  canvas.Font.Color = clr::Black;
  canvas.Font.Style = fsBold;
  canvas.Font.Height = FrontPanelRnd(20 * s);
  if (!Headline.empty()) {
    const int tw = canvas.TextWidth(Headline), th = canvas.TextHeight(Headline);
    // Centred over the picture, its top one and a half text heights above the picture's: with th =
    // 40 and the picture at 300 it starts at 240.
    canvas.TextOut(FrontPanelRnd(W * s / 2 - tw / 2.0 + x0 * s), FrontPanelRnd(y0 * s - 3.0 * th / 2), Headline);
  }
  canvas.Font.Style = 0;
  canvas.Font.Height = FrontPanelRnd(12 * s);
  // One height for all comment lines, measured on a letter that rises and one that descends, so an
  // empty line takes the same space.
  const int lineHeight = canvas.TextHeight("Ag");
  for (std::size_t i = 0; i < Comments.size(); ++i)
    canvas.TextOut(FrontPanelRnd(x0 * s), FrontPanelRnd((H + y0) * s + static_cast<double>(i + 1) * lineHeight),
                   Comments[i]);
}

bool TFrontplatte::PrintDirect(const TBitmap& image) {
  // Without the preview flag the painting reads the stored print offsets and changes none of the
  // window's fields.
  return printing::PrintPage(PrintSettings(), "FPL", [&](TCanvas& canvas, int pageWidth, int pageHeight) {
    RenderPrintout(canvas, pageWidth, pageHeight, image, false);
  });
}

void TFrontplatte::PrintDirect() {
  TBitmap image;
  BitmapImage(image) = WindowImage();
  PrintDirect(image);
}

void TFrontplatte::PrintShownPanel() {
  // The picture is taken now: another component later in the same cycle may show
  // another panel before the printer, which takes a while and may ask, is reached.
  auto image = std::make_shared<TBitmap>();
  BitmapImage(*image) = WindowImage();
  // The shared pointer keeps the picture alive until the posted call runs; the QPointer turns null
  // if the window is destroyed first, and nothing is printed then.
  PostToMainThread([window = QPointer<TFrontplatte>(this), image] {
    if (window) window->PrintDirect(*image);
  });
}

void TFrontplatte::PrintWithPreview(const TBitmap& image) {
  TPrintSettings settings = PrintSettings();
  // The preview paints with the window's own fields as the dialog's boxes have them;
  // Cancel puts back what was stored before.
  const bool centred = Centred;
  const int printX = PrintOffsetX, printY = PrintOffsetY, previewX = PreviewOffsetX, previewY = PreviewOffsetY;
  const Extended scale = PrintScale;
  TPreviewRequest request;
  request.Settings = &settings;
  request.Owner = this;
  // Each painting copies the dialog's values into the window's fields first, because
  // RenderPrintout reads them there. The lambdas hold references to this method's locals, so the
  // request must not outlive the call.
  request.Draw = [&](TCanvas& canvas, TPreviewDlg& dlg) {
    Centred = dlg.CB_Mitte->isChecked();
    PreviewOffsetX = dlg.PreviewOffsetX;
    PreviewOffsetY = dlg.PreviewOffsetY;
    PreviewZoomChanged(dlg.ZoomScroller->value());
    const TRect page = canvas.ClipRect();
    RenderPrintout(canvas, page.Width(), page.Height(), image, true);
    // The offsets the centring used are the ones the dialog keeps.
    dlg.PreviewOffsetX = PreviewOffsetX;
    dlg.PreviewOffsetY = PreviewOffsetY;
  };
  request.Print = [&] {
    TakePrintSettings(settings);
    PrintDirect(image);
  };
  const int result = RunPrintPreview(request);
  if (result != mrCancel) {
    TakePrintSettings(settings);
    return;
  }
  // Puts back the fields that Draw overwrites; PrintScale is restored directly because Draw
  // changed it without touching Zoom.
  Centred = centred;
  PrintOffsetX = printX;
  PrintOffsetY = printY;
  PreviewOffsetX = previewX;
  PreviewOffsetY = previewY;
  PrintScale = scale;
}

void TFrontplatte::PrintBtnClick() {
  if (!ButtonShown("PrintBtn")) return;
  TBitmap image;
  // Taken before the dialog opens, so each repaint of the preview and the printout use the same
  // picture.
  BitmapImage(image) = WindowImage();
  PrintWithPreview(image);
}

}  // namespace panel
