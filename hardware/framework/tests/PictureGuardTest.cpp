// Pictures for a look by eye are taken only by tests named for them, which CTest
// runs apart: anywhere else the picture helper fails the test and writes nothing.
#include <gtest/gtest-spi.h>

#include <QFile>
#include <QImage>

#include "TestPaths.h"
#include "testsupport/platform/Screenshots.h"

namespace {

TEST(PictureGuard, APictureTakenByAnyOtherTestFailsItAndIsNotWritten) {
  const QString file = QStringLiteral(KORVIX_BUILD_DIR "/screenshots/picture-guard.png");
  QFile::remove(file);
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(SaveScreenshot(picture, "picture-guard.png")),
                          "only a test whose name holds Screenshot takes pictures");
  EXPECT_FALSE(QFile::exists(file));
}

}  // namespace
