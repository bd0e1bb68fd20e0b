// Pictures of windows the tests leave in the build folder for a look by eye.
#pragma once

#include <QDir>
#include <QImage>
#include <QWidget>

#include "TestPaths.h"

inline bool SaveScreenshot(QWidget& window, const char* name) {
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  return window.grab().toImage().save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/") + QLatin1String(name));
}
