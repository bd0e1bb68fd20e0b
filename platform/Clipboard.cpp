/*
 * Records vector drawings and puts them, bitmaps and text on the clipboard. A drawing is painted
 * through a canvas into a QPicture; asking for PNG or SVG ends the painting and replays the
 * recording into an image or an SVG generator. The system service offers both forms together, and
 * callers reach the current service through one global pointer that is never null.
 */
#include "platform/Clipboard.h"

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPicture>
#include <QSvgGenerator>
#include <algorithm>

#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"

// The canvas paints on the picture, so the picture is declared first: it is built before the
// canvas and destroyed after it.
struct TMetafile::Impl {
  QPicture picture;
  TCanvas canvas{static_cast<QPaintDevice*>(&picture)};
};

TMetafile::TMetafile(int width, int height, int mmWidth, int mmHeight)
    : d_(std::make_unique<Impl>()),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      mmWidth_(mmWidth),
      mmHeight_(mmHeight) {}

TMetafile::~TMetafile() { d_->canvas.Release(); }

TCanvas& TMetafile::Canvas() { return d_->canvas; }

std::vector<std::uint8_t> TMetafile::Png() {
  d_->canvas.Release();
  // For 8192 x 2048 units the scale is 0.5 and the image 4096 x 1024. The lower bound of 1 below
  // keeps a very thin drawing from losing a side altogether.
  const double scale = std::min(1.0, 4096.0 / std::max(width_, height_));
  QImage image(std::max(1, static_cast<int>(width_ * scale)), std::max(1, static_cast<int>(height_ * scale)),
               QImage::Format_RGB32);
  // A new QImage has undefined pixels, so the background must be filled before drawing.
  image.fill(Qt::white);
  {
    // The block ends the painter before the image is saved.
    QPainter p(&image);
    p.scale(scale, scale);
    p.drawPicture(0, 0, d_->picture);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

std::string TMetafile::Svg() {
  d_->canvas.Release();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setViewBox(QRect(0, 0, width_, height_));
  // The physical size comes from the 0.01 mm extents at the generator's resolution.
  const int dpi = svg.resolution();
  svg.setSize(QSize(std::max(1, static_cast<int>(mmWidth_ * dpi / 2540.0 + 0.5)),
                    std::max(1, static_cast<int>(mmHeight_ * dpi / 2540.0 + 0.5))));
  {
    // The painter must end before the bytes are taken, since the generator completes its output
    // only then.
    QPainter p(&svg);
    p.drawPicture(0, 0, d_->picture);
  }
  return bytes.toStdString();
}

void IClipboard::SetBitmap(const TBitmap& bitmap) {
  // Counts 96 pixels to the inch of 2540 units: 192 pixels give 5080. Multiplying first keeps the
  // fraction that 2540 / 96 would lose.
  TMetafile picture(bitmap.Width(), bitmap.Height(), bitmap.Width() * 2540 / 96, bitmap.Height() * 2540 / 96);
  picture.Canvas().Draw(0, 0, bitmap);
  SetPicture(picture);
}

namespace {

class TSystemClipboard : public IClipboard {
 public:
  void SetPicture(TMetafile& picture) override {
    // The Qt clipboard needs a QGuiApplication; with a plain core application, or none, the call
    // does nothing.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    auto* mime = new QMimeData;
    const std::vector<std::uint8_t> png = picture.Png();
    mime->setData("image/png", QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size())));
    mime->setData("image/svg+xml", QByteArray::fromStdString(picture.Svg()));
    // The clipboard takes ownership of the MIME object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
  }
  void SetBitmap(const TBitmap& bitmap) override {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QGuiApplication::clipboard()->setImage(BitmapImage(bitmap));
  }
  void SetText(const std::string& text) override {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  }
  std::string Text() const override {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    return QGuiApplication::clipboard()->text().toStdString();
  }
};

TSystemClipboard gSystemClipboard;
IClipboard* gClipboard = &gSystemClipboard;

}  // namespace

IClipboard& Clipboard() { return *gClipboard; }

// The installed object must stay alive until another call replaces it.
void SetClipboard(IClipboard* clipboard) { gClipboard = clipboard ? clipboard : &gSystemClipboard; }
