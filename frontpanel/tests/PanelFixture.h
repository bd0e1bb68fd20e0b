// What the panel tests share: hand-made typed-value bytes, a fixture that
// registers the panel classes on fresh globals, and a design holding elements.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Translate.h"
#include "frontpanel/FP_Designer.h"
#include "testsupport/frontpanel/ElementBytes.h"
#include "testsupport/platform/TempDir.h"

// The typed-value builder shared with the other tests of panel elements.
using TBytes = TElementBytes;

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel::RegisterPanelClasses();
    panel::ElementCascade = {0, 0};
    panel::GridSize = 16;
    panel::GridVisible = false;
    panel::RootPanelName.clear();
    globals::FrontPanelColor = 14215660;
    globals::SimulationRunning = false;
    globals::ProjectModified = false;
  }
  void TearDown() override {
    panel::RootPanelName.clear();
    globals::UndoSnapshotHook = nullptr;
  }
};

// The panel tests whose elements open their property dialog or show translated texts.
class PanelDialogTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  void TearDown() override {
    globals::LanguageIndex = 0;
    PanelTest::TearDown();
  }
};

// A double's eight bytes as they lie in memory and in a stream.
inline std::string RawDouble(double d) { return std::string(reinterpret_cast<const char*>(&d), sizeof d); }

// The names of a component's pins, in order.
inline std::vector<std::string> InputNames(const TIOBauteil& c) {
  std::vector<std::string> names;
  for (const auto& i : c.Inputs) names.push_back(i->Name);
  return names;
}
inline std::vector<std::string> OutputNames(const TIOBauteil& c) {
  std::vector<std::string> names;
  for (const auto& o : c.Outputs) names.push_back(o->Name);
  return names;
}

// A folder for the web pages of one test (the snapshots go into its TempFiles),
// the element's web folder while it lives.
class TWebFolder {
 public:
  TWebFolder() : before_(panel::WebDir) {
    std::filesystem::create_directories(dir_.Path() / "TempFiles");
    panel::WebDir = dir_.Path();
  }
  ~TWebFolder() { panel::WebDir = before_; }
  TWebFolder(const TWebFolder&) = delete;
  TWebFolder& operator=(const TWebFolder&) = delete;
  const std::filesystem::path& Path() const { return dir_.Path(); }

 private:
  TTempDir dir_;
  std::filesystem::path before_;
};

// The dialog tests whose elements also write web pages; dir_ holds their other files.
class PanelWebDialogTest : public PanelDialogTest {
 protected:
  void WebFolder() { web_.emplace(); }
  TTempDir dir_;

 private:
  std::optional<TWebFolder> web_;
};
