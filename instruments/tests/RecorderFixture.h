// What the Y(t) recorder's tests share: an element shown offscreen with the
// user's conventions fixed and the translation table built, the dialogs
// answered from a script, a temporary folder, and small helpers that fill
// channels and read files.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/Translate.h"
#include "instruments/FP_Graf.h"
#include "instruments/Graf.h"
#include "platform/Locale.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

inline std::string FileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    userlocale::SetOverride(userlocale::Override{".", "%H:%M:%S", "%d.%m.%Y"});
    if (!TranslationTableExists()) BuildTranslationTable();
    element = std::make_unique<TFPGraf>();
    element->show();
  }
  void TearDown() override {
    element.reset();
    userlocale::SetOverride(std::nullopt);
  }
  // n samples on a channel at the element's period, values from `value(k)`.
  template <class F>
  void Fill(int channel, int n, F value) {
    for (int k = 0; k < n; ++k) element->AddSample(channel, element->SamplePeriod * k, value(k));
  }
  double XMin() const { return element->Graf->XScale->XMin; }
  double XMax() const { return element->Graf->XScale->XMax; }
  double YMin() const { return element->Graf->YScale->YMin; }
  double YMax() const { return element->Graf->YScale->YMax; }
  int GridWidth() const { return element->Graf->Raster->width(); }

  TRecordingDialogs dialogs;
  TModalScript modal;
  TTempDir temp;
  std::unique_ptr<TFPGraf> element;
};
