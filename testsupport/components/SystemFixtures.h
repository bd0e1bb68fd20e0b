// Helpers for the text component tests: components made through the class
// registry, inputs fed by stand-alone pins that carry a text or a number, and
// the run-time state file in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "components/system/System.h"
#include "core/Globals.h"
#include "core/Registration.h"
#include "platform/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/classes/EveryClass.h"
#include "testsupport/core/ServiceFakes.h"
#include "testsupport/core/TestComponents.h"
#include "testsupport/platform/TempDir.h"

inline TClassRegistry& SystemRegistry() { return FamilyRegistry<RegisterSystemClasses>(); }

inline std::unique_ptr<TIOBauteil> Create(const std::string& className) {
  return Create(className, SystemRegistry());
}

template <class T>
std::unique_ptr<T> CreateAs(const std::string& className) {
  return CreateAs<T>(className, SystemRegistry());
}

// One value fed to an input: a text on a text net, a number on a numeric net, or nothing.
struct TIn {
  enum class TKind { Open, Text, Number } Kind = TKind::Open;
  std::string Text;
  Extended Value = 0;
};
inline TIn T(std::string text) { return {TIn::TKind::Text, std::move(text), 0}; }
inline TIn N(Extended value) { return {TIn::TKind::Number, {}, value}; }
inline TIn Open() { return {}; }
inline TIn High() { return N(5); }
inline TIn Low() { return N(0); }

// Every input of a component can read a pin of its own; inputs start open.
class TFeed {
 public:
  explicit TFeed(TIOBauteil& c) : c_(c), pins_(c.Inputs.size()) {
    for (auto& pin : c.Inputs) pin->Source = nullptr;
  }
  TFeed& Set(int i, const TIn& in) {
    TBauteilPin& pin = pins_[static_cast<std::size_t>(i)];
    c_.Inputs[static_cast<std::size_t>(i)]->Source = in.Kind == TIn::TKind::Open ? nullptr : &pin;
    pin.Name = in.Kind == TIn::TKind::Text ? "$" : "";
    if (in.Kind == TIn::TKind::Text) pin.SetText(in.Text);
    else pin.Value = in.Value;
    return *this;
  }
  TFeed& Step() {
    c_.Calculate();
    return *this;
  }

 private:
  TIOBauteil& c_;
  std::deque<TBauteilPin> pins_;
};

inline const std::string& OutText(const TIOBauteil& c, int i) { return c.Outputs[static_cast<std::size_t>(i)]->GetText(); }
inline Extended OutValue(const TIOBauteil& c, int i) { return c.Outputs[static_cast<std::size_t>(i)]->Value; }

inline TIOBauteil* PlaceClass(TPlatine& sheet, const std::string& className, int x, int y) {
  return PlaceClass(sheet, className, x, y, SystemRegistry());
}

// A folder of its own, removed after the test.
class TTempFolderTest : public ::testing::Test {
 protected:
  const std::filesystem::path& Folder() const { return dir_.Path(); }

 private:
  TTempDir dir_;
};

// A program folder of its own for one test, with its data files written as given
// (the isolation listener puts the process's own folder back).
class TProgramFolderTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    globals::ProgramDir.clear();
    files::SetProgramDirOverride(Folder());
  }
  std::filesystem::path Put(const std::string& relative, const std::string& bytes) {
    const std::filesystem::path path = Folder() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// Steps a component with the virtual clock: one cycle, then the clock moves on.
inline void Cycle(TIOBauteil& c, TVirtualClock& clock) {
  c.Calculate();
  clock.AdvanceCycle();
}

inline bool OutHigh(const TIOBauteil& c, int i) { return OutValue(c, i) > 2.5L; }
