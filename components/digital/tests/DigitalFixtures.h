// Helpers for the digital component tests: the shared circuit helpers of
// testsupport, with components made through the digital family's registry.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DigitalRegistry.h"
#include "components/digital/Digital.h"
#include "core/Globals.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/ServiceFakes.h"
#include "testsupport/core/TestComponents.h"
#include "testsupport/platform/TempDir.h"

inline std::unique_ptr<TIOBauteil> Create(const std::string& className) { return Create(className, DigitalRegistry()); }

inline TIOBauteil* PlaceClass(TPlatine& sheet, const std::string& className, int x, int y) {
  return PlaceClass(sheet, className, x, y, DigitalRegistry());
}

// A run-time state file in a folder of its own, removed after the test.
class TStateFileTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return dir_ / "Project_Default.set"; }

 private:
  TTempDir dir_;
};

// Keeps the language of a test from leaking into the next one.
class TLanguageScope {
 public:
  explicit TLanguageScope(int language) : saved_(globals::LanguageIndex) { globals::LanguageIndex = language; }
  ~TLanguageScope() { globals::LanguageIndex = saved_; }

 private:
  int saved_;
};
