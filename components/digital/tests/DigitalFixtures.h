// Helpers for the digital component tests: components made through the class
// registry, inputs driven by stand-alone source pins, and sheets wired pin to pin.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "DigitalRegistry.h"
#include "RunFixtures.h"
#include "components/digital/Digital.h"
#include "core/Globals.h"
#include "core/Registration.h"
#include "platform/ClassRegistry.h"
#include "testsupport/classes/EveryClass.h"

inline std::unique_ptr<TIOBauteil> Create(const std::string& className) {
  return CreateComponent(className, DigitalRegistry());
}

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

// Joins two pin ends into one net: orthogonal segments through the corner (a.X, b.Y).
inline void Wire(TPlatine& sheet, const TBauteilPin& a, const TBauteilPin& b) {
  if (a.X == b.X || a.Y == b.Y) {
    sheet.AddSegment(End(a), End(b));
    return;
  }
  sheet.AddSegment(End(a), {a.X, b.Y});
  sheet.AddSegment({a.X, b.Y}, End(b));
}

// Puts a registered class on a sheet at (x, y).
inline TIOBauteil* PlaceClass(TPlatine& sheet, const std::string& className, int x, int y) {
  return PlaceComponent(sheet, className, x, y, DigitalRegistry());
}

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
      std::filesystem::temp_directory_path() / ("korvix-digital-" + std::to_string(::getpid()));
};

// Keeps the language of a test from leaking into the next one.
class TLanguageScope {
 public:
  explicit TLanguageScope(int language) : saved_(globals::LanguageIndex) { globals::LanguageIndex = language; }
  ~TLanguageScope() { globals::LanguageIndex = saved_; }

 private:
  int saved_;
};
