// Helpers for the tests of every component family: inputs driven by stand-alone
// source pins (testsupport/core/Circuit.h), a run-time state file of a test's
// own, and a language that does not leak out of the test that sets it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "core/Globals.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/platform/TempDir.h"

// A run-time state file in a folder of its own, removed after the test.
class TStateFileTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return dir_ / "Project_Default.set"; }

 private:
  TTempDir dir_;
};

// Runs a test's drivers in "Fast" mode and restores the mode afterwards.
class TFastModeScope {
 public:
  TFastModeScope() : saved_(globals::FastMode) { globals::FastMode = true; }
  ~TFastModeScope() { globals::FastMode = saved_; }
  TFastModeScope(const TFastModeScope&) = delete;
  TFastModeScope& operator=(const TFastModeScope&) = delete;

 private:
  bool saved_;
};

// Keeps the language of a test from leaking into the next one.
class TLanguageScope {
 public:
  explicit TLanguageScope(int language) : saved_(globals::LanguageIndex) { globals::LanguageIndex = language; }
  ~TLanguageScope() { globals::LanguageIndex = saved_; }

 private:
  int saved_;
};
