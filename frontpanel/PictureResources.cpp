#include "frontpanel/PictureResources.h"

#include <QFile>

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
  InitArtwork();
  QFile file(QStringLiteral(":/artwork/%1.bmp").arg(number));
  if (!file.open(QIODevice::ReadOnly)) {
    bitmap.Clear();
    return false;
  }
  const QByteArray bytes = file.readAll();
  bitmap.LoadFromBmp(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  return true;
}
