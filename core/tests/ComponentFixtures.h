// Helpers for the tests of every component family: inputs driven by stand-alone source
// pins, a run-time state file of a test's own, and a language that does not leak out of
// the test that sets it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/Bauteil.h"
#include "core/Globals.h"

// Every input of a component reads its own source pin; an input can be opened.
class TDrive {
 public:
  explicit TDrive(TIOBauteil& c) : c_(c), pins_(static_cast<std::size_t>(c.InputCount)) {
    for (std::size_t i = 0; i < pins_.size(); ++i) c.Inputs[i]->Source = &pins_[i];
  }
  TDrive& Bit(int i, bool high) { return Value(i, high ? 5.0L : 0.0L); }
  TDrive& Value(int i, Extended v) {
    pins_[static_cast<std::size_t>(i)].Value = v;
    return *this;
  }
  TDrive& Open(int i) {
    c_.Inputs[static_cast<std::size_t>(i)]->Source = nullptr;
    return *this;
  }
  // One cycle of the component.
  TDrive& Step() {
    c_.Calculate();
    return *this;
  }

 private:
  TIOBauteil& c_;
  std::deque<TBauteilPin> pins_;
};

inline Extended Out(const TIOBauteil& c, int i) { return c.Outputs[static_cast<std::size_t>(i)]->Value; }

// A run-time state file in a folder of its own, removed after the test.
class TStateFileTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path File() {
    std::filesystem::create_directories(dir_);
    return dir_ / "Project_Default.set";
  }

 private:
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("korvix-components-" + std::to_string(::getpid()));
};

// Keeps the language of a test from leaking into the next one.
class TLanguageScope {
 public:
  explicit TLanguageScope(int language) : saved_(globals::LanguageIndex) { globals::LanguageIndex = language; }
  ~TLanguageScope() { globals::LanguageIndex = saved_; }

 private:
  int saved_;
};
