#include "frontpanel/PictureResources.h"

#include <QFile>
#include <string>

#include "platform/Bmp.h"

// The resources live in a static library: nothing would pull them into a program
// unless something names their initialiser (declared at global scope by the macro).
static void InitArtwork() {
  static const bool done = [] {
    Q_INIT_RESOURCE(korvix_artwork);
    return true;
  }();
  (void)done;
}

bool LoadPictureResource(TBmpPicture& bitmap, int number) {
  return LoadPictureResource(bitmap, std::to_string(number));
}

bool LoadPictureResource(TBmpPicture& bitmap, std::string_view name) {
  InitArtwork();
  QFile file(QStringLiteral(":/artwork/%1.bmp").arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
  if (!file.open(QIODevice::ReadOnly)) {
    bitmap.Clear();
    return false;
  }
  const QByteArray bytes = file.readAll();
  bitmap.LoadFromBmp(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  return true;
}
