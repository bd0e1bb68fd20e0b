// Pictures the tests leave in build/screenshots for a look by eye. Only a test
// whose name holds "Screenshot" takes one: CTest runs those in an entry of their
// own that a run can leave out.
#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include "TestPaths.h"

// The file for a picture called `name`, its folder made.
inline QString ScreenshotFile(const QString& name) {
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  return QStringLiteral(KORVIX_BUILD_DIR "/screenshots/") + name;
}

inline bool SaveScreenshot(const QImage& picture, const QString& name) {
  const QString file = ScreenshotFile(name);
  return !file.isEmpty() && picture.save(file);
}

inline bool SaveScreenshot(QWidget& window, const QString& name) {
  const QString file = ScreenshotFile(name);
  return !file.isEmpty() && window.grab().toImage().save(file);
}
