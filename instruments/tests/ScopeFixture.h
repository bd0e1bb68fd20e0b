// What the tests of the oscilloscope's and the logic analyser's windows share:
// a component bound to its element as the main window binds them, with its
// window made, set up and docked; pages printed to a PDF file while a test
// lives; and the folder the screenshots go to.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "TestPaths.h"
#include "core/Translate.h"
#include "core/ui/PrintService.h"
#include "instruments/LogicAnalyser.h"
#include "instruments/Oscillograph.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/TempDir.h"

// A stored float field: its type byte (5) and the value's ten bytes.
inline std::string FloatBytes(long double v) {
  std::string s(1, '\x05');
  char raw[10];
  std::memcpy(raw, &v, 10);
  return s.append(raw, 10);
}

// The component's window made and docked into its element, the element shown.
template <class C, class E>
struct TInstrument : TBound<C, E> {
  TInstrument() {
    if (!TranslationTableExists()) BuildTranslationTable();
    InstallScopeWindows();
    InstallAnalyserWindows();
    this->component->BindWindow(&this->element);
    this->element.show();
  }
};

// Pages go to a PDF file from a printer named "Testdrucker" while it lives.
class TPdfOutput {
 public:
  explicit TPdfOutput(std::filesystem::path pdf) : pdf_(std::move(pdf)) {
    printing::SetFileOutput(printing::TFileOutput{pdf_.string(), "Testdrucker"});
  }
  ~TPdfOutput() { printing::SetFileOutput(std::nullopt); }
  const std::filesystem::path& Pdf() const { return pdf_; }

 private:
  std::filesystem::path pdf_;
};

inline QString InstrumentShot(const std::string& name) {
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  return QString::fromStdString(std::string(KORVIX_BUILD_DIR "/screenshots/") + name);
}
