// Pictures the tests leave in build/screenshots for a look by eye. Only a test
// whose name holds "Screenshot" may take one: CTest runs those in an entry of
// their own that a run can leave out, so a picture taken by any other test would
// be taken by every run. Taken elsewhere, the picture is not written and the
// test fails, naming it.
#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

#include "TestPaths.h"

// The running test's full name as --gtest_filter matches it, or "" outside a test.
inline std::string RunningTestName() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return test ? std::string(test->test_suite_name()) + "." + test->name() : std::string();
}

// The file for a picture called `name`, its folder made; empty, with a failure,
// when the running test is not a screenshot test.
inline QString ScreenshotFile(const QString& name) {
  const std::string test = RunningTestName();
  if (test.find("Screenshot") == std::string::npos) {
    ADD_FAILURE() << "the picture " << name.toStdString() << " is taken by "
                  << (test.empty() ? std::string("no test") : test)
                  << "; only a test whose name holds Screenshot takes pictures";
    return {};
  }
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
